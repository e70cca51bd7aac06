/*
 * Checks how a table of fields turns a struct into a Value record and back. Each row binds a
 * member to a key and to a rule for unset content; writeSaved walks the table to build the record,
 * readSaved fills a struct from one, and a row's own set takes a single value. The tests share one
 * table and one struct whose defaults they rely on. Results are mostly compared by writing the
 * struct out again, since Value equality treats NaN as equal to NaN.
 */
#include "platform/serial/Amf3.h"
#include "platform/serial/SavedFields.h"
#include "platform/serial_print.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using rt::Unset;
using rt::Value;
using enum rt::Unset;

// Stands for an unset double. It compares unequal even to itself, so tests on plain doubles use
// std::isnan.
const double nan = std::numeric_limits<double>::quiet_NaN();

struct Spot {
    double x = 0;
    double y = 0;
};

// A record kind of the caller's own, as the game brings for its colours and points.
struct SpotKind {
    using Type = Spot;
    static Value write(const Spot& s, Unset) {
        Value out = Value::object();
        out.set("x", s.x);
        out.set("y", s.y);
        return out;
    }
    static bool read(const Value& v, Spot& out, Unset) {
        // Both coordinates are checked before out is assigned, so a refused value leaves the
        // caller's spot as it was. Without the check, a missing coordinate would be read as NaN.
        if (!v.isObject() || !v.get("x").isNumber() || !v.get("y").isNumber()) return false;
        out = {v.getNumber("x"), v.getNumber("y")};
        return true;
    }
};

// The defaults are part of the expectations below: age and label start unset, slots and keys each
// hold a zero, rows has an empty inner row, and readings contains a NaN.
struct Crate {
    double weight = 12.5;
    double age = nan;
    double label = nan;
    int code = 3;
    bool sealed = true;
    std::string owner = "Tavi";
    std::optional<std::string> nickname;
    std::array<int, 2> slots{7, 0};
    std::array<int, 2> keys{9, 0};
    std::vector<std::vector<int>> rows{{1, 0}, {}};
    std::vector<double> readings{0.5, nan};
    std::optional<Spot> spot;
    int floor = 2;
};

// Skip leaves an unset field out of the record, Null writes null for it, and AsValue writes
// whatever is there. Row order becomes key order when saving. The pair slots and keys shows the
// difference: {7, 0} under AsValue gives [7, 0], while {9, 0} under Null gives [9, null].
const std::array<rt::SavedField<Crate>, 13> table{{
    rt::savedField<&Crate::weight>("weight", Skip),
    rt::savedField<&Crate::age>("age", Skip),
    rt::savedField<&Crate::label>("label", Null),
    rt::savedField<&Crate::code>("code", AsValue),
    rt::savedField<&Crate::sealed>("sealed", AsValue),
    rt::savedField<&Crate::owner>("owner", AsValue),
    rt::savedField<&Crate::nickname>("nickname", Null),
    rt::savedField<&Crate::slots>("slots", AsValue),
    rt::savedField<&Crate::keys>("keys", Null),
    rt::savedField<&Crate::rows>("rows", Null),
    rt::savedField<&Crate::readings>("readings", AsValue),
    rt::savedField<&Crate::spot, rt::saved::Optional<SpotKind>>("spot", Null),
    rt::savedField<&Crate::floor, rt::saved::WholeFrom<1>>("floor", AsValue),
}};

const rt::SavedField<Crate>& field(std::string_view name) {
    for (const auto& f : table)
        if (f.name == name) return f;
    // A mistyped key ends the test with an exception, so it can't pass for a refused value.
    throw std::logic_error("no such field");
}

