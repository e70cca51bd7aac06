/*
 * Guards the saved form of people, transport units and a caravan by comparing encoded bytes with
 * stored files. Builders make fixed objects, each setting its own random seed before it constructs
 * anything, and their records are encoded to AMF3 and compared. The second half of each test goes
 * the other way: it decodes the stored file, loads the records into new objects, writes those
 * again and expects the same bytes. A field lost or altered on either path therefore shows up as a
 * difference.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/SeededRandom.h"
#include "platform/serial/Amf3.h"

#include "caravan_fixtures.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;
using rt::Value;
using namespace q2::testing;

// The saved records of a few people, units and a caravan, byte for byte as an earlier
// build of the save code wrote them. Whatever the save code becomes, these bytes stay.
fs::path golden(const char* file) { return fs::path(__FILE__).parent_path() / "../../fixtures/saves" / file; }

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives empty bytes and
// no error, so callers have to check for that themselves.
rt::Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return rt::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writing and loading use the same list of variables, so a change to that list affects both
// directions at once.
Value personRecord(const Character& c) { return rt::writeSaved(c, Character::variablesToSave); }

Value unitRecord(const TransportUnit& u) { return rt::writeSaved(u, TransportUnit::variablesToSave); }

Value caravanRecord(const Caravan& c) { return rt::writeSaved(c, Caravan::variablesToSave); }

void loadPerson(Character& c, const Value& record) {
    // A failed load is recorded but does not stop the test, which goes on to compare the bytes.
    EXPECT_TRUE(rt::readSaved(c, record, Character::variablesToSave).ok());
}

void loadUnit(TransportUnit& u, const Value& record) {
    EXPECT_TRUE(rt::readSaved(u, record, TransportUnit::variablesToSave).ok());
}

void loadCaravan(Caravan& c, const Value& record) {
    EXPECT_TRUE(rt::readSaved(c, record, Caravan::variablesToSave).ok());
}

// A drawn man of 64 with a wound, gear in both slots and no wrinkles left unset, and a
// woman whose skin colour was given, so her race is unset.
std::shared_ptr<Character> veteran() {
    // The seed comes before the constructor because the constructor draws from it. Setting it in
    // each builder also makes the result independent of what was built earlier.
    rt::SeededRandom::setSeed(4242);
    CharacterSettings s;
    s.gender = 1;
    s.age = 64;
    s.name = "Arun Belak";
    auto p = std::make_shared<Character>(s);
    // The fields below overwrite what the constructor chose, so they have to be set after it.
    p->setHP(p->maxHP() - 7);
    p->oldFaction = 3;
    p->weapons = {21, 0};
    // One slot has a list with entries and the other an empty one, so both forms of an inner array
    // are written.
    p->attachments = {std::vector<int>{2, 0}, std::vector<int>{}};
    p->grenadeAmounts = {0, 2};
    p->selectedAmmo = {32, 0};
    p->currModes = {1, 0};
    p->hunger = 12.5;
    p->dead = false;
    p->hairColor = ColorRecord(200, 190, 180, 0.75);
    // Stands for a number without a value. Comparing encoded bytes can check it, whereas comparing
    // the numbers could not, as NaN never equals itself.
    p->portraitWrinkles = Character::NaN;
    p->studyTime = 40;
    return p;
}

std::shared_ptr<Character> trader() {
    rt::SeededRandom::setSeed(77);
    CharacterSettings s;
    s.gender = 2;
    s.age = 31;
    s.name = "Mira Ostel";
    s.skinColor = ColorRecord(150, 110, 90, 1);
    s.category = 4;
    auto p = std::make_shared<Character>(s);
    // This number is too large for AMF3's 29-bit integers, so it can only be stored as a double.
    p->enslavedAt = 2509570000;
    p->wasInPlayersCaravan = true;
    return p;
}

// A pregnant cow with a name, and a car straight from the yard (its animal numbers unset).
std::shared_ptr<TransportUnit> cow() {
    rt::SeededRandom::setSeed(9);
    auto u = std::make_shared<TransportUnit>(6);
    u->pregnant = true;
    u->remainingPregnancy = 40;
    u->pregnantWith = 1;
    u->givenName = "Dusty";
    u->hunger = 3.5;
    return u;
}

std::shared_ptr<TransportUnit> car() {
    rt::SeededRandom::setSeed(10);
    return std::make_shared<TransportUnit>(3);
}

class SaveBytes : public CaravanTest {
protected:
    // The caravans are given a pointer to this object. As a fixture member it outlives those made
    // inside a test.
    GameData game;

    // A band on the move with people, a unit, cargo in containers, a history and a guard
    // post. Numbers the constructor takes from outside the seeded stream are fixed here.
    std::unique_ptr<Caravan> band() {
        auto c = std::make_unique<Caravan>(5, nullptr, &game);
        c->name = "Dune riders";
        c->cycleCounter = 17;
        c->lastConsumption = 2509570000;
        c->direction = 1.25;
        c->moving = false;
        c->x = 1200.5;
        c->y = -30;
        c->category = 4;
        c->menCountPhase = 2;
        c->money = 1234.5;
        c->hunt = false;
        // Starts at group 1 and leaves group 0 as the constructor made it. The settings of group 3
        // below have to follow this loop, or it would overwrite their foodstuffs.
        for (std::size_t g = 1; g < c->groupSettings.size(); ++g) c->groupSettings[g].foodstuffs = {{1, 10}, {62, 10}};
        c->groupSettings[3].sameAsAnother = false;
        c->groupSettings[3].foodRations = 60;
        c->groupSettings[3].medicineUse = {0, 1, 2, 3, 4};
        c->groupSettings[3].foodstuffs = {{5, 0}, {12, 7}};
        c->groupSettings[4].anotherGroup = 3;
        c->addPerson(veteran());
        c->addPerson(trader());
        c->Transport = {cow(), car()};
        c->addCargo(can10, 3);
        c->addCargo(1, 15);
        // Comes after both addCargo calls, as the cans and the liquid have to be aboard before one
        // can go into the other.
        c->moveLiquidsContainer(can10, 1, 0, -1);
        c->historicalData.push_back(HistoryPoint{2509568400, {{1, 3}}, {{62, 4.5}}, {}, {}});
        c->historicalData.back().population = 14;
        c->recentlyInteractedTowns = {4, 9};
        c->nowGoingToTown = 9;
        c->guardPosition = PointRecord{10, -20};
        c->cannibal = true;
        c->route = 2;
        c->chargingBatteries = {0, 720};
        c->concentrated = true;
        return c;
    }
};

Value peopleRecords() { return Value::array({personRecord(*veteran()), personRecord(*trader())}); }
Value unitRecords() { return Value::array({unitRecord(*cow()), unitRecord(*car())}); }

// People and units are kept as arrays beside the caravan's own record. The reload test sets the
// same three keys in the same order, so that both bundles encode alike.
Value caravanBundle(const Caravan& c) {
    Value people = Value::array();
    for (const auto& p : c.People) people.push(personRecord(*p));
    Value units = Value::array();
    for (const auto& u : c.Transport) units.push(unitRecord(*u));
    Value out = Value::object();
    out.set("caravan", caravanRecord(c));
    out.set("People", people);
    out.set("Transport", units);
    return out;
}

rt::Bytes encoded(const Value& v) {
    auto bytes = rt::encodeAmf3(v);
    // A failure is only recorded here, and the value is returned all the same, so the byte
    // comparison that follows may fail too.
    EXPECT_TRUE(bytes.ok) << bytes.error;
    return bytes.value;
}

Value decodedGolden(const char* file) {
    const rt::Bytes bytes = readFile(golden(file));
    // Tells an absent or empty file apart from one that does not decode, and prints its path.
    EXPECT_FALSE(bytes.empty()) << golden(file);
    auto read = rt::decodeAmf3(bytes);
    EXPECT_TRUE(read.ok) << read.error;
    return read.value;
}

// People are loaded as the loader does: built without draws, then the saved fields copied over.
Value reloadedPeople(const Value& records) {
    Value out = Value::array();
    for (const Value& record : records.elements()) {
        CharacterSettings none;
        none.disableRandom = true;
        // Each record gets an object of its own, so no field can carry over from the previous
        // person.
        Character copy(none);
        loadPerson(copy, record);
        out.push(personRecord(copy));
    }
    return out;
}

Value reloadedUnits(const Value& records) {
    Value out = Value::array();
    for (const Value& record : records.elements()) {
        // The type is a constructor argument, so it is read from the record before the other
        // fields are loaded.
        TransportUnit copy(int(record.getInt("type")));
        loadUnit(copy, record);
        out.push(unitRecord(copy));
    }
    return out;
}

TEST_F(SaveBytes, PeopleAreWrittenAsBefore) {
    // The first check covers writing alone; the second covers loading and writing again, starting
    // from the stored bytes.
    EXPECT_EQ(encoded(peopleRecords()), readFile(golden("character.amf")));
    EXPECT_EQ(encoded(reloadedPeople(decodedGolden("character.amf"))), readFile(golden("character.amf")));
}

TEST_F(SaveBytes, UnitsAreWrittenAsBefore) {
    EXPECT_EQ(encoded(unitRecords()), readFile(golden("transport_unit.amf")));
    EXPECT_EQ(encoded(reloadedUnits(decodedGolden("transport_unit.amf"))), readFile(golden("transport_unit.amf")));
}

TEST_F(SaveBytes, CaravanIsWrittenAsBefore) {
    const auto c = band();
    EXPECT_EQ(encoded(caravanBundle(*c)), readFile(golden("caravan.amf")));

    const Value saved = decodedGolden("caravan.amf");
    // The copy gets only the caravan's own record. People and units are reloaded separately from
    // their arrays and never attached to it.
    Caravan copy(int(saved.get("caravan").getInt("type")), nullptr, &game);
    loadCaravan(copy, saved.get("caravan"));
    Value again = Value::object();
    again.set("caravan", caravanRecord(copy));
    again.set("People", reloadedPeople(saved.get("People")));
    again.set("Transport", reloadedUnits(saved.get("Transport")));
    EXPECT_EQ(encoded(again), readFile(golden("caravan.amf")));
}

} // namespace
} // namespace q2
