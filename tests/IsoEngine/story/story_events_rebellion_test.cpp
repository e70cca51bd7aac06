/*
 * Fires story events 37 and 39 to 44 and checks the people, caravans, quests and towns they leave.
 * Event 37 is tested twice: first for the state it sets up and the way back to the town screen,
 * then by driving the battle through to its end and the loot. Events 41 to 43 run one after
 * another in the same game, while the tests with loops reset the game for each situation. Towns
 * are given a known population before the events whose effects on them are measured.
 */
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/story/conversation_driver.h"
#include "IsoEngine/story/story_events_fixture.h"
#include "IsoEngine/town/TownMode.h"

namespace q2::testing {
namespace {

class StoryEventsRebellion : public StoryEvents {
protected:
    // Adds up all stacks of the type, so an amount split over several stacks is still counted in
    // full. Null slots are skipped.
    static double cargoOf(const Caravan& caravan, int type) {
        double amount = 0;
        for (const auto& item : caravan.Cargo)
            if (item && item->type == type) amount += item->amount();
        return amount;
    }
};

TEST_F(StoryEventsRebellion, TheAmbushAtTown33OpensItsBattleAndReturnsToTheTown) {
    for (const int difficulty : {2, 1}) {
        SCOPED_TRACE(difficulty);
        reset();
        game->difficulty = difficulty;
        // All four quests are accepted beforehand, so the checks can tell the one that is
        // completed, 18, from the three that fail.
        for (int quest : {16, 17, 18, 19}) engine->acceptQuest(quest);
        player->overTown = 33;
        // The event has to start from the town screen, because the mode left behind is what the
        // battle later returns to.
        game->setMode(GameData::townMode, 33);
        fire(37);
        EXPECT_FALSE(visible(33, 1));
        EXPECT_TRUE(visible(33, 0));
        EXPECT_EQ(townNumber(33).playersStorageSpace, 1000);
        EXPECT_TRUE(completed(18));
        EXPECT_TRUE(failed(16) && failed(17) && failed(19));
        EXPECT_TRUE(story().kevinIsDead);
        EXPECT_EQ(relation(17), -100);

        const auto group = game->Caravans.back();
        EXPECT_EQ(group->type, 13);
        ASSERT_EQ(group->People.size(), 1u);
        const Character& kevin = *group->People.front();
        EXPECT_EQ(kevin.name, Texts::fetch(2949));
        EXPECT_EQ(kevin.specialPurpose, 4);
        EXPECT_EQ(kevin.specialPortrait, 5);
        EXPECT_EQ(kevin.age, 20);
        // Difficulty 1 takes one point off agility and accuracy, giving 9 and 5 instead of 10 and
        // 6.
        EXPECT_EQ(kevin.baseAgility, difficulty == 1 ? 9 : 10);
        EXPECT_EQ(kevin.baseAccuracy, difficulty == 1 ? 5 : 6);
        EXPECT_EQ(kevin.portraitWhiskers, 2);
        EXPECT_TRUE(kevin.hasRightBracelet);
        EXPECT_FALSE(kevin.hasLeftBracelet);
        EXPECT_EQ(rgb(kevin.skinColor), (Rgb{180, 160, 50}));
        EXPECT_EQ(kevin.rifleExperience, 10000);
        EXPECT_EQ(kevin.rangedWeaponsExperience, 10000);
        EXPECT_EQ(cargoOf(*group, 121), 60);

        EXPECT_EQ(game->mode, GameData::battleMode);
        const auto obstacles = StoryEngine::ambushObstacles();
        EXPECT_EQ(obstacles.size(), 59u);
        EXPECT_EQ(obstacles.front().type, 33);
        EXPECT_EQ(obstacles.back().x, 60);
        ASSERT_EQ(game->cameFromMode, GameData::townMode);
        // No town number is passed here, yet the screen must come back showing town 33, so the
        // number has to survive the battle.
        game->setMode(*game->cameFromMode); // the battle's way back once it and its loot are done
        const auto screen = std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->town, 33);
    }
}

TEST_F(StoryEventsRebellion, TheAmbushIsFoughtAndLootedAndTheTownScreenIsBack) {
    ConversationDriver conversation(*game, node);
    BattleDriver battle(*game, conversation.runner());
    // Together with the starting person this makes a party of four for the battle.
    for (int i = 0; i < 3; ++i) player->addPerson(std::make_shared<Character>(CharacterSettings{}));
    player->overTown = 33;
    game->setMode(GameData::townMode, 33);
    fire(37);
    ASSERT_TRUE(battle.battle());
    ASSERT_TRUE(battle.battle()->BF);
    const BattleField& field = *battle.battle()->BF;
    EXPECT_EQ(field.gridWidth, 70);
    EXPECT_EQ(field.gridHeight, 70);
    // The field must hold the 59 obstacles it was given, the same number that ambushObstacles()
    // lists.
    EXPECT_TRUE(field.obstaclesGiven);
    EXPECT_EQ(field.obstacles.size(), 59u);
    bool looted = false;
    // Set before the battle is driven to its end, or the loot would be shown unnoticed. The lambda
    // refers to a local variable, which outlives the call to end() below.
    battle.battle()->onLootShown = [&looted] { looted = true; };
    ASSERT_TRUE(battle.end(BattleDriver::End::enemyFelled)) << battle.failure << battle.report;
    EXPECT_TRUE(looted);
    EXPECT_EQ(game->mode, GameData::townMode);
    const auto screen = std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->town, 33);
}

