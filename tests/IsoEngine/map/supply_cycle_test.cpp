#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "upkeep_fixture.h"

namespace q2::testing {
namespace {

constexpr int charger = 217;
constexpr int uncharged = 218;
constexpr int charged = 219;

class SupplyCycle : public UpkeepTest {
protected:
    GoodsType chargerRow = *Item::getDataFromType(charger).goods;
    int chargerGoodsRow = Item::Items[charger]->subCategory;

    void TearDown() override {
        Item::setGood(chargerGoodsRow, chargerRow);
        UpkeepTest::TearDown();
    }
    void chargerOfCapacity(double n) {
        GoodsType row = chargerRow;
        row.batteryCharge = n;
        Item::setGood(chargerGoodsRow, row);
    }
    void cycles(int n) {
        for (int i = 0; i < n; ++i) map->supplyCycle(*player);
    }
    static double logged(const std::vector<ItemAmount>& list, int type) {
        double total = 0;
        for (const ItemAmount& e : list)
            if (e.item == type) total += e.amount;
        return total;
    }
};

TEST_F(SupplyCycle, BatteriesChargeInFourCyclesUpToTheChargersCapacity) {
    chargerOfCapacity(2);
    fix(*player, 0);
    player->addCargo(charger, 2, true); // two working units of one type count once
    player->addCargo(uncharged, 5);
    const std::vector<std::pair<int, double>> chargedAfter = {{3, 0}, {4, 2}, {7, 2}, {8, 4}, {11, 4}, {12, 5}};
    int done = 0;
    double before = 0;
    for (const auto& [cycle, expected] : chargedAfter) {
        cycles(cycle - done);
        done = cycle;
        EXPECT_EQ(stock(*player, charged), expected) << "cycle " << cycle;
        EXPECT_EQ(stock(*player, uncharged), 5 - expected) << "cycle " << cycle;
        // The cycle's own history point logs the change of type on both sides.
        const HistoryPoint& newest = player->historicalData.front();
        EXPECT_EQ(logged(newest.consumption, uncharged), expected - before) << "cycle " << cycle;
        EXPECT_EQ(logged(newest.production, charged), expected - before) << "cycle " << cycle;
        before = expected;
    }
    EXPECT_TRUE(player->chargingBatteries.empty());
}

TEST_F(SupplyCycle, SellingBatteriesKeepsTheMostCharged) {
    chargerOfCapacity(2);
    fix(*player, 0);
    player->addCargo(charger, 1, true);
    player->addCargo(uncharged, 5);
    cycles(2);
    player->reduceCargo(uncharged, 3);
    cycles(1);
    EXPECT_EQ(player->chargingBatteries, (std::vector<double>{1080, 1080}));
}

TEST_F(SupplyCycle, NoWorkingChargerKeepsTheCharge) {
    fix(*player, 0);
    player->addCargo(charger, 1);
    player->Cargo.front()->inUse = 0; // carried, not in use
    player->addCargo(uncharged, 2);
    cycles(4);
    EXPECT_EQ(stock(*player, charged), 0);
    EXPECT_EQ(player->chargingBatteries, (std::vector<double>{0, 0}));
}

// Draws: the first counts a find when it is within the budget, the second (0.99) ends the
// count, the third is the yield's share.
TEST_F(SupplyCycle, ForageBudgetIsATenthWhileMovingAtTenAndFallsWithDevastation) {
    struct Case {
        bool moving;
        bool overTown;
        double devastation;
        double forage; // found
        double devastationAfter;
    };
    // S = 10: the standing budget is 1.25, a find yields 10 x 0.25 x 0.1 x 0.5 = 0.125.
    const Case cases[] = {
        {false, false, 0, 0.125, 0.125}, {true, false, 0.5, 0, 0.4975}, // budget 0.125 < 0.7; the zone recovers
        {true, false, 0, 0, 0}, // a clean zone stays clean
        {false, true, 0, 0.125, 0.125}, // over a town forage is still collected
        {false, false, 2, 0, 2}, // budget 0.625, the first draw 0.7 is beyond it
    };
    for (const Case& c : cases) {
        player->Cargo.clear();
        player->historicalData.clear();
        fix(*player, 10, 10);
        player->collectForage = true;
        player->hunt = false;
        player->moving = c.moving;
        player->overTown = c.overTown ? 0 : Caravan::NaN;
        player->zoneForageDevastation = c.devastation;
        rt::Random::injectDraws({c.devastation > 0 ? 0.7 : 0.5, 0.99, 0.5});
        map->supplyCycle(*player);
        rt::Random::clearInjectedDraws();
        EXPECT_NEAR(stock(*player, 62), c.forage, 1e-9);
        EXPECT_NEAR(player->zoneForageDevastation, c.devastationAfter, 1e-9);
        ASSERT_FALSE(player->historicalData.empty());
        const auto& made = player->historicalData.front().production;
        EXPECT_EQ(made.empty(), c.forage == 0);
    }
}

TEST_F(SupplyCycle, HuntingOnlyAwayFromTownsAndAnEggOfNothingDoesNothing) {
    // H = 10, S = 0: game budget 1.25; one catch (s 0.1 picks the first row), r1 = 1, r2 = 0.5.
    // Eggs: budget 0 with no collecting skill, so no egg draws are taken.
    const double game = std::min(std::sqrt(0.05 * 10 * 0.25), 3 / Item(45, 1).weightPerUnit() * 0.25) * 0.5;
    struct Case {
        bool overTown;
        double catch45;
    };
    for (const Case& c : {Case{false, game}, Case{true, 0}}) {
        player->Cargo.clear();
        fix(*player, 0, 0, 10);
        player->moving = false;
        player->zonePreyDevastation = 0;
        player->overTown = c.overTown ? 0 : Caravan::NaN;
        rt::Random::injectDraws({0.5, 0.99, 0.1, 0.9999999, 0.5});
        map->supplyCycle(*player);
        rt::Random::clearInjectedDraws();
        EXPECT_NEAR(stock(*player, 45), c.catch45, 1e-6);
        EXPECT_NEAR(player->zonePreyDevastation, c.catch45 / 2, 1e-6);
    }
    // Eggs with H = 4, S = 100: game budget 0.5 (the draw 0.9 ends it), egg budget 0.05 gives
    // one find whose yield rounds to 0 with r2 = 0.
    player->Cargo.clear();
    fix(*player, 0, 100, 4);
    player->overTown = Caravan::NaN;
    player->zonePreyDevastation = 0;
    rt::Random::injectDraws({0.9, 0.001, 0.99, 0.1, 0.5, 0.0});
    map->supplyCycle(*player);
    rt::Random::clearInjectedDraws();
    EXPECT_EQ(stock(*player, 72) + stock(*player, 74), 0);
    EXPECT_EQ(player->zonePreyDevastation, 0);
}

TEST_F(SupplyCycle, HistoryPointsAreStampedAndQuestCaravansKeepThree) {
    auto quest = std::make_shared<Caravan>(1, nullptr, &game);
    quest->specialPurpose = 20;
    quest->hunt = false;
    fix(*quest, 0);
    game.Caravans.push_back(quest);
    for (int i = 0; i < 5; ++i) {
        quest->cycleCounter = 360;
        map->supplyCycle(*quest);
        game.Time += 21600;
    }
    ASSERT_EQ(quest->historicalData.size(), 3u);
    EXPECT_EQ(quest->historicalData.front().time, game.Time - 21600);
    // Two cycles due: the point is dated when the first fell due.
    player->cycleCounter = 720;
    fix(*player, 0);
    player->hunt = false;
    map->supplyCycle(*player);
    EXPECT_EQ(player->historicalData.front().time, game.Time - 21600);
}

TEST_F(SupplyCycle, ClockRunsOneCycleAFrameAndADamagedOneRestarts) {
    struct Case {
        double saved;
        double after; // one frame at speed 3 adds 12
        std::size_t points;
    };
    const Case cases[] = {
        {0, 12, 0},
        {350, 2, 1},
        {Caravan::NaN, 12, 0},
        {Caravan::infinity, 12, 0},
        {-5, 12, 0},
        {1070, 2, 1}, // past two cycles: only the remainder 350 is kept
        {1e9, std::fmod(1e9, 360) + 12, 0},
    };
    addPerson(*player); // an empty caravan would fall inactive
    for (const Case& c : cases) {
        player->historicalData.clear();
        fix(*player, 0);
        player->hunt = false;
        player->cycleCounter = c.saved;
        ASSERT_TRUE(map->caravanPass(*player));
        EXPECT_NEAR(player->cycleCounter, c.after, 1e-6) << c.saved;
        EXPECT_EQ(player->historicalData.size(), c.points) << c.saved;
    }
    // A paused game never reaches a cycle.
    game.gameSpeed = 0;
    player->cycleCounter = 359;
    for (int i = 0; i < 1000; ++i) map->caravanPass(*player);
    EXPECT_EQ(player->cycleCounter, 359);
}

// --- a quest caravan above its load ---------------------------------------------------------

class Dumping : public UpkeepTest {
protected:
    std::shared_ptr<Caravan> quest = std::make_shared<Caravan>(1, nullptr, &game);

