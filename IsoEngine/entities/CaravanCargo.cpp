/*
 * Keeps the cargo stacks and the liquid containers of a caravan in step, and works out what its
 * people, animals, vehicles and devices need, eat and produce. When a liquid's amount changes,
 * addCargo and reduceCargo alter the stack first and then call arrangeLiquidsContainers, which
 * measures the stack and claims or releases containers. The container map records where containers
 * stand, and moveLiquidsContainer also adjusts the stack's inUse when they start or stop holding a
 * liquid. Ration figures are read through getSettingsGroup, so linked categories share one group's
 * settings. The methods that report needs and production take nothing out of the cargo.
 */
#include "IsoEngine/entities/Caravan.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {
constexpr int medicineType = 63;
constexpr int humanMeatType = 174;

// May be null for an item type without goods data, so the helpers below test the pointer before
// reading through it.
const GoodsType* goodsOf(int itemType) { return Item::getDataFromType(itemType).goods; }
bool isLiquid(int itemType) {
    const GoodsType* g = goodsOf(itemType);
    return g && g->liquid;
}
bool isContainer(int itemType) {
    const GoodsType* g = goodsOf(itemType);
    return g && g->liquidsContainer;
}
// A missing, negative or NaN volume counts as 0, so it cannot lower or spoil the room that callers
// add up.
double volumeOf(int containerType) {
    const GoodsType* g = goodsOf(containerType);
    return g && g->volume > 0 ? g->volume : 0;
}
double weightOf(int containerType) {
    const GoodsType* g = goodsOf(containerType);
    return g && g->weight > 0 ? g->weight : 0;
}
bool isFreeKey(int key) { return key <= 0; } // set aside (-1) or empty (0)

// Used for a category that has no settings group, so that the ration formulas need no null check.
const GroupSettings defaultGroup;

} // namespace

// --- cargo ----------------------------------------------------------------------------------------

Item* Caravan::findCargo(int itemType) const {
    // The returned pointer is borrowed. It survives growth of the cargo vector, because the vector
    // holds shared pointers, but not the erasure of the stack when nothing else owns it.
    for (const auto& stack : Cargo)
        if (stack->type == itemType) return stack.get();
    return nullptr;
}

void Caravan::addCargo(int itemType, double amount, bool markInUse, bool ignoreLiquidCapacity) {
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // amounts.
    if (!(amount > 0)) return;
    Item* stack = findCargo(itemType);
    const GoodsType* goods = goodsOf(itemType);
    if (goods && goods->liquidsContainer) {
        // New containers of a type the player sets aside are set aside too.
        const auto aside = liquidsContainers.find(-1);
        const bool setAside = aside != liquidsContainers.end() &&
                              std::any_of(aside->second.begin(), aside->second.end(),
                                          [&](const LiquidsContainerEntry& e) { return e.type == itemType; });
        addLiquidsContainer(itemType, amount, setAside ? -1 : 0);
    }
    const bool liquid = goods && goods->liquid;
    // The room already allows for the stock on hand: with containers for 40 litres and 30 in
    // stock, adding 25 adds only 10. Without any room the result is zero or negative, and the next
    // test ends the call.
    if (liquid && !ignoreLiquidCapacity) amount = std::min(amount, maxLiquidAmount(itemType));
    if (!(amount > 0)) return;
    // The pointer found at the top is still good here, since registering containers touches only
    // the container map.
    if (!stack) {
        Cargo.push_back(std::make_shared<Item>(itemType, amount));
        stack = Cargo.back().get();
    } else {
        stack->_amount += amount;
    }
    if (markInUse) stack->inUse += amount;
    // Must follow the growth of the stack, because the arrangement compares the stack's amount
    // with the room to decide how many empty containers to claim.
    if (liquid) arrangeLiquidsContainers(itemType);
    // Devices go into use as soon as they arrive. The markInUse test keeps the same units from
    // being counted twice.
    if (goods && goods->device && !markInUse) stack->inUse += amount;
}

