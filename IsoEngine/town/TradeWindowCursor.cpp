/*
 * Shows a tooltip for the card under the pointer in the trade window and fades out the problem
 * notice. cursorControl counts the notice down, empties cursorInfo, then looks for a card in the
 * lists and, failing that, on the table. What it finds is gathered as plain text in a Tip, turned
 * into text objects to learn their widths, and drawn as a box that placeTooltip sets beside the
 * pointer. tooltipAlpha_ carries the fade-in from one call to the next and falls back to 0 when no
 * card is hit.
 */
#include "IsoEngine/town/TradeWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr int kgText = 12, unitWeightText = 1190, weightText = 1191, unitPriceText = 1192, priceText = 1157;
constexpr int averageText = 6806, valueText = 1347, worthText = 1296, footerText = 1091;
constexpr int fullFrames = 25;
constexpr double rowLeft = 130, rowRight = 740, upperTop = 82, upperBottom = 212, lowerTop = 262, lowerBottom = 392;
constexpr double listStep = 80, listCard = 70, listInset = 10;
constexpr double cellStep = 60, cellCard = 50, cellMargin = 10;
constexpr double tipRight = 875, tipBottom = 490, lineHeight = 15, smallGap = 5;
constexpr unsigned tipColour = 0xF1E2C0;

using screenParts::upper;
std::string money(double v) { return MathFunctions::NumberFormat(v, 2) + " €"; }
std::string kg(double v, int decimals) { return MathFunctions::NumberFormat(v, decimals, true) + " " + upper(kgText); }

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. The text "5 €" is
// five bytes long but counts as three characters.
std::size_t characters(const std::string& s) {
    return std::size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c != ' ') word += c;
        else if (!word.empty()) out.push_back(std::move(word)), word.clear();
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// One line of the tooltip: a single centred text, or a pair at the left and the right.
struct TipLine {
    std::string left, right;
    bool pair = false;
    bool gapAbove = false;
    bool title = false;
};

// Order matters here: wrapped() breaks its text at the longest line added so far, so wide lines
// have to go in before it. Lengths are counted in characters, as nothing has been measured in
// pixels yet.
struct Tip {
    std::vector<TipLine> lines;
    std::size_t longest = 0; // characters of the longest line so far

    void single(std::string text, bool gapAbove = false, bool title = false) {
        longest = std::max(longest, characters(text));
        lines.push_back({std::move(text), {}, false, gapAbove, title});
    }
    void pair(std::string left, std::string right, bool gapAbove = false) {
        // The 2 stands for the space between the halves: "AB" with "CDE" counts as 7.
        longest = std::max(longest, characters(left) + characters(right) + 2);
        lines.push_back({std::move(left), std::move(right), true, gapAbove, false});
    }
    // Words into centred lines no longer than the longest line so far; a longer word is cut.
    void wrapped(const std::string& text, bool gapAbove) {
        // At least 1, because a step of 0 would keep the cutting loop below from ever ending.
        const std::size_t most = std::max<std::size_t>(longest, 1);
        std::vector<std::string> pieces;
        for (const std::string& w : words(text))
            for (std::size_t at = 0; at < w.size(); at += most) pieces.push_back(w.substr(at, most));
        std::string line;
        bool first = true;
        for (const std::string& w : pieces) {
            // The 1 is the joining space. With most at 10, "iron ore" plus "x" makes 10 and still
            // fits, while "iron ore" plus "xy" makes 11 and starts a new line.
            if (!line.empty() && characters(line) + 1 + characters(w) > most) {
                lines.push_back({line, {}, false, gapAbove && first, false});
                first = false;
                line.clear();
            }
            line += (line.empty() ? "" : " ") + w;
        }
        if (!line.empty()) lines.push_back({line, {}, false, gapAbove && first, false});
    }
};

bool shownInfoRow(const InfoPair& row, int transportCategory) {
    static const char* const hidden[] = {"name",           "type",           "blank", "projectileMass",
                                         "muzzleVelocity", "bulletDiameter", "FF"};
    for (const char* key : hidden)
        if (row.key == key) return false;
    if (row.key == "weight")
        return transportCategory == TransportCategory::animal || transportCategory == TransportCategory::cart;
    return true;
}

// A row with a value becomes a pair; one without becomes wrapped text if it is multiline, else a
// single line. cursorControl adds the title and prices first, so they already set a width for the
// wrapped rows.
void addInfoRows(Tip& tip, const ListObject& x) {
    std::vector<InfoPair> rows;
    int transportCategory = 0;
    if (const Item* stack = x.item()) rows = stack->getInfoPairs(true);
    else if (const TransportUnit* unit = x.transport()) {
        rows = unit->getInfoPairs(true);
        transportCategory = unit->category();
    } else if (const Character* person = x.person()) rows = person->getInfoPairs(true);
    for (const InfoPair& row : rows) {
        if (!shownInfoRow(row, transportCategory)) continue;
        const bool gap = row.key == "description" || row.key == "productionTitle";
        if (!row.value.empty()) tip.pair(row.name, row.value, gap);
        else if (row.multiline) tip.wrapped(row.name, gap);
        else tip.single(row.name, gap);
    }
}