    void SetUp() override {
        UpkeepTest::SetUp();
        quest->specialPurpose = 20;
        quest->Cargo.clear();
        quest->People.clear();
        quest->Transport.clear();
        fix(*quest, 0);
        game.Caravans.push_back(quest);
    }
    // The cache holds the load as it is now and a limit that far below it.
    void load(double overweight) {
        quest->staticMode = false;
        const double total = quest->totalCargo();
        fix(*quest, 0);
        quest->staticModeTotalCargo = total;
        quest->staticModeMaxCargo = total - overweight;
    }
};

TEST_F(Dumping, ExactlyOneKilogramOverThrowsNothing) {
    quest->addCargo(45, 10); // meat
    load(1);
    map->overweightDumping(*quest);
    EXPECT_EQ(stock(*quest, 45), 10);
}

TEST_F(Dumping, AmmunitionInUseAndACarsFuelComeLast) {
    const int ammo = 29;
    const int cloth = 114;
    ASSERT_EQ(Item(ammo, 1).category(), 3);
    quest->addCargo(ammo, 20, true);
    quest->addCargo(cloth, 20);
    quest->addCargo(64, 20, false, true);
    quest->addTransport(13); // a car
    const double one = Item(cloth, 1).weightPerUnit();
    load(1 + one * 0.5);
    map->overweightDumping(*quest);
    // The cloth alone covers it, in one pass.
    EXPECT_EQ(stock(*quest, ammo), 20);
    EXPECT_EQ(stock(*quest, 64), 20);
    EXPECT_EQ(stock(*quest, cloth), 14); // 1.1 kg over: six units of 0.2 kg
}

// Ten days of the crew's water are held back: only the water beyond them counts as free to
// go, so spare cloth goes before water that is close to the reserve.
TEST_F(Dumping, TenDaysOfWaterAreKeptBackBeforeOtherCargo) {
    const int water = 1, cloth = 114, barrel = 170;
    for (int i = 0; i < 3; ++i) addPerson(*quest);
    const double need = quest->totalWaterConsumption(); // a day's
    ASSERT_GT(need, 0);
    const double litre = Item(water, 1).weightPerUnit(), bolt = Item(cloth, 1).weightPerUnit();
    // Spare cloth weighing five days' water: freer than a litre, less free than ten days.
    const double clothHeld = std::ceil(5 * need * litre / bolt);
    const struct {
        const char* what;
        double spare; // litres beyond ten days' need
        bool waterGoes;
    } cases[] = {
        {"a litre to spare", 1, false},
        {"another ten days to spare", 10 * need, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quest->Cargo.clear();
        quest->liquidsContainers.clear();
        quest->addCargo(barrel, 1); // the water's barrel, full or not, is in use and stays
        quest->addCargo(water, 10 * need + c.spare);
        ASSERT_EQ(stock(*quest, water), 10 * need + c.spare);
        quest->addCargo(cloth, clothHeld);
        load(2);
        map->overweightDumping(*quest);
        EXPECT_EQ(stock(*quest, water) < 10 * need + c.spare, c.waterGoes);
        EXPECT_EQ(stock(*quest, cloth) < clothHeld, !c.waterGoes);
        EXPECT_EQ(stock(*quest, barrel), 1);
    }
}

TEST_F(Dumping, GivesUpAfterOneHundredAndOnePasses) {
    quest->addCargo(114, 500); // thrown one unit a pass: nothing else is free to go
    quest->Cargo.front()->inUse = 500;
    const double one = Item(114, 1).weightPerUnit();
    load(1000 * one);
    map->overweightDumping(*quest);
    EXPECT_EQ(stock(*quest, 114), 500 - 101);
    EXPECT_EQ(quest->Cargo.front()->inUse, 500 - 101); // the in-use count follows the shortfall
}

TEST_F(Dumping, WeightlessStacksStayOffTheList) {
    quest->addCargo(114, 5);
    quest->Cargo.push_back(std::make_shared<Item>(9999, 3)); // no catalogue row, no weight
    load(100);
    map->overweightDumping(*quest);
    ASSERT_EQ(quest->Cargo.size(), 1u);
    EXPECT_EQ(quest->Cargo.front()->type, 9999);
}

} // namespace
} // namespace q2::testing