// Works on the first stack of the type that shows a positive amount. A request larger than the
// stack removes it whole, and the remainder of the request is dropped.
void Caravan::reduceCargo(int itemType, double amount, bool fromInUse) {
    if (!(amount > 0)) return;
    auto it =
        std::find_if(Cargo.begin(), Cargo.end(), [&](const auto& s) { return s->type == itemType && s->amount() > 0; });
    if (it == Cargo.end()) return;
    Item& stack = **it;
    stack._amount -= amount;
    if (fromInUse) stack.inUse -= amount;
    // Unless fromInUse is set, units not in use go first: with 10 held and 6 in use, taking 5
    // lowers inUse only to the 5 that remain, while fromInUse lowers it to 1.
    stack.inUse = std::max(std::min(stack.inUse, stack.amount()), 0.0);
    // A rest below 0.05 disappears with its stack. The reference is dead after the erase, so the
    // lines below use only the parameters.
    if (stack._amount < 0.05) Cargo.erase(it);
    if (isLiquid(itemType)) arrangeLiquidsContainers(itemType);
    if (isContainer(itemType)) reduceLiquidsContainers(itemType, amount);
}

// --- liquid containers ------------------------------------------------------------------------------

bool Caravan::addLiquidsContainer(int containerType, double count, int listKey) {
    // Changes the container map but not the cargo stack, so the caller has to keep the two in
    // agreement. A type already listed under the key grows its entry, which keeps one entry per
    // type in a list; moveLiquidsContainer looks up just the first match.
    if (!(count > 0)) return false;
    auto& list = liquidsContainers[listKey];
    for (auto& entry : list)
        if (entry.type == containerType) {
            entry.amount += count;
            return true;
        }
    list.push_back({containerType, count});
    return true;
}

void Caravan::reduceLiquidsContainers(int containerType, double count) {
    // The map's order visits the set-aside list, then the empty one, then the liquids.
    double left = count;
    // Containers that hold liquid are therefore taken last: removing 5 with 2 set aside, 1 empty
    // and 4 under a liquid takes 2, then 1, then 2.
    for (auto& [key, list] : liquidsContainers) {
        // The index advances only when the entry stays, since an erase slides the next entry into
        // the same place.
        for (std::size_t i = 0; i < list.size() && left > 0;) {
            LiquidsContainerEntry& entry = list[i];
            if (entry.type != containerType) {
                ++i;
                continue;
            }
            const double taken = std::min(entry.amount, left);
            left -= taken;
            entry.amount -= taken;
            // A set-aside entry stays so that containers bought later are set aside too.
            if (entry.amount <= 0 && key != -1) list.erase(list.begin() + std::ptrdiff_t(i));
            else ++i;
        }
        if (!(left > 0)) break;
    }
}

// Room left in the containers already assigned to this liquid, plus the vehicles' tanks for fuel.
// It is negative when the stock exceeds them: two 20 litre containers and 50 litres give -10,
// which is the amount arrangeLiquidsContainers has to find space for.
double Caravan::maxLiquidAmountBeforeDistribution(int liquidType) const {
    double room = 0;
    if (auto it = liquidsContainers.find(liquidType); it != liquidsContainers.end())
        for (const auto& e : it->second) room += volumeOf(e.type) * e.amount;
    if (liquidType == ItemType::fuel)
        for (const auto& unit : Transport)
            if (unit->category() == TransportCategory::vehicle && unit->fuelTank() > 0) room += unit->fuelTank();
    const Item* stack = findCargo(liquidType);
    return room - (stack ? stack->amount() : 0);
}

// Adds the empty containers, which any liquid may claim. Those set aside under key -1 are left
// out, because the arrangement never fills them.
double Caravan::maxLiquidAmount(int liquidType) const {
    double room = maxLiquidAmountBeforeDistribution(liquidType);
    if (auto it = liquidsContainers.find(0); it != liquidsContainers.end())
        for (const auto& e : it->second) room += volumeOf(e.type) * e.amount;
    return room;
}

