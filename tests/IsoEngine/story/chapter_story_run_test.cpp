#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Interface/Button.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/StoryIntroScreen.h"
#include "IsoEngine/map/story_run_fixture.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "IsoEngine/town/TownMode.h"

namespace q2::testing {
namespace {

constexpr int bunkerDialogue = 8;

// A new story game from its opening screen: the box at the vault, the briefing to the keeper's
// menu, Emilia in her kitchen, then Cricket and Kukul in their towns.
class ChapterStoryRun : public StoryRun {
protected:
    int gender() const { return game->Caravans[0]->People[0]->gender; }
    void say(const std::string& words) { sayOn(*driver, words, gender()); }
    std::shared_ptr<TownMode> town() const { return std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer); }
    // Arrives at the town by the map, as the caravan's own frames bring it there.
    void arriveAt(int number) {
        setDownBy(number);
        for (int n = 0; n < enoughFrames && game->mode != GameData::townMode; ++n) runner.step();
        ASSERT_EQ(game->mode, GameData::townMode);
        ASSERT_EQ(town()->town, number);
    }
    std::unique_ptr<ConversationDriver> driver;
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

} // namespace
} // namespace q2::testing
