// The town's daily summary: what its works make and use, the household's demand and water.
#include "economy_fixture.h"

namespace q2 {
namespace {

using testing::EconomyTest;

// Checks the summary that getConsumptionProduction returns for towns with chosen works and
// population. Each test builds a town, asks for the summary and reads its two halves:
// productsList, with a balance per item, and categoryProducts, with totals per category such as
// food in kcal. Food made is first matched against what the works use; the matched part is shown
// on the item and the rest goes to the category. The expected numbers follow from the sizes of the
// works, whose output and use grow in proportion.
class TownSummary : public EconomyTest {};

// Returns null when the item is not listed, which several tests expect. The pointer leads into the
// summary's own list, so the summary must be kept in a variable for as long as the result is used.
const ProductBalance* find(const ConsProdSummary& s, int item) {
    for (const auto& b : s.productsList)
        if (b.item == item) return &b;
    return nullptr;
}

// Insect farming (size 2) makes 10 of food 45 (1210 kcal); lizard breeding (size 3) eats 3 of
// it and makes 4.5 of food 71 (1100 kcal) and 6 of food 72 (14 kcal). Nobody lives there, so
// only the works count.
constexpr double insectKcal = 1210, lizardKcal = 1100, eggKcal = 14;

TEST_F(TownSummary, FoodUsedByAnotherWorksShowsAsMadeAndUsedAndOnlyTheSurplusCountsAsKcal) {
    auto t = town(0, {{1, 2, true}, {34, 3, true}});
    const ConsProdSummary s = t->getConsumptionProduction();
    const ProductBalance* insects = find(s, 45);
    ASSERT_NE(insects, nullptr);
    // Only 3 of the 10 made are shown here, as many as the lizards eat. The other 7 appear in the
    // food category below.
    EXPECT_DOUBLE_EQ(insects->production, 3);
    EXPECT_DOUBLE_EQ(insects->consumption, 3);
    EXPECT_EQ(find(s, 71), nullptr) << "food nobody's works use goes to the category only";
    EXPECT_EQ(find(s, 72), nullptr);
    // Stops the test if the category is missing, since at() would throw.
    ASSERT_TRUE(s.categoryProducts.count("food"));
    EXPECT_DOUBLE_EQ(s.categoryProducts.at("food").production, 7 * insectKcal + 4.5 * lizardKcal + 6 * eggKcal);
    EXPECT_EQ(s.categoryProducts.at("food").consumption, 0);
    ASSERT_NE(find(s, 62), nullptr);
    EXPECT_DOUBLE_EQ(find(s, 62)->consumption, 2);
    ASSERT_NE(find(s, 1), nullptr);
    EXPECT_DOUBLE_EQ(find(s, 1)->consumption, 23);
}

TEST_F(TownSummary, LeavingOutAWorksTakesThatOneOnlyEvenBesideATwin) {
    auto t = town(0, {{1, 2, true}, {34, 3, true}, {34, 3, true}});
    const ConsProdSummary both = t->getConsumptionProduction();
    EXPECT_DOUBLE_EQ(find(both, 45)->consumption, 6);
    EXPECT_DOUBLE_EQ(find(both, 45)->production, 6);

    // Works are left out by pointer, so the twin of equal type and size at index 1 still counts.
    // The figures become those of a town with a single lizard works.
    const ConsProdSummary one = t->getConsumptionProduction({t->industries[2].get()});
    EXPECT_DOUBLE_EQ(find(one, 45)->consumption, 3);
    EXPECT_DOUBLE_EQ(find(one, 45)->production, 3);
    EXPECT_DOUBLE_EQ(one.categoryProducts.at("food").production, 7 * insectKcal + 4.5 * lizardKcal + 6 * eggKcal);

    const ConsProdSummary none = t->getConsumptionProduction({t->industries[1].get(), t->industries[2].get()});
    // With no works using it, the food loses its own entry and all 10 units count as kcal.
    EXPECT_EQ(find(none, 45), nullptr);
    EXPECT_DOUBLE_EQ(none.categoryProducts.at("food").production, 10 * insectKcal);
}

// Each unit used is matched once: two users of one food show what they use as made, two
// makers do not both count the same use.
TEST_F(TownSummary, SeveralMakersAndUsersOfOneFoodMatchEachUseOnce) {
    // Two users eat 3 each, leaving 4 of the 10 made, while their own output doubles to 9 and 12.
    auto users = town(0, {{1, 2, true}, {34, 3, true}, {34, 3, true}});
    EXPECT_DOUBLE_EQ(users->getConsumptionProduction().categoryProducts.at("food").production,
                     4 * insectKcal + 9 * lizardKcal + 12 * eggKcal);

    auto makers = town(0, {{1, 2, true}, {1, 2, true}, {34, 3, true}});
    const ConsProdSummary s = makers->getConsumptionProduction();
    // 20 are made and 3 used, leaving 17. Matching the use once per maker would leave only 14.
    EXPECT_DOUBLE_EQ(find(s, 45)->production, 3);
    EXPECT_DOUBLE_EQ(s.categoryProducts.at("food").production, 17 * insectKcal + 4.5 * lizardKcal + 6 * eggKcal);

    // Size 1 makes 5 while size 6 needs 6. All 5 are matched, so none is left for the food
    // category, which holds the lizards' output alone.
    auto short_ = town(0, {{1, 1, true}, {34, 6, true}});
    const ConsProdSummary lacking = short_->getConsumptionProduction();
    EXPECT_DOUBLE_EQ(find(lacking, 45)->production, 5);
    EXPECT_DOUBLE_EQ(find(lacking, 45)->consumption, 6) << "the shortage shows on the item";
    EXPECT_DOUBLE_EQ(lacking.categoryProducts.at("food").production, 9 * lizardKcal + 12 * eggKcal);
}

TEST_F(TownSummary, ClothingCountsInPiecesAndOtherGoodsByItem) {
    auto t = town(0, {{7, 2, true}, {6, 1, true}});
    const ConsProdSummary s = t->getConsumptionProduction();
    EXPECT_DOUBLE_EQ(s.categoryProducts.at("shoes").production, 6);
    EXPECT_EQ(find(s, 91), nullptr);
    ASSERT_NE(find(s, 90), nullptr);
    // Unlike food, the item shows more made than used: 4 against 2, with the surplus left on the
    // item.
    EXPECT_DOUBLE_EQ(find(s, 90)->production, 4);
    EXPECT_DOUBLE_EQ(find(s, 90)->consumption, 2);
}

TEST_F(TownSummary, ATownWithoutWorksHasItsHouseholdWaterAndFoodDemand) {
    auto t = town(300);
    // Set before the summary is taken, so that it and the direct demand calls below work from the
    // same wealth.
    t->GDPperCapita = gdpFor(1.5);
    const ConsProdSummary s = t->getConsumptionProduction();
    for (const auto& household : t->generatePopulationConsumption()) {
        const ProductBalance* b = find(s, household.item);
        ASSERT_NE(b, nullptr) << "item " << household.item;
        EXPECT_DOUBLE_EQ(b->consumption, household.amount);
        EXPECT_EQ(b->production, 0);
    }
    ASSERT_NE(find(s, 1), nullptr);
    // Two units of water a day for each of the 300 people.
    EXPECT_DOUBLE_EQ(find(s, 1)->consumption, 600);
    EXPECT_DOUBLE_EQ(s.categoryProducts.at("food").consumption, t->foodConsumption());
    EXPECT_DOUBLE_EQ(s.categoryProducts.at("hat").consumption, t->hatConsumption());

    auto empty = town(0);
    const ConsProdSummary nobody = empty->getConsumptionProduction();
    ASSERT_NE(find(nobody, 1), nullptr) << "water is always listed";
    EXPECT_EQ(find(nobody, 1)->consumption, 0);
    // Categories without output or demand get no entry at all, whereas water keeps one at zero.
    EXPECT_TRUE(nobody.categoryProducts.empty());
}

} // namespace
} // namespace q2
