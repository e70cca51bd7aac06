/*
 * Checks what the player's arrival at a town does to the story: the outcome returned, the towns
 * entered, the dialogues opened, the events queued and the fields changed. A Given writes story
 * flags, and the loops over scenarios run it after fresh() and before playerArrival, since the
 * arrival acts on the story as it then stands. Results are read back through w, queued() and
 * calls(). The later tests hand purposeSixArrival, missionArrival and storyOnDissolve a caravan
 * built for one purpose and look at the caravan, the town and the story afterwards.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "triggers_fixture.h"

namespace q2::testing {
namespace {

using Outcome = MapMode::ArrivalOutcome;
using Story = Qavrelin2MainStory;
using Given = std::function<void(Story&, Caravan& you)>;

class ArrivalChain : public TriggersTest {};

// One arrival and all that it may cause. The three lists are compared whole, so an empty one
// asserts that nothing of that kind happened. Events in queued wait in the story's queue, while
// those in ran were carried out during the arrival: row 5 runs 70 at once, row 6 only queues 75.
struct Row {
    std::string name;
    int town;
    Given given;
    Outcome outcome;
    bool enters;
    std::vector<int> dialogues;
    std::vector<int> queued;
    std::vector<int> ran;
};

// Rows call their Given unconditionally, and calling an empty std::function would throw, so "no
// setup" has to be a real function with an empty body.
const Given nothing = [](Story&, Caravan&) {};
// Captures both parts by value, because the arguments are mostly temporaries that are gone when
// the result is called. It runs a before b, so b wins if both write the same field.
Given both(Given a, Given b) {
    return [=](Story& s, Caravan& c) {
        a(s, c);
        b(s, c);
    };
}
// Holds a pointer to the member, not to a story, so one Given can be built before fresh() and
// still write to whichever story it is handed later.
Given flag(bool Story::*member) {
    return [=](Story& s, Caravan&) { s.*member = true; };
}
// Mission number and stage pick the row; towns 30 and 31 are the mission's own. With mission 1,
// stage 1 fires at town 30 and stage 2 at town 31, and swapping the towns gives a plain entry.
// Rows 18, 22 and 23 fire at towns 12, 5 and 12 instead, which are not taken from these two
// fields.
Given mission(double inProgress, double stage) {
    return [=](Story& s, Caravan&) {
        s.qgMissionInProgress = inProgress;
        s.qgMissionStage = stage;
        s.qgMissionTown1 = 30;
        s.qgMissionTown2 = 31;
    };
}
// Both fields are needed: "11 not fought" sets only the first and gets a plain entry.
const Given laMission = [](Story& s, Caravan&) {
    s.laMissionInProgress = 1;
    s.killedWinchester = true;
};

// Each row with its condition just holding, then just failing (the arrival then falls
// through to the plain entry, which the tick makes).
TEST_F(ArrivalChain, EachRowHoldingAndJustFailing) {
    // Town 15 belongs to three rows. Row 1 fires there until this flag is set, so rows 10 and 14
    // can only be reached with it already on.
    const Given bunkerSeen = flag(&Story::enteredBunkerForTheFirstTime);
    // A name starts with the number of the row under test, and the words after it say what makes
    // that row fail. For "3 beaten", needToAttackCannibals alone would end the arrival with
    // dialogue 9, but defeatedTheCannibals cancels it, so the outcome is enter with empty lists. A
    // new row should come with its failing partner, or a condition that is too wide goes
    // unnoticed.
    const Row rows[] = {
        {"1", 15, nothing, Outcome::nextTown, false, {8}, {}, {}},
        {"1 seen", 15, bunkerSeen, Outcome::enter, false, {}, {}, {}},
        {"2", 21, nothing, Outcome::end, false, {9}, {}, {}},
        {"2 fought", 21, flag(&Story::killedRoversAtSigurdsHut), Outcome::enter, false, {}, {}, {}},
        {"3", 46, flag(&Story::needToAttackCannibals), Outcome::end, false, {9}, {}, {}},
        {"3 not needed", 46, nothing, Outcome::enter, false, {}, {}, {}},
        {"3 beaten",
         46,
         both(flag(&Story::needToAttackCannibals), flag(&Story::defeatedTheCannibals)),
         Outcome::enter,
         false,
         {},
         {},
         {}},
        {"4", 47, flag(&Story::needToAttckWinchester), Outcome::end, false, {9}, {}, {}},
        {"4 fought",
         47,
         both(flag(&Story::needToAttckWinchester), flag(&Story::killedWinchester)),
         Outcome::enter,
         false,
         {},
         {},
         {}},
        {"5", 68, flag(&Story::heardAboutReginsPlan), Outcome::end, false, {9}, {}, {70}},
        {"5 beaten",
         68,
         both(flag(&Story::heardAboutReginsPlan), flag(&Story::reginsMenDefeated)),
         Outcome::enter,
         false,
         {},
         {},
         {}},
        {"6", 18, flag(&Story::fafnirsMenAreWithYou), Outcome::nextTown, true, {}, {75}, {}},
        {"6 alone", 18, nothing, Outcome::enter, false, {}, {}, {}},
        {"7", 22, flag(&Story::discoveredLoisLocation), Outcome::nextTown, false, {10}, {}, {}},
        {"7 dead",
         22,
         both(flag(&Story::discoveredLoisLocation), flag(&Story::loisIsDead)),
         Outcome::enter,
         false,
         {},
         {},
         {}},
        {"7 beaten",
         22,
         both(flag(&Story::discoveredLoisLocation), flag(&Story::drekarDefeated)),
         Outcome::enter,
         false,
         {},
         {},
         {}},
        {"8", 20, flag(&Story::fafnirIsMadAtYou), Outcome::end, false, {}, {}, {}},
        {"8 calm", 20, nothing, Outcome::enter, false, {}, {}, {}},
        {"9", 19, nothing, Outcome::nextTown, true, {}, {}, {}},
        {"10", 15, both(bunkerSeen, flag(&Story::freedOlaf)), Outcome::nextTown, false, {21}, {41}, {}},
        {"10 known",
         15,
         both(both(bunkerSeen, flag(&Story::freedOlaf)), flag(&Story::foundOutAboutTheBunker)),
         Outcome::enter,
         false,
         {},
         {},
         {}},
        {"11", 37, laMission, Outcome::nextTown, true, {}, {}, {}},
        {"11 not fought", 37, [](Story& s, Caravan&) { s.laMissionInProgress = 1; }, Outcome::enter, false, {}, {}, {}},
        {"12", 47, laMission, Outcome::nextTown, true, {}, {}, {}},
        {"12 closed", 47, both(laMission, flag(&Story::doneWithTheWinchester)), Outcome::enter, false, {}, {}, {}},
        {"13", 43, flag(&Story::youAreAcceptedToLiberationArmy), Outcome::nextTown, false, {27}, {}, {}},
        {"13 met",
         43,
         both(flag(&Story::youAreAcceptedToLiberationArmy), flag(&Story::lipasMetYou)),
         Outcome::enter,
         false,
         {},
         {},
         {}},
        {"14", 15, both(bunkerSeen, flag(&Story::takingYourMenToBunker)), Outcome::nextTown, true, {}, {88}, {}},
        {"14 done",
         15,
         both(both(bunkerSeen, flag(&Story::takingYourMenToBunker)), flag(&Story::tookYourPeopleToBunker)),
         Outcome::enter,
         false,
         {},
         {},
         {}},
        {"15", 30, mission(1, 1), Outcome::nextTown, false, {}, {92}, {}},
        {"15 elsewhere", 31, mission(1, 1), Outcome::enter, false, {}, {}, {}},
        {"16", 31, mission(1, 2), Outcome::nextTown, false, {}, {93}, {}},
        {"16 elsewhere", 30, mission(1, 2), Outcome::enter, false, {}, {}, {}},
        {"17", 30, mission(2, 1), Outcome::nextTown, false, {}, {96}, {}},
        {"18", 12, mission(4, 2), Outcome::nextTown, true, {}, {99}, {}},
        {"18 first stage", 12, mission(4, 1), Outcome::enter, false, {}, {}, {}},
        {"19", 30, mission(5, 1), Outcome::nextTown, false, {}, {101}, {}},
        {"20", 30, mission(6, 1), Outcome::nextTown, false, {}, {102}, {}},
        {"21", 30, mission(7, 1), Outcome::nextTown, false, {}, {103}, {}},
        {"22", 5, mission(7, 2), Outcome::nextTown, false, {}, {104}, {}},
        {"22 elsewhere", 6, mission(7, 2), Outcome::enter, false, {}, {}, {}},
        {"23", 12, mission(8, 2), Outcome::nextTown, false, {}, {106}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        row.given(story(), you());
        EXPECT_EQ(map().playerArrival(row.town, false), row.outcome);
        // Outcome::enter leaves the entry to the caller, so w->entered stays empty for it. Only
        // rows marked enters make the entry themselves, and those return nextTown so that the town
        // is not entered twice.
        EXPECT_EQ(w->entered, row.enters ? std::vector<int>{row.town} : std::vector<int>{});
        EXPECT_EQ(w->dialogues, row.dialogues);
        EXPECT_EQ(queued(), row.queued);
        EXPECT_EQ(calls(StoryCall::Kind::MajorEvent), row.ran);
        // Shows that a failing partner fails on its condition and not because a row was skipped
        // for a broken state, which is counted separately.
        EXPECT_EQ(map().storyRowsSkipped, 0);
    }
}

// The three arrivals share one story without fresh() between them; this works because they go to
// different towns and each looks at a different effect.
TEST_F(ArrivalChain, RowEffectsOnTheStory) {
    story().fafnirIsMadAtYou = true;
    map().playerArrival(20, false);
    EXPECT_EQ(w->modes, (std::vector<std::pair<int, int>>{{GameData::conversationMode, 9}}));

    story().youAreAcceptedToLiberationArmy = true;
    map().playerArrival(43, false);
    EXPECT_EQ(story().dialogueDefaults[28], 1671);

    // Starting at 2 tells adding from setting: ten is added, giving 12, where an assignment of ten
    // would give 10.
    story().specificReputations[6] = 2;
    map().playerArrival(21, false);
    EXPECT_EQ(story().specificReputations[6], 12);
}

// The default for dialogue 15 changes to 641 only when the person is along, an entry already
// exists and the delivery has not been made. Each of the other cases breaks one of these
// conditions, and the old state must survive: 5 stays 5, and a missing entry is not created.
TEST_F(ArrivalChain, SpecialPersonAtTown19) {
    struct Case {
        bool person, defaultSet, delivered;
        int expected; // dialogueDefaults[15] afterwards, 0 when absent
    };
    const Case cases[] = {
        {true, true, false, 641}, {false, true, false, 5}, {true, false, false, 0}, {true, true, true, 5}};
    for (const Case& c : cases) {
        fresh();
        // The last argument tells special persons apart: 3 here, 9 and 10 in the workers test
        // below.
        if (c.person) addPerson(you(), 2, 3);
        if (c.defaultSet) story().dialogueDefaults[15] = 5;
        story().broughtOzrinToKivi = c.delivered;
        map().playerArrival(19, false);
        // Looked up with find because operator[] would insert the missing key and blur the
        // difference between absent and present.
        const auto it = story().dialogueDefaults.find(15);
        EXPECT_EQ(it == story().dialogueDefaults.end() ? 0 : it->second, c.expected);
    }
}

// The rows that enter do so even when an extension refused entry; with no row, a refusal
// leaves the town alone and the tick goes on.
TEST_F(ArrivalChain, EnteringRowsIgnoreADeniedEntry) {
    // These are the six rows marked enters in the big table; keep the two lists in step.
    const std::vector<std::pair<int, Given>> rows = {
        {18, flag(&Story::fafnirsMenAreWithYou)},
        {19, nothing},
        {37, laMission},
        {47, laMission},
        {15, both(flag(&Story::enteredBunkerForTheFirstTime), flag(&Story::takingYourMenToBunker))},
        {12, mission(4, 2)},
    };
    for (const auto& [t, given] : rows) {
        SCOPED_TRACE(t);
        fresh();
        given(story(), you());
        EXPECT_EQ(map().playerArrival(t, true), Outcome::nextTown);
        EXPECT_EQ(w->entered, std::vector<int>{t});
    }
    fresh();
    // Town 12 without a mission matches no row. Unrefused it would return enter, as "18 first
    // stage" shows; the refusal turns that into nextTown with nothing entered.
    EXPECT_EQ(map().playerArrival(12, true), Outcome::nextTown);
    EXPECT_TRUE(w->entered.empty());
    EXPECT_TRUE(w->dialogues.empty());
    EXPECT_TRUE(queued().empty());
}

// The second arrival runs on the story the first one left behind, so it can only come out as a
// plain entry if the row itself recorded that it had fired. The single dialogue must then stem
// from the first arrival.
TEST_F(ArrivalChain, OneTimeRowsFireOnceOverTwoArrivals) {
    const std::vector<std::pair<int, Given>> rows = {
        {15, nothing},
        {21, nothing},
        {46, flag(&Story::needToAttackCannibals)},
        {47, flag(&Story::needToAttckWinchester)},
        {22, flag(&Story::discoveredLoisLocation)},
        {15, both(flag(&Story::enteredBunkerForTheFirstTime), flag(&Story::freedOlaf))},
        {43, flag(&Story::youAreAcceptedToLiberationArmy)},
    };
    for (const auto& [t, given] : rows) {
        SCOPED_TRACE(t);
        fresh();
        given(story(), you());
        // Compared with NE because some of these rows return end and others nextTown.
        EXPECT_NE(map().playerArrival(t, false), Outcome::enter);
        EXPECT_EQ(map().playerArrival(t, false), Outcome::enter);
        EXPECT_EQ(w->dialogues.size(), 1u);
    }
}

TEST_F(ArrivalChain, OddStatesAndFreePlayDoNothing) {
    mission(1, 1)(story(), you());
    // Without a town number the mission row cannot tell where it applies. It is passed over and
    // counted in storyRowsSkipped, and the arrival continues as a plain entry.
    story().qgMissionTown1 = 0; // never set
    EXPECT_EQ(map().playerArrival(30, false), Outcome::enter);
    EXPECT_EQ(map().storyRowsSkipped, 1);
    EXPECT_TRUE(queued().empty());

    // Town 21 would otherwise fire row 2 on this untouched story, so the flag staying false proves
    // that the row did not run.
    town(21).active = false; // an inactive town is no arrival for the player
    EXPECT_EQ(map().playerArrival(21, false), Outcome::enter);
    EXPECT_FALSE(story().killedRoversAtSigurdsHut);
    EXPECT_EQ(map().playerArrival(999, true), Outcome::nextTown);

    // Row 1 would fire at town 15 in story mode. The dialogue list was not reset during this test,
    // so its being empty covers the earlier arrivals as well.
    game().storyMode = false;
    EXPECT_EQ(map().playerArrival(15, false), Outcome::enter);
    EXPECT_FALSE(story().enteredBunkerForTheFirstTime);
    EXPECT_TRUE(w->dialogues.empty());
}

// People handed over at town 47 are added to its population. In "first failure" one envoy and two
// workers make 10 into 13, which is too few. In "envoy already there" the envoy is not counted
// again, so 10 becomes 15 and still fails, while 16 succeeds. When not bringing, the workers are
// left out and only the envoy counts: 20 becomes 21.
TEST_F(ArrivalChain, WorkersDelivery) {
    struct Case {
        std::string name;
        bool envoyDelivered, bringing, failedBefore;
        int envoys, workers;
        double population;
        double expectedPopulation;
        bool failed, failedTwice, event59;
    };
    const Case cases[] = {
        {"first failure", false, true, false, 1, 2, 10, 13, true, false, false},
        {"second failure", false, true, true, 1, 2, 10, 13, true, true, true},
        {"enough people", false, true, false, 1, 5, 10, 16, false, false, true},
        {"envoy already there", true, true, false, 1, 5, 10, 15, true, false, false},
        {"no envoy yet", false, true, false, 0, 6, 10, 16, false, false, false},
        {"not bringing", false, false, false, 1, 2, 20, 21, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Makes row 12 hold, so the arrival enters town 47 itself and the delivery is settled on
        // the way in.
        laMission(story(), you());
        story().broughtEliahsManToWinchester = c.envoyDelivered;
        story().bringingWorkers = c.bringing;
        story().failedToBringWorkers = c.failedBefore;
        for (int i = 0; i < c.envoys; ++i) addPerson(you(), 2, 9);
        for (int i = 0; i < c.workers; ++i) addPerson(you(), 2, 10);
        town(47).population = c.population;
        EXPECT_EQ(map().playerArrival(47, false), Outcome::nextTown);
        EXPECT_EQ(town(47).population, c.expectedPopulation);
        EXPECT_EQ(story().failedToBringWorkers, c.failed);
        EXPECT_EQ(story().failedToBringWorkersForTheSecondTime, c.failedTwice);
        // Event 59 closes the matter after a second failure or a full delivery with the envoy. A
        // first failure does not bring it, and neither do six workers without an envoy.
        EXPECT_EQ(queued(), c.event59 ? std::vector<int>{59} : std::vector<int>{});
        // The flag is cleared after a failure too, so another attempt has to set it again.
        EXPECT_FALSE(story().bringingWorkers);
        EXPECT_EQ(w->entered, std::vector<int>{47});
    }
}

class StoryArrivals : public TriggersTest {
protected:
    // Within this fixture the name hides the free function mission above, which builds a Given.
    // The people added here have category 2.
    std::shared_ptr<Caravan> mission(double purpose, int people) {
        auto c = group(3);
        c->specialPurpose = purpose;
        for (int i = 0; i < people; ++i) addPerson(*c, 2);
        return c;
    }
};

TEST_F(StoryArrivals, PurposeSix) {
    town(34).active = false; // counts even so
    auto c = mission(6, 3);
    EXPECT_TRUE(map().purposeSixArrival(*c, 34));
    EXPECT_FALSE(c->moving);
    EXPECT_EQ(queued(), std::vector<int>{28});

    for (const auto& [t, event] : {std::pair{17, 35}, {18, 36}}) {
        SCOPED_TRACE(t);
        // Arrivals only append to the queue, so the event of the previous one must go before the
        // whole list can be compared.
        game().storyInterface.eventsToExecute.clear();
        auto settlers = mission(6, 3);
        const double before = town(t).population, idle = town(t).unemployed;
        EXPECT_TRUE(map().purposeSixArrival(*settlers, t));
        EXPECT_EQ(town(t).population, before + 3);
        // The three settlers count both as inhabitants and as unemployed, so the two numbers rise
        // together.
        EXPECT_EQ(town(t).unemployed, idle + 3);
        EXPECT_FALSE(settlers->active);
        // NaN stands for "no purpose" and compares unequal even to itself, hence isnan.
        EXPECT_TRUE(std::isnan(settlers->specialPurpose));
        EXPECT_EQ(queued(), std::vector<int>{event});
    }
    EXPECT_FALSE(map().purposeSixArrival(*mission(6, 1), 27));
}

TEST_F(StoryArrivals, MissionCaravansByPurpose) {
    // Purpose 12 with three slaves in a row hands all of them to the town.
    story().escortWFMCaravanTo = 37;
    // The slaves sit next to each other because a loop that erases while walking forward would
    // skip the neighbour of each one it removes. The person added first is no slave and must
    // remain.
    auto escort = mission(12, 1);
    for (int i = 0; i < 3; ++i) addPerson(*escort, PersonCategory::slave);
    const std::size_t before = town(37).locations[1].slaves.size();
    map().missionArrival(*escort, 37);
    EXPECT_EQ(town(37).locations[1].slaves.size(), before + 3);
    EXPECT_EQ(escort->People.size(), 1u);
    EXPECT_TRUE(story().wfmMissionDone);
    EXPECT_FALSE(escort->active);

    // Purpose 1 stays on the map, bound for town 20 as a returning group.
    auto envoy = mission(1, 2);
    map().missionArrival(*envoy, 12);
    EXPECT_TRUE(envoy->active);
    EXPECT_EQ(envoy->category, 3);
    EXPECT_EQ(envoy->nowGoingToTown, 20);
    // Nothing was cleared since the purpose 12 arrival, so these exact lists also show that it
    // queued no event and opened no dialogue.
    EXPECT_EQ(queued(), std::vector<int>{4});
    EXPECT_EQ(w->dialogues, std::vector<int>{13});

    // Purpose 15 empties town 18 and heads on for town 23.
    game().storyInterface.eventsToExecute.clear();
    // Four people arrive, yet the town ends at 0: this group is not added to the population as
    // settlers are.
    auto band = mission(15, 4);
    map().missionArrival(*band, 18);
    EXPECT_EQ(town(18).population, 0);
    EXPECT_EQ(town(18).unemployed, 0);
    EXPECT_TRUE(town(18).industries.empty());
    for (const auto& l : town(18).locations) EXPECT_FALSE(l.visible);
    EXPECT_TRUE(town(18).constantPopulation());
    EXPECT_TRUE(story().reginDestroyedPullid);
    EXPECT_EQ(band->nowGoingToTown, 23);
    EXPECT_EQ(queued(), std::vector<int>{72});
    EXPECT_EQ(calls(StoryCall::Kind::FailQuest), std::vector<int>{35});
    EXPECT_EQ(story().dialogueDefaults[34], 1863);
}

TEST_F(StoryArrivals, DissolutionFlags) {
    map().storyOnDissolve(*mission(5, 1));
    map().storyOnDissolve(*mission(5, 1));
    EXPECT_EQ(queued(), std::vector<int>{20}); // only the first purpose-5 group brings the event
    EXPECT_TRUE(story().kiviReturned);
    // The purposes are doubles in the caravan, so the list holds doubles. The flags are read once
    // all three groups have dissolved.
    for (double p : {4.0, 10.0, 11.0}) map().storyOnDissolve(*mission(p, 1));
    EXPECT_TRUE(story().lintuReturned);
    EXPECT_TRUE(story().ozbetDefendersReturned);
    EXPECT_TRUE(story().janubiTroopsReturned);
}

} // namespace
} // namespace q2::testing
