/*
 * Checks how MapMode::storyOnDestroyed turns the loss of a group, told apart by its
 * specialPurpose, into story events, failed quests, flags and dialogue boxes. The tests put groups
 * into a game, pass the lost one to the map and compare the recorded calls or the story's fields.
 * Groups that are still active count as survivors and can hold a rule back, so each group's active
 * flag must be set before the call. Where the order of effects matters, a handler looks at the
 * state from inside the event.
 */
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Presets.h"
#include "IsoEngine/economy/Town.h"
#include "groups_fixture.h"

namespace q2::testing {
namespace {

using Kind = StoryCall::Kind;
using Flag = bool Qavrelin2MainStory::*;

class StoryOnDestroyed : public GroupsTest {
protected:
    // Pass false for a group that is already lost. The default leaves the group active, so the
    // rules count it among those remaining.
    std::shared_ptr<Caravan> storyGroup(double purpose, bool active = true) {
        auto c = group(3);
        c->specialPurpose = purpose;
        c->active = active;
        return c;
    }

    // A purpose-3 defender on guard, and town 20 for it to go home to.
    std::shared_ptr<Caravan> defender() {
        // Towns are indexed by their number, so 21 slots are the fewest that hold town 20. Slots
        // added by the resize stay null.
        game.Towns.resize(21);
        game.Towns[20] = std::make_shared<Town>(20, &game, Presets::tables().Towns().at(20));
        auto d = storyGroup(3);
        d->guardPosition = PointRecord{100, 100};
        d->moving = false;
        return d;
    }

