/*
 * Reads the preset files of one directory into a PresetTables value and keeps a single shared copy
 * that the static accessors hand out. Each kind of row has a schema function giving its keys,
 * ranges and required entries; rows with nested lists pass through readTown() or readRoute(),
 * which read those lists apart. Faults are gathered as texts instead of stopping the read, so one
 * pass reports on all the files. Checking has two stages: load() compares numbers between the
 * preset tables and with the industry types, check() compares item and transport types with the
 * catalogue. The first accessor call triggers both through ensureLoaded().
 */
#include "Data/Presets.h"

#include <cmath>
#include <set>
#include <stdexcept>

#include "Data/Catalogue.h"
#include "Data/ContentRows.h"
#include "Data/IndustryTypeTable.h"
#include "Data/TransportTypeTable.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

using json = nlohmann::json;

// load() replaces this as a whole, so a reference or pointer to one of its rows, such as the
// result of caravanType(), must not be kept across a load().
PresetTables shipped;
// Set by load() itself, so loading another directory by hand also keeps the default one from being
// read later.
bool loaded = false;

// The problems of both stages go to refuseIfDamaged() as one list. check() reads `shipped`
// directly and not through tables(), so it can be called from here without coming back into this
// function.
void ensureLoaded() {
    if (loaded) return;
    auto problems = Presets::load(Presets::defaultDirectory());
    for (auto& p : Presets::check()) problems.push_back(std::move(p));
    refuseIfDamaged("the presets are", problems);
}

// The highest row number of a preset table, and the most factions the relation table holds.
constexpr int maxRow = Presets::maxRow;
// Faction numbers start at 0, so the highest one a schema accepts is 999. Whether a faction exists
// in the loaded relation table is a separate question, settled by checkReferences().
constexpr int maxFactions = 1000;
// Row numbers a town location names: characters, symbols, sub-categories.
constexpr int maxSmall = 9999;

// The words a route may write in place of an item number; routeGoodsValue() refuses every other
// text.
const std::set<std::string> categoryNames{"food", "upperBodyClothing", "lowerBodyClothing", "shoes", "hat"};

// An object key that names a number, as row keys do: plain digits, no sign, no leading zero.
bool numberKey(const std::string& key, int minimum, int maximum, int& out) {
    // Nine digits at most give 999999999, which fits a 32-bit int, so std::stoi below can't throw
    // on an overlong key.
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos) return false;
    // "0" passes but "07" does not, so two different keys can't stand for the same number.
    if (key.size() > 1 && key[0] == '0') return false;
    out = std::stoi(key);
    // `out` is written even when the number is out of range; callers may use it only after a true
    // result.
    return out >= minimum && out <= maximum;
}

// Reads the list under `key` against a schema; an error names the entry ("location 3: ...").
template <class Row>
bool readList(const json& v, const RowSchema<Row>& schema, const std::string& key, const std::string& what,
              std::vector<Row>& out, std::string& error) {
    // A value that is no list leaves `out` as it was, since the clearing comes after this test.
    if (!v.is_array()) {
        error = "bad value for \"" + key + "\": " + rows::quoted(v) + " (expected a list)";
        return false;
    }
    out.clear();
    // Reading stops at the first bad entry. `out` then still holds the entries before it: with
    // entry 3 bad, entries 0 to 2 stay, and the caller decides whether to drop them. Entries are
    // counted from 0 in the message.
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::string e;
        auto row = readRow(v[i], schema, e);
        if (!row) {
            error = what + " " + std::to_string(i) + ": " + e;
            return false;
        }
        out.push_back(std::move(*row));
    }
    return true;
}

// A nested list read as a plain column: any bad entry makes the whole value bad.
template <class Row, class Entry>
RowField<Row> entries(const char* key, std::vector<Entry> Row::*member, const RowSchema<Entry>& schema,
                      const char* expected) {
    // The schema is captured by reference and used whenever a row is read, so it must outlive the
    // field. The schema functions passed in here return function-local statics, which do; a
    // temporary schema would dangle.
    return rows::custom<Row>(key, expected, [member, &schema](Row& r, const json& v) {
        // The field reader answers only yes or no, so the reason for the bad entry is dropped.
        // Lists whose errors should name the entry are read with readList() directly, as
        // readTown() does.
        std::string ignored;
        return readList(v, schema, "", "entry", r.*member, ignored);
    });
}

