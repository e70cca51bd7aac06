/*
 * Compares the loaded weapon, kind, ammo, caliber, attachment and animation tables with literal
 * copies, row by row. The tables refer to one another by row number: a weapon names its kind and
 * its caliber, an ammo row names its caliber, and items are found from category and row. Row
 * numbers therefore have to stay stable, and a removed row leaves a hole instead of moving the
 * rest. The tables are shared by the whole program, so the tests that edit them run in a fixture
 * that reloads them afterwards.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"

namespace q2 {
namespace {

// Builds one finished line of a description. The tests join such lines and compare the whole
// string, so order, separator and closing line break all count.
std::string line(int label, const std::string& value) { return Texts::fetch(label) + ": " + value + "\n"; }
std::string text(int id) { return Texts::fetch(id); }

TEST(WeaponsCatalogue, DescriptionLinesFollowTheKind) {
    struct Case {
        int weapon;
        std::string expected;
    };
    const Case cases[] = {
        {0, line(198, text(281))},
        {20, line(198, text(284)) + line(298, text(292)) + line(299, "8") + line(300, "5") + line(301, "100%")},
        {21, line(198, text(285)) + line(298, text(293)) + line(299, "8") + line(300, "10") + line(301, "103%")},
        {22, line(198, text(287)) + line(298, text(294)) + line(299, "2") + line(300, "3") + line(301, "90%")},
        {25, line(198, text(289)) + line(298, text(296)) + line(299, "200") + line(300, "5")},
        {24, line(198, text(288)) + line(298, text(295)) + line(299, "1") + line(300, "5") + line(302, "60")},
        {27, line(198, text(291)) + line(306, "35") + line(307, "15")},
        {1, line(198, text(282)) + line(303, "8") + line(304, "1") + line(305, "20")},
        {35, line(198, text(4222)) + line(303, "20") + line(304, "2") + line(305, "10")},
    };
    for (const auto& c : cases) EXPECT_EQ(WeaponsData::getWeaponDescription(c.weapon), c.expected) << c.weapon;
}

TEST(WeaponsCatalogue, DetectWeaponSkill) {
    struct Case {
        int weapon;
        const char* skill;
    };
    // For guns the skill follows the kind's category and subcategory: rows 22, 37 and 39 have
    // three different kinds, yet all are in category 2, subcategory 5, and give "shotgun". Melee
    // kinds share category 1, so there the kind itself decides. Row 35 has a category 1 kind too
    // but still counts as unarmed.
    const Case cases[] = {
        {0, "unarmed"},   {35, "unarmed"},        {1, "knives"},          {2, "knives"},      {3, "clubs"},
        {6, "clubs"},     {8, "chopping"},        {32, "chopping"},       {16, "swords"},     {24, "crossbow"},
        {29, "crossbow"}, {26, "rocketLauncher"}, {43, "rocketLauncher"}, {20, "pistol"},     {40, "pistol"},
        {21, "rifle"},    {30, "rifle"},          {45, "machinegun"},     {46, "machinegun"}, {23, "smg"},
        {42, "smg"},      {22, "shotgun"},        {37, "shotgun"},        {39, "shotgun"},    {25, "flamethrower"},
        {27, "throw"},    {28, "throw"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeaponsData::detectWeaponSkill(*WeaponsData::Weapons[c.weapon]), c.skill) << c.weapon;

    // The row is built on the side and not put into the table, so nothing needs restoring. An
    // unknown kind must give an empty skill instead of a failed lookup.
    WeaponData orphan;
    orphan.type = 99; // a kind that does not exist
    EXPECT_EQ(WeaponsData::detectWeaponSkill(orphan), "");
}

TEST(WeaponsCatalogue, WeaponRowsNameTheirKindAndItemType) {
    struct Row {
        int name, kind, item;
    };
    // The position in this list is the weapon row. Item numbers cannot be worked out from it: row
    // 27 is item 28, but row 28 is item 61. Inserting a row in the middle would break these pairs.
    const Row rows[48] = {
        {1024, 0, 0},    {1025, 1, 2},    {1026, 1, 3},    {1027, 2, 4},    {1028, 2, 5},    {1029, 2, 6},
        {1030, 2, 7},    {1031, 19, 8},   {1032, 19, 9},   {1033, 19, 10},  {1034, 2, 11},   {1035, 2, 12},
        {1036, 2, 13},   {1037, 2, 14},   {1038, 19, 15},  {1039, 2, 16},   {1040, 20, 17},  {1041, 20, 18},
        {1042, 20, 19},  {1043, 20, 20},  {1044, 3, 21},   {1045, 4, 22},   {1046, 6, 23},   {1047, 5, 24},
        {1048, 23, 25},  {1049, 8, 26},   {1050, 9, 27},   {1051, 10, 28},  {1052, 10, 61},  {288, 7, 108},
        {3889, 15, 120}, {3912, 7, 123},  {4059, 19, 124}, {4175, 13, 125}, {4180, 13, 128}, {4222, 24, 137},
        {4223, 3, 138},  {4225, 25, 139}, {4227, 6, 141},  {4228, 17, 142}, {4230, 11, 143}, {4234, 15, 146},
        {4237, 26, 149}, {5625, 9, 178},  {5630, 11, 181}, {6059, 16, 203}, {6780, 27, 209}, {6814, 4, 213},
    };
    for (int w = 0; w < 48; ++w) {
        const WeaponData& row = *WeaponsData::Weapons[w];
        EXPECT_EQ(row.name, rows[w].name) << w;
        EXPECT_EQ(row.type, rows[w].kind) << w;
        // Row 0 is bare hands, which is not an item. Its 0 in the list is a filler, and the check
        // after the loop expects no item number at all.
        if (w > 0) {
            EXPECT_EQ(Item::itemNumFromCatSubCat(2, w), rows[w].item) << w;
        }
    }
    EXPECT_EQ(Item::itemNumFromCatSubCat(2, 0), std::nullopt);
}

TEST(WeaponsCatalogue, KindsAndTheirModes) {
    struct Kind {
        int name, category, subCategory;
        double reloadAP;
        std::vector<std::pair<int, double>> modes; // name, AP
    };
    // Marks a kind that has nothing to reload. NaN keeps this apart from a reload that costs 0
    // points.
    const double none = std::nan("");
    // Shared by kinds 0 and 24, which have the same two modes at the same cost although their
    // categories differ.
    const std::vector<std::pair<int, double>> unarmed{{790, 3}, {791, 4}};
    // The position is the kind number, and names do not identify a kind. Kinds 7 and 23 are both
    // named 288, but reload for 7 and 5 points, and kinds 15 and 22 share 783 with different
    // subcategories and modes.
    const Kind kinds[29] = {
        {281, 0, 0, none, unarmed},
        {282, 1, 0, none, {{792, 4}, {793, 3}}},
        {778, 1, 0, none, {{794, 4}, {795, 6}}},
        {284, 2, 1, 3, {{796, 3}, {797, 4}, {798, 6}}},
        {285, 2, 2, 3, {{796, 5}, {797, 7}, {798, 9}}},
        {286, 2, 4, 3, {{799, 7}, {796, 4}}},
        {287, 2, 5, 6, {{800, 5}, {801, 6}}},
        {288, 3, 1, 7, {{796, 5}, {797, 6}, {798, 7}}},
        {289, 4, 0, 4, {{802, 6}, {803, 7}}},
        {290, 3, 2, 7, {{804, 5}}},
        {291, 5, 0, none, {{59, 5}}},
        {779, 2, 1, 6, {{796, 3}, {797, 5}, {798, 6}}},
        {780, 2, 1, 8, {{796, 3}, {797, 5}, {798, 6}}},
        {781, 2, 2, 3, {{796, 6}, {797, 8}, {798, 10}}},
        {782, 2, 2, 8, {{796, 5}, {797, 7}, {798, 9}}},
        {783, 2, 2, 3, {{796, 5}, {797, 7}, {798, 9}, {799, 8}, {799, 12}}},
        {784, 2, 3, 7, {{799, 7}, {799, 9}, {799, 12}, {799, 15}}},
        {785, 2, 5, 6, {{796, 6}}},
        {786, 2, 5, 4, {{796, 5}}},
        {787, 1, 0, none, {{794, 3}, {795, 5}}},
        {788, 1, 0, none, {{794, 4}, {795, 6}, {793, 3}}},
        {789, 2, 5, 6, {{796, 7}}},
        {783, 2, 5, 3, {{796, 5}, {799, 8}, {799, 12}}},
        {288, 3, 1, 5, {{796, 4}, {797, 5}, {798, 7}}},
        {4222, 1, 0, none, unarmed},
        {4224, 2, 5, 5, {{800, 5}}},
        {4236, 2, 4, 3, {{799, 5}, {799, 7}, {796, 4}}},
        {6795, 2, 3, 7, {{799, 7}, {799, 9}, {799, 12}, {799, 15}}},
        {7094, 2, 1, 3, {{796, 2}, {797, 4}, {798, 6}}},
    };
    for (int k = 0; k < 29; ++k) {
        const WeaponType& kind = *WeaponsData::WeaponTypes[k];
        EXPECT_EQ(kind.name, kinds[k].name) << k;
        EXPECT_EQ(kind.category, kinds[k].category) << k;
        EXPECT_EQ(kind.subCategory, kinds[k].subCategory) << k;
        // NaN is unequal to itself, so two unset costs need a test of their own; a plain equality
        // check would fail for the melee kinds.
        EXPECT_TRUE(kind.reloadAP == kinds[k].reloadAP || (std::isnan(kind.reloadAP) && std::isnan(kinds[k].reloadAP)))
            << k;
        // Stops the test when the counts differ, because the loop below indexes both lists with
        // one counter.
        ASSERT_EQ(kind.modes.size(), kinds[k].modes.size()) << k;
        for (std::size_t m = 0; m < kind.modes.size(); ++m) {
            EXPECT_EQ(kind.modes[m].name, kinds[k].modes[m].first) << k << "/" << m;
            // The order of modes is checked as well as their cost. Some kinds repeat a name, such
            // as four times 799 in kind 16, so the position is what tells those modes apart.
            EXPECT_EQ(kind.modes[m].AP, kinds[k].modes[m].second) << k << "/" << m;
        }
    }
    // The flags and factors the battle reads, on a few modes.
    const WeaponType& rifle = *WeaponsData::WeaponTypes[4];
    EXPECT_TRUE(rifle.modes[1].aimed);
    EXPECT_TRUE(rifle.modes[2].headShot);
    EXPECT_EQ(rifle.modes[2].damageMultiplier, 2.5);
    // A mode without a damage factor of its own holds NaN, not 1, so code that multiplies by it
    // must test for that first.
    EXPECT_TRUE(std::isnan(rifle.modes[0].damageMultiplier));
    EXPECT_EQ(WeaponsData::WeaponTypes[6]->modes[1].parallelShots, 2);
    EXPECT_EQ(WeaponsData::WeaponTypes[27]->modes[3].burst, 24);
    EXPECT_EQ(WeaponsData::WeaponTypes[20]->modes[1].hitProbability, 0.9);
}

TEST(WeaponsCatalogue, TellingWeaponRows) {
    struct Ranged {
        int row;
        double range, accuracy;
        int ammo;
        double capacity, weight, price;
    };
    // The ammo column is a caliber row and not an ammo row. Weapons 20 and 23 both have 1 there,
    // so both take ammo rows 1 to 3, whose caliber is 1.
    const Ranged ranged[] = {
        {20, 150, 5, 1, 8, 0.871, 3500},  {21, 400, 10, 2, 8, 4.31, 10000},      {22, 100, 3, 3, 2, 2.2, 6400},
        {23, 100, 3, 1, 32, 3.5, 9216},   {24, 100, 5, 4, 1, 1.5, 900},          {25, 6, 5, 5, 200, 7, 23400},
        {26, 100, 6, 6, 1, 5.9, 45000},   {30, 300, 8, 7, 30, 3.26, 40000},      {37, 200, 4, 3, 1, 2.8, 10000},
        {43, 100, 7, 13, 6, 5.9, 700000}, {45, 1000, 5, 15, 250, 11.57, 150000}, {46, 1000, 5, 16, 1500, 38.56, 750000},
    };
    for (const auto& c : ranged) {
        const WeaponData& w = *WeaponsData::Weapons[c.row];
        EXPECT_EQ(w.range, c.range) << c.row;
        EXPECT_EQ(w.accuracy, c.accuracy) << c.row;
        EXPECT_EQ(w.ammo, c.ammo) << c.row;
        EXPECT_EQ(w.ammoCapacity, c.capacity) << c.row;
        EXPECT_EQ(w.weight, c.weight) << c.row;
        EXPECT_EQ(w.price, c.price) << c.row;
    }
    // The flamethrower's fuel has to be carried on the back, and it has no sound list.
    EXPECT_EQ(WeaponsData::Weapons[25]->bigGunBackpack, 1);
    EXPECT_TRUE(WeaponsData::Weapons[25]->sound.empty());
    EXPECT_EQ(WeaponsData::Weapons[0]->sound,
              (std::vector<std::string>{"SFXPunch1", "SFXPunch2", "SFXPunch3", "SFXPunch4", "SFXPunch5"}));
    // Bare hands have no base damage and a thrown weapon has no range in the table. Both are NaN,
    // so a calculation that used them unchecked would give NaN as well.
    EXPECT_TRUE(std::isnan(WeaponsData::Weapons[0]->baseDamage));
    EXPECT_TRUE(std::isnan(WeaponsData::Weapons[27]->range));
    EXPECT_TRUE(WeaponsData::Weapons[28]->flame);
    EXPECT_TRUE(WeaponsData::Weapons[28]->explodeOnImpact);
    EXPECT_EQ(WeaponsData::Weapons[8]->collectingImprove, 0.2);

    // Every weapon of the shot caliber fans its pellets; only the slug is a single ball.
    for (int w = 0; w < WeaponsData::Weapons.size(); ++w)
        if (WeaponsData::Weapons[w]->ammo == 3) {
            // The loop goes through the whole table instead of a list of rows, so a shotgun added
            // later is checked too. A spread of 0 would put all pellets of a shot on one line.
            EXPECT_GT(WeaponsData::Weapons[w]->spread, 0) << w;
        }
    // Rows 6 to 10 are the ammo of caliber 3. The first four hold 6, 9, 16 and 27 pellets; row 10
    // is the single ball.
    for (int a : {6, 7, 8, 9}) EXPECT_GT(WeaponsData::Ammo[a]->pallets, 1) << a;
    EXPECT_EQ(WeaponsData::Ammo[10]->pallets, 1);
}

TEST(WeaponsCatalogue, AnimationTypeOfEveryWeapon) {
    // Grouped by the expected animation type. Rows 27 and 28, the thrown weapons, are left out,
    // since theirs is not found by way of a weapon picture.
    const std::vector<std::pair<int, std::vector<int>>> groups{
        {0, {0, 35}},
        {1, {1, 2}},
        {2, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 32}},
        {3, {20, 22, 23, 24, 36, 40, 44}},
        {4, {21, 29, 30, 31, 33, 34, 37, 38, 39, 41, 42, 43, 47}},
        {5, {25, 45, 46}},
        {6, {26}},
    };
    for (const auto& [type, weapons] : groups)
        for (int w : weapons) {
            // The lookup takes two steps: the weapon row gives a picture number, and that number,
            // not the weapon's row, indexes the animation table. An entry may be missing, so the
            // pointer is tested before it is read.
            const int* animation = WeaponsData::AnimationTypes[WeaponsData::Weapons[w]->animatedWeapon];
            ASSERT_TRUE(animation) << w;
            EXPECT_EQ(*animation, type) << w;
        }
    // Grenades carry no weapon picture: the thrower's animation comes from the kind.
    EXPECT_EQ(WeaponsData::Weapons[27]->animatedWeapon, 0);
    // The table is indexed by picture and has 34 entries, fewer than the 48 weapons.
    EXPECT_EQ(WeaponsData::AnimationTypes.size(), 34);
}

TEST(WeaponsCatalogue, AmmoAndCaliberTables) {
    struct Ammo {
        int row, item, caliber, variation;
        double mass, FF, velocity, piercing, soft, diameter, pallets, price, weight;
    };
    const double n = std::nan("");
    // Variation is the text that tells apart the loads of one caliber. Text 1077 appears under
    // calibers 1, 8, 9 and 11, so it names a cartridge only together with its caliber. Bullet
    // diameter and pellet count are set for caliber 3 alone and are NaN elsewhere.
    const Ammo ammo[33] = {
        {1, 29, 1, 1076, 8.04, 0.9, 360, 0.9, 1, n, n, 10, 0.015},
        {2, 30, 1, 1077, 7.45, 1, 390, 1, 1, n, n, 11, 0.015},
        {3, 31, 1, 1078, 7.45, 0.8, 411, 0.8, 1.3, n, n, 11, 0.015},
        {4, 32, 2, 1079, 10.7, 1.3, 850, 1, 1, n, n, 35, 0.015},
        {5, 33, 2, 1080, 10.7, 1.1, 850, 2, 0.7, n, n, 40, 0.015},
        {6, 34, 3, 1081, 5.67, 0.6, 386, 0.8, 1, 9.7, 6, 25, 0.015},
        {7, 35, 3, 1082, 3.88, 0.5, 380, 0.8, 1, 8.4, 9, 25.5, 0.015},
        {8, 36, 3, 1083, 2.188, 0.4, 380, 0.8, 1, 7.6, 16, 26.5, 0.015},
        {9, 37, 3, 1084, 1.297, 0.4, 380, 0.8, 1, 6, 27, 28, 0.015},
        {10, 38, 3, 1085, 35.44, 0.9, 378, 0.9, 1, 18.6, 1, 30, 0.015},
        {11, 39, 4, 1086, 50, 0.995, n, 0.9, 1, n, n, 15, 0.05},
        {12, 40, 5, 1086, 0, n, n, n, n, n, n, 5, 1},
        {13, 41, 6, 1087, 0, 0.99, n, n, n, n, n, 5000, 1.59},
        {14, 121, 7, 3891, 4.1, 1.2, 936, 1.1, 0.9, n, n, 25, 0.015},
        {15, 122, 7, 3892, 5, 1.2, 838, 0.8, 1.2, n, n, 25, 0.015},
        {16, 126, 8, 1077, 11.7, 1, 743, 1.1, 0.8, n, n, 40, 0.015},
        {17, 127, 8, 3892, 11.7, 1.2, 743, 0.8, 1.5, n, n, 50, 0.012},
        {18, 129, 9, 3892, 11.3, 1.2, 797, 0.8, 1.5, n, n, 45, 0.011},
        {19, 130, 9, 1077, 11.7, 1, 786, 1.1, 1, n, n, 40, 0.011},
        {20, 131, 9, 4182, 9.4, 1, 928, 1.5, 0.7, n, n, 50, 0.011},
        {21, 144, 10, 1078, 8.1, 0.9, 442, 0.8, 1.3, n, n, 70, 0.011},
        {22, 145, 10, 4231, 12, 1, 400, 0.9, 1.1, n, n, 80, 0.011},
        {23, 147, 11, 1077, 7.9, 1, 730, 1.1, 0.9, n, n, 30, 0.011},
        {24, 148, 11, 4233, 8.04, 1, 715, 1.4, 0.8, n, n, 35, 0.011},
        {25, 150, 12, 4182, 2, 1, 716, 1.6, 0.8, n, n, 35, 0.011},
        {26, 151, 12, 1078, 2, 1, 716, 1.1, 1.2, n, n, 30, 0.011},
        {27, 179, 13, 5627, 0, 0.99, n, n, n, n, n, 8000, 0.7},
        {28, 180, 13, 5628, 0, 0.99, n, n, n, n, n, 9000, 0.7},
        {29, 182, 14, 1078, 17.8, 0.9, 507, 0.8, 1.2, n, n, 250, 0.018},
        {30, 183, 14, 5631, 23, 0.9, 430, 1.1, 0.9, n, n, 270, 0.023},
        {31, 204, 15, 6061, 12.8, 1, 800, 1, 1, n, n, 200, 0.023},
        {32, 210, 16, 6783, 10, 1, 833, 1, 1, n, n, 90, 0.023},
        {33, 211, 16, 6784, 11, 1, 790, 0.8, 1.4, n, n, 125, 0.023},
    };
    // Equality that also accepts two unset values, as NaN compared with NaN is false.
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const auto& c : ammo) {
        const AmmoData& a = *WeaponsData::Ammo[c.row];
        // Category 3 holds the ammo items. The item number is looked up from the ammo row, so a
        // shifted row shows up here even when its figures are right.
        EXPECT_EQ(Item::itemNumFromCatSubCat(3, c.row), c.item) << c.row;
        EXPECT_EQ(a.type, c.caliber) << c.row;
        EXPECT_EQ(a.variation, c.variation) << c.row;
        // The pairs are in the order of the struct's fields. A failure prints the row and both
        // values but not the field, so the value has to be looked up in the list above.
        for (auto [got, want] : {std::pair{a.projectileMass, c.mass},
                                 {a.FF, c.FF},
                                 {a.muzzleVelocity, c.velocity},
                                 {a.armorPiercing, c.piercing},
                                 {a.softTargetDamage, c.soft},
                                 {a.bulletDiameter, c.diameter},
                                 {a.pallets, c.pallets},
                                 {a.price, c.price},
                                 {a.weight, c.weight}})
            EXPECT_TRUE(same(got, want)) << "ammo row " << c.row << ": " << got << " != " << want;
    }
    EXPECT_TRUE(WeaponsData::Ammo[12]->flamethrower);
    EXPECT_TRUE(WeaponsData::Ammo[13]->explosive);
    EXPECT_EQ(WeaponsData::Ammo[13]->explosiveness, 50);
    EXPECT_EQ(WeaponsData::Ammo[28]->antiPersonnel, 10);
    // An arrow is the counterexample: it shares the table with the rockets but must not carry
    // their flag.
    EXPECT_FALSE(WeaponsData::Ammo[11]->explosive);

    struct Caliber {
        int name;
        double diameter, caseWeight;
        bool shotgun, arrow;
    };
    // Rows start at 1, so entry 0 is a filler that the loop skips. Caliber 3 has no bullet
    // diameter because its ammo rows each bring their own, from 6 to 18.6.
    const Caliber calibers[17] = {
        {},
        {292, 9.03, 4.34, false, false},
        {293, 7.8, 16.6, false, false},
        {294, n, 15, true, false},
        {295, 13, 0, false, true},
        {296, n, 10, false, false},
        {297, n, 2000, false, false},
        {3890, 5.7, 7.8, false, false},
        {4176, 7.9, 13, false, false},
        {4181, 7.92, 12.2, false, false},
        {4229, 9.1, 8.2, false, false},
        {4232, 9.1, 8.4, false, false},
        {4235, 5.7, 4, false, false},
        {5626, n, 1200, false, false},
        {5629, 9.1, 12, false, false},
        {6060, 8.08, 18, false, false},
        {6782, 7.82, 13, false, false},
    };
    for (int r = 1; r <= 16; ++r) {
        const CaliberData& c = *WeaponsData::Calibers[r];
        EXPECT_EQ(c.name, calibers[r].name) << r;
        EXPECT_TRUE(same(c.bulletDiameter, calibers[r].diameter)) << r;
        EXPECT_EQ(c.caseAndPropellantWeight, calibers[r].caseWeight) << r;
        // Caliber 3 alone is flagged as shotgun and caliber 4 alone as arrow; the loop checks the
        // false values too, so a flag set on the wrong row is caught.
        EXPECT_EQ(c.shotgun, calibers[r].shotgun) << r;
        EXPECT_EQ(c.arrow, calibers[r].arrow) << r;
    }
}

TEST(WeaponsCatalogue, AttachmentTable) {
    struct Attachment {
        int item, name, type;
        std::vector<std::string> applicable;
        double accuracy;
        bool scope;
        double batteries;
        int description;
        double weight, price;
    };
    const double n = std::nan("");
    // Entry 0 is a filler again. The applicable column lists names also used as weapon skills, and
    // its order counts, since the vectors are compared whole.
    const Attachment rows[7] = {
        {},
        {47, 1053, 1, {"rifle", "crossbow"}, 1, true, n, 6815, 0.35, 90000},
        {193, 5735, 1, {"pistol"}, 1, true, n, 6815, 0.5, 120000},
        {214, 6816, 1, {"rifle", "crossbow"}, 2, true, n, 6815, 0.45, 650000},
        {215, 6817, 1, {"rifle", "crossbow"}, 3, true, n, 6815, 0.66, 1200000},
        {216, 6818, 2, {"pistol", "rifle"}, 1, false, 1, 6822, 0.25, 200000},
        {220, 6825, 1, {"rifle"}, 4, true, 4, 6815, 0.75, 2500000},
    };
    for (int r = 1; r <= 6; ++r) {
        const AttachmentData& a = *WeaponsData::Attachments[r];
        EXPECT_EQ(Item::itemNumFromCatSubCat(4, r), rows[r].item) << r;
        EXPECT_EQ(a.name, rows[r].name) << r;
        EXPECT_EQ(a.type, rows[r].type) << r;
        EXPECT_EQ(a.applicable, rows[r].applicable) << r;
        EXPECT_EQ(a.affectAccuracy, rows[r].accuracy) << r;
        EXPECT_EQ(a.scope, rows[r].scope) << r;
        // Scope and laser exclude each other in these six rows. Row 5, the one of type 2, is the
        // laser, so the expected flag is simply the opposite of scope.
        EXPECT_EQ(a.laser, !rows[r].scope) << r;
        // Rows 1 to 4 need no batteries and hold NaN; row 5 takes 1 and row 6 takes 4.
        EXPECT_TRUE(a.batteries == rows[r].batteries || (std::isnan(a.batteries) && std::isnan(rows[r].batteries)))
            << r;
        EXPECT_EQ(a.description, rows[r].description) << r;
        EXPECT_EQ(a.weight, rows[r].weight) << r;
        EXPECT_EQ(a.price, rows[r].price) << r;
        EXPECT_TRUE(std::isnan(a.affectAP)) << r;
    }
}

// Gives each editing test a clean ending. The tables are static and outlive a test, so without the
// reload in TearDown a removed weapon would still be missing when a later test walks through the
// rows. An empty result from the reload means that it reported no problems, and the assertion
// makes a failed restore visible at once.
class WeaponsEdit : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(CatalogueLoader::reload().empty()); }
};

TEST_F(WeaponsEdit, RemovedRowsLeaveHolesAndSettersReplaceInPlace) {
    // Row 21 becomes an empty slot. Weapon 22 keeps its number and its name 1046, and the size
    // stays 48, so numbers stored elsewhere still point to the right rows. Item 22, which stands
    // for weapon row 21, loses its data along with it.
    WeaponsData::removeWeapon(21);
    EXPECT_FALSE(WeaponsData::Weapons[21]);
    EXPECT_FALSE(Item::getDataFromType(22));
    EXPECT_EQ(WeaponsData::Weapons[22]->name, 1046);
    EXPECT_EQ(WeaponsData::Weapons.size(), 48);

    // This is a copy by value, so changing its ammo leaves row 20 as it was.
    WeaponData fancy = *WeaponsData::Weapons[20];
    fancy.ammo = 17;
    // Row 48 is one past the last of the 48 weapons, so setting it makes the table longer.
    WeaponsData::setWeapon(48, fancy);
    EXPECT_EQ(WeaponsData::Weapons[48]->ammo, 17);

    // Item 32 is ammo row 4, which belongs to caliber 2 and has variation 1079. With the caliber
    // gone, its name must still be built, from what is left.
    WeaponsData::removeCaliber(2);
    EXPECT_FALSE(WeaponsData::Calibers[2]);
    EXPECT_EQ(Item(32, 1).name(), Texts::fetch(1079)); // the variant alone when its caliber is gone

    // Row 40 lies beyond the 34 loaded entries. Writing there stretches the table, and the rows
    // passed over, such as 35, read as empty and not as animation type 0.
    WeaponsData::setWeaponAnimationType(40, 3);
    ASSERT_TRUE(WeaponsData::AnimationTypes[40]);
    EXPECT_EQ(*WeaponsData::AnimationTypes[40], 3);
    EXPECT_FALSE(WeaponsData::AnimationTypes[35]);
}

} // namespace
} // namespace q2
