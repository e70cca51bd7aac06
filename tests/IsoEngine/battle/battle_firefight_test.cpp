#include <algorithm>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Data/BattleScenery.h"
#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/battle/battle_fixture.h"
#include "platform/core/Clock.h"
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

// The opponents under the AI: they shoot, reload and close in by themselves, to the end.
TEST_F(BattleFirefight, RiflemenUnderTheAIFightTheStandInOrdersToTheEnd) {
    run->playOpponents = false;
    Character& leader = *player->People[0];
    hand(leader, rifle, 0, rifleRounds(), 60);
    for (int i = 0; i < 2; ++i) hand(*addPersonTo(*player), shotgun, 0, rounds(6), 40);
    auto group = caravanAt(1000, 900, 3);
    hand(*group->People[0], shotgun, 0, rounds(6), 30);
    for (std::size_t i = 1; i < group->People.size(); ++i) hand(*group->People[i], rifle, 0, rifleRounds(), 30);
    ASSERT_TRUE(run->meet(group)) << run->failure;
    ASSERT_TRUE(run->end(BattleDriver::End::fought)) << run->failure << "\n" << run->turnLog.size() << " turns";
    EXPECT_TRUE(game->mode == GameData::travelMode || game->mode == GameData::gameOverMode) << run->report;
    bool enemyActed = false;
    for (const auto& l : run->turnLog) enemyActed = enemyActed || l.find(" band 2 ") != std::string::npos;
    EXPECT_TRUE(enemyActed);
}

// Two caravans of 20 on the hut field, the enemy under the AI, seeded twice: one turn log and
// one save after the return to the map.
class BattleDeterminism : public BattleFirefight {};

TEST_F(BattleDeterminism, ASeededBattleOnTheHutFieldPlaysTheSameTwice) {
    struct Result {
        std::vector<std::string> log;
        std::vector<std::uint8_t> save;
    };
    const auto play = [this] {
        Result out;
        rt::Random::reseed(11);
        rt::SeededRandom::setSeed(11);
        rt::SeededRandom::setPosition(0);
        rebuild([](GameData&) {});
        rt::setClock([] { return 0.0; }); // a clock that stands: no slice is ever cut
        const auto arm = [](Character& p, std::size_t i) {
            static constexpr int arms[] = {rifle, knife, shotgun, pistol};
            const int weapon = arms[i % std::size(arms)];
            const int ammo = weapon == rifle     ? rifleRounds()
                             : weapon == shotgun ? rounds(6)
                             : weapon == pistol  ? rounds(1)
                                                 : 0;
            hand(p, weapon, 0, ammo, 30);
        };
        for (int i = 0; i < 19; ++i) addPersonTo(*player);
        for (std::size_t i = 0; i < player->People.size(); ++i) arm(*player->People[i], i);
        auto group = caravanAt(1000, 900, 20);
        for (std::size_t i = 0; i < group->People.size(); ++i) arm(*group->People[i], i + 1);
        auto settings = std::make_shared<BattleSettings>();
        settings->fieldWidth = settings->fieldHeight = 70;
        auto layout = std::make_shared<std::vector<ObstaclePlacement>>();
        layout->push_back({32, 36, 40}); // the hut
        for (const SceneryObstacle& row : BattleScenery::field("A")) layout->push_back({row.type, row.x, row.y});
        BattleDriver run(*game, runner);
        run.frameBudget = 60000;
        if (!enter({group}, settings, layout)) {
            ADD_FAILURE() << "no battle screen";
            return out;
        }
        EXPECT_TRUE(run.end(BattleDriver::End::fought)) << run.failure;
        EXPECT_NE(game->mode, GameData::battleMode);
        out.log = run.turnLog;
        out.save = game->generateSave();
        return out;
    };
    // Sliced scoring (a clock moving 40 ms a reading) gives every plan unchanged (BattleAI
    // tests), but the battle takes more frames and a bleeding person draws each frame, so a
    // whole sliced battle is compared only up to that point: not here.
    const Result first = play(), second = play();
    rt::setClock([this] { return now; }); // the fixture's own again
    ASSERT_GT(first.log.size(), 40u);
    for (std::size_t i = 0; i < std::min(first.log.size(), second.log.size()); ++i)
        ASSERT_EQ(first.log[i], second.log[i]) << "turn " << i << " differs";
    EXPECT_EQ(first.log.size(), second.log.size());
    EXPECT_TRUE(first.save == second.save) << "the saves differ";
}

} // namespace
} // namespace q2
