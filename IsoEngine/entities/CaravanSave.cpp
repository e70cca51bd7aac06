/*
 * Defines how a caravan's fields become saved values and are read back. variablesToSave pairs each
 * field with its key, with a rule for unset numbers and, where the plain conversion is not enough,
 * with a kind whose write() and read() do the work. The readers for group settings and liquid
 * containers fill a local copy while they check it and move it into place only once everything has
 * passed, so a refused value leaves the target as it was.
 */
#include "IsoEngine/entities/Caravan.h"

#include <cmath>
#include <string>

#include "IsoEngine/entities/SavedRecordKinds.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

// --- saved fields ---------------------------------------------------------------------------------

namespace {

using rt::Unset;
using rt::Value;
using rt::saved::Number;
using rt::saved::Whole;
using rt::saved::WholeFrom;

using saved::ItemAmounts;
// A town's population and GDP are left out of a caravan's log.
using HistoryPointKind = saved::HistoryPointKind<rt::Unset::Skip>;

// Group 0 has no settings and is written as null; the others as records.
struct GroupSettingsKind {
    using Type = std::vector<GroupSettings>;

    static Value write(const std::vector<GroupSettings>& groups, Unset) {
        Value out = Value::array();
        // Keeps positions in the array equal to group numbers, so that anotherGroup needs no
        // shift.
        out.push(Value(nullptr));
        for (std::size_t g = 1; g < groups.size(); ++g) {
            const GroupSettings& s = groups[g];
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

    // Takes the array that write() makes: an entry for group 0, which is not looked at, and at
    // least one real group. A shorter array is refused, as is one with a single bad group; nothing
    // is repaired or partly taken over.
    static bool read(const Value& v, std::vector<GroupSettings>& out, Unset unset) {
        if (!v.isArray() || v.size() < 2) return false;
        const int groups = int(v.size());
        std::vector<GroupSettings> read(static_cast<std::size_t>(groups));
        for (int g = 1; g < groups; ++g)
            if (!readGroup(v.at(std::size_t(g)), read[std::size_t(g)], groups, unset)) return false;
        // Every chain of links must end at a group with settings of its own.
        for (int g = 1; g < groups; ++g) {
            // Counting steps keeps a loop of links from running forever. With 4 entries there are
            // 3 real groups, so a sound chain needs at most 2 hops; 1 to 2 to 3 and back to 1 uses
            // up all 4 steps, still stands on a linked group and is refused.
            int at = g, steps = 0;
            while (read[std::size_t(at)].sameAsAnother && steps++ < groups) at = read[std::size_t(at)].anotherGroup;
            if (read[std::size_t(at)].sameAsAnother) return false;
        }
        out = std::move(read);
        return true;
    }

    // May fail with s half filled; read() then drops the whole local vector.
    static bool readGroup(const Value& v, GroupSettings& s, int groups, Unset unset) {
        if (!v.isObject() || !v.get("sameAsAnother").isBool() ||
            !Number::read(v.get("foodRations"), s.foodRations, unset) ||
            !Number::read(v.get("waterRations"), s.waterRations, unset))
            return false;
        s.sameAsAnother = v.getBool("sameAsAnother");
        // The link is checked even when sameAsAnother is off. The walk in read() uses it as an
        // index, so it must stay below groups: with 4 entries, 3 is the highest.
        if (!WholeFrom<1>::read(v.get("anotherGroup"), s.anotherGroup, unset) || s.anotherGroup >= groups) return false;
        const Value medicine = v.get("medicineUse");
        // Exactly five levels, each below the size of GameData::medsDosage; a longer or shorter
        // list is refused rather than cut or padded.
        if (!medicine.isArray() || medicine.size() != 5) return false;
        for (std::size_t i = 0; i < 5; ++i)
            if (!WholeFrom<0>::read(medicine.at(i), s.medicineUse[i], unset) ||
                s.medicineUse[i] >= int(GameData::medsDosage.size()))
                return false;
        // The shares may come as an array with the goods row as position or as a record with the
        // row as key, so both forms are walked.
        const Value shares = v.get("foodstuffs");
        if (!shares.isArray() && !shares.isObject()) return false;
        s.foodstuffs.clear();
        for (std::size_t row = 0; row < shares.elements().size(); ++row) {
            const Value& share = shares.elements()[row];
            // A hole or null means that no share was set, so the row gets no entry; a 0 is kept as
            // an entry of its own.
            if (share.isNullish()) continue;
            if (!WholeFrom<0>::read(share, s.foodstuffs[int(row)], unset)) return false;
        }
        for (const auto& [key, share] : shares.members()) {
            // Nothing but digits, so no sign or blank gets through, and at most nine of them:
            // 999999999 still fits an int, so stoi has no overflow to throw on.
            if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos || key.size() > 9) return false;
            if (!WholeFrom<0>::read(share, s.foodstuffs[std::stoi(std::string(key))], unset)) return false;
        }
        return true;
    }
};

// A record keyed by the list number: -1 set aside, 0 in use, then the people's own.
struct LiquidsContainersKind {
    using Type = std::map<int, std::vector<LiquidsContainerEntry>>;

