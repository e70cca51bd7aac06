/*
 * Checks the rows that Item::getInfoPairs builds to describe an item: which keys appear, in what
 * order, and how their figures are formatted. Labels are expected by text id through up and
 * inParens, while the numbers are those of the shipped catalogue. expectRows verifies the opening
 * name and weight rows, then compares everything else in order. The last two tests edit the shared
 * tables, so their fixture loads the shipped data again afterwards.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

// Expected labels come from the same text table that the item uses, so rewording a text does not
// break these tests, while using another id does.
std::string up(int id) { return rt::toUpper(Texts::fetch(id)); }

std::string inParens(int id) {
    std::string text = "(";
    text += up(id);
    text += ")";
    return text;
}

// Holds just the three compared columns. The multiline mark is not among them and is checked
// separately where it matters.
struct Row {
    std::string key, name, value;
};

// The rows after "name" and "weight", compared by key, name and value.
void expectRows(const Item& item, const std::vector<Row>& expected, bool flag = false) {
    auto pairs = item.getInfoPairs(flag);
    // Must stop here when there are too few rows, because pairs[2] is read below.
    ASSERT_GE(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].key, "name");
    EXPECT_EQ(pairs[0].name, rt::toUpper(item.name()));
    EXPECT_EQ(pairs[2].key, "weight");
    std::vector<Row> got;
    // Skips index 0 and index 2 but keeps index 1, the type or blank row between them. So the
    // first expected row is pairs[1], the second is pairs[3], and from there on the offset is two.
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (i != 0 && i != 2) got.push_back({pairs[i].key, pairs[i].name, pairs[i].value});
    ASSERT_EQ(got.size(), expected.size()) << "type " << item.type;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].key, expected[i].key) << "type " << item.type << " row " << i;
        EXPECT_EQ(got[i].name, expected[i].name) << "type " << item.type << " row " << i;
        EXPECT_EQ(got[i].value, expected[i].value) << "type " << item.type << " row " << i;
    }
}

TEST(ItemInfo, WaterHasOnlyItsNameAndWeight) {
    // A stack of five still shows a weight of 1: the figure is per unit, not for the stack.
    auto pairs = Item(1, 5).getInfoPairs();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].name, up(14));
    EXPECT_EQ(pairs[1].key, "blank");
    EXPECT_EQ(pairs[1].name, "");
    EXPECT_EQ(pairs[2].name, up(996) + ": 1");
    EXPECT_EQ(Item(32, 1).getInfoPairs()[2].name, up(996) + ": 0.027"); // three decimals
}

TEST(ItemInfo, Goods) {
    // Energy is a tenth of the row's calories as a whole number: 440 gives 44 here, and the 14 of
    // type 72 gives 1. Taste carries a plus sign only above zero, hence "0" here, "+5" for type 72
    // and "-3" for type 45.
    expectRows(Item(77, 1), {{"type", up(15), ""}, // milk counts as food
                             {"energy", up(1196), "44"},
                             {"waterPercentage", up(1247), "89%"},
                             {"taste", up(3769), "0"}});
    expectRows(Item(72, 1), {{"type", up(15), ""},
                             {"energy", up(1196), "1"},
                             {"waterPercentage", up(1247), "40%"},
                             {"taste", up(3769), "+5"}});
    EXPECT_EQ(Item(45, 1).getInfoPairs()[5].value, "-3");
    expectRows(Item(42, 1), {{"type", up(197), ""}, {"firtAidHeal", up(1018), "5"}});
    expectRows(Item(169, 1), {{"type", up(1198), ""}, {"volume", up(1219), "208" + Texts::fetch(11)}});
    // Improvements are stored as fractions and shown times 100, so 0.1 becomes 10 here and 0.7
    // becomes 70 for type 82. The amplifier's percentage uses the key "volume" too; its label is
    // what differs from that of a container.
    expectRows(Item(140, 1), {{"blank", "", ""},
                              {"volume", up(937), "120 %"},
                              {"improveTitle", up(4241) + ":", ""},
                              {"huntingImprove", up(935), "10"}});
    // Only a device that produces is typed; one that only consumes keeps the blank row.
    expectRows(Item(82, 1), {{"blank", "", ""},
                             {"consumptionTitle", up(1242), ""},
                             {"consumptionTitlePart2", inParens(1240), ""},
                             {"consumptionItemElectricity", up(19), "0/550" + Texts::fetch(940)},
                             {"improveTitle", up(4241) + ":", ""},
                             {"doctorImprove", up(932), "70"}});
    // The description comes last and keeps its own letter case, unlike the labels, which are
    // upper-cased.
    auto described = Item(172, 1).getInfoPairs();
    EXPECT_EQ(described.back().key, "description");
    EXPECT_EQ(described.back().name, Texts::fetch(4673));
    EXPECT_TRUE(described.back().multiline);
}

TEST(ItemInfo, DeviceFiguresWithAndWithoutUnitsInUse) {
    // Three units owned, two of them in use. The pairs read total in use, then per unit: 2 x 7.2 =
    // 14.4 of fuel and 2 x 1000 = 2000 of electricity. The idle third unit counts for nothing, and
    // with none in use the first figure is 0, as in "0/550" above.
    Item generator(81, 3);
    generator.inUse = 2;
    expectRows(generator, {{"type", up(1199), ""},
                           {"consumptionTitle", up(1242), ""},
                           {"consumptionTitlePart2", inParens(1240), ""},
                           {"consumptionItem0", up(18), "14.4/7.2"},
                           {"productionTitle", up(1241), ""},
                           {"productionTitlePart2", inParens(1240), ""},
                           {"productionItemElectricity", up(19), "2000/1000" + Texts::fetch(940)}});
    // With the flag set, only the per-unit figures remain and the bracketed second title lines
    // disappear, whatever inUse says.
    expectRows(generator,
               {{"type", up(1199), ""},
                {"consumptionTitle", up(1242), ""},
                {"consumptionItem0", up(18), "7.2"},
                {"productionTitle", up(1241), ""},
                {"productionItemElectricity", up(19), "1000" + Texts::fetch(940)}},
               true);
}

TEST(ItemInfo, Weapons) {
    // Ends each mode and reload value below, with its leading space included.
    const std::string ap = std::string(" ") + up(1095);
    expectRows(Item(22, 1), {{"type", up(285), ""},
                             {"ammo", up(298), up(293)},
                             {"ammoCapacity", up(299), "8"},
                             {"accuracy", up(300), "10"},
                             {"muzzleVwlocity", up(301), "103"},
                             {"modesTitle", up(1005) + ":", ""},
                             {"mode0", up(796), "5" + ap},
                             {"mode1", up(797), "7" + ap},
                             {"mode2", up(798), "9" + ap},
                             {"reload", up(195), "3" + ap}});
    // A melee weapon has damage figures in place of ammunition and no reload row. Improvements it
    // gives as a tool follow the modes.
    expectRows(Item(2, 1), {{"type", up(282), ""},
                            {"damage", up(303), "8"},
                            {"armorNeutralization", up(304), "1"},
                            {"openWoundInfliction", up(305), "20"},
                            {"modesTitle", up(1005) + ":", ""},
                            {"mode0", up(792), "4" + ap},
                            {"mode1", up(793), "3" + ap},
                            {"improveTitle", up(4241) + ":", ""},
                            {"doctorImprove", up(932), "5"},
                            {"veterinaryImprove", up(933), "5"},
                            {"mechanicImprove", up(934), "1"}});
    // A thrown weapon is spent by its use, so it lists neither ammunition nor a reload.
    expectRows(Item(28, 1), {{"type", up(291), ""},
                             {"explosiveness", up(306), "35"},
                             {"antiPersonnel", up(307), "15"},
                             {"modesTitle", up(1005) + ":", ""},
                             {"mode0", up(59), "5" + ap}});
    // The flamethrower is loaded like a gun but has neither a muzzle velocity nor a projectile speed.
    expectRows(Item(26, 1), {{"type", up(289), ""},
                             {"ammo", up(298), up(296)},
                             {"ammoCapacity", up(299), "200"},
                             {"accuracy", up(300), "5"},
                             {"modesTitle", up(1005) + ":", ""},
                             {"mode0", rt::toUpper(Texts::fetch(802) + " x30"), "6" + ap},
                             {"mode1", rt::toUpper(Texts::fetch(803) + " x40"), "7" + ap},
                             {"reload", up(195), "4" + ap}});
    // Index 6 follows name, type, weight, ammo, capacity and accuracy. The crossbow has its
    // projectile speed in the place where a gun shows its muzzle velocity.
    auto crossbow = Item(25, 1).getInfoPairs();
    EXPECT_EQ(crossbow[6].key, "projectileSpeed");
    EXPECT_EQ(crossbow[6].value, "60");
    auto smg = Item(24, 1).getInfoPairs();
    EXPECT_EQ(smg[8].key, "mode0");
    // The shot count is appended before upper-casing, so the "x" is raised along with the mode's
    // name.
    EXPECT_EQ(smg[8].name, rt::toUpper(Texts::fetch(799) + " x3"));
}

TEST(ItemInfo, AmmunitionAndTheEstimatedDamage) {
    // The 595 is 70 percent of the muzzle velocity of 850: the estimate uses a slowed projectile,
    // not the speed listed below it.
    expectRows(Item(32, 1), {{"type", up(298), ""},
                             {"approximateDamage", up(1012), "27"}, // E = 10.7 * 595² / 2000 = 1894
                             {"projectileMass", up(1006), "10.7"},
                             {"muzzleVelocity", up(301), "850"},
                             {"armorPiercing", up(1007), "1"},
                             {"softTargetDamage", up(1008), "1"},
                             {"FF", up(1011), "1.3"},
                             {"bulletDiameter", up(1013), "7.8"}});
    expectRows(Item(34, 1), {{"type", up(298), ""},
                             {"approximateDamage", up(1012), "119"},
                             {"projectileMass", up(1006), "5.67"},
                             {"muzzleVelocity", up(301), "386"},
                             {"armorPiercing", up(1007), "0.8"},
                             {"softTargetDamage", up(1008), "1"},
                             {"FF", up(1011), "0.6"},
                             {"pallets", up(1009), "6"},
                             {"palletDiamater", up(1010), "9.7"}});
    // Ammunition without projectile figures leaves those rows out instead of showing zeros; type
    // 40 is left with its type alone.
    expectRows(Item(41, 1), {{"type", up(298), ""}, {"explosiveness", up(306), "50"}, {"FF", up(1011), "0.99"}});
    expectRows(Item(40, 1), {{"type", up(298), ""}});

    struct Case {
        int type;
        const char* damage;
    };
    // 7.45 g at 390 m/s (E 277.62) and the 50 g bolt, estimated at 50 m/s (E 62.5).
    for (const auto& c : {Case{30, "20"}, Case{39, "6"}}) {
        auto pairs = Item(c.type, 1).getInfoPairs();
        EXPECT_EQ(pairs[3].key, "approximateDamage");
        EXPECT_EQ(pairs[3].value, c.damage) << c.type;
    }
}

TEST(ItemInfo, AttachmentsAndArmor) {
    // The description text sits in the name column with an empty value, so it is compared as a
    // label.
    expectRows(Item(47, 1), {{"type", up(1072), ""},
                             {"valid", up(1001), up(973) + ", " + up(971)},
                             {"affectAccuracy", up(1016), "1"},
                             {"description", Texts::fetch(6815), ""}});
    auto laser = Item(216, 1).getInfoPairs();
    // Counted from the end: the batteries row is the one just before the last.
    EXPECT_EQ(laser[laser.size() - 2].key, "batteries");
    EXPECT_EQ(laser[laser.size() - 2].value, "1");

    // Protection of 0 is still listed. The type label follows the armor's type: 1003 for this type
    // 2 row, 1002 for the type 1 row below.
    expectRows(Item(59, 1), {{"type", up(1003), ""},
                             {"physicalProtection", up(1004), "1"},
                             {"fireProtection", up(1014), "0"},
                             {"explosionProtection", up(1015), "0"}});
    expectRows(Item(200, 1), {{"type", up(1002), ""},
                              {"physicalProtection", up(1004), "20"},
                              {"fireProtection", up(1014), "8"},
                              {"explosionProtection", up(1015), "12"}});
}

class ItemInfoEdit : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(CatalogueLoader::reload().empty()); }
};

TEST_F(ItemInfoEdit, AttachmentKindsKeepTheirSeparatorsAndAPIsNegated) {
    // Works on a copy, which setAttachment then puts in place of the shipped row 1. Type 47 points
    // at that row, so a new Item shows the edit.
    AttachmentData row = *WeaponsData::Attachments[1];
    // A kind without text adds an empty piece but keeps its separator, which gives the ", , "
    // expected below.
    row.applicable = {"rifle", "knives", "pistol"}; // knives have no text of their own here
    row.affectAP = 2;
    // A description of 0 counts as none, so the row seen for the shipped attachment is gone.
    row.description = 0;
    WeaponsData::setAttachment(1, row);
    expectRows(Item(47, 1), {{"type", up(1072), ""},
                             {"valid", up(1001), up(973) + ", , " + up(972)},
                             {"affectAccuracy", up(1016), "1"},
                             {"affectAP", up(1017), "-2"}});
}

TEST_F(ItemInfoEdit, AnImprovementOfZeroIsListedButMakesNoTool) {
    GoodsType forage = *Item::Goods[7];
    // The shipped row leaves this number unset and so lists no improvement. Setting it to 0 is
    // enough to list it, but tool() requires more than zero.
    forage.collectingImprove = 0;
    Item::setGood(7, forage);
    Item stack(62, 1);
    expectRows(stack, {{"blank", "", ""}, {"improveTitle", up(4241) + ":", ""}, {"collectingImprove", up(936), "0"}});
    EXPECT_FALSE(stack.tool());
}

} // namespace
} // namespace q2
