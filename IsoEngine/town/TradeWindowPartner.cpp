/*
 * Points the window at a trade partner and works out what each side may offer. setPartner stores
 * the terms of the deal, fetches raw offers from playersOffer and partnersOffer, has filterOffer
 * cut them down to what may be traded, and builds the lists with makeList unless the present ones
 * are kept. The offers and switches are read from partner, shop, shopType and blockedFilters, so
 * those fields have to be set first. finishBarter comes back through setPartner after a deal to
 * refresh both sides.
 */
#include "IsoEngine/town/TradeWindow.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr int dealText = 1345;
constexpr double playersListHeight = 450, partnersListHeight = 390;
constexpr double leaderScale = 0.24, portraitCentre = -125;
// The fuel reserve counts stretches of 100 km, so 3 keeps back enough for 300 km.
constexpr double weekDays = 7, fuelReserve100Km = 3;

// People of these kinds are never traded, whatever the switches say.
const std::vector<std::string> peopleOffTrade = {"volunteers", "mercenaries", "prisoners", "other"};

bool allowsSlaves(const TradePartner& p) {
    return (p.town && p.town->allowsSlaves) || (p.caravan && p.caravan->slavers);
}

template <class T>
void append(List::Objects& into, const std::vector<std::shared_ptr<T>>& from) {
    into.insert(into.end(), from.begin(), from.end());
}

bool isLiquidsContainer(const Item& stack) {
    const GoodsType* goods = stack.itemData().goods;
    return goods && goods->liquidsContainer;
}

// The kcal a caravan carries, and the share above a week's need it can spare.
double foodSurplusShare(const Caravan& caravan, const CaravanConsProd& consProd) {
    double stored = 0;
    for (const auto& stack : caravan.Cargo) {
        const GoodsType* goods = stack ? stack->itemData().goods : nullptr;
        if (goods && goods->food && !std::isnan(goods->calories)) stored += stack->amount() * goods->calories;
    }
    if (!(stored > 0)) return 0;
    // With 10000 kcal stored and 1000 used a day, 3000 can be spared, a share of 0.3. A stock
    // below the week's need gives 0, and the test above keeps an empty store from being a divisor.
    return std::max(stored - weekDays * consProd.foodConsumption, 0.0) / stored;
}

} // namespace

// keepLists is for reopening on the same partner, as finishBarter does: the list objects survive,
// while the terms and offers are set again in either case.
void TradeWindow::setPartner(TradePartner partner_, rt::DisplayObjectPtr symbol, TownLocation* shop_,
                             std::optional<int> shopType_, bool free_, std::optional<std::vector<std::string>> blocked,
                             const std::string& name, std::optional<double> setLimit_, bool keepLists,
                             std::optional<std::string> dealButtonText) {
    if (!GD) return;
    mainCharPic->removeChildren();
    const Caravan* you = player().caravan.get();
    if (you && !you->People.empty() && you->People[0]) {
        auto holder = mainCharPic->make<rt::Container>();
        holder->scaleX = holder->scaleY = leaderScale;
        // A view of the leader's own portrait, which other screens may be showing.
        auto portrait = std::dynamic_pointer_cast<rt::Bitmap>(you->People[0]->getPortrait());
        auto view = std::make_shared<rt::Bitmap>(portrait ? portrait->bitmapData : nullptr, true);
        view->x = view->y = portraitCentre;
        holder->addChild(view);
    }
    tradeButtonText = rt::toUpper(dealButtonText ? *dealButtonText : Texts::fetch(dealText));
    if (closeDealButton->buttonText) closeDealButton->buttonText->setText(tradeButtonText);

    partner = std::move(partner_);
    shop = shop_;
    shopType = shopType_;
    // At a market realShop is null, which sends stock changes to the town itself, while shop still
    // supplies the name shown.
    realShop = shopType == marketShop ? nullptr : shop;
    free = free_;
    blockedFilters = blocked.value_or(std::vector<std::string>{});
    partnersName = name;
    setLimit = setLimit_;
    showMoneyParts(!free);

    if (!keepLists)
        for (TradeSide& side : partners) {
            // The old list has to leave the display before its pointer is dropped, or it would
            // stay on D beside the new one.
            if (side.list) {
                side.list->remove();
                side.list->removeFromParent();
            }
            side.list.reset();
        }

    // From here on the fields assigned above are read, so this cannot move ahead of them.
    const std::vector<std::string> switches = playersSwitches();
    // Both offers start with the owners' own stacks; filterOffer then swaps those for new ones
    // that hold just the amount on offer.
    partners[0].array = playersOffer();
    partners[1].array = partnersOffer();
    filterOffer(partners[0].array, false);
    filterOffer(partners[1].array, true);

    if (!keepLists) {
        // The switches are left out altogether here, not passed empty, as playersOffer yields at
        // most one stack for this shop.
        const bool meatOnly = shopType == humanMeatShop;
        partners[0].list =
            makeList(0, playersListHeight, meatOnly ? std::nullopt : std::optional(switches), blockedFilters);
        partners[1].list = makeList(1, partnersListHeight, std::nullopt, {});
    }

    takeAllButton->visible = clearButton->visible = true;
    currentPartnerSymbol->removeChildren();
    partnerSymbol = std::move(symbol);
    if (partnerSymbol) currentPartnerSymbol->addChild(partnerSymbol);
    if (shop) partnerName->setText(rt::toUpper(Texts::fetch(shop->name)));
    else if (partner.list) partnerName->setText(partnersName);
    else if (partner.town) partnerName->setText(rt::toUpper(partner.town->name()));
    else if (partner.caravan) partnerName->setText(rt::toUpper(partner.caravan->name));
    else partnerName->setText("");
    update();
}