// A list whose presence the row records apart (an empty list differs from none).
template <class Row>
RowField<Row> listWithFlag(const char* key, std::vector<int> Row::*member, bool Row::*present, int minimum,
                           int maximum) {
    // Captured by value below, because this local is gone by the time a row is read.
    auto field = rows::wholeList(key, member, minimum, maximum);
    return rows::custom<Row>(key, field.expected.c_str(), [field, present](Row& r, const json& v) {
        // The flag is set only after the list has read well, so a key left out or a bad value
        // leaves it unset.
        if (!field.read(r, v)) return false;
        r.*present = true;
        return true;
    });
}

// Rows that write their item under "type" (a route's extra equipment).
const RowSchema<ItemAmount>& typeAmountFields() {
    static const RowSchema<ItemAmount> fields{
        rows::whole("type", &ItemAmount::item, 1, CatalogueTable<int>::maxIndex).required(),
        rows::number("amount", &ItemAmount::amount, 0).required(),
    };
    return fields;
}

const RowSchema<TransportAssortmentEntry>& transportAssortmentFields() {
    using E = TransportAssortmentEntry;
    // The range only keeps the number plausible; whether the transport type has a row is tested by
    // check().
    static const RowSchema<E> fields{
        rows::whole("type", &E::type, 1, maxSmall).required(),
        rows::number("amount", &E::amount, 0, 1000).required(),
    };
    return fields;
}

const RowSchema<StudyEntry>& studyFields() {
    static const RowSchema<StudyEntry> fields{
        rows::custom<StudyEntry>("experience", "the name of an experience field",
                                 [](StudyEntry& s, const json& v) {
                                     // Any non-empty text is taken; the name is not compared with
                                     // the known experience fields at this point.
                                     if (!v.is_string() || v.get<std::string>().empty()) return false;
                                     s.experience = v.get<std::string>();
                                     return true;
                                 })
            .required(),
        rows::number("amount", &StudyEntry::amount, 0).required(),
    };
    return fields;
}

const RowSchema<TownLocationPreset>& locationFields() {
    using L = TownLocationPreset;
    // Only the category and the name are required. Optional numbers such as `faction` are whole in
    // the file but held as double, so that NaN can mark a value that was not given;
    // checkReferences() accepts NaN as "no faction".
    static const RowSchema<L> fields{
        rows::whole("category", &L::category, 1, 6).required(),
        rows::whole("subCategory", &L::subCategory, 0, maxSmall),
        rows::flag("visible", &L::visible),
        rows::whole("name", &L::name, 1).required(),
        rows::whole("symbol", &L::symbol, 1, 34),
        rows::number("x", &L::x),
        rows::number("y", &L::y),
        rows::flag("forceName", &L::forceName),
        rows::custom<L>("filters", "a list of texts",
                        [](L& l, const json& v) {
                            if (!v.is_array()) return false;
                            // A text list with one wrong entry is refused as a whole.
                            l.filters.clear();
                            for (const auto& e : v) {
                                if (!e.is_string()) return false;
                                l.filters.push_back(e.get<std::string>());
                            }
                            // Also set for an empty list, which keeps "filters": [] apart from a
                            // place that has no filters key.
                            l.hasFilters = true;
                            return true;
                        }),
        rows::itemAmounts("assortment", &L::assortment),
        entries("transportAssortment", &L::transportAssortment, transportAssortmentFields(),
                "a list of {\"type\": transport type, \"amount\": number}"),
        rows::number("slavesAmount", &L::slavesAmount, 0, 1000),
        rows::number("margin", &L::margin, 0, 10),
        rows::number("relPrice", &L::relPrice, 0, 100),
        listWithFlag("surgeries", &L::surgeries, &L::hasSurgeries, 1, 3),
        rows::whole("character", &L::character, 1, maxSmall),
        entries("studies", &L::studies, studyFields(), "a list of {\"experience\": field name, \"amount\": number}"),
        rows::number("price", &L::price, 0),
        rows::whole("faction", &L::faction, 0, maxFactions - 1),
        rows::number("reward", &L::reward, 0),
    };
    return fields;
}

const RowSchema<IndustryPreset>& industryFields() {
    using I = IndustryPreset;
    // The type is limited here to the range of row numbers; checkReferences() tests it against the
    // industry type table.
    static const RowSchema<I> fields{
        rows::whole("type", &I::type, 1, maxRow).required(),
        rows::number("volume", &I::volume, 0, 1e6).required(),
        rows::flag("forSale", &I::forSale),
    };
    return fields;
}

