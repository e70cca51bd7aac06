/*
 * Checks whether the cards on the table may change hands and settles the deal. doBarter works out
 * load, balance and container room, then refuses, asks, or goes straight to finishBarter; an
 * approved question leads back into one of these two. finishBarter moves the money, records prices
 * and averages, reports banned goods, clears the table and reopens the window on the same partner.
 * Side 0 of partners holds what you give and side 1 what you get, and the sign of the balance
 * depends on that.
 */
#include "IsoEngine/town/TradeWindow.h"

#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr int overloadQuestion = 1349, cannotPayText = 1350, yourContainersText = 1351, partnerFullText = 1352;
constexpr int partnerContainersText = 1353, partnerCashQuestion = 1354;
constexpr double tolerance = 0.05; // kg a load may be over without a word

std::string money(double v) { return MathFunctions::NumberFormat(v, 2) + " €"; }
std::string tenths(double v) { return MathFunctions::NumberFormat(v, 1, true); }

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Upper-casing comes last, because the lower-case placeholders such as @money@ have to be found
// first.
std::string filled(int id, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string text = Texts::fetch(id);
    for (const auto& [placeholder, value] : values) text = Texts::replace(text, placeholder, value);
    return rt::toUpper(text);
}

// Cash is a stack only while it changes hands; the owner's money is the figure.
void cashIntoMoney(Caravan& c) {
    for (auto it = c.Cargo.begin(); it != c.Cargo.end(); ++it)
        if (*it && (*it)->type == TradeWindow::cashItem) {
            c.money += (*it)->_amount;
            c.Cargo.erase(it);
            return;
        }
}

} // namespace

std::vector<std::string> TradeWindow::liquidShortfalls(const Caravan& caravan) const {
    std::vector<std::string> names;
    for (const auto& stack : caravan.Cargo) {
        const GoodsType* goods = stack ? stack->itemData().goods : nullptr;
        if (goods && goods->liquid && caravan.maxLiquidAmount(stack->type) < 0) names.push_back(stack->name());
    }
    return names;
}

void TradeWindow::refuse(const std::string& text) {
    MessageDialogue->setText(text);
    MessageDialogue->visible = true;
}

// Returns at once; the deal goes on only from the stored callback, when the player approves.
void TradeWindow::ask(const std::string& text, std::function<void()> approve) {
    // Asked again from the box's own approval: the box stays and keeps the new answers.
    const bool again = ConfirmDialogue->visible;
    ConfirmDialogue->setText(text);
    ConfirmDialogue->onApprove = [this, approve = std::move(approve)] {
        // Cleared before approve() runs, since approve() may ask a second question, which sets the
        // flag again. Clearing it afterwards would undo that.
        ConfirmDialogue->dontRemoveFunctions = false;
        approve();
    };
    ConfirmDialogue->onCancel = [this] { ConfirmDialogue->dontRemoveFunctions = false; };
    ConfirmDialogue->dontClose = ConfirmDialogue->dontRemoveFunctions = again;
    ConfirmDialogue->visible = true;
}

// skipFirst is true when the overload question has been approved. The checks then run afresh, but
// that question is not put again.
void TradeWindow::doBarter(bool skipFirst) {
    Caravan* you = player().caravan.get();
    if (!GD || !you || (partners[0].items.empty() && partners[1].items.empty())) return;
    // G is the room left in your load, below zero when you are overloaded. B is what you owe:
    // goods worth 120 against your 100 give 20, and a negative B means the partner owes you.
    const double G = you->maxCargo() - you->totalCargo();
    const double B = totalPrice(1) - totalPrice(0);
    const double M = free ? 0 : partnersCash();
    const std::vector<std::string> yourLiquids = liquidShortfalls(*you);
    const std::vector<std::string> theirLiquids =
        partner.caravan ? liquidShortfalls(*partner.caravan) : std::vector<std::string>{};
    // Without partnersAvailableSpace there is no limit, and W stays 0.
    const double W = partnersAvailableSpace ? *partnersAvailableSpace - totalWeight(0) : 0;

    // Refusals come before questions, so the player is not asked to agree to a deal that would
    // then be turned down. Loads are compared with the tolerance: 0.03 kg over passes, 0.1 kg does
    // not.
    if (!free && B > 0 && B > you->money) refuse(filled(cannotPayText, {{"@money@", money(B - you->money)}}));
    else if (W < -tolerance) refuse(filled(partnerFullText, {{"@number@", tenths(-W)}}));
    else if (!yourLiquids.empty()) refuse(filled(yourContainersText, {{"@liquids@", joined(yourLiquids)}}));
    else if (!theirLiquids.empty()) refuse(filled(partnerContainersText, {{"@liquids@", joined(theirLiquids)}}));
    else if (G < -tolerance && !skipFirst)
        ask(filled(overloadQuestion, {{"@number@", tenths(-G)}}), [this] { doBarter(true); });
    else if (!free && B < 0 && -B > M)
        ask(filled(partnerCashQuestion,
                   {{"@money@", money(std::max(M, 0.0))}, {"@disadvantage@", money(-B - std::max(M, 0.0))}}),
            [this] { finishBarter(); });
    else {
        ConfirmDialogue->visible = false;
        ConfirmDialogue->dontClose = ConfirmDialogue->dontRemoveFunctions = false;
        finishBarter();
    }
}

