/*
 * Derives the load, needs, output, price and battle outline of an animal, cart or vehicle from its
 * own state and its row of Types. The constructor draws that state from the shared seeded
 * generator; later figures mostly pass from agePeriod through maxHealth and idealWeight to
 * capacity, upkeep and price. Seating is recorded on both sides, in the carrier's Passengers and
 * the rider's passengerIn, so seats are changed through the methods that update the two together.
 * The saved fields hold plain state and leave out the pointers to carts, riders and carriers.
 */
#include "IsoEngine/entities/TransportUnit.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Bitmap.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// Halves go up, for negatives too: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
// NaN passes through.
double rounded(double x) { return std::floor(x + 0.5); }
double orZero(double x) { return std::isnan(x) ? 0 : x; }
std::string label(int id) { return rt::toUpper(Texts::fetch(id)); }
// A figure with d decimals, trailing zeros dropped.
std::string figure(double v, int decimals) { return MathFunctions::NumberFormat(v, decimals, true); }

// row() hands this out by reference, so it has to outlive the call; one constant object serves
// every unit whose type has no row.
const TransportType noRow;

} // namespace

TransportTypeTable TransportUnit::Types;

// --- riders ---------------------------------------------------------------------------------

double Rider::passengerSpaces() const {
    // A person takes precedence over a unit, and a rider with neither takes up no room.
    if (person) return person->passengerSpaces();
    return unit ? unit->passengerSpaces() : 0;
}

double Rider::weight() const {
    if (person) return person->weight();
    return unit ? unit->weight : 0;
}

TransportUnit* Rider::passengerIn() const {
    if (person) return person->passengerIn;
    return unit ? unit->passengerIn : nullptr;
}

// Writes only the rider's side of the link; the carrier's Passengers list is left to the caller.
// It can be const because it changes what the pointers lead to, not the Rider.
void Rider::setPassengerIn(TransportUnit* carrier) const {
    if (person) person->passengerIn = carrier;
    if (unit) unit->passengerIn = carrier;
}

// --- saved fields ---------------------------------------------------------------------------

namespace {

// A unit type is a whole number with a row in Types.
struct UnitTypeKind {
    using Type = int;
    static rt::Value write(int type, rt::Unset) { return rt::Value(type); }
    static bool read(const rt::Value& v, int& out, rt::Unset unset) {
        int type = 0;
        // out is written only after both checks pass, so a refused value leaves the field as it
        // was.
        if (!rt::saved::Whole::read(v, type, unset) || !TransportUnit::Types.has(type)) return false;
        out = type;
        return true;
    }
};

using enum rt::Unset;
using rt::savedField;

} // namespace

// Unset numbers travel as null, so a loaded unit gets them back unset.
const std::array<rt::SavedField<TransportUnit>, 18> TransportUnit::variablesToSave{{
    savedField<&TransportUnit::type, UnitTypeKind>("type", AsValue),
    savedField<&TransportUnit::_health>("_health", Null),
    savedField<&TransportUnit::_maxHealth>("_maxHealth", Null),
    savedField<&TransportUnit::gender>("gender", Null),
    savedField<&TransportUnit::age>("age", Null),
    savedField<&TransportUnit::pregnant>("pregnant", AsValue),
    savedField<&TransportUnit::remainingPregnancy>("remainingPregnancy", Null),
    savedField<&TransportUnit::maxAge>("maxAge", Null),
    savedField<&TransportUnit::weight>("weight", Null),
    savedField<&TransportUnit::_idealWeight>("_idealWeight", Null),
    savedField<&TransportUnit::remainingLactation>("remainingLactation", Null),
    savedField<&TransportUnit::lubricantLevel>("lubricantLevel", Null),
    savedField<&TransportUnit::waterLevel>("waterLevel", Null),
    savedField<&TransportUnit::givenName>("givenName", Null),
    savedField<&TransportUnit::cycleCounter>("cycleCounter", Null),
    savedField<&TransportUnit::hunger>("hunger", Null),
    savedField<&TransportUnit::thirst>("thirst", Null),
    savedField<&TransportUnit::pregnantWith>("pregnantWith", Null),
}};

// --- construction -----------------------------------------------------------------------------