const RowSchema<TownPreset>& townFields() {
    using T = TownPreset;
    // "locations" and "industries" have no field here because readTown() takes them out of the row
    // first. A key added to TownPreset needs a field here, or handling in readTown() if it is a
    // list whose errors should name the entry.
    static const RowSchema<T> fields{
        rows::whole("name", &T::name, 1).required(),
        rows::number("x", &T::x, -1e7, 1e7).required(),
        rows::number("y", &T::y, -1e7, 1e7).required(),
        rows::whole("faction", &T::faction, 0, maxFactions - 1),
        rows::number("tax", &T::tax, 0, 1).required(),
        rows::whole("population", &T::population, 0, 1e7).required(),
        rows::number("noticeability", &T::noticeability, 0),
        rows::flag("allowsSlaves", &T::allowsSlaves),
        rows::number("defaultStorage", &T::defaultStorage, 0),
        rows::number("storagePrice", &T::storagePrice, 0),
        rows::number("electricityPrice", &T::electricityPrice, 0),
        rows::flag("entranceControl", &T::entranceControl),
        rows::wholeList("bannedGoods", &T::bannedGoods, 1, CatalogueTable<int>::maxIndex),
        rows::custom<T>("specialPrices", "an object of item type -> price factor",
                        [](T& t, const json& v) {
                            if (!v.is_object()) return false;
                            t.specialPrices.clear();
                            // JSON object keys are texts, so each item number goes through
                            // numberKey(). {"12": 1.5} becomes specialPrices[12] = 1.5, while one
                            // bad key or a factor outside 0 to 1000000 makes the whole value bad.
                            for (const auto& [key, factor] : v.items()) {
                                int item = 0;
                                double f = 0;
                                if (!numberKey(key, 1, CatalogueTable<int>::maxIndex, item) ||
                                    !rows::numberValue(factor, 0, 1e6, f))
                                    return false;
                                t.specialPrices[item] = f;
                            }
                            return true;
                        }),
        rows::number("slavePrices", &T::slavePrices, 0, 100),
        rows::number("animalPrices", &T::animalPrices, 0, 100),
        rows::flag("constantPopulation", &T::constantPopulation),
        rows::wholeList("possibleIndustries", &T::possibleIndustries, 1, maxRow),
        rows::flag("noPeopleToHire", &T::noPeopleToHire),
        rows::custom<T>("obligatoryPeople", "a list of person settings objects",
                        [](T& t, const json& v) {
                            if (!v.is_array()) return false;
                            t.obligatoryPeople.clear();
                            for (const auto& e : v) {
                                if (!e.is_object()) return false;
                                // Only the outer shape is tested: each person must be an object.
                                // It is kept as JSON text, and its settings are not examined here.
                                t.obligatoryPeople.push_back(e.dump());
                            }
                            return true;
                        }),
        rows::number("salaryCoefficient", &T::salaryCoefficient, 0, 100),
        rows::number("maxAttributes", &T::maxAttributes, 0, 100),
        rows::number("maxExperience", &T::maxExperience, 0, 100),
        rows::flag("stableEmployment", &T::stableEmployment),
        rows::flag("storyOnly", &T::storyOnly),
        rows::flag("cantExpandStorage", &T::cantExpandStorage),
        rows::whole("resetBeforeBuild", &T::resetBeforeBuild, 0),
    };
    return fields;
}

// A town row: its plain columns through the schema, its places and works entry by entry.
std::optional<TownPreset> readTown(const json& record, std::string& error) {
    // This also serves parseTown(), where the row does not come from towns.json, so the outer
    // shape has to be tested before the keys are walked.
    if (!record.is_object()) {
        error = "the row is not an object";
        return std::nullopt;
    }
    // The two nested lists are left out of this copy because townFields() does not know them; read
    // apart, an error in them can name its entry, as in "location 3: ...".
    json plain = json::object();
    for (const auto& [key, value] : record.items())
        if (key != "locations" && key != "industries") plain[key] = value;
    auto town = readRow(plain, townFields(), error);
    if (!town) return std::nullopt;
    // A rule across two keys, which a schema of single keys can't express. The test asks whether
    // the key was written and not whether the list has entries, so "obligatoryPeople": []
    // satisfies it, and a town with noPeopleToHire set may leave it out.
    if (!town->noPeopleToHire && !record.contains("obligatoryPeople")) {
        error = "missing key \"obligatoryPeople\" (a town with people to hire lists its fixed people, if only [])";
        return std::nullopt;
    }
    // This has to come before record["locations"]: on a const json object, operator[] requires
    // that the key exists.
    if (!record.contains("locations")) {
        error = "missing key \"locations\"";
        return std::nullopt;
    }
    if (!readList(record["locations"], locationFields(), "locations", "location", town->locations, error))
        return std::nullopt;
    // Works are optional, unlike places, but a list that is present must read well in full, or the
    // town is refused.
    if (record.contains("industries") &&
        !readList(record["industries"], industryFields(), "industries", "industry", town->industries, error))
        return std::nullopt;
    return town;
}

