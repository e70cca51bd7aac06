/*
 * Chooses where a conversation opens, builds the screen's display objects and takes them down
 * again. The constructor lets startEntry pick an entry from the story's state, then calls
 * buildLayout, and only then refresh, which writes into the text and areas buildLayout has made.
 * Story and GD are shared by all of this; remove() clears them, and a null GD is how the drawing
 * code knows that the talk is over.
 */
#include "IsoEngine/story/DialogueScreen.h"

#include <cmath>
#include <cstdio>

#include "Data/Dialogues.h"
#include "Data/Qavrelin2MainStory.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/story/DialogueEnvironment.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/display/Event.h"

namespace q2 {

namespace {

constexpr double stageWidth = 880, stageHeight = 495;
constexpr unsigned answerColour = 0xE5D69C;

} // namespace

std::function<void(const std::string&)> DialogueScreen::log;

// An explicitly passed story wins over the game's own; with neither, Story stays null and
// startEntry returns 0, so nothing is drawn.
DialogueScreen::DialogueScreen(int setChar, GameData* passGameData, std::shared_ptr<Qavrelin2MainStory> passStory)
    : Story(passStory      ? std::move(passStory)
            : passGameData ? passGameData->Story
                           : nullptr),
      GD(passGameData), character(setChar) {
    frameListener = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event& e) { EF(&e); });
    currentEntry = startEntry();
    if (Story && !Story->characterRelations.count(character)) Story->characterRelations[character] = 0;
    buildLayout();
    if (currentEntry) refresh();
}

// Covers a screen destroyed without remove(): chunks must not reach it afterwards.
DialogueScreen::~DialogueScreen() { DialogueEnvironment::leave(this); }

// Has to follow startEntry: an entry id added to its rules belongs here too. 1622 is absent
// because the rules only compare with it.
std::vector<int> DialogueScreen::entriesNamedByCode() { return {502, 498, 1093, 1148, 1147, 1691, 1692, 1624, 551}; }

bool DialogueScreen::partyHasSpecialPurpose(int purpose) const {
    if (!GD || GD->Caravans.empty() || !GD->Caravans[0]) return false;
    for (const auto& person : GD->Caravans[0]->People)
        if (person && person->specialPurpose == purpose) return true;
    return false;
}

int DialogueScreen::startEntry() {
    if (!Story) return 0;
    const auto& story = *Story;
    auto stored = [&](int c) {
        const auto it = story.dialogueDefaults.find(c);
        return it == story.dialogueDefaults.end() ? 0 : it->second;
    };
    // A missing relation becomes NaN, which fails the < -5 test below, so that rule cannot fire
    // for a character without one.
    auto relation = [&](int c) {
        const auto it = story.characterRelations.find(c);
        return it == story.characterRelations.end() ? std::nan("") : it->second;
    };
    auto reputation = [&](int id) {
        const auto it = story.specificReputations.find(id);
        return it == story.specificReputations.end() ? 0.0 : it->second;
    };
    int entry = 0;
    // The first matching rule wins, so order matters for character 25: with reputation 7 above 0
    // the talk opens at 1691 even when the faction relation is -10 or lower. A rule overrides the
    // stored default without changing it.
    if (character == 8 && story.youAttackedLois) entry = partyHasSpecialPurpose(2) ? 502 : 498;
    else if (character == 18 && relation(18) < -5) entry = 1093;
    else if (character == 9 && partyHasSpecialPurpose(2)) entry = story.youAcceptedFarnirsJob ? 1148 : 1147;
    else if (character == 25 && reputation(7) > 0) entry = 1691;
    else if (character == 25 && GD && GD->getFactionRelations(0, 10) <= -10) entry = 1692;
    else if (character == 25 && stored(25) == 1622 && story.noraIsDead) entry = 1624;
    else entry = stored(character);

    const auto first = Qavrelin2MainStory::defaultDefaults.find(character);
    const int fallback = first == Qavrelin2MainStory::defaultDefaults.end() ? 0 : first->second;
    if (!entry) entry = fallback;
    if (Dialogues::entry(entry)) return entry;
    // A start entry that names nothing (none written yet, or a save's entry since removed):
    // the first one, and when that is missing too the talk ends at once.
    if (fallback != entry && Dialogues::entry(fallback)) {
        note("character " + std::to_string(character) + ": start entry " + std::to_string(entry) +
             " does not exist; opening at its first entry " + std::to_string(fallback));
        return fallback;
    }
    note("character " + std::to_string(character) + ": no start entry exists (" + std::to_string(entry) +
         "); the talk ends");
    // Only flags the end, since the constructor is still running and buildLayout has yet to create
    // the children.
    endOnNextFrame = true;
    return 0;
}

// Children added later lie over earlier ones: the picture goes in first, the black screen last so
// that it can cover open panels too.
void DialogueScreen::buildLayout() {
    background = std::make_shared<ImportedBitmap>("Dialogue" + std::to_string(character) + ".png");
    addChild(background);

    questionBubble = std::make_shared<rt::Container>();
    questionBubble->x = 20;
    questionBubble->y = 20;
    addChild(questionBubble);
    questionArea = std::make_shared<ScrollableArea>(contentWidth, 20, contentWidth, maxQuestionSize, true, false, true,
                                                    2, 15, 0xFFFFFF);
    questionBubble->addChild(questionArea);
    questionText = std::make_shared<EngineText>("", 0x000000, 13, "left", 0, 0, contentWidth, 2000, true, true);
    questionText->mouseEnabled = false;
    questionArea->addContent(questionText);

    responsesArea =
        std::make_shared<ScrollableArea>(295, stageHeight, 295, stageHeight, true, false, true, 2, 10, answerColour);
    responsesArea->x = 570;
    addChild(responsesArea);

    // Closing a panel leaves the player in the talk: nothing else to do.
    tradeWindow = std::make_shared<TradeWindow>(GD);
    healingFacility = std::make_shared<HealingFacility>(GD);
    tradeWindow->visible = healingFacility->visible = false;
    addChild(tradeWindow);
    addChild(healingFacility);

    blackScreen = std::make_shared<rt::Shape>();
    blackScreen->graphics.beginFill(0x000000);
    blackScreen->graphics.drawRect(0, 0, stageWidth, stageHeight);
    blackScreen->graphics.endFill();
    blackScreen->visible = false;
    addChild(blackScreen);
}

void DialogueScreen::note(const std::string& line) const {
    if (log) log(line);
    else std::fprintf(stderr, "conversation: %s\n", line.c_str());
}

// The frame listener and the script environment go first, so neither reaches a half-dismantled
// screen. GD is cleared before questionText is dropped because refresh tests GD before it writes
// to the text. The answers' handlers capture this screen, so they are removed before their records
// are cleared. The panel and question text views must not be called afterwards, as their pointers
// are reset.
void DialogueScreen::remove() {
    removeEventListener(frameListener);
    DialogueEnvironment::leave(this);
    GD = nullptr;
    Story = nullptr;
    for (auto& record : responses) record.disp->removeEventListeners(rt::events::MOUSE_DOWN);
    responses.clear();
    answerLabels.clear();
    if (questionArea) questionArea->remove();
    if (responsesArea) responsesArea->remove();
    if (tradeWindow) tradeWindow->remove();
    if (healingFacility) healingFacility->remove();
    tradeWindow.reset();
    healingFacility.reset();
    questionText.reset();
    removeChildren();
}

} // namespace q2