std::string thingName(const ListObject& x) {
    if (const Item* stack = x.item()) return stack->name();
    if (const TransportUnit* unit = x.transport()) return unit->name();
    if (const Character* person = x.person()) return person->name;
    return {};
}

// The card under a point of a list's scrolled content, or nothing.
ListObject listCardAt(const List& list, const rt::Point& stagePoint) {
    const ScrollableArea* area = list.scrollableArea.get();
    if (!area || !list.visible) return {};
    // The visible part of the area is tested first, since cards scrolled out of sight still have a
    // place in the content and would otherwise answer to a pointer outside the list.
    const rt::Point local = area->globalToLocal(stagePoint);
    if (local.x < listInset || local.x > area->currWidth - listInset || local.y < 0 || local.y > area->currHeight)
        return {};
    const double y = area->Content->globalToLocal(stagePoint).y - listInset;
    // A content y of 175 has become 165 here: 165 / 80 gives card 2, and the rest of 5 lies on it.
    // A rest of 70 or more is the gap between cards and gives nothing.
    if (y < 0 || std::fmod(y, listStep) >= listCard) return {};
    const std::size_t n = std::size_t(std::floor(y / listStep));
    return n < list.finalList.size() ? list.finalList[n].item : ListObject{};
}

} // namespace

void TradeWindow::cursorControl() {
    if (!GD || !visible || !D) return;
    // An open dialogue or the tutorial stops everything below, so the notice's countdown pauses
    // and the tooltip stays as it was.
    if (ConfirmDialogue->visible || MessageDialogue->visible || GD->tutorialOn) return;

    if (problemDisplay.counter > 0) --problemDisplay.counter;
    problemDisplay.panel->visible = problemDisplay.counter > 0;
    // Full strength while more than 25 calls are left, then a linear fade: 10 left gives 0.4.
    problemDisplay.panel->alpha = problemDisplay.counter > fullFrames ? 1 : problemDisplay.counter / double(fullFrames);

    const rt::Stage* st = stage();
    cursorInfo->removeChildren();
    if (!st || calculator->visible) {
        tooltipAlpha_ = cursorInfo->alpha = 0;
        return;
    }
    const rt::Point at{st->pointerX(), st->pointerY()};
    Tip tip;
    const Caravan* you = player().caravan.get();

    // A card of either list.
    for (int side = 0; side < 2 && tip.lines.empty(); ++side) {
        const auto& list = partners[std::size_t(side)].list;
        const ListObject x = list ? listCardAt(*list, at) : ListObject{};
        if (!x) continue;
        tip.single(rt::toUpper(thingName(x)), false, true);
        if (const Item* stack = x.item()) {
            const bool buying = side == 1;
            if (!free) {
                // NaN means there is no price. It stays so when the partner is neither a town nor
                // a caravan, and the price line is then left out.
                double u = std::numeric_limits<double>::quiet_NaN();
                if (partner.town) {
                    u = GD->calculatePrice(*partner.town, stack->type, 1, buying, realShop);
                    // Hovering has a lasting effect: in a town's shop the price just worked out is
                    // also recorded as known.
                    if (shop) GD->addKnownPrice(stack->type, *partner.town, *shop, u, buying);
                } else if (partner.caravan) {
                    u = GD->calculatePrice(*partner.caravan, stack->type, 1, buying);
                }
                if (!std::isnan(u)) tip.single(upper(priceText) + ": " + money(u));
            }
            if (side == 0 && you)
                if (const Item* own = you->findCargo(stack->type); own && !std::isnan(own->averagePrice))
                    tip.single(upper(averageText) + ": " + money(own->averagePrice));
            tip.single(upper(unitWeightText) + ": " + kg(stack->weightPerUnit(), 3));
        } else if (!free) {
            tip.single(upper(priceText) + ": " + money(transportCharacterPrice(x, side == 1)));
        }
        addInfoRows(tip, x);
    }

    // A card on the table.
    const rt::Point panel = D->globalToLocal(at);
    int row = -1;
    if (panel.x >= rowLeft && panel.x <= rowRight) {
        if (panel.y >= upperTop && panel.y <= upperBottom) row = 0;
        else if (panel.y >= lowerTop && panel.y <= lowerBottom) row = 1;
    }
    if (tip.lines.empty() && row >= 0 && partners[std::size_t(row)].area) {
        const TradeSide& s = partners[std::size_t(row)];
        const rt::Point c = s.area->Content->globalToLocal(at);
        const double cx = c.x - cellMargin, cy = c.y - cellMargin;
        // Ten cells make a table row: cx 130 and cy 65 give 2 + 10 * 1 = 12. The left and top
        // margins give -1. The remainder tests below reject the gaps, where the rest exceeds 50.
        const int n = cx < 0 || cy < 0 ? -1 : int(std::floor(cx / cellStep)) + 10 * int(std::floor(cy / cellStep));
        if (n >= 0 && n < int(s.items.size()) && std::fmod(cx, cellStep) <= cellCard &&
            std::fmod(cy, cellStep) <= cellCard) {
            const TradeEntry& e = s.items[std::size_t(n)];
            tip.single(rt::toUpper(thingName(e.item)), false, true);
            if (const Item* stack = e.item.item()) {
                // e.price is for the whole stack, so the unit price is divided out of it; an
                // amount of 0 shows 0 instead of dividing by it.
                if (!free)
                    tip.pair(upper(valueText) + ": " + money(e.price),
                             upper(unitPriceText) + ": " + money(stack->amount() > 0 ? e.price / stack->amount() : 0));
                tip.pair(upper(weightText) + ": " + kg(e.weight, 1),
                         upper(unitWeightText) + ": " + kg(stack->weightPerUnit(), 3));
            } else if (!free) {
                tip.single(upper(worthText) + ": " + money(e.price));
            }
            addInfoRows(tip, e.item);
            tip.single(upper(footerText), true);
        }
    }

    if (tip.lines.empty()) {
        tooltipAlpha_ = cursorInfo->alpha = 0;
        return;
    }

    // Lay the lines out, every one as wide as the widest.
    struct Laid {
        std::shared_ptr<EngineText> left, right;
        double y;
    };
    // Two passes are needed: a centred line or a right half can be placed only when the widest
    // line is known, and textWidth() needs the text object to exist.
    std::vector<Laid> laid;
    double y = 5, width = 0;
    for (const TipLine& line : tip.lines) {
        if (line.gapAbove) y += smallGap;
        Laid l{std::make_shared<EngineText>(line.left, tipColour, line.title ? 12 : 11, "left", 0, y, NAN, NAN, false,
                                            false, "", line.title ? "bold" : "regular"),
               nullptr, y};
        if (line.pair) {
            l.right = std::make_shared<EngineText>(line.right, tipColour, 11, "left", 0, y);
            width = std::max(width, l.left->textWidth() + l.right->textWidth() + 20);
        } else {
            width = std::max(width, l.left->textWidth() + 5);
        }
        laid.push_back(l);
        y += lineHeight;
    }
    const double height = y + 5, boxWidth = width + 10;
    // The box is drawn on cursorInfo itself, so taking its children away above did not erase the
    // former one.
    cursorInfo->graphics.clear();
    cursorInfo->graphics.lineStyle(1, 0xB9843F);
    cursorInfo->graphics.beginFill(0x231710, 0.92);
    cursorInfo->graphics.drawRect(0, 0, boxWidth, height);
    cursorInfo->graphics.endFill();
    for (Laid& l : laid) {
        if (l.right) {
            l.left->x = 5;
            l.right->x = boxWidth - 5 - l.right->textWidth() - 2;
            cursorInfo->addChild(l.right);
        } else {
            l.left->x = (boxWidth - l.left->textWidth()) / 2 - 2;
        }
        cursorInfo->addChild(l.left);
    }
    // Has to follow the addChild calls, since placeTooltip reads the bounds of the finished
    // cursorInfo.
    placeTooltip(at.x, at.y);
    // Full opacity comes after about five calls over a card. Moving straight from one card to
    // another does not restart the fade.
    tooltipAlpha_ = std::min(tooltipAlpha_ + 0.2, 1.0);
    cursorInfo->alpha = tooltipAlpha_;
}

void TradeWindow::placeTooltip(double x, double y) {
    const rt::Point p = globalToLocal({x, y});
    const rt::Rect box = cursorInfo->getBounds(cursorInfo.get());
    double left = p.x + 20, top = p.y + 10;
    // A box that would reach too low slides up: p.y 450 and height 100 would end at 560, so top
    // becomes 390.
    if (top + box.height > tipBottom) top = tipBottom - box.height;
    // A box that would reach too far right changes to the other side of the pointer: p.x 700 and
    // width 200 would end at 920, so left becomes 480.
    if (left + box.width > tipRight) left = p.x - 20 - box.width;
    cursorInfo->x = left;
    cursorInfo->y = top;
}

} // namespace q2