std::vector<std::string> TradeWindow::playersSwitches() const {
    if (shopType == humanMeatShop) return {};
    std::vector<std::string> names = {"market",        "food",    "liquids", "liquidscontainers", "devices", "tools",
                                      "miscellaneous", "weapons", "ammo",    "attachments",       "armor",   "firstaid",
                                      "animals",       "carts",   "cars"};
    // A partner that is not a town gets this switch too; playersOffer still decides whether people
    // are listed.
    if (!partner.town || partner.town->allowsSlaves) names.emplace_back("slaves");
    for (const std::string& blocked : blockedFilters) {
        auto it = std::find(names.begin(), names.end(), blocked);
        if (it != names.end()) names.erase(it);
    }
    return names;
}

List::Objects TradeWindow::playersOffer() const {
    List::Objects offer;
    const Caravan* you = player().caravan.get();
    if (!you) return offer;
    if (shopType == humanMeatShop) {
        for (const auto& stack : you->Cargo)
            if (stack && stack->type == humanMeatItem) {
                offer.emplace_back(stack);
                break;
            }
        return offer;
    }
    append(offer, you->Cargo);
    append(offer, you->Transport);
    if (allowsSlaves(partner)) append(offer, you->People);
    return offer;
}

List::Objects TradeWindow::partnersOffer() const {
    List::Objects offer;
    if (partner.caravan) {
        append(offer, partner.caravan->Cargo);
        append(offer, partner.caravan->People);
    } else if (partner.town) {
        // The market sells from the town's stock, another shop from its own.
        append(offer, shop && shopType != marketShop ? shop->stock : partner.town->stock);
        if (shop) {
            append(offer, shop->transport);
            if (partner.town->allowsSlaves) append(offer, shop->slaves);
        }
    } else if (partner.list) {
        for (const PlayersStorageEntry& e : *partner.list) std::visit([&](const auto& p) { offer.emplace_back(p); }, e);
    }
    return offer;
}

// Rewrites offer in place. Reserves for the road are held back for a met caravan only: holder
// stays null for your own side and for towns and lists.
void TradeWindow::filterOffer(List::Objects& offer, bool partnersSide) const {
    const Caravan* holder = partnersSide ? partner.caravan.get() : nullptr;
    CaravanConsProd consProd;
    double foodShare = 1;
    if (holder) {
        consProd = holder->getConsumptionProduction();
        foodShare = foodSurplusShare(*holder, consProd);
    }
    List::Objects kept;
    for (const ListObject& o : offer) {
        if (Character* person = o.person()) {
            // The same rule serves both sides: people of other categories drop out of the offer.
            if (person->category == PersonCategory::slave) kept.push_back(o);
            continue;
        }
        if (o.transport()) {
            kept.push_back(o);
            continue;
        }
        const Item* stack = o.item();
        if (!stack) continue; // a null entry of a list
        const bool container = isLiquidsContainer(*stack);
        // Units in use are held back: 10 with 4 in use offer 6. With advancedTrading on, liquid
        // containers are offered in full.
        double offered = container && GD->advancedTrading ? stack->amount() : stack->amount() - stack->inUse;
        if (holder) {
            const GoodsType* goods = stack->itemData().goods;
            if (stack->category() != ItemCategory::goods || container) offered = 0;
            else {
                // A met caravan keeps what it needs for a week on the road.
                for (const ItemAmount& use : consProd.consumption)
                    if (use.item == stack->type) offered -= use.amount * weekDays;
                if (goods && goods->food) offered *= foodShare;
                // A fuelPer100Km of 12 holds back 36 units. If that takes the amount to zero or
                // below, the stack is left out by the test that follows.
                if (stack->type == ItemType::fuel) offered -= consProd.fuelPer100Km * fuelReserve100Km;
            }
        }
        // The new Item carries only the amount on offer, so the owner's real stack is neither
        // changed nor shared with the list.
        if (offered > 0) kept.emplace_back(std::make_shared<Item>(stack->type, offered));
    }
    offer = std::move(kept);
}

std::shared_ptr<List> TradeWindow::makeList(int side, double height, std::optional<std::vector<std::string>> switches,
                                            const std::vector<std::string>& blocked) {
    std::vector<std::string> off = peopleOffTrade;
    off.insert(off.end(), blocked.begin(), blocked.end());
    // The callbacks hold this, so the list must not call them once the window is gone.
    auto select = side == 0 ? List::Callback([this](const ListObject& x) { selectPlayerItem(x); })
                            : List::Callback([this](const ListObject& x) { selectPartnerItem(x); });
    auto list = std::make_shared<List>(List::Objects{}, height, true, std::move(switches), off, select, List::NaN,
                                       false, false, true);
    // The right-hand list is placed by its own listSize, so it has to be built before its position
    // can be set.
    list->x = side == 0 ? 10 : rt::stageWidth - 10 - list->listSize;
    list->y = side == 0 ? 10 : 45;
    D->addChild(list);
    return list;
}

} // namespace q2
