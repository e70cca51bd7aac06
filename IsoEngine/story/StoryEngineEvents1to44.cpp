#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

// The cases of story events 1 to 44, one entry per event number, come here as the story of
// these chapters is written; an event without its entry does nothing.
void StoryEngine::addEvents1to44(std::map<int, EventCase>& cases) { (void)cases; }

} // namespace q2
