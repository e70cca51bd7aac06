/*
 * Drives Button and Switch with simulated pointer events on a headless stage and checks which
 * callbacks run, in what order, and which picture shows afterwards. In both fixtures the callbacks
 * append one character to a log string, so one comparison covers order, count and absence at once.
 * The fixtures take the stage, the pointer driver h and the clock value now from WidgetStage, and
 * the switch tests set now by hand to place presses in time. A widget must be on the stage before
 * the pointer events are sent, and the log has to be emptied between sequences that are compared
 * separately.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/RepeatedGraphics.h"
#include "Interface/Switch.h"
#include "platform/display/Bitmap.h"
#include "platform/media/Library.h"
#include "widgets_fixture.h"

using namespace q2;

namespace {

// A style-2 button at (100, 100); it is 206 x 26.
constexpr double onX = 150, onY = 110, offX = 500, offY = 300;

class ButtonTest : public widgetsfx::WidgetStage {
protected:
    std::string log;
    // The callbacks capture this and write to the fixture's log. The stage shares ownership with
    // the returned pointer, so a test that wants the button gone has to take it off the stage too.
    ButtonPtr make(bool fireOnPress, ButtonLabel label = "Trade") {
        auto b = std::make_shared<Button>(
            2, [this](Button&) { log += 'C'; }, label, nullptr, nullptr, fireOnPress);
        b->downFunction = [this] { log += 'D'; };
        b->outFunction = [this] { log += 'O'; };
        b->x = 100;
        b->y = 100;
        stage.addChild(b);
        return b;
    }
    // Steps: P press, R release, M move; '+' over the button, '-' elsewhere.
    void run(const std::string& steps) {
        // Each step takes three characters, the action, the place and a space, and testing i + 1
        // lets the last step go without its space: "M+ P+ R+" has 8 characters and is read at 0, 3
        // and 6.
        for (std::size_t i = 0; i + 1 < steps.size(); i += 3) {
            bool over = steps[i + 1] == '+';
            double x = over ? onX : offX, y = over ? onY : offY;
            switch (steps[i]) {
            case 'P': h.press(x, y); break;
            case 'R': h.release(x, y); break;
            case 'M': h.move(x, y); break;
            }
        }
    }
};

TEST_F(ButtonTest, ClickSequences) {
    struct Case {
        const char* what;
        bool fireOnPress;
        const char* steps;
        const char* log; // D down, C click, O out, in the order they ran
    };
    // Without fireOnPress a C needs the press and the release on the button with no leaving in
    // between, so coming back before the release gives DOO and no click. With fireOnPress the C
    // already comes with the press, and leaving afterwards cannot take it back. The O also ends a
    // completed click, which is why the plain case reads DCO.
    const std::vector<Case> cases = {
        {"press and release over it", false, "M+ P+ R+", "DCO"},
        {"press, leave, release elsewhere", false, "M+ P+ M- R-", "DO"},
        {"press, leave, come back, release", false, "M+ P+ M- M+ R+", "DOO"},
        {"press elsewhere, release over it", false, "M- P- M+ R+", "O"},
        {"fire on press, then leave", true, "M+ P+ M- R-", "DCO"},
        {"fire on press, release over it", true, "M+ P+ R+", "DCO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        auto b = make(c.fireOnPress);
        run(c.steps);
        EXPECT_EQ(log, c.log);
        EXPECT_TRUE(b->releasedImage->visible);
        EXPECT_FALSE(b->pressedImage->visible);
        // Moves the pointer away before the button goes, so the next case's button does not appear
        // under it. Whatever this move logs is dropped by log.clear().
        h.move(offX, offY);
        stage.removeChild(b);
    }
}

TEST_F(ButtonTest, PicturesFollowThePointerWhileHeld) {
    auto b = make(false);
    h.move(onX, onY);
    h.press(onX, onY);
    EXPECT_TRUE(b->pressedImage->visible);
    h.move(offX, offY);
    EXPECT_FALSE(b->pressedImage->visible) << "leaving shows the released picture at once";
    h.move(onX, onY);
    EXPECT_FALSE(b->pressedImage->visible) << "coming back while held does not press it again";
}

TEST_F(ButtonTest, LabelsTakeNoPointerEventsAndCallbacksGetTheButton) {
    Button* got = nullptr;
    auto arrow = std::make_shared<RepeatedGraphics>(2, 0x443311);
    auto b = std::make_shared<Button>(
        7, [&](Button& self) { got = &self; }, arrow);
    b->x = 40;
    b->y = 40;
    stage.addChild(b);
    // The arrow sits at the centre of the 15 x 15 box, right under the pointer.
    EXPECT_DOUBLE_EQ(arrow->x, 7.5);
    EXPECT_DOUBLE_EQ(arrow->y, 7.5);
    h.click(47.5, 47.5);
    EXPECT_EQ(got, b.get());
    // A graphic label leaves buttonText null, so code that reads it has to know that a text label
    // was given.
    EXPECT_EQ(b->buttonText, nullptr);

    auto text = make(false, "Sell");
    ASSERT_NE(text->buttonText, nullptr);
    h.click(100 + 3 + 100, 100 + 3 + 10); // the middle of the text's box
    // The first button's callback sets got and leaves log alone, so this DCO comes from the text
    // button.
    EXPECT_EQ(log, "DCO");
}

TEST_F(ButtonTest, CallbacksWithOrWithoutTheControl) {
    int plain = 0;
    auto b = make(false);
    // The constructor was given a callback taking Button&; the same slot also accepts one without
    // parameters.
    b->clickFunction = [&] { ++plain; };
    b->downFunction = std::function<void()>(); // empty: no callback, no throw
    b->outFunction = std::function<void(Button&)>();
    // A wrapped empty std::function has to count as no callback. If the slot looked filled, the
    // press below would call the empty function and throw std::bad_function_call.
    EXPECT_FALSE(b->downFunction);
    h.click(onX, onY);
    EXPECT_EQ(plain, 1);
}

TEST_F(ButtonTest, StylePictures) {
    struct Case {
        int style;
        const char* released;
        const char* pressed;
        double widthScale;
    };
    // Styles 9 and 10 share one pair of pictures and differ in the horizontal scale, 0.86 against
    // 0.71.
    const std::vector<Case> cases = {
        {2, "InterfaceButton2Up.png", "InterfaceButton2Down.png", 1},
        {7, "Button15x15Up.png", "Button15x15Down.png", 1},
        {8, "InterfaceSwitch2Down.png", "InterfaceSwitch2Up.png", 1}, // the other way round
        {9, "InterfaceButton6Up.png", "InterfaceButton6Down.png", 0.86},
        {10, "InterfaceButton6Up.png", "InterfaceButton6Down.png", 0.71},
    };
    auto& lib = rt::Library::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        Button b(c.style, {}, "X");
        auto released = std::dynamic_pointer_cast<rt::Bitmap>(b.releasedImage);
        auto pressed = std::dynamic_pointer_cast<rt::Bitmap>(b.pressedImage);
        ASSERT_TRUE(released && pressed);
        // Compares pointers, so the button has to show the library's shared picture and not a copy
        // of it.
        EXPECT_EQ(released->bitmapData, lib.picture(c.released));
        EXPECT_EQ(pressed->bitmapData, lib.picture(c.pressed));
        EXPECT_DOUBLE_EQ(released->scaleX, c.widthScale);
        EXPECT_DOUBLE_EQ(b.buttonText->width(), Button::labelBox(c.style)->width) << "label boxes are not scaled";
    }
}

// A text label's glyphs sit in the middle of the style's label box, whatever room the
// font's line leaves above and below them, and labels of one style share their baseline.
TEST_F(ButtonTest, TextLabelsAreCentredInTheirBoxByTheirGlyphs) {
    stage.backgroundColor = 0x808080;
    for (int style = 2; style <= 10; ++style) {
        SCOPED_TRACE(style);
        const Button::LabelBox& box = *Button::labelBox(style);
        auto labelled = std::make_shared<Button>(style, nullptr, "X");
        auto bare = std::make_shared<Button>(style);
        for (auto& b : {labelled, bare}) {
            b->x = 100;
            b->y = 100;
        }
        // Both buttons have the same style and place, so the pixels that differ between the two
        // renders are the label's glyphs. Each button is taken off before the other goes on.
        stage.addChild(bare);
        const auto without = stage.render();
        stage.removeChild(bare);
        stage.addChild(labelled);
        const auto with = stage.render();
        stage.removeChild(labelled);
        int top = -1, bottom = -1;
        for (int y = 90; y < 140; ++y)
            for (int x = 95; x < 330; ++x)
                if (with->getPixel32(x, y) != without->getPixel32(x, y)) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        // top stays -1 when the label draws nothing, and the assertion stops the test before a
        // centre is worked out from it.
        ASSERT_GE(top, 0);
        // The + 1 takes the lower edge of the bottom row: glyph rows 108 to 117 give (108 + 117 +
        // 1) / 2 = 113, which is 13 below the button's top at 100.
        EXPECT_NEAR((top + bottom + 1) / 2.0 - 100, box.y + box.height / 2, 0.75);

        // The tail of a Q can reach lower than the letters of GO. Centring each label by its own
        // glyphs could then shift one against the other, so equal y values show that the offset
        // belongs to the style.
        Button quit(style, nullptr, "QUIT"), go(style, nullptr, "GO");
        EXPECT_DOUBLE_EQ(quit.buttonText->y, go.buttonText->y);
    }
}

TEST_F(ButtonTest, RemoveInsideItsOwnClick) {
    ButtonPtr b;
    // b is declared first and captured by reference so that the handler can reset it. When the
    // handler returns, the stage and the test have both let go of the button while its click is
    // still under way; no O follows the C.
    b = make(false);
    b->clickFunction = [&](Button& self) {
        log += 'C';
        self.remove();
        stage.removeChild(b);
        b.reset();
    };
    h.click(onX, onY);
    EXPECT_EQ(log, "DC");
    EXPECT_EQ(stage.numChildren(), 0);
}

class SwitchTest : public widgetsfx::WidgetStage {
protected:
    std::string log;
    SwitchPtr make(int type, bool on, bool buttonMode, bool withDoubleClick) {
        // Stays empty unless asked for, since quick presses act differently on a switch that has a
        // double-click callback.
        Switch::Function dbl;
        if (withDoubleClick) dbl = [this](Switch&) { log += 'D'; };
        auto s = std::make_shared<Switch>(
            type, on, [this] { log += '1'; }, [this] { log += '0'; }, nullptr, nullptr, 20, 20, buttonMode, dbl);
        s->x = 100;
        s->y = 100;
        stage.addChild(s);
        return s;
    }
};

TEST_F(SwitchTest, DoubleClickCountsFromTheLastStateChange) {
    auto s = make(1, false, false, true);
    struct Press {
        double at; // ms
        const char* log; // the whole log after this press
        bool position;
    };
    // The window is measured from the last flip and not from the last press. The press at 200
    // comes 80 ms after the one before it but 200 ms after the flip at 0, so it flips again. From
    // there 349 is 149 ms on and counts as a double click, while 350 is 150 ms on and flips.
    const std::vector<Press> presses = {
        {0, "1", true},        {100, "1D", true}, // within 150 ms: only the double click
        {120, "1DD", true}, // still within 150 ms of the first press, the last change
        {200, "1DD0", false}, // 200 ms after the change: a plain press
        {349, "1DD0D", false}, {350, "1DD0D1", true}, // exactly 150 ms is no longer a double click
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.at);
        now = 5000 + p.at;
        h.click(105, 105);
        EXPECT_EQ(log, p.log);
        EXPECT_EQ(s->position, p.position);
        EXPECT_EQ(s->onImage->visible, p.position);
        EXPECT_EQ(s->offImage->visible, !p.position);
    }
}

TEST_F(SwitchTest, QuickPressesFlipWithoutADoubleClickCallback) {
    // Starts on, so three presses 10 ms apart give off, on, off.
    auto s = make(1, true, false, false);
    for (int i = 0; i < 3; ++i) {
        now += 10;
        h.click(105, 105);
    }
    EXPECT_EQ(log, "010");
    EXPECT_FALSE(s->position);
}

TEST_F(SwitchTest, ButtonModeFiresOnReleaseAndOnRollOut) {
    auto s = make(4, true, true, false);
    h.move(110, 105);
    h.press(110, 105);
    EXPECT_FALSE(s->position) << "held looks off";
    // For type 4, x = 0 is the off place of the sliding picture and x = 20 the on place.
    EXPECT_DOUBLE_EQ(s->onImage->x, 0);
    EXPECT_EQ(log, "") << "pressing runs no callback";
    h.release(110, 105);
    EXPECT_TRUE(s->position);
    EXPECT_EQ(log, "1");

    log.clear();
    h.press(110, 105);
    h.move(400, 400); // slides off while held
    h.release(400, 400);
    EXPECT_TRUE(s->position);
    EXPECT_EQ(log, "1") << "the roll-out fires it once, the release elsewhere adds nothing";
}

TEST_F(SwitchTest, SetStateShowsWithoutCallbacks) {
    // Type 4 shows its state by moving onImage and keeps both pictures visible, while type 5 below
    // shows one picture and hides the other.
    auto slider = make(4, true, false, true);
    double before = slider->lastClickTime;
    slider->setState(false);
    EXPECT_FALSE(slider->position);
    EXPECT_DOUBLE_EQ(slider->onImage->x, 0);
    EXPECT_TRUE(slider->onImage->visible);
    EXPECT_TRUE(slider->offImage->visible);
    slider->setState(true);
    EXPECT_DOUBLE_EQ(slider->onImage->x, 20);

    auto box = make(5, true, false, false);
    box->setState(false);
    EXPECT_FALSE(box->onImage->visible);
    EXPECT_TRUE(box->offImage->visible);
    EXPECT_EQ(log, "");
    // NaN is not equal to itself, so EXPECT_EQ cannot compare the two times. Both being NaN shows
    // that setState() leaves lastClickTime alone.
    EXPECT_TRUE(std::isnan(before) && std::isnan(slider->lastClickTime));
}

} // namespace
