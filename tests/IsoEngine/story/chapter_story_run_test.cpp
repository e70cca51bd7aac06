#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "IsoEngine/story/chapter_run_fixture.h"

namespace q2::testing {
namespace {

constexpr int bunkerDialogue = 8;

// A new story game from its opening screen: the box at the vault, the briefing to the keeper's
// menu, Emilia in her kitchen, then Cricket and Kukul in their towns.
class ChapterStoryRun : public ChapterRun {
protected:
    // The Horn falls (event 8), and its news box on the map is read and closed.
    void theHornFalls() {
        game->storyInterface.executeMajorEvent(8, {});
        ASSERT_NE(framesUntilADialogue(), 0);
        for (int n = 0; n < enoughFrames && !game->mapMode->openDialoguesData.empty(); ++n)
            press(*game->mapMode->newestBox()->approveButton);
        ASSERT_TRUE(game->mapMode->openDialoguesData.empty());
    }
    // The first zone's end: the road south is open and Calvin's office in Zahessa is where the
    // second zone begins.
    void expectTheSouthOpen(const char* picture = nullptr) {
        ASSERT_EQ(game->mode, GameData::townMode) << "the talk ends on the town screen";
        EXPECT_TRUE(game->Story->firstZoneResolved);
        EXPECT_TRUE(game->Towns[23]->discovered);
        EXPECT_TRUE(game->Towns[23]->locations[0].visible);
        game->setMode(GameData::travelMode);
        arriveAt(23);
        if (picture) {
            EXPECT_TRUE(driver->save(picture));
        }
        talkAt(0, 13, 523);
    }
};

TEST_F(ChapterStoryRun, FromTheVaultToPulay) {
    ASSERT_EQ(Dialogues::loadAll(Dialogues::defaultDirectory()), std::vector<std::string>{});
    auto intro = std::dynamic_pointer_cast<StoryIntroScreen>(game->currentScreenContainer);
    ASSERT_TRUE(intro);
    press(*intro->hitArea, intro->button->x + 20, intro->button->y + 10);
    ASSERT_EQ(game->mode, GameData::travelMode);
    Qavrelin2MainStory& story = *game->Story;
    Caravan& you = *game->Caravans[0];
    const double money = you.money;

    setDownBy(15);
    ASSERT_EQ(framesUntilADialogue(), bunkerDialogue);
    press(*game->mapMode->newestBox()->approveButton);
    driver = std::make_unique<ConversationDriver>(*game, stage, runner);
    ASSERT_EQ(game->mode, GameData::conversationMode);
    EXPECT_EQ(driver->screen()->character, 1);
    EXPECT_EQ(driver->entry(), 1);
    say("I'm listening.");
    say("What was he looking for?");
    say("And you want me to finish");
    say("Why me?");
    say("Then let's not waste");
    say("I'll go. Today.");
    say("I will.");
    EXPECT_EQ(driver->entry(), 164);
    EXPECT_TRUE(story.mainMissionAccepted);
    EXPECT_GT(you.money, money);
    EXPECT_TRUE(game->Towns[16]->discovered);
    say("Nothing. I'm off.");
    ASSERT_EQ(game->mode, GameData::townMode) << "the talk ends in the vault";

    // Emilia's kitchen is in the vault too.
    town()->clickOnLocationSign(5);
    ASSERT_EQ(game->mode, GameData::conversationMode);
    EXPECT_EQ(driver->screen()->character, 2);
    say("Hello, Emilia.");
    say("Ask.");
    say("I'm sorry, Emilia.");
    say("What are you asking");
    say("I'll look for him");
    say("Thank you, Emilia.");
    ASSERT_EQ(game->mode, GameData::townMode);
    game->setMode(GameData::travelMode);

    arriveAt(16);
    town()->clickOnLocationSign(2);
    ASSERT_EQ(game->mode, GameData::conversationMode);
    EXPECT_EQ(driver->screen()->character, 3);
    say("I'm from the vault");
    say("Did Olaf buy from you?");
    say("Thanks. What else");
    say("Tell me about the Ombelu.");
    EXPECT_TRUE(game->Towns[17]->discovered);
    say("Back to other things.");
    say("How is trade");
    say("Let me start again.");
    say("Tell me about the peoples");
    say("Anyone you want me to greet");
    say("I'll tell him.");
    say("What's worth trading");
    say("Good advice.");
    ASSERT_EQ(game->mode, GameData::townMode);
    game->setMode(GameData::travelMode);

    arriveAt(17);
    town()->clickOnLocationSign(0);
    ASSERT_EQ(game->mode, GameData::conversationMode);
    EXPECT_EQ(driver->screen()->character, 7);
    EXPECT_EQ(driver->entry(), 256);
    say("I'd like to talk");
    say("Cricket sends his regards.");
    say("I'll tell him.");
    say("Where did he go?");
    say("Thank you, Kukul.");
    say("I'll be on my way.");
    ASSERT_EQ(game->mode, GameData::townMode);
    EXPECT_TRUE(story.askedKukulAboutOlaf);
    EXPECT_EQ(story.acceptedQuests, (std::vector<int>{2, 1}));
    EXPECT_TRUE(story.completedQuests.empty());
    EXPECT_EQ(story.dialogueDefaults[7], 284);
}

// The war is won with the Ombelu at the player's side (event 8), and the letter goes to Kukul.
TEST_F(ChapterStoryRun, TheLetterToKukulOpensTheSouth) {
    startOnTheMap();
    Qavrelin2MainStory& story = *game->Story;
    story.readLetterBook = true;
    story.lintuStartedDefense = story.youHelpedDefeatDrekar = true;
    theHornFalls();
    ASSERT_EQ(story.dialogueDefaults[7], 534);
    ASSERT_FALSE(game->Towns[23]->discovered);

    arriveAt(17);
    talkAt(0, 7, 534);
    say("I carry a letter");
    EXPECT_EQ(driver->entry(), 524);
    say("Will it end now?");
    EXPECT_EQ(driver->entry(), 457) << "the road to Zahessa is drawn first";
    say("I'll find Zahessa.");
    expectTheSouthOpen("zahessa_with_calvins_office.png");
}

// Lois died in the war; when the Horn falls (event 8) the letter goes to Apis instead.
TEST_F(ChapterStoryRun, TheLetterToApisOpensTheSouth) {
    startOnTheMap();
    Qavrelin2MainStory& story = *game->Story;
    story.readLetterBook = story.loisIsDead = true;
    theHornFalls();
    ASSERT_EQ(story.dialogueDefaults[8], 517);

    arriveAt(18);
    talkAt(4, 8, 517);
    say("I carry a letter");
    EXPECT_EQ(driver->entry(), 521);
    say("Then I'll take it.");
    expectTheSouthOpen();
}

// Lois's war band attacked the Horn; when the Horn falls (event 8) she tells where Olaf went.
TEST_F(ChapterStoryRun, LoisOnOlafAfterHerAttackOpensTheSouth) {
    startOnTheMap();
    Qavrelin2MainStory& story = *game->Story;
    story.loisStartedAttack = true;
    theHornFalls();
    ASSERT_EQ(story.dialogueDefaults[10], 507);

    arriveAt(22);
    talkAt(0, 10, 507);
    say("Did Olaf ever pass");
    EXPECT_TRUE(story.askedLoisAboutOlaf);
    say("South where?");
    say("Thank you, Lois.");
    say("I will.");
    expectTheSouthOpen();
}

// The Ngolwe's terms carried to Fafnir: a night of talks, and the passage deal.
TEST_F(ChapterStoryRun, ThePassageDealOpensTheSouth) {
    startOnTheMap();
    Qavrelin2MainStory& story = *game->Story;
    story.broughtOzrinToKivi = true;
    story.dialogueDefaults[9] = 327;

    arriveAt(20);
    game->setFactionRelations(0, 2, -30);
    talkAt(0, 9, 327);
    say("The Ngolwe sent me.");
    for (const char* words :
         {"They don't trust", "They want the Horn", "They ask for peace", "He has.", "I'll wait.", "Through the night"})
        say(words);
    EXPECT_EQ(driver->entry(), 677) << "the fade ends at dawn";
    for (const char* words : {"Go on.", "Nobody asks you", "A farmer", "Are you willing", "Then make a deal.",
                              "Time, and no war.", "Hear me out.", "A war now costs", "So, a deal?"})
        say(words);
    say("Let me pass south.");
    say("Agreed.");
    EXPECT_TRUE(story.negotiationsOver);
    EXPECT_EQ(story.dialogueDefaults[9], 692);
    EXPECT_EQ(game->getFactionRelations(0, 2), 0) << "the feud is set back to neutral";
    expectTheSouthOpen();
}

// Fafnir hears where Lois hides: his squad rides for Lone Thorn (event 3) and he opens the south.
TEST_F(ChapterStoryRun, LoisGivenAwayToFafnirOpensTheSouth) {
    startOnTheMap();
    Qavrelin2MainStory& story = *game->Story;
    story.youAcceptedFarnirsJob = story.discoveredLoisLocation = true;
    story.acceptedQuests.push_back(10);
    story.dialogueDefaults[9] = 327;
    const auto riders = [&] {
        return std::count_if(game->Caravans.begin(), game->Caravans.end(),
                             [](const auto& c) { return c && c->specialPurpose == 1; });
    };
    ASSERT_EQ(riders(), 0);

    arriveAt(20);
    talkAt(0, 9, 327);
    say("About Lois's hiding place.");
    say("Lone Thorn.");
    EXPECT_TRUE(story.fafnirSentToKillLois);
    EXPECT_GT(riders(), 0) << "event 3 sends the Horn's squad";
    EXPECT_TRUE(completed(10));
    say("Better?");
    say("Zahessa, then.");
    EXPECT_TRUE(story.bailedByFafnir);
    say("Goodbye, Fafnir.");
    EXPECT_EQ(story.dialogueDefaults[9], 327);
    expectTheSouthOpen();
}

} // namespace
} // namespace q2::testing
