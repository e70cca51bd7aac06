#pragma once

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The conversation screen. For now an empty screen of the game that knows whom the player
// talks to; the lines and answers come with the conversations.
class DialogueScreen : public rt::Container {
public:
    DialogueScreen(int character, GameData* game) : character(character), GD(game) {}

    int character;
    GameData* GD; // never owns

    void remove() {
        removeChildren();
        GD = nullptr;
    }
};

} // namespace q2
