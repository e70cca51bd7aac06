#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/Container.h"

namespace q2 {

class BattleField;
class Button;
class Dialogue;
class GameData;
class Switch;
class YesNoDialogue;

// The battle's small settings window: camera centring, faster walking, the grid and sound
// effects, each at once on the running field and in the game's settings; full screen when
// the program allows it, and leaving the game after a confirmation.
class BattleOptionsWindow : public rt::Container {
public:
    struct SwitchPair {
        int label;
        bool BattleOptionsWindow::*flag;
    };
    static const std::array<SwitchPair, 4> switchPairs;
    static constexpr double rowHeight = 50;

    BattleOptionsWindow(GameData* GD, BattleField* BF);
    ~BattleOptionsWindow() override;

    GameData* GD; // never owns
    BattleField* BF; // never owns
    std::shared_ptr<rt::Shape> BG;
    std::shared_ptr<Dialogue> D;
    std::vector<std::shared_ptr<Switch>> switches;
    std::shared_ptr<Button> fullScreenButton, endGameButton, closeButton; // full screen may be absent
    std::shared_ptr<YesNoDialogue> confirm;
    bool autoCenter = true, fasterWalking = false, showGrid = true, soundFXControl = true;

    std::function<void()> onClose = [] {};

    void activateSwitch(Switch& which);
    void endGame();
    void close();
    void remove();
};

} // namespace q2
