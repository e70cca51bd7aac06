/*
 * Tests for an AMF3 reader and writer, held to each other and to bytes written out by hand. Small
 * helpers build values and wire bytes; each test then encodes, decodes or does both, and compares
 * values, bytes, error texts or counted costs. One table of known encodings serves both the direct
 * comparison and the mutation test, and one large sample tree serves both the round trip and the
 * budget test. Beyond plain values, the tests pin down the numbering of the reference tables,
 * every step in the length of a 29-bit integer, the depth limit and the memory budget.
 */
#include "platform/serial/Amf3.h"
#include "platform/serial_print.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using rt::Bytes;
using rt::Value;

// Uses EXPECT because gtest's ASSERT macros return nothing and so cannot stand in a function that
// returns a value. After a failed decode the caller goes on with r.value, so one fault may be
// reported twice.
Value decodeOk(const Bytes& b) {
    rt::Result<Value> r = rt::decodeAmf3(b);
    EXPECT_TRUE(r.ok) << r.error;
    return r.value;
}

Bytes encodeOk(const Value& v) {
    rt::Result<Bytes> r = rt::encodeAmf3(v);
    EXPECT_TRUE(r.ok) << r.error;
    return r.value;
}

// Shows that reader and writer agree with each other, not that either is right: the same mistake
// in both would pass. The tests that compare with handwritten bytes cover that.
Value roundTrip(const Value& v) { return decodeOk(encodeOk(v)); }

// The wire form of an unsigned 29-bit integer: seven bits a byte with a flag for more, and
// all eight bits of a fourth byte.
void putU29(Bytes& b, std::uint32_t v) {
    if (v >= 0x200000) {
        // The shifts are 22, 15 and 8, not multiples of seven, because the last byte holds eight
        // bits. For 2097152 (0x200000) the bytes are 0x80, 0xC0, 0x80, 0x00. Here a first byte of
        // 0x80 carries no bits but must still be written, since the reader finds the eight-bit
        // byte by its position.
        for (int shift : {22, 15, 8}) b.push_back(std::uint8_t(((v >> shift) & 0x7F) | 0x80));
        b.push_back(std::uint8_t(v));
        return;
    }
    // No mask is needed, as values below 0x200000 leave at most seven bits after the shift. 16384
    // gives 0x81, 0x80, 0x00, and 128 skips this line and gives 0x81, 0x00.
    if (v >= 0x4000) b.push_back(std::uint8_t((v >> 14) | 0x80));
    if (v >= 0x80) b.push_back(std::uint8_t(((v >> 7) & 0x7F) | 0x80));
    b.push_back(std::uint8_t(v & 0x7F));
}

Bytes u29(std::uint32_t v) {
    Bytes b;
    putU29(b, v);
    return b;
}

bool endsWith(const Bytes& b, const Bytes& tail) {
    // The size test has to come first: with a tail longer than b, the iterator arithmetic would
    // step in front of b.begin().
    return b.size() >= tail.size() && std::equal(tail.begin(), tail.end(), b.end() - std::ptrdiff_t(tail.size()));
}

// Splices text between raw bytes without adding a length, so the caller ends the head with the
// length itself. For "abc" that is 0x07, which is (3 << 1) | 1.
Bytes withString(std::initializer_list<std::uint8_t> head, const std::string& s,
                 std::initializer_list<std::uint8_t> tail = {}) {
    Bytes b(head);
    b.insert(b.end(), s.begin(), s.end());
    b.insert(b.end(), tail);
    return b;
}

// Sets the members in list order, which matters because the tests compare keys() and exact bytes.
// An empty class name makes an anonymous object, whose members go out as name and value pairs up
// to an empty name. With a class name they go out as a counted list of sealed names, then the
// values.
Value record(std::initializer_list<std::pair<const char*, Value>> members, std::string className = {}) {
    Value o = Value::object(std::move(className));
    for (const auto& [k, v] : members) o.set(k, v);
    return o;
}

// Wire bytes with a known meaning. Each decodes to the value, and our writer produces
// exactly these bytes from it.
struct WireCase {
    const char* what;
    Bytes bytes;
    // A function rather than a stored Value, so each call builds a fresh one and the decode and
    // encode checks share no instance.
    std::function<Value()> value;
};

