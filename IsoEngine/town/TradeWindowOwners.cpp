/*
 * Looks up, takes from and adds to an owner's holdings, whether that is a caravan, a town or a
 * plain list, tried in that order. Goods are handled by type and amount, transport and people as
 * whole objects. For a town the window's own shop and realShop decide which stock is meant, so
 * setPartner must have set them. Moving a thing takes reduceFromPartner on one owner and
 * addToPartner on the other; money is not touched here.
 */
#include "IsoEngine/town/TradeWindow.h"

#include <algorithm>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"

namespace q2 {

namespace {

// Matches by address, so an equal but distinct object stays; finding none changes nothing.
template <class T>
void eraseOne(std::vector<std::shared_ptr<T>>& list, const T* object) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == object; });
    if (it != list.end()) list.erase(it);
}

// The stack stays owned by the list, and the first one of the type is the one that counts.
Item* firstStack(std::vector<PlayersStorageEntry>& list, int itemType) {
    for (PlayersStorageEntry& e : list)
        if (auto* stack = std::get_if<std::shared_ptr<Item>>(&e); stack && *stack && (*stack)->type == itemType)
            return stack->get();
    return nullptr;
}

// Gives a shared copy, so the object stays alive while it is being taken out of its owner's list.
// The result is null if x holds another kind.
template <class T>
std::shared_ptr<T> held(const ListObject& x) {
    auto* p = std::get_if<std::shared_ptr<T>>(&x.value);
    return p ? *p : nullptr;
}

} // namespace

Item* TradeWindow::ownerStack(const TradePartner& owner, int itemType) const {
    auto inStock = [&](const std::vector<std::shared_ptr<Item>>& stock) -> Item* {
        for (const auto& s : stock)
            if (s && s->type == itemType) return s.get();
        return nullptr;
    };
    if (owner.caravan) return owner.caravan->findCargo(itemType);
    // realShop is null at a market, and the town's general stock is used instead.
    if (owner.town) return inStock(realShop ? realShop->stock : owner.town->stock);
    if (owner.list) return firstStack(*owner.list, itemType);
    return nullptr;
}

// amount matters for goods only; transport and people go whole. keepLinks and fromInUse are passed
// on to a caravan and have no effect for other owners.
void TradeWindow::reduceFromPartner(const TradePartner& owner, const ListObject& x, double amount, bool keepLinks,
                                    bool fromInUse) {
    if (const Item* goods = x.item()) {
        if (owner.caravan) owner.caravan->reduceCargo(goods->type, amount, fromInUse);
        else if (owner.town) {
            if (realShop) owner.town->removeFromStock(goods->type, amount, realShop->stock);
            else owner.town->removeFromStock(goods->type, amount);
        } else if (owner.list) {
            auto& list = *owner.list;
            for (auto it = list.begin(); it != list.end(); ++it) {
                auto* stack = std::get_if<std::shared_ptr<Item>>(&*it);
                if (!stack || !*stack || (*stack)->type != goods->type) continue;
                (*stack)->_amount -= amount;
                // An emptied stack leaves the list: 5 less 5 erases it. The break must follow, as
                // erase() invalidates the iterator.
                if ((*stack)->_amount <= 0) list.erase(it);
                break;
            }
        }
    } else if (auto unit = held<TransportUnit>(x)) {
        if (owner.caravan) owner.caravan->removeTransport(unit, keepLinks);
        else if (owner.town && shop) eraseOne(shop->transport, unit.get());
        else if (owner.list)
            std::erase_if(*owner.list, [&](const PlayersStorageEntry& e) {
                auto* u = std::get_if<std::shared_ptr<TransportUnit>>(&e);
                return u && *u == unit;
            });
    } else if (auto person = held<Character>(x)) {
        if (owner.caravan) owner.caravan->removePerson(person.get(), false);
        else if (owner.town && shop) eraseOne(shop->slaves, person.get());
    }
}

void TradeWindow::addToPartner(const TradePartner& owner, const ListObject& x, double amount) {
    if (const Item* goods = x.item()) {
        // A liquid is not cut to the room in the containers: the lamps tell of the lack.
        if (owner.caravan) owner.caravan->addCargo(goods->type, amount, false, true);
        else if (owner.town) {
            if (realShop) owner.town->addToStock(goods->type, amount, realShop->stock);
            else owner.town->addToStock(goods->type, amount);
        } else if (owner.list) {
            // Adds to a stack already there if it can, so that a type is not spread over several
            // entries.
            if (Item* stack = firstStack(*owner.list, goods->type)) stack->_amount += amount;
            else owner.list->emplace_back(std::make_shared<Item>(goods->type, amount));
        }
    } else if (auto unit = held<TransportUnit>(x)) {
        if (owner.caravan) owner.caravan->addTransport(unit);
        else if (owner.town && shop) shop->transport.push_back(unit);
        else if (owner.list) owner.list->emplace_back(unit);
    } else if (auto person = held<Character>(x)) {
        if (owner.caravan) owner.caravan->addPerson(person);
        else if (owner.town && shop) shop->slaves.push_back(person);
    }
}

} // namespace q2
