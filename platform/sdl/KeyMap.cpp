/*
 * Translates SDL key codes into the runtime's classic key codes and into the characters that keys
 * type, by tables and by runs of consecutive codes. Both translators treat numpad digits apart
 * from other keys, since Num Lock decides what they mean. They keep no state: the caller passes in
 * the modifiers that SDL reported with the key event.
 */
#include "platform/sdl/KeyMap.h"

#include "platform/display/Event.h"
#include "platform/sdl/Sdl.h"

namespace rt {

namespace {

// The numpad with Num Lock off acts as the navigation block.
int numpadNavigation(SDL_Keycode k) {
    switch (k) {
    case SDLK_KP_0: return keys::INSERT;
    case SDLK_KP_1: return keys::END;
    case SDLK_KP_2: return keys::DOWN;
    case SDLK_KP_3: return keys::PAGE_DOWN;
    case SDLK_KP_4: return keys::LEFT;
    case SDLK_KP_5: return keys::CLEAR;
    case SDLK_KP_6: return keys::RIGHT;
    case SDLK_KP_7: return keys::HOME;
    case SDLK_KP_8: return keys::UP;
    case SDLK_KP_9: return keys::PAGE_UP;
    case SDLK_KP_PERIOD: return keys::DELETE_KEY;
    default: return 0;
    }
}

// -1 means no numpad digit, as 0 is a digit itself. The keys are listed one by one because SDL
// numbers keypad 0 after keypad 9, so subtracting a base would not work.
int numpadDigit(SDL_Keycode k) {
    switch (k) {
    case SDLK_KP_0: return 0;
    case SDLK_KP_1: return 1;
    case SDLK_KP_2: return 2;
    case SDLK_KP_3: return 3;
    case SDLK_KP_4: return 4;
    case SDLK_KP_5: return 5;
    case SDLK_KP_6: return 6;
    case SDLK_KP_7: return 7;
    case SDLK_KP_8: return 8;
    case SDLK_KP_9: return 9;
    default: return -1;
    }
}

} // namespace

int classicKeyCode(int sdlKey, bool numLock) {
    SDL_Keycode k = sdlKey;
    // Letters and digits run without gaps in both sets: SDLK_c lies 2 past SDLK_a and gives 'A' +
    // 2, or 67.
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    // Numpad 5 gives 96 + 5 = 101 with Num Lock and keys::CLEAR without it.
    if (int d = numpadDigit(k); d >= 0) return numLock ? keys::NUMPAD_0 + d : numpadNavigation(k);
    if (k >= SDLK_F1 && k <= SDLK_F12) return keys::F1 + (k - SDLK_F1);
    switch (k) {
    case SDLK_KP_PERIOD: return numLock ? keys::NUMPAD_DECIMAL : keys::DELETE_KEY;
    case SDLK_KP_MULTIPLY: return keys::NUMPAD_MULTIPLY;
    case SDLK_KP_PLUS: return keys::NUMPAD_ADD;
    case SDLK_KP_MINUS: return keys::NUMPAD_SUBTRACT;
    case SDLK_KP_DIVIDE: return keys::NUMPAD_DIVIDE;
    case SDLK_KP_ENTER: return keys::ENTER;
    case SDLK_BACKSPACE: return keys::BACKSPACE;
    case SDLK_TAB: return keys::TAB;
    case SDLK_RETURN: return keys::ENTER;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return keys::SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return keys::CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return keys::ALT;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return keys::ESCAPE;
    case SDLK_SPACE: return keys::SPACE;
    case SDLK_PAGEUP: return keys::PAGE_UP;
    case SDLK_PAGEDOWN: return keys::PAGE_DOWN;
    case SDLK_END: return keys::END;
    case SDLK_HOME: return keys::HOME;
    case SDLK_LEFT: return keys::LEFT;
    case SDLK_UP: return keys::UP;
    case SDLK_RIGHT: return keys::RIGHT;
    case SDLK_DOWN: return keys::DOWN;
    case SDLK_INSERT: return keys::INSERT;
    case SDLK_DELETE: return keys::DELETE_KEY;
    case SDLK_NUMLOCKCLEAR: return 144;
    case SDLK_SCROLLLOCK: return 145;
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    default: return 0;
    }
}

unsigned classicCharCode(int sdlKey, bool shift, bool numLock) {
    SDL_Keycode k = sdlKey;
    if (k >= SDLK_a && k <= SDLK_z) return (shift ? 'A' : 'a') + (k - SDLK_a);
    // Returning 0 with Num Lock off keeps a navigation press from typing a digit.
    if (int d = numpadDigit(k); d >= 0) return numLock ? '0' + d : 0;
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    case SDLK_DELETE: return 127;
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_DIVIDE: return '/';
    // Without Num Lock the key acts as Delete, so it gives the same 127.
    case SDLK_KP_PERIOD: return numLock ? '.' : 127;
    default: break;
    }
    // Keys without a character carry SDL's scancode bit, 1 << 30, and so fail the upper bound. The
    // 5 key gives 53 unshifted.
    if (k >= 32 && k < 127) return shift ? 0 : unsigned(k); // shifted punctuation depends on the layout
    return 0;
}

int sdlKeyFromName(const std::string& name) {
    // The library test must come first, since sdlApi() dereferences its pointer. A missing library
    // and an unknown name both yield SDLK_UNKNOWN, which classicKeyCode turns into 0.
    return sdlLibrary() ? sdlApi().SDL_GetKeyFromName(name.c_str()) : SDLK_UNKNOWN;
}

} // namespace rt
