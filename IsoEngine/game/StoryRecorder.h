#pragma once

#include <memory>
#include <vector>

#include "IsoEngine/game/StoryHandler.h"

namespace q2 {

// One call the game made for the story.
struct StoryCall {
    enum class Kind { MajorEvent, AcceptQuest, CompleteQuest, FailQuest, OpenConversation };
    Kind kind;
    int number; // the event, quest or character
    StoryArgument argument; // events only
    friend bool operator==(const StoryCall&, const StoryCall&) = default;
};

// The handler that stands in until the story subsystem installs its own: it notes each call
// in order and changes nothing.
class StoryRecorder {
public:
    // A handler that records here; it may outlive the recorder.
    StoryHandler handler() const;
    const std::vector<StoryCall>& calls() const { return *calls_; }

private:
    std::shared_ptr<std::vector<StoryCall>> calls_ = std::make_shared<std::vector<StoryCall>>();
};

} // namespace q2
