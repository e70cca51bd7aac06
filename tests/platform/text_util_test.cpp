/*
 * Checks the text helpers with tables of inputs and expected results: numbers written as text,
 * text read back as numbers either whole or by its leading part, case changes on UTF-8, and the
 * detection and decoding of wide characters. Writing and reading numbers are also run against each
 * other on pseudo-random doubles. The tests share only the two constants for infinity and NaN, so
 * they can run in any order.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "platform/text/TextUtil.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(NumberToString, WritesTheShortestRoundTripForm) {
    struct Case {
        double value;
        const char* text;
    };
    // The cases sit on both sides of the switch to an exponent: 1e20 is written out in full but
    // 1e21 is not, and 0.000001 stays plain while 1e-7 does not. Minus zero loses its sign.
    const Case cases[] = {
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "1.5e-7"},
        {1e-7, "1e-7"},
        {0.000001, "0.000001"},
        {0.00001234, "0.00001234"},
        {123456789.123, "123456789.123"},
        {123, "123"},
        {-1.5, "-1.5"},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1234567890123456789.0, "1234567890123456800"},
        {-0.0, "0"},
        {0, "0"},
        {nan, "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-2.5e-10, "-2.5e-10"},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::numberToString(c.value), c.text) << c.text;
}

TEST(NumberToString, ReadsBackAsTheSameNumber) {
    // Doubles from random bit patterns cover every exponent range the formatter branches on.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        // One xorshift step. The fixed, nonzero seed makes every run test the same values, and the
        // state can never become zero and get stuck there.
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        double v;
        std::memcpy(&v, &state, sizeof v);
        // Patterns with all exponent bits set are infinities or NaNs. A NaN is unequal even to
        // itself, so it would fail the comparison below.
        if (!std::isfinite(v)) continue;
        double back = rt::stringToNumber(rt::numberToString(v));
        ASSERT_EQ(back, v) << rt::numberToString(v);
    }
}

TEST(StringToNumber, ReadsLikeTheRuntimesNumberFunction) {
    struct Case {
        const char* text;
        double value;
    };
    // The whole text has to be a number once the space around it is trimmed, so "12abc" is NaN
    // while blank text is 0. Hexadecimal is read too: 0x1A is 1 * 16 + 10 = 26. Too large an
    // exponent gives infinity, too small a one gives 0.
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {" 12 ", 12},
        {"\t\n3\r\n", 3},
        {"\xC2\xA0"
         "4",
         4}, // no-break space
        {"12.", 12},
        {".5", 0.5},
        {"-3.25e2", -325},
        {"+7", 7},
        {"1E3", 1000},
        {"0x1A", 26},
        {"0XfF", 255},
        {"Infinity", inf},
        {"-Infinity", -inf},
        {"1e400", inf},
        {"1e-400", 0},
        {"abc", nan},
        {"12abc", nan},
        {"1 2", nan},
        {".", nan},
        {"1e", nan},
        {"0x", nan},
        {"0x1G", nan},
        {"1,5", nan},
        {"infinity", nan},
    };
    for (const Case& c : cases) {
        double v = rt::stringToNumber(c.text);
        // NaN never compares equal, so an expected NaN needs its own check.
        if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(v)) << '"' << c.text << '"';
        else EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
}

TEST(ParseFloat, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    // Reading stops at the first character that no longer fits: "1e+" drops the unfinished
    // exponent and gives 1, and "0x1A" stops at the x and gives 0. Unlike stringToNumber, empty
    // text gives NaN.
    const Case cases[] = {
        {"12abc", 12}, {"  -.5e-3x", -0.0005}, {"1e", 1},    {"1e+", 1}, {"12.", 12}, {"3.14.15", 3.14},
        {"0x1A", 0},   {"Infinityx", inf},     {"abc", nan}, {"", nan},  {"+", nan},  {"-.", nan},
    };
    for (const Case& c : cases) {
        double v = rt::parseFloat(c.text);
        if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(v)) << '"' << c.text << '"';
        else EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
}

TEST(Casing, ChangesCaseOfEveryScript) {
    struct Case {
        const char* lower;
        const char* upper;
    };
    // Case mapping can change the number of characters: the sharp s becomes two letters, so six
    // characters turn into seven here.
    const Case up[] = {
        {"caravan 12", "CARAVAN 12"},
        {"stra\xC3\x9F"
         "e",
         "STRASSE"}, // ß
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"}, // été
        {"\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\x84\xC3\x96\xC3\x9C"}, // äöü
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2"}, // привет
        {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93"}, // αβγ
        {"istanbul", "ISTANBUL"}, // dotted capital I never appears
    };
    for (const Case& c : up) EXPECT_EQ(rt::toUpper(c.lower), c.upper) << c.lower;

    const Case down[] = {
        {"caravan", "CARAVAN"},
        {"\xC3\xA4\xC3\xA9", "\xC3\x84\xC3\x89"},
        {"\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"},
        // ΣΟΦΟΣ -> σοφος: a word-final sigma takes its final form
        {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3"},
    };
    // The table keeps the lower form first, so in this direction the second member is the input
    // and the first the expected result.
    for (const Case& c : down) EXPECT_EQ(rt::toLower(c.upper), c.lower) << c.upper;
}

TEST(Casing, ReplacesInvalidBytesInsteadOfFailing) {
    // The literals are split because a hex escape swallows every hex digit after it, and b is one.
    EXPECT_EQ(rt::toUpper("a\xFF"
                          "b"),
              "A\xEF\xBF\xBD"
              "B");
    // A lead byte with nothing after it becomes a single U+FFFD, the same replacement as for a
    // byte that can never occur in UTF-8.
    EXPECT_EQ(rt::toLower("\xC3"), "\xEF\xBF\xBD");
    EXPECT_EQ(rt::toUpper(""), "");
}

} // namespace

namespace {

TEST(WideCharacters, ChineseAndItsPunctuationButNotLatinLetters) {
    const std::pair<const char*, bool> cases[] = {
        {"water", false}, {"ä ș ł ĳ é", false}, {"\u6c34", true},         {"a\u3001b", true},
        {"\uff0c", true}, {"\xe6\xb0", false},  {"\u2026 \u00ab", false}, // ellipsis and guillemet are Latin's
    };
    for (const auto& [text, wide] : cases) EXPECT_EQ(rt::hasWideCharacter(text), wide) << text;
    std::size_t n = 0;
    EXPECT_EQ(rt::decodeUtf8("\u6c34", 0, n), U'\u6c34');
    EXPECT_EQ(n, 3u);
    // 0xE6 announces three bytes but x cannot continue it. The decoder returns the byte's own
    // value, where the case functions put U+FFFD, and the length of 1 lets a caller go on at the
    // x.
    EXPECT_EQ(rt::decodeUtf8("\xe6x", 0, n), char32_t(0xe6)); // broken: one byte
    EXPECT_EQ(n, 1u);
}

} // namespace
