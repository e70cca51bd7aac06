#include "platform/serial/Value.h"
#include "platform/serial_print.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using rt::Value;

std::string key(int i) {
    std::string k = "k";
    k += std::to_string(i);
    return k;
}
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Value, ReadingNeverThrowsAndFallsBackToDefaults) {
    Value rec = Value::object();
    rec.set("hp", 12);
    rec.set("name", "Ilka");
    rec.set("alive", true);

    EXPECT_EQ(rec.getNumber("hp"), 12.0);
    EXPECT_TRUE(std::isnan(rec.getNumber("missing"))); // unset numbers read as NaN
    EXPECT_TRUE(std::isnan(rec.getNumber("name"))); // wrong type: default
    EXPECT_EQ(rec.getInt("missing", -1), -1);
    EXPECT_EQ(rec.getString("hp", "none"), "none");
    EXPECT_EQ(rec.getString("name"), "Ilka");
    EXPECT_TRUE(rec.getBool("alive"));
    EXPECT_TRUE(rec.get("nothing").isUndefined());

    Value scalar = 3.5;
    EXPECT_TRUE(scalar.get("x").isUndefined());
    EXPECT_TRUE(scalar.at(0).isUndefined());
    EXPECT_EQ(scalar.size(), 0u);
    EXPECT_TRUE(scalar.asString().empty());
    EXPECT_EQ(Value("7").asInt(4), 4);
}

TEST(Value, WritingToTheWrongKindIsAProgrammingError) {
    Value s = "text";
    EXPECT_THROW(s.set("k", 1), std::logic_error);
    EXPECT_THROW(s.push(1), std::logic_error);
    EXPECT_THROW(s.reserve(4), std::logic_error);
    Value o = Value::object();
    EXPECT_THROW(o.push(1), std::logic_error);
    EXPECT_THROW(o.set(0, 1), std::logic_error);
    Value a = Value::array();
    EXPECT_THROW(a.set(-1, 1), std::logic_error);
    EXPECT_THROW(a.setClassName("X"), std::logic_error);
}

TEST(Value, AsIntTakesWholeDoublesAndRefusesWhatDoesNotFit) {
    EXPECT_EQ(Value(2147483648.0).asInt(), 2147483648LL);
    EXPECT_EQ(Value(-7.9).asInt(), -7);
    EXPECT_EQ(Value(nan).asInt(5), 5);
    EXPECT_EQ(Value(1e300).asInt(5), 5);
    EXPECT_EQ(Value(9223372036854775808.0).asInt(5), 5);
    Value huge = std::uint64_t(1) << 63; // past int64: kept as a double
    EXPECT_TRUE(huge.isDouble());
    EXPECT_EQ(huge.asNumber(), 9223372036854775808.0);
}

TEST(Value, EqualityIsByMeaning) {
    EXPECT_EQ(Value(5), Value(5.0));
    EXPECT_EQ(Value(nan), Value(nan));
    EXPECT_FALSE(Value(0.0) == Value(-0.0));
    EXPECT_FALSE(Value(0) == Value(-0.0));
    EXPECT_FALSE(Value() == Value(nullptr));
    EXPECT_FALSE(Value("5") == Value(5));
    EXPECT_FALSE(Value::date(5) == Value(5));

    Value a = Value::object("Caravan");
    a.set("x", 1);
    a.set("y", 2);
    Value b = Value::object("Caravan");
    b.set("y", 2);
    b.set("x", 1.0);
    EXPECT_EQ(a, b); // key order does not matter
    b.setClassName("Town");
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(Value::array({1, 2}) == Value::array({1, 2, Value()}));
}

