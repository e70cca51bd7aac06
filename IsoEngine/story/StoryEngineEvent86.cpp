#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

// The case of story event 86 comes here as the story of this chapter is written; until
// then the event does nothing.
void StoryEngine::addEvent86(std::map<int, EventCase>& cases) { (void)cases; }

} // namespace q2
