/*
 * Exercises the story interface in its two states: with nothing installed it only logs what it is
 * told, and with a handler installed the calls also reach the handler's functions. The log is
 * compared as one ordered list, so kind, number and argument all count. Queued events take a
 * second path, held back until executeQueuedEvents hands them to the same handler.
 */
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/game/StoryInterface.h"

namespace q2 {
namespace {

using Kind = StoryCall::Kind;

TEST(StoryInterface, TheStandInRecordsEveryCallInOrder) {
    StoryInterface story;
    // Serves only as a value to compare: no caravan is built, so nothing may read through this
    // pointer.
    auto* caravan = reinterpret_cast<Caravan*>(0x10);
    story.executeMajorEvent(64);
    story.acceptQuest(24);
    story.executeMajorEvent(80, true);
    story.completeQuest(3);
    story.failQuest(35);
    story.openConversation(9);
    story.executeMajorEvent(105, caravan);
    const std::vector<StoryCall> expected{
        {Kind::MajorEvent, 64, {}},       {Kind::AcceptQuest, 24, {}}, {Kind::MajorEvent, 80, true},
        {Kind::CompleteQuest, 3, {}},     {Kind::FailQuest, 35, {}},   {Kind::OpenConversation, 9, {}},
        {Kind::MajorEvent, 105, caravan},
    };
    EXPECT_EQ(story.recordedCalls(), expected);
}

TEST(StoryInterface, QueuedEventsFireFirstInFirstOutWithNoArgument) {
    StoryInterface story;
    std::vector<int> fired;
    StoryHandler handler;
    handler.executeMajorEvent = [&](int event, const StoryArgument& argument) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(argument));
        fired.push_back(event);
        if (event == 70) story.queueEvent(72); // an event may queue the next
    };
    story.install(handler);
    story.queueEvent(88);
    story.queueEvent(70);
    story.queueEvent(75);
    story.executeQueuedEvents(10);
    // 72 is queued while 70 runs, behind 75 which was already waiting, yet it still fires within
    // the same call.
    EXPECT_EQ(fired, (std::vector<int>{88, 70, 75, 72}));
    EXPECT_TRUE(story.eventsToExecute.empty());
    story.executeQueuedEvents(10);
    EXPECT_EQ(fired.size(), 4u);
}

TEST(StoryInterface, AnInstalledHandlerTakesOverAndTheCallsStayRecorded) {
    StoryInterface story;
    story.acceptQuest(1);
    std::vector<int> completed;
    StoryHandler handler;
    handler.completeQuest = [&](int quest) { completed.push_back(quest); };
    // Only completeQuest is filled in. The other kinds have an empty function, which must neither
    // be called nor keep them out of the log.
    story.install(handler);
    story.completeQuest(2);
    story.acceptQuest(5);
    story.executeMajorEvent(8);
    story.openConversation(1);
    EXPECT_EQ(completed, (std::vector<int>{2}));
    const std::vector<StoryCall> expected{{Kind::AcceptQuest, 1, {}},
                                          {Kind::CompleteQuest, 2, {}},
                                          {Kind::AcceptQuest, 5, {}},
                                          {Kind::MajorEvent, 8, {}},
                                          {Kind::OpenConversation, 1, {}}};
    EXPECT_EQ(story.recordedCalls(), expected);
}

TEST(StoryInterface, TheRecordersHandlerOutlivesItsRecorder) {
    StoryHandler handler;
    {
        StoryRecorder recorder;
        handler = recorder.handler();
    }
    // The recorder is gone by now, so these functions must hold whatever they write to by
    // themselves.
    handler.failQuest(36);
    handler.executeMajorEvent(1, {});
}

} // namespace
} // namespace q2
