#pragma once

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The route planner. For now an empty screen of the game; its chart comes with the planner.
class NavigationScreen : public rt::Container {
public:
    explicit NavigationScreen(GameData* game) : GD(game) {}

    GameData* GD; // never owns
    bool stopped = false; // hidden behind another screen: the frame work stays idle

    void remove() {
        removeChildren();
        GD = nullptr;
    }
};

} // namespace q2
