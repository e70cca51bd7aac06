/*
 * Checks the scripted people the engine creates against fixed tables of name, gender, age,
 * attributes and looks. Both table tests pass their rows to expectPerson and then check what is
 * particular to the group; the squad must also be entered among the game's caravans and stand at
 * town 25. The last test covers values drawn from the seeded generator: it puts the generator back
 * to a saved position, makes both groups again in the same order and expects equal results.
 */
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/story/story_fixture.h"
#include "platform/core/SeededRandom.h"

namespace q2::testing {
namespace {

class ScriptedPeople : public StoryGame {};

struct Expected {
    // A text number; expectPerson looks up the name itself through Texts::fetch.
    int name;
    int gender;
    double age;
    // In the order physical, agility, accuracy, intelligence, as expectPerson builds its array.
    std::array<double, 4> attributes;
    double hair;
    // Only the red channel is compared; a difference in green or blue goes unnoticed.
    double skinRed;
};

void expectPerson(const Character& p, const Expected& e) {
    // Adds the text number to a failure message, which tells which row of the table did not match.
    SCOPED_TRACE(e.name);
    EXPECT_EQ(p.name, Texts::fetch(e.name));
    EXPECT_EQ(p.gender, e.gender);
    EXPECT_EQ(p.age, e.age);
    EXPECT_EQ((std::array{p.basePhysical, p.baseAgility, p.baseAccuracy, p.baseIntelligence}), e.attributes);
    EXPECT_EQ(p.portraitHair, e.hair);
    EXPECT_EQ(p.skinColor.r, e.skinRed);
}

TEST_F(ScriptedPeople, TheFivePeopleOfTheOilCompanyAreThoseOfTheirTable) {
    // The first row reads: name text 4804, gender 2, age 26, physical 6, agility 8, accuracy 7,
    // intelligence 7, hair 15, skin red 142.
    const Expected table[] = {
        {4804, 2, 26, {6, 8, 7, 7}, 15, 142}, {4857, 1, 46, {4, 4, 3, 8}, 8, 206},  {4858, 1, 52, {3, 5, 6, 9}, 8, 212},
        {4859, 1, 57, {2, 4, 2, 8}, 29, 198}, {4860, 1, 36, {5, 7, 4, 6}, 22, 187},
    };
    const auto people = engine->createMikazeOilMainCharacters();
    // The loop indexes five people, so a shorter result must stop the test here.
    ASSERT_EQ(people.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        expectPerson(*people[i], table[i]);
        EXPECT_EQ(people[i]->sleevesType, 5);
        EXPECT_FALSE(people[i]->hasLeftBracelet || people[i]->hasRightBracelet);
        // The first person alone carries a purpose, 11; the other four have 0.
        EXPECT_EQ(people[i]->specialPurpose, i == 0 ? 11 : 0);
    }
    EXPECT_EQ(people[0]->specialPortrait, 7);
    EXPECT_EQ(people[0]->mechanicExperience, 10000);
    EXPECT_EQ(people[3]->portraitMoustache, 9);
    EXPECT_NE(engine->createMikazeOilMainCharacters()[0], people[0]); // new people every call
}

TEST_F(ScriptedPeople, TheTribesSquadIsItsThirteenMenKitAndRole) {
    const Expected table[] = {
        {3372, 1, 52, {5, 4, 4, 7}, 18, 200}, {3549, 1, 42, {7, 6, 4, 4}, 12, 180},
        {3550, 1, 31, {8, 7, 3, 3}, 3, 200},  {3551, 1, 25, {7, 8, 5, 5}, 7, 200},
        {3552, 1, 28, {6, 7, 6, 6}, 2, 200},  {3553, 1, 41, {4, 6, 3, 4}, 0, 200},
        {3554, 1, 38, {8, 5, 5, 5}, 13, 200}, {3555, 1, 32, {3, 4, 7, 3}, 20, 200},
        {3556, 1, 33, {5, 6, 8, 5}, 15, 200}, {3557, 1, 26, {4, 8, 3, 2}, 8, 160},
        {3558, 1, 19, {7, 3, 2, 1}, 3, 200},  {3559, 1, 40, {6, 6, 7, 6}, 1, 180},
        {3560, 1, 31, {4, 9, 6, 5}, 9, 200},
    };
    // Runs parallel to the table: the third value, 12450, belongs to the third row, name 3550. A
    // row moved in one must move in the other.
    const double unarmed[] = {25560, 19320, 12450, 15340, 10500, 17320, 12560, 14220, 9650, 13400, 17500, 9900, 11340};
    const std::size_t before = game->Caravans.size();
    const auto squad = engine->createNariziansSquad();
    ASSERT_EQ(game->Caravans.size(), before + 1);
    EXPECT_EQ(game->Caravans.back(), squad);
    ASSERT_EQ(squad->People.size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) {
        expectPerson(*squad->People[i], table[i]);
        EXPECT_EQ(squad->People[i]->unarmedExperience, unarmed[i]);
        EXPECT_EQ(squad->People[i]->weapons[0], 0); // bare-handed
    }
    EXPECT_EQ(squad->People[0]->specialPortrait, 4);
    EXPECT_EQ(squad->People[0]->shirtColor.r, 131);
    EXPECT_EQ(squad->People[1]->shirtColor.r, 200);
    EXPECT_EQ(squad->People[2]->hairColor.r, 60);
    EXPECT_EQ(squad->type, 3);
    EXPECT_EQ(squad->name, Texts::fetch(3548));
    EXPECT_EQ(squad->x, game->Towns[25]->x());
    EXPECT_EQ(squad->y, game->Towns[25]->y());
    EXPECT_TRUE(squad->fearless && squad->staticMode);
    EXPECT_EQ(squad->category, CaravanCategory::storyMission);
    EXPECT_EQ(squad->specialPurpose, 6);
    // Compared with a tolerance because the amount is a floating-point value.
    EXPECT_NEAR(squad->water(), 210, 1e-6);
    ASSERT_NE(squad->findCargo(83), nullptr);
}

TEST_F(ScriptedPeople, OneGeneratorPositionMakesTheSamePeople) {
    // Has to be read before anything is created, since creating people moves the generator on.
    const double position = rt::SeededRandom::position();
    const auto first = engine->createMikazeOilMainCharacters();
    const auto squad = engine->createNariziansSquad();
    rt::SeededRandom::setPosition(position);
    // The groups must be made in the same order as before; with the squad first, each group would
    // get draws that belonged to the other.
    const auto again = engine->createMikazeOilMainCharacters();
    const auto squadAgain = engine->createNariziansSquad();
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Height and rifle experience are not in the tables above, so this is where they are
        // checked.
        EXPECT_EQ(first[i]->height, again[i]->height);
        EXPECT_EQ(first[i]->rifleExperience, again[i]->rifleExperience);
    }
    for (std::size_t i = 0; i < squad->People.size(); ++i) {
        EXPECT_EQ(squad->People[i]->height, squadAgain->People[i]->height);
        EXPECT_EQ(squad->People[i]->rifleExperience, squadAgain->People[i]->rifleExperience);
    }
}

} // namespace
} // namespace q2::testing
