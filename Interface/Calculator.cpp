/*
 * Builds a number pad and turns its buttons and the keyboard into edits of one number, `value`.
 * Both inputs share the same editing methods, which finish in setIndicator() to run onUpdate and
 * refresh the display and the error light. While typing, `value` may lie outside min and max; only
 * OK tests the range, then calls onDone and closes the pad. The keyboard listener sits on the
 * stage, so it is attached when the pad joins a stage and dropped when it leaves or is destroyed.
 * close() clears the callbacks, so they must be set again for each request.
 */
#include "Interface/Calculator.h"

#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/Indicator.h"
#include "Interface/Switch.h"
#include "platform/display/Event.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

#include <string>

namespace q2 {

namespace {

enum class KeyKind { Step, Digit, Del, Clear, Min, Ok, Max };

// One entry gives both the look and the effect of a key, so buttonPressed() can work from the
// table index without comparing labels.
struct KeySpec {
    const char* label;
    int style;
    KeyKind kind;
    double amount; // the step, or the digit
};

// In the order of `buttons`; key k sits in column k % 5 and row k / 5, but MAX in column 4.
const KeySpec keyTable[] = {
    {"-1", 4, KeyKind::Step, -1},     {"1", 3, KeyKind::Digit, 1},      {"2", 3, KeyKind::Digit, 2},
    {"3", 3, KeyKind::Digit, 3},      {"+1", 4, KeyKind::Step, 1},      {"-10", 4, KeyKind::Step, -10},
    {"4", 3, KeyKind::Digit, 4},      {"5", 3, KeyKind::Digit, 5},      {"6", 3, KeyKind::Digit, 6},
    {"+10", 4, KeyKind::Step, 10},    {"-100", 4, KeyKind::Step, -100}, {"7", 3, KeyKind::Digit, 7},
    {"8", 3, KeyKind::Digit, 8},      {"9", 3, KeyKind::Digit, 9},      {"+100", 4, KeyKind::Step, 100},
    {"-1K", 4, KeyKind::Step, -1000}, {"DEL", 4, KeyKind::Del, 0},      {"0", 3, KeyKind::Digit, 0},
    {"AC", 4, KeyKind::Clear, 0},     {"+1K", 4, KeyKind::Step, 1000},  {"MIN", 4, KeyKind::Min, 0},
    {"OK", 5, KeyKind::Ok, 0},        {"MAX", 4, KeyKind::Max, 0},
};
constexpr int keyCount = int(sizeof keyTable / sizeof keyTable[0]);

// The digit a key code types: the main row, the keypad, and the keypad with Num Lock off
// (its navigation keys). -1 for every other key.
int digitOfKey(int code) {
    // The main row's key codes equal the ASCII digits, so '7' - '0' gives 7.
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= rt::keys::NUMPAD_0 && code <= rt::keys::NUMPAD_0 + 9) return code - rt::keys::NUMPAD_0;
    switch (code) {
    case rt::keys::INSERT: return 0;
    case rt::keys::END: return 1;
    case rt::keys::DOWN: return 2;
    case rt::keys::PAGE_DOWN: return 3;
    case rt::keys::LEFT: return 4;
    case rt::keys::CLEAR: return 5;
    case rt::keys::RIGHT: return 6;
    case rt::keys::HOME: return 7;
    case rt::keys::UP: return 8;
    case rt::keys::PAGE_UP: return 9;
    default: return -1;
    }
}

rt::ShapePtr filledRect(double x, double y, double w, double h, double alpha) {
    auto shape = std::make_shared<rt::Shape>();
    shape->graphics.beginFill(0x000000, alpha);
    shape->graphics.drawRect(x, y, w, h);
    shape->graphics.endFill();
    return shape;
}

std::shared_ptr<ImportedBitmap> picture(const char* name, double x, double y) {
    auto bitmap = std::make_shared<ImportedBitmap>(name);
    bitmap->x = x;
    bitmap->y = y;
    return bitmap;
}

} // namespace

Calculator::Calculator(int afterComa) : afterComa(afterComa) {
    onDone = [](double) { defaultFunction(); };
    onUpdate = defaultFunction;
    buildLayout();
    // The stage is not known until the pad is added to one, so the key listener waits for this
    // event.
    addedListener_ = addEventListener(rt::events::ADDED_TO_STAGE, [this](rt::Event&) { createStageEvents(); });
    removedListener_ = addEventListener(rt::events::REMOVED_FROM_STAGE, [this](rt::Event&) { stopStageEvents(); });
}

Calculator::~Calculator() { stopStageEvents(); }

