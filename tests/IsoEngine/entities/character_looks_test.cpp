/*
 * Checks how a character's portrait choices and battlefield sprite types follow from gender, age
 * and portrait parts. The first test sets gender and age and reads back the list of options for a
 * part. The others write portrait fields, call updateBattlefieldAppearence and compare the sprite
 * types it derives. Each test reuses one character, so a step sees what earlier steps left in it.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Character.h"
#include "platform/core/Random.h"

#include "character_fixtures.h"

namespace q2 {
namespace {

using testing::plainSettings;

TEST(CharacterLooks, PortraitOptionsByGenderAndAge) {
    Character p(plainSettings());
    struct Case {
        const char* part;
        int gender;
        double age;
        std::size_t size;
        int first, last;
    };
    // Rows sit on both sides of an age limit, and the limit belongs to the older group: a man's
    // hair list has 23 entries at 29 but 29 at 30. A list may have gaps, as those 23 entries run
    // from 0 to 28.
    const Case cases[] = {
        {"hair", 1, 29, 23, 0, 28},      {"hair", 1, 30, 29, 0, 29},      {"hair", 1, 44, 29, 0, 29},
        {"hair", 1, 45, 17, 0, 29},      {"hair", 2, 20, 12, 0, 31},      {"head", 1, 24, 5, 1, 9},
        {"head", 1, 25, 7, 1, 9},        {"head", 1, 40, 8, 1, 9},        {"head", 2, 50, 3, 1, 9},
        {"mouth", 2, 30, 6, 1, 12},      {"nose", 1, 30, 14, 1, 16},      {"eyebrows", 2, 30, 3, 2, 7},
        {"eyes", 1, 30, 10, 1, 11},      {"ears", 2, 30, 7, 1, 7},        {"beard", 1, 21, 1, 0, 0},
        {"beard", 1, 22, 14, 0, 19},     {"beard", 1, 30, 18, 0, 19},     {"beard", 1, 40, 15, 0, 18},
        {"beard", 2, 45, 1, 0, 0},       {"moustache", 1, 17, 1, 0, 0},   {"moustache", 1, 18, 5, 0, 17},
        {"moustache", 1, 24, 11, 0, 15}, {"moustache", 1, 30, 11, 0, 14}, {"moustache", 1, 40, 9, 0, 16},
        {"moustache", 2, 40, 1, 0, 0},   {"wrinkles", 1, 20, 6, 0, 5},    {"wrinkles", 2, 20, 5, 0, 9},
        {"whiskers", 1, 18, 1, 0, 0},    {"whiskers", 1, 19, 4, 0, 3},    {"whiskers", 2, 40, 1, 0, 0},
        {"shirt", 2, 40, 5, 0, 4},       {"necklace", 1, 40, 2, 0, 1},    {"shoulders", 1, 40, 1, 1, 1},
    };
    for (const Case& c : cases) {
        p.gender = c.gender;
        p.age = c.age;
        const std::span<const int> list = p.getPortraitOptions(c.part);
        // This has to stop the test on a mismatch, because front() and back() below are undefined
        // on an empty span.
        ASSERT_EQ(list.size(), c.size) << c.part << " " << c.gender << " " << c.age;
        EXPECT_EQ(list.front(), c.first) << c.part;
        EXPECT_EQ(list.back(), c.last) << c.part;
    }
    EXPECT_TRUE(p.getPortraitOptions("tail").empty());
}

TEST(CharacterLooks, BaseSpriteTypes) {
    Character p(plainSettings());
    struct Case {
        double hair;
        double head, backHair;
    };
    // One hair number decides both values: 5 and 8 share head 3, but only 5 brings back hair.
    const Case hair[] = {
        {16, 5, 0}, {17, 4, 0}, {19, 4, 0}, {3, 2, 0},  {26, 2, 0}, {31, 2, 0}, {4, 3, 1},
        {5, 3, 1},  {8, 3, 0},  {9, 3, 0},  {12, 3, 1}, {13, 3, 1}, {25, 3, 1}, {30, 3, 0},
        {2, 1, 1},  {10, 1, 1}, {15, 1, 2}, {22, 1, 2}, {0, 1, 0},  {1, 1, 0},  {29, 1, 0},
    };
    for (const Case& c : hair) {
        p.portraitHair = c.hair;
        p.updateBattlefieldAppearence();
        EXPECT_EQ(p.originalHead, c.head) << c.hair;
        EXPECT_EQ(p.originalBackHairType, c.backHair) << c.hair;
    }

    struct Beard {
        double beard, moustache, type;
    };
    // The type comes from the pair, not from either number alone: moustache 12 gives 1 without a
    // beard and 3 with beard 6.
    const Beard beards[] = {
        {0, 12, 1}, {6, 12, 3}, {0, 3, 0}, {1, 0, 2},  {8, 0, 2},  {14, 0, 3}, {17, 9, 4},
        {18, 0, 4}, {0, 2, 1},  {0, 9, 1}, {0, 16, 1}, {0, 17, 0}, {0, 8, 0},  {4, 0, 0},
    };
    for (const Beard& b : beards) {
        p.portraitBeard = b.beard;
        p.portraitMoustache = b.moustache;
        p.updateBattlefieldAppearence();
        EXPECT_EQ(p.originalBeardType, b.type) << b.beard << "/" << b.moustache;
    }
}

TEST(CharacterLooks, BodyLegsAndSleeves) {
    Character p(plainSettings());
    p.sleevesType = 4;
    p.portraitShirt = 0;
    p.LegsType = 2;
    p.updateBattlefieldAppearence();
    EXPECT_EQ(p.sleevesType, 0);
    EXPECT_EQ(p.LegsType, 1);
    EXPECT_EQ(p.originalBodyType, 1);

    // Shirts 2 and 4 take the build from the unseeded source.
    for (double shirt : {2.0, 4.0}) {
        p.portraitShirt = shirt;
        // One draw is meant for each update: 0.3 gives build 2, then 0.7 gives build 3.
        rt::Random::injectDraws({0.3, 0.7});
        p.updateBattlefieldAppearence();
        EXPECT_EQ(p.originalBodyType, 2);
        p.updateBattlefieldAppearence();
        EXPECT_EQ(p.originalBodyType, 3);
        rt::Random::clearInjectedDraws();
    }
    p.portraitShirt = 7; // no rule: the build stays
    p.updateBattlefieldAppearence();
    // The 3 is left over from the 0.7 draw in the last pass of the loop.
    EXPECT_EQ(p.originalBodyType, 3);
    p.portraitShirt = 3;
    // Shirt 3 keeps the sleeves it finds, whereas shirt 0 above reset 4 to 0.
    p.sleevesType = 5;
    p.updateBattlefieldAppearence();
    EXPECT_EQ(p.originalBodyType, 1);
    EXPECT_EQ(p.sleevesType, 5);

    // The shirt is still 3, so the change of build from 1 to 5 comes from gender.
    p.gender = 2;
    p.LegsType = 1;
    p.updateBattlefieldAppearence();
    EXPECT_EQ(p.originalBodyType, 5);
    EXPECT_EQ(p.LegsType, 2);
}

} // namespace
} // namespace q2