TEST(SavedFields, WriterFollowsTheTableAndItsUnsetRules) {
    const Value record = rt::writeSaved(Crate{}, table);
    const std::vector<std::string> keys = {"weight", "label", "code", "sealed",   "owner", "nickname",
                                           "slots",  "keys",  "rows", "readings", "spot",  "floor"};
    EXPECT_EQ(record.keys(), keys); // age is unset and skipped
    EXPECT_TRUE(record.get("label").isNull());
    EXPECT_TRUE(record.get("nickname").isNull());
    EXPECT_TRUE(record.get("spot").isNull());
    EXPECT_EQ(record.get("slots"), Value::array({7, 0}));
    EXPECT_EQ(record.get("keys"), Value::array({9, nullptr}));
    // The Null rule reaches into the inner rows: the 0 becomes null, but an empty row stays an
    // empty array.
    EXPECT_EQ(record.get("rows"), Value::array({Value::array({1, nullptr}), Value::array()}));
    // Numbers keep their wire kind: doubles stay doubles, codes integers, NaN written as is.
    EXPECT_TRUE(record.get("weight").isDouble());
    EXPECT_TRUE(record.get("code").isInteger());
    EXPECT_TRUE(std::isnan(record.get("readings").at(1).asNumber()));

    Crate full;
    full.age = 4;
    full.nickname = "Box";
    full.spot = Spot{1, -2};
    const Value written = rt::writeSaved(full, table);
    EXPECT_EQ(written.get("age"), Value(4.0));
    EXPECT_EQ(written.get("nickname"), Value("Box"));
    EXPECT_EQ(written.get("spot").getNumber("y"), -2);
}

TEST(SavedFields, RecordComesBackEqualThroughTheWire) {
    // Age stays unset and readings keeps its NaN, so both cases also cross the wire. The zeros in
    // keys and rows travel as nulls and must come back as zeros.
    Crate original;
    original.weight = 80;
    original.label = 5;
    original.code = 0;
    original.sealed = false;
    original.owner = "Rhel";
    original.nickname = "Box";
    original.slots = {0, 4};
    original.keys = {0, 2};
    original.rows = {{0}, {3, 0, 5}};
    original.spot = Spot{1, -2};
    const auto bytes = rt::encodeAmf3(rt::writeSaved(original, table));
    ASSERT_TRUE(bytes.ok) << bytes.error;
    const auto decoded = rt::decodeAmf3(bytes.value);
    ASSERT_TRUE(decoded.ok) << decoded.error;

    Crate copy;
    copy.age = 9; // skipped when unset: loading leaves it as it was
    // Both structs start with the same readings; clearing them here proves that the loaded ones
    // came from the record.
    copy.readings.clear();
    const rt::SavedRead read = rt::readSaved(copy, decoded.value, table);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(copy.age, 9);
    // An age of 9 would be written as a key that the original's record lacks, so it is unset again
    // before the two are compared.
    copy.age = nan;
    EXPECT_EQ(rt::writeSaved(copy, table), rt::writeSaved(original, table));
    EXPECT_EQ(copy.keys, original.keys);
    EXPECT_EQ(copy.rows, original.rows);
}

TEST(SavedFields, NullAndHolesReadBackAsNothingOnlyWhereTheRuleWritesThem) {
    Crate c;
    // Fields are given content first, so that a null which was accepted but not applied would
    // show.
    c.label = 5;
    c.nickname = "Box";
    c.spot = Spot{};
    c.keys = {4, 4};
    EXPECT_TRUE(field("label").set(c, nullptr));
    EXPECT_TRUE(std::isnan(c.label));
    EXPECT_TRUE(field("nickname").set(c, nullptr));
    EXPECT_FALSE(c.nickname);
    EXPECT_TRUE(field("spot").set(c, nullptr));
    EXPECT_FALSE(c.spot);
    Value holed = Value::array();
    // Only element 0 is set afterwards, so element 1 remains a hole. It reads as 0 and replaces
    // the 4 that was there.
    holed.resize(2);
    holed.set(0, 6);
    EXPECT_TRUE(field("keys").set(c, holed));
    EXPECT_EQ(c.keys, (std::array<int, 2>{6, 0}));

    // A skipped field and a plain one take no null: their writer never gives one.
    EXPECT_FALSE(field("weight").set(c, nullptr));
    EXPECT_FALSE(field("slots").set(c, Value::array({1, nullptr})));
    EXPECT_FALSE(field("code").set(c, nullptr));
    EXPECT_FALSE(field("weight").set(c, Value())); // undefined is no value at all
}

