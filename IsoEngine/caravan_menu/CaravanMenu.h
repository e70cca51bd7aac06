#pragma once

#include <map>

#include "platform/display/Container.h"

namespace q2 {

class GameData;

// The caravan menu, opened on a page. For now an empty screen of the game with its page
// buttons' states; its pages come with the caravan menu.
class CaravanMenu : public rt::Container {
public:
    CaravanMenu(GameData* game, int category) : GD(game), category(category) { pageButtons[category] = {true, false}; }

    // A page button: its highlight and whether a click opens the page.
    struct PageButton {
        bool highlighted = false;
        bool clickable = true;
    };

    GameData* GD; // never owns
    int category; // the page shown
    bool stopped = false; // hidden behind another screen: the frame work stays idle
    std::map<int, PageButton> pageButtons; // by page

    void remove() {
        removeChildren();
        pageButtons.clear();
        GD = nullptr;
    }
};

} // namespace q2
