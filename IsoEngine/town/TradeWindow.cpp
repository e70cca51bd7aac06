/*
 * Covers the life of the barter window: building it, adding up the table, showing problems,
 * leaving and taking it apart. Leaving with something on the table asks first and then moves
 * everything back, while remove only dismantles the window and returns nothing to its owners.
 */
#include "IsoEngine/town/TradeWindow.h"

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {
constexpr int leaveQuestion = 1383;
constexpr int problemFrames = 50;
} // namespace

TradeWindow::TradeWindow(GameData* game, TradePartner partner_, rt::DisplayObjectPtr symbol, TownLocation* shop_,
                         std::optional<int> shopType_, bool free_, std::optional<std::vector<std::string>> blocked,
                         const std::string& name)
    : GD(game) {
    // The screen is built before any partner is set. Without a partner the window stays empty
    // until setPartner is called.
    buildScreen();
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) { cursorControl(); });
    if (partner_) setPartner(std::move(partner_), std::move(symbol), shop_, shopType_, free_, std::move(blocked), name);
}

TradeWindow::~TradeWindow() = default;

TradePartner TradeWindow::player() const {
    // With no caravan the result is empty, so callers have to test its caravan for null.
    if (!GD || GD->Caravans.empty()) return {};
    return TradePartner(GD->Caravans[0]);
}

double TradeWindow::totalPrice(int side) const {
    double sum = 0;
    for (const TradeEntry& e : partners[std::size_t(side)].items) sum += e.price;
    return sum;
}

double TradeWindow::totalWeight(int side) const {
    double sum = 0;
    for (const TradeEntry& e : partners[std::size_t(side)].items) sum += e.weight;
    return sum;
}

void TradeWindow::showProblem(const std::string& text) {
    problemDisplay.txt->setText(text);
    problemDisplay.counter = problemFrames;
    // An earlier message may have been fading, so the panel is made fully opaque again.
    problemDisplay.panel->alpha = 1;
    problemDisplay.panel->visible = true;
}

void TradeWindow::exit() {
    auto leave = [this] {
        problemDisplay.counter = 0;
        problemDisplay.panel->visible = false;
        visible = false;
        // The owner's handler may release the window, and the handler with it: run a copy.
        if (auto f = onExit) f();
    };
    if (partners[0].items.empty() && partners[1].items.empty()) {
        leave();
        return;
    }
    ConfirmDialogue->setText(rt::toUpper(Texts::fetch(leaveQuestion)));
    // The table is cleared before leave runs, because the exit handler may release the window and
    // nothing of it may be touched after that.
    ConfirmDialogue->onApprove = [this, leave] {
        clearAll(std::nullopt, true);
        leave();
    };
    ConfirmDialogue->onCancel = [] {};
    ConfirmDialogue->visible = true;
}

void TradeWindow::remove() {
    if (calculator) calculator->remove();
    calculator.reset();
    removeEventListener(frameListener_);
    frameListener_ = 0;
    // Card listeners are removed before each side is reset, as a card still held elsewhere could
    // otherwise call back into this window.
    for (TradeSide& side : partners) {
        for (TradeEntry& e : side.items)
            if (e.pic) e.pic->removeAllEventListeners();
        if (side.list) side.list->remove();
        if (side.area) side.area->remove();
        side = TradeSide{};
    }
    for (auto* button : {&exitButton, &closeDealButton, &takeAllButton, &clearButton}) {
        if (*button) (*button)->remove();
        button->reset();
    }
    if (ConfirmDialogue) ConfirmDialogue->remove();
    if (MessageDialogue) MessageDialogue->remove();
    if (D) D->remove();
    removeChildren();
    partner = {};
    partnerSymbol.reset();
    shop = realShop = nullptr;
    onExit = nullptr;
    // With GD null, player() returns an empty partner and takeItem does nothing, so a late call to
    // either has no effect.
    GD = nullptr;
}

} // namespace q2
