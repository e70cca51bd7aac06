#include <cmath>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "Interface/ColorFunctions.h"
#include "IsoEngine/entities/Character.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"

#include "character_fixtures.h"

namespace q2 {
namespace {

using rt::SeededRandom;
using testing::drawsTaken;
using testing::plainSettings;
using testing::savedValues;

class CharacterGeneration : public ::testing::Test {
protected:
    void SetUp() override {
        SeededRandom::clearInjectedDraws();
        SeededRandom::setSuspended(false);
        SeededRandom::setSeed(20240611);
    }
    void TearDown() override {
        SeededRandom::clearInjectedDraws();
        SeededRandom::setSuspended(false);
    }
};

void expectSamePerson(const Character& a, const Character& b) {
    const auto va = savedValues(a);
    const auto vb = savedValues(b);
    for (std::size_t i = 0; i < va.size(); ++i) {
        // Drawn before the move to the stream position, and from the unseeded source.
        if (va[i].first == "cycleCounter" || va[i].first == "originalBodyType") continue;
        EXPECT_TRUE(va[i].second == vb[i].second) << va[i].first;
    }
}

TEST_F(CharacterGeneration, SameStreamPositionRebuildsTheSamePerson) {
    SeededRandom::setPosition(1000);
    CharacterSettings save;
    save.savePointer = true;
    Character original(save);
    const double end = SeededRandom::position();
    // The position is taken after the cycle-counter draw.
    EXPECT_EQ(original.randomPointer, 1001);

    SeededRandom::setPosition(5); // anywhere else
    CharacterSettings rebuild;
    rebuild.setPointer = original.randomPointer;
    Character copy(rebuild);
    EXPECT_EQ(copy.randomPointer, 1001);
    EXPECT_EQ(SeededRandom::position(), end);
    expectSamePerson(original, copy);
    EXPECT_FALSE(original.name.empty());

    // With settings, as long as both builds use the same ones.
    CharacterSettings slave;
    slave.category = 4;
    slave.gender = 2;
    slave.setPointer = 333;
    Character first(slave);
    Character second(slave);
    expectSamePerson(first, second);
    EXPECT_EQ(first.category, 4);
}

TEST_F(CharacterGeneration, StreamPointerSettings) {
    SeededRandom::setPosition(40);
    CharacterSettings both;
    both.savePointer = true;
    both.setPointer = 900;
    EXPECT_EQ(Character(both).randomPointer, 900);

    EXPECT_TRUE(std::isnan(Character().randomPointer));

    // A refused position is not remembered, or every load would build someone new.
    CharacterSettings bad;
    bad.setPointer = -5;
    SeededRandom::setPosition(40);
    EXPECT_TRUE(std::isnan(Character(bad).randomPointer));
    bad.setPointer = 2.5;
    EXPECT_TRUE(std::isnan(Character(bad).randomPointer));
}

TEST_F(CharacterGeneration, SuspendedBuildMovesTheStreamOnlyByTheCycleCounter) {
    SeededRandom::setPosition(70);
    CharacterSettings load;
    load.disableRandom = true;
    Character c(load);
    EXPECT_EQ(SeededRandom::position(), 71);
    EXPECT_FALSE(SeededRandom::suspended());
    EXPECT_FALSE(c.name.empty());

    // The suspension is lifted even when the build did not set it.
    SeededRandom::setSuspended(true);
    Character other;
    EXPECT_FALSE(SeededRandom::suspended());
}

// The exact order of draws is what lets a save keep a person as a stream position: each
// row drives one path through the branches with every draw returning r.
TEST_F(CharacterGeneration, DrawCountsPerPath) {
    CharacterSettings none;
    CharacterSettings salary;
    salary.salary = 900;
    CharacterSettings skin;
    skin.skinColor = ColorRecord(200, 150, 120, 1);
    CharacterSettings all = plainSettings();
    all.category = 2;
    all.faction = 5;
    all.skinColor = all.lipsColor = all.hairColor = all.beardColor = all.eyebrowsColor = all.bristleColor =
        all.eyesColor = all.pantsColor = all.shoesColor = all.shirtColor = all.eyeSocketsColor = all.braceletColor =
            ColorRecord(10, 20, 30, 1);
    all.portraitShoulders = all.portraitHair = all.portraitHead = all.portraitMouth = all.portraitNose =
        all.portraitEyebrows = all.portraitEyes = all.portraitEars = all.portraitBeard = all.portraitMoustache =
            all.portraitWhiskers = all.portraitShirt = all.portraitNecklace = all.portraitEyeSockets = 1;
    all.sleevesType = 2;
    all.hasLeftBracelet = all.hasRightBracelet = false;

    struct Case {
        const char* path;
        const CharacterSettings* settings;
        double r;
        double draws;
    };
    const Case cases[] = {
        // Man of 39, hair of the last branch, beard shifted from the hair, stubble from it.
        {"nothing given", &none, 0.6, 116},
        // Woman of 16, dark hair at once, dyed, black eye sockets, no necklace.
        {"nothing given", &none, 0.01, 105},
        {"salary given: no salary draw", &salary, 0.6, 115},
        {"skin given: no skin draws, the race tests still draw", &skin, 0.6, 113},
        {"everything given: cycle counter, battle experience, morale", &all, 0.6, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(drawsTaken(*c.settings, c.r), c.draws) << c.path << ", r " << c.r;
}

TEST_F(CharacterGeneration, ValuesFollowTheirDraws) {
    SeededRandom::injectDraws(std::vector<double>(400, 0.6));
    Character man;
    SeededRandom::clearInjectedDraws();
    EXPECT_EQ(man.cycleCounter, 216);
    EXPECT_EQ(man.salaryCoefficient, 4);
    EXPECT_EQ(man.gender, 1);
    EXPECT_EQ(man.age, 39);
    EXPECT_EQ(man.basePhysical, 6); // (6 - 19/15) x 1.2 = 5.68
    EXPECT_EQ(man.baseAgility, 4); // (6 - 21/15) x 0.8 = 3.68
    EXPECT_EQ(man.baseAccuracy, 5); // 6 - 14/20
    EXPECT_EQ(man.baseIntelligence, 8); // 6 + 1.6
    EXPECT_EQ(man.rifleExperience, 78); // 100 x 0.6 x 39/30
    EXPECT_EQ(man.generalBattleExperience, 390);
    EXPECT_EQ(man.totalExperience(), 26 * 78);
    // 23² + 8 √2028 = 889.3 -> 89 x 20 x 4 = 7120, x 1.04
    EXPECT_EQ(man.minSalary, 7405);
    EXPECT_EQ(man.salary, 7405);
    EXPECT_NEAR(man.Height, 182.4, 1e-9);
    EXPECT_NEAR(man.idealWeight, 74.3, 1e-9);
    EXPECT_NEAR(man._weight, 74.3 * 0.94, 1e-9);
    EXPECT_EQ(man._HP, 120);
    EXPECT_EQ(man._morale, 54);
    EXPECT_EQ(man.race, 0.6);
    EXPECT_EQ(man.category, 2);
    EXPECT_EQ(man.faction, 5);
    EXPECT_TRUE(std::isnan(man.oldFaction));
    EXPECT_TRUE(std::isnan(man.specialPortrait));
    const RGBColor skin = ColorFunctions::hsv2rgb(23, 29, 63);
    EXPECT_EQ(man.skinColor.r, skin.r);
    EXPECT_EQ(man.skinColor.g, skin.g);
    EXPECT_EQ(man.skinColor.b, skin.b);
    EXPECT_NEAR(man.skinColor.bc, 1.02, 1e-12);
    EXPECT_EQ(man.portraitShoulders, 1);
    EXPECT_EQ(man.portraitHair, 18);
    EXPECT_EQ(man.portraitBeard, 10);
    EXPECT_EQ(man.portraitMoustache, 10);
    EXPECT_EQ(man.portraitWhiskers, 0);
    EXPECT_EQ(man.portraitShirt, 3);
    EXPECT_EQ(man.portraitNecklace, 1);
    EXPECT_EQ(man.portraitWrinkles, 1); // place floor(9 / 5) of 0..5
    EXPECT_EQ(man.portraitEyeSockets, 1);
    EXPECT_EQ(man.sleevesType, 3);
    EXPECT_TRUE(man.hasRightBracelet);
    EXPECT_TRUE(man.hasLeftBracelet);
    EXPECT_EQ(man.LegsType, 1);
    EXPECT_EQ(man.originalBodyType, 1);
    EXPECT_EQ(man.originalBeardType, 1); // moustache 10

    SeededRandom::injectDraws(std::vector<double>(400, 0.01));
    Character woman;
    SeededRandom::clearInjectedDraws();
    EXPECT_EQ(woman.gender, 2);
    EXPECT_EQ(woman.age, 16);
    EXPECT_EQ(woman.basePhysical, 3); // (4 - 4/15) x 0.8
    EXPECT_EQ(woman._morale, 30);
    EXPECT_EQ(woman.LegsType, 2);
    EXPECT_EQ(woman.originalBodyType, 5);
    EXPECT_EQ(woman.portraitBeard, 0);
    EXPECT_EQ(woman.portraitNecklace, 0);
    EXPECT_EQ(woman.portraitWrinkles, 0);
    // Dyed: h 3.6, s 70.2, v 40.3; the beard follows the new colour.
    const RGBColor dyed = ColorFunctions::hsv2rgb(3.6, 70.2, 40.3);
    EXPECT_EQ(woman.hairColor.r, dyed.r);
    EXPECT_EQ(woman.hairColor.g, dyed.g);
    EXPECT_EQ(woman.beardColor.r, dyed.r);
    EXPECT_EQ(woman.eyeSocketsColor.r + woman.eyeSocketsColor.g + woman.eyeSocketsColor.b, 0);
}

// Every draw different, so a value taken from the wrong place in the order shows.
TEST_F(CharacterGeneration, ExperienceIsDrawnInSkillTableOrder) {
    auto r = [](int k) { return 0.005 + k * 0.0024; };
    std::vector<double> ramp;
    for (int k = 0; k < 400; ++k) ramp.push_back(r(k));
    SeededRandom::injectDraws(ramp);
    Character c;
    SeededRandom::clearInjectedDraws();
    ASSERT_EQ(c.cycleCounter, 1);
    ASSERT_EQ(c.gender, 2); // r(2)
    ASSERT_EQ(c.age, 16); // r(3)
    const double E = 16.0 / 30;
    const char* order[] = {"doctor",    "veterinary",     "mechanic",     "rangedWeapons", "closeBattle", "unarmed",
                           "throw",     "crossbow",       "pistol",       "rifle",         "machinegun",  "smg",
                           "shotgun",   "rocketLauncher", "flamethrower", "knives",        "clubs",       "chopping",
                           "swords",    "dodge",          "pain",         "firstAid",      "hunting",     "collecting",
                           "smuggling", "travel"};
    for (int k = 0; k < 26; ++k) EXPECT_EQ(c.experience(order[k]), std::floor(100 * r(8 + k) * E + 0.5)) << order[k];
    EXPECT_EQ(c.generalBattleExperience, std::floor(500 * r(34) * E + 0.5));
}

TEST_F(CharacterGeneration, GivenSkinLeavesRaceUnsetAndFailsEveryRaceTest) {
    CharacterSettings s;
    s.skinColor = ColorRecord(200, 150, 120, 1);
    s.race = 0.05; // ignored with a skin colour
    SeededRandom::injectDraws(std::vector<double>(400, 0.1));
    Character c(s);
    SeededRandom::clearInjectedDraws();
    EXPECT_TRUE(std::isnan(c.race));
    EXPECT_EQ(c.skinColor.r, 200);
    // Last hair branch: v = 28, s = 72, h = 34.4, bc = 0.84 (not dyed: 0.1 is not below 0.05).
    const RGBColor hair = ColorFunctions::hsv2rgb(34.4, 72, 28);
    EXPECT_EQ(c.hairColor.r, hair.r);
    EXPECT_EQ(c.hairColor.g, hair.g);
    EXPECT_EQ(c.hairColor.b, hair.b);
    EXPECT_NEAR(c.hairColor.bc, 0.84, 1e-12);
    // Second eye branch: h 4, s 62, v 2, bc 0.82.
    const RGBColor eyes = ColorFunctions::hsv2rgb(4, 62, 2);
    EXPECT_EQ(c.eyesColor.r, eyes.r);
    EXPECT_NEAR(c.eyesColor.bc, 0.82, 1e-12);
}

TEST_F(CharacterGeneration, GivenValuesAreStoredAsTheyCome) {
    CharacterSettings s;
    s.salary = 333.5;
    s.physical = 12;
    s.age = 80;
    s.faction = 7;
    s.specialPortrait = 0; // not above 0: none
    s.hasLeftBracelet = true;
    s.legsType = 2;
    s.gender = 1;
    s.experience["rifleExperience"] = 4000;
    s.experience["noSuchExperience"] = 5;
    Character c(s);
    EXPECT_EQ(c.minSalary, 333.5);
    EXPECT_EQ(c.salary, 333.5);
    EXPECT_EQ(c.basePhysical, 12);
    EXPECT_EQ(c.age, 80);
    EXPECT_EQ(c.faction, 7);
    EXPECT_EQ(c.oldFaction, 7);
    EXPECT_TRUE(std::isnan(c.specialPortrait));
    EXPECT_TRUE(c.hasLeftBracelet);
    EXPECT_EQ(c.rifleExperience, 4000);
    EXPECT_EQ(c.LegsType, 1); // a man's legs whatever was asked
    // Past the end of the wrinkles list: unset, no wrinkles.
    EXPECT_TRUE(std::isnan(c.portraitWrinkles));

    CharacterSettings special;
    special.specialPortrait = 3;
    EXPECT_EQ(Character(special).specialPortrait, 3);
}

// A given bracelet sets its own side only; the other side is still drawn (false with every
// draw at 0.1).
TEST_F(CharacterGeneration, AGivenBraceletSetsOnlyItsOwnSide) {
    struct Case {
        std::optional<bool> left, right;
        bool wantLeft, wantRight;
    };
    const Case cases[] = {
        {true, std::nullopt, true, false},
        {std::nullopt, true, false, true},
        {false, true, false, true},
        {true, false, true, false},
    };
    for (const Case& c : cases) {
        CharacterSettings s;
        s.hasLeftBracelet = c.left;
        s.hasRightBracelet = c.right;
        SeededRandom::injectDraws(std::vector<double>(400, 0.1));
        const Character p(s);
        SeededRandom::clearInjectedDraws();
        EXPECT_EQ(p.hasLeftBracelet, c.wantLeft) << c.wantLeft << c.wantRight;
        EXPECT_EQ(p.hasRightBracelet, c.wantRight) << c.wantLeft << c.wantRight;
    }
}

TEST_F(CharacterGeneration, WrinklesByAgeAndGivenFacialHair) {
    struct Case {
        int gender;
        double age;
        double wrinkles; // NaN: unset
    };
    const double n = NAN;
    const Case cases[] = {
        {1, 29, 0}, {1, 30, 0}, {1, 35, 1}, {1, 54, 4}, {1, 59.5, 5}, {1, 60, n},
        {2, 34, 0}, {2, 40, 6}, {2, 54, 8}, {2, 55, 9}, {2, 60, n},
    };
    for (const Case& c : cases) {
        CharacterSettings s;
        s.gender = c.gender;
        s.age = c.age;
        const double got = Character(s).portraitWrinkles;
        if (std::isnan(c.wrinkles)) {
            EXPECT_TRUE(std::isnan(got)) << c.gender << " " << c.age;
        } else {
            EXPECT_EQ(got, c.wrinkles) << c.gender << " " << c.age;
        }
    }

    // A given beard skips the step: no wrinkles, no random shave.
    for (double seed : {1.0, 2.0, 3.0, 4.0, 5.0}) {
        SeededRandom::setSeed(seed);
        CharacterSettings s;
        s.gender = 1;
        s.age = 50;
        s.portraitBeard = 5;
        Character c(s);
        EXPECT_TRUE(std::isnan(c.portraitWrinkles));
        EXPECT_EQ(c.portraitBeard, 5);
    }
}

// A generated base attribute is capped at 10. A man of 20 whose draws all read 6, at level
// modifiers that put each attribute's unrounded value just under 10 and just past 10.5.
TEST_F(CharacterGeneration, GeneratedBaseAttributesStopAtTen) {
    struct Case {
        double levelModifier;
        double physical, agility, accuracy, intelligence;
    };
    const Case cases[] = {
        {1.3, 9, 6, 7, 8}, // 9.36, 6.10, 7.48, 8.23
        {1.4, 10, 7, 8, 9}, // 10.08: physical reaches 10 uncapped
        {1.5, 10, 7, 9, 10}, // 10.8 capped; intelligence 9.5 rounds to 10
        {1.75, 10, 8, 10, 10}, // accuracy 10.06; intelligence 11.08 capped
        {1.9, 10, 9, 10, 10}, // accuracy 10.93 capped
        {2.15, 10, 10, 10, 10}, // agility 10.09
        {2.3, 10, 10, 10, 10}, // agility 10.79 capped
        {4, 10, 10, 10, 10},
    };
    for (const Case& c : cases) {
        CharacterSettings s;
        s.gender = 1;
        s.age = 20;
        s.levelModifier = c.levelModifier;
        SeededRandom::injectDraws(std::vector<double>(400, 0.6));
        const Character man(s);
        SeededRandom::clearInjectedDraws();
        EXPECT_EQ(man.basePhysical, c.physical) << c.levelModifier;
        EXPECT_EQ(man.baseAgility, c.agility) << c.levelModifier;
        EXPECT_EQ(man.baseAccuracy, c.accuracy) << c.levelModifier;
        EXPECT_EQ(man.baseIntelligence, c.intelligence) << c.levelModifier;
    }
}

TEST_F(CharacterGeneration, UnderweightStartCostsAPointOfPhysical) {
    CharacterSettings s = plainSettings();
    s.weight = 72.5 * 0.74;
    Character c(s);
    EXPECT_EQ(c.physical(), 4);
    EXPECT_EQ(c._HP, 80);
}

// Plain generation over many people: the ranges hold and the shares look right.
TEST_F(CharacterGeneration, RandomPeopleStayInTheirRanges) {
    int women = 0;
    std::set<std::string> names;
    const int count = 400;
    for (int i = 0; i < count; ++i) {
        Character c;
        EXPECT_EQ(c.category, 2);
        EXPECT_EQ(c.faction, 5);
        EXPECT_TRUE(c.age >= 16 && c.age <= 54 && c.age == std::floor(c.age)) << c.age;
        EXPECT_TRUE(c.salaryCoefficient >= 1 && c.salaryCoefficient <= 5) << c.salaryCoefficient;
        EXPECT_TRUE(c._morale >= 30 && c._morale <= 70);
        EXPECT_TRUE(c.cycleCounter >= 0 && c.cycleCounter <= 359);
        for (double a : {c.basePhysical, c.baseAgility, c.baseAccuracy, c.baseIntelligence}) EXPECT_LE(a, 10);
        EXPECT_EQ(c.LegsType, c.gender == 1 ? 1 : 2);
        EXPECT_EQ(c.HP(), c.maxHP());
        EXPECT_EQ(c.salary, c.minSalary);
        EXPECT_FALSE(std::isnan(c.portraitHair));
        if (c.gender == 2) {
            ++women;
            EXPECT_EQ(c.portraitBeard, 0);
            EXPECT_EQ(c.portraitMoustache, 0);
            EXPECT_EQ(c.originalBodyType, 5);
        }
        names.insert(c.name);
    }
    EXPECT_NEAR(double(women) / count, 0.3, 0.07);
    EXPECT_GT(names.size(), std::size_t(count * 0.9));

    CharacterSettings slave;
    slave.category = 4;
    for (int i = 0; i < 100; ++i) {
        const Character c(slave);
        EXPECT_TRUE(c._morale >= 5 && c._morale <= 30) << c._morale;
    }
}

} // namespace
} // namespace q2
