#pragma once

#include <string>

namespace rt {

class DisplayObject;

// Event type names; the display tree dispatches these.
namespace events {
inline constexpr const char* MOUSE_DOWN = "mouseDown";
inline constexpr const char* MOUSE_UP = "mouseUp";
inline constexpr const char* CLICK = "click";
inline constexpr const char* DOUBLE_CLICK = "doubleClick";
inline constexpr const char* MOUSE_OVER = "mouseOver";
inline constexpr const char* MOUSE_OUT = "mouseOut";
inline constexpr const char* ROLL_OVER = "rollOver";
inline constexpr const char* ROLL_OUT = "rollOut";
inline constexpr const char* MOUSE_MOVE = "mouseMove";
inline constexpr const char* MOUSE_WHEEL = "mouseWheel";
inline constexpr const char* MOUSE_LEAVE = "mouseLeave"; // stage only: the pointer left the stage
inline constexpr const char* ENTER_FRAME = "enterFrame";
inline constexpr const char* ADDED_TO_STAGE = "addedToStage";
inline constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
inline constexpr const char* KEY_DOWN = "keyDown";
inline constexpr const char* KEY_UP = "keyUp";
inline constexpr const char* TEXT_INPUT = "textInput";
inline constexpr const char* CHANGE = "change";
inline constexpr const char* LINK = "link";
inline constexpr const char* FOCUS_IN = "focusIn";
inline constexpr const char* FOCUS_OUT = "focusOut";
inline constexpr const char* FULL_SCREEN = "fullScreen";
inline constexpr const char* DEACTIVATE = "deactivate"; // stage only: the window lost the focus
} // namespace events

// Classic key codes of the display runtime (letters and digits as ASCII).
namespace keys {
inline constexpr int BACKSPACE = 8;
inline constexpr int TAB = 9;
inline constexpr int ENTER = 13;
inline constexpr int SHIFT = 16;
inline constexpr int CONTROL = 17;
inline constexpr int ALT = 18;
inline constexpr int ESCAPE = 27;
inline constexpr int SPACE = 32;
inline constexpr int PAGE_UP = 33;
inline constexpr int PAGE_DOWN = 34;
inline constexpr int END = 35;
inline constexpr int HOME = 36;
inline constexpr int LEFT = 37;
inline constexpr int UP = 38;
inline constexpr int RIGHT = 39;
inline constexpr int DOWN = 40;
inline constexpr int INSERT = 45;
inline constexpr int DELETE_KEY = 46;
inline constexpr int CLEAR = 12; // numpad 5 with Num Lock off
inline constexpr int NUMPAD_0 = 96; // .. NUMPAD_9 = 105
inline constexpr int NUMPAD_MULTIPLY = 106;
inline constexpr int NUMPAD_ADD = 107;
inline constexpr int NUMPAD_SUBTRACT = 109;
inline constexpr int NUMPAD_DECIMAL = 110;
inline constexpr int NUMPAD_DIVIDE = 111;
inline constexpr int F1 = 112; // .. F12 = 123
inline constexpr int F12 = 123;
} // namespace keys

struct Event {
    std::string type;
    bool bubbles = false;
    DisplayObject* target = nullptr; // where the event started
    DisplayObject* currentTarget = nullptr; // whose listener runs now
    bool propagationStopped = false;

    Event() = default;
    explicit Event(std::string t, bool bubble = false) : type(std::move(t)), bubbles(bubble) {}
    virtual ~Event() = default;
    void stopPropagation() { propagationStopped = true; }
};

struct MouseEvent : Event {
    double stageX = 0, stageY = 0; // pointer on the stage
    double localX = 0, localY = 0; // pointer in currentTarget's space
    int delta = 0; // wheel: signed, 3 per notch, positive away from the user
    bool buttonDown = false;
    bool shiftKey = false, ctrlKey = false, altKey = false;
    DisplayObject* relatedObject = nullptr; // over/out: the object the pointer came from or goes to
    using Event::Event;
};

struct KeyboardEvent : Event {
    int keyCode = 0;
    unsigned charCode = 0; // Unicode code point of the character, 0 when none
    bool shiftKey = false, ctrlKey = false, altKey = false;
    using Event::Event;
};

struct TextEvent : Event {
    std::string text; // typed text (UTF-8), or the link's address for LINK
    using Event::Event;
};

} // namespace rt
