/*
 * Builds the trade screen and brings it up to date. buildScreen makes the widgets, the two table
 * areas and the six lamps, and has to run before update, which writes to them unchecked. update
 * first works out the free space of both parties, because the weight lines and lamps read it, then
 * lays the cards, refreshes the lists and sets lamps, balance and status line. Goods on the table
 * already count in the receiver's cargo, and the space sums allow for that.
 */
#include "IsoEngine/town/TradeWindow.h"

#include <cmath>
#include <limits>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/ListCategories.h"
#include "Interface/MathFunctions.h"
#include "Interface/RepeatedGraphics.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/StatusLine.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr int yourCaravanText = 3, exitText = 1344;
constexpr int takeAllText = 1356, clearText = 1357, valueText = 1347, weightText = 1191;
constexpr int moneyLampText = 1273, weightLampText = 27, containersLampText = 1346;
constexpr int buttonChars = 10;

// The middle column between the two lists, and the two table rows in it.
constexpr double midLeft = 125, midRight = 745, midWidth = midRight - midLeft;
// The last of ten cards in a row starts at 10 + 9 * 60 = 550 and, being 50 wide, ends at 600 of
// 608. Two rows end at 10 + 60 + 50 = 120 of 128, so 20 entries fit without scrolling.
constexpr double rowWidth = 620, rowHeight = 130, areaWidth = 608, areaHeight = 128;
constexpr double upperRowY = 82, lowerRowY = 262;
constexpr double boxSize = 60;
constexpr double cellStep = 60, cellMargin = 10;
constexpr int cellsPerRow = 10;
constexpr double bottomLineY = 466, bottomLineX = 10;
constexpr unsigned textColour = 0xF1E2C0;

using screenParts::upper;

std::string money(double value) { return MathFunctions::NumberFormat(value, 2) + " €"; }

// The text starts empty and callers keep the pointer to fill it on refresh. Right-aligned texts
// need a width, so that their right edge stays put.
std::shared_ptr<EngineText> text(rt::Container& into, double size, const std::string& align, double x, double y,
                                 double width = std::numeric_limits<double>::quiet_NaN(), bool bold = false) {
    auto t =
        std::make_shared<EngineText>("", textColour, size, align, x, y, width, std::numeric_limits<double>::quiet_NaN(),
                                     false, false, "", bold ? "bold" : "regular");
    into.addChild(t);
    return t;
}

} // namespace

// --- building -----------------------------------------------------------------------------------

