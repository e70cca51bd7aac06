#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "IsoEngine/game/StoryHandler.h"
#include "IsoEngine/game/StoryRecorder.h"

namespace q2 {

// The narrow interface every subsystem calls for the story: numbered events, the quest
// book, conversations and the travel map's queue of events. Nothing here knows the story;
// the installed handler does. A recorder notes every call in order, before and after a handler
// is installed, so tests can spy on what the game asked of the story; until the story
// subsystem installs its handler, the recorder is all there is.
class StoryInterface {
public:
    StoryInterface();

    void install(StoryHandler handler);
    // Every call made, in order.
    const std::vector<StoryCall>& recordedCalls() const { return recorder_.calls(); }

    void executeMajorEvent(int event, const StoryArgument& argument = {});
    void acceptQuest(int quest);
    void completeQuest(int quest);
    void failQuest(int quest);
    void openConversation(int character);

    // Events the world tick raised while it walked the caravans; first in, first out.
    std::deque<int> eventsToExecute;
    void queueEvent(int event) { eventsToExecute.push_back(event); }
    // Fires the queued events in order with no argument, also those that an event queues
    // on the way, until the queue is empty or `most` have fired; the rest stay queued.
    void executeQueuedEvents(std::size_t most);

private:
    StoryRecorder recorder_;
    StoryHandler spy_; // records into recorder_
    StoryHandler handler_;
};

} // namespace q2
