#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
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

constexpr int cashItem = 97; // money in the loot, not cargo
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

// Watches every person in the field and books what leaves a hand for good: a thrown grenade
// or fire bomb (the slot's count falls while the weapon stays, or the last one goes), and
// rounds, fuel and rockets fired (the loaded stack falls while it stays the same stack).
// Deaths, drops and reloads change neither, so whatever else the cargo loses is lost.
struct SpendBook {
    struct Slot {
        int weapon = 0, grenades = 0;
        std::shared_ptr<Item> loaded; // held, so a new stack never takes its address
        double rounds = 0;
    };
    std::map<const Character*, std::array<Slot, 2>> seen;
    std::map<int, double> spent;
    void look(const BattleField& field) {
        for (const auto& p : field.ActList) {
            auto& slots = seen[p.get()];
            for (std::size_t s = 0; s < 2; ++s) {
                Slot now{p->weapons[s], p->grenadeAmounts[s], p->loadedAmmo[s],
                         p->loadedAmmo[s] ? p->loadedAmmo[s]->amount() : 0};
                const Slot& was = slots[s];
                if (now.grenades < was.grenades && (now.weapon == was.weapon || was.grenades == 1))
                    spent[*Item::itemNumFromCatSubCat(2, was.weapon)] += was.grenades - now.grenades;
                if (now.loaded && now.loaded == was.loaded && now.rounds < was.rounds)
                    spent[now.loaded->type] += was.rounds - now.rounds;
                slots[s] = now;
            }
        }
        found.clear();
        for (const auto& bolts : field.DroppedBolts)
            if (bolts) found[bolts->type] += bolts->amount();
    }
    // Fired bolts that lie on the field come back in the loot: not spent.
    double spentOf(int type) const {
        const auto s = spent.find(type);
        const auto f = found.find(type);
        return (s == spent.end() ? 0 : s->second) - (f == found.end() ? 0 : f->second);
    }
    std::map<int, double> found;
};