const RowSchema<WeaponChance>& weaponFields() {
    // Each probability is held to 0 to 1 by itself; their sum is not limited. That the item is a
    // weapon is tested in check().
    static const RowSchema<WeaponChance> fields{
        rows::whole("item", &WeaponChance::item, 1, CatalogueTable<int>::maxIndex).required(),
        rows::number("probability", &WeaponChance::probability, 0, 1).required(),
    };
    return fields;
}

const RowSchema<CaravanTransportRow>& caravanTransportFields() {
    using C = CaravanTransportRow;
    static const RowSchema<C> fields{
        rows::whole("type", &C::type, 1, maxSmall).required(),
        rows::number("amount", &C::amount, 0, 100).required(),
        rows::flag("exactPerPerson", &C::exactPerPerson),
    };
    return fields;
}

const RowSchema<CaravanTypePreset>& caravanTypeFields() {
    using P = CaravanTypePreset;
    // Name, aggressive and slavers must be written. The weapons, equipment and transport are read
    // as whole values, so one bad entry in such a list spoils the value and not just that entry.
    static const RowSchema<P> fields{
        rows::whole("name", &P::name, 1).required(),
        rows::flag("aggressive", &P::aggressive).required(),
        rows::flag("slavers", &P::slavers).required(),
        rows::whole("faction", &P::faction, 0, maxFactions - 1),
        rows::number("averagePeopleNum", &P::averagePeopleNum, 0, 1000),
        rows::number("peopleLevel", &P::peopleLevel, 0, 10),
        rows::number("peopleExperience", &P::peopleExperience, 0, 10),
        rows::number("totalWeaponsPercentage", &P::totalWeaponsPercentage, 0, 10),
        entries("weapons", &P::weapons, weaponFields(), "a list of {\"item\": weapon, \"probability\": 0 to 1}"),
        rows::itemAmounts("equipment", &P::equipment),
        entries("transport", &P::transport, caravanTransportFields(),
                "a list of {\"type\": transport type, \"amount\": number, \"exactPerPerson\": true or false}"),
        rows::number("transportSlaves", &P::transportSlaves, 0, 1000),
        rows::number("money", &P::money, 0, 1e9),
    };
    return fields;
}

const RowSchema<RandomGroupPreset>& randomGroupFields() {
    using G = RandomGroupPreset;
    // Type 0 is within range here; readRandomGroups() then looks the type up among the caravan
    // types.
    static const RowSchema<G> fields{
        rows::whole("x", &G::x, -100000, 100000).required(),       rows::whole("y", &G::y, -100000, 100000).required(),
        rows::whole("radius", &G::radius, 1, 100).required(),      rows::whole("type", &G::type, 0, maxRow).required(),
        rows::number("intensity", &G::intensity, 0, 1).required(),
    };
    return fields;
}

// Shared by "sell" and "buy". On success each entry has exactly one of its two forms: {"item":
// "food", "amount": 5} gives category "food" with item 0, and {"item": 12, "amount": 5} gives item
// 12 with an empty category. check() relies on the empty category to know which entries carry an
// item number.
bool routeGoodsValue(const json& v, std::vector<RouteGoods>& out) {
    if (!v.is_array()) return false;
    out.clear();
    for (const auto& e : v) {
        // Exactly two keys with both names present means that no further key can be there, so a
        // stray or misspelt key is refused.
        if (!e.is_object() || e.size() != 2 || !e.contains("item") || !e.contains("amount")) return false;
        RouteGoods g;
        const json& item = e["item"];
        if (item.is_string()) {
            if (!categoryNames.count(item.get<std::string>())) return false;
            g.category = item.get<std::string>();
        } else if (!rows::wholeValue(item, 1, CatalogueTable<int>::maxIndex, g.item)) {
            return false;
        }
        if (!rows::numberValue(e["amount"], 0, 1e6, g.amount)) return false;
        out.push_back(std::move(g));
    }
    return true;
}