// Does one of two jobs, chosen by the sign of the free room: a shortage claims containers from the
// empty list, and a surplus hands back those that are not needed. At exactly 0 nothing changes.
void Caravan::arrangeLiquidsContainers(int liquidType, bool spillExcess) {
    const double free = maxLiquidAmountBeforeDistribution(liquidType);
    double excess = -free;

    // The ratio field has two meanings: volume per weight while claiming containers, and plain
    // weight while releasing them.
    struct Candidate {
        int type;
        double count;
        double volume;
        double ratio;
    };
    auto best = [](std::vector<Candidate>& candidates, auto score) {
        std::size_t winner = 0;
        for (std::size_t i = 1; i < candidates.size(); ++i)
            if (score(candidates[i]) > score(candidates[winner])) winner = i;
        return winner;
    };
    auto takeOne = [](std::vector<Candidate>& candidates, std::size_t i) {
        if (--candidates[i].count <= 0) candidates.erase(candidates.begin() + std::ptrdiff_t(i));
    };

    if (free < 0) {
        auto empty = liquidsContainers.find(0);
        if (empty != liquidsContainers.end() && !empty->second.empty()) {
            // A copy is needed because moveLiquidsContainer changes the lists during the loop;
            // takeOne keeps the copy's counts in line with them.
            std::vector<Candidate> candidates;
            for (const auto& e : empty->second) {
                const double volume = volumeOf(e.type), weight = weightOf(e.type);
                // A container that weighs nothing holds the most for its weight of all.
                const double ratio = weight > 0 ? volume / weight : volume > 0 ? infinity : 0;
                candidates.push_back({e.type, e.amount, volume, ratio});
            }
            double need = -free;
            // With 30 litres missing, a 20 litre container of ratio 10 scores 1 - 10 = -9 and a 50
            // litre one of ratio 5 scores 0.5 - 20 = -19.5, so the smaller is claimed and 10
            // litres remain to be placed. Each pass uses up a candidate, so the loop ends even if
            // the need is not met.
            while (need > 0 && !candidates.empty()) {
                // The container nearest in size to what is missing, lighter ones ahead on a near tie.
                const std::size_t w =
                    best(candidates, [&](const Candidate& c) { return c.ratio / 10 - std::fabs(c.volume - need); });
                moveLiquidsContainer(candidates[w].type, 1, 0, liquidType);
                need -= candidates[w].volume;
                takeOne(candidates, w);
            }
            // The last container may hold more than was missing, which makes this negative, and
            // then nothing is spilled.
            excess = need;
        }
    }
    if (spillExcess && excess > 0) {
        // reduceCargo arranges this liquid again but with spilling off, so the nested call cannot
        // spill a second time.
        reduceCargo(liquidType, excess);
        return;
    }
    if (free > 0) {
        double room = free;
        std::vector<Candidate> candidates;
        if (auto it = liquidsContainers.find(liquidType); it != liquidsContainers.end())
            for (const auto& e : it->second) {
                const double volume = volumeOf(e.type);
                // Only a container whose full volume fits into the free room may go back;
                // releasing a larger one would leave liquid without a place.
                if (volume <= room) candidates.push_back({e.type, e.amount, volume, weightOf(e.type)});
            }
        // With 25 litres free, a 20 litre container of weight 2 scores 10 - 25 = -15 and a 10
        // litre one of weight 2 scores 20 - 75 = -55. The larger goes back, 5 litres stay free,
        // the other no longer fits and the loop returns.
        for (;;) {
            std::erase_if(candidates, [&](const Candidate& c) { return c.volume > room; });
            if (candidates.empty()) return;
            // Containers heavy for their volume go back first, those that fill the room best ahead.
            const std::size_t w =
                best(candidates, [&](const Candidate& c) { return c.ratio / c.volume * 100 - (room - c.volume) * 5; });
            moveLiquidsContainer(candidates[w].type, 1, liquidType, 0);
            room -= candidates[w].volume;
            takeOne(candidates, w);
        }
    }
}

void Caravan::distributeLiquidsContainers(bool spillExcess) {
    // Collected first: spilling may take a stack out of the cargo while the liquids are walked.
    std::vector<int> liquids;
    for (const auto& stack : Cargo)
        if (isLiquid(stack->type) && std::find(liquids.begin(), liquids.end(), stack->type) == liquids.end())
            liquids.push_back(stack->type);
    // Liquids are served in the order of their first stacks in the cargo, so an earlier one has
    // first pick of the empty containers.
    for (int liquid : liquids) arrangeLiquidsContainers(liquid, spillExcess);
}

