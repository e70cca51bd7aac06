#include <algorithm>
#include <cmath>
#include <numbers>

#include "Data/Qavrelin2MainStory.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/ConsProdResult.h"
#include "IsoEngine/economy/EconomyItem.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/economy/TownTrade.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {

double r() { return rt::Random::real(); }
double roundHalfUp(double x) { return std::floor(x + 0.5); }

// Every daily rate is taken for the cycle's share of a day.
constexpr double cycleDays = GameData::townCycleLength / 1440.0;
// Thirty days of history points.
constexpr auto keptHistory = std::size_t(30 / cycleDays);

// The story's turns that a town's own cycle sets off.
constexpr int assassinationTown = 17;
constexpr int assassinationDialogue = 15;
constexpr int assassinationEvent = 9;
constexpr int negotiationsTown = 20;
constexpr int afterNegotiationsEvent = 16;
constexpr double negotiationsGrace = 259200; // three days

// The town that keeps its stock of item 205 whether anyone there wants it or not.
constexpr int hoardingTown = 18;
constexpr int hoardedItem = 205;

constexpr int caughtSmugglingDialogue = 19;
constexpr int smugglerReputation = 8;

bool listed(const std::vector<ItemAmount>& list, int itemType) {
    return std::any_of(list.begin(), list.end(), [&](const ItemAmount& e) { return e.item == itemType; });
}

Item* firstStack(const std::vector<std::shared_ptr<Item>>& stock, int itemType) {
    for (const auto& stack : stock)
        if (stack && stack->type == itemType) return stack.get();
    return nullptr;
}

// A food on offer to the inhabitants, and how far its price per kcal is from the ideal.
struct FoodOffer {
    std::shared_ptr<Item> stack;
    double calories; // per unit
    double water; // litres per unit
    double deviation;
};

// The share of a chunk a food takes per pass: a full chunk nearest the ideal price, a tenth
// at ten times as far.
double shareOfChunk(double deviation) {
    if (std::isnan(deviation)) return 0.1;
    return 1 / std::clamp(deviation, 0.01, 10.0);
}

// The solver's lists hold each item once, so into an empty list they go as they are.
void addSolverList(std::vector<ItemAmount>& list, const std::vector<ItemAmount>& solved) {
    if (list.empty()) list.assign(solved.begin(), solved.end());
    else GameData::addArrayToArray(list, solved);
}

} // namespace

void Town::runCycle() {
    money += population * 2;
    runStoryChecks();
    openHistoryPoint();
    TownConsProd consProd = runIndustries();
    drinkWater(feedPopulation(consProd));
    dressPopulation();
    supplyHouseholds(consProd);
    runPlayersIndustries();
    runShops();
    measureGrossProduct();
    updatePopulation();
    updateEmployment();
    updatePeopleForHire();
    sellUnwantedStock(consProd);
    expandIndustries(consProd);
    closeCycle();
    detectSmuggling();
}

void Town::runStoryChecks() {
    if (!GD->storyMode || !GD->Story) return;
    const Qavrelin2MainStory& story = *GD->Story;
    if (type == assassinationTown && story.fafnirStartsKukulAssassination && !story.kukulIsDead &&
        GD->Time >= story.kukulAssassinationTime) {
        GD->openMapDialogue(assassinationDialogue);
        GD->storyInterface.executeMajorEvent(assassinationEvent);
    } else if (type == negotiationsTown && story.negotiationsOver && !story.loisLeft && !story.lintuStartedAttack &&
               GD->Time - story.negotiationEndTime > negotiationsGrace) {
        GD->storyInterface.executeMajorEvent(afterNegotiationsEvent);
    }
}

// The point is dated when the cycle fell due, which may be some frames back, or whole cycles
// back when several ran at once.
void Town::openHistoryPoint() {
    const int length = GameData::townCycleLength;
    const int due = std::max(cycleCounter / length, 1);
    const int over = cycleCounter % length;
    const double time = GD->Time - 60.0 * ((due - 1) * length + over);
    if (historicalData.size() < keptHistory) {
        GameData::newHistoricalPoint(*this, time);
        return;
    }
    // The oldest point goes at the cycle's close and nothing in the cycle reads it: it becomes
    // the new one, its lists emptied but their room kept.
    HistoryPoint point;
    point.time = time;
    HistoryPoint& oldest = historicalData.back();
    for (auto list : {&HistoryPoint::production, &HistoryPoint::consumption, &HistoryPoint::playersProduction,
                      &HistoryPoint::playersConsumption}) {
        point.*list = std::move(oldest.*list);
        (point.*list).clear();
    }
    std::move_backward(historicalData.begin(), historicalData.end() - 1, historicalData.end());
    historicalData.front() = std::move(point);
}

