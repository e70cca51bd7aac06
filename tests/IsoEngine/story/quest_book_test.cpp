/*
 * Runs quests through accepting, completing and failing, then checks what each step leaves in the
 * story state, the towns, the player's group and the lists of accepted, completed and failed
 * quests. New entries go in front of the accepted and failed lists. Taking up one quest can
 * complete another, and a quest's effects can run even when it was never accepted. The later tests
 * reach the same quest book through a separately built game and through a conversation.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/conversation_fixture.h"
#include "IsoEngine/story/story_fixture.h"

namespace q2::testing {
namespace {

using Quests = std::vector<int>;

// Adds nothing to StoryGame; it gives these tests a suite name of their own.
class QuestBook : public StoryGame {};

TEST_F(QuestBook, QuestFivePricesTheContactByTheRelationWithCharacterSeven) {
    struct Case {
        double relation; // NaN: none recorded
        double price;
    };
    // The prices fit 50 - 5 * relation with a floor of 10: 8 gives 10, 12 would give -10 and stays
    // at 10, -4 gives 70, and a missing relation counts as 0 and gives 50.
    for (const Case c : {Case{8, 10}, Case{12, 10}, Case{-4, 70}, Case{NAN, 50}}) {
        SCOPED_TRACE(c.relation);
        // Each case needs a fresh game: accepting does not drop duplicates, so a second 5 would
        // break the list check, and the last case needs a relation nobody has written.
        reset();
        if (!std::isnan(c.relation)) story().characterRelations[7] = c.relation;
        interface().acceptQuest(5);
        EXPECT_EQ(story().KukulsPriceForContact, c.price);
        EXPECT_TRUE(story().askedKukulToTalkWithDrekar);
        EXPECT_EQ(story().acceptedQuests, Quests{5});
    }
}

TEST_F(QuestBook, AcceptingPutsTheQuestInFrontAgainAndCompletingTakesOneEntry) {
    interface().acceptQuest(7);
    interface().acceptQuest(4);
    interface().acceptQuest(7);
    // The list grows as {7}, {4, 7}, {7, 4, 7}: accepting a quest again adds a second entry and
    // leaves the old one in place.
    EXPECT_EQ(story().acceptedQuests, (Quests{7, 4, 7}));
    EXPECT_EQ(story().meetLoisTime, game->Time + 43200);
    interface().completeQuest(7);
    // The search starts at the front. Taking the rear 7 instead would leave {7, 4}.
    EXPECT_EQ(story().acceptedQuests, (Quests{4, 7}));
    EXPECT_EQ(story().completedQuests, Quests{7});
}

TEST_F(QuestBook, QuestSixteenCompletesItsEffectsEvenWhenNeverAccepted) {
    player->addCargo(118, 1);
    story().characterRelations[17] = 1;
    const double before = game->getFactionRelations(10);
    interface().completeQuest(16);
    EXPECT_EQ(story().characterRelations[17], 4);
    EXPECT_EQ(game->getFactionRelations(10), before + 10);
    EXPECT_EQ(player->findCargo(118), nullptr);
    // The effects ran, but a quest goes into the completed list only if it was on the accepted
    // one.
    EXPECT_TRUE(story().completedQuests.empty());
}

TEST_F(QuestBook, OnlyAnAcceptedQuestIsArchivedAndTheFactionMissionsNever) {
    interface().acceptQuest(41);
    interface().acceptQuest(6);
    // Quest 41 was accepted, so failing it takes it off the accepted list, yet it does not reach
    // the failed list.
    interface().failQuest(41);
    interface().failQuest(9); // never accepted
    interface().completeQuest(6);
    EXPECT_TRUE(story().acceptedQuests.empty());
    EXPECT_TRUE(story().failedQuests.empty());
    EXPECT_EQ(story().completedQuests, Quests{6});
    // The flag is set by hand so that quest 2 is not on the accepted list; failing it must still
    // clear the flag.
    story().acceptedEmiliasQuest = true;
    interface().failQuest(2);
    EXPECT_FALSE(story().acceptedEmiliasQuest);
}

TEST_F(QuestBook, QuestTwelveCompletesQuestNineBeforeItGoesInFront) {
    interface().acceptQuest(9);
    interface().acceptQuest(1);
    interface().acceptQuest(12);
    // From {1, 9}, accepting 12 moves 9 to the completed list and then puts 12 before the 1 that
    // remains.
    EXPECT_EQ(story().acceptedQuests, (Quests{12, 1}));
    EXPECT_EQ(story().completedQuests, Quests{9});
    EXPECT_TRUE(game->Towns[24]->discovered);
    EXPECT_TRUE(game->Towns[24]->locations.at(0).visible);
}

TEST_F(QuestBook, TheCompanionOfQuestThreeJoinsArmedAndLeavesForTownSeventeenAtTownTwenty) {
    Town& lintu = *game->Towns[17];
    // Half a person and no unemployed: subtracting a whole person from each would give -0.5 and
    // -1, so the zero checks below prove the floor.
    lintu.population = 0.5;
    lintu.unemployed = 0;
    interface().acceptQuest(3);
    // Stops the test here if nobody joined, since the next line indexes the second person.
    ASSERT_EQ(player->People.size(), 2u);
    const auto thum = player->People[1];
    EXPECT_EQ(thum->specialPurpose, 1);
    EXPECT_EQ(thum->category, PersonCategory::other);
    EXPECT_EQ(thum->gender, 1);
    EXPECT_EQ(thum->weapons[0], 19);
    ASSERT_NE(player->findCargo(20), nullptr);
    // One piece of item 20 counts as in use while he travels along; it is gone from the cargo once
    // he leaves.
    EXPECT_EQ(player->findCargo(20)->inUse, 1);
    EXPECT_TRUE(story().accompanyedByThum && story().kukulSendsYouToDrekar);
    EXPECT_EQ(story().thumJoinTime, game->Time);
    // A town with less than one person left gives none it does not have.
    EXPECT_EQ(lintu.population, 0);
    EXPECT_EQ(lintu.unemployed, 0);

    const std::size_t before = game->Caravans.size();
    interface().completeQuest(3);
    ASSERT_EQ(game->Caravans.size(), before + 1);
    const Caravan& group = *game->Caravans.back();
    ASSERT_EQ(group.People.size(), 1u);
    // The very same object changes groups; a copy would fail this comparison.
    EXPECT_EQ(group.People[0], thum);
    EXPECT_EQ(group.category, CaravanCategory::retreating);
    EXPECT_EQ(group.nowGoingToTown, 17);
    EXPECT_EQ(group.x, game->Towns[20]->x());
    EXPECT_TRUE(group.staticMode);
    // Standing side by side, they have just met and do not meet again at once.
    EXPECT_EQ(group.recentlyInteractedCaravans, std::vector<Caravan*>{player.get()});
    EXPECT_EQ(player->People.size(), 1u);
    EXPECT_EQ(player->findCargo(20), nullptr); // he took his own
    EXPECT_FALSE(story().accompanyedByThum);
    EXPECT_EQ(game->getFactionRelations(2), 0);
    EXPECT_EQ(story().completedQuests, Quests{3});

    interface().completeQuest(3); // without him along nothing more leaves
    EXPECT_EQ(game->Caravans.size(), before + 1);
}

TEST_F(QuestBook, QuestThirteenLeavesTheCaptiveInTownNineteen) {
    CharacterSettings s;
    // One person on each side of the captive, so that taking him out of the middle shows whether
    // the others keep their order.
    auto first = engine->addScriptedPerson(*player, s, 0, PersonCategory::mercenary);
    // The 3 given here is the number passed to moveFromLocation below to find him again.
    auto ozrin = engine->addScriptedPerson(*player, s, 3, PersonCategory::storyCharacter);
    auto last = engine->addScriptedPerson(*player, s, 0, PersonCategory::mercenary);
    interface().acceptQuest(12);
    interface().acceptQuest(13);
    // Accepting 13 completes 12, just as accepting 12 completes 9 in the test before.
    EXPECT_EQ(story().acceptedQuests, Quests{13});
    EXPECT_EQ(story().completedQuests, Quests{12});
    EXPECT_EQ(story().dialogueDefaults[15], 653);
    EXPECT_EQ(story().dialogueDefaults[16], 667);
    EXPECT_TRUE(story().broughtOzrinToKivi);
    Town& kivi = *game->Towns[19];
    EXPECT_TRUE(kivi.locations.at(4).visible);
    // Must hold before the next line dereferences the location's people.
    ASSERT_TRUE(kivi.locations.at(5).people);
    EXPECT_EQ(kivi.locations[5].people->back(), ozrin);
    // The first entry is compared with itself, so what counts is that first and last close up
    // behind it, in order.
    EXPECT_EQ(player->People, (std::vector<std::shared_ptr<Character>>{player->People[0], first, last}));
    // Bringing him back finds him there once.
    EXPECT_EQ(engine->moveFromLocation(19, 5, 3), ozrin);
    EXPECT_EQ(engine->moveFromLocation(19, 5, 3), nullptr);
    EXPECT_EQ(player->People.back(), ozrin);
}

TEST_F(QuestBook, TheLastQuestsOpenTheClosingPopUp) {
    // Quest 38 was not accepted here, and its completion opens the pop-up all the same.
    interface().completeQuest(38);
    ASSERT_FALSE(game->mapMode->openDialoguesData.empty());
    EXPECT_EQ(game->mapMode->openDialoguesData.back().num, 48);
}

TEST_F(QuestBook, AGameBuiltForPlayAndItsConversationsReachTheQuestBook) {
    GameData played(node, &host, GameData::SavedArgument{}, true);
    played.storyInterface.acceptQuest(2);
    EXPECT_TRUE(played.Story->acceptedEmiliasQuest);
    EXPECT_EQ(played.Story->acceptedQuests, Quests{2});
    // The call is carried out and also recorded, exactly once.
    EXPECT_EQ(played.storyInterface.recordedCalls().size(), 1u);
    played.remove();
}

// A conversation's scripts and the screen's own forwarders reach the installed quest book.
class QuestBookInConversation : public Conversation {};

TEST_F(QuestBookInConversation, ScriptsAndTheScreenMoveQuests) {
    StoryEngine::install(*game);
    Qavrelin2MainStory& story = *game->Story;
    // Quest 7 has to be accepted before the conversation opens, because only an accepted quest is
    // entered as failed.
    game->storyInterface.acceptQuest(7);
    openAt(1, 21); // an answer's condition there fails quest 7
    EXPECT_EQ(story.failedQuests, Quests{7});
    talk().acceptQuest(2);
    EXPECT_TRUE(story.acceptedEmiliasQuest);
    talk().completeQuest(2);
    EXPECT_TRUE(story.knowWhatHappenedToEmiliasBaby);
    talk().acceptQuest(4);
    talk().failQuest(4);
    // Quest 4 failed after 7 and so stands in front of it.
    EXPECT_EQ(story.failedQuests, (Quests{4, 7}));
    EXPECT_EQ(story.completedQuests, Quests{2});
}

} // namespace
} // namespace q2::testing
