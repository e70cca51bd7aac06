#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Data/Dialogues.h"
#include "Data/Qavrelin2MainStory.h"
#include "Interface/EngineText.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/modes_fixture.h"
#include "IsoEngine/story/DialogueScreen.h"
#include "IsoEngine/story/conversation_driver.h"

namespace q2::testing {

// A game with the fixture chapter loaded, the mends' log caught, and a driver on a stage.
class Conversation : public ModesGame {
protected:
    void SetUp() override {
        ModesGame::SetUp();
        loadFixtureChapter();
        DialogueScreen::log = [this](const std::string& line) { logged.push_back(line); };
        driver = std::make_unique<ConversationDriver>(*game, node);
        game->setMode(1);
    }
    void TearDown() override {
        driver.reset();
        DialogueScreen::log = nullptr;
        ModesGame::TearDown();
        unloadFixtureChapter();
    }

    // Opens character c at entry e, as a start table would.
    void openAt(int c, int e) {
        game->Story->dialogueDefaults[c] = e;
        driver->open(c);
    }
    DialogueScreen& talk() { return *driver->screen(); }
    std::vector<std::string> answerTexts() {
        std::vector<std::string> texts;
        const auto& records = talk().offeredResponses();
        for (auto it = records.rbegin(); it != records.rend(); ++it) texts.push_back(it->text->text());
        return texts;
    }

    std::vector<std::string> logged;
    std::unique_ptr<ConversationDriver> driver;
};

} // namespace q2::testing
