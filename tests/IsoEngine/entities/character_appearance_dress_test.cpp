/*
 * Checks how a character's clothes turn into sprite numbers and colours, in which order the body
 * parts are painted, and how a mask pixel becomes a tinted one. The checks run through tables of
 * cases: a case sets fields on one reused Character, or passes plain values to a static function,
 * and compares the answer. The dress tests read item rows shared by the whole process, so their
 * fixture adds a jacket before each test and reloads the catalogue after it. The draw order and
 * tint tests use static functions alone and need neither a character nor the fixture.
 */
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"

#include "character_fixtures.h"

namespace q2 {
namespace {

using testing::plainSettings;

// Item::setArmor is static, so the row written in SetUp outlives the test object. TearDown reloads
// the catalogue to keep the added jacket from reaching tests that run later.
class CharacterDress : public ::testing::Test {
protected:
    static constexpr int platedJacket = 90; // a jacket of extension content

    void SetUp() override {
        // The row changes the body, shoulder plates and legs, and asks to keep the colours of the
        // body and legs but not of the plates. That lets one jacket serve both the sprite type
        // table (body 7, plates 2) and the preserveColor table.
        ArmorType plated;
        plated.name = 1;
        plated.type = 1;
        plated.color = ColorRecord(10, 20, 30, 1.5);
        plated.changeBody = {7};
        plated.changeShoulderPlates = 2;
        plated.changeLegs = 3;
        plated.preserveBodyColor = true;
        plated.preserveLegsColor = true;
        Item::setArmor(platedJacket, plated);
    }
    void TearDown() override { CatalogueLoader::reload(); }
};

// Expected value for an arm whose sleeve type has no sprite.
double nan() { return std::nan(""); }

// NaN compares unequal to itself, so a plain EXPECT_EQ would fail even where NaN is the right
// answer. Two NaNs count as equal here, and a NaN against a number does not.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Each getter starts from the character's own type and lets garments override it. Jacket 1 gives
// body 4 to a man and 6 to a woman; headgear 10 changes the head alone, while headgear 19 also
// sets back hair and beard to 0, which hides them. Sleeves 4 give forearm 2, but together with
// jacket 14 they give top arm 1 and forearm 3. Rows 77 do not exist and leave the base types as
// they were.
TEST_F(CharacterDress, SpriteTypesAsDressed) {
    struct Case {
        const char* what;
        int gender, jacket, headgear, sleeves;
        bool leftBracelet, rightBracelet;
        double body, head, plates, backHair, beard, topArm, leftForearm, rightForearm;
    };
    // Base types: body 1 (man) or 5 (woman), head 3, back hair 1, beard 2.
    const Case cases[] = {
        {"undressed", 1, 0, 0, 1, true, false, 1, 3, 0, 1, 2, 1, 2, 1},
        {"no sleeves", 1, 0, 0, 0, false, false, 1, 3, 0, 1, 2, 1, 1, 1},
        {"long sleeves", 1, 0, 0, 4, true, true, 1, 3, 0, 1, 2, 2, 2, 2},
        {"gloves", 1, 0, 0, 5, true, true, 1, 3, 0, 1, 2, 1, 3, 3},
        {"odd sleeves", 1, 0, 0, 6, true, true, 1, 3, 0, 1, 2, nan(), nan(), nan()},
        {"vest on a man", 1, 1, 0, 1, false, false, 4, 3, 0, 1, 2, 1, 1, 1},
        {"vest on a woman", 2, 1, 0, 1, false, false, 6, 3, 0, 1, 2, 1, 1, 1},
        {"coat with sleeves", 1, 14, 0, 4, true, false, 4, 3, 0, 1, 2, 1, 3, 3},
        {"plated jacket", 1, platedJacket, 0, 1, false, false, 7, 3, 2, 1, 2, 1, 1, 1},
        {"cap", 1, 0, 10, 1, false, false, 1, 6, 0, 1, 2, 1, 1, 1},
        {"hood", 1, 0, 19, 1, false, false, 1, 7, 0, 0, 0, 1, 1, 1},
        {"missing rows", 1, 77, 77, 1, false, false, 1, 3, 0, 1, 2, 1, 1, 1},
    };
    // One character serves all rows, so the loop must set every field that differs between rows; a
    // field left out would carry over from the row before.
    Character p(plainSettings());
    p.originalHead = 3;
    p.originalBackHairType = 1;
    p.originalBeardType = 2;
    for (const Case& c : cases) {
        p.gender = c.gender;
        // The base body has to follow the gender of the row, since a row without a body-changing
        // jacket expects it back unchanged.
        p.originalBodyType = c.gender == 1 ? 1 : 5;
        p.Jacket = c.jacket;
        p.Headgear = c.headgear;
        p.sleevesType = c.sleeves;
        p.hasLeftBracelet = c.leftBracelet;
        p.hasRightBracelet = c.rightBracelet;
        EXPECT_EQ(p.BodyType(), c.body) << c.what;
        EXPECT_EQ(p.HeadType(), c.head) << c.what;
        EXPECT_EQ(p.ShoulderPlatesType(), c.plates) << c.what;
        EXPECT_EQ(p.BackHairType(), c.backHair) << c.what;
        EXPECT_EQ(p.BeardType(), c.beard) << c.what;
        // The arm types go through same() because sleeve type 6 yields NaN for the top arms and
        // forearms. Left and right top arms share one expected value, whereas the forearms have
        // their own, as a bracelet on one side changes that side: the first row has a left
        // bracelet and expects 2 and 1.
        EXPECT_TRUE(same(p.LeftTopArmType(), c.topArm)) << c.what;
        EXPECT_TRUE(same(p.RightTopArmType(), c.topArm)) << c.what;
        EXPECT_TRUE(same(p.LeftForearmType(), c.leftForearm)) << c.what;
        EXPECT_TRUE(same(p.RightForearmType(), c.rightForearm)) << c.what;
    }
}

// Goes from no garments to catalogue rows to the fixture's jacket on the same character, so each
// step also shows that the getters follow the current Jacket and Headgear.
TEST_F(CharacterDress, GarmentColoursAndPreservedParts) {
    Character p(plainSettings());
    auto expectColor = [](const ColorRecord& c, double r, double g, double b, double bc, const char* what) {
        EXPECT_EQ(c.r, r) << what;
        EXPECT_EQ(c.g, g) << what;
        EXPECT_EQ(c.b, b) << what;
        EXPECT_EQ(c.bc, bc) << what;
    };
    // Without a garment the colour is black with brightness 1, not an error or a leftover.
    expectColor(p.jacketColor(), 0, 0, 0, 1, "no jacket");
    expectColor(p.headgearColor(), 0, 0, 0, 1, "no headgear");
    EXPECT_FALSE(p.preserveColor("Body"));

    p.Jacket = 1;
    p.Headgear = 12;
    expectColor(p.jacketColor(), 128, 20, 20, 1, "vest");
    expectColor(p.headgearColor(), 48, 36, 30, 1.8, "cap");
    EXPECT_FALSE(p.preserveColor("Body"));

    // Only the parts whose preserve flag is set in the row report true. The shoulder plates report
    // false although this jacket supplies them, and so do names the row says nothing about, such
    // as Weapon.
    p.Jacket = platedJacket;
    const struct {
        const char* part;
        bool kept;
    } parts[] = {
        {"Body", true},  {"Legs", true},   {"LeftTopArm", false}, {"RightForearm", false}, {"ShoulderPlates", false},
        {"Head", false}, {"Weapon", false}};
    for (const auto& c : parts) EXPECT_EQ(p.preserveColor(c.part), c.kept) << c.part;
}

// A back layer has the same number as its front part, or 0 where the style has none. Hair 30 gives
// 30 but hair 31 gives 0, and beard 18 gives 18 but 19 gives 0, which fixes the upper ends.
TEST_F(CharacterDress, BackLayersOfThePortrait) {
    Character p(plainSettings());
    const struct { double hair, backHair; } hair[] = {{2, 2}, {14, 0}, {1, 0}, {31, 0}, {30, 30}, {0, 0}};
    for (const auto& c : hair) {
        p.portraitHair = c.hair;
        EXPECT_EQ(p.portraitBackHair(), c.backHair) << c.hair;
    }
    const struct { double beard, backBeard; } beards[] = {{3, 3}, {4, 4}, {18, 18}, {9, 0}, {0, 0}, {19, 0}};
    for (const auto& c : beards) {
        p.portraitBeard = c.beard;
        EXPECT_EQ(p.portraitBackBeard(), c.backBeard) << c.beard;
    }
}

// Joins the names into one string so that a failed comparison prints both whole orders side by
// side. The separator goes before every name but the first, and an empty order gives an empty
// string.
std::string joined(const std::vector<std::string_view>& order) {
    std::ostringstream out;
    for (std::size_t i = 0; i < order.size(); ++i) out << (i ? " " : "") << order[i];
    return out.str();
}

TEST(CharacterDrawOrder, ByDirectionPhaseFrameAndWeapon) {
    // Names run from the first part painted to the last, so a later name covers an earlier one
    // where they overlap. The falling order for east names the beard twice and so has thirteen
    // entries; the others have twelve.
    const std::string north = "LeftTopArm LeftForearm Beard Legs Weapon Body RightForearm RightTopArm BigGunBackpack "
                              "ShoulderPlates BackHair Head";
    const std::string northFalling = "BigGunBackpack BackHair LeftTopArm LeftForearm Legs Weapon Body RightForearm "
                                     "RightTopArm ShoulderPlates Head Beard";
    const std::string eastFalling =
        "BackHair BigGunBackpack LeftTopArm Head Beard ShoulderPlates Body Beard LeftForearm Legs Weapon RightTopArm "
        "RightForearm";
    const std::string eastKnife = "BackHair BigGunBackpack LeftTopArm Legs Body LeftForearm RightTopArm ShoulderPlates "
                                  "Head Beard RightForearm Weapon";
    const std::string eastPistol = "BackHair BigGunBackpack LeftTopArm Legs Body LeftForearm ShoulderPlates "
                                   "RightTopArm Head Beard Weapon RightForearm";
    const std::string eastSwing = "BackHair BigGunBackpack LeftTopArm Legs Body RightTopArm ShoulderPlates Head Beard "
                                  "RightForearm Weapon LeftForearm";
    const std::string eastPunch = "BackHair BigGunBackpack LeftForearm LeftTopArm Legs Body RightTopArm ShoulderPlates "
                                  "Head Beard RightForearm Weapon";
    const std::string eastBare = "BackHair BigGunBackpack LeftTopArm Legs Body ShoulderPlates Head Beard LeftForearm "
                                 "RightTopArm RightForearm Weapon";
    const std::string east = "BackHair BigGunBackpack LeftTopArm Legs Body LeftForearm RightTopArm ShoulderPlates Head "
                             "Beard Weapon RightForearm";
    const std::string southFalling = "BackHair BigGunBackpack RightTopArm Weapon Head Body Beard ShoulderPlates "
                                     "RightForearm Legs LeftTopArm LeftForearm";
    const std::string south = "BackHair BigGunBackpack RightTopArm RightForearm Legs Body Weapon LeftTopArm "
                              "ShoulderPlates Head Beard LeftForearm";
    const std::string westFalling = "BackHair BigGunBackpack RightForearm RightTopArm Weapon Legs LeftForearm Body "
                                    "ShoulderPlates Head Beard LeftTopArm";
    const std::string west = "RightForearm RightTopArm Beard Weapon Legs LeftForearm Body LeftTopArm BigGunBackpack "
                             "ShoulderPlates BackHair Head";

    // The order is held by reference, so the strings above must stay alive as long as the table.
    struct Case {
        int direction, phase, frame, slotType;
        const std::string& order;
    };
    // The cases sit on both sides of each switch. In phase 4 the falling order starts at frame 8
    // for directions 0 and 3, but at frame 4 for 1 and 2. In phase 2 facing east, slot type 1 uses
    // the knife order at frames 3 and 14 but not at 4, and slot type 2 swings at 1, 16 and 18 but
    // not at 2 or 19.
    const Case cases[] = {
        {0, 4, 8, 3, northFalling}, {0, 4, 7, 3, north},      {0, 1, 8, 0, north},      {1, 4, 4, 3, eastFalling},
        {1, 4, 3, 3, eastPistol},   {1, 2, 9, 3, eastPistol}, {1, 2, 3, 1, eastKnife},  {1, 2, 14, 1, eastKnife},
        {1, 2, 4, 1, east},         {1, 2, 1, 2, eastSwing},  {1, 2, 16, 2, eastSwing}, {1, 2, 18, 2, eastSwing},
        {1, 2, 2, 2, east},         {1, 2, 19, 2, east},      {1, 2, 5, 0, eastPunch},  {1, 2, 13, 0, eastPunch},
        {1, 2, 4, 0, eastBare},     {1, 2, 14, 0, eastBare},  {1, 0, 1, 4, east},       {1, 0, 1, 7, east},
        {2, 4, 4, 0, southFalling}, {2, 4, 3, 0, south},      {2, 1, 8, 4, south},      {3, 4, 8, 0, westFalling},
        {3, 4, 7, 0, west},         {3, 2, 10, 5, west},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(Character::drawOrder(c.direction, c.phase, c.frame, c.slotType)), c.order)
            << "direction " << c.direction << ", phase " << c.phase << ", frame " << c.frame << ", slot type "
            << c.slotType;
    // Directions outside 0 to 3 give an empty order instead of failing.
    EXPECT_TRUE(Character::drawOrder(4, 0, 1, 0).empty());
    EXPECT_TRUE(Character::drawOrder(-1, 0, 1, 0).empty());
}

TEST(CharacterTint, OnePixelAtATime) {
    // With these three as the part colours each mask channel maps to itself, so a row can replace
    // one of them and leave the other channels neutral.
    const ColorRecord red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    struct Case {
        const char* what;
        std::uint32_t mask;
        ColorRecord R, G, B;
        std::uint32_t expected;
    };
    // Each mask channel weighs one colour, scaled by its brightness; the three results are added,
    // clamped to 255 and rounded, and alpha passes through. For 0x80800000 and the colour 100, 50,
    // 25 the weight is 128/255, giving 50.2, 25.1 and 12.5, which round to 0x32, 0x19 and 0x0D. In
    // the clamp row red is 200 + 100 = 300, stored as 255. In the halves row 2.5 must become 3,
    // which rounding to even would miss.
    const Case cases[] = {
        {"pure masks keep their colours", 0xFF336699, red, green, blue, 0xFF336699},
        {"red channel takes the R-colour", 0xFFFF0000, ColorRecord(100, 50, 25), green, blue, 0xFF643219},
        {"half intensity, alpha kept", 0x80800000, ColorRecord(100, 50, 25), green, blue, 0x8032190D},
        {"channels add up and clamp", 0xFFFFFF00, ColorRecord(200, 0, 0), ColorRecord(100, 100, 0), blue, 0xFFFF6400},
        {"brightness scales", 0xFFFF0000, ColorRecord(100, 100, 100, 2), green, blue, 0xFFC8C8C8},
        {"blue with a dim colour", 0xFF0000FF, red, green, ColorRecord(10, 20, 30, 0.5), 0xFF050A0F},
        {"halves round up", 0xFF00FF00, red, ColorRecord(3, 5, 1, 0.5), blue, 0xFF020301},
        {"black mask stays black", 0xFF000000, ColorRecord(200, 200, 200), green, blue, 0xFF000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Character::tintPixel(c.mask, c.R, c.G, c.B), c.expected)
            << c.what << ": " << std::hex << Character::tintPixel(c.mask, c.R, c.G, c.B);
}

} // namespace
} // namespace q2
