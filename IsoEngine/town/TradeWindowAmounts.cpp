/*
 * Works out how much of a thing can go onto the barter table or back, and asks for a number when
 * there are more than a few units. takeItem cuts the offer to what the receiver can carry, hold
 * and pay, then calls doMove or opens the pad; clickBarterItem does the reverse through
 * returnItem. The pad answers later, so its callbacks look up the offer or entry again before
 * moving anything. Side 0 goes from player to partner and side 1 from partner to player, so the
 * receiver is always the other party.
 */
#include "IsoEngine/town/TradeWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/Texts.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/KitSettings.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr int litreText = 11, kgText = 12;
constexpr int noRoomText = 1020, moneyProblemText = 1273, containersProblemText = 1346;
constexpr int valueText = 1347, takePrompt = 1348, returnPrompt = 1215;
constexpr int goodsText = 1358, tooMuchText = 1359, returnValueText = 1360, returnWeightText = 1361;
constexpr int unitPriceText = 1192, weightText = 1191;
constexpr int yourLiquidRoomText = 1367, theirLiquidRoomText = 1368, missingContainersText = 1369;
constexpr int yourSpareText = 1370, yourOverText = 1371, theirSpareText = 1372, theirOverText = 1373;
// Below this many units a click moves one; from it up the pad asks how many.
constexpr double padFrom = 3.05, least = 0.05;

// Stands for no volume limit, so taking the minimum with it leaves an amount unchanged.
constexpr double unlimited = std::numeric_limits<double>::infinity();

std::string money(double v) { return MathFunctions::NumberFormat(v, 2) + " €"; }
std::string tenths(double v) { return MathFunctions::NumberFormat(v, 1, true); }
std::string kg(double v) { return tenths(v) + " " + Texts::fetch(kgText); }

bool isLiquid(const Item& stack) {
    const GoodsType* goods = stack.itemData().goods;
    // An item without goods data counts as not liquid.
    return goods && goods->liquid;
}

std::string amountText(int id, double amount, const std::string& unit) {
    return Texts::replace(Texts::fetch(id), "@amount@", tenths(amount) + " " + unit);
}

void addParagraph(std::string& text, const std::string& paragraph) {
    // An empty paragraph adds nothing, not even the blank line that separates the others.
    if (paragraph.empty()) return;
    text += (text.empty() ? "" : "\n\n") + paragraph;
}

} // namespace

// --- limits ---------------------------------------------------------------------------------------

std::optional<double> TradeWindow::spareWeight(int side) const {
    // An empty result means no weight limit is known, and a negative one means the receiver is
    // already overloaded. Callers have to tell these apart.
    if (side == 1) {
        const Caravan* you = player().caravan.get();
        return you ? std::optional(you->maxCargo() - you->totalCargo()) : std::nullopt;
    }
    if (setLimit && partner.list) {
        double held = 0;
        for (const PlayersStorageEntry& e : *partner.list)
            std::visit([&](const auto& p) { held += p ? p->totalWeight() : 0; }, e);
        // A limit of 500 kg with 620 kg held gives -120.
        return *setLimit - held;
    }
    // A set limit replaces the caravan's own capacity. A town as partner falls through to no
    // limit.
    if (partner.caravan) return (setLimit ? *setLimit : partner.caravan->maxCargo()) - partner.caravan->totalCargo();
    return std::nullopt;
}

// The free volume the receiver's containers have for the liquid.
double TradeWindow::liquidRoom(int side, int itemType) const {
    const Caravan* receiver = side == 1 ? player().caravan.get() : partner.caravan.get();
    // The result can be negative when the caravan holds more of the liquid than its containers
    // take, so callers clamp it or read it as a shortage.
    return receiver ? receiver->maxLiquidAmount(itemType) : unlimited;
}

// --- taking from a list ---------------------------------------------------------------------------

