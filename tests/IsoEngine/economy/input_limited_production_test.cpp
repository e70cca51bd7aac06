// Production held back by scarce inputs and by the electricity made in the same place.
#include <random>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "economy_fixture.h"

namespace q2 {
namespace {

using testing::EconomyTest;
using Stock = std::vector<std::shared_ptr<Item>>;

// Feeds hand-made producers and stocks to calculateConsumptionProduction() and checks what is
// used, what is made and which producers fall short. A producer's deficit is the share of its work
// it cannot do, from just above 0 to 1, and both its inputs and outputs shrink by it. The later
// tests turn history points into daily rates for towns and caravans, and compare a caravan's
// theoretical rates with its animals and cargo. Food is counted there in kilocalories over the
// whole category.
constexpr int ore = 62, metal = 46, fuel = 64;

// An item that is not listed gives 0, so this cannot tell a missing entry from an empty one.
double amountOf(const std::vector<ItemAmount>& list, int item) {
    for (const auto& e : list)
        if (e.item == item) return e.amount;
    return 0;
}

// The closing 1 is the number of units running.
Producer works(std::vector<ItemAmount> in, std::vector<ItemAmount> out, double draws = 0, double makes = 0) {
    return {std::move(in), std::move(out), draws, makes, 1};
}

TEST(InputLimitedProduction, NoProducersGiveEmptyLists) {
    const auto r = GameData::calculateConsumptionProduction({}, {});
    EXPECT_TRUE(r.consumption.empty() && r.production.empty() && r.deficit.empty());
}

TEST(InputLimitedProduction, ScarceInputIsSharedInProportionToDemand) {
    const Stock stock{std::make_shared<Item>(ore, 5)};
    // Half a period asks for 10 * 0.5 from each of two works, 10 in all, and the stock holds 5, so
    // each gets half. Metal is then (2 + 4) * 0.5 for the period * 0.5 for the shortage = 1.5.
    const auto r = GameData::calculateConsumptionProduction(
        {works({{ore, 10}}, {{metal, 2}}), works({{ore, 10}}, {{metal, 4}}), works({}, {{fuel, 3}})}, stock, 0.5);
    ASSERT_EQ(r.deficit.size(), 2u) << "the works without inputs runs in full";
    for (std::size_t i = 0; i < 2; ++i) {
        // The producer is given by its position in the list passed in; those running in full have
        // no entry.
        EXPECT_EQ(r.deficit[i].producer, i);
        EXPECT_DOUBLE_EQ(r.deficit[i].deficit, 0.5);
    }
    EXPECT_DOUBLE_EQ(amountOf(r.consumption, ore), 5);
    EXPECT_DOUBLE_EQ(amountOf(r.production, metal), (2 + 4) * 0.5 * 0.5);
    EXPECT_DOUBLE_EQ(amountOf(r.production, fuel), 1.5);
}

TEST(InputLimitedProduction, AMissingInputStopsItsUsersAndTheirOtherInputs) {
    const Stock stock{std::make_shared<Item>(fuel, 100)};
    const auto r = GameData::calculateConsumptionProduction({works({{ore, 1}, {fuel, 1}}, {{metal, 1}})}, stock);
    ASSERT_EQ(r.deficit.size(), 1u);
    EXPECT_EQ(r.deficit[0].deficit, 1);
    // The plentiful fuel stays untouched too, since works stopped by one input must not use up the
    // others.
    EXPECT_TRUE(r.consumption.empty() && r.production.empty());
}

TEST(InputLimitedProduction, ElectricityCoversOnlyTheShareOfThePeriodItsGeneratorsRun) {
    struct Case {
        const char* name;
        double fuelHeld; // the half-rate generator burns 10 a day
        double expectedRate;
    };
    // The two users draw 70 + 30 = 100. With 5 fuel the second generator runs half the period: 60
    // + 50 covers the draw in that half, and 60 alone does not in the other. Comparing the average
    // supply, 60 + 25 = 85, with the draw would wrongly give 0.85. With 60 alone even the user of
    // 30 stands still, as the power is not shared out.
    for (const Case k : {Case{"60 at full and 50 at half rate cover half", 5, 0.5},
                         Case{"both at full rate cover all", 10, 1}, Case{"60 alone falls short", 0, 0}}) {
        SCOPED_TRACE(k.name);
        Stock stock;
        // With no fuel held the stack is left out, so this case also covers an input absent from
        // the stock.
        if (k.fuelHeld > 0) stock.push_back(std::make_shared<Item>(fuel, k.fuelHeld));
        const auto r =
            GameData::calculateConsumptionProduction({works({}, {}, 0, 60), works({{fuel, 10}}, {}, 0, 50),
                                                      works({}, {{metal, 10}}, 70), works({}, {{ore, 10}}, 30)},
                                                     stock);
        EXPECT_DOUBLE_EQ(amountOf(r.production, metal), 10 * k.expectedRate);
        EXPECT_DOUBLE_EQ(amountOf(r.production, ore), 10 * k.expectedRate);
    }
}

TEST(InputLimitedProduction, DevicesWithoutAGeneratorRunNot) {
    const auto r = GameData::calculateConsumptionProduction({works({}, {{metal, 1}}, 5), works({}, {}, 5)}, {});
    ASSERT_EQ(r.deficit.size(), 2u);
    EXPECT_EQ(r.deficit[0].deficit, 1);
    // A device that makes nothing is still listed as short.
    EXPECT_EQ(r.deficit[1].deficit, 1);
    EXPECT_TRUE(r.production.empty());
}

TEST(InputLimitedProduction, CargoDeviceCountsItsUnitsRunning) {
    // This test does not use the economy fixture, so it loads the catalogue that holds the
    // generator's row itself.
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    Item generator(81, 3); // burns 7.2 of fuel per unit a day
    generator.inUse = 2;
    const Stock stock{std::make_shared<Item>(fuel, 100)};
    auto r = GameData::calculateConsumptionProduction({Producer::of(generator)}, stock, 0.25);
    // Three are carried but two run: 7.2 * 2 * 0.25 = 3.6.
    EXPECT_DOUBLE_EQ(amountOf(r.consumption, fuel), 7.2 * 2 * 0.25);
    EXPECT_TRUE(r.deficit.empty());
    generator.inUse = 0;
    r = GameData::calculateConsumptionProduction({Producer::of(generator)}, {});
    EXPECT_TRUE(r.consumption.empty());
    ASSERT_EQ(r.deficit.size(), 1u) << "idle but still short of its input";
    EXPECT_EQ(r.deficit[0].deficit, 1);
}

// A stack driven below 0 elsewhere must not feed anything, nor produce a negative share.
TEST(InputLimitedProduction, ANegativeStockCoversNothing) {
    const Stock stock{std::make_shared<Item>(ore, -4)};
    const auto r = GameData::calculateConsumptionProduction({works({{ore, 2}}, {{metal, 1}})}, stock);
    ASSERT_EQ(r.deficit.size(), 1u);
    EXPECT_EQ(r.deficit[0].deficit, 1);
    EXPECT_TRUE(r.consumption.empty() && r.production.empty());
}

TEST(InputLimitedProduction, NeverConsumesMoreThanTheStockHolds) {
    // The fixed seed repeats the same sequence in every run, so a failing round can be reached
    // again by its number.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    const int items[] = {ore, metal, fuel, 1, 70};
    for (int round = 0; round < 500; ++round) {
        Stock stock;
        // A stack holds less than 20 while one producer may ask for up to 30, so shortages come up
        // often; about three in ten items have no stack at all.
        for (int item : items)
            if (u(rng) < 0.7) stock.push_back(std::make_shared<Item>(item, 20 * u(rng)));
        std::vector<Producer> producers;
        // Gives 1 to 6 producers, as u stays below 1 and the cast rounds down.
        const int count = 1 + static_cast<int>(6 * u(rng));
        for (int i = 0; i < count; ++i) {
            Producer p;
            for (int item : items)
                if (u(rng) < 0.4) p.consumption.push_back({item, 30 * u(rng)});
            if (u(rng) < 0.5) p.production.push_back({items[static_cast<int>(5 * u(rng))], 10 * u(rng)});
            p.electricityConsumption = u(rng) < 0.3 ? 50 * u(rng) : 0;
            p.electricityProduction = u(rng) < 0.3 ? 50 * u(rng) : 0;
            // From 0 to 3, so idle producers are among them.
            p.inUse = static_cast<int>(4 * u(rng));
            producers.push_back(p);
        }
        const double scale = u(rng) < 0.5 ? 0.5 : 0.25;
        const auto r = GameData::calculateConsumptionProduction(producers, stock, scale);
        for (const auto& used : r.consumption) {
            double held = 0;
            for (const auto& s : stock)
                if (s->type == used.item) {
                    // The stock has at most one stack of each item, so the first match is the
                    // whole amount held.
                    held = s->_amount;
                    break;
                }
            // There is no tolerance: even a rounding error above the stock would leave a stack
            // below 0.
            ASSERT_LE(used.amount, held) << "round " << round << " item " << used.item;
        }
        // An entry with a deficit of 0 would be wrong, since producers that lack nothing are not
        // listed.
        for (const auto& d : r.deficit) ASSERT_TRUE(d.deficit > 0 && d.deficit <= 1);
    }
}

class ActualProduction : public EconomyTest {};

TEST_F(ActualProduction, DailyRateFromTheNewestPeriodWithTheCycleAsFallback) {
    auto t = town(0);
    t->historicalData.push_back(HistoryPoint{1000, {{metal, 3}, {ore, 9}}, {}, {}, {}});
    // A single point has no older one to measure its period by, so a town's cycle of 43200 seconds
    // is used: 3 * 2 = 6 a day.
    EXPECT_DOUBLE_EQ(game.getActualItemProduction(*t, metal), 3 * 86400.0 / 43200) << "a single point";
    t->historicalData.push_back(HistoryPoint{1000 - 21600, {{metal, 50}}, {}, {}, {}});
    // The newest point stands first and its period runs back to the second: 21600 seconds make 3 *
    // 4 = 12 a day. The 50 of the older point belong to an earlier period and do not count.
    EXPECT_DOUBLE_EQ(game.getActualItemProduction(*t, metal), 3 * 86400.0 / 21600);
    // Equal times would mean dividing by 0, so the cycle is used again.
    t->historicalData[1].time = 1000;
    EXPECT_DOUBLE_EQ(game.getActualItemProduction(*t, metal), 3 * 86400.0 / 43200) << "an empty period";
}

TEST_F(ActualProduction, FoodOfTheSameCategoryCountsInKilocalories) {
    auto t = town(0);
    t->historicalData.push_back(HistoryPoint{0, {{70, 2}, {66, 1}, {metal, 5}}, {}, {}, {}});
    // Asking for one food counts the others of its category as well: 2 * 810 + 3400 = 5020, twice
    // a day. The metal is left out.
    EXPECT_DOUBLE_EQ(game.getActualItemProduction(*t, 70), (2 * 810 + 3400) * 2.0);
}

// A milking she-goat, a water maker run by two of its three units, a fuelled generator carried
// twice and a sack of food.
class CaravanProduction : public EconomyTest {
protected:
    static constexpr int goat = 4, dung = 87, milk = 86, groats = 84, waterMaker = 198, generator = 81, fuel = 64,
                         forage = 62, water = 1;
    // Kilocalories in one unit of each food.
    static constexpr double milkKcal = 1080, groatsKcal = 690;
    Caravan c{0, nullptr, &game};

