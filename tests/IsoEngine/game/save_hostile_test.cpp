/*
 * Builds one small valid save from a fixed-seed world, damages it in a single way per case, and
 * checks that loading either refuses it with a reason or drops the bad value. The suite keeps that
 * save both as a record tree and as packed bytes. A case clones the tree, changes the clone, packs
 * it and hands the bytes to a fresh game. Refusals must leave the game empty, the shared statics
 * as they were, and the same game still able to load the good save. Oversized totals are also held
 * to a memory limit, and staged and constructor loading are tried at the end.
 */
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/peak_memory.h"
#include "save_fixture.h"

namespace q2 {
namespace {

using rt::Value;
using testing::pack;
using testing::unpack;

// The world is played once for the whole suite, since making it is the costly part, and the tests
// share the results through statics. They must treat record and valid as read-only: a case that
// altered either would change what every later case starts from. changed() guards the record by
// cloning it, and cases that edit bytes copy valid first.
class HostileSaves : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        host = new testing::FakeHost("save_hostile");
        // Both generators are seeded before the world is made, so each run gets the same world.
        // The cases depend on it: they name caravans 0 to 2, units 0 to 2 and town 15 by number,
        // and expect caravan 1 to be a generated group with a randomPointer.
        rt::Random::reseed(9);
        rt::SeededRandom::setSeed(9);
        auto game = std::make_unique<GameData>(nullptr, host);
        testing::playSomeOf(*game);
        // The trimmed record is packed again, so valid and record describe the same save. Packing
        // the untrimmed one would leave cases differing from valid by more than their own change.
        record = onlyTheCaravansPeople(unpack(game->generateSave()));
        valid = pack(record);
    }

    // Every case is read twice under the sanitizers, so the save keeps only what the cases
    // touch: the caravans' people and units, which come first in the flat tables, and towns
    // without theirs.
    static Value onlyTheCaravansPeople(Value r) {
        // First pass: the sums over all caravans are the lengths the flat tables are cut to. With
        // caravans of 1 and 4 people, for example, People keeps its first 5 entries, numbers 0 to
        // 4.
        std::size_t people = 0, units = 0;
        for (const Value& caravan : r.get("Caravans").elements()) {
            people += caravan.get("People").size();
            units += caravan.get("Transport").size();
        }
        r.get("People").resize(people);
        r.get("Transport").resize(units);
        // A Value for an object or list is a handle, so writing through this loop's copy changes
        // the record itself. After the cut above, whatever a town still held by number could lie
        // past the end of a table, so its people, slaves and transport lists are emptied too.
        // Entries that are no object are holes in the town list and are passed over.
        for (Value town : r.get("Towns").elements()) {
            if (!town.isObject()) continue;
            town.set("people", Value::array());
            for (Value location : town.get("locations").elements()) {
                if (location.has("people")) location.set("people", Value::array());
                location.set("slaves", Value::array());
                location.set("transport", Value::array());
            }
            // Stored entries with a vehicle are left out by building a new list, as the ones
            // without a vehicle must keep their order and nothing is erased while the old list is
            // being walked.
            Value stacks = Value::array();
            for (const Value& entry : town.get("playersStorage").elements())
                if (!entry.has("vehicle")) stacks.push(entry);
            town.set("playersStorage", stacks);
        }
        return r;
    }
    static void TearDownTestSuite() { delete host; }

    // The valid record with one change.
    static std::vector<std::uint8_t> changed(const std::function<void(Value&)>& change) {
        // A deep copy is needed because Value handles share what they point to: change(record)
        // would damage the save for all the cases after this one.
        Value copy = record.clone();
        change(copy);
        return pack(copy);
    }

    // Loads bytes that must be refused and checks that nothing of them stays behind: the
    // game is as empty as it was and still takes a good save. Gives the reason.
    static std::string refusedLeavingNothing(const std::vector<std::uint8_t>& bytes) {
        // The random stream and the food price are static, shared by all games in the process, so
        // a refused load could leak into them even when its own game is thrown away. They are
        // noted before the game is made and compared before the good load below, which may set
        // them itself.
        const double position = rt::SeededRandom::position();
        const double seed = rt::SeededRandom::seed();
        const double food = GameData::foodAveragePrice;
        GameData game(nullptr, host, 1);
        EXPECT_FALSE(game.load(bytes));
        const std::string why = game.loadError;
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(game.Caravans.empty());
        EXPECT_TRUE(game.Towns.empty());
        EXPECT_TRUE(game.Squares.empty());
        EXPECT_EQ(game.build, 4711);
        EXPECT_EQ(rt::SeededRandom::seed(), seed);
        EXPECT_EQ(rt::SeededRandom::position(), position);
        EXPECT_EQ(GameData::foodAveragePrice, food);
        // Loading the good save into the very game that refused shows that no half-finished state
        // blocks it. It also proves in every case that the trimmed save is valid, so the refusal
        // came from the change and not from the trimming.
        EXPECT_TRUE(game.load(valid)) << game.loadError;
        EXPECT_FALSE(game.Caravans.empty());
        return why;
    }

