/*
 * Works out a caravan's speed, sight, noticeability, morale, war power and collective skills from
 * its people, transport and cargo. Most getters answer in two ways: while staticMode is set they
 * return a stored figure, otherwise they compute it from the live lists. update() refreshes the
 * stored figures by clearing the flag, running the same computations and setting it again, so in
 * static mode a change to the lists stays unseen until then. Wind-powered units are figured apart
 * from other movers, and speed() joins the two.
 */
#include "IsoEngine/entities/Caravan.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Interface/MathFunctions.h"
#include "Data/Categories.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {

const GoodsType* goodsOf(int itemType) { return Item::getDataFromType(itemType).goods; }

} // namespace

// --- speed, sight, skills and strength -----------------------------------------------------------

namespace {

bool isFighter(const Character& p) {
    return p.category == PersonCategory::volunteer || p.category == PersonCategory::mercenary ||
           p.category == PersonCategory::other;
}

// The weapon terms of one person's two slots in the war power.
double weaponTerms(const Character& p) {
    // The square root damps dear weapons, and the second slot counts at half price: a price of 400
    // adds 20 in slot 0 and about 14.1 in slot 1, while a thrown weapon of that price adds about
    // 44.7 in slot 0.
    double sum = 0;
    for (int s = 0; s < 2; ++s) {
        const int row = p.weapons[std::size_t(s)];
        if (row <= 0) continue;
        const WeaponData* w = WeaponsData::Weapons[row];
        if (!w || !(w->price > 0)) continue;
        const WeaponType* kind = WeaponsData::WeaponTypes[w->type];
        const double m = kind && kind->category == WeaponCategory::thrown ? 5 : 1;
        sum += std::sqrt(w->price * m / (s + 1));
    }
    return sum;
}

// An unknown prefix, or a row that is neither goods nor weapon, gives NaN, which the caller's test
// for improve > 0 turns away.
double improveOf(const CatalogueRow& row, std::string_view prefix) {
    struct Column {
        std::string_view prefix;
        double GoodsType::*goods;
        double WeaponData::*weapon;
    };
    static constexpr Column columns[] = {
        {"doctor", &GoodsType::doctorImprove, &WeaponData::doctorImprove},
        {"veterinary", &GoodsType::veterinaryImprove, &WeaponData::veterinaryImprove},
        {"mechanic", &GoodsType::mechanicImprove, &WeaponData::mechanicImprove},
        {"hunting", &GoodsType::huntingImprove, &WeaponData::huntingImprove},
        {"collecting", &GoodsType::collectingImprove, &WeaponData::collectingImprove},
    };
    for (const Column& c : columns) {
        if (c.prefix != prefix) continue;
        if (row.goods) return row.goods->*c.goods;
        if (row.weapon) return row.weapon->*c.weapon;
    }
    return NAN;
}

} // namespace

bool Caravan::hasWindPowered() const {
    if (staticMode) return staticModeHasWindPowered;
    return std::any_of(Transport.begin(), Transport.end(),
                       [](const auto& u) { return !u->passengerIn && u->windPowered(); });
}

// Also true for a caravan with no people and no transport, so speed() asks it only after
// hasWindPowered().
bool Caravan::allWindPowered() const {
    if (staticMode) return staticModeAllWindPowered;
    return std::all_of(People.begin(), People.end(), [](const auto& p) { return p->passengerIn != nullptr; }) &&
           std::all_of(Transport.begin(), Transport.end(),
                       [](const auto& u) { return u->passengerIn || u->windPowered(); });
}

double Caravan::minWindPoweredSpeed() const {
    if (staticMode) return staticModeMinWindPoweredSpeed;
    double v = infinity;
    for (const auto& u : Transport)
        if (!u->passengerIn && u->windPowered()) v = std::min(v, u->speed());
    return v;
}

double Caravan::speedWithoutWindPowered() const { return staticMode ? staticModeSpeed : liveSpeedWithoutWindPowered(); }

double Caravan::liveSpeedWithoutWindPowered() const {
    double v = infinity;
    for (const auto& p : People)
        if (!p->passengerIn) v = std::min(v, p->speed());
    for (const auto& u : Transport)
        if (!u->passengerIn && !u->windPowered() && !std::isnan(u->speed())) v = std::min(v, u->speed());
    if (v == infinity) v = 0;
    if (hunt) v *= 0.95;
    if (collectForage) v *= 0.95;
    if (category == CaravanCategory::player) {
        const double riders = passengersWeight();
        // Riders' weight joins both sides of the ratio. With 1000 of capacity and a load of 1100,
        // r is 1.1 and half the speed is left; at 1.2 it reaches zero. A load with no capacity at
        // all makes r infinite and stops the caravan.
        const double load = totalCargo() + riders;
        const double capacity = std::max(maxCargo() + riders, 0.0);
        const double r = load / capacity; // NaN with neither load nor capacity: left alone
        if (r > 1.2) {
            v = 0;
            // Asking for the speed has a side effect here: the caravan is halted, and
            // noticeability() then halves its figure.
            moving = false;
        } else if (r > 1) {
            v *= 1 - (r - 1) / 0.2;
        }
    }
    return v;
}

