#pragma once

#include <string>

namespace rt {

// SDL key codes (passed as plain ints so this header stays free of SDL) to the runtime's
// classic key codes: letters as upper-case ASCII, digits 48-57, numpad 96-105 with Num Lock
// and the navigation codes without it. 0 when the key has no classic code.
int classicKeyCode(int sdlKey, bool numLock);
// The character a key types without text input's help (0 when none).
unsigned classicCharCode(int sdlKey, bool shift, bool numLock);
// SDL's key code for a key name such as "Keypad 5" (for tests and settings).
int sdlKeyFromName(const std::string& name);

} // namespace rt
