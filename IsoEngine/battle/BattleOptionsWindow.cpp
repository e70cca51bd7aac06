/*
 * Builds the battle's settings panel and carries each change to the running field and the game
 * data. The constructor copies the current settings into the window's own flags, sizes the
 * dialogue from its texts, then adds four switches and two or three buttons. Both callbacks of a
 * switch lead to activateSwitch(), which finds its row, flips the flag and writes it to whichever
 * of GD and BF is set. Ending the game swaps the dialogue for a confirmation, while closing hides
 * the window and calls onClose.
 */
#include "IsoEngine/battle/BattleOptionsWindow.h"

#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"
#include "shell/Qavrelin2.h"

namespace q2 {

namespace {

constexpr int titleText = 36, endGameText = 1435, closeText = 1436, fullScreenText = 7031, confirmText = 5637;
constexpr int switchType = 1;

std::string upText(int id) { return rt::toUpper(Texts::fetch(id)); }

std::shared_ptr<EngineText> caption(const std::string& text, double size) {
    auto t = std::make_shared<EngineText>(text, 0xFFFFFF, size, "left");
    t->setAutoSize(rt::TextFieldAutoSize::Left);
    return t;
}

// The cast gives null when the parent is of another type, and the window then has no full screen
// button.
Qavrelin2* program(GameData* GD) { return GD ? dynamic_cast<Qavrelin2*>(GD->parent) : nullptr; }

} // namespace

// Switches and labels are built in this order, and activateSwitch() picks its case by the row
// index, so a row moved here needs its case moved too.
const std::array<BattleOptionsWindow::SwitchPair, 4> BattleOptionsWindow::switchPairs = {{
    {5634, &BattleOptionsWindow::autoCenter},
    {5635, &BattleOptionsWindow::fasterWalking},
    {5636, &BattleOptionsWindow::showGrid},
    {6892, &BattleOptionsWindow::soundFXControl},
}};

BattleOptionsWindow::BattleOptionsWindow(GameData* game, BattleField* field) : GD(game), BF(field) {
    // 1
    if (GD) {
        autoCenter = GD->autoCenter;
        fasterWalking = GD->walkAnimationSpeed != 1;
        showGrid = GD->showGrid;
        soundFXControl = GD->soundFXControl();
    }
    BG = make<rt::Shape>();
    BG->graphics.beginFill(0x000000, 0.5);
    BG->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    BG->graphics.endFill();

    // 2
    auto title = caption(upText(titleText), 16);
    // The dialogue takes its width at creation, so the captions are made and measured first. With
    // short texts the width stays 200, becomes 220 with the margin, and puts D at x = 330.
    std::vector<std::shared_ptr<EngineText>> labels;
    double width = std::max(200.0, title->width());
    for (const SwitchPair& row : switchPairs) {
        labels.push_back(caption(upText(row.label), 14));
        width = std::max(width, labels.back()->width() + 50);
    }
    Qavrelin2* main = program(GD);
    const bool fullScreen = main && main->fullScreenAllowed;
    // 4
    width += 20;
    const double height = 4 * rowHeight + 120 + (fullScreen ? 30 : 0);
    D = make<Dialogue>(width, height);
    D->x = std::floor(440 - width / 2);
    D->y = std::floor(248 - height / 2);
    title->x = (width - title->width()) / 2;
    title->y = 10;
    D->addToMask(title);

    // 5
    for (std::size_t i = 0; i < switchPairs.size(); ++i) {
        const double rowY = 45 + rowHeight * double(i);
        auto s = std::make_shared<Switch>(
            switchType, this->*switchPairs[i].flag, [this](Switch& sw) { activateSwitch(sw); },
            [this](Switch& sw) { activateSwitch(sw); });
        s->x = 10;
        s->y = rowY;
        D->addChild(s);
        switches.push_back(s);
        labels[i]->x = 50;
        labels[i]->y = rowY + 2;
        D->addToMask(labels[i]);
    }
    // 3
    double buttonY = 45 + 4 * rowHeight;
    // Each call moves buttonY down by 30, so the buttons stand at 245, 275 and, with full screen,
    // 305. The references are used during construction only; the stored actions capture just the
    // window.
    auto addButton = [&](int text, std::function<void()> action) {
        auto b = std::make_shared<Button>(2, std::move(action), upText(text));
        b->x = (width - 206) / 2;
        b->y = buttonY;
        buttonY += 30;
        D->addChild(b);
        return b;
    };
    if (fullScreen)
        fullScreenButton = addButton(fullScreenText, [this] {
            if (Qavrelin2* m = program(GD)) m->switchFullScreen();
        });
    endGameButton = addButton(endGameText, [this] { endGame(); });
    closeButton = addButton(closeText, [this] { close(); });

    // 6
    confirm = make<YesNoDialogue>();
    confirm->visible = false;
    confirm->dontRemoveFunctions = true;
    int gender = 0;
    if (GD && !GD->Caravans.empty() && GD->Caravans[0] && !GD->Caravans[0]->People.empty())
        gender = GD->Caravans[0]->People[0]->gender;
    confirm->setText(rt::toUpper(Texts::fetch(confirmText, gender)));
    // Both handlers are set once here and endGame() only changes visibility, so they must last
    // through repeated openings.
    confirm->onApprove = [this] {
        if (GD) GD->exitGame();
    };
    confirm->onCancel = [this] { D->visible = true; };
}

BattleOptionsWindow::~BattleOptionsWindow() = default;

void BattleOptionsWindow::activateSwitch(Switch& which) {
    // Switches are matched by address. An unknown one leaves row at 4 once construction is done,
    // and the call is ignored.
    std::size_t row = 0;
    while (row < switches.size() && switches[row].get() != &which) ++row;
    if (row >= switchPairs.size()) return;
    bool& flag = this->*switchPairs[row].flag;
    // The flag is flipped, not read from the switch, so each callback must stand for exactly one
    // change.
    flag = !flag;
    switch (row) {
    case 0:
        if (GD) GD->autoCenter = flag;
        if (BF) BF->autoCenter = flag;
        break;
    case 1:
        if (BF) BF->walkAnimationSpeed = flag ? 2 : 1;
        if (GD) GD->walkAnimationSpeed = flag ? 2 : 1;
        break;
    case 2:
        if (GD) GD->showGrid = flag;
        if (BF) {
            BF->showGrid = flag;
            if (BF->Grid) BF->Grid->visible = flag;
        }
        break;
    default:
        if (GD) GD->soundFXControl(flag);
        else GameData::soundFXOn = flag;
        if (BF) {
            for (const auto& person : BF->Characters) {
                // Only flames already sounding are touched. Switching off sets their volume to
                // zero without stopping the channel, so switching on can bring it back at the
                // person's position.
                if (!person || !person->flameSoundChannel.playing()) continue;
                if (flag) BF->applySoundTransform(person->flameSoundChannel, person->x, person->y);
                else person->flameSoundChannel.setVolumeAndPan(0, 0);
            }
        }
        break;
    }
}

void BattleOptionsWindow::endGame() {
    D->visible = false;
    confirm->visible = true;
}

void BattleOptionsWindow::close() {
    visible = false;
    if (onClose) onClose();
}

// Later callbacks then skip the game data, though switches still reach BF and the sound row writes
// the static GameData::soundFXOn.
void BattleOptionsWindow::remove() { GD = nullptr; }

} // namespace q2
