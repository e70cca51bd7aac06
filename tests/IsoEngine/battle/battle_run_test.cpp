/*
 * Plays whole battles from the encounter to what follows them: the loot, the questions about
 * prisoners and slaves, the map again, or the end of the game. A driver does the steps, first
 * meeting a group and then bringing the battle to a chosen end, and it records answers, turns,
 * clicks and the reason for a failure. Some tests force the outcome by emptying hit points, while
 * others let the fight run its course under a budget of frames. Where chance matters, both random
 * generators are seeded before the battle.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Data/Presets.h"
#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/battle/battle_fixture.h"
#include "platform/core/SeededRandom.h"

namespace q2 {
namespace {

using testing::BattleDriver;
using testing::BattleScreen;

constexpr int forage = 62;

class BattleRun : public BattleScreen {
protected:
    bool inGame(const std::shared_ptr<Caravan>& c) {
        return std::find(game->Caravans.begin(), game->Caravans.end(), c) != game->Caravans.end();
    }
    void SetUp() override {
        BattleScreen::SetUp();
        // The driver is built on this very game, so a test that calls rebuild has to make a new
        // driver straight after it.
        run = std::make_unique<BattleDriver>(*game, runner);
    }
    std::unique_ptr<BattleDriver> run; // made for the game SetUp builds
};

TEST_F(BattleRun, TheEncounterMenuLeadsThroughTheLootBackToTheMap) {
    auto group = caravanAt(1000, 900, 3);
    group->addCargo(forage, 5);
    ASSERT_TRUE(run->meet(group)) << run->failure;
    ASSERT_TRUE(run->end(BattleDriver::End::enemyFelled)) << run->failure;
    EXPECT_EQ(run->report.substr(0, 6), "mode 1");
    EXPECT_EQ(game->currentScreenContainer, game->mapMode);
    EXPECT_TRUE(run->lootShown);
    EXPECT_GE(run->lootEntries, 1u);
    // The group is looked up by identity among the game's caravans, so another group of the same
    // make would not be mistaken for it.
    EXPECT_FALSE(inGame(group)) << "a group with nobody left is gone from the world";
    EXPECT_EQ(player->People.size(), 1u);
}

TEST_F(BattleRun, TheSpoilsOpenInTheBarterWindowWithTheCashOnTheTable) {
    auto group = caravanAt(1000, 900, 2);
    group->addCargo(forage, 5);
    group->money = 40;
    ASSERT_TRUE(run->meet(group)) << run->failure;
    // Felling band 2 by hand and calling winTheGame skips the fight and leads straight to the
    // loot.
    for (const auto& p : run->battle()->BF->ActList)
        if (p->band == 2) p->setHP(0);
    run->battle()->BF->winTheGame();
    const auto window = run->battle()->tradeWindow;
    ASSERT_TRUE(window && window->visible);
    EXPECT_TRUE(window->free);
    ASSERT_EQ(window->partners[1].items.size(), 1u);
    EXPECT_EQ(window->partners[1].items[0].item.item()->type, 97) << "the cash is taken at once";
    runner.renderNow();
    runner.save(battleOut("loot.png"));
    run->click(window->exitButton);
    ASSERT_TRUE(window->ConfirmDialogue->visible) << "the cash on the table asks first";
    // Approving leaves the window without a deal, so the 40 coins that were on the table do not
    // reach the player's purse.
    run->click(window->ConfirmDialogue->approveButton);
    EXPECT_EQ(game->currentScreenContainer, game->mapMode);
    EXPECT_EQ(player->money, 0) << "leaving the table gives the cash back";
}

TEST_F(BattleRun, APanickedEnemyIsTakenPrisonerOrLetGo) {
    struct Case {
        const char* answer;
        bool prisoners;
        double fairnessGain;
        bool groupStays; // let go; fought on, the group falls to the last
    };
    for (const Case c :
         {Case{"imprison", true, 0, false}, Case{"letGo", false, 1, true}, Case{"keepKilling", false, -1, false}}) {
        SCOPED_TRACE(c.answer);
        rebuild([](GameData&) {});
        run = std::make_unique<BattleDriver>(*game, runner);
        hand(*player->People[0], rifle, 0, rifleRounds(), 60);
        auto group = caravanAt(1000, 900, 2);
        ASSERT_TRUE(run->meet(group)) << run->failure;
        // Really in panic: under the AI they flee instead of fighting on, and the leader's
        // rifle reaches them.
        for (const auto& p : group->People) p->setBattleMorale(5);
        // Read before the outcome, as the check at the end is on the change and not on the value
        // itself.
        const double fairness = game->Story->specificReputations[5];
        if (std::string(c.answer) == "letGo") {
            run->battle()->onAllPanicked();
            runner.renderNow();
            runner.save(battleOut("panic_question.png"));
        }
        run->frameBudget = 20000; // fighting on takes the turns to the end
        // The list offers an answer for each question that may come up; it is not a script to be
        // used up. The loop below shows that "escort" was not needed here.
        ASSERT_TRUE(run->end(BattleDriver::End::panic, {c.answer, "escort"})) << run->failure;
        // Fighting on, the question comes back every 5 rounds while the enemy stays in panic,
        // and each answer costs fairness again.
        ASSERT_FALSE(run->answers.empty());
        for (const auto& answer : run->answers) EXPECT_EQ(answer, c.answer);
        const bool repeats = std::string(c.answer) == "keepKilling";
        if (!repeats) {
            EXPECT_EQ(run->answers.size(), 1u);
        }
        EXPECT_EQ(game->mode, GameData::travelMode);
        // Imprisoning both enemies makes 1 + 2 = 3 people; in the other cases the leader stays
        // alone.
        EXPECT_EQ(player->People.size(), c.prisoners ? 3u : 1u);
        EXPECT_EQ(inGame(group), c.groupStays);
        // Letting go is answered once and gains 1. If killing on is chosen three times, the change
        // must be 3 * -1 = -3, so the number of recorded answers is the factor.
        EXPECT_DOUBLE_EQ(game->Story->specificReputations[5] - fairness,
                         c.fairnessGain * (repeats ? double(run->answers.size()) : 1.0));
    }
}

TEST_F(BattleRun, SlavesFoundAfterTheBattleAreAskedAbout) {
    auto group = caravanAt(1000, 900, 1);
    CharacterSettings s;
    s.category = PersonCategory::slave;
    auto slave = addPersonTo(*group, s);
    ASSERT_TRUE(run->meet(group)) << run->failure;
    // Slaves are not in band 2, so this one outlives the fighters and there is somebody left to
    // ask about.
    for (const auto& p : run->battle()->BF->ActList)
        if (p->band == 2) p->setHP(0);
    run->battle()->BF->winTheGame();
    ASSERT_TRUE(run->battle()->slavesDialogue);
    runner.renderNow();
    runner.save(battleOut("slaves_question.png"));
    ASSERT_TRUE(run->end(BattleDriver::End::enemyFelled, {"imprison", "leave"})) << run->failure;
    // "imprison" was on offer to the driver too, but just the question about slaves came up.
    EXPECT_EQ(run->answers, std::vector<std::string>{"leave"});
    EXPECT_EQ(slave->category, PersonCategory::volunteer);
    // Left behind, the former slave still belongs to some caravan, but not to the player's.
    ASSERT_TRUE(slave->caravan);
    EXPECT_NE(slave->caravan, player.get());
}

TEST_F(BattleRun, ALostBattleEndsTheGame) {
    ASSERT_TRUE(run->meet(caravanAt(1000, 900))) << run->failure;
    ASSERT_TRUE(run->end(BattleDriver::End::lost)) << run->failure;
    EXPECT_EQ(game->mode, GameData::gameOverMode);
}

TEST_F(BattleRun, AGroupWithNobodyToFightIsRefusedAndNothingChanges) {
    auto group = caravanAt(1000, 900, 0);
    group->addCargo(forage, 5);
    // Cargo alone does not make a battle: without people the meeting is refused before a battle
    // exists, and the group keeps its place and its goods.
    EXPECT_FALSE(run->meet(group));
    EXPECT_EQ(game->mode, GameData::travelMode);
    EXPECT_FALSE(run->battle());
    EXPECT_TRUE(inGame(group));
    EXPECT_TRUE(group->active);
    EXPECT_EQ(group->Cargo.size(), 1u);
}

TEST_F(BattleRun, AStuckBattleFailsWithinItsBudgetSayingWhere) {
    ASSERT_TRUE(run->meet(caravanAt(1000, 900))) << run->failure;
    run->battle()->BF->paused = true; // as an open window would hold it
    // The paused board cannot move on, so a handful of frames is enough to use up the budget, and
    // the failure text must then name the pause as the cause.
    run->frameBudget = 5;
    EXPECT_FALSE(run->end(BattleDriver::End::enemyFelled));
    EXPECT_NE(run->failure.find("board paused"), std::string::npos) << run->failure;
}

TEST_F(BattleRun, AMeleeBattleIsFoughtToItsEndAndTheMapComesBack) {
    hand(*player->People[0], knife);
    rt::Random::reseed(5); // the same blows and the same opponent whatever ran before
    rt::SeededRandom::setSeed(5);
    // The position is reset along with the seed, so the numbers are taken from the start of the
    // sequence.
    rt::SeededRandom::setPosition(0);
    auto group = caravanAt(1000, 900, 1);
    group->addCargo(forage, 5);
    // The opponent fights back under the AI; on its last legs it falls to the first blow.
    group->People[0]->setHP(1);
    ASSERT_TRUE(run->meet(group)) << run->failure;
    run->frameBudget = 3000;
    ASSERT_TRUE(run->end(BattleDriver::End::fought)) << run->failure;
    // The turn log is gathered just for the failure messages.
    std::string log;
    for (const auto& l : run->turnLog) log += l + "\n";
    EXPECT_EQ(game->currentScreenContainer, game->mapMode) << run->report << "\n" << log;
    EXPECT_TRUE(run->lootShown);
    EXPECT_FALSE(inGame(group)) << "the opponent fell";
    EXPECT_GE(run->turnLog.size(), 2u);
    EXPECT_NE(run->turnLog.front().find(" band "), std::string::npos) << run->turnLog.front();
}

// The player's way through a battle: the encounter menu, then every order by a click on the
// field (a shot, a walk, a blow) or on the HUD (reload, end of turn), then the loot and the map.
TEST_F(BattleRun, AWholeBattleIsPlayedByClicksOnTheFieldAndTheHud) {
    for (const bool rifleman : {true, false}) {
        SCOPED_TRACE(rifleman ? "a rifle" : "a knife");
        // Seeded before the rebuild, so the world itself is built from the same numbers on each
        // run.
        rt::Random::reseed(3);
        rt::SeededRandom::setSeed(3);
        rt::SeededRandom::setPosition(0);
        rebuild([](GameData&) {});
        run = std::make_unique<BattleDriver>(*game, runner);
        Character& leader = *player->People[0];
        if (rifleman) {
            hand(leader, rifle, 0, rifleRounds(), 40);
            leader.currSlot = 0;
            leader.updateSelectedAmmo(0);
            // Emptied last, after the slot and the ammunition have been chosen, so the rifle has
            // rounds to hand but none loaded.
            leader.loadedAmmo[0] = nullptr; // the first order is a reload on the HUD
        } else {
            hand(leader, knife);
        }
        auto group = caravanAt(1000, 900, 2);
        for (const auto& p : group->People) {
            hand(*p, knife);
            p->setHP(6);
        }
        run->byClicks = true;
        run->frameBudget = 8000;
        ASSERT_TRUE(run->meet(group)) << run->failure;
        std::set<std::pair<double, double>> squares; // where the leader stood at its turns
        // The callback holds the leader and the set by reference, both of which belong to this
        // pass of the loop. The next pass makes a new driver, so the old callback is not run
        // again.
        run->onFrame = [&](BattleField& f) {
            if (f.inControl() && f.actor() == &leader) squares.insert({leader.squareX, leader.squareY});
        };
        ASSERT_TRUE(run->end(BattleDriver::End::fought)) << run->failure;
        std::string log;
        for (const auto& l : run->turnLog) log += l + "\n";
        EXPECT_EQ(game->currentScreenContainer, game->mapMode) << run->report << "\n" << log;
        EXPECT_TRUE(run->lootShown);
        EXPECT_FALSE(inGame(group)) << "the opponents fell";
        EXPECT_GE(run->clicks, 2) << "orders given on the field";
        if (rifleman) {
            EXPECT_GE(run->hudPresses, 1) << "the reload on the HUD";
        } else {
            // A set keeps each square once, so two entries prove that the leader really moved
            // between its turns.
            EXPECT_GE(squares.size(), 2u) << "the knife walked to its foes by clicks\n" << log;
        }
    }
}

TEST_F(BattleRun, TheLeaderBleedingToDeathLosesTheBattle) {
    ASSERT_TRUE(run->meet(caravanAt(1000, 900, 1))) << run->failure;
    Character& leader = *player->People[0];
    leader.setHP(2);
    leader.bleeding = 5;
    run->frameBudget = 600;
    // The end is not forced: the battle just runs on until the leader, left with 2 hit points and
    // bleeding, is lost.
    ASSERT_TRUE(run->end(BattleDriver::End::fought)) << run->failure;
    EXPECT_EQ(game->mode, GameData::gameOverMode);
}

TEST_F(BattleRun, SlavesOnlyAreWonAtTheFirstTurnChange) {
    auto group = caravanAt(1000, 900, 0);
    CharacterSettings s;
    s.category = PersonCategory::slave;
    addPersonTo(*group, s);
    // Unlike a group with no people at all, one that holds just a slave can be met, and the battle
    // begins.
    ASSERT_TRUE(run->meet(group)) << run->failure;
    run->frameBudget = 30;
    ASSERT_TRUE(run->end(BattleDriver::End::fought, {"imprison", "enslave"})) << run->failure;
    EXPECT_TRUE(run->turnLog.empty()) << "won before anybody's turn";
    EXPECT_EQ(run->answers, std::vector<std::string>{"enslave"});
    EXPECT_EQ(game->mode, GameData::travelMode);
}

// Random groups as the map makes them, under the AI, against the start caravan (its leader
// with a rifle), from the encounter menu: every battle ends within its budget.
TEST_F(BattleRun, SeededEncountersWithRandomGroupsAllEnd) {
    // Several areas can bring the same type, so each is kept once, in the order of its first
    // appearance.
    std::vector<int> types; // every kind of group the map's areas bring
    for (const RandomGroupPreset& area : Presets::tables().RandomGroups)
        if (std::find(types.begin(), types.end(), area.type) == types.end()) types.push_back(area.type);
    ASSERT_FALSE(types.empty());
    for (int seed = 1; seed <= 10; ++seed) {
        rt::Random::reseed(std::uint64_t(seed));
        rt::SeededRandom::setSeed(seed);
        rebuild([](GameData&) {});
        run = std::make_unique<BattleDriver>(*game, runner);
        run->frameBudget = 20000;
        hand(*player->People[0], rifle, 0, rifleRounds(), 60);
        // Only this kind arises where the caravan stands, and the map's tick makes one.
        const int type = types[std::size_t(seed - 1) % types.size()];
        const int sx = int(std::floor(player->x / game->squareSize)),
                  sy = int(std::floor(player->y / game->squareSize));
        // The wanted type gets weight 1 on the leader's map square and the others 0, so chance
        // decides when a group appears but not its kind.
        for (const int t : types) game->setSquareValue(sx, sy, "group", t, t == type ? 1 : 0);
        game->gameSpeed = 3;
        const std::size_t before = game->Caravans.size();
        // Stops as soon as the number of caravans grows. The cap turns a group that never comes
        // into a failure naming the seed and the type.
        for (int i = 0; i < 100000 && game->Caravans.size() == before; ++i) map->randomGroups();
        ASSERT_GT(game->Caravans.size(), before) << "seed " << seed << ": no group of type " << type;
        game->gameSpeed = 0;
        // The newcomer is at the end of the list; its type is checked next to be sure it is the
        // one asked for.
        const std::shared_ptr<Caravan> group = game->Caravans.back();
        ASSERT_EQ(group->type, type);
        ASSERT_FALSE(group->People.empty());
        std::string who = "seed " + std::to_string(seed) + ", type " + std::to_string(type) + ", " +
                          std::to_string(group->People.size()) + " people";
        ASSERT_TRUE(run->meet(group)) << who << ": " << run->failure;
        ASSERT_TRUE(run->end(BattleDriver::End::fought)) << who << ": " << run->failure;
        EXPECT_NE(game->mode, GameData::battleMode) << who;
    }
}

TEST_F(BattleRun, OneSeedPlaysOneBattle) {
    std::vector<std::string> logs[2];
    for (auto& log : logs) {
        // Both generators are set before each of the two rebuilds, so world, opponents and blows
        // all start from the same state.
        rt::Random::reseed(7);
        rt::SeededRandom::setSeed(7);
        rebuild([](GameData&) {});
        run = std::make_unique<BattleDriver>(*game, runner);
        hand(*player->People[0], knife);
        ASSERT_TRUE(run->meet(caravanAt(1000, 900, 2))) << run->failure;
        run->frameBudget = 3000;
        ASSERT_TRUE(run->end(BattleDriver::End::fought)) << run->failure;
        log = run->turnLog;
    }
    // Two empty logs would be equal as well, so the comparison counts only once some turns have
    // been played.
    EXPECT_GT(logs[0].size(), 2u);
    EXPECT_EQ(logs[0], logs[1]);
}

} // namespace
} // namespace q2