TransportUnit::TransportUnit(int type, bool savePointer, std::optional<double> setPointer) {
    using rt::SeededRandom;
    // Taken before the first draw below, so passing this position back as setPointer repeats the
    // same draws.
    if (savePointer) randomPointer = SeededRandom::position();
    // A refused position (a damaged save) is not kept: the unit is then an ordinary one.
    if (setPointer && SeededRandom::setPosition(*setPointer)) randomPointer = *setPointer;
    // The order and number of draws from here on are part of the save contract: adding, dropping
    // or moving one changes which unit a stored position rebuilds.
    cycleCounter = double(SeededRandom::integer(0, 59));
    this->type = type;
    const TransportType& t = row();
    if (t.category == TransportCategory::animal) {
        gender = double(SeededRandom::integer(1, 2));
        // lifespan counts months of 30 days, varied by a fifth either way: a lifespan of 100 with
        // a draw of 0.5 gives 3000 days, and with a draw of 0 gives 2400.
        maxAge = t.lifespan * 30 * (0.8 + 0.4 * SeededRandom::real());
        age = rounded(maxAge * SeededRandom::real());
        _idealWeight = t.weight * (0.8 + 0.4 * SeededRandom::real());
        // Uses the drawn weight before the gender factor below, so gender does not affect maximum
        // health. With a row of 200 health and 500 kg, a drawn 550 kg gives 220; a male's ideal
        // weight then becomes 577.5.
        _maxHealth = rounded(t.maxHealth * _idealWeight / t.weight);
        _idealWeight *= gender == 1 ? 1.05 : 0.95;
        // Needs age, maxAge and _idealWeight set above, as a young animal starts at the weight for
        // its age.
        weight = idealWeight();
    } else {
        // age and maxAge stay NaN for carts and vehicles, which agePeriod relies on.
        _maxHealth = t.maxHealth;
        weight = t.weight;
        lubricantLevel = t.maxLubricant;
        waterLevel = t.maxWater;
    }
    // Starts between half and full health, measured against the maximum for its age, so this has
    // to follow both branches.
    _health = maxHealth() * (0.5 + 0.5 * SeededRandom::real());
    pregnant = false;
    Passengers.clear();
}

const TransportType& TransportUnit::row() const {
    const TransportType* t = Types[type];
    return t ? *t : noRow;
}

// --- simple getters -------------------------------------------------------------------------

double TransportUnit::averageKids() const {
    const double v = row().averageKids;
    return std::isnan(v) ? 1 : v;
}

double TransportUnit::yCorrection() const {
    const double v = row().yCorrection;
    return std::isnan(v) ? 0 : v;
}

bool TransportUnit::canDragCarts() const { return category() == TransportCategory::animal && row().canDragCarts; }

// Follows ideal weight, so a thin animal yields as much skin as a well-fed one, whereas meatAmount
// follows actual weight. A row of 40 at 500 kg gives 20 for an ideal weight of 250.
double TransportUnit::skinAmount() const { return row().skinAmount * idealWeight() / row().weight; }

std::string TransportUnit::name() const { return givenName ? *givenName : Texts::fetch(row().name); }

// --- growth and health ----------------------------------------------------------------------

int TransportUnit::agePeriod() const {
    // With lactation 200, maturity 1000 and maxAge 6000, ages 200, 1000 and 4800 are the first
    // days of periods 2, 3 and 4. Comparisons with NaN are false, so a unit without an age falls
    // through to 4.
    const TransportType& t = row();
    if (age < t.lactation) return 1;
    if (age < t.maturity) return 2;
    if (age < 0.8 * maxAge) return 3;
    return 4;
}

double TransportUnit::maxHealth() const {
    // Before maturity the maximum grows with age but never drops below a tenth: with _maxHealth
    // 200 and maturity 1000, age 500 gives 100 and age 50 gives 20.
    if (agePeriod() <= 2) return _maxHealth * std::max(age / row().maturity, 0.1);
    return _maxHealth;
}

double TransportUnit::idealWeight() const {
    // The same growth curve as maxHealth, with the same floor of a tenth, but rounded to a whole
    // number until maturity.
    if (agePeriod() <= 2) return rounded(std::max(_idealWeight / 10, _idealWeight * age / row().maturity));
    return _idealWeight;
}

double TransportUnit::health() const {
    const double most = maxHealth();
    // The cut is lasting: if the maximum rises later, the health removed here does not come back.
    if (_health > most) _health = most;
    return _health;
}

// --- load and seats ---------------------------------------------------------------------------