// Whether a weapon comes to be used at all hangs on the draws of the fight, so the battle is
// fought over on new draws until each kind has been used; every battle won must account for
// each item, and a few must be won.
TEST_F(BattleFirefight, GrenadesAFireBombAFlamethrowerAndRocketsFightToTheEnd) {
    std::map<std::string, bool> used = {{"grenades were thrown", false}, {"a fire bomb was thrown", false},
                                        {"a rocket was fired", false},   {"the flamethrower fired", false},
                                        {"bolts were shot", false},      {"and some found again", false}};
    const auto allUsed = [&used] {
        return std::all_of(used.begin(), used.end(), [](const auto& u) { return u.second; });
    };
    int won = 0;
    for (std::uint64_t draws = 1; draws <= 16 && !(allUsed() && won >= 2); ++draws) {
        SCOPED_TRACE("draws " + std::to_string(draws));
        rt::Random::reseed(draws);
        rt::SeededRandom::setSeed(65);
        rt::SeededRandom::setPosition(0);
        rebuild([](GameData&) {});
        run = std::make_unique<BattleDriver>(*game, runner);
        run->playOpponents = true;
        run->frameBudget = 20000;
        Character& leader = *player->People[0];
        grenades(leader, grenade, 3);
        hand(leader, rifle, 1, rifleRounds(), 40);
        Character& bomber = *addPersonTo(*player);
        grenades(bomber, fireBomb, 2);
        hand(bomber, knife, 1);
        hand(*addPersonTo(*player), flamethrower, 0, rounds(12), 60);
        hand(*addPersonTo(*player), launcher, 0, rounds(13), 4);
        hand(*addPersonTo(*player), crossbow, 0, rounds(11), 12);
        // spares in the cargo: a throw that took two from it would show
        player->addCargo(weaponItem(grenade), 2, true);
        player->addCargo(weaponItem(fireBomb), 2, true);
        auto group = caravanAt(1000, 900, 3);
        for (const auto& p : group->People) hand(*p, knife);
        // Both sides' cargo: what the player keeps, spends, or leaves in the loot.
        auto before = items(*player);
        for (const auto& [type, amount] : items(*group)) before[type] += amount;
        SpendBook book;
        run->onFrame = [&](BattleField& field) { book.look(field); };
        ASSERT_TRUE(run->meet(group)) << run->failure;
        // The driver leaves the spoils, so what the loot window offers is what stays behind.
        std::map<int, double> left;
        BattleMode* b = run->battle();
        const auto shown = b->onLootShown;
        b->onLootShown = [&left, b, shown] {
            for (const auto& entry : b->lootArray)
                if (const auto* item = std::get_if<std::shared_ptr<Item>>(&entry))
                    if ((*item)->type != cashItem) left[(*item)->type] += (*item)->amount();
            shown();
        };
        ASSERT_TRUE(run->end(BattleDriver::End::fought)) << run->failure << "\n" << run->turnLog.size() << " turns";
        // Only a battle won brings the beaten side's cargo and the field's piles to the loot.
        if (game->mode != GameData::travelMode) continue;
        ++won;
        EXPECT_TRUE(run->lootShown);
        used["grenades were thrown"] |= book.spent[weaponItem(grenade)] > 0;
        used["a fire bomb was thrown"] |= book.spent[weaponItem(fireBomb)] > 0;
        used["a rocket was fired"] |= book.spent[rounds(13)] > 0;
        used["the flamethrower fired"] |= book.spent[rounds(12)] > 0;
        used["bolts were shot"] |= book.spent[rounds(11)] > 0;
        used["and some found again"] |= book.found[rounds(11)] > 0;
        auto after = items(*player);
        std::map<int, double> types = before;
        for (const auto* m : {&after, &left, &book.spent})
            for (const auto& [type, amount] : *m) types[type] += 0;
        for (const auto& [type, _] : types) {
            EXPECT_NEAR(before[type], after[type] + left[type] + book.spentOf(type), 1e-9)
                << "item " << type << ": held " << before[type] << ", kept " << after[type] << ", left " << left[type]
                << ", spent " << book.spentOf(type) << "\n"
                << run->report;
            EXPECT_GE(after[type], 0) << type;
        }
    }
    EXPECT_GE(won, 2);
    for (const auto& [what, seen] : used) EXPECT_TRUE(seen) << what;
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

// Two caravans of 20 on the hut field, the enemy under the AI, seeded: one turn log and one
// save after the return to the map, however often it is played and however the AI's scoring
// is sliced.
class BattleDeterminism : public BattleFirefight {
protected:
    struct Result {
        std::vector<std::string> log;
        std::vector<std::uint8_t> save;
        int frames = 0;
    };
    // Firearms and knives; or what stays in flight over frames: bolts, rockets, flames, grenades.
    static constexpr int handGuns[] = {rifle, knife, shotgun, pistol};
    static constexpr int slowShots[] = {rifle, crossbow, launcher, flamethrower, grenade};
    // The battle with a clock that moves `msPerReading` at every reading: 0 never cuts a slice,
    // 40 cuts each after its first square. The people are armed round the list.
    Result play(double msPerReading, std::span<const int> arms = handGuns) {
        Result out;
        rt::Random::reseed(11);
        rt::SeededRandom::setSeed(11);
        rt::SeededRandom::setPosition(0);
        rebuild([](GameData&) {});
        rt::setClock([t = 0.0, msPerReading]() mutable { return t += msPerReading; });
        const auto arm = [this, arms](Character& p, std::size_t i) {
            const int weapon = arms[i % arms.size()];
            if (weapon == grenade) return grenades(p, grenade, 3);
            const std::map<int, int> ammo = {{rifle, rifleRounds()}, {shotgun, rounds(6)},
                                             {pistol, rounds(1)},    {crossbow, rounds(11)},
                                             {launcher, rounds(13)}, {flamethrower, rounds(12)}};
            const auto it = ammo.find(weapon);
            hand(p, weapon, 0, it == ammo.end() ? 0 : it->second, 30);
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
        run.frameBudget = 400000;
        if (!enter({group}, settings, layout)) {
            ADD_FAILURE() << "no battle screen";
            return out;
        }
        EXPECT_TRUE(run.end(BattleDriver::End::fought)) << run.failure;
        EXPECT_NE(game->mode, GameData::battleMode);
        rt::setClock([this] { return now; }); // the fixture's own again
        out.log = run.turnLog;
        out.save = game->generateSave();
        out.frames = run.frames;
        return out;
    }
    // The first turn that differs is named.
    static void expectSame(const Result& a, const Result& b, const char* what) {
        for (std::size_t i = 0; i < std::min(a.log.size(), b.log.size()); ++i)
            ASSERT_EQ(a.log[i], b.log[i]) << what << ": turn " << i << " differs";
        EXPECT_EQ(a.log.size(), b.log.size()) << what;
        EXPECT_TRUE(a.save == b.save) << what << ": the saves differ";
    }
};

TEST_F(BattleDeterminism, ASeededBattleOnTheHutFieldPlaysTheSameTwice) {
    const Result first = play(0), second = play(0);
    ASSERT_GT(first.log.size(), 40u);
    expectSame(first, second, "played again");
}

// Cut into slices the AI's scoring takes many more frames; what the people do is the same.
TEST_F(BattleDeterminism, SlicedScoringPlaysTheSameBattle) {
    for (const std::span<const int> arms : {std::span<const int>(handGuns), std::span<const int>(slowShots)}) {
        SCOPED_TRACE(arms.size() == std::size(handGuns) ? "firearms and knives" : "bolts, rockets, flames, grenades");
        const Result instant = play(0, arms), sliced = play(40, arms);
        ASSERT_GT(instant.log.size(), 20u);
        EXPECT_GT(sliced.frames, instant.frames) << "the slices were cut";
        expectSame(instant, sliced, "sliced");
    }
}

} // namespace
} // namespace q2