std::vector<WireCase> wireCases() {
    // Integers are 29-bit two's complement. -1 is therefore 0x1FFFFFFF, four bytes of 0xFF, and
    // -2^28 is 0x10000000, giving 0xC0, 0x80, 0x80, 0x00. 2^28 would need the sign bit, so it is
    // written as a double.
    return {
        {"undefined", {0x00}, [] { return Value(); }},
        {"null", {0x01}, [] { return Value(nullptr); }},
        {"false", {0x02}, [] { return Value(false); }},
        {"true", {0x03}, [] { return Value(true); }},
        {"int 5", {0x04, 0x05}, [] { return Value(5); }},
        {"int 128: two bytes", {0x04, 0x81, 0x00}, [] { return Value(128); }},
        {"int -1", {0x04, 0xFF, 0xFF, 0xFF, 0xFF}, [] { return Value(-1); }},
        {"int 2^28-1", {0x04, 0xBF, 0xFF, 0xFF, 0xFF}, [] { return Value((1 << 28) - 1); }},
        {"int -2^28", {0x04, 0xC0, 0x80, 0x80, 0x00}, [] { return Value(-(1 << 28)); }},
        {"2^28 goes out as a double", {0x05, 0x41, 0xB0, 0, 0, 0, 0, 0, 0}, [] { return Value(1 << 28); }},
        {"double 1.5", {0x05, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}, [] { return Value(1.5); }},
        {"empty string", {0x06, 0x01}, [] { return Value(""); }},
        {"string abc", withString({0x06, 0x07}, "abc"), [] { return Value("abc"); }},
        {"string reference", withString({0x09, 0x05, 0x01, 0x06, 0x07}, "abc", {0x06, 0x00}),
         [] {
             // 0x05 is (2 << 1) | 1, two elements, and the 0x01 after it is the empty name that
             // ends the associative part. The last pair, 0x06 0x00, is a string marker and a
             // reference to string 0.
             return Value::array({"abc", "abc"});
         }},
        {"empty strings are never referenced",
         {0x09, 0x05, 0x01, 0x06, 0x01, 0x06, 0x01},
         [] {
             return Value::array({"", ""});
         }},
        {"dynamic anonymous object", withString({0x0A, 0x0B, 0x01, 0x03}, "x", {0x04, 0x01, 0x01}),
         [] {
             // The low bits of 0x0B say that object and traits are both given here and that the
             // members are dynamic; the count above them is 0. The 0x01 after it is the empty
             // class name, and the last 0x01 ends the members.
             return record({{"x", 1}});
         }},
        {"sealed class-named object",
         withString({0x0A, 0x13, 0x07}, "Pet", {0x09, 'n', 'a', 'm', 'e', 0x06, 0x07, 'R', 'e', 'x'}),
         [] {
             // 0x13 is (1 << 4) | 3: one sealed member and no dynamic ones. No end mark follows
             // "Rex", because the count already says where the members stop.
             return record({{"name", "Rex"}}, "Pet");
         }},
        {"second object reuses traits and key",
         withString({0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01, 0x03}, "a",
                    {0x04, 0x01, 0x01, 0x0A, 0x01, 0x00, 0x04, 0x02, 0x01}),
         [] {
             // The second object is 0x0A 0x01, where 0x01 is (0 << 2) | 1, a reference to traits
             // 0. Its key 0x00 is a reference to string 0, the "a" spelt out in the first object.
             return Value::array({record({{"a", 1}}), record({{"a", 2}})});
         }},
        {"same object twice is a reference",
         {0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01, 0x01, 0x0A, 0x02},
         [] {
             Value o = Value::object();
             // The outer array takes slot 0 of the object table before its elements are read, so o
             // is object 1 and its second use is 0x02, which is 1 << 1.
             return Value::array({o, o});
         }},
        {"array with associative part", withString({0x09, 0x03, 0x03}, "k", {0x06, 0x03, 'v', 0x01, 0x04, 0x07}),
         [] {
             Value a = Value::array({7});
             // The named member is set after the element but goes out first: the associative part
             // sits between the element count and the elements.
             a.set("k", "v");
             return a;
         }},
        {"array hole",
         {0x09, 0x05, 0x01, 0x00, 0x04, 0x02},
         [] {
             Value a = Value::array();
             // Setting index 1 on an empty array leaves index 0 as a hole. The hole counts towards
             // the length of 2 and is written as undefined, 0x00.
             a.set(1, 2);
             return a;
         }},
        {"date",
         {0x08, 0x01, 0x42, 0x77, 0x48, 0x76, 0xE8, 0x00, 0x00, 0x00},
         [] { return Value::date(1600000000000.0); }},
        {"byte array",
         {0x0C, 0x07, 1, 2, 3},
         [] {
             return Value::byteArray({1, 2, 3});
         }},
        {"dates take object-table slots",
         {0x09, 0x07, 0x01, 0x08, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0x01, 0x0C, 0x04},
         [] {
             Value b = Value::byteArray();
             // The array is object 0, the date 1 and b 2, so the second b is 0x04, which is 2 <<
             // 1. If the date took no slot, the reference would point one place too far.
             return Value::array({Value::date(0), b, b});
         }},
    };
}

TEST(Amf3, HandWrittenBytesDecodeAndEncodeBothWays) {
    for (const WireCase& c : wireCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeOk(c.bytes), c.value());
        EXPECT_EQ(encodeOk(c.value()), c.bytes);
    }
}

TEST(Amf3, ReferencesDecodeAsOneSharedInstance) {
    Value decoded = decodeOk({0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01, 0x01, 0x0A, 0x02});
    ASSERT_EQ(decoded.size(), 2u);
    // Equality alone would not show this, as two separate empty objects compare equal too.
    EXPECT_TRUE(decoded.at(0).sameInstance(decoded.at(1)));

    // A shared branch deep in a tree, a shared byte array, and equal-but-separate objects.
    Value shared = record({{"stock", Value::array({1, 2, 3})}});
    Value blob = Value::byteArray({9, 9});
    // Sharing goes by instance, not by content. "a" and "again" must come back as one instance,
    // while "twin", a clone with equal content, must stay apart or a later change to one would
    // show in the other.
    Value tree = record(
        {{"a", shared}, {"b", record({{"again", shared}, {"blob", blob}})}, {"c", blob}, {"twin", shared.clone()}});
    Value back = roundTrip(tree);
    EXPECT_EQ(back, tree);
    EXPECT_TRUE(back.get("a").sameInstance(back.get("b").get("again")));
    EXPECT_TRUE(back.get("c").sameInstance(back.get("b").get("blob")));
    EXPECT_FALSE(back.get("twin").sameInstance(back.get("a")));
}

