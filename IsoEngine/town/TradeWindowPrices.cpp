/*
 * Prices what lies on the trade table with a town, a shop or a met caravan; free trades cost
 * nothing. Side 0 is what the player gives, side 1 what the player takes, and both owners' stocks
 * already count the table as handed over. Goods are therefore moved home for the moment, priced
 * and moved forward again, while units and people get a factor from what the partner holds,
 * followed by taxes for their side. After a move, reprice picks which of the two ways runs.
 */
#include "IsoEngine/town/TradeWindow.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Data/Categories.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {

constexpr double lowestHolding = 0.00001, smallestHolding = 0.0001;
constexpr double highestFactor = 1.2, lowestFactor = 0.1, untargetedFactor = 0.5;
constexpr double caravanBuys = 0.5, caravanSells = 2;

bool isGoods(const TradeEntry& e) { return e.item.item() != nullptr; }

bool isDevice(const Item& stack) {
    const GoodsType* goods = stack.itemData().goods;
    return goods && goods->device;
}

// Moving stacks back and forth may drop a stack and make it anew; what the owner had set on
// it (the share in use, what was paid) must come back as it was.
struct StackMarks {
    double inUse, averagePrice;
};

} // namespace

// The area under c / x from a to b; divided by a holding of b it gives the mean factor over that
// holding. Both bounds must be above 0 for the logarithms.
double TradeWindow::priceIntegral(double a, double b, double c) { return c * (std::log(b) - std::log(a)); }

double TradeWindow::goodsPrice(int itemType, double amount, bool buying) const {
    if (free || !GD) return 0;
    if (partner.town) return GD->calculatePrice(*partner.town, itemType, amount, buying, realShop);
    if (partner.caravan) return GD->calculatePrice(*partner.caravan, itemType, amount, buying);
    return 0;
}

// The entry's goods go back to their owner for the moment, and on to the receiver again.
void TradeWindow::moveGoodsBack(int side, const TradeEntry& entry) {
    const Item& onTable = *entry.item.item();
    if (side == 1) {
        reduceFromPartner(player(), entry.item, onTable._amount, true, isDevice(onTable));
        addToPartner(partner, entry.item, onTable._amount);
    } else {
        addToPartner(player(), entry.item, onTable._amount);
        reduceFromPartner(partner, entry.item, onTable._amount, true);
    }
}

void TradeWindow::moveGoodsForward(int side, const TradeEntry& entry) {
    const Item& onTable = *entry.item.item();
    if (side == 0) {
        reduceFromPartner(player(), entry.item, onTable._amount);
        addToPartner(partner, entry.item, onTable._amount);
    } else {
        addToPartner(player(), entry.item, onTable._amount);
        reduceFromPartner(partner, entry.item, onTable._amount);
    }
}

// A price depends on the stocks at that moment, so the goods first all go home and then come
// forward one entry at a time, each priced before its own move. The result thus follows from what
// is on the table, not from the order of the clicks.
void TradeWindow::recalculateItemPrices() {
    if (free || !GD || !(partner.town || partner.caravan)) return;
    // Read before anything moves. An owner without a stack of the type gets no mark, and restore
    // then leaves that type alone.
    std::map<int, StackMarks> yours, theirs;
    for (const TradeSide& s : partners)
        for (const TradeEntry& e : s.items) {
            if (!isGoods(e)) continue;
            const int type = e.item.item()->type;
            if (const Item* own = ownerStack(player(), type)) yours[type] = {own->inUse, own->averagePrice};
            if (const Item* own = ownerStack(partner, type)) theirs[type] = {own->inUse, own->averagePrice};
        }

    for (int side = 0; side < 2; ++side)
        for (const TradeEntry& e : partners[std::size_t(side)].items)
            if (isGoods(e)) moveGoodsBack(side, e);

    // Side 0 goes first, so the player's goods are already in the partner's stock when side 1 is
    // priced.
    for (int side = 0; side < 2; ++side) {
        std::vector<TradeEntry*> order;
        for (TradeEntry& e : partners[std::size_t(side)].items)
            if (isGoods(e)) order.push_back(&e);
        std::stable_sort(order.begin(), order.end(), [](const TradeEntry* a, const TradeEntry* b) {
            const Item &x = *a->item.item(), &y = *b->item.item();
            const double px = x.itemData().price(), py = y.itemData().price();
            if (px != py) return px > py;
            return x.name() > y.name();
        });
        for (TradeEntry* e : order) {
            const Item& onTable = *e->item.item();
            e->price = goodsPrice(onTable.type, onTable._amount, side == 1);
            moveGoodsForward(side, *e);
        }
    }

    const auto restore = [this](const TradePartner& owner, const std::map<int, StackMarks>& marks) {
        for (const auto& [type, m] : marks)
            if (Item* own = ownerStack(owner, type)) {
                // The stack may come back smaller than the share once in use: 5 in use with 3 left
                // gives 3.
                own->inUse = std::min(m.inUse, own->_amount);
                own->averagePrice = m.averagePrice;
            }
    };
    restore(player(), yours);
    restore(partner, theirs);
}

// Quotes the entry as if amount of it were on the table and leaves its stored price alone. The
// whole entry goes back first, so that its own goods do not weigh on the quote, and the two moves
// must stay paired or the stocks would drift.
double TradeWindow::recalculatePrice(int side, int index, double amount) {
    if (side < 0 || side > 1 || index < 0 || index >= int(partners[std::size_t(side)].items.size())) return 0;
    const TradeEntry& e = partners[std::size_t(side)].items[std::size_t(index)];
    const Item* onTable = e.item.item();
    if (!onTable || free || !(partner.town || partner.caravan)) return 0;
    const Item* own = ownerStack(player(), onTable->type);
    const StackMarks mark = own ? StackMarks{own->inUse, own->averagePrice} : StackMarks{0, NAN};
    moveGoodsBack(side, e);
    const double price = goodsPrice(onTable->type, amount, side == 1);
    moveGoodsForward(side, e);
    if (Item* again = ownerStack(player(), onTable->type); again && own) {
        again->inUse = std::min(mark.inUse, again->_amount);
        again->averagePrice = mark.averagePrice;
    }
    return price;
}

