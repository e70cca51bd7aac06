/*
 * Checks the eight kinds of mission given out for faction 18, from acceptance to pay. Acceptance
 * stores the kind and runs event 91, which draws the towns and amounts and creates people, cargo
 * or squads. Later events move qgMissionStage on and set the completed or failed flag with a
 * success rate, and events 94 and 95 settle the result and free the desk by setting the kind to 0.
 * Most steps are run directly by event number; two tests go through the map's arrivals and frames
 * instead. Everything passes through the one story record, so a test that needs a clean state
 * calls fresh.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/world_driver.h"
#include "IsoEngine/story/story_events_fixture.h"
#include "platform/core/Random.h"

namespace q2::testing {
namespace {

constexpr int medicine = 63, cement = 197;

class FactionMissions : public StoryEvents {
protected:
    // The game must exist before world can touch its towns. The fixed seed makes the drawn towns
    // and amounts the same on each run.
    void SetUp() override {
        StoryEvents::SetUp();
        rt::Random::reseed(77);
        world();
    }
    // Every town of the missions peopled, and the caravan's entries into towns noted.
    void world() {
        // Entries are noted in a list instead of being carried out, so a test can tell whether an
        // event let the caravan in and where.
        game->mapMode->enterTownCall = [this](int t) { entered.push_back(t); };
        // 200 is far above the 10 people a kind 1 mission can take, so a town runs short just
        // where a test lowers its number. Town 5 is not in the list and gets its people
        // separately.
        for (int t : poolTowns()) townNumber(t).population = townNumber(t).unemployed = 200;
        townNumber(5).population = 200;
    }
    void TearDown() override {
        // Injected draws belong to the generator and not to this fixture, so leftovers would
        // otherwise be used up by the next test.
        rt::Random::clearInjectedDraws();
        StoryEvents::TearDown();
    }
    // The reset takes away the hook and the populations too, so world sets them again. Take
    // story() and the towns anew after this call.
    void fresh() {
        reset();
        world();
        entered.clear();
        logged.clear();
    }
    // As the conversation does: the kind stored, then event 91 with it.
    void accept(int kind) {
        story().qgMissionInProgress = kind;
        // The kind is both stored and passed on. A mission that cannot start has to set the stored
        // one back to 0, or the desk would stay blocked.
        interface().executeMajorEvent(91, kind);
    }
    void run(int event, const StoryArgument& arg = {}) { interface().executeMajorEvent(event, arg); }
    // The candidates by region, whether active or not, and without 5 and 0. The engine's own pool
    // filters this further, which is what the tests compare.
    static std::vector<int> poolTowns() {
        std::vector<int> towns;
        for (int row : {102, 103})
            for (int t : StoryEngine::regionTowns(row))
                if (t != 5 && t != 0) towns.push_back(t);
        return towns;
    }
    // Only these towns stay open to the missions.
    void onlyTowns(const std::set<int>& open) {
        for (int t : poolTowns()) townNumber(t).active = open.count(t) > 0;
    }
    // Town n stands at (x, y): a new town from its preset moved there.
    void moveTown(int n, double x, double y) {
        // A copy, so the shared preset keeps its coordinates. The town is built new: references to
        // the old one must not be used after this, and the population given by world is gone.
        TownPreset preset = Presets::tables().Towns().at(n);
        preset.x = x;
        preset.y = y;
        game->Towns[std::size_t(n)] = std::make_shared<Town>(n, game.get(), preset);
    }
    int town1() { return int(story().qgMissionTown1); }
    int town2() { return int(story().qgMissionTown2); }
    double distance(int a, int b) {
        return MathFunctions::CalcDistance(townNumber(a).x(), townNumber(a).y(), townNumber(b).x(), townNumber(b).y());
    }
    double cargo(int type) {
        const Item* stack = player->findCargo(type);
        // No stack counts as an amount of 0.
        return stack ? stack->amount() : 0;
    }
    // The list holds its own shared pointers, so a caller can remove people from the caravan while
    // going through it. Roles of people and of caravans are numbered apart: 20 is the prisoner
    // here, but the stranded group among caravans.
    std::vector<std::shared_ptr<Character>> peopleOfRole(int role) {
        std::vector<std::shared_ptr<Character>> found;
        for (const auto& p : player->People)
            if (p->specialPurpose == role) found.push_back(p);
        return found;
    }
    // Points into the map's own list, so read it before running another event that may add to that
    // list.
    const OpenDialogueRecord* lastPopUp() {
        const auto& open = game->mapMode->openDialoguesData;
        return open.empty() ? nullptr : &open.back();
    }
    // -1 stands for no pop-up, so a comparison with an expected number fails instead of reading
    // through null.
    int lastPopUpNumber() { return lastPopUp() ? lastPopUp()->num : -1; }
    double relation18() { return game->getFactionRelations(0, 18); }

    std::vector<int> entered;
};

TEST_F(FactionMissions, ThePoolNeverHoldsTown5AndTheSecondTownDiffers) {
    const auto pool = engine->missionTownPool();
    EXPECT_FALSE(pool.empty());
    EXPECT_EQ(std::count(pool.begin(), pool.end(), 5), 0);
    EXPECT_EQ(std::count(pool.begin(), pool.end(), 0), 0); // the map reads 0 as no town
    // The towns are drawn at random, so one acceptance proves little; each round simply overwrites
    // the mission before it.
    for (int i = 0; i < 1000; ++i) {
        accept(1);
        ASSERT_NE(town1(), 5);
        ASSERT_NE(town2(), 5);
        ASSERT_NE(town1(), town2());
        ASSERT_NE(std::find(pool.begin(), pool.end(), town1()), pool.end());
    }
}

// Every town the desk may send a mission to is one the map's arrival checks take it at.
TEST_F(FactionMissions, EveryTownOfThePoolTakesTheArrivalOfItsMission) {
    for (int t : engine->missionTownPool()) {
        SCOPED_TRACE(t);
        Qavrelin2MainStory& s = story();
        // The mission is written by hand instead of accepted, because acceptance would draw a town
        // of its own and not the one under test.
        s.qgMissionInProgress = 5;
        s.qgMissionStage = 1;
        s.qgMissionCompleted = false;
        s.qgMissionTown1 = t;
        s.qgMissionAmount = 10;
        // Exactly the amount asked for, so that a single arrival completes the mission.
        player->addCargo(medicine, 10);
        game->mapMode->playerArrival(t, false);
        // The arrival puts its event in the queue; nothing is delivered until the queue is run.
        game->storyInterface.executeQueuedEvents(10);
        EXPECT_TRUE(s.qgMissionCompleted);
    }
}

TEST_F(FactionMissions, ThePoolSkipsInactiveAndMissingTownsAndTwoTownKindsNeedTwo) {
    const int gone = poolTowns().front();
    // The slot stays and holds null, since towns are found by their index; removing it would
    // renumber those behind it.
    game->Towns[std::size_t(gone)] = nullptr;
    townNumber(poolTowns()[1]).active = false;
    auto pool = engine->missionTownPool();
    EXPECT_EQ(std::count(pool.begin(), pool.end(), gone), 0);
    EXPECT_EQ(std::count(pool.begin(), pool.end(), poolTowns()[1]), 0);
    ASSERT_FALSE(logged.empty());
    // The comma closes the number, so that town 1 is not found in a line about town 12.
    EXPECT_NE(logged.back().find("town " + std::to_string(gone) + ","), std::string::npos);

    // One town left: kinds 1 and 4 start nothing and free the desk, the others go there.
    fresh();
    const int only = poolTowns()[2];
    onlyTowns({only});
    // Kinds 1 and 4 need a start and a different destination, which a single open town cannot
    // give.
    for (int kind : {1, 4}) {
        SCOPED_TRACE(kind);
        logged.clear();
        accept(kind);
        EXPECT_EQ(story().qgMissionInProgress, 0);
        EXPECT_TRUE(story().acceptedQuests.empty());
        EXPECT_EQ(logged.size(), 1u);
    }
    accept(7);
    EXPECT_EQ(town1(), only);
    // Quest numbers are 39 plus the kind, so kind 7 is quest 46.
    EXPECT_TRUE(has(story().acceptedQuests, 46));
}

TEST_F(FactionMissions, AKindOutsideOneToEightStartsNothingAndIsLogged) {
    for (int kind : {0, 9, -3}) {
        SCOPED_TRACE(kind);
        fresh();
        // A value that acceptance would set to 1; finding 3 afterwards shows the setup was not
        // begun.
        story().qgMissionStage = 3;
        const std::size_t world = game->Caravans.size();
        accept(kind);
        EXPECT_EQ(story().qgMissionStage, 3);
        EXPECT_EQ(story().qgMissionInProgress, 0); // the desk is not left blocked
        EXPECT_TRUE(story().acceptedQuests.empty());
        EXPECT_EQ(game->Caravans.size(), world);
        ASSERT_EQ(logged.size(), 1u) << logged.back();
        EXPECT_NE(logged[0].find("kind " + std::to_string(kind)), std::string::npos);
    }
}

// What acceptance of each kind sets up, beyond the state every kind shares.
TEST_F(FactionMissions, AcceptanceByKind) {
    struct Row {
        int kind;
        double lowest, highest; // qgMissionAmount; NaN: not drawn
        std::function<void(const std::vector<std::shared_ptr<Caravan>>&)> check;
    };
    // Checks what the squads have in common and hands back the single one made. ASSERT cannot be
    // used in a lambda that returns a value, so a wrong count gives null and the caller has to
    // test for it.
    const auto squadOf = [](const std::vector<std::shared_ptr<Caravan>>& made, int type, int role) {
        EXPECT_EQ(made.size(), 1u);
        if (made.size() != 1) return std::shared_ptr<Caravan>();
        EXPECT_EQ(made[0]->type, type);
        EXPECT_EQ(made[0]->specialPurpose, role);
        EXPECT_EQ(made[0]->category, CaravanCategory::storyMission);
        EXPECT_TRUE(made[0]->staticMode);
        return made[0];
    };
    // NaN marks the kinds without a drawn amount. It equals nothing, itself included, hence the
    // isnan further down.
    const double none = std::nan("");
    const Row rows[] = {
        {1, 5, 10,
         [this](auto& made) {
             EXPECT_TRUE(made.empty());
             EXPECT_NE(town2(), town1());
         }},
        {2, none, none,
         [this](auto&) {
             const auto doctors = peopleOfRole(17);
             ASSERT_EQ(doctors.size(), 1u);
             EXPECT_EQ(doctors[0]->category, PersonCategory::storyCharacter);
             EXPECT_EQ(doctors[0]->doctorExperience, 100000);
         }},
        {3, none, none,
         [this, squadOf](auto& made) {
             const auto post = squadOf(made, 31, 19);
             ASSERT_TRUE(post && post->guardPosition);
             const Town& t = townNumber(town1());
             EXPECT_EQ(post->x, t.x());
             EXPECT_EQ(post->guardPosition->x, t.x());
             EXPECT_EQ(post->guardPosition->y, t.y() + 250); // south
             EXPECT_TRUE(post->looseGuard);
         }},
        {4, 15, 25,
         [this, squadOf](auto& made) {
             const auto group = squadOf(made, 29, 20);
             ASSERT_TRUE(group);
             EXPECT_EQ(double(group->People.size()), story().qgMissionAmount);
             EXPECT_EQ(group->name, Texts::fetch(6662));
             EXPECT_FALSE(group->moving);
             const Town& a = townNumber(town1());
             const double d = distance(town1(), town2()), along = std::hypot(group->x - a.x(), group->y - a.y());
             // The group stands at least 30 from town 1 and 30 short of town 2. When the towns are
             // closer than 60 the lower limit gives way, so the two limits never cross.
             EXPECT_GE(along, std::min(30.0, d - 30) - 1e-6);
             EXPECT_LE(along, d - 30 + 1e-6);
             // On the line: as far from town 2 as the rest of the way.
             const Town& b = townNumber(town2());
             EXPECT_NEAR(std::hypot(group->x - b.x(), group->y - b.y()), d - along, 1e-6);
             for (const auto& p : group->People) {
                 // Stranded people are hurt but alive, with between a tenth and nine tenths of
                 // their full health.
                 EXPECT_GE(p->health(), 0.1 * p->maxHealth() - 1e-9);
                 EXPECT_LT(p->health(), 0.9 * p->maxHealth());
             }
         }},
        {5, 1000, 4000, [this](auto&) { EXPECT_EQ(cargo(medicine), story().qgMissionAmount); }},
        {6, 60, 100,
         [this](auto&) {
             EXPECT_EQ(cargo(cement), story().qgMissionAmount);
             // The pay grows with amount and distance: 80 of cement over 2500 gives 1000 + 80 *
             // 0.002 * 2500 = 1400.
             EXPECT_DOUBLE_EQ(story().qgMissionCashReward,
                              1000 + story().qgMissionAmount * 0.002 * distance(5, town1()));
         }},
        {7, none, none, [](auto& made) { EXPECT_TRUE(made.empty()); }},
        {8, none, none,
         [this, squadOf](auto& made) {
             const auto camp = squadOf(made, 31, 22);
             ASSERT_TRUE(camp);
             const Town& t = townNumber(town1());
             const double r = std::hypot(camp->x - t.x(), camp->y - t.y());
             // The camp lies in a ring around the town, 200 to 300 away; the small margin allows
             // for rounding.
             EXPECT_GE(r, 200 - 1e-6);
             EXPECT_LE(r, 300 + 1e-6);
             EXPECT_EQ(camp->name, Texts::fetch(6675));
             EXPECT_FALSE(camp->moving);
             EXPECT_FALSE(camp->aggressive);
         }},
    };
    for (const Row& row : rows) {
        // Towns, amounts and places are drawn, so each kind is accepted several times to catch
        // limits that a single draw might miss.
        for (int draw = 0; draw < 5; ++draw) {
            SCOPED_TRACE("kind " + std::to_string(row.kind) + " draw " + std::to_string(draw));
            fresh();
            game->Time = 1000 + draw;
            // Flags left over from an earlier mission; acceptance has to clear both, or the new
            // mission would count as finished at once.
            story().qgMissionCompleted = story().qgMissionFailed = true;
            const double before = townNumber(poolTowns()[0]).population;
            // New caravans are added at the end, so those from this index on were made by the
            // acceptance.
            const std::size_t world = game->Caravans.size();
            accept(row.kind);
            EXPECT_EQ(story().qgMissionStage, 1);
            EXPECT_EQ(story().qgMissionStartTime, 1000 + draw);
            EXPECT_FALSE(story().qgMissionCompleted);
            EXPECT_FALSE(story().qgMissionFailed);
            EXPECT_EQ(story().acceptedQuests, std::vector<int>{39 + row.kind});
            EXPECT_NE(town1(), 5);
            if (!std::isnan(row.lowest)) {
                EXPECT_GE(story().qgMissionAmount, row.lowest);
                EXPECT_LE(story().qgMissionAmount, row.highest);
                EXPECT_EQ(story().qgMissionAmount, std::floor(story().qgMissionAmount));
            }
            EXPECT_EQ(townNumber(poolTowns()[0]).population, before); // squads are nobody's people
            row.check({game->Caravans.begin() + std::ptrdiff_t(world), game->Caravans.end()});
        }
    }
}

TEST_F(FactionMissions, Kind4BetweenTownsFiftyApartPutsTheGroupNearerThanThirty) {
    const auto towns = poolTowns();
    moveTown(towns[0], 1000, 1000);
    moveTown(towns[1], 1050, 1000);
    onlyTowns({towns[0], towns[1]});
    for (int i = 0; i < 10; ++i) {
        accept(4);
        // Groups from earlier rounds stay in the world, so the newest is taken from the back. With
        // d = 50 both limits are 20: the far one is 50 - 30, and the near one is the smaller of 30
        // and 20.
        const auto group = ofRole(20).back();
        EXPECT_NEAR(std::abs(group->x - townNumber(town1()).x()), 20, 1e-6);
        EXPECT_EQ(group->y, 1000);
    }
}

// Completion pays by the success rate: the relation with faction 18, the reward (terms
// rounded halves up) and the reputations; the quest leaves the list unarchived.
TEST_F(FactionMissions, CompletionByKindAndRate) {
    // The rows follow a base plus a part that scales with the rate. Kind 1 gives 20 * rate of
    // relation and 10000 + 20000 * rate of reward, so a rate of 0.025 gives 0.5, rounded up to 1,
    // and 10500. Kind 8 is paid 40 and 51001 even at a rate of 0.
    struct Row {
        int kind;
        double rate;
        double relation, reward; // for town 1 at `d` from town 5 where a term needs it
        std::vector<std::pair<int, double>> reputations;
    };
    // Town 1 stands 1001 from town 5: half of it shows the halves rounding up.
    const Row rows[] = {
        {1, 0, 0, 10000, {}},
        {1, 0.5, 10, 20000, {}},
        {1, 1.5, 30, 40000, {}},
        {1, 0.025, 1, 10500, {}}, // 0.5 of relation and 500 of reward: halves up
        {2, 0, 0, 10000, {}},
        {2, 0.5, 15, 10000 + 250, {}}, // 250.25
        {2, 1.5, 45, 10000 + 751, {}}, // 750.75
        {2, 1, 30, 10000 + 501, {}}, // 500.5
        {3, 0, 0, 20000, {{6, 5}}},
        {3, 0.5, 20, 35000, {{6, 5}}},
        {3, 1.5, 60, 65000, {{6, 5}}},
        {4, 0, 0, 20000, {{5, 10}, {2, 5}}},
        {4, 0.5, 40, 60000, {{5, 10}, {2, 5}}},
        {4, 1.5, 120, 140000, {{5, 10}, {2, 5}}},
        {5, 0, 0, 5000, {{5, 2}}},
        {5, 0.5, 15, 10000, {{5, 2}}},
        {5, 1.5, 45, 20000, {{5, 2}}},
        {6, 1.5, 10, 1234, {}}, // the reward fixed at acceptance
        {7, 0.5, 30, 40000 + 1001, {{6, 5}, {8, -1}}},
        {8, 0, 40, 50000 + 1001, {{5, 10}, {6, 10}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " rate " + std::to_string(row.rate));
        fresh();
        // Both towns are placed again in each round, since fresh brings back the preset positions.
        // They stand on one line, so the distance is exactly 1001.
        moveTown(5, 0, 0);
        moveTown(30, 1001, 0);
        Qavrelin2MainStory& s = story();
        s.qgMissionInProgress = row.kind;
        s.qgMissionTown1 = 30;
        s.qgMissionSuccessRate = row.rate;
        // Kind 6 must pay this very amount; the other kinds must replace it with their own.
        s.qgMissionCashReward = 1234;
        // Set directly, so that event 94 is tested alone, without playing the mission first.
        s.qgMissionCompleted = true;
        s.acceptedQuests = {39 + row.kind};
        game->setFactionRelations(0, 18, 0);
        // Starting at 3, the loss of 1 for kind 7 must show as 2.
        s.specificReputations[8] = 3;
        player->money = 100;
        run(94);
        EXPECT_EQ(relation18(), row.relation);
        EXPECT_EQ(s.qgMissionCashReward, row.reward);
        EXPECT_EQ(player->money, 100 + row.reward);
        for (const auto& [r, delta] : row.reputations)
            EXPECT_EQ(reputation(r), (r == 8 ? 3 : 0) + delta) << "reputation " << r;
        EXPECT_TRUE(s.acceptedQuests.empty());
        // Missions can be taken again and again, so their quests are dropped instead of being
        // filed as completed.
        EXPECT_TRUE(s.completedQuests.empty());
        EXPECT_EQ(s.qgMissionInProgress, 0);
    }
}

TEST_F(FactionMissions, FailurePenaltiesByKindAndBothFlagsPayTheCompletion) {
    struct Row {
        int kind;
        double relation;
        std::vector<std::pair<int, double>> reputations;
    };
    const Row rows[] = {
        {1, -30, {{2, -1}, {6, -10}}},
        {2, -20, {{2, -1}, {6, -5}}},
        {3, 0, {}},
        {4, -5, {{6, -1}}},
        {5, 0, {}},
        {6, 0, {}},
        {7, -5, {{6, -1}}},
        {8, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        fresh();
        Qavrelin2MainStory& s = story();
        s.qgMissionInProgress = row.kind;
        s.qgMissionTown1 = poolTowns()[0];
        // As with completion, the flag is set by hand, so that just the settlement by event 95 is
        // checked.
        s.qgMissionFailed = true;
        s.acceptedQuests = {39 + row.kind};
        game->setFactionRelations(0, 18, 0);
        player->money = 100;
        run(95);
        EXPECT_EQ(relation18(), row.relation);
        for (const auto& [r, delta] : row.reputations) EXPECT_EQ(reputation(r), delta) << "reputation " << r;
        EXPECT_TRUE(s.failedQuests.empty());
        // A failure costs relations and reputation, but no money.
        EXPECT_EQ(player->money, 100);
        EXPECT_EQ(s.qgMissionInProgress, 0);
    }

    // A kind-7 man handed over, then a second arrival at town 5 without him: both flags are
    // set, and reporting pays the completion only.
    fresh();
    accept(7);
    run(103);
    // The first event 104 hands the man over and completes the mission; the second finds nobody
    // and sets the failed flag as well.
    run(104);
    run(104);
    EXPECT_TRUE(story().qgMissionCompleted);
    EXPECT_TRUE(story().qgMissionFailed);
    game->setFactionRelations(0, 18, 0);
    // The failure is the one reported, yet the completion counts: the relation rises by 30 instead
    // of falling by 5.
    run(95);
    EXPECT_EQ(relation18(), 30);
    EXPECT_EQ(reputation(6), 5);
    EXPECT_EQ(story().qgMissionInProgress, 0);
}

TEST_F(FactionMissions, Kind1PeopleFromTown1ToTown2) {
    accept(1);
    const double amount = story().qgMissionAmount;
    const double home = townNumber(town1()).population, there = townNumber(town2()).population;
    run(92);
    EXPECT_EQ(lastPopUpNumber(), 33);
    EXPECT_EQ(story().qgMissionStage, 2);
    EXPECT_EQ(double(peopleOfRole(16).size()), amount);
    for (const auto& p : peopleOfRole(16)) EXPECT_EQ(p->category, PersonCategory::storyCharacter);
    EXPECT_EQ(townNumber(town1()).population, home - amount);
    // With one person lost the rate falls below 1: an amount of 10 would give 9 / 10 = 0.9, and
    // town 2 gains 9 people.
    player->removePerson(peopleOfRole(16).front().get(), false); // one lost on the way
    run(93);
    EXPECT_EQ(story().qgMissionStage, 3);
    EXPECT_EQ(lastPopUpNumber(), 34);
    EXPECT_EQ(lastPopUp()->args.number, amount - 1);
    EXPECT_TRUE(story().qgMissionCompleted);
    EXPECT_DOUBLE_EQ(story().qgMissionSuccessRate, (amount - 1) / amount);
    EXPECT_EQ(townNumber(town2()).population, there + amount - 1);
    EXPECT_TRUE(peopleOfRole(16).empty());

    // Nobody brought: failed, and the caravan goes into town 2.
    fresh();
    accept(1);
    run(92);
    for (const auto& p : peopleOfRole(16)) player->removePerson(p.get(), false);
    run(93);
    EXPECT_TRUE(story().qgMissionFailed);
    EXPECT_FALSE(story().qgMissionCompleted);
    EXPECT_EQ(entered, std::vector<int>{town2()});

    fresh();
    accept(1);
    // At least 5 people are asked for and just 2 live here, so the population has to stop at 0 and
    // not go negative.
    townNumber(town1()).population = 2;
    run(92);
    EXPECT_EQ(townNumber(town1()).population, 0);
}

TEST_F(FactionMissions, Kind2TheDoctorAndTheRateBySpeed) {
    game->Time = 10000;
    accept(2);
    // Read before the event, which moves the doctor into the town and adds 1 to its population.
    const double d = distance(town1(), 5), before = townNumber(town1()).population;
    game->Time = 10000 + d * 25; // twice as fast as the rate's measure
    run(96);
    EXPECT_EQ(story().qgMissionStage, 2);
    EXPECT_TRUE(peopleOfRole(17).empty());
    EXPECT_EQ(townNumber(town1()).population, before + 1);
    EXPECT_EQ(lastPopUpNumber(), 35);
    EXPECT_TRUE(story().qgMissionCompleted);
    // The rate is distance * 50 over the seconds taken: d * 50 / (d * 25) = 2. It is not capped at
    // 1, so the relation of 30 for this kind doubles to 60.
    EXPECT_DOUBLE_EQ(story().qgMissionSuccessRate, 2); // above 1
    game->setFactionRelations(0, 18, 0);
    run(94);
    EXPECT_EQ(relation18(), 60);

    // Handed over in the second it was taken: the time counts as one second, no infinity.
    fresh();
    game->Time = 500;
    accept(2);
    run(96);
    // No time has passed, and the divisor is raised from 0 to 1, leaving distance * 50.
    EXPECT_DOUBLE_EQ(story().qgMissionSuccessRate, distance(town1(), 5) * 50);

    // The doctor gone: failed at town 1.
    fresh();
    accept(2);
    player->removePerson(peopleOfRole(17).front().get(), false);
    run(96);
    EXPECT_TRUE(story().qgMissionFailed);
    EXPECT_EQ(entered, std::vector<int>{town1()});
}

TEST_F(FactionMissions, Kind3ThePostedSquadBeaten) {
    game->Time = 0;
    accept(3);
    game->Time = 86400;
    run(97);
    EXPECT_TRUE(story().qgMissionCompleted);
    // Here a day of 86400 seconds is added to the travel allowance, so a squad beaten after
    // exactly one day gives a rate above 1 at whatever distance.
    EXPECT_DOUBLE_EQ(story().qgMissionSuccessRate, (distance(town1(), 5) * 50 + 86400) / 86400);
    EXPECT_GT(story().qgMissionSuccessRate, 1);

    // Paid, then the next mission taken: the old squad attacked again completes nothing.
    run(94);
    accept(5);
    // The mission in progress is now of kind 5, so the event of the old squad must not set its
    // completed flag.
    run(97);
    EXPECT_FALSE(story().qgMissionCompleted);
}

TEST_F(FactionMissions, Kind4TheStrandedGroupJoinsAndIsDelivered) {
    accept(4);
    const double amount = story().qgMissionAmount;
    const auto group = ofRole(20).front();
    // One member gets equipment, to show that it ends up in the group's cargo and does not come
    // along with the people.
    engine->equipScriptedPerson(*group, *group->People.front(), 22, 1, true, 21);
    run(98, group.get());
    EXPECT_EQ(story().qgMissionStage, 2);
    EXPECT_TRUE(group->People.empty());
    EXPECT_FALSE(group->active);
    // The role is cleared so that the emptied group is no longer taken for the mission's.
    EXPECT_TRUE(std::isnan(group->specialPurpose));
    EXPECT_GE(group->findCargo(22) ? group->findCargo(22)->amount() : 0, 1); // their kit stays with it
    const auto joined = peopleOfRole(18);
    EXPECT_EQ(double(joined.size()), amount);
    for (const auto& p : joined) {
        EXPECT_EQ(p->category, PersonCategory::storyCharacter);
        EXPECT_TRUE(p->equipment.empty());
    }
    EXPECT_EQ(lastPopUpNumber(), 36);

    const int at = poolTowns()[3];
    // The people are delivered to the town the caravan is over, not to a town looked up in the
    // story, so the population is checked there.
    player->overTown = at;
    const double before = townNumber(at).population;
    run(99);
    EXPECT_EQ(story().qgMissionStage, 3);
    EXPECT_TRUE(story().qgMissionCompleted);
    EXPECT_DOUBLE_EQ(story().qgMissionSuccessRate, 1);
    EXPECT_EQ(townNumber(at).population, before + amount);
    EXPECT_TRUE(entered.empty()); // the arrival itself lets the caravan in

    // The group gone before the player met it.
    fresh();
    accept(4);
    run(100);
    EXPECT_TRUE(story().qgMissionFailed);
    EXPECT_EQ(story().qgMissionStage, 3);
    EXPECT_EQ(lastPopUpNumber(), 37);
}

TEST_F(FactionMissions, Kind5PartDeliveriesUntilTheWholeIsThere) {
    game->Time = 100;
    accept(5);
    story().qgMissionAmount = 1000;
    // Leaves 600 of the 1000 now asked for, so the first delivery is a part.
    player->reduceCargo(medicine, cargo(medicine) - 600);
    game->Time = 100 + 3600;
    run(101);
    EXPECT_EQ(lastPopUpNumber(), 39);
    EXPECT_EQ(lastPopUp()->args.number, 600);
    // The amount doubles as what is still owed: 1000 - 600 = 400. The stage stays at 1, so the
    // town accepts another delivery.
    EXPECT_EQ(story().qgMissionAmount, 400);
    EXPECT_EQ(story().qgMissionStage, 1);
    EXPECT_EQ(cargo(medicine), 0);
    EXPECT_FALSE(story().qgMissionCompleted);

    // Without medicine the caravan only goes in.
    run(101);
    EXPECT_EQ(entered, std::vector<int>{town1()});
    EXPECT_EQ(story().qgMissionAmount, 400);

    player->addCargo(medicine, 500);
    run(101);
    EXPECT_EQ(lastPopUpNumber(), 38);
    EXPECT_EQ(lastPopUp()->args.number, 400);
    EXPECT_EQ(story().qgMissionStage, 2);
    EXPECT_TRUE(story().qgMissionCompleted);
    // Just the missing 400 of the 500 are taken.
    EXPECT_EQ(cargo(medicine), 100);
    // The time runs from acceptance at 100 to now at 3700, 3600 seconds; the part delivery did not
    // restart it.
    EXPECT_DOUBLE_EQ(story().qgMissionSuccessRate, distance(town1(), 5) * 50 / 3600);
}

TEST_F(FactionMissions, Kind6TheRewardIsFixedAtAcceptance) {
    const int t = poolTowns()[0];
    moveTown(5, 0, 0);
    moveTown(t, 1500, 2000); // 2500 from town 5
    onlyTowns({t});
    // The first draw picks the one open town, the second the amount. There are 41 whole amounts
    // from 60 to 100, so 20 / 41 lands on 60 + 20 = 80; the tiny extra keeps rounding from
    // dropping it to 79.
    rt::Random::injectDraws({0, (80.0 - 60) / 41 + 1e-9});
    accept(6);
    EXPECT_EQ(story().qgMissionAmount, 80);
    EXPECT_DOUBLE_EQ(story().qgMissionCashReward, 1400);
    run(102);
    EXPECT_EQ(lastPopUpNumber(), 40);
    EXPECT_TRUE(story().qgMissionCompleted);
    player->money = 0;
    // A rate that would change the pay of the other kinds, to show that the amount fixed earlier
    // is paid as it is.
    story().qgMissionSuccessRate = 3;
    run(94);
    EXPECT_EQ(player->money, 1400);
}

TEST_F(FactionMissions, Kind7TheEscortAndTheHunters) {
    accept(7);
    run(103);
    EXPECT_EQ(story().qgMissionStage, 2);
    const auto man = peopleOfRole(19);
    ASSERT_EQ(man.size(), 1u);
    EXPECT_EQ(man[0]->gender, 1);
    EXPECT_EQ(man[0]->category, PersonCategory::storyCharacter);
    const auto hunters = ofRole(21);
    ASSERT_EQ(hunters.size(), 1u);
    EXPECT_EQ(hunters[0]->type, 32);
    EXPECT_TRUE(hunters[0]->fearless);
    const double d = distance(town1(), 5);
    const Town& a = townNumber(town1());
    const double along = std::hypot(hunters[0]->x - a.x(), hunters[0]->y - a.y());
    EXPECT_LE(along, d - 30 + 1e-6);
    // The hunters wait at least 300 along the way and 30 short of town 5, which needs a way of
    // 330; on a shorter one just the upper limit is checked.
    if (d >= 330) {
        EXPECT_GE(along, 300 - 1e-6);
    }
    EXPECT_EQ(lastPopUpNumber(), 43);

    const double before = townNumber(5).population;
    run(104);
    EXPECT_TRUE(peopleOfRole(19).empty());
    EXPECT_EQ(townNumber(5).population, before + 1);
    EXPECT_EQ(lastPopUpNumber(), 42);
    EXPECT_TRUE(story().qgMissionCompleted);
    // The shared pointer taken earlier still reaches the hunters. With the man delivered they are
    // sent home, and a finite number shows that a town was found for them.
    EXPECT_EQ(hunters[0]->category, CaravanCategory::storyGoingHome);
    EXPECT_TRUE(std::isfinite(hunters[0]->nowGoingToTown));
}

TEST_F(FactionMissions, Kind8ThePrisonerOfTheCamp) {
    accept(8);
    const auto camp = ofRole(22).front();
    run(105, camp.get());
    EXPECT_EQ(story().qgMissionStage, 2);
    EXPECT_TRUE(std::isnan(camp->specialPurpose));
    ASSERT_FALSE(camp->People.empty());
    // The event adds the prisoner to the camp's people at the end, so the last one is he.
    const auto prisoner = camp->People.back();
    EXPECT_EQ(prisoner->specialPurpose, 20);
    EXPECT_EQ(prisoner->category, PersonCategory::prisoner);
    // The battle won, he comes along.
    camp->removePerson(prisoner.get(), false);
    // Added after leaving the camp, so that he does not belong to two caravans; his category
    // changes too, as he is no longer a prisoner.
    player->addPerson(prisoner);
    prisoner->category = PersonCategory::storyCharacter;

    const int at = poolTowns()[4];
    player->overTown = at;
    const double before = townNumber(at).population;
    run(106);
    EXPECT_EQ(story().qgMissionStage, 3);
    EXPECT_EQ(townNumber(at).population, before + 1);
    EXPECT_EQ(lastPopUpNumber(), 44);
    EXPECT_TRUE(story().qgMissionCompleted);

    fresh();
    accept(8);
    player->overTown = poolTowns()[4];
    // The caravan arrives without him: the mission fails, and the event lets the caravan into the
    // town itself.
    run(106);
    EXPECT_TRUE(story().qgMissionFailed);
    EXPECT_EQ(entered, std::vector<int>{poolTowns()[4]});
}

TEST_F(FactionMissions, MeetingTheStrandedGroupOnTheMapOpensNoEncounterMenu) {
    accept(4);
    const auto group = ofRole(20).front();
    const double amount = story().qgMissionAmount;
    // Open ground: a point well away from every town.
    const auto clear = [this](double x, double y) {
        for (const auto& t : game->Towns)
            if (t && std::hypot(t->x() - x, t->y() - y) < 150) return false;
        return true;
    };
    double x = townNumber(town1()).x(), y = townNumber(town1()).y();
    // Walks away from town 1 in steps of 20 until no town is within 150, so that a town's own
    // pop-up cannot get in the way. The check below catches a search that ran out of steps.
    for (int step = 1; !clear(x, y) && step < 200; ++step) y += 20;
    ASSERT_TRUE(clear(x, y));
    player->x = x;
    player->y = y;
    player->moving = false;
    // Ten apart, with neither side moving, so that the meeting comes about within a few frames.
    group->x = x + 10;
    group->y = y;
    game->setMode(GameData::travelMode);
    WorldDriver world(*game, 1);
    bool met = false;
    for (int frame = 0; frame < 50 && !met; ++frame) {
        ASSERT_TRUE(world.frame()) << world.failure;
        for (const auto& record : game->mapMode->openDialoguesData) {
            EXPECT_NE(record.num, 2);
            EXPECT_NE(record.num, 3);
            if (record.num == 36) met = true;
        }
    }
    ASSERT_TRUE(met);
    EXPECT_EQ(double(peopleOfRole(18).size()), amount);
    EXPECT_EQ(story().qgMissionStage, 2);
    EXPECT_FALSE(story().qgMissionFailed); // its removal is no loss
    // One more frame lets the world drop the emptied group; the local pointer keeps it alive for
    // the comparison. Its disappearance must not count as the group being lost.
    world.frame();
    EXPECT_EQ(std::count(game->Caravans.begin(), game->Caravans.end(), group), 0);
    EXPECT_FALSE(story().qgMissionFailed);
}

} // namespace
} // namespace q2::testing
