/*
 * Moves a town's people and jobs along by one cycle: population, the unemployed, the pool of
 * people for hire and the workers of its industries. The steps share population, unemployed,
 * industries and money, so each sees what the one before it left; unemployed both sizes the hiring
 * pool and decides whether an industry that employs townspeople may grow. expandIndustries turns
 * production and consumption into balances, scores the industries against them, adds one worker to
 * the best and hands the cost on as income elsewhere.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/Categories.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/EconomyItem.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {

double r() { return rt::Random::real(); }

constexpr double cycleDays = GameData::townCycleLength / 1440.0;

// The town where people for hire come with sword practice.
constexpr int swordsTown = 52;

// A rate's fraction becomes one more whole with its own odds.
int wholeByChance(double x) {
    // For x = 2.3 the result is 3 when r() falls below 0.3 and 2 otherwise, so small rates still
    // add up over many cycles.
    const double whole = std::floor(x);
    return int(r() < x - whole ? whole + 1 : whole);
}

bool employsTownspeople(const Industry& industry) { return !industry.row().replaceEmployeesBySize; }

std::size_t randomIndex(std::size_t size) { return std::size_t(MathFunctions::random(0, double(size) - 1)); }

bool isFood(std::size_t category) { return GameData::itemCategories[category] == "food"; }

} // namespace

// What one unit of an item weighs in a category balance: kcal for food, one piece otherwise.
const Town::ExpansionBalances::Kind& Town::ExpansionBalances::kindOf(int itemType) const {
    auto [it, fresh] = kinds.try_emplace(itemType);
    if (!fresh) return it->second;
    const CatalogueRow& row = Item::rowOf(itemType);
    for (std::size_t i = 0; i < GameData::itemCategories.size(); ++i)
        if (row.categoryFlag(GameData::itemCategories[i])) it->second.categories.push_back(i);
    if (row.goods) it->second.calories = row.goods->calories;
    return it->second;
}

CharacterSettings Town::personForHire(double salaryFactor) const {
    CharacterSettings s;
    s.category = PersonCategory::mercenary;
    if (type == swordsTown) s.experience["swordsExperience"] = MathFunctions::random(1000, 10000);
    if (!std::isnan(preset_.salaryCoefficient))
        s.salaryCoefficient = preset_.salaryCoefficient * (0.6 + r() * 0.8) * salaryFactor;
    if (!std::isnan(preset_.maxAttributes)) s.levelModifier = 0.8 + r() * (preset_.maxAttributes - 0.8);
    if (!std::isnan(preset_.maxExperience)) s.experienceModifier = 0.8 + r() * (preset_.maxExperience - 0.8);
    const int factions = int(Presets::tables().FactionRelations.size());
    // About 7 in 10 share the town's faction; the rest, and everyone in a town whose faction is
    // NaN, draw from 1 up and may land on the town's own again.
    if (!std::isnan(faction()) && r() < 0.7) s.faction = int(faction());
    else s.faction = int(MathFunctions::random(1, std::max(factions - 1, 1)));
    return s;
}

// Within the wealth factor's range only a town at 2 or more ever grows, and none shrinks.
void Town::updatePopulation() {
    if (constantPopulation()) return;
    const double wf = wealthFactor();
    if (wf > 0.8) {
        // Only whole trials run, so 2.7 gives two and 0.9 none; a wealth factor above 10 brings no
        // more.
        const double trials = std::min(wf, 10.0) * cycleDays;
        for (int i = 1; i <= trials; ++i)
            if (r() < 0.001) population += 1;
    } else if (wf < 0.8) {
        // Poorer towns get more trials: a factor of 0.3 gives 2 * cycleDays, a factor of 0 gives 5
        // * cycleDays. The 0.1 keeps the divisor above zero.
        const double trials = 1 / std::max(wf + 0.2, 0.1) * cycleDays;
        for (int i = 1; i <= trials; ++i)
            if (population > 1 && r() < 0.001) population -= 1;
    }
}

double Town::employedTownspeople() const {
    double employed = 0;
    for (const auto* list : {&industries, &playersIndustries})
        for (const auto& industry : *list)
            if (industry && employsTownspeople(*industry)) employed += industry->employees;
    return employed;
}

// The unemployed drift toward the share that can work; a town with more jobs than hands
// loses a job, and the worker does not come back as unemployed.
void Town::updateEmployment() {
    const double possible = population * GameData::workersPercentage;
    const double employed = employedTownspeople();
    double u = unemployed;
    if (employed + u < possible) {
        const double x = r();
        // A wider gap makes the step likelier: a gap of 4 needs x above 0.5, a gap of 100 only
        // above 0.1, and a gap of 1 or less never passes.
        if (x * x > 1 / (possible - (employed + u))) u += 1;
    }
    if (employed + u > possible && u > 0) {
        const double x = r();
        if (x * x > 1 / (employed + u - possible)) u -= 1;
    }
    if (r() < 0.05) u += 1;
    if (r() < 0.05) u -= 1;
    // With a population of 100 and 98 employed, 5 unemployed are cut to 2.
    if (u + employed > population) u = population - employed;
    unemployed = u;

    if (!(employed > population * 0.9) || u > 0 || preset_.stableEmployment) return;
    std::vector<std::size_t> staffed;
    for (std::size_t i = 0; i < industries.size(); ++i)
        if (industries[i] && industries[i]->employees > 0) staffed.push_back(i);
    if (staffed.empty()) return;
    const std::size_t at = staffed[randomIndex(staffed.size())];
    // An industry that loses its last worker is closed.
    if (--industries[at]->employees <= 0) industries.erase(industries.begin() + std::ptrdiff_t(at));
}

// The pool for hire follows half the unemployed; the town's own obligatory people stay.
void Town::updatePeopleForHire() {
    if (preset_.noPeopleToHire) return;
    const double suits = unemployed / 2;

    int leaving = wholeByChance(suits * 0.1 * r() * cycleDays);
    if (leaving > 0) {
        std::vector<std::size_t> free;
        for (std::size_t i = 0; i < people.size(); ++i)
            if (people[i] && !people[i]->dontRemoveFromTown) free.push_back(i);
        leaving = std::min(leaving, int(free.size()));
        // The entries of free are positions in people as it stands now, so leavers are marked
        // first and removed together below.
        std::vector<bool> gone(people.size(), false);
        for (int i = 0; i < leaving; ++i) {
            const std::size_t at = randomIndex(free.size());
            gone[free[at]] = true;
            free.erase(free.begin() + std::ptrdiff_t(at));
        }
        std::size_t i = 0;
        // The predicate is given no position, so i counts along; capturing it by reference keeps a
        // single count even if the algorithm copies the lambda.
        std::erase_if(people, [&](const auto&) { return gone[i++]; });
    }

    // people is counted after the leavers have gone, and a pool at or above suits draws nobody.
    const int arriving = wholeByChance(r() * std::max(suits - double(people.size()), 0.0) * 0.5 * cycleDays);
    // Newcomers ask for what the town's wealth pays now.
    const double salaryFactor = std::max(wealthFactor(), 0.5) * (GD->difficulty == 1 ? 0.7 : 1);
    for (int i = 0; i < arriving; ++i)
        people.insert(people.begin(), std::make_shared<Character>(personForHire(salaryFactor)));
}

Town::ExpansionBalances Town::expansionBalances(const TownConsProd& consProd) const {
    ExpansionBalances b;
    b.categories.assign(GameData::itemCategories.size(), 0);
    const auto add = [&](const std::vector<ItemAmount>& list, double sign) {
        for (const auto& entry : list) {
            const ExpansionBalances::Kind& c = b.kindOf(entry.item);
            // An item counts in each of its categories: 10 pieces of a food at 200 kcal move the
            // food balance by 2000 and another category by 10.
            for (const std::size_t k : c.categories)
                b.categories[k] += sign * entry.amount * (isFood(k) ? c.calories : 1);
            if (!c.categories.empty()) continue;
            auto it =
                std::find_if(b.items.begin(), b.items.end(), [&](const ItemAmount& e) { return e.item == entry.item; });
            if (it != b.items.end()) it->amount += sign * entry.amount;
            else b.items.push_back({entry.item, sign * entry.amount});
        }
    };
    add(consProd.production, 1);
    add(consProd.consumption, -1);
    for (std::size_t k = 0; k < b.categories.size(); ++k)
        b.categories[k] -= categoryConsumption(GameData::itemCategories[k]) * cycleDays;
    return b;
}

// Plentiful inputs and scarce outputs score high, outputs weighing ten times as much: an input
// balance of 50 and an output balance of -20 give 5 + 20 = 25.
double Town::expansionScore(const Industry& industry, const ExpansionBalances& b) {
    // A category's balance in units of this item: kcal become pieces of a food.
    const auto balanceOf = [&](int itemType) {
        const ExpansionBalances::Kind& c = b.kindOf(itemType);
        double sum = 0;
        for (const std::size_t k : c.categories) {
            if (!isFood(k)) sum += b.categories[k];
            else if (c.calories > 0) sum += b.categories[k] / c.calories;
        }
        if (!c.categories.empty()) return sum;
        for (const auto& e : b.items)
            if (e.item == itemType) return e.amount * (itemType == EconomyItem::water ? 2 : 1);
        return 0.0;
    };
    double score = 0;
    for (const auto& input : industry.consumption()) score += balanceOf(input.item) * 0.1;
    for (const auto& output : industry.production()) score -= balanceOf(output.item);
    return score;
}

// The works whose inputs are in surplus and whose goods are short take one more worker; the
// town pays for it, and the money goes out to its shops and to the towns of the world.
void Town::expandIndustries(const TownConsProd& consProd) {
    const double perHead = std::isfinite(GDPperCapita) ? GDPperCapita : 0;
    // The dearest industry sets the sum the town must exceed, whichever one is chosen later.
    double moneyComp = 0;
    for (const auto& industry : industries)
        if (industry) moneyComp = std::max(moneyComp, industry->pricePerUnit() * 0.5 + perHead);
    if (industries.empty() || preset_.stableEmployment || !(money > moneyComp)) return;

    const bool hands = unemployed >= 1 && unemployed > population * 0.05;
    const ExpansionBalances balances = expansionBalances(consProd);
    // With more than five times perHead the town accepts even a negative score; otherwise the best
    // has to be above 0.
    const double threshold = money > perHead * 5 ? -std::numeric_limits<double>::infinity() : 0;
    Industry* chosen = nullptr;
    double best = threshold;
    for (const auto& industry : industries) {
        if (!industry || !(hands || !employsTownspeople(*industry))) continue;
        const double score = expansionScore(*industry, balances);
        // Equal scores leave the earlier industry chosen.
        if (score > best) {
            chosen = industry.get();
            best = score;
        }
    }
    if (!chosen) return;

    chosen->employees += 1;
    const double cost = chosen->pricePerUnit() * 0.5;
    money -= cost;
    spreadExpansionCost(cost);
    if (employsTownspeople(*chosen)) unemployed -= 1;
}

void Town::spreadExpansionCost(double cost) {
    std::vector<double*> shops;
    for (std::size_t j = 0; j < locations.size() && j < preset_.locations.size(); ++j) {
        const TownLocationPreset& p = preset_.locations[j];
        // Sub-category 1 is left out: runShops treats it as the market place, whose till is the
        // town's own money.
        if (p.category == 1 && p.subCategory >= 2 && p.subCategory <= 4) shops.push_back(&locations[j].money);
    }
    std::vector<double*> towns;
    for (const auto& town : GD->Towns)
        if (town && !town->preset().storyOnly) towns.push_back(&town->money);
    while (cost > 0) {
        // A remainder under 10 goes out whole, which ends the loop; random shares alone would only
        // keep shrinking it.
        const double piece = cost < 10 ? cost : cost * r();
        const std::vector<double*>& options = r() < 0.8 ? shops : towns;
        if (!options.empty()) *options[randomIndex(options.size())] += piece;
        // The piece comes off even when the drawn list was empty; otherwise the loop could not end
        // with no receivers at all.
        cost -= piece;
    }
}

} // namespace q2
