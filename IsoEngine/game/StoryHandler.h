#pragma once

#include <functional>
#include <variant>

namespace q2 {

class Caravan;

// What an event is given: nothing, a switch (loading runs some events with true), a whole
// number (the kind of event 91), or the caravan it concerns.
using StoryArgument = std::variant<std::monostate, bool, int, Caravan*>;

// The story's side of the narrow interface: what the story subsystem installs. A function
// left empty does nothing.
struct StoryHandler {
    std::function<void(int event, const StoryArgument& argument)> executeMajorEvent;
    std::function<void(int quest)> acceptQuest;
    std::function<void(int quest)> completeQuest;
    std::function<void(int quest)> failQuest;
    std::function<void(int character)> openConversation;
};

} // namespace q2
