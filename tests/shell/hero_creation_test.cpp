// The hero creation screen and its colour picker, without the shell around them.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "Interface/ColorFunctions.h"
#include "Interface/EngineText.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/entities/Character.h"
#include "platform/core/Random.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "shell/CharacterSetupScreen.h"
#include "shell/ColorPicker.h"
#include "shell_fixture.h"

namespace {

using q2::Character;
using q2::CharacterSetupScreen;
using q2::ColorPicker;
using shellfx::outPath;

// stepSelector counts rows from 0.
constexpr int stubbleRow = 11; // row 12 of the selectors

// A hero of 25 with the given gender and attributes. Everything else keeps the defaults of
// CharacterSettings.
std::shared_ptr<Character> hero(int gender, double physical, double agility, double accuracy, double intelligence) {
    q2::CharacterSettings s;
    s.age = 25;
    s.gender = gender;
    s.physical = physical, s.agility = agility, s.accuracy = accuracy, s.intelligence = intelligence;
    return std::make_shared<Character>(s);
}

// A stage with a headless driver, and no screen until a test asks for one. Sound effects are a
// global setting, so they are switched off for the test and on again afterwards.
class HeroCreation : public ::testing::Test {
protected:
    // Declared before h, which is built on it; members are constructed in the order of their
    // declaration.
    rt::Stage stage;
    rt::Headless h{stage};
    HeroCreation() {
        q2::KitSettings::soundFXOn = false;
        // A fixed seed makes random names, looks and attributes the same on every run, so a
        // failure can be repeated.
        rt::Random::reseed(11);
    }
    ~HeroCreation() override { q2::KitSettings::soundFXOn = true; }
    // As the player clicks: a press and a release at one stage point.
    void pressAndRelease(double x, double y) {
        stage.pointerDown(x, y);
        stage.pointerUp(x, y);
    }
    void pressAndRelease(rt::Point p) { pressAndRelease(p.x, p.y); }
    // Without a character the screen provides its own hero. A test may show several screens, and
    // they all stay on the same stage.
    std::shared_ptr<CharacterSetupScreen> show(std::shared_ptr<Character> c = nullptr) {
        auto screen = std::make_shared<CharacterSetupScreen>(std::move(c));
        stage.addChild(screen);
        return screen;
    }
};

TEST_F(HeroCreation, ThePoolComesFromTheAttributes) {
    auto fresh = show();
    EXPECT_EQ(fresh->theCharacter->age, 25);
    EXPECT_EQ(fresh->theCharacter->gender, 1);
    for (int a = 0; a < 4; ++a) EXPECT_EQ(fresh->attribute(a), 5);
    EXPECT_EQ(fresh->availablePoints, 0);
    fresh->increaseAttribute(0);
    EXPECT_EQ(fresh->attribute(0), 5) << "an empty pool gives nothing";
    // The point taken from attribute 1 goes to the pool and the next call spends it on attribute
    // 0: 5 becomes 4, 5 becomes 6, and the pool is back at 0.
    fresh->decreaseAttribute(1);
    fresh->increaseAttribute(0);
    EXPECT_EQ(fresh->attribute(0), 6);
    EXPECT_EQ(fresh->attribute(1), 4);
    EXPECT_EQ(fresh->availablePoints, 0);

    struct Case {
        double p, ag, ac, in;
        int pool;
    };
    // The pool is what the attributes leave of 20, but not less than 0: 5+5+4+4 is 18 and leaves
    // 2, 7+5+5+5 is 22 and leaves 0, and four ones leave 16.
    for (const Case& c : {Case{5, 5, 4, 4, 2}, Case{7, 5, 5, 5, 0}, Case{1, 1, 1, 1, 16}}) {
        auto kept = show(hero(1, c.p, c.ag, c.ac, c.in));
        EXPECT_EQ(kept->availablePoints, c.pool) << c.p + c.ag + c.ac + c.in;
    }
    // The sum is 18, so 2 points are free. Lowering an attribute at 1 and raising one at 10 must
    // change neither the attribute nor the pool.
    auto edges = show(hero(1, 1, 10, 5, 2));
    edges->decreaseAttribute(0);
    EXPECT_EQ(edges->attribute(0), 1);
    edges->increaseAttribute(1);
    EXPECT_EQ(edges->attribute(1), 10);
    EXPECT_EQ(edges->availablePoints, 2);
}

TEST_F(HeroCreation, RandomAttributesAlwaysSpendTwenty) {
    auto screen = show();
    // Many draws are made because a bad split might be rare. The first one that breaks a limit or
    // the sum ends the test.
    for (int n = 0; n < 1000; ++n) {
        screen->randomAttributes();
        double sum = 0;
        for (int a = 0; a < 4; ++a) {
            ASSERT_GE(screen->attribute(a), 1);
            ASSERT_LE(screen->attribute(a), 10);
            sum += screen->attribute(a);
        }
        ASSERT_EQ(sum, 20);
        ASSERT_EQ(screen->availablePoints, 0);
    }
}

TEST_F(HeroCreation, AWishedPartComesBackWhenItIsAllowedAgain) {
    q2::CharacterSettings s;
    s.age = 25;
    s.gender = 1;
    s.portraitBeard = 7;
    s.portraitHair = 7; // a man's hair only
    auto screen = show(std::make_shared<Character>(s));
    // This reference is used across the radio clicks, so it relies on clickRadio changing the hero
    // in place. newLook puts a new object there instead.
    Character& c = *screen->theCharacter;
    EXPECT_EQ(c.portraitBeard, 7);
    screen->clickRadio(2);
    EXPECT_EQ(c.portraitBeard, 0);
    // The woman cannot wear hair 7 and gets a substitute. Its number is noted because the updates
    // that follow must not choose another one.
    const double standBy = c.portraitHair;
    EXPECT_NE(standBy, 7);
    for (int i = 0; i < 20; ++i) {
        screen->update();
        ASSERT_EQ(c.portraitHair, standBy) << "the stand-by stays";
    }
    // Both wishes were remembered while they were not allowed, so switching back restores beard 7
    // and hair 7 and not the substitute.
    screen->clickRadio(1);
    EXPECT_EQ(c.portraitBeard, 7);
    EXPECT_EQ(c.portraitHair, 7);
}

TEST_F(HeroCreation, SelectorsWrapBothWays) {
    auto screen = show();
    // The wish and the hero's own value are both set to 1, so that the update before the first
    // step finds them in agreement.
    auto& ears = screen->parts["ears"]; // row 8, options 1 to 7
    screen->theCharacter->portraitEars = 1;
    ears.desired = 1;
    screen->update();
    // Index 7 is the eighth row. One step down from option 1 goes round to 7, and one step up from
    // 7 returns to 1.
    screen->stepSelector(7, -1);
    EXPECT_EQ(screen->theCharacter->portraitEars, 7);
    EXPECT_EQ(ears.desired, 7);
    screen->stepSelector(7, 1);
    EXPECT_EQ(screen->theCharacter->portraitEars, 1);

    // Stubble is kept as a grade on the screen and not as a portrait number. Its options run from
    // 0 to 6, so a step down from 0 gives 6.
    screen->bristleGrade = 0;
    screen->stepSelector(stubbleRow, -1);
    EXPECT_EQ(screen->bristleGrade, 6);
    screen->stepSelector(stubbleRow, 1);
    EXPECT_EQ(screen->bristleGrade, 0);
}

TEST_F(HeroCreation, StubbleFollowsTheSkin) {
    q2::CharacterSettings s;
    s.age = 25;
    s.gender = 1;
    s.skinColor = q2::ColorRecord(q2::ColorFunctions::hsv2rgb(20, 30, 40), 1);
    // Black has saturation and value 0, so the differences from the skin are the full 30 and 40.
    s.bristleColor = q2::ColorRecord(0, 0, 0);
    auto screen = show(std::make_shared<Character>(s));
    // (30 + 40) / 20 = 3.5, rounded half up.
    EXPECT_EQ(screen->bristleGrade, 4);
    Character& c = *screen->theCharacter;
    // Saturation and value are read back from the stored colour, so that any rounding on the way
    // in is also part of the wanted result.
    const q2::HSVColor skin = q2::ColorFunctions::rgb2hsv(c.skinColor);
    // A grade takes 10 off both saturation and value. From 30 and 40, grade 2 gives 10 and 20,
    // while grade 6 would give -30 and -20 and is held at 0.
    for (int grade : {0, 2, 4, 6}) {
        screen->bristleGrade = grade;
        screen->update();
        const q2::RGBColor want =
            q2::ColorFunctions::hsv2rgb(20, std::max(0.0, skin.s - 10 * grade), std::max(0.0, skin.v - 10 * grade));
        EXPECT_EQ(c.bristleColor.r, want.r) << grade;
        EXPECT_EQ(c.bristleColor.g, want.g) << grade;
        EXPECT_EQ(c.bristleColor.b, want.b) << grade;
    }
    EXPECT_EQ(c.bristleColor.r + c.bristleColor.g + c.bristleColor.b, 0) << "grade 6 clamps the value at 0";
    // For a woman the stubble must equal the skin at each grade, brightness field bc included, so
    // that none of it shows.
    screen->clickRadio(2);
    for (int grade = 0; grade < 7; ++grade) {
        screen->bristleGrade = grade;
        screen->update();
        EXPECT_EQ(c.bristleColor.r, c.skinColor.r);
        EXPECT_EQ(c.bristleColor.g, c.skinColor.g);
        EXPECT_EQ(c.bristleColor.b, c.skinColor.b);
        EXPECT_EQ(c.bristleColor.bc, c.skinColor.bc);
    }
}

TEST_F(HeroCreation, TheFirstStubbleGradeStaysInItsRange) {
    struct Case {
        q2::HSVColor skin, stubble;
        int grade;
    };
    // The first case gives (35 + 100) / 20 = 6.75, which rounds to 7 and is held at 6. In the
    // second the stubble is stronger than the skin, (-60 - 65) / 20 = -6.25, and the grade is held
    // at 0.
    for (const Case& k : {Case{{20, 35, 100}, {0, 0, 0}, 6}, Case{{20, 20, 25}, {0, 80, 90}, 0}}) {
        q2::CharacterSettings s;
        s.age = 25;
        s.gender = 1;
        s.skinColor = q2::ColorRecord(q2::ColorFunctions::hsv2rgb(k.skin.h, k.skin.s, k.skin.v));
        s.bristleColor = q2::ColorRecord(q2::ColorFunctions::hsv2rgb(k.stubble.h, k.stubble.s, k.stubble.v));
        EXPECT_EQ(show(std::make_shared<Character>(s))->bristleGrade, k.grade);
    }
}

TEST_F(HeroCreation, NewLookKeepsWhoTheHeroIs) {
    // The four attributes all differ, so a mix-up between them would show. They add up to 18,
    // which explains the pool of 2 further down.
    auto screen = show(hero(2, 3, 4, 5, 6));
    screen->theCharacter->name = "Teshna Oruvel";
    screen->bristleGrade = 3;
    // Holding the pointer keeps the old hero alive after the screen has moved on to the new one,
    // so the two can be compared.
    auto before = screen->theCharacter;
    screen->newLook();
    const Character& now = *screen->theCharacter;
    EXPECT_NE(&now, before.get());
    EXPECT_EQ(now.name, "Teshna Oruvel");
    EXPECT_EQ(now.gender, 2);
    EXPECT_EQ(now.age, 25);
    EXPECT_EQ(now.basePhysical, 3);
    EXPECT_EQ(now.baseAgility, 4);
    EXPECT_EQ(now.baseAccuracy, 5);
    EXPECT_EQ(now.baseIntelligence, 6);
    EXPECT_EQ(screen->availablePoints, 2);
    EXPECT_EQ(screen->bristleGrade, 3);
    EXPECT_TRUE(now.neverPanic);
    // One difference is enough, since a random look may repeat some of the old parts.
    EXPECT_TRUE(now.skinColor.r != before->skinColor.r || now.hairColor.r != before->hairColor.r ||
                now.portraitHair != before->portraitHair || now.portraitNose != before->portraitNose);
}

TEST_F(HeroCreation, TheGenderRadiosTakeThePlayersClicks) {
    auto screen = show();
    // On the female symbol, then on the male ring.
    pressAndRelease(495, 83);
    EXPECT_EQ(screen->theCharacter->gender, 2);
    // The change has to be drawn before pixels can be read.
    h.renderNow();
    h.save(outPath("hero-creation-female-chosen.png"));
    // The mask keeps the low 24 bits, so only the colour is compared.
    EXPECT_EQ(h.pixel(480, 83) & 0xFFFFFF, 0x231710u) << "the female radio shows its dot";
    EXPECT_EQ(h.pixel(420, 83) & 0xFFFFFF, 0xFFFFFFu) << "the male radio shows none";
    pressAndRelease(414, 78);
    EXPECT_EQ(screen->theCharacter->gender, 1);
}

TEST_F(HeroCreation, TheNameTakesThirtyCharactersAndMayBeEmpty) {
    auto screen = show();
    h.step();
    // Typed keys go to the object in focus, so the field must have it before the typing starts.
    stage.setFocus(screen->nameField.get());
    screen->nameField->setText("");
    h.type("");
    // Of the 35 letters the field keeps 30, and the hero's name follows the field as it is typed.
    h.type(std::string(35, 'a'));
    EXPECT_EQ(screen->theCharacter->name, std::string(30, 'a'));
    for (int i = 0; i < 30; ++i) h.key(rt::keys::BACKSPACE);
    EXPECT_EQ(screen->theCharacter->name, "");
    // A random name must reach both the hero and the field; if only one were set, they would
    // disagree until the next key.
    screen->randomName();
    EXPECT_FALSE(screen->theCharacter->name.empty());
    EXPECT_EQ(screen->nameField->text(), screen->theCharacter->name);
}

// --- the colour picker ---------------------------------------------------------------------

class Picker : public HeroCreation {
protected:
    // Initialised after the base class constructor, so the seed is fixed and the sound is off when
    // the screen is built.
    std::shared_ptr<CharacterSetupScreen> screen = show();
    ColorPicker& picker() { return *screen->colorPicker; }
    // Opens the picker for a part in the wanted mode. switchNatural is a toggle, so it is called
    // only when the mode differs.
    void open(const std::string& part, bool natural) {
        screen->clickColorBox(part);
        if (picker().natural != natural) picker().switchNatural();
    }
};

TEST_F(Picker, SwatchesStepFromTheRecordsMinimum) {
    struct Case {
        const char* part;
        bool natural;
        double h0, hStep, s0, sStep, v0, vStep;
    };
    // The two skin rows are alike, as natural mode does not narrow the skin's range. For the hair
    // it does: the hue step falls from 60 to 10.
    const Case cases[] = {
        {"skin", false, 10, 10.0 / 3, 20, 3.75, 25, 4.6875},
        {"skin", true, 10, 10.0 / 3, 20, 3.75, 25, 4.6875},
        {"eyes", true, 10, 230.0 / 6, 0, 12.5, 0, 75.0 / 16},
        {"hair", false, 0, 60, 0, 25, 0, 6.25},
        {"hair", true, 0, 10, 0, 17.5, 0, 6.25},
        {"lips", true, 0, 5, 20, 10, 0, 3.125},
        {"eyeSockets", true, 0, 5, 0, 6.25, 0, 4.0625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + (c.natural ? " natural" : ""));
        open(c.part, c.natural);
        EXPECT_DOUBLE_EQ(picker().hueStep, c.hStep);
        EXPECT_DOUBLE_EQ(picker().saturationStep, c.sStep);
        EXPECT_DOUBLE_EQ(picker().valueStep, c.vStep);
        // The first and last squares and one in between. A square's colour is the minimum plus
        // index times step, so the last one for free hair is hue 300, saturation 75, value 93.75.
        for (auto [i, j, k] : {std::tuple{0, 0, 0}, std::tuple{5, 3, 15}, std::tuple{2, 1, 6}}) {
            const q2::RGBColor want =
                q2::ColorFunctions::hsv2rgb(c.h0 + i * c.hStep, c.s0 + j * c.sStep, c.v0 + k * c.vStep);
            const q2::RGBColor got = picker().squares[std::size_t(ColorPicker::squareIndex(i, j, k))].rgb;
            EXPECT_EQ(got.r, want.r);
            EXPECT_EQ(got.g, want.g);
            EXPECT_EQ(got.b, want.b);
        }
    }
    open("hair", false);
    const q2::RGBColor black = picker().squares[std::size_t(ColorPicker::squareIndex(3, 2, 0))].rgb;
    EXPECT_EQ(black.r + black.g + black.b, 0) << "value 0 is black whatever the hue";
}

TEST_F(Picker, TheMarkSitsOnTheNearestSquare) {
    struct Case {
        const char* part;
        bool natural;
        q2::HSVColor hsv;
        int column, row, value;
    };
    // The index is the distance from the minimum divided by the step, rounded and then held in the
    // grid. For the first skin case that is (20 - 10) / (10 / 3) = 3, (27.5 - 20) / 3.75 = 2 and
    // (100 - 25) / 4.6875 = 16, held at 15. Hair hue 359 / 60 rounds to 6 and is held at 5.
    const Case cases[] = {
        {"skin", false, {20, 27.5, 100}, 3, 2, 15}, // value at the top of the range
        {"hair", false, {30, 12.5, 3.125}, 1, 1, 1}, // half steps round up
        {"hair", false, {359, 100, 0}, 5, 3, 0}, // past the range
        {"skin", false, {0, 0, 0}, 0, 0, 0}, // below it
        {"hair", true, {30, 35, 50}, 3, 2, 8}, // natural steps
    };
    for (const Case& c : cases) {
        open(c.part, c.natural);
        // The colour is set directly, without a click, so the mark has to be updated by hand.
        picker().currentColor->hsv = c.hsv;
        picker().updateSquareMark();
        const int index = ColorPicker::squareIndex(c.column, c.row, c.value);
        EXPECT_EQ(picker().markedSquare, index) << c.part << " " << c.hsv.h;
        const auto& square = *picker().squares[std::size_t(index)].disp;
        EXPECT_EQ(picker().currentSquareMark->x, square.x);
        EXPECT_EQ(picker().currentSquareMark->y, square.y);
    }
    // Value index 8 stands at x 0, y 2 of its block.
    const auto& first = *picker().squares[std::size_t(ColorPicker::squareIndex(3, 2, 0))].disp;
    // This relies on the last case of the loop still being marked: column 3, row 2, value 8.
    // Values stand four to a row, so 8 is two rows down, at 20 each.
    EXPECT_EQ(picker().currentSquareMark->x, first.x);
    EXPECT_EQ(picker().currentSquareMark->y, first.y + 40);
}

TEST_F(Picker, APickGoesIntoTheHeroAndItsBox) {
    // Starts from a bc other than 1, so that the pick can be seen to set it back to 1.
    screen->theCharacter->hairColor.bc = 0.6;
    open("hair", false);
    const int index = ColorPicker::squareIndex(2, 3, 11);
    picker().clickedOnSquare(index);
    const q2::RGBColor square = picker().squares[std::size_t(index)].rgb;
    const q2::ColorRecord& hair = screen->theCharacter->hairColor;
    EXPECT_EQ(hair.bc, 1);
    EXPECT_EQ(hair.r, square.r);
    EXPECT_EQ(hair.g, square.g);
    EXPECT_EQ(hair.b, square.b);
    EXPECT_EQ(picker().markedSquare, index);
    h.renderNow();
    // A point inside the hair's colour box, which must show the picked colour after drawing. The
    // next test clicks on this same point.
    const unsigned shown = h.pixel(167, 300 + 22 + 3 + 7) & 0xFFFFFF;
    EXPECT_EQ(shown, unsigned(q2::ColorFunctions::rgb2num(square)));
    // Closing hides the picker, and the object remains with the screen.
    picker().close();
    EXPECT_FALSE(picker().visible);
}

TEST_F(Picker, TheColourBoxAndASwatchTakeThePlayersClicks) {
    pressAndRelease(167, 300 + 22 + 3 + 7); // the hair's box
    ASSERT_TRUE(picker().visible);
    ASSERT_EQ(picker().part, "hair");
    const int index = ColorPicker::squareIndex(4, 2, 9);
    const auto& swatch = *picker().squares[std::size_t(index)].disp;
    // The middle of the swatch in its own coordinates, turned into a stage point, so the click
    // finds it wherever the picker stands.
    pressAndRelease(swatch.localToGlobal({ColorPicker::squareWidth / 2, ColorPicker::squareWidth / 2}));
    const q2::RGBColor square = picker().squares[std::size_t(index)].rgb;
    const q2::ColorRecord& hair = screen->theCharacter->hairColor;
    EXPECT_EQ(picker().markedSquare, index);
    EXPECT_EQ(hair.r, square.r);
    EXPECT_EQ(hair.g, square.g);
    EXPECT_EQ(hair.b, square.b);
    h.renderNow();
    h.save(outPath("hero-creation-colour-picked.png"));
    // The gap between two swatches picks nothing.
    pressAndRelease(swatch.localToGlobal({ColorPicker::squareWidth + 2, 2}));
    EXPECT_EQ(picker().markedSquare, index);
}

// Saves two pictures to look at and checks nothing about them.
TEST_F(Picker, Pictures) {
    h.renderNow();
    h.save(outPath("hero-creation-new.png"));
    screen->clickRadio(2);
    open("hair", true);
    h.renderNow();
    h.save(outPath("hero-creation-woman-natural-hair.png"));
}

} // namespace
