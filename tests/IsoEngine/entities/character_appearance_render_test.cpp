/*
 * Draws battle figures and portraits from tiny generated pictures and reads back single pixels to
 * see which part was painted, where, and in which colour. A test first fills pictures in memory
 * and sets the character's fields; openLibrary then writes the pictures as PNG files and installs
 * a library over them, and only after that may the character be rendered. The mask pictures are
 * pure red, green or blue, so a pixel of the result shows directly which colour a part assigns to
 * that channel. The library, clock, animation data and item tables are global, so the common
 * fixture puts them back after each test.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/AnimationData.h"
#include "Data/CatalogueLoader.h"
#include "Interface/ColorFunctions.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/core/Clock.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/media/Library.h"

#include "character_fixtures.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;
using testing::plainSettings;

// Packs a colour as an opaque pixel: 200, 150, 100 becomes 0xFFC89664. Brightness is ignored and
// fractions are cut off, so it suits expected colours with whole channels from 0 to 255 and
// brightness 1.
std::uint32_t argb(const ColorRecord& c) {
    return 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | std::uint32_t(c.b);
}

// Pictures written for one test into a library of its own.
class AppearanceArt : public ::testing::Test {
protected:
    fs::path root;
    // Keyed by file name. Nothing here reaches the disk or the renderer until openLibrary runs.
    std::map<std::string, std::shared_ptr<rt::BitmapData>> pictures;

    void SetUp() override {
        // The folder bears the name of the running test, so tests do not mix their pictures.
        // Removing it first keeps files of an earlier run from being found by this one.
        root = fs::path(Q2_TEST_OUT) / "appearance" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root / "assets" / "art");
    }
    // Undoes the global changes a test may have made. The clock must go because a test's clock
    // refers to a local variable that no longer exists by now. Only the assets folder is deleted,
    // so pictures written by save stay behind for inspection.
    void TearDown() override {
        rt::Library::setShared(nullptr);
        rt::setClock({});
        AnimationData::Initiate();
        CatalogueLoader::reload();
        fs::remove_all(root / "assets");
    }

    // Creates a fully transparent picture at the first request for a name and returns the same one
    // afterwards, ignoring the size then. This is what lets several calls add pixels to one
    // picture.
    rt::BitmapData& picture(const std::string& name, int width, int height) {
        auto& p = pictures[name];
        if (!p) p = std::make_shared<rt::BitmapData>(width, height, true, 0);
        return *p;
    }
    // Call it after the last picture has been drawn, since later changes in memory do not reach
    // the files. A new library is installed on every call, so tests that draw again in a loop
    // render from the new files.
    void openLibrary() {
        for (const auto& [name, p] : pictures) ASSERT_TRUE(p->savePNG((root / "assets" / "art" / name).string()));
        rt::Library::setShared(std::make_shared<rt::Library>((root / "assets").string(), ""));
    }
    // Writes a result next to the assets folder for a person to look at; no check depends on it.
    void save(const rt::BitmapData& p, const std::string& name) const {
        fs::create_directories(root);
        p.savePNG((root / name).string());
    }
};

// --- battle figure ------------------------------------------------------------------------------

class CharacterFigure : public AppearanceArt {
protected:
    static constexpr int facing = 2;
    std::unique_ptr<Character> person;
    std::vector<std::string_view> order;

    void SetUp() override {
        AppearanceArt::SetUp();
        // A figure of all twelve parts: a plated jacket and a gun with a backpack.
        ArmorType plated;
        plated.name = 1;
        plated.type = 1;
        plated.color = ColorRecord(0, 0, 0);
        plated.changeShoulderPlates = 1;
        Item::setArmor(90, plated);
        // Copies row 21 before changing it, so the original weapon keeps its settings. The copy
        // still uses weapon sprite 21, the number drawParts prepares, and the backpack flag adds
        // the twelfth part.
        WeaponData gun = *WeaponsData::Weapons[21];
        gun.bigGunBackpack = 1;
        WeaponsData::setWeapon(90, gun);

        person = std::make_unique<Character>(plainSettings());
        // Slot 0 holds the weapon in use. The fields below are chosen so that every part other
        // than the weapon resolves to sprite type 1; sleeves 1 without bracelets, for instance,
        // gives type 1 for top arms and forearms.
        person->weapons[0] = 90;
        person->Jacket = 90;
        person->sleevesType = 1;
        person->hasLeftBracelet = false;
        person->hasRightBracelet = false;
        person->originalBodyType = 1;
        person->originalHead = 1;
        person->originalBackHairType = 1;
        person->originalBeardType = 1;
        person->LegsType = 1;
        person->skinColor = ColorRecord(200, 150, 100);
        person->pantsColor = ColorRecord(20, 40, 60);
        person->direction = facing;
        person->animationPhase = 0;
        person->currFrame = 1;
        // The position of a part in this order also decides where its square stands in the figure,
        // so the tests index by it. The assertion catches a wrong setup before any test relies on
        // twelve places.
        order = Character::drawOrder(facing, 0, 1, person->currentWeaponAnimationType());
        ASSERT_EQ(order.size(), 12u);
    }

    // Each part's picture is a 6 x 6 square at its own place on row 40 of the figure: pure
    // red, or pure blue for the legs (so they show the trousers).
    void drawParts(int phase, int frame) {
        const int type = person->currentWeaponAnimationType();
        for (std::size_t k = 0; k < order.size(); ++k) {
            // Frames are numbered per group of parts, not per figure, so the group has to be found
            // before the frame. Both endings are needed: LeftTopArm ends in Arm, LeftForearm in
            // arm.
            const std::string_view part = order[k];
            const std::string_view group = part == "Legs"                                   ? "legs"
                                           : part == "Weapon" || part == "BigGunBackpack"   ? "weapon"
                                           : part.ends_with("Arm") || part.ends_with("arm") ? "arms"
                                                                                            : "body";
            const int sheetFrame = AnimationData::fullAnimationTypeFrames(type, phase, frame)->group(group);
            const int spriteType = part == "Weapon" ? 21 : 1;
            // Squares are 8 pixels apart and 6 wide, leaving a gap of 2 so that no part covers its
            // neighbour. Part 3, for example, covers columns 24 to 29 and rows 40 to 45.
            AnimationData::setSpriteBoundaries(part, spriteType, facing, sheetFrame, {double(k) * 8, 40, 6, 6});
            rt::BitmapData& p = picture(AnimationData::spriteName(part, spriteType, facing, sheetFrame), 6, 6);
            p.fillRect(p.rect(), part == "Legs" ? 0xFF0000FF : 0xFFFF0000);
        }
        openLibrary();
    }
    // Samples 2 pixels inside the square's left edge and tells whether any alpha is there. The
    // default row 42 lies within rows 40 to 45.
    bool drawn(const rt::BitmapData& figure, std::size_t position, int y = 42) const {
        return figure.getPixel32(int(position) * 8 + 2, y) >> 24;
    }
};

// The mask is red for all parts but the legs, so a tinted part shows its R-colour, the skin, and
// the legs show the trousers on blue. Parts that keep their own colours stay pure red.
TEST_F(CharacterFigure, PartsAreTintedUnlessTheyKeepTheirColours) {
    drawParts(0, 1);
    const auto figure = person->renderAnimation();
    save(*figure, "figure.png");
    // Zero means the whole order was painted and the next call starts afresh.
    EXPECT_EQ(person->startAtRenderSprite, 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::string_view part = order[k];
        const std::uint32_t pixel = figure->getPixel32(int(k) * 8 + 2, 42);
        if (part == "Legs") EXPECT_EQ(pixel, argb(person->pantsColor)) << part;
        // The back hair sets only its B-colour and comes first: its red is still pure red.
        else if (part == "Weapon" || part == "BigGunBackpack" || part == "ShoulderPlates" || part == "BackHair")
            EXPECT_EQ(pixel, 0xFFFF0000u) << part;
        else EXPECT_EQ(pixel, argb(person->skinColor)) << part; // the beard keeps the head's skin
    }
    // Row 80 lies far below the squares, so the background there must still be transparent.
    EXPECT_EQ(figure->getPixel32(50, 80), 0u);
}

// Which of the person's colours each part wears: the part's mask is one pure channel, so the
// figure shows the colour that the part puts on that channel.
TEST_F(CharacterFigure, EachPartWearsThePersonsColoursByItsRules) {
    // Row 91 is a jacket outside rows 14 to 18, so it colours the body but leaves the arms to skin
    // and shirt. It brings no shoulder plates either.
    ArmorType coat;
    coat.name = 1;
    coat.type = 1;
    coat.color = ColorRecord(10, 200, 30);
    Item::setArmor(91, coat);
    ArmorType mail = coat; // jacket rows 14 to 18 dress the arms in their own colour
    mail.color = ColorRecord(90, 80, 70);
    // Overwrites an existing row, because the arm rule goes by the row number and a new row such
    // as 91 would not trigger it.
    Item::setArmor(15, mail);
    ArmorType cap;
    cap.name = 1;
    cap.type = 2;
    cap.color = ColorRecord(5, 6, 7);
    Item::setArmor(92, cap);

    Character& p = *person;
    p.Headgear = 92;
    // All the colours in this test differ from one another, so taking the wrong one cannot pass
    // unnoticed.
    p.hairColor = ColorRecord(101, 0, 0);
    p.shirtColor = ColorRecord(0, 102, 0);
    p.beardColor = ColorRecord(0, 0, 103);
    p.shoesColor = ColorRecord(104, 104, 0);
    p.braceletColor = ColorRecord(0, 105, 105);
    const ColorRecord skin = p.skinColor, hair = p.hairColor, shirt = p.shirtColor, beard = p.beardColor,
                      pants = p.pantsColor, shoes = p.shoesColor, bracelet = p.braceletColor;
    const std::uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu;

    struct Case {
        const char* what;
        const char* part;
        std::uint32_t mask;
        int jacket, sleeves;
        double hair, shirt, body;
        bool bracelet;
        ColorRecord expected;
    };
    // Pairs of rows differ in one field to show what decides. Shirt 2 against 0 turns the chest
    // from shirt to skin, and on body 5 the same choice appears on the red channel instead of the
    // blue. Hair 0 and hair 18 both put skin on the blue of the head. On the forearm, sleeves 3
    // and 5 give the shirt while 1 and 4 give skin.
    const Case cases[] = {
        {"hair on the head", "Head", B, 91, 1, 5, 2, 1, false, hair},
        {"bald head", "Head", B, 91, 1, 0, 2, 1, false, skin},
        {"hair 18 shows skin", "Head", B, 91, 1, 18, 2, 1, false, skin},
        {"headgear", "Head", G, 91, 1, 5, 2, 1, false, cap.color},
        {"back hair", "BackHair", B, 91, 1, 5, 2, 1, false, hair},
        {"beard", "Beard", B, 91, 1, 5, 2, 1, false, beard},
        {"bare chest", "Body", B, 91, 1, 5, 0, 1, false, skin},
        {"shirt", "Body", B, 91, 1, 5, 2, 1, false, shirt},
        {"jacket", "Body", G, 91, 1, 5, 2, 1, false, coat.color},
        {"woman's body, shirt", "Body", R, 91, 1, 5, 2, 5, false, shirt},
        {"woman's body, no shirt", "Body", R, 91, 1, 5, 0, 5, false, skin},
        {"short sleeves", "LeftTopArm", B, 91, 1, 5, 2, 1, false, shirt},
        {"no sleeves", "LeftTopArm", B, 91, 0, 5, 2, 1, false, skin},
        {"skin of an arm", "RightTopArm", R, 91, 1, 5, 2, 1, false, skin},
        {"sleeve over the arm", "RightTopArm", R, 91, 2, 5, 2, 1, false, shirt},
        {"long sleeve, type 2", "LeftTopArm", R, 91, 4, 5, 2, 1, false, skin},
        {"armoured arm, R", "LeftTopArm", R, 15, 1, 5, 2, 1, false, mail.color},
        {"armoured arm, G", "LeftTopArm", G, 15, 1, 5, 2, 1, false, mail.color},
        {"bare forearm", "LeftForearm", B, 91, 1, 5, 2, 1, false, skin},
        {"sleeve to the wrist", "LeftForearm", B, 91, 3, 5, 2, 1, false, shirt},
        {"long sleeve rolled up", "LeftForearm", B, 91, 4, 5, 2, 1, false, skin},
        {"gloves", "LeftForearm", B, 91, 5, 5, 2, 1, false, shirt},
        {"bracelet", "LeftForearm", G, 91, 1, 5, 2, 1, true, bracelet},
        {"armoured forearm", "LeftForearm", B, 15, 1, 5, 2, 1, false, mail.color},
        {"trousers", "Legs", B, 91, 1, 5, 2, 1, false, pants},
        {"shoes", "Legs", G, 91, 1, 5, 2, 1, false, shoes},
        {"the weapon keeps its colours", "Weapon", R, 91, 1, 5, 2, 1, false, ColorRecord(255, 0, 0)},
    };
    const int type = person->currentWeaponAnimationType();
    // The person is reused, so every field that the table varies is set again for each row.
    for (const Case& c : cases) {
        p.Jacket = c.jacket;
        p.sleevesType = c.sleeves;
        p.portraitHair = c.hair;
        p.portraitShirt = c.shirt;
        p.originalBodyType = c.body;
        p.hasLeftBracelet = c.bracelet;
        const std::string_view part = c.part;
        // The place in the order gives the column to sample. The assertion stops a misspelt part
        // name from reading beyond the figure's squares.
        const std::size_t k = std::size_t(std::find(order.begin(), order.end(), part) - order.begin());
        ASSERT_LT(k, order.size()) << c.what;
        // Only this part shows, in every sprite type the cases give it; the others have
        // transparent pictures, so nothing is painted for them in its place.
        pictures.clear();
        for (std::size_t other = 0; other < order.size(); ++other) {
            const std::string_view name = order[other];
            const std::string_view group = name == "Legs"                                   ? "legs"
                                           : name == "Weapon" || name == "BigGunBackpack"   ? "weapon"
                                           : name.ends_with("Arm") || name.ends_with("arm") ? "arms"
                                                                                            : "body";
            const int sheetFrame = AnimationData::fullAnimationTypeFrames(type, 0, 1)->group(group);
            // The numbers cover what the cases can select: 1 for plain parts, 2 and 3 for arms
            // with long sleeves, bracelets or gloves, 5 for the woman's body and 21 for the gun.
            // Each gets the same mask, so the test need not know which one is used.
            for (int spriteType : {1, 2, 3, 5, 21}) {
                AnimationData::setSpriteBoundaries(name, spriteType, facing, sheetFrame, {double(other) * 8, 40, 6, 6});
                rt::BitmapData& mask = picture(AnimationData::spriteName(name, spriteType, facing, sheetFrame), 6, 6);
                // The same file names are written again in each pass, so the mask of the row
                // before is replaced, and the other parts become transparent.
                mask.fillRect(mask.rect(), other == k ? c.mask : 0u);
            }
        }
        openLibrary();
        const auto figure = person->renderAnimation();
        EXPECT_EQ(figure->getPixel32(int(k) * 8 + 2, 42), argb(c.expected)) << c.what;
    }
}

TEST_F(CharacterFigure, ACompositionOutOfTimeResumesAtTheNextPart) {
    drawParts(0, 1);
    double now = 0;
    rt::setClock([&] {
        // Returns the time before the step, so the first reading is 0, then 10, 20 and so on. The
        // time runs on across calls, and each call measures its budget from its own start.
        const double t = now;
        now += 10;
        return t;
    });
    // Every reading of the clock moves it on 10 ms, so a budget of 25 ms ends a call after
    // its third part.
    const std::size_t ends[] = {3, 6, 9, 0};
    std::size_t from = 0;
    for (std::size_t end : ends) {
        // Each call returns a picture with just the parts it painted itself. With from 3 and to 6,
        // parts 3, 4 and 5 are visible and the earlier ones are not repeated.
        const auto piece = person->renderAnimation(nullptr, 25);
        EXPECT_EQ(person->startAtRenderSprite, double(end));
        // An end of 0 stands for a finished order, so it is turned back into the number of parts
        // before comparing.
        const std::size_t to = end == 0 ? order.size() : end;
        for (std::size_t k = 0; k < order.size(); ++k)
            EXPECT_EQ(drawn(*piece, k), k >= from && k < to) << "call from " << from << ", part " << order[k];
        from = to;
    }
    // The last piece must reach the end, so the four pieces together cover each part once.
    EXPECT_EQ(from, order.size());
}

// Taking the jacket off sets the shoulder plates type to 0. Their picture is still in the library,
// so it is the type that drops the part, and the parts after it are painted as before.
TEST_F(CharacterFigure, APartWithoutASpriteTypeIsLeftOut) {
    drawParts(0, 1);
    person->Jacket = 0; // no shoulder plates now
    const auto figure = person->renderAnimation();
    EXPECT_EQ(person->startAtRenderSprite, 0);
    for (std::size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(drawn(*figure, k), order[k] != "ShoulderPlates") << order[k];
}

TEST_F(CharacterFigure, WalkingLiftsEverythingButTheLegs) {
    struct Case {
        int frame;
        int lift;
    };
    // Lift in pixels for a frame of the walk; frames 1 and 5 give the same lift.
    const Case cases[] = {{1, 2}, {2, 1}, {3, 0}, {5, 2}, {8, 1}};
    for (const Case& c : cases) {
        pictures.clear();
        // Other frames use other sheet pictures, so they are drawn anew for each case. The places
        // still come from the order of the standing pose, which keeps the columns the same.
        drawParts(1, c.frame);
        person->animationPhase = 1;
        person->currFrame = c.frame;
        const auto figure = person->renderAnimation();
        for (std::size_t k = 0; k < order.size(); ++k) {
            // With a lift of 2 a square moves from rows 40 to 45 up to rows 38 to 43, so row 38 is
            // painted and row 44 is empty. The legs stay at 40 to 45 and are checked with lift 0.
            const int lift = order[k] == "Legs" ? 0 : c.lift;
            EXPECT_TRUE(drawn(*figure, k, 40 - lift)) << "frame " << c.frame << ", " << order[k];
            EXPECT_FALSE(drawn(*figure, k, 45 - lift + 1)) << "frame " << c.frame << ", " << order[k];
        }
    }
}

// The other character is dressed to need the same twelve pictures, but has a different skin
// colour. The head shows whose colours are used: those of the person who renders, not of the one
// in the spec.
TEST_F(CharacterFigure, AnotherPersonsPoseWearsThisPersonsColours) {
    drawParts(0, 1);
    Character other(plainSettings());
    other.weapons[0] = 90;
    other.Jacket = 90;
    other.sleevesType = 1;
    other.hasLeftBracelet = false;
    other.hasRightBracelet = false;
    other.LegsType = 1;
    other.originalBodyType = 1;
    other.originalHead = 1;
    other.originalBackHairType = 1;
    other.originalBeardType = 1;
    other.skinColor = ColorRecord(1, 2, 3);
    // The spec holds a plain pointer to other, which must therefore live until rendering is done.
    AnimationSpec spec{&other, 0, double(facing), 0, 1, person->currentWeaponAnimationType()};
    const auto figure = person->renderAnimation(&spec);
    const std::size_t head = std::size_t(std::find(order.begin(), order.end(), "Head") - order.begin());
    EXPECT_EQ(figure->getPixel32(int(head) * 8 + 2, 42), argb(person->skinColor));

    AnimationSpec away = spec;
    // A direction without a draw order still returns a picture, an empty one, and leaves the
    // resume index at 0.
    away.direction = 5; // no draw order
    EXPECT_EQ(person->renderAnimation(&away)->getPixel32(int(head) * 8 + 2, 42), 0u);
    EXPECT_EQ(person->startAtRenderSprite, 0);
}

// --- portrait ------------------------------------------------------------------------------------

class CharacterPortrait : public AppearanceArt {
protected:
    std::unique_ptr<Character> person;

    void SetUp() override {
        AppearanceArt::SetUp();
        CharacterSettings s = plainSettings();
        person = std::make_unique<Character>(s);
        Character& p = *person;
        // Part 0 is not drawn, so clearing all the parts leaves each test with just the layers it
        // switches on.
        for (double* part :
             {&p.portraitShoulders, &p.portraitHead, &p.portraitNose, &p.portraitMouth, &p.portraitEyes,
              &p.portraitHair, &p.portraitWrinkles, &p.portraitBeard, &p.portraitEyebrows, &p.portraitEars,
              &p.portraitEyeSockets, &p.portraitWhiskers, &p.portraitMoustache, &p.portraitShirt, &p.portraitNecklace})
            *part = 0;
        // NaN stands for no special portrait; a number here would replace all the parts.
        p.specialPortrait = std::nan("");
        p.skinColor = ColorRecord(200, 150, 100);
        p.hairColor = ColorRecord(30, 20, 10);
        p.beardColor = ColorRecord(90, 60, 30);
        p.bristleColor = ColorRecord(120, 100, 80);
    }

    // Part pictures have the size of the portrait, 250 x 250, so a dot appears at the same
    // coordinates unless its layer is moved. Repeated calls with one name add dots to the same
    // picture.
    void dot(const std::string& name, int x, int y, std::uint32_t color) {
        picture(name, 250, 250).setPixel32(x, y, color);
    }
    // Expected colour for the green channel of skin: hue down by 10 but not below 0, saturation up
    // by 10 but at most 100, value unchanged. The skin 200, 150, 100 has hue 30 and saturation 50,
    // which become 20 and 60.
    ColorRecord shade() const {
        HSVColor c = ColorFunctions::rgb2hsv(person->skinColor);
        c.h = std::max(c.h - 10, 0.0);
        c.s = std::min(c.s + 10, 100.0);
        return ColorRecord(ColorFunctions::hsv2rgb(c.h, c.s, c.v), 1);
    }
};

// Every layer carries dots at its own coordinates, so one portrait answers all the questions: tint
// per channel, stacking, shifts, and layers that must not appear.
TEST_F(CharacterPortrait, LayersAreTintedStackedAndMovedToFit) {
    Character& p = *person;
    p.portraitHead = 7;
    p.portraitHair = 14; // no back layer
    p.portraitBeard = 3; // has a back layer; moved with head 7
    p.portraitMouth = 6;
    p.portraitMoustache = 4;
    p.portraitNecklace = 1;
    dot("CPHead7.png", 10, 10, 0xFFFF0000);
    dot("CPHead7.png", 11, 10, 0xFF00FF00);
    dot("CPHead7.png", 12, 10, 0xFF0000FF);
    dot("CPHead7.png", 30, 30, 0xFFFF0000);
    dot("CPHair14.png", 30, 30, 0xFF0000FF); // the hair lies over the head
    dot("CPBackHair14.png", 60, 60, 0xFF0000FF);
    dot("CPBeard3.png", 100, 100, 0xFF0000FF);
    dot("CPBackBeard3.png", 120, 120, 0xFFFF0000);
    dot("CPMoustache4.png", 50, 50, 0xFF0000FF);
    dot("CPNecklace1.png", 20, 20, 0xFF010203); // not tinted
    dot("CPWhiskers0.png", 70, 70, 0xFFFF0000); // part 0: never drawn
    openLibrary();

    const auto portrait = p.generatePortrait();
    save(*portrait, "portrait.png");
    ASSERT_EQ(portrait->width(), 250);
    ASSERT_EQ(portrait->height(), 250);
    // The head's red, green and blue dots show the three colours of skin: the skin itself, its
    // shade, and the bristles.
    EXPECT_EQ(portrait->getPixel32(10, 10), argb(p.skinColor));
    EXPECT_EQ(portrait->getPixel32(11, 10), argb(shade()));
    EXPECT_EQ(portrait->getPixel32(12, 10), argb(p.bristleColor));
    EXPECT_EQ(portrait->getPixel32(30, 30), argb(p.hairColor));
    // Art for this back layer exists in the library, yet hair 14 has none by the rules, so its dot
    // must be missing.
    EXPECT_EQ(portrait->getPixel32(60, 60), 0u);
    EXPECT_EQ(portrait->getPixel32(93, 102), argb(p.beardColor)); // (-7, 2) for head 7
    // The back beard moves with the front one, from 120, 120 to 113, 122, but its red channel
    // takes the skin colour.
    EXPECT_EQ(portrait->getPixel32(113, 122), argb(p.skinColor));
    EXPECT_EQ(portrait->getPixel32(47, 47), argb(p.beardColor)); // (-3, -3) for mouth 6
    EXPECT_EQ(portrait->getPixel32(20, 20), 0xFF010203u);
    EXPECT_EQ(portrait->getPixel32(70, 70), 0u);
}

TEST_F(CharacterPortrait, BeardsThatFollowTheMouthOrStayPut) {
    Character& p = *person;
    p.portraitHead = 7;
    p.portraitMouth = 5;
    // Hair 2, unlike 14, does have a back layer, so its dot at 60, 60 is expected below.
    p.portraitHair = 2;
    dot("CPBeard9.png", 100, 100, 0xFF0000FF);
    dot("CPBeard4.png", 100, 100, 0xFF0000FF);
    dot("CPBackHair2.png", 60, 60, 0xFF0000FF);
    openLibrary();

    // With head 7 and mouth 5, beard 9 moves by 0, -3 and lands at 100, 97; the head's shift of
    // -7, 2 must not be applied.
    p.portraitBeard = 9; // moved by the mouth rule, not the head's
    auto portrait = p.generatePortrait();
    EXPECT_EQ(portrait->getPixel32(100, 97), argb(p.beardColor));
    EXPECT_EQ(portrait->getPixel32(60, 60), argb(p.hairColor));
    // The same head and mouth leave beard 4 where it was drawn. Calling generatePortrait again is
    // enough, as it builds a new picture from the current fields.
    p.portraitBeard = 4; // never moved
    portrait = p.generatePortrait();
    EXPECT_EQ(portrait->getPixel32(100, 100), argb(p.beardColor));
}

TEST_F(CharacterPortrait, ASpecialPortraitReplacesTheParts) {
    dot("CPHead1.png", 5, 5, 0xFFFF0000);
    dot("SpecialCharacter3.png", 7, 8, 0xFF112233);
    openLibrary();
    // The head has art and would be drawn on its own, so the empty pixel at 5, 5 shows that the
    // special portrait takes the place of the parts instead of lying over them.
    person->portraitHead = 1;
    person->specialPortrait = 3;
    const auto portrait = person->generatePortrait();
    EXPECT_EQ(portrait->getPixel32(7, 8), 0xFF112233u);
    EXPECT_EQ(portrait->getPixel32(5, 5), 0u);
    portrait->setPixel32(7, 8, 0); // a copy: the library's picture is untouched
    EXPECT_EQ(rt::Library::shared().picture("SpecialCharacter3.png")->getPixel32(7, 8), 0xFF112233u);

    person->specialPortrait = 4; // without art: the transparent fallback
    EXPECT_EQ(person->generatePortrait()->getPixel32(0, 0), 0u);
}

// The cache does not watch the colours. After a change of skin, getPortrait and picture return the
// same object with the old pixel 0xFFC89664, and passing true makes a new object with the new
// colour.
TEST_F(CharacterPortrait, TheCachedPortraitIsKeptUntilRegenerated) {
    dot("CPHead1.png", 5, 5, 0xFFFF0000);
    openLibrary();
    person->portraitHead = 1;
    const auto first = person->getPortrait();
    EXPECT_EQ(first->name, "char portrait");
    // The portrait is returned as a general display object; the cast yields null if it is not a
    // bitmap, which the assertion below checks before anything is read through it.
    auto bitmapOf = [](const std::shared_ptr<rt::DisplayObject>& d) {
        return std::dynamic_pointer_cast<rt::Bitmap>(d);
    };
    ASSERT_NE(bitmapOf(first), nullptr);
    EXPECT_TRUE(bitmapOf(first)->smoothing);

    person->skinColor = ColorRecord(1, 2, 3);
    EXPECT_EQ(person->getPortrait(), first);
    EXPECT_EQ(person->picture(), first);
    EXPECT_EQ(bitmapOf(first)->bitmapData->getPixel32(5, 5), 0xFFC89664u);
    const auto second = person->getPortrait(true);
    EXPECT_NE(second, first);
    EXPECT_EQ(bitmapOf(second)->bitmapData->getPixel32(5, 5), 0xFF010203u);
}

} // namespace
} // namespace q2