void TradeWindow::takeItem(int side, const ListObject& x) {
    // The thing must still be on offer, so a click on an outdated list entry does nothing.
    if (!GD || side < 0 || side > 1 || findOffer(side, x) < 0) return;
    Item* stack = x.item();
    if (!stack) {
        doMove(side, x, 1);
        return;
    }
    const Caravan* you = player().caravan.get();
    if (!you) return;
    double max = stack->_amount;
    bool containers = false, broke = false;
    // With advancedTrading the three limits are skipped and the pad only tells how much room is
    // left.
    if (!GD->advancedTrading) {
        const std::optional<double> S = spareWeight(side);
        const double perUnit = stack->weightPerUnit();
        // Rounded down to a tenth so the load never goes over: 25 kg spare at 0.7 kg a unit gives
        // 35.7 units. An overloaded receiver gives 0. Each later limit is tried only while
        // something can still move, so the first one that fails decides the message.
        if (max >= least && S && perUnit > 0) max = std::max(std::min(max, std::floor(10 * *S / perUnit) / 10), 0.0);
        if (max >= least && isLiquid(*stack)) {
            max = std::min(max, std::max(std::floor(10 * liquidRoom(side, stack->type)) / 10, 0.0));
            containers = max < least;
        }
        if (max >= least && !free && side == 1 && (partner.town || partner.caravan)) {
            // What the player can still spend, counting the table: 100 in cash, 40 offered and 90
            // already taken leave 50. This applies only when the player buys from a town or
            // caravan at a price.
            const double A = you->money + totalPrice(0) - totalPrice(1);
            double N = partner.town ? GD->itemAmountFromPrice(*partner.town, stack->type, A, true, realShop)
                                    : GD->itemAmountFromPrice(*partner.caravan, stack->type, A, true);
            N = stack->divisible() ? std::floor(10 * N) / 10 : std::floor(N);
            max = std::min(max, N);
            // Written as a negation so that NaN counts as too little money as well.
            broke = !(N > 0);
        }
    }
    // A tenth of a unit rounded up must not ask for more than is offered.
    max = stack->divisible() ? std::min(std::round(10 * max) / 10, stack->_amount) : std::floor(max);

    // One message at most is shown, with the particular causes ahead of the general lack of room.
    if (containers) showProblem(rt::toUpper(Texts::fetch(containersProblemText)));
    else if (broke) showProblem(rt::toUpper(Texts::fetch(moneyProblemText)));
    else if (max < least) showProblem(rt::toUpper(Texts::fetch(noRoomText)));
    if (containers || broke || max < least) return;

    // Amounts go in tenths, so 3.05 lies between 3.0, where a click moves one unit, and 3.1, where
    // the pad opens. A rest below one, such as 0.4, moves whole.
    if (max < padFrom) {
        doMove(side, x, std::min(1.0, max));
        return;
    }
    const int type = stack->type;
    const std::string name = stack->name();
    const double perUnit = stack->weightPerUnit();
    // The pad calls this later, when the stack may have changed or gone, so it works on copies
    // taken now.
    auto sideText = [this, side, type, name, perUnit, max, probe = *stack](double value) {
        std::string text;
        if (value > max) text = Texts::fetch(tooMuchText);
        else if (value > 0) {
            text = Texts::fetch(goodsText) + ": " + name;
            if (!free) {
                // The price is reckoned for the whole amount, and the unit price shown is the
                // average over it. The value is above 0 here, so the division is sound.
                const double P = goodsPrice(type, value, side == 1);
                text += "\n" + Texts::fetch(valueText) + ": " + money(P);
                text += "\n" + Texts::fetch(unitPriceText) + ": " + money(P / value);
            }
            text += "\n" + Texts::fetch(weightText) + ": " + kg(perUnit * value);
        }
        if (GD && GD->advancedTrading) addParagraph(text, padParagraphs(side, probe, false));
        return text;
    };
    openPad(stack->divisible() ? 0.1 : 1, max, stack->divisible() ? 1 : 0, takePrompt, sideText,
            [this, side, x](double value) {
                // The offer may have shrunk or vanished while the pad was open, so it is looked up
                // again and the number cut to what is there.
                if (findOffer(side, x) >= 0) doMove(side, x, std::min(value, x.item()->_amount));
            });
}