TEST(Value, ContainersAreSharedHandlesAndCloneIsDeep) {
    Value inner = Value::array({1, 2});
    Value outer = Value::object();
    outer.set("list", inner);
    Value alias = outer;
    alias.get("list").push(3); // through a copy of a copy: same storage
    EXPECT_EQ(inner.size(), 3u);
    EXPECT_TRUE(outer.get("list").sameInstance(inner));

    Value copy = outer.clone();
    copy.get("list").push(4);
    copy.set("extra", 1);
    EXPECT_EQ(inner.size(), 3u);
    EXPECT_FALSE(outer.has("extra"));
    EXPECT_FALSE(copy.get("list").sameInstance(inner));

    Value bytes = Value::byteArray({1, 2, 3});
    EXPECT_TRUE(Value(bytes).sameInstance(bytes));
    EXPECT_FALSE(bytes.clone().sameInstance(bytes));
    EXPECT_EQ(bytes.clone(), bytes);
}

// The record replaced is the only owner of the member it is replaced by.
TEST(Value, AValueReplacedByItsOwnMemberKeepsThatMember) {
    const std::vector<Value> members = {Value("a text longer than any inline buffer"), Value::array({1, 2}),
                                        Value::object("Named"), Value::byteArray({7, 8}), Value(5)};
    for (const Value& m : members) {
        Value record = Value::object();
        record.set("m", m.clone());
        record = *record.find("m");
        EXPECT_EQ(record, m) << m.typeName();

        Value list = Value::array({m.clone()});
        list = list.elements()[0];
        EXPECT_EQ(list, m) << m.typeName();
    }
}

TEST(Value, MembersKeepTheirOrderThroughOverwriteAndErase) {
    // Enough keys that look-ups go through the hash index, with erasures in between.
    Value rec = Value::object();
    for (int i = 0; i < 100; ++i) rec.set(key(i), i);
    rec.set("k5", "five"); // overwrite keeps the place
    EXPECT_TRUE(rec.erase("k0"));
    EXPECT_FALSE(rec.erase("k0"));
    for (int i = 100; i < 140; ++i) rec.set(key(i), i);

    EXPECT_EQ(rec.size(), 139u);
    EXPECT_EQ(rec.keys().front(), "k1");
    EXPECT_EQ(rec.members()[4].first, "k5");
    EXPECT_EQ(rec.getString("k5"), "five");
    EXPECT_FALSE(rec.has("k0"));
    for (int i = 1; i < 140; ++i) {
        if (i != 5) {
            ASSERT_EQ(rec.getInt(key(i), -1), i) << i;
        }
    }
}

// Records past a dozen members look keys up through an index; erasing must leave it right
// for every key that remains, and for keys added after.
TEST(Value, ErasingAnyMemberKeepsEveryOtherLookupRight) {
    struct Case {
        int size;
        int erased;
        bool lookedUpBefore; // the index is built before the erase
    };
    const Case cases[] = {{12, 0, true},  {12, 11, true}, {13, 0, true},   {13, 6, true},   {13, 12, true},
                          {13, 6, false}, {100, 0, true}, {100, 50, true}, {100, 99, true}, {100, 99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " members, erasing " + key(c.erased));
        for (Value rec : {Value::object(), Value::array()}) {
            for (int i = 0; i < c.size; ++i) rec.set(key(i), i);
            if (c.lookedUpBefore) {
                ASSERT_EQ(rec.getInt(key(c.size - 1)), c.size - 1);
            }
            ASSERT_TRUE(rec.erase(key(c.erased)));
            EXPECT_FALSE(rec.has(key(c.erased)));
            EXPECT_FALSE(rec.erase(key(c.erased)));
            EXPECT_EQ(rec.members().size(), std::size_t(c.size - 1));
            for (int i = 0; i < c.size; ++i) {
                if (i != c.erased) {
                    ASSERT_EQ(rec.getInt(key(i), -1), i) << key(i);
                }
            }
            // Added after the erase: found, and the old ones still are.
            for (int i = c.size; i < c.size + 20; ++i) rec.set(key(i), i);
            rec.set(key(c.erased), "back");
            EXPECT_EQ(rec.keys().back(), key(c.erased));
            for (int i = 0; i < c.size + 20; ++i) {
                if (i != c.erased) {
                    ASSERT_EQ(rec.getInt(key(i), -1), i) << key(i);
                }
            }
            EXPECT_EQ(rec.getString(key(c.erased)), "back");
        }
    }
}

