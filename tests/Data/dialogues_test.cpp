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
    for (int missing : {0, 4, 5, 6, 38}) EXPECT_EQ(Dialogues::characterName(missing), "") << missing;
    EXPECT_EQ(Dialogues::characterName(1), "497");
    EXPECT_EQ(Dialogues::characterName(10), "1833");
    for (auto [again, first] : {std::pair{34, 15}, {35, 9}, {37, 1}})
        EXPECT_EQ(Dialogues::characterName(again), Dialogues::characterName(first));
    for (const auto& [number, name] : names) EXPECT_FALSE(Texts::fetch(std::stoi(name)).empty()) << number;
}

TEST(Dialogues, ABadNameRowIsNamedAndLeftOut) {
    const fs::path file = fs::path(::testing::TempDir()) / "dialogues_bad_names.json";
    std::ofstream(file) << R"({"rows": {"1": "497", "2": "04", "3": -5, "4": "x", "5": 498, "0": "497"}})";
    const std::vector<std::string> problems = Dialogues::load(file.string());
    fs::remove(file);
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
