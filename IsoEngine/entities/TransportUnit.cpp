#include "IsoEngine/entities/TransportUnit.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Categories.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Paths.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Bitmap.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

double rounded(double x) { return std::floor(x + 0.5); }
double orZero(double x) { return std::isnan(x) ? 0 : x; }
std::string label(int id) { return rt::toUpper(Texts::fetch(id)); }
// A figure with d decimals, trailing zeros dropped.
std::string figure(double v, int decimals) { return MathFunctions::NumberFormat(v, decimals, true); }

// --- the type table ---------------------------------------------------------------------

using json = nlohmann::json;

constexpr int animal = 1, cart = 2, vehicle = 4; // category bits
constexpr int anyCategory = animal | cart | vehicle;

int categoryBit(int category) { return category >= 1 && category <= 3 ? 1 << (category - 1) : 0; }

bool readNumber(const json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

bool readWhole(const json& v, int& out, int minimum) {
    double d;
    if (!readNumber(v, d) || d != std::floor(d) || d < minimum || d > 1e9) return false;
    out = int(d);
    return true;
}

bool readItemAmount(const json& v, ItemAmount& out) {
    if (!v.is_object() || v.size() != 2 || !v.contains("item") || !v.contains("amount")) return false;
    return readWhole(v["item"], out.item, 1) && readNumber(v["amount"], out.amount);
}

struct Column {
    const char* key;
    int allowed; // categories that may have it
    int required; // categories that must have it
    const char* expected;
    std::function<bool(TransportType&, const json&)> read;
};

Column number(const char* key, double TransportType::*m, int allowed, int required) {
    return {key, allowed, required, "a number", [m](TransportType& t, const json& v) { return readNumber(v, t.*m); }};
}

Column whole(const char* key, int TransportType::*m, int allowed, int required, int minimum = 0) {
    return {key, allowed, required, minimum > 0 ? "a whole number above 0" : "a whole number, 0 or more",
            [m, minimum](TransportType& t, const json& v) { return readWhole(v, t.*m, minimum); }};
}

Column flag(const char* key, bool TransportType::*m, int allowed, int required) {
    return {key, allowed, required, "true or false", [m](TransportType& t, const json& v) {
                if (!v.is_boolean()) return false;
                t.*m = v.get<bool>();
                return true;
            }};
}

const std::vector<Column>& columns() {
    using T = TransportType;
    const int av = animal | vehicle, cv = cart | vehicle;
    static const std::vector<Column> list{
        whole("name", &T::name, anyCategory, anyCategory, 1),
        number("noticeability", &T::noticeability, anyCategory, anyCategory),
        whole("width", &T::width, anyCategory, anyCategory, 1),
        whole("height", &T::height, anyCategory, anyCategory, 1),
        whole("imageWidth", &T::imageWidth, anyCategory, anyCategory, 1),
        whole("imageHeight", &T::imageHeight, anyCategory, anyCategory, 1),
        number("zHeight", &T::zHeight, anyCategory, anyCategory),
        {"elevation", anyCategory, anyCategory, "2 or 3",
         [](T& t, const json& v) { return readWhole(v, t.elevation, 2) && t.elevation <= 3; }},
        number("armor", &T::armor, anyCategory, anyCategory),
        number("fireResistance", &T::fireResistance, anyCategory, anyCategory),
        number("explosionResistance", &T::explosionResistance, anyCategory, anyCategory),
        number("maxHealth", &T::maxHealth, anyCategory, anyCategory),
        number("capacity", &T::capacity, anyCategory, anyCategory),
        number("weight", &T::weight, anyCategory, anyCategory),
        whole("passengers", &T::passengers, anyCategory, anyCategory),
        whole("passengerSpaces", &T::passengerSpaces, anyCategory, anyCategory),
        number("price", &T::price, anyCategory, anyCategory),
        {"segments", anyCategory, anyCategory, "a list of [x, y] or [x, y, true] points",
         [](T& t, const json& v) {
             if (!v.is_array() || v.empty()) return false;
             std::vector<SegmentPoint> points;
             for (const auto& p : v) {
                 if (!p.is_array() || p.size() < 2 || p.size() > 3) return false;
                 SegmentPoint s;
                 if (!readNumber(p[0], s.x) || !readNumber(p[1], s.y)) return false;
                 if (p.size() == 3) {
                     if (!p[2].is_boolean()) return false;
                     s.end = p[2].get<bool>();
                 }
                 points.push_back(s);
             }
             t.segments = std::move(points);
             return true;
         }},
        number("speed", &T::speed, av, av),
        flag("canDragCarts", &T::canDragCarts, animal, animal),
        number("forageConsumption", &T::forageConsumption, animal, animal),
        number("waterConsumption", &T::waterConsumption, animal, animal),
        number("milkConsumption", &T::milkConsumption, animal, animal),
        number("droughtTolerance", &T::droughtTolerance, animal, animal),
        whole("meat", &T::meat, animal, animal, 1),
        number("skinAmount", &T::skinAmount, animal, animal),
        number("lifespan", &T::lifespan, animal, animal),
        number("gestation", &T::gestation, animal, animal),
        number("lactation", &T::lactation, animal, animal),
        number("maturity", &T::maturity, animal, animal),
        number("averageKids", &T::averageKids, animal, 0),
        {"produces", animal, 0, "a list of {\"item\": type, \"amount\": number}",
         [](T& t, const json& v) {
             if (!v.is_array()) return false;
             std::vector<ItemAmount> rows;
             for (const auto& e : v) {
                 ItemAmount a;
                 if (!readItemAmount(e, a)) return false;
                 rows.push_back(a);
             }
             t.produces = std::move(rows);
             return true;
         }},
        {"milk", animal, 0, "{\"item\": type, \"amount\": number}",
         [](T& t, const json& v) { return readItemAmount(v, t.milk); }},
        number("multiplication", &T::multiplication, cart, cart),
        number("maxLubricant", &T::maxLubricant, cv, cv),
        number("fuelConsumption", &T::fuelConsumption, vehicle, vehicle),
        number("fuelTank", &T::fuelTank, vehicle, vehicle),
        number("maxWater", &T::maxWater, vehicle, vehicle),
        number("yCorrection", &T::yCorrection, vehicle, 0),
        flag("windPowered", &T::windPowered, vehicle, 0),
    };
    return list;
}

std::optional<TransportType> parseType(const json& record, std::string& error) {
    if (!record.is_object()) {
        error = "the row is not an object";
        return std::nullopt;
    }
    TransportType row;
    if (!record.contains("category") || !readWhole(record["category"], row.category, 1) || row.category > 3) {
        error = "\"category\" must be 1 (animal), 2 (cart) or 3 (vehicle)";
        return std::nullopt;
    }
    const int bit = categoryBit(row.category);
    for (const auto& [key, value] : record.items()) {
        if (key == "//" || key == "category") continue;
        const Column* column = nullptr;
        for (const auto& c : columns())
            if (key == c.key) column = &c;
        if (!column) {
            error = "unknown key \"" + key + "\"";
            return std::nullopt;
        }
        if (!(column->allowed & bit)) {
            error = "\"" + key + "\" does not belong to this category";
            return std::nullopt;
        }
        if (!column->read(row, value)) {
            error = "bad value for \"" + key + "\": " + value.dump() + " (expected " + column->expected + ")";
            return std::nullopt;
        }
    }
    for (const auto& c : columns())
        if ((c.required & bit) && !record.contains(c.key)) {
            error = "missing key \"" + std::string(c.key) + "\"";
            return std::nullopt;
        }
    return row;
}

std::vector<std::optional<TransportType>> typeRows;
bool typesLoaded = false;

void ensureTypesLoaded() {
    if (typesLoaded) return;
    auto problems = TransportTypeTable::load(TransportTypeTable::defaultFile());
    if (!problems.empty()) {
        std::string text = "the transport type table is damaged:";
        for (const auto& p : problems) text += "\n  " + p;
        throw std::runtime_error(text);
    }
}

const TransportType noRow;

} // namespace

