/*
 * Checks the tooltip box at the pointer: its fade, its place near the stage edges and when it is
 * hidden. Most tests call updateCursorInfo directly, each call counting as one frame, while the
 * last lets the menu's own frame handler run.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Interface/Calculator.h"
#include "caravan_menu_fixture.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;
using Hover = CaravanMenuScreen;

// The second line starts at 25 and is 20 high, which gives the bottom of 45 used for the placing
// below.
const std::vector<TooltipLine> twoLines{{"LOSS OF AGILITY:", 5, 14, "center", 160, 20},
                                        {"A twisted ankle", 25, 14, "center", 160, 20}};

TEST_F(Hover, TheBoxFadesInOverFiveFramesAndVanishesAtOnce) {
    open();
    std::vector<double> alphas;
    for (int frame = 0; frame < 6; ++frame) {
        menu->updateCursorInfo(twoLines, 300, 200);
        alphas.push_back(menu->cursorInfo->alpha);
    }
    const std::vector<double> expected{0.2, 0.4, 0.6, 0.8, 1, 1};
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(alphas[k], expected[k], 1e-9) << k;
    EXPECT_TRUE(menu->cursorInfo->visible);
    EXPECT_EQ(menu->cursorInfo->numChildren(), 2);

    // An empty list hides the box and sets the fade back to 0, so the next one starts faint again.
    menu->updateCursorInfo({}, 300, 200);
    EXPECT_FALSE(menu->cursorInfo->visible);
    EXPECT_EQ(menu->cursorInfo->alpha, 0);
}

TEST_F(Hover, NoBoxShowsOverTheNumberPadThoughTheFadeKeepsCounting) {
    open();
    menu->calculator->visible = true;
    menu->updateCursorInfo(twoLines, 300, 200);
    menu->updateCursorInfo(twoLines, 300, 200);
    EXPECT_FALSE(menu->cursorInfo->visible);
    // Two calls of 0.2 each have been counted although the box stayed hidden.
    EXPECT_NEAR(menu->cursorInfo->alpha, 0.4, 1e-9);
    menu->calculator->visible = false;
    menu->updateCursorInfo(twoLines, 300, 200);
    EXPECT_TRUE(menu->cursorInfo->visible);
}

TEST_F(Hover, TheBoxKeepsOffTheRightAndBottomEdges) {
    open();
    // Lines 160 wide at x 10 and 45 down: R = 170, B = 45, a box of 180 by 50.
    struct Case {
        double pointerX, pointerY, x, y;
    };
    // The box goes 20 right of the pointer and 10 below it. At 680 that is 700 + 170 + 5 = 875,
    // which fits; at 685 it would be 880, so x becomes 685 - 180 = 505.
    const Case cases[] = {
        {300, 200, 320, 210}, {680, 200, 700, 210}, // its right edge plus 5 reaches 875 exactly: stays
        {685, 200, 505, 210}, // passes 875: flipped to the pointer's left
        {860, 200, 680, 210}, {300, 430, 320, 440}, // ends at 490 exactly
        {300, 440, 320, 440}, // pushed up to end at 490
        {860, 480, 680, 440},
    };
    for (const Case& c : cases) {
        menu->updateCursorInfo(twoLines, c.pointerX, c.pointerY);
        EXPECT_EQ(menu->cursorInfo->x, c.x) << c.pointerX << "," << c.pointerY;
        EXPECT_EQ(menu->cursorInfo->y, c.y) << c.pointerX << "," << c.pointerY;
    }
}

TEST_F(Hover, TheFrameHandlerStaysIdleWhileStoppedOrUnderATutorial) {
    open();
    menu->updateCursorInfo(twoLines, 300, 200);
    menu->stopped = true;
    // Had the handler run, it would have hidden the box, as the last step below does.
    runner.step(3);
    EXPECT_TRUE(menu->cursorInfo->visible); // untouched
    menu->stopped = false;
    game->tutorialOn = true;
    runner.step();
    EXPECT_TRUE(menu->cursorInfo->visible);
    game->tutorialOn = false;
    runner.step(); // no page has lines yet: the box goes
    EXPECT_FALSE(menu->cursorInfo->visible);
}

} // namespace
} // namespace q2
