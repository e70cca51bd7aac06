#pragma once

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The in-game menu the travel map shows as its dialogue 1: save, load, exit, full screen,
// back. The map builds it once and shows and hides it.
class OptionsMenu : public rt::Container {
public:
    explicit OptionsMenu(GameData* GD);
    ~OptionsMenu() override;

    // Drops children, buttons, the exit question, the save dialogue and the game.
    void remove();

    GameData* GD; // never owns
};

} // namespace q2