TEST_F(StoryEventsRebellion, TheHandedOverPersonLeavesFromAnywhereInTheCaravan) {
    // -1 means nobody has role 4, 0 marks the first person to join and 2 the last. Reputation 5
    // falls to -10 in each case, even when nobody leaves.
    for (const int at : {-1, 0, 2}) {
        SCOPED_TRACE(at);
        reset();
        for (int i = 0; i < 3; ++i) player->addPerson(std::make_shared<Character>(CharacterSettings{}));
        const auto kept = player->People;
        // The added 1 skips the starting person at index 0, so the marked people are at index 1 or
        // 3.
        if (at >= 0) player->People[std::size_t(at) + 1]->specialPurpose = 4;
        fire(39);
        EXPECT_EQ(reputation(5), -10);
        EXPECT_EQ(player->People.size(), at < 0 ? 4u : 3u);
        for (const auto& person : player->People) EXPECT_NE(person->specialPurpose, 4);
    }
}

TEST_F(StoryEventsRebellion, TheHunterJoinsWithHisOwnLooks) {
    fire(40);
    const Character& hunter = *player->People.back();
    EXPECT_EQ(hunter.name, Texts::fetch(1911));
    EXPECT_EQ(hunter.specialPurpose, 5);
    EXPECT_EQ(hunter.category, PersonCategory::volunteer);
    EXPECT_EQ(hunter.specialPortrait, 6);
    EXPECT_EQ(hunter.age, 45);
    EXPECT_EQ(hunter.baseAccuracy, 7);
    EXPECT_EQ(rgb(hunter.hairColor), (Rgb{161, 106, 82}));
    EXPECT_EQ(rgb(hunter.shirtColor), (Rgb{113, 93, 75}));
    EXPECT_EQ(hunter.generalBattleExperience, 5000);
    EXPECT_EQ(hunter.huntingExperience, 3000);
    EXPECT_EQ(hunter.pistolExperience, 2000);
}

TEST_F(StoryEventsRebellion, TheBunkerIsEmptiedAndTheRebelsJoinAndAreHunted) {
    // Town 15 gets 40 people first, so that the zero counts after event 41 show a real loss.
    peopled(15, 40);
    fire(41);
    EXPECT_EQ(townNumber(15).population, 0);
    EXPECT_EQ(townNumber(15).unemployed, 0);
    EXPECT_TRUE(townNumber(15).industries.empty());
    for (int location : {2, 3, 4}) EXPECT_FALSE(visible(15, location));

    fire(42);
    ASSERT_EQ(player->People.size(), 6u);
    // Starts at 1 because index 0 is the starting person; the five who joined follow.
    for (std::size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(player->People[i]->specialPurpose, 6);
        EXPECT_EQ(player->People[i]->category, PersonCategory::storyCharacter);
    }
    EXPECT_FALSE(visible(40, 4));

    // Gives town 36 a known population before event 43, whose two squads must be heading for town
    // 40.
    peopled(36, 100);
    fire(43);
    const auto escorts = ofRole(8);
    ASSERT_EQ(escorts.size(), 2u);
    for (const auto& squad : escorts) {
        EXPECT_EQ(squad->type, 19);
        EXPECT_EQ(squad->nowGoingToTown, 40);
        EXPECT_TRUE(squad->fearless);
    }
}

