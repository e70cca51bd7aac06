/*
 * Tests how dialogue data is loaded, merged and cross-checked, with the shipped content and with
 * small files written for the purpose. The load functions return a list of problems, keep the good
 * rows and leave out the bad ones. Dialogues and Texts hold their tables in shared static state,
 * so a test that loads its own file or edits the tables ends by loading the shipped content again.
 * Without that step a later test in the same process would see the wrong rows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Data/Dialogues.h"
#include "Data/Texts.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// Every shipped character has a name in English; the three met again share theirs.
TEST(Dialogues, TheShippedNamesResolveAndTheOnesMetAgainShareTheirs) {
    ASSERT_TRUE(Dialogues::load(Dialogues::defaultFile()).empty());
    EXPECT_TRUE(Dialogues::check().empty());
    const auto& names = Dialogues::characterNames();
    ASSERT_EQ(names.size(), 34u);
    // The numbering has gaps, and a number without a row gives an empty name, not an error. The 34
    // names fit the numbers 1 to 37 less 4, 5 and 6.
    for (int missing : {0, 4, 5, 6, 38}) EXPECT_EQ(Dialogues::characterName(missing), "") << missing;
    EXPECT_EQ(Dialogues::characterName(1), "497");
    EXPECT_EQ(Dialogues::characterName(10), "1833");
    for (auto [again, first] : {std::pair{34, 15}, {35, 9}, {37, 1}})
        EXPECT_EQ(Dialogues::characterName(again), Dialogues::characterName(first));
    // A name is stored as the digits of a text id, so it has to be turned into a number before
    // Texts can look it up.
    for (const auto& [number, name] : names) EXPECT_FALSE(Texts::fetch(std::stoi(name)).empty()) << number;
}

TEST(Dialogues, ABadNameRowIsNamedAndLeftOut) {
    const fs::path file = fs::path(::testing::TempDir()) / "dialogues_bad_names.json";
    // Row 5 gives its id as a plain number and is accepted, reading back as "498". A leading zero
    // and a negative number are refused.
    std::ofstream(file) << R"({"rows": {"1": "497", "2": "04", "3": -5, "4": "x", "5": 498, "0": "497"}})";
    const std::vector<std::string> problems = Dialogues::load(file.string());
    // Removed before the comparisons, so a failed check leaves no file behind.
    fs::remove(file);
    // The order counts: the bad row key comes first although "0" stands last in the file.
    const std::vector<std::string> expected = {
        "dialogues_bad_names.json: row key \"0\" is not a row number from 1 to 999999",
        "dialogues_bad_names.json row 2: bad name \"04\" (expected a text id, as digits like \"497\")",
        "dialogues_bad_names.json row 3: bad name -5 (expected a text id, as digits like \"497\")",
        "dialogues_bad_names.json row 4: bad name \"x\" (expected a text id, as digits like \"497\")",
    };
    EXPECT_EQ(problems, expected);
    EXPECT_EQ(Dialogues::characterName(1), "497");
    EXPECT_EQ(Dialogues::characterName(5), "498");
    ASSERT_TRUE(Dialogues::load(Dialogues::defaultFile()).empty());
}

} // namespace
} // namespace q2

namespace q2 {
namespace {

// Creates the folder when needed, replaces an older file of the same name and returns the full
// path. The stream is closed before the return, so the chapter can be loaded at once.
std::string writeChapter(const std::string& dir, const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Chapters read in the order of their names; every chapter's appends go on after all of them,
// in that order too, so a hub can take answers from chapters written after it.
TEST(DialogueChapters, AppendsAddToOtherChaptersHubsInFileOrder) {
    const std::string dir = (std::filesystem::path(::testing::TempDir()) / "chapters_order").string();
    // The comma expression in the last argument creates the folder. Arguments are evaluated before
    // the call, so the target folder exists when the copy starts. Overwriting keeps a leftover
    // from an earlier run from stopping the test.
    std::filesystem::copy_file(
        Dialogues::defaultFile(), dir + "/characters.json",
        (std::filesystem::create_directories(dir), std::filesystem::copy_options::overwrite_existing));
    // a.json appends response 3 to entry 2, which b.json defines later, and b.json then appends 4.
    // Entry 2 starts with its own answer 2, so the merged list must be 2, 3, 4.
    writeChapter(dir, "a.json", R"({"entries": [{"id": 1, "text": 100001, "responses": [1]}],
        "responses": [{"id": 1, "text": 200001, "goTo": 0}], "append": [{"entry": 2, "responses": [3]}]})");
    writeChapter(dir, "b.json", R"({"entries": [{"id": 2, "text": 100002, "responses": [2]}],
        "responses": [{"id": 2, "text": 200002, "goTo": 1}, {"id": 3, "text": 200003, "goTo": 1},
                      {"id": 4, "text": 200004, "goTo": 2}], "append": [{"entry": 2, "responses": [4]}]})");
    EXPECT_EQ(Dialogues::loadAll(dir), std::vector<std::string>{});
    EXPECT_EQ(Dialogues::entry(2)->responses, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Dialogues::response(2)->goTo, 1);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(Dialogues::loadAll(Dialogues::defaultDirectory()).empty());
}

TEST(DialogueChapters, ABadRowIsNamedByFileAndIdAndLeftOut) {
    const std::string dir = (std::filesystem::path(::testing::TempDir()) / "chapters_bad").string();
    const std::string path = writeChapter(dir, "bad.json", R"({"entries": [
        {"id": 1, "text": 100001, "responses": [1]},
        {"id": 1, "text": 100009, "responses": [1]},
        {"text": 100002, "responses": [1]},
        {"id": 3, "text": 100003, "responses": "1"},
        {"id": 4, "text": 100004, "responses": [1], "mood": "sad"}],
      "responses": [
        {"id": 1, "text": 200001},
        {"id": 2, "text": 200002, "goTo": 0, "do": ""}],
      "append": [{"entry": 77, "responses": [1]}, {"entry": 1}],
      "music": 1})");
    // A row is named by its id where that can be read, and otherwise by its place counted from 1:
    // the entry without an id is #3. Appends have no id of their own and go by place.
    const std::vector<std::string> expected{
        "bad.json: unknown key \"music\"",
        "bad.json entry 1: entry 1 is written twice",
        "bad.json entry #3: missing or bad \"id\" (expected a whole number from 1 to 999999)",
        "bad.json entry 3: bad value for \"responses\": \"1\" (expected a list of whole numbers from 1 to 999999)",
        "bad.json entry 4: unknown key \"mood\"",
        "bad.json response 1: missing key \"goTo\"",
        "bad.json response 2: bad value for \"do\": \"\" (expected Lua statements as text)",
        "bad.json append #1: entry 77 does not exist",
        "bad.json append #2: expected {\"entry\": id, \"responses\": [ids]}",
    };
    EXPECT_EQ(Dialogues::loadChapter(path), expected);
    // Of the two rows with id 1 the first is kept, so the text is 100001 and not 100009.
    EXPECT_EQ(Dialogues::entry(1)->text, 100001);
    EXPECT_FALSE(Dialogues::entry(3));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(Dialogues::loadAll(Dialogues::defaultDirectory()).empty());
}

TEST(DialogueChapters, TheChecksNameEveryBrokenRuleOfTheGraph) {
    ASSERT_TRUE(Dialogues::loadAll(Dialogues::defaultDirectory()).empty());
    // Two invented texts for the graph below. Both are used by more than one row, which sets off
    // the rule against shared texts.
    Texts::setRow(30800, {{Texts::english, {"A line.", "", "", "test", 1}}});
    Texts::setRow(30801, {{Texts::english, {"An answer.", "", "", "test", 1}}});
    // References to the live tables: the edits below change what check() reads.
    auto& entries = Dialogues::entries();
    auto& responses = Dialogues::responses();
    std::string error;
    // The result of compile is dereferenced unchecked, so the source given must compile. "t" is
    // the name that returns in the finding "t (do): ...".
    auto action = [&](const char* source) { return *Dialogues::compile(source, "t", false, error); };
    // A graph of its own: the shipped chapters would add their rows to the findings.
    entries.clear();
    responses.clear();
    // Entry 1 lists response 1 twice and a response 9 that does not exist; entry 2 lists none.
    entries[1] = {30800, {1, 1, 2, 9}};
    entries[2] = {30800, {}};
    responses[1] = {30801, 1, {}, {}};
    responses[2] = {30801, 2, {}, action("leave()")};
    // One row can break several rules, and each gives its own finding. This response accounts for
    // five: a shared text, no entry listing it, the unknown entries 5 and 77, and a goTo other
    // than 0 beside an action that moves the conversation.
    responses[3] = {30801, 5, {}, action("waitEffect(77)")};
    const std::vector<std::string> expected{
        "entries row 1: response 1 is already listed by entry 1",
        "entries row 1: response 9 does not exist",
        "entries row 2: text 30800 is also used by entries row 1",
        "entries row 2: lists no response, so it has no way out",
        "responses row 1: leads to its own entry (staying is goTo 0)",
        "responses row 2: text 30801 is also used by responses row 1",
        "responses row 2: its action ends the conversation, so goTo must be 0",
        "responses row 3: text 30801 is also used by responses row 1",
        "responses row 3: no entry lists it",
        "responses row 3: goTo 5 is no entry",
        "t (do): waitEffect names entry 77, which does not exist",
        "responses row 3: its action moves the conversation, so goTo must be 0",
    };
    EXPECT_EQ(Dialogues::check(), expected);
    // Drops the two invented texts; the line after it brings back the graph that was cleared
    // above.
    Texts::unload();
    ASSERT_TRUE(Dialogues::loadAll(Dialogues::defaultDirectory()).empty());
}

} // namespace
} // namespace q2