const TransportType* TransportTypeTable::operator[](int type) const {
    ensureTypesLoaded();
    if (type < 1 || type >= int(typeRows.size()) || !typeRows[type]) return nullptr;
    return &*typeRows[type];
}

int TransportTypeTable::size() const {
    ensureTypesLoaded();
    return int(typeRows.size());
}

std::string TransportTypeTable::defaultFile() { return rt::resourceRoot() + "/content/catalogue/transport_types.json"; }

std::vector<std::string> TransportTypeTable::load(const std::string& file) {
    const std::string name = file.substr(file.find_last_of('/') + 1);
    typesLoaded = true;
    typeRows.clear();
    std::ifstream in(file);
    if (!in) return {name + ": cannot be read"};
    json doc;
    try {
        doc = json::parse(in);
    } catch (const json::parse_error& e) {
        return {name + ": " + e.what()};
    }
    if (!doc.is_object() || !doc.contains("rows") || !doc["rows"].is_object())
        return {name + ": needs an object \"rows\" keyed by unit type"};
    std::vector<std::string> problems;
    for (const auto& [key, record] : doc["rows"].items()) {
        int type = 0;
        try {
            std::size_t used = 0;
            type = std::stoi(key, &used);
            if (used != key.size()) type = 0;
        } catch (const std::exception&) {
            type = 0;
        }
        if (type < 1 || type > 1000) {
            problems.push_back(name + ": row \"" + key + "\": the key must be a unit type from 1");
            continue;
        }
        std::string error;
        auto row = parseType(record, error);
        if (!row) {
            problems.push_back(name + ": row " + key + ": " + error);
            continue;
        }
        if (type >= int(typeRows.size())) typeRows.resize(type + 1);
        typeRows[type] = std::move(*row);
    }
    return problems;
}