    // Being sent home clears the guard position and starts the group moving, and either change
    // alone makes this false.
    static bool guarding(const Caravan& d) { return d.guardPosition.has_value() && !d.moving; }
};

TEST_F(StoryOnDestroyed, SimpleRulesByPurpose) {
    struct Case {
        double purpose;
        Flag blocker; // set, it keeps the rule from firing; null for none
        double laMission;
        std::vector<StoryCall> calls;
    };
    const auto event = [](int n) { return StoryCall{Kind::MajorEvent, n, {}}; };
    // Purpose 9 shows a choice: laMissionInProgress 0 gives event 45, 3 gives 63, and its blocker
    // silences it. Purpose 7 and a purpose that is not a number match no rule and must pass
    // without a call.
    const Case cases[] = {
        {6, nullptr, 0, {event(23)}},
        {9, nullptr, 0, {event(45)}},
        {9, nullptr, 3, {event(63)}},
        {9, &Qavrelin2MainStory::mikazeRebelsDefeted, 0, {}},
        {13, nullptr, 0, {event(64)}},
        {13, &Qavrelin2MainStory::mikazePoliceDefeated, 0, {}},
        {10, nullptr, 0, {event(49)}},
        {10, &Qavrelin2MainStory::ozbetDefeated, 0, {}},
        {10, &Qavrelin2MainStory::ozbetDefendersReturned, 0, {}},
        {11, nullptr, 0, {event(50)}},
        {11, &Qavrelin2MainStory::janubiTroopsReturned, 0, {}},
        {3, nullptr, 0, {event(8)}},
        {3, &Qavrelin2MainStory::drekarReturned, 0, {}},
        {4, nullptr, 0, {event(13)}},
        {4, &Qavrelin2MainStory::lintuAreDestroyed, 0, {}},
        {5, &Qavrelin2MainStory::kiviAreDestroyed, 0, {}},
        {16, nullptr, 0, {{Kind::FailQuest, 36, {}}}},
        {17, nullptr, 0, {event(80)}},
        {18, nullptr, 0, {event(80)}},
        {20, nullptr, 0, {event(100)}},
        {7, nullptr, 0, {}},
        {std::numeric_limits<double>::quiet_NaN(), nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.purpose);
        // A new game for each row keeps one row's flags and recorded calls out of the next.
        GameData fresh;
        fresh.Story = std::make_shared<Qavrelin2MainStory>();
        fresh.Story->laMissionInProgress = c.laMission;
        // shared_ptr has no ->* operator, so the member pointer is applied to the raw pointer.
        if (c.blocker) fresh.Story.get()->*c.blocker = true;
        MapMode freshMap(&fresh);
        auto gone = std::make_shared<Caravan>(3, nullptr, &fresh);
        gone->specialPurpose = c.purpose;
        // The group stays in the list but inactive. Left active, it would count as its own
        // survivor and hold its event back.
        gone->active = false;
        fresh.Caravans.push_back(gone);
        freshMap.storyOnDestroyed(*gone);
        EXPECT_EQ(fresh.storyInterface.recordedCalls(), c.calls);
        EXPECT_TRUE(freshMap.openDialoguesData.empty());
    }
}

TEST_F(StoryOnDestroyed, FlagsAndConversationsOfLostGroups) {
    map->storyOnDestroyed(*storyGroup(12, false));
    EXPECT_TRUE(story().wfmMissionFailed);
    map->storyOnDestroyed(*storyGroup(16, false));
    EXPECT_EQ(story().dialogueDefaults.at(35), 1960);
}

TEST_F(StoryOnDestroyed, OnlyTheLastOfTwoPurposeFiveGroupsFiresItsEvent) {
    auto first = storyGroup(5, false), second = storyGroup(5);
    map->storyOnDestroyed(*first);
    EXPECT_TRUE(events().empty());
    second->active = false;
    map->storyOnDestroyed(*second);
    EXPECT_EQ(events(), (std::vector<int>{19}));

    // The same lost group is reported again; with kiviReturned set, the list must keep its single
    // 19.
    story().kiviReturned = true;
    map->storyOnDestroyed(*second);
    EXPECT_EQ(events(), (std::vector<int>{19}));
}

// The battle's end calls the rules for a beaten group that may still hold people.
TEST_F(StoryOnDestroyed, ABeatenGroupStillActiveCountsAsRemaining) {
    auto beaten = storyGroup(3);
    map->storyOnDestroyed(*beaten);
    EXPECT_TRUE(events().empty());
    // Only this flag changes between the two calls, so it was the group itself that held event 8
    // back.
    beaten->active = false;
    map->storyOnDestroyed(*beaten);
    EXPECT_EQ(events(), (std::vector<int>{8}));
}

TEST_F(StoryOnDestroyed, PurposeTwoFiresItsEventFirstThenSendsTheDefendersHome) {
    auto d = defender();
    story().drekarStartedDefense = true;
    bool guardingAtTheEvent = false;
    StoryHandler handler;
    // This runs inside storyOnDestroyed and so catches the defender as it stands at event 38. A
    // check after the call could not tell which came first.
    handler.executeMajorEvent = [&](int n, const StoryArgument&) {
        if (n == 38) guardingAtTheEvent = guarding(*d);
    };
    game.storyInterface.install(handler);
    map->storyOnDestroyed(*storyGroup(2, false));
    EXPECT_TRUE(guardingAtTheEvent);
    EXPECT_EQ(d->nowGoingToTown, 20);
    EXPECT_FALSE(d->guardPosition.has_value());
    EXPECT_TRUE(d->moving);
    EXPECT_FALSE(story().drekarStartedDefense);
    EXPECT_FALSE(story().drekarAttackingLintu);
}

TEST_F(StoryOnDestroyed, TheAttackIsOverOnlyWhenBothForcesAreGone) {
    struct Case {
        const char* what;
        double removed;
        std::vector<double> others; // purposes of the groups still active
        bool loisWithLintu;
        bool sentHome;
    };
    // Losing purpose 2 ends the attack even with a purpose 4 alive, unless loisAttacksWithLintu is
    // set; then both must be gone. Losing a purpose 4 ends it only when no purpose 2 and no other
    // purpose 4 remains.
    const Case cases[] = {
        {"purpose 4 while purpose 2 lives", 4, {2}, false, false},
        {"purpose 4 while another purpose 4 lives", 4, {4}, false, false},
        {"the last purpose 4", 4, {}, false, true},
        {"purpose 2, attacking alone", 2, {4}, false, true},
        {"purpose 2 with Lintu still out", 2, {4}, true, false},
        {"purpose 2 with Lintu gone", 2, {}, true, true},
        {"the last purpose 5 sends nobody home", 5, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Survivors of the previous row would otherwise count in this one.
        game.Caravans.clear();
        auto d = defender();
        for (double p : c.others) storyGroup(p);
        story().drekarAttackingLintu = true;
        story().loisAttacksWithLintu = c.loisWithLintu;
        map->storyOnDestroyed(*storyGroup(c.removed, false));
        EXPECT_EQ(!guarding(*d), c.sentHome);
        EXPECT_EQ(story().drekarAttackingLintu, !c.sentHome);
    }
}

TEST_F(StoryOnDestroyed, BoxesOpenBeforeTheStoryReacts) {
    std::vector<int> openAtEvent;
    StoryHandler handler;
    handler.executeMajorEvent = [&](int n, const StoryArgument&) {
        // Notes the newest box at the moment of the event, or 0 if none is open yet, so 45 proves
        // that the box came first.
        openAtEvent.push_back(map->openDialoguesData.empty() ? 0 : map->openDialoguesData.back().num);
        EXPECT_EQ(n, 97);
    };
    game.storyInterface.install(handler);
    map->storyOnDestroyed(*storyGroup(19, false));
    EXPECT_EQ(openAtEvent, (std::vector<int>{45}));

    // The handler is still installed, so an event other than 97 would fail here too.
    map->storyOnDestroyed(*storyGroup(22, false));
    EXPECT_TRUE(story().qgMissionFailed);
    ASSERT_EQ(map->openDialoguesData.size(), 2u);
    EXPECT_EQ(map->openDialoguesData.back().num, 46);
    EXPECT_TRUE(map->musicFadeOut()) << "the boxes stay open over a frozen world";
}

TEST_F(StoryOnDestroyed, AGameWithoutAStoryRecordIgnoresIt) {
    // A lost purpose 2 group fires event 38 when there is a story, so the empty record comes from
    // the missing one.
    game.Story.reset();
    map->storyOnDestroyed(*storyGroup(2, false));
    EXPECT_TRUE(game.storyInterface.recordedCalls().empty());
}

} // namespace
} // namespace q2::testing
