/*
 * Checks what a battle leaves behind: reputation, morale, prisoners, freed slaves, loot and the
 * mode the game returns to. Most tests place caravans, enter the battle, set its state by hand and
 * then call the handler for an outcome, such as onWin or imprison. A won battle is followed by the
 * loot screen, and several results, such as the return of goods to the beaten, exist only once
 * leaveLoot has closed it. Tests with several cases rebuild the game for each, so reputations and
 * caravans do not carry over.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/battle/battle_fixture.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::BattleScreen;

constexpr int forage = 62, medicine = 63, spare = 90; // plain goods

class BattleOutcome : public BattleScreen {
protected:
    // One type may lie in several stacks, so their amounts are added up.
    static double cargo(const Caravan& c, int type) {
        double sum = 0;
        for (const auto& s : c.Cargo)
            if (s->type == type) sum += s->amount();
        return sum;
    }
    // Totals by type make two states of a cargo comparable whatever the order of its stacks or the
    // way they are split.
    static std::map<int, double> stock(const Caravan& c) {
        std::map<int, double> out;
        for (const auto& s : c.Cargo) out[s->type] += s->amount();
        return out;
    }
    // A reputation that is missing or still NaN counts as 0, so differences before and after can
    // be taken without a check.
    double reputation(int n) {
        const auto& r = game->Story->specificReputations;
        const auto it = r.find(n);
        return it == r.end() || std::isnan(it->second) ? 0 : it->second;
    }
    bool inGame(const std::shared_ptr<Caravan>& c) {
        return std::find(game->Caravans.begin(), game->Caravans.end(), c) != game->Caravans.end();
    }
};

TEST_F(BattleOutcome, AHardVictoryRaisesReputationAndMoraleOnlyFromARealRatio) {
    struct Case {
        double ally, enemy, reputationGain, ratio;
    };
    // The reputation needs more than a ratio of 1.5, whereas morale already grows with it there.
    // An ally power of 0 has to count as ratio 0, as a plain division would give infinity.
    const Case cases[] = {{1000, 2000, 0.2, 2}, {1000, 1500, 0, 1.5}, {0, 1000, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enemy / c.ally);
        rebuild([](GameData&) {});
        game->cameFromMode = GameData::travelMode;
        auto enemy = caravanAt(1000, 900, 2);
        // In static mode the war power is the number set here, so the ratio does not depend on the
        // people or their weapons.
        for (auto [caravan, power] : {std::pair{player, c.ally}, {enemy, c.enemy}}) {
            caravan->staticMode = true;
            caravan->staticModeActualWarPower = power;
        }
        player->People[0]->setMorale(40);
        auto battle = std::make_shared<BattleMode>(game.get(), CaravanList{player}, CaravanList{enemy});
        const double before = reputation(6);
        battle->onWin();
        EXPECT_NEAR(reputation(6) - before, c.reputationGain, 1e-12);
        // The gain is 5 % of the way from 40 to 100, times the ratio: 6 points at ratio 2, 4.5
        // rounded up to 5 at 1.5, and none at 0.
        EXPECT_EQ(player->People[0]->morale(), 40 + std::floor(60 * 0.05 * c.ratio + 0.5));
        EXPECT_EQ(player->People[0]->battleMorale(), 50);
        // This battle was built directly and not entered through the game, so the test takes it
        // down itself.
        battle->remove();
    }
}

TEST_F(BattleOutcome, ThePanicQuestionComesBackFiveRoundsLaterAtTheEarliest) {
    BattleMode* battle = enter({caravanAt(1000, 900)});
    ASSERT_TRUE(battle);
    // The question is asked in round 3, so round 7 is still too early and round 8 is the first in
    // which it may return.
    battle->BF->turnCounter = 3;
    battle->onAllPanicked();
    ASSERT_TRUE(battle->panicDialogue);
    EXPECT_TRUE(battle->BF->paused);
    EXPECT_EQ(rt::toUpper(Texts::fetch(1387)), battle->panicDialogue->txt->text());
    const double fairness = reputation(5);
    // Refusing closes the question, lets the battle run on and costs one point of reputation 5.
    battle->keepKilling();
    EXPECT_FALSE(battle->panicDialogue);
    EXPECT_FALSE(battle->BF->paused);
    EXPECT_EQ(reputation(5), fairness - 1);
    battle->BF->turnCounter = 7;
    battle->onAllPanicked();
    EXPECT_FALSE(battle->panicDialogue);
    battle->BF->turnCounter = 8;
    battle->onAllPanicked();
    EXPECT_TRUE(battle->panicDialogue);
}

TEST_F(BattleOutcome, PrisonersTakeTheirMoraleFromTheRelationOrFromADraw) {
    struct Case {
        int caravanType; // 1 has faction 1; 999 has none
        double relation;
        double morale;
    };
    // A relation of -50 gives the captive morale 1 and one of 20 gives 50. Without a faction there
    // is no relation to go by, and the draw below decides: 20 + floor(10.5) = 30.
    const Case cases[] = {{1, -50, 1}, {1, 20, 50}, {999, 0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.morale);
        rebuild([](GameData&) {});
        game->setFactionRelations(1, 0, c.relation);
        auto enemy = caravanAt(1000, 900, 1, c.caravanType);
        // The captive is held separately because he leaves the enemy's list when he is taken.
        auto captive = enemy->People[0];
        BattleMode* battle = enter({enemy});
        ASSERT_TRUE(battle);
        rt::Random::injectDraws({0.5}); // 20 + floor(0.5 * 21)
        // The odds are read first, since the battle is over once the loot closes and the expected
        // morale still needs them.
        const double odds = battle->enemyWarPower / battle->allyWarPower;
        battle->imprison();
        leaveLoot(*battle);
        EXPECT_EQ(captive->category, PersonCategory::prisoner);
        EXPECT_EQ(captive->faction, 0);
        // The prisoner joins before the victory, which cheers the whole caravan.
        EXPECT_EQ(captive->morale(), c.morale + std::floor((100 - c.morale) * 0.05 * odds + 0.5));
        EXPECT_EQ(captive->caravan, player.get());
        EXPECT_EQ(game->mode, GameData::travelMode);
        EXPECT_FALSE(inGame(enemy)) << "a caravan left without people is destroyed";
        // The test's own pointer keeps the caravan object alive after the game has dropped it, so
        // the flag can still be read.
        EXPECT_FALSE(enemy->active);
    }
}

TEST_F(BattleOutcome, TheBeatenAreStrippedAndWhatTheyHadComesBackWhenTheLootCloses) {
    auto enemy = caravanAt(1000, 900, 3);
    enemy->aggressive = true;
    enemy->money = 120;
    enemy->addCargo(forage, 7);
    hand(*enemy->People[0], rifle, 0, rifleRounds(), 12);
    hand(*enemy->People[1], knife);
    auto mule = std::make_shared<TransportUnit>(1);
    mule->setHealth(mule->maxHealth());
    enemy->addTransport(mule);
    auto fallen = enemy->People[2];
    // A known start for all three, so that the 30 found on the survivors during the loot shows a
    // loss of 20.
    for (const auto& p : enemy->People) p->setMorale(50);
    BattleMode* battle = enter({enemy});
    ASSERT_TRUE(battle);
    fallen->setHP(0);
    fallen->dead = true;
    // Taken after the fall and before the victory, this is the state the cargo must return to.
    const auto before = stock(*enemy);
    bool shown = false;
    // The checks run while the loot is on show, the only time at which the beaten are stripped. A
    // failed assertion in here leaves just the lambda, and the flag proves afterwards that it ran
    // at all.
    battle->onLootShown = [&] {
        shown = true;
        ASSERT_TRUE(inGame(enemy));
        EXPECT_EQ(enemy->People.size(), 2u);
        for (const auto& p : enemy->People) {
            EXPECT_EQ(p->weapons, (std::array<int, 2>{0, 0}));
            EXPECT_TRUE(p->equipment.empty());
            EXPECT_EQ(p->morale(), 30);
        }
        EXPECT_TRUE(enemy->Cargo.empty());
        EXPECT_EQ(enemy->money, 0);
        EXPECT_TRUE(enemy->Transport.empty());
        // Loot entries are variants; only those that hold an item are collected, the others are
        // passed over.
        std::set<int> types;
        for (const auto& e : battle->lootArray)
            if (const auto* item = std::get_if<std::shared_ptr<Item>>(&e)) types.insert((*item)->type);
        EXPECT_TRUE(types.count(97)) << "the money is on offer as cash";
        EXPECT_TRUE(types.count(weaponItem(rifle)));
    };
    battle->onWin();
    leaveLoot(*battle);
    EXPECT_TRUE(shown);
    EXPECT_EQ(game->mode, GameData::travelMode);
    EXPECT_FALSE(enemy->aggressive);
    EXPECT_EQ(enemy->category, 2);
    EXPECT_EQ(stock(*enemy), before);
    EXPECT_EQ(enemy->money, 120);
    EXPECT_EQ(enemy->Transport, (std::vector<std::shared_ptr<TransportUnit>>{mule}));
    // NaN is unequal even to itself, so a comparison with EXPECT_EQ could not test for it.
    EXPECT_TRUE(std::isnan(enemy->randomPointer));
}

TEST_F(BattleOutcome, GroundLootCountsEveryPieceAndStacksMergeIntoTheFirstCaravan) {
    auto first = caravanAt(1000, 900, 1), second = caravanAt(1100, 900, 1);
    first->addCargo(forage, 4);
    second->addCargo(forage, 6);
    BattleMode* battle = enter({first, second});
    ASSERT_TRUE(battle);
    auto& field = *battle->BF;
    // A square holds a pointer to its list, so the list is created before anything is dropped
    // there.
    field.DroppedWeapons[3][3] = std::make_shared<std::vector<DroppedWeaponEntry>>();
    field.DroppedWeapons[3][3]->push_back({grenade, nullptr, nullptr, 0, 5, {}});
    field.DroppedWeapons[4][3] = std::make_shared<std::vector<DroppedWeaponEntry>>();
    // The 7 here is the rifle's load and yields one rifle and seven rounds, while the 5 in the
    // grenade entry above is the number of pieces.
    field.DroppedWeapons[4][3]->push_back({rifle, nullptr, nullptr, rifleRounds(), 7, {}});
    field.DroppedBolts.push_back(std::make_shared<Item>(medicine, 3));
    field.DroppedBolts.push_back(std::make_shared<Item>(spare, 2));
    battle->onWin();
    // The ground's four stacks go to a beaten caravan each by a draw as the loot closes: first,
    // second, second, first.
    rt::Random::injectDraws({0.1, 0.9, 0.6, 0.2});
    leaveLoot(*battle);
    // The second caravan's 6 join the first one's 4, leaving the second with none.
    EXPECT_EQ(cargo(*first, forage), 10);
    EXPECT_EQ(cargo(*second, forage), 0);
    EXPECT_EQ(cargo(*first, weaponItem(grenade)), 5) << "five grenades on the ground are five";
    EXPECT_EQ(cargo(*second, weaponItem(rifle)), 1);
    EXPECT_EQ(cargo(*second, rifleRounds()), 7);
    EXPECT_EQ(cargo(*first, medicine), 3);
    // The sum over both caravans holds whichever of them receives these goods.
    EXPECT_EQ(cargo(*second, spare) + cargo(*first, spare), 2);
}

TEST_F(BattleOutcome, FreedSlavesGoWhereTheAnswerSends) {
    struct Case {
        const char* answer;
        double slavery;
        int category;
        bool inPlayers;
        double slaveryAfter, fairnessGain;
    };
    // Enslaving adds 5 to reputation 7, while the other two answers take 1 from it. Only the
    // escort also earns 2 points of reputation 5.
    const Case cases[] = {
        {"enslave", 3, PersonCategory::slave, true, 8, 0},
        {"leave", -2, PersonCategory::volunteer, false, -3, 0},
        {"escort", 0, PersonCategory::leavingSlave, true, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        rebuild([](GameData&) {});
        game->Story->specificReputations[7] = c.slavery;
        auto enemy = caravanAt(1000, 900, 1);
        CharacterSettings s;
        s.category = PersonCategory::slave;
        auto slave = addPersonTo(*enemy, s);
        game->Time += 100000; // long after any enslaving
        BattleMode* battle = enter({enemy});
        ASSERT_TRUE(battle);
        // With the only guard dead the enemy has no fighter left, and the victory leads to the
        // question about the slave.
        enemy->People[0]->setHP(0); // the guard falls, the slave lives
        enemy->People[0]->dead = true;
        battle->onWin();
        ASSERT_TRUE(battle->slavesDialogue);
        const std::string text = battle->slavesDialogue->txt->text();
        EXPECT_NE(text.find(rt::toUpper(Texts::replace(Texts::fetch(1391), "@number@", "1"))), std::string::npos);
        // The extra passage depends on the reputation for slavery: it is absent at 3 and present
        // at 0 and -2.
        EXPECT_EQ(text.find(rt::toUpper(Texts::fetch(3772))) != std::string::npos, c.slavery <= 0) << text;
        // Read after the victory, so that only the effect of the answer is measured.
        const double fairness = reputation(5);
        if (std::string(c.answer) == "enslave") battle->enslave();
        else if (std::string(c.answer) == "leave") battle->leave();
        else battle->escort();
        leaveLoot(*battle);
        EXPECT_EQ(game->mode, GameData::travelMode);
        EXPECT_EQ(slave->category, c.category);
        EXPECT_EQ(slave->caravan == player.get(), c.inPlayers);
        EXPECT_EQ(reputation(7), c.slaveryAfter);
        EXPECT_EQ(reputation(5) - fairness, c.fairnessGain);
        if (!c.inPlayers) {
            ASSERT_TRUE(slave->caravan);
            // A slave who is let go ends up in a caravan other than the player's, and the player
            // must count it among those recently met.
            EXPECT_TRUE(std::count(player->recentlyInteractedCaravans.begin(), player->recentlyInteractedCaravans.end(),
                                   slave->caravan));
        }
    }
}

TEST_F(BattleOutcome, ADefeatEndsTheGameAndAVictoryGoesBackWhereTheBattleCameFrom) {
    BattleMode* battle = enter({caravanAt(1000, 900)});
    ASSERT_TRUE(battle);
    battle->BF->loseTheGame();
    EXPECT_EQ(game->mode, GameData::gameOverMode);

    struct Case {
        bool leaderFell;
        int mode;
    };
    // A fallen leader turns a victory into a defeat.
    for (const Case c : {Case{true, GameData::gameOverMode}, Case{false, GameData::townMode}}) {
        SCOPED_TRACE(c.leaderFell);
        rebuild([](GameData&) {});
        addTown(15, 1000, 1000);
        player->overTown = 15;
        // The battle has to be entered from the town, as the mode at that moment is the one a
        // victory returns to.
        game->setMode(GameData::townMode, 15);
        battle = enter({caravanAt(1000, 900)});
        ASSERT_TRUE(battle);
        // Held here: leaving tears the screen down and the game lets go of it.
        const auto held = std::static_pointer_cast<BattleMode>(battle->shared_from_this());
        if (c.leaderFell) player->People[0]->setHP(0);
        battle->BF->winTheGame();
        leaveLoot(*battle);
        EXPECT_EQ(game->mode, c.mode);
        EXPECT_FALSE(battle->GD) << "leaving the battle tears its screen down";
        EXPECT_FALSE(battle->BF);
    }
}

} // namespace
} // namespace q2
