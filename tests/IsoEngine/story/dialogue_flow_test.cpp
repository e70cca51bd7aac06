/*
 * Plays whole conversations through the driver and checks where each answer leads: to another
 * entry, through a fade, to a trade or healing window, into a second talk or out to the screen
 * underneath. An answer first runs its action and then follows its goTo, unless the action moved
 * the talk itself. Some tests alter the shared response and entry tables to show how broken links
 * are mended and what is logged. Others save pictures and check the layout.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Scrollbar.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/StoryRecorder.h"
#include "IsoEngine/story/conversation_fixture.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/TownMode.h"
#include "IsoEngine/town/TradeWindow.h"

namespace q2::testing {
namespace {

class DialogueFlow : public Conversation {
protected:
    // Searches the calls the story recorder has kept so far; kind and number must match in the
    // same call.
    bool recorded(StoryCall::Kind kind, int number) {
        for (const auto& c : game->storyInterface.recordedCalls())
            if (c.kind == kind && c.number == number) return true;
        return false;
    }
};

TEST_F(DialogueFlow, AnAnswerRunsItsActionAndFollowsItsGoTo) {
    driver->open(1);
    EXPECT_EQ(driver->offered(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(driver->choose(1));
    EXPECT_EQ(driver->entry(), 2);
    ASSERT_TRUE(driver->choose(9));
    EXPECT_EQ(driver->entry(), 1);
    EXPECT_FALSE(driver->choose(11)); // offered on entry 3, not here
    ASSERT_TRUE(driver->choose(8));
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(game->mode, GameData::travelMode);
    // The default is the entry where character 1 opens next time, so leaving by answer 8 moves the
    // next talk to entry 3.
    EXPECT_EQ(game->Story->dialogueDefaults.at(1), 3);
}

TEST_F(DialogueFlow, TheQuizCountsTwoWrongAnswersAndEndsAtTheThird) {
    openAt(7, 10);
    driver->choose(12);
    EXPECT_EQ(driver->entry(), 11);
    driver->choose(15);
    EXPECT_EQ(driver->entry(), 11);
    driver->choose(16);
    EXPECT_EQ(driver->entry(), 13);
    // Two wrong answers leave reputation 2 at -2 and the test still open. The third takes off 11
    // more, to -13, and fails the quest.
    EXPECT_EQ(game->Story->specificReputations.at(2), -2);
    EXPECT_FALSE(game->Story->marcosTestFailed);

    // These three answers lead round to entry 10 again; the count of wrong answers has to survive
    // the detour.
    driver->choose(17);
    driver->choose(10);
    driver->choose(2);
    ASSERT_EQ(driver->entry(), 10);
    driver->choose(12); // the third wrong answer: wherever the action points, it ends here
    EXPECT_EQ(driver->entry(), 551);
    EXPECT_EQ(game->Story->specificReputations.at(2), -2 - 11);
    EXPECT_TRUE(game->Story->marcosTestFailed);
    EXPECT_TRUE(recorded(StoryCall::Kind::FailQuest, 9));
}

TEST_F(DialogueFlow, TheFadeSwitchesAtFrameTwentyAndHoldsPressesUntilForty) {
    driver->open(1);
    driver->choose(3);
    // The press starts the fade but leaves the entry alone; the switch waits until the cover is
    // opaque.
    EXPECT_EQ(driver->entry(), 1);
    driver->frames(19);
    EXPECT_EQ(driver->entry(), 1);
    // The cover gains 0.05 a frame: 19 frames give 0.95, and the 20th gives 1 and switches the
    // entry.
    EXPECT_NEAR(talk().blackScreen->alpha, 0.95, 1e-9);
    driver->frames(1);
    EXPECT_EQ(driver->entry(), 3);
    EXPECT_EQ(talk().blackScreen->alpha, 1);
    ASSERT_TRUE(driver->save("conversation_fade20.png"));
    // The mask drops the top byte, so just the colour is compared with black.
    EXPECT_EQ(driver->runner().pixel(700, 450) & 0xFFFFFF, 0u);
    driver->choose(11); // under the cover: nothing happens
    driver->frames(19);
    driver->choose(11);
    EXPECT_FALSE(driver->ended());
    driver->frames(1); // the 40th frame ends the fade
    driver->frames(1);
    EXPECT_FALSE(talk().blackScreen->visible);
    driver->choose(11);
    EXPECT_TRUE(driver->ended());
}

TEST_F(DialogueFlow, OpenLocationOpensStorageOrHealerAndAlwaysSwitches) {
    // The town goes in as number 0 with 350 of storage, which must come back as the limit of the
    // storage window.
    game->Towns.push_back(std::make_shared<Town>(0, game.get()));
    game->Towns[0]->playersStorageSpace = 350;
    driver->open(1);
    driver->choose(4);
    ASSERT_TRUE(talk().lastTrade);
    const auto& storage = *talk().lastTrade;
    EXPECT_TRUE(storage.storage && storage.free);
    EXPECT_EQ(storage.blockedFilters, (std::vector<std::string>{"carts", "cars", "animals", "slaves"}));
    EXPECT_EQ(storage.limit, 350);
    EXPECT_EQ(driver->entry(), 3);
    TradeWindow& window = talk().tradeWindowView();
    ASSERT_TRUE(window.visible);
    // Second from the top in the child list: a single child, the healer's view, is drawn over it.
    EXPECT_EQ(talk().getChildIndex(&window), talk().numChildren() - 2) << "under the healer, over all else";
    ASSERT_TRUE(driver->save("conversation_trade.png"));
    window.exit(); // nothing on the table: it closes at once, back to the talk
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(game->mode, GameData::conversationMode);

    // Answer 10 leads from entry 3 back to entry 1, where the next location is offered.
    driver->choose(10);
    driver->choose(5);
    ASSERT_TRUE(talk().lastHealing);
    EXPECT_EQ(talk().lastHealing->category, 1);
    EXPECT_EQ(driver->entry(), 3);
    ASSERT_TRUE(talk().healingFacilityView().visible);
    talk().healingFacilityView().exit();

    driver->choose(10);
    // Both records are emptied, or those left by the earlier answers would look like windows
    // opened by answer 6.
    talk().lastTrade.reset();
    talk().lastHealing.reset();
    driver->choose(6); // a person's tent: nothing opens, and the entry given is left out
    EXPECT_FALSE(talk().lastTrade || talk().lastHealing);
    EXPECT_EQ(driver->entry(), 1);

    talk().openLocation(999, 0, 3); // mend: a missing location only switches
    // The last argument is the entry to go to, and it is followed although no window could open.
    EXPECT_EQ(driver->entry(), 3);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "openLocation: town 999 has no location 0; only the conversation moves");
}

TEST_F(DialogueFlow, AChainOfTwoTalksEndsOnTheTownScreen) {
    game->setMode(4, 0, 1);
    driver->open(1);
    driver->choose(7);
    ASSERT_FALSE(driver->ended());
    EXPECT_EQ(talk().character, 2);
    // The second talk was started from the first, so the mode it came from is itself a
    // conversation; the way back to the town has to be remembered separately.
    EXPECT_EQ(game->cameFromMode, GameData::conversationMode);
    driver->choose(19);
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(game->mode, GameData::townMode);
    EXPECT_TRUE(std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer));
}

// Mend: a chained talk that leaves without setting where to goes to the screen underneath,
// not to a talk with nobody (which would leave to a talk again, frame after frame).
TEST_F(DialogueFlow, AChainedTalkLeavingToAConversationGoesToTheScreenUnderneath) {
    game->setMode(4, 0, 1);
    driver->open(1);
    driver->choose(7);
    std::string error;
    // Response 19 now does nothing but leave, without naming a mode to go to. The mode it came
    // from is the first talk, so the screen falls back to mode 4, set at the start.
    Dialogues::responses()[19].actions = *Dialogues::compile("leave()", "test response", false, error);
    driver->choose(19);
    EXPECT_EQ(game->mode, GameData::townMode);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "character 2: leaving to a conversation; back to mode 4 instead");
}

// Mends: a listed response that is gone is left out, a goTo to no entry keeps the entry, and
// an entry offering nothing gets one answer that leaves.
TEST_F(DialogueFlow, BrokenLinksAreMendedAndLogged) {
    Dialogues::entries()[3].responses.push_back(9999);
    Dialogues::responses()[10].goTo = 9998;
    openAt(1, 3);
    EXPECT_EQ(driver->offered(), (std::vector<int>{10, 11, 500, 502}));
    driver->choose(10);
    EXPECT_EQ(driver->entry(), 3);
    Dialogues::responses()[11].conditions = Dialogues::responses()[208].conditions; // never true here
    Dialogues::responses()[500].conditions = Dialogues::responses()[208].conditions;
    Dialogues::responses()[502].conditions = Dialogues::responses()[208].conditions;
    Dialogues::responses()[10].conditions = Dialogues::responses()[208].conditions;
    talk().refresh();
    EXPECT_EQ(driver->offered(), (std::vector<int>{DialogueScreen::standInResponse}));
    EXPECT_EQ(talk().offeredResponses()[0].text->text(), Texts::fetch(DialogueScreen::standInText));
    driver->choose(DialogueScreen::standInResponse);
    EXPECT_TRUE(driver->ended());
    const std::vector<std::string> expected{
        "entry 3 lists response 9999, which does not exist; it is left out",
        "response 10 leads to entry 9998, which does not exist; the conversation stays where it is",
        "entry 3 lists response 9999, which does not exist; it is left out",
        "entry 3 offers no answer; a stand-in answer leaves",
    };
    // The missing response is reported at each drawing of entry 3, once on opening and once at
    // refresh, so its line stands there twice.
    EXPECT_EQ(std::vector<std::string>(logged.begin(), logged.begin() + 4), expected);
}

TEST_F(DialogueFlow, ShortLongAndMenuScreensAsThePlayerSeesThem) {
    openAt(1, 3);
    ASSERT_TRUE(driver->save("conversation_short.png"));
    const auto& column = talk().responsesAreaView();
    EXPECT_FALSE(column.verticalScrollbar->visible);
    EXPECT_EQ(column.x, 580);
    // Answers are stacked upwards: the front of the list is the lowest on the screen.
    const auto& lowest = talk().offeredResponses().front();
    const rt::Rect box = lowest.disp->getBounds(&driver->runner().stage());
    EXPECT_NEAR(box.bottom(), 485, 1.5); // 10 px above the screen's bottom

    // The conversation is left for mode 1 before the next is opened on another entry.
    game->setMode(1);
    openAt(1, 2);
    EXPECT_GT(talk().questionTextView().textHeight(), 400);
    EXPECT_EQ(talk().questionTextView().width(), 250);
    // The text is taller than 400 but its area stays at 400, so a long question has to be scrolled
    // instead of running off the screen.
    EXPECT_EQ(talk().questionAreaView().currHeight, 400);
    ASSERT_TRUE(driver->save("conversation_long_question.png"));

    game->setMode(1);
    openAt(1, 23);
    EXPECT_EQ(talk().offeredResponses().size(), 23u);
    EXPECT_TRUE(talk().responsesAreaView().verticalScrollbar->visible);
    // With the scrollbar showing, the column starts 10 further left than the 580 of a short list.
    EXPECT_EQ(talk().responsesAreaView().x, 570);
    ASSERT_TRUE(driver->save("conversation_menu.png"));
    ASSERT_TRUE(driver->choose(400)); // the top answer, scrolled into view first

    EXPECT_EQ(driver->entry(), 3);
}

TEST_F(DialogueFlow, TheScreenAtFullHdLooksLikeTheStage) {
    // The old driver is destroyed before the new one is built; assigning alone would have both
    // alive at once on the same game.
    driver.reset();
    driver = std::make_unique<ConversationDriver>(*game, node, 1920, 1080);
    openAt(1, 1);
    ASSERT_TRUE(driver->save("conversation_1080.png"));
}

} // namespace
} // namespace q2::testing
