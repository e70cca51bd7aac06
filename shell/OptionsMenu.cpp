/*
 * Builds a centred panel with a button and caption for each menu line, and answers a press by
 * opening the save dialogue or the exit question over it, or by passing the request to the game,
 * its map or the host. The constructor makes both dialogues once, hidden; the actions set them up
 * and show them. Without a Qavrelin2 as the game's parent there is no save dialogue and no full
 * screen line.
 */
#include "shell/OptionsMenu.h"

#include <algorithm>
#include <string>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/text/TextUtil.h"
#include "shell/LoadSaveDialogue.h"
#include "shell/Qavrelin2.h"
#include "shell/ScreenParts.h"

namespace q2 {

using screenParts::upper;

namespace {
constexpr int titleText = 28, saveText = 1433, loadText = 1434, exitText = 1435, fullScreenText = 7031, backText = 1436,
              exitQuestionText = 5637;
constexpr double lineHeight = 30, firstLine = 48, margin = 24, captionGap = 10, captionSize = 13;
} // namespace

OptionsMenu::OptionsMenu(GameData* GD) : GD(GD) {
    // Stays null when there is no game or its parent is another kind of host; saveGame, loadGame
    // and switchFullScreen then do nothing.
    mainMovie = GD ? dynamic_cast<Qavrelin2*>(GD->parent) : nullptr;
    // Reads GD when called, not now, so a game without a map mode at that moment is simply passed
    // over.
    closeDialogue = [this] {
        if (this->GD && this->GD->mapMode) this->GD->mapMode->closeDialogue();
    };

    struct Line {
        int text;
        void (OptionsMenu::*action)();
    };
    std::vector<Line> lines = {
        {saveText, &OptionsMenu::saveGame}, {loadText, &OptionsMenu::loadGame}, {exitText, &OptionsMenu::askExit}};
    // Added before the panel is measured, since its height follows the line count: four lines give
    // 48 + 120 + 8 = 176, five give 206.
    if (mainMovie && mainMovie->fullScreenAllowed) lines.push_back({fullScreenText, &OptionsMenu::switchFullScreen});
    lines.push_back({backText, &OptionsMenu::back});

    auto title =
        std::make_shared<EngineText>(upper(titleText), 0xFFFFFF, 16, "left", 0, 12, NAN, NAN, false, false, "", "bold");
    title->setAutoSize(rt::TextFieldAutoSize::Left);
    std::vector<std::shared_ptr<EngineText>> captions;
    // The panel fits its widest part, be it the title or a 15 wide button, the gap and a caption:
    // a 120 wide caption needs 145, so the panel is 193 wide and stands at x = 343.
    double widest = title->width();
    for (const auto& line : lines) {
        auto caption = std::make_shared<EngineText>(upper(line.text), 0xFFFFFF, captionSize, "left");
        caption->setAutoSize(rt::TextFieldAutoSize::Left);
        widest = std::max(widest, 15 + captionGap + caption->width());
        captions.push_back(caption);
    }
    const double width = widest + 2 * margin;
    const double height = firstLine + lineHeight * double(lines.size()) + 8;
    panel = std::make_shared<Dialogue>(width, height);
    panel->x = std::floor((880 - width) / 2);
    panel->y = std::floor((495 - height) / 2);
    title->x = (width - title->width()) / 2;
    panel->addToMask(title);
    panel->drawHorizontalLine(firstLine - 10, margin / 2, width - margin / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = firstLine + lineHeight * double(i);
        // Copied out because the press comes long after the local `lines` is gone.
        auto action = lines[i].action;
        auto button = std::make_shared<Button>(
            7, [this, action] { Qavrelin2::guarded("options menu", [&] { (this->*action)(); }); });
        button->x = margin;
        button->y = y + 4;
        panel->addChild(button);
        buttons.push_back(button);
        captions[i]->x = margin + 15 + captionGap;
        captions[i]->y = y + 1;
        panel->addToMask(captions[i]);
    }
    addChild(panel);

    // Added after the panel, so that it is drawn over it; the exit question comes last and covers
    // both.
    if (mainMovie) {
        saveDialogue = std::make_shared<LoadSaveDialogue>(GD, mainMovie, true);
        saveDialogue->visible = false;
        addChild(saveDialogue);
    }
    confirmExitDialogue = std::make_shared<YesNoDialogue>();
    confirmExitDialogue->visible = false;
    addChild(confirmExitDialogue);
}

OptionsMenu::~OptionsMenu() = default;

void OptionsMenu::saveGame() {
    if (!saveDialogue) return;
    // One dialogue serves saving and loading, so the mode is set anew before each showing.
    saveDialogue->update(true);
    saveDialogue->visible = true;
}

void OptionsMenu::loadGame() {
    if (!saveDialogue) return;
    saveDialogue->update(false);
    saveDialogue->visible = true;
}

void OptionsMenu::askExit() {
    confirmExitDialogue->setText(rt::toUpper(Texts::fetch(exitQuestionText, 0)));
    // The box forgets its answers after each use, so they are given again every time.
    confirmExitDialogue->onApprove = [this] {
        if (this->GD) this->GD->exitGame();
    };
    confirmExitDialogue->onCancel = [this] { confirmExitDialogue->visible = false; };
    screenParts::alignWithStage(*confirmExitDialogue);
    confirmExitDialogue->visible = true;
}

void OptionsMenu::switchFullScreen() {
    if (mainMovie) mainMovie->switchFullScreen();
}

void OptionsMenu::back() {
    if (closeDialogue) closeDialogue();
}

// The button and dialogue callbacks hold a bare `this`, so those objects are taken down before the
// pointers they use are cleared. With closeDialogue empty, back() does nothing.
void OptionsMenu::remove() {
    for (auto& b : buttons) b->remove();
    buttons.clear();
    if (saveDialogue) saveDialogue->remove();
    saveDialogue.reset();
    if (confirmExitDialogue) confirmExitDialogue->remove();
    confirmExitDialogue.reset();
    if (panel) panel->remove();
    panel.reset();
    closeDialogue = nullptr;
    removeChildren();
    GD = nullptr;
    mainMovie = nullptr;
}

} // namespace q2
