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
    EXPECT_EQ(r.error.rfind("line 3:", 0), 0u) << r.error;
}

TEST(JsonReader, SizeLimitAndCallbackFailures) {
    rt::JsonLimits small;
    small.maxBytes = 4;
    EXPECT_FALSE(rt::parseJson("[1, 2]", small).ok);
    const auto thrower = [](int, nlohmann::json::parse_event_t, nlohmann::json&) -> bool {
        throw std::runtime_error("key written twice");
    };
    const auto r = rt::parseJson(R"({"a": 1})", {}, thrower);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "key written twice");
}

TEST(JsonReader, MissingFileIsAFailureNamingIt) {
    const auto r = rt::readJsonFile("/nonexistent/qavrelin2/x.json");
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("/nonexistent/qavrelin2/x.json"), std::string::npos);
}

} // namespace