// --- units and people -----------------------------------------------------------------------------

double TradeWindow::transportCharacterPricePerMoneyUnit(const ListObject& x, bool buying, bool onTable) const {
    if (free || partner.list) return 1;
    const TransportUnit* unit = x.transport();
    const Character* person = x.person();
    if (!unit && !person) return 1;
    const double R = unit ? unit->row().price : GameData::averageSlavePrice;
    double T = 0, H = 0;
    if (shop) {
        if (unit) {
            for (const TransportAssortmentEntry& row : shop->transportAssortment)
                if (row.type == unit->type && row.amount > 0) {
                    T = R * row.amount;
                    break;
                }
            for (const auto& u : shop->transport)
                if (u && u->type == unit->type) H += u->price();
        } else {
            T = R * shop->slavesAmount;
            for (const auto& p : shop->slaves)
                if (p) H += p->price();
        }
    } else if (partner.caravan) {
        // A caravan weighs a unit against its whole transport, whatever the type, and a person
        // against its slaves only.
        if (unit) {
            for (const auto& u : partner.caravan->Transport)
                if (u) H += u->price();
        } else {
            for (const auto& p : partner.caravan->People)
                if (p && p->category == PersonCategory::slave) H += p->price();
        }
        T = R / 10;
    }
    // The factor is for the holding as it stands after the move. For a thing on the table that has
    // already happened, so nothing is adjusted.
    if (!onTable) {
        const double own = unit ? unit->price() : person->price();
        H += buying ? -own : own;
    }
    // An empty holding is the dearest, a debt of holdings the cheapest, whatever the target.
    double f = highestFactor;
    if (H < 0) f = lowestFactor;
    else if (H > 0) f = priceIntegral(lowestHolding, std::max(H, smallestHolding), std::max(T, R / 100)) / H;
    f = std::max(std::min(f, highestFactor), lowestFactor);
    // The town's multipliers come after the clamp, so they may take the factor outside 0.1 to 1.2.
    if (partner.town) {
        if (person) f *= partner.town->slavePrices();
        else if (unit->category() == TransportCategory::animal) {
            const double animals = partner.town->preset().animalPrices;
            if (!std::isnan(animals)) f *= animals;
        }
    }
    // Comes last, so that no town multiplier lifts a kind without a target above 0.5.
    if (T <= 0) f = std::min(f, untargetedFactor);
    return f;
}

double TradeWindow::meatPrice(const TransportUnit& x) const {
    const double unitPrice =
        partner.town ? partner.town->getItemBasePrice(x.meat()) : (GD ? GD->globalItemPrice(x.meat()) : 0);
    return x.meatAmount() * unitPrice;
}

// Margin and tax compound. At margin 0.25 and tax 0.1 a value of 100 costs the player 100 * 1.25 *
// 1.1 = 137.5 and brings 100 / 1.25 / 1.1, about 72.73, when sold. A caravan alone asks 200 and
// pays 50.
double TradeWindow::applyTaxes(double value, bool buying) const {
    if (free) return value;
    if (shop) value = buying ? value * (1 + shop->margin) : value / (1 + shop->margin);
    if (partner.town) value = buying ? value * (1 + partner.town->tax) : value / (1 + partner.town->tax);
    if (partner.caravan) value *= buying ? caravanSells : caravanBuys;
    return value;
}

namespace {

// A unit's or person's value at the factor, an animal never below its meat.
double valued(const TradeWindow& w, const ListObject& x, double factor) {
    if (const TransportUnit* unit = x.transport()) {
        const double v = factor * unit->price();
        return unit->category() == TransportCategory::animal ? std::max(v, w.meatPrice(*unit)) : v;
    }
    const Character* person = x.person();
    return person ? factor * person->price() : 0;
}

// People are all one kind, units go by type, and goods match nothing here.
bool sameKind(const ListObject& a, const ListObject& b) {
    if (a.person()) return b.person() != nullptr;
    const TransportUnit *x = a.transport(), *y = b.transport();
    return x && y && x->type == y->type;
}

} // namespace

double TradeWindow::transportCharacterPrice(const ListObject& x, bool buying) const {
    if (free || partner.list) return 0;
    return applyTaxes(valued(*this, x, transportCharacterPricePerMoneyUnit(x, buying)), buying);
}

void TradeWindow::updateTransportCharacterPrices(const ListObject& x) {
    // A storage or loot list is no market: what moves there costs nothing.
    if (free || partner.list || !(x.transport() || x.person())) return;
    // The thing is already with its new holder, so the buying flag has no effect. One factor
    // serves both sides; only the taxes differ.
    const double f = transportCharacterPricePerMoneyUnit(x, false, true);
    for (int side = 0; side < 2; ++side)
        for (TradeEntry& e : partners[std::size_t(side)].items)
            if (sameKind(x, e.item)) e.price = applyTaxes(valued(*this, e.item, f), side == 1);
}

// After a move: goods reprice the whole table (a batch does it once at its end), a unit or
// person the entries of its kind.
void TradeWindow::reprice(const ListObject& moved, bool quiet) {
    if (free) return;
    if (moved.item()) {
        if (!quiet) recalculateItemPrices();
    } else {
        updateTransportCharacterPrices(moved);
    }
}

} // namespace q2