void Calculator::buildLayout() {
    // the veil also catches every pointer event meant for the screen below
    addChild(filledRect(0, 0, rt::stageWidth, rt::stageHeight, 0.75));
    auto shadow = addChild(filledRect(285, 43, 333, 440, 0.8));
    shadow->filters = {std::make_shared<rt::BlurFilter>(8, 8, 4)};
    addChild(picture("CalculatorBase.png", 265, 23));

    leftSideText = std::make_shared<EngineText>("", 0xB9D8ED, 14, "center", 10, 30, 245, 455, true, true);
    rightSideText = std::make_shared<EngineText>("", 0xB9D8ED, 14, "center", 625, 30, 245, 455, true, true);
    addChild(leftSideText);
    addChild(rightSideText);

    indicator = std::make_shared<Indicator>(maxDigits, false, 0xFFE0D8, std::nullopt, 8, 15, 18.8);
    indicator->x = 314;
    indicator->y = 78;
    indicator->setValue(0);
    indicator->filters = {std::make_shared<rt::GlowFilter>(0xFF2020, 1, 15, 20, 8, 3)};
    addChild(indicator);
    addChild(picture("CalculatorGlass.png", 265, 23));

    for (int k = 0; k < keyCount; ++k) {
        const KeySpec& spec = keyTable[k];
        auto key = std::make_shared<Button>(
            spec.style, [this](Button& b) { buttonPressed(b); }, spec.label);
        // MAX is entry 22, which would land in column 22 % 5 = 2. Column 4 puts it at x = 315 + 54
        // * 4 = 531 instead, leaving room for the wide OK key that starts in column 1.
        const int column = spec.kind == KeyKind::Max ? 4 : k % 5;
        key->x = 315 + 54 * column;
        key->y = 213 + 44 * (k / 5);
        addChild(key);
        // The position in `buttons` must equal the index in keyTable, because buttonPressed() uses
        // one to find the other.
        buttons.push_back(key);
    }

    info = std::make_shared<EngineText>("", 0xFFFFFF, 12, "center", 290, 150, 300, 20);
    info->alpha = 0.5;
    addChild(info);

    // pressing slides it to OFF; letting go (or sliding off it) brings it back and closes
    onOffSwitch = std::make_shared<Switch>(
        4, true, [this] { close(); }, [this] { close(); }, nullptr, nullptr, 0, 0, true);
    onOffSwitch->x = 495;
    onOffSwitch->y = 183;
    addChild(onOffSwitch);
    addLabel("ON", 547, 180, 30);
    addLabel("OFF", 463, 180, 30);

    addChild(picture("BulbBase.png", 315, 183));
    addChild(picture("BulbLightRedOff.png", 312, 180));
    // The unlit bulb stays in place throughout; setIndicator() only shows or hides this lit
    // picture over it.
    outOfRangeLight = picture("BulbLightRedOn.png", 311, 179);
    outOfRangeLight->visible = false;
    addChild(outOfRangeLight);
    addLabel("ERROR", 332, 180, 130);
}

void Calculator::addLabel(const char* text, double x, double y, double width) {
    auto label = std::make_shared<EngineText>(text, 0xFFFFFF, 13, "left", x, y, width, 20);
    label->alpha = 0.5;
    addChild(label);
}

void Calculator::createStageEvents() {
    rt::Stage* stage = this->stage();
    // A repeated event for the same stage stops here, so a key press is not handled twice.
    if (!stage || stage == keyStage_) return;
    stopStageEvents();
    keyStage_ = stage;
    // the listener lives on the stage: it must not keep the pad, nor outlive it unnoticed
    std::weak_ptr<DisplayObject> self = weak_from_this();
    // The raw `this` is used only once the weak pointer has been locked, and `keep` holds the pad
    // alive while the key is handled. The pad must therefore be owned by a shared_ptr, or the lock
    // fails and keys are ignored.
    keyListener_ = stage->addEventListener(rt::events::KEY_DOWN, [this, self](rt::Event& e) {
        auto* key = dynamic_cast<rt::KeyboardEvent*>(&e);
        if (auto keep = self.lock(); keep && key) keyPressed(*key);
    });
    stage->setFocus(nullptr);
}

void Calculator::stopStageEvents() {
    // a stage that went away took its listeners with it, and it cut us off first
    if (keyStage_ && stage() == keyStage_) keyStage_->removeEventListener(keyListener_);
    // Cleared in either case, so that calling this again does nothing.
    keyStage_ = nullptr;
    keyListener_ = 0;
}

// The value is taken as it is, without clamping. After setValue(250) the digit 7 gives 7, not
// 2507.
void Calculator::setValue(double v) {
    value = v;
    setIndicator();
    replaceValue = true;
}

