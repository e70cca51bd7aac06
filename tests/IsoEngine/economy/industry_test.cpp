// An industry's lists, price, salary and expenses follow from its type row, its size and its town.
#include <cmath>

#include "economy_fixture.h"
#include "platform/display/Container.h"

namespace q2 {
namespace {

using testing::EconomyTest;

// Sets up works of a given type and size in a test town and checks the figures they derive. Lists
// and running costs start from the type's row and grow with the size, while the town's wealth, the
// game's difficulty and the essential mark change price or salary. The last tests cover saving and
// reading back, and the picture shown for a type.
class IndustryTest : public EconomyTest {};

// Cattle breeding: price 600000, salary 30, electricity 2.5, fixed 20; the towns pay 2 per unit
// of electricity.
TEST_F(IndustryTest, PriceSalaryAndExpensesFollowWealthDifficultyAndNeed) {
    // A wealth factor of 0.5 gives 0.9 of the row's price and salary, and 2.5 gives 1.3.
    // Difficulty 1 halves the price but not the salary. Being essential triples the whole price
    // and leaves the price per unit alone: 540000 * 4 * 3 = 6480000.
    struct Case {
        double wf;
        int difficulty;
        bool essential;
        // Expenses are electricity, 2.5 * 2 = 5, plus salary for each of 4 units, and the fixed 20
        // once: (5 + 27) * 4 + 20 = 148.
        double pricePerUnit, price, salary, expenses;
    } cases[] = {
        {0.5, 2, false, 540000, 2160000, 27, (5 + 27) * 4 + 20.0},
        {2.5, 2, false, 780000, 3120000, 39, (5 + 39) * 4 + 20.0},
        {0.5, 1, false, 270000, 1080000, 27, (5 + 27) * 4 + 20.0},
        {2.5, 1, false, 390000, 1560000, 39, (5 + 39) * 4 + 20.0},
        {0.5, 2, true, 540000, 6480000, 27, (5 + 27) * 4 + 20.0},
        {2.5, 1, true, 390000, 4680000, 39, (5 + 39) * 4 + 20.0},
    };
    auto t = town(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "wf " << c.wf << " difficulty " << c.difficulty << " essential " << c.essential);
        game.difficulty = c.difficulty;
        // The town is shared by the cases, so its product per head is set anew each time: 150 for
        // 0.5 and 750 for 2.5.
        t->GDPperCapita = gdpFor(c.wf);
        Industry works(5, 4, t.get());
        works.essential = c.essential;
        EXPECT_DOUBLE_EQ(works.pricePerUnit(), c.pricePerUnit);
        EXPECT_DOUBLE_EQ(works.price(), c.price);
        EXPECT_DOUBLE_EQ(works.employeeSalary(), c.salary);
        EXPECT_DOUBLE_EQ(works.totalExpenses(), c.expenses);
    }
}

TEST_F(IndustryTest, AWorksOfNoSizeCostsItsFixedExpensesAndMakesNothing) {
    auto t = town(100);
    for (int type : {1, 5, 9, 18, 46}) {
        Industry works(type, 0, t.get());
        EXPECT_DOUBLE_EQ(works.totalExpenses(), Industry::Types[type]->fixedExpenses) << "type " << type;
        for (const auto& out : works.production()) EXPECT_EQ(out.amount, 0) << "type " << type;
    }
}

TEST_F(IndustryTest, ListsAreTheRowsScaledBySizeAndFreshOnEveryCall) {
    auto t = town(100);
    Industry sheep(2, 3, t.get());
    EXPECT_EQ(sheep.consumption(), (std::vector<ItemAmount>{{62, 168}, {1, 96}}));
    const auto made = sheep.production();
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(made[0].item, 85);
    // 1.4 * 3 is not exact in binary, hence the tolerance; the whole amounts above can be compared
    // exactly.
    EXPECT_NEAR(made[0].amount, 4.2, 1e-12);
    auto changed = sheep.production();
    // Changing the returned list must not reach the type's row or the next call.
    changed[0].amount = 0;
    EXPECT_NEAR(sheep.production()[0].amount, 4.2, 1e-12);
}

TEST_F(IndustryTest, TheWaterSourceUsesNothingPaysNoOneAndCarriesEveryFlag) {
    auto t = town(100);
    Industry well(9, 6, t.get());
    EXPECT_TRUE(well.consumption().empty());
    EXPECT_EQ(well.employeeSalary(), 0);
    EXPECT_TRUE(well.naturalResource());
    EXPECT_TRUE(well.cantDownsize());
    EXPECT_TRUE(well.row().replaceEmployeesBySize);
    EXPECT_EQ(well.production(), (std::vector<ItemAmount>{{1, 120}}));
    EXPECT_EQ(well.storagePerUnit(), 40);
}

TEST_F(IndustryTest, SavedFieldsComeBackAndAnUnsetLargestSizeStaysUnset) {
    auto t = town(100);
    Industry original(17, 3.5, t.get());
    original.forSale = false;
    const rt::Value record = rt::writeSaved(original, Industry::variablesToSave);
    Industry copy(1, 1, t.get());
    // A value the original does not have, so the check for NaN below proves that reading overwrote
    // it.
    copy.maxSize = 9;
    EXPECT_TRUE(rt::readSaved(copy, record, Industry::variablesToSave).ok());
    EXPECT_EQ(copy.type, 17);
    EXPECT_EQ(copy.employees, 3.5);
    EXPECT_FALSE(copy.forSale);
    EXPECT_TRUE(std::isnan(copy.maxSize));
}

TEST_F(IndustryTest, PictureIsTheTypesSymbolAndNothingForAnUnknownType) {
    auto t = town(100);
    auto farm = Industry(1, 1, t.get()).picture();
    ASSERT_NE(farm, nullptr);
    EXPECT_GT(farm->getBounds(farm.get()).width, 0);

    auto well = std::dynamic_pointer_cast<rt::Container>(Industry(9, 1, t.get()).picture());
    ASSERT_NE(well, nullptr);
    ASSERT_EQ(well->numChildren(), 1);
    EXPECT_DOUBLE_EQ(well->getChildAt(0)->scaleX, 1.8);

    // Type 0 has no row, and the result is an empty container rather than null.
    auto none = std::dynamic_pointer_cast<rt::Container>(Industry(0, 1, t.get()).picture());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->numChildren(), 0);
}

} // namespace
} // namespace q2