double Caravan::speed() const {
    if (!hasWindPowered()) return speedWithoutWindPowered();
    const double windDirection = GD ? GD->windDirection : 0;
    const double windStrength = GD ? GD->windStrength : 0;
    const double a = std::abs(MathFunctions::AngleDifference(direction, windDirection));
    // The wind's pull depends on the angle a between course and wind. At a = 1 it is 3.5 / 3 *
    // 0.852, about 0.99 of the wind strength. Past 2 a further factor cuts it, one half at 2.2,
    // and past 2.3 nothing is left.
    double w = windStrength * (4 - std::abs(1.5 - a)) / 3 * (0.7 + std::abs(a - 1.507) * 0.3);
    if (a > 2.3) w = 0;
    else if (a > 2) w *= 1 / ((a - 1.8) * 5);
    if (a > 1.5) w *= 1 / ((a + 0.5) / 2);
    const double windSpeed = w * minWindPoweredSpeed();
    if (allWindPowered()) return windSpeed;
    return std::min(speedWithoutWindPowered(), windSpeed);
}

double Caravan::mapSpeed() const { return speed() / 12 * GameData::mapModeTimeMultiplier; }

// All devices of a type stop together: on an electric overload if they draw current, or when the
// cargo has no stack of one of their inputs. Otherwise the stack's inUse is the count, not its
// whole amount.
int Caravan::devicesWorking(int itemType) const {
    const Item probe(itemType);
    if (probe.electricityConsumption() > 0 && electricOverload()) return 0;
    for (const ItemAmount& input : probe.consumption())
        if (!findCargo(input.item)) return 0;
    const Item* stack = findCargo(itemType);
    return stack ? int(stack->inUse) : 0;
}

bool Caravan::electricOverload() const {
    if (staticMode) return staticModeElectricOverload;
    // The electricity-only request is enough here. An exact balance is no overload: 5 used of 5
    // produced keeps the devices working.
    const CaravanConsProd c = getConsumptionProduction(true);
    return c.electricityConsumption > c.electricityProduction;
}

double Caravan::noticeability() const {
    const double n = staticMode ? staticModeNoticeability : liveNoticeability();
    // The stored figure is that of a moving caravan; halving it here lets a stop show at once,
    // without update().
    return moving ? n : n / 2;
}

// The figure for a moving caravan.
double Caravan::liveNoticeability() const {
    // The base of 100 gives even an empty caravan about 91. The power flattens growth: eight times
    // the sum merely doubles the result.
    double n = 100 + totalCargo();
    for (const auto& p : People) n += p->noticeability();
    for (const auto& u : Transport) n += u->noticeability();
    return std::pow(n, 0.33) * 20;
}

double Caravan::morale() const {
    if (staticMode) return staticModeMorale;
    double sum = 0;
    int count = 0;
    for (const auto& p : People) {
        if (p->category != PersonCategory::volunteer && p->category != PersonCategory::mercenary) continue;
        sum += p->morale();
        ++count;
    }
    // Nobody to average over: a crew without volunteers or mercenaries has no mood to show.
    return count > 0 ? sum / count : 0;
}

double Caravan::sight() const {
    if (staticMode) return staticModeSight;
    double best = -infinity;
    for (const auto& p : People) best = std::max(best, p->sight());
    if (People.empty()) return best;
    double amplification = 1;
    // Amplifiers do not add up: the strongest one counts, and a device only while at least one
    // works. A best sight of 200 amplified by 1.5 gives 3.
    for (const auto& stack : Cargo) {
        const GoodsType* g = goodsOf(stack->type);
        if (!g || !g->sightAmplifier || !(g->amplification > amplification)) continue;
        if (g->device && devicesWorking(stack->type) <= 0) continue;
        amplification = g->amplification;
    }
    return best * amplification / 100;
}

int Caravan::fighters() const {
    if (staticMode) return int(staticModeFighters);
    return int(std::count_if(People.begin(), People.end(), [](const auto& p) { return isFighter(*p); }));
}

double Caravan::visualWarPower() const { return staticMode ? staticModeVisualWarPower : liveVisualWarPower(); }

double Caravan::liveVisualWarPower() const {
    double sum = 0;
    for (const auto& p : People)
        if (isFighter(*p)) sum += 100 + weaponTerms(*p);
    return sum;
}

double Caravan::actualWarPower() const { return staticMode ? staticModeActualWarPower : liveActualWarPower(); }

// The visible power is taken in whole, so the base of 100 and the weapon terms enter twice for
// each fighter.
double Caravan::liveActualWarPower() const {
    double sum = liveVisualWarPower();
    for (const auto& p : People)
        if (isFighter(*p))
            sum += 100 + p->physical() + p->accuracy() + p->maxAP() + std::sqrt(p->generalBattleExperience) +
                   weaponTerms(*p);
    return sum;
}

