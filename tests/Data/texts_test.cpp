/*
 * Checks the text tables: loading them from a folder, looking texts up by id, and the problems
 * reported for faulty files. Each fixture test writes small JSON files under its own folder, calls
 * load() on it and reads the result through the static functions of Texts. load() returns what is
 * wrong with the files it reads at once, while check() also compares variants and languages and
 * covers files that are otherwise read on demand. Tables, language and player gender are static
 * state, so TearDown resets them for the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Data/Texts.h"

using q2::Texts;
namespace fs = std::filesystem;

namespace {

// True if one single problem contains all the parts, in whatever order. Parts spread over two
// problems do not count, so a test can tie a file, a line and an id to the same message. With no
// problems the answer is false.
bool anyContains(const std::vector<std::string>& problems, const std::vector<std::string>& parts) {
    for (const std::string& problem : problems) {
        bool all = true;
        for (const std::string& part : parts) all = all && problem.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

std::string joined(const std::vector<std::string>& problems) {
    std::string out;
    for (const std::string& p : problems) out += p + "\n";
    return out;
}

// A texts directory written from file name -> content, under the test's temp dir.
class TextsFixture : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        // The folder is named after the running test, so tests of this fixture do not read each
        // other's files.
        root = fs::path(::testing::TempDir()) /
               ("texts_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left; a stray file would otherwise be
        // loaded with the new ones.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        // The tables have to go too, or the next test could read texts from a folder that is
        // deleted below.
        Texts::unload();
        Texts::language = Texts::english;
        Texts::playerGender = 0;
        fs::remove_all(root);
    }

    void write(const std::map<std::string, std::string>& files) {
        for (const auto& [name, content] : files) {
            fs::create_directories((root / name).parent_path());
            // The stream is a temporary and closes at the end of the statement, so the content is
            // on disk before load() reads it.
            std::ofstream(root / name) << content;
        }
    }
    std::vector<std::string> load() { return Texts::load(root.string()); }
};

TEST_F(TextsFixture, RealContentLoadsCleanAndNamesEveryId) {
    // This test writes nothing into root and does not call load(): with the tables dropped,
    // check() and the look-ups work on the game's own content.
    Texts::unload();
    const std::vector<std::string> problems = Texts::check();
    EXPECT_TRUE(problems.empty()) << joined(problems);

    // The ids the interface kit, people and transport units show.
    const int ids[] = {
        918, 919, 1181, 1167, 1168, // boxes, ages
        50,  916, 944,  945,  946,  947,  966,  984,  1271, // person rows
        938, 967, 968,  969,  970,  978,  979,  980,  981,  982,  983, // skills
        954, 955, 956,  957,  958,  1552, 1553, 1554, // wounds, losses
        890, 891, 1154, 2863, 2872, 2880, 4206, 4209, 4211, 4214, 4215, 4219, 6058, 6377, 6827, 6,
        12,  899, 1137, 1153, 1155, 1156, 1161, 1162, 1166, 1173, 1237, 1527, 2875, 2876, 6379,
    };
    for (int id : ids) EXPECT_TRUE(Texts::has(id)) << id;
    // Ages are written with the short forms, so they must be shorter.
    EXPECT_LT(Texts::abbreviation(1168).size(), Texts::fetch(1168).size());
    EXPECT_LT(Texts::abbreviation(1167).size(), Texts::fetch(1167).size());
}

TEST_F(TextsFixture, LookUpsVariantsAndMarkers) {
    write({{"languages.json", R"({"//": "x", "1": "en", "3": "es"})"},
           {"en/a.json", R"({
  "//": "comment",
  "1": "Water",
  "2": {"text": "Hired hand", "female": "Hired woman"},
  "3": {"text": "kilograms", "abbr": "kg"},
  "4": "Camel driver"
})"},
           {"es/a.json", R"({"1": "Agua"})"}});
    ASSERT_TRUE(load().empty());

    EXPECT_EQ(Texts::fetch(1), "Water");
    EXPECT_EQ(Texts::fetch(1234), "#1234"); // unknown ids show, never crash
    EXPECT_EQ(Texts::abbreviation(1234), "#1234");
    EXPECT_FALSE(Texts::has(1234));

    EXPECT_EQ(Texts::fetch(2), "Hired hand");
    EXPECT_EQ(Texts::fetch(2, 2), "Hired woman");
    // Gender 2 picks the female variant, and an explicit gender goes before this setting. It stays
    // 2 for the rest of the test, which does no harm because the texts used below have no female
    // variant.
    Texts::playerGender = 2; // the leader's gender when none is given
    EXPECT_EQ(Texts::fetch(2), "Hired woman");
    EXPECT_EQ(Texts::fetch(2, 1), "Hired hand");

    EXPECT_EQ(Texts::abbreviation(3), "kg");
    EXPECT_EQ(Texts::abbreviation(1), "Water"); // no short form: the text itself

    // The third argument limits the length. At 5 "Camel driver" is cut to "Camel"; at 6 the cut
    // would leave "Camel " and the blank is dropped; at 50 the text fits whole.
    EXPECT_EQ(Texts::fetch(4, 0, 5), "Camel");
    EXPECT_EQ(Texts::fetch(4, 0, 6), "Camel"); // no blank left hanging
    EXPECT_EQ(Texts::fetch(4, 0, 50), "Camel driver");

    Texts::language = 3;
    EXPECT_EQ(Texts::fetch(1), "Agua");
    EXPECT_EQ(Texts::fetch(4), "Camel driver"); // missing in Spanish: English
    EXPECT_EQ(Texts::fetchIn(1, 1), "Water");
    // An unknown language number is no error for a look-up; it reads the English text.
    Texts::language = 99; // a language without a table
    EXPECT_EQ(Texts::fetch(1), "Water");
}

TEST_F(TextsFixture, MalformedFileNamesFileAndLine) {
    write({{"languages.json", R"({"1": "en"})"},
           {"en/good.json", R"({"1": "Water"})"},
           {"en/bad.json", "{\n  \"2\": \"Food\",\n  \"3\": \n}\n"}});
    const std::vector<std::string> problems = load();
    EXPECT_TRUE(anyContains(problems, {"bad.json: line 4", "not valid JSON"})) << joined(problems);
    EXPECT_EQ(Texts::fetch(1), "Water"); // the other files still count
    // Entry 2 is correct by itself, yet a file that does not parse gives no texts at all.
    EXPECT_EQ(Texts::fetch(2), "#2");
}

TEST_F(TextsFixture, BadEntriesNameFileLineAndId) {
    write({{"languages.json", R"({"1": "en"})"}, {"en/a.json", R"({
  "1": "Water",
  "2": {"text": "Food", "plural": "Foods"},
  "3": 17,
  "four": "Forage",
  "5": {"female": "no text"},
  "6": "Fuel",
  "6": "Petrol"
})"}});
    const std::vector<std::string> problems = load();
    EXPECT_TRUE(anyContains(problems, {"a.json:3", "text 2", "plural"})) << joined(problems);
    EXPECT_TRUE(anyContains(problems, {"a.json:4", "text 3"})) << joined(problems);
    EXPECT_TRUE(anyContains(problems, {"a.json:5", "four"})) << joined(problems);
    EXPECT_TRUE(anyContains(problems, {"a.json:6", "text 5", "\"text\" is missing"})) << joined(problems);
    EXPECT_TRUE(anyContains(problems, {"a.json:8", "\"6\"", "more than once"})) << joined(problems);
    EXPECT_EQ(Texts::fetch(1), "Water");
    // An unknown field drops the whole entry, even though its "text" is usable.
    EXPECT_EQ(Texts::fetch(2), "#2");
}

// Lines of keys come from one pass over the file, however many ids it holds: a file of 40,000
// ids once took half a minute. The lines named must still be the lines written.
TEST_F(TextsFixture, ALargeFileNamesTheLinesOfItsLastKeys) {
    constexpr int count = 40000;
    std::string text = "{\n";
    for (int id = 1; id <= count; ++id)
        text += "  \"" + std::to_string(id) + "\": \"Text " + std::to_string(id) + "\",\n";
    text += "  \"" + std::to_string(count) + "\": \"Again\",\n"; // line count + 2
    text += "  \"x" + std::to_string(count) + "\": \"No id\",\n"; // line count + 3
    text += "  \"" + std::to_string(count + 1) + "\": 5\n}\n"; // line count + 4
    write({{"languages.json", R"({"1": "en"})"}, {"en/many.json", text}});
    const std::vector<std::string> problems = load();
    // The exact number matters: none of the 39,999 entries before the repeated one may be
    // reported.
    ASSERT_EQ(problems.size(), 3u) << joined(problems);
    const std::string at = "many.json:";
    EXPECT_TRUE(anyContains(problems, {at + std::to_string(count + 2) + ": \"40000\"", "more than once"}));
    EXPECT_TRUE(anyContains(problems, {at + std::to_string(count + 3) + ": \"x40000\" is not a text id"}));
    EXPECT_TRUE(anyContains(problems, {at + std::to_string(count + 4) + ": text 40001"}));
    EXPECT_EQ(Texts::fetch(1), "Text 1");
    EXPECT_EQ(Texts::fetch(count), "Again"); // the last one counts
    EXPECT_EQ(Texts::fetch(count - 1), "Text 39999");
}

TEST_F(TextsFixture, SameIdInTwoFilesIsAnError) {
    write({{"languages.json", R"({"1": "en"})"},
           {"en/caravan.json", "{\n  \"5\": \"Cart\"\n}"},
           {"en/people.json", "{\n  \"7\": \"Guard\",\n  \"5\": \"Scout\"\n}"}});
    const std::vector<std::string> problems = load();
    EXPECT_TRUE(anyContains(problems, {"text 5", "caravan.json:2", "people.json:3"})) << joined(problems);
    // This is the reverse of a repeat inside one file, where the last entry counts.
    EXPECT_EQ(Texts::fetch(5), "Cart"); // the first file (by name) keeps it
    EXPECT_EQ(Texts::fetch(7), "Guard");
}

TEST_F(TextsFixture, CheckComparesVariantsAndLanguages) {
    write({{"languages.json", R"({"1": "en", "5": "fr"})"},
           {"en/a.json", R"({
  "1": "@name@ joins the caravan",
  "2": {"text": "@name@ is hired", "female": "She is hired"},
  "3": "Salt"
})"},
           {"fr/a.json", R"({
  "1": "@nom@ rejoint la caravane",
  "3": "Sel",
  "9": "Orphelin"
})"}});
    // Each file is well formed by itself, so load() has nothing to say; these faults show up when
    // check() compares texts with each other.
    ASSERT_TRUE(load().empty());
    const std::vector<std::string> problems = Texts::check();
    EXPECT_TRUE(anyContains(problems, {"text 2", "female"})) << joined(problems);
    // The French text uses @nom@ where the English one has @name@, so a replacement of @name@
    // would find nothing in it.
    EXPECT_TRUE(anyContains(problems, {"fr", "text 1", "placeholders"})) << joined(problems);
    EXPECT_TRUE(anyContains(problems, {"fr", "text 9", "no English"})) << joined(problems);
    // Text 3 has no placeholder and exists in both languages, so it must not be mentioned.
    EXPECT_FALSE(anyContains(problems, {"text 3"})) << joined(problems);
}

TEST_F(TextsFixture, MissingFoldersAreReported) {
    write({{"languages.json", R"({"1": "en", "8": "de"})"}, {"en/a.json", R"({"1": "Water"})"}});
    const std::vector<std::string> problems = load();
    // The language list names "de" but no such folder was written. It is reported at load, and
    // English still works.
    EXPECT_TRUE(anyContains(problems, {"de", "language 8"})) << joined(problems);
    EXPECT_EQ(Texts::fetch(1), "Water");
}

// Other languages, and every language's conversation lines, are read on their first text;
// a text falls back to English only when neither half of its language has it.
TEST_F(TextsFixture, LanguagesAndTheirConversationsAreReadWhenFirstNeeded) {
    write({{"languages.json", R"({"1": "en", "3": "es"})"},
           {"en/a.json", R"({"1": "Water", "2": "Two", "3": "Three"})"},
           {"en/dialogue_x.json", R"({"100001": "Hello"})"},
           {"es/a.json", R"({"1": "Agua"})"},
           {"es/dialogue_x.json", R"({"100001": "Hola", "2": "Dos", "7": {"txt": "bad"}})"}});
    // The Spanish conversation file holds a faulty entry, text 7. The empty result shows that
    // load() has not read that file.
    ASSERT_TRUE(load().empty()); // neither Spanish nor any conversation read yet
    EXPECT_EQ(Texts::fetch(100001), "Hello");
    Texts::language = 3;
    EXPECT_EQ(Texts::fetch(1), "Agua");
    // English has "Two" for this id, but the Spanish conversation file has "Dos", and both Spanish
    // halves are tried before English.
    EXPECT_EQ(Texts::fetch(2), "Dos") << "in the other half of the language";
    EXPECT_EQ(Texts::fetch(3), "Three") << "in neither: English";
    EXPECT_EQ(Texts::fetch(100001), "Hola");
    // check() is where the faulty entry comes to light, so content checks must call it and not
    // rely on load().
    EXPECT_TRUE(anyContains(Texts::check(), {"dialogue_x.json", "text 7"}));
}

TEST(TextsReplace, FirstOccurrenceOnly) {
    EXPECT_EQ(Texts::replace("@name@ and @name@", "@name@", "Osk"), "Osk and @name@");
    EXPECT_EQ(Texts::replace("no placeholder", "@name@", "Osk"), "no placeholder");
    // The inserted text contains the placeholder itself and is not searched again; repeating until
    // none is left would not end here.
    EXPECT_EQ(Texts::replace("@a@", "@a@", "@a@@a@"), "@a@@a@");
}

} // namespace