TEST(Value, AssignedMembersMergeRepeatedKeys) {
    for (int n : {3, 40}) { // both the small and the sorted check
        Value::Members ms;
        for (int i = 0; i < n; ++i) ms.emplace_back(key(i), i);
        ms.emplace_back(key(1), "again");
        Value o = Value::object();
        o.assignMembers(ms);
        EXPECT_EQ(o.size(), std::size_t(n));
        EXPECT_EQ(std::string_view(o.members()[1].first), key(1));
        EXPECT_EQ(o.getString(key(1)), "again");
        EXPECT_EQ(o.getInt(key(n - 1)), n - 1);
    }
}

// Names past the length a string holds inline live in storage of their own: at the edge and
// well past it, through everything that copies, moves or drops members.
TEST(Value, LongMemberNamesSurviveCopiesMergesAndErasures) {
    for (std::size_t length : {15u, 16u, 40u}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        const auto name = [&](int i) {
            std::string k = key(i);
            k.insert(0, length - k.size(), 'n');
            return k;
        };
        Value::Members ms;
        for (int i = 0; i < 30; ++i) ms.emplace_back(name(i), i);
        ms.emplace_back(name(3), "again");
        Value rec = Value::object();
        rec.assignMembers(ms);
        ms.clear();
        Value copy = rec.clone();
        ASSERT_TRUE(rec.erase(name(0)));
        rec = Value::object(); // the original goes, the clone keeps its own names
        EXPECT_EQ(copy.size(), 30u);
        EXPECT_EQ(copy.getString(name(3)), "again");
        EXPECT_TRUE(copy.erase(name(10)));
        copy.set(name(10), "back");
        const std::vector<std::string> keys = copy.keys();
        ASSERT_EQ(keys.size(), 30u);
        EXPECT_EQ(keys.front(), name(0));
        EXPECT_EQ(keys.back(), name(10));
        for (int i = 0; i < 30; ++i) {
            if (i != 3 && i != 10) {
                ASSERT_EQ(copy.getInt(name(i), -1), i) << name(i);
            }
        }
    }
}

TEST(Value, ArraysHaveHolesAndAnAssociativePart) {
    Value a = Value::array();
    a.set(3, "d");
    EXPECT_EQ(a.size(), 4u);
    EXPECT_TRUE(a.at(1).isUndefined());
    EXPECT_TRUE(a.at(99).isUndefined());
    a.set("name", "route"); // named members live beside the elements
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a.getString("name"), "route");
    // A sparse tail written by another program as numbered keys reads as elements.
    a.set("10", 42);
    EXPECT_EQ(a.at(10).asInt(), 42);
}

// Pieces of values are carved from shared blocks: a value must stay whole when the thread that
// made it is gone, when it is dropped on another thread, and while its neighbours are freed.
TEST(Value, ValuesOutliveTheThreadThatMadeThemAndDieOnAnyOther) {
    const auto records = [](int n) {
        Value list = Value::array();
        for (int i = 0; i < n; ++i) {
            Value r = Value::object();
            r.set("item", i);
            r.set("a key too long for the short-string room", std::string(40, char('a' + i % 26)));
            list.push(r);
        }
        return list;
    };
    Value made;
    std::thread([&] { made = records(20000); }).join();
    Value keep = made.at(12345);
    std::thread([doomed = std::move(made)]() mutable { doomed = Value(); }).join();
    const Value again = records(20000); // reuses the emptied blocks
    EXPECT_EQ(keep.getInt("item"), 12345);
    EXPECT_EQ(keep.getString("a key too long for the short-string room"), std::string(40, char('a' + 12345 % 26)));
    EXPECT_EQ(again.at(19999).getInt("item"), 19999);
}

} // namespace
