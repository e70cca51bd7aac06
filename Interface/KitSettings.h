#pragma once

namespace q2 {

// The settings the widgets read. They belong to the kit, so no widget needs the game object;
// the game keeps its own switches pointed at them.
struct KitSettings {
    // The click and switch sounds play only while it is set.
    static inline bool soundFXOn = true;
};

} // namespace q2