// Only whole units reach the market; the fractions wait for the next cycle.
TownConsProd Town::runIndustries() {
    std::size_t n = 0;
    for (const auto& industry : industries)
        if (industry) {
            if (n == producers_.size()) producers_.emplace_back();
            producers_[n++].assign(*industry);
        }
    producers_.resize(n);
    ConsProdResult made = GameData::calculateConsumptionProduction(producers_, stock, cycleDays);
    HistoryPoint& point = historicalData.front();
    addSolverList(point.production, made.production);
    addSolverList(point.consumption, made.consumption);
    for (const auto& input : made.consumption) removeFromStock(input.item, input.amount);

    GameData::addArrayToArray(made.production, incompleteProduction);
    incompleteProduction.clear();
    for (const auto& output : made.production) {
        const double whole = std::floor(output.amount);
        if (output.amount > whole) GameData::addItemToArray(incompleteProduction, {output.item, output.amount - whole});
        if (whole < 1) continue;
        if (output.item == EconomyItem::cash) money += whole;
        else addToStock(output.item, whole);
    }
    return {std::move(made.production), std::move(made.consumption)};
}

// The foods nearest the ideal price per kcal go first, dearer ones counting five times as
// far off as cheaper ones. Returns the water still to drink after the water in the food.
double Town::feedPopulation(TownConsProd& consProd) {
    double water = totalWaterConsumption() * cycleDays;
    GameData::addItemToArray(consProd.consumption, {EconomyItem::water, water});

    // Kept from one cycle to the next for their room; emptied before they are left.
    thread_local std::vector<FoodOffer> offers;
    thread_local std::vector<int> seen;
    offers.clear();
    seen.clear();
    for (const auto& stack : stock) {
        if (!stack) continue;
        // The market takes from the first stack of a type, so a second one waits its turn.
        const bool first = std::find(seen.begin(), seen.end(), stack->type) == seen.end();
        if (first) seen.push_back(stack->type);
        if (!(stack->_amount > 0) || !first) continue;
        const CatalogueRow& row = Item::rowOf(stack->type);
        if (!row.goods || !row.goods->food || !(row.goods->calories > 0)) continue;
        const double perKcal = GD->calculatePrice(*this, stack->type, 1, true) / row.goods->calories;
        double deviation = perKcal - perfectFoodPrice();
        if (deviation > 0) deviation *= 5;
        // The water share is of the food's weight: a ten-gram egg holds grams of water, not litres.
        const double wet = row.goods->waterPercentage * row.goods->weight;
        offers.push_back({stack, row.goods->calories, wet > 0 ? wet : 0, std::abs(deviation)});
    }
    if (offers.empty()) return water;
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& offer : offers)
        if (std::isfinite(offer.deviation)) nearest = std::min(nearest, offer.deviation);
    if (!std::isfinite(nearest)) nearest = 0;
    for (auto& offer : offers) offer.deviation /= std::max(nearest, 0.00001);

    double kcal = totalFoodConsumption() * cycleDays;
    const double chunk = kcal / double(offers.size());
    HistoryPoint& point = historicalData.front();
    while (!offers.empty() && kcal > 0) {
        for (std::size_t i = 0; i < offers.size() && kcal > 0;) {
            FoodOffer& offer = offers[i];
            const double wanted =
                offers.size() == 1 ? kcal : std::min(chunk * shareOfChunk(offer.deviation) * (0.5 + r()), kcal);
            const double units = std::min(wanted / offer.calories, offer.stack->_amount);
            // Taking all that was wanted leaves exactly that much less to eat, with no rounding crumb.
            kcal -= units == wanted / offer.calories ? wanted : units * offer.calories;
            removeFromStock(offer.stack->type, units);
            GameData::addItemToArray(point.consumption, {offer.stack->type, units});
            water -= units * offer.water;
            // The market drops a stack this low, so the food is gone from the offer too.
            if (offer.stack->_amount < 0.05) offers.erase(offers.begin() + std::ptrdiff_t(i));
            else ++i;
        }
    }
    offers.clear();
    return water;
}

// Water is recorded as drunk whatever the market held.
void Town::drinkWater(double water) {
    const double drunk = water > 0 ? water : 0;
    if (drunk > 0) removeFromStock(EconomyItem::water, drunk);
    GameData::addItemToArray(historicalData.front().consumption, {EconomyItem::water, drunk});
}

void Town::dressPopulation() {
    for (const auto& category : GameData::itemCategories)
        if (category != "food") TownTrade::distributeGoodsCategory(category, *this);
}