const RowSchema<RoutePoint>& routePointFields() {
    static const char* expected = "a list of {\"item\": item type or category name, \"amount\": number}";
    // Only the town is required; a point may sell and buy nothing. Town numbers start at 0 here,
    // and checkReferences() tests that the town exists.
    static const RowSchema<RoutePoint> fields{
        rows::whole("town", &RoutePoint::town, 0, maxRow).required(),
        rows::custom<RoutePoint>("sell", expected,
                                 [](RoutePoint& p, const json& v) { return routeGoodsValue(v, p.sell); }),
        rows::custom<RoutePoint>("buy", expected,
                                 [](RoutePoint& p, const json& v) { return routeGoodsValue(v, p.buy); }),
    };
    return fields;
}

const RowSchema<CaravanRoute>& routeFields() {
    using C = CaravanRoute;
    // The points are missing here on purpose: readRoute() takes them out and reads them apart, as
    // readTown() does with its lists.
    static const RowSchema<C> fields{
        rows::flag("onInit", &C::onInit).required(),
        rows::whole("size", &C::size, 1, 100).required(),
        entries("extraEquipment", &C::extraEquipment, typeAmountFields(),
                "a list of {\"type\": item type, \"amount\": number}"),
    };
    return fields;
}

std::optional<CaravanRoute> readRoute(const json& record, std::string& error) {
    if (!record.is_object()) {
        error = "the row is not an object";
        return std::nullopt;
    }
    json plain = json::object();
    for (const auto& [key, value] : record.items())
        if (key != "points") plain[key] = value;
    auto route = readRow(plain, routeFields(), error);
    if (!route) return std::nullopt;
    if (!record.contains("points")) {
        error = "missing key \"points\"";
        return std::nullopt;
    }
    if (!readList(record["points"], routePointFields(), "points", "point", route->points, error)) return std::nullopt;
    // Counts points, not different towns: the same town named twice passes.
    if (route->points.size() < 2) {
        error = "\"points\" needs two towns or more";
        return std::nullopt;
    }
    return route;
}

const RowSchema<StartPositionPreset>& startFields() {
    using S = StartPositionPreset;
    // The direction is in radians and may exceed a full turn in either direction; it is stored as
    // written and not brought into one turn here.
    static const RowSchema<S> fields{
        rows::number("x", &S::x, -1e7, 1e7).required(),
        rows::number("y", &S::y, -1e7, 1e7).required(),
        rows::number("direction", &S::direction, -100, 100).required(),
        rows::flag("moving", &S::moving).required(),
    };
    return fields;
}

const RowSchema<RelationExemption>& exemptionFields() {
    static const RowSchema<RelationExemption> fields{
        rows::whole("from", &RelationExemption::from, 0, maxFactions - 1).required(),
        rows::whole("to", &RelationExemption::to, 0, maxFactions - 1).required(),
    };
    return fields;
}

template <class Row, class Read>
void readTable(const std::string& directory, const std::string& file, std::map<int, Row>& table, Read read,
               std::vector<std::string>& problems) {
    // Cleared before the file is opened, so an unreadable file leaves the table empty and not with
    // older rows. Rows are stored under their number, so gaps in the numbering are kept.
    table.clear();
    const auto rowFile = readRowFile(directory + "/" + file, file, 0, maxRow, problems);
    if (!rowFile) return;
    readRows<Row>(
        *rowFile, read, [&](int number, Row row) { table[number] = std::move(row); }, problems);
}

// Turns a schema into the reader that readTable() expects, for rows without nested lists of their
// own. It holds a reference, so the schema must outlive the reader.
template <class Row>
auto bySchema(const RowSchema<Row>& fields) {
    return [&fields](const json& record, std::string& error) { return readRow(record, fields, error); };
}

// Unlike the tables, this file holds a single object without row numbers. `start` is assigned only
// after a good read, so a failure leaves the values it came with.
void readStart(const std::string& directory, StartPositionPreset& start, std::vector<std::string>& problems) {
    const std::string file = "start.json";
    auto doc = readContentFile(directory + "/" + file, file, problems);
    if (!doc) return;
    std::string error;
    if (auto row = readRow(*doc, startFields(), error)) start = *row;
    else problems.push_back(file + ": " + error);
}

