/*
 * Checks the story's clocks by placing start or due times around the game's Time and calling the
 * map's passes by hand. storyTimers puts its events in a queue, while the daily, cycle and attack
 * passes are judged by recorded calls, dialogues and changed state. Time moves only where a test
 * moves it, so a second to either side of a limit can be tried exactly. Table tests call fresh()
 * for each row, because a timer that has fired leaves flags, towns and caravans changed.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Item.h"
#include "triggers_fixture.h"

namespace q2::testing {
namespace {

using Kind = StoryCall::Kind;
using Story = Qavrelin2MainStory;
// Time is counted in seconds, so spans are written as multiples of this.
constexpr double day = 86400;

class StoryTimers : public TriggersTest {
protected:
    // Reads the clock at each call, so the value follows every change a test makes to Time.
    double now() { return game().Time; }
};

TEST_F(StoryTimers, BombAndDefenderTimersEveryFrame) {
    story().bombSet = true;
    // 43200 seconds are twelve hours, and the limit itself does not count: the event needs at
    // least a moment more.
    story().bombSetAt = now() - 43200;
    map().storyTimers();
    EXPECT_TRUE(queued().empty()); // not at exactly twelve hours
    game().Time += 1;
    map().storyTimers();
    map().storyTimers();
    // Two passes queue the event twice. It comes again on each pass until bombExploded is set.
    EXPECT_EQ(queued(), (std::vector<int>{109, 109}));
    story().bombExploded = true;
    // The queue keeps what earlier passes added, so it must be emptied before the next check can
    // expect nothing.
    game().storyInterface.eventsToExecute.clear();
    map().storyTimers();
    EXPECT_TRUE(queued().empty());

    story().releasingOzbetDefenders = true;
    story().nextBunchTime = now() + 1;
    map().storyTimers();
    EXPECT_TRUE(queued().empty());
    // Unlike the bomb's timer, this one fires at exactly its time.
    story().nextBunchTime = now();
    map().storyTimers();
    EXPECT_EQ(queued(), std::vector<int>{47});

    // Outside story mode the pass adds nothing, and the queue keeps its single 47.
    game().storyMode = false;
    map().storyTimers();
    EXPECT_EQ(queued().size(), 1u);
}

// Each timer at its boundary: exactly at the time nothing, a second later its effect.
TEST_F(StoryTimers, DailyTimersAtTheirBoundaries) {
    struct Case {
        std::string name;
        std::function<void(GameData&, double since)> given; // since: the moment the timer started
        double span;
        std::function<bool(GameData&)> fired;
    };
    // Builds a check that finds the event anywhere in the record, so a row does not depend on what
    // else is called that day.
    const auto ran = [](int event) {
        return [event](GameData& g) {
            for (const StoryCall& c : g.storyInterface.recordedCalls())
                if (c.kind == Kind::MajorEvent && c.number == event) return true;
            return false;
        };
    };
    const Case cases[] = {
        {"warning, 2 days", [](GameData& g, double s) { g.Story->solanumHeardAboutSapoboiAt = s; }, 2 * day, ran(54)},
        {"investigation, 3 days",
         [](GameData& g, double s) {
             g.Story->apisIsInvegatingWalls = true;
             g.Story->apisStartedWarehouseInvestigation = s;
             // Made visible first, so that finding it hidden afterwards proves the timer did it.
             // The rows below do the same with their locations.
             g.Towns[59]->locations[5].visible = true;
         },
         3 * day,
         [](GameData& g) {
             // The end of the investigation has three effects, and all must be there: the flag
             // cleared, the dialogue default changed and the location hidden.
             return !g.Story->apisIsInvegatingWalls && g.Story->dialogueDefaults[8] == 1946 &&
                    !g.Towns[59]->locations[5].visible;
         }},
        {"death noted, 5 days",
         [](GameData& g, double s) {
             g.Story->sheppardDiedAt = s;
             g.Towns[12]->locations[8].visible = true;
         },
         5 * day, [](GameData& g) { return !g.Towns[12]->locations[8].visible; }},
        {"departure, 7 days",
         [](GameData& g, double s) {
             g.Story->sigurdSaidHeWouldLeave = s;
             g.Towns[37]->locations[10].visible = true;
         },
         7 * day, [](GameData& g) { return !g.Towns[37]->locations[10].visible; }},
        {"bunker phase 3, 14 days",
         [](GameData& g, double s) {
             g.Story->bunkerExtinctionPhase = 3;
             g.Story->bunkerExtinctionCounter = s;
         },
         14 * day, [](GameData& g) { return g.Story->bunkerExtinctionPhase == 4; }},
        {"the band sets out, 30 days",
         [](GameData& g, double s) {
             g.Story->heardAboutReginsPlan = true;
             g.Story->heardAboutReginsPlanAt = s;
             g.Story->reginsMenCount = 5;
         },
         30 * day, [](GameData& g) { return !g.Towns[68]->active; }},
        {"the target's end, 32536000 s",
         [](GameData& g, double s) {
             g.Story->hovaldAgreesToAttackTheFederation = true;
             g.Story->qubbaDestructionCountdownStartedAt = s;
         },
         32536000, ran(87)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the two-day warning, a start 172800 seconds ago must do nothing and one 172801
        // seconds ago must fire.
        for (double late : {0.0, 1.0}) {
            fresh();
            c.given(game(), now() - c.span - late);
            map().dailyStoryTimers();
            EXPECT_EQ(c.fired(game()), late > 0) << late;
        }
    }
}

// A timer started in conversation fires on the first daily tick at or after its time and
// clears its own flag, so the days after bring its event no more.
TEST_F(StoryTimers, ConversationTimersFireOnceWhenTheirTimeComes) {
    // Pointers to members let one loop drive timers that keep their flag and due time in different
    // fields.
    const struct {
        const char* name;
        bool Story::*running;
        double Story::*due;
        // Matters to the departure rows only: 1 and 2 lead to event 32, 3 to event 27.
        double destination;
        int event;
    } cases[] = {
        {"the decryption", &Story::calvinIsDecrypting, &Story::calvinsDecryptionReady, 0, 21},
        {"the departure to 1", &Story::nariziansArePreparingToLeave, &Story::nariziansLeaveTime, 1, 32},
        {"the departure to 2", &Story::nariziansArePreparingToLeave, &Story::nariziansLeaveTime, 2, 32},
        {"the departure elsewhere", &Story::nariziansArePreparingToLeave, &Story::nariziansLeaveTime, 3, 27},
        {"the settlement", &Story::buildingNarizianSettlement, &Story::settlementCompleteTime, 0, 29},
        {"the countdown", &Story::countdownToAbolishSlavery, &Story::abolishSlaveryTime, 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        story().*c.running = true;
        // The first pass comes a second early. After Time moves on by one, the due time is met
        // exactly, and that is enough to fire.
        story().*c.due = now() + 1;
        story().nariziansDestination = c.destination;
        map().dailyStoryTimers();
        EXPECT_TRUE(calls(Kind::MajorEvent).empty()) << "a second early";
        game().Time += 1;
        // Three daily passes but one expected event: a timer that left its flag set would show up
        // here as a repeat.
        for (int d = 0; d < 3; ++d, game().Time += day) map().dailyStoryTimers();
        EXPECT_EQ(calls(Kind::MajorEvent), std::vector<int>{c.event});
        EXPECT_FALSE(story().*c.running);
    }
}

// The camp's shop gets 1000 a day while it holds less than 200000: it may end a little above,
// never climbing on.
TEST_F(StoryTimers, TheCampShopIsToppedUpDailyUpTo200000) {
    // From 195500, four payments give 199500, still below the limit, so a fifth makes 200500 and
    // the rest of the ten days add nothing. A shop at exactly 200000 gets none.
    const struct {
        double from, afterTenDays;
    } cases[] = {{0, 10000}, {195500, 200500}, {199999, 200999}, {200000, 200000}, {1e6, 1e6}};
    for (const auto& c : cases) {
        fresh();
        // Stops the test before location 1 is used if the town does not have it.
        ASSERT_GT(town(46).locations.size(), 1u);
        town(46).locations[1].money = c.from;
        for (int d = 0; d < 10; ++d, game().Time += day) map().dailyStoryTimers();
        EXPECT_EQ(town(46).locations[1].money, c.afterTenDays) << "from " << c.from;
    }
}

TEST_F(StoryTimers, TheGatheringBandGrowsThenLeavesForTown18) {
    story().heardAboutReginsPlan = true;
    story().heardAboutReginsPlanAt = now();
    story().reginsMenCount = 5;
    map().dailyStoryTimers();
    // One daily pass adds 0.2 to the count, which is therefore not a whole number.
    EXPECT_DOUBLE_EQ(story().reginsMenCount, 5.2);
    EXPECT_EQ(game().Caravans.size(), 1u);
    // One second past thirty days, the first moment at which the band may leave.
    story().heardAboutReginsPlanAt = now() - 30 * day - 1;
    map().dailyStoryTimers();
    ASSERT_EQ(game().Caravans.size(), 2u);
    const Caravan& band = *game().Caravans.back();
    EXPECT_EQ(band.type, 25);
    EXPECT_EQ(band.specialPurpose, 15);
    EXPECT_EQ(band.category, 4);
    EXPECT_EQ(band.nowGoingToTown, 18);
    // The count has grown past 5 by now, but the band gets whole people only.
    EXPECT_EQ(band.People.size(), 5u);
    // findCargo gives null for goods not carried, which is read here as an amount of 0.
    const auto carried = [&band](int type) { return band.findCargo(type) ? band.findCargo(type)->amount() : 0.0; };
    EXPECT_GE(carried(168), 15);
    EXPECT_GE(carried(64), 58);
    EXPECT_LT(carried(64), 5 * 58); // the fuel is the band's, not each man's
    map().dailyStoryTimers(); // town 68 is inactive now: no second band
    EXPECT_EQ(game().Caravans.size(), 2u);
}

TEST_F(StoryTimers, BunkerPhaseFiveTakesTheChanceTheSameDay) {
    story().bunkerExtinctionPhase = 5;
    story().bunkerExtinctionCounter = now() - 7 * day - 1;
    town(15).population = 50;
    // The draw decides the day's loss: 0.4 takes two people, 50 to 48, and 0.6 takes none. The
    // first pass both moves on to phase 6 and uses the draw.
    rt::Random::injectDraws({0.4});
    map().dailyStoryTimers();
    EXPECT_EQ(story().bunkerExtinctionPhase, 6);
    EXPECT_EQ(town(15).population, 48);
    rt::Random::injectDraws({0.6});
    map().dailyStoryTimers();
    EXPECT_EQ(town(15).population, 48);
}

TEST_F(StoryTimers, CompanionWarningThenDeparture) {
    auto companion = addPerson(you(), PersonCategory::volunteer, 1);
    story().accompanyedByThum = true;
    // Exactly seven days is still too early; the warning needs a second more.
    story().thumJoinTime = now() - 7 * day;
    map().storyCycleChecks(you());
    EXPECT_TRUE(w->dialogues.empty());
    story().thumJoinTime = now() - 7 * day - 1;
    map().storyCycleChecks(you());
    // The second call must not repeat the warning, as thumDisplayedMessage is set by then.
    map().storyCycleChecks(you());
    EXPECT_EQ(w->dialogues, std::vector<int>{11});
    EXPECT_TRUE(story().thumDisplayedMessage);

    // Past nine days the companion leaves in a new caravan of their own.
    story().thumJoinTime = now() - 9 * day - 1;
    map().storyCycleChecks(you());
    EXPECT_EQ(w->dialogues, (std::vector<int>{11, 12}));
    EXPECT_FALSE(story().accompanyedByThum);
    ASSERT_EQ(game().Caravans.size(), 2u);
    Caravan& party = *game().Caravans.back();
    EXPECT_EQ(party.type, 1);
    EXPECT_EQ(party.category, 2);
    EXPECT_EQ(party.nowGoingToTown, 17);
    ASSERT_EQ(party.People.size(), 1u);
    // Compares pointers: the same person has moved over, not a copy, and the player's caravan no
    // longer holds them.
    EXPECT_EQ(party.People[0], companion);
    EXPECT_TRUE(you().People.empty());
    EXPECT_EQ(party.recentlyInteractedCaravans, std::vector<Caravan*>{&you()});
    EXPECT_EQ(you().recentlyInteractedCaravans, std::vector<Caravan*>{&party});
}

TEST_F(StoryTimers, GroupsNearTown20) {
    struct Case {
        double distance;
        std::vector<int> events;
    };
    // The distances lie on both sides of two limits. Event 7 needs the group within about 500 of
    // the town, event 12 within about 1200, so at 499 both fire.
    const Case cases[] = {{499, {7, 12}}, {501, {12}}, {1199, {12}}, {1201, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        fresh();
        story().loisAttacksWithLintu = true;
        auto g = group(3);
        g->specialPurpose = 2;
        g->x = town(20).x() + c.distance;
        g->y = town(20).y();
        map().storyCycleChecks(*g);
        EXPECT_EQ(calls(Kind::MajorEvent), c.events);
    }
}

TEST_F(StoryTimers, AttackLineKeepsItsSpacingThenTriggersTheDefence) {
    story().qubbaAttackPhase = 1;
    story().piratesWillAttack = true;
    std::vector<std::shared_ptr<Caravan>> line;
    for (double offset : {-60.0, 0.0, 60.0}) {
        auto c = group(29);
        c->specialPurpose = 17;
        c->x = town(5).x() + offset;
        c->y = town(5).y();
        // A group still on the move keeps the line in phase 1; all must have stopped before it
        // marches.
        c->moving = true;
        line.push_back(c);
    }
    map().storyAttackPhases();
    EXPECT_EQ(story().qubbaAttackPhase, 1); // still gathering
    for (auto& c : line) c->moving = false;
    map().storyAttackPhases();
    EXPECT_EQ(story().qubbaAttackPhase, 2);
    for (std::size_t i = 0; i < line.size(); ++i) {
        ASSERT_TRUE(line[i]->guardPosition);
        // Each group keeps its offset from the gathering point, so the three guard posts stand at
        // -60, 0 and 60 from town 53 and do not fall on one spot.
        EXPECT_DOUBLE_EQ(line[i]->guardPosition->x, town(53).x() + (-60.0 + 60.0 * double(i)));
        EXPECT_DOUBLE_EQ(line[i]->guardPosition->y, town(53).y() + 100);
        EXPECT_TRUE(line[i]->moving);
    }
    EXPECT_EQ(calls(Kind::MajorEvent), std::vector<int>{79});

    line[1]->x = town(53).x();
    // Straight along y, so the distance is exactly 201, just outside the range that starts the
    // defence; 199 below is inside it.
    line[1]->y = town(53).y() + 201;
    map().storyAttackPhases();
    line[1]->y = town(53).y() + 199;
    map().storyAttackPhases();
    map().storyAttackPhases();
    // Event 78 is called on each pass while an attacker is near, until federationStartedDefehse is
    // set. The test sets that flag by hand, and the count then stays at three.
    EXPECT_EQ(calls(Kind::MajorEvent), (std::vector<int>{79, 78, 78}));
    story().federationStartedDefehse = true;
    map().storyAttackPhases();
    EXPECT_EQ(calls(Kind::MajorEvent).size(), 3u);
}

} // namespace
} // namespace q2::testing
