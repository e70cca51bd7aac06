/*
 * Checks the companions that events 85 and 86 add to the player's caravan, and the table of looks
 * their faces and names come from. The event tests note the caravan's size, fire the event and
 * inspect the people appended after that point. The content tests call ScriptedPeople without a
 * game, once on the shipped rows and once on a small file with faulty rows. The order of joining
 * matters throughout, since people are picked out by their index.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/story/ScriptedPeople.h"
#include "IsoEngine/story/story_fixture.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/BitmapData.h"

namespace q2::testing {
namespace {

class StoryEvent86 : public StoryGame {
protected:
    // Returns the people who joined after the caravan had the given size. This works because
    // newcomers go to the end, and it needs a size no greater than the present one. The result is
    // a copy of the pointers, so it stays usable when more people join.
    std::vector<std::shared_ptr<Character>> joined(std::size_t before) {
        return {player->People.begin() + std::ptrdiff_t(before), player->People.end()};
    }
};

// The event's argument decides whether a 25th person comes along. Without it there are 24 with
// role 14; with it the extra one comes last and is the one with role 15.
TEST_F(StoryEvent86, TheFreedPeopleJoinInUniformAndOnlyTheLastTakesRoleFifteen) {
    for (const bool withLast : {false, true}) {
        SCOPED_TRACE(withLast);
        reset();
        const std::size_t before = player->People.size();
        interface().executeMajorEvent(86, withLast);
        const auto people = joined(before);
        ASSERT_EQ(people.size(), withLast ? 25u : 24u);
        for (std::size_t i = 0; i < people.size(); ++i) {
            const Character& p = *people[i];
            const bool last = withLast && i + 1 == people.size();
            EXPECT_EQ(p.category, PersonCategory::storyCharacter);
            EXPECT_EQ(p.specialPurpose, last ? 15 : 14);
            EXPECT_EQ(p.sleevesType, 5);
            EXPECT_EQ(p.shirtColor.r, 250);
            EXPECT_EQ(p.pantsColor.b, 200);
            EXPECT_EQ(p.oldFaction, 0);
            EXPECT_EQ(p.age, 30);
            // The split between the four attributes can differ from person to person, but their
            // sum has to be 19 or 20.
            const double sum = p.basePhysical + p.baseAgility + p.baseAccuracy + p.baseIntelligence;
            EXPECT_TRUE(sum == 19 || sum == 20) << i;
        }
        EXPECT_EQ(people[0]->name, ScriptedPeople::looks().at(1).name.value());
        // The looks carry a name of their own only in rows 1 to 23, so the companions after the
        // 23rd are named from the texts.
        EXPECT_EQ(people[23]->name, Texts::fetch(498));
        EXPECT_EQ(people[23]->specialPortrait, 10);
        if (withLast) {
            EXPECT_EQ(people[24]->name, Texts::fetch(497));
            EXPECT_EQ(people[24]->specialPortrait, 9);
            EXPECT_EQ(people[24]->gender, 1);
        }
    }
}

// Event 85 brings the same number as event 86 with its argument set, but the last one joins as a
// prisoner and not as a story character.
TEST_F(StoryEvent86, AfterTheArrestTheRoleFifteenCompanionAloneIsAPrisoner) {
    const std::size_t before = player->People.size();
    interface().executeMajorEvent(85);
    const auto people = joined(before);
    ASSERT_EQ(people.size(), 25u);
    EXPECT_EQ(people.back()->category, PersonCategory::prisoner);
    EXPECT_EQ(people.back()->specialPurpose, 15);
    for (std::size_t i = 0; i + 1 < people.size(); ++i) EXPECT_EQ(people[i]->category, PersonCategory::storyCharacter);
    EXPECT_FALSE(game->Towns[53]->locations[9].visible);
}

// The companions are partly drawn from the shared random generator. Putting its position back
// before the second run must repeat the draws exactly, which shows that nothing else feeds into
// them.
TEST_F(StoryEvent86, TheSameGeneratorPositionGivesTheSameCompanions) {
    const double position = rt::SeededRandom::position();
    interface().executeMajorEvent(86, false);
    // The caravan starts with its leader alone, so the first group fills places 1 to 24 and the
    // second begins at 25. There is no reset between the runs.
    const auto first = joined(1);
    rt::SeededRandom::setPosition(position);
    interface().executeMajorEvent(86, false);
    const auto second = joined(25);
    ASSERT_EQ(first.size(), 24u);
    ASSERT_EQ(second.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(first[i]->name, second[i]->name);
        EXPECT_EQ(first[i]->height, second[i]->height);
        EXPECT_EQ(first[i]->salary, second[i]->salary);
        EXPECT_EQ(first[i]->rifleExperience, second[i]->rifleExperience);
    }
}

// Every shipped look uses portrait parts the sets offer a person of its gender at 30.
TEST(ScriptedPeopleContent, EveryLookFitsThePortraitSetsOfItsPerson) {
    const auto& looks = ScriptedPeople::looks();
    // Pairs of a row number and the gender its person is created with. The gender is not read from
    // the table of looks, and it affects which portrait parts are on offer.
    const std::vector<std::pair<int, int>> rows = {
        {1, 2},   {2, 1},   {3, 1},   {4, 1},   {5, 2},   {6, 2},   {7, 1},   {8, 1},   {9, 1},   {10, 2},
        {11, 1},  {12, 2},  {13, 2},  {14, 1},  {15, 2},  {16, 2},  {17, 1},  {18, 2},  {19, 1},  {20, 1},
        {21, 1},  {22, 2},  {23, 1},  {24, 2},  {25, 1},  {101, 1}, {102, 1}, {103, 1}, {104, 1}, {105, 1},
        {106, 1}, {107, 1}, {108, 2}, {109, 2}, {110, 2}, {111, 1}, {112, 1}};
    // The equal sizes catch a row that was added to the data but not listed here, and the lookup
    // in the loop catches one that is missing from the data.
    EXPECT_EQ(looks.size(), rows.size());
    for (const auto& [row, gender] : rows) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(looks.count(row));
        EXPECT_EQ(looks.at(row).name.has_value(), row <= 23);
        auto settings = ScriptedPeople::person(row, gender, {5, 5, 5, 5});
        ASSERT_TRUE(settings);
        const Character p(*settings);
        // The options depend on the person, so they are asked of the finished character. Portrait
        // values are stored as doubles and need the cast to be compared with the option numbers.
        const auto fits = [&p](std::string_view part, double value) {
            const auto options = p.getPortraitOptions(part);
            return std::find(options.begin(), options.end(), int(value)) != options.end();
        };
        EXPECT_TRUE(fits("hair", p.portraitHair));
        EXPECT_TRUE(fits("head", p.portraitHead));
        EXPECT_TRUE(fits("mouth", p.portraitMouth));
        EXPECT_TRUE(fits("nose", p.portraitNose));
        EXPECT_TRUE(fits("eyebrows", p.portraitEyebrows));
        EXPECT_TRUE(fits("eyes", p.portraitEyes));
        EXPECT_TRUE(fits("ears", p.portraitEars));
        EXPECT_TRUE(fits("beard", p.portraitBeard));
        EXPECT_TRUE(fits("moustache", p.portraitMoustache));
        EXPECT_TRUE(fits("whiskers", p.portraitWhiskers));
        EXPECT_EQ(p.portraitShoulders, 1);
    }
}

// The portraits of the freed companions and two of the middle arcs' people, saved to look at.
TEST_F(StoryEvent86, ThePortraitsOfTheFixedLooksAreSaved) {
    interface().executeMajorEvent(86, false);
    // Index 0 is the leader, so the freed companions start at 1. The pictures are not compared
    // with anything; the test fails only if one can't be drawn or written.
    for (std::size_t i : {1u, 2u, 5u, 10u, 20u}) {
        const auto pixels = player->People[i]->generatePortrait();
        ASSERT_TRUE(pixels);
        EXPECT_TRUE(pixels->savePNG(std::string(Q2_TEST_OUT) + "/freed_companion_" + std::to_string(i) + ".png"));
    }
}

// One good row and three faulty ones share a file. A fault must cost its own row and leave one
// message, without stopping the rows around it.
TEST(ScriptedPeopleContent, ABadRowNamesTheFileAndTheRowAndIsLeftOut) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "scripted_people_bad";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "people.json").string();
    // The stream is a temporary, so it is closed and its text written out at the end of this
    // statement, before the file is read. Row 2 has an unknown key, row 3 a colour value of 300
    // and row 4 a fractional fourth value.
    std::ofstream(path) << R"({"//": "test", "rows": {
        "1": {"name": "Ilo", "portraitHead": 2},
        "2": {"wings": 3},
        "3": {"skinColor": [300, 0, 0, 1]},
        "4": {"hairColor": [10, 10, 10, 2.5]}}})";
    std::vector<std::string> problems;
    const auto rows = ScriptedPeople::read(path, "people.json", problems);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(1).name, "Ilo");
    // Three messages for three faulty rows: the "//" entry beside the rows is accepted without
    // one. The messages follow the order of the rows.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("people.json row 2: unknown key \"wings\""), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("people.json row 3"), std::string::npos);
    EXPECT_NE(problems[2].find("people.json row 4"), std::string::npos);
}

} // namespace
} // namespace q2::testing
