#include "IsoEngine/town/TradeWindow.h"

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/entities/Caravan.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {
constexpr int exitText = 1344;
constexpr double symbolBox = 60;
constexpr double boxX = (rt::stageWidth - symbolBox) / 2, boxY = 170;
} // namespace

TradeWindow::TradeWindow(GameData* game) : GD(game) {
    D = std::make_shared<Dialogue>(rt::stageWidth, rt::stageHeight);
    D->drawRectangle(boxX, boxY, symbolBox, symbolBox);
    addChild(D);

    currentPartnerSymbol = std::make_shared<rt::Container>();
    currentPartnerSymbol->x = boxX + symbolBox / 2;
    currentPartnerSymbol->y = boxY + symbolBox / 2;
    D->addChild(currentPartnerSymbol);

    partnerName = std::make_shared<EngineText>("", 0xFFFFFF, 16, "center", 0, boxY + symbolBox + 12, rt::stageWidth);
    D->addToMask(partnerName);

    exitButton = std::make_shared<Button>(
        2, [this] { exit(); }, rt::toUpper(Texts::fetch(exitText)));
    exitButton->x = (rt::stageWidth - exitButton->width()) / 2;
    exitButton->y = rt::stageHeight - exitButton->height() - 30;
    D->addChild(exitButton);
}

TradeWindow::~TradeWindow() {
    if (exitButton) exitButton->clickFunction = {};
}

void TradeWindow::setPartner(std::shared_ptr<Caravan> partner_, rt::DisplayObjectPtr symbol) {
    partner = std::move(partner_);
    currentPartnerSymbol->removeChildren();
    partnerSymbol = std::move(symbol);
    if (partnerSymbol) currentPartnerSymbol->addChild(partnerSymbol);
    partnerName->setText(partner ? rt::toUpper(partner->name) : std::string());
}

void TradeWindow::exit() {
    // The owner's handler may release the window, and the handler with it: run a copy.
    if (auto f = onExit) f();
}

void TradeWindow::remove() {
    if (exitButton) exitButton->remove();
    exitButton.reset();
    if (D) D->remove();
    D.reset();
    removeChildren();
    currentPartnerSymbol.reset();
    partnerSymbol.reset();
    partnerName.reset();
    partner.reset();
    onExit = nullptr;
    GD = nullptr;
}

} // namespace q2
