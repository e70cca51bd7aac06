/*
 * Describes how a Town is written to and read from a saved game: a table row ties each saved
 * member to its key and, where the member has its own shape, to a kind that converts it. The kinds
 * defined here read into a local value and hand it over only once all of it was accepted, so bad
 * data leaves the target untouched. The history can also be handled apart, through a table without
 * its row and a reader for it alone.
 */
#include <cmath>
#include <string>

#include "Data/CatalogueTable.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/SavedRecordKinds.h"

namespace q2 {

namespace {

using rt::Unset;
using rt::Value;
using rt::saved::List;
using rt::saved::Number;
using rt::saved::Optional;
using rt::saved::Whole;
using rt::saved::WholeFrom;

using saved::ItemAmounts;
using HistoryPointKind = saved::HistoryPointKind<rt::Unset::Null>;
constexpr std::string_view historyKey = "historicalData";

struct IllegalActionKind {
    using Type = IllegalAction;
    static Value write(const IllegalAction& a, Unset) {
        Value e = Value::object();
        e.set("action", a.action);
        e.set("amount", a.amount);
        e.set("smugglingSkill", a.smugglingSkill);
        return e;
    }
    // An action has to be 1 or 2. The indexes 0 to 2 match the order in which write sets the
    // members.
    static bool read(const Value& v, IllegalAction& out, Unset unset) {
        IllegalAction a;
        if (!v.isObject() || !WholeFrom<1>::read(rt::saved::memberAt(v, 0, "action"), a.action, unset) ||
            a.action > 2 || !Number::read(rt::saved::memberAt(v, 1, "amount"), a.amount, unset) ||
            !Number::read(rt::saved::memberAt(v, 2, "smugglingSkill"), a.smugglingSkill, unset))
            return false;
        out = a;
        return true;
    }
};

// Item type -> number, written as a list with holes where a type has no entry.
struct ItemNumbersKind {
    using Type = std::map<int, double>;
    static Value write(const Type& map, Unset) {
        Value out = Value::array();
        // The item type is the position in the list, so keys must not be negative: a map holding
        // only type 3 sets slot 3 and leaves 0 to 2 as holes.
        for (const auto& [item, value] : map) out.set(std::size_t(item), Value(value));
        return out;
    }
    static bool read(const Value& v, Type& out, Unset unset) {
        if (!v.isArray() && !v.isObject()) return false;
        Type read;
        const auto& elements = v.elements();
        for (std::size_t item = 0; item < elements.size(); ++item) {
            // A hole makes no entry, which keeps an item without a number apart from one whose
            // number is 0.
            if (elements[item].isNullish()) continue;
            if (item > std::size_t(CatalogueTable<int>::maxIndex) ||
                !Number::read(elements[item], read[int(item)], unset))
                return false;
        }
        for (const auto& [key, value] : v.members()) {
            // Digits only and at most five of them, so std::stoi neither throws nor overflows;
            // "12" becomes item 12, while "1a" rejects the whole map.
            if (key.empty() || key.size() > 5 || key.find_first_not_of("0123456789") != std::string::npos) return false;
            const int item = std::stoi(std::string(key));
            if (item > CatalogueTable<int>::maxIndex || !Number::read(value, read[item], unset)) return false;
        }
        out = std::move(read);
        return true;
    }
};

using rt::savedField;
using enum rt::Unset;

} // namespace

// The array size has to follow the number of rows: one row too many does not compile, one too few
// leaves an empty row at the end.
const std::array<rt::SavedField<Town>, 24> Town::variablesToSave{{
    savedField<&Town::cycleCounter>("cycleCounter", AsValue),
    savedField<&Town::type>("type", AsValue),
    savedField<&Town::population>("population", AsValue),
    savedField<&Town::incompleteProduction, ItemAmounts>("incompleteProduction", AsValue),
    savedField<&Town::electricityPrice>("electricityPrice", AsValue),
    savedField<&Town::money>("money", AsValue),
    savedField<&Town::playersStorageSpace>("playersStorageSpace", AsValue),
    savedField<&Town::playersIncompleteProduction, ItemAmounts>("playersIncompleteProduction", AsValue),
    savedField<&Town::playersMoney>("playersMoney", AsValue),
    savedField<&Town::unemployed>("unemployed", AsValue),
    savedField<&Town::prices, ItemNumbersKind>("prices", AsValue),
    savedField<&Town::tax>("tax", AsValue),
    savedField<&Town::allowsSlaves>("allowsSlaves", AsValue),
    savedField<&Town::historicalData, List<HistoryPointKind>>(historyKey, AsValue),
    savedField<&Town::GDPperCapita>("GDPperCapita", Null),
    savedField<&Town::active>("active", AsValue),
    savedField<&Town::discovered>("discovered", AsValue),
    savedField<&Town::altName>("altName", Null),
    savedField<&Town::illegalActions, List<IllegalActionKind>>("illegalActions", AsValue),
    savedField<&Town::_bannedGoods, Optional<List<WholeFrom<1>>>>("_bannedGoods", Null),
    savedField<&Town::_specialPrices, Optional<ItemNumbersKind>>("_specialPrices", Null),
    savedField<&Town::_faction>("_faction", Null),
    savedField<&Town::_entranceControl>("_entranceControl", Null),
    savedField<&Town::_constantPopulation>("_constantPopulation", Null),
}};

std::span<const rt::SavedField<Town>> Town::variablesToSaveButHistory() {
    // Built on the first call and kept for the life of the program, so the returned span stays
    // valid.
    static const auto rows = [] {
        // One slot fewer than the table; were no row to bear historyKey, at() would throw rather
        // than write past the end.
        std::array<rt::SavedField<Town>, variablesToSave.size() - 1> out{};
        std::size_t n = 0;
        for (const auto& row : variablesToSave)
            if (row.name != historyKey) out.at(n++) = row;
        return out;
    }();
    return rows;
}

// Returns false and leaves out as it was when the history is absent, undefined or unreadable.
bool Town::readSavedHistory(const rt::Value& record, std::vector<HistoryPoint>& out) {
    using Kind = List<HistoryPointKind>;
    const Value* saved = record.find(historyKey);
    if (!saved || saved->isUndefined()) return false;
    // The row is looked up for its unset mode, so the history is read by the same rule as its
    // table row states.
    for (const auto& row : variablesToSave) {
        if (row.name != historyKey) continue;
        Kind::Type read;
        if (!rt::saved::readValue<Kind>(*saved, read, row.unset, false)) return false;
        out = std::move(read);
        return true;
    }
    return false;
}

} // namespace q2