TransportTypeTable TransportUnit::Types;

// --- riders ---------------------------------------------------------------------------------

double Rider::passengerSpaces() const {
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
    if (savePointer) randomPointer = SeededRandom::position();
    // A refused position (a damaged save) is not kept: the unit is then an ordinary one.
    if (setPointer && SeededRandom::setPosition(*setPointer)) randomPointer = *setPointer;
    cycleCounter = double(SeededRandom::integer(0, 59));
    this->type = type;
    const TransportType& t = row();
    if (t.category == TransportCategory::animal) {
        gender = double(SeededRandom::integer(1, 2));
        maxAge = t.lifespan * 30 * (0.8 + 0.4 * SeededRandom::real());
        age = rounded(maxAge * SeededRandom::real());
        _idealWeight = t.weight * (0.8 + 0.4 * SeededRandom::real());
        _maxHealth = rounded(t.maxHealth * _idealWeight / t.weight);
        _idealWeight *= gender == 1 ? 1.05 : 0.95;
        weight = idealWeight();
    } else {
        _maxHealth = t.maxHealth;
        weight = t.weight;
        lubricantLevel = t.maxLubricant;
        waterLevel = t.maxWater;
    }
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

double TransportUnit::skinAmount() const { return row().skinAmount * idealWeight() / row().weight; }

std::string TransportUnit::name() const { return givenName ? *givenName : Texts::fetch(row().name); }

// --- growth and health ----------------------------------------------------------------------

int TransportUnit::agePeriod() const {
    const TransportType& t = row();
    if (age < t.lactation) return 1;
    if (age < t.maturity) return 2;
    if (age < 0.8 * maxAge) return 3;
    return 4;
}

double TransportUnit::maxHealth() const {
    if (agePeriod() <= 2) return _maxHealth * std::max(age / row().maturity, 0.1);
    return _maxHealth;
}

double TransportUnit::idealWeight() const {
    if (agePeriod() <= 2) return rounded(std::max(_idealWeight / 10, _idealWeight * age / row().maturity));
    return _idealWeight;
}

double TransportUnit::health() const {
    const double most = maxHealth();
    if (_health > most) _health = most;
    return _health;
}

// --- load and seats ---------------------------------------------------------------------------

double TransportUnit::capacity() const {
    const TransportType& t = row();
    if (category() == TransportCategory::animal) {
        const int period = agePeriod();
        if (period == 1) return 0;
        double c = t.capacity * maxHealth() / t.maxHealth * weight / idealWeight();
        // Falls to nothing at maxAge; an animal kept past it carries nothing rather than
        // taking load away from the caravan.
        if (period == 4) c *= std::max(1 - (age - 0.8 * maxAge) / (0.2 * maxAge), 0.0);
        return c;
    }
    const double h = health() / maxHealth();
    return h < 0.3 ? t.capacity * h * 3 : t.capacity;
}

double TransportUnit::multiplication() const {
    const double h = health() / maxHealth();
    return h < 0.2 ? row().multiplication * (h + 0.8) : row().multiplication;
}

double TransportUnit::capacityWithCart() const {
    if (category() == TransportCategory::cart) return 0;
    if (cart) return std::min(capacity() * cart->multiplication() - cart->weight, cart->capacity());
    return capacity();
}

double TransportUnit::passengerSpaces() const {
    const TransportType& t = row();
    if (category() == TransportCategory::animal) return std::max(rounded(t.passengerSpaces * weight / t.weight), 1.0);
    return t.passengerSpaces;
}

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

void TransportUnit::removePassenger(const Rider& rider) {
    auto it = std::find(Passengers.begin(), Passengers.end(), rider);
    if (it != Passengers.end()) Passengers.erase(it);
    rider.setPassengerIn(nullptr);
}

void TransportUnit::removeFromPassengers() {
    if (passengerIn) passengerIn->removePassenger(this);
}

void TransportUnit::removeAllPassengers() {
    for (const Rider& r : Passengers) r.setPassengerIn(nullptr);
    Passengers = {};
}

std::vector<Rider> TransportUnit::normalizePassengers() {
    std::vector<Rider> unseated;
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
    if (const double f = forageConsumption(); f > 0) list.push_back({62, f});
    if (const double m = milkConsumption(); m > 0) list.push_back({row().milk.item, m});
    if (const double w = waterConsumption(); w > 0) list.push_back({1, w});
    return list;
}

std::vector<ItemAmount> TransportUnit::produces() const {
    const TransportType& t = row();
    std::vector<ItemAmount> list = t.produces;
    if (gender == 2 && t.milk.item > 0 && agePeriod() > 2) {
        double f = remainingLactation > 0 ? 2 : 1;
        if (pregnant) f *= 1 + 0.3 * (1 - remainingPregnancy / t.gestation);
        f *= weight / t.weight;
        if (age > 0.7 * maxAge) f *= std::max(1 - 5 * (age - 0.7 * maxAge) / maxAge, 0.0);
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
        if (age > 0.7 * maxAge) p *= 1 - (age - 0.7 * maxAge) / (maxAge - 0.7 * maxAge);
        const int period = agePeriod();
        if (period == 1) p *= age / t.lactation;
        else if (period == 2) p *= 1 + (t.maturity - age) / (t.maturity - t.lactation) * 0.5;
    }
    const double pointPrice = isAnimal                                ? GameData::healAnimalPrice
                              : category() == TransportCategory::cart ? GameData::repairCartPrice
                                                                      : GameData::repairCarPrice;
    p -= (maxHealth() - health()) * pointPrice;
    if (isAnimal) {
        const double meatPrice = orZero(Item::getDataFromType(meat()).price());
        const GoodsType* skin = Item::Goods[23];
        const double skinPrice = skin ? orZero(skin->price) : 0;
        p = std::max(p, meatPrice * meatAmount() + skinAmount() * skinPrice);
    }
    const double result = rounded(std::max(p, 0.0));
    return std::isnan(result) ? 0 : int(result);
}

// --- footprint ------------------------------------------------------------------------------------

int TransportUnit::width() const { return direction == 1 || direction == 3 ? row().height : row().width; }

int TransportUnit::height() const { return direction == 1 || direction == 3 ? row().width : row().height; }

int TransportUnit::widthWithCart() const {
    return cart && (direction == 1 || direction == 3) ? width() + cart->width() : width();
}

int TransportUnit::heightWithCart() const {
    return cart && (direction == 0 || direction == 2) ? height() + cart->height() : height();
}

std::vector<SegmentPoint> TransportUnit::segments() const {
    const std::vector<SegmentPoint>& points = row().segments;
    if (direction == 0) return points;
    if (direction < 0 || direction > 3) return {};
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
    if (isAnimal || cat == TransportCategory::vehicle)
        add(6, windPowered() ? figure(speed() * 100, 0) + "%" : figure(speed(), 1), "speed");
    if (isAnimal) {
        if (agePeriod() == 1) {
            add(1173, figure(milkConsumption(), 1), "milkConsumption");
        } else {
            add(1156, figure(forageConsumption(), 1), "forageConsumption");
            add(1137, figure(waterConsumption(), 1), "waterConsumption");
        }
        const std::vector<ItemAmount> products = production();
        if (!products.empty()) {
            add(1241, "", "productionTitle");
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