TEST(Amf3, ARepeatedMemberNameKeepsItsFirstPlaceAndLastValue) {
    // {a: 1, b: {a: 5}, b: 2, a: 3}: the nested object's names must not hide the outer repeats.
    const Bytes b = {0x0A, 0x0B, 0x01, 0x03, 'a',  0x04, 0x01, 0x03, 'b',  0x0A, 0x01,
                     0x00, 0x04, 0x05, 0x01, 0x02, 0x04, 0x02, 0x00, 0x04, 0x03, 0x01};
    // Inside the outer object, 0x00 and 0x02 are references to the strings "a" and "b". The nested
    // object uses the same 0x00 for its own "a", so repeats have to be tracked for each object and
    // not by string index alone.
    Value v = decodeOk(b);
    EXPECT_EQ(v, record({{"a", 3}, {"b", 2}}));
    EXPECT_EQ(v.keys(), (std::vector<std::string>{"a", "b"}));

    // [{a: {}, a: 1}, a reference to that {}]: the value a repeat replaced can still be referred to.
    const Value dropped =
        decodeOk({0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01, 0x03, 'a', 0x0A, 0x01, 0x01, 0x00, 0x04, 0x01, 0x01, 0x0A, 0x04});
    EXPECT_EQ(dropped, Value::array({record({{"a", 1}}), Value::object()}));
}

TEST(Amf3, NumbersKeepTheirValueAndBits) {
    struct Case {
        Value in;
        bool staysInteger;
    };
    // The equality check below is also made for NaN, so the test relies on Value's == treating a
    // NaN as equal to a NaN, unlike == on doubles.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {(1 << 28) - 1, true},
        {-(1 << 28), true},
        {1 << 28, false},
        {-(1 << 28) - 1, false},
        {std::int64_t(1) << 31, false},
        {std::int64_t(2509568400), false},
        {0.0, false},
        {-0.0, false},
        {nan, false},
        {std::numeric_limits<double>::infinity(), false},
        {5.0, false},
        {1e-310, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        Value back = roundTrip(c.in);
        EXPECT_EQ(back, c.in);
        // Equality does not settle the kind of number: 1 << 28 goes in as an integer, comes back
        // as a double and must still compare equal. In the other direction, 5.0 must not be
        // narrowed to an integer.
        EXPECT_EQ(back.isInteger(), c.staysInteger);
        if (c.in.isDouble()) {
            // As doubles, -0.0 == 0.0 is true, so a lost sign shows only through signbit.
            EXPECT_EQ(std::signbit(back.asNumber()), std::signbit(c.in.asNumber()));
            EXPECT_EQ(std::isnan(back.asNumber()), std::isnan(c.in.asNumber()));
        }
    }
}

// Mixes cases that exercise the tables: repeated names and strings, two kinds of traits used in
// turn, holes, a date before 1970, non-ASCII text and a class with no members. Every third person,
// starting at 0, is a "Character", so index 3 is one; the round trip test relies on that.
Value richTree() {
    Value people = Value::array();
    for (int i = 0; i < 40; ++i)
        people.push(
            record({{"name", i % 2 ? "Sorreh" : "Wüstenwind ☀ 🐪"}, {"hp", 30 + i}, {"weight", 71.25}, {"dead", i == 7}},
                   i % 3 ? "" : "Character"));
    Value sparse = Value::array();
    // Makes a length of 10 with nine holes in front. The named member set next gives this array an
    // associative part as well.
    sparse.set(9, "last");
    sparse.set("liquids", record({{"1", 20}}));
    Value tree = record({{"People", people},
                         {"sparse", sparse},
                         {"empty", Value::array()},
                         {"nothing", nullptr},
                         {"unset", Value()},
                         {"when", Value::date(-86400000.0)},
                         {"bytes", Value::byteArray(Bytes(300, 0xAB))},
                         {"nested", Value::array({Value::array({Value::array({record({}, "Deep")})})})}},
                        "SaveGame");
    return tree;
}

TEST(Amf3, RichTreeRoundTrips) {
    const Value tree = richTree();
    const Value people = tree.get("People");
    Value back = roundTrip(tree);
    EXPECT_EQ(back, tree);
    EXPECT_EQ(back.className(), "SaveGame");
    EXPECT_EQ(back.keys(), tree.keys());
    // Key order and class name are checked directly, so the test does not depend on whether ==
    // takes them into account.
    EXPECT_EQ(back.get("People").at(3).keys(), people.at(3).keys());
    EXPECT_EQ(back.get("People").at(3).className(), "Character");
}

TEST(Amf3, DepthLimitHoldsBothWays) {
    // Wraps the number 1 in the given count of arrays, so nest(3) is [[[1]]]. The number itself
    // does not count as a level: exactly amf3MaxDepth arrays must pass and one more must fail.
    auto nest = [](std::size_t levels) {
        Value v = 1;
        for (std::size_t i = 0; i < levels; ++i) v = Value::array({v});
        return v;
    };
    EXPECT_EQ(roundTrip(nest(rt::amf3MaxDepth)), nest(rt::amf3MaxDepth));
    rt::Result<Bytes> tooDeep = rt::encodeAmf3(nest(rt::amf3MaxDepth + 1));
    EXPECT_FALSE(tooDeep.ok);

    Bytes deep;
    // Each 0x09 0x03 0x01 opens an array of one element, and the closing null completes the
    // innermost. The input is whole and well formed, so the nesting alone can be the reason for
    // the error, and it must come before 100000 levels of recursion use up the stack.
    for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {0x09, 0x03, 0x01});
    deep.push_back(0x01);
    rt::Result<Value> r = rt::decodeAmf3(deep);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("nested"), std::string::npos) << r.error;
}

TEST(Amf3, WhatCannotBeWrittenIsRefusedNotGuessed) {
    Value loop = Value::array();
    loop.push(loop); // a value that contains itself
    EXPECT_FALSE(rt::encodeAmf3(loop).ok);
    loop.resize(0); // break the cycle so the test does not leak
    EXPECT_FALSE(rt::encodeAmf3(record({{"", 1}})).ok); // the empty name ends a member list
    // Members of a named class are written as a counted list, so an empty name ends nothing there
    // and can be kept.
    EXPECT_TRUE(rt::encodeAmf3(record({{"", 1}}, "Named")).ok);
}

