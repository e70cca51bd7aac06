/*
 * Stages the scripted battles on the travel map and checks the caravan, field settings, obstacles
 * and dialogue that come out. Each test sets up the game state, calls stageScriptedBattle() or
 * playerArrival(), then compares the returned caravan with what the fixture's w recorded as
 * offered. Difficulty, the story's head count and the injected random draws have to be in place
 * before staging, since the expected results depend on them. SceneryContent checks the obstacle
 * tables on their own, without staging a battle.
 */
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Data/BattleScenery.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/Item.h"
#include "triggers_fixture.h"

namespace q2::testing {
namespace {

using Battle = MapMode::ScriptedBattle;

class ScriptedBattles : public TriggersTest {
protected:
    // Cargo that is absent reads as 0, so a missing type fails an amount check instead of
    // dereferencing null.
    static double cargo(const Caravan& c, int type) {
        const Item* item = c.findCargo(type);
        return item ? item->amount() : 0;
    }
    // Positions are compared exactly, which works because the expected coordinates are whole
    // numbers that a double holds without error.
    static bool has(const std::vector<ObstaclePlacement>& list, int type, double x, double y) {
        for (const auto& o : list)
            if (o.type == type && o.x == x && o.y == y) return true;
        return false;
    }
};

TEST_F(ScriptedBattles, StagingByBattleAndDifficulty) {
    struct Case {
        Battle battle;
        int difficulty;
        int town;
        std::size_t people;
        // The other battles carry NAN here. NaN equals nothing, not even itself, so these fields
        // may only be compared behind the check for battle A.
        double firstPhysical, firstAgility, firstAccuracy; // battle A: the first fixed character
        std::vector<std::pair<int, double>> cargo;
        double field, enemy;
        std::size_t obstacles;
        std::pair<int, std::pair<double, double>> fixed; // one fixed obstacle
    };
    // Some amounts grow with the head count. In battle C, 9 people bring 72 of type 35 and 36 of
    // type 144, and 10 people bring 80 and 40, so 8 and 4 a head.
    const Case cases[] = {
        {Battle::A, 1, 21, 2, 6, 2, 4, {{21, 1}, {29, 3}, {6, 1}, {3, 1}, {2, 1}}, 70, 34, 63, {32, {36, 40}}},
        {Battle::A, 2, 21, 3, 7, 4, 6, {{21, 1}, {29, 15}, {6, 1}, {3, 1}, {2, 1}}, 70, 34, 63, {32, {36, 40}}},
        {Battle::B, 1, 46, 16, NAN, NAN, NAN, {{55, 1}, {21, 1}, {29, 30}}, 70, 34, 71, {36, {35, 35}}},
        {Battle::B, 2, 46, 19, NAN, NAN, NAN, {{55, 1}, {21, 1}, {29, 30}}, 70, 34, 71, {35, {27, 27}}},
        {Battle::C,
         1,
         47,
         9,
         NAN,
         NAN,
         NAN,
         {{153, 9}, {141, 7}, {143, 4}, {35, 72}, {144, 36}},
         100,
         49,
         36,
         {33, {95, 59}}},
        {Battle::C,
         2,
         47,
         10,
         NAN,
         NAN,
         NAN,
         {{153, 10}, {141, 8}, {143, 4}, {35, 80}, {144, 40}},
         100,
         49,
         36,
         {32, {12, 45}}},
        {Battle::D, 2, 68, 8, NAN, NAN, NAN, {}, 100, 49, 32, {37, {54, 41}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.battle)) + " on difficulty " + std::to_string(c.difficulty));
        fresh();
        game().difficulty = c.difficulty;
        // The 8 people in the battle D row come from this figure; the other rows expect the same
        // head count whatever it is.
        story().reginsMenCount = 7.5; // rounds up to 8
        auto staged = map().stageScriptedBattle(c.battle);
        ASSERT_TRUE(staged);
        // The staged caravan joins the game as its last entry, and it is the same object that the
        // call returns.
        EXPECT_EQ(game().Caravans.back(), staged);
        EXPECT_EQ(staged->x, town(c.town).x());
        EXPECT_EQ(staged->y, town(c.town).y());
        ASSERT_TRUE(staged->mapSymbol);
        EXPECT_EQ(staged->mapSymbol->parent(), map().mapSymbols.get());
        EXPECT_EQ(staged->People.size(), c.people);
        if (c.battle == Battle::A) {
            EXPECT_EQ(staged->People[0]->basePhysical, c.firstPhysical);
            EXPECT_EQ(staged->People[0]->baseAgility, c.firstAgility);
            EXPECT_EQ(staged->People[0]->baseAccuracy, c.firstAccuracy);
        }
        // Only the listed types are compared, so goods a row leaves out go unnoticed, and the
        // empty list of battle D checks none.
        for (const auto& [type, amount] : c.cargo) EXPECT_EQ(cargo(*staged, type), amount) << type;
        EXPECT_EQ(w->dialogues, std::vector<int>{9});
        EXPECT_EQ(w->offered, staged);
        ASSERT_TRUE(w->offeredSettings);
        // One figure serves for both sides because the fields are square.
        EXPECT_EQ(w->offeredSettings->fieldWidth, c.field);
        EXPECT_EQ(w->offeredSettings->fieldHeight, c.field);
        // The size is asserted first because the next lines index both entries. Entry 0 stays
        // unset, while entry 1 is placed one short of half the field: 34 of 70, or 49 of 100.
        ASSERT_EQ(w->offeredSettings->groupLocations.size(), 2u);
        EXPECT_FALSE(w->offeredSettings->groupLocations[0]);
        ASSERT_TRUE(w->offeredSettings->groupLocations[1]);
        EXPECT_EQ(w->offeredSettings->groupLocations[1]->x, c.enemy);
        EXPECT_EQ(w->offeredSettings->groupLocations[1]->y, c.enemy);
        ASSERT_TRUE(w->offeredObstacles);
        // These counts exceed the field tables in SceneryContent: 63 against 62 for A, 71 against
        // 62 for B and 36 against 27 for C.
        EXPECT_EQ(w->offeredObstacles->size(), c.obstacles);
        EXPECT_TRUE(has(*w->offeredObstacles, c.fixed.first, c.fixed.second.first, c.fixed.second.second));
        EXPECT_TRUE(map().resetRecentlyInteracted);
    }
}

// Difficulty 1 weakens the camp's men by one on each attribute and leaves the leader whole.
TEST_F(ScriptedBattles, CampWeakeningSparesTheLeader) {
    for (int difficulty : {1, 2}) {
        fresh();
        game().difficulty = difficulty;
        auto camp = map().stageScriptedBattle(Battle::B);
        ASSERT_TRUE(camp);
        // The leader is the last of the camp's people, and the figures expected of him are the
        // same on both difficulties.
        const auto& leader = camp->People.back();
        EXPECT_EQ(leader->name, Texts::fetch(4775));
        EXPECT_EQ(leader->basePhysical, 4);
        EXPECT_EQ(leader->baseAgility, 6);
        EXPECT_EQ(leader->baseAccuracy, 8);
        EXPECT_EQ(leader->Jacket, 8);
        EXPECT_EQ(leader->weapons[0], 20);
        EXPECT_EQ(camp->name, Texts::fetch(4767));
    }
}

TEST_F(ScriptedBattles, CampWeaponsFollowTheDraws) {
    // On difficulty 1 the camp has 16 people. Without the leader that leaves 15 men, one for each
    // draw below.
    game().difficulty = 1;
    std::vector<double> draws{0.76, 0.51, 0.26, 0.25};
    draws.resize(15, 0.0); // the other eleven bring type 15
    // The draws have to be queued before staging, which consumes them.
    rt::Random::injectDraws(draws);
    auto camp = map().stageScriptedBattle(Battle::B);
    ASSERT_TRUE(camp);
    EXPECT_EQ(cargo(*camp, 10), 1);
    EXPECT_EQ(cargo(*camp, 11), 1);
    EXPECT_EQ(cargo(*camp, 8), 1);
    // The draw of exactly 0.25 falls on the low side of its limit and joins the eleven zeros,
    // which makes 12. The three higher draws give one weapon each of types 10, 11 and 8.
    EXPECT_EQ(cargo(*camp, 15), 12);
}

TEST_F(ScriptedBattles, CampStoresGoodsAndOpensThePlace) {
    // Hidden first, so that finding it visible afterwards proves staging opened it.
    town(46).locations[0].visible = false;
    map().stageScriptedBattle(Battle::B);
    EXPECT_TRUE(town(46).locations[0].visible);
    std::vector<std::pair<int, double>> stored;
    // Storage entries are variants. Those that hold something other than an item are passed over,
    // and the rest keep their order, which the comparison below also checks.
    for (const auto& entry : town(46).playersStorage)
        if (const auto* item = std::get_if<std::shared_ptr<Item>>(&entry))
            stored.emplace_back((*item)->type, (*item)->amount());
    EXPECT_EQ(stored, (std::vector<std::pair<int, double>>{{1, 75}, {173, 1}, {174, 123}}));
}

TEST_F(ScriptedBattles, SceneryContent) {
    const auto hut = BattleScenery::field("A"), camp = BattleScenery::field("B"), plain = BattleScenery::field("C");
    ASSERT_EQ(hut.size(), 62u);
    ASSERT_EQ(camp.size(), 62u);
    ASSERT_EQ(plain.size(), 27u);
    // Sets drop repeated positions, so the overlap below counts distinct spots and not placements.
    std::set<std::pair<double, double>> hutSpots, campSpots;
    for (const auto& o : hut) {
        EXPECT_TRUE(o.type >= 2 && o.type <= 30) << o.type;
        // 70 is the width of the field that battle A is staged on.
        EXPECT_TRUE(o.x < 70 && o.y < 70);
        hutSpots.insert({o.x, o.y});
    }
    for (const auto& o : camp) {
        EXPECT_TRUE(o.type >= 2 && o.type <= 23) << o.type;
        campSpots.insert({o.x, o.y});
    }
    for (const auto& o : plain) EXPECT_TRUE(o.type >= 2 && o.type <= 31) << o.type;
    std::size_t shared = 0;
    // count() on a set gives 0 or 1, so the sum is the number of camp spots that the hut field
    // also uses.
    for (const auto& spot : campSpots) shared += hutSpots.count(spot);
    EXPECT_EQ(shared, 61u);
}

TEST_F(ScriptedBattles, AWorldWithoutTheTownStagesNothing) {
    // With the town gone, staging returns null, counts one skipped row and shows no dialogue. The
    // caravan count stays at 1, so nothing half built is left in the game.
    game().Towns[21].reset();
    EXPECT_FALSE(map().stageScriptedBattle(Battle::A));
    EXPECT_EQ(map().storyRowsSkipped, 1);
    EXPECT_TRUE(w->dialogues.empty());
    EXPECT_EQ(game().Caravans.size(), 1u);
}

// A new story game: the caravan set down by town 15 gets dialogue 8; the hut at town 21
// stages battle A with dialogue 9.
TEST_F(ScriptedBattles, AStoryRun) {
    you().x = town(15).x();
    you().y = town(15).y();
    EXPECT_EQ(map().playerArrival(15, false), MapMode::ArrivalOutcome::nextTown);
    // The recorded dialogues pile up over the test, so the later check for 8 and then 9 also
    // proves their order.
    EXPECT_EQ(w->dialogues, std::vector<int>{8});
    EXPECT_TRUE(w->entered.empty());
    // The outcome differs from the first arrival: a staged battle answers end, where the dialogue
    // by town 15 answered nextTown.
    EXPECT_EQ(map().playerArrival(21, false), MapMode::ArrivalOutcome::end);
    EXPECT_EQ(w->dialogues, (std::vector<int>{8, 9}));
    ASSERT_TRUE(w->offered);
    EXPECT_EQ(w->offered->type, 6);
}

} // namespace
} // namespace q2::testing