TEST(SavedFields, ValuesThatDoNotFitAreRefusedAndChangeNothing) {
    struct Case {
        const char* key;
        Value value;
    };
    // For code, 2.5 is not whole and 3e9 lies past 2147483647, the largest 32-bit int. In slots,
    // three elements do not fit an array of two, and {1, "x"} fails only at its second element, so
    // a reader storing as it goes would leave a 1 behind.
    const Case cases[] = {
        {"weight", "heavy"},
        {"code", 2.5},
        {"code", 1e300},
        {"code", std::numeric_limits<double>::quiet_NaN()},
        {"code", 3e9},
        {"sealed", 1}, // a flag is a truth value, not a number
        {"owner", 5},
        {"nickname", true},
        {"slots", Value::array({1, 2, 3})},
        {"slots", Value::array({1, "x"})},
        {"slots", Value::object()},
        {"rows", Value::array({1, 2})},
        {"rows", Value::array({Value::array({"x"})})},
        {"readings", Value::array({1, nullptr})},
        {"spot", Value::object()},
        {"floor", 0}, // below the least a floor may be
    };
    for (const Case& c : cases) {
        Crate crate;
        const Value before = rt::writeSaved(crate, table);
        EXPECT_FALSE(field(c.key).set(crate, c.value)) << c.key;
        EXPECT_EQ(rt::writeSaved(crate, table), before) << c.key;
    }
}

TEST(SavedFields, ReaderReportsRefusedFieldsAndIgnoresUnknownKeys) {
    Value record = Value::object();
    record.set("code", "three");
    record.set("owner", "Ulm");
    record.set("floorplan", 12);
    // An undefined member counts as absent: sealed keeps its default and is not listed as refused.
    record.set("sealed", Value());
    record.set("floor", -1);
    Crate c;
    const rt::SavedRead read = rt::readSaved(c, record, table);
    EXPECT_TRUE(read.record);
    // One refusal does not stop the rest: owner is still loaded although code, an earlier row, was
    // refused.
    EXPECT_EQ(read.refused, (std::vector<std::string_view>{"code", "floor"}));
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(c.owner, "Ulm");
    EXPECT_EQ(c.code, 3);
    EXPECT_TRUE(c.sealed);

    for (const Value& notARecord : {Value(4), Value::array({1}), Value(nullptr)}) {
        const rt::SavedRead none = rt::readSaved(c, notARecord, table);
        EXPECT_FALSE(none.record);
        EXPECT_FALSE(none.ok());
    }
}

// Saving writes the table's order, but a record written otherwise reads the same: shuffled,
// with unknown keys between the fields, and with more unknown keys than the table has rows.
TEST(SavedFields, ReaderTakesFieldsInAnyOrderAmongUnknownKeys) {
    Crate source;
    source.weight = 3;
    source.age = 40;
    source.code = 8;
    source.owner = "Ulm";
    source.nickname = "Ox";
    source.spot = Spot{1, 2};
    source.floor = 5;
    const Value written = rt::writeSaved(source, table);
    const auto& fields = written.members();

    // With strayEvery at 0, all the strays go in before the first field. Otherwise strays is
    // ignored and one unknown key precedes every strayEvery-th field, starting with the first.
    const auto rebuilt = [&](auto order, std::size_t strays, std::size_t strayEvery) {
        Value record = Value::object();
        std::size_t added = 0;
        for (std::size_t k = 0; k < strays && strayEvery == 0; ++k) record.set("stray" + std::to_string(k), k);
        for (std::size_t i : order) {
            // Testing strayEvery first also keeps the remainder from dividing by zero.
            if (strayEvery && added++ % strayEvery == 0) record.set("stray" + std::to_string(i), "x");
            record.set(fields[i].first, fields[i].second);
        }
        return record;
    };
    std::vector<std::size_t> reversed, rotated;
    // The index is tested and then lowered, so the body sees size - 1 down to 0 without the
    // unsigned counter wrapping inside it.
    for (std::size_t i = fields.size(); i-- > 0;) reversed.push_back(i);
    // With 13 fields the order is 4 to 12, then 0 to 3.
    for (std::size_t i = 0; i < fields.size(); ++i) rotated.push_back((i + 4) % fields.size());

    const Value records[] = {rebuilt(reversed, 0, 0), rebuilt(rotated, 0, 2), rebuilt(rotated, table.size() + 5, 0)};
    for (const Value& record : records) {
        Crate c;
        EXPECT_TRUE(rt::readSaved(c, record, table).ok()) << record.keys().front();
        EXPECT_EQ(rt::writeSaved(c, table), written) << record.keys().front();
    }

    // Refusals come in table order whatever the record's.
    Value bad = rebuilt(reversed, 0, 0);
    // Setting an existing key keeps its place, so floor still comes before code in this reversed
    // record, yet code must be reported first.
    bad.set("code", "eight");
    bad.set("floor", 0);
    Crate c;
    EXPECT_EQ(rt::readSaved(c, bad, table).refused, (std::vector<std::string_view>{"code", "floor"}));
}

} // namespace
