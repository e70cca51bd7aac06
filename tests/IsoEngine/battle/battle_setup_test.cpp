/*
 * Each test arranges caravans, weapons and settings, has a battle set up from them, and reads back
 * the numbers that came out. The arranging comes first because reach, field size, group places and
 * battle morale are worked out while the battle is being set up. Where the caravans stand on the
 * map decides the side each group starts from. The weapons or the settings decide the reach, and
 * the reach decides the length of a field side for which the settings give no usable value. Three
 * of the tests also save a mini map of the finished board.
 */
#include <cmath>
#include <limits>
#include <optional>

#include "Data/BattleScenery.h"
#include "IsoEngine/battle/battle_fixture.h"

namespace q2 {
namespace {

using testing::BattleScreen;

constexpr double pi = 3.14159265358979323846;

// Kept in slot 1 by the reach test, so that the rifle in slot 0 has something beside it that is
// not ammunition.
constexpr int club = 3; // weapon kind 2

class BattleSetUp : public BattleScreen {};

TEST_F(BattleSetUp, FistsOnlyGiveAFiftySquareFieldWithTheSidesFifteenApart) {
    struct Case {
        double ex, ey; // where the enemy stands on the map; the player is at (1000, 1000)
        PointRecord player, enemy;
    };
    const Case cases[] = {
        {1000, 900, {25, 32}, {25, 18}}, // enemy north
        {900, 1000, {31.5, 25}, {18, 25}}, // enemy west: the east side is passed unrounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ex);
        rebuild([](GameData&) {});
        auto enemy = caravanAt(c.ex, c.ey);
        // The explicit empty layout keeps obstacles off the board, so the leader's square depends
        // on rounding alone and not on a search for a free square.
        BattleMode* battle = enter({enemy}, nullptr, std::make_shared<std::vector<ObstaclePlacement>>());
        ASSERT_TRUE(battle);
        EXPECT_EQ(battle->maxRange, 15);
        EXPECT_EQ(battle->BF->gridWidth, 50);
        EXPECT_EQ(battle->BF->gridHeight, 50);
        ASSERT_EQ(battle->groups.size(), 2u);
        // Place and square are compared apart because they can differ: in the west case the group
        // is placed at x = 31.5, while its leader stands on floor(31.5 + 0.5) = 32.
        EXPECT_EQ(battle->groups[0].placedAt.x, c.player.x);
        EXPECT_EQ(battle->groups[0].placedAt.y, c.player.y);
        EXPECT_EQ(battle->groups[1].placedAt.x, c.enemy.x);
        EXPECT_EQ(battle->groups[1].placedAt.y, c.enemy.y);
        // The leader goes on the square the point rounds to, when it is free.
        EXPECT_EQ(player->People[0]->squareX, std::floor(c.player.x + 0.5));
        EXPECT_EQ(player->People[0]->squareY, std::floor(c.player.y + 0.5));
    }
}

TEST_F(BattleSetUp, TheReachComesFromTheWeaponsThatCountOrFromTheSettings) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int weapon; // 0: fists
        double rounds;
        int slot;
        // An unset optional leaves the value to the battle, whereas a NaN is a value that was
        // given and has to be turned down. Both end at the same defaults, 15 for the reach and 50
        // for a side.
        std::optional<double> maxRange, width, height;
        double reach, fieldWidth, fieldHeight;
        bool club = false; // a club, whose weapon kind has the number of the rifle's calibre
    };
    // With no sides given the field is as long as the reach but not under 50: reach 60 gives 60 x
    // 60, reach 15 gives 50 x 50. Each side is judged by itself, so a width of 70 leaves the
    // height at 50, and 5000 is cut to 200 while 0.5 falls back to 50.
    const Case cases[] = {
        {"a rifle at skill 50", rifle, 20, 0, {}, {}, {}, 60, 60, 60},
        {"a rifle without its rounds", rifle, 0, 0, {}, {}, {}, 15, 50, 50},
        {"a rifle and a club but no rounds", rifle, 0, 0, {}, {}, {}, 15, 50, 50, true},
        {"the reach given", 0, 0, 0, 90, {}, {}, 90, 90, 90},
        {"one side given", 0, 0, 0, {}, 70, {}, 15, 70, 50},
        {"a side that is no number", 0, 0, 0, {}, NaN, 60, 15, 50, 60},
        {"a side below one", 0, 0, 0, {}, 0.5, {}, 15, 50, 50},
        {"a side above two hundred", 0, 0, 0, {}, 5000, {}, 15, 200, 50},
        {"a reach that is no number", 0, 0, 0, NaN, {}, {}, 15, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild([](GameData&) {});
        auto& leader = *player->People[0];
        leader.baseAccuracy = 5;
        leader.rangedWeaponsExperience = 0;
        leader.rifleExperience = 4225; // skill round(40 * 0.6 + 65 * 0.4) = 50
        if (c.weapon) hand(leader, c.weapon, c.slot, rifleRounds(), c.rounds);
        // The club must not pass for the rifle's rounds. If the two numbers were mixed up, the row
        // without rounds would get the rifle's 60 instead of 15.
        if (c.club) hand(leader, club, 1);
        auto settings = std::make_shared<BattleSettings>();
        settings->maxRange = c.maxRange;
        settings->fieldWidth = c.width;
        settings->fieldHeight = c.height;
        BattleMode* battle = enter({caravanAt(1000, 900)}, settings);
        ASSERT_TRUE(battle);
        EXPECT_EQ(battle->maxRange, c.reach);
        EXPECT_EQ(battle->BF->gridWidth, c.fieldWidth);
        EXPECT_EQ(battle->BF->gridHeight, c.fieldHeight);
    }
}

TEST_F(BattleSetUp, ARifleFieldStartsTheSidesAtItsEdgesAndTheBoardMovesThePeopleIn) {
    auto& leader = *player->People[0];
    leader.baseAccuracy = 5;
    leader.rangedWeaponsExperience = 0;
    leader.rifleExperience = 4225;
    hand(leader, rifle, 0, rifleRounds(), 20);
    auto enemy = caravanAt(1000, 900);
    BattleMode* battle = enter({enemy});
    ASSERT_TRUE(battle);
    // On a 60-square field the edge rows are 0 and 59. The groups are placed on them, but people
    // stand at least one square in, so the leader goes from 59 to 58 and the enemy to row 1 or
    // further.
    EXPECT_EQ(battle->groups[0].placedAt.y, 59);
    EXPECT_EQ(battle->groups[1].placedAt.y, 0);
    EXPECT_EQ(leader.squareY, 58);
    for (const auto& p : enemy->People) EXPECT_GE(p->squareY, 1);
    saveMiniMap(*battle->BF, "minimap_rifle.png");
}

TEST_F(BattleSetUp, AThrownWeaponCountsByItsOwnWeightWhateverSlotIsInHand) {
    auto& leader = *player->People[0];
    hand(leader, grenade, 1);
    leader.grenadeAmounts[1] = 3;
    leader.currSlot = 0; // the fists, which weigh nothing
    // Asked while the fists are in hand, so a reach that used the weight of the current slot would
    // come out wrong. Slot 1 is selected afterwards just to work out the expected throw, then the
    // fists are put back before the battle starts.
    const auto reach = BattleMode::slotReach(leader, 1);
    ASSERT_TRUE(reach);
    leader.currSlot = 1;
    EXPECT_EQ(*reach, std::floor(leader.maxThrowDistance(1.8, pi / 4) + 0.5) + 10);
    leader.currSlot = 0;
    BattleMode* battle = enter({caravanAt(1000, 900)});
    ASSERT_TRUE(battle);
    // The thrown weapon's reach counts when it is above 15, the reach that fists give.
    EXPECT_EQ(battle->maxRange, std::max(*reach, 15.0));
    EXPECT_TRUE(std::isfinite(battle->maxRange));
}

TEST_F(BattleSetUp, TwoCaravansOnOnePointBothComeFromTheNorth) {
    auto enemy = caravanAt(1000, 1000);
    BattleMode* battle = enter({enemy});
    ASSERT_TRUE(battle);
    for (const auto& g : battle->groups) EXPECT_EQ(g.side, 0);
    // Both groups share the north side, so they divide its 50 squares at a quarter and three
    // quarters, 12.5 and 37.5, and the halves round up.
    EXPECT_EQ(battle->groups[0].placedAt.x, 13); // round(12.5)
    EXPECT_EQ(battle->groups[1].placedAt.x, 38); // round(37.5)
    EXPECT_EQ(battle->groups[0].placedAt.y, 18);
    saveMiniMap(*battle->BF, "minimap_melee.png");
}

TEST_F(BattleSetUp, WarPowersSetTheBattleMoraleOfEachSide) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double ally, enemy;
        double allyFactor, enemyFactor;
    };
    // The factor is the side's own power over the other's, raised to 0.3: 1000 against 2000 gives
    // 0.5^0.3 and 2^0.3. Against a power of 0 the ratio is infinite one way and 0 the other. With
    // 0 on both sides the ratio would be NaN, so the expected factor is 1.
    const Case cases[] = {
        {1000, 2000, std::pow(0.5, 0.3), std::pow(2, 0.3)},
        {1000, 0, inf, 0},
        {0, 0, 1, 1}, // nobody fights on either side: an even match
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enemy);
        rebuild([](GameData&) {});
        auto enemy = caravanAt(1000, 900);
        for (auto [caravan, power] : {std::pair{player, c.ally}, {enemy, c.enemy}}) {
            // Static mode makes the caravan report the power set here instead of one that depends
            // on its people.
            caravan->staticMode = true;
            caravan->staticModeActualWarPower = power;
        }
        // Plain morale is read before the battle is built, as the base that the factors multiply.
        const double allyMorale = player->People[0]->morale(), enemyMorale = enemy->People[0]->morale();
        auto battle = std::make_shared<BattleMode>(game.get(), CaravanList{player}, CaravanList{enemy});
        EXPECT_EQ(battle->allyWarPower, c.ally);
        EXPECT_EQ(battle->enemyWarPower, c.enemy);
        EXPECT_DOUBLE_EQ(player->People[0]->battleMorale(), allyMorale * c.allyFactor);
        EXPECT_DOUBLE_EQ(enemy->People[0]->battleMorale(), enemyMorale * c.enemyFactor);
        // This battle was constructed directly and not through enter, so the test takes it down
        // itself before the next case rebuilds the world.
        battle->remove();
    }
}