double TransportUnit::capacity() const {
    const TransportType& t = row();
    if (category() == TransportCategory::animal) {
        const int period = agePeriod();
        if (period == 1) return 0;
        // Depends on maximum rather than current health, so wounds alone do not reduce an animal's
        // load. With capacity 100, half the row's maximum health and 225 kg of an ideal 250, it
        // carries 100 * 0.5 * 0.9 = 45.
        double c = t.capacity * maxHealth() / t.maxHealth * weight / idealWeight();
        // Falls to nothing at maxAge; an animal kept past it carries nothing rather than
        // taking load away from the caravan.
        if (period == 4) c *= std::max(1 - (age - 0.8 * maxAge) / (0.2 * maxAge), 0.0);
        return c;
    }
    const double h = health() / maxHealth();
    // Carts and vehicles keep full capacity down to 0.3 of their health; below that it shrinks in
    // proportion, so 0.2 leaves 60 percent and 0 leaves nothing.
    return h < 0.3 ? t.capacity * h * 3 : t.capacity;
}

double TransportUnit::multiplication() const {
    const double h = health() / maxHealth();
    // Meets the full value at 0.2, so there is no jump: 0.1 gives 0.9 of the row's multiplier, and
    // a wrecked cart still gives 0.8.
    return h < 0.2 ? row().multiplication * (h + 0.8) : row().multiplication;
}

double TransportUnit::capacityWithCart() const {
    if (category() == TransportCategory::cart) return 0;
    // The cart multiplies the animal's pull, its own weight comes off, and what the cart can hold
    // is the limit. Pull 100, multiplier 3, cart weight 80 and cart capacity 200 give min(220,
    // 200) = 200. A cart heavier than the pull makes the result negative.
    if (cart) return std::min(capacity() * cart->multiplication() - cart->weight, cart->capacity());
    return capacity();
}

double TransportUnit::passengerSpaces() const {
    const TransportType& t = row();
    // Room taken scales with weight, but an animal takes at least one space: 4 spaces at 500 kg
    // become 0.4 at 50 kg, which rounds to 0 and is raised to 1.
    if (category() == TransportCategory::animal) return std::max(rounded(t.passengerSpaces * weight / t.weight), 1.0);
    return t.passengerSpaces;
}

// A hitched cart's seats replace the animal's own; the two are not added.
int TransportUnit::maxPassengersWithCart() const { return cart ? cart->maxPassengers() : maxPassengers(); }

double TransportUnit::passengerSpacesOccupied() const {
    double sum = 0;
    for (const Rider& r : Passengers) sum += r.passengerSpaces();
    return sum;
}

double TransportUnit::passengersWeight() const {
    double sum = 0;
    for (const Rider& r : Passengers) sum += r.weight();
    return sum;
}

void TransportUnit::removePassenger(Rider rider) {
    // A rider not in the list leaves the list unchanged, yet its passengerIn is cleared either
    // way.
    auto it = std::find(Passengers.begin(), Passengers.end(), rider);
    if (it != Passengers.end()) Passengers.erase(it);
    rider.setPassengerIn(nullptr);
}

void TransportUnit::removeFromPassengers() {
    // removePassenger also clears this unit's passengerIn, so a second call does nothing.
    if (passengerIn) passengerIn->removePassenger(this);
}

void TransportUnit::removeAllPassengers() {
    // The riders can be reached only through the list, so their links are cleared before it is
    // emptied.
    for (const Rider& r : Passengers) r.setPassengerIn(nullptr);
    Passengers = {};
}

std::vector<Rider> TransportUnit::normalizePassengers() {
    std::vector<Rider> unseated;
    // Weight and spaces are summed again on each pass because every removal changes them. The
    // empty check ends the loop even when capacityWithCart is negative.
    while (!Passengers.empty() &&
           (passengersWeight() > capacityWithCart() || passengerSpacesOccupied() > maxPassengersWithCart())) {
        Rider last = Passengers.back();
        Passengers.pop_back();
        last.setPassengerIn(nullptr);
        unseated.push_back(last);
    }
    return unseated;
}

// --- needs and products -------------------------------------------------------------------------

double TransportUnit::forageConsumption() const {
    // Sucklings live on milk alone, see milkConsumption.
    if (agePeriod() == 1) return 0;
    return row().forageConsumption * idealWeight() / row().weight;
}

double TransportUnit::waterConsumption() const {
    if (agePeriod() == 1) return 0;
    return row().waterConsumption * idealWeight() / row().weight;
}

double TransportUnit::milkConsumption() const {
    if (category() != TransportCategory::animal || agePeriod() != 1) return 0;
    return row().milkConsumption * idealWeight() / row().weight;
}

