/*
 * Checks the war events between the peoples of towns 17, 18, 19 and 20, mostly by firing one event
 * on a prepared game and reading back squads, populations, relations and dialogue entries. Squads
 * are looked up by role, and the number sent depends on how many people the home town has, so most
 * tests set that population first. Some events act on what earlier ones left, such as guards
 * posted by event 7 and recalled by 13 or 19, so those setups fire the earlier event themselves.
 * One test lets the running world trigger the defence, and the last removes data the events need
 * and expects the remaining steps to run.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/world_driver.h"
#include "IsoEngine/story/story_events_fixture.h"

namespace q2::testing {
namespace {

constexpr double pi = std::numbers::pi;

class StoryEvents1to44 : public StoryEvents {};

TEST_F(StoryEvents1to44, TheDrekarAttackSendsSquadsByThePeopleOfTown20AndEachFiringTakesPeopleAgain) {
    struct Case {
        double people;
        int squads;
    };
    // The counts fit min(floor((people - 15) / 15), 6): 29 gives 14 / 15, so none; 105 gives 90 /
    // 15, so six; 44 gives 29 / 15, so one.
    for (const Case c : {Case{29, 0}, Case{105, 6}, Case{44, 1}}) {
        SCOPED_TRACE(c.people);
        reset();
        peopled(20, c.people);
        fire(1);
        EXPECT_TRUE(story().drekarAttackingLintu);
        EXPECT_FALSE(story().drekarReturned);
        EXPECT_EQ(story().drekarAttackTime, game->Time);
        EXPECT_EQ(reputation(2), -10);
        EXPECT_EQ(game->getFactionRelations(1, 2), -30);
        // The attack lowers the relation between factions 1 and 2, but must not make faction 2
        // hostile to the player.
        EXPECT_GE(game->getFactionRelations(0, 2), 0);
        const auto squads = ofRole(3);
        // Stops here on a wrong count, since the loop below indexes squads up to c.squads.
        ASSERT_EQ(int(squads.size()), c.squads);
        const Town& home = townNumber(20);
        const double toLintu = MathFunctions::CalcRevYAngle(home.x(), home.y(), townNumber(17).x(), townNumber(17).y());
        for (int i = 0; i < c.squads; ++i) {
            EXPECT_EQ(squads[i]->People.size(), 15u);
            EXPECT_TRUE(squads[i]->fearless);
            EXPECT_EQ(squads[i]->type, 7);
            // The squads fan out over a quarter turn, starting 45 degrees to one side of the line
            // to town 17. Six squads stand 15 degrees apart, from -45 to +30, because the step
            // divides by the count and the far edge is not used. A single squad goes at -45, not
            // down the middle.
            EXPECT_NEAR(squads[i]->direction, toLintu - pi / 4 + i * (pi / 2) / c.squads, 1e-9);
        }
        // Each squad takes its 15 people out of the town: 105 leaves 15, and 44 leaves 29.
        EXPECT_EQ(home.population, c.people - 15 * c.squads);
    }
    // A second firing is a second attack from what the first left.
    reset();
    // From 200 the count reaches the cap of six, which takes 90 and leaves 110. From 110 it is
    // floor(95 / 15), again six, which leaves 20.
    peopled(20, 200);
    fire(1);
    fire(1);
    EXPECT_EQ(ofRole(3).size(), 12u);
    EXPECT_EQ(townNumber(20).population, 20);
}

TEST_F(StoryEvents1to44, TheWarsEdgeCases) {
    // As in the tribe's table, a row is a name, a setup, an event number and the checks. Several
    // setups fire event 7 first, to give the tested event squads on guard to deal with.
    const Case cases[] = {
        {"7 with 44 people: one squad guarding 100 north", [&] { peopled(20, 44); }, 7,
         [&] {
             const auto squads = ofRole(3);
             ASSERT_EQ(squads.size(), 1u);
             EXPECT_TRUE(story().drekarStartedDefense);
             EXPECT_NEAR(squads[0]->direction, 0, 1e-9);
             ASSERT_TRUE(squads[0]->guardPosition);
             EXPECT_NEAR(squads[0]->guardPosition->x, townNumber(20).x(), 1e-9);
             // Map y grows to the south, so a post 100 to the north has the smaller y. With one
             // squad, the ring has just this first position, at direction 0.
             EXPECT_NEAR(squads[0]->guardPosition->y, townNumber(20).y() - 100, 1e-9);
             EXPECT_TRUE(squads[0]->keepDistance);
             EXPECT_FALSE(visible(20, 1));
         }},
        {"17 with 17 people: no squad, the rest happens", [&] { peopled(19, 17); }, 17,
         [&] {
             // Too few people for a squad must not stop the event: its flags, relations, hidden
             // places and dialogue entry are still expected.
             EXPECT_TRUE(ofRole(5).empty());
             EXPECT_TRUE(story().kiviStartedAttack);
             EXPECT_EQ(story().kiviAttackTime, game->Time);
             EXPECT_EQ(relation(9), -50);
             EXPECT_EQ(game->getFactionRelations(0, 4), 30);
             for (int location : {1, 2, 4}) EXPECT_FALSE(visible(19, location));
             EXPECT_EQ(startPoint(15), 714);
         }},
        {"16 with 30 people: one squad away, the town closed and still peopled", [&] { peopled(20, 30); }, 16,
         [&] {
             const auto squads = ofRole(3);
             ASSERT_EQ(squads.size(), 1u);
             EXPECT_EQ(squads[0]->category, CaravanCategory::storyGoingHome);
             EXPECT_EQ(squads[0]->nowGoingToTown, 5);
             EXPECT_FALSE(townNumber(20).active);
             // Unlike event 1, this event does not take the squad's people off the population,
             // although the town is closed.
             EXPECT_EQ(townNumber(20).population, 30);
             EXPECT_EQ(startPoint(16), 698);
             EXPECT_EQ(startPoint(7), 1171);
         }},
        {"8 after the Drekar left: only defeated",
         [&] {
             story().drekarLeft = true;
             story().youHelpedDefeatDrekar = true;
             peopled(20, 50);
         },
         8,
         [&] {
             EXPECT_TRUE(story().drekarDefeated);
             EXPECT_EQ(townNumber(20).population, 50);
             // Event 8 would otherwise set this entry to 296 and empty town 20. With drekarLeft
             // set it stops after marking the defeat, even though the player helped.
             EXPECT_EQ(startPoint(3), -1);
         }},
        {"13 recalls Drekar's squads without the joint attack",
         [&] {
             peopled(20, 44);
             fire(7);
         },
         13,
         [&] {
             EXPECT_TRUE(story().lintuAreDestroyed);
             EXPECT_TRUE(story().kukulIsDead);
             EXPECT_EQ(townNumber(17).population, 0);
             for (const auto& squad : ofRole(3)) {
                 // A recall has two parts: the guard post is cleared and the squad is given its
                 // home town as destination.
                 EXPECT_FALSE(squad->guardPosition);
                 EXPECT_EQ(squad->nowGoingToTown, 20);
             }
         }},
        {"13 keeps them on guard while she fights on",
         [&] {
             peopled(20, 44);
             fire(7);
             // Event 11 sets both of these flags. While they hold and she is alive, event 13
             // leaves the guards in place; the next row adds her death and expects the recall.
             story().loisAttacksWithLintu = true;
             story().loisStartedAttack = true;
         },
         13, [&] { EXPECT_TRUE(ofRole(3).front()->guardPosition); }},
        {"13 recalls them once she is dead",
         [&] {
             peopled(20, 44);
             fire(7);
             story().loisAttacksWithLintu = story().loisStartedAttack = story().loisIsDead = true;
         },
         13, [&] { EXPECT_FALSE(ofRole(3).front()->guardPosition); }},
        {"14 rings town 17 with squads of low morale", [&] { peopled(17, 55); }, 14,
         [&] {
             const auto squads = ofRole(4);
             ASSERT_EQ(squads.size(), 3u);
             for (const auto& squad : squads) {
                 ASSERT_TRUE(squad->guardPosition);
                 // The distance from the town centre is checked, not the angle, so this holds for
                 // every position on a ring of radius 70.
                 EXPECT_NEAR(std::hypot(squad->guardPosition->x - townNumber(17).x(),
                                        squad->guardPosition->y - townNumber(17).y()),
                             70, 1e-6);
                 for (const auto& person : squad->People) EXPECT_EQ(person->morale(), 20);
             }
         }},
        {"12 fans the Lintu out towards town 20", [&] { peopled(17, 55); }, 12,
         [&] {
             EXPECT_EQ(ofRole(4).size(), 3u); // min(floor(36 / 12), 6)
             EXPECT_TRUE(story().lintuStartedAttack);
             EXPECT_EQ(game->getFactionRelations(1, 3), 20);
             // Three squads of 12 take 36 people and 19 stay.
             EXPECT_EQ(townNumber(17).population, 55 - 36);
         }},
        {"18 takes only the role-3 people of location 5 as volunteers",
         [&] {
             story().specificReputations[5] = 10;
             // Starts the location with an empty list, so the three people added below are the
             // whole of it and the count left afterwards is exact.
             auto& people = townNumber(19).locations.at(5).people.emplace();
             // The person who must stay stands between the two who leave, so taking someone out
             // must not upset the handling of the next one.
             for (int role : {3, 0, 3}) {
                 people.push_back(std::make_shared<Character>(CharacterSettings{}));
                 people.back()->specialPurpose = role;
             }
         },
         18,
         [&] {
             ASSERT_EQ(player->People.size(), 3u);
             // Starts at 1 because the first person is the player's own; the two volunteers come
             // after.
             for (std::size_t i = 1; i < 3; ++i) {
                 EXPECT_EQ(player->People[i]->category, PersonCategory::volunteer);
                 EXPECT_EQ(player->People[i]->morale(), 70);
             }
             EXPECT_EQ(townNumber(19).locations.at(5).people->size(), 1u);
             EXPECT_FALSE(visible(19, 4));
         }},
        {"19 empties the Kivi's town and recalls the Drekar",
         [&] {
             peopled(19, 40);
             peopled(20, 44);
             // Puts Drekar squads on guard, so that event 19 has some to send home to town 20.
             fire(7);
         },
         19,
         [&] {
             EXPECT_TRUE(story().kiviAreDestroyed);
             EXPECT_EQ(townNumber(19).population, 0);
             for (const auto& location : townNumber(19).locations) EXPECT_FALSE(location.visible);
             EXPECT_EQ(ofRole(3).front()->nowGoingToTown, 20);
         }},
        {"6 pays for her and lets her go with the donkey",
         [&] {
             story().requieDonkeyFromApis = true;
             auto lois = std::make_shared<Character>(CharacterSettings{});
             player->addPerson(lois);
             lois->specialPurpose = 2;
         },
         6,
         [&] {
             EXPECT_EQ(player->money, 50000);
             // Back to the caravan of one: the person with specialPurpose 2 added in the setup has
             // left it.
             EXPECT_EQ(player->People.size(), 1u);
             EXPECT_EQ(reputation(5), -5);
         }},
    };
    runCases(cases);
}

TEST_F(StoryEvents1to44, TheDrekarBeatenRunsItsStepsByWhatHappenedBefore) {
    struct Case {
        // The history set before event 8 fires.
        bool helped, loisDead, loisAttack, metLois, lintuDefense, agreedAlly, kiviAttack, ozrin;
        // The dialogue entries expected afterwards for characters 8, 10, 16 and 7.
        int lois8, lois10, kivi16, lintu7;
        // The second value is compared just in the row where the player helped.
        double relation10, fromPlayerToDrekar;
    };
    // Across the rows, character 8 starts at 517 if she is dead and at 516 otherwise. Character 10
    // gets 507 after her attack, -1 after her death and 710 when neither happened. Character 7 has
    // a different entry in each row.
    const Case cases[] = {
        {true, false, true, false, true, false, false, false, 516, 507, 605, 534, 10, -50},
        {false, true, false, false, true, false, true, false, 517, -1, 719, 533, 0, 0},
        {false, false, false, true, false, true, false, true, 516, 710, 718, 1169, 0, 0},
        {false, false, false, false, false, false, false, false, 516, 710, 605, 1171, 0, 0},
    };
    for (const Case& c : cases) {
        // This entry differs in all four rows, so it is enough to tell which one failed.
        SCOPED_TRACE(c.lintu7);
        reset();
        // Taken after reset(), since the story belongs to the game and a reference from the
        // previous pass would point into the old one.
        auto& s = story();
        s.youHelpedDefeatDrekar = c.helped;
        s.loisIsDead = c.loisDead;
        s.loisStartedAttack = c.loisAttack;
        s.metLois = c.metLois;
        s.lintuStartedDefense = c.lintuDefense;
        s.agreedToFindAnAllyForLintu = c.agreedAlly;
        s.kiviStartedAttack = c.kiviAttack;
        s.broughtOzrinToKivi = c.ozrin;
        player->People.front()->gender = 1;
        peopled(18, 10);
        auto ally = addCaravan(1, 2);
        ally->specialPurpose = 4;
        // Hurt on purpose, so that full health afterwards shows that event 8 heals the squads it
        // sends home.
        ally->People.front()->setHP(1);
        // The town may hold goods already, so the test compares with this size and expects growth,
        // not a fixed number.
        const double storedBefore = townNumber(20).playersStorage.size();
        fire(8);
        EXPECT_TRUE(s.drekarDefeated);
        EXPECT_EQ(ally->category, CaravanCategory::storyGoingHome);
        EXPECT_EQ(ally->nowGoingToTown, 17);
        EXPECT_TRUE(ally->concentrated);
        EXPECT_EQ(ally->People.front()->HP(), ally->People.front()->maxHP());
        EXPECT_EQ(townNumber(20).population, 0);
        EXPECT_EQ(townNumber(20).playersStorageSpace, 270);
        EXPECT_GT(townNumber(20).playersStorage.size(), storedBefore);
        EXPECT_EQ(startPoint(3), 296);
        EXPECT_EQ(startPoint(8), c.lois8);
        EXPECT_EQ(startPoint(10), c.lois10);
        EXPECT_EQ(startPoint(16), c.kivi16);
        EXPECT_EQ(startPoint(7), c.lintu7);
        EXPECT_EQ(relation(10), c.relation10);
        EXPECT_EQ(reputation(5), c.helped ? 20 : 0);
        if (c.helped) {
            EXPECT_EQ(game->getFactionRelations(0, 2), c.fromPlayerToDrekar);
        }
        if (c.lintuDefense && !c.helped) {
            EXPECT_EQ(game->getFactionRelations(0, 1), -20);
        }
        // She pulls back to town 18 if she neither attacked nor died. That adds 12 people to the
        // 10 set above, giving 22 in the last two rows; in the first two the population stays at
        // 10.
        const bool pullid = !c.loisAttack && !c.loisDead;
        EXPECT_EQ(townNumber(18).population, pullid ? 22 : 10);
        if (pullid) {
            // The place in town 18 opens only if the player had met her: visible in the third row,
            // hidden in the fourth.
            EXPECT_EQ(visible(18, 3), c.metLois);
        }
    }
}

TEST_F(StoryEvents1to44, TheJointAttackHasFailedQuest9AndBuiltHerSquadBeforeItGoesOn) {
    // The quest has to be open for event 11 to fail it.
    engine->acceptQuest(9);
    fire(11);
    EXPECT_TRUE(failed(9));
    EXPECT_TRUE(story().loisAttacksWithLintu);
    const auto squads = ofRole(2);
    ASSERT_EQ(squads.size(), 1u);
    const Caravan& squad = *squads[0];
    EXPECT_EQ(squad.type, 3);
    EXPECT_EQ(squad.name, Texts::fetch(2233));
    ASSERT_EQ(squad.People.size(), 12u);
    // Stops one short of the end: the last of the twelve is Lois, who is checked on her own below.
    // Writing i + 1 avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < squad.People.size(); ++i) EXPECT_EQ(squad.People[i]->gender, 2);
    const Character& lois = *squad.People.back();
    EXPECT_EQ(lois.gender, 2);
    EXPECT_EQ(lois.specialPurpose, 2);
    EXPECT_EQ(lois.weapons[0], 19);
    EXPECT_EQ(lois.Jacket, 14);
    EXPECT_TRUE(squad.fearless);
    EXPECT_TRUE(squad.staticMode);
    EXPECT_EQ(squad.category, CaravanCategory::storyMission);
    EXPECT_EQ(squad.nowGoingToTown, 20);
    EXPECT_TRUE(story().loisStartedAttack);
    EXPECT_FALSE(visible(22, 0));
    // Her sword and armour are the ones she wears: nothing spare in the cargo to loot twice.
    for (int type : {20, 92}) {
        double amount = 0, inUse = 0;
        for (const auto& item : squad.Cargo)
            if (item && item->type == type) {
                // Adds up all slots of the type, so a spare lying in a separate slot would show as
                // 2 against the 1 in use. Empty slots are skipped by the test for null.
                amount += item->amount();
                inUse += item->inUse;
            }
        EXPECT_EQ(amount, 1) << type;
        EXPECT_EQ(inUse, 1) << type;
    }
}

TEST_F(StoryEvents1to44, TheDoctorJoinsWithHisOwnLooks) {
    fire(15);
    // The caravan starts with one person, so the doctor is the second and stands at the back.
    ASSERT_EQ(player->People.size(), 2u);
    const Character& doctor = *player->People.back();
    EXPECT_EQ(doctor.name, Texts::fetch(2518));
    EXPECT_EQ(doctor.specialPurpose, 3);
    EXPECT_EQ(doctor.category, PersonCategory::storyCharacter);
    EXPECT_EQ(doctor.specialPortrait, 3);
    EXPECT_EQ(doctor.gender, 1);
    EXPECT_EQ(doctor.age, 53);
    EXPECT_EQ(doctor.baseIntelligence, 10);
    EXPECT_EQ(doctor.portraitHair, 22);
    EXPECT_EQ(doctor.portraitBeard, 0);
    EXPECT_EQ(doctor.sleevesType, 5);
    EXPECT_EQ(rgb(doctor.skinColor), (Rgb{180, 150, 140}));
    EXPECT_EQ(rgb(doctor.pantsColor), (Rgb{20, 40, 80}));
    EXPECT_FALSE(doctor.hasLeftBracelet || doctor.hasRightBracelet);
    EXPECT_EQ(doctor.doctorExperience, 25000);
    EXPECT_EQ(doctor.veterinaryExperience, 17000);
    EXPECT_EQ(doctor.travelExperience, 5000);
    EXPECT_FALSE(visible(24, 0));
}

TEST_F(StoryEvents1to44, ARole2SquadNearTown20InACaravanCycleFiresItsDefenceOnceAndTheRingHolds) {
    peopled(20, 80);
    game->setMode(GameData::travelMode);
    WorldDriver world(*game, 1);
    world.tend = true; // the player, far off, must not die of thirst meanwhile
    auto lois = addCaravan(3, 3);
    // Role 2 on a story mission, 200 from town 20, is what the world's own check reacts to. No
    // event is fired by hand in this test.
    lois->specialPurpose = 2;
    lois->category = CaravanCategory::storyMission;
    lois->x = townNumber(20).x() + 200;
    lois->y = townNumber(20).y();
    const double start = game->Time;
    // Within one caravan cycle the squad's check has run, and again and again after it.
    const double cycle = GameData::caravanCycleLength * 60.0;
    while (game->Time < start + 2 * cycle) ASSERT_TRUE(world.frame()) << world.failure;
    const auto squads = ofRole(3);
    ASSERT_EQ(squads.size(), 4u); // min(floor(65 / 15), 5), fired once
    EXPECT_TRUE(story().drekarStartedDefense);
    // Copies of the positions, since the squads go on living in the running world and their posts
    // are compared with these later.
    std::vector<PointRecord> posts;
    for (const auto& squad : squads) posts.push_back(*squad->guardPosition);
    ASSERT_TRUE(world.run(3)) << world.failure;
    ASSERT_EQ(ofRole(3).size(), 4u);
    for (std::size_t i = 0; i < squads.size(); ++i) {
        ASSERT_TRUE(squads[i]->guardPosition);
        EXPECT_EQ(squads[i]->guardPosition->x, posts[i].x);
        // The post itself must not move, while the squad may stray from it by less than 60.
        EXPECT_LT(std::hypot(squads[i]->x - posts[i].x, squads[i]->y - posts[i].y), 60);
    }
}

TEST_F(StoryEvents1to44, StepsOnContentThePresetsLackAreSkippedAndLogged) {
    engine->acceptQuest(9);
    // Event 4 works on location 0 of town 22. With the list emptied that step has nothing to act
    // on, yet the death and the failed quest must still be recorded.
    townNumber(22).locations.clear();
    fire(4);
    EXPECT_TRUE(story().loisIsDead);
    EXPECT_TRUE(failed(9));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("location 0"), std::string::npos);
    // An item the catalogue lacks: the Drekar's stores go without it, the rest of event 8 runs.
    logged.clear();
    // A copy, because the entry is about to be removed from the catalogue, which is shared by the
    // whole program.
    const ItemTypeEntry entry = *Item::Items[107];
    Item::removeItem(107);
    fire(8);
    // Put back before any check, so that a failing ASSERT cannot leave the tests that follow
    // without this item type.
    Item::Items.set(107, entry);
    EXPECT_TRUE(story().drekarDefeated);
    EXPECT_EQ(startPoint(3), 296);
    EXPECT_EQ(townNumber(20).playersStorageSpace, 270);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.front().find("item type 107"), std::string::npos);
    // Keeps indices 0 to 19, which makes town 20 the first one absent. It comes last because the
    // checks above still read that town.
    game->Towns.resize(20); // no town 20 or beyond
    logged.clear();
    fire(7);
    // The flag is set although there is no town to raise squads from.
    EXPECT_TRUE(story().drekarStartedDefense);
    EXPECT_TRUE(ofRole(3).empty());
    EXPECT_FALSE(logged.empty());
}

} // namespace
} // namespace q2::testing
