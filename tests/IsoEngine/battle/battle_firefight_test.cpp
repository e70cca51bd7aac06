#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/battle/battle_fixture.h"
#include "platform/core/SeededRandom.h"

namespace q2 {
namespace {

using testing::BattleDriver;
using testing::BattleScreen;

constexpr int pistol = 20, shotgun = 22, crossbow = 24, fireBomb = 28, flamethrower = 25, launcher = 26;

class BattleFirefight : public BattleScreen {
protected:
    static int rounds(int ammoRow) { return *Item::itemNumFromCatSubCat(3, ammoRow); }
    // The people are drawn from the seeded generator: the same ones whatever ran before.
    void SetUp() override {
        rt::SeededRandom::setSeed(65);
        rt::SeededRandom::setPosition(0);
        BattleScreen::SetUp();
        run = std::make_unique<BattleDriver>(*game, runner);
        run->playOpponents = true;
        run->frameBudget = 20000;
    }
    // The bolts the loot window offers, 0 when none.
    double boltsInLoot = 0;
    void watchLoot() {
        BattleMode* b = run->battle();
        const auto shown = b->onLootShown;
        b->onLootShown = [this, b, shown] {
            for (const auto& entry : b->lootArray)
                if (const auto* item = std::get_if<std::shared_ptr<Item>>(&entry))
                    if ((*item)->type == rounds(11)) boltsInLoot += (*item)->amount();
            shown();
        };
    }
    // Grenades in a slot, from the caravan's cargo.
    void grenades(Character& p, int weapon, int n, int slot = 0) {
        p.caravan->addCargo(weaponItem(weapon), n, true);
        p.addItemToEquipment(Item(weaponItem(weapon), n), true);
        p.weapons[std::size_t(slot)] = weapon;
        p.grenadeAmounts[std::size_t(slot)] = n;
    }
    // The caravan's cargo summed by type.
    static std::map<int, double> items(const Caravan& c) {
        std::map<int, double> all;
        for (const auto& s : c.Cargo) all[s->type] += s->amount();
        return all;
    }
    std::unique_ptr<BattleDriver> run;
};

TEST_F(BattleFirefight, PistolsRiflesShotgunsAndACrossbowWinAndTheBoltsComeBack) {
    Character& leader = *player->People[0];
    hand(leader, rifle, 0, rifleRounds(), 60);
    hand(*addPersonTo(*player), pistol, 0, rounds(1), 60);
    hand(*addPersonTo(*player), shotgun, 0, rounds(6), 40);
    for (int i = 0; i < 3; ++i) hand(*addPersonTo(*player), crossbow, 0, rounds(11), 30);
    // raiders with knives, cut down as they come on
    auto group = caravanAt(1000, 900, 2);
    for (const auto& p : group->People) hand(*p, knife);
    ASSERT_TRUE(run->meet(group)) << run->failure;
    watchLoot();
    ASSERT_TRUE(run->end(BattleDriver::End::fought)) << run->failure << "\n" << run->turnLog.size() << " turns";
    std::string log;
    for (const auto& l : run->turnLog) log += l + "\n";
    EXPECT_EQ(game->mode, GameData::travelMode) << run->report << "\n" << log;
    EXPECT_TRUE(run->lootShown);
    EXPECT_GT(boltsInLoot, 0) << "half the fired bolts are found again\n" << log;
}

TEST_F(BattleFirefight, ALoneGunmanAgainstRiflemenLoses) {
    Character& leader = *player->People[0];
    hand(leader, pistol, 0, rounds(1), 3);
    auto group = caravanAt(1000, 900, 4);
    for (const auto& p : group->People) hand(*p, rifle, 0, rifleRounds(), 40);
    ASSERT_TRUE(run->meet(group)) << run->failure;
    ASSERT_TRUE(run->end(BattleDriver::End::fought)) << run->failure << "\n" << run->turnLog.size() << " turns";
    EXPECT_EQ(game->mode, GameData::gameOverMode) << run->report;
}

TEST_F(BattleFirefight, GrenadesAFireBombAFlamethrowerAndRocketsFightToTheEnd) {
    Character& leader = *player->People[0];
    grenades(leader, grenade, 3);
    hand(leader, rifle, 1, rifleRounds(), 40);
    Character& bomber = *addPersonTo(*player);
    grenades(bomber, fireBomb, 2);
    hand(bomber, knife, 1);
    hand(*addPersonTo(*player), flamethrower, 0, rounds(12), 60);
    hand(*addPersonTo(*player), launcher, 0, rounds(13), 4);
    auto group = caravanAt(1000, 900, 3);
    for (const auto& p : group->People) hand(*p, knife);
    ASSERT_TRUE(run->meet(group)) << run->failure;
    ASSERT_TRUE(run->end(BattleDriver::End::fought)) << run->failure << "\n" << run->turnLog.size() << " turns";
    std::string log;
    for (const auto& l : run->turnLog) log += l + "\n";
    EXPECT_NE(game->mode, GameData::battleMode) << run->report << "\n" << log;
    // what was thrown and burnt is gone, nothing else: the spare rifle rounds and knife stay
    auto after = items(*player);
    EXPECT_LT(after[weaponItem(grenade)] + after[weaponItem(fireBomb)], 5) << "something was thrown\n" << log;
    EXPECT_LT(after[rounds(12)], 60) << "the flamethrower fired";
    // The bomber's knife stays with the bomber; one who fell dropped it on the field.
    const Character* bomberAt = &bomber;
    const bool bomberLives = std::any_of(player->People.begin(), player->People.end(),
                                         [&](const auto& p) { return p.get() == bomberAt && p->HP() > 0; });
    if (bomberLives) {
        EXPECT_GE(after[weaponItem(knife)], 1) << log;
    }
    for (const auto& [type, amount] : after) EXPECT_GE(amount, 0) << type;
}

} // namespace
} // namespace q2
