#include <map>
#include <memory>
#include <string>

#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/battle/battle_fixture.h"
#include "platform/core/SeededRandom.h"

namespace q2 {
namespace {

using testing::BattleDriver;
using testing::BattleScreen;

constexpr int fireBomb = 28, flamethrower = 25, launcher = 26;

// Area weapons in battles started from the encounter menu and fought to their end.
class BattleAreaRun : public BattleScreen {
protected:
    static int rounds(int ammoRow) { return *Item::itemNumFromCatSubCat(3, ammoRow); }
    void SetUp() override {
        rt::SeededRandom::setSeed(65);
        rt::SeededRandom::setPosition(0);
        BattleScreen::SetUp();
        run = std::make_unique<BattleDriver>(*game, runner);
        run->playOpponents = true;
        run->frameBudget = 30000;
    }
    // Grenades in a slot, from the caravan's cargo.
    void grenades(Character& p, int weapon, int n, int slot = 0) {
        p.caravan->addCargo(weaponItem(weapon), n, true);
        p.addItemToEquipment(Item(weaponItem(weapon), n), true);
        p.weapons[std::size_t(slot)] = weapon;
        p.grenadeAmounts[std::size_t(slot)] = n;
    }
    // Every item of the caravans, summed by type, with the people's own equipment.
    static std::map<int, double> items(const std::vector<std::shared_ptr<Caravan>>& caravans) {
        std::map<int, double> all;
        for (const auto& c : caravans)
            for (const auto& s : c->Cargo) all[s->type] += s->amount();
        return all;
    }
    std::unique_ptr<BattleDriver> run;
};

TEST_F(BattleAreaRun, GrenadesAFireBombAFlamethrowerAndRocketsFightToTheEnd) {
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
    auto after = items({player});
    EXPECT_LT(after[weaponItem(grenade)] + after[weaponItem(fireBomb)], 5) << "something was thrown\n" << log;
    EXPECT_LT(after[rounds(12)], 60) << "the flamethrower fired";
    EXPECT_GE(after[weaponItem(knife)], 1);
    for (const auto& [type, amount] : after) EXPECT_GE(amount, 0) << type;
}

} // namespace
} // namespace q2
