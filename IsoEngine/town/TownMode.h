#pragma once

#include <optional>

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The town screen. For now an empty screen of the game that knows its town and page; the
// shops and pages come with the town screen.
class TownMode : public rt::Container {
public:
    TownMode(GameData* game, int town, int page) : GD(game), town(town), currScreen(page) {}

    GameData* GD; // never owns
    int town;
    int currScreen; // the page shown
    bool stopped = false;

    // Shows the page, or the current one again.
    void setScreen(std::optional<int> page = std::nullopt) {
        if (page) currScreen = *page;
    }
    void updateBottomLine() {}
    void remove() {
        removeChildren();
        GD = nullptr;
    }
};

} // namespace q2
