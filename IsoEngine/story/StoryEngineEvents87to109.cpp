#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

// The cases of story events 87 to 109, one entry per event number, come here as the story of
// these chapters is written; an event without its entry does nothing.
void StoryEngine::addEvents87to109(std::map<int, EventCase>& cases) { (void)cases; }

} // namespace q2