// Written piece by piece, a value comes out as the bytes of the finished value, down to the
// texts and instances it refers back to after the pieces that held them are gone.
TEST(Amf3, AStreamWritesTheBytesOfTheValueItMakes) {
    Value shared = Value::array({1, 2});
    Value tree = Value::object();
    Value list = Value::array();
    // Each step below is made twice, once on the stream and once on tree, in the same order. Both
    // the order of members and the numbering of strings and objects depend on that order, so a
    // step moved on one side only changes the bytes.
    rt::Amf3Stream out;
    out.beginObject();
    out.key("price");
    // number() writes a double even for a whole value, which is why the tree gets 2.0 and not 2.
    out.number(2);
    tree.set("price", 2.0);
    out.key("count");
    out.integer(std::int64_t(1) << 40);
    tree.set("count", std::int64_t(1) << 40);
    out.key("open");
    out.flag(true);
    tree.set("open", true);
    out.key("list");
    // The count is given up front because it is written before the elements: three strings, one
    // undefined and one null make the 5.
    out.beginArray(5);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "name " + std::to_string(i % 2); // gone before it is met again
        // The loop gives "name 0", "name 1", "name 0", so the third must become a reference
        // although the first std::string has already been destroyed. The stream cannot depend on
        // the caller's text staying alive.
        out.value(Value(name));
        list.push(name);
    }
    out.undefined();
    out.null();
    list.push(Value());
    list.push(nullptr);
    out.endArray();
    tree.set("list", list);
    for (const char* key : {"first", "again"}) {
        out.key(key);
        // The first pass writes the array in full and the second only a reference, which needs the
        // stream's object numbering to match that of a whole value.
        out.value(shared);
        tree.set(key, shared);
    }
    out.key("inner");
    out.beginArray(2);
    Value inner = Value::array();
    for (int i = 0; i < 2; ++i) {
        out.beginObject();
        out.fixedKey("name 1"); // met first as a value's text, then found by its address
        out.integer(i);
        out.endObject();
        Value e = Value::object();
        e.set("name 1", i);
        inner.push(e);
    }
    out.endArray();
    tree.set("inner", inner);
    out.endObject();

    std::size_t streamedCost = 0, builtCost = 0;
    const rt::Result<Bytes> streamed = out.finish(&streamedCost);
    ASSERT_TRUE(streamed.ok) << streamed.error;
    EXPECT_EQ(streamed.value, rt::encodeAmf3(tree, builtCost).value);
    // The cost is what a reader is charged for the result, so a streamed value must be counted the
    // same as a built one, not just written the same.
    EXPECT_EQ(streamedCost, builtCost);
}

TEST(Amf3, AStreamRefusesWhatCannotBeWritten) {
    rt::Amf3Stream deep;
    // The <= makes one array more than the limit. The calls past it still have to be accepted,
    // each begin matched by an end, as the refusal is reported by finish().
    for (std::size_t i = 0; i <= rt::amf3MaxDepth; ++i) deep.beginArray(1);
    deep.integer(1);
    for (std::size_t i = 0; i <= rt::amf3MaxDepth; ++i) deep.endArray();
    EXPECT_FALSE(deep.finish().ok);

    rt::Amf3Stream unnamed;
    unnamed.beginObject();
    unnamed.key("");
    unnamed.integer(1);
    unnamed.endObject();
    EXPECT_FALSE(unnamed.finish().ok);
}

// Every byte-length step of the 29-bit integer, and the values on either side of it: one
// written in the wrong form reads back as another number.
TEST(Amf3, IntegersKeepTheirValueAtEveryLengthBoundary) {
    struct Case {
        std::int64_t value;
        std::size_t wireBytes; // with the marker
    };
    const Case cases[] = {
        {0, 2},
        {1, 2},
        {127, 2},
        {128, 3},
        {16383, 3},
        {16384, 4},
        {2097151, 4},
        {2097152, 5},
        {2097152 + 255, 5}, // all eight bits of the last byte
        {(1 << 28) - 1, 5},
        {-1, 5},
        {-128, 5},
        {-(1 << 28), 5},
        {-(1 << 28) + 1, 5},
        {1 << 28, 9}, // past the range: a double
        {-(1 << 28) - 1, 9},
        {std::int64_t(1) << 29, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Bytes b = encodeOk(c.value);
        EXPECT_EQ(b.size(), c.wireBytes);
        // Nine bytes are the double marker 0x05 and eight bytes of value; the shorter forms carry
        // the integer marker 0x04. Negative numbers take the full five bytes even when small,
        // because their 29-bit pattern has its top bits set.
        EXPECT_EQ(b[0], c.wireBytes == 9 ? 0x05 : 0x04);
        const Value back = decodeOk(b);
        EXPECT_EQ(back.asInt(), c.value);
        EXPECT_EQ(back.isInteger(), c.wireBytes < 9);
        // Inside an array, so a length read wrong shows in what follows.
        EXPECT_EQ(roundTrip(Value::array({c.value, "after"})), Value::array({c.value, "after"}));
    }
}

// Strings, byte arrays and arrays carry their length as (length << 1) | 1: one byte up to 63,
// two up to 8191, three up to 2^20 - 1, then four.
TEST(Amf3, LengthsKeepTheirValueAtEveryLengthBoundary) {
    struct Case {
        std::size_t length;
        std::size_t headerBytes;
    };
    const Case cases[] = {{0, 1},    {1, 1},    {63, 1},      {64, 2},      {8191, 2},
                          {8192, 3}, {8193, 3}, {1048575, 3}, {1048576, 4}, {1048576 + 127, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The flag bit halves what fits in each step: 63 becomes 127 and takes one byte, while 64
        // becomes 129 and takes two, 0x81 0x01.
        const Bytes header = u29(std::uint32_t(c.length << 1) | 1);
        ASSERT_EQ(header.size(), c.headerBytes);
        std::string text(c.length, 'a');
        // A changing pattern makes text that is shifted or cut compare unequal; with one repeated
        // letter a shift would go unseen.
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
        Value hole = Value::array();
        // An array of holes costs one byte an element, which keeps the input of over a million
        // elements small.
        hole.resize(c.length);
        const Value values[] = {Value(text), Value::byteArray(Bytes(text.begin(), text.end())), hole};
        for (const Value& v : values) {
            SCOPED_TRACE(v.typeName());
            const Bytes b = encodeOk(v);
            if (c.length > 0 || !v.isString()) {
                // The + 1 skips the type marker, which differs between the three kinds while the
                // length after it is the same.
                EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin() + 1));
            }
            EXPECT_EQ(decodeOk(b), v);
            // The 7 behind the value would be read from the wrong place if the length were off by
            // even one byte.
            const Value pair = Value::array({v, 7});
            EXPECT_EQ(roundTrip(pair), pair);
        }
    }
}

