// The industry type table: the shipped rows, and broken tables refused with file and row named.
#include <filesystem>
#include <fstream>

#include "Data/IndustryTypeTable.h"
#include "Data/Texts.h"
#include "economy_fixture.h"
#include "platform/media/Library.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

class IndustryTable : public testing::EconomyTest {
protected:
    // One folder per test: ctest runs the tests side by side.
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("industries_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path file = dir / "industries.json";

    std::vector<std::string> loadWith(const std::string& text) {
        fs::create_directories(dir);
        std::ofstream(file) << text;
        auto problems = IndustryTypeTable::load(file.string());
        for (auto& p : IndustryTypeTable::check()) problems.push_back(std::move(p));
        return problems;
    }
    void TearDown() override {
        fs::remove_all(dir);
        IndustryTypeTable::load(IndustryTypeTable::defaultFile());
    }
};

TEST_F(IndustryTable, TheShippedTableHasTypes1To46EachNamedAndDrawn) {
    ASSERT_TRUE(IndustryTypeTable::load(IndustryTypeTable::defaultFile()).empty());
    EXPECT_TRUE(IndustryTypeTable::check().empty());
    const IndustryTypeTable& types = Industry::Types;
    EXPECT_EQ(types.size(), 47);
    EXPECT_FALSE(types.has(0));
    for (int type = 1; type <= 46; ++type) {
        ASSERT_TRUE(types.has(type)) << type;
        EXPECT_TRUE(Texts::has(types[type]->name)) << type;
        EXPECT_TRUE(rt::Library::shared().hasPicture(types[type]->icon)) << type << " " << types[type]->icon;
    }
}

TEST_F(IndustryTable, BrokenTablesAreRefusedWithTheirRowNamed) {
    const std::string farm = R"("name": 1291, "icon": "IndustrySymbolInsectFarming", "price": 10)";
    const struct {
        const char* what;
        std::string text, expected;
    } cases[] = {
        {"a flag nobody knows", R"({"rows": {"1": {)" + farm + R"(, "consumption": [], "production": [],
             "seasonal": true}}})",
         "industries.json row 1: unknown key \"seasonal\""},
        {"a flag that is no flag", R"({"rows": {"1": {)" + farm + R"(, "consumption": [], "production": [],
             "naturalResource": 1}}})",
         "industries.json row 1: bad value for \"naturalResource\""},
        {"an item the catalogue lacks", R"({"rows": {"1": {)" + farm + R"(, "consumption": [],
             "production": [{"item": 9999, "amount": 1}]}}})",
         "industries.json row 1: item type 9999 has no row"},
        {"a type that needs its own output", R"({"rows": {"1": {)" + farm + R"(,
             "consumption": [{"item": 45, "amount": 1}], "production": [{"item": 45, "amount": 2}]}}})",
         "industries.json row 1: its inputs are made"},
        {"two types that feed each other",
         R"({"rows": {
             "1": {)" +
             farm + R"(, "consumption": [{"item": 1, "amount": 1}], "production": [{"item": 45, "amount": 1}]},
             "2": {)" +
             farm + R"(, "consumption": [{"item": 45, "amount": 1}], "production": [{"item": 1, "amount": 1}]}}})",
         "industries.json row 1: its inputs are made"},
        {"no price", R"({"rows": {"1": {"name": 1291, "icon": "x", "consumption": [], "production": []}}})",
         "industries.json row 1: missing key \"price\""},
        {"a type past the table", R"({"rows": {"1000": {)" + farm + R"(, "consumption": [], "production": []}}})",
         "industries.json: row key \"1000\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problems = loadWith(c.text);
        bool named = false;
        for (const auto& p : problems) named = named || p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(named) << "expected \"" << c.expected << "\" among " << ::testing::PrintToString(problems);
    }
}

TEST_F(IndustryTable, AChainWithoutACycleIsAccepted) {
    const auto problems = loadWith(R"({"rows": {
        "1": {"name": 1, "icon": "a", "price": 1, "consumption": [], "production": [{"item": 1, "amount": 1}]},
        "2": {"name": 1, "icon": "a", "price": 1, "consumption": [{"item": 1, "amount": 1}],
              "production": [{"item": 62, "amount": 1}]},
        "3": {"name": 1, "icon": "a", "price": 1, "consumption": [{"item": 62, "amount": 1}, {"item": 1, "amount": 1}],
              "production": [{"item": 45, "amount": 1}]}}})");
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

} // namespace
} // namespace q2
