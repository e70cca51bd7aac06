#include <gtest/gtest.h>

#include <string>

#include "IsoEngine/story/chapter_fixture.h"

namespace q2::testing {
namespace {

using ChapterPictures = Chapter;

// Each speaker's first line over the speaker's picture, and the busiest menu of these
// chapters; saved for the eye: the lines fit their bubbles and the head shows between them.
TEST_F(ChapterPictures, FirstLinesAndKukulsMenuAsThePlayerSeesThem) {
    story().mainMissionAccepted = true;
    for (auto [character, entry] :
         {std::pair{1, 1}, {2, 173}, {3, 184}, {7, 256}, {8, 285}, {9, 308}, {10, 372}, {11, 402}}) {
        openAt(character, entry);
        EXPECT_EQ(driver->entry(), entry);
        EXPECT_LE(driver->screen()->questionTextView().textHeight(), 400);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + ".png"));
    }
    // The longest lines of the side exchanges: Emilia on her husband and on the wall below, Kukul on
    // how his people came, Apis on the caravan master.
    for (auto [character, entry] : {std::pair{2, 165}, {2, 103}, {7, 363}, {8, 5011}}) {
        openAt(character, entry);
        EXPECT_LE(driver->screen()->questionTextView().numLines(), 6) << entry;
        ASSERT_TRUE(driver->save("chapter_side_" + std::to_string(entry) + ".png"));
    }
    // The keeper's and the trader's menus, the longest of the opening.
    for (auto [character, menu] : {std::pair{1, 164}, {3, 188}}) {
        openAt(character, menu);
        ASSERT_TRUE(driver->save("chapter_menu_" + std::to_string(menu) + ".png"));
    }
    // Kukul's menu with as many of its topics on as can be at once.
    story().askedKukulAboutTribes = true;
    story().askedKukulToTalkWithDrekar = true;
    story().askedKukulAboutDoctor = true;
    story().knowThatKukulIsAVeterinary = true;
    story().acceptedEmiliasQuest = true;
    story().receivedFindBookQuest = true;
    story().KukulsPriceForContact = 50;
    player->addCargo(45, 20);
    leader().baseIntelligence = 6;
    openAt(7, 284);
    EXPECT_GE(driver->offered().size(), 8u) << offeredTexts();
    ASSERT_TRUE(driver->save("chapter_menu_284.png"));

    driver.reset();
    driver = std::make_unique<ConversationDriver>(*game, node, 1920, 1080);
    openAt(7, 284);
    ASSERT_TRUE(driver->save("chapter_menu_284_1080.png"));
    openAt(10, 372);
    ASSERT_TRUE(driver->save("chapter_first_10_1080.png"));
}

} // namespace
} // namespace q2::testing