// References carry their index as index << 1 (strings, objects) or index << 2 | 1 (traits),
// with the same length steps.
TEST(Amf3, ReferencesKeepTheirTargetAtEveryLengthBoundary) {
    for (std::uint32_t index : {63u, 64u, 8191u, 8192u}) {
        SCOPED_TRACE(index);
        // Strings: index distinct ones, then the one at `index` again.
        Value strings = Value::array();
        for (std::uint32_t i = 0; i <= index; ++i) strings.push("s" + std::to_string(i));
        strings.push(strings.at(index));
        Bytes b = encodeOk(strings);
        Bytes tail = {0x06};
        // Index 63 gives 126 and fits one byte; 64 gives 128 and needs two, 0x81 0x00. The step
        // from two to three bytes lies between 8191 and 8192 in the same way.
        putU29(tail, index << 1);
        EXPECT_TRUE(endsWith(b, tail));
        EXPECT_EQ(decodeOk(b), strings);

        // Byte arrays, after the outer array in the object table.
        Value blobs = Value::array();
        // The index starts at 1 because the outer array holds slot 0, so blobs.at(index - 1) sits
        // in slot index. The cast wraps at 256, which makes the contents repeat, but each is an
        // instance of its own and must still take its own slot.
        for (std::uint32_t i = 1; i <= index; ++i) blobs.push(Value::byteArray({std::uint8_t(i)}));
        blobs.push(blobs.at(index - 1));
        b = encodeOk(blobs);
        tail = {0x0C};
        putU29(tail, index << 1);
        EXPECT_TRUE(endsWith(b, tail));
        const Value back = decodeOk(b);
        EXPECT_EQ(back, blobs);
        EXPECT_TRUE(back.at(index).sameInstance(back.at(index - 1)));
    }
    for (std::uint32_t index : {31u, 32u, 4095u, 4096u}) {
        SCOPED_TRACE(index);
        Value classes = Value::array();
        // Each new class name adds one entry to the traits table, so "C" plus index is found at
        // that index. The objects have no members, which lets the reference to the traits be the
        // last bytes written.
        for (std::uint32_t i = 0; i <= index; ++i) classes.push(Value::object("C" + std::to_string(i)));
        classes.push(Value::object("C" + std::to_string(index)));
        const Bytes b = encodeOk(classes);
        Bytes tail = {0x0A};
        // Traits references give up two bits to flags, so the step comes earlier than for strings:
        // 31 gives 125 in one byte, 32 gives 129 in two.
        putU29(tail, (index << 2) | 1);
        EXPECT_TRUE(endsWith(b, tail));
        const Value back = decodeOk(b);
        EXPECT_EQ(back, classes);
        EXPECT_EQ(back.at(index + 1).className(), "C" + std::to_string(index));
    }
}

TEST(Amf3, SealedMemberCountsKeepTheirValueAtEveryLengthBoundary) {
    // (count << 4) | 3: one byte up to 7 members, two up to 1023, three up to 131071.
    for (std::size_t count : {7u, 8u, 1023u, 1024u, 131071u, 131072u}) {
        SCOPED_TRACE(count);
        Value o = Value::object("Wide");
        for (std::size_t i = 0; i < count; ++i) o.set("m" + std::to_string(i), int(i));
        const Bytes b = encodeOk(o);
        // The count sits above four flag bits: 7 gives 115 in one byte and 8 gives 131 in two. At
        // the far end, 131072 gives 2097155, the first of these to need four.
        const Bytes header = u29(std::uint32_t(count << 4) | 3);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin() + 1));
        const Value back = decodeOk(b);
        EXPECT_EQ(back, o);
        // Looks at the last member, which suffers first from a miscounted list. The fallback of -1
        // is no member's value, so a missing one cannot pass.
        EXPECT_EQ(back.getInt("m" + std::to_string(count - 1), -1), std::int64_t(count - 1));
    }
}