// The relation table, the faction names and the exemptions from spill-over.
void readFactions(const std::string& directory, PresetTables& t, std::vector<std::string>& problems) {
    // Rows are appended to `t`, so the function expects fresh tables, as load() gives it.
    const std::string file = "factions.json";
    auto doc = readContentFile(directory + "/" + file, file, problems);
    if (!doc) return;
    if (!doc->is_object()) {
        problems.push_back(file + ": expected an object");
        return;
    }
    // "//" is accepted as a place for remarks in the file.
    for (const auto& [key, value] : doc->items())
        if (key != "//" && key != "FactionRelations" && key != "factionNames" && key != "doNotAffectRelations")
            problems.push_back(file + ": unknown key \"" + key + "\"");
    // A missing key does not end the reading: the defaults below stand in for it. A missing
    // "FactionRelations" is therefore reported twice, here and then as a list without rows, while
    // a missing "factionNames" is reported once.
    for (const char* key : {"FactionRelations", "factionNames", "doNotAffectRelations"})
        if (!doc->contains(key)) problems.push_back(file + ": missing key \"" + key + "\"");

    // value() returns a new json; binding it to a const reference keeps it alive to the end of the
    // function.
    const json& relations = doc->value("FactionRelations", json::array());
    if (!relations.is_array() || relations.empty() || relations.size() > std::size_t(maxFactions)) {
        problems.push_back(file + ": \"FactionRelations\" must be a list of 1 to " + std::to_string(maxFactions) +
                           " rows");
    } else {
        for (std::size_t f = 0; f < relations.size(); ++f) {
            const json& row = relations[f];
            std::vector<double> values;
            // The table is a lower triangle: row f has one number for each faction before it. [[],
            // [5], [1, 2]] describes three factions, where 2 is the value between factions 2 and
            // 1. Row 0 must be an empty list.
            bool good = row.is_array() && row.size() == f;
            for (std::size_t i = 0; good && i < row.size(); ++i) {
                double d = 0;
                good = rows::numberValue(row[i], -1e9, 1e9, d);
                values.push_back(d);
            }
            if (!good) {
                problems.push_back(file + ": \"FactionRelations\" row " + std::to_string(f) + ": expected " +
                                   std::to_string(f) + " numbers, one for each faction below it");
                // A bad row becomes f zeros and is not dropped. Dropping it would shift every
                // later faction down by one and lower the faction count that checkReferences()
                // takes from the table size.
                values.assign(f, 0);
            }
            t.FactionRelations.push_back(std::move(values));
        }
    }

    const json& names = doc->value("factionNames", json::object());
    if (!names.is_object()) {
        problems.push_back(file + ": \"factionNames\" must be an object of faction -> text id");
    } else {
        for (const auto& [key, value] : names.items()) {
            int faction = 0, id = 0;
            // Bad entries are skipped one by one and the good ones kept. Numbers up to 999 pass
            // here even when the relation table is shorter; checkReferences() reports those.
            if (!numberKey(key, 0, maxFactions - 1, faction) ||
                !rows::wholeValue(value, 1, int(rows::wholeLimit), id)) {
                problems.push_back(file + ": \"factionNames\" entry \"" + key.substr(0, 40) +
                                   "\": expected a faction number and a text id");
                continue;
            }
            t.factionNames[faction] = id;
        }
    }

    std::string error;
    const json& exemptions = doc->value("doNotAffectRelations", json::array());
    // After a bad exemption, those before it stay in the table and those after it are not read.
    if (!readList(exemptions, exemptionFields(), "doNotAffectRelations", "exemption", t.doNotAffectRelations, error))
        problems.push_back(file + ": " + error);
}

void readRandomGroups(const std::string& directory, PresetTables& t, std::vector<std::string>& problems) {
    std::map<int, RandomGroupPreset> rows;
    // Read into a map first because the problem texts need the row numbers. The final list has
    // none: rows 2 and 5 end up at positions 0 and 1, in ascending order of number.
    readTable(directory, "random_groups.json", rows, bySchema(randomGroupFields()), problems);
    for (auto& [number, row] : rows) {
        // CaravanTypes must already be filled, or every group would be reported. A group with an
        // unknown type is reported but still added.
        if (!t.CaravanTypes.count(row.type))
            problems.push_back("random_groups.json row " + std::to_string(number) + ": \"type\" " +
                               std::to_string(row.type) + " is no caravan type");
        t.RandomGroups.push_back(row);
    }
}

