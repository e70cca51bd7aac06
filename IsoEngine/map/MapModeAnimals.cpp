/*
 * Runs the upkeep of a caravan's animals, carts and vehicles along two paths. transportPass
 * advances a cycle counter for each unit and, once a cycle is full, sends animals to animalCycle
 * and the rest to vehicleCycle; afterwards it removes units whose health is not above 0.
 * vehicleWear instead charges the player's moving caravan for time and distance. The paths meet in
 * the units' own state: wear lowers health, lubricant and water, which vehicleCycle restores from
 * skill and cargo. Animals live off the same cargo, putting products in before taking their needs
 * out.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {
constexpr int shornType = 87;
constexpr double cycle = GameData::transportCycleLength;
// The cycle length over 1440, which scales amounts, ages and timers per cycle. A cycle of 360
// would give 0.25, so a product row of 8 would yield 2 units; cycle is a double so that the
// division keeps its fraction.
constexpr double F = cycle / 1440;
constexpr int mostYoung = 12;

// The comparison is false for NaN too, so an undefined result becomes 0 here instead of spreading.
double atLeastZero(double v) { return v > 0 ? v : 0; }

// A figure that would divide: content or an odd state may leave it 0, negative or unset.
double divisor(double v) { return std::isfinite(v) && v > 0 ? v : 1; }

// One satisfied need removes a quarter plus 10: 40 falls to 20, while 12 would reach -1 and is
// held at 0.
void recoverHunger(TransportUnit& u) {
    if (u.hunger > 0) u.hunger = atLeastZero(u.hunger - (u.hunger / 4 + 10));
}

void recoverThirst(TransportUnit& u) {
    if (u.thirst > 0) u.thirst = atLeastZero(u.thirst - (u.thirst / 4 + 10));
}

bool isMilk(int itemType) {
    const GoodsType* g = Item::getDataFromType(itemType).goods;
    return g && g->milk;
}

double caloriesOf(int itemType) {
    const GoodsType* g = Item::getDataFromType(itemType).goods;
    return g && g->calories > 0 ? g->calories : 0;
}

// Compares addresses without reading through the pointer, because a young animal's mother is a raw
// pointer whose unit may have left the caravan.
bool inCaravan(const Caravan& caravan, const TransportUnit* unit) {
    return unit && std::any_of(caravan.Transport.begin(), caravan.Transport.end(),
                               [&](const auto& u) { return u.get() == unit; });
}

void giveProducts(Caravan& caravan, const TransportUnit& unit) {
    const int milk = unit.row().milk.item;
    for (const ItemAmount& row : unit.production()) {
        // Milk and shorn goods are dropped, not stored, while the caravan's setting for them is
        // off. The milk > 0 test keeps a type without a milk item from matching on 0.
        if (milk > 0 && row.item == milk && !caravan.milk) continue;
        if (row.item == shornType && !caravan.shear) continue;
        MapMode::giveCargo(caravan, row.item, row.amount * F);
    }
}

// Missing calories of one milk made up from the other milks, in cargo order; what is still missing.
double makeUpMilk(Caravan& caravan, int milk, double missing) {
    std::vector<std::pair<int, double>> others;
    // Types and amounts are copied out first so that takeCargo is not called while this loop walks
    // Cargo.
    for (const auto& stack : caravan.Cargo)
        if (stack && stack->type != milk && isMilk(stack->type) && caloriesOf(stack->type) > 0)
            others.emplace_back(stack->type, stack->_amount);
    for (const auto& [type, amount] : others) {
        if (!(missing > 0)) break;
        const double per = caloriesOf(type);
        // Takes the whole amount if it fits, otherwise just what is needed: 600 missing at 300
        // calories a unit takes 2 out of 5.
        const double units = amount * per <= missing ? amount : missing / per;
        missing -= MapMode::takeCargo(caravan, type, units) * per;
    }
    return atLeastZero(missing);
}

// Covers one need from cargo and turns any shortfall into hunger or thirst. The amount a is
// already scaled to the cycle; the item's own stock is used first, and only goods other than
// forage and water can be made up from milk.
void meetNeed(Caravan& caravan, TransportUnit& unit, const ItemAmount& row, double a) {
    const bool forage = row.item == ItemType::forage;
    const bool water = row.item == ItemType::water;
    // Forage eases hunger alone, water thirst alone, and other goods ease both.
    const auto recover = [&] {
        if (!water) recoverHunger(unit);
        if (!forage) recoverThirst(unit);
    };
    // A need of nothing counts as met, and returning here also keeps a out of the divisions below
    // when it is 0.
    if (!(a > 0)) {
        recover();
        return;
    }
    // Read before any cargo moves. makeUpMilk leaves this item out, so the figure still fits the
    // takeCargo at the end.
    const double took = std::min(a, MapMode::cargoStock(caravan, row.item));
    // For forage and water the penalty follows the unmet share: 6 of 8 units leaves a quarter open
    // and adds 0.75.
    if (took >= a) recover();
    else if (forage) unit.hunger += (1 - took / a) * 3;
    else if (water) unit.thirst += (1 - took / a) * 3;
    else {
        // The shortfall is measured in calories so that different milks can stand in. Needing 2
        // units at 600 with 1 in stock leaves 600 missing; one unit of a 300-calorie milk cuts
        // that to 300, so rel is 1 - 300 / 1200 = 0.75 and hunger rises by 0.5. An item without
        // calories falls back to the share of units found.
        const double per = caloriesOf(row.item);
        const double missing = per > 0 ? makeUpMilk(caravan, row.item, per * (a - took)) : 0;
        const double rel = per > 0 ? 1 - missing / (a * per) : took / a;
        if (rel < 1) {
            unit.hunger += (1 - rel) * 2;
            unit.thirst += (1 - rel) * 2 / divisor(unit.droughtTolerance());
        } else recover();
    }
    MapMode::takeCargo(caravan, row.item, took);
}

void takeNeeds(Caravan& caravan, TransportUnit& unit) {
    const int milk = unit.row().milk.item;
    // The mother counts only for young in age period 1, while the caravan does not collect milk
    // and she travels with it; otherwise cargo must cover the whole need.
    const TransportUnit* mother =
        unit.agePeriod() == 1 && !caravan.milk && inCaravan(caravan, unit.mother) ? unit.mother : nullptr;
    for (const ItemAmount& row : unit.consumption()) {
        double a = row.amount * F;
        if (mother)
            for (const ItemAmount& given : mother->production())
                if (given.item == milk) a = atLeastZero(a - given.amount);
        meetNeed(caravan, unit, row, a);
    }
}

// Hunger and thirst fade a little first, then cost health by their square, so long neglect hurts
// far more than a short gap: hunger 10 costs about 0.1, hunger 100 about 9.7.
void sufferAndGrow(TransportUnit& unit) {
    unit.hunger *= 0.985;
    unit.thirst *= 0.995;
    double health = unit.health();
    const double ideal = unit.idealWeight();
    if (unit.hunger > 0) health -= unit.hunger * unit.hunger / 1000;
    // The weight divides: a wasted animal counts 1 kg at least.
    if (unit.weight < 0.7 * ideal) health -= ideal * 0.1 / std::max(unit.weight, 1.0) * 2;
    if (unit.thirst > 0) health -= unit.thirst * unit.thirst / 100 / divisor(unit.droughtTolerance());
    unit.setHealth(health);
    // Closes a small part of the gap to the ideal weight, from above as well as from below, before
    // hunger takes its share.
    unit.weight += (ideal - unit.weight) * F / 300;
    if (unit.hunger > 0) unit.weight -= unit.hunger / 100;
    unit.weight = atLeastZero(unit.weight);
}

void age(TransportUnit& unit) {
    // Taken before the age changes, so that condition carries over to the new ideal: 45 against 50
    // is 0.9, and an ideal of 60 then gives 54.
    const double ratio = unit.weight / divisor(unit.idealWeight());
    unit.age += F;
    unit.weight = unit.idealWeight() * ratio;
    if (unit.age >= unit.maxAge) unit.setHealth(0);
}

bool hasMaleOf(const Caravan& caravan, int type) {
    return std::any_of(caravan.Transport.begin(), caravan.Transport.end(),
                       [&](const auto& u) { return u && u->type == type && u->gender == 1 && u->agePeriod() == 3; });
}

void mate(const Caravan& caravan, TransportUnit& unit) {
    const TransportType& t = unit.row();
    const double lactation = std::isfinite(t.lactation) ? t.lactation : 0;
    // A female with more than 90 percent of her lactation left has to wait before conceiving
    // again.
    if (unit.gender != 2 || unit.agePeriod() != 3 || unit.pregnant || unit.remainingLactation > 0.9 * lactation ||
        !hasMaleOf(caravan, unit.type))
        return;
    // A shorter lifespan shrinks the divisor and raises the chance: lifespan 20 gives F / 0.6,
    // lifespan 10 gives F / 0.3.
    const int conceptions = MathFunctions::ProbabilityRandom(F / (divisor(t.lifespan) * 30 / 1000));
    for (int i = 0; i < conceptions; ++i) {
        unit.pregnant = true;
        unit.remainingPregnancy = t.gestation * (0.9 + rt::Random::real() * 0.2);
        // With an average of 2 the value before rounding down lies between 1.5 and 3.5, so the
        // litter is 1 to 3. The lower bound keeps a pregnancy from being empty.
        unit.pregnantWith = std::max(std::floor(unit.averageKids() * (0.5 + rt::Random::real()) + 0.5), 1.0);
    }
}

} // namespace

void MapMode::vehicleWear(Caravan& caravan) {
    if (!isPlayersCaravan(caravan) || !caravan.moving) return;
    const double minutes = GD->gameSpeed * GameData::mapModeTimeMultiplier;
    // Distance covered in this step: 30 minutes at speed 20 with multiplier 1 gives 10, which
    // costs 0.1 health before penalties.
    const double d = atLeastZero(minutes / 60 * caravan.speed() * caravan.distanceMultiplier);
    for (const auto& unit : caravan.Transport) {
        const int category = unit ? unit->category() : 0;
        if ((category != TransportCategory::cart && category != TransportCategory::vehicle) || unit->passengerIn)
            continue;
        // At health 0 or below the unit is lost this frame and takes no more wear.
        const double health = unit->health();
        if (!(health > 0)) continue;
        // Damaged units lose fluids faster: at 25 of 100 health the drain is 4 times that of a
        // whole one.
        const double drain = unit->maxHealth() / health;
        if (unit->maxLubricant() > 0)
            unit->lubricantLevel =
                atLeastZero(unit->lubricantLevel - unit->maxLubricant() * 0.00002 * drain *
                                                       (rt::Random::real() * minutes + rt::Random::real() * d));
        const bool radiator = category == TransportCategory::vehicle && !unit->windPowered();
        if (radiator && unit->maxWater() > 0)
            unit->waterLevel =
                atLeastZero(unit->waterLevel - unit->maxWater() * 0.00002 * drain *
                                                   (rt::Random::real() * minutes + rt::Random::real() * d));
        double damage = d * 0.01;
        // The penalties multiply: a vehicle whose lubricant tank has run dry takes 1.5 * 2 = 3
        // times the damage, and 6 times if its radiator is empty too.
        if (unit->lubricantLevel < 0.1 * unit->maxLubricant()) damage *= 1.5;
        if (!(unit->lubricantLevel > 0)) damage *= 2;
        if (radiator && !(unit->waterLevel > 0)) damage *= 2;
        unit->setHealth(health - damage);
        if (category == TransportCategory::vehicle && unit->fuelConsumption() > 0)
            takeCargo(caravan, ItemType::fuel, d * unit->fuelConsumption() / 100);
    }
}

void MapMode::transportPass(Caravan& caravan) {
    const double step = GD->gameSpeed * GameData::mapModeTimeMultiplier;
    const bool players = isPlayersCaravan(caravan);
    int heals = 0;
    int repairs = 0;
    // The copy keeps the loop valid while giveBirth adds units; newborns start counting in the
    // next pass.
    const std::vector<std::shared_ptr<TransportUnit>> units = caravan.Transport; // births append
    for (const auto& unit : units) {
        if (!unit) continue;
        unit->cycleCounter = soundClock(unit->cycleCounter) + step;
        if (unit->cycleCounter >= cycle) {
            // Subtracting keeps the overshoot for the next cycle. At most one cycle runs per pass,
            // so a longer step leaves its rest to later passes.
            unit->cycleCounter -= cycle;
            if (unit->category() == TransportCategory::animal) heals += animalCycle(caravan, *unit);
            else repairs += vehicleCycle(caravan, *unit);
            if (rt::Random::real() < 0.001)
                unit->setHealth(unit->health() - unit->maxHealth() * 0.05 * rt::Random::real());
        }
        unit->normalizePassengers();
    }
    if (players && heals > 0) caravan.distributeExperience("veterinarySkill", "veterinaryExperience", heals * F);
    if (players && repairs > 0) caravan.distributeExperience("mechanicSkill", "mechanicExperience", repairs * 0.2 * F);
    // The index moves on only past living units, since a removal shifts the next unit into the
    // same place.
    for (std::size_t i = 0; i < caravan.Transport.size();) {
        // Holds its own share of the unit, which therefore outlives its removal from the list.
        const std::shared_ptr<TransportUnit> unit = caravan.Transport[i];
        if (unit && unit->health() > 0) {
            ++i;
            continue;
        }
        if (unit && players) {
            const std::string text = unit->category() == TransportCategory::animal
                                         ? Texts::replace(Texts::fetch(881, int(unit->gender)), "@name@", unit->name())
                                         : Texts::replace(Texts::fetch(1259), "@transport@", unit->name());
            openBox(messageDialogue, rt::toUpper(text));
        }
        if (unit) caravan.removeTransport(unit);
        else caravan.Transport.erase(caravan.Transport.begin() + std::ptrdiff_t(i));
    }
}

// The order matters: products reach the cargo before needs are drawn from it, and ageing follows
// treatment so that health set to 0 by old age is not healed again. Returns whether the animal was
// treated, which earns veterinary experience.
bool MapMode::animalCycle(Caravan& caravan, TransportUnit& unit) {
    giveProducts(caravan, unit);
    takeNeeds(caravan, unit);
    sufferAndGrow(unit);
    bool treated = false;
    if (unit.health() < unit.maxHealth()) {
        treated = true;
        const double vets = atLeastZero(caravan.veterinarySkill());
        unit.setHealth(std::min(unit.health() + vets / 1500, unit.maxHealth()));
    }
    age(unit);
    mate(caravan, unit);
    if (unit.pregnant) {
        unit.remainingPregnancy -= F;
        if (unit.remainingPregnancy <= 0) giveBirth(caravan, unit);
    }
    // Runs after a birth as well, so new lactation loses its first share in the same cycle.
    if (unit.remainingLactation > 0) unit.remainingLactation = atLeastZero(unit.remainingLactation - F);
    return treated;
}

bool MapMode::vehicleCycle(Caravan& caravan, TransportUnit& unit) {
    bool repaired = false;
    if (unit.health() < unit.maxHealth()) {
        repaired = true;
        const double mechanics = atLeastZero(caravan.mechanicSkill());
        unit.setHealth(std::min(unit.health() + mechanics / 500, unit.maxHealth()));
    }
    // The level rises by what the cargo actually gave, so a short stock fills the tank partly.
    if (caravan.autoFillLubricant && unit.lubricantLevel < unit.maxLubricant())
        unit.lubricantLevel += takeCargo(caravan, ItemType::lubricant, unit.maxLubricant() - unit.lubricantLevel);
    if (unit.category() == TransportCategory::vehicle && caravan.autoFillWater && unit.waterLevel < unit.maxWater())
        unit.waterLevel += takeCargo(caravan, ItemType::water, unit.maxWater() - unit.waterLevel);
    return repaired;
}

void MapMode::giveBirth(Caravan& caravan, TransportUnit& mother) {
    if (!(mother.pregnantWith > 0)) mother.pregnantWith = std::floor(mother.averageKids() + 0.5);
    // A damaged save's litter size brings a dozen young at most.
    const int young = int(std::clamp(mother.pregnantWith, 0.0, double(mostYoung)));
    mother.pregnant = false;
    const double lactation = std::isfinite(mother.lactation()) ? mother.lactation() : 0;
    mother.remainingLactation = lactation * (0.9 + rt::Random::real() * 0.2);
    std::shared_ptr<TransportUnit> last;
    for (int i = 0; i < young; ++i) {
        last = std::make_shared<TransportUnit>(mother.type);
        last->age = 0;
        last->weight = last->idealWeight() * (0.8 + rt::Random::real() * 0.4);
        // Stores a plain address without ownership, which is why takeNeeds looks for the mother in
        // the caravan before reading from her.
        last->mother = &mother;
        caravan.addTransport(last);
    }
    // With no young, last stays null and neither branch runs.
    if (young == 1) openBox(messageDialogue, rt::toUpper(Texts::replace(Texts::fetch(1260), "@animal@", last->name())));
    else if (young > 1)
        openBox(messageDialogue,
                rt::toUpper(Texts::replace(Texts::replace(Texts::fetch(3508), "@animalname@", mother.name()),
                                           "@number@", rt::numberToString(young))));
}

} // namespace q2