TEST_F(StoryEventsRebellion, TheRebelSquadsStandInARowNorthOfTown40) {
    // Hides the fixture's Case within this test, since these rows hold numbers instead of set-up
    // and check functions.
    struct Case {
        double mission;
        int squads;
        double people;
    };
    // Mission 3 gives three squads instead of five. The last row has only 5 people, fewer than the
    // squads take, so it tests the lower limit of the population.
    for (const Case c : {Case{0, 5, 1000}, Case{3, 3, 1000}, Case{0, 5, 5}}) {
        SCOPED_TRACE(c.mission);
        reset();
        story().laMissionInProgress = c.mission;
        peopled(40, c.people);
        fire(44);
        const auto squads = ofRole(9);
        ASSERT_EQ(int(squads.size()), c.squads);
        double heads = 0;
        const Town& home = townNumber(40);
        for (int i = 0; i < c.squads; ++i) {
            const Caravan& squad = *squads[std::size_t(i)];
            SCOPED_TRACE(i);
            // Counted before the loop can skip a squad, because the population check at the end
            // needs the people of the whole row.
            heads += double(squad.People.size());
            EXPECT_EQ(squad.type, 21);
            EXPECT_TRUE(squad.fearless);
            EXPECT_TRUE(squad.staticMode);
            EXPECT_EQ(squad.category, CaravanCategory::storyMission);
            ASSERT_TRUE(squad.guardPosition);
            // The squads stand 100 apart and centred on the town: five are at -200, -100, 0, 100
            // and 200 from its x, three at -100, 0 and 100.
            EXPECT_NEAR(squad.guardPosition->x, home.x() - (c.squads - 1) / 2.0 * 100 + i * 100, 1e-9);
            EXPECT_NEAR(squad.guardPosition->y, home.y() - 100, 1e-9);
            int scripted = 0;
            for (const auto& person : squad.People)
                if (person->name == Texts::fetch(4804)) ++scripted;
            // With mission 0 only the squad at index 2 has a fixed size and kit to check; with
            // mission 3 all three do. Index 2 is the middle of five squads but the last of three,
            // and it alone has the person named by text 4804.
            const bool handBuilt = i == 2 || c.mission == 3;
            EXPECT_EQ(scripted, i == 2 ? 1 : 0);
            if (!handBuilt) continue;
            EXPECT_EQ(squad.People.size(), i == 2 ? 12u : 10u);
            EXPECT_EQ(squad.name, Texts::fetch(4919));
            EXPECT_TRUE(squad.keepDistance);
            const double n = double(squad.People.size());
            // The kit follows the head count. Twelve people have 4 of type 22, 24 of type 32 and
            // 60 of type 61; ten have 3, 20 and 50, as 10 / 3 rounds down to 3.
            EXPECT_EQ(cargoOf(squad, 22), std::round(n / 3));
            EXPECT_EQ(cargoOf(squad, 32), 2 * n);
            EXPECT_EQ(cargoOf(squad, 61), 5 * n);
        }
        // The row's people come off the town's count, which stops at none; the unemployed stay.
        EXPECT_EQ(home.population, std::max(0.0, c.people - heads));
        // In the row with 5 people the squad of twelve alone exceeds the town's count, so the
        // population ends at 0 while the unemployed still number 5.
        EXPECT_EQ(home.unemployed, c.people);
        EXPECT_FALSE(visible(40, 4));
    }
}

} // namespace
} // namespace q2::testing
