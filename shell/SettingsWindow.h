#pragma once

#include <functional>

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The in-game settings: on/off switches bound to fields of the game or the player's caravan.
// The travel map builds one per opening; the caravan menu keeps one and calls `update`.
class SettingsWindow : public rt::Container {
public:
    explicit SettingsWindow(GameData* setGD);
    ~SettingsWindow() override;

    // Sets every switch from its field, running no switch handler.
    void update();
    void remove();

    GameData* GD; // never owns
    std::function<void()> onClose; // after the close button hides the window
};

} // namespace q2