// Numbers that point from one preset table into another.
void checkReferences(const PresetTables& t, std::vector<std::string>& problems) {
    // The size of the relation table defines which factions exist. With 4 rows, faction 3 is good
    // and faction 4 is reported.
    const int factions = int(t.FactionRelations.size());
    // NaN means that no faction was given and passes. This also protects the message below, which
    // converts the faction to int only after this test has failed, so never from NaN.
    const auto faction = [&](double f) { return std::isnan(f) || (f >= 0 && f < factions); };
    const std::string range = " (factions 0 to " + std::to_string(factions - 1) + ")";
    const IndustryTypeTable industryTypes{};
    for (const auto& [n, town] : t.Towns()) {
        const std::string row = "towns.json row " + std::to_string(n) + ": ";
        if (!faction(town.faction))
            problems.push_back(row + "\"faction\" " + std::to_string(int(town.faction)) + " is no faction" + range);
        for (const auto& industry : town.industries)
            if (!industryTypes.has(industry.type))
                problems.push_back(row + "\"industries\": type " + std::to_string(industry.type) +
                                   " is no industry type");
        for (int type : town.possibleIndustries)
            if (!industryTypes.has(type))
                problems.push_back(row + "\"possibleIndustries\": " + std::to_string(type) + " is no industry type");
        for (std::size_t i = 0; i < town.locations.size(); ++i)
            if (!faction(town.locations[i].faction))
                problems.push_back(row + "location " + std::to_string(i) + ": \"faction\" is no faction" + range);
    }
    for (const auto& [n, type] : t.CaravanTypes)
        if (!faction(type.faction))
            problems.push_back("caravan_types.json row " + std::to_string(n) + ": \"faction\" is no faction" + range);
    for (const auto& [n, route] : t.caravanRoutes)
        for (std::size_t i = 0; i < route.points.size(); ++i)
            if (!t.Towns().count(route.points[i].town))
                problems.push_back("routes.json row " + std::to_string(n) + ": point " + std::to_string(i) +
                                   ": \"town\" " + std::to_string(route.points[i].town) + " is no town");
    // Only the upper end needs a test, as readFactions() lets no negative number through; the same
    // holds for the exemptions below.
    for (const auto& [f, id] : t.factionNames)
        if (f >= factions)
            problems.push_back("factions.json: \"factionNames\" names faction " + std::to_string(f) + range);
    for (const auto& e : t.doNotAffectRelations)
        if (e.from >= factions || e.to >= factions)
            problems.push_back("factions.json: \"doNotAffectRelations\" names a faction beyond the table" + range);
}

void checkItem(int item, const std::string& where, std::vector<std::string>& problems) {
    if (!Catalogue::hasRow(item)) problems.push_back(where + ": item type " + std::to_string(item) + " has no row");
}

void checkTransport(int type, const std::string& where, std::vector<std::string>& problems) {
    if (!TransportTypeTable{}.has(type))
        problems.push_back(where + ": transport type " + std::to_string(type) + " has no row");
}

} // namespace

// The reading accessors come through here, so the first of them to be called does the loading.
const PresetTables& Presets::tables() {
    ensureLoaded();
    return shipped;
}

// Returned by value: the caller gets a full copy, and changes to it do not touch `shipped`.
PresetTables Presets::forNewGame() { return tables(); }

const std::map<int, CaravanTypePreset>& Presets::CaravanTypes() { return tables().CaravanTypes; }

// The pointer leads into the shared table and belongs to it; it must not be freed or kept across a
// load().
const CaravanTypePreset* Presets::caravanType(int type) {
    const auto& rows = CaravanTypes();
    auto it = rows.find(type);
    return it == rows.end() ? nullptr : &it->second;
}

// Calls ensureLoaded() itself, since tables() gives only const access. Without it, changes made
// before the first read would be lost when load() replaces the tables. Changed rows are not tested
// again until checkTables() or check() is called.
std::map<int, TownPreset>& Presets::shippedTowns() {
    ensureLoaded();
    return shipped.Towns();
}

// Tests the shape and ranges of the row only, and stores nothing. Factions and industry types it
// names are compared with the tables by checkTables(), once the row is in them.
std::optional<TownPreset> Presets::parseTown(const json& row, std::string& error) { return readTown(row, error); }