// Moves at most what the source entry holds and does nothing if the source list or type is absent.
void Caravan::moveLiquidsContainer(int containerType, double count, int fromKey, int toKey) {
    auto from = liquidsContainers.find(fromKey);
    if (from == liquidsContainers.end()) return;
    auto& list = from->second;
    const auto entry = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.type == containerType; });
    if (entry == list.end()) return;
    const std::size_t index = std::size_t(entry - list.begin());
    const double n = std::min(entry->amount, count);
    if (n > 0) {
        // Adding never moves this entry: it only grows an entry or appends behind it.
        addLiquidsContainer(containerType, n, toKey);
        list[index].amount -= n;
    }
    // A set-aside entry that sales emptied goes too, so new containers of its type are no
    // longer set aside.
    if (list[index].amount <= 0) list.erase(list.begin() + std::ptrdiff_t(index));
    if (!(n > 0)) return;

    // inUse follows only moves across the line between free and filled. Taking 3 from the empty
    // list to a liquid adds 3 and the way back subtracts 3, while a move between the set-aside and
    // empty lists leaves it alone.
    double change = 0;
    if (isFreeKey(fromKey) && toKey > 0) change = n;
    else if (fromKey > 0 && isFreeKey(toKey)) change = -n;
    if (change != 0)
        for (const auto& stack : Cargo)
            if (stack->type == containerType) stack->inUse = std::max(stack->inUse + change, 0.0);
}

// --- supplies and load ----------------------------------------------------------------------------

namespace {

double shownAmount(const Caravan& c, int itemType) {
    const Item* stack = c.findCargo(itemType);
    return stack ? stack->amount() : 0;
}

} // namespace

// In static mode the answer is the cached figure, so a change in cargo shows only after the cache
// is refreshed. Fuel, by contrast, is read live in both modes.
double Caravan::water() const { return staticMode ? staticModeWater : shownAmount(*this, ItemType::water); }

double Caravan::forage() const { return staticMode ? staticModeForage : shownAmount(*this, ItemType::forage); }

double Caravan::meds() const { return staticMode ? staticModeMeds : shownAmount(*this, medicineType); }

double Caravan::fuel() const { return shownAmount(*this, ItemType::fuel); }

double Caravan::food() const {
    if (staticMode) return staticModeFood;
    double kcal = 0;
    for (const auto& stack : Cargo) {
        if (stack->category() != ItemCategory::goods) continue;
        const GoodsType* g = Item::Goods[stack->subCategory()];
        // Human meat counts for a cannibal caravan even if its goods data does not mark it as
        // food.
        if (g && (g->food || (cannibal && stack->type == humanMeatType)) && g->calories > 0)
            kcal += stack->amount() * g->calories;
    }
    return kcal;
}

double Caravan::totalCargo() const {
    // The player's caravan is weighed live even in static mode, unlike its capacity in maxCargo,
    // which comes from the cache for every type.
    if (staticMode && type != 0) return staticModeTotalCargo;
    double kg = 0;
    for (const auto& stack : Cargo) kg += stack->totalWeight();
    return kg;
}

// The weight of passengers is subtracted from the unit that carries them, and a unit that itself
// rides adds no capacity.
double Caravan::maxCargo() const {
    if (staticMode) return staticModeMaxCargo;
    double kg = 0;
    // Riders, prisoners and people just travelling along carry nothing.
    for (const auto& person : People)
        if (!person->passengerIn && person->category < PersonCategory::leavingVolunteer &&
            person->category != PersonCategory::prisoner)
            kg += person->capacity();
    // Carts count through the animal that draws them.
    for (const auto& unit : Transport)
        if (unit->category() != TransportCategory::cart && !unit->passengerIn)
            kg += unit->capacityWithCart() - unit->passengersWeight();
    return kg;
}

// --- ration groups and daily needs ----------------------------------------------------------------

const GroupSettings* Caravan::group(int number) const {
    // Index 0 is unused, so it is refused along with numbers past the end; callers get null
    // instead of a bad reference.
    if (number < 1 || number >= int(groupSettings.size())) return nullptr;
    return &groupSettings[std::size_t(number)];
}

int Caravan::getSettingsGroup(int category) const {
    int g = category;
    // The menu keeps the links free of cycles; a damaged save may not, so the walk is bounded.
    for (std::size_t steps = 0; steps < groupSettings.size(); ++steps) {
        // Follows links to the group whose settings really apply: if 3 copies 5 and 5 stands
        // alone, 3 yields 5. A link to a group that does not exist is ignored, and the group
        // holding it is the answer.
        const GroupSettings* s = group(g);
        if (!s || !s->sameAsAnother || !group(s->anotherGroup)) return g;
        g = s->anotherGroup;
    }
    return g;
}

