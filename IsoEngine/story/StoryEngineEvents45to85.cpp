#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

// The cases of story events 45 to 85, one entry per event number, come here as the story of
// these chapters is written; an event without its entry does nothing.
void StoryEngine::addEvents45to85(std::map<int, EventCase>& cases) { (void)cases; }

} // namespace q2
