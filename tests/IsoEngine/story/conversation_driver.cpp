/*
 * Drives a conversation on a headless stage through the same mode switch, pointer presses and
 * wheel turns that a running game gets. Each query looks up the current screen afresh, so a talk
 * that closes or is replaced between calls leaves no stale pointer behind. A test opens a talk,
 * reads the offered answers, chooses one and steps frames until the talk has ended. The fixture
 * functions swap the dialogue graph and texts, which are global to the program.
 */
#include "IsoEngine/story/conversation_driver.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Data/Dialogues.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/story/DialogueScreen.h"
#include "platform/core/Paths.h"

namespace q2::testing {

ConversationDriver::ConversationDriver(GameData& game, std::shared_ptr<rt::Container> screenNode, int width, int height)
    : game_(game), node_(std::move(screenNode)), ownStage_(std::make_unique<rt::Stage>()),
      ownRunner_(std::make_unique<rt::Headless>(*ownStage_, width, height)), stage_(*ownStage_), runner_(*ownRunner_) {
    stage_.addChild(node_);
}

ConversationDriver::ConversationDriver(GameData& game, rt::Stage& stage, rt::Headless& runner)
    : game_(game), stage_(stage), runner_(runner) {}

ConversationDriver::~ConversationDriver() {
    if (node_) stage_.removeChild(node_);
}

DialogueScreen* ConversationDriver::screen() const {
    auto* talk = dynamic_cast<DialogueScreen*>(game_.currentScreenContainer.get());
    // A screen that has left can still be the current container, so it counts as no conversation;
    // ended(), entry(), offered() and choose() all rest on this.
    return talk && !talk->hasLeft() ? talk : nullptr;
}

void ConversationDriver::open(int character) {
    game_.setMode(GameData::conversationMode, character);
    runner_.renderNow();
}

std::vector<int> ConversationDriver::offered() const {
    std::vector<int> ids;
    if (!screen()) return ids;
    const auto& records = screen()->offeredResponses();
    // The records run from the bottom answer up, so they are read backwards.
    for (auto it = records.rbegin(); it != records.rend(); ++it) ids.push_back(it->ind);
    return ids;
}

bool ConversationDriver::choose(int response) {
    DialogueScreen* talk = screen();
    if (!talk) return false;
    const DialogueScreen::ResponseRecord* record = nullptr;
    for (const auto& r : talk->offeredResponses())
        if (r.ind == response) record = &r;
    if (!record) return false;
    const auto disp = record->disp;
    const double middle = (record->text->textHeight()) / 2;
    // Recomputed at each call, so both loops below see how far the last notch moved the bubble.
    auto where = [&] { return disp->localToGlobal({135, middle}); };
    // Answers above the column's top are scrolled into view with the wheel, as a player does.
    for (int notches = 0; notches < 200 && where().y < 5; ++notches) runner_.wheel(700, 250, 1);
    // The limit of 200 notches ends the loop when scrolling can bring the answer no nearer.
    for (int notches = 0; notches < 200 && where().y > rt::stageHeight - 5; ++notches) runner_.wheel(700, 250, -1);
    const rt::Point at = where();
    press(at.x, at.y);
    return true;
}

void ConversationDriver::press(double x, double y) {
    stage_.pointerDown(x, y);
    stage_.pointerUp(x, y);
    runner_.renderNow();
}

void ConversationDriver::frames(int n) { runner_.step(n); }

int ConversationDriver::entry() const { return screen() ? screen()->currentEntry : 0; }

bool ConversationDriver::ended() const { return screen() == nullptr; }

bool ConversationDriver::save(const std::string& name) {
    std::filesystem::create_directories(Q2_TEST_OUT);
    runner_.renderNow();
    // The render just before this makes the picture show the present state even if no frame was
    // stepped.
    return runner_.save(std::string(Q2_TEST_OUT) + "/" + name);
}

std::string fixturePath(const std::string& name) { return rt::resourceRoot() + "/tests/fixtures/dialogue/" + name; }

void loadFixtureChapter(const std::string& folder) {
    const auto problems = Dialogues::loadAll(fixturePath(folder));
    // A failed assertion returns from this function only: the caller runs on, with no fixture
    // texts set.
    ASSERT_TRUE(problems.empty()) << problems.front();
    std::ifstream in(fixturePath(folder == "chapters" ? "texts_en.json" : folder + "_texts_en.json"));
    const nlohmann::json texts = nlohmann::json::parse(in);
    for (const auto& [id, text] : texts.items()) {
        // The "//" key holds a note, and std::stoi below would throw on it.
        if (id == "//") continue;
        Texts::Entry entry;
        // An array gives two wordings, the general one first and the female one second; a plain
        // string fills only the first.
        entry.text = text.is_array() ? text[0].get<std::string>() : text.get<std::string>();
        if (text.is_array()) entry.female = text[1].get<std::string>();
        entry.file = "texts_en.json";
        Texts::setRow(std::stoi(id), {{Texts::english, entry}});
    }
}

void unloadFixtureChapter() {
    Dialogues::loadAll(Dialogues::defaultDirectory());
    Texts::unload();
}

} // namespace q2::testing