// The balance keeps what the households asked for; the history what they could get.
void Town::supplyHouseholds(TownConsProd& consProd) {
    const std::vector<ItemAmount> asked = generatePopulationConsumption(cycleDays);
    GameData::addArrayToArray(consProd.consumption, asked);
    HistoryPoint& point = historicalData.front();
    for (ItemAmount entry : asked) {
        const Item* stack = firstStack(stock, entry.item);
        if (!stack) continue;
        entry.amount = std::min(entry.amount, stack->_amount);
        if (!(entry.amount > 0)) continue;
        removeFromStock(entry.item, entry.amount);
        GameData::addItemToArray(point.consumption, entry);
    }
}

// Euro per day at global prices; the mean per head over the last seven days sets the wealth.
void Town::measureGrossProduct() {
    HistoryPoint& point = historicalData.front();
    point.population = population;
    double value = 0;
    for (const auto* list : {&point.production, &point.playersProduction})
        for (const auto& entry : *list)
            if (const double v = GD->globalItemPrice(entry.item) * entry.amount; std::isfinite(v)) value += v;
    point.GDP = value / cycleDays;

    const std::size_t n = std::min(std::size_t(7 / cycleDays), historicalData.size());
    double perHead = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const HistoryPoint& p = historicalData[i];
        if (p.population > 0 && std::isfinite(p.GDP)) perHead += p.GDP / p.population;
    }
    GDPperCapita = perHead / double(n);
}

// Now and then the market sells off, at its own asking price, goods nobody in the town makes,
// uses or wears.
void Town::sellUnwantedStock(const TownConsProd& consProd) {
    if (!(r() < 0.1)) return;
    const auto wanted = [&](const Item& stack) {
        const CatalogueRow& row = Item::rowOf(stack.type);
        for (const auto& category : GameData::itemCategories)
            if (row.categoryFlag(category) && categoryConsumption(category) > 0) return true;
        if (listed(consProd.production, stack.type) || listed(consProd.consumption, stack.type)) return true;
        return type == hoardingTown && stack.type == hoardedItem;
    };
    std::vector<Item*> unwanted;
    for (const auto& stack : stock)
        if (stack && !wanted(*stack)) unwanted.push_back(stack.get());
    if (unwanted.empty()) return;

    const int picks = int(roundHalfUp(cycleDays * 5));
    for (int i = 0; i < picks && !unwanted.empty(); ++i) {
        const auto at = std::size_t(MathFunctions::random(0, double(unwanted.size()) - 1));
        Item& stack = *unwanted[at];
        const double amount = std::max(roundHalfUp(stack._amount * r()), 1.0);
        money += GD->calculatePrice(*this, stack.type, amount, true);
        stack._amount -= amount;
        if (stack._amount <= 0) unwanted.erase(unwanted.begin() + std::ptrdiff_t(at));
    }
    std::erase_if(stock, [](const auto& stack) { return stack && stack->_amount <= 0; });
}

void Town::closeCycle() {
    if (historicalData.size() > keptHistory) historicalData.resize(keptHistory);
    cycleCounter -= GameData::townCycleLength;
    if (!(money >= 0)) money = 0;
    if (!(unemployed >= 0)) unemployed = 0;
    if (unemployed > population) unemployed = population;
}

double Town::smugglingDetectionChance(const IllegalAction& offence) {
    // Without a skill to weigh the goods against there are no odds at all.
    if (!(offence.smugglingSkill > 0) || !(offence.amount > 0)) return 0;
    // The odds top out at a load equal to the skill: past that the curve would fall again, to
    // nothing at twice the skill, and the largest loads would never be caught.
    const double load = std::min(offence.amount / offence.smugglingSkill, 1.0);
    const double chance = (1 - std::cos(std::numbers::pi * load)) / 100;
    return offence.action == 2 ? chance * 1.5 : chance;
}

// Once one offence is found out, the police close every file they test after it.
void Town::detectSmuggling() {
    bool caught = false;
    for (std::size_t i = 0; i < illegalActions.size();) {
        const IllegalAction offence = illegalActions[i];
        if (r() < smugglingDetectionChance(offence)) {
            caught = true;
            if (faction() > 0) GD->affectFactionRelations(-roundHalfUp(std::sqrt(offence.amount) * 2), faction(), 0);
            GD->affectSpecificReputation(smugglerReputation, roundHalfUp(std::sqrt(offence.amount)));
            GD->openMapDialogue(caughtSmugglingDialogue, name());
        }
        if (caught || r() < 0.1) illegalActions.erase(illegalActions.begin() + std::ptrdiff_t(i));
        else ++i;
    }
}

} // namespace q2