void TradeWindow::buildScreen() {
    D = std::make_shared<Dialogue>(rt::stageWidth, rt::stageHeight);
    addChild(D);
    D->drawHorizontalLine(bottomLineY);

    D->drawRectangle(midLeft, 12, boxSize, boxSize);
    mainCharPic = D->make<rt::Container>();
    mainCharPic->x = midLeft + boxSize / 2;
    mainCharPic->y = 12 + boxSize / 2;
    yourCaption = text(*D, 14, "left", midLeft + boxSize + 10, 12, NAN, true);
    yourCaption->setText(upper(yourCaravanText));
    yourPrice = text(*D, 12, "left", midLeft + boxSize + 10, 34);
    yourWeight = text(*D, 12, "left", midLeft + boxSize + 10, 52);

    const double boxX = midRight - boxSize, boxY = lowerRowY + rowHeight + 6;
    D->drawRectangle(boxX, boxY, boxSize, boxSize);
    currentPartnerSymbol = D->make<rt::Container>();
    currentPartnerSymbol->x = boxX + boxSize / 2;
    currentPartnerSymbol->y = boxY + boxSize / 2;
    // With boxX at 685 the field runs from 275 to 675 and ends 10 short of the symbol.
    partnerName = text(*D, 14, "right", boxX - 10 - 400, boxY, 400, true);
    partnerPrice = text(*D, 12, "right", boxX - 10 - 400, boxY + 22, 400);
    partnerWeight = text(*D, 12, "right", boxX - 10 - 400, boxY + 40, 400);

    buildTable();
    buildLamps();

    exitButton = std::make_shared<Button>(
        2, [this] { exit(); }, upper(exitText));
    exitButton->x = midLeft + 5;
    // Centres a height of 26 in the gap between the rows: they leave 50 from y 212 on, half of the
    // spare 24 is 12, so y is 224.
    exitButton->y = upperRowY + rowHeight + (lowerRowY - upperRowY - rowHeight - 26) / 2;
    D->addChild(exitButton);
    closeDealButton = std::make_shared<Button>(
        2, [this] { doBarter(); }, std::string());
    // The 206 here and the one in updateBalance must agree, as the money bar is measured between
    // the two buttons, from 336 to 534.
    closeDealButton->x = midRight - 5 - 206;
    closeDealButton->y = exitButton->y;
    D->addChild(closeDealButton);

    moneyText = text(*D, 16, "left", 0, exitButton->y + 2, NAN, true);
    moneyDirection = D->make<RepeatedGraphics>(3, textColour);
    moneyDirection->y = exitButton->y + 13;
    crossMoney = D->make<rt::Shape>();

    takeAllButton = std::make_shared<Button>(
        10, [this] { takeAll(); }, upper(takeAllText, buttonChars), nullptr, nullptr, true);
    takeAllButton->x = rt::stageWidth - 10 - 104;
    takeAllButton->y = 12;
    D->addChild(takeAllButton);
    clearButton = std::make_shared<Button>(
        10, [this] { pressClear(); }, upper(clearText, buttonChars), nullptr, nullptr, true);
    clearButton->x = takeAllButton->x;
    clearButton->y = 440;
    D->addChild(clearButton);
    takeAllButton->visible = clearButton->visible = false;

    bottomLineCapacity = text(*D, 12, "left", bottomLineX, bottomLineY + 7);
    bottomLineMoney = text(*D, 12, "left", 0, bottomLineY + 7);
    bottomLineDate = text(*D, 12, "right", rt::stageWidth - bottomLineX - 300, bottomLineY + 7, 300);

    problemDisplay.panel = D->make<rt::Container>();
    auto& g = problemDisplay.panel->graphics;
    g.beginFill(0x231710, 0.9);
    g.lineStyle(1, 0xC0392B);
    g.drawRect(midLeft + 100, upperRowY + rowHeight / 2 - 15, midWidth - 200, 30);
    g.endFill();
    problemDisplay.txt =
        text(*problemDisplay.panel, 13, "center", midLeft + 100, upperRowY + rowHeight / 2 - 9, midWidth - 200, true);
    // The notice lies across the upper table row, so it takes no mouse input and leaves the cards
    // beneath it clickable.
    problemDisplay.panel->mouseEnabled = problemDisplay.panel->mouseChildren = false;
    problemDisplay.panel->visible = false;

    // These go on the window itself after D, so they lie above everything the dialogue holds.
    calculator = std::make_shared<Calculator>();
    calculator->visible = false;
    addChild(calculator);
    ConfirmDialogue = YesNoDialogue::addHidden(*this);
    MessageDialogue = YesNoDialogue::addHidden(*this, true);

    cursorInfo = make<rt::Container>();
    cursorInfo->mouseEnabled = cursorInfo->mouseChildren = false;
    cursorInfo->alpha = 0;
}

void TradeWindow::buildTable() {
    for (int side = 0; side < 2; ++side) {
        const double y = side == 0 ? upperRowY : lowerRowY;
        D->drawRectangle(midLeft, y, rowWidth, rowHeight);
        auto area =
            std::make_shared<ScrollableArea>(areaWidth, areaHeight, areaWidth, areaHeight, true, false, false, 3, 10);
        // The area sits 1 inside the frame to keep the drawn border visible: 1 + 128 + 1 makes the
        // row's 130.
        area->x = midLeft + 1;
        area->y = y + 1;
        D->addChild(area);
        partners[std::size_t(side)].area = area;
    }
}