std::vector<ItemAmount> TransportUnit::consumption() const {
    std::vector<ItemAmount> list;
    if (category() != TransportCategory::animal) return list;
    // Needs of zero are left out, so a suckling lists only milk and an older animal only forage
    // and water. An unset figure is NaN, fails the test and is left out too.
    if (const double f = forageConsumption(); f > 0) list.push_back({62, f});
    if (const double m = milkConsumption(); m > 0) list.push_back({row().milk.item, m});
    if (const double w = waterConsumption(); w > 0) list.push_back({1, w});
    return list;
}

std::vector<ItemAmount> TransportUnit::produces() const {
    const TransportType& t = row();
    // The row's fixed products are taken unscaled; only the milk added below depends on the
    // animal's state.
    std::vector<ItemAmount> list = t.produces;
    if (gender == 2 && t.milk.item > 0 && agePeriod() > 2) {
        // Factors multiply up: lactating gives 2, halfway through pregnancy makes it 2 * 1.15 =
        // 2.3, and 450 kg against a row weight of 500 makes it 2.07.
        double f = remainingLactation > 0 ? 2 : 1;
        if (pregnant) f *= 1 + 0.3 * (1 - remainingPregnancy / t.gestation);
        f *= weight / t.weight;
        // Milk falls off quickly in old age: half is left at 0.8 of maxAge and none from 0.9.
        if (age > 0.7 * maxAge) f *= std::max(1 - 5 * (age - 0.7 * maxAge) / maxAge, 0.0);
        // Hunger of 25 halves the milk and 50 stops it; thirst stops it at 30.
        if (hunger > 0) f *= 1 - std::min(hunger / 50, 1.0);
        if (thirst > 0) f *= 1 - std::min(thirst / 30, 1.0);
        if (f > 0.01) list.push_back({t.milk.item, t.milk.amount * f});
    }
    return list;
}

int TransportUnit::price() const {
    const TransportType& t = row();
    double p = t.price;
    const bool isAnimal = category() == TransportCategory::animal;
    if (isAnimal) {
        p *= weight / t.weight;
        p *= gender == 1 ? 0.9 : 1.1;
        // Falls evenly to zero at maxAge: with maxAge 6000, age 5100 halves the price. Past maxAge
        // it turns negative, which the floors below catch.
        if (age > 0.7 * maxAge) p *= 1 - (age - 0.7 * maxAge) / (maxAge - 0.7 * maxAge);
        const int period = agePeriod();
        // A suckling's price rises from nothing at birth. Once weaned it carries a markup of half
        // that fades by maturity: with lactation 200 and maturity 1000, age 600 gives 1.25.
        if (period == 1) p *= age / t.lactation;
        else if (period == 2) p *= 1 + (t.maturity - age) / (t.maturity - t.lactation) * 0.5;
    }
    const double pointPrice = isAnimal                                ? GameData::healAnimalPrice
                              : category() == TransportCategory::cart ? GameData::repairCartPrice
                                                                      : GameData::repairCarPrice;
    // Each missing point of health costs the healing or repair rate for its category.
    p -= (maxHealth() - health()) * pointPrice;
    if (isAnimal) {
        const double meatPrice = orZero(Item::getDataFromType(meat()).price());
        const GoodsType* skin = Item::Goods[23];
        const double skinPrice = skin ? orZero(skin->price) : 0;
        // An animal is worth at least its meat and skin, however old or hurt it is.
        p = std::max(p, meatPrice * meatAmount() + skinAmount() * skinPrice);
    }
    const double result = rounded(std::max(p, 0.0));
    // std::max returns its first argument when that is NaN, so an unset figure can get this far,
    // and converting NaN to int is undefined.
    return std::isnan(result) ? 0 : int(result);
}

// --- footprint ------------------------------------------------------------------------------------

int TransportUnit::width() const { return direction == 1 || direction == 3 ? row().height : row().width; }

// Facings 1 and 3 swap the row's sides, here and in width(), so the two must change together: 1 by
// 2 becomes 2 by 1.
int TransportUnit::height() const { return direction == 1 || direction == 3 ? row().width : row().height; }

int TransportUnit::widthWithCart() const {
    // The cart lengthens the footprint only along the line of travel: the width for facings 1 and
    // 3, the height for 0 and 2.
    return cart && (direction == 1 || direction == 3) ? width() + cart->width() : width();
}

int TransportUnit::heightWithCart() const {
    return cart && (direction == 0 || direction == 2) ? height() + cart->height() : height();
}

