/*
 * Passes each story call to the recorder first and then to the installed handler, if it has that
 * function. A call is therefore noted before any further calls its handler makes.
 */
#include "IsoEngine/game/StoryInterface.h"

#include <utility>

namespace q2 {

// recorder_ is declared before spy_, so it exists when its handler is taken.
StoryInterface::StoryInterface() : spy_(recorder_.handler()) {}

void StoryInterface::install(StoryHandler handler) { handler_ = std::move(handler); }

void StoryInterface::executeMajorEvent(int event, const StoryArgument& argument) {
    spy_.executeMajorEvent(event, argument);
    if (handler_.executeMajorEvent) handler_.executeMajorEvent(event, argument);
}

void StoryInterface::acceptQuest(int quest) {
    spy_.acceptQuest(quest);
    if (handler_.acceptQuest) handler_.acceptQuest(quest);
}

void StoryInterface::completeQuest(int quest) {
    spy_.completeQuest(quest);
    if (handler_.completeQuest) handler_.completeQuest(quest);
}

void StoryInterface::failQuest(int quest) {
    spy_.failQuest(quest);
    if (handler_.failQuest) handler_.failQuest(quest);
}

void StoryInterface::openConversation(int character) {
    spy_.openConversation(character);
    if (handler_.openConversation) handler_.openConversation(character);
}

void StoryInterface::executeQueuedEvents(std::size_t most) {
    // An event leaves the queue before it runs, so it may queue others. The limit ends a chain
    // that keeps feeding itself: with 5, 6 and 7 queued and a limit of 2, 7 stays.
    for (std::size_t fired = 0; fired < most && !eventsToExecute.empty(); ++fired) {
        const int event = eventsToExecute.front();
        eventsToExecute.pop_front();
        executeMajorEvent(event);
    }
}

} // namespace q2