void TradeWindow::buildLamps() {
    // Lamps 0 to 2 are the player's (top right), 3 to 5 the partner's (bottom left); in each
    // group the weight lamp stands above the money lamp, the containers lamp below it.
    constexpr int labels[] = {moneyLampText, weightLampText, containersLampText};
    // Both arrays go by i % 3 in the order money, weight, containers, which lit in updateLamps
    // follows. The player's lamps thus get y 34, 14 and 54, the partner's 420, 400 and 440.
    constexpr int rowOf[] = {1, 0, 2};
    for (int i = 0; i < 6; ++i) {
        const bool yours = i < 3;
        const double x = yours ? midRight - 14 : midLeft + 5;
        const double y = (yours ? 14 : lowerRowY + rowHeight + 8) + rowOf[i % 3] * 20;
        bulbBases[std::size_t(i)] = std::make_shared<ImportedBitmap>("BulbBase.png");
        bulbBases[std::size_t(i)]->x = x;
        bulbBases[std::size_t(i)]->y = y;
        D->addChild(bulbBases[std::size_t(i)]);
        bulbs[std::size_t(i)] = std::make_shared<ImportedBitmap>("BulbLightRedOn.png");
        bulbs[std::size_t(i)]->x = x - 4;
        bulbs[std::size_t(i)]->y = y - 4;
        bulbs[std::size_t(i)]->visible = false;
        D->addChild(bulbs[std::size_t(i)]);
        bulbTexts[std::size_t(i)] =
            yours ? text(*D, 10, "right", x - 6 - 300, y - 1, 300) : text(*D, 10, "left", x + 20, y - 1);
        bulbTexts[std::size_t(i)]->setText(upper(labels[i % 3]));
    }
}

// Showing does not bring back the red lights or the strike-through, since updateLamps and
// updateBalance decide whether those are due. Hiding must put them out, or they would stand there
// alone.
void TradeWindow::showMoneyParts(bool show) {
    for (int i : {0, 3}) bulbBases[std::size_t(i)]->visible = bulbTexts[std::size_t(i)]->visible = show;
    if (!show) bulbs[0]->visible = bulbs[3]->visible = false;
    yourPrice->visible = partnerPrice->visible = show;
    moneyText->visible = moneyDirection->visible = show;
    if (!show) crossMoney->visible = false;
}

// --- refresh ------------------------------------------------------------------------------------

void TradeWindow::update() {
    if (!GD) return;
    const Caravan* you = player().caravan.get();
    // Empty means no known limit, as with a town or a list without setLimit; the weight line then
    // drops its second figure and the partner's weight lamp stays dark.
    partnersAvailableSpace.reset();
    if (partner.caravan) {
        // The player's goods on the table are already in this cargo, so their weight is added
        // back. With room for 1000 and a cargo of 900, of which 200 came from the table, the space
        // for the deal is 300, and 200 is set against it.
        partnersAvailableSpace = partner.caravan->maxCargo() - partner.caravan->totalCargo() + totalWeight(0);
    } else if (partner.list && setLimit) {
        double held = 0;
        for (const PlayersStorageEntry& e : *partner.list)
            std::visit([&](const auto& p) { held += p ? p->totalWeight() : 0; }, e);
        partnersAvailableSpace = *setLimit - held + totalWeight(0);
    }
    playersAvailableSpace = you ? you->maxCargo() - you->totalCargo() + totalWeight(1) : 0;

    updateLines();
    layTable(0);
    layTable(1);
    for (TradeSide& s : partners)
        if (s.list) s.list->update(s.array);
    updateLamps();
    updateBalance();
    updateBottomLine();
}

// What one party gives must fit with the other, so side 0 is set against the partner's space and
// side 1 against the player's.
void TradeWindow::updateLines() {
    const auto kg = [](double v) { return MathFunctions::NumberFormat(v, 1, true); };
    yourPrice->setText(upper(valueText) + ": " + MathFunctions::NumberFormat(totalPrice(0), 2));
    std::string weight = upper(weightText) + ": " + kg(totalWeight(0));
    if (partnersAvailableSpace) weight += " / " + kg(*partnersAvailableSpace);
    yourWeight->setText(weight);
    partnerPrice->setText(upper(valueText) + ": " + MathFunctions::NumberFormat(totalPrice(1), 2));
    partnerWeight->setText(upper(weightText) + ": " + kg(totalWeight(1)) + " / " + kg(playersAvailableSpace));
}

void TradeWindow::layTable(int side) {
    TradeSide& s = partners[std::size_t(side)];
    if (!s.area) return;
    // Emptied and filled anew, so the cards close up after an entry has gone. Entry 13 lands in
    // column 3 of row 1, at x 10 + 3 * 60 = 190 and y 70.
    s.area->clearAll(false);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        TradeEntry& e = s.items[i];
        if (!e.pic) continue;
        if (const Item* stack = e.item.item(); stack && e.amountText) {
            const bool gear = stack->category() >= 2 && stack->category() <= 5;
            e.amountText->setText(ListCategories::amountLabel(stack->amount(), gear));
        }
        const double col = double(i % cellsPerRow), row = double(i / cellsPerRow);
        s.area->addContent(e.pic, cellMargin + col * cellStep, cellMargin + row * cellStep, NAN, NAN, true);
    }
    s.area->updateSize();
}

