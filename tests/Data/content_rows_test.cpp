/*
 * Holds the JSON row reader to its rules in three stages: one row against a schema, a file of
 * numbered rows, and the refusal that follows when problems were gathered. The row tests go
 * through read(), which parses a text and hands it to readRow with one shared schema. The file
 * tests write a text to a temporary file and collect the problems readRowFile reports. Messages
 * are compared word for word or by their beginning, so a change of wording in the reader has to be
 * matched here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Data/ContentRows.h"

namespace q2 {
namespace {

using json = nlohmann::json;

// The doubles start as NaN, so a test can tell an absent key from a real 0. index and open have no
// such marker: their defaults look like ordinary values.
struct Sample {
    double level = std::nan("");
    double count = std::nan("");
    int index = 0;
    bool open = false;
    std::vector<std::string> tags;
    std::vector<int> towns;
    double wheels = std::nan("");
};

// The kind is passed along with the row, so the same text can read as one kind and fail as the
// other: "wheels" is required for a wagon and refused for a beast.
constexpr unsigned beast = 1, wagon = 2;

// Built on the first call and shared by all reads after it. count is given no range here; the
// cases below pin its limits at plus and minus 1000000000.
const RowSchema<Sample>& schema() {
    static const RowSchema<Sample> fields{
        rows::number("level", &Sample::level, 0, 255).required(),
        rows::whole("count", &Sample::count),
        rows::whole("index", &Sample::index, 1, 65535),
        rows::flag("open", &Sample::open),
        rows::texts("tags", &Sample::tags, "a text or a list of texts"),
        rows::wholeList("towns", &Sample::towns, 0, 99),
        rows::whole("wheels", &Sample::wheels, 2, 8).onlyIn(wagon).required(),
    };
    return fields;
}

// json::parse throws on malformed text, so a text passed here must be valid JSON. Faults in the
// row itself come back through error, with no value returned.
std::optional<Sample> read(const std::string& text, std::string& error, unsigned kind = beast) {
    return readRow(json::parse(text), schema(), error, kind);
}

// Each kind at and just past its bounds: a slip of one in a comparison shows here.
TEST(ContentRows, EveryKindHoldsAtItsBounds) {
    struct Case {
        const char* key;
        const char* value;
        bool good;
    };
    // 2147483648 is one past the largest 32-bit int and 1e300 is far beyond it, so the range has
    // to be tested before a value is narrowed. 0.999999 must not round up to 1, and null counts as
    // a bad value, not as an absent key.
    const Case cases[] = {
        {"level", "0", true},           {"level", "-0.001", false},
        {"level", "255", true},         {"level", "255.001", false},
        {"level", "256", false},        {"level", "12.5", true},
        {"level", "\"3\"", false},      {"level", "true", false},
        {"level", "null", false},       {"count", "0", true},
        {"count", "1", true},           {"count", "-1", true},
        {"count", "1.5", false},        {"count", "0.999999", false},
        {"count", "1000000000", true},  {"count", "1000000001", false},
        {"count", "-1000000000", true}, {"count", "-1000000001", false},
        {"count", "2147483648", false}, {"count", "1e300", false},
        {"index", "0", false},          {"index", "1", true},
        {"index", "65535", true},       {"index", "65536", false},
        {"index", "-1", false},         {"index", "2.5", false},
        {"open", "false", true},        {"open", "0", false},
        {"tags", "\"dry\"", true},      {"tags", "[\"dry\", \"hot\"]", true},
        {"tags", "\"\"", false},        {"tags", "[\"dry\", 3]", false},
        {"towns", "[0, 99]", true},     {"towns", "[100]", false},
        {"towns", "[-1]", false},       {"towns", "[1.5]", false},
        {"towns", "3", false},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string key = c.key;
        // level is required, so a row that tests another key carries a good level as well: index 0
        // becomes {"level": 1, "index": 0}. Without it a missing level could be reported in place
        // of the value under test. level itself stands alone, as the key must not occur twice.
        const std::string text = key == "level" ? "{\"level\": " + std::string(c.value) + "}"
                                                : "{\"level\": 1, \"" + key + "\": " + std::string(c.value) + "}";
        const auto row = read(text, error);
        EXPECT_EQ(row.has_value(), c.good) << c.key << " = " << c.value << ": " << error;
        if (!c.good) {
            // rfind from position 0 matches the start alone: the message must name the right key,
            // and its ending is left to the next test.
            EXPECT_EQ(error.rfind("bad value for \"" + key + "\": ", 0), 0u) << error;
        }
    }
}

TEST(ContentRows, RowsAreCheckedForKeysAndKinds) {
    struct Case {
        const char* text;
        unsigned kind;
        const char* error; // empty: the row reads
    };
    // The key "//" is passed over as a comment, while another unlisted key is an error. A beast's
    // wheels are refused although 4 lies within 2 to 8, so belonging to the kind counts apart from
    // the range.
    const Case cases[] = {
        {R"({"level": 3, "//": "a comment"})", beast, ""},
        {R"({"count": 2})", beast, "missing key \"level\""},
        {R"({"level": 3, "colour": 2})", beast, "unknown key \"colour\""},
        {R"({"level": 3, "wheels": 4})", beast, "\"wheels\" does not belong to this category"},
        {R"({"level": 3})", wagon, "missing key \"wheels\""},
        {R"({"level": 3, "wheels": 4})", wagon, ""},
        {R"({"level": 3, "wheels": 9})", wagon, "bad value for \"wheels\": 9 (expected a whole number from 2 to 8)"},
        {R"({"level": 300})", beast, "bad value for \"level\": 300 (expected a number from 0 to 255)"},
        {R"({"level": 1, "index": 0})", beast, "bad value for \"index\": 0 (expected a whole number from 1 to 65535)"},
        {R"([1, 2])", beast, "the row is not an object"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto row = read(c.text, error, c.kind);
        EXPECT_EQ(row.has_value(), std::string(c.error).empty()) << c.text;
        if (!row) {
            EXPECT_EQ(error, c.error) << c.text;
        }
    }

    std::string error;
    const auto row = read(R"({"level": 7.5, "count": 3, "tags": "dry"})", error);
    ASSERT_TRUE(row) << error;
    EXPECT_EQ(row->level, 7.5);
    EXPECT_EQ(row->count, 3);
    EXPECT_EQ(row->tags, std::vector<std::string>{"dry"}); // one text reads as a list of one
    EXPECT_TRUE(std::isnan(row->wheels)); // absent stays unset
}

TEST(ContentRows, ALongBadValueIsQuotedShort) {
    std::string error;
    // The 500 letters alone would exceed the limit of 150, so the message can quote just a part of
    // them.
    read("{\"level\": \"" + std::string(500, 'x') + "\"}", error);
    EXPECT_LT(error.size(), 150u) << error;
}

class RowFiles : public ::testing::Test {
protected:
    // One file per test: ctest runs the tests of a binary side by side.
    std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) /
        ("content_rows_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json");
    void TearDown() override { std::filesystem::remove(file); }
    // Reads the text back as a table whose rows may run from 0 to 65535. Row numbers are added to
    // the caller's list without clearing it, so the list must start empty.
    std::vector<std::string> problemsOf(const std::string& text, std::vector<int>* numbers = nullptr) {
        // The unnamed stream closes at the end of this statement, which puts the text on disk
        // before readRowFile opens the file.
        std::ofstream(file) << text;
        std::vector<std::string> problems;
        const auto rows = readRowFile(file.string(), "table.json", 0, 65535, problems);
        if (rows && numbers)
            for (const auto& [n, record] : rows->rows) numbers->push_back(n);
        return problems;
    }
};

TEST_F(RowFiles, RowNumbersAreBoundedBeforeAnythingIsSizedFromThem) {
    struct Case {
        const char* key;
        bool good;
    };
    // The large keys lie around and beyond the 32-bit int limit, so the conversion itself must not
    // overflow. "01", "1.0" and " 1" are refused too, which leaves a row number a single spelling.
    const Case cases[] = {
        {"0", true},           {"7", true},           {"65535", true},        {"65536", false},
        {"2000000000", false}, {"2147483648", false}, {"99999999999", false}, {"-1", false},
        {"01", false},         {"1.0", false},        {" 1", false},          {"", false},
        {"x1", false},
    };
    for (const Case& c : cases) {
        std::vector<int> numbers;
        const auto problems = problemsOf(std::string(R"({"rows": {")") + c.key + R"(": {}}})", &numbers);
        if (c.good) {
            EXPECT_TRUE(problems.empty()) << c.key;
            // std::stoi is reached for good keys alone; it would throw on "" or "x1".
            EXPECT_EQ(numbers, std::vector<int>{std::stoi(c.key)});
        } else {
            ASSERT_EQ(problems.size(), 1u) << c.key;
            EXPECT_EQ(problems[0],
                      "table.json: row key \"" + std::string(c.key) + "\" is not a row number from 0 to 65535");
            EXPECT_TRUE(numbers.empty()) << c.key;
        }
    }
}

TEST_F(RowFiles, FileProblemsNameTheFileAndLine) {
    struct Case {
        std::string text, problem;
    };
    // A repeated key is reported at the line of its second use. 1e400 is past the range of a
    // double, about 1.8e308. The 100000 brackets must end in a message at the depth limit, not in
    // an exhausted stack.
    const Case cases[] = {
        {"{\"rows\": {\n\"1\": {},\n\"1\": {}}}", "table.json: line 3: key \"1\" occurs twice in one object"},
        {"{\"rows\": {\"1\": {\"a\": 1,\n \"a\": 2}}}", "table.json: line 2: key \"a\" occurs twice in one object"},
        {"{\"rows\": {}, \"colums\": 1}", "table.json: unknown key \"colums\""},
        {"{\"rows\": []}", "table.json: expected an object with a \"rows\" object"},
        {"{\"rows\": {\"1\": {\"price\":\n 1e400}}}", "table.json: line 2: \"price\": number overflow"},
        {"{\"rows\": {\"1\": " + std::string(100000, '[') + std::string(100000, ']') + "}}",
         "table.json: line 1: nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        const auto problems = problemsOf(c.text);
        ASSERT_FALSE(problems.empty()) << c.text.substr(0, 60);
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
    }
    std::vector<std::string> problems;
    // This path was never written. The problem carries the display name from the second argument,
    // not the path.
    EXPECT_FALSE(readRowFile(file.string() + ".absent", "absent.json", 0, 9, problems));
    EXPECT_EQ(problems, std::vector<std::string>{"absent.json: cannot be read"});
}

TEST(DamagedContent, StopsWithEveryProblemListedAndLetsGoodContentPass) {
    EXPECT_NO_THROW(refuseIfDamaged("the presets are", {}));
    try {
        refuseIfDamaged("the presets are", {"towns.json row 3: missing key \"x\"", "start.json: cannot be read"});
        // Reached when nothing was thrown. An exception of another type than runtime_error would
        // pass the handler below and fail the test too.
        FAIL() << "damaged content was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the presets are damaged:\n  towns.json row 3: missing key \"x\"\n  start.json: cannot be read");
    }
}

} // namespace
} // namespace q2