    // Made before the first game, as each game is handed this pointer, and deleted only after the
    // last test. The games are locals of the tests, so none outlives it.
    static inline testing::FakeHost* host = nullptr;
    static inline std::vector<std::uint8_t> valid;
    static inline Value record;
};

// Gives a handle when the element is an object or list, so at(r, "People", 0).set(...) writes into
// r although the result is returned by value. A plain number, such as an index in a caravan's
// People, comes back as a copy.
Value at(const Value& v, std::string_view key, std::size_t i) { return v.get(key).at(i); }

// Compresses bytes as they are, with no Value encoding, so a case can give the record reader input
// that pack() would not produce, and still pass the decompression step.
std::vector<std::uint8_t> zlibOf(const std::vector<std::uint8_t>& raw) { return rt::zlibCompress(raw).value; }

// The bytes are made by a function rather than stored, so each input is built inside its case's
// trace and released before the next one. A failure while building is then reported under the
// case's name.
struct Hostile {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
};

// Each case has one fault in an otherwise good save. The reason only has to be non-empty here; the
// tests further down compare its text.
TEST_F(HostileSaves, AreRefusedWithAReasonAndLeaveNothingBehind) {
    const Hostile cases[] = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }},
        {"truncated", [] { return std::vector<std::uint8_t>(valid.begin(), valid.begin() + valid.size() / 2); }},
        {"garbage after the stream",
         [] {
             // The compressed stream itself stays whole; only three bytes follow it. A reader that
             // stopped at the end of the stream would accept this save.
             auto b = valid;
             b.insert(b.end(), {1, 2, 3});
             return b;
         }},
        {"not a record",
         [] {
             return pack(Value::array({1, 2}));
         }},
        {"deep nesting",
         [] {
             // Written as raw bytes: a group of three repeated 400 times and one byte to finish,
             // 1201 in all. Small input, but a reader that calls itself for each level would go as
             // deep as the input says.
             std::vector<std::uint8_t> raw;
             for (int i = 0; i < 400; ++i) raw.insert(raw.end(), {0x09, 0x03, 0x01});
             raw.push_back(0x01);
             return zlibOf(raw);
         }},
        {"a text for a time", [] { return changed([](Value& r) { r.set("Time", "noon"); }); }},
        {"a record for a flag", [] { return changed([](Value& r) { r.set("autoSave", Value::object()); }); }},
        {"a huge sparse price key",
         [] {
             // A table sized by its largest key would need four billion places for this single
             // price, so the key has to be judged before room is made for it.
             return changed([](Value& r) {
                 Value prices = Value::object();
                 prices.set("4000000000", 1);
                 r.set("globalPrices", prices);
             });
         }},
        {"a huge grid cell",
         [] {
             return changed([](Value& r) {
                 Value grid = Value::object();
                 grid.set("999999999", Value::object());
                 r.set("Squares", grid);
             });
         }},
        {"an unknown story class", [] { return changed([](Value& r) { r.set("storyClass", "Data::Other"); }); }},
        {"a story flag that is a number",
         [] { return changed([](Value& r) { r.get("Story").set("allRebelsAreDead", 3); }); }},
        {"a person index out of range",
         [] { return changed([](Value& r) { at(r, "Caravans", 0).set("People", Value::array({1000000})); }); }},
        {"a person held twice",
         [] { return changed([](Value& r) {
                  // Index 0 is in range both times, so a range check alone lets this through; the
                  // load has to notice that the person is already taken.
                  at(r, "Caravans", 0).set("People", Value::array({0, 0}));
              }); }},
        {"a seat out of range", [] { return changed([](Value& r) { at(r, "People", 0).set("passengerIn", 99999); }); }},
        {"a fractional index", [] { return changed([](Value& r) { at(r, "People", 0).set("passengerIn", 0.5); }); }},
        {"a transport index as bad text",
         [] { return changed([](Value& r) { at(r, "Caravans", 0).set("Transport", Value::array({"-1"})); }); }},
        {"a cart and animal that disagree",
         [] { return changed([](Value& r) { at(r, "Transport", 1).erase("attachedTo"); }); }},
        {"units riding in a circle",
         [] {
             // Both seats are valid indices, and each unit taken alone looks sound. Only following
             // the chain shows the fault: 0 rides in 2 and 2 rides in 0, so a walk to the
             // outermost unit would never end.
             return changed([](Value& r) {
                 at(r, "Transport", 0).set("passengerIn", 2);
                 at(r, "Transport", 2).set("passengerIn", 0);
             });
         }},
        {"a unit that is its own mother",
         [] { return changed([](Value& r) { at(r, "Transport", 2).set("mother", 2); }); }},
        {"a seat whose unit does not seat them",
         [] { return changed([](Value& r) { at(r, "People", 0).set("passengerIn", 0); }); }},
        {"a seat its unit does not hold",
         [] { return changed([](Value& r) { at(r, "Transport", 1).set("Passengers", Value::array()); }); }},
        {"a mother that is nowhere",
         [] {
             // The clone is added at the end of the table, so its index, size() - 1 after the
             // push, is in range. No caravan or town lists that unit, so the refusal has to come
             // from its being held nowhere, not from a bad number.
             return changed([](Value& r) {
                 Value units = r.get("Transport");
                 units.push(units.at(2).clone());
                 at(r, "Transport", 2).set("mother", units.size() - 1);
             });
         }},
        {"a hole among the caravans",
         [] { return changed([](Value& r) { r.get("Caravans").set(std::size_t(1), Value()); }); }},
        {"a generated group asking for a billion people",
         [] { return changed([](Value& r) { at(r, "Caravans", 1).set("fixedPeopleNum", 1e9); }); }},
        {"a negative stream position",
         [] { return changed([](Value& r) { at(r, "Caravans", 1).set("randomPointer", -4); }); }},
        {"an unknown caravan type", [] { return changed([](Value& r) { at(r, "Caravans", 1).set("type", 9999); }); }},
        {"a town at another's number", [] { return changed([](Value& r) { at(r, "Towns", 15).set("type", 16); }); }},
        {"a town's history with a text for a point",
         [] {
             return changed([](Value& r) { at(r, "Towns", 15).get("historicalData").set(std::size_t(0), "then"); });
         }},
        {"a town's money as text beside a sound history",
         [] { return changed([](Value& r) { at(r, "Towns", 15).set("money", "plenty"); }); }},
        {"a beast on offer with a negative type",
         [] {
             // The place is searched for instead of numbered, because which one offers beasts
             // depends on the world played. The first offer found is changed and the function
             // returns. If there is none, the case fails loudly, as an unchanged save would load.
             return changed([](Value& r) {
                 for (const Value& town : r.get("Towns").elements())
                     for (const Value& location : town.get("locations").elements())
                         if (Value beasts = location.get("transportAssortment"); beasts.size() > 0) {
                             beasts.at(0).set("type", -1);
                             return;
                         }
                 FAIL() << "no place offers beasts";
             });
         }},
        {"no player's caravan", [] { return changed([](Value& r) { r.set("Caravans", Value::array()); }); }},
        {"a caravan met that is not there",
         [] {
             // The save has four caravans, numbers 0 to 3, so 77 names none of them.
             return changed(
                 [](Value& r) { at(r, "Caravans", 2).set("recentlyInteractedCaravans", Value::array({77})); });
         }},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        refusedLeavingNothing(c.bytes());
    }
}

