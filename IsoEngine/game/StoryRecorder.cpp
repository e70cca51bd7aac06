/*
 * Supplies handler functions that append each story call to one shared list.
 */
#include "IsoEngine/game/StoryRecorder.h"

namespace q2 {

StoryHandler StoryRecorder::handler() const {
    using Kind = StoryCall::Kind;
    // The functions hold the list's shared pointer, not the recorder, which lets them outlive it.
    const auto record = [calls = calls_](Kind kind) {
        return [calls, kind](int number) { calls->push_back({kind, number, {}}); };
    };
    // The entries must follow the member order of StoryHandler.
    return {
        [calls = calls_](int event, const StoryArgument& argument) {
            calls->push_back({Kind::MajorEvent, event, argument});
        },
        record(Kind::AcceptQuest),
        record(Kind::CompleteQuest),
        record(Kind::FailQuest),
        record(Kind::OpenConversation),
    };
}

} // namespace q2
