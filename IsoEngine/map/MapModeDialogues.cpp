/*
 * Opens and closes the map's dialogues as a stack. dialoguesOpen holds the shown objects and
 * openDialoguesData the number, text and arguments they were opened with; the two are pushed and
 * popped together, so their last entries belong to each other. openDialogue asks three builders in
 * turn, and the last one, buildDialogue, answers every number left over. closeDialogue takes off
 * only the newest entry.
 */
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/CaravanEncounterMenu.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/display/Stage.h"
#include "shell/OptionsMenu.h"
#include "shell/SettingsWindow.h"

namespace q2 {

namespace {
// The message box sits centred over the 650-pixel map view.
constexpr double messageBoxX = 75;
} // namespace

rt::ContainerPtr MapMode::buildDialogue(int num) {
    switch (num) {
    case optionsDialogue: return optionsMenu;
    case questionDialogue: {
        // The opener sets both handlers; until then either button at least closes the box.
        auto question = std::make_shared<YesNoDialogue>(false);
        question->onApprove = question->onCancel = [this] { closeDialogue(); };
        return question;
    }
    case settingsDialogue: {
        auto settings = std::make_shared<SettingsWindow>(GD);
        settings->onClose = [this] { closeDialogue(); };
        return settings;
    }
    default: {
        // Every other number shows a message box whose OK closes it, so no opening can
        // leave the world frozen without a way out.
        auto box = num == messageDialogue ? std::make_shared<YesNoDialogue>(true, messageBoxX)
                                          : std::make_shared<YesNoDialogue>(true);
        box->onApprove = [this] { closeDialogue(); };
        box->dontRemoveFunctions = true;
        return box;
    }
    }
}

void MapMode::openDialogue(int num, std::string altVar) { openDialogue(num, std::move(altVar), DialogueArgs{}); }

void MapMode::openDialogue(int num, std::string altVar, DialogueArgs args) {
    if (num < firstDialogue || num > lastDialogue) {
        ++refusedDialogues;
        return;
    }
    setMusicFadeOut(true);
    if (screen) screen->useHandCursor = false;
    rt::ContainerPtr dialogue = buildGateOrEncounter(num, altVar, args);
    if (!dialogue) dialogue = buildStoryBox(num, altVar, args);
    if (!dialogue) dialogue = buildDialogue(num);
    if (!dialogue) return;
    dialogue->visible = true;
    dialoguesOpen.push_back(dialogue);
    // The text and arguments are moved only here, after the builders have read them.
    openDialoguesData.push_back({num, std::move(altVar), std::move(args)});
    if (dialogue != optionsMenu) addChild(dialogue);
    if (screen) screen->useHandCursor = false;
}

void MapMode::openBox(int num, const std::string& text) {
    openDialogue(num, text);
    // When no dialogue was opened the newest box may be another one; the number check keeps its
    // text from being overwritten.
    if (auto box = newestBox(); box && !openDialoguesData.empty() && openDialoguesData.back().num == num)
        box->setText(text);
}

void MapMode::closeDialogue() {
    if (dialoguesOpen.empty()) return;
    const rt::ContainerPtr dialogue = dialoguesOpen.back();
    // Popped before the calls below, so that a dialogue opened by one of them lands on a stack
    // without the old entry. The local pointer keeps the old one alive meanwhile.
    dialoguesOpen.pop_back();
    OpenDialogueRecord record;
    if (!openDialoguesData.empty()) {
        record = std::move(openDialoguesData.back());
        openDialoguesData.pop_back();
    }
    // Music returns only when the last dialogue is gone and the game is in travelMode at a speed
    // above zero.
    if (dialoguesOpen.empty() && GD && GD->mode == GameData::travelMode && GD->gameSpeed > 0) setMusicFadeIn(true);
    releaseDialogue(dialogue);
    refreshAfterClosing(record);
    // Asked again after refreshAfterClosing: if a dialogue is open by then, the focus is left
    // alone.
    if (dialoguesOpen.empty())
        if (rt::Stage* s = stage()) s->setFocus(nullptr);
}

void MapMode::closeAllDialogues() {
    while (!dialoguesOpen.empty()) closeDialogue();
}

void MapMode::releaseDialogue(const rt::ContainerPtr& dialogue) {
    // The options menu is one lasting object, which buildDialogue hands out again, so it is hidden
    // and not taken apart.
    if (dialogue == optionsMenu) {
        dialogue->visible = false;
        return;
    }
    if (auto box = std::dynamic_pointer_cast<YesNoDialogue>(dialogue)) box->remove();
    else if (auto settings = std::dynamic_pointer_cast<SettingsWindow>(dialogue)) settings->remove();
    else if (auto menu = std::dynamic_pointer_cast<CaravanEncounterMenu>(dialogue)) menu->remove();
    else if (auto trade = std::dynamic_pointer_cast<TradeWindow>(dialogue)) trade->remove();
    dialogue->removeFromParent();
}

// Null also when the newest dialogue is of another kind, such as the settings window.
std::shared_ptr<YesNoDialogue> MapMode::newestBox() const {
    return dialoguesOpen.empty() ? nullptr : std::dynamic_pointer_cast<YesNoDialogue>(dialoguesOpen.back());
}

} // namespace q2
