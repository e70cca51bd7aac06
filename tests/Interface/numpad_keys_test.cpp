/*
 * Drives a Calculator number pad on a headless stage with clicks and key codes, and checks its
 * value, its display, its out-of-range lamp and its callbacks. The fixture puts a visible pad on
 * the stage, finds keys by their label and clicks them at their place on the stage, so input takes
 * the route a player's would. The display is read back from the lit segments of the indicator.
 * Further tests cover closing through OK or the slider, the layout of the keys, and when the pad
 * listens to the stage's keyboard.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/Indicator.h"
#include "Interface/KitSettings.h"
#include "Interface/Switch.h"
#include "indicator_read.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

using q2::Calculator;

namespace {

// As a maximum, infinity means that there is no upper limit.
constexpr double noLimit = std::numeric_limits<double>::infinity();
// The largest value fourteen digits can show. It is far below 2^53, so a double holds it exactly.
constexpr double nines = 99999999999999;

class NumpadTest : public ::testing::Test {
protected:
    // The stage is declared before the runner, which is built on it, and so also outlives it.
    rt::Stage stage;
    rt::Headless runner{stage};
    std::shared_ptr<Calculator> pad = std::make_shared<Calculator>();

    void SetUp() override {
        // The sound switch is shared by the whole program, so it goes off for the test and
        // TearDown turns it on again for the tests that follow.
        q2::KitSettings::soundFXOn = false;
        stage.addChild(pad);
        pad->visible = true;
    }
    void TearDown() override {
        pad->remove();
        q2::KitSettings::soundFXOn = true;
    }

    // The pointer belongs to the pad and is valid only until the pad's remove empties its buttons.
    // A missing label records a failure without ending the test, so callers have to deal with
    // null.
    q2::Button* key(const std::string& label) {
        for (auto& b : pad->buttons)
            if (b->buttonText && b->buttonText->text() == label) return b.get();
        ADD_FAILURE() << "no key " << label;
        return nullptr;
    }
    // A click with the pointer in the middle of the key, as the player makes it.
    void press(const std::string& label) {
        if (q2::Button* b = key(label)) {
            // Bounds are taken in stage coordinates because the runner clicks on the stage, not
            // inside the pad.
            const rt::Rect r = b->getBounds(&stage);
            runner.click(r.x + r.width / 2, r.y + r.height / 2);
        }
    }
    void pressKeys(const std::vector<std::string>& labels) {
        for (const std::string& l : labels) press(l);
    }
    std::string display() { return testfx::shownTrimmed(*pad->indicator); }
};

TEST_F(NumpadTest, KeySequences) {
    struct Case {
        const char* what;
        double min, max, start;
        std::vector<std::string> keys;
        double value;
        bool lamp;
        const char* display;
    };
    const std::vector<std::string> fifteenNines(15, "9");
    // Each row gives the limits, the start value, the keys, and then the value, lamp and display
    // expected. Keys differ in whether the next digit appends or replaces: after a typed digit it
    // appends, while after setValue, a step or MIN it starts a new number. DEL leaves that state
    // alone, so 1 2 3 DEL 4 gives 124, but 1234 set from outside, then DEL 5, gives 5.
    const Case cases[] = {
        {"a digit replaces the start value, the next appends", 0, noLimit, 5, {"3", "7"}, 37, false, "37"},
        {"a zero value is replaced", 0, noLimit, 0, {"0", "0", "5"}, 5, false, "5"},
        {"fourteen digits and no more", 0, noLimit, 0, fifteenNines, nines, false, "99999999999999"},
        {"+1K stops at fourteen nines", 0, noLimit, 99999999999500, {"+1K"}, nines, false, "99999999999999"},
        {"-10 stops at 0", 0, noLimit, 4, {"-10"}, 0, false, "0"},
        {"-1K on 250", 0, noLimit, 250, {"-1K"}, 0, false, "0"},
        {"steps add up", 0, noLimit, 0, {"+100", "+10", "+10", "-1", "+1K"}, 1119, false, "1119"},
        {"a step keeps the decimals", 0.1, noLimit, 0.1, {"+1"}, 1.1, false, "1.1"},
        {"after a step the next digit starts anew", 0, noLimit, 0, {"4", "+10", "2"}, 2, false, "2"},
        {"DEL on one digit gives 0", 0, noLimit, 7, {"DEL"}, 0, false, "0"},
        {"DEL on 12.5 drops the point", 0, noLimit, 12.5, {"DEL"}, 12, false, "12"},
        {"DEL on 10.25 drops one decimal", 0, noLimit, 10.25, {"DEL"}, 10.2, false, "10.2"},
        {"DEL after setValue: the next digit still replaces", 0, noLimit, 1234, {"DEL", "5"}, 5, false, "5"},
        {"DEL on typed digits, then append", 0, noLimit, 0, {"1", "2", "3", "DEL", "4"}, 124, false, "124"},
        {"AC, then a new number", 0, noLimit, 0, {"3", "AC", "8"}, 8, false, "8"},
        {"MAX of a divisible stack", 1, 12.3, 1, {"MAX"}, 12.3, false, "12.3"},
        {"past the maximum lights the lamp", 1, 12.3, 1, {"1", "5"}, 15, true, "15"},
        {"no maximum: MAX loads fourteen nines", 0, noLimit, 0, {"MAX"}, nines, false, "99999999999999"},
        {"MIN of 0.1", 0.1, noLimit, 5, {"MIN"}, 0.1, false, "0.1"},
        {"a negative minimum loads 0", -5, noLimit, 5, {"MIN"}, 0, false, "0"},
        {"after MIN the next digit starts anew", 2, noLimit, 5, {"MIN", "7"}, 7, false, "7"},
        {"below the minimum lights the lamp", 2, 10, 5, {"AC"}, 0, true, "0"},
    };
    // One pad serves all the rows, so each sets everything it depends on. The limits go first
    // because setValue refreshes the pad, and that refresh should already see them.
    for (const Case& c : cases) {
        pad->min = c.min;
        pad->max = c.max;
        pad->setValue(c.start);
        pressKeys(c.keys);
        EXPECT_DOUBLE_EQ(pad->value, c.value) << c.what;
        EXPECT_EQ(pad->outOfRangeLight->visible, c.lamp) << c.what;
        EXPECT_EQ(display(), c.display) << c.what;
        EXPECT_TRUE(pad->visible) << c.what;
    }
}

// The value 15 lies above the maximum of 12.3, so OK is refused and the callback stays silent. MAX
// then loads 12.3, which OK hands over once before the pad closes. The close puts afterComa back
// from 2 to 1, clears both side texts and drops the callback, so a caller has to set these anew
// for each request.
TEST_F(NumpadTest, OkHandsOverAnAcceptableValueAndCloses) {
    std::vector<double> done;
    pad->min = 1;
    pad->max = 12.3;
    pad->afterComa = 2;
    pad->setValue(1);
    pad->info->setText("HOW MANY?");
    pad->leftSideText->setText("Weight: 4 kg");
    pad->rightSideText->setText("Price: 12 €");
    pad->onDone = [&](double v) { done.push_back(v); };

    pressKeys({"1", "5", "OK"}); // out of range: nothing happens
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(pad->visible);

    pressKeys({"MAX", "OK"});
    EXPECT_EQ(done, std::vector<double>{12.3});
    EXPECT_FALSE(pad->visible);
    EXPECT_EQ(pad->afterComa, 1);
    EXPECT_EQ(pad->leftSideText->text(), "");
    EXPECT_EQ(pad->rightSideText->text(), "");
    // what the close leaves for the next request
    EXPECT_EQ(pad->info->text(), "HOW MANY?");
    // The limits and the value survive the close, so the next request starts from them unless it
    // sets its own.
    EXPECT_DOUBLE_EQ(pad->min, 1);
    EXPECT_DOUBLE_EQ(pad->max, 12.3);
    EXPECT_DOUBLE_EQ(pad->value, 12.3);
    pad->onDone(5); // back to the no-op
    EXPECT_EQ(done.size(), 1u);
}

// The reset comes after onDone has run, so whatever onDone installs is wiped as well. A follow-up
// request can't be set up from inside the callback.
TEST_F(NumpadTest, CallbacksAnOnDoneInstallsAreResetByItsClose) {
    int further = 0;
    pad->onDone = [&](double) {
        pad->onDone = [&](double) { ++further; };
        pad->onUpdate = [&] { ++further; };
    };
    press("OK");
    EXPECT_FALSE(pad->visible);
    // The pad has to be visible again to take the clicks. If either callback had survived, the 4
    // or the OK would raise the counter.
    pad->visible = true;
    pressKeys({"4", "OK"});
    EXPECT_EQ(further, 0);
}

// In a refresh the new value is stored first, then onUpdate runs, and only then are the lamp and
// the digits renewed. That is why the callback sees 3 while the display still reads 0, and 7 while
// it reads 3. Setting max to 5 inside the callback therefore lights the lamp at once.
TEST_F(NumpadTest, OnUpdateRunsFirstAndMayMoveTheLimits) {
    std::vector<std::string> seen;
    pad->onUpdate = [&] {
        seen.push_back(std::to_string(int(pad->value)) + " over " + display());
        pad->max = pad->value > 5 ? 5 : noLimit;
    };
    pad->setValue(3);
    press("7");
    EXPECT_EQ(seen, (std::vector<std::string>{"3 over 0", "7 over 3"}));
    EXPECT_TRUE(pad->outOfRangeLight->visible); // the limit set in this very refresh
    EXPECT_EQ(display(), "7");
}

TEST_F(NumpadTest, OnUpdateRunsOnEveryChangeButOk) {
    int updates = 0;
    // An accepted OK would close the pad and reset onUpdate, which would spoil the counts below.
    pad->min = 100; // OK never accepts here
    pad->onUpdate = [&] { ++updates; };
    pad->setValue(1);
    // setValue counts once and the six keys before OK once each, which makes 7. The refused OK
    // adds nothing.
    pressKeys({"+1", "DEL", "AC", "MIN", "MAX", "5", "OK"});
    EXPECT_EQ(updates, 7);

    runner.key('A');
    runner.key(rt::keys::ENTER);
    EXPECT_EQ(updates, 7);
    pad->setValue(0);
    for (int i = 0; i < 15; ++i) runner.key('9'); // the fifteenth is ignored, yet refreshes
    // The 8 is the 7 from before plus the setValue(0). All fifteen nines refresh, and BACKSPACE
    // adds one more, for 24 in all.
    EXPECT_EQ(updates, 8 + 15);
    EXPECT_DOUBLE_EQ(pad->value, nines);
    runner.key(rt::keys::BACKSPACE);
    EXPECT_EQ(updates, 8 + 16);
}

TEST_F(NumpadTest, KeyboardTypesDigitsAndDeletes) {
    struct Case {
        int code;
        double value;
    };
    // Each digit is tried from the top row, from the numeric keypad, and as the navigation key
    // that the keypad sends with Num Lock off, which makes 30 cases.
    std::vector<Case> cases;
    for (int d = 0; d <= 9; ++d) {
        cases.push_back({'0' + d, double(d)});
        cases.push_back({rt::keys::NUMPAD_0 + d, double(d)});
    }
    const Case numLockOff[] = {
        {rt::keys::INSERT, 0}, {rt::keys::END, 1},     {rt::keys::DOWN, 2},  {rt::keys::PAGE_DOWN, 3},
        {rt::keys::LEFT, 4},   {rt::keys::CLEAR, 5},   {rt::keys::RIGHT, 6}, {rt::keys::HOME, 7},
        {rt::keys::UP, 8},     {rt::keys::PAGE_UP, 9},
    };
    cases.insert(cases.end(), std::begin(numLockOff), std::end(numLockOff));
    for (const Case& c : cases) {
        // Starting from 42 shows that the digit replaces the value set from outside. Appending
        // would give 427 for a 7.
        pad->setValue(42);
        runner.key(c.code);
        EXPECT_DOUBLE_EQ(pad->value, c.value) << "key code " << c.code;
    }

    pad->setValue(0);
    // One digit from each of the three sources, which append to one another like any typed digits:
    // 1, 2, 3 make 123.
    for (int code : std::vector<int>{'1', rt::keys::NUMPAD_0 + 2, rt::keys::PAGE_DOWN}) runner.key(code);
    EXPECT_DOUBLE_EQ(pad->value, 123);
    runner.key(rt::keys::BACKSPACE);
    EXPECT_DOUBLE_EQ(pad->value, 12);

    // no key stands for OK, AC, the steps or the point
    for (int code : std::vector<int>{int(rt::keys::ENTER), int(rt::keys::DELETE_KEY), int(rt::keys::ESCAPE),
                                     int(rt::keys::NUMPAD_ADD), int(rt::keys::NUMPAD_SUBTRACT),
                                     int(rt::keys::NUMPAD_DECIMAL), 'K'})
        runner.key(code);
    EXPECT_DOUBLE_EQ(pad->value, 12);
    EXPECT_TRUE(pad->visible);
}

// Hiding the pad is enough to make it ignore keys, even though it stays on the stage. Neither the
// value nor the callback reacts.
TEST_F(NumpadTest, KeysAreIgnoredWhileHidden) {
    int updates = 0;
    pad->setValue(5);
    pad->onUpdate = [&] { ++updates; };
    pad->visible = false;
    for (int code : std::vector<int>{'7', rt::keys::NUMPAD_0 + 3, int(rt::keys::HOME), int(rt::keys::BACKSPACE)})
        runner.key(code);
    EXPECT_DOUBLE_EQ(pad->value, 5);
    EXPECT_EQ(updates, 0);

    // several screens each own a pad; only the visible one takes the keys
    auto other = std::make_shared<Calculator>();
    stage.addChild(other);
    other->setValue(0);
    runner.key('8');
    EXPECT_DOUBLE_EQ(other->value, 8);
    EXPECT_DOUBLE_EQ(pad->value, 5);
    // TearDown only takes down the fixture's own pad, so this one has to be removed here.
    other->remove();
}

TEST_F(NumpadTest, ListensToTheStageOnlyWhileOnIt) {
    auto screen = std::make_shared<rt::Container>();
    auto field = std::make_shared<q2::EngineText>("name");
    stage.addChild(field);
    // Gives the keyboard focus to another object first, so that the check below can see the pad
    // take it away.
    stage.setFocus(field.get());

    auto other = std::make_shared<Calculator>();
    other->setValue(0);
    screen->addChild(other);
    runner.key('4');
    EXPECT_DOUBLE_EQ(other->value, 0); // not on the stage yet

    // The pad is a child of the screen, so it must notice being put on the stage through its
    // parent, not just by being added directly.
    stage.addChild(screen);
    EXPECT_EQ(stage.focus(), nullptr); // the pad takes the keyboard to the stage
    runner.key('4');
    EXPECT_DOUBLE_EQ(other->value, 4);

    stage.removeChild(screen);
    runner.key('2');
    EXPECT_DOUBLE_EQ(other->value, 4);
    stage.addChild(screen); // back on: listening again, once
    int updates = 0;
    other->onUpdate = [&] { ++updates; };
    runner.key('2');
    // The earlier 4 is still there, so the 2 appends to make 42. A listener registered twice would
    // give 422 and two updates.
    EXPECT_DOUBLE_EQ(other->value, 42);
    EXPECT_EQ(updates, 1);

    // dropped without remove: the stage's key listener must not reach it any more
    stage.removeChild(screen);
    // Both pointers keep the pad alive, the screen as its parent and other directly, so both must
    // go before it is destroyed.
    screen.reset();
    other.reset();
    // No expectation follows: the check is that this key press runs through without touching the
    // destroyed pad.
    runner.key('1');
}

// Pressing slides the switch to OFF but leaves the pad open, and letting go closes it. Unlike OK,
// the slider is a way to cancel, so onDone must not run.
TEST_F(NumpadTest, SliderClosesOnReleaseWithoutOnDone) {
    int done = 0;
    pad->onDone = [&](double) { ++done; };
    const rt::Rect r = pad->onOffSwitch->getBounds(&stage);
    const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;

    runner.press(cx, cy);
    EXPECT_FALSE(pad->onOffSwitch->position); // slid to OFF while held
    EXPECT_TRUE(pad->visible);
    runner.release(cx, cy);
    EXPECT_FALSE(pad->visible);
    EXPECT_TRUE(pad->onOffSwitch->position); // at ON for the next request
    EXPECT_EQ(done, 0);

    // sliding off the held slider closes too
    pad->visible = true;
    // The first close reset onDone to the no-op. Without setting it again, the final count of 0
    // would prove nothing about this second close.
    pad->onDone = [&](double) { ++done; };
    runner.press(cx, cy);
    runner.move(cx, cy + 100);
    EXPECT_FALSE(pad->visible);
    EXPECT_TRUE(pad->onOffSwitch->position);
    runner.release(cx, cy + 100);
    EXPECT_EQ(done, 0);
}

TEST_F(NumpadTest, FaceReadsRowByRow) {
    std::vector<q2::Button*> keys;
    for (auto& b : pad->buttons) keys.push_back(b.get());
    ASSERT_EQ(keys.size(), 23u);
    // Sorting by y and then x gives the order in which a reader sees the keys, whatever order the
    // pad created them in. Keys of one row must have exactly the same y, or the face string below
    // would break the row.
    std::stable_sort(keys.begin(), keys.end(),
                     [](auto* a, auto* b) { return a->y < b->y || (a->y == b->y && a->x < b->x); });
    std::string face;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) face += keys[i]->y != keys[i - 1]->y ? " / " : " ";
        face += keys[i]->buttonText->text();
    }
    EXPECT_EQ(face, "-1 1 2 3 +1 / -10 4 5 6 +10 / -100 7 8 9 +100 / -1K DEL 0 AC +1K / MIN OK MAX");

    struct Place {
        const char* label;
        double x, y;
        unsigned colour;
    };
    // Samples the corners of the layout and both label colours. The digits are dark, while the
    // steps, MIN, OK and MAX are light.
    const Place places[] = {
        {"-1", 315, 213, 0xF0ECE8},  {"1", 369, 213, 0x282420},  {"0", 423, 345, 0x282420},
        {"MIN", 315, 389, 0xF0ECE8}, {"OK", 369, 389, 0xF0ECE8}, {"MAX", 531, 389, 0xF0ECE8},
    };
    for (const Place& p : places) {
        q2::Button* b = key(p.label);
        ASSERT_NE(b, nullptr);
        EXPECT_DOUBLE_EQ(b->x, p.x) << p.label;
        EXPECT_DOUBLE_EQ(b->y, p.y) << p.label;
        EXPECT_EQ(b->buttonText->textColor(), p.colour) << p.label;
    }
    // OK starts at x 369 and MAX at 531, so the wide key covers the columns at 369, 423 and 477,
    // which are 54 apart.
    EXPECT_GT(key("OK")->width(), 3 * 36); // the wide key over three columns
}

// After remove the pad is an empty shell that ignores keys, even when it is taken off the stage
// and put back. TearDown calls remove a second time here, so it has to tolerate a repeated call.
TEST_F(NumpadTest, RemoveTearsDownAndStopsListening) {
    int updates = 0;
    pad->onUpdate = [&] { ++updates; };
    pad->remove();
    EXPECT_EQ(pad->numChildren(), 0);
    EXPECT_TRUE(pad->buttons.empty());
    EXPECT_EQ(pad->indicator, nullptr);
    EXPECT_EQ(pad->onOffSwitch, nullptr);
    runner.key('5');
    EXPECT_EQ(updates, 0);
    EXPECT_DOUBLE_EQ(pad->value, 0);
    stage.removeChild(pad);
    stage.addChild(pad); // no longer listens to being put on the stage
    runner.key('5');
    EXPECT_DOUBLE_EQ(pad->value, 0);
}

} // namespace