// The table's entries feed the money, the averages and the weight of banned goods, so they are
// cleared only after all of that, and the offers are rebuilt last.
void TradeWindow::finishBarter() {
    Caravan* you = player().caravan.get();
    if (!GD || !you) return;
    if (GameData::soundFXOn && !free) rt::Sound::play("SFXCashRegister");

    if (!free) {
        double P = totalPrice(1) - totalPrice(0);
        // A negative P is money coming to you, held to what the partner can pay: a balance of -150
        // against 100 in cash becomes -100.
        if (P < 0) P = std::max(P, -std::max(partnersCash(), 0.0));
        if (shop && shopType != marketShop) {
            shop->money += P;
            // The town taxes the shop's takings and its outlays alike.
            if (partner.town) partner.town->money += std::fabs(P) * partner.town->tax;
        } else if (partner.town) {
            partner.town->money += P;
        } else if (partner.caravan) {
            partner.caravan->money += P;
        }
        you->money -= P;
    }

    if (partner.town) {
        for (int side = 0; side < 2; ++side)
            for (const TradeEntry& e : partners[std::size_t(side)].items) {
                const Item* onTable = e.item.item();
                if (!onTable || !(onTable->_amount > 0)) continue;
                const double u = e.price / onTable->_amount;
                if (shop) GD->addKnownPrice(onTable->type, *partner.town, *shop, u, side == 1);
                // Goods you gave away update the known price but not your average, which concerns
                // purchases.
                if (side == 0) continue;
                // A stack the caravan has already used up has no average left to keep.
                Item* own = you->findCargo(onTable->type);
                if (!own || !(own->_amount > 0)) continue;
                // A weighted average, in which own->_amount already counts the goods just bought.
                // With 30 held, 10 of them new at 8 and the rest at an average of 5, it is (20 * 5
                // + 10 * 8) / 30 = 6.
                if (std::isnan(own->averagePrice)) own->averagePrice = u;
                else
                    own->averagePrice =
                        ((own->_amount - onTable->_amount) * own->averagePrice + onTable->_amount * u) / own->_amount;
            }
    }

    for (const TradeEntry& e : partners[1].items)
        if (Character* person = e.item.person()) GD->enslaveAPerson(person);

    if (partner.town) {
        const std::vector<int>& banned = partner.town->bannedGoods();
        double S = 0;
        // Only goods handed to the town count, and by weight: 25 kg of banned goods pass on 12.5
        // as experience.
        for (const TradeEntry& e : partners[0].items)
            if (const Item* onTable = e.item.item();
                onTable && std::find(banned.begin(), banned.end(), onTable->type) != banned.end())
                S += e.weight;
        if (S > 0) {
            partner.town->illegalActions.push_back({2, S, you->smugglingSkill()});
            you->distributeExperience("smugglingSkill", "smugglingExperience", S / 2);
        }
    }

    for (TradeSide& s : partners) {
        for (TradeEntry& e : s.items) dropCard(e);
        s.items.clear();
    }
    cashIntoMoney(*you);
    if (partner.caravan) cashIntoMoney(*partner.caravan);

    // keepLists is true here, so the lists on screen stay and only their contents are worked out
    // anew.
    setPartner(partner, partnerSymbol, shop, shopType, free, blockedFilters, partnersName, setLimit, true,
               tradeButtonText);
}

} // namespace q2
