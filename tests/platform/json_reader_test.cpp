/*
 * Feeds JSON text to the reader and checks that bad input comes back as a result with ok false and
 * an error text, not as an exception. The parse tests cover nesting depth, numbers too large for a
 * double, a size limit and a callback that throws. Another test checks jsonKeys, which lists the
 * keys of a text with their position and repeats, and the last one asks for a file that does not
 * exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/serial/JsonReader.h"

namespace {

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, RefusesWhatWouldOtherwiseThrowOrRecurse) {
    struct Case {
        std::string text;
        std::string errorPart; // empty: must parse
    };
    // The depth limit is tested on both sides, 64 passing and 65 failing. Brackets inside a string
    // must not count, even after an escaped quote, which does not end the string.
    const Case cases[] = {
        {R"({"a": [1, 2, {"b": null}]})", ""},
        {nested(64), ""},
        {nested(65), "nested deeper than 64 levels"},
        {nested(200000), "nested deeper than 64 levels"},
        {R"({"a": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", ""},
        {R"({"a": "\"[[[["})", ""},
        {R"({"big": 1e400})", "number overflow"},
        {R"({"small": -1e400})", "number overflow"},
        {"{\n\"a\": 1,\n\"b\": }", "line 3: not valid JSON"},
        {"", "not valid JSON"},
    };
    for (const auto& c : cases) {
        const auto r = rt::parseJson(c.text);
        if (c.errorPart.empty()) {
            // The text is cut to 40 characters because the deepest case is 400,000 characters
            // long.
            EXPECT_TRUE(r.ok) << c.text.substr(0, 40) << ": " << r.error;
        } else {
            EXPECT_FALSE(r.ok) << c.text.substr(0, 40);
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        }
    }
}

TEST(JsonReader, NamesTheLineOfTheTooDeepPart) {
    const auto r = rt::parseJson("{\n\"a\":\n" + nested(70) + "}");
    ASSERT_FALSE(r.ok);
    // rfind with position 0 can match just at the start, so this checks that the error begins with
    // the line number.
    EXPECT_EQ(r.error.rfind("line 3:", 0), 0u) << r.error;
}

TEST(JsonReader, SizeLimitAndCallbackFailures) {
    rt::JsonLimits small;
    small.maxBytes = 4;
    // The text has 6 bytes, over the limit of 4, though it is valid JSON.
    EXPECT_FALSE(rt::parseJson("[1, 2]", small).ok);
    const auto thrower = [](int, nlohmann::json::parse_event_t, nlohmann::json&) -> bool {
        throw std::runtime_error("key written twice");
    };
    const auto r = rt::parseJson(R"({"a": 1})", {}, thrower);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "key written twice");
}

TEST(JsonReader, ANumberPastADoubleNamesItsLineAndKey) {
    // The quoted "1e400" is a string and must pass; the bare -2e999 after it on the same line is
    // the one to be named.
    const auto r = rt::parseJson("{\n\"a\": [1, 2],\n\"b\": {\"c\": \"1e400\", \"d\": -2e999}\n}");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "line 3: \"d\": number overflow: -2e999 does not fit a number");
}

TEST(JsonReader, KeysAreListedWithTheirLineDepthAndRepeats) {
    const std::string text = "{\n"
                             "  \"a\": {\"x\": 1, \"y\": \"\\\"z\\\": 2\"},\n"
                             "  \"b\": [{\"x\": 1}, {\"x\": 2}],\n"
                             "  \"\\u0061\": 3,\n"
                             "  \"a\": 4\n"
                             "}";
    ASSERT_TRUE(rt::parseJson(text).ok);
    struct Key {
        std::string name;
        int depth, line, occurrence;
    };
    const Key expected[] = {
        {"a", 1, 2, 1}, {"x", 2, 2, 1}, {"y", 2, 2, 1}, // a key-like text inside a string is no key
        {"b", 1, 3, 1}, {"x", 2, 3, 1}, {"x", 2, 3, 1}, // each object of a list counts its own keys
        {"a", 1, 4, 2}, // an escaped name is the same key
        {"a", 1, 5, 3},
    };
    const auto keys = rt::jsonKeys(text);
    // Stops the test on a different count, since the loop indexes expected by the size of keys.
    ASSERT_EQ(keys.size(), std::size(expected));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].name, expected[i].name) << i;
        EXPECT_EQ(keys[i].depth, expected[i].depth) << i;
        EXPECT_EQ(keys[i].line, expected[i].line) << i;
        EXPECT_EQ(keys[i].occurrence, expected[i].occurrence) << i;
    }
}

TEST(JsonReader, MissingFileIsAFailureNamingIt) {
    const auto r = rt::readJsonFile("/nonexistent/qavrelin2/x.json");
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("/nonexistent/qavrelin2/x.json"), std::string::npos);
}

} // namespace