TEST_F(BattleSetUp, TheHutFieldPutsTheEnemyRoundTheMiddleAndThePlayerOnItsOwnSide) {
    auto settings = std::make_shared<BattleSettings>();
    settings->fieldWidth = settings->fieldHeight = 70;
    // The first entry belongs to the player and is left unset, so its place still follows from the
    // map side; the second puts the enemy at (34, 34).
    settings->groupLocations = {std::nullopt, PointRecord{34, 34}};
    auto layout = std::make_shared<std::vector<ObstaclePlacement>>(1, ObstaclePlacement{32, 36, 40});
    for (const auto& row : BattleScenery::field("A")) layout->push_back({row.type, row.x, row.y});
    auto enemy = caravanAt(900, 1000, 3, 6); // the player stands east of it
    BattleMode* battle = enter({enemy}, settings, layout);
    ASSERT_TRUE(battle);
    EXPECT_EQ(battle->groups[0].side, 1);
    EXPECT_EQ(battle->groups[1].side, -1);
    const BattleField& field = *battle->BF;
    // Distance is counted in steps along the axes: a person at (38, 30) is 4 + 4 = 8 away and
    // still passes.
    for (const auto& p : enemy->People) EXPECT_LE(std::abs(p->squareX - 34) + std::abs(p->squareY - 34), 8);
    EXPECT_GT(player->People[0]->squareX, 34);
    // The hut blocks its squares; nobody stands on them.
    const ObstacleType* hut = Obstacle::row(32);
    ASSERT_TRUE(hut);
    // Fill squares are offsets from the obstacle's own square, here (36, 40), so an offset of (1,
    // 0) means square (37, 40).
    for (const auto& fill : hut->fillSquares) {
        EXPECT_GT(field.ASMap->cell(int(36 + fill.x), int(40 + fill.y)), 0);
        EXPECT_EQ(field.CharactersMap[std::size_t(36 + fill.x)][std::size_t(40 + fill.y)], nullptr);
    }
    saveMiniMap(*battle->BF, "minimap_hut.png");
}

TEST_F(BattleSetUp, TheNeutralListMayBeEmptyAndNeutralCaravansAddNoWarPower) {
    auto enemy = caravanAt(1000, 900);
    auto bystander = caravanAt(1100, 1000, 2, 5);
    // Taken before the battle starts, so that a bystander's power added to the enemy side would
    // show as a difference.
    const double enemyPower = enemy->actualWarPower();
    BattleMode* battle = enter({enemy}, nullptr, nullptr, {bystander});
    ASSERT_TRUE(battle);
    EXPECT_EQ(battle->BF->GroupBands, (std::vector<int>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(battle->enemyWarPower, enemyPower);
    for (const auto& p : bystander->People) EXPECT_DOUBLE_EQ(p->battleMorale(), p->morale());
}

} // namespace
} // namespace q2
