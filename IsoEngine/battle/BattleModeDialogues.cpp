/*
 * Builds and drops the outcome questions and takes the whole screen apart. makeDialogue stacks a
 * shade, a panel with the text and three buttons that call back into BattleMode; dropDialogue
 * undoes that. dropBoardAndHud is separate because loot() drops the board while the screen lives
 * on, whereas remove() ends everything and clears GD, which the other methods test before using.
 */
#include <cmath>
#include <limits>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/battle/BattleMode.h"

#include "IsoEngine/battle/BattleInterface.h"
#include "IsoEngine/battle/BattleOptionsWindow.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double panelWidth = 240, textWidth = 200, textColour = 0x888888, textSize = 14;
constexpr int buttonStyle = 2;

} // namespace

std::unique_ptr<BattleMode::OutcomeDialogue> BattleMode::makeDialogue(const std::string& text, int label1,
                                                                      void (BattleMode::*action1)(), int label2,
                                                                      void (BattleMode::*action2)(), int label3,
                                                                      void (BattleMode::*action3)()) {
    auto d = std::make_unique<OutcomeDialogue>();
    d->disp = std::make_shared<rt::Container>();
    d->BG = std::make_shared<rt::Container>();
    d->BG->graphics.beginFill(0x000000, 0.5);
    d->BG->graphics.drawRect(0, 0, viewWidth, viewHeight);
    d->BG->graphics.endFill();
    d->disp->addChild(d->BG);

    // The NaN height is a placeholder; the measured height is set just below and the panel is
    // sized from it.
    d->txt = std::make_shared<EngineText>(rt::toUpper(text), unsigned(textColour), textSize, "center", 20, 20,
                                          textWidth, std::numeric_limits<double>::quiet_NaN(), true, true);
    d->txt->setHeight(d->txt->textHeight() + 4); // the whole text, however long
    const double textHeight = d->txt->height();
    // The 140 makes room for the answers: with text 60 high the panel is 200 high and the buttons
    // start at 97, 127 and 157.
    d->D = std::make_shared<Dialogue>(panelWidth, textHeight + 140);
    d->D->x = std::floor((viewWidth - panelWidth) / 2);
    d->D->y = std::floor((viewHeight - d->D->dialogueHeight) / 2);
    d->D->addToMask(d->txt);
    d->disp->addChild(d->D);

    const std::pair<int, void (BattleMode::*)()> answers[] = {{label1, action1}, {label2, action2}, {label3, action3}};
    std::shared_ptr<Button>* slots[] = {&d->butt1, &d->butt2, &d->butt3};
    for (int i = 0; i < 3; ++i) {
        const auto action = answers[i].second;
        auto button = std::make_shared<Button>(
            buttonStyle, [this, action] { (this->*action)(); }, rt::toUpper(Texts::fetch(answers[i].first)));
        button->x = 17;
        button->y = textHeight + 37 + 30 * i;
        d->D->addChild(button);
        *slots[i] = button;
    }
    // Added last, so the question lies over the board and the HUD.
    addChild(d->disp);
    return d;
}

// Takes the owner by reference and leaves it null, which tells onAllPanicked to build a new
// question next time.
void BattleMode::dropDialogue(std::unique_ptr<OutcomeDialogue>& dialogue) {
    if (!dialogue) return;
    for (auto* button : {&dialogue->butt1, &dialogue->butt2, &dialogue->butt3})
        if (*button) (*button)->remove();
    if (dialogue->D) dialogue->D->remove();
    if (dialogue->disp && dialogue->disp->parent()) dialogue->disp->removeFromParent();
    dialogue.reset();
}

void BattleMode::hidePointerImages() {
    // The board's own pointer images go; the system one shows.
    if (BF) BF->hideCursor();
    // A screen not on display has no stage of its own, so the current one is used.
    rt::Stage* s = stage();
    if (!s) s = rt::Stage::current();
    if (s) s->showPointer(true);
}

void BattleMode::dropBoardAndHud() {
    // The HUD goes first because it points at the board. The board's callbacks test BI, so a
    // message sent during its teardown is simply dropped.
    if (BI) {
        BI->stopped = true;
        BI->remove();
        BI->removeFromParent();
        BI.reset();
    }
    if (BF) {
        BF->paused = true;
        BF->remove();
        if (BF->parent()) BF->removeFromParent();
        BF.reset();
    }
}

void BattleMode::remove() {
    if (GD) GD->pauseBattle = nullptr;
    dropBoardAndHud();
    if (battleOptions) {
        battleOptions->remove();
        battleOptions.reset();
    }
    if (tradeWindow) tradeWindow->remove();
    tradeWindow.reset();
    dropDialogue(panicDialogue);
    dropDialogue(slavesDialogue);
    // The stage is fetched before the children go, then the focus is cleared, since keepKilling
    // may have given it to the board.
    rt::Stage* s = stage();
    removeChildren();
    lootingFromGroups.clear();
    if (s) s->setFocus(nullptr);
    GD = nullptr;
}

} // namespace q2
