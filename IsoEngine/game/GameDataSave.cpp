/*
 * Turns the running game into the bytes of a save. The first part lists the fields to keep and how
 * each is written and checked on reading; the second walks caravans and towns once and streams
 * them as AMF3. People and transport units met on that walk are written as numbers, their places
 * in two tables that follow after the towns. Whatever a position in the random stream still
 * rebuilds exactly is stored as that position instead of in full. generateSave compresses the
 * bytes, while saveRecord decodes them again into a Value.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/SavedRecordKinds.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/SaveGame.h"
#include "platform/core/SeededRandom.h"
#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"

namespace q2 {

namespace {

using rt::Unset;
using rt::Value;
using rt::saved::Flag;
using rt::saved::List;
using rt::saved::Number;
using rt::saved::Optional;
using rt::saved::Whole;
using rt::saved::WholeFrom;
using savegame::Keyed;

constexpr int maxCell = 1000000; // grid cells either way of the origin
constexpr int maxKey = 65535; // item, caravan type, tutorial and extension numbers

using MapPointKind = saved::XYKind<MapPoint>;
// A shop's wares and beasts; no code is below 0.
using AssortmentKind = saved::CodeAmountKind<&ItemAmount::item, "item", 0>;
using TransportAssortmentKind = saved::CodeAmountKind<&TransportAssortmentEntry::type, "type", 0>;

// One known price as an object. Item, town and location are whole numbers from 0 up; whether the
// town exists is not checked here.
struct KnownPriceKind {
    using Type = KnownPrice;
    static Value write(const KnownPrice& k, Unset) {
        Value out = Value::object();
        out.set("item", k.item);
        out.set("town", k.town);
        out.set("location", k.location);
        out.set("buyTime", k.buyTime);
        out.set("sellTime", k.sellTime);
        out.set("buyPrice", k.buyPrice);
        out.set("sellPrice", k.sellPrice);
        return out;
    }
    static bool read(const Value& v, KnownPrice& out, Unset unset) {
        // Read into a local first, so a record with one bad field leaves the caller's value as it
        // was.
        KnownPrice k;
        if (!v.isObject() || !WholeFrom<0>::read(v.get("item"), k.item, unset) ||
            !WholeFrom<0>::read(v.get("town"), k.town, unset) ||
            !WholeFrom<0>::read(v.get("location"), k.location, unset) ||
            !Number::read(v.get("buyTime"), k.buyTime, unset) || !Number::read(v.get("sellTime"), k.sellTime, unset) ||
            !Number::read(v.get("buyPrice"), k.buyPrice, unset) ||
            !Number::read(v.get("sellPrice"), k.sellPrice, unset))
            return false;
        out = k;
        return true;
    }
};

// A chance of a random group, bounded as the presets bound the areas' intensities: a number
// from 0 to 1 (areas that overlap combine into no more than 1).
struct ChanceKind {
    using Type = double;
    static Value write(double v, Unset unset) { return Number::write(v, unset); }
    static bool read(const Value& v, double& out, Unset unset) {
        double read = 0;
        // Written as a negation so that NaN is refused along with numbers out of range.
        if (!Number::read(v, read, unset) || !(read >= 0 && read <= 1)) return false;
        out = read;
        return true;
    }
};

// The grid keeps only its chances: every cell's town and caravan lists are written as null
// and come back empty, to be filled by the towns and the map.
struct SquaresKind {
    using Type = std::map<int, std::map<int, MapSquare>>;
    using Chances = Keyed<ChanceKind, 0, maxKey>;
    // Coordinates become the names of nested objects: the cell at -3, 12 is found under "-3" and
    // then "12".
    static Value write(const Type& grid, Unset unset) {
        Value out = Value::object();
        for (const auto& [sx, column] : grid) {
            Value col = Value::object();
            for (const auto& [sy, cell] : column) {
                Value c = Value::object();
                c.set("Towns", nullptr);
                c.set("GroupProbabilities", Chances::write(cell.GroupProbabilities, unset));
                c.set("Caravans", nullptr);
                col.set(std::to_string(sy), c);
            }
            out.set(std::to_string(sx), col);
        }
        return out;
    }
    static bool read(const Value& v, Type& out, Unset unset) {
        if (!v.isObject()) return false;
        // The grid is built aside and moved out at the end: a single bad name, cell or chance
        // refuses all of it and leaves the old grid in place.
        Type read;
        for (const auto& [colName, col] : v.members()) {
            // keyOf only turns the name into a number here. Coordinates may be negative, so they
            // have their own limit, maxCell either way, instead of the range used for the chances.
            const auto sx = Chances::keyOf(colName);
            if (!sx || std::abs(*sx) > maxCell || !col.isObject()) return false;
            for (const auto& [rowName, cell] : col.members()) {
                const auto sy = Chances::keyOf(rowName);
                if (!sy || std::abs(*sy) > maxCell || !cell.isObject()) return false;
                // This creates the cell even if no chances follow, so a cell without them still
                // exists after loading. Missing chances are fine; malformed ones are not.
                MapSquare& square = read[*sx][*sy];
                const Value chances = cell.get("GroupProbabilities");
                if (!chances.isUndefined() && !Chances::read(chances, square.GroupProbabilities, unset)) return false;
            }
        }
        out = std::move(read);
        return true;
    }
};

using Switches = Keyed<Flag, 0, maxKey>;
using rt::savedField;
using enum rt::Unset;

} // namespace

// The order here is the order in the save, and each text is the key its field is found under, so a
// renamed key no longer matches saves already written. A kind named beside a member sets its
// limits: revealedFactions, for one, takes only keys from 0 to maxFactions - 1. Caravans, towns
// and the story are not listed, since SaveWriter::record writes them itself.
const std::array<rt::SavedField<GameData>, 46> GameData::variablesToSave{{
    savedField<&GameData::seed>("seed", AsValue),
    savedField<&GameData::gameSpeed>("gameSpeed", AsValue),
    savedField<&GameData::doubleSpeed>("doubleSpeed", AsValue),
    savedField<&GameData::tripleSpeed>("tripleSpeed", AsValue),
    savedField<&GameData::difficulty, WholeFrom<1>>("difficulty", AsValue),
    savedField<&GameData::autoSave>("autoSave", AsValue),
    savedField<&GameData::adultContent>("adultContent", AsValue),
    savedField<&GameData::autoCenter>("autoCenter", AsValue),
    savedField<&GameData::showGrid>("showGrid", AsValue),
    savedField<&GameData::walkAnimationSpeed>("walkAnimationSpeed", AsValue),
    savedField<&GameData::interactWithFriendlyCaravans>("interactWithFriendlyCaravans", AsValue),
    savedField<&GameData::advancedTrading>("advancedTrading", AsValue),
    savedField<&GameData::pauseOnExitTown>("pauseOnExitTown", AsValue),
    savedField<&GameData::Time>("Time", AsValue),
    savedField<&GameData::Squares, SquaresKind>("Squares", AsValue),
    savedField<&GameData::factionRelations>("factionRelations", AsValue),
    savedField<&GameData::revealedFactions, Keyed<Flag, 0, maxFactions - 1>>("revealedFactions", AsValue),
    savedField<&GameData::mapCenterX>("mapCenterX", AsValue),
    savedField<&GameData::mapCenterY>("mapCenterY", AsValue),
    savedField<&GameData::mapScale>("mapScale", AsValue),
    savedField<&GameData::routeStart, Optional<MapPointKind>>("routeStart", Null),
    savedField<&GameData::routeEnd, Optional<MapPointKind>>("routeEnd", Null),
    savedField<&GameData::globalPrices, Keyed<Number, 0, maxKey>>("globalPrices", AsValue),
    savedField<&GameData::storyMode>("storyMode", AsValue),
    savedField<&GameData::globalCounter>("globalCounter", AsValue),
    savedField<&GameData::monthlyCounter>("monthlyCounter", AsValue),
    savedField<&GameData::build>("build", AsValue),
    savedField<&GameData::producedToday>("producedToday", AsValue),
    savedField<&GameData::sextantExperience>("sextantExperience", AsValue),
    savedField<&GameData::lastSextantPos>("lastSextantPos", AsValue),
    savedField<&GameData::lastSextantOffset>("lastSextantOffset", AsValue),
    savedField<&GameData::lastSextantMeasurement>("lastSextantMeasurement", AsValue),
    savedField<&GameData::windDirection>("windDirection", AsValue),
    savedField<&GameData::windStrength>("windStrength", AsValue),
    savedField<&GameData::missingRoutes, List<WholeFrom<0>>>("missingRoutes", AsValue),
    savedField<&GameData::updatingEconomy>("updatingEconomy", AsValue),
    savedField<&GameData::itemsToUpdate, List<WholeFrom<0>>>("itemsToUpdate", AsValue),
    savedField<&GameData::knownPrices, List<KnownPriceKind, saved::maxLongListLength>>("knownPrices", AsValue),
    savedField<&GameData::warnedAboutAdvancedTrading>("warnedAboutAdvancedTrading", AsValue),
    savedField<&GameData::distributeBatteries>("distributeBatteries", AsValue),
    savedField<&GameData::transportAsPassengers>("transportAsPassengers", AsValue),
    savedField<&GameData::showTutorial>("showTutorial", AsValue),
    savedField<&GameData::displayedTutorials, Switches>("displayedTutorials", AsValue),
    savedField<&GameData::initiatedDLC, Switches>("initiatedDLC", AsValue),
    savedField<&GameData::removedDLC, Switches>("removedDLC", AsValue),
    savedField<&GameData::canBreakEconomy>("canBreakEconomy", AsValue),
}};

namespace savegame {

// Values that belong to the class and not to one game. Each entry has exactly one of its two
// pointers set, the first for a number and the second for a flag; record() takes the flag whenever
// the number is null, so an entry with neither would crash the save.
const std::array<StaticField, 8>& staticsToSave() {
    static const std::array<StaticField, 8> statics{{
        {"foodAveragePrice", &GameData::foodAveragePrice, nullptr},
        {"upperBodyClothingAveragePrice", &GameData::upperBodyClothingAveragePrice, nullptr},
        {"lowerBodyClothingAveragePrice", &GameData::lowerBodyClothingAveragePrice, nullptr},
        {"shoesAveragePrice", &GameData::shoesAveragePrice, nullptr},
        {"hatAveragePrice", &GameData::hatAveragePrice, nullptr},
        {"averageGDPperCapita", &GameData::averageGDPperCapita, nullptr},
        {"soundFXOn", nullptr, &GameData::soundFXOn},
        {"musicOn", nullptr, &GameData::musicOn},
    }};
    return statics;
}

// The plain fields of a location. Its people, stock, slaves and transport are missing on purpose:
// SaveWriter::town writes them, partly as places in the shared tables.
const std::array<rt::SavedField<TownLocation>, 10> locationFields{{
    savedField<&TownLocation::visible>("visible", AsValue),
    savedField<&TownLocation::name>("name", AsValue),
    savedField<&TownLocation::assortment, List<AssortmentKind>>("assortment", AsValue),
    savedField<&TownLocation::transportAssortment, List<TransportAssortmentKind>>("transportAssortment", AsValue),
    savedField<&TownLocation::slavesAmount>("slavesAmount", AsValue),
    savedField<&TownLocation::money>("money", AsValue),
    savedField<&TownLocation::margin>("margin", AsValue),
    savedField<&TownLocation::relPrice>("relPrice", AsValue),
    savedField<&TownLocation::surgeries, Optional<List<Whole>>>("surgeries", Skip),
    savedField<&TownLocation::character, Optional<Whole>>("character", Skip),
}};

} // namespace savegame

// --- writing ------------------------------------------------------------------------------------

namespace {

using namespace savegame;

// The stream position goes back where it was after a check regenerates something.
class StreamKept {
public:
    // The generator is shared by the whole program, so without this a save would change the random
    // numbers the game draws next. Make one before rebuilding anything; the destructor then
    // restores the state on each way out, early returns included.
    StreamKept() : position_(rt::SeededRandom::position()), suspended_(rt::SeededRandom::suspended()) {}
    ~StreamKept() {
        rt::SeededRandom::setPosition(position_);
        rt::SeededRandom::setSuspended(suspended_);
    }

private:
    double position_;
    bool suspended_;
};

// A stack as {type, amount, inUse[, averagePrice]}, with its stored amount, not the reading.
Value stackRecord(const Item& stack, bool withInUse, bool withPrice) {
    Value e = Value::object();
    e.set("type", stack.type);
    e.set("amount", stack._amount);
    if (withInUse) e.set("inUse", stack.inUse);
    if (withPrice) e.set("averagePrice", stack.averagePrice);
    return e;
}

// Builds the stacks in memory, for comparing caravans in contents(). streamStacks is the
// counterpart that goes into the save.
Value stackList(const std::vector<std::shared_ptr<Item>>& stacks, bool withInUse, bool withPrice) {
    Value out = Value::array();
    for (const auto& stack : stacks) out.push(stackRecord(*stack, withInUse, withPrice));
    return out;
}

// Keeps the same keys in the same order as stackRecord, but writes them directly. The two flags
// leave a key out altogether instead of writing a default.
void streamStack(const Item& stack, bool withInUse, bool withPrice, rt::Amf3Stream& out) {
    out.beginObject();
    out.fixedKey("type");
    out.integer(stack.type);
    out.fixedKey("amount");
    out.number(stack._amount);
    if (withInUse) {
        out.fixedKey("inUse");
        out.number(stack.inUse);
    }
    if (withPrice) {
        out.fixedKey("averagePrice");
        out.number(stack.averagePrice);
    }
    out.endObject();
}

void streamStacks(const std::vector<std::shared_ptr<Item>>& stacks, bool withInUse, bool withPrice,
                  rt::Amf3Stream& out) {
    // AMF3 puts the length of an array before its elements, so exactly as many as announced must
    // follow. That is why gaps elsewhere are filled with undefined or null and not skipped.
    out.beginArray(stacks.size());
    for (const auto& stack : stacks) streamStack(*stack, withInUse, withPrice, out);
    out.endArray();
}

// What a person or unit writes of itself, as far as rebuilding it from its stream position
// gives it back: not the phase of its upkeep clock, drawn afresh wherever the stream stands,
// nor a person's build, which is drawn outside the stream on purpose.
template <class T>
Value ownFields(const T& object) {
    Value record = rt::writeSaved(object, std::span(T::variablesToSave));
    record.erase("cycleCounter");
    record.erase("originalBodyType");
    return record;
}

// NaN marks an object that has no stream position, or has forgotten it.
bool hasPointer(double pointer) { return !std::isnan(pointer); }

// A stream position is only worth keeping while the object is what it rebuilds: anything
// changed since (by trade, battle, upkeep or a move between groups) would be lost, so a
// changed object forgets its position and is written in full from then on.
bool stillAsGenerated(Character& person) {
    if (!hasPointer(person.randomPointer)) return false;
    // Has to come before the rebuilding, which moves the stream.
    StreamKept kept;
    CharacterSettings settings;
    settings.setPointer = person.randomPointer;
    const Character rebuilt(settings);
    // Equipment is not part of this comparison for a person, so peopleTable writes it in both
    // cases.
    if (ownFields(rebuilt) == ownFields(person)) return true;
    // This changes the live person, not a copy: saving is not a read-only operation, and the next
    // save skips the rebuilding at once.
    person.randomPointer = Character::NaN;
    return false;
}

bool stillAsGenerated(TransportUnit& unit) {
    if (!hasPointer(unit.randomPointer)) return false;
    StreamKept kept;
    // A unit needs its type as well as its position to be rebuilt, so transportTable stores both.
    const TransportUnit rebuilt(unit.type, false, unit.randomPointer);
    if (ownFields(rebuilt) == ownFields(unit)) return true;
    unit.randomPointer = TransportUnit::NaN;
    return false;
}

// Writes the SaveGame record straight into its AMF bytes, as they would come from the
// finished record: the world is walked once and no million-piece record is built.
class SaveWriter {
public:
    SaveWriter(GameData& game, rt::Amf3Stream& out) : game_(game), out_(out) {}

    // Writes the whole record, once per writer, as the tables are never cleared. Caravans and
    // towns must come before the two tables, because writing them is what fills the tables and
    // gives people and units their numbers.
    void record() {
        out_.beginObject();
        for (const auto& field : GameData::variablesToSave) {
            if (field.name != "build") {
                field.stream(game_, out_);
                continue;
            }
            // The build of the program that writes the save, not the game's own.
            out_.fixedKey("build");
            out_.integer(GameData::saveBuild);
        }
        out_.fixedKey(storyKey);
        out_.beginObject();
        // Without a story the object is still written, just empty, so the key is there in either
        // case.
        if (game_.Story) rt::streamSaved(*game_.Story, std::span(Qavrelin2MainStory::variablesToSave), out_);
        out_.endObject();
        out_.fixedKey(storyClassKey);
        out_.value(Value(Qavrelin2MainStory::qualifiedClassName));

        out_.fixedKey(caravansKey);
        out_.beginArray(game_.Caravans.size());
        for (const auto& caravan : game_.Caravans) {
            // An empty slot keeps its place as undefined, because recentlyInteractedCaravans
            // refers to caravans by their index.
            if (caravan) this->caravan(*caravan);
            else out_.undefined();
        }
        out_.endArray();

        // Counts up to the last filled slot, so empty ones at the end are dropped while gaps
        // before it stay. With slots 0 and 2 filled out of 5, three are written, the middle one
        // undefined.
        std::size_t towns = 0;
        for (std::size_t n = 0; n < game_.Towns.size(); ++n)
            if (game_.Towns[n]) towns = n + 1;
        out_.fixedKey(townsKey);
        out_.beginArray(towns);
        for (std::size_t n = 0; n < towns; ++n) {
            if (game_.Towns[n]) town(*game_.Towns[n]);
            else out_.undefined();
        }
        out_.endArray();

        // Both tables look up links in unitAt_, and the second also in personAt_, so neither can
        // be written until the walk above is complete.
        out_.fixedKey(peopleKey);
        peopleTable();
        out_.fixedKey(transportKey);
        transportTable();

        for (const StaticField& s : staticsToSave()) {
            out_.fixedKey(s.name);
            if (s.number) out_.number(*s.number);
            else out_.flag(*s.flag);
        }
        out_.endObject();
    }

private:
    void caravan(Caravan& caravan) {
        out_.beginObject();
        rt::streamSaved(caravan, std::span(Caravan::variablesToSave), out_);
        // There are two levels of shortening. A caravan that still matches its outfitting is
        // stored as one position, and its people and units enter no table. Otherwise they are all
        // listed, and each of them gets its own chance to be stored as a position in peopleTable
        // or transportTable.
        if (caravanAsGenerated(caravan)) {
            out_.fixedKey("randomPointer");
            out_.number(caravan.randomPointer);
            // The crew size was an input to the outfitting, so it goes along with the position;
            // NaN means that none was fixed.
            if (!std::isnan(caravan.fixedPeopleNum)) {
                out_.fixedKey("fixedPeopleNum");
                out_.number(caravan.fixedPeopleNum);
            }
        } else {
            out_.fixedKey("People");
            addPeople(caravan.People);
            out_.fixedKey("Transport");
            addUnits(caravan.Transport);
            out_.fixedKey("Cargo");
            streamStacks(caravan.Cargo, true, true, out_);
        }
        const auto& met = caravan.recentlyInteractedCaravans;
        out_.fixedKey("recentlyInteractedCaravans");
        out_.beginArray(met.size());
        // The pointers are only compared, never followed, so one to a caravan no longer in the
        // list does no harm here and is written as undefined.
        for (const Caravan* other : met) {
            const auto& all = game_.Caravans;
            const auto it =
                std::find_if(all.begin(), all.end(), [other](const auto& caravan) { return caravan.get() == other; });
            if (it == all.end()) out_.undefined();
            else out_.integer(it - all.begin());
        }
        out_.endArray();
        out_.endObject();
    }

    void town(const Town& town) {
        out_.beginObject();
        rt::streamSaved(town, std::span(Town::variablesToSave), out_);
        out_.fixedKey("people");
        addPeople(town.people);
        out_.fixedKey("locations");
        out_.beginArray(town.locations.size());
        for (const TownLocation& location : town.locations) {
            out_.beginObject();
            rt::streamSaved(location, std::span(locationFields), out_);
            // A location need not have a list of people at all. The key is left out then, which
            // differs from an empty list.
            if (location.people) {
                out_.fixedKey("people");
                addPeople(*location.people);
            }
            out_.fixedKey("stock");
            streamStacks(location.stock, false, false, out_);
            out_.fixedKey("slaves");
            addPeople(location.slaves);
            out_.fixedKey("transport");
            addUnits(location.transport);
            out_.endObject();
        }
        out_.endArray();
        out_.fixedKey("industries");
        industries(town.industries);
        out_.fixedKey("playersIndustries");
        industries(town.playersIndustries);
        out_.fixedKey("stock");
        streamStacks(town.stock, false, false, out_);
        out_.fixedKey("playersStorage");
        out_.beginArray(town.playersStorage.size());
        // An entry is either a unit or a stack, and kind tells a reader which. A unit goes into
        // the transport table and only its number stands here; a stack is written in place.
        for (const PlayersStorageEntry& entry : town.playersStorage) {
            out_.beginObject();
            if (const auto* unit = std::get_if<std::shared_ptr<TransportUnit>>(&entry)) {
                out_.fixedKey("kind");
                out_.integer(storedUnit);
                out_.fixedKey("vehicle");
                out_.integer(addUnit(*unit));
            } else {
                const Item& stack = *std::get<std::shared_ptr<Item>>(entry);
                out_.fixedKey("kind");
                out_.integer(storedStack);
                out_.fixedKey("type");
                out_.integer(stack.type);
                out_.fixedKey("amount");
                out_.number(stack._amount);
            }
            out_.endObject();
        }
        out_.endArray();
        out_.endObject();
    }

    // Rows follow the order in which the walk met the people, so a row's place is the number that
    // addPeople wrote for it.
    void peopleTable() {
        out_.beginArray(people_.size());
        for (Character* person : people_) {
            out_.beginObject();
            if (stillAsGenerated(*person)) {
                out_.fixedKey("randomPointer");
                out_.number(person->randomPointer);
            } else {
                rt::streamSaved(*person, std::span(Character::variablesToSave), out_);
            }
            // Written for a rebuilt person too, since the check above does not cover what they
            // carry.
            out_.fixedKey("equipment");
            streamStacks(person->equipment, true, false, out_);
            out_.fixedKey("loadedAmmo");
            out_.beginArray(person->loadedAmmo.size());
            for (const auto& magazine : person->loadedAmmo) {
                // An empty place stays as null, so the magazines after it keep their positions.
                if (magazine) streamStack(*magazine, true, false, out_);
                else out_.null();
            }
            out_.endArray();
            link("passengerIn", unitIndex(person->passengerIn));
            out_.endObject();
        }
        out_.endArray();
    }

    void transportTable() {
        out_.beginArray(units_.size());
        // Nothing in this loop adds a unit, so the announced length holds and the links below
        // refer to rows that are sure to be written.
        for (TransportUnit* unit : units_) {
            out_.beginObject();
            if (stillAsGenerated(*unit)) {
                out_.fixedKey("randomPointer");
                out_.number(unit->randomPointer);
                out_.fixedKey("type");
                out_.integer(unit->type);
            } else {
                rt::streamSaved(*unit, std::span(TransportUnit::variablesToSave), out_);
            }
            link("attachedTo", unitIndex(unit->attachedTo));
            link("cart", unitIndex(unit->cart));
            out_.fixedKey("Passengers");
            out_.beginArray(unit->Passengers.size());
            for (const Rider& rider : unit->Passengers) {
                // A rider is a unit or a person, each numbered in its own table, so the type
                // written next to the index is needed to tell the two apart. One outside the
                // tables leaves undefined in its seat.
                const auto i = rider.unit ? unitIndex(rider.unit) : personIndex(rider.person);
                if (!i) {
                    out_.undefined();
                    continue;
                }
                out_.beginObject();
                out_.fixedKey("type");
                out_.integer(rider.unit ? riderUnit : riderPerson);
                out_.fixedKey("index");
                out_.integer(std::int64_t(*i));
                out_.endObject();
            }
            out_.endArray();
            link("passengerIn", unitIndex(unit->passengerIn));
            link("mother", unitIndex(unit->mother));
            out_.endObject();
        }
        out_.endArray();
    }

    // A link without a target writes no key at all, so a reader has to take a missing key as
    // "none".
    void link(std::string_view key, std::optional<std::size_t> index) {
        if (!index) return;
        out_.fixedKey(key);
        out_.integer(std::int64_t(*index));
    }

    // Outfits a second caravan of the same type from the remembered position and compares the two.
    // The mismatch is remembered by clearing the position, so that costly step is not repeated in
    // later saves.
    bool caravanAsGenerated(Caravan& caravan) {
        if (!hasPointer(caravan.randomPointer)) return false;
        StreamKept kept;
        Caravan rebuilt(caravan.type, nullptr, &game_);
        // equipRandomCaravan takes an absent number for an open crew size, where the caravan
        // itself keeps NaN.
        const std::optional<int> fixed =
            std::isnan(caravan.fixedPeopleNum) ? std::nullopt : std::optional<int>(int(caravan.fixedPeopleNum));
        // The position is passed in and not taken from the running stream, and the guard above
        // puts the stream back afterwards.
        game_.equipRandomCaravan(rebuilt, fixed, caravan.randomPointer);
        if (contents(rebuilt) == contents(caravan)) return true;
        caravan.randomPointer = Caravan::NaN;
        return false;
    }

    // What outfitting makes of a caravan: its people with their kit, its animals and carts,
    // its cargo and money.
    static Value contents(const Caravan& caravan) {
        Value out = Value::object();
        Value people = Value::array();
        for (const auto& person : caravan.People) {
            Value p = ownFields(*person);
            p.set("equipment", stackList(person->equipment, true, false));
            people.push(p);
        }
        out.set("People", people);
        Value units = Value::array();
        for (const auto& unit : caravan.Transport) units.push(ownFields(*unit));
        out.set("Transport", units);
        out.set("Cargo", stackList(caravan.Cargo, true, true));
        out.set("money", caravan.money);
        return out;
    }

    // Writes a list of people as numbers and queues the people for the table. If 5 are queued
    // already, a list of 3 becomes 5, 6, 7.
    void addPeople(const std::vector<std::shared_ptr<Character>>& list) {
        out_.beginArray(list.size());
        for (const auto& person : list) {
            // Must come before the push_back, while the size is still this person's own index. A
            // person met twice gets two rows, but links keep to the first, as try_emplace leaves
            // an existing entry alone.
            personAt_.try_emplace(person.get(), people_.size());
            out_.integer(std::int64_t(people_.size()));
            people_.push_back(person.get());
        }
        out_.endArray();
    }
    // Returns the row just added, which for a unit met before is not the one its links use.
    std::size_t addUnit(const std::shared_ptr<TransportUnit>& unit) {
        unitAt_.try_emplace(unit.get(), units_.size());
        units_.push_back(unit.get());
        return units_.size() - 1;
    }
    void addUnits(const std::vector<std::shared_ptr<TransportUnit>>& list) {
        out_.beginArray(list.size());
        for (const auto& unit : list) out_.integer(std::int64_t(addUnit(unit)));
        out_.endArray();
    }
    void industries(const std::vector<std::shared_ptr<Industry>>& list) {
        out_.beginArray(list.size());
        for (const auto& industry : list) {
            out_.beginObject();
            rt::streamSaved(*industry, std::span(Industry::variablesToSave), out_);
            out_.endObject();
        }
        out_.endArray();
    }

    // The first place of a link in its table; a link outside the tables is left out.
    std::optional<std::size_t> unitIndex(const TransportUnit* unit) const {
        const auto it = unitAt_.find(unit);
        return it == unitAt_.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::size_t> personIndex(const Character* person) const {
        const auto it = personAt_.find(person);
        return it == personAt_.end() ? std::nullopt : std::optional(it->second);
    }

    // The writer owns neither the game nor the stream, and the tables hold plain pointers, so the
    // game's people and units must stay in place until record() returns.
    GameData& game_;
    rt::Amf3Stream& out_;
    std::vector<Character*> people_;
    std::vector<TransportUnit*> units_;
    // These map each object to its first row, so finding a link needs no search through the
    // tables.
    std::unordered_map<const Character*, std::size_t> personAt_;
    std::unordered_map<const TransportUnit*, std::size_t> unitAt_;
};

// The game can't be const here, because checking may clear stream positions that no longer hold. A
// failure of the stream shows only at finish(), as record() reports nothing.
rt::Result<rt::Bytes> saveBytes(GameData& game) {
    rt::Amf3Stream out;
    SaveWriter(game, out).record();
    return out.finish();
}

} // namespace

// Goes through the finished bytes and decodes them, so the result is what a reader of the save
// would get, and both ways of saving share one writer. A default Value means that writing or
// decoding failed.
Value GameData::saveRecord() {
    const rt::Result<rt::Bytes> packed = saveBytes(*this);
    if (!packed) return Value();
    rt::Result<Value> record = rt::decodeAmf3(packed.value);
    return record ? std::move(record.value) : Value();
}

// An empty vector means that writing or compressing failed, so check for it before replacing an
// older save with the result.
std::vector<std::uint8_t> GameData::generateSave() {
    const rt::Result<rt::Bytes> packed = saveBytes(*this);
    if (!packed) return {};
    rt::Result<rt::Bytes> compressed = rt::zlibCompress(packed.value);
    return compressed ? std::move(compressed.value) : std::vector<std::uint8_t>{};
}

} // namespace q2
