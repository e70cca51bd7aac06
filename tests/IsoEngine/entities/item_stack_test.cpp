#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"

namespace q2 {
namespace {

TEST(ItemStack, AmountReadsInTheStepsOfItsType) {
    struct Case {
        int type;
        double raw, reads;
    };
    const Case cases[] = {
        // Water is divisible: tenths, and a remainder that is not empty never reads 0.
        {1, 2.25, 2.3},
        {1, 2.24, 2.2},
        {1, 0.149, 0.1},
        {1, 0.15, 0.2},
        {1, 0.05, 0.1},
        {1, 0.04, 0.1},
        {1, 0, 0},
        {1, -0.3, -0.3},
        // Bandages are counted whole; so is every weapon, round, attachment and garment.
        {42, 2.5, 3},
        {42, 0.4, 0},
        {42, 0.04, 0},
        {22, 2.5, 3},
        {32, 0.6, 1},
        {47, 1.49, 1},
        {48, 0.5, 1},
        // A type without a row counts whole units.
        {0, 0.6, 1},
        {500, 2.4, 2},
    };
    for (const auto& c : cases) {
        Item stack(c.type, c.raw);
        EXPECT_DOUBLE_EQ(stack.amount(), c.reads) << "type " << c.type << " raw " << c.raw;
        EXPECT_EQ(stack._amount, c.raw);
    }
}

TEST(ItemStack, WritingKeepsTheRawAmountAndWeightUsesTheReading) {
    Item water(1);
    water.setAmount(1.26);
    EXPECT_EQ(water._amount, 1.26);
    EXPECT_DOUBLE_EQ(water.amount(), 1.3);
    EXPECT_DOUBLE_EQ(water.totalWeight(), 1.3);

    Item fuel(64, 10.04); // 0.8 kg a litre
    EXPECT_DOUBLE_EQ(fuel.totalWeight(), 8);

    EXPECT_EQ(Item(97, 123456.7).totalWeight(), 0); // cash weighs nothing
    EXPECT_FALSE(Item(22, 1).divisible());
    EXPECT_TRUE(Item(97, 1).divisible());
    EXPECT_TRUE(std::isnan(Item(1).averagePrice));
    EXPECT_EQ(Item(1).inUse, 0);
}

TEST(ItemStack, AmmunitionWeightAndBallistics) {
    // 10.7 g bullet in a caliber of 7.8 mm with 16.6 g of case and powder, form factor 1.3.
    Item rifle(32, 1);
    EXPECT_NEAR(rifle.weightPerUnit(), 0.0273, 1e-12);
    EXPECT_NEAR(rifle.SD(), 0.250089, 5e-7);
    EXPECT_NEAR(rifle.BC(), 0.325115, 5e-7);
    EXPECT_NEAR(rifle.velocityLoss(), 0.00103033, 5e-9);
    EXPECT_EQ(rifle.bulletDiameter(), 7.8);
    EXPECT_FALSE(rifle.shotgunAmmo());

    // Shot takes its pellet's diameter, not the caliber's.
    Item buckshot(34, 1);
    EXPECT_TRUE(buckshot.shotgunAmmo());
    EXPECT_EQ(buckshot.bulletDiameter(), 9.7);
    EXPECT_NEAR(buckshot.SD(), 5.67 * 1.422 / (9.7 * 9.7), 1e-12);
    EXPECT_NEAR(buckshot.weightPerUnit(), (5.67 + 15) / 1000, 1e-12);

    // A rocket is all case: the caliber's weight alone, not the row's economy weight.
    EXPECT_NEAR(Item(41, 1).weightPerUnit(), 2, 1e-12);
    EXPECT_NEAR(Item(41, 3).totalWeight(), 6, 1e-12);

    for (int type : {1, 22, 47, 48, 0}) {
        Item other(type, 1);
        EXPECT_FALSE(other.shotgunAmmo()) << type;
        EXPECT_TRUE(std::isnan(other.bulletDiameter())) << type;
        EXPECT_TRUE(std::isnan(other.SD())) << type;
        EXPECT_TRUE(std::isnan(other.BC())) << type;
        EXPECT_TRUE(std::isnan(other.velocityLoss())) << type;
    }
}

TEST(ItemStack, FilterCategoryGroupsStacksForTheCargoChart) {
    struct Case {
        int type;
        std::optional<int> group;
    };
    const Case cases[] = {
        {22, 0},           {32, 1}, {47, 2},  {48, 3}, {77, 4}, // milk is food before it is a liquid
        {81, 5},           {42, 6}, {64, 7},  {1, 7},  {65, 8},
        {62, 9},           {97, 9}, {174, 9}, // human flesh has calories but no food flag
        {0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Item(c.type, 1).filterCategory(), c.group) << c.type;
}

TEST(ItemStack, DerivedRowFigures) {
    EXPECT_EQ(Item(22, 1).weaponType(), WeaponsData::WeaponTypes[4]);
    EXPECT_EQ(Item(1, 1).weaponType(), nullptr);

    Item generator(81, 1);
    ASSERT_EQ(generator.consumption().size(), 1u);
    EXPECT_EQ(generator.consumption()[0].item, 64);
    EXPECT_TRUE(generator.production().empty());
    EXPECT_EQ(generator.electricityProduction(), 1000);
    EXPECT_EQ(generator.electricityConsumption(), 0);
    EXPECT_TRUE(Item(0, 1).consumption().empty());
    EXPECT_EQ(Item(1, 1).electricityConsumption(), 0);

    struct Tool {
        int type;
        bool tool;
    };
    const Tool tools[] = {{140, true}, {154, true}, {227, true}, {82, true},  {2, true}, {7, true},
                          {9, true},   {1, false},  {21, false}, {81, false}, {0, false}};
    for (const auto& t : tools) EXPECT_EQ(Item(t.type, 1).tool(), t.tool) << t.type;

    EXPECT_EQ(Item(172, 1).description(), Texts::fetch(4673));
    EXPECT_EQ(Item(1, 1).description(), "");
    EXPECT_EQ(Item(47, 1).description(), Texts::fetch(6815));
}

TEST(ItemStack, NamesAndFireModes) {
    EXPECT_EQ(Item(1, 1).name(), Texts::fetch(14));
    EXPECT_EQ(Item(32, 1).name(), Texts::fetch(293) + " " + Texts::fetch(1079));
    EXPECT_EQ(Item(59, 1).name(), Texts::fetch(1070));
    EXPECT_EQ(Item(0, 1).name(), "");

    Item smg(24, 1); // kind 5: a three-round burst, then single shots
    EXPECT_EQ(smg.getWeaponModeName(0), Texts::fetch(799) + " x3");
    EXPECT_EQ(smg.getWeaponModeName(1), Texts::fetch(796));
    EXPECT_EQ(smg.getWeaponModeName(2), "");
    EXPECT_EQ(Item(1, 1).getWeaponModeName(0), "");
}

class ItemStackEdit : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(CatalogueLoader::reload().empty()); }
};

TEST_F(ItemStackEdit, AdditionalNameTextJoinsTheName) {
    GoodsType row = *Item::Goods[1];
    row.additionalNameText = 15;
    Item::setGood(1, row);
    EXPECT_EQ(Item(1, 1).name(), Texts::fetch(14) + " - " + Texts::fetch(15));
}

TEST_F(ItemStackEdit, AStackWhoseRowWentAwayReadsAsNothing) {
    Item stack(70, 2.26);
    Item::removeGood(5);
    EXPECT_FALSE(stack.itemData());
    EXPECT_EQ(stack.category(), 1); // the entry is still there
    EXPECT_FALSE(stack.divisible());
    EXPECT_EQ(stack.amount(), 2);
    EXPECT_EQ(stack.weightPerUnit(), 0);
    EXPECT_EQ(stack.filterCategory(), 9);
}

} // namespace
} // namespace q2