// Ranks the fighters by skill and divides each skill by its place, after raising it by the tools
// that reach that far down the ranking. With skills 60 and 40 and one tool of improve 0.5 the sum
// is 60 * 1.5 + 40 / 2 = 110.
double Caravan::commonRecoverSkillEquation(std::string_view prefix) const {
    const std::string getter = std::string(prefix) + "Skill";
    std::vector<double> skills;
    for (const auto& p : People)
        if (isFighter(*p)) skills.push_back(p->getSkill(getter));
    struct Tool {
        double count;
        double improve;
    };
    std::vector<Tool> tools;
    for (const auto& stack : Cargo) {
        const CatalogueRow row = stack->itemData();
        const double improve = improveOf(row, prefix);
        if (!(improve > 0)) continue;
        const bool device = row.goods && row.goods->device;
        const double count = device ? devicesWorking(stack->type) : stack->amount();
        // One unit serves one fighter, so more units than fighters add nothing; of devices only
        // the working ones count.
        tools.push_back({std::min(count, double(skills.size())), improve});
    }
    std::sort(skills.begin(), skills.end(), std::greater<>());
    double sum = 0;
    for (std::size_t k = 0; k < skills.size(); ++k) {
        double factor = 1;
        for (const Tool& t : tools)
            if (t.count > double(k)) factor += t.improve;
        sum += skills[k] * factor / double(k + 1);
    }
    return sum;
}

// The term for animals is added whatever the people's skill: an animals() of 10 adds 100.
// Smuggling gets no help from tools.
double Caravan::liveSkill(std::string_view prefix) const {
    if (prefix == "collecting") return commonRecoverSkillEquation(prefix) + std::sqrt(1000.0 * animals());
    if (prefix == "smuggling") return typicalCollectiveSkillFormula("smugglingSkill");
    return commonRecoverSkillEquation(prefix);
}

double Caravan::doctorSkill() const { return staticMode ? staticModeDoctorSkill : liveSkill("doctor"); }
double Caravan::veterinarySkill() const { return staticMode ? staticModeVeterinarySkill : liveSkill("veterinary"); }
double Caravan::mechanicSkill() const { return staticMode ? staticModeMechanicSkill : liveSkill("mechanic"); }
double Caravan::huntingSkill() const { return staticMode ? staticModeHuntingSkill : liveSkill("hunting"); }
double Caravan::collectingSkill() const { return staticMode ? staticModeCollectingSkill : liveSkill("collecting"); }
double Caravan::smugglingSkill() const { return staticMode ? staticModeSmugglingSkill : liveSkill("smuggling"); }

// The same ranking without tools: 60, 40 and 30 give 60 + 20 + 10 = 90.
double Caravan::typicalCollectiveSkillFormula(std::string_view getterName) const {
    std::vector<double> values;
    for (const auto& p : People)
        if (isFighter(*p)) values.push_back(p->getSkill(getterName));
    std::sort(values.begin(), values.end(), std::greater<>());
    double sum = 0;
    for (std::size_t k = 0; k < values.size(); ++k) sum += values[k] / double(k + 1);
    return sum;
}

double Caravan::maxSmuggle() const {
    const double skill = smugglingSkill();
    return std::min(maxCargo() * skill * 0.0005, skill);
}

// Does nothing outside static mode. For an overloaded player's caravan it may also clear moving,
// through liveSpeedWithoutWindPowered().
void Caravan::update() {
    if (!staticMode) return;
    // Must come first: with the flag still set, sight(), morale() and the others would just hand
    // back the stored figures.
    staticMode = false;
    // A wholly wind-powered caravan never reads this entry, so it keeps what it had.
    const bool windDriven = hasWindPowered();
    if (!(windDriven && allWindPowered())) staticModeSpeed = liveSpeedWithoutWindPowered();
    staticModeSight = sight();
    staticModeNoticeability = liveNoticeability();
    staticModeMorale = morale();
    staticModeWater = water();
    staticModeFood = food();
    staticModeForage = forage();
    staticModeMeds = meds();
    staticModeVisualWarPower = liveVisualWarPower();
    staticModeActualWarPower = liveActualWarPower();
    staticModeDoctorSkill = doctorSkill();
    staticModeVeterinarySkill = veterinarySkill();
    staticModeMechanicSkill = mechanicSkill();
    staticModeHuntingSkill = huntingSkill();
    staticModeCollectingSkill = collectingSkill();
    staticModeSmugglingSkill = smugglingSkill();
    staticModeTotalCargo = totalCargo();
    staticModeMaxCargo = maxCargo();
    staticModeFighters = fighters();
    staticModeElectricOverload = electricOverload();
    staticModeHasWindPowered = windDriven;
    // Both may go stale while there are no wind-powered units, as speed() looks at them only when
    // staticModeHasWindPowered is set.
    if (windDriven) {
        staticModeMinWindPoweredSpeed = minWindPoweredSpeed();
        staticModeAllWindPowered = allWindPowered();
    }
    staticMode = true;
}

} // namespace q2