// Like Hostile, with a piece of the expected message added. Without it, a save refused early for
// some other fault would count as a pass while the bound on the total went untested.
struct PastTheTotal {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    const char* reason; // names the field
};

// A few bytes of shared references can ask for more than the game could ever hold: crews
// rebuilt from a number each, a list every later pass walks. Each is refused before it is
// made, in a fraction of the memory it asks for, naming the field.
TEST_F(HostileSaves, TotalsPastWhatTheGameHoldsAreRefusedBeforeAnythingIsMade) {
    const PastTheTotal cases[] = {
        {"3000 copies of a generated group of 500",
         [] {
             // The same group is pushed 3000 times as a handle, so the packed save holds it once
             // and refers to it after that. Each copy asks for 500 people: 3000 × 500 is 1.5
             // million, though 500 for a single group is a modest number. Only the sum shows the
             // trouble.
             return changed([](Value& r) {
                 Value group = at(r, "Caravans", 1);
                 ASSERT_TRUE(group.has("randomPointer"));
                 group.set("fixedPeopleNum", 500);
                 Value caravans = r.get("Caravans");
                 for (int i = 0; i < 3000; ++i) caravans.push(group);
             });
         },
         "\"fixedPeopleNum\""},
        {"a million industries in one town",
         [] {
             // The industry added is one the town already has, so each entry is sound by itself
             // and the count is the only thing to refuse. The assertion guards at(0) against an
             // empty list.
             return changed([](Value& r) {
                 Value industries = at(r, "Towns", 15).get("industries");
                 ASSERT_GT(industries.size(), 0u);
                 const Value one = industries.at(0);
                 for (int i = 0; i < 1000000; ++i) industries.push(one);
             });
         },
         "\"industries\" holds more than"},
        {"the player's industries past one of each type",
         [] {
             return changed([](Value& r) {
                 Value town = at(r, "Towns", 15);
                 Value mine = Value::array();
                 for (int i = 0; i < 1000; ++i) mine.push(town.get("industries").at(0));
                 town.set("playersIndustries", mine);
             });
         },
         "\"playersIndustries\" holds more than"},
        {"a cargo of more stacks than item types",
         [] {
             return changed([](Value& r) {
                 Value cargo = at(r, "Caravans", 0).get("Cargo");
                 const Value one = cargo.at(0);
                 for (int i = 0; i < 10000; ++i) cargo.push(one);
             });
         },
         "more stacks than there are item types"},
        {"a town's history of 100000 points",
         [] {
             return changed([](Value& r) {
                 Value history = at(r, "Towns", 15).get("historicalData");
                 const Value one = history.at(0);
                 for (int i = 0; i < 100000; ++i) history.push(one);
             });
         },
         "field \"historicalData\""},
        {"a caravan that met 20000 others",
         [] {
             // Caravan 0 exists, so unlike the case with 77 each entry is a valid number, and the
             // length of the list is what must be refused.
             return changed([](Value& r) {
                 Value met = Value::array();
                 for (int i = 0; i < 20000; ++i) met.push(0);
                 at(r, "Caravans", 2).set("recentlyInteractedCaravans", met);
             });
         },
         "\"recentlyInteractedCaravans\" holds more than"},
    };
    for (const PastTheTotal& c : cases) {
        SCOPED_TRACE(c.name);
        // Built before the peak is taken, so the memory spent on making a million-entry record is
        // not charged to the load.
        const std::vector<std::uint8_t> bytes = c.bytes();
        EXPECT_LT(bytes.size(), 1u << 21) << "the whole point: a small save";
        const peakmem::Peak peak;
        const auto start = std::chrono::steady_clock::now();
        GameData game(nullptr, host, 1);
        EXPECT_FALSE(game.load(bytes));
        // Read straight after the load, before the message checks and the second load can add to
        // the peak.
        const long usedKiB = peak.usedKiB();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_NE(game.loadError.find(c.reason), std::string::npos) << game.loadError;
        // Where the peak can't be measured the limit is skipped, and the refusal and its reason
        // are still checked. The limit is 64 × 1024 KiB, that is 64 MiB.
        if (peak.measured()) {
            EXPECT_LE(usedKiB, 64 * 1024) << "took " << usedKiB / 1024 << " MB";
        }
        std::printf("%s: refused in %.0f ms, %ld MB: %s\n", c.name, ms, usedKiB / 1024, game.loadError.c_str());
        // A second load of the same bytes, outside the measurement, for the checks on what is left
        // behind.
        refusedLeavingNothing(bytes);
    }
}

