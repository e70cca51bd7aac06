// The extension service's settings file: what it reads and what it refuses.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "shell/DLCServiceSettings.h"

namespace {

namespace fs = std::filesystem;

TEST(DLCServiceSettings, ReadsTheFileOrKeepsTheDefaults) {
    const fs::path file = fs::path(Q2_TEST_OUT) / "dlc-settings" / "service.json";
    fs::create_directories(file.parent_path());
    struct Case {
        const char* text;
        std::string address; // read, or the default "" kept
        int shopGame;
        std::string problem; // "" none
    } cases[] = {
        {R"({"//": "note", "address": "https://ext.example.org/", "shopGame": 4})", "https://ext.example.org/", 4, ""},
        {R"({"address": ""})", "", 0, ""},
        {R"({"address": 5})", "", 0, "service.json: bad value for \"address\""},
        {R"({"address": "https://a/", "shopGame": -1})", "", 0, "service.json: bad value for \"shopGame\""},
        {R"({"address": "https://a/", "token": "x"})", "", 0, "service.json: unknown key \"token\""},
        {R"([1])", "", 0, "service.json: not an object"},
    };
    // The cases write the same file one after another. The temporary stream closes at the end of
    // its statement, so the text is complete before read opens the file.
    for (const auto& c : cases) {
        std::ofstream(file) << c.text;
        // A new object for each case, so that a value from an earlier one cannot pass for a
        // default.
        q2::DLCServiceSettings read;
        auto problems = q2::DLCServiceSettings::read(file.string(), read);
        EXPECT_EQ(read.address, c.address) << c.text;
        EXPECT_EQ(read.shopGame, c.shopGame) << c.text;
        EXPECT_EQ(problems, c.problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.problem})
            << c.text;
    }
}

TEST(DLCServiceSettings, TheShippedFileNamesNoService) {
    q2::DLCServiceSettings shipped;
    EXPECT_TRUE(q2::DLCServiceSettings::read(q2::DLCServiceSettings::defaultPath(), shipped).empty());
    EXPECT_EQ(shipped.address, "");
    // Without the key shopGame stays 0, so a value above 0 shows that the file was really read.
    EXPECT_GT(shipped.shopGame, 0);
}

} // namespace
