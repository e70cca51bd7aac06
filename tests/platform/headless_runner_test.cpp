/*
 * Runs a Stage through Headless without a window: steps frames, feeds in mouse, key and text
 * input, and checks the results through listeners and by reading pixels back.
 */
#include <memory>

#include <gtest/gtest.h>

#include "display_fixtures.h"
#include "platform/headless/Headless.h"

using namespace rt;

TEST(HeadlessRunner, StepsFramesInjectsInputAndReadsPixels) {
    Stage stage;
    auto button = testfx::rectBox(100, 100, 40, 40, 0x8C4A2B);
    stage.addChild(button);
    int frames = 0, clicks = 0, keysSeen = 0, wheel = 0;
    std::string typed;
    button->addEventListener(events::ENTER_FRAME, [&](Event&) {
        ++frames;
        button->x += 10; // moves each frame; the picture follows
    });
    button->addEventListener(events::CLICK, [&](Event&) { ++clicks; });
    button->addEventListener(events::MOUSE_WHEEL, [&](Event& e) { wheel = static_cast<MouseEvent&>(e).delta; });
    stage.addEventListener(events::KEY_UP, [&](Event& e) { keysSeen += static_cast<KeyboardEvent&>(e).keyCode; });
    stage.addEventListener(events::TEXT_INPUT, [&](Event& e) { typed += static_cast<TextEvent&>(e).text; });

    Headless h(stage);
    EXPECT_EQ(h.pixel(120, 120), 0xFF8C4A2Bu); // rendered on first look, before any frame
    h.step(2);
    EXPECT_EQ(frames, 2);
    // Two steps of 10 move the box from x 100 to 120, so it covers 120 to 160: 110 is background
    // again and 150 is inside.
    EXPECT_EQ(h.pixel(110, 120), 0xFF000000u); // 20 pixels further right now
    EXPECT_EQ(h.pixel(150, 120), 0xFF8C4A2Bu);
    h.click(150, 120);
    h.click(10, 10);
    EXPECT_EQ(clicks, 1);
    h.wheel(150, 120, -2);
    // Two notches arrive as a delta of -6, three per notch with the sign kept.
    EXPECT_EQ(wheel, -6);
    h.key(keys::ESCAPE);
    h.type("ok");
    // keysSeen sums key codes, so a second KEY_UP with a nonzero code, for instance from type(),
    // would break this.
    EXPECT_EQ(keysSeen, keys::ESCAPE);
    EXPECT_EQ(typed, "ok");
    EXPECT_TRUE(h.save(testfx::outPath("headless_runner.png")));
}

TEST(HeadlessRunner, RendersAtAnySizeLetterboxed) {
    Stage stage;
    stage.addChild(testfx::rectShape(0, 0, 880, 495, 0xD8B57A));
    Headless big(stage, 1920, 1200);
    EXPECT_EQ(big.frame().width(), 1920);
    // Fitting 880 by 495 to a width of 1920 gives a height of 1080, which leaves bars of 60 above
    // and below; y 5 lies in the upper one.
    EXPECT_EQ(big.pixel(960, 5), 0xFF000000u);
    EXPECT_EQ(big.pixel(960, 600), 0xFFD8B57Au);
}
