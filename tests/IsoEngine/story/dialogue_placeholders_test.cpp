/*
 * Checks how figures and names from the story are put into the texts of a conversation. Each test
 * sets the state first, then opens an entry and compares the finished text, because the values are
 * filled in when the entry is drawn.
 */
#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/story/conversation_fixture.h"

namespace q2::testing {
namespace {

class DialoguePlaceholders : public Conversation {
protected:
    std::string line() { return talk().questionTextView().text(); }
};

TEST_F(DialoguePlaceholders, TheLineTakesTheLeadersNameOnceAndTheStorysFiguresByEntry) {
    const std::string name = player->People[0]->name;
    using S = Qavrelin2MainStory;
    // The same price is written differently by entry: 1234.5 stays as it is in 277, while 302
    // groups 1500 as 1,500. The cash entries round to whole euros, so 25000.4 gives 25,000 and
    // 1234.6 gives 1,235. In entry 1 the second @yourname@ stays in the text, since just the first
    // is replaced.
    const struct {
        int entry;
        std::function<void(S&)> given;
        std::string line;
    } cases[] = {
        {1, [](S&) {}, "Welcome, " + name + ". The wind brought you here, @yourname@, so sit in the shade."},
        {277, [](S& s) { s.KukulsPriceForContact = 1234.5; }, "My price for the contact is 1234.5."},
        {302, [](S& s) { s.KukulsPriceForContact = 1500; }, "Bring 1,500 Kg of it."},
        {358, [](S& s) { s.cleaversToBring = 3, s.boltsToBring = 2.5; }, "I need 3 cleavers and 2.5 bolts."},
        {1944, [](S& s) { s.warehousePrice = 25000.4; }, "The warehouse costs 25,000 €."},
        {2060, [](S& s) { s.qgMissionCashReward = 1234.6; }, "Your reward is 1,235 €."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        c.given(*game->Story);
        openAt(1, c.entry);
        EXPECT_EQ(line(), c.line);
        game->setMode(1);
    }
}

TEST_F(DialoguePlaceholders, TheMeetingTimeHasNoLeadingZeroOnTheHour) {
    // Seven hours and five minutes ahead, in seconds; the expected text is built from the same
    // date, so the test holds at other start times.
    game->Story->meetLoisTime = game->Time + 7 * 3600 + 5 * 60;
    const GameDate date = game->makeDate(game->Story->meetLoisTime);
    openAt(1, 364);
    EXPECT_EQ(line(), "Meet her at " + std::to_string(date.Hour) + ":" + date.Minute2d + " by the gate.");
    EXPECT_EQ(date.Minute2d.size(), 2u);
}

TEST_F(DialoguePlaceholders, AnswersArePricedByTheirPlaceInTheListOfferedOrNot) {
    player->money = 1234.5;
    openAt(1, 1022);
    EXPECT_EQ(answerTexts(), std::vector<std::string>{"All I have: 1,234.5 €."});
    game->setMode(1);

    game->Story->warehousePrice = 25000;
    openAt(1, 1950); // its first answer is hidden: the others keep their places
    EXPECT_EQ(answerTexts(),
              (std::vector<std::string>{"Pay 25,000 €.", "Pay double, 50,000 €, and ask no questions."}));
}

TEST_F(DialoguePlaceholders, AnswersAreFetchedInTheLeadersGender) {
    // Set before opening, because the variant of the text is chosen when the answers are fetched.
    player->People[0]->gender = 2;
    openAt(1, 3);
    EXPECT_EQ(answerTexts()[2], "Ask her about her daughters.");
}

} // namespace
} // namespace q2::testing
