#pragma once

#include <memory>
#include <optional>

namespace q2 {

class Character;

// One step of an uncontrolled actor's plan, carried out from the front of AICue.
struct AICueEntry {
    static constexpr int endTurn = 0, walk = 1, attack = 2, reload = 3, throwWeapon = 4;
    int action = endTurn;
    double x = 0, y = 0; // the square to walk to, or the throw's target point
    Character* victim = nullptr;
    std::optional<int> mode;

    static std::shared_ptr<AICueEntry> make(int action, double x = 0, double y = 0, Character* victim = nullptr,
                                            std::optional<int> mode = std::nullopt) {
        return std::make_shared<AICueEntry>(AICueEntry{action, x, y, victim, mode});
    }
};

} // namespace q2