namespace {

const GroupSettings& settingsOf(const GroupSettings* s) { return s ? *s : defaultGroup; }

// No list at all selects everybody, whereas an empty list selects nobody.
bool selected(const std::optional<std::vector<int>>& categories, int category) {
    return !categories || std::find(categories->begin(), categories->end(), category) != categories->end();
}

// Two lookups: the wound level picks the group's medicine setting, and that setting picks the
// dose. An index out of range at either step gives 0.
double dosage(const GroupSettings& s, int wounded) {
    if (wounded < 0 || wounded > 4) return 0;
    const int level = s.medicineUse[std::size_t(wounded)];
    if (level < 0 || level >= int(GameData::medsDosage.size())) return 0;
    return GameData::medsDosage[std::size_t(level)];
}

enum Need { foodNeed, waterNeed, medicineNeed };

} // namespace

std::vector<std::shared_ptr<Character>> Caravan::getPeopleByGroup(int category) const {
    return getPeopleByGroup(std::vector<int>{category});
}

std::vector<std::shared_ptr<Character>> Caravan::getPeopleByGroup(const std::vector<int>& categories) const {
    std::vector<std::shared_ptr<Character>> out;
    // Matches each person's own category, not the group whose settings the category borrows.
    for (const auto& person : People)
        if (selected(categories, person->category)) out.push_back(person);
    return out;
}

double Caravan::selectedTotal(const std::optional<std::vector<int>>& categories, int which) const {
    double total = 0;
    for (const auto& person : People) {
        if (!selected(categories, person->category)) continue;
        // The settings are resolved for each person, so a total over mixed categories applies the
        // right rations to each: 2000 kcal at a ration of 50 adds 1000.
        const GroupSettings& s = settingsOf(group(getSettingsGroup(person->category)));
        switch (which) {
        case foodNeed: total += person->GDA() * s.foodRations / 100; break;
        case waterNeed: total += person->waterConsumption() * s.waterRations / 100; break;
        default: total += dosage(s, person->wounded()); break;
        }
    }
    return total;
}

double Caravan::totalFoodConsumption() const { return selectedTotal(std::nullopt, foodNeed); }
double Caravan::totalFoodConsumption(int category) const { return selectedTotal(std::vector<int>{category}, foodNeed); }
double Caravan::totalFoodConsumption(const std::vector<int>& categories) const {
    return selectedTotal(categories, foodNeed);
}
double Caravan::totalWaterConsumption() const { return selectedTotal(std::nullopt, waterNeed); }
double Caravan::totalWaterConsumption(int category) const {
    return selectedTotal(std::vector<int>{category}, waterNeed);
}
double Caravan::totalWaterConsumption(const std::vector<int>& categories) const {
    return selectedTotal(categories, waterNeed);
}
double Caravan::totalMedicineConsumption() const { return selectedTotal(std::nullopt, medicineNeed); }
double Caravan::totalMedicineConsumption(int category) const {
    return selectedTotal(std::vector<int>{category}, medicineNeed);
}
double Caravan::totalMedicineConsumption(const std::vector<int>& categories) const {
    return selectedTotal(categories, medicineNeed);
}

std::vector<FoodstuffPortion> Caravan::getConsumedFoodstuffs(std::nullptr_t, double timeFraction) const {
    // Walks the categories that have a settings group, starting at 1 because index 0 is unused.
    std::vector<int> every;
    for (int c = 1; c < int(groupSettings.size()); ++c) every.push_back(c);
    return foodstuffs(every, nullptr, timeFraction);
}

std::vector<FoodstuffPortion> Caravan::getConsumedFoodstuffs(const Character& person, double timeFraction) const {
    return foodstuffs({person.category}, &person, timeFraction);
}

std::vector<FoodstuffPortion> Caravan::getConsumedFoodstuffs(int category, double timeFraction) const {
    return foodstuffs({category}, nullptr, timeFraction);
}

