#pragma once

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The caravan menu, opened on a page. For now an empty screen of the game; its pages come
// with the caravan menu.
class CaravanMenu : public rt::Container {
public:
    CaravanMenu(GameData* game, int category) : GD(game), category(category) {}

    GameData* GD; // never owns
    int category; // the page shown
};

} // namespace q2