    // Sets the animal's state by hand, healthy and at its ideal weight, so that the rates expected
    // below stay fixed.
    void SetUp() override {
        auto animal = std::make_shared<TransportUnit>(goat);
        animal->gender = 2;
        animal->age = 300; // grown
        animal->maxAge = 3000;
        animal->remainingLactation = 10; // milks twice the row's amount
        animal->pregnant = false;
        animal->weight = animal->_idealWeight = animal->row().weight;
        animal->hunger = animal->thirst = 0;
        c.Transport = {animal};
        auto maker = std::make_shared<Item>(waterMaker, 3);
        maker->inUse = 2;
        c.Cargo = {maker, std::make_shared<Item>(generator, 2), std::make_shared<Item>(groats, 10)};
    }
};

TEST_F(CaravanProduction, UnitsAndCargoRatesCountOnceWithFoodInKilocalories) {
    // Items of the food category share one figure, so asking for groats gives the milk's 4 * 1080
    // = 4320 although nothing makes groats. NAN marks a consumption to be taken from the caravan
    // itself. Two generators are carried, yet the fuel is the 7.2 of one.
    const struct {
        int item;
        double production, consumption;
    } cases[] = {
        {water, 12, 5}, // the maker's catalogue rate, whatever its amount or units running
        {dung, 0.5, 0}, {milk, 4 * milkKcal, NAN}, {groats, 4 * milkKcal, NAN}, // the milk is food too
        {fuel, 0, 7.2}, {forage, 0, 2.5},          {waterMaker, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.item);
        EXPECT_DOUBLE_EQ(game.getTheoricalItemProductionOrConsumption(c, k.item, true), k.production);
        // NaN is equal to nothing, not even itself, so it has to be found with isnan.
        const double consumption = std::isnan(k.consumption) ? c.totalFoodConsumption() : k.consumption;
        EXPECT_DOUBLE_EQ(game.getTheoricalItemProductionOrConsumption(c, k.item, false), consumption);
    }
}

TEST_F(CaravanProduction, ActualProductionIsTheNewestPeriodsDailyRateWithTheCaravanCycleAsFallback) {
    // Without history the theoretical rate is returned.
    EXPECT_DOUBLE_EQ(game.getActualItemProduction(c, groats), 4 * milkKcal) << "no point yet";
    c.historicalData.push_back(HistoryPoint{50000, {{milk, 1}, {groats, 2}, {dung, 7}}, {}, {}, {}});
    const double made = milkKcal + 2 * groatsKcal;
    // The milk and groats of the point make 1080 + 2 * 690 = 2460, and a caravan's cycle of 21600
    // seconds fits four times into a day, giving 9840.
    EXPECT_DOUBLE_EQ(game.getActualItemProduction(c, groats), made * 86400 / 21600) << "a single point";
    c.historicalData.push_back(HistoryPoint{50000 - 10800, {{groats, 40}}, {}, {}, {}});
    // The older point lies 10800 seconds back, an eighth of a day.
    EXPECT_DOUBLE_EQ(game.getActualItemProduction(c, groats), made * 8);
    // Dung is not food, so it is counted in units and not in kilocalories.
    EXPECT_DOUBLE_EQ(game.getActualItemProduction(c, dung), 7 * 8.0);
    c.historicalData[1].time = 50000;
    EXPECT_DOUBLE_EQ(game.getActualItemProduction(c, groats), made * 86400 / 21600) << "an empty period";
}

} // namespace
} // namespace q2
