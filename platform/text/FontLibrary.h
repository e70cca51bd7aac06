#pragma once

// Internal to rt: the one Pango context every text field lays out with. Never included by
// game code.

#include <string>
#include <string_view>

#include <pango/pango.h>

namespace rt {

class FontLibrary {
public:
    // The shared context: our bundled fonts registered, fixed font options (grey
    // antialiasing, no hinting, unhinted metrics, unrounded glyph positions), so text lays
    // out and draws the same on every machine and at every scale.
    static PangoContext* context();
    // The same context, once the faces that `text` needs beyond the Latin one are registered
    // (Chinese falls back to the bundled Traditional Chinese face; Latin keeps its own).
    static PangoContext* contextFor(std::string_view text);
    static bool wideFacesLoaded();
    // The family to ask fontconfig for: the game's font name maps to the bundled face of
    // the same design; other names (system fonts) pass through.
    static std::string familyFor(const std::string& fontName);
    // Whether the bundled font files were found and registered.
    static bool bundledFontsLoaded();
};

} // namespace rt