// Turns calorie needs into amounts of food in three stages: split each category's need over its
// chosen foods, cap every food at its stock, then spread what is missing over foods with some
// left. A given person replaces the need of the whole category, while the category still selects
// the settings.
std::vector<FoodstuffPortion> Caravan::foodstuffs(const std::vector<int>& categories, const Character* person,
                                                  double timeFraction) const {
    struct Entry {
        int row;
        int itemType;
        double amount; // shown amount of the stack
        double calories; // per unit
        double need; // kcal
        double units = 0;
        bool exhausted = false;
    };
    std::vector<Entry> entries;

    for (int c : categories) {
        const GroupSettings& s = settingsOf(group(getSettingsGroup(c)));
        double need = 0;
        if (person) {
            need = person->GDA() * s.foodRations / 100;
        } else {
            for (const auto& p : getPeopleByGroup(c)) need += p->GDA();
            need *= s.foodRations / 100;
        }
        struct Candidate {
            int row;
            int itemType;
            double share;
            double amount;
            double calories;
        };
        std::vector<Candidate> candidates;
        double shares = 0;
        for (const auto& [row, share] : s.foodstuffs) {
            // Foods with no share, no stack or no calories are skipped before the shares are
            // summed, so the remaining foods cover the whole need between them.
            if (!(share > 0)) continue;
            const auto stack = std::find_if(Cargo.begin(), Cargo.end(), [&row = row](const auto& st) {
                return st->category() == ItemCategory::goods && st->subCategory() == row;
            });
            if (stack == Cargo.end()) continue;
            const GoodsType* g = Item::Goods[row];
            // A food without calories cannot meet a calorie need; it would only swallow a share.
            if (!g || !(g->calories > 0)) continue;
            candidates.push_back({row, (*stack)->type, double(share), (*stack)->amount(), g->calories});
            shares += share;
        }
        for (const Candidate& cand : candidates) {
            // A need of 3000 with shares 2 and 1 becomes 2000 and 1000. With no candidates the
            // loop body does not run, so the division never meets a zero sum.
            double kcal = cand.share * (need / shares);
            if (!std::isnan(timeFraction)) kcal *= timeFraction;
            // Categories eating the same food are merged into one entry, so its stock is compared
            // with their joint need and not counted once for each.
            auto known =
                std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.row == cand.row; });
            if (known != entries.end()) known->need += kcal;
            else entries.push_back({cand.row, cand.itemType, cand.amount, cand.calories, kcal});
        }
    }

    double totalNeed = 0, stock = 0;
    for (Entry& e : entries) {
        e.units = e.need / e.calories;
        totalNeed += e.need;
        stock += e.calories * e.amount;
    }
    std::vector<FoodstuffPortion> result;
    // If the listed foods cannot exceed the need, all of them are eaten up and no sharing is
    // needed. This also returns an empty result when no food qualified.
    if (totalNeed >= stock) {
        for (const Entry& e : entries) result.push_back({e.row, e.amount, e.itemType});
        return result;
    }

    // Pass the shortages of foods that run out on to the others, evenly, each up to its stock.
    double shortfall = 0;
    int open = 0;
    for (Entry& e : entries) {
        // A food needing 1000 kcal with 500 in stock is capped at its stock and puts 500 into the
        // shortfall.
        if (e.units > e.amount) {
            shortfall += e.need - e.amount * e.calories;
            e.units = e.amount;
            e.exhausted = true;
        } else {
            ++open;
        }
    }
    // The open foods hold more than the shortfall; only rounding can use them up first.
    while (shortfall > 0.000001 && open > 0) {
        // The step is the even share, cut to the smallest stock left. With 600 short and two foods
        // having 100 and 2000 to spare, both take 100, the first closes, and the next pass gives
        // the remaining 400 to the second.
        double step = shortfall / open;
        for (const Entry& e : entries)
            if (!e.exhausted) step = std::min(step, e.amount * e.calories - e.need);
        // Rounding could make the spare stock slightly negative, and a negative step would raise
        // the shortfall again.
        step = std::max(step, 0.0);
        for (Entry& e : entries) {
            if (e.exhausted) continue;
            e.need += step;
            e.units += step / e.calories;
            shortfall -= step;
            if (e.amount * e.calories <= e.need) {
                e.exhausted = true;
                --open;
            }
        }
    }
    for (const Entry& e : entries) {
        // Indivisible foods are rounded to whole pieces, halves upward, so 2.5 becomes 3 and 0.4
        // becomes 0. The calories delivered may then differ a little from the need.
        const double units = Item(e.itemType).divisible() ? e.units : std::floor(e.units + 0.5);
        result.push_back({e.row, units, e.itemType});
    }
    return result;
}

