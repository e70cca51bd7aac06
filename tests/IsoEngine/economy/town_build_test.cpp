// Building a town from its preset: places, works, the market, the treasury and people for hire.
#include <cmath>

#include "Data/Categories.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "economy_fixture.h"

namespace q2 {
namespace {

using testing::EconomyTest;

// Builds towns from the loaded preset tables and from small presets written in the tests, then
// checks what the Town constructor made of them. Workforce, market stock, treasury, places and
// people for hire are settled during construction, so a test fills its preset first and reads the
// finished town afterwards. Results that vary are checked against bounds, derived ones against
// exact numbers. The last two tests go past construction: one abolishes slavery in a finished
// town, the other writes a town to a saved record and reads it into another.
class TownBuild : public EconomyTest {};

// Gives the amount of the first stack of that type, or -1 when there is none. A negative result
// therefore means the item is absent, while 0 means it is listed but empty, and the tests rely on
// that difference.
double amountOf(const std::vector<std::shared_ptr<Item>>& stock, int type) {
    for (const auto& i : stock)
        if (i->type == type) return i->_amount;
    return -1;
}

// Runs the same invariants over every loaded town, so the expected values come from each preset or
// from the finished town rather than from fixed numbers.
TEST_F(TownBuild, EveryTownOfTheWorldIsBuiltWhole) {
    ASSERT_TRUE(Presets::load(Presets::defaultDirectory()).empty());
    for (const auto& [n, preset] : Presets::tables().Towns()) {
        SCOPED_TRACE(::testing::Message() << "town " << n);
        const Town t(n, &game);
        EXPECT_EQ(t.type, n);
        EXPECT_TRUE(std::isfinite(t.money) && t.money >= 0);
        EXPECT_GE(t.cycleCounter, 0);
        EXPECT_LT(t.cycleCounter, GameData::townCycleLength);
        EXPECT_GE(t.unemployed, 0);
        EXPECT_EQ(t.industries.size(), preset.industries.size());
        for (const auto& i : t.stock) EXPECT_GE(i->_amount, 0) << "item " << i->type;
        // The loop below indexes the preset's places with the town's index, so unequal sizes must
        // end the test here.
        ASSERT_EQ(t.locations.size(), preset.locations.size());
        for (std::size_t l = 0; l < t.locations.size(); ++l) {
            const auto& place = t.locations[l];
            EXPECT_GE(place.money, 1000) << "place " << l;
            // The preset's slave amount may be fractional. Adding 0.5 and taking the floor rounds
            // it to the nearest whole, and that is only an upper limit on the number present.
            EXPECT_LE(double(place.slaves.size()), std::floor(preset.locations[l].slavesAmount + 0.5));
            for (const auto& i : place.stock) EXPECT_GT(i->_amount, 0) << "place " << l << " item " << i->type;
        }
        // Half the unemployed, rounded, but never fewer than the obligatory people: 34 unemployed
        // give 17, and none with two obligatory people give 2. A preset with noPeopleToHire gets
        // nobody, whatever the other two numbers are.
        const double wanted = preset.noPeopleToHire ? 0
                                                    : std::max(std::floor(t.unemployed / 2 + 0.5),
                                                               double(preset.obligatoryPeople.size()));
        EXPECT_EQ(double(t.people.size()), wanted);
        for (const auto& person : t.people) EXPECT_EQ(person->category, PersonCategory::mercenary);
    }
}

TEST_F(TownBuild, WorksTakeWorkersUnlessTheirSizeIsPlantAndCashGoesToTheTreasury) {
    auto wells = town(100, {{9, 6, true}});
    // 85 of 100 people are available for work, and these works take none of them.
    EXPECT_EQ(wells->unemployed, 85);
    auto fields = town(100, {{3, 6, false}});
    // The same 85 less the six workers that works of size 6 take.
    EXPECT_EQ(fields->unemployed, 79);
    EXPECT_FALSE(fields->industries[0]->forSale);
    // Works of size 60 want far more hands than ten people can give, so the count stops at 0
    // instead of going negative.
    auto crowded = town(10, {{3, 60, true}});
    EXPECT_EQ(crowded->unemployed, 0);

    auto robbers = town(0, {{22, 1000, true}});
    EXPECT_LT(amountOf(robbers->stock, 97), 0) << "cash never enters the market";
    EXPECT_GT(robbers->money, 0);
}

TEST_F(TownBuild, TheMarketHoldsEveryInputAndOutputOfTheWorks) {
    auto t = town(0, {{2, 1, true}});
    // A missing item would give -1, so even an empty stack passes here. Together with the size
    // check below, this shows that the market holds exactly these seven items, one stack each.
    for (int item : {62, 1, 85, 86, 87, 78, 186}) EXPECT_GE(amountOf(t->stock, item), 0) << "item " << item;
    EXPECT_LE(amountOf(t->stock, 62), 56);
    EXPECT_EQ(t->stock.size(), 7u);
}

TEST_F(TownBuild, PlacesGetTheirAssortmentTransportSlavesAndDefaults) {
    TownPreset p;
    p.population = 0;
    p.noPeopleToHire = true;
    TownLocationPreset shop;
    shop.category = 1;
    shop.name = 30300;
    shop.assortment = {{1, 100}, {72, 10}};
    shop.transportAssortment = {{1, 2}};
    shop.slavesAmount = 4;
    TownLocationPreset healer;
    healer.category = 2;
    healer.name = 30301;
    healer.relPrice = 1.5;
    healer.hasSurgeries = true;
    healer.surgeries = {1, 3};
    healer.margin = 0.2;
    TownLocationPreset school;
    school.category = 4;
    school.name = 30302;
    school.visible = false;
    // The order here fixes the indices used below: 0 is the shop, 1 the healer, 2 the school.
    p.locations = {shop, healer, school};
    Town t(1, &game, p);

    const TownLocation& s = t.locations[0];
    EXPECT_EQ(s.assortment, shop.assortment);
    // The stock varies by up to a fifth around the preset's 100, hence 80 to 120.
    EXPECT_GE(amountOf(s.stock, 1), 80);
    EXPECT_LE(amountOf(s.stock, 1), 120);
    const double eggs = amountOf(s.stock, 72);
    EXPECT_EQ(eggs, std::floor(eggs)) << "whole pieces";
    EXPECT_EQ(s.transport.size(), 2u);
    EXPECT_EQ(s.slavesAmount, 4);
    EXPECT_LE(s.slaves.size(), 4u);
    // Adds up what the place's money is measured against: one unit of each assortment item,
    // whatever the stocked amount, plus the full price of each vehicle and slave actually present.
    double worth = 1 + 5; // one unit of each assortment item
    for (const auto& u : s.transport) worth += u->price();
    for (const auto& slave : s.slaves) {
        EXPECT_EQ(slave->category, PersonCategory::slave);
        worth += slave->price();
    }
    // The money is a base between 1000 and 10000 with that worth on top, so both bounds shift by
    // the same sum.
    EXPECT_GE(s.money, 1000 + worth);
    EXPECT_LE(s.money, 10000 + worth);
    // The shop's preset sets none of these four, so they show the defaults: no margin, a relative
    // price of 1, and no surgery or people list at all.
    EXPECT_EQ(s.margin, 0);
    EXPECT_EQ(s.relPrice, 1);
    EXPECT_FALSE(s.surgeries);
    EXPECT_FALSE(s.people);

    EXPECT_EQ(t.locations[1].relPrice, 1.5);
    EXPECT_EQ(t.locations[1].margin, 0.2);
    EXPECT_EQ(t.locations[1].surgeries, (std::vector<int>{1, 3}));
    EXPECT_FALSE(t.locations[2].visible);
    // The school has a people list that is present but empty, unlike the shop, which has none. The
    // check must come before the dereference below.
    ASSERT_TRUE(t.locations[2].people);
    EXPECT_TRUE(t.locations[2].people->empty());
}

TEST_F(TownBuild, PeopleForHireAreHalfTheUnemployedAndTheFixedOnesStay) {
    TownPreset p;
    p.population = 40;
    p.faction = 3;
    p.obligatoryPeople = {R"({"name": "Orsa Velk", "gender": 2, "age": 40})"};
    p.salaryCoefficient = 2;
    Town t(1, &game, p);
    EXPECT_EQ(t.unemployed, 34);
    // Half of 34 is 17, and the obligatory person is counted within that number, not added to it.
    ASSERT_EQ(t.people.size(), 17u);
    EXPECT_EQ(t.people[0]->name, "Orsa Velk");
    // Her record names no faction, so she takes the town's.
    EXPECT_EQ(t.people[0]->faction, 3);
    EXPECT_TRUE(t.people[0]->dontRemoveFromTown);
    // Starts at 1 because the obligatory person holds index 0. The salary bounds are 0.6 and 1.4
    // times the preset's coefficient of 2.
    for (std::size_t i = 1; i < t.people.size(); ++i) {
        EXPECT_FALSE(t.people[i]->dontRemoveFromTown);
        EXPECT_GE(t.people[i]->salaryCoefficient, 1.2);
        EXPECT_LT(t.people[i]->salaryCoefficient, 2.8);
    }

    p.population = 0;
    // The preset still holds the first person, so this makes two. This record names its own
    // faction, which wins over the town's 3.
    p.obligatoryPeople.push_back(R"({"faction": 5})");
    Town few(1, &game, p);
    ASSERT_EQ(few.people.size(), 2u) << "the fixed people come even where nobody is out of work";
    EXPECT_EQ(few.people[1]->faction, 5);
}

TEST_F(TownBuild, AbolishingSlaveryFreesTheSlavesIntoTheTownsPeople) {
    TownPreset p;
    p.population = 0;
    p.noPeopleToHire = true;
    p.allowsSlaves = true;
    TownLocationPreset market;
    market.category = 1;
    market.name = 30300;
    market.slavesAmount = 6;
    p.locations = {market};
    Town t(1, &game, p);
    while (t.locations[0].slaves.size() < 2) t.locations[0].slaves.push_back(std::make_shared<Character>());
    // Must be counted before the call below, which empties the list.
    const std::size_t slaves = t.locations[0].slaves.size();
    t.abolishSlavery();
    EXPECT_FALSE(t.allowsSlaves);
    EXPECT_TRUE(t.locations[0].slaves.empty());
    // The place keeps its configured amount; only the slaves themselves leave.
    EXPECT_EQ(t.locations[0].slavesAmount, 6);
    EXPECT_EQ(t.people.size(), slaves);
    for (const auto& person : t.people) EXPECT_EQ(person->category, PersonCategory::mercenary);
    // The town started with nobody, so the freed slaves are its whole population, and all of them
    // count as unemployed.
    EXPECT_EQ(t.population, double(slaves));
    EXPECT_EQ(t.unemployed, double(slaves));

    // With nobody to free, only the flag changes, and the population and unemployed stay as they
    // were.
    auto free = town(50);
    const double unemployed = free->unemployed;
    free->allowsSlaves = true;
    free->abolishSlavery();
    EXPECT_FALSE(free->allowsSlaves);
    EXPECT_EQ(free->population, 50);
    EXPECT_EQ(free->unemployed, unemployed);
}

TEST_F(TownBuild, SavedFieldsComeBackInTheirOrder) {
    auto t = town(120);
    t->incompleteProduction = {{45, 0.4}};
    t->prices = {{1, 1.2}, {63, 48}};
    t->historicalData.push_back({2509568400, {{45, 5}}, {{1, 20}}, {}, {}, 120, 300});
    t->illegalActions.push_back({2, 12.5, 30});
    t->altName = "Dust Hollow";
    t->setBannedGoods({104, 165});
    t->setSpecialPrices({{104, 2}});
    t->setFaction(4);
    t->discovered = true;
    const rt::Value record = rt::writeSaved(*t, Town::variablesToSave);
    std::vector<std::string> names;
    for (const auto& [key, value] : record.members()) names.emplace_back(key);
    // The count and the two ends pin the saved layout, so adding or removing a saved field changes
    // this number.
    EXPECT_EQ(names.size(), 24u);
    EXPECT_EQ(names.front(), "cycleCounter");
    EXPECT_EQ(names.back(), "_constantPopulation");

    // Built with a different population, so the 120 checked below can only have come from the
    // record.
    auto copy = town(5);
    EXPECT_TRUE(rt::readSaved(*copy, record, Town::variablesToSave).ok());
    EXPECT_EQ(copy->population, 120);
    EXPECT_EQ(copy->money, t->money);
    EXPECT_EQ(copy->incompleteProduction, t->incompleteProduction);
    EXPECT_EQ(copy->prices, t->prices);
    ASSERT_EQ(copy->historicalData.size(), 1u);
    EXPECT_EQ(copy->historicalData[0].GDP, 300);
    ASSERT_EQ(copy->illegalActions.size(), 1u);
    EXPECT_EQ(copy->illegalActions[0].amount, 12.5);
    EXPECT_EQ(copy->altName, "Dust Hollow");
    EXPECT_EQ(copy->name(), "Dust Hollow");
    EXPECT_EQ(copy->bannedGoods(), (std::vector<int>{104, 165}));
    EXPECT_EQ(copy->specialPrices(), (std::map<int, double>{{104, 2}}));
    EXPECT_EQ(copy->faction(), 4);
    // NaN compares unequal even to itself, so an equality check could not show that it is still
    // unset.
    EXPECT_TRUE(std::isnan(copy->GDPperCapita));
    EXPECT_FALSE(copy->_constantPopulation);
    EXPECT_TRUE(copy->discovered);
}

} // namespace
} // namespace q2
