/*
 * Checks that names are put together from culture sets in a folder, using a fixed number of random
 * draws for each name. With the same sets, gender and draw position the same name must come out.
 * The tests write their own sets or use the shipped ones, and steer the choice by injected draws,
 * a set position or a fixed seed. SeededRandom and NamePhonetics keep shared static state, so the
 * fixture resets it around each test.
 */
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Data/NamePhonetics.h"
#include "platform/core/SeededRandom.h"

#ifndef Q2_TEST_OUT
#define Q2_TEST_OUT "/tmp"
#endif

namespace q2 {
namespace {

namespace fs = std::filesystem;
using rt::SeededRandom;

class Names : public ::testing::Test {
protected:
    // Injected draws or a suspended generator left by another test would change the names, so both
    // are cleared before the seed is set.
    void SetUp() override {
        SeededRandom::clearInjectedDraws();
        SeededRandom::setSuspended(false);
        SeededRandom::setSeed(4242);
        dir = fs::path(Q2_TEST_OUT) / "names" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // load reads the whole folder, so files from an earlier run must go first. The folder is
        // named after the test, which keeps tests from sharing one.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        SeededRandom::clearInjectedDraws();
        NamePhonetics::unload(); // back to the shipped sets on next use
    }
    // The stream closes with the statement, so the file is complete when load reads it.
    void write(const std::string& file, const std::string& content) { std::ofstream(dir / file) << content; }
    fs::path dir;
};

// Two pieces in each list, so a draw of 0 picks the first and 0.9 the second.
const char* tinySet = R"({
  "//": "two of everything",
  "starts": ["Ab", "Kell"],
  "middles": ["or", "il"],
  "maleEndings": ["um", "ek"],
  "femaleEndings": ["a", "ine"],
  "familyStarts": ["Sul", "Vell"],
  "familyEnds": ["an", "lle"]
})";

TEST_F(Names, PiecesFollowTheDraws) {
    write("a.json", tinySet);
    ASSERT_TRUE(NamePhonetics::load(dir.string()).empty());
    struct Case {
        std::vector<double> draws; // culture, start, middle?, middle, ending, family start, family end
        int gender;
        const char* name;
    };
    // Third case: Ab, a middle since the third draw is 0, then il and a give Abila. Second case:
    // 0.5 means no middle, so the fourth draw is spent without effect, and Vell with lle shortens
    // from three l to two.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, 1, "Aborum Sulan"},
        {{0, 0.9, 0.5, 0.9, 0.9, 0.9, 0.9}, 1, "Kellek Velle"}, // no middle; a run of l keeps two
        {{0, 0, 0, 0.9, 0, 0, 0}, 2, "Abila Sulan"},
        {{0, 0.9, 0.9, 0, 0.9, 0.9, 0.9}, 2, "Kelline Velle"},
    };
    for (const Case& c : cases) {
        SeededRandom::injectDraws(c.draws);
        const double before = SeededRandom::position();
        EXPECT_EQ(NamePhonetics::randomName(c.gender), c.name);
        // The draw for an unused middle is counted too, so the number spent does not depend on the
        // result.
        EXPECT_EQ(SeededRandom::position() - before, NamePhonetics::drawsPerName);
        SeededRandom::clearInjectedDraws();
    }
}

TEST_F(Names, ARunAcrossPiecesKeepsTwoInEachName) {
    write("a.json", R"({"starts": ["Kell"], "middles": ["l"], "maleEndings": ["lum"], "femaleEndings": ["la"],
        "familyStarts": ["Ll"], "familyEnds": ["lan"]})");
    ASSERT_TRUE(NamePhonetics::load(dir.string()).empty());
    SeededRandom::injectDraws({0, 0, 0, 0, 0, 0, 0}); // with the middle piece
    // Kell, l and lum make a run of four l, cut to two. Ll with lan gives Llan, so a capital
    // counts as the same letter as its small form.
    EXPECT_EQ(NamePhonetics::randomName(1), "Kellum Llan");
    SeededRandom::injectDraws({0, 0, 0.9, 0, 0, 0, 0}); // without it
    EXPECT_EQ(NamePhonetics::randomName(2), "Kella Llan");
}

