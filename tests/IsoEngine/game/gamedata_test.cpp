#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {
namespace {

TEST(GameData, AddItemToArrayMergesIntoTheFirstEntryOfTheItem) {
    struct Case {
        std::vector<ItemAmount> list;
        ItemAmount entry;
        std::vector<ItemAmount> after;
    };
    const Case cases[] = {
        {{}, {1, 2.5}, {{1, 2.5}}},
        {{{1, 2}, {64, 1}}, {64, 0.5}, {{1, 2}, {64, 1.5}}},
        {{{1, 2}, {64, 1}}, {62, 3}, {{1, 2}, {64, 1}, {62, 3}}},
        {{{64, 1}, {64, 4}}, {64, 1}, {{64, 2}, {64, 4}}}, // only the first of two
        {{{64, 1}}, {64, -1}, {{64, 0}}},
    };
    for (const auto& c : cases) {
        auto list = c.list;
        GameData::addItemToArray(list, c.entry);
        EXPECT_EQ(list, c.after);
    }
}

// The mission log shows every quest by its description, with the placeholders it fills and
// no others.
TEST(GameData, EveryQuestHasAnEnglishDescriptionWithItsPlaceholders) {
    const std::map<int, std::set<std::string>> filled = {
        {40, {"@town1@", "@town2@"}},
        {41, {"@townname@"}},
        {42, {"@townname@"}},
        {43, {"@town1@", "@town2@"}},
        {44, {"@grams@", "@townname@"}},
        {45, {"@kilograms@", "@townname@"}},
        {46, {"@townname@"}},
        {47, {"@townname@"}},
    };
    ASSERT_EQ(GameData::missionDescriptions.size(), 48u);
    for (const auto& [quest, id] : GameData::missionDescriptions) {
        EXPECT_TRUE(Texts::has(id)) << "quest " << quest << ", text " << id;
        const std::string text = Texts::fetch(id);
        std::set<std::string> placeholders;
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
            const std::size_t end = text.find('@', at + 1);
            if (end == std::string::npos) break;
            placeholders.insert(text.substr(at, end - at + 1));
            at = end;
        }
        const auto expected = filled.find(quest);
        EXPECT_EQ(placeholders, expected == filled.end() ? std::set<std::string>{} : expected->second)
            << "quest " << quest;
    }
}

TEST(GameData, BelongToTheSameCategory) {
    auto row = [](int type) { return Item::getDataFromType(type); };
    struct Case {
        int a, b;
        bool same;
    };
    const Case cases[] = {
        {77, 88, true}, // milk and beef: food
        {114, 48, true}, // a shirt and a robe: upper-body clothing
        {57, 109, true}, // a turban and a face wrap: hats
        {91, 91, true}, // shoes
        {91, 96, false}, // shoes and trousers
        {152, 48, false}, // a plate vest belongs to no category
        {1, 1, false}, // water belongs to none
        {174, 77, false}, // human flesh has no food flag
        {22, 77, false}, // a weapon row
        {0, 77, false}, // no row at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameData::belongToTheSameCategory(row(c.a), row(c.b)), c.same) << c.a << " " << c.b;
        EXPECT_EQ(GameData::belongToTheSameCategory(row(c.b), row(c.a)), c.same) << c.b << " " << c.a;
    }
    for (const auto& category : GameData::itemCategories) EXPECT_TRUE(GameData::itemCategoryNames.count(category));
}

class GameDataEdit : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(CatalogueLoader::reload().empty()); }
};

TEST_F(GameDataEdit, ChargersAreRebuiltByEveryNewGame) {
    {
        GameData game;
        EXPECT_EQ(GameData::currentGame, &game);
        EXPECT_EQ(GameData::chargers, std::vector<int>{217});
    }
    EXPECT_EQ(GameData::currentGame, nullptr);

    GoodsType charger = *Item::Goods[105];
    charger.batteryCharge = 2;
    Item::setGood(117, charger);
    Item::setItem(230, 1, 117);
    Item::setGood(118, charger); // a row no item type points at charges nothing
    charger.batteryCharge = 0;
    Item::setGood(50, charger); // nor does a row whose charge is 0

    GameData game;
    EXPECT_EQ(GameData::chargers, (std::vector<int>{217, 230}));
    Item::removeGood(105);
    GameData next;
    EXPECT_EQ(GameData::currentGame, &next);
    EXPECT_EQ(GameData::chargers, std::vector<int>{230});
}

} // namespace
} // namespace q2