std::optional<TownLocationPreset> Presets::parseTownLocation(const json& row, std::string& error) {
    return readRow(row, locationFields(), error);
}

// Goes through tables() and so loads first if needed, unlike check(), which takes `shipped` as it
// is.
std::vector<std::string> Presets::checkTables() {
    std::vector<std::string> problems;
    checkReferences(tables(), problems);
    return problems;
}

std::string Presets::defaultDirectory() { return rt::resourceRoot() + "/content/presets"; }

std::vector<std::string> Presets::load(const std::string& directory) {
    // Set before any reading and left set when problems are found, so the accessors do not read
    // the files again.
    loaded = true;
    std::vector<std::string> problems;
    // Everything is read into a local value, and `shipped` keeps its old content until the move at
    // the end.
    PresetTables t;
    readTable(directory, "towns.json", t.Towns(), readTown, problems);
    readStart(directory, t.StartPosition, problems);
    // Has to precede readRandomGroups(), which looks up each group's type in this table.
    readTable(directory, "caravan_types.json", t.CaravanTypes, bySchema(caravanTypeFields()), problems);
    if (!t.CaravanTypes.count(0)) problems.push_back("caravan_types.json: row 0 (the player's caravan) is missing");
    readRandomGroups(directory, t, problems);
    readTable(directory, "routes.json", t.caravanRoutes, readRoute, problems);
    readFactions(directory, t, problems);
    // Comes last because it compares towns, routes, caravan types and factions with each other and
    // needs them all filled.
    checkReferences(t, problems);
    // Done even when there are problems: the tables then hold what did read well, and the caller
    // judges by the returned list.
    shipped = std::move(t);
    return problems;
}

// Does not load anything: called before the first load, it finds empty tables and reports nothing.
// The result depends on the catalogue at the time of the call, so it can be repeated after the
// catalogue has changed.
std::vector<std::string> Presets::check() {
    std::vector<std::string> problems;
    const PresetTables& t = shipped;
    for (const auto& [n, town] : t.Towns()) {
        const std::string row = "towns.json row " + std::to_string(n);
        for (int item : town.bannedGoods) checkItem(item, row + ": \"bannedGoods\"", problems);
        for (const auto& [item, factor] : town.specialPrices) checkItem(item, row + ": \"specialPrices\"", problems);
        for (std::size_t i = 0; i < town.locations.size(); ++i) {
            const auto& l = town.locations[i];
            const std::string where = row + ": location " + std::to_string(i);
            for (const auto& a : l.assortment) checkItem(a.item, where + ": \"assortment\"", problems);
            for (const auto& a : l.transportAssortment)
                checkTransport(a.type, where + ": \"transportAssortment\"", problems);
        }
    }
    for (const auto& [n, type] : t.CaravanTypes) {
        const std::string row = "caravan_types.json row " + std::to_string(n);
        for (const auto& w : type.weapons) {
            const ItemTypeEntry* entry = Catalogue::Items[w.item];
            // The order matters: `entry` is followed only once hasRow() has said yes, since ||
            // stops at the first true side. Category 2 is the one accepted as a weapon.
            if (!Catalogue::hasRow(w.item) || entry->category != 2)
                problems.push_back(row + ": \"weapons\": item type " + std::to_string(w.item) + " is no weapon");
        }
        for (const auto& e : type.equipment) checkItem(e.item, row + ": \"equipment\"", problems);
        for (const auto& e : type.transport) checkTransport(e.type, row + ": \"transport\"", problems);
    }
    for (const auto& [n, route] : t.caravanRoutes) {
        const std::string row = "routes.json row " + std::to_string(n);
        for (const auto& e : route.extraEquipment) checkItem(e.item, row + ": \"extraEquipment\"", problems);
        // Both lists of a point go through the same loop, which is why the message names "sell" or
        // "buy" without telling which. Entries with a category are passed over: their item is 0,
        // and the name was already tested on reading.
        for (std::size_t i = 0; i < route.points.size(); ++i)
            for (const auto* list : {&route.points[i].sell, &route.points[i].buy})
                for (const auto& g : *list)
                    if (g.category.empty())
                        checkItem(g.item, row + ": point " + std::to_string(i) + ": \"sell\" or \"buy\"", problems);
    }
    return problems;
}

} // namespace q2
