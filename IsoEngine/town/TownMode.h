#pragma once

#include <optional>

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The town screen. For now an empty screen of the game that knows its town and page; the
// shops and pages come with the town screen.
class TownMode : public rt::Container {
public:
    // Opens on `page`, refreshing it as every page shown is.
    TownMode(GameData* game, int town, int page);

    GameData* GD; // never owns
    int town;
    int currScreen; // the page shown
    bool stopped = false;

    // Shows the page, or refreshes the current one.
    void setScreen(std::optional<int> page = std::nullopt);
    // Refreshes the town map (page 1); extensions follow the town shown.
    void updateTownScreen();
    void updateBottomLine() {}
    void remove() {
        removeChildren();
        GD = nullptr;
    }
};

} // namespace q2
