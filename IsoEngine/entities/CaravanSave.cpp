#include "IsoEngine/entities/Caravan.h"

#include <cmath>

#include "IsoEngine/game/GameData.h"

namespace q2 {

// --- saved fields ---------------------------------------------------------------------------------

namespace {

using rt::Value;

bool readWhole(const Value& v, int& out, int minimum = -2147483647) {
    if (!v.isNumber()) return false;
    const double d = v.asNumber();
    if (!std::isfinite(d) || d != std::floor(d) || d < minimum || d > 2147483647.0) return false;
    out = int(d);
    return true;
}

template <double Caravan::*M>
Value getNumber(const Caravan& c) {
    const double v = c.*M;
    return std::isnan(v) ? Value(nullptr) : Value(v);
}

// Unset numbers are written as null and read back as unset.
template <double Caravan::*M>
bool setNumber(Caravan& c, const Value& v) {
    if (v.isNull()) c.*M = Caravan::NaN;
    else if (v.isNumber()) c.*M = v.asNumber();
    else return false;
    return true;
}

template <bool Caravan::*M>
Value getFlag(const Caravan& c) {
    return Value(c.*M);
}

template <bool Caravan::*M>
bool setFlag(Caravan& c, const Value& v) {
    if (!v.isBool()) return false;
    c.*M = v.asBool();
    return true;
}

template <int Caravan::*M>
Value getWhole(const Caravan& c) {
    return Value(c.*M);
}

template <int Caravan::*M>
bool setWhole(Caravan& c, const Value& v) {
    return readWhole(v, c.*M);
}

Value getName(const Caravan& c) { return Value(c.name); }

bool setName(Caravan& c, const Value& v) {
    if (!v.isString()) return false;
    c.name = v.asString();
    return true;
}

Value itemAmounts(const std::vector<ItemAmount>& list) {
    Value out = Value::array();
    for (const ItemAmount& a : list) {
        Value e = Value::object();
        e.set("item", a.item);
        e.set("amount", a.amount);
        out.push(e);
    }
    return out;
}

bool readItemAmounts(const Value& v, std::vector<ItemAmount>& out) {
    if (!v.isArray()) return false;
    out.clear();
    for (const Value& e : v.elements()) {
        ItemAmount a;
        if (!e.isObject() || !readWhole(e.get("item"), a.item) || !e.get("amount").isNumber()) return false;
        a.amount = e.getNumber("amount");
        out.push_back(a);
    }
    return true;
}

Value getGroupSettings(const Caravan& c) {
    Value out = Value::array();
    out.push(Value(nullptr));
    for (std::size_t g = 1; g < c.groupSettings.size(); ++g) {
        const GroupSettings& s = c.groupSettings[g];
        Value record = Value::object();
        record.set("sameAsAnother", s.sameAsAnother);
        record.set("anotherGroup", s.anotherGroup);
        record.set("foodRations", s.foodRations);
        record.set("waterRations", s.waterRations);
        Value medicine = Value::array();
        for (int level : s.medicineUse) medicine.push(level);
        record.set("medicineUse", medicine);
        // Sparse by goods row: a missing row stays a hole, so the loader can tell it from 0.
        Value shares = Value::array();
        for (const auto& [row, share] : s.foodstuffs) shares.set(std::size_t(row), Value(share));
        record.set("foodstuffs", shares);
        out.push(record);
    }
    return out;
}

bool readGroup(const Value& v, GroupSettings& s, int groups) {
    if (!v.isObject() || !v.get("sameAsAnother").isBool() || !v.get("foodRations").isNumber() ||
        !v.get("waterRations").isNumber())
        return false;
    s.sameAsAnother = v.getBool("sameAsAnother");
    if (!readWhole(v.get("anotherGroup"), s.anotherGroup, 1) || s.anotherGroup >= groups) return false;
    s.foodRations = v.getNumber("foodRations");
    s.waterRations = v.getNumber("waterRations");
    const Value medicine = v.get("medicineUse");
    if (!medicine.isArray() || medicine.size() != 5) return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (!readWhole(medicine.at(i), s.medicineUse[i], 0) || s.medicineUse[i] >= int(GameData::medsDosage.size()))
            return false;
    const Value shares = v.get("foodstuffs");
    if (!shares.isArray() && !shares.isObject()) return false;
    s.foodstuffs.clear();
    for (std::size_t row = 0; row < shares.elements().size(); ++row) {
        const Value& share = shares.elements()[row];
        if (share.isNullish()) continue;
        if (!readWhole(share, s.foodstuffs[int(row)], 0)) return false;
    }
    for (const auto& [key, share] : shares.members()) {
        int row = 0;
        if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos || key.size() > 9) return false;
        row = std::stoi(key);
        if (!readWhole(share, s.foodstuffs[row], 0)) return false;
    }
    return true;
}

bool setGroupSettings(Caravan& c, const Value& v) {
    if (!v.isArray() || v.size() < 2) return false;
    const int groups = int(v.size());
    std::vector<GroupSettings> read(static_cast<std::size_t>(groups));
    for (int g = 1; g < groups; ++g)
        if (!readGroup(v.at(std::size_t(g)), read[std::size_t(g)], groups)) return false;
    // Every chain of links must end at a group with settings of its own.
    for (int g = 1; g < groups; ++g) {
        int at = g, steps = 0;
        while (read[std::size_t(at)].sameAsAnother && steps++ < groups) at = read[std::size_t(at)].anotherGroup;
        if (read[std::size_t(at)].sameAsAnother) return false;
    }
    c.groupSettings = std::move(read);
    return true;
}

Value getLiquidsContainers(const Caravan& c) {
    Value out = Value::object();
    for (const auto& [key, list] : c.liquidsContainers) {
        Value entries = Value::array();
        for (const auto& e : list) {
            Value record = Value::object();
            record.set("type", e.type);
            record.set("amount", e.amount);
            entries.push(record);
        }
        out.set(std::to_string(key), entries);
    }
    return out;
}

bool setLiquidsContainers(Caravan& c, const Value& v) {
    if (!v.isObject()) return false;
    std::map<int, std::vector<LiquidsContainerEntry>> read;
    for (const auto& [key, list] : v.members()) {
        const std::size_t digits = key.size() - (key.starts_with('-') ? 1 : 0);
        if (digits == 0 || digits > 9 || key.find_first_not_of("0123456789", key.size() - digits) != std::string::npos)
            return false;
        const int k = std::stoi(key);
        if (k < -1 || !list.isArray()) return false;
        auto& entries = read[k];
        for (const Value& e : list.elements()) {
            LiquidsContainerEntry entry;
            if (!e.isObject() || !readWhole(e.get("type"), entry.type, 1)) return false;
            entry.amount = e.getNumber("amount");
            if (!std::isfinite(entry.amount) || entry.amount < 0) return false;
            entries.push_back(entry);
        }
    }
    c.liquidsContainers = std::move(read);
    return true;
}

Value getHistory(const Caravan& c) {
    Value out = Value::array();
    for (const HistoryPoint& h : c.historicalData) {
        Value record = Value::object();
        record.set("time", h.time);
        record.set("production", itemAmounts(h.production));
        record.set("consumption", itemAmounts(h.consumption));
        record.set("playersProduction", itemAmounts(h.playersProduction));
        record.set("playersConsumption", itemAmounts(h.playersConsumption));
        if (!std::isnan(h.population)) record.set("population", h.population);
        if (!std::isnan(h.GDP)) record.set("GDP", h.GDP);
        out.push(record);
    }
    return out;
}

bool setHistory(Caravan& c, const Value& v) {
    if (!v.isArray()) return false;
    std::vector<HistoryPoint> read;
    for (const Value& e : v.elements()) {
        HistoryPoint h;
        if (!e.isObject() || !e.get("time").isNumber()) return false;
        h.time = e.getNumber("time");
        if (!readItemAmounts(e.get("production"), h.production) ||
            !readItemAmounts(e.get("consumption"), h.consumption) ||
            !readItemAmounts(e.get("playersProduction"), h.playersProduction) ||
            !readItemAmounts(e.get("playersConsumption"), h.playersConsumption))
            return false;
        h.population = e.getNumber("population");
        h.GDP = e.getNumber("GDP");
        read.push_back(std::move(h));
    }
    c.historicalData = std::move(read);
    return true;
}

Value getTowns(const Caravan& c) {
    Value out = Value::array();
    for (int town : c.recentlyInteractedTowns) out.push(town);
    return out;
}

bool setTowns(Caravan& c, const Value& v) {
    if (!v.isArray()) return false;
    std::vector<int> read;
    for (const Value& e : v.elements()) {
        int town = 0;
        if (!readWhole(e, town, 0)) return false;
        read.push_back(town);
    }
    c.recentlyInteractedTowns = std::move(read);
    return true;
}

Value getGuardPosition(const Caravan& c) {
    if (!c.guardPosition) return Value(nullptr);
    Value out = Value::object();
    out.set("x", c.guardPosition->x);
    out.set("y", c.guardPosition->y);
    return out;
}

bool setGuardPosition(Caravan& c, const Value& v) {
    if (v.isNull()) {
        c.guardPosition.reset();
        return true;
    }
    if (!v.isObject() || !v.get("x").isNumber() || !v.get("y").isNumber()) return false;
    c.guardPosition = PointRecord{v.getNumber("x"), v.getNumber("y")};
    return true;
}

Value getBatteries(const Caravan& c) {
    Value out = Value::array();
    for (double minutes : c.chargingBatteries) out.push(minutes);
    return out;
}

bool setBatteries(Caravan& c, const Value& v) {
    if (!v.isArray()) return false;
    std::vector<double> read;
    for (const Value& e : v.elements()) {
        if (!e.isNumber()) return false;
        read.push_back(e.asNumber());
    }
    c.chargingBatteries = std::move(read);
    return true;
}

#define Q2_NUM(f)                                                                                                      \
    CaravanSavedField { #f, &getNumber < &Caravan::f>, &setNumber < &Caravan::f> }
#define Q2_FLAG(f)                                                                                                     \
    CaravanSavedField { #f, &getFlag < &Caravan::f>, &setFlag < &Caravan::f> }
#define Q2_WHOLE(f)                                                                                                    \
    CaravanSavedField { #f, &getWhole < &Caravan::f>, &setWhole < &Caravan::f> }

} // namespace

const std::array<CaravanSavedField, 39> Caravan::variablesToSave{{
    Q2_NUM(direction),
    Q2_FLAG(moving),
    Q2_NUM(x),
    Q2_NUM(y),
    Q2_FLAG(active),
    Q2_NUM(category),
    Q2_WHOLE(type),
    Q2_FLAG(aggressive),
    CaravanSavedField{"name", &getName, &setName},
    Q2_FLAG(identified),
    Q2_WHOLE(menCountPhase),
    Q2_FLAG(slavers),
    Q2_NUM(money),
    Q2_NUM(cycleCounter),
    Q2_FLAG(collectForage),
    Q2_FLAG(hunt),
    Q2_FLAG(milk),
    Q2_FLAG(shear),
    Q2_FLAG(autoFillLubricant),
    Q2_FLAG(autoFillWater),
    CaravanSavedField{"groupSettings", &getGroupSettings, &setGroupSettings},
    CaravanSavedField{"liquidsContainers", &getLiquidsContainers, &setLiquidsContainers},
    Q2_NUM(zoneForageDevastation),
    Q2_NUM(zonePreyDevastation),
    CaravanSavedField{"historicalData", &getHistory, &setHistory},
    CaravanSavedField{"recentlyInteractedTowns", &getTowns, &setTowns},
    Q2_NUM(nowGoingToTown),
    Q2_NUM(specialPurpose),
    CaravanSavedField{"guardPosition", &getGuardPosition, &setGuardPosition},
    Q2_FLAG(looseGuard),
    Q2_FLAG(fearless),
    Q2_FLAG(deflected),
    Q2_FLAG(cannibal),
    Q2_NUM(route),
    Q2_NUM(routePoint),
    Q2_NUM(lastConsumption),
    CaravanSavedField{"chargingBatteries", &getBatteries, &setBatteries},
    Q2_FLAG(keepDistance),
    Q2_FLAG(concentrated),
}};

#undef Q2_NUM
#undef Q2_FLAG
#undef Q2_WHOLE

} // namespace q2
