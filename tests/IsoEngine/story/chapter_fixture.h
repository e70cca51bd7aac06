#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Dialogues.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/story/DialogueScreen.h"
#include "IsoEngine/story/conversation_driver.h"
#include "IsoEngine/story/story_fixture.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/TradeWindow.h"

namespace q2::testing {

// Answers as a player reads them, in the leader's gender.
inline std::string answerText(int response, int gender) {
    return Texts::fetch(Dialogues::responses().at(response).text, gender);
}
// The offered answer that starts with these words, 0 when none does.
inline int offeredAnswer(const ConversationDriver& driver, const std::string& words, int gender) {
    for (int id : driver.offered())
        if (answerText(id, gender).rfind(words, 0) == 0) return id;
    return 0;
}
inline std::string offeredAnswerTexts(const ConversationDriver& driver, int gender) {
    std::string all;
    for (int id : driver.offered()) all += "[" + answerText(id, gender) + "] ";
    return all;
}
// Presses the answer that starts with these words; the test fails when none is offered.
inline void sayOn(ConversationDriver& driver, const std::string& words, int gender) {
    const int id = offeredAnswer(driver, words, gender);
    ASSERT_NE(id, 0) << "\"" << words << "\" is not offered at entry " << driver.entry() << ": "
                     << offeredAnswerTexts(driver, gender);
    ASSERT_TRUE(driver.choose(id));
    if (!driver.ended()) driver.frames(41); // past any fade; the map's clock stays still
}

// The shipped chapters played on a stage with the story engine behind them: answers are picked by the words they start with, as
// a player reads them, so a test names what the player chooses, not a row number.
class Chapter : public StoryGame {
protected:
    void SetUp() override {
        StoryGame::SetUp();
        ASSERT_EQ(Dialogues::loadAll(Dialogues::defaultDirectory()), std::vector<std::string>{});
        startTalking();
    }
    void TearDown() override {
        EXPECT_EQ(logged, std::vector<std::string>{}) << "the content needed mending, or an event refused it";
        stopTalking();
        StoryGame::TearDown();
    }
    // A fresh game for the next case of a table.
    void reset() {
        stopTalking();
        StoryGame::reset();
        startTalking();
    }

    Character& leader() { return *player->People[0]; }
    // Opens character c at entry e, as a start table would.
    void openAt(int c, int e) {
        game->setMode(1);
        story().dialogueDefaults[c] = e;
        driver->open(c);
    }
    std::string textOf(int response) const { return answerText(response, player->People[0]->gender); }
    // The line as the screen shows it, placeholders filled.
    std::string line() const { return driver->screen() ? driver->screen()->questionTextView().text() : std::string(); }
    int answer(const std::string& words) const { return offeredAnswer(*driver, words, player->People[0]->gender); }
    bool offers(const std::string& words) const { return answer(words) != 0; }
    void say(const std::string& words) { sayOn(*driver, words, player->People[0]->gender); }
    std::string offeredTexts() const { return offeredAnswerTexts(*driver, player->People[0]->gender); }
    double relation(int c) { return story().characterRelations.count(c) ? story().characterRelations[c] : 0; }
    double reputation(int r) { return story().specificReputations[r]; }
    bool accepted(int quest) {
        const auto& q = story().acceptedQuests;
        return std::find(q.begin(), q.end(), quest) != q.end();
    }
    bool completed(int quest) {
        const auto& q = story().completedQuests;
        return std::find(q.begin(), q.end(), quest) != q.end();
    }
    bool failed(int quest) {
        const auto& q = story().failedQuests;
        return std::find(q.begin(), q.end(), quest) != q.end();
    }
    // Whether the talk fired this story event, as the story interface recorded it.
    bool fired(int event) const {
        const auto& calls = game->storyInterface.recordedCalls();
        return std::any_of(calls.begin(), calls.end(), [event](const StoryCall& c) {
            return c.kind == StoryCall::Kind::MajorEvent && c.number == event;
        });
    }
    double carried(int type) {
        Item* stack = player->findCargo(type);
        return stack ? stack->amount() : 0;
    }

    std::unique_ptr<ConversationDriver> driver;

private:
    void startTalking() {
        DialogueScreen::log = [this](const std::string& line) { logged.push_back(line); };
        driver = std::make_unique<ConversationDriver>(*game, node);
        game->setMode(1);
    }
    void stopTalking() {
        driver.reset();
        DialogueScreen::log = nullptr;
    }
};

} // namespace q2::testing