// What the pad shows of the room left: with advancedTrading, the receiver's free volume for a
// liquid; the spare weight of the side's receiver, also when returning.
std::string TradeWindow::padParagraphs(int side, const Item& stack, bool forReturn) const {
    std::string text;
    // Only a caravan has a volume limit, so a town or list receiving the liquid gets no such line.
    if (!forReturn && isLiquid(stack) && (side == 1 || partner.caravan)) {
        const double room = std::max(liquidRoom(side, stack.type), 0.0);
        addParagraph(text,
                     amountText(side == 1 ? yourLiquidRoomText : theirLiquidRoomText, room, Texts::fetch(litreText)));
    }
    if (const std::optional<double> S = spareWeight(side)) {
        const bool yours = side == 1;
        // The wording tells spare from over, so the number is shown without its sign: -12.5
        // appears as 12.5 over. Exactly 0 uses the wording for over.
        const int id = *S > 0 ? (yours ? yourSpareText : theirSpareText) : (yours ? yourOverText : theirOverText);
        addParagraph(text, amountText(id, std::fabs(*S), Texts::fetch(kgText)));
    }
    return text;
}

// --- the number pad -------------------------------------------------------------------------------

void TradeWindow::openPad(double min, double max, int decimals, int prompt, std::function<std::string(double)> sideText,
                          std::function<void(double)> done) {
    calculator->min = min;
    calculator->max = max;
    calculator->afterComa = decimals;
    calculator->visible = true;
    // The handler is replaced before setValue runs, so one left from an earlier opening cannot
    // react to the new value.
    calculator->onUpdate = [this, sideText = std::move(sideText)] {
        calculator->rightSideText->setText(sideText(calculator->value));
    };
    calculator->setValue(1);
    calculator->info->setText(rt::toUpper(Texts::fetch(prompt)));
    // A number outside the range is dropped without a message and nothing moves.
    calculator->onDone = [min, max, done = std::move(done)](double value) {
        if (value >= min && value <= max) done(value);
    };
}

// --- back from the table --------------------------------------------------------------------------

void TradeWindow::clickBarterItem(const rt::DisplayObject* card) {
    if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
    for (int side = 0; side < 2; ++side) {
        const auto& items = partners[std::size_t(side)].items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The card is known only by its address, so both sides are searched; a null card
            // matches nothing.
            if (!card || items[i].pic.get() != card) continue;
            const Item* stack = items[i].item.item();
            if (!stack) {
                // returnItem can change the list being walked, so the method ends right after it.
                returnItem(side, int(i), 1);
                return;
            }
            const double amount = stack->_amount;
            if (amount < padFrom) {
                returnItem(side, int(i), std::min(1.0, amount));
                return;
            }
            // Positions can shift while the pad is open, so the entry is remembered by identity
            // and its index looked up at each use.
            const void* identity = items[i].item.identity();
            auto index = [this, side, identity] { return findEntry(side, identity); };
            const std::string name = stack->name();
            const double perUnit = stack->weightPerUnit();
            auto sideText = [this, side, index, name, perUnit, amount, probe = *stack](double value) {
                std::string text;
                if (value > amount) text = Texts::fetch(tooMuchText);
                else if (value > 0) {
                    text = Texts::fetch(goodsText) + ": " + name;
                    if (!free) {
                        const int at = index();
                        const double now = at >= 0 ? partners[std::size_t(side)].items[std::size_t(at)].price : 0;
                        // The value is the present price less the price of what would remain,
                        // because the price need not grow evenly with the amount. If 10 units
                        // stand at 100 and 6 would cost 66, returning 4 shows 34.
                        text += "\n" + Texts::fetch(returnValueText) + ": " +
                                money(now - recalculatePrice(side, at, amount - value));
                    }
                    text += "\n" + Texts::fetch(returnWeightText) + ": " + kg(perUnit * value);
                    // The side's present holder short of containers for this liquid.
                    const Caravan* holder = side == 1 ? player().caravan.get() : partner.caravan.get();
                    const double room = holder && isLiquid(probe) ? holder->maxLiquidAmount(probe.type) : 0;
                    // A negative room is the volume the holder lacks, so it is shown with its sign
                    // turned. Without a caravan or a liquid, room is 0 and the line is left out.
                    if (room < 0) addParagraph(text, amountText(missingContainersText, -room, Texts::fetch(litreText)));
                }
                addParagraph(text, padParagraphs(side, probe, true));
                return text;
            };
            // Unlike when taking, the pad accepts 0 here. An entry that has left the table gives
            // an index of -1 and the answer is ignored.
            openPad(0, amount, stack->divisible() ? 1 : 0, returnPrompt, sideText, [this, side, index](double value) {
                if (const int at = index(); at >= 0) returnItem(side, at, value);
            });
            return;
        }
    }
}

} // namespace q2
