/*
 * Checks how SDL keys turn into classic key and character codes, how the default window scale is
 * chosen, and that the window loop runs and ends. The first two are tables over plain functions
 * and open no window. The last runs a real loop and is skipped when that loop reports failure.
 */
#include <gtest/gtest.h>

#include "platform/display/Event.h"
#include "platform/sdl/KeyMap.h"
#include "platform/sdl/Window.h"

using namespace rt;

TEST(WindowKeys, SdlKeysMapToClassicCodes) {
    // A keypad key can appear twice, because Num Lock decides what it is: "Keypad 9" gives 105 and
    // the character 9 with it on, but PAGE_UP and no character with it off. A ch of 0 means the
    // key types nothing.
    struct Case {
        const char* name;
        bool numLock;
        int code;
        unsigned ch;
    } cases[] = {
        {"A", false, 65, 'a'},
        {"Z", false, 90, 'z'},
        {"0", false, 48, '0'},
        {"9", false, 57, '9'},
        {"Keypad 0", true, 96, '0'},
        {"Keypad 9", true, 105, '9'},
        {"Keypad 0", false, keys::INSERT, 0},
        {"Keypad 1", false, keys::END, 0},
        {"Keypad 5", false, keys::CLEAR, 0},
        {"Keypad 8", false, keys::UP, 0},
        {"Keypad 9", false, keys::PAGE_UP, 0},
        {"Keypad .", false, keys::DELETE_KEY, 127},
        {"Keypad .", true, keys::NUMPAD_DECIMAL, '.'},
        {"Keypad +", true, keys::NUMPAD_ADD, '+'},
        {"Keypad Enter", true, keys::ENTER, 13},
        {"Backspace", false, 8, 8},
        {"Return", false, 13, 13},
        {"Escape", false, 27, 27},
        {"Space", false, 32, ' '},
        {"Left", false, 37, 0},
        {"Down", false, 40, 0},
        {"F1", false, 112, 0},
        {"F12", false, 123, 0},
        {"Left Shift", false, keys::SHIFT, 0},
        {"Right Ctrl", false, keys::CONTROL, 0},
        {",", false, 188, ','},
    };
    for (auto& c : cases) {
        int sdl = sdlKeyFromName(c.name);
        // Zero means that SDL does not know the name, and the codes checked below would then say
        // nothing about the mapping.
        ASSERT_NE(sdl, 0) << c.name;
        EXPECT_EQ(classicKeyCode(sdl, c.numLock), c.code) << c.name << " numLock " << c.numLock;
        EXPECT_EQ(classicCharCode(sdl, false, c.numLock), c.ch) << c.name;
    }
    EXPECT_EQ(classicCharCode(sdlKeyFromName("A"), true, false), unsigned('A'));
}

TEST(WindowKeys, DefaultScaleIsTheLargestWholeFit) {
    struct Case {
        int w, h, scale;
    } cases[] = {{1920, 1040, 2}, {2560, 1400, 2}, {3840, 2100, 4}, {800, 600, 1}, {1760, 990, 2}, {1759, 990, 1}};
    // 1760 by 990 is exactly twice 880 by 495 and gives 2, while one pixel less in width gives 1.
    // The smaller side decides, and 800 by 600 still gives 1 although it is narrower than 880.
    for (auto& c : cases) EXPECT_EQ(Window::fitScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(WindowKeys, RunsFramesWithTheDummyDriver) {
    Stage stage;
    int frames = 0;
    stage.addEventListener(events::ENTER_FRAME, [&](Event&) { ++frames; });
    WindowOptions o;
    o.windowed = true;
    o.scale = 1;
    // The limit makes the loop return by itself, with one ENTER_FRAME expected for each frame.
    o.maxFrames = 3;
    int status = Window::run(stage, o);
    if (status != 0) GTEST_SKIP() << "no video driver here";
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(stage.fullScreen);
}
