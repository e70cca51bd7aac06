/*
 * Keeps a caravan's people, transport and cargo consistent with one another and builds its symbol
 * for the map. People and Transport hold the members through shared pointers, while the links
 * between them, such as caravan, passengerIn, cart, attachedTo and mother, have to be cut when one
 * side leaves. Equipment that people carry is also counted in the cargo as in use, so removing a
 * person adjusts both. destroy takes the caravan off the map, and remove releases what it holds.
 */
#include "IsoEngine/entities/Caravan.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Container.h"

namespace q2 {

const std::array<CaravanSkillEntry, 7> Caravan::skillsList{{
    {932, "doctorSkill", 1},
    {933, "veterinarySkill", 1},
    {934, "mechanicSkill", 1},
    {935, "huntingSkill", 1},
    {936, "collectingSkill", 1},
    {937, "sight", 100},
    {938, "smugglingSkill", 1},
}};

// --- construction -------------------------------------------------------------------------------

Caravan::Caravan(int type, std::shared_ptr<rt::Container> mapSymbolParent, GameData* gameData) {
    GD = gameData ? gameData : GameData::currentGame;
    lastConsumption = GD ? GD->Time : NaN;
    // A random start within the cycle keeps caravans made together from all reaching its end at
    // once.
    cycleCounter = MathFunctions::random(0, GameData::caravanCycleLength - 1);

    // Eleven entries, so that groups 1 to 10 index directly; entry 0 keeps its defaults.
    groupSettings.assign(11, GroupSettings{});
    std::map<int, int> everyFood;
    for (int row = 1; row < Item::Goods.size(); ++row)
        if (const GoodsType* g = Item::Goods[row]; g && g->food) everyFood[row] = 10;
    for (int g = 1; g <= 10; ++g) {
        GroupSettings& s = groupSettings[g];
        // Every group follows group 1: group 4 through group 3, groups 7 to 10 through 6.
        s.sameAsAnother = g != 1;
        // Group 1 names group 2 but does not follow it, as its sameAsAnother is false; group 8,
        // say, goes through 6 to 1.
        s.anotherGroup = g == 1 ? 2 : g == 4 ? 3 : g >= 7 ? 6 : 1;
        s.foodstuffs = everyFood;
    }

    this->type = type;
    if (const CaravanTypePreset* row = Presets::caravanType(type)) {
        aggressive = row->aggressive;
        slavers = row->slavers;
        name = Texts::fetch(row->name);
    }
    // Type 0 gets no map symbol, so mapSymbol and its parent may be null later on.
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
        // Angles run clockwise from straight up, as y grows downward: 0.5 to 5.7 covers 5.2 of
        // about 6.28 radians.
        const double a = 0.5 + i * 0.1;
        if (i == 0) g.moveTo(9 * std::sin(a), -9 * std::cos(a));
        else g.lineTo(9 * std::sin(a), -9 * std::cos(a));
    }
    g.moveTo(0, 0);
    g.lineTo(0, -13.5);
    mapSymbol->addChild(mapSymbolRotatingPart);

    // The labels hang on mapSymbol and not on the rotating part, so they stay level when the
    // heading turns.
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

// --- people -----------------------------------------------------------------------------------------

int Caravan::addPerson(std::shared_ptr<Character> person) {
    if (category == CaravanCategory::player) person->wasInPlayersCaravan = true;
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
    // Keeps the person alive to the end: People may hold the last owner, and the parameter is only
    // a raw pointer.
    const std::shared_ptr<Character> leaving = *it;
    if (withEquipment) {
        // The goods go with the person, so they leave the cargo as well.
        for (const auto& stack : leaving->equipment) reduceCargo(stack->type, stack->amount(), true);
    } else {
        removeEquipment(*leaving);
    }
    if (leaving->passengerIn) leaving->passengerIn->removePassenger(leaving.get());
    leaving->passengerIn = nullptr;
    // Whoever takes the person on (a town's hiring list) must not reach this caravan through them.
    if (leaving->caravan == this) leaving->caravan = nullptr;
    People.erase(std::find(People.begin(), People.end(), leaving));
}

// The goods stay in the cargo, so only inUse falls, to 0 at the lowest: 3 in use less a stack of 1
// leaves 2.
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

// --- transport -----------------------------------------------------------------------------------

void Caravan::addTransport(int unitType) { addTransport(std::make_shared<TransportUnit>(unitType)); }

void Caravan::addTransport(std::shared_ptr<TransportUnit> unit) {
    if (!unit) return;
    // Read before the move, after which unit is empty.
    const bool vehicle = unit->category() == TransportCategory::vehicle;
    Transport.push_back(std::move(unit));
    // A vehicle's tank adds to the room for fuel.
    if (vehicle) arrangeLiquidsContainers(ItemType::fuel);
}

void Caravan::removeTransport(std::shared_ptr<TransportUnit> unit, bool keepLinks) {
    if (!unit) return;
    // Links are cut from both ends, or units that stay would point at one that has gone. With
    // keepLinks the unit only leaves the list and its ties remain.
    if (!keepLinks) {
        if (unit->cart) unit->cart->attachedTo = nullptr;
        if (unit->category() == TransportCategory::cart && unit->attachedTo) {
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

// Raises one level of a unit from the cargo: with a limit of 10, a level of 7 and 2 in stock, the
// level becomes 9 and the cargo loses 2. A unit that is not in this caravan is left alone.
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
    topUp(*this, unit, &TransportUnit::lubricantLevel, unit.maxLubricant(), ItemType::lubricant);
}

void Caravan::fillWater(TransportUnit& unit) {
    topUp(*this, unit, &TransportUnit::waterLevel, unit.maxWater(), ItemType::water);
}

// Both sides are cleared together, so no passenger keeps pointing at a unit that no longer lists
// it.
void Caravan::removeAllPassengers() {
    for (const auto& p : People) p->passengerIn = nullptr;
    for (const auto& u : Transport) {
        u->passengerIn = nullptr;
        u->Passengers = {};
    }
}

int Caravan::animals() const {
    return int(std::count_if(Transport.begin(), Transport.end(),
                             [](const auto& u) { return u->category() == TransportCategory::animal; }));
}

// Units can ride in other units too, so both lists are searched for passengers.
double Caravan::passengersWeight() const {
    double kg = 0;
    for (const auto& u : Transport)
        if (u->passengerIn) kg += u->weight;
    for (const auto& p : People)
        if (p->passengerIn) kg += p->weight();
    return kg;
}

// The child check lets a second call pass without removing the symbol twice. People, transport and
// cargo remain.
void Caravan::destroy() {
    if (mapSymbolParent && mapSymbol && mapSymbolParent->getChildIndex(mapSymbol.get()) >= 0)
        mapSymbolParent->removeChild(mapSymbol.get());
    active = false;
}

// Drops the pointers to the symbol and its parent, which destroy needs, so destroy has to come
// first for the symbol to leave the map.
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

} // namespace q2