    static Value write(const Type& lists, Unset) {
        Value out = Value::object();
        // Empty lists are written too, and read() brings them back as empty entries.
        for (const auto& [key, list] : lists) {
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

    // One bad key or entry refuses the whole record, and out keeps what it had.
    static bool read(const Value& v, Type& out, Unset unset) {
        if (!v.isObject()) return false;
        Type read;
        for (const auto& [key, list] : v.members()) {
            // Counts the characters after an optional minus, and the search for other characters
            // starts there: "-1" has one digit and passes, while "-" alone and "1-" are refused.
            const std::size_t digits = key.size() - (key.starts_with('-') ? 1 : 0);
            if (digits == 0 || digits > 9 ||
                key.find_first_not_of("0123456789", key.size() - digits) != std::string::npos)
                return false;
            const int k = std::stoi(std::string(key));
            // -1 is the lowest list number there is, so "-2" is refused although it parses.
            if (k < -1 || !list.isArray()) return false;
            auto& entries = read[k];
            for (const Value& e : list.elements()) {
                LiquidsContainerEntry entry;
                if (!e.isObject() || !WholeFrom<1>::read(e.get("type"), entry.type, unset)) return false;
                // Zero is a valid amount; a negative, infinite or NaN one refuses the record.
                entry.amount = e.getNumber("amount");
                if (!std::isfinite(entry.amount) || entry.amount < 0) return false;
                entries.push_back(entry);
            }
        }
        out = std::move(read);
        return true;
    }
};

using PointKind = saved::XYKind<PointRecord>;

using enum rt::Unset;
using rt::savedField;

} // namespace

// Unset numbers travel as null, so a loaded caravan gets them back unset.
const std::array<rt::SavedField<Caravan>, 39> Caravan::variablesToSave{{
    savedField<&Caravan::direction>("direction", Null),
    savedField<&Caravan::moving>("moving", AsValue),
    savedField<&Caravan::x>("x", Null),
    savedField<&Caravan::y>("y", Null),
    savedField<&Caravan::active>("active", AsValue),
    savedField<&Caravan::category>("category", Null),
    savedField<&Caravan::type>("type", AsValue),
    savedField<&Caravan::aggressive>("aggressive", AsValue),
    savedField<&Caravan::name>("name", AsValue),
    savedField<&Caravan::identified>("identified", AsValue),
    savedField<&Caravan::menCountPhase>("menCountPhase", AsValue),
    savedField<&Caravan::slavers>("slavers", AsValue),
    savedField<&Caravan::money>("money", Null),
    savedField<&Caravan::cycleCounter>("cycleCounter", Null),
    savedField<&Caravan::collectForage>("collectForage", AsValue),
    savedField<&Caravan::hunt>("hunt", AsValue),
    savedField<&Caravan::milk>("milk", AsValue),
    savedField<&Caravan::shear>("shear", AsValue),
    savedField<&Caravan::autoFillLubricant>("autoFillLubricant", AsValue),
    savedField<&Caravan::autoFillWater>("autoFillWater", AsValue),
    savedField<&Caravan::groupSettings, GroupSettingsKind>("groupSettings", AsValue),
    savedField<&Caravan::liquidsContainers, LiquidsContainersKind>("liquidsContainers", AsValue),
    savedField<&Caravan::zoneForageDevastation>("zoneForageDevastation", Null),
    savedField<&Caravan::zonePreyDevastation>("zonePreyDevastation", Null),
    savedField<&Caravan::historicalData, rt::saved::List<HistoryPointKind, saved::maxLongListLength>>("historicalData",
                                                                                                      AsValue),
    savedField<&Caravan::recentlyInteractedTowns, rt::saved::List<rt::saved::WholeFrom<0>>>("recentlyInteractedTowns",
                                                                                            AsValue),
    savedField<&Caravan::nowGoingToTown>("nowGoingToTown", Null),
    savedField<&Caravan::specialPurpose>("specialPurpose", Null),
    savedField<&Caravan::guardPosition, rt::saved::Optional<PointKind>>("guardPosition", Null),
    savedField<&Caravan::looseGuard>("looseGuard", AsValue),
    savedField<&Caravan::fearless>("fearless", AsValue),
    savedField<&Caravan::deflected>("deflected", AsValue),
    savedField<&Caravan::cannibal>("cannibal", AsValue),
    savedField<&Caravan::route>("route", Null),
    savedField<&Caravan::routePoint>("routePoint", Null),
    savedField<&Caravan::lastConsumption>("lastConsumption", Null),
    savedField<&Caravan::chargingBatteries>("chargingBatteries", AsValue),
    savedField<&Caravan::keepDistance>("keepDistance", AsValue),
    savedField<&Caravan::concentrated>("concentrated", AsValue),
}};

} // namespace q2