void Calculator::close() {
    visible = false;
    onDone = [](double) { defaultFunction(); };
    onUpdate = defaultFunction;
    // The panels are null once remove() has run, which an onDone callback may do before OK reaches
    // close().
    if (leftSideText) leftSideText->setText("");
    if (rightSideText) rightSideText->setText("");
    // This is the default of the constructor's argument, not the value that was passed, so a
    // request needing another must set it again.
    afterComa = 1;
}

// Steps are held between 0 and maxValue, not between min and max: 5 with a step of -10 gives 0. A
// digit typed after a step starts a new number.
void Calculator::increaseVal(double step) {
    value += step;
    if (value > maxValue) value = maxValue;
    if (value < 0) value = 0;
    replaceValue = true;
    setIndicator();
}

void Calculator::pressDigit(int digit) {
    // Replacing a zero instead of appending to it avoids leading zeros.
    if (value == 0 || replaceValue) {
        value = digit;
    } else {
        std::string text = rt::numberToString(value);
        // Digits are appended as text: 12 and then 5 reads back as 125. Once the text has
        // maxDigits characters, further digits are ignored.
        if (text.size() < std::size_t(maxDigits)) value = rt::stringToNumber(text + char('0' + digit));
    }
    replaceValue = false;
    setIndicator();
}

void Calculator::del() {
    // Above 9 the last character goes, so 125 becomes 12. Anything up to 9 becomes 0, since
    // dropping the only character would leave no text to convert.
    if (value > 9) {
        std::string text = rt::numberToString(value);
        text.pop_back(); // "12." reads back as 12
        value = rt::stringToNumber(text);
    } else {
        value = 0;
    }
    setIndicator();
}

// onUpdate runs first, so changes it makes to value, min or max show in this same refresh. It may
// also call remove(), hence the test of the indicator after it.
void Calculator::setIndicator() {
    // a copy runs, so the callback may replace itself
    if (auto update = onUpdate) update();
    if (!indicator) return; // torn down
    // Uses the same inclusive bounds as OK: a value equal to min or max leaves the light off and
    // is accepted.
    outOfRangeLight->visible = value < min || value > max;
    indicator->setValue(value, afterComa, true);
}

void Calculator::buttonPressed(Button& key) {
    int k = 0;
    while (k < int(buttons.size()) && buttons[std::size_t(k)].get() != &key) ++k;
    // A button that is not in the full list takes the search to keyCount and is ignored.
    if (k >= keyCount) return;
    const KeySpec& spec = keyTable[k];
    switch (spec.kind) {
    case KeyKind::Step: increaseVal(spec.amount); break;
    case KeyKind::Digit: pressDigit(int(spec.amount)); break;
    case KeyKind::Del: del(); break;
    // replaceValue need not be set here, because pressDigit() replaces a zero anyway.
    case KeyKind::Clear:
        value = 0;
        setIndicator();
        break;
    case KeyKind::Min:
        // The keys cannot enter negative amounts, so a negative min gives 0.
        value = min < 0 ? 0 : min;
        replaceValue = true;
        setIndicator();
        break;
    case KeyKind::Max:
        // With max at its default of infinity, this gives the fourteen nines of maxValue.
        value = max > maxValue ? maxValue : max;
        replaceValue = true;
        setIndicator();
        break;
    case KeyKind::Ok:
        // Outside the range nothing happens: the pad stays open for the player to correct the
        // value.
        if (min <= value && value <= max) {
            // onDone runs before close(), so callbacks it installs on this pad are reset straight
            // after. A copy runs, so it may replace the field.
            if (auto done = onDone) done(value);
            close();
        }
        break;
    }
}

void Calculator::keyPressed(const rt::KeyboardEvent& event) {
    // A hidden pad can still be on the stage and receive its keys, so they must be dropped here.
    if (!visible) return;
    if (event.keyCode == rt::keys::BACKSPACE) {
        del();
        return;
    }
    const int digit = digitOfKey(event.keyCode);
    if (digit >= 0) pressDigit(digit);
}

// Takes the pad apart for good. With both stage listeners gone, adding it to a stage again would
// not bring the keyboard back, and the null indicator makes a later setIndicator() stop early.
void Calculator::remove() {
    for (auto& key : buttons) key->remove();
    buttons.clear();
    if (onOffSwitch) onOffSwitch->remove();
    onOffSwitch.reset();
    onDone = [](double) { defaultFunction(); };
    onUpdate = defaultFunction;
    outOfRangeLight.reset();
    indicator.reset();
    leftSideText.reset();
    rightSideText.reset();
    info.reset();
    removeChildren();
    stopStageEvents();
    removeEventListener(addedListener_);
    removeEventListener(removedListener_);
}

} // namespace q2
