/*
 * Keeps the industry types in one map read from a JSON file and answers look-ups by number through
 * a flat list of pointers into it. The first look-up or size call loads the default file and hands
 * the problems of load and check to refuseIfDamaged. load empties the map and bumps the content
 * revision; a changed revision makes the next look-up rebuild the list. This state is shared, so
 * every IndustryTypeTable object sees the same rows.
 */
#include "Data/IndustryTypeTable.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Data/Catalogue.h"
#include "Data/ContentRevision.h"
#include "Data/ContentRows.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

using json = nlohmann::json;

std::map<int, IndustryType> typeRows;
std::string loadedName = "industries.json";
bool typesLoaded = false;

// The rows by type number, made again whenever the content changes: every works asks for its
// row several times a cycle.
struct TypeIndex {
    std::uint64_t revision = 0;
    bool built = false;
    std::vector<const IndustryType*> rows;
};
TypeIndex typeIndex;

const RowSchema<IndustryType>& schema() {
    using I = IndustryType;
    static const RowSchema<I> fields{
        rows::whole("name", &I::name, 1).required(),
        rows::custom<I>("icon", "a symbol name",
                        [](I& t, const json& v) {
                            if (!v.is_string() || v.get<std::string>().empty()) return false;
                            t.icon = v.get<std::string>();
                            return true;
                        })
            .required(),
        rows::itemAmounts("consumption", &I::consumption).required(),
        rows::itemAmounts("production", &I::production).required(),
        rows::number("electricityConsumption", &I::electricityConsumption, 0, 1e6),
        rows::number("averageSalary", &I::averageSalary, 0, 1e6),
        rows::number("fixedExpenses", &I::fixedExpenses, 0, 1e9),
        rows::number("storagePerUnit", &I::storagePerUnit, 0, 1e6),
        rows::number("price", &I::price, 0, 1e12).required(),
        rows::flag("replaceEmployeesBySize", &I::replaceEmployeesBySize),
        rows::flag("cantDownsize", &I::cantDownsize),
        rows::flag("naturalResource", &I::naturalResource),
    };
    return fields;
}

// Prices are derived from inputs up the table, so no type may need, through any chain of
// makers, what it makes itself. Each type on a cycle is named once.
void checkCycles(const std::string& file, std::vector<std::string>& problems) {
    std::map<int, std::vector<int>> makers; // item -> types that make it
    for (const auto& [type, row] : typeRows)
        for (const auto& out : row.production) makers[out.item].push_back(type);
    enum class Mark { none, open, done };
    std::map<int, Mark> marks;
    // Walks from a type to the makers of its inputs and tells whether it meets a type still open
    // on the same path. If type 1 makes item 10 from 20 and type 2 makes 20 from 10, the walk
    // opens 1, then 2, finds 1 open and returns true through both.
    std::function<bool(int)> reachesOpen = [&](int type) {
        marks[type] = Mark::open;
        bool cycle = false;
        for (const auto& in : typeRows.at(type).consumption)
            for (int maker : makers[in.item]) {
                // There is no early exit on a find: every maker has to be walked before this type
                // is marked done.
                const Mark m = marks[maker];
                if (m == Mark::open || (m == Mark::none && reachesOpen(maker))) cycle = true;
            }
        // Done is kept apart from open so that two types sharing one supplier are not taken for a
        // cycle.
        marks[type] = Mark::done;
        return cycle;
    };
    for (const auto& [type, row] : typeRows)
        if (marks[type] == Mark::none && reachesOpen(type))
            problems.push_back(file + " row " + std::to_string(type) +
                               ": its inputs are made, through other types, from its own outputs");
}

void ensureTypesLoaded() {
    if (typesLoaded) return;
    auto problems = IndustryTypeTable::load(IndustryTypeTable::defaultFile());
    for (auto& p : IndustryTypeTable::check()) problems.push_back(std::move(p));
    refuseIfDamaged("the industry type table is", problems);
}

} // namespace

const IndustryType* IndustryTypeTable::operator[](int type) const {
    ensureTypesLoaded();
    if (!typeIndex.built || typeIndex.revision != ContentRevision::current()) [[unlikely]] {
        // Rows 3 and 7 give eight slots, with null in 0 to 2 and 4 to 6. The max keeps a negative
        // highest type from wrapping to a huge size.
        typeIndex.rows.assign(typeRows.empty() ? 0 : std::size_t(std::max(typeRows.rbegin()->first + 1, 0)), nullptr);
        for (const auto& [t, row] : typeRows)
            if (t >= 0) typeIndex.rows[std::size_t(t)] = &row;
        typeIndex.revision = ContentRevision::current();
        typeIndex.built = true;
    }
    // A type past the end goes on to the map and comes back null.
    if (type >= 0 && std::size_t(type) < typeIndex.rows.size()) return typeIndex.rows[std::size_t(type)];
    // Types below 0 are never in the file; keep the plain look-up for them all the same.
    const auto it = typeRows.find(type);
    return it == typeRows.end() ? nullptr : &it->second;
}

int IndustryTypeTable::size() const {
    ensureTypesLoaded();
    return typeRows.empty() ? 0 : typeRows.rbegin()->first + 1;
}

std::string IndustryTypeTable::defaultFile() { return rt::resourceRoot() + "/content/economy/industries.json"; }

std::vector<std::string> IndustryTypeTable::load(const std::string& file) {
    // Set before reading, so a file that fails still counts as loaded and look-ups do not try it
    // again.
    typesLoaded = true;
    typeRows.clear();
    // Clearing the map leaves the index pointing at rows that are gone; the bump has the next
    // look-up rebuild it first.
    ContentRevision::bump();
    // Without a slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole name is kept.
    loadedName = file.substr(file.find_last_of('/') + 1);
    std::vector<std::string> problems;
    const auto rowFile = readRowFile(file, loadedName, 1, maxType, problems);
    if (!rowFile) return problems;
    readRows<IndustryType>(
        *rowFile, [](const json& record, std::string& error) { return readRow(record, schema(), error); },
        [](int type, IndustryType row) { typeRows[type] = std::move(row); }, problems);
    checkCycles(loadedName, problems);
    return problems;
}

// Reads the rows as they stand and does not load them, so before any load it reports nothing.
std::vector<std::string> IndustryTypeTable::check() {
    std::vector<std::string> problems;
    for (const auto& [type, row] : typeRows)
        for (const auto* list : {&row.consumption, &row.production})
            for (const auto& a : *list)
                if (!Catalogue::hasRow(a.item))
                    problems.push_back(loadedName + " row " + std::to_string(type) + ": item type " +
                                       std::to_string(a.item) + " has no row");
    return problems;
}

} // namespace q2
