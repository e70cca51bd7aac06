/*
 * Moves things between the offers and the trade table. doMove takes a thing off its side's offer,
 * gives it a table entry with a card and hands it to the receiver at once; returnItem goes the
 * other way, and takeAll, takeMoney and clearAll are built on these two. The entry also notes what
 * the handover may break, such as the average price, cart, seat or mother, so that a return can
 * mend it. Both moves end by repricing and, unless quiet, with update.
 */
#include "IsoEngine/town/TradeWindow.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Interface/EngineText.h"
#include "Interface/ListCategories.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Event.h"

namespace q2 {

namespace {

// 250 * 0.2 makes a card 50 wide on the screen, within the 60 of a table cell.
constexpr double cardUnits = 250, cardScale = 0.2;
// What is left of a stack on the table or in an offer below this is a rounding crumb.
constexpr double crumb = 1e-9, offerCrumb = 0.05;

const GoodsType* goodsOf(const Item& stack) { return stack.itemData().goods; }

// Compares addresses without reading through the one passed in, so it may be asked about a unit
// the caravan no longer has.
bool holdsUnit(const Caravan* caravan, const void* unit) {
    return caravan && std::any_of(caravan->Transport.begin(), caravan->Transport.end(),
                                  [&](const auto& u) { return u.get() == unit; });
}

bool holdsRider(const Caravan* caravan, const Rider& r) {
    if (!caravan) return false;
    if (r.unit) return holdsUnit(caravan, r.unit);
    return std::any_of(caravan->People.begin(), caravan->People.end(),
                       [&](const auto& p) { return p.get() == r.person; });
}

// A seat is recorded at both ends, in the carrier's list and in the rider's own link, and the two
// must be set together.
void board(TransportUnit& carrier, const Rider& rider) {
    carrier.Passengers.push_back(rider);
    rider.setPassengerIn(&carrier);
}

} // namespace

// --- look-ups -----------------------------------------------------------------------------------

int TradeWindow::findOffer(int side, const ListObject& x) const {
    const List::Objects& array = partners[std::size_t(side)].array;
    for (std::size_t i = 0; i < array.size(); ++i)
        if (x && array[i] == x) return int(i);
    return -1;
}

// Goods are found by type and not by object, which keeps them to one entry per type on a side.
int TradeWindow::findGoodsEntry(int side, int itemType) const {
    const auto& items = partners[std::size_t(side)].items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (const Item* stack = items[i].item.item(); stack && stack->type == itemType) return int(i);
    return -1;
}

int TradeWindow::findEntry(int side, const void* identity) const {
    const auto& items = partners[std::size_t(side)].items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (identity && items[i].item.identity() == identity) return int(i);
    return -1;
}

namespace {

int offerIndex(const List::Objects& array, const void* identity) {
    for (std::size_t i = 0; i < array.size(); ++i)
        if (identity && array[i].identity() == identity) return int(i);
    return -1;
}

} // namespace

// --- clicks -------------------------------------------------------------------------------------

void TradeWindow::selectPlayerItem(const ListObject& x) {
    if (x) takeItem(0, x);
}

void TradeWindow::selectPartnerItem(const ListObject& x) {
    if (x) takeItem(1, x);
}

// --- onto the table -----------------------------------------------------------------------------

void TradeWindow::doMove(int side, const ListObject& x, double amount, bool quiet) {
    if (!GD || side < 0 || side > 1) return;
    TradeSide& s = partners[std::size_t(side)];
    const int at = findOffer(side, x);
    if (at < 0) return;
    const ListObject thing = x; // x may be the very element the offer drops
    const TradePartner from = side == 0 ? player() : partner;
    const TradePartner to = side == 0 ? partner : player();

    if (Item* offered = thing.item()) {
        // Written this way round so that NaN is turned away along with 0 and negative amounts.
        if (!(amount > 0)) return;
        int e = findGoodsEntry(side, offered->type);
        if (e < 0) {
            s.items.emplace_back();
            s.items.back().item = ListObject(std::make_shared<Item>(offered->type));
            s.items.back().pic = makeCard(thing, s.items.back());
            e = int(s.items.size()) - 1;
        }
        TradeEntry& entry = s.items[std::size_t(e)];
        // NaN means not noted yet. This has to come before the handover below, which may take the
        // last of the owner's stack.
        if (std::isnan(entry.averagePrice))
            if (const Item* own = ownerStack(from, offered->type)) entry.averagePrice = own->averagePrice;
        Item& onTable = *entry.item.item();
        onTable._amount += amount;
        entry.weight = onTable.totalWeight();
        if (free) entry.price = 0;
        offered->_amount -= amount;
        if (offered->_amount <= offerCrumb) s.array.erase(s.array.begin() + at);
    } else {
        TradeEntry entry;
        entry.item = thing;
        if (TransportUnit* unit = thing.transport()) {
            // The links are noted while the unit is still with its owner, ahead of the handover.
            recordLinks(entry, *unit, from);
            // Units and people weigh something here only when the partner is a list with a limit.
            entry.weight = partner.list && setLimit ? unit->weight : 0;
        } else if (Character* person = thing.person()) {
            entry.passengerIn = person->passengerIn;
            entry.weight = partner.list && setLimit ? person->weight() : 0;
        }
        entry.pic = makeCard(thing, entry);
        s.items.push_back(std::move(entry));
        s.array.erase(s.array.begin() + at);
    }

    if (side == 0) {
        reduceFromPartner(from, thing, amount);
        addToPartner(to, thing, amount);
    } else {
        addToPartner(to, thing, amount);
        reduceFromPartner(from, thing, amount);
    }
    reprice(thing, quiet);
    if (!quiet) update();
}

void TradeWindow::recordLinks(TradeEntry& entry, TransportUnit& unit, const TradePartner& owner) {
    if (unit.cart) entry.cart = unit.cart;
    if (unit.category() == TransportCategory::cart && unit.attachedTo) {
        TransportUnit& animal = *unit.attachedTo;
        entry.attachedTo = &animal;
        entry.passengers.emplace();
        // Without the cart the animal seats only what it carries by itself.
        while (!animal.Passengers.empty() && (animal.passengersWeight() > animal.capacity() ||
                                              animal.passengerSpacesOccupied() > animal.maxPassengers())) {
            const Rider rider = animal.Passengers.back();
            animal.removePassenger(rider);
            // Kept in seat order, so they board again in the order they sat.
            entry.passengers->insert(entry.passengers->begin(), rider);
        }
    }
    // A unit with riders of its own notes the whole list, in place of anything noted above.
    if (!unit.Passengers.empty()) entry.passengers = unit.Passengers;
    entry.passengerIn = unit.passengerIn;
    if (!owner.caravan) return;
    entry.mother = unit.mother;
    // Children are found by searching for their mother link, so the tie can be mended whichever of
    // them returns first.
    for (const auto& other : owner.caravan->Transport)
        if (other && other->mother == &unit) entry.children.push_back(other.get());
}

// --- back to the owner --------------------------------------------------------------------------

void TradeWindow::returnItem(int side, int index, double amount, bool quiet) {
    if (!GD || side < 0 || side > 1) return;
    TradeSide& s = partners[std::size_t(side)];
    if (index < 0 || index >= int(s.items.size())) return;
    // A copy, so that the thing outlives its entry, which may be erased before reprice needs it.
    const ListObject thing = s.items[std::size_t(index)].item;
    const TradePartner owner = side == 0 ? player() : partner;
    const TradePartner holder = side == 0 ? partner : player();

    if (Item* onTable = thing.item()) {
        amount = std::min(amount, onTable->_amount);
        if (!(amount > 0)) return;
        const int type = onTable->type;
        auto offered = std::find_if(s.array.begin(), s.array.end(),
                                    [&](const ListObject& o) { return o.item() && o.item()->type == type; });
        if (offered != s.array.end()) offered->item()->_amount += amount;
        else s.array.insert(s.array.begin(), ListObject(std::make_shared<Item>(type, amount)));

        const GoodsType* goods = goodsOf(*onTable);
        const bool device = goods && goods->device, container = goods && goods->liquidsContainer;
        // Receiving a device put it in use; giving one back must leave the use as it was.
        reduceFromPartner(holder, thing, amount, true, device);
        // Read before the stack grows; an owner with none left counts as 0 in use. If 2 of 5 are
        // in use and 3 come back, the caravan has 8 with 2 still in use. Liquid containers keep
        // the use that the return gave them.
        const Item* before = ownerStack(owner, type);
        const double inUseBefore = before ? before->inUse : 0;
        addToPartner(owner, thing, amount);
        if (Item* own = ownerStack(owner, type)) {
            if (owner.caravan && !container) own->inUse = inUseBefore;
            // Only a stack without an average takes the noted one; an average already there
            // stands.
            if (std::isnan(own->averagePrice)) own->averagePrice = s.items[std::size_t(index)].averagePrice;
        }
        TradeEntry& entry = s.items[std::size_t(index)];
        onTable->_amount -= amount;
        entry.weight = onTable->totalWeight();
        if (onTable->_amount <= crumb) {
            // dropCard needs the entry's card, so it must run before the erase.
            dropCard(entry);
            s.items.erase(s.items.begin() + index);
        }
    } else {
        s.array.insert(s.array.begin(), thing);
        TradeEntry& entry = s.items[std::size_t(index)];
        if (TransportUnit* unit = thing.transport()) restoreLinks(side, entry, *unit);
        reduceFromPartner(holder, thing, 1, true);
        addToPartner(owner, thing, 1);
        // A person leaving a caravan leaves their seat too, so they take it again only now.
        if (Character* person = thing.person())
            if (entry.passengerIn && holdsUnit(owner.caravan.get(), entry.passengerIn))
                board(*entry.passengerIn, Rider(person));
        dropCard(s.items[std::size_t(index)]);
        s.items.erase(s.items.begin() + index);
    }
    reprice(thing, quiet);
    if (!quiet) update();
}

// Cart, animal, mother and child ties are mended by the end that comes home last. If the other end
// is already back, the two are joined; if it is still on the table, its entry is told of this
// unit, so that its own return makes the join. If it is in neither place, the tie lapses.
void TradeWindow::restoreLinks(int side, TradeEntry& entry, TransportUnit& unit) {
    TradeSide& s = partners[std::size_t(side)];
    // Riders and family come back only into a caravan: the player's, or a met one.
    const Caravan* caravan = side == 0 ? player().caravan.get() : partner.caravan.get();
    if (TransportUnit* cart = entry.cart) {
        if (offerIndex(s.array, cart) >= 0) {
            unit.cart = cart;
            cart->attachedTo = &unit;
        } else if (const int e = findEntry(side, cart); e >= 0) {
            s.items[std::size_t(e)].attachedTo = &unit;
        }
    }
    if (TransportUnit* animal = entry.attachedTo) {
        if (offerIndex(s.array, animal) >= 0) {
            unit.attachedTo = animal;
            animal->cart = &unit;
        } else if (const int e = findEntry(side, animal); e >= 0) {
            TradeEntry& puller = s.items[std::size_t(e)];
            puller.cart = &unit;
            // The riders belong on the animal, so they wait in its entry, and the reset keeps the
            // step below from seating them on the cart. When the animal returns it finds the cart
            // in the offer, hitches it and takes the riders itself.
            if (entry.passengers) {
                if (!puller.passengers) puller.passengers.emplace();
                puller.passengers->insert(puller.passengers->end(), entry.passengers->begin(), entry.passengers->end());
                entry.passengers.reset();
            }
        }
    }
    if (entry.passengers) {
        // Riders of a cart that was just hitched go to its animal. Those no longer in the caravan
        // are passed over.
        TransportUnit& carrier = unit.attachedTo ? *unit.attachedTo : unit;
        for (const Rider& rider : *entry.passengers)
            if (holdsRider(caravan, rider)) board(carrier, rider);
    }
    // The unit may itself have been a rider, and sits down again only if its carrier is in the
    // caravan.
    if (entry.passengerIn && holdsUnit(caravan, entry.passengerIn)) board(*entry.passengerIn, Rider(&unit));
    if (TransportUnit* mother = entry.mother) {
        if (holdsUnit(caravan, mother)) unit.mother = mother;
        else if (const int e = findEntry(side, mother); e >= 0) s.items[std::size_t(e)].children.push_back(&unit);
    }
    for (TransportUnit* child : entry.children) {
        if (holdsUnit(caravan, child)) child->mother = &unit;
        else if (const int e = findEntry(side, child); e >= 0) s.items[std::size_t(e)].mother = &unit;
    }
}

// --- whole-table commands -----------------------------------------------------------------------

void TradeWindow::takeAll() {
    // A copy, because doMove erases from the offer during the loop. The moves are quiet, so goods
    // are repriced and the screen refreshed once at the end.
    const List::Objects offer = partners[1].array;
    for (const ListObject& o : offer) {
        const Item* stack = o.item();
        doMove(1, o, stack ? stack->_amount : 1, true);
    }
    recalculateItemPrices();
    update();
}

void TradeWindow::takeMoney() {
    for (const ListObject& o : partners[1].array)
        if (const Item* stack = o.item(); stack && stack->type == cashItem) {
            const ListObject cash = o;
            doMove(1, cash, stack->_amount);
            // The loop must not go on, as doMove may have erased from the list it runs over.
            return;
        }
}

void TradeWindow::clearAll(std::optional<int> side, bool quiet) {
    for (int s = 0; s < 2; ++s) {
        if (side && *side != s) continue;
        auto& items = partners[std::size_t(s)].items;
        while (!items.empty()) {
            const std::size_t before = items.size();
            const Item* stack = items.front().item.item();
            returnItem(s, 0, stack ? stack->_amount : 1, true);
            // returnItem can decline, for instance without GD; the unchanged count then ends a
            // loop that would otherwise run forever.
            if (items.size() == before) break;
        }
    }
    // Emptying one side leaves the other's goods priced on stocks that held the returned ones.
    if (side) recalculateItemPrices();
    if (!quiet) update();
}

void TradeWindow::pressClear() { clearAll(std::nullopt, false); }

// --- cards --------------------------------------------------------------------------------------

rt::ContainerPtr TradeWindow::makeCard(const ListObject& x, TradeEntry& entry) {
    auto card = std::make_shared<rt::Container>();
    card->scaleX = card->scaleY = cardScale;
    auto& g = card->graphics;
    g.lineStyle(8, 0xD8B57A, 0.8);
    g.beginFill(0x585450, 0.8);
    g.drawRoundRect(0, 0, cardUnits, cardUnits, 30, 30);
    g.endFill();
    if (const Item* stack = x.item()) card->addChild(stack->picture());
    else if (const TransportUnit* unit = x.transport()) card->addChild(unit->picture());
    else if (Character* person = x.person()) {
        // A view of the shared portrait: the portrait itself may be on another screen.
        auto portrait = std::dynamic_pointer_cast<rt::Bitmap>(person->getPortrait());
        card->addChild(std::make_shared<rt::Bitmap>(portrait ? portrait->bitmapData : nullptr, true));
    }
    if (x.item()) {
        // Left empty here; layTable writes the amount on each refresh.
        entry.amountText = std::make_shared<EngineText>("", 0xFFFFFF, 56, "right", 5, 180, 235, 70);
        card->addChild(entry.amountText);
    }
    card->buttonMode = true;
    card->mouseChildren = false;
    // A raw pointer, because a shared one inside the card's own listener would keep the card alive
    // in a circle.
    rt::Container* raw = card.get();
    card->addEventListener(rt::events::CLICK, [this, raw](rt::Event&) { clickBarterItem(raw); });
    return card;
}

void TradeWindow::dropCard(TradeEntry& entry) {
    if (!entry.pic) return;
    entry.pic->removeAllEventListeners();
    // The entry does not know its side, so both areas are asked to let the card go.
    for (TradeSide& s : partners)
        if (s.area) s.area->removeContent(entry.pic);
}

} // namespace q2
