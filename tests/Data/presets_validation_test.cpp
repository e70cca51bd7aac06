// The shipped world presets: every number they name exists, the world is laid out so it can be
// crossed, and every row of content/presets/requirements.json holds.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Catalogue.h"
#include "Data/CatalogueLoader.h"
#include "Data/ContentRows.h"
#include "Data/IndustryTypeTable.h"
#include "Data/Presets.h"
#include "Data/Texts.h"

namespace q2 {
namespace {

using json = nlohmann::json;

// Checks the shipped data through one read-only view of the shared tables. Loading happens once
// for the whole suite, so a test must not reload or replace them.
class ShippedPresets : public ::testing::Test {
protected:
    // Runs once, before the first test. Problems are added as ordinary failures, so all of them
    // are listed instead of just the first.
    static void SetUpTestSuite() {
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        const auto problems = Presets::load(Presets::defaultDirectory());
        for (const auto& p : problems) ADD_FAILURE() << p;
        for (const auto& p : Presets::check()) ADD_FAILURE() << p;
    }
    const PresetTables& t = Presets::tables();
    const IndustryTypeTable industryTypes{};

    double distance(int a, int b) const {
        const TownPreset& ta = t.Towns().at(a);
        const TownPreset& tb = t.Towns().at(b);
        return std::hypot(ta.x - tb.x, ta.y - tb.y);
    }
    // The table is a triangle: row f holds the relations of faction f with the factions numbered
    // below it. A pair is therefore found in the row of the larger number, so relation(0, 17) and
    // relation(17, 0) both read row 17, column 0. A faction has no entry for itself, and without
    // the early return at() would throw.
    double relation(int a, int b) const {
        if (a == b) return 0;
        const auto& row = t.FactionRelations.at(std::max(a, b));
        return row.at(std::min(a, b));
    }
};

TEST_F(ShippedPresets, EveryNameHasAnEnglishText) {
    for (const auto& [n, town] : t.Towns()) {
        EXPECT_TRUE(Texts::has(town.name)) << "town " << n;
        for (std::size_t i = 0; i < town.locations.size(); ++i)
            EXPECT_TRUE(Texts::has(town.locations[i].name)) << "town " << n << " location " << i;
    }
    for (const auto& [f, id] : t.factionNames) EXPECT_TRUE(Texts::has(id)) << "faction " << f;
    for (const auto& [type, row] : t.CaravanTypes) {
        EXPECT_TRUE(Texts::has(row.name)) << "caravan type " << type;
        // Names of caravan types are numbered in step with the types: type 40 must use text 20040.
        EXPECT_EQ(row.name, 20000 + type) << "caravan type " << type;
    }
    // Walks the numbers rather than the names, so a faction that has relations but no name is
    // found.
    for (int f = 0; f < int(t.FactionRelations.size()); ++f) EXPECT_TRUE(t.factionNames.count(f)) << "faction " << f;
    for (int type = 1; type < industryTypes.size(); ++type) {
        // The numbering may have gaps, and a number without a row gives a null pointer.
        if (const IndustryType* row = industryTypes[type]) {
            EXPECT_TRUE(Texts::has(row->name)) << "industry type " << type;
        }
    }
}

TEST_F(ShippedPresets, TablesAreWholeAndTheirNumbersPointAtRows) {
    // Follows from the triangle: row 0 is empty and row 17 has 17 numbers. relation() depends on
    // it.
    for (std::size_t f = 0; f < t.FactionRelations.size(); ++f) EXPECT_EQ(t.FactionRelations[f].size(), f);
    EXPECT_TRUE(t.CaravanTypes.count(0));
    for (const auto& [n, route] : t.caravanRoutes)
        for (const auto& p : route.points) {
            // Must stop the test, since at() on the next line would throw for a missing town.
            ASSERT_TRUE(t.Towns().count(p.town)) << "route " << n;
            EXPECT_FALSE(t.Towns().at(p.town).storyOnly) << "route " << n << " calls at a story-only town";
        }
    for (const auto& g : t.RandomGroups) EXPECT_TRUE(t.CaravanTypes.count(g.type));
    for (const auto& [n, town] : t.Towns()) {
        // NaN marks a town without a faction. Any comparison with NaN is false, so such a town
        // would fail the check below if it were not left out.
        if (!std::isnan(town.faction)) {
            EXPECT_LT(town.faction, t.FactionRelations.size()) << "town " << n;
        }
        for (const auto& i : town.industries) EXPECT_TRUE(industryTypes.has(i.type)) << "town " << n;
    }
}

// The arrival radius is 25 units: two towns nearer than that would swallow each other.
TEST_F(ShippedPresets, NoTwoTownsShareAnArrivalRadius) {
    // Taking a below b visits each pair once and keeps a town from being compared with itself, at
    // distance 0.
    for (const auto& [a, ta] : t.Towns())
        for (const auto& [b, tb] : t.Towns())
            if (a < b) {
                EXPECT_GE(distance(a, b), 25) << "towns " << a << " and " << b;
            }
}

// A pack animal (about 6 km/h) with water containers covers 1400 units in two days: every town
// outside the story's own must be reachable from the start in such hops.
// The town map shows a 620 x 360 picture; a place's pin stands with its tip on it.
TEST_F(ShippedPresets, EveryPlaceOfATownStandsOnItsPicture) {
    for (const auto& [n, town] : t.Towns())
        for (std::size_t i = 0; i < town.locations.size(); ++i) {
            const TownLocationPreset& place = town.locations[i];
            // The borders count as part of the picture, so a pin at 620, 360 passes.
            EXPECT_TRUE(place.x >= 0 && place.x <= 620 && place.y >= 0 && place.y <= 360)
                << "town " << n << " place " << i << " at " << place.x << ", " << place.y;
        }
}

// Spreads outwards from the start position: the towns within one hop come first, then the towns
// within one hop of those, until nothing new turns up. A town 2600 units away passes if another
// lies halfway. Distances are straight lines.
TEST_F(ShippedPresets, EveryTownIsReachableFromTheStartInHopsAPackAnimalCanMake) {
    constexpr double hop = 1400;
    std::set<int> reached;
    std::vector<int> todo;
    for (const auto& [n, town] : t.Towns())
        if (std::hypot(town.x - t.StartPosition.x, town.y - t.StartPosition.y) <= hop) {
            reached.insert(n);
            todo.push_back(n);
        }
    // A town is put into reached at the moment it is queued, so it is queued at most once and the
    // loop ends. The order of visits does not affect the result.
    while (!todo.empty()) {
        const int a = todo.back();
        todo.pop_back();
        for (const auto& [b, town] : t.Towns())
            if (!town.storyOnly && !reached.count(b) && distance(a, b) <= hop) {
                reached.insert(b);
                todo.push_back(b);
            }
    }
    for (const auto& [n, town] : t.Towns())
        if (!town.storyOnly) {
            EXPECT_TRUE(reached.count(n)) << "town " << n << " cannot be reached";
        }
}

// Trade needs a reason: every town uses something (an input of its works or a household good)
// that it does not make and some other town does.
TEST_F(ShippedPresets, EveryTownBuysSomethingAnotherTownMakes) {
    // Item numbers that count as used in every town, whatever its industries are.
    const std::vector<int> household{63, 104, 165, 64, 79, 184, 185, 187, 188, 190, 197};
    std::map<int, std::set<int>> made;
    // Collects the products of each town's industries. The pointer from industryTypes is used
    // without a null test, so every industry type in the towns must have a row.
    for (const auto& [n, town] : t.Towns())
        for (const auto& i : town.industries)
            for (const auto& p : industryTypes[i.type]->production) made[n].insert(p.item);
    for (const auto& [n, town] : t.Towns()) {
        std::set<int> used(household.begin(), household.end());
        for (const auto& i : town.industries)
            for (const auto& c : industryTypes[i.type]->consumption) used.insert(c.item);
        bool buys = false;
        // An item counts if this town does not make it and another does. If a town uses 63 and
        // makes only 64, a second town making 63 is enough. made[n] adds an empty set for a town
        // without industries, which then counts as making nothing.
        for (int item : used)
            if (!made[n].count(item))
                for (const auto& [m, goods] : made)
                    if (m != n && goods.count(item)) buys = true;
        EXPECT_TRUE(buys) << "town " << n;
    }
}

// Each kind of requirement row and how it is checked; an empty answer means it holds.
using Check = std::function<std::string(const json&)>;

// Each row names its kind, which picks a check from the table below. The check gets the whole row
// and answers with a short problem text.
TEST_F(ShippedPresets, EveryRequirementRowHolds) {
    std::vector<std::string> problems;
    const auto doc = readContentFile(Presets::defaultDirectory() + "/requirements.json", "requirements.json", problems);
    ASSERT_TRUE(doc) << problems.front();
    // Finds the town a row refers to, or null if there is none. The loop at the end tests for null
    // before it calls a check, which is why the checks use the result directly.
    const auto town = [&](const json& r, const char* key = "town") -> const TownPreset* {
        auto it = t.Towns().find(r.at(key).get<int>());
        return it == t.Towns().end() ? nullptr : &it->second;
    };
    // Both bounds are optional and inclusive: with only "min" 25, a value of 25 holds and there is
    // no upper limit.
    const auto within = [](const json& r, double v) {
        return (!r.contains("min") || v >= r["min"].get<double>()) &&
               (!r.contains("max") || v <= r["max"].get<double>());
    };
    const auto routeTouches = [](const CaravanRoute& route, int town) {
        for (const auto& p : route.points)
            if (p.town == town) return true;
        return false;
    };
    // The checks capture the local helpers by reference, so they can be used only inside this
    // test. Several have more than one return, and a lambda without a declared return type needs
    // the same type in each, hence std::string() where "" would seem to do.
    const std::map<std::string, Check> checks{
        {"townRange",
         [&](const json& r) {
             // Both ends belong to the range, and the first gap found is the one reported.
             for (int n = r["first"]; n <= r["last"].get<int>(); ++n)
                 if (!t.Towns().count(n)) return "town " + std::to_string(n) + " is missing";
             return std::string();
         }},
        {"factionRange",
         [&](const json& r) {
             const int last = r["last"];
             // Numbering starts at 0, so a last faction of 22 needs a table of 23 rows.
             return int(t.FactionRelations.size()) > last ? "" : std::string("too few factions");
         }},
        {"townFaction",
         [&](const json& r) { return town(r)->faction == r["faction"].get<double>() ? "" : std::string("faction"); }},
        {"storyOnly",
         [&](const json& r) { return town(r)->storyOnly == r["value"].get<bool>() ? "" : std::string("storyOnly"); }},
        {"entranceControl", [&](const json& r) { return town(r)->entranceControl ? "" : std::string("no gate"); }},
        {"bannedGoods",
         [&](const json& r) {
             for (int item : r["items"])
                 if (std::find(town(r)->bannedGoods.begin(), town(r)->bannedGoods.end(), item) ==
                     town(r)->bannedGoods.end())
                     return "item " + std::to_string(item) + " is not banned";
             return std::string();
         }},
        {"allowsSlaves",
         [&](const json& r) {
             // Rows with a "towns" list do not pass through the null test in the loop. An unknown
             // number makes at() throw, which fails the test.
             for (int n : r["towns"])
                 if (t.Towns().at(n).allowsSlaves != r["value"].get<bool>()) return "town " + std::to_string(n);
             return std::string();
         }},
        {"industry",
         [&](const json& r) {
             // The first industry of the wanted type decides. "forSale" is compared only if the
             // row mentions it.
             for (const auto& i : town(r)->industries)
                 if (i.type == r["type"].get<int>())
                     return !r.contains("forSale") || i.forSale == r["forSale"].get<bool>() ? ""
                                                                                            : std::string("forSale");
             return std::string("no such industry");
         }},
        {"industryInRegion",
         [&](const json& r) {
             // One town of the list is enough, unlike "allowsSlaves", where every listed town has
             // to agree.
             for (int n : r["towns"])
                 for (const auto& i : t.Towns().at(n).industries)
                     if (i.type == r["type"].get<int>()) return std::string();
             return std::string("no town has it");
         }},
        {"population", [&](const json& r) { return within(r, town(r)->population) ? "" : std::string("population"); }},
        {"location",
         [&](const json& r) {
             const std::size_t i = r["location"];
             // Locations count from 0, and operator[] does not check its index, so the bound is
             // tested first.
             if (i >= town(r)->locations.size()) return std::string("no such location");
             const TownLocationPreset& l = town(r)->locations[i];
             // Each property is compared only if the row names it, so a row with just "location"
             // asks for nothing more than that the place exists.
             if (r.contains("category") && l.category != r["category"].get<int>()) return std::string("category");
             if (r.contains("subCategory") && l.subCategory != r["subCategory"].get<int>())
                 return std::string("subCategory");
             if (r.contains("character") && l.character != r["character"].get<double>())
                 return std::string("character");
             if (r.contains("visible") && l.visible != r["visible"].get<bool>()) return std::string("visible");
             return std::string();
         }},
        {"distance",
         [&](const json& r) {
             const double d = distance(r["town"], r["other"]);
             // The distance is cut to whole units for the message alone; the comparison uses the
             // exact value.
             return within(r, d) ? "" : "the towns are " + std::to_string(int(d)) + " apart";
         }},
        {"startNear",
         [&](const json& r) {
             int n = 0;
             for (const auto& [k, tp] : t.Towns())
                 if (std::hypot(tp.x - t.StartPosition.x, tp.y - t.StartPosition.y) <= r["max"].get<double>()) ++n;
             return n >= r["count"].get<int>() ? "" : std::string("too few towns near the start");
         }},
        {"freePlayStartNear",
         [&](const json& r) {
             // Measured from the point given in the row, not from StartPosition. One near town of
             // the list is enough.
             for (int n : r["towns"]) {
                 const TownPreset& tp = t.Towns().at(n);
                 if (std::hypot(tp.x - r["x"].get<double>(), tp.y - r["y"].get<double>()) <= r["max"].get<double>())
                     return std::string();
             }
             return std::string("no such town near");
         }},
        {"caravanType",
         [&](const json& r) {
             auto it = t.CaravanTypes.find(r["type"]);
             if (it == t.CaravanTypes.end()) return std::string("missing");
             if (r.contains("faction") && it->second.faction != r["faction"].get<double>())
                 return std::string("faction");
             if (r.contains("slavers") && it->second.slavers != r["slavers"].get<bool>()) return std::string("slavers");
             return std::string();
         }},
        {"randomGroup",
         [&](const json& r) {
             for (const auto& g : t.RandomGroups)
                 if (g.type == r["type"].get<int>() && g.intensity > 0) return std::string();
             return std::string("no area");
         }},
        {"routeCount",
         [&](const json& r) {
             return int(t.caravanRoutes.size()) >= r["min"].get<int>() ? "" : std::string("too few routes");
         }},
        {"route",
         [&](const json& r) {
             auto it = t.caravanRoutes.find(r["route"]);
             if (it == t.caravanRoutes.end()) return std::string("missing");
             return it->second.onInit == r["onInit"].get<bool>() ? "" : std::string("onInit");
         }},
        {"routeTouches",
         [&](const json& r) {
             auto it = t.caravanRoutes.find(r["route"]);
             // The left side of && guards the right: the iterator is not read when the route is
             // missing.
             return it != t.caravanRoutes.end() && routeTouches(it->second, r["town"]) ? "" : std::string("no");
         }},
        {"routeTouchesAny",
         [&](const json& r) {
             for (const auto& [n, route] : t.caravanRoutes)
                 if (routeTouches(route, r["town"])) return std::string();
             return std::string("no route");
         }},
        {"hostile", [&](const json& r) { return relation(r["a"], r["b"]) <= -3 ? "" : std::string("not hostile"); }},
        {"notHostileToPlayer",
         [&](const json& r) { return relation(0, r["faction"]) > -3 ? "" : std::string("hostile"); }},
    };
    // The document is const, and reading an absent key from a const json object with operator[] is
    // undefined, so the key is tested first.
    ASSERT_TRUE(doc->contains("rows"));
    int rowNumber = 0;
    for (const json& row : (*doc)["rows"]) {
        // A row without a kind yields an empty string, which matches no check and is reported as
        // unknown.
        const std::string kind = row.value("kind", "");
        auto check = checks.find(kind);
        // An unknown kind is a failure rather than a skip, so a misspelt row cannot pass
        // unnoticed. The remaining rows are still checked.
        if (check == checks.end()) {
            ADD_FAILURE() << "requirement " << rowNumber << ": unknown kind \"" << kind << "\"";
        } else {
            if (row.contains("town")) {
                // Ends the whole test, because the check would follow the null pointer.
                ASSERT_NE(town(row), nullptr) << row.dump();
            }
            const std::string problem = check->second(row);
            // Comparing with the empty string makes a failure print the problem itself.
            EXPECT_EQ(problem, "") << "requirement " << rowNumber << " " << row.dump();
        }
        ++rowNumber;
    }
    // Keeps a shortened or emptied list from passing: at least 101 rows must have been read.
    EXPECT_GT(rowNumber, 100);
}

// A game changes its own tables; the next game still starts from the shipped ones.
TEST_F(ShippedPresets, EveryNewGameStartsFromThePristineTables) {
    // Changes one game's tables in several ways, by overwriting a number, editing a nested place
    // and erasing rows, then asks for a second set and looks for traces of each change.
    PresetTables game = Presets::forNewGame();
    // Remembered before the change, so the later comparison does not depend on the shipped value.
    const double relation = game.FactionRelations[17][0];
    game.FactionRelations[17][0] = relation - 500;
    game.Towns().at(5).population = 1;
    game.Towns().at(5).locations.at(0).visible = false;
    game.CaravanTypes.erase(40);
    game.town_presets[0].erase(82);

    const PresetTables next = Presets::forNewGame();
    EXPECT_EQ(next.FactionRelations[17][0], relation);
    EXPECT_EQ(next.Towns().at(5).population, Presets::tables().Towns().at(5).population);
    EXPECT_TRUE(next.Towns().at(5).locations.at(0).visible);
    EXPECT_TRUE(next.CaravanTypes.count(40));
    EXPECT_TRUE(next.Towns().count(82));
    // Towns() has to lead to the object's own town_presets. If a copy kept a pointer into the
    // object it was copied from, its values could look right here and still change along with the
    // other game.
    EXPECT_EQ(&next.Towns(), &next.town_presets[0]);
}

} // namespace
} // namespace q2
