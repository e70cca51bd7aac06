#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interface/MathFunctions.h"
#include "Interface/OtherFunctions.h"

using q2::MathFunctions;
using q2::OtherFunctions;

namespace {

TEST(HelpersNumberFormat, Examples) {
    struct Case {
        double value;
        int decimals;
        bool trim;
        const char* text;
    };
    const Case cases[] = {
        {1234567.891, 2, false, "1,234,567.89"},
        {1234.5, 0, false, "1,235"},
        {-1234.5, 0, false, "-1,234"}, // halves go up, towards +infinity
        {0.05, 2, false, "0.05"},
        {999.999, 2, false, "1,000.00"}, // rounding carries into a new group
        {-5.25, 1, false, "-5.2"},
        {5.25, 1, false, "5.3"},
        {3, 2, true, "3"},
        {2.5, 2, true, "2.5"},
        {10, 1, true, "10"}, // only fraction zeros are trimmed
        {-0.001, 2, false, "-0.00"}, // the sign follows the value
        {1000000, 0, false, "1,000,000"},
        {123, 0, false, "123"},
        {0, 3, false, "0.000"},
        {0, 3, true, "0"},
        {0.007, 3, false, "0.007"},
        {100, 2, true, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MathFunctions::NumberFormat(c.value, c.decimals, c.trim), c.text)
            << c.value << " with " << c.decimals;
    EXPECT_EQ(MathFunctions::NumberFormat(12.345), "12.35"); // two decimals by default
}

TEST(HelpersFullReplace, ReplacesUntilNoneIsLeft) {
    struct Case {
        const char* text;
        const char* searched;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"aaa", "aa", "a", "a"}, // replacements that make new occurrences
        {"a--b--c", "--", "-", "a-b-c"},
        {"a----b", "--", "-", "a-b"},
        {"@name@ met @name@", "@name@", "Tuvo", "Tuvo met Tuvo"},
        {"nothing here", "xyz", "q", "nothing here"},
        {"", "a", "b", ""},
        {"xaab", "ab", "b", "xb"}, // new occurrence begins before the last one
        // Would never end: each original occurrence is replaced once instead.
        {"a.b", ".", "..", "a..b"},
        {"text", "", "x", "text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OtherFunctions::fullReplace(c.text, c.searched, c.replacement), c.result)
            << c.text << " / " << c.searched;
}

// A text, a line length and the lines it breaks into.
struct LinesCase {
    const char* text;
    int n;
    std::vector<std::string> lines;
};

void expectLines(const std::vector<LinesCase>& cases) {
    for (const LinesCase& c : cases) EXPECT_EQ(OtherFunctions::breakToLines(c.text, c.n), c.lines) << c.text;
}

TEST(HelpersBreakToLines, WrapsAtBlanks) {
    expectLines({
        {"aaaa bbbb cccc dddd", 10, {"aaaa bbbb", "cccc dddd"}},
        {"abcdefghijklmnopqrstuvwxyz", 10, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
        {"a  b", 10, {"a  b"}}, // inner blanks stay
        {"", 10, {""}},
        {"abcdefghij", 10, {"abcdefghij"}}, // exactly n on an empty line
        {"ab abcdefghij", 10, {"ab", "abcdefghij"}},
        {"ab abcdefghijk", 10, {"ab", "abcdefghij", "k"}},
        {"abcdefghij ", 10, {"abcdefghij", ""}}, // a trailing blank that does not fit
        {"abc ", 10, {"abc "}}, // one that does
        {" abc", 10, {"abc"}}, // dropped at the start of a line
        {"a b c", 1, {"a", "b", "c"}},
        {"ab", 0, {"a", "b"}}, // n below 1 counts as 1
        {"\xC3\xA4\xC3\xA4\xC3\xA4 x", 4, {"\xC3\xA4\xC3\xA4\xC3\xA4", "x"}}, // characters, not bytes
    });
}

TEST(HelpersBreakToLines, ChineseBreaksBetweenCharactersAndKeepsPlaceholdersAndPunctuation) {
    // A Chinese character takes two columns.
    expectLines({
        {"這是一個很長的句子", 8, {"這是一個", "很長的句", "子"}},
        {"一二三，四五", 6, {"一二", "三，四", "五"}}, // a comma never starts a line
        {"他說了「走」", 8, {"他說了", "「走」"}}, // an opening mark never ends one
        {"請把@name@帶來", 8, {"請把", "@name@帶", "來"}}, // the placeholder stays whole
        {"共@amount@公斤", 10, {"共@amount@", "公斤"}},
        {"水 water 水", 8, {"水 water", "水"}},
        {"abc水def", 5, {"abc水", "def"}}, // a break next to a wide character needs no blank
        {"@x@@y@", 3, {"@x@", "@y@"}},
    });
}

TEST(HelpersBreakToLines, NoLineIsLongerThanN) {
    const std::string text = "the wind took  the last of the water skins and   a  goat";
    for (int n = 1; n <= 20; ++n)
        for (const std::string& line : OtherFunctions::breakToLines(text, n))
            EXPECT_LE(int(line.size()), n) << "n = " << n << ": '" << line << "'";
}

} // namespace