// Forms other writers use that ours never writes: each reads as its meaning.
TEST(Amf3, OtherWritersFormsDecodeToTheirMeaning) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<Value()> value;
    };
    // These are checked by decoding only, as the writer would choose other bytes for the same
    // values. The class case uses 0x1B, which is (1 << 4) | 0x0B: one sealed member followed by
    // dynamic ones up to the empty name.
    const Case cases[] = {
        {"a date referred to again",
         {0x09, 0x05, 0x01, 0x08, 0x01, 0x40, 0x14, 0, 0, 0, 0, 0, 0, 0x08, 0x02},
         [] {
             return Value::array({Value::date(5), Value::date(5)});
         }},
        {"an integer in a longer form than it needs", {0x04, 0x80, 0x80, 0x05}, [] { return Value(5); }},
        {"sealed members of an anonymous object", withString({0x0A, 0x13, 0x01, 0x03}, "k", {0x04, 0x02}),
         [] {
             return record({{"k", 2}});
         }},
        {"dynamic members after sealed ones of a class",
         withString({0x0A, 0x1B, 0x03, 'C', 0x03}, "a", {0x04, 0x01, 0x03, 'b', 0x04, 0x02, 0x01}),
         [] {
             return record({{"a", 1}, {"b", 2}}, "C");
         }},
        {"the same string spelt out twice", withString({0x09, 0x05, 0x01, 0x06, 0x03}, "z", {0x06, 0x03, 'z'}),
         [] {
             return Value::array({"z", "z"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value v = decodeOk(c.bytes);
        EXPECT_EQ(v, c.value());
        EXPECT_EQ(v.className(), c.value().className());
        EXPECT_EQ(roundTrip(v), v);
    }
}

// A shared branch read again deep down goes as deep as where it was first read: 256 levels
// counted through it are fine both ways, one more is refused both ways.
TEST(Amf3, DepthCountsThroughSharedBranches) {
    auto nest = [](Value v, std::size_t levels) {
        for (std::size_t i = 0; i < levels; ++i) v = Value::array({v});
        return v;
    };
    for (std::size_t branch : {1u, 100u, 255u}) {
        SCOPED_TRACE(branch);
        const Value shared = nest(Value(1), branch);
        // The outer array is one level, the wrappers are fits - 1 + extra and the branch adds its
        // own. With a limit of 256 and a branch of 100 that is 1 + 155 + 100 = 256 for extra 0,
        // and 257 for extra 1.
        const std::size_t fits = rt::amf3MaxDepth - branch;
        // [shared, [[...shared]]] with the second copy `fits` or one more levels down.
        for (std::size_t extra : {0u, 1u}) {
            const Value tree = Value::array({shared, nest(shared, fits - 1 + extra)});
            rt::Result<Bytes> written = rt::encodeAmf3(tree);
            EXPECT_EQ(written.ok, extra == 0) << written.error;
            // The same shape on the wire, written by hand where the writer refuses.
            Bytes wire = {0x09, 0x05, 0x01};
            for (std::size_t i = 0; i < branch; ++i) wire.insert(wire.end(), {0x09, 0x03, 0x01});
            wire.insert(wire.end(), {0x04, 0x01});
            for (std::size_t i = 0; i < fits - 1 + extra; ++i) wire.insert(wire.end(), {0x09, 0x03, 0x01});
            wire.insert(wire.end(), {0x09, 0x02}); // the shared branch, object 1
            if (written.ok) {
                EXPECT_EQ(written.value, wire);
            }
            rt::Result<Value> read = rt::decodeAmf3(wire);
            // The second use is only a reference, so the bytes themselves never open as many
            // levels as the value has. The reader must add the depth of the branch it refers to,
            // or it would accept a value that the writer refuses.
            EXPECT_EQ(read.ok, extra == 0) << read.error;
            if (!read.ok) {
                EXPECT_NE(read.error.find("nested deeper"), std::string::npos) << read.error;
            }
        }
    }
}

// Chains of 250 arrays, each ending in the chain before: a few bytes a level that unfold
// 250 levels deeper with every link, until letting go of the value overflows the stack.
Bytes chainsOfSharedBranches(std::uint32_t links) {
    Bytes b = {0x09};
    putU29(b, (links << 1) | 1);
    b.push_back(0x01);
    for (std::uint32_t i = 0; i < links; ++i) {
        for (int j = 0; j < 250; ++j) b.insert(b.end(), {0x09, 0x03, 0x01});
        if (i == 0) {
            b.push_back(0x01);
        } else {
            b.push_back(0x09);
            // The outer array is object 0 and each chain takes 250 slots, so chain i - 1 starts at
            // 1 + 250 * (i - 1); the third chain points at 251. One chain with the outer array is
            // only 251 levels, within the limit, so the excess appears only when references are
            // followed.
            putU29(b, (1 + 250 * (i - 1)) << 1);
        }
    }
    return b;
}

struct BadCase {
    const char* what;
    Bytes bytes;
    // A fragment looked for inside the error. It proves that the input was refused for the
    // intended reason and not by some earlier check.
    const char* errorMentions;
};

TEST(Amf3, MalformedInputIsAnErrorWithAReason) {
    // The counts are chosen to tell two checks apart. 0x8F 0x51 is 2001, a count of 1000, which
    // the budget allows but the input cannot fill. 0xBF 0xFF 0xFF 0xFF is 2^28 - 1, a count of
    // 134217727, which the budget must refuse first.
    const BadCase cases[] = {
        {"empty input", {}, "ends early"},
        {"unknown marker", {0x12}, "unknown marker 0x12"},
        {"XML document", {0x07, 0x01}, "XML"},
        {"XML", {0x0B, 0x01}, "XML"},
        {"vector", {0x0D, 0x01, 0x00}, "vectors"},
        {"dictionary", {0x11, 0x01, 0x00}, "dictionaries"},
        {"cut inside an integer", {0x04, 0x80}, "ends early"},
        {"cut inside a double", {0x05, 0x3F, 0xF0}, "double"},
        {"string past the end", {0x06, 0x07, 'a'}, "runs past"},
        {"string reference out of range", {0x06, 0x02}, "string reference 1"},
        {"object reference out of range", {0x0A, 0x02}, "object reference 1"},
        {"traits reference out of range", {0x0A, 0x05}, "traits reference 1"},
        {"externalizable object", {0x0A, 0x07, 0x01}, "externalizable"},
        {"array count past the input", {0x09, 0x8F, 0x51, 0x01}, "runs past"},
        {"byte array past the input", {0x0C, 0x8F, 0x51}, "runs past"},
        {"sealed members past the input", {0x0A, 0xFD, 0x03, 0x01}, "run past"},
        // Judged by the budget before the input is asked for the bytes, as inflating data is.
        {"array count past the input and the budget", {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "justifies"},
        {"byte array past the input and the budget", {0x0C, 0xBF, 0xFF, 0xFF, 0xFF}, "justifies"},
        {"sealed members past the input and the budget", {0x0A, 0xBF, 0xFF, 0xFF, 0xF3, 0x01}, "justifies"},
        {"array that contains itself", {0x09, 0x03, 0x01, 0x09, 0x00}, "cycle"},
        {"object that contains itself", {0x0A, 0x0B, 0x01, 0x03, 'a', 0x0A, 0x00, 0x01}, "cycle"},
        {"reference to a value of another kind", {0x09, 0x05, 0x01, 0x0C, 0x01, 0x09, 0x02}, "another kind"},
        {"array members without their end", {0x09, 0x01, 0x03, 'k', 0x04, 0x01}, "ends early"},
        {"trailing bytes", {0x04, 0x05, 0x00}, "trailing"},
        {"anonymous object with an empty member name", {0x0A, 0x13, 0x01, 0x01, 0x04, 0x01}, "empty name"},
        {"nesting unfolded through shared branches", chainsOfSharedBranches(40), "through a reference"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        rt::Result<Value> r = rt::decodeAmf3(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.errorMentions), std::string::npos) << r.error;
    }
}

TEST(Amf3, ReferencesCannotMultiplyMemory) {
    const std::string longText(4096, 'x');
    const std::uint32_t n = 200000;
    // String values that refer back share the text: 200000 of them cost no copies.
    Bytes values = {0x09};
    putU29(values, (n << 1) | 1);
    // 0x01 ends the associative part, 0x06 starts a string, and 0xC0 0x01 is 8193, the length 4096
    // with its flag. Each later element is two bytes, yet copying the text for all of them would
    // take about 819 million bytes.
    values.insert(values.end(), {0x01, 0x06, 0xC0, 0x01});
    values.insert(values.end(), longText.begin(), longText.end());
    for (std::uint32_t i = 1; i < n; ++i) values.insert(values.end(), {0x06, 0x00});
    rt::Result<Value> shared = rt::decodeAmf3(values);
    ASSERT_TRUE(shared.ok) << shared.error;
    EXPECT_EQ(shared.value.at(n - 1).asString(), longText);

    // Member names are copied, so names used again and again through references run out
    // of budget: plain objects {x...: null} and class-named ones with a sealed long name.
    for (bool sealed : {false, true}) {
        Bytes names = {0x09};
        putU29(names, (n << 1) | 1);
        names.push_back(0x01);
        if (sealed) {
            names.insert(names.end(), {0x0A, 0x13, 0x03, 'C', 0xC0, 0x01});
            names.insert(names.end(), longText.begin(), longText.end());
            names.push_back(0x01);
            // Three bytes make a whole object: traits 0 and a null for its one sealed member. The
            // name of 4096 bytes comes with the traits, so the input stays small while the copied
            // names grow with n.
            for (std::uint32_t i = 1; i < n; ++i) names.insert(names.end(), {0x0A, 0x01, 0x01});
        } else {
            names.insert(names.end(), {0x0A, 0x0B, 0x01, 0xC0, 0x01});
            names.insert(names.end(), longText.begin(), longText.end());
            names.insert(names.end(), {0x01, 0x01});
            // The dynamic form names its member through string reference 0x00 and then needs an
            // end mark, so it takes five bytes an object. It reaches the name by another path than
            // the sealed form, and both have to be charged.
            for (std::uint32_t i = 1; i < n; ++i) names.insert(names.end(), {0x0A, 0x01, 0x00, 0x01, 0x01});
        }
        rt::Result<Value> r = rt::decodeAmf3(names);
        EXPECT_FALSE(r.ok) << (sealed ? "sealed" : "dynamic");
        EXPECT_NE(r.error.find("justifies"), std::string::npos) << r.error;
    }
}

TEST(Amf3, DecodingStaysWithinTheBudgetTheWriterCounted) {
    Value holes = Value::array();
    holes.resize(5000);
    Value shared = record({{"stock", Value::array({1, 2, 3})}});
    Value strings = Value::array();
    for (int i = 0; i < 300; ++i) strings.push(std::string(i % 40, char('a' + i % 26)));
    Value named = Value::array();
    for (int i = 0; i < 50; ++i) named.push(record({{"averagePriceOfTheLastTrade", i}, {"x", i}}, "Stack"));
    const Value cases[] = {richTree(),
                           holes,
                           strings,
                           named,
                           Value::array({shared, shared, record({{"again", shared}})}),
                           Value::array({Value::date(1), Value::date(1), Value::byteArray(Bytes(700, 1))}),
                           record({})};
    for (const Value& v : cases) {
        SCOPED_TRACE(testing::PrintToString(v).substr(0, 60));
        std::size_t cost = 0;
        rt::Result<Bytes> b = rt::encodeAmf3(v, cost);
        ASSERT_TRUE(b.ok) << b.error;
        // A cost of zero would also make cost - 1 below wrap round to the largest size_t, which is
        // no limit at all.
        EXPECT_GT(cost, 0u);
        // The reader counts exactly what the writer did.
        EXPECT_TRUE(rt::decodeAmf3(b.value, cost).ok);
        // One byte less must fail. Together with the line above, this shows that the writer's
        // count is exact; a count that was merely large enough would pass the first check and fail
        // here.
        rt::Result<Value> tight = rt::decodeAmf3(b.value, cost - 1);
        EXPECT_FALSE(tight.ok);
        EXPECT_NE(tight.error.find("justifies"), std::string::npos) << tight.error;
    }

    // The count is judged before anything is built from it, and the error says what.
    Bytes thousand = {0x09, 0x8F, 0x51, 0x01};
    // All 1000 elements are present, one byte of undefined each, so only the budget can be the
    // cause of the error.
    thousand.insert(thousand.end(), 1000, 0x00);
    rt::Result<Value> r = rt::decodeAmf3(thousand, 1000);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("an array of 1000 elements"), std::string::npos) << r.error;

    // Budgets grow with the input, more for packed input, and never past the cap.
    EXPECT_LT(rt::amf3Budget(1000), rt::amf3Budget(100000));
    EXPECT_LT(rt::amf3Budget(100000), rt::amf3PackedBudget(100000));
    // The largest size_t checks that working out a budget does not wrap round to a small number
    // before the cap is applied.
    for (std::size_t n : {std::size_t(1) << 30, std::size_t(-1)}) {
        EXPECT_EQ(rt::amf3Budget(n), rt::amf3MaxDecodeBytes);
        EXPECT_EQ(rt::amf3PackedBudget(n), rt::amf3MaxDecodeBytes);
    }
    // The same bytes pass once the budget is lifted, which confirms that nothing else was wrong
    // with them.
    EXPECT_EQ(rt::decodeAmf3(thousand, std::size_t(-1)).value.size(), 1000u);
}

TEST(Amf3, TheWriterRefusesWhatWouldNotReadBack) {
    // A long member name is written once and referred to, but every object copies it when
    // read: a few bytes each that cost ten thousand.
    const std::string longName(10000, 'n');
    Value many = Value::array();
    // The 3000 objects need about 30 million bytes of copied names when read, from an encoding
    // that spells the name out once. Cut to 1000 objects, the same shape must still be accepted.
    for (int i = 0; i < 3000; ++i) many.push(record({{longName.c_str(), i}}));
    rt::Result<Bytes> r = rt::encodeAmf3(many);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("read back"), std::string::npos) << r.error;
    many.resize(1000);
    EXPECT_TRUE(rt::encodeAmf3(many).ok);
}

// A small generator of our own so the mutations are the same on every run.
struct Mutator {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the high bits because the low bits of a generator that multiplies and adds modulo
        // 2^64 repeat after a short cycle, and callers reduce the result with small remainders.
        return std::uint32_t(state >> 33);
    }
    // Takes its input by value, so the seed it came from stays unchanged for later rounds.
    Bytes mutate(Bytes b) {
        const int edits = 1 + int(next() % 3);
        // An erase or a cut at position 0 can leave nothing, and the emptiness test then stops
        // before a remainder by zero.
        for (int e = 0; e < edits && !b.empty(); ++e) {
            const std::size_t at = next() % b.size();
            static const std::uint8_t special[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF, 0x09, 0x0A};
            switch (next() % 5) {
            case 0: b[at] ^= std::uint8_t(1u << (next() % 8)); break;
            case 1: b[at] = special[next() % 8]; break;
            case 2: b.insert(b.begin() + std::ptrdiff_t(at), std::uint8_t(next())); break;
            case 3: b.erase(b.begin() + std::ptrdiff_t(at)); break;
            // Cuts the input at a random place, so later edits in the same round work on what is
            // left.
            case 4: b.resize(at); break;
            }
        }
        return b;
    }
};

TEST(Amf3, MutatedAndTruncatedInputsFailCleanlyOrDecodeSoundly) {
    std::vector<Bytes> seeds;
    for (const WireCase& c : wireCases()) seeds.push_back(c.bytes);
    Value shared = record({{"k", "shared"}});
    // Adds what the short cases lack in combination: an instance shared across branches, two
    // objects of one class and a negative zero, so that edits can also hit references between
    // distant parts.
    seeds.push_back(encodeOk(record({{"a", shared},
                                     {"b", Value::array({shared, Value::byteArray({1, 2}), Value::date(3), -0.0})},
                                     {"c", record({{"x", 1}, {"y", "two"}}, "Town")},
                                     {"d", record({{"x", 3}, {"y", "four"}}, "Town")}},
                                    "SaveGame")));

    // Every proper prefix of a valid encoding is incomplete.
    for (const Bytes& s : seeds)
        for (std::size_t n = 0; n < s.size(); ++n)
            ASSERT_FALSE(rt::decodeAmf3(std::span(s.data(), n)).ok) << "prefix " << n;

    Mutator m{12345};
    int decodedFine = 0;
    for (int i = 0; i < 4000; ++i) {
        // Goes through the seeds in turn, so each gets nearly the same number of mutations. With
        // the fixed starting state, a failing case number leads to the same input on the next run.
        const Bytes input = m.mutate(seeds[i % seeds.size()]);
        rt::Result<Value> r = rt::decodeAmf3(input);
        if (!r.ok) {
            ASSERT_FALSE(r.error.empty());
            continue;
        }
        ++decodedFine;
        // Whatever decodes is a sound value: it writes out again and reads back equal.
        rt::Result<Bytes> again = rt::encodeAmf3(r.value);
        ASSERT_TRUE(again.ok) << "case " << i << ": " << again.error;
        // Compared by value and not with the input bytes, since a mutated input may use forms that
        // the writer does not produce.
        ASSERT_EQ(decodeOk(again.value), r.value) << "case " << i;
    }
    // Without this, a reader that refused everything would pass, because the checks on decoded
    // values would not run once.
    EXPECT_GT(decodedFine, 0);
}

} // namespace
