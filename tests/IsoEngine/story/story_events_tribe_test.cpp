/*
 * Checks what story events 22 to 34 leave behind for the tribe's caravan, the factions, the quests
 * and the characters' opening dialogue entries. Each test prepares the game state, fires events by
 * number and reads the results back from the same game. The tribe is found as the caravan of role
 * 6, which event 22 sends out. The last test follows that caravan until event 29 turns it into a
 * town, whose name must then agree on the map, the navigation screen and the town screen.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "IsoEngine/story/story_events_fixture.h"
#include "IsoEngine/town/TownMode.h"
#include "platform/text/TextUtil.h"

namespace q2::testing {
namespace {

class StoryEventsTribe : public StoryEvents {};

TEST_F(StoryEventsTribe, TheMarchSendsTheTribeToTown27AndItsEndByAttackClosesTheQuests) {
    fire(22);
    const auto tribe = ofRole(6);
    ASSERT_EQ(tribe.size(), 1u);
    EXPECT_EQ(tribe[0]->People.size(), 13u);
    EXPECT_EQ(tribe[0]->nowGoingToTown, 27);
    EXPECT_TRUE(story().nariziansAreMarchingToOrth);
    EXPECT_EQ(game->getFactionRelations(12, 8), 0);
    EXPECT_FALSE(visible(25, 4));
    // Accepted before event 23 so that it has open quests to settle: 21 ends completed, 22 and 23
    // end failed.
    for (int quest : {21, 22, 23}) engine->acceptQuest(quest);
    fire(23);
    EXPECT_TRUE(story().allNariziansKilled);
    EXPECT_EQ(startPoint(20), 963);
    EXPECT_TRUE(completed(21));
    EXPECT_TRUE(failed(22) && failed(23));
}

TEST_F(StoryEventsTribe, TheSouthsEdgeCases) {
    // A row holds a name, a setup, the event to fire and the checks after it. Rows rely on
    // starting from a fresh game: "34 without it" would otherwise inherit the loan flag set by the
    // row before it.
    const Case cases[] = {
        {"26 with 300000 leaves nothing", [&] { player->money = 300000; }, 26,
         [&] {
             // The first three rows together fit a charge of 1000000 capped at what the player
             // has: 300000 falls to 0, 2000000 falls to 1000000, and a debt of -500 stays as it
             // is.
             EXPECT_EQ(player->money, 0);
             EXPECT_EQ(reputation(5), 20);
             EXPECT_EQ(game->getFactionRelations(0, 12), 70);
             EXPECT_EQ(story().nariziansDestination, 3);
             // Game time is in seconds, so 172800 is two days from the firing.
             EXPECT_EQ(story().nariziansLeaveTime, game->Time + 172800);
         }},
        {"26 with 2000000 takes 1000000", [&] { player->money = 2000000; }, 26,
         [&] { EXPECT_EQ(player->money, 1000000); }},
        {"26 in debt pays nothing", [&] { player->money = -500; }, 26, [&] { EXPECT_EQ(player->money, -500); }},
        {"24 leaves faction 8 as it was",
         [&] {
             // A value the event would not produce by chance: finding 15 again afterwards shows
             // that this pair was left alone.
             game->setFactionRelations(8, 0, 15);
             game->setFactionRelations(10, 8, 40);
         },
         24,
         [&] {
             EXPECT_EQ(game->getFactionRelations(8, 0), 15);
             EXPECT_EQ(game->getFactionRelations(10, 0), 50);
             EXPECT_TRUE(story().countdownToAbolishSlavery);
             // Seven days in seconds.
             EXPECT_EQ(story().abolishSlaveryTime, game->Time + 604800);
             EXPECT_EQ(startPoint(17), 966);
         }},
        {"25 without the loan keeps Sapoboi calm", [&] {}, 25,
         [&] {
             EXPECT_FALSE(story().sapoboiIsMadAtYou);
             EXPECT_EQ(startPoint(20), 978);
         }},
        {"25 with the loan angers him", [&] { story().receivedMoneyFromSapoboi = true; }, 25,
         [&] {
             EXPECT_TRUE(story().sapoboiIsMadAtYou);
             EXPECT_EQ(startPoint(22), 1037);
             EXPECT_EQ(relation(22), -30);
         }},
        {"34 with the loan angers him", [&] { story().receivedMoneyFromSapoboi = true; }, 34,
         [&] { EXPECT_TRUE(story().sapoboiIsMadAtYou); }},
        {"34 without it does nothing", [&] {}, 34, [&] { EXPECT_FALSE(story().sapoboiIsMadAtYou); }},
        {"32 with the loan angers him and goes north",
         [&] {
             story().receivedMoneyFromSapoboi = true;
             // The destination picks the town the tribe heads for. Event 32 turns 2 into town 18
             // and, in the next row, 1 into town 17; event 27 turns 3, the value event 26 stores,
             // into town 34.
             story().nariziansDestination = 2;
         },
         32,
         [&] {
             EXPECT_TRUE(story().sapoboiIsMadAtYou);
             const auto tribe = ofRole(6);
             // ASSERT_EQ leaves this lambda when it fails, so tribe[0] is not read from an empty
             // list.
             ASSERT_EQ(tribe.size(), 1u);
             EXPECT_EQ(tribe[0]->nowGoingToTown, 18);
             EXPECT_TRUE(tribe[0]->moving);
             EXPECT_EQ(tribe[0]->Transport.size(), 6u);
             EXPECT_TRUE(story().nariziansWentNorth);
         }},
        {"32 without it stays calm", [&] { story().nariziansDestination = 1; }, 32,
         [&] {
             EXPECT_FALSE(story().sapoboiIsMadAtYou);
             EXPECT_EQ(ofRole(6).front()->nowGoingToTown, 17);
         }},
        {"27 calms an angry Sapoboi",
         [&] {
             story().sapoboiIsMadAtYou = true;
             story().nariziansDestination = 3;
         },
         27,
         [&] {
             EXPECT_FALSE(story().sapoboiIsMadAtYou);
             // The same character starts at 1037 with relation -30 when event 25 angers him.
             EXPECT_EQ(startPoint(22), 1030);
             EXPECT_EQ(relation(22), 20);
             const auto tribe = ofRole(6);
             ASSERT_EQ(tribe.size(), 1u);
             EXPECT_EQ(tribe[0]->nowGoingToTown, 34);
             EXPECT_EQ(tribe[0]->Transport.size(), 14u);
             EXPECT_TRUE(story().nariziansLeft);
         }},
        {"30 frees the slaves of towns 23 to 32",
         [&] {
             townNumber(23).locations.at(0).slaves.push_back(std::make_shared<Character>(CharacterSettings{}));
             engine->acceptQuest(15);
         },
         30,
         [&] {
             EXPECT_TRUE(townNumber(23).locations.at(0).slaves.empty());
             // The freed slave is expected at the end of the town's own list of people, now as a
             // mercenary.
             EXPECT_EQ(townNumber(23).people.back()->category, PersonCategory::mercenary);
             EXPECT_TRUE(failed(15));
             EXPECT_TRUE(story().janubiSlaveryAbolished);
         }},
    };
    runCases(cases);
}

TEST_F(StoryEventsTribe, TheSettlementTakesTheTribeAndANameOnEveryScreen) {
    for (const bool loan : {false, true}) {
        SCOPED_TRACE(loan);
        reset();
        // Made after reset(), which brings a new game, and before event 29, so the event has an
        // existing label for town 34 to rename.
        game->navigationMode = std::make_shared<NavigationScreen>(game.get());
        story().receivedMoneyFromSapoboi = loan;
        // Switched off by hand so that finding the town active later is the work of event 29.
        townNumber(34).active = false;
        fire(22);
        // Taken before event 29, because afterwards ofRole(6) is empty and the caravan could not
        // be looked up to see that it is inactive.
        const auto tribe = ofRole(6).front();
        fire(29);
        // With the loan the town takes a fixed text as its name; without it, the name of the first
        // person in the player's caravan.
        const std::string name = loan ? Texts::fetch(3491) : player->People.front()->name;
        EXPECT_TRUE(townNumber(34).active);
        EXPECT_EQ(townNumber(34).name(), name);
        EXPECT_EQ(game->mapMode->townNameTexts.at(34)->text(), name);
        EXPECT_EQ(game->navigationMode->mapTowns.at(34).text->text(), name);
        // The 13 people event 22 put in the caravan become the town's population.
        EXPECT_EQ(townNumber(34).population, 13);
        EXPECT_FALSE(tribe->active);
        EXPECT_TRUE(ofRole(6).empty());
        EXPECT_EQ(startPoint(21), 990);
        if (!loan) {
            game->setMode(GameData::townMode, 34);
            const auto screen = std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer);
            ASSERT_TRUE(screen);
            // The town screen shows its title in capitals, unlike the two map labels.
            EXPECT_EQ(screen->title->text(), rt::toUpper(name));
        }
    }
}

} // namespace
} // namespace q2::testing