CaravanConsProd Caravan::getConsumptionProduction(bool electricityOnly) const {
    CaravanConsProd out;

    std::vector<const Item*> running;
    for (const auto& stack : Cargo) {
        if (!(stack->inUse > 0)) continue;
        const auto& inputs = stack->consumption();
        if (inputs.empty() && stack->production().empty() && !(stack->electricityProduction() > 0) &&
            !(stack->electricityConsumption() > 0))
            continue;
        // A device runs if some amount of each input is on hand, however small; the quantity is
        // not compared with the need. A device without inputs passes.
        const bool supplied = std::all_of(inputs.begin(), inputs.end(), [&](const ItemAmount& in) {
            return std::any_of(Cargo.begin(), Cargo.end(),
                               [&](const auto& s) { return s->type == in.item && s->amount() > 0; });
        });
        if (!supplied) continue;
        running.push_back(stack.get());
        // Summed before the overload test drops anything, so the result still shows the full
        // demand, and a caller can see the overload by comparing the two totals.
        out.electricityProduction += stack->electricityProduction() * stack->inUse;
        out.electricityConsumption += stack->electricityConsumption() * stack->inUse;
    }
    if (electricityOnly) return out;

    // An overload stops every consumer at once.
    if (out.electricityConsumption > out.electricityProduction)
        std::erase_if(running, [](const Item* s) { return s->electricityConsumption() > 0; });
    for (const Item* stack : running) {
        for (const ItemAmount& p : stack->production())
            GameData::addItemToArray(out.production, {p.item, p.amount * stack->inUse});
        for (const ItemAmount& c : stack->consumption())
            GameData::addItemToArray(out.consumption, {c.item, c.amount * stack->inUse});
    }

    // Compares addresses without reading through the pointer, so a mother outside this caravan is
    // never consulted.
    auto inTransport = [&](const TransportUnit* unit) {
        return std::any_of(Transport.begin(), Transport.end(), [&](const auto& u) { return u.get() == unit; });
    };
    for (const auto& unit : Transport) {
        const int milkItem = unit->row().milk.item;
        for (const ItemAmount& need : unit->consumption()) {
            double a = need.amount;
            // A suckling drinks its mother's milk straight from her.
            if (milkItem > 0 && need.item == milkItem && !milk && unit->mother && inTransport(unit->mother)) {
                // With milking off, a suckling that needs 4 and has a mother giving 3 takes just 1
                // from the stores. With milking on, the mother's milk is listed as production and
                // the full need as consumption.
                for (const ItemAmount& p : unit->mother->production())
                    if (p.item == milkItem) a -= p.amount;
                a = std::max(a, 0.0);
            }
            if (!(a > 0)) continue;
            const GoodsType* g = goodsOf(need.item);
            if (g && g->food && g->calories > 0) out.foodConsumption += g->calories * a;
            GameData::addItemToArray(out.consumption, {need.item, a});
        }
        // When milking is off, the milk is left out here, which matches its direct use by the
        // suckling above.
        for (const ItemAmount& p : unit->production())
            if (milk || p.item != milkItem) GameData::addItemToArray(out.production, p);
        // A vehicle that is itself being carried burns no fuel.
        if (unit->category() == TransportCategory::vehicle && !unit->passengerIn && unit->fuelConsumption() > 0)
            out.fuelPer100Km += unit->fuelConsumption();
    }

    double waterNeed = 0;
    for (const auto& person : People) {
        const GroupSettings& s = settingsOf(group(getSettingsGroup(person->category)));
        // Repeats the formulas of selectedTotal, so a change to the rations has to be made in
        // both. What people eat enters only the calorie total; getConsumedFoodstuffs tells which
        // foods it is drawn from.
        out.foodConsumption += person->GDA() * s.foodRations / 100;
        waterNeed += person->waterConsumption() * s.waterRations / 100;
    }
    // Water and medicine are always listed, at 0 too.
    GameData::addItemToArray(out.consumption, {ItemType::water, waterNeed});
    GameData::addItemToArray(out.consumption, {medicineType, totalMedicineConsumption()});

    // Runs last because it needs the finished production list, with the output of both devices and
    // animals in it.
    for (const ItemAmount& p : out.production) {
        const GoodsType* g = goodsOf(p.item);
        if (!g || !g->food) continue;
        if (g->calories > 0) out.foodProduction += p.amount * g->calories;
        if (g->waterPercentage > 0 && g->weight > 0) out.waterInFood += p.amount * g->waterPercentage * g->weight;
    }
    return out;
}

} // namespace q2
