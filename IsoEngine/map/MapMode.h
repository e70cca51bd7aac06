#pragma once

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The travel map. For now it holds only what the game object sets on it; the screen itself
// is built with the travel map.
class MapMode : public rt::Container {
public:
    explicit MapMode(GameData* game) : GD(game) {}

    GameData* GD; // never owns
    bool forceTownUpdate = false; // the next frame refreshes every town's symbol
};

} // namespace q2
