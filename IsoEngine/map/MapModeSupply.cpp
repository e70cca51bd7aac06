/*
 * Runs the upkeep of a caravan: its cycle clock, battery charging, cargo devices, foraging,
 * hunting, egg finds and the dumping of excess load. caravanPass is the way in; it moves the clock
 * on, calls supplyCycle when a cycle is full and ends with overweightDumping for caravans other
 * than the player's. The supply steps change stock through takeCargo and giveCargo, which book
 * what really changed into the front history point, so supplyCycle opens that point first. The
 * finds are tied together by the zone devastation kept on the caravan: each find raises it and
 * makes the next one poorer, and travelling lowers it again.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Data/Categories.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {
constexpr int unchargedBattery = 218;
constexpr int chargedBattery = 219;
// A caravan with this specialPurpose gets the full supply, people and transport passes that
// otherwise only the player's caravan gets.
constexpr int questCaravan = 20;
constexpr double cycle = GameData::caravanCycleLength;
// The part of a day that one cycle covers, used to scale daily rates; a cycle of 360 minutes would
// give 0.25.
constexpr double dayShare = cycle / 1440;
constexpr double fullCharge = 1440; // minutes
// Ends the dumping even when the passes cannot bring the load down, for example once the throwable
// stacks are empty.
constexpr int maxThrowPasses = 101;

// Null for an item type that has no goods data, so callers test the result before reading it.
const GoodsType* goodsOf(int itemType) { return Item::getDataFromType(itemType).goods; }

double unitWeight(int itemType) { return Item(itemType, 1).weightPerUnit(); }

// Divides the find budgets while moving; a standing caravan or a crawl counts as 1 km/h.
double movingDivider(const Caravan& caravan) {
    if (!caravan.moving) return 1;
    const double v = caravan.speed();
    return v > 1 ? v : 1;
}

// A zone at or below 1 devastation divides by 1, so a value that overshot 0 does no harm.
double devastationDivider(double d) { return d > 1 ? d : 1; }

// A skill that is not a positive number gathers nothing rather than a NaN or a negative find.
double usableSkill(double s) { return std::isfinite(s) && s > 0 ? s : 0; }

// Picks a row by its share: s is a draw from 0 to 1, reduced by each row passed over. With shares
// 0.5, 0.3 and 0.2, a draw of 0.6 skips the first row, leaves 0.1 and takes the second. Shares
// that add up to less than the draw fall to the last row, and an empty table gives 0.
int pickRow(const std::vector<ItemAmount>& rows, double s) {
    for (const ItemAmount& row : rows) {
        if (s < row.amount) return row.item;
        s -= row.amount;
    }
    return rows.empty() ? 0 : rows.back().item;
}

bool isQuestCaravan(const Caravan& caravan) { return caravan.specialPurpose == questCaravan; }

// chargingBatteries holds the minutes charged so far, one entry for each uncharged battery in the
// cargo. An entry that reaches a full day leaves the list, and the same number of batteries
// changes type in the cargo.
void chargeBatteries(Caravan& caravan) {
    // Bounded so a damaged save's stock cannot size a list without end.
    const double uncharged = std::min(MapMode::cargoStock(caravan, unchargedBattery), 1e5);
    const std::size_t count = uncharged >= 1 ? std::size_t(std::floor(uncharged)) : 0;
    // New batteries join at the end with 0 minutes. When stock has gone, entries drop off the end,
    // where charging has got least far, so the progress at the front is kept.
    caravan.chargingBatteries.resize(count, 0);
    double capacity = 0;
    for (int charger : GameData::chargers) {
        const GoodsType* g = goodsOf(charger);
        if (g && g->batteryCharge > 0 && caravan.devicesWorking(charger) > 0) capacity += g->batteryCharge;
    }
    std::vector<double>& list = caravan.chargingBatteries;
    // The front of the list charges first: with a capacity of 2 and five batteries, the first two
    // gain a cycle and the other three keep their minutes.
    for (std::size_t i = 0; i < list.size() && double(i) < capacity; ++i) list[i] += cycle;
    const auto charged = std::erase_if(list, [](double m) { return m >= fullCharge; });
    // The history sees an uncharged battery used up and a charged one made, so each type's
    // balance holds on its own.
    const double taken = MapMode::takeCargo(caravan, unchargedBattery, double(charged));
    MapMode::giveCargo(caravan, chargedBattery, taken);
}

// Adds up what the stacks in the cargo use and make in one cycle. The result is worked out
// completely before any stock changes, because taking and giving alter the same cargo the
// calculation reads.
void runDevices(Caravan& caravan) {
    std::vector<Producer> producers;
    for (const auto& stack : caravan.Cargo) {
        if (!stack) continue;
        Producer p = Producer::of(*stack);
        if (p.consumption.empty() && p.production.empty() && p.electricityConsumption <= 0 &&
            p.electricityProduction <= 0)
            continue;
        producers.push_back(std::move(p));
    }
    if (producers.empty()) return;
    // The rates are per day, so dayShare cuts them to one cycle.
    const ConsProdResult r = GameData::calculateConsumptionProduction(producers, caravan.Cargo, dayShare);
    for (const ItemAmount& used : r.consumption) MapMode::takeCargo(caravan, used.item, used.amount);
    for (const ItemAmount& made : r.production) MapMode::giveCargo(caravan, made.item, made.amount);
}

// The budget sets how many finds to expect. At skill 10, a devastation of 4 and 5 km/h, a whole
// day would give 10 * 0.5 / 4 / 5 = 0.25.
void collectForage(Caravan& caravan, double s) {
    double budget = s * cycle * 0.5 / 1440 / devastationDivider(caravan.zoneForageDevastation);
    budget /= movingDivider(caravan);
    const int finds = MathFunctions::ProbabilityRandom(budget);
    for (int i = 0; i < finds; ++i) {
        // The devastation is read again for each find, so a second find in the same cycle is
        // already poorer than the first.
        const double yield =
            s * dayShare * 0.1 / devastationDivider(caravan.zoneForageDevastation) * rt::Random::real();
        MapMode::giveCargo(caravan, ItemType::forage, yield);
        caravan.zoneForageDevastation += yield;
    }
}

// Works like collectForage but with at most 5 catches a cycle, a random kind of game for each and
// a square root that flattens the yield at high skill.
void huntGame(Caravan& caravan, double h) {
    double budget = h * cycle * 0.5 / 1440 / devastationDivider(caravan.zonePreyDevastation);
    budget /= movingDivider(caravan);
    const int catches = std::min(MathFunctions::ProbabilityRandom(budget), 5);
    for (int i = 0; i < catches; ++i) {
        const int item = pickRow(GameData::huntingItems, rt::Random::real());
        double yield =
            std::pow(0.05 * h * dayShare / devastationDivider(caravan.zonePreyDevastation) * rt::Random::real(), 0.5);
        // A catalogue weight of 0 or less sets no carrying limit instead of dividing by it.
        if (const double w = unitWeight(item); w > 0) yield = std::min(yield, 3 / w * dayShare);
        // A second draw after the carrying limit, so that catches which hit the limit still differ
        // in size.
        yield *= rt::Random::real();
        MapMode::giveCargo(caravan, item, yield);
        caravan.zonePreyDevastation += yield / 2;
    }
}

// The budget multiplies both skills, so a caravan with no hunting or no collecting skill finds no
// eggs.
void findEggs(Caravan& caravan, double h, double s) {
    double budget = 0.0005 * h * s * dayShare / devastationDivider(caravan.zonePreyDevastation);
    budget /= movingDivider(caravan);
    const int finds = std::min(MathFunctions::ProbabilityRandom(budget), 2);
    for (int i = 0; i < finds; ++i) {
        const int item = pickRow(GameData::huntingEggs, rt::Random::real());
        const double raw = std::pow(
            0.1 * h + s * 0.1 * dayShare / devastationDivider(caravan.zonePreyDevastation) * rt::Random::real(), 0.3);
        // Eggs come whole: the added 0.5 rounds to the nearest number, so 0.4 gives none and 1.6
        // gives two. A find rounded to none leaves the zone untouched.
        const double yield = std::floor(std::min(raw, 6 * dayShare) * rt::Random::real() + 0.5);
        if (!(yield > 0)) continue;
        MapMode::giveCargo(caravan, item, yield);
        caravan.zonePreyDevastation += yield;
    }
}

// Only travel brings fresh ground; a standing caravan keeps the devastation it has caused. A day
// on the move takes 0.01 off each value.
void recoverZone(Caravan& caravan) {
    if (!caravan.moving) return;
    if (caravan.zoneForageDevastation > 0) caravan.zoneForageDevastation -= 0.01 * dayShare;
    if (caravan.zonePreyDevastation > 0) caravan.zonePreyDevastation -= 0.01 * dayShare;
}

// --- overweight dumping -----------------------------------------------------------------------

struct ThrowEntry {
    // Shared, so the stack outlives its removal from the cargo while the list is still in use.
    std::shared_ptr<Item> stack;
    double weight = 0; // per unit
    double pricePerKG = 0;
    // Units beyond the reserve; negative when the stack is short of its reserve, which moves it
    // towards the end of the list.
    double canThrow = 0;
    double throwScore = 0;
    double calories = 0; // per unit; food only
    double pricePerCalorie = 0;
};

double fuelNeedOfDevices(const Caravan& caravan) {
    double rate = 0;
    for (const auto& stack : caravan.Cargo)
        if (stack)
            for (const ItemAmount& row : stack->consumption())
                if (row.item == ItemType::fuel) rate += row.amount;
    return rate;
}

double forageNeedOfAnimals(const Caravan& caravan) {
    double rate = 0;
    for (const auto& unit : caravan.Transport)
        if (unit && unit->category() == TransportCategory::animal) rate += unit->forageConsumption();
    return rate;
}

bool hasCar(const Caravan& caravan) {
    return std::any_of(caravan.Transport.begin(), caravan.Transport.end(),
                       [](const auto& u) { return u && u->category() == TransportCategory::vehicle; });
}

// Food beyond a day's needs may go, the cheapest calories first; short of food, every food
// stack gets a negative share by its price.
void foodShares(const Caravan& caravan, std::vector<ThrowEntry*>& food, double calories) {
    const double surplus = calories - caravan.totalFoodConsumption();
    if (surplus > 0) {
        std::stable_sort(food.begin(), food.end(), [](const ThrowEntry* a, const ThrowEntry* b) {
            return a->pricePerCalorie < b->pricePerCalorie;
        });
        double left = surplus;
        for (ThrowEntry* e : food) {
            // With 1000 calories to spare, 3 units of 200 go entirely and leave 400; the next food
            // at 500 a unit may then give 0.8 units.
            const double covered = std::min(left, e->stack->amount() * e->calories);
            e->canThrow = covered > 0 ? covered / e->calories : 0;
            left -= std::max(covered, 0.0);
        }
        return;
    }
    // No average food price known: no share either way.
    const double average = GameData::foodAveragePrice;
    // Dearer food gets the lower share and so tends to be kept longer: 500 calories short at twice
    // the average price gives -1 * 2 = -2.
    for (ThrowEntry* e : food) e->canThrow = average > 0 ? surplus / 500 * e->pricePerCalorie / average : 0;
}

std::vector<ThrowEntry> throwList(const Caravan& caravan, const GameData& game) {
    std::vector<ThrowEntry> list;
    list.reserve(caravan.Cargo.size());
    const bool car = hasCar(caravan);
    double foodCalories = 0;
    for (const auto& stack : caravan.Cargo) {
        if (!stack) continue;
        ThrowEntry e{stack, stack->weightPerUnit()};
        // Weightless stacks ease no load; dividing by their weight would only make NaN.
        if (!(e.weight > 0)) continue;
        double price = game.globalItemPrice(stack->type);
        if (!std::isfinite(price)) price = 0; // a missing global price counts 0
        e.pricePerKG = price / e.weight;
        const double amount = stack->amount();
        const GoodsType* g = goodsOf(stack->type);
        if (stack->type == ItemType::water) e.canThrow = amount - caravan.totalWaterConsumption() * 10;
        else if (g && g->food && g->calories > 0) { // a food without calories is "anything else"
            e.calories = g->calories;
            e.pricePerCalorie = price / g->calories;
            foodCalories += amount * g->calories;
        } else if (g && g->liquidsContainer) e.canThrow = amount - stack->inUse;
        else if (stack->type == ItemType::forage) e.canThrow = amount - 10 * forageNeedOfAnimals(caravan);
        else if (stack->type == ItemType::fuel) e.canThrow = car ? 0 : amount - 10 * fuelNeedOfDevices(caravan);
        else e.canThrow = amount - stack->inUse;
        list.push_back(std::move(e));
    }
    // These pointers hold only while the list neither grows nor is reordered, so they are taken
    // after the last push_back and used before the sort below.
    std::vector<ThrowEntry*> food;
    for (ThrowEntry& e : list)
        if (e.calories > 0) food.push_back(&e);
    foodShares(caravan, food, foodCalories);
    for (ThrowEntry& e : list) {
        // Spare weight counts for throwing, price against it: 10 spare units of weight 2 at a
        // price of 300 per weight score 20 - 3 = 17.
        e.throwScore = e.canThrow * e.weight - e.pricePerKG / 100;
        if (e.stack->category() == ItemCategory::ammo && e.stack->inUse > 0) e.throwScore -= 100;
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const ThrowEntry& a, const ThrowEntry& b) { return a.throwScore > b.throwScore; });
    return list;
}

bool isEquipment(int category) { return category >= ItemCategory::weapon && category <= ItemCategory::armor; }

// One unit of every stack at least, reserves too, so a pass always lightens the load.
double throwOne(Caravan& caravan, ThrowEntry& e, double overweight, bool& redistribute) {
    Item& stack = *e.stack;
    const double amount = stack.amount();
    if (!(amount > 0)) return 0;
    // Stops at the weight still to be lost, so a large spare stack is not thrown away whole for a
    // small overload.
    double n = std::min({std::max(e.canThrow, 1.0), amount, overweight / e.weight});
    // Rounding up may lose more than needed: an overload of 5 at weight 2 asks for 2.5 units, so 3
    // go and the overload ends at -1.
    if (!stack.divisible()) n = std::min(std::ceil(n), amount);
    // Throwing 3 of 10 units with 8 in use reaches 1 unit into those in use. Equipment is then
    // handed out anew after the dumping; for other goods inUse drops to 7.
    if (const double shortfall = n - (amount - stack.inUse); shortfall > 0) {
        if (isEquipment(stack.category())) redistribute = true;
        else stack.inUse = std::max(stack.inUse - shortfall, 0.0);
    }
    caravan.reduceCargo(stack.type, n);
    return n * e.weight;
}

} // namespace

// Keeps a damaged counter from staying stuck or running cycle after cycle. A counter of 1.5 cycles
// is kept, so the cycle due still runs, while 5.25 cycles become 0.25.
double MapMode::soundClock(double minutes) {
    if (!std::isfinite(minutes) || minutes < 0) return 0;
    if (minutes >= 2 * cycle) return std::fmod(minutes, cycle);
    return minutes;
}

double MapMode::cargoStock(const Caravan& caravan, int itemType) {
    double total = 0;
    for (const auto& stack : caravan.Cargo)
        if (stack && stack->type == itemType && stack->_amount > 0) total += stack->_amount;
    return total;
}

// Returns what really left the cargo, which is less than asked when the stock is short. Callers
// rely on this, as chargeBatteries does to make no more charged batteries than it used up.
double MapMode::takeCargo(Caravan& caravan, int itemType, double amount) {
    if (!(amount > 0)) return 0;
    const double before = cargoStock(caravan, itemType);
    caravan.reduceCargo(itemType, std::min(amount, before));
    const double taken = before - cargoStock(caravan, itemType);
    if (taken > 0 && !caravan.historicalData.empty())
        GameData::addItemToArray(caravan.historicalData.front().consumption, {itemType, taken});
    return taken;
}

// An infinite amount is refused because there is no stock to cap it by, as takeCargo has.
double MapMode::giveCargo(Caravan& caravan, int itemType, double amount) {
    if (!(amount > 0) || !std::isfinite(amount)) return 0;
    const double before = cargoStock(caravan, itemType);
    caravan.addCargo(itemType, amount);
    const double given = cargoStock(caravan, itemType) - before;
    if (given > 0 && !caravan.historicalData.empty())
        GameData::addItemToArray(caravan.historicalData.front().production, {itemType, given});
    return given;
}

bool MapMode::isPlayersCaravan(const Caravan& caravan) const {
    return GD && !GD->Caravans.empty() && GD->Caravans.front().get() == &caravan;
}

// False means that the people pass ended the frame, and upkeepPasses then leaves the remaining
// caravans alone.
bool MapMode::caravanPass(Caravan& caravan) {
    if (!GD || !caravan.active || caravan.category == CaravanCategory::route) return true;
    const bool players = isPlayersCaravan(caravan);
    const bool full = players || isQuestCaravan(caravan);
    caravan.needsUpdate = false;
    // Guarded first, so at the game's speeds a frame completes one cycle at most.
    caravan.cycleCounter = soundClock(caravan.cycleCounter) + GD->gameSpeed * GameData::mapModeTimeMultiplier;
    if (caravan.cycleCounter >= cycle) {
        storyCycleChecks(caravan);
        if (full) supplyCycle(caravan);
        // Taken off last, since supplyCycle still reads the full counter to date its history
        // point. The remainder carries over, so no time is lost between cycles.
        caravan.cycleCounter -= cycle;
    }
    if (!full) return true;
    if (!peoplePass(caravan)) return false;
    transportPass(caravan);
    if (caravan.staticMode && caravan.needsUpdate) caravan.update();
    if (!players) overweightDumping(caravan);
    return true;
}

void MapMode::supplyCycle(Caravan& caravan) {
    // At least 1, even if the counter stands below a full cycle.
    const double due = std::max(std::floor(caravan.cycleCounter / cycle), 1.0);
    // Time runs in seconds and the cycle in minutes. With two cycles due the point is dated one
    // cycle back.
    GameData::newHistoricalPoint(caravan, GD->Time - 60 * (due - 1) * cycle);
    if (isQuestCaravan(caravan) && caravan.historicalData.size() > 3) caravan.historicalData.resize(3);
    const bool players = isPlayersCaravan(caravan);

    chargeBatteries(caravan);
    runDevices(caravan);
    // usableSkill never returns less than 0, so -1 can only mean not read yet.
    double s = -1; // read once, when first needed
    if (caravan.collectForage) {
        s = usableSkill(caravan.collectingSkill());
        collectForage(caravan, s);
        if (players) caravan.distributeExperience("collectingSkill", "collectingExperience", 1);
    }
    // Away from towns overTown is NaN, which fails the comparison and so allows hunting; town 0
    // counts as a town.
    if (caravan.hunt && !(caravan.overTown >= 0)) {
        const double h = usableSkill(caravan.huntingSkill());
        if (s < 0) s = usableSkill(caravan.collectingSkill());
        // Hunting comes first, and its catches raise the prey devastation that the egg search
        // divides by.
        huntGame(caravan, h);
        findEggs(caravan, h, s);
        if (players) caravan.distributeExperience("huntingSkill", "huntingExperience", 1);
    }
    recoverZone(caravan);
    caravan.needsUpdate = true;
}

void MapMode::overweightDumping(Caravan& caravan) {
    double overweight = caravan.totalCargo() - caravan.maxCargo();
    if (!(overweight > 1)) return;
    // The shares are worked out once and not lowered between passes: a stack of 10 with 4 to spare
    // can give 4, then 4 more from its reserve, while the overload lasts.
    std::vector<ThrowEntry> list = throwList(caravan, *GD);
    bool redistribute = false;
    for (int pass = 0; pass < maxThrowPasses && overweight > 1; ++pass) {
        for (ThrowEntry& e : list) {
            overweight -= throwOne(caravan, e, overweight, redistribute);
            if (overweight <= 0) break;
        }
    }
    caravan.distributeLiquidsContainers(true);
    caravan.update();
    // Weapons, ammo and armor are handed out again only if the dumping reached into equipment in
    // use.
    if (!redistribute) return;
    caravan.distributeWeapons();
    caravan.distributeAmmo();
    caravan.distributeArmor();
}

} // namespace q2