std::vector<SegmentPoint> TransportUnit::segments() const {
    const std::vector<SegmentPoint>& points = row().segments;
    if (direction == 0) return points;
    if (direction < 0 || direction > 3) return {};
    // These are the sides after turning, as the formulas below expect. For a row 1 wide and 2
    // high, the point (0.25, 0.5) becomes (-0.5, 0.25) at facing 1, (0.75, -0.5) at 2 and (0.5,
    // 0.75) at 3.
    const double w = width(), h = height();
    std::vector<SegmentPoint> out;
    out.reserve(points.size());
    for (const SegmentPoint& p : points) {
        switch (direction) {
        case 1: out.push_back({2 - p.y - w, p.x, p.end}); break;
        case 2: out.push_back({1 - p.x, 2 - p.y - h, p.end}); break;
        default: out.push_back({p.y, 1 - p.x, p.end}); break;
        }
    }
    return out;
}

// --- display --------------------------------------------------------------------------------------

std::string TransportUnit::ageText() const {
    // Months have 30 days, so a year here is 360: age 500 is 16 whole months, shown as 1 year and
    // 4 months.
    const double months = std::floor(age / 30);
    if (months < 12) return rt::numberToString(months) + " " + label(1167);
    return rt::numberToString(std::floor(months / 12)) + " " + rt::toUpper(Texts::abbreviation(1168)) + " " +
           rt::numberToString(std::fmod(months, 12)) + " " + rt::toUpper(Texts::abbreviation(1167));
}

std::vector<InfoPair> TransportUnit::getInfoPairs(bool) const {
    std::vector<InfoPair> rows;
    auto add = [&](int id, std::string value, std::string key) { rows.push_back({label(id), value, key}); };
    const int cat = category();
    const bool isAnimal = cat == TransportCategory::animal;
    const std::string weightText = MathFunctions::NumberFormat(weight, 0) + " " + Texts::fetch(12);

    add(isAnimal ? 50 : 1153, rt::numberToString(rounded(health())) + "/" + rt::numberToString(rounded(maxHealth())),
        "health");
    if (isAnimal) {
        add(1527, label(gender == 1 ? 2875 : 2876), "gender");
        add(1166, ageText(), "age");
        add(996, weightText, "weight");
    }
    add(1155, rt::numberToString(rounded(capacity())), "maxLoad");
    add(899, rt::numberToString(maxPassengers()), "passengers");
    // Wind-powered units show speed as a percentage, so 0.8 reads 80%. Carts get no speed line.
    if (isAnimal || cat == TransportCategory::vehicle)
        add(6, windPowered() ? figure(speed() * 100, 0) + "%" : figure(speed(), 1), "speed");
    if (isAnimal) {
        // Matches the consumption getters, which give zero for the needs not shown at this age.
        if (agePeriod() == 1) {
            add(1173, figure(milkConsumption(), 1), "milkConsumption");
        } else {
            add(1156, figure(forageConsumption(), 1), "forageConsumption");
            add(1137, figure(waterConsumption(), 1), "waterConsumption");
        }
        const std::vector<ItemAmount> products = production();
        if (!products.empty()) {
            add(1241, "", "productionTitle");
            // The index keeps the keys distinct: production0, production1 and so on.
            for (std::size_t i = 0; i < products.size(); ++i)
                rows.push_back({rt::toUpper(Item(products[i].item, 1).name()), figure(products[i].amount, 1),
                                "production" + std::to_string(i)});
        }
    }
    if (cat == TransportCategory::cart) {
        add(1161, rt::numberToString(multiplication()), "capacityMultiplier");
        add(996, weightText, "weight");
    }
    if (cat == TransportCategory::vehicle) {
        if (windPowered()) {
            add(6379, "", "windPowered");
        } else {
            add(1162, figure(fuelConsumption(), 2), "fuelConsumption");
            add(1237, figure(fuelTank(), 2), "fuelTankCapacity");
        }
    }
    return rows;
}

// Clears only this unit's side. Riders, a carrier or a cart that live on still point here, so
// unlink them first, for example with removeAllPassengers and removeFromPassengers.
void TransportUnit::remove() {
    ownContainer.reset();
    Shadow.reset();
    attachedTo = nullptr;
    cart = nullptr;
    Passengers.clear();
    passengerIn = nullptr;
    mother = nullptr;
    pregnantWith = NaN;
    originallyBelongedTo = nullptr;
}

std::shared_ptr<rt::DisplayObject> TransportUnit::picture() const {
    return std::make_shared<rt::Bitmap>(
        rt::Library::shared().pictureOrFallback("transportIcon" + std::to_string(type) + ".png"), true);
}

} // namespace q2
