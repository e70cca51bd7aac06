#include "IsoEngine/entities/Caravan.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Container.h"

namespace q2 {

namespace {

constexpr int waterType = 1;
constexpr int forageType = 62;
constexpr int medicineType = 63;
constexpr int fuelType = 64;
constexpr int humanMeatType = 174;

const GoodsType* goodsOf(int itemType) { return Item::getDataFromType(itemType).goods; }
bool isLiquid(int itemType) {
    const GoodsType* g = goodsOf(itemType);
    return g && g->liquid;
}
bool isContainer(int itemType) {
    const GoodsType* g = goodsOf(itemType);
    return g && g->liquidsContainer;
}
double volumeOf(int containerType) {
    const GoodsType* g = goodsOf(containerType);
    return g && g->volume > 0 ? g->volume : 0;
}
double weightOf(int containerType) {
    const GoodsType* g = goodsOf(containerType);
    return g && g->weight > 0 ? g->weight : 0;
}
bool isFreeKey(int key) { return key <= 0; } // set aside (-1) or empty (0)

const GroupSettings defaultGroup;

} // namespace

const std::array<CaravanSkillEntry, 7> Caravan::skillsList{{
    {932, "doctorSkill", 1},
    {933, "veterinarySkill", 1},
    {934, "mechanicSkill", 1},
    {935, "huntingSkill", 1},
    {936, "collectingSkill", 1},
    {937, "sight", 100},
    {938, "smugglingSkill", 1},
}};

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

// --- construction -------------------------------------------------------------------------------

Caravan::Caravan(int type, std::shared_ptr<rt::Container> mapSymbolParent, GameData* gameData) {
    GD = gameData ? gameData : GameData::currentGame;
    lastConsumption = GD ? GD->Time : NaN;
    cycleCounter = MathFunctions::random(0, GameData::caravanCycleLength - 1);

    groupSettings.assign(11, GroupSettings{});
    std::map<int, int> everyFood;
    for (int row = 1; row < Item::Goods.size(); ++row)
        if (const GoodsType* g = Item::Goods[row]; g && g->food) everyFood[row] = 10;
    for (int g = 1; g <= 10; ++g) {
        GroupSettings& s = groupSettings[g];
        // Every group follows group 1: group 4 through group 3, groups 7 to 10 through 6.
        s.sameAsAnother = g != 1;
        s.anotherGroup = g == 1 ? 2 : g == 4 ? 3 : g >= 7 ? 6 : 1;
        s.foodstuffs = everyFood;
    }

    this->type = type;
    if (const CaravanTypePreset* row = Presets::caravanType(type)) {
        aggressive = row->aggressive;
        slavers = row->slavers;
        name = Texts::fetch(row->name);
    }
    if (type != 0) {
        this->mapSymbolParent = std::move(mapSymbolParent);
        buildMapSymbol();
    }
}

Caravan::~Caravan() = default;

void Caravan::buildMapSymbol() {
    mapSymbol = std::make_shared<rt::Container>();
    mapSymbolRotatingPart = std::make_shared<rt::Shape>();
    rt::Graphics& g = mapSymbolRotatingPart->graphics;
    g.lineStyle(3, 0x000000, 0.3);
    // An open ring whose gap of about a radian faces up, and the heading stroke.
    for (int i = 0; i <= 52; ++i) {
        const double a = 0.5 + i * 0.1;
        if (i == 0) g.moveTo(9 * std::sin(a), -9 * std::cos(a));
        else g.lineTo(9 * std::sin(a), -9 * std::cos(a));
    }
    g.moveTo(0, 0);
    g.lineTo(0, -13.5);
    mapSymbol->addChild(mapSymbolRotatingPart);

    auto label = [&](double size, double y) {
        auto field = std::make_shared<EngineText>("", 0x444240, size, "center", -100, y, 200, 15);
        mapSymbol->addChild(field);
        return field;
    };
    mapSymbolText1 = label(10, 12);
    mapSymbolText2 = label(8, 22);
    mapSymbol->visible = false;
    if (mapSymbolParent) mapSymbolParent->addChild(mapSymbol);
}

double Caravan::faction() const {
    const CaravanTypePreset* row = Presets::caravanType(type);
    return row ? row->faction : NaN;
}

// --- cargo ----------------------------------------------------------------------------------------

Item* Caravan::findCargo(int itemType) const {
    for (const auto& stack : Cargo)
        if (stack->type == itemType) return stack.get();
    return nullptr;
}

void Caravan::addCargo(int itemType, double amount, bool markInUse, bool ignoreLiquidCapacity) {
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
    if (liquid && !ignoreLiquidCapacity) amount = std::min(amount, maxLiquidAmount(itemType));
    if (!(amount > 0)) return;
    if (!stack) {
        Cargo.push_back(std::make_shared<Item>(itemType, amount));
        stack = Cargo.back().get();
    } else {
        stack->_amount += amount;
    }
    if (markInUse) stack->inUse += amount;
    if (liquid) arrangeLiquidsContainers(itemType);
    if (goods && goods->device && !markInUse) stack->inUse += amount;
}

void Caravan::reduceCargo(int itemType, double amount, bool fromInUse) {
    if (!(amount > 0)) return;
    auto it =
        std::find_if(Cargo.begin(), Cargo.end(), [&](const auto& s) { return s->type == itemType && s->amount() > 0; });
    if (it == Cargo.end()) return;
    Item& stack = **it;
    stack._amount -= amount;
    if (fromInUse) stack.inUse -= amount;
    stack.inUse = std::max(std::min(stack.inUse, stack.amount()), 0.0);
    if (stack._amount < 0.05) Cargo.erase(it);
    if (isLiquid(itemType)) arrangeLiquidsContainers(itemType);
    if (isContainer(itemType)) reduceLiquidsContainers(itemType, amount);
}

// --- liquid containers ------------------------------------------------------------------------------

bool Caravan::addLiquidsContainer(int containerType, double count, int listKey) {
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
    for (auto& [key, list] : liquidsContainers) {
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

double Caravan::maxLiquidAmountBeforeDistribution(int liquidType) const {
    double room = 0;
    if (auto it = liquidsContainers.find(liquidType); it != liquidsContainers.end())
        for (const auto& e : it->second) room += volumeOf(e.type) * e.amount;
    if (liquidType == fuelType)
        for (const auto& unit : Transport)
            if (unit->category() == 3 && unit->fuelTank() > 0) room += unit->fuelTank();
    const Item* stack = findCargo(liquidType);
    return room - (stack ? stack->amount() : 0);
}

double Caravan::maxLiquidAmount(int liquidType) const {
    double room = maxLiquidAmountBeforeDistribution(liquidType);
    if (auto it = liquidsContainers.find(0); it != liquidsContainers.end())
        for (const auto& e : it->second) room += volumeOf(e.type) * e.amount;
    return room;
}

void Caravan::arrangeLiquidsContainers(int liquidType, bool spillExcess) {
    const double free = maxLiquidAmountBeforeDistribution(liquidType);
    double excess = -free;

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
            std::vector<Candidate> candidates;
            for (const auto& e : empty->second) {
                const double volume = volumeOf(e.type), weight = weightOf(e.type);
                candidates.push_back({e.type, e.amount, volume, weight > 0 ? volume / weight : 0});
            }
            double need = -free;
            while (need > 0 && !candidates.empty()) {
                // The container nearest in size to what is missing, lighter ones ahead on a near tie.
                const std::size_t w =
                    best(candidates, [&](const Candidate& c) { return c.ratio / 10 - std::fabs(c.volume - need); });
                moveLiquidsContainer(candidates[w].type, 1, 0, liquidType);
                need -= candidates[w].volume;
                takeOne(candidates, w);
            }
            excess = need;
        }
    }
    if (spillExcess && excess > 0) {
        reduceCargo(liquidType, excess);
        return;
    }
    if (free > 0) {
        double room = free;
        std::vector<Candidate> candidates;
        if (auto it = liquidsContainers.find(liquidType); it != liquidsContainers.end())
            for (const auto& e : it->second) {
                const double volume = volumeOf(e.type);
                if (volume <= room) candidates.push_back({e.type, e.amount, volume, weightOf(e.type)});
            }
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
    for (int liquid : liquids) arrangeLiquidsContainers(liquid, spillExcess);
}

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

    double change = 0;
    if (isFreeKey(fromKey) && toKey > 0) change = n;
    else if (fromKey > 0 && isFreeKey(toKey)) change = -n;
    if (change != 0)
        for (const auto& stack : Cargo)
            if (stack->type == containerType) stack->inUse = std::max(stack->inUse + change, 0.0);
}

// --- people -----------------------------------------------------------------------------------------

int Caravan::addPerson(std::shared_ptr<Character> person) {
    if (category == 0) person->wasInPlayersCaravan = true;
    person->caravan = this;
    People.push_back(std::move(person));
    return int(People.size()) - 1;
}

void Caravan::removePerson(int index, bool withEquipment) {
    if (index < 0 || index >= int(People.size())) return;
    removePerson(People[std::size_t(index)].get(), withEquipment);
}

void Caravan::removePerson(const Character* person, bool withEquipment) {
    auto it = std::find_if(People.begin(), People.end(), [&](const auto& p) { return p.get() == person; });
    if (it == People.end()) return;
    const std::shared_ptr<Character> leaving = *it;
    if (withEquipment) {
        for (const auto& stack : leaving->equipment) reduceCargo(stack->type, stack->amount(), true);
    } else {
        removeEquipment(*leaving);
    }
    if (leaving->passengerIn) leaving->passengerIn->removePassenger(leaving.get());
    leaving->passengerIn = nullptr;
    People.erase(std::find(People.begin(), People.end(), leaving));
}

void Caravan::removeEquipment(Character& person) {
    for (const auto& stack : person.equipment)
        if (Item* cargo = findCargo(stack->type)) cargo->inUse = std::max(cargo->inUse - stack->amount(), 0.0);
    person.equipment.clear();
    person.weapons = {0, 0};
    person.grenadeAmounts = {0, 0};
    person.Jacket = 0;
    person.Headgear = 0;
    person.attachments = {};
}

// --- supplies and load ----------------------------------------------------------------------------

namespace {

double shownAmount(const Caravan& c, int itemType) {
    const Item* stack = c.findCargo(itemType);
    return stack ? stack->amount() : 0;
}

} // namespace

double Caravan::water() const { return staticMode ? staticModeWater : shownAmount(*this, waterType); }

double Caravan::forage() const { return staticMode ? staticModeForage : shownAmount(*this, forageType); }

double Caravan::meds() const { return staticMode ? staticModeMeds : shownAmount(*this, medicineType); }

double Caravan::fuel() const { return shownAmount(*this, fuelType); }

double Caravan::food() const {
    if (staticMode) return staticModeFood;
    double kcal = 0;
    for (const auto& stack : Cargo) {
        if (stack->category() != 1) continue;
        const GoodsType* g = Item::Goods[stack->subCategory()];
        if (g && (g->food || (cannibal && stack->type == humanMeatType)) && g->calories > 0)
            kcal += stack->amount() * g->calories;
    }
    return kcal;
}

double Caravan::totalCargo() const {
    if (staticMode && type != 0) return staticModeTotalCargo;
    double kg = 0;
    for (const auto& stack : Cargo) kg += stack->totalWeight();
    return kg;
}

double Caravan::maxCargo() const {
    if (staticMode) return staticModeMaxCargo;
    double kg = 0;
    // Riders, prisoners and people just travelling along carry nothing.
    for (const auto& person : People)
        if (!person->passengerIn && person->category < 6 && person->category != 3) kg += person->capacity();
    // Carts count through the animal that draws them.
    for (const auto& unit : Transport)
        if (unit->category() != 2 && !unit->passengerIn) kg += unit->capacityWithCart() - unit->passengersWeight();
    return kg;
}

// --- ration groups and daily needs ----------------------------------------------------------------

const GroupSettings* Caravan::group(int number) const {
    if (number < 1 || number >= int(groupSettings.size())) return nullptr;
    return &groupSettings[std::size_t(number)];
}

int Caravan::getSettingsGroup(int category) const {
    int g = category;
    // The menu keeps the links free of cycles; a damaged save may not, so the walk is bounded.
    for (std::size_t steps = 0; steps < groupSettings.size(); ++steps) {
        const GroupSettings* s = group(g);
        if (!s || !s->sameAsAnother || !group(s->anotherGroup)) return g;
        g = s->anotherGroup;
    }
    return g;
}

namespace {

const GroupSettings& settingsOf(const GroupSettings* s) { return s ? *s : defaultGroup; }

bool selected(const std::optional<std::vector<int>>& categories, int category) {
    return !categories || std::find(categories->begin(), categories->end(), category) != categories->end();
}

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
    for (const auto& person : People)
        if (selected(categories, person->category)) out.push_back(person);
    return out;
}

double Caravan::selectedTotal(const std::optional<std::vector<int>>& categories, int which) const {
    double total = 0;
    for (const auto& person : People) {
        if (!selected(categories, person->category)) continue;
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
            if (!(share > 0)) continue;
            const auto stack = std::find_if(Cargo.begin(), Cargo.end(), [&row = row](const auto& st) {
                return st->category() == 1 && st->subCategory() == row;
            });
            if (stack == Cargo.end()) continue;
            const GoodsType* g = Item::Goods[row];
            // A food without calories cannot meet a calorie need; it would only swallow a share.
            if (!g || !(g->calories > 0)) continue;
            candidates.push_back({row, (*stack)->type, double(share), (*stack)->amount(), g->calories});
            shares += share;
        }
        for (const Candidate& cand : candidates) {
            double kcal = cand.share * (need / shares);
            if (!std::isnan(timeFraction)) kcal *= timeFraction;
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
    if (totalNeed >= stock) {
        for (const Entry& e : entries) result.push_back({e.row, e.amount, e.itemType});
        return result;
    }

    // Pass the shortages of foods that run out on to the others, evenly, each up to its stock.
    double shortfall = 0;
    int open = 0;
    for (Entry& e : entries) {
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
        double step = shortfall / open;
        for (const Entry& e : entries)
            if (!e.exhausted) step = std::min(step, e.amount * e.calories - e.need);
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
        const bool supplied = std::all_of(inputs.begin(), inputs.end(), [&](const ItemAmount& in) {
            return std::any_of(Cargo.begin(), Cargo.end(),
                               [&](const auto& s) { return s->type == in.item && s->amount() > 0; });
        });
        if (!supplied) continue;
        running.push_back(stack.get());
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

    auto inTransport = [&](const TransportUnit* unit) {
        return std::any_of(Transport.begin(), Transport.end(), [&](const auto& u) { return u.get() == unit; });
    };
    for (const auto& unit : Transport) {
        const int milkItem = unit->row().milk.item;
        for (const ItemAmount& need : unit->consumption()) {
            double a = need.amount;
            // A suckling drinks its mother's milk straight from her.
            if (milkItem > 0 && need.item == milkItem && !milk && unit->mother && inTransport(unit->mother)) {
                for (const ItemAmount& p : unit->mother->production())
                    if (p.item == milkItem) a -= p.amount;
                a = std::max(a, 0.0);
            }
            if (!(a > 0)) continue;
            const GoodsType* g = goodsOf(need.item);
            if (g && g->food && g->calories > 0) out.foodConsumption += g->calories * a;
            GameData::addItemToArray(out.consumption, {need.item, a});
        }
        for (const ItemAmount& p : unit->production())
            if (milk || p.item != milkItem) GameData::addItemToArray(out.production, p);
        if (unit->category() == 3 && !unit->passengerIn && unit->fuelConsumption() > 0)
            out.fuelPer100Km += unit->fuelConsumption();
    }

    double waterNeed = 0;
    for (const auto& person : People) {
        const GroupSettings& s = settingsOf(group(getSettingsGroup(person->category)));
        out.foodConsumption += person->GDA() * s.foodRations / 100;
        waterNeed += person->waterConsumption() * s.waterRations / 100;
    }
    // Water and medicine are always listed, at 0 too.
    GameData::addItemToArray(out.consumption, {waterType, waterNeed});
    GameData::addItemToArray(out.consumption, {medicineType, totalMedicineConsumption()});

    for (const ItemAmount& p : out.production) {
        const GoodsType* g = goodsOf(p.item);
        if (!g || !g->food) continue;
        if (g->calories > 0) out.foodProduction += p.amount * g->calories;
        if (g->waterPercentage > 0 && g->weight > 0) out.waterInFood += p.amount * g->waterPercentage * g->weight;
    }
    return out;
}

// --- speed, sight, skills and strength -----------------------------------------------------------

namespace {

bool isFighter(const Character& p) { return p.category == 1 || p.category == 2 || p.category == 5; }

// The weapon terms of one person's two slots in the war power.
double weaponTerms(const Character& p) {
    double sum = 0;
    for (int s = 0; s < 2; ++s) {
        const int row = p.weapons[std::size_t(s)];
        if (row <= 0) continue;
        const WeaponData* w = WeaponsData::Weapons[row];
        if (!w || !(w->price > 0)) continue;
        const WeaponType* kind = WeaponsData::WeaponTypes[w->type];
        const double m = kind && kind->category == 5 ? 5 : 1;
        sum += std::sqrt(w->price * m / (s + 1));
    }
    return sum;
}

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

// Highest first; a score that is not a number sorts last. Stable, so ties keep list order.
template <class T, class Key>
void sortHighestFirst(std::vector<T>& list, Key key) {
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) {
        const double ka = key(a), kb = key(b);
        if (std::isnan(kb)) return !std::isnan(ka);
        return ka > kb;
    });
}

} // namespace

bool Caravan::hasWindPowered() const {
    if (staticMode) return staticModeHasWindPowered;
    return std::any_of(Transport.begin(), Transport.end(),
                       [](const auto& u) { return !u->passengerIn && u->windPowered(); });
}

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
    if (category == 0) {
        const double riders = passengersWeight();
        const double load = totalCargo() + riders;
        const double capacity = std::max(maxCargo() + riders, 0.0);
        const double r = load / capacity; // NaN with neither load nor capacity: left alone
        if (r > 1.2) {
            v = 0;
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
    double w = windStrength * (4 - std::abs(1.5 - a)) / 3 * (0.7 + std::abs(a - 1.507) * 0.3);
    if (a > 2.3) w = 0;
    else if (a > 2) w *= 1 / ((a - 1.8) * 5);
    if (a > 1.5) w *= 1 / ((a + 0.5) / 2);
    const double windSpeed = w * minWindPoweredSpeed();
    if (allWindPowered()) return windSpeed;
    return std::min(speedWithoutWindPowered(), windSpeed);
}

double Caravan::mapSpeed() const { return speed() / 12 * GameData::mapModeTimeMultiplier; }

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
    const CaravanConsProd c = getConsumptionProduction(true);
    return c.electricityConsumption > c.electricityProduction;
}

double Caravan::noticeability() const {
    const double n = staticMode ? staticModeNoticeability : liveNoticeability();
    return moving ? n : n / 2;
}

// The figure for a moving caravan.
double Caravan::liveNoticeability() const {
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
        if (p->category != 1 && p->category != 2) continue;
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

double Caravan::liveActualWarPower() const {
    double sum = liveVisualWarPower();
    for (const auto& p : People)
        if (isFighter(*p))
            sum += 100 + p->physical() + p->accuracy() + p->maxAP() + std::sqrt(p->generalBattleExperience) +
                   weaponTerms(*p);
    return sum;
}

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

void Caravan::update() {
    if (!staticMode) return;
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
    if (windDriven) {
        staticModeMinWindPoweredSpeed = minWindPoweredSpeed();
        staticModeAllWindPowered = allWindPowered();
    }
    staticMode = true;
}

// --- transport, passengers, drivers and experience --------------------------------------------------

namespace {

constexpr int lubricantType = 79;

struct SeatEntry {
    Rider ref;
    double score = NAN;
};

double riderSpeed(const Rider& r) { return r.person ? r.person->speed() : r.unit->speed(); }

// The slow, the weak, the small, the light and the wounded come first. A cart has no speed,
// so its score is not a number.
double passengerScoreFormula(const Rider& r) {
    if (r.person) {
        const Character& p = *r.person;
        return 1000 / p.speed() - p.capacity() - p.passengerSpaces() * 10 - p.weight() + p.wounded() * 10;
    }
    const TransportUnit& u = *r.unit;
    return 1000 / u.speed() - u.capacity() - u.passengerSpaces() * 10 - u.weight;
}

bool hasPersonAboard(const TransportUnit& unit) {
    return std::any_of(unit.Passengers.begin(), unit.Passengers.end(), [](const Rider& r) { return r.person; });
}

bool needsDriver(const TransportUnit& unit) {
    return unit.category() == 3 && !unit.passengerIn && !hasPersonAboard(unit);
}

// The one person aboard a vehicle that needs a driver: moving them elsewhere would only
// swap one driverless vehicle for another.
bool soleDriver(const Character& p) {
    const TransportUnit* in = p.passengerIn;
    if (!in || in->category() != 3 || in->passengerIn) return false;
    return std::count_if(in->Passengers.begin(), in->Passengers.end(), [](const Rider& r) { return r.person; }) == 1;
}

void seat(TransportUnit& carrier, const Rider& rider, bool first = false) {
    if (first) carrier.Passengers.insert(carrier.Passengers.begin(), rider);
    else carrier.Passengers.push_back(rider);
    rider.setPassengerIn(&carrier);
}

} // namespace

void Caravan::addTransport(int unitType) { addTransport(std::make_shared<TransportUnit>(unitType)); }

void Caravan::addTransport(std::shared_ptr<TransportUnit> unit) {
    if (!unit) return;
    const bool vehicle = unit->category() == 3;
    Transport.push_back(std::move(unit));
    // A vehicle's tank adds to the room for fuel.
    if (vehicle) arrangeLiquidsContainers(fuelType);
}

void Caravan::removeTransport(std::shared_ptr<TransportUnit> unit, bool keepLinks) {
    if (!unit) return;
    if (!keepLinks) {
        if (unit->cart) unit->cart->attachedTo = nullptr;
        if (unit->category() == 2 && unit->attachedTo) {
            TransportUnit* animal = unit->attachedTo;
            animal->cart = nullptr;
            animal->normalizePassengers();
        }
        unit->mother = nullptr;
        for (const auto& other : Transport)
            if (other->mother == unit.get()) other->mother = nullptr;
        unit->removeAllPassengers();
        unit->cart = nullptr;
        unit->attachedTo = nullptr;
        unit->removeFromPassengers();
    }
    const auto it = std::find(Transport.begin(), Transport.end(), unit);
    if (it != Transport.end()) Transport.erase(it);
}

namespace {

void topUp(Caravan& c, TransportUnit& unit, double TransportUnit::*level, double most, int supply) {
    const bool ours =
        std::any_of(c.Transport.begin(), c.Transport.end(), [&](const auto& u) { return u.get() == &unit; });
    if (!ours || !(unit.*level < most)) return;
    const Item* stack = c.findCargo(supply);
    if (!stack) return;
    const double added = std::min(most - unit.*level, stack->amount());
    if (!(added > 0)) return;
    unit.*level += added;
    c.reduceCargo(supply, added);
}

} // namespace

void Caravan::fillLubricant(TransportUnit& unit) {
    topUp(*this, unit, &TransportUnit::lubricantLevel, unit.maxLubricant(), lubricantType);
}

void Caravan::fillWater(TransportUnit& unit) {
    topUp(*this, unit, &TransportUnit::waterLevel, unit.maxWater(), waterType);
}

bool Caravan::distributeDrivers() {
    std::vector<TransportUnit*> vehicles;
    for (const auto& u : Transport)
        if (needsDriver(*u)) vehicles.push_back(u.get());
    if (vehicles.empty()) return true;

    std::vector<SeatEntry> riders, walkers;
    for (const auto& p : People) {
        if (p->passengerIn) riders.push_back({p.get(), 1000 / p->weight()});
        else walkers.push_back({p.get(), passengerScoreFormula(p.get())});
    }
    sortHighestFirst(riders, [](const SeatEntry& e) { return e.score; });
    sortHighestFirst(walkers, [](const SeatEntry& e) { return e.score; });
    std::vector<Character*> candidates;
    for (const SeatEntry& e : riders) candidates.push_back(e.ref.person);
    for (const SeatEntry& e : walkers) candidates.push_back(e.ref.person);

    bool allServed = true;
    for (TransportUnit* vehicle : vehicles) {
        // A candidate counts only while taking them leaves no other vehicle without its driver.
        auto eligible = [](Character* c) { return !soleDriver(*c); };
        auto first = std::find_if(candidates.begin(), candidates.end(), eligible);
        if (first == candidates.end()) return false;
        const double freeLoad = vehicle->capacityWithCart() - vehicle->passengersWeight();
        const double freeSeats = vehicle->maxPassengersWithCart() - vehicle->passengerSpacesOccupied();
        auto fits = std::find_if(candidates.begin(), candidates.end(), [&](Character* c) {
            return eligible(c) && c->weight() <= freeLoad && c->passengerSpaces() <= freeSeats;
        });
        if (fits != candidates.end()) {
            Character* driver = *fits;
            candidates.erase(fits);
            driver->removeFromPassengers();
            seat(*vehicle, driver);
        } else {
            Character* driver = *first;
            candidates.erase(first);
            driver->removeFromPassengers();
            seat(*vehicle, driver, true);
            vehicle->normalizePassengers();
        }
        // Even the driver alone may be too much for the vehicle; then it still has none.
        if (!hasPersonAboard(*vehicle)) allServed = false;
    }
    return allServed;
}

void Caravan::distributePassengers(bool unseatFirst, bool skipUpdate) {
    if (unseatFirst) removeAllPassengers();
    distributeDrivers();

    std::vector<SeatEntry> carriers;
    for (const auto& u : Transport) {
        if (u->category() == 2) continue;
        carriers.push_back({u.get(), u->capacity() - u->passengersWeight() +
                                         (u->maxPassengersWithCart() - u->passengerSpacesOccupied()) * 100 +
                                         u->speed()});
    }
    const bool units = GD && GD->transportAsPassengers;
    std::vector<SeatEntry> waiting, spareCarts;
    std::size_t pullers = 0;
    if (units) {
        for (const auto& u : Transport) {
            if (u->passengerIn) continue;
            if (u->category() == 2) spareCarts.push_back({u.get()});
            else waiting.push_back({u.get()});
            if (u->canDragCarts()) ++pullers;
        }
    }
    for (const auto& p : People)
        if (!p->passengerIn) waiting.push_back({p.get()});
    for (SeatEntry& e : waiting) e.score = passengerScoreFormula(e.ref);
    if (units) {
        if (pullers >= spareCarts.size()) spareCarts.clear();
        else
            for (SeatEntry& e : spareCarts) e.score = e.ref.unit->multiplication() * 100 - e.ref.unit->weight;
    }
    const auto byScore = [](const SeatEntry& e) { return e.score; };
    sortHighestFirst(carriers, byScore);
    sortHighestFirst(waiting, byScore);

    if (pullers < spareCarts.size()) {
        sortHighestFirst(spareCarts, byScore);
        for (std::size_t i = spareCarts.size(); i-- > 0;) {
            if (spareCarts[i].ref.unit->attachedTo) continue;
            waiting.insert(waiting.begin(), {spareCarts[i].ref, infinity});
            spareCarts.erase(spareCarts.begin() + std::ptrdiff_t(i));
            if (pullers == 0) break;
        }
        for (std::size_t i = pullers; i < spareCarts.size(); ++i) waiting.insert(waiting.begin(), {spareCarts[i].ref});
    }

    double W0 = infinity;
    for (const SeatEntry& e : waiting) W0 = std::min(W0, e.ref.weight());

    for (const SeatEntry& c : carriers) {
        TransportUnit& carrier = *c.ref.unit;
        double freeLoad = carrier.capacityWithCart() - carrier.passengersWeight();
        double freeSeats = carrier.maxPassengersWithCart() - carrier.passengerSpacesOccupied();
        const double passes = std::min(std::floor(freeLoad / W0), freeSeats);
        const double carrierSpeed = carrier.speed();
        bool done = false;
        for (int pass = 0; pass < passes && !done; ++pass) {
            for (std::size_t i = 0; i < waiting.size() && !done;) {
                const Rider r = waiting[i].ref;
                const double v = riderSpeed(r);
                if (!(r.weight() <= freeLoad && r.passengerSpaces() <= freeSeats &&
                      (std::isnan(v) || v < carrierSpeed))) {
                    ++i;
                    continue;
                }
                bool unseated = false;
                if (r.unit && !r.unit->Passengers.empty()) {
                    for (const Rider& own : r.unit->Passengers) {
                        own.setPassengerIn(nullptr);
                        waiting.push_back({own, passengerScoreFormula(own)});
                    }
                    r.unit->Passengers = {};
                    unseated = true;
                }
                seat(carrier, r);
                waiting.erase(
                    std::find_if(waiting.begin(), waiting.end(), [&](const SeatEntry& e) { return e.ref == r; }));
                freeLoad -= r.weight();
                freeSeats -= r.passengerSpaces();
                if (freeSeats <= 0 || freeLoad < W0) done = true;
                if (unseated) {
                    sortHighestFirst(waiting, byScore);
                    i = 0;
                }
            }
        }
    }
    if (!skipUpdate) update();
}

void Caravan::distributeExperience(std::string_view skillName, std::string_view experienceField, double amount) {
    std::vector<std::pair<Character*, double>> ranking;
    for (const auto& p : People)
        if (p->category != 4) ranking.emplace_back(p.get(), p->getSkill(skillName));
    sortHighestFirst(ranking, [](const auto& e) { return e.second; });
    for (std::size_t k = 0; k < ranking.size(); ++k) {
        Character& p = *ranking[k].first;
        double gain = amount / double(k + 1) * p.learningCapacity();
        if (p.category == 3) gain /= 5;
        p.addExperience(experienceField, gain);
    }
}

void Caravan::removeAllPassengers() {
    for (const auto& p : People) p->passengerIn = nullptr;
    for (const auto& u : Transport) {
        u->passengerIn = nullptr;
        u->Passengers = {};
    }
}

int Caravan::animals() const {
    return int(std::count_if(Transport.begin(), Transport.end(), [](const auto& u) { return u->category() == 1; }));
}

bool Caravan::hasVehiclesWithoutDrivers() const {
    return std::any_of(Transport.begin(), Transport.end(), [](const auto& u) { return needsDriver(*u); });
}

double Caravan::passengersWeight() const {
    double kg = 0;
    for (const auto& u : Transport)
        if (u->passengerIn) kg += u->weight;
    for (const auto& p : People)
        if (p->passengerIn) kg += p->weight();
    return kg;
}

void Caravan::destroy() {
    if (mapSymbolParent && mapSymbol && mapSymbolParent->getChildIndex(mapSymbol.get()) >= 0)
        mapSymbolParent->removeChild(mapSymbol.get());
    active = false;
}

void Caravan::remove() {
    mapSymbol.reset();
    mapSymbolRotatingPart.reset();
    mapSymbolText1.reset();
    mapSymbolText2.reset();
    mapSymbolParent.reset();
    nearbyCaravans.clear();
    nearbyTowns.clear();
    for (auto& p : People) {
        if (p) p->remove();
        p.reset();
    }
    for (auto& u : Transport) {
        if (u) u->remove();
        u.reset();
    }
    for (auto& stack : Cargo) stack.reset();
    People.clear();
    Cargo.clear();
    Transport.clear();
}

// --- sharing-out of equipment and carts -------------------------------------------------------------

namespace {

constexpr int chargedBatteryType = 219;

bool armed(const Character& p) { return p.category == 1 || p.category == 2; }
double freeUnits(const Item& stack) { return stack.amount() - stack.inUse; }

const WeaponType* kindOf(const WeaponData& w) { return WeaponsData::WeaponTypes[w.type]; }
int kindCategory(const WeaponData* w) {
    const WeaponType* k = w ? kindOf(*w) : nullptr;
    return k ? k->category : 0;
}

// The rounds one weapon is meant to carry.
double basicLoad(const WeaponData& w) {
    const WeaponType* k = kindOf(w);
    if (!k) return 0;
    switch (k->category) {
    case 2:
        switch (k->subCategory) {
        case 1: return 5;
        case 2: return w.type == 15 ? 5 : 3;
        case 3: return 30;
        case 4: return 10;
        case 5: return 3;
        default: return 0;
        }
    case 3: return k->subCategory == 1 ? 5 : 3;
    case 4: return 30;
    case 5: return 3;
    default: return 0;
    }
}

// Group of a weapon for the choice of a second one; none for the fists.
std::optional<int> weaponKind(const WeaponData* w) {
    const WeaponType* k = w ? kindOf(*w) : nullptr;
    if (!k) return std::nullopt;
    switch (k->category) {
    case 1: return 1;
    case 2: return 2;
    case 3: return k->subCategory == 1 ? 2 : 3;
    case 4: return 4;
    case 5: return 3;
    default: return std::nullopt;
    }
}

int weaponItem(int row) { return Item::itemNumFromCatSubCat(2, row).value_or(0); }

// Hands one free unit of a stack to a person; the stack's inUse keeps count.
void handOut(Character& p, Item& stack, double units = 1) {
    p.addItemToEquipment(Item(stack.type, units));
    stack.inUse += units;
}

void unequipCategory(Character& p, int category) {
    std::vector<std::pair<int, double>> carried;
    for (const auto& e : p.equipment)
        if (e->category() == category) carried.emplace_back(e->type, e->_amount);
    for (const auto& [type, amount] : carried) p.unequip(type, amount);
}

struct PersonState {
    bool receivedPrimary = false;
    bool receivedSecondary = false;
    double weightReserved = NAN;
};

struct WeaponPretender {
    Character* person;
    std::size_t index; // in People, for the person's state
    double score;
};

struct WeaponOffer {
    const WeaponData* weapon;
    int row;
    Item* cargoReference;
    double price;
    double minWeight;
    std::vector<WeaponPretender> pretenders;
};

} // namespace

void Caravan::distributeWeapons() {
    for (const auto& p : People) {
        if (!armed(*p)) continue;
        for (int s = 0; s < 2; ++s) {
            const int row = p->weapons[std::size_t(s)];
            if (row <= 0) continue;
            const bool thrown = kindCategory(WeaponsData::Weapons[row]) == 5;
            p->unequip(weaponItem(row), thrown ? p->grenadeAmounts[std::size_t(s)] : 1);
        }
        p->grenadeAmounts = {0, 0};
        p->attachments = {};
        p->weapons = {0, 0};
        unequipCategory(*p, 4);
    }

    // Ammunition of a caliber that people outside the armed crew carry is theirs to keep.
    auto carriedByOthers = [&](int caliber) {
        double n = 0;
        for (const auto& p : People) {
            if (p->category < 3) continue;
            for (const auto& e : p->equipment)
                if (e->category() == 3)
                    if (const AmmoData* a = WeaponsData::Ammo[e->subCategory()]; a && a->type == caliber)
                        n += e->amount();
        }
        return n;
    };

    std::vector<WeaponOffer> offers;
    for (const auto& stack : Cargo) {
        if (stack->category() != 2) continue;
        const int row = stack->subCategory();
        const WeaponData* w = WeaponsData::Weapons[row];
        if (!w) continue;
        const int kind = kindCategory(w);
        const double F = freeUnits(*stack);
        double N = 0, M = 2, L = 0, R = 0;
        if (kind == 0 || kind == 1) {
            N = F;
        } else if (w->ammo == Character::moneyCaliber) {
            N = std::min(F, std::floor(money));
        } else {
            double A = 0;
            if (kind == 5) {
                A = F;
                L = 3;
                R = stack->weightPerUnit();
            } else {
                L = basicLoad(*w);
                const double others = carriedByOthers(w->ammo);
                double weight = 0;
                for (const auto& ammo : Cargo) {
                    if (ammo->category() != 3) continue;
                    const AmmoData* a = WeaponsData::Ammo[ammo->subCategory()];
                    if (!a || a->type != w->ammo) continue;
                    const double count = ammo->amount() - others;
                    A += count;
                    weight += ammo->weightPerUnit() * count;
                }
                R = A > 0 ? weight / A : 0;
            }
            if (A > 0) {
                N = A >= L * F ? F : std::floor(A / L);
                if (N == 0 && A >= L / 3 && F >= 1) N = 1;
                if (N > 0) M = std::min(A / (N * L), 2.0);
                if (N == 1 && A < L) L = A;
                if (kind == 5) M *= 7;
            }
        }
        if (!(N >= 1)) continue;
        const double minWeight = stack->weightPerUnit() + R * L;
        // Every unit of a stack draws the same pretenders with the same scores.
        std::vector<WeaponPretender> pretenders;
        const std::string skill = kind == 1 ? std::string() : WeaponsData::detectWeaponSkill(*w) + "Skill";
        for (std::size_t i = 0; i < People.size(); ++i) {
            Character* p = People[i].get();
            if (!armed(*p) || !(p->availableCapacity() >= minWeight)) continue;
            const double base = kind == 1 ? p->meleeDamage(*w) * p->meleeHitChance(*w) : p->getSkill(skill);
            pretenders.push_back({p, i, base * p->maxAP() + p->maxHP()});
        }
        for (int n = 0; n < int(N); ++n) offers.push_back({w, row, stack.get(), w->price * M, minWeight, pretenders});
    }
    sortHighestFirst(offers, [](const WeaponOffer& o) { return o.price; });

    std::vector<PersonState> state(People.size());
    auto best = [&](const WeaponOffer& o, auto qualifies) -> const WeaponPretender* {
        const WeaponPretender* chosen = nullptr;
        double top = -infinity;
        for (const WeaponPretender& wp : o.pretenders)
            if (wp.score > top && qualifies(*wp.person, state[wp.index])) {
                top = wp.score;
                chosen = &wp;
            }
        return chosen;
    };

    // Offers that found their person are marked rather than erased; the list is long.
    std::vector<bool> taken(offers.size(), false);
    for (std::size_t k = 0; k < offers.size(); ++k) {
        const WeaponOffer* it = &offers[k];
        const WeaponPretender* chosen = best(*it, [&](const Character& c, const PersonState& st) {
            return !st.receivedPrimary && c.availableCapacity() >= it->minWeight;
        });
        Character* p = chosen ? chosen->person : nullptr;
        if (!p || !(p->availableCapacity() >= it->cargoReference->weightPerUnit())) continue;
        handOut(*p, *it->cargoReference);
        p->weapons = {it->row, 0};
        if (kindCategory(it->weapon) == 5) p->grenadeAmounts[0] = 1;
        state[chosen->index].receivedPrimary = true;
        state[chosen->index].weightReserved = it->minWeight - it->weapon->weight;
        taken[k] = true;
    }

    // The first weapons are settled now; look each one up once, not once per offer.
    struct FirstWeapon {
        int row;
        const WeaponData* data;
        std::optional<int> group;
        int kindCategory;
    };
    std::vector<FirstWeapon> firsts;
    firsts.reserve(People.size());
    for (const auto& p : People) {
        const int row = p->weapons[0];
        const WeaponData* data = WeaponsData::Weapons[row];
        firsts.push_back({row, data, weaponKind(data), kindCategory(data)});
    }
    for (std::size_t k = 0; k < offers.size(); ++k) {
        if (taken[k]) continue;
        WeaponOffer& o = offers[k];
        const std::optional<int> group = weaponKind(o.weapon);
        const bool melee = kindCategory(o.weapon) == 1;
        for (WeaponPretender& wp : o.pretenders) {
            const FirstWeapon& first = firsts[wp.index];
            if (first.group != group) {
                wp.score += 100;
            } else if (first.kindCategory == 1 && melee) {
                // Two melee weapons are discouraged, two of one melee kind never happen.
                wp.score -= 100;
                if (first.data->type == o.weapon->type) wp.score = -infinity;
            }
            const double firstWeight = first.data ? first.data->weight : NAN;
            if (std::abs(firstWeight + state[wp.index].weightReserved - o.minWeight) > 5) wp.score += 50;
            if (first.row == o.row) wp.score = -infinity;
        }
    }
    for (std::size_t k = 0; k < offers.size(); ++k) {
        if (taken[k]) continue;
        const WeaponOffer& o = offers[k];
        const WeaponPretender* chosen = best(o, [&](const Character& c, const PersonState& st) {
            return !st.receivedSecondary && c.availableCapacity() >= o.minWeight + st.weightReserved;
        });
        Character* p = chosen ? chosen->person : nullptr;
        if (!p || !(p->availableCapacity() >= o.cargoReference->weightPerUnit()) ||
            !(p->availableCapacity() >= o.minWeight))
            continue;
        handOut(*p, *o.cargoReference);
        p->weapons[1] = o.row;
        if (kindCategory(o.weapon) == 5) p->grenadeAmounts[1] = 1;
        state[chosen->index].receivedSecondary = true;
    }

    // Attachments: every matching slot of anybody, best skill first, one per slot per round.
    struct AttachmentPretender {
        Character* charRef;
        int slot;
        double score;
    };
    struct AttachmentOffer {
        const AttachmentData* attachment;
        int row;
        Item* item;
        std::vector<AttachmentPretender> pretenders;
    };
    std::vector<AttachmentOffer> attachmentOffers;
    const WeaponData* fists = WeaponsData::Weapons[0];
    for (const auto& stack : Cargo) {
        if (stack->category() != 4) continue;
        const AttachmentData* a = WeaponsData::Attachments[stack->subCategory()];
        if (!a) continue;
        AttachmentOffer offer{a, stack->subCategory(), stack.get(), {}};
        for (const std::string& prefix : a->applicable)
            for (const auto& p : People)
                for (int s = 0; s < 2; ++s) {
                    const int row = p->weapons[std::size_t(s)];
                    const WeaponData* w = row > 0 ? WeaponsData::Weapons[row] : fists;
                    if (!w || WeaponsData::detectWeaponSkill(*w) != prefix) continue;
                    offer.pretenders.push_back({p.get(), s, p->getSkill(prefix + "Skill") * p->maxAP()});
                }
        sortHighestFirst(offer.pretenders, [](const AttachmentPretender& ap) { return ap.score; });
        attachmentOffers.push_back(std::move(offer));
    }
    sortHighestFirst(attachmentOffers, [](const AttachmentOffer& o) { return o.attachment->price; });

    auto holdsSameType = [](const Character& p, int attachmentType) {
        for (const auto& slot : p.attachments)
            for (int row : slot)
                if (const AttachmentData* a = row > 0 ? WeaponsData::Attachments[row] : nullptr;
                    a && a->type == attachmentType)
                    return true;
        return false;
    };
    std::size_t fill = 0;
    for (const AttachmentOffer& o : attachmentOffers) {
        for (const AttachmentPretender& ap : o.pretenders) {
            Character& p = *ap.charRef;
            auto& list = p.attachments[std::size_t(ap.slot)];
            if (!(freeUnits(*o.item) >= 1) || list.size() != fill || holdsSameType(p, o.attachment->type) ||
                !(p.availableCapacity() >= o.item->weightPerUnit()))
                continue;
            list.push_back(o.row);
            handOut(p, *o.item);
        }
        fill = std::size_t(Character::maxAttachments);
        for (const auto& p : People)
            for (const auto& slot : p->attachments) fill = std::min(fill, slot.size());
        if (fill >= std::size_t(Character::maxAttachments)) break;
    }
}

void Caravan::distributeAmmo() {
    for (const auto& p : People)
        if (armed(*p)) unequipCategory(*p, 3);

    // A pool is keyed by caliber for rounds and by weapon row for grenades.
    using Key = std::pair<bool, int>;
    struct AmmoShare {
        Character* owner;
        int slot;
        bool grenade;
        Key key;
        double relPart;
        double ammoReceived = 0;
        double desiredAmount = NAN;
    };
    struct PoolStack {
        Item* cargoRef;
        double units;
    };
    struct Pool {
        std::vector<PoolStack> stacks;
        double units = 0;
    };
    std::vector<AmmoShare> shares;
    std::map<Key, double> totals;
    for (const auto& p : People) {
        if (!armed(*p)) continue;
        for (int s = 0; s < 2; ++s) {
            const int row = p->weapons[std::size_t(s)];
            const WeaponData* w = row > 0 ? WeaponsData::Weapons[row] : nullptr;
            const int kind = kindCategory(w);
            if (kind < 2 || kind > 5) continue;
            const bool grenade = kind == 5;
            const Key key{grenade, grenade ? row : w->ammo};
            const double relPart = basicLoad(*w) * p->maxAP();
            totals[key] += relPart;
            shares.push_back({p.get(), s, grenade, key, relPart});
        }
    }
    std::map<Key, Pool> pools;
    for (const auto& stack : Cargo) {
        const double units = std::floor(freeUnits(*stack));
        if (!(units > 0)) continue;
        std::optional<Key> key;
        if (stack->category() == 3) {
            if (const AmmoData* a = WeaponsData::Ammo[stack->subCategory()]) key = Key{false, a->type};
        } else if (stack->category() == 2 && kindCategory(WeaponsData::Weapons[stack->subCategory()]) == 5) {
            key = Key{true, stack->subCategory()};
        }
        if (!key) continue;
        Pool& pool = pools[*key];
        pool.stacks.push_back({stack.get(), units});
        pool.units += units;
    }
    for (AmmoShare& share : shares)
        if (auto it = pools.find(share.key); it != pools.end())
            share.desiredAmount = share.relPart * (it->second.units / totals[share.key]);

    while (!shares.empty()) {
        const bool allServed = std::all_of(shares.begin(), shares.end(),
                                           [](const AmmoShare& a) { return a.ammoReceived >= a.desiredAmount; });
        for (auto it = shares.begin(); it != shares.end();) {
            auto pool = pools.find(it->key);
            if (pool == pools.end() || pool->second.units <= 0) {
                it = shares.erase(it);
                continue;
            }
            if (!(it->ammoReceived < it->desiredAmount) && !allServed) {
                ++it;
                continue;
            }
            Character& owner = *it->owner;
            auto unit = std::find_if(pool->second.stacks.begin(), pool->second.stacks.end(), [&](const PoolStack& ps) {
                return ps.units > 0 && ps.cargoRef->weightPerUnit() <= owner.availableCapacity() &&
                       freeUnits(*ps.cargoRef) >= 1;
            });
            if (unit == pool->second.stacks.end()) {
                it = shares.erase(it);
                continue;
            }
            handOut(owner, *unit->cargoRef);
            --unit->units;
            --pool->second.units;
            if (it->grenade) ++owner.grenadeAmounts[std::size_t(it->slot)];
            ++it->ammoReceived;
            ++it;
        }
    }

    if (!GD || !GD->distributeBatteries) return;
    for (const auto& p : People) {
        double carried = 0;
        for (const auto& e : p->equipment)
            if (e->type == chargedBatteryType) carried += e->_amount;
        if (carried > 0) p->reduceItemFromEquipment(chargedBatteryType, carried, false, true);
    }
    struct BatteryNeed {
        Character* person;
        double amount;
        double score;
        int index;
    };
    std::vector<BatteryNeed> needs;
    for (const auto& p : People) {
        const double price = p->price();
        for (int s = 0; s < 2; ++s) {
            const auto& list = p->attachments[std::size_t(s)];
            for (std::size_t i = 0; i < list.size(); ++i) {
                const AttachmentData* a = list[i] > 0 ? WeaponsData::Attachments[list[i]] : nullptr;
                if (a && a->batteries > 0) needs.push_back({p.get(), a->batteries, price, s * 2 + int(i)});
            }
        }
    }
    std::stable_sort(needs.begin(), needs.end(), [](const BatteryNeed& a, const BatteryNeed& b) {
        // Unpriced people last; the comparison must stay a strict order for the sort.
        const bool na = std::isnan(a.score), nb = std::isnan(b.score);
        if (na != nb) return nb;
        if (!na && a.score != b.score) return a.score > b.score;
        return a.index < b.index;
    });
    Item* stack = findCargo(chargedBatteryType);
    if (!stack) return;
    // Everything people carried is back by now; counting only free units still keeps
    // inUse within the stack should anything else hold batteries.
    double left = freeUnits(*stack);
    for (const BatteryNeed& need : needs) {
        if (!(left > 0)) break;
        if (left < need.amount) continue;
        handOut(*need.person, *stack, need.amount);
        left -= need.amount;
    }
}

void Caravan::distributeArmor() {
    for (const auto& p : People) {
        if (!armed(*p)) continue;
        p->Jacket = 0;
        p->Headgear = 0;
        unequipCategory(*p, 5);
    }
    struct ArmorPiece {
        Item* itemRef;
        const ArmorType* row;
        double armor;
    };
    std::vector<ArmorPiece> pieces;
    for (const auto& stack : Cargo) {
        if (stack->category() != 5) continue;
        const ArmorType* row = Item::Armor[stack->subCategory()];
        if (!row) continue;
        for (int n = 0; n < int(freeUnits(*stack)); ++n) pieces.push_back({stack.get(), row, row->armor});
    }
    sortHighestFirst(pieces, [](const ArmorPiece& a) { return a.armor; });
    struct ArmorCandidate {
        Character* person;
        double need;
    };
    std::vector<ArmorCandidate> candidates;
    for (const auto& p : People)
        if (armed(*p)) candidates.push_back({p.get(), p->AP * std::sqrt(p->generalBattleExperience) / (100 * p->HP())});
    const auto byNeed = [](const ArmorCandidate& c) { return c.need; };
    sortHighestFirst(candidates, byNeed);

    auto wear = [](Character& p, const ArmorPiece& piece) {
        handOut(p, *piece.itemRef);
        if (piece.row->type == 1) p.Jacket = piece.itemRef->subCategory();
        else p.Headgear = piece.itemRef->subCategory();
    };
    for (ArmorCandidate& c : candidates) {
        if (pieces.empty()) break;
        const ArmorPiece piece = pieces.front();
        if (!(piece.itemRef->weightPerUnit() <= c.person->availableCapacity())) continue;
        pieces.erase(pieces.begin());
        wear(*c.person, piece);
        c.need -= piece.armor;
    }
    if (pieces.empty()) return;
    sortHighestFirst(candidates, byNeed);
    for (const ArmorCandidate& c : candidates) {
        if (pieces.empty()) break;
        Character& p = *c.person;
        if (p.Jacket != 0 && p.Headgear != 0) continue;
        auto taken = pieces.begin();
        if (p.Jacket != 0)
            taken = std::find_if(pieces.begin(), pieces.end(), [](const ArmorPiece& a) { return a.row->type == 2; });
        else if (p.Headgear != 0)
            taken = std::find_if(pieces.begin(), pieces.end(), [](const ArmorPiece& a) { return a.row->type == 1; });
        if (taken == pieces.end()) continue;
        const ArmorPiece piece = *taken;
        pieces.erase(taken);
        if (piece.itemRef->weightPerUnit() <= p.availableCapacity()) wear(p, piece);
    }
}

bool Caravan::hasUnattachedCarts() const {
    return std::any_of(Transport.begin(), Transport.end(),
                       [](const auto& u) { return u->category() == 2 && !u->passengerIn && !u->attachedTo; });
}

void Caravan::distributeTransport(bool unhookAll, bool skipUpdate) {
    std::vector<TransportUnit*> pullers, carts;
    for (const auto& u : Transport) {
        if (unhookAll) {
            u->cart = nullptr;
            u->attachedTo = nullptr;
        }
        if (u->cart || u->attachedTo || u->passengerIn) continue;
        if (u->category() == 1 && u->canDragCarts()) pullers.push_back(u.get());
        else if (u->category() == 2) carts.push_back(u.get());
    }
    sortHighestFirst(pullers, [](const TransportUnit* u) { return u->capacity(); });
    std::stable_sort(carts.begin(), carts.end(), [](const TransportUnit* a, const TransportUnit* b) {
        const double ka[] = {a->capacity(), a->multiplication(), a->weight};
        const double kb[] = {b->capacity(), b->multiplication(), b->weight};
        for (int i = 0; i < 3; ++i)
            if (ka[i] != kb[i]) return ka[i] > kb[i] || (std::isnan(kb[i]) && !std::isnan(ka[i]));
        return false;
    });
    std::size_t next = 0;
    for (TransportUnit* cart : carts) {
        if (next >= pullers.size()) break;
        TransportUnit* animal = pullers[next];
        if (animal->capacity() * cart->multiplication() - cart->weight > 0) {
            animal->cart = cart;
            cart->attachedTo = animal;
            ++next;
        }
    }
    if (!skipUpdate) update();
}

} // namespace q2