// The first purse that applies counts: a shop's own, except at the market, where the town's money
// does. A list has none and gives 0.
double TradeWindow::partnersCash() const {
    if (shop && shopType != marketShop) return shop->money;
    if (partner.town) return partner.town->money;
    if (partner.caravan) return partner.caravan->money;
    return 0;
}

// Changes the caravan although it reads like a question: the containers are arranged for each
// liquid first, and only what is still short counts. Every refresh of the lamps does this. The
// partner's caravan is checked as it stands.
bool TradeWindow::playerLacksContainers() const {
    Caravan* you = player().caravan.get();
    if (!you) return false;
    // Arranging may change the cargo list, so the liquids are noted first.
    std::vector<int> liquids;
    for (const auto& stack : you->Cargo) {
        const GoodsType* goods = stack ? stack->itemData().goods : nullptr;
        if (goods && goods->liquid) liquids.push_back(stack->type);
    }
    for (int liquid : liquids) you->arrangeLiquidsContainers(liquid);
    return !liquidShortfalls(*you).empty();
}

bool TradeWindow::partnerLacksContainers() const {
    return partner.caravan && !liquidShortfalls(*partner.caravan).empty();
}

void TradeWindow::updateLamps() {
    const Caravan* you = player().caravan.get();
    const double youPay = totalPrice(1) - totalPrice(0);
    // The later test for D_ above 0 matters when the partner's money is negative, as a deal owing
    // nothing would exceed that too.
    const double D_ = totalPrice(0) - totalPrice(1);
    const double M = free ? std::numeric_limits<double>::infinity() : partnersCash();
    // The order must match the lamp numbers in buildLamps. The 0.05 is half of the last decimal
    // shown for weights, so a rounding difference lights nothing: 300.04 in a space of 300 stays
    // dark, 300.1 does not.
    const bool lit[6] = {
        !free && you && youPay > you->money,
        you && you->totalCargo() - you->maxCargo() > 0.05,
        playerLacksContainers(),
        !free && D_ > M && D_ > 0,
        partnersAvailableSpace && *partnersAvailableSpace - totalWeight(0) <= -0.05,
        partnerLacksContainers(),
    };
    for (int i = 0; i < 6; ++i) bulbs[std::size_t(i)]->visible = lit[i];
}

void TradeWindow::updateBalance() {
    const double balance = totalPrice(0) - totalPrice(1); // above 0: the player receives money
    moneyText->setText(money(std::fabs(balance)));
    // Below half a cent the figure reads as zero, so the arrow points to neither party.
    if (std::fabs(balance) < 0.005) moneyDirection->rotation = 90;
    else moneyDirection->rotation = balance > 0 ? 0 : 180;
    // The arrow and the figure together, centred in the bar between the buttons.
    const double barLeft = exitButton->x + 206, barRight = closeDealButton->x;
    // 10 for the arrow, 6 between, then the text. A text 60 wide makes 76, starting at (336 + 534
    // - 76) / 2 = 397, with 61 free on either side.
    const double width = 10 + 6 + moneyText->textWidth();
    const double left = (barLeft + barRight - width) / 2;
    moneyDirection->x = left + 5;
    moneyText->x = left + 16;

    const Caravan* you = player().caravan.get();
    // The same conditions as the two money lamps in updateLamps; change them together.
    const bool struck =
        !free && ((balance > 0 && balance > partnersCash()) || (balance < 0 && you && -balance > you->money));
    // The old line was as long as the old figure, so it is cleared before each decision.
    crossMoney->graphics.clear();
    crossMoney->visible = struck;
    if (!struck) return;
    const double midY = moneyText->y + moneyText->textHeight() / 2;
    crossMoney->graphics.lineStyle(2, 0xC0392B);
    crossMoney->graphics.moveTo(moneyText->x - 2, midY);
    crossMoney->graphics.lineTo(moneyText->x + moneyText->textWidth() + 2, midY);
}

void TradeWindow::updateBottomLine() {
    if (!GD || !bottomLineCapacity) return;
    StatusLine::write(*GD, *bottomLineCapacity, *bottomLineMoney, *bottomLineDate, bottomLineX,
                      rt::stageWidth - 2 * bottomLineX);
}

} // namespace q2
