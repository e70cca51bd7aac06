#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/display/Container.h"

namespace q2 {

class Button;
class Dialogue;
class GameData;
class LoadSaveDialogue;
class Qavrelin2;
class YesNoDialogue;

// The in-game menu the travel map shows as its dialogue 1: save, load, exit, full screen,
// back. The map builds it once and shows and hides it.
class OptionsMenu : public rt::Container {
public:
    explicit OptionsMenu(GameData* GD);
    ~OptionsMenu() override;

    // Drops children, buttons, the exit question, the save dialogue and the game.
    void remove();

    // The lines' actions, in menu order.
    void saveGame();
    void loadGame();
    void askExit();
    void switchFullScreen();
    void back();

    GameData* GD; // never owns
    Qavrelin2* mainMovie = nullptr; // the game's host, when it is the shell
    std::shared_ptr<Dialogue> panel;
    std::shared_ptr<LoadSaveDialogue> saveDialogue;
    std::shared_ptr<YesNoDialogue> confirmExitDialogue;
    std::vector<std::shared_ptr<Button>> buttons; // in line order
    // Takes the menu off its owner's dialogue stack; the travel map's closeDialogue.
    std::function<void()> closeDialogue;
};

} // namespace q2
