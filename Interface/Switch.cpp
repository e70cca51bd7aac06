/*
 * Turns presses into a stored on or off position, shows it with two pictures, and calls the
 * matching callback. pressed() is the single path for user input: it first looks for a double
 * press, then flips position, redraws through show(), runs the callback, and last plays the sound
 * and notes the time. In button mode the switch rests at on, a press turns it off silently as far
 * as callbacks go, and the release or a slide off the switch turns it on again and calls
 * onFunction. setState() changes the position without any of this.
 */
#include "Interface/Switch.h"

#include <cmath>
#include <string>

#include "Interface/ImportedBitmap.h"
#include "Interface/KitSettings.h"
#include "platform/core/Clock.h"
#include "platform/display/Event.h"
#include "platform/media/Sound.h"

namespace q2 {

namespace {

constexpr double sliderOnX = 20;

// Style 3: a box sunk in (on) or standing out (off).
rt::ShapePtr drawnBox(double w, double h, bool on) {
    auto s = std::make_shared<rt::Shape>();
    auto& g = s->graphics;
    g.beginFill(on ? 0x504840 : 0x706860, 0.8);
    g.drawRect(0, 0, w, h);
    g.endFill();
    // The pale and dark edges trade places between the states: a pale top left looks raised, a
    // dark one sunk.
    g.lineStyle(1, on ? 0x000000 : 0xFFFFFF, on ? 1 : 0.3);
    g.moveTo(1, h - 1);
    g.lineTo(1, 1);
    g.lineTo(w - 1, 1);
    g.lineStyle(1, on ? 0xFFFFFF : 0x000000, on ? 0.3 : 0.6);
    g.moveTo(w - 1, 1);
    g.lineTo(w - 1, h - 1);
    g.lineTo(1, h - 1);
    return s;
}

// Style 5: a white check box, with a tick when on.
rt::ShapePtr checkBox(double w, double h, unsigned border, bool on) {
    auto s = std::make_shared<rt::Shape>();
    auto& g = s->graphics;
    g.lineStyle(2, border);
    g.beginFill(0xFFFFFF);
    g.drawRect(0, 0, w, h);
    g.endFill();
    if (on) {
        g.beginFill(0x605850);
        g.moveTo(0.1 * w, 0.55 * h);
        g.lineTo(0.4 * w, 0.85 * h);
        g.lineTo(0.9 * w, 0.25 * h);
        g.lineTo(0.8 * w, 0.15 * h);
        g.lineTo(0.4 * w, 0.71 * h);
        g.lineTo(0.2 * w, 0.45 * h);
        g.lineTo(0.1 * w, 0.55 * h);
        g.endFill();
    }
    return s;
}

} // namespace

Switch::Switch(int type, bool position, Function onFunction, Function offFunction, rt::DisplayObjectPtr onPicture,
               rt::DisplayObjectPtr offPicture, double width, double height, bool buttonMode,
               Function doubleClickFunction, unsigned borderColor)
    : position(position), type(type), onFunction(std::move(onFunction)), offFunction(std::move(offFunction)),
      doubleClickFunction(std::move(doubleClickFunction)), buttMode(buttonMode) {
    // Both pictures are needed; a single one is ignored and the type decides.
    if (onPicture && offPicture) {
        onImage = std::move(onPicture);
        offImage = std::move(offPicture);
    } else if (type == 3) {
        onImage = drawnBox(width, height, true);
        offImage = drawnBox(width, height, false);
    } else if (type == 4) {
        onImage = std::make_shared<ImportedBitmap>("InterfaceSwitch4Slider.png");
        offImage = std::make_shared<ImportedBitmap>("InterfaceSwitch4Hole.png");
    } else if (type == 5) {
        onImage = checkBox(width, height, borderColor, true);
        offImage = checkBox(width, height, borderColor, false);
    } else {
        std::string base = "InterfaceSwitch" + std::to_string(type);
        onImage = std::make_shared<ImportedBitmap>(base + "Up.png");
        offImage = std::make_shared<ImportedBitmap>(base + "Down.png");
    }
    // The hole goes in first so that the slider of type 4 lies above it.
    addChild(offImage);
    addChild(onImage);
    show();

    // The parameter buttonMode hides the inherited member of that name, so this-> is required. The
    // parameter's own value lives in buttMode.
    this->buttonMode = true;
    addEventListener(rt::events::MOUSE_DOWN, [this](rt::Event& e) { pressed(&e); });
    if (buttMode) {
        addEventListener(rt::events::MOUSE_UP, [this](rt::Event& e) { pressed(&e); });
        // Sliding off a held switch lets it go, and that fires it.
        addEventListener(rt::events::ROLL_OUT, [this](rt::Event&) {
            // No event is passed, so this release makes no sound, just as MOUSE_UP makes none.
            if (!this->position) pressed();
        });
    }
}

void Switch::show() {
    if (!onImage || !offImage) return;
    if (type == 4) {
        onImage->visible = offImage->visible = true;
        onImage->x = position ? sliderOnX : 0;
    } else {
        onImage->visible = position;
        offImage->visible = !position;
    }
}

void Switch::pressed(rt::Event* event) {
    // A change at 1000 ms and a press at 1100 make a double press: position stays as the first
    // press left it and lastClickTime is not renewed, so a press at 1200 toggles again. NaN means
    // no press has changed the state yet.
    if (doubleClickFunction && !std::isnan(lastClickTime) && rt::clock() - lastClickTime < doubleClickTime) {
        doubleClickFunction(*this);
        return;
    }
    position = !position;
    show();
    if (!buttMode) {
        if (position) onFunction(*this);
        else offFunction(*this);
    } else if (position) {
        onFunction(*this);
    }
    // Read after the callback: the switch that turns sound effects on clicks, the one
    // that turns them off is silent.
    if (KitSettings::soundFXOn && event && event->type != rt::events::MOUSE_UP) rt::Sound::play("SFXSwitch");
    // Taken after the callback, so time spent inside it does not use up the double-press window.
    lastClickTime = rt::clock();
}

void Switch::setState(bool on) {
    position = on;
    show();
}

// The pictures stay in place as last shown; taking the switch off its parent is left to the owner.
void Switch::remove() {
    this->buttonMode = false;
    // The owner drops the switch; its callbacks must not keep the owner alive.
    removeAllEventListeners();
    onFunction = {};
    offFunction = {};
    doubleClickFunction = {};
}

} // namespace q2