// The player's log grows four points a game day for as long as the game is played: it is not
// held to the general bound of a saved list.
TEST_F(HostileSaves, ALogLongerThanOtherListsMayGrowStillLoads) {
    GameData game(nullptr, host, 1);
    ASSERT_TRUE(game.load(changed([](Value& r) {
        Value point = Value::object();
        point.set("time", 0);
        for (const char* key : {"production", "consumption", "playersProduction", "playersConsumption"})
            point.set(key, Value::array());
        // The loop runs while the size is at most maxListLength, so it ends with exactly one point
        // more than the bound. The points are one shared object, which keeps the save small. A
        // town's historicalData, by contrast, is refused when it grows too long, so the exception
        // belongs to the player's caravan and not to the field's name.
        Value history = Value::array();
        while (history.size() <= rt::saved::maxListLength) history.push(point);
        at(r, "Caravans", 0).set("historicalData", history);
    }))) << game.loadError;
    EXPECT_GT(game.Caravans[0]->historicalData.size(), rt::saved::maxListLength);
}

// Chances of random groups are bounded in a save as the presets bound an area's intensity.
TEST_F(HostileSaves, SquareChancesOutsideZeroToOneAreRefused) {
    // Values just outside, far outside and not finite. NaN needs its own case: it compares false
    // with both bounds, so a test for "below 0 or above 1" would let it in.
    for (double chance :
         {1.0000001, -0.5, 1e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(chance);
        const std::string why = refusedLeavingNothing(changed([&](Value& r) {
            Value cell = Value::object();
            Value chances = Value::object();
            chances.set("7", chance);
            cell.set("GroupProbabilities", chances);
            Value column = Value::object();
            column.set("4", cell);
            r.get("Squares").set("3", column);
        }));
        EXPECT_NE(why.find("\"Squares\""), std::string::npos) << why;
    }
    // The bounds themselves are allowed: 1 and 0 both load, and the chance of 0 is kept as an
    // entry, not dropped. The outer key 3 and inner key 4 are the two coordinates in the order
    // getSquareGroupProbabilities takes them.
    GameData game(nullptr, host, 1);
    ASSERT_TRUE(game.load(changed([](Value& r) {
        Value chances = Value::object();
        chances.set("7", 1);
        chances.set("8", 0);
        Value cell = Value::object();
        cell.set("GroupProbabilities", chances);
        Value column = Value::object();
        column.set("4", cell);
        r.get("Squares").set("3", column);
    }))) << game.loadError;
    EXPECT_EQ(game.getSquareGroupProbabilities(3, 4), (std::map<int, double>{{7, 1}, {8, 0}}));
}

// The inputs kept for the fuzz target are the hostile saves above in a few hundred bytes
// each; each is refused for its own reason.
TEST_F(HostileSaves, TheKeptTotalsInputsAreRefusedNamingTheirField) {
    const std::filesystem::path folder =
        std::filesystem::path(Q2_ROOT_DIR) / "tests" / "fuzz" / "regressions" / "save_game";
    const std::pair<const char*, const char*> kept[] = {
        {"generated-groups-of-1.5-million-people.q2s", "\"fixedPeopleNum\""},
        {"town-of-400000-industries.q2s", "\"industries\" holds more than"},
        {"square-chance-of-1e300.q2s", "\"Squares\""},
    };
    // An unreadable file has to fail as missing. Otherwise its empty bytes would be refused too,
    // and only the text of the reason would hint at why.
    for (const auto& [file, reason] : kept) {
        SCOPED_TRACE(file);
        std::ifstream in(folder / file, std::ios::binary);
        ASSERT_TRUE(in) << "missing";
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_LT(bytes.size(), 16384u);
        GameData game(nullptr, host, 1);
        EXPECT_FALSE(game.load(bytes));
        EXPECT_NE(game.loadError.find(reason), std::string::npos) << game.loadError;
    }
}

// Numbers the present tables lack are dropped on every load, not only when an extension the
// save knew is missing: content and extensions change between games.
TEST_F(HostileSaves, UnknownContentIsDroppedOnEveryLoad) {
    GameData game(nullptr, host, 1);
    // Each change adds something unknown beside something known, so the checks can tell dropping
    // one entry from dropping the whole list: cargo type 60000 must go while the rest of the cargo
    // stays. An unknown weapon becomes 0 in its slot. No extension is named in the save, hence no
    // warning.
    ASSERT_TRUE(game.load(changed([](Value& r) {
        Value cargo = at(r, "Caravans", 0).get("Cargo");
        Value foreign = cargo.at(0).clone();
        foreign.set("type", 60000);
        cargo.push(foreign);
        Value towns = r.get("Towns");
        towns.set(std::size_t(4000), towns.at(15));
        at(r, "People", 0).set("weapons", Value::array({60000, 0}));
        r.get("Story").set("acceptedQuests", Value::array({99999}));
    }))) << game.loadError;
    EXPECT_FALSE(game.displayDLCIncompatibilityWarning);
    EXPECT_FALSE(game.Caravans[0]->findCargo(60000));
    EXPECT_FALSE(game.Caravans[0]->Cargo.empty());
    EXPECT_LT(game.Towns.size(), 4000u);
    EXPECT_EQ(game.Caravans[0]->People[0]->weapons[0], 0);
    EXPECT_TRUE(game.Story->acceptedQuests.empty());
}

// One person or unit in two places would be one object with two owners: the load says so
// rather than failing later for a reason that hides it, or not at all.
TEST_F(HostileSaves, APersonOrUnitPlacedTwiceIsRefusedForThat) {
    // The player's first person or unit, and a place in a town to put it a second time.
    const auto players = [](const Value& r, const char* list) { return at(r, "Caravans", 0).get(list).at(0); };
    // Trimming emptied this place's slaves and transport and the town's people, so the player's
    // person or unit is the only entry there, and being held twice is the only fault.
    const auto place = [](const Value& r) { return at(r, "Towns", 15).get("locations").at(0); };
    const struct {
        const char* name;
        std::function<void(Value&)> change;
    } cases[] = {
        {"a caravan's person also living in a town",
         [&](Value& r) { at(r, "Towns", 15).set("people", Value::array({players(r, "People")})); }},
        {"a caravan's person also a slave for sale",
         [&](Value& r) { place(r).set("slaves", Value::array({players(r, "People")})); }},
        {"a caravan's animal also on offer in a town",
         [&](Value& r) { place(r).set("transport", Value::array({players(r, "Transport")})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameData game(nullptr, host, 1);
        EXPECT_FALSE(game.load(changed(c.change)));
        EXPECT_NE(game.loadError.find("held twice"), std::string::npos) << game.loadError;
        EXPECT_TRUE(game.Caravans.empty());
        EXPECT_TRUE(game.Towns.empty());
    }
}

// A town's stock amount that is no amount at all loads as an empty stack, never as one that
// would poison every price and total it enters.
TEST_F(HostileSaves, ATownStockAmountThatIsNoAmountLoadsAsNothing) {
    // Only the amount is mended and the load succeeds, unlike the town's money as text, which is
    // refused. A fraction is a proper amount and stays 17.5; below 0, not finite or not a number
    // gives 0.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        Value saved;
        double loaded;
    } cases[] = {{"a fraction", Value(17.5), 17.5}, {"below 0", Value(-5), 0},     {"not a number", Value(nan), 0},
                 {"infinite", Value(inf), 0},       {"-infinite", Value(-inf), 0}, {"a text", Value("many"), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameData game(nullptr, host, 1);
        ASSERT_TRUE(game.load(changed([&](Value& r) { at(r, "Towns", 15).get("stock").at(0).set("amount", c.saved); })))
            << game.loadError;
        const auto& stock = game.Towns[15]->stock;
        ASSERT_FALSE(stock.empty());
        EXPECT_EQ(stock[0]->_amount, c.loaded);
    }
}

// The second argument of load() picks one stage; without it the whole load runs. Stage 1 can't
// come first and stage 0 can't come twice, yet after such a refusal a whole load works. A game
// made without the third constructor argument is already running, with its one caravan, and must
// keep it.
TEST_F(HostileSaves, StagesComeInTurnOrTheLoadIsRefused) {
    GameData skipped(nullptr, host, 1);
    EXPECT_FALSE(skipped.load(valid, 1));
    EXPECT_FALSE(skipped.loadError.empty());

    GameData twice(nullptr, host, 1);
    ASSERT_TRUE(twice.load(valid, 0));
    EXPECT_FALSE(twice.load(valid, 0));
    EXPECT_TRUE(twice.load(valid)) << "a refused load can start again";

    GameData running(nullptr, host);
    EXPECT_FALSE(running.load(valid));
    EXPECT_EQ(running.Caravans.size(), 1u) << "a running game is never loaded over";
}

// The bytes the constructor is given load at once; refused ones leave an empty game.
TEST_F(HostileSaves, TheConstructorLoadsSaveBytes) {
    // A constructor can't return false, so loadError is the only sign of failure: empty after a
    // good load, filled after a refused one. mapMode is on only in the game that loaded.
    GameData good(nullptr, host, valid);
    EXPECT_TRUE(good.loadError.empty()) << good.loadError;
    EXPECT_EQ(good.Caravans.size(), 4u);
    EXPECT_TRUE(good.mapMode);

    GameData bad(nullptr, host, std::vector<std::uint8_t>(valid.begin(), valid.begin() + 10));
    EXPECT_FALSE(bad.loadError.empty());
    EXPECT_FALSE(bad.mapMode);
}

} // namespace
} // namespace q2
