#pragma once

#include <cstdint>
#include <vector>

namespace rt {
class Container;
class LocalStore;
struct StoreStatus;
} // namespace rt

namespace q2 {

// What the running game needs of the program that hosts it (the shell's main object):
// its build number, the layer above every screen, and the local stores. The shell
// implements it; tests use a small fake.
class GameHost {
public:
    virtual ~GameHost() = default;
    // Build number of this program; a new game records it.
    virtual int buildNumber() const = 0;
    // Lies above every screen: boxes that must cover the whole game go here.
    virtual rt::Container& topLayer() = 0;
    // The "savedData" store (save slots) and the "config" store.
    virtual rt::LocalStore& savedData() = 0;
    virtual rt::LocalStore& config() = 0;
    // The map's autosave into slot 0 of "savedData". On failure the slot keeps what was on
    // disk before.
    virtual rt::StoreStatus writeAutoSave(const std::vector<std::uint8_t>& bytes) = 0;
    // Shows a shell screen; leaving the game shows the title screen (2).
    virtual void setScreen(int screen) = 0;
};

} // namespace q2
