/*
 * Checks what a caravan uses up and makes in a day: food portions, water, medicine, electricity,
 * fuel and milk. The tests fill Cargo, People, groupSettings or Transport by hand, then read the
 * result back either as portions per food, as a total per group, or as the daily lists of
 * getConsumptionProduction. The volunteer and the mercenary need 4500 kcal together, and many
 * expected amounts are that figure split by food share and divided by the calories of a kilogram.
 * Changes to cargo or settings take effect at the next call, so a test can walk one caravan
 * through several states.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "caravan_fixtures.h"

namespace q2 {
namespace {

using namespace q2::testing;

class CaravanNeeds : public CaravanTest {
protected:
    // A volunteer needing 2500 kcal and a mercenary needing 2000, with default rations.
    void SetUp() override {
        CaravanTest::SetUp();
        caravan = std::make_unique<Caravan>(5); // after the fixture foods, so they are on its menu
        volunteer = person(1, 2500);
        mercenary = person(2, 2000);
        caravan->addPerson(volunteer);
        caravan->addPerson(mercenary);
    }
    std::unique_ptr<Caravan> caravan;
    // The caravan counts these same objects, so setHP or setWeight on them changes its totals
    // without adding the person again.
    std::shared_ptr<Character> volunteer, mercenary;
};

// Compares row by row, so the order of the foods matters too. A size mismatch leaves this helper
// at once, since the loop would otherwise index past the shorter list, but the calling test goes
// on with its next check.
void expectPortions(const std::vector<FoodstuffPortion>& got, const std::vector<FoodstuffPortion>& want,
                    const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].item, want[i].item) << what;
        EXPECT_EQ(got[i].itemType, want[i].itemType) << what;
        EXPECT_NEAR(got[i].amount, want[i].amount, 1e-6) << what << ", food " << got[i].item;
    }
}

TEST_F(CaravanNeeds, FoodIsSharedByShareAndShortagesPassToTheOthers) {
    struct Case {
        const char* what;
        double stockA, stockB;
        std::vector<FoodstuffPortion> portions;
    };
    // With equal shares each food should supply 2250 kcal. In the second case 0.2 kg of mealA
    // gives only 728, so mealB must supply 4500 - 728 = 3772 kcal, which is 1.17875 kg. In the
    // third the stock holds 1092 + 1280 = 2372 kcal, below the need, so both foods run out.
    const Case cases[] = {
        {"plenty of both: 2250 kcal of each", 10, 10, {{mealA, 2250 / 3640.0, mealA}, {mealB, 2250 / 3200.0, mealB}}},
        {"0.2 kg of the first is eaten up, the second makes up 1522 kcal",
         0.2,
         10,
         {{mealA, 0.2, mealA}, {mealB, 1.17875, mealB}}},
        {"less than the need: everything is eaten, unrounded", 0.3, 0.4, {{mealA, 0.3, mealA}, {mealB, 0.4, mealB}}},
        {"only the second carried: it covers the whole need", 0, 10, {{mealB, 4500 / 3200.0, mealB}}},
        {"nothing carried: nothing eaten", 0, 0, {}},
    };
    for (const Case& c : cases) {
        // One caravan serves all the cases, so leftovers of the previous one must go first. Adding
        // an amount of 0 must not produce a portion row, as the last two cases show.
        caravan->Cargo.clear();
        caravan->addCargo(mealA, c.stockA);
        caravan->addCargo(mealB, c.stockB);
        expectPortions(caravan->getConsumedFoodstuffs(), c.portions, c.what);
    }
}

TEST_F(CaravanNeeds, PortionsOfOnePersonOneCategoryAndAShareOfTheDay) {
    caravan->addCargo(mealA, 10);
    caravan->addCargo(mealB, 10);
    // The mercenary's 2000 kcal split evenly gives 1000 from each food.
    expectPortions(caravan->getConsumedFoodstuffs(*mercenary),
                   {{mealA, 1000 / 3640.0, mealA}, {mealB, 1000 / 3200.0, mealB}}, "the mercenary");
    // The second argument scales the day: 2500 / 2 = 1250 kcal of each food, and a quarter of that
    // is 312.5.
    expectPortions(caravan->getConsumedFoodstuffs(1, 0.25),
                   {{mealA, 1250 / 3640.0 / 4, mealA}, {mealB, 1250 / 3200.0 / 4, mealB}},
                   "a quarter day of category 1");
    // Foods that are carried and on the menu keep their rows at amount 0 when nobody eats, whereas
    // a food that is not carried or has a share of 0 gets no row.
    expectPortions(caravan->getConsumedFoodstuffs(4), {{mealA, 0, mealA}, {mealB, 0, mealB}}, "a category with nobody");

    // Only group 1 is edited, yet the expected 4500 kcal includes the mercenary: by default group
    // 2 follows group 1.
    caravan->groupSettings[1].foodstuffs[mealA] = 0; // off the menu
    expectPortions(caravan->getConsumedFoodstuffs(), {{mealB, 4500 / 3200.0, mealB}}, "a share of 0");
    // Shares are relative weights, not percentages: 2500 * 30 / 40 = 1875 kcal from mealA and 2500
    // * 10 / 40 = 625 from mealB.
    caravan->groupSettings[1].foodstuffs[mealA] = 30; // three times the other
    expectPortions(caravan->getConsumedFoodstuffs(*volunteer),
                   {{mealA, 1875 / 3640.0, mealA}, {mealB, 625 / 3200.0, mealB}}, "shares of 30 and 10");
    caravan->groupSettings[1].foodRations = 0;
    expectPortions(caravan->getConsumedFoodstuffs(), {{mealA, 0, mealA}, {mealB, 0, mealB}}, "rations of 0");
}

TEST_F(CaravanNeeds, FoodCountedInPiecesIsRoundedHalvesUp) {
    caravan->addCargo(loaf, 10); // 500 kcal a piece
    struct Case {
        double dayShare, pieces;
    };
    // The volunteer eats 2500 kcal a day: 300 kcal is 0.6 pieces, 200 kcal 0.4.
    for (const Case c : {Case{0.12, 1}, Case{0.08, 0}, Case{0.5, 3}}) {
        // Half a day is 1250 kcal or 2.5 pieces, and the half goes up to 3. The 0.4 pieces round
        // down to 0, but the row must stay, which is why the size is asserted to be 1 in each
        // case.
        const auto portions = caravan->getConsumedFoodstuffs(*volunteer, c.dayShare);
        ASSERT_EQ(portions.size(), 1u);
        EXPECT_EQ(portions[0].amount, c.pieces) << c.dayShare;
    }
}

// The prisoner's own record is filled with values that differ from group 2's in rations, medicine
// and menu, so reading the wrong record would show in each check.
TEST_F(CaravanNeeds, AGroupFollowingAnotherUsesItsSettings) {
    caravan->addCargo(mealA, 10);
    caravan->addCargo(mealB, 10);
    auto prisoner = person(3, 1000);
    caravan->addPerson(prisoner);
    GroupSettings& two = caravan->groupSettings[2];
    two.sameAsAnother = false;
    two.foodRations = 50;
    two.waterRations = 200;
    two.medicineUse = {4, 4, 4, 4, 4};
    two.foodstuffs = {{mealB, 10}};
    caravan->groupSettings[3] = GroupSettings{true, 2, 100, 100, {0, 0, 0, 0, 0}, {{mealA, 10}}};
    EXPECT_EQ(caravan->getSettingsGroup(3), 2);
    // Half rations of 1000 kcal leave 500, all from mealB because mealA is missing from group 2's
    // menu though it is in cargo.
    expectPortions(caravan->getConsumedFoodstuffs(*prisoner), {{mealB, 500 / 3200.0, mealB}}, "the prisoner");
    EXPECT_NEAR(caravan->totalFoodConsumption(3), 500, 1e-9);
    EXPECT_NEAR(caravan->totalWaterConsumption(3), prisoner->waterConsumption() * 2, 1e-9);
    prisoner->setHP(prisoner->maxHP()); // unhurt, yet group 2 doses even the unhurt at level 4
    EXPECT_EQ(caravan->totalMedicineConsumption(3), 50);
    // The volunteer stays on full rations: 2500 + 500. The total over everybody below adds the
    // mercenary, whose 2000 kcal are halved as well.
    EXPECT_NEAR(caravan->totalFoodConsumption(std::vector<int>{1, 3}), 3000, 1e-9);
    EXPECT_NEAR(caravan->totalFoodConsumption(), 2500 + 1000 + 500, 1e-9);
    // Asked for as 3, 1 but returned with the volunteer first: the result does not follow the
    // order of the categories in the argument.
    EXPECT_EQ(caravan->getPeopleByGroup(std::vector<int>{3, 1}),
              (std::vector<std::shared_ptr<Character>>{volunteer, prisoner}));
}

// Food and water rations of two independent groups, each ration on its own: the daily list
// and the totals scale every person's need by their own group's ration.
TEST_F(CaravanNeeds, RationsScaleEachGroupsFoodAndWater) {
    volunteer->setWeight(100); // drinks 3.5 L a day
    mercenary->setWeight(60); // 2.1 L
    // Without this group 2 would go on following group 1 and its own rations would be ignored.
    caravan->groupSettings[2].sameAsAnother = false;
    struct Case {
        double volunteerFood, volunteerWater, mercenaryFood, mercenaryWater;
        double kcal, litres, mercenaryLitres;
    };
    // For example, 150 and 200 percent water give 3.5 * 1.5 + 2.1 * 2 = 5.25 + 4.2 = 9.45 L, while
    // food stays at 4500 kcal.
    const Case cases[] = {
        {100, 100, 100, 100, 4500, 5.6, 2.1},
        {100, 50, 100, 100, 4500, 3.85, 2.1},
        {50, 100, 100, 100, 3250, 5.6, 2.1},
        {100, 100, 100, 0, 4500, 3.5, 0},
        {100, 100, 0, 100, 2500, 5.6, 2.1},
        {100, 150, 100, 200, 4500, 9.45, 4.2},
        {0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        caravan->groupSettings[1].foodRations = c.volunteerFood;
        caravan->groupSettings[1].waterRations = c.volunteerWater;
        caravan->groupSettings[2].foodRations = c.mercenaryFood;
        caravan->groupSettings[2].waterRations = c.mercenaryWater;
        // No food is in cargo, so foodConsumption reports the need in kcal and not what can be
        // eaten. Water is the first row of the list, item 1.
        const CaravanConsProd daily = caravan->getConsumptionProduction();
        ASSERT_EQ(daily.consumption.size(), 2u);
        EXPECT_EQ(daily.consumption[0].item, 1);
        EXPECT_NEAR(daily.consumption[0].amount, c.litres, 1e-9) << c.volunteerWater << "/" << c.mercenaryWater;
        EXPECT_NEAR(daily.foodConsumption, c.kcal, 1e-9) << c.volunteerFood << "/" << c.mercenaryFood;
        EXPECT_NEAR(caravan->totalWaterConsumption(), c.litres, 1e-9) << c.volunteerWater << "/" << c.mercenaryWater;
        EXPECT_NEAR(caravan->totalWaterConsumption(2), c.mercenaryLitres, 1e-9) << c.mercenaryWater;
        EXPECT_NEAR(caravan->totalFoodConsumption(), c.kcal, 1e-9) << c.volunteerFood << "/" << c.mercenaryFood;
    }
}

TEST_F(CaravanNeeds, MedicineByWoundLevel) {
    struct Case {
        double healthShare;
        int wounded;
        double grams;
    };
    // The wound level is asserted before the dose, so a shift in the health thresholds is not
    // mistaken for a wrong dose. Asking for category 1 keeps the mercenary out of the total. At
    // 0.9 of full health the level is already 1, but the default settings give nothing until level
    // 2.
    for (const Case c : {Case{1, 0, 0}, Case{0.9, 1, 0}, Case{0.6, 2, 5}, Case{0.3, 3, 10}, Case{0.05, 4, 20}}) {
        volunteer->setHP(volunteer->maxHP() * c.healthShare);
        ASSERT_EQ(volunteer->wounded(), c.wounded) << c.healthShare;
        EXPECT_EQ(caravan->totalMedicineConsumption(1), c.grams) << c.healthShare;
    }
}

TEST_F(CaravanNeeds, AnElectricityOverloadStopsEveryConsumer) {
    caravan->addCargo(generator, 1);
    caravan->addCargo(lathe, 1);
    // inUse has not been set here, yet the devices count as running.
    CaravanConsProd within = caravan->getConsumptionProduction();
    EXPECT_EQ(within.electricityProduction, 1000);
    EXPECT_EQ(within.electricityConsumption, 550);
    EXPECT_EQ(within.production, (std::vector<ItemAmount>{{part, 1}}));

    // Two lathes want 2 * 550 = 1100 against 1000. The demand is still reported in full while the
    // production list is empty, so a caller can see how large the overload is.
    caravan->addCargo(lathe, 1);
    CaravanConsProd over = caravan->getConsumptionProduction();
    EXPECT_EQ(over.electricityConsumption, 1100);
    EXPECT_TRUE(over.production.empty());
    // Passing true asks for the electricity figures alone: even the water row is absent from the
    // consumption list.
    CaravanConsProd power = caravan->getConsumptionProduction(true);
    EXPECT_EQ(power.electricityProduction, 1000);
    EXPECT_EQ(power.electricityConsumption, 1100);
    EXPECT_TRUE(power.consumption.empty());

    // A device without its input is left out, its electricity included.
    caravan->findCargo(lathe)->inUse = 1;
    // The press has no bale, so the demand stays at the lathe's 550 instead of rising to 650.
    caravan->addCargo(press, 1);
    CaravanConsProd starved = caravan->getConsumptionProduction();
    EXPECT_EQ(starved.electricityConsumption, 550);
    EXPECT_EQ(starved.production, (std::vector<ItemAmount>{{part, 1}}));
    // With bales the press runs: 550 + 100 = 650. Both devices make the same part, and their
    // output is merged into one row of 2. One bale of the three is used a day, and its row comes
    // before the water.
    caravan->addCargo(bale, 3);
    CaravanConsProd fed = caravan->getConsumptionProduction();
    EXPECT_EQ(fed.electricityConsumption, 650);
    EXPECT_EQ(fed.production, (std::vector<ItemAmount>{{part, 2}}));
    EXPECT_EQ(fed.consumption[0], (ItemAmount{bale, 1}));

    caravan->findCargo(generator)->inUse = 0; // idle: 650 against nothing
    EXPECT_TRUE(caravan->getConsumptionProduction().production.empty());
}

TEST_F(CaravanNeeds, PeopleAnimalsAndVehiclesAddToTheDailyLists) {
    Caravan empty(5);
    const CaravanConsProd nothing = empty.getConsumptionProduction();
    // Even a caravan with nobody in it lists items 1 and 63, at amount 0, so the rows can be
    // relied on to exist.
    EXPECT_EQ(nothing.consumption, (std::vector<ItemAmount>{{1, 0}, {63, 0}}));
    EXPECT_EQ(nothing.foodConsumption, 0);

    const CaravanConsProd people = caravan->getConsumptionProduction();
    EXPECT_NEAR(people.foodConsumption, 4500, 1e-9);
    ASSERT_EQ(people.consumption.size(), 2u);
    EXPECT_NEAR(people.consumption[0].amount, volunteer->waterConsumption() + mercenary->waterConsumption(), 1e-9);

    auto hauler = std::make_shared<TransportUnit>(13);
    auto truck = std::make_shared<TransportUnit>(15);
    auto buggy = std::make_shared<TransportUnit>(3);
    // Setting passengerIn is enough here, without entering the truck in the hauler's Passengers:
    // the fuel count goes by the carried unit's own pointer.
    truck->passengerIn = hauler.get(); // carried: burns nothing
    caravan->Transport = {hauler, truck, buggy};
    EXPECT_EQ(caravan->getConsumptionProduction().fuelPer100Km, 43 + 7);
}

TEST_F(CaravanNeeds, ASucklingDrinksFromItsMotherUnlessTheCaravanMilks) {
    auto mother = std::make_shared<TransportUnit>(1);
    mother->gender = 2;
    mother->age = 1000;
    mother->maxAge = 10000;
    mother->_idealWeight = mother->weight = 160;
    mother->remainingLactation = 0; // 1 L of milk a day
    auto foal = std::make_shared<TransportUnit>(1);
    foal->age = 30;
    foal->maxAge = 10000;
    foal->_idealWeight = 160;
    foal->weight = 16;
    // A raw pointer that does not keep the mother alive; the local shared_ptr does so until the
    // end of the test.
    foal->mother = mother.get();
    Caravan herd(5);
    herd.Transport = {mother, foal};
    const double drinks = foal->milkConsumption();
    // Were this 0, the comparisons below could pass without any milk being drunk.
    ASSERT_GT(drinks, 0);

    // Milk that goes straight from mother to foal is booked on neither side: no row of item 77 and
    // no calories.
    herd.milk = false;
    CaravanConsProd suckled = herd.getConsumptionProduction();
    for (const auto& row : suckled.consumption) EXPECT_NE(row.item, 77);
    for (const auto& row : suckled.production) EXPECT_NE(row.item, 77);
    EXPECT_EQ(suckled.foodConsumption, 0);

    // Now the mother's litre counts as produced and the foal's share as consumed, at 440 kcal a
    // litre. The rows are compared exactly, so the amount must be the very value milkConsumption()
    // returned.
    herd.milk = true;
    CaravanConsProd milked = herd.getConsumptionProduction();
    EXPECT_NE(std::find(milked.consumption.begin(), milked.consumption.end(), ItemAmount{77, drinks}),
              milked.consumption.end());
    EXPECT_NE(std::find(milked.production.begin(), milked.production.end(), ItemAmount{77, 1}),
              milked.production.end());
    EXPECT_NEAR(milked.foodConsumption, 440 * drinks, 1e-9);
    EXPECT_NEAR(milked.foodProduction, 440, 1e-9);
    EXPECT_NEAR(milked.waterInFood, 0.89, 1e-9);

    // A mother in another caravan does not feed it.
    herd.milk = false;
    // The foal's mother pointer is still set and valid; what counts is that she is no longer in
    // the same Transport list.
    herd.Transport = {foal};
    CaravanConsProd orphan = herd.getConsumptionProduction();
    EXPECT_NE(std::find(orphan.consumption.begin(), orphan.consumption.end(), ItemAmount{77, drinks}),
              orphan.consumption.end());
}

} // namespace
} // namespace q2
