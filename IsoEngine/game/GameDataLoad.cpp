/*
 * Rebuilds a game from a packed save in stages 0 to 6, which must run in order, either in one call
 * or one at a time. Stage 0 records the empty game and decodes the save into a LoadState; the next
 * stages read settings, then units and people, then caravans, then towns, and the last two repair
 * the game and release the state. Units and people are built once and then claimed by index, so
 * that each has at most one holder. A failed check throws Refused, which loadStage turns into
 * refuseLoad, putting the empty game back.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/SaveGame.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/serial/Amf3.h"
#include "platform/serial/ValueDrop.h"
#include "platform/serial/Zlib.h"

namespace q2 {

// Keyed by extension id. Stage 1 compares it with the extensions the save had initiated.
std::map<int, bool> GameData::loadedExtensions;

namespace {

using namespace savegame;
using rt::Value;

// Beyond these a save is not one this game could have written. People count in all: the
// saved ones and those the generated groups are rebuilt with, which a few bytes each ask for.
constexpr std::size_t maxPeople = 100000;
constexpr std::size_t maxUnits = 100000;
constexpr std::size_t maxCaravans = 10000;
constexpr double maxCrew = 500; // people a fixed-size generated caravan may ask for

// A failed check inside a stage: the stage stops and the load is refused with the reason.
struct Refused {
    // It does not derive from std::exception, so loadStage catches it separately and passes the
    // reason on unaltered.
    std::string why;
};

// Being noreturn, it lets the code after a check rely on what was checked, without an else branch.
[[noreturn]] void refuse(std::string why) { throw Refused{std::move(why)}; }

// Several members of a record in one walk. People carry about a hundred keys, and a look-up
// by name would first index every one of them for the few the loader reads that way.
template <std::size_t n>
std::array<const Value*, n> membersNamed(const Value& record, const std::array<std::string_view, n>& keys) {
    // The first member with a matching name wins, and a name that is absent leaves a null pointer.
    // The pointers lead into the record and are no longer valid once it is gone.
    std::array<const Value*, n> found{};
    for (const Value::Member& m : record.members())
        for (std::size_t k = 0; k < n; ++k)
            if (!found[k] && std::string_view(m.first) == keys[k]) found[k] = &m.second;
    return found;
}

// A list of the save: an array without named members and no longer than the game lets it
// grow; absent gives an empty list.
const Value::Elements& listOf(const Value* v, std::string_view key, std::string_view what,
                              std::size_t most = rt::saved::maxListLength) {
    // The function returns a reference, so the empty list has to outlive the call.
    static const Value::Elements none;
    if (!v || v->isUndefined()) return none;
    if (!v->isArray() || !v->members().empty())
        refuse(std::string(what) + ": \"" + std::string(key) + "\" is not a list");
    if (v->elements().size() > most)
        refuse(std::string(what) + ": \"" + std::string(key) + "\" holds more than " + std::to_string(most) +
               " entries");
    return v->elements();
}

const Value::Elements& listAt(const Value& record, std::string_view key, std::string_view what,
                              std::size_t most = rt::saved::maxListLength) {
    return listOf(record.find(key), key, what, most);
}

// Every list of item stacks keeps one stack a type.
std::size_t mostStacks() { return std::size_t(Item::Items.size()); }

void readFields(auto& object, const Value& record, auto table, std::string_view what) {
    // Absent fields are not judged here; only a value that is present and does not fit refuses the
    // load, and the first such field is named.
    const rt::SavedRead read = rt::readSaved(object, record, table);
    if (!read.record) refuse(std::string(what) + " is not a record");
    if (!read.refused.empty())
        refuse(std::string(what) + ": field \"" + std::string(read.refused.front()) + "\" does not fit");
}

double numberAt(const Value& record, std::string_view key, std::string_view what) {
    const Value& v = rt::saved::memberOf(record, key);
    // NaN and infinity are refused too, so callers can compare and round the result without
    // further checks.
    if (!v.isNumber() || !std::isfinite(v.asNumber()))
        refuse(std::string(what) + ": \"" + std::string(key) + "\" is not a number");
    return v.asNumber();
}

int itemTypeAt(const Value& record, std::string_view what) {
    const double type = numberAt(record, "type", what);
    // Whole number and range are checked before the cast, because converting a double that does
    // not fit an int is undefined.
    if (type != std::floor(type) || type < 0 || type > CatalogueTable<int>::maxIndex ||
        !Item::getDataFromType(int(type)))
        refuse(std::string(what) + ": unknown item type");
    return int(type);
}

double positionAt(const Value& record, std::string_view what) {
    const double p = numberAt(record, "randomPointer", what);
    // A position counts steps in the random stream, so fractions and negative values have no
    // meaning.
    if (p < 0 || p != std::floor(p) || p > rt::SeededRandom::maxPosition)
        refuse(std::string(what) + ": bad stream position");
    return p;
}

// {type, amount[, inUse][, averagePrice]} as a new stack.
std::shared_ptr<Item> stackFrom(const Value& record, bool withInUse, bool withPrice, std::string_view what) {
    if (!record.isObject()) refuse(std::string(what) + ": a stack is not a record");
    auto stack = std::make_shared<Item>(itemTypeAt(record, what));
    stack->_amount = numberAt(record, "amount", what);
    if (withInUse) stack->inUse = numberAt(record, "inUse", what);
    if (withPrice) {
        const Value& price = rt::saved::memberOf(record, "averagePrice");
        // Unlike the amount, the average price only has to be a number, so NaN gets through and is
        // kept.
        if (!price.isNumber()) refuse(std::string(what) + ": bad average price");
        stack->averagePrice = price.asNumber();
    }
    return stack;
}

std::vector<std::shared_ptr<Item>> stacksFrom(const Value::Elements& list, bool withInUse, bool withPrice,
                                              std::string_view what) {
    // The limit is checked before reserve, so an oversized list is refused before any memory is
    // set aside for it.
    if (list.size() > mostStacks())
        refuse(std::string(what) + ": more stacks than there are item types (" + std::to_string(mostStacks()) + ")");
    std::vector<std::shared_ptr<Item>> out;
    out.reserve(list.size());
    for (const Value& e : list) out.push_back(stackFrom(e, withInUse, withPrice, what));
    return out;
}

} // namespace

std::shared_ptr<Character> GameData::LoadState::person(const Value& index, std::string_view what) const {
    // This only looks a person up, as seats and passengers need; the claim functions also record
    // who holds them.
    const auto i = indexOf(index, people.size());
    if (!i) refuse(std::string(what) + ": person index out of range");
    return people[*i];
}

std::shared_ptr<TransportUnit> GameData::LoadState::unit(const Value& index, std::string_view what) const {
    const auto i = indexOf(index, units.size());
    if (!i) refuse(std::string(what) + ": transport index out of range");
    return units[*i];
}

std::shared_ptr<Character> GameData::LoadState::claimPerson(const Value& index, std::string_view what) {
    auto p = person(index, what);
    // The index can be dereferenced unchecked because person() has already refused one out of
    // range. The flags are sized at the end of stage 2, so no claim may come before that.
    const std::size_t i = *indexOf(index, people.size());
    if (personPlaced[i]) refuse(std::string(what) + ": a person is held twice");
    personPlaced[i] = true;
    return p;
}

std::shared_ptr<TransportUnit> GameData::LoadState::claimUnit(const Value& index, std::string_view what) {
    auto u = unit(index, what);
    const std::size_t i = *indexOf(index, units.size());
    // A unit held by two owners would be moved and changed by both, so the second claim refuses
    // the save.
    if (unitPlaced[i]) refuse(std::string(what) + ": a unit is held twice");
    unitPlaced[i] = true;
    return u;
}

std::vector<std::shared_ptr<Character>> GameData::LoadState::claimPeople(const Value& record, std::string_view key,
                                                                         std::string_view what) {
    std::vector<std::shared_ptr<Character>> out;
    // The order of the saved list is kept. If a claim fails halfway, the flags already set do not
    // matter, since the whole load is dropped.
    for (const Value& i : listAt(record, key, what)) out.push_back(claimPerson(i, what));
    return out;
}

std::vector<std::shared_ptr<TransportUnit>> GameData::LoadState::claimUnits(const Value& record, std::string_view key,
                                                                            std::string_view what) {
    std::vector<std::shared_ptr<TransportUnit>> out;
    for (const Value& i : listAt(record, key, what)) out.push_back(claimUnit(i, what));
    return out;
}

void GameData::LoadState::readHistoriesAside() {
    const Value* towns = record.find(townsKey);
    if (!towns || !towns->isArray()) return;
    const Value::Elements* records = &towns->elements();
    // Every slot exists before the thread starts, so the worker only writes to its own elements
    // and the vector never moves under it.
    histories.assign(records->size(), std::nullopt);
    try {
        // The worker reads the town records while stages 2 and 3 run, so nobody may change those
        // records until loadTowns has joined it. The stop check between towns lets it end early
        // when an abandoned load destroys the state.
        historyReader = std::jthread([this, records](std::stop_token stop) {
            for (std::size_t n = 0; n < records->size() && !stop.stop_requested(); ++n) {
                const Value& r = (*records)[n];
                std::vector<HistoryPoint> read;
                // A history that fails to read leaves its slot empty, and stage 4 then reads that
                // town with all its fields and reports what does not fit.
                if (r.isObject() && Town::readSavedHistory(r, read)) histories[n] = std::move(read);
            }
        });
    } catch (const std::system_error&) {
        histories.clear(); // no thread to be had: stage 4 reads them with the rest
    }
}

namespace {

// --- content the present tables lack ------------------------------------------------------------

// Keeps the entries of a list that pass; the list is replaced in its record only when
// something goes.
void keepEntries(Value& record, std::string_view key, const Value* list,
                 const std::function<bool(const Value&)>& keep) {
    // The test runs over the whole list first, so in the usual case nothing is copied. It may then
    // run a second time on the same entry, so keep must not have side effects.
    if (!list || !list->isArray() || std::all_of(list->elements().begin(), list->elements().end(), keep)) return;
    Value kept = Value::array();
    for (const Value& e : list->elements())
        if (keep(e)) kept.push(e);
    record.set(key, kept);
}

void keepEntries(Value& record, std::string_view key, const std::function<bool(const Value&)>& keep) {
    keepEntries(record, key, record.find(key), keep);
}

bool knownItem(double type) {
    // The range check comes before the cast, and NaN already fails the first comparison.
    return type >= 0 && type == std::floor(type) && type <= CatalogueTable<int>::maxIndex &&
           Item::getDataFromType(int(type));
}

bool knownStack(const Value& stack) { return knownItem(stack.getNumber("type")); }

void forEachRecord(const Value& record, std::string_view key, const std::function<void(Value&)>& f) {
    const Value* list = record.find(key);
    if (!list || !list->isArray()) return;
    // The element is a copy, yet changes made through it must reach the list. This counts on a
    // copied Value sharing its contents; clone() is what makes a separate one.
    for (Value e : list->elements())
        if (e.isObject()) f(e);
}

// Drops what the present tables do not know: towns, item stacks, assortment entries, weapons
// and quests. A missing extension leaves such content behind, and so does any save whose
// extensions or content have changed since, so every load checks.
void stripUnknownContent(Value& record) {
    if (const Value* towns = record.find(townsKey); towns && towns->isArray()) {
        Value list = *towns;
        const auto& presets = Presets::tables().Towns();
        // An unknown town is blanked instead of removed, because the place in the list is the
        // town's number and the towns after it would shift.
        for (std::size_t n = 0; n < list.elements().size(); ++n)
            if (!list.elements()[n].isUndefined() && !presets.contains(int(n))) list.set(n, Value());
    }
    forEachRecord(record, peopleKey, [](Value& person) {
        const auto [equipment, weapons] = membersNamed<2>(person, {"equipment", "weapons"});
        keepEntries(person, "equipment", equipment, knownStack);
        if (weapons && weapons->isArray()) {
            Value list = *weapons;
            // The place in the list is the weapon slot, so an unknown weapon becomes 0 and the
            // other slot keeps its position.
            for (std::size_t slot = 0; slot < list.elements().size(); ++slot) {
                const double weapon = list.elements()[slot].asNumber(0);
                if (weapon > 0 && (weapon > CatalogueTable<int>::maxIndex || !WeaponsData::Weapons[int(weapon)]))
                    list.set(slot, 0);
            }
        }
    });
    forEachRecord(record, caravansKey, [](Value& caravan) { keepEntries(caravan, "Cargo", knownStack); });
    forEachRecord(record, townsKey, [](Value& town) {
        keepEntries(town, "stock", knownStack);
        // The storage mixes units and stacks. Units have no item type, so they are let through by
        // kind before the item test could drop them.
        keepEntries(town, "playersStorage",
                    [](const Value& e) { return e.getNumber("kind") == storedUnit || knownStack(e); });
        forEachRecord(town, "locations", [](Value& location) {
            keepEntries(location, "stock", knownStack);
            keepEntries(location, "assortment", [](const Value& e) { return knownItem(e.getNumber("item")); });
        });
    });
    if (const Value* story = record.find(storyKey); story && story->isObject()) {
        Value s = *story;
        for (const char* key : {"acceptedQuests", "failedQuests", "completedQuests"})
            keepEntries(s, key, [](const Value& quest) {
                const double number = quest.asNumber(-1);
                // The upper bound keeps the cast to int valid; an entry that is not a number
                // counts as -1 and is dropped.
                return number >= 0 && number <= std::numeric_limits<int>::max() &&
                       GameData::missionDescriptions.contains(int(number));
            });
    }
}

} // namespace

// --- the stages -----------------------------------------------------------------------------------

bool GameData::load(const std::vector<std::uint8_t>& data, std::optional<int> stage) {
    // Without a stage the whole load runs here and stops at the first refusal. With one, the
    // caller walks from 0 to 6 itself and must stop when a call returns false.
    if (!stage) {
        for (int s = 0; s <= 6; ++s)
            if (!loadStage(s, data)) return false;
        return true;
    }
    return loadStage(*stage, data);
}

void GameData::refuseLoad(const std::string& why) {
    loadError = why;
    // No state means stage 0 had not begun, so there is nothing to undo and the current world is
    // left alone; only the reason is stored.
    if (loading_) {
        // Back to the empty game the load began with.
        Caravans.clear();
        Towns.clear();
        rt::readSaved(*this, loading_->emptyGame, std::span(variablesToSave));
        Story = std::make_shared<Qavrelin2MainStory>();
        displayDLCIncompatibilityWarning = false;
        // The statics belong to the class and not to this game, so they are restored one by one,
        // in the order stage 0 recorded them.
        const auto& statics = staticsToSave();
        for (std::size_t i = 0; i < statics.size(); ++i) {
            if (statics[i].number) *statics[i].number = loading_->statics[i].asNumber();
            else *statics[i].flag = loading_->statics[i].asBool();
        }
        rt::SeededRandom::setSeed(loading_->streamSeed);
        rt::SeededRandom::setPosition(loading_->streamPosition);
        rt::SeededRandom::setSuspended(loading_->streamSuspended);
    }
    // Dropping the state lets the next attempt start at stage 0. It also ends a history thread
    // that is still running.
    loading_.reset();
}

bool GameData::loadStage(int stage, const std::vector<std::uint8_t>& data) {
    const int expected = loading_ ? loading_->nextStage : 0;
    // A stage out of turn also discards a load in progress: calling stage 4 after stage 1 puts the
    // empty game back, and loading starts over from 0.
    if (stage != expected) {
        refuseLoad("Loading stage " + std::to_string(stage) + " came out of turn.");
        return false;
    }
    try {
        if (stage == 0) {
            // This check must come before the state is made. Otherwise refuseLoad would find a
            // state and clear the very world that is being protected here.
            if (!Caravans.empty() || !Towns.empty()) refuse("A game that already has a world cannot load another.");
            loading_ = std::make_shared<LoadState>();
            LoadState& s = *loading_;
            // The snapshot is taken before anything from the save is applied, so that refuseLoad
            // has a clean game to return to.
            s.emptyGame = rt::writeSaved(*this, std::span(variablesToSave));
            s.streamSeed = rt::SeededRandom::seed();
            s.streamPosition = rt::SeededRandom::position();
            s.streamSuspended = rt::SeededRandom::suspended();
            const auto& statics = staticsToSave();
            // Each static is either a number or a flag, told apart by which pointer is set;
            // refuseLoad makes the same choice when writing back.
            for (std::size_t i = 0; i < statics.size(); ++i)
                s.statics[i] = statics[i].number ? Value(*statics[i].number) : Value(*statics[i].flag);
            loadError.clear();

            rt::Result<Value> record = rt::decodePackedAmf3(data, rt::amf3PackedBudget(data.size()));
            if (!record) refuse("The save is damaged: " + record.error);
            if (!record.value.isObject()) refuse("The save holds no game.");
            s.record = std::move(record.value);
        } else if (stage == 1) {
            loadSettings();
            // The thread starts only after loadSettings, which strips unknown content from the
            // same town records the thread reads.
            loading_->readHistoriesAside();
        } else if (stage == 2) {
            loadPeopleAndTransport();
        } else if (stage == 3) {
            loadCaravans();
        } else if (stage == 4) {
            loadTowns();
        } else if (stage == 5) {
            repairLoadedGame();
            // The bulk goes, on a worker: freeing the record takes longer than reading the
            // towns. The state stays only to tell stage 6 it comes in turn.
            LoadState& s = *loading_;
            rt::dropLater(std::move(s.record));
            // The people and units that caravans, towns and places hold live on through those
            // holders; the ones nobody claimed are released here.
            s.people.clear();
            s.units.clear();
        } else if (stage == 6) {
            // Returning early is necessary, since the state is gone and the line after the try
            // block would write to it.
            loading_.reset();
            return true;
        } else {
            refuse("There is no loading stage " + std::to_string(stage) + ".");
        }
    } catch (const Refused& refused) {
        refuseLoad(refused.why);
        return false;
    } catch (const std::exception& error) {
        // Whatever else a stage runs into refuses the save the same way.
        refuseLoad(std::string("The save could not be read: ") + error.what());
        return false;
    }
    // Reached only when the stage succeeded, so the next call has to ask for the following one.
    loading_->nextStage = stage + 1;
    return true;
}

// Stage 1: extensions, settings, seed, story and grid.
void GameData::loadSettings() {
    LoadState& s = *loading_;
    Value& record = s.record;

    using Switches = Keyed<rt::saved::Flag, 0, CatalogueTable<int>::maxIndex>;
    Switches::Type savedInitiated, savedRemoved;
    for (auto [key, into] : {std::pair{"initiatedDLC", &savedInitiated}, std::pair{"removedDLC", &savedRemoved}})
        if (const Value* v = record.find(key); v && !Switches::read(*v, *into, rt::Unset::AsValue))
            refuse(std::string("The save's \"") + key + "\" does not fit.");
    std::vector<int> missing;
    // Missing means the save used the extension, had not removed it, and it is not loaded now.
    // With 3 and 5 initiated, 5 removed and neither loaded, only 3 is missing. That leads to a
    // warning and not to a refusal.
    for (const auto& [id, on] : savedInitiated)
        if (on && !savedRemoved[id] && !loadedExtensions[id]) missing.push_back(id);
    if (!missing.empty()) displayDLCIncompatibilityWarning = true;
    // Stripping comes before the fields are read, so the later stages, which refuse unknown items
    // and towns, do not stumble over content from a missing extension.
    stripUnknownContent(record);

    const Value* build = record.find("build");
    if (build && !build->isNumber()) refuse("The save's build number is not a number.");
    readFields(*this, record, std::span(variablesToSave), "The game");
    // This stays empty when the save names no build, which loadTowns treats as older than any
    // build that resets a town.
    if (build) s.build = this->build;
    // Marked after the fields are read, so that nothing from the save can overwrite it.
    for (int id : missing) removedDLC[id] = true;

    // A seed that is absent or rejected is replaced by a new whole number below 16777216, so the
    // game never runs on without a valid stream; a draw of 0.5 gives 8388608.
    if (!record.has("seed") || !rt::SeededRandom::setSeed(seed)) {
        seed = std::floor(rt::Random::real() * 16777216);
        rt::SeededRandom::setSeed(seed);
    }

    const Value* storyClass = record.find(storyClassKey);
    if (storyClass && !(storyClass->isString() && storyClass->asString() == Qavrelin2MainStory::qualifiedClassName))
        refuse("The save names a story this game does not know.");
    // A loaded game always has a story, even one read from a save that holds none.
    if (storyClass || !Story) Story = std::make_shared<Qavrelin2MainStory>();
    if (const Value* story = record.find(storyKey); story && !story->isUndefined()) {
        if (!story->isObject()) refuse("The save's story is not a record.");
        // The erased field is never read into the story. It is taken out of a clone, so the save's
        // own record stays as it was.
        Value saved = story->clone();
        saved.erase("cannibal");
        readFields(*Story, saved, std::span(Qavrelin2MainStory::variablesToSave), "The story");
    }
    // The grid comes back with its chances only (the saved kind reads nothing else).
}

// Stage 2: animals, vehicles and people, with their links.
void GameData::loadPeopleAndTransport() {
    // Everything is built into the state first and belongs to nobody yet. The order matters:
    // units, links between units, people with their seats, and last the passengers, which can be
    // either units or people.
    LoadState& s = *loading_;
    const auto& unitRecords = listAt(s.record, transportKey, "The save", maxUnits);
    const auto& personRecords = listAt(s.record, peopleKey, "The save", maxPeople);

    for (const Value& r : unitRecords) {
        if (!r.isObject()) refuse("A unit is not a record.");
        const double type = numberAt(r, "type", "A unit");
        if (type < 0 || type != std::floor(type) || type > CatalogueTable<int>::maxIndex ||
            !TransportUnit::Types[int(type)])
            refuse("A unit has an unknown type.");
        std::shared_ptr<TransportUnit> unit;
        // A record with a stream position is not read field by field; the unit is generated again
        // from that position. The same distinction holds for people and caravans.
        if (r.has("randomPointer")) {
            unit = std::make_shared<TransportUnit>(int(type), false, positionAt(r, "A unit"));
        } else {
            unit = std::make_shared<TransportUnit>(int(type));
            readFields(*unit, r, std::span(TransportUnit::variablesToSave), "A unit");
        }
        s.units.push_back(std::move(unit));
    }
    // Nothing is claimed at this point; stages 3 and 4 set these flags as they hand the units out.
    s.unitPlaced.assign(s.units.size(), false);

    // An absent link gives null, while an index out of range refuses the save. It looks up without
    // claiming, since being linked to a unit is not holding it.
    const auto link = [&](const Value& r, std::string_view key) -> TransportUnit* {
        const Value* v = r.find(key);
        return v && !v->isUndefined() ? s.unit(*v, "A unit's link").get() : nullptr;
    };
    // Links need a second pass because a unit may point to one that comes later in the list, such
    // as unit 0 to cart 3.
    for (std::size_t i = 0; i < unitRecords.size(); ++i) {
        TransportUnit& unit = *s.units[i];
        unit.attachedTo = link(unitRecords[i], "attachedTo");
        unit.cart = link(unitRecords[i], "cart");
        unit.passengerIn = link(unitRecords[i], "passengerIn");
        unit.mother = link(unitRecords[i], "mother");
        // A unit riding in itself is not caught here but by the circle check at the end of this
        // stage.
        if (unit.mother == &unit || unit.attachedTo == &unit || unit.cart == &unit)
            refuse("A unit is linked to itself.");
    }

    for (std::size_t i = 0; i < personRecords.size(); ++i) {
        const Value& r = personRecords[i];
        if (!r.isObject()) refuse("A person is not a record.");
        const auto [pointer, equipment, loadedAmmo, seat] =
            membersNamed<4>(r, {"randomPointer", "equipment", "loadedAmmo", "passengerIn"});
        CharacterSettings settings;
        // With a position the person is generated again from the stream; without one, random
        // generation is switched off, since the saved fields supply the values.
        if (pointer) settings.setPointer = positionAt(r, "A person");
        else settings.disableRandom = true;
        auto person = std::make_shared<Character>(settings);
        if (!pointer) readFields(*person, r, std::span(Character::variablesToSave), "A person");
        // Equipment and ammunition are read from the record in both cases, also for people who
        // were generated again.
        person->equipment =
            stacksFrom(listOf(equipment, "equipment", "A person's equipment"), true, false, "A person's equipment");
        const auto& ammo = listOf(loadedAmmo, "loadedAmmo", "A person");
        // The slots are fixed in number, so a longer list would write past their end. A shorter
        // one leaves the remaining slots as they were made.
        if (ammo.size() > person->loadedAmmo.size()) refuse("A person has too many weapon slots.");
        for (std::size_t slot = 0; slot < ammo.size(); ++slot)
            person->loadedAmmo[slot] =
                ammo[slot].isNullish() ? nullptr : stackFrom(ammo[slot], true, false, "Ammunition");
        // The seat is only noted on the person here; the passenger lists below must agree with it.
        if (seat) person->passengerIn = s.unit(*seat, "A person's seat").get();
        s.people.push_back(std::move(person));
    }
    s.personPlaced.assign(s.people.size(), false);

    for (std::size_t i = 0; i < unitRecords.size(); ++i) {
        TransportUnit& unit = *s.units[i];
        for (const Value& e : listAt(unitRecords[i], "Passengers", "A unit")) {
            if (e.isUndefined()) continue;
            if (!e.isObject()) refuse("A passenger is not a record.");
            const Value& index = rt::saved::memberOf(e, "index");
            Rider rider = e.getNumber("type") == riderUnit ? Rider(s.unit(index, "A passenger").get())
                                                           : Rider(s.person(index, "A passenger").get());
            // The rider's own seat was read earlier, so this compares two separate statements in
            // the save. The opposite case, a seat whose unit does not list the person, is checked
            // at the end of stage 4.
            if (rider.passengerIn() != &unit) refuse("A passenger does not ride where its seat says.");
            unit.Passengers.push_back(rider);
        }
    }
    // Links must pair up and seats must not ride in circles, or the figures that follow them
    // would never end.
    for (const auto& unit : s.units) {
        // Each side is checked from its own end, so a cart cannot be shared by two animals, nor an
        // animal name a cart that names another.
        if (unit->cart && unit->cart->attachedTo != unit.get()) refuse("A cart and its animal disagree.");
        if (unit->attachedTo && unit->attachedTo->cart != unit.get()) refuse("A cart and its animal disagree.");
        std::size_t steps = 0;
        // A chain without a circle cannot have more steps than there are units: with 3 units, a
        // fourth step proves that one has been visited twice.
        for (const TransportUnit* at = unit->passengerIn; at; at = at->passengerIn)
            if (++steps > s.units.size()) refuse("Units ride in a circle.");
    }
}

// Stage 3: caravans.
void GameData::loadCaravans() {
    LoadState& s = *loading_;
    const auto& records = listAt(s.record, caravansKey, "The save", maxCaravans);
    // The first entry is the player's caravan, so an empty list leaves no game to play.
    if (records.empty()) refuse("The save holds no player's caravan.");
    // The crews the generated groups ask for are counted before any is made: a few bytes each
    // stand for hundreds of people.
    const auto crewOf = [](const Value& r) -> std::size_t {
        const double fixed = r.getNumber("fixedPeopleNum");
        // A fixed size outside the range falls back to the most people the type can generate, or
        // to 1 for an impossible type. These are only estimates; the loop below refuses the bad
        // values themselves.
        if (fixed >= 1 && fixed <= maxCrew) return std::size_t(fixed);
        const double type = r.getNumber("type");
        return type >= 0 && type <= CatalogueTable<int>::maxIndex ? std::size_t(mostPeopleGenerated(int(type))) : 1;
    };
    std::size_t people = s.people.size();
    // Counting starts at 1 because the player's caravan is never generated. With 99900 people
    // saved, a group of 150 brings the sum to 100050 and the save is refused before anyone is
    // created.
    for (std::size_t c = 1; c < records.size(); ++c) {
        if (!records[c].isObject() || !records[c].has("randomPointer")) continue;
        people += crewOf(records[c]);
        if (people > maxPeople)
            refuse("The save: its generated caravans (\"randomPointer\" and \"fixedPeopleNum\") come to more than " +
                   std::to_string(maxPeople) + " people by caravan " + std::to_string(c));
    }
    // All places exist from the start, so a caravan's index in the save is also its index in the
    // game.
    Caravans.assign(records.size(), nullptr);
    for (std::size_t c = 0; c < records.size(); ++c) {
        const Value& r = records[c];
        if (!r.isObject()) refuse("A caravan is not a record.");
        const double type = numberAt(r, "type", "A caravan");
        // Type 0 needs no preset, but any other type has to be known to the present tables.
        if (type < 0 || type != std::floor(type) || type > CatalogueTable<int>::maxIndex ||
            (type != 0 && !Presets::caravanType(int(type))))
            refuse("A caravan has an unknown type.");
        auto caravan = std::make_shared<Caravan>(int(type), nullptr, this);
        Caravans[c] = caravan;
        const bool players = c == 0;
        // The player's caravan is read from its saved people, units and cargo even if its record
        // carries a stream position.
        const bool generated = r.has("randomPointer") && !players;
        // Outfitting fills the containers, cargo and money that the saved fields then set
        // to what they were, so it comes first.
        if (generated) {
            const double pointer = positionAt(r, "A caravan");
            std::optional<int> fixed;
            if (r.has("fixedPeopleNum")) {
                const double n = numberAt(r, "fixedPeopleNum", "A caravan");
                if (n < 1 || n > maxCrew || n != std::floor(n)) refuse("A caravan asks for an impossible crew.");
                fixed = int(n);
            }
            // A generated caravan gets its people, units and cargo here and claims none from the
            // save, which is why the block for saved crews is skipped for it.
            equipRandomCaravan(*caravan, fixed, pointer);
        }
        // Saves with the other spelling are read through a clone in which the value also stands
        // under the present name. When both names are there, the present one wins.
        if (!r.has("aggressive") && r.has("agressive")) {
            Value older = r.clone();
            older.set("aggressive", r.get("agressive"));
            readFields(*caravan, older, std::span(Caravan::variablesToSave), "A caravan");
        } else {
            readFields(*caravan, r, std::span(Caravan::variablesToSave), "A caravan");
        }
        // Checked after the fields are read, since they may set a type or category other than the
        // one the caravan was made with.
        if (players && (caravan->type != 0 || caravan->category != CaravanCategory::player))
            refuse("The first caravan is not the player's.");

        if (!generated) {
            bool regenerated = false;
            for (const auto& person : s.claimPeople(r, "People", "A caravan's people")) {
                // A person whose position is not NaN was generated again in stage 2; one such
                // person is enough to deal out the kit anew for the whole caravan.
                regenerated = regenerated || !std::isnan(person->randomPointer);
                // Both pointers lead back to the caravan without owning it.
                person->caravan = caravan.get();
                person->group = caravan.get();
                caravan->People.push_back(person);
            }
            caravan->Transport = s.claimUnits(r, "Transport", "A caravan's transport");
            caravan->Cargo = stacksFrom(listAt(r, "Cargo", "A caravan's cargo"), true, true, "A caravan's cargo");
            // Rebuilt people come without their kit, so a generated caravan deals it out
            // again; the player's own loadouts are never touched.
            if (regenerated && !players) {
                // Every item taken from the people below goes back to the cargo, so nothing may
                // still count as in use when the kit is dealt out again.
                for (const auto& stack : caravan->Cargo) stack->inUse = 0;
                for (const auto& person : caravan->People) {
                    person->equipment.clear();
                    person->Headgear = 0;
                    person->Jacket = 0;
                    person->weapons = {0, 0};
                    person->attachments = {};
                    person->grenadeAmounts = {0, 0};
                    person->loadedAmmo = {nullptr, nullptr};
                    person->selectedAmmo = {};
                }
                caravan->distributeWeapons();
                caravan->distributeAmmo();
                caravan->distributeArmor();
            }
        }
        caravan->staticMode = true;
        caravan->update();
    }
    // This waits until all caravans exist, because one may have met another that stands later in
    // the list.
    for (std::size_t c = 0; c < records.size(); ++c) {
        // Those met since gone leave holes, so the list may be longer than the caravans now.
        for (const Value& i : listAt(records[c], "recentlyInteractedCaravans", "A caravan", maxCaravans)) {
            if (i.isUndefined()) continue;
            const auto met = indexOf(i, Caravans.size());
            if (!met) refuse("A caravan met one that is not in the save.");
            Caravans[c]->recentlyInteractedCaravans.push_back(Caravans[*met].get());
        }
    }
}

// Stage 4: towns.
void GameData::loadTowns() {
    LoadState& s = *loading_;
    const auto& records = listAt(s.record, townsKey, "The save");
    const auto keptFresh = [&](const TownPreset& preset) {
        // A town is kept as the preset makes it when its reset build is newer than the save. With
        // a reset build of 40, a save from build 39 or without a build is not read, while one from
        // build 40 is.
        return !std::isnan(preset.resetBeforeBuild) && (!s.build || *s.build < preset.resetBeforeBuild);
    };
    // The results may only be used once the thread has finished. When none could be started there
    // is nothing to join and the histories are empty.
    if (s.historyReader.joinable()) s.historyReader.join();
    Towns.clear();
    for (const auto& [n, preset] : Presets::tables().Towns()) {
        // A town's number is its place in Towns, so gaps between the preset numbers stay as null
        // entries, which other code has to skip.
        if (n >= int(Towns.size())) Towns.resize(std::size_t(n) + 1);
        // A town read from the save takes its people from there, so it hires none of its own.
        const bool fromSave =
            std::size_t(n) < records.size() && !records[std::size_t(n)].isUndefined() && !keptFresh(preset);
        Towns[std::size_t(n)] = std::make_shared<Town>(n, this, preset, !fromSave);
    }
    for (std::size_t n = 0; n < records.size(); ++n) {
        const Value& r = records[n];
        if (r.isUndefined()) continue;
        if (!r.isObject()) refuse("A town is not a record.");
        if (n >= Towns.size() || !Towns[n]) refuse("The save holds a town this game does not know.");
        Town& town = *Towns[n];
        // The town keeps its generated state, and the people and units its record lists are not
        // claimed through it.
        if (keptFresh(town.preset())) continue;
        // A history read on the side is moved in and left out of the field read, so it is not
        // parsed twice.
        if (n < s.histories.size() && s.histories[n]) {
            readFields(town, r, Town::variablesToSaveButHistory(), "A town");
            town.historicalData = std::move(*s.histories[n]);
        } else {
            readFields(town, r, std::span(Town::variablesToSave), "A town");
        }
        // The town's own number is saved as well, so a list that has slipped is noticed here.
        if (town.type != int(n)) refuse("A town stands at another town's number.");

        town.people = s.claimPeople(r, "people", "A town's people");
        const auto& locations = listAt(r, "locations", "A town");
        // The preset decides how many places a town has; a save may hold fewer but not more.
        if (locations.size() > town.preset().locations.size()) refuse("A town has more places than it can.");
        town.locations.assign(locations.size(), TownLocation{});
        for (std::size_t l = 0; l < locations.size(); ++l) {
            const Value& lr = locations[l];
            TownLocation& location = town.locations[l];
            readFields(location, lr, std::span(locationFields), "A town's place");
            if (lr.has("people")) location.people = s.claimPeople(lr, "people", "A place's people");
            location.stock = stacksFrom(listAt(lr, "stock", "A place's stock"), false, false, "A place's stock");
            location.slaves = s.claimPeople(lr, "slaves", "A place's slaves");
            location.transport = s.claimUnits(lr, "transport", "A place's transport");
        }
        // The town's own works and those the player started, one of each type at most.
        std::size_t mostIndustries = town.preset().industries.size() + std::size_t(Industry::Types.size());
        for (auto [key, into] :
             {std::pair{"industries", &town.industries}, std::pair{"playersIndustries", &town.playersIndustries}}) {
            into->clear();
            const auto& list = listAt(r, key, "A town", mostIndustries);
            mostIndustries -= list.size();
            for (const Value& ir : list) {
                if (!ir.isObject()) refuse("An industry is not a record.");
                const double type = numberAt(ir, "type", "An industry");
                if (type < 0 || type != std::floor(type) || type >= Industry::Types.size() ||
                    !Industry::Types[int(type)])
                    refuse("An industry has an unknown type.");
                // The industry keeps a pointer to its town, which stays valid because the towns
                // are held by shared pointers and do not move when the list does.
                auto industry = std::make_shared<Industry>(int(type), numberAt(ir, "employees", "An industry"), &town);
                readFields(*industry, ir, std::span(Industry::variablesToSave), "An industry");
                into->push_back(std::move(industry));
            }
        }
        town.stock.clear();
        for (const Value& e : listAt(r, "stock", "A town", mostStacks())) {
            if (!e.isObject()) refuse("A stack is not a record.");
            const double amount = e.getNumber("amount");
            // Town stock is read leniently: an amount that is missing, negative or not finite
            // becomes 0, while an unknown type still refuses the save.
            town.stock.push_back(std::make_shared<Item>(itemTypeAt(e, "A town's stock"),
                                                        std::isfinite(amount) && amount > 0 ? amount : 0));
        }
        town.playersStorage.clear();
        // The limit is one stack per type plus every unit in the save, since a unit can be claimed
        // only once.
        for (const Value& e : listAt(r, "playersStorage", "A town", mostStacks() + s.units.size())) {
            if (!e.isObject()) refuse("A stored entry is not a record.");
            if (e.getNumber("kind") == storedUnit) {
                town.playersStorage.emplace_back(s.claimUnit(e.get("vehicle"), "A stored unit"));
            } else {
                auto stack = std::make_shared<Item>(itemTypeAt(e, "A stored stack"));
                stack->_amount = numberAt(e, "amount", "A stored stack");
                town.playersStorage.emplace_back(std::move(stack));
            }
        }
    }

    // The tables go at the end of the load: whoever a link or a seat leads to must by now
    // belong to a caravan, town or place, or the link would lead nowhere.
    std::map<const TransportUnit*, std::size_t> unitAt;
    // Links and seats are plain pointers, so these tables lead from a pointer back to its index
    // and thus to its claim flag. The look-ups cannot miss, because every such pointer was taken
    // from these same lists in stage 2.
    for (std::size_t i = 0; i < s.units.size(); ++i) unitAt[s.units[i].get()] = i;
    const auto placedUnit = [&](const TransportUnit* unit) { return !unit || s.unitPlaced[unitAt.at(unit)]; };
    std::map<const Character*, std::size_t> personAt;
    for (std::size_t i = 0; i < s.people.size(); ++i) personAt[s.people[i].get()] = i;
    for (const auto& unit : s.units) {
        // Units that nobody claimed are released in stage 5, so a link to one of them would be
        // left dangling.
        for (const TransportUnit* link : {unit->attachedTo, unit->cart, unit->passengerIn, unit->mother})
            if (!placedUnit(link)) refuse("A unit is linked to one that is nowhere.");
        for (const Rider& rider : unit->Passengers)
            if ((rider.unit && !placedUnit(rider.unit)) || (rider.person && !s.personPlaced[personAt.at(rider.person)]))
                refuse("A passenger is nowhere.");
    }
    for (const auto& person : s.people) {
        // A person without a seat passes, whether or not someone holds them.
        TransportUnit* seat = person->passengerIn;
        if (!seat) continue;
        // This closes the check begun in stage 2: there each listed passenger had to name the
        // unit, and here each named unit has to list the person.
        if (!placedUnit(seat) ||
            std::find(seat->Passengers.begin(), seat->Passengers.end(), Rider(person.get())) == seat->Passengers.end())
            refuse("A person sits where no seat holds them.");
    }
}

} // namespace q2