TEST_F(Names, DrawCountIsFixedWhateverIsPicked) {
    for (int gender : {1, 2}) {
        for (int i = 0; i < 200; ++i) {
            const double before = SeededRandom::position();
            const std::string name = NamePhonetics::randomName(gender);
            EXPECT_EQ(SeededRandom::position() - before, NamePhonetics::drawsPerName) << name;
        }
    }
    // Even with nothing to pick from.
    NamePhonetics::load(dir.string()); // empty folder
    // With no set loaded the name is empty, but the draws are still spent. Whatever draws next
    // from the same sequence therefore keeps its place.
    const double before = SeededRandom::position();
    EXPECT_EQ(NamePhonetics::randomName(1), "");
    EXPECT_EQ(SeededRandom::position() - before, NamePhonetics::drawsPerName);
}

TEST_F(Names, SamePositionSameName) {
    SeededRandom::setPosition(777);
    const std::string first = NamePhonetics::randomName(2);
    SeededRandom::setPosition(777);
    EXPECT_EQ(NamePhonetics::randomName(2), first);
}

TEST_F(Names, BadFilesAreReportedAndSkipped) {
    // One good file among five bad ones: a fault drops its own file and leaves the others, so one
    // culture remains.
    write("1good.json", tinySet);
    write("2unknown.json", R"({"starts": ["A"], "middles": ["b"], "maleEndings": ["c"], "femaleEndings": ["d"],
        "familyStarts": ["E"], "familyEnds": ["f"], "suffixes": ["x"]})");
    write("3empty.json", R"({"starts": [], "middles": ["b"], "maleEndings": ["c"], "femaleEndings": ["d"],
        "familyStarts": ["E"], "familyEnds": ["f"]})");
    write("4number.json", R"({"starts": ["A", 3], "middles": ["b"], "maleEndings": ["c"], "femaleEndings": ["d"],
        "familyStarts": ["E"], "familyEnds": ["f"]})");
    write("5broken.json", "{\"starts\": [");
    write("6list.json", "[1, 2]");
    const auto problems = NamePhonetics::load(dir.string());
    EXPECT_EQ(NamePhonetics::cultureCount(), 1);
    const char* expected[] = {"2unknown.json: unknown key \"suffixes\"", "3empty.json: bad value for \"starts\": []",
                              "4number.json: bad value for \"starts\": [\"A\",3]",
                              "5broken.json: line 1: not valid JSON", "6list.json:"};
    for (const char* e : expected) {
        bool found = false;
        // Looks for the beginning of a message anywhere in the list, so the order of the files
        // does not matter.
        for (const auto& p : problems) found = found || p.rfind(e, 0) == 0;
        EXPECT_TRUE(found) << e;
    }
    // With each expected beginning found, the equal count means one problem for each bad file and
    // none for the good one.
    EXPECT_EQ(problems.size(), std::size(expected));
}

TEST_F(Names, ShippedSetsMakeVariedNames) {
    EXPECT_TRUE(NamePhonetics::check().empty());
    EXPECT_GE(NamePhonetics::cultureCount(), 3);
    for (int gender : {1, 2}) {
        std::set<std::string> seen;
        for (int i = 0; i < 500; ++i) {
            const std::string name = NamePhonetics::randomName(gender);
            const auto space = name.find(' ');
            ASSERT_NE(space, std::string::npos) << name;
            EXPECT_EQ(name.find(' ', space + 1), std::string::npos) << name;
            // The casts are needed because the character functions are undefined for negative
            // values, which a plain char may hold.
            EXPECT_TRUE(std::isupper((unsigned char)name[0]) && std::isupper((unsigned char)name[space + 1])) << name;
            for (char ch : name) EXPECT_TRUE(std::isalpha((unsigned char)ch) || ch == ' ') << name;
            seen.insert(name);
        }
        // Some repeats are allowed, up to 49 in 500. The seed set in SetUp makes the outcome the
        // same from run to run.
        EXPECT_GT(seen.size(), 450u);
    }
}

} // namespace
} // namespace q2
