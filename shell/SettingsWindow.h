#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/display/Container.h"

namespace q2 {

class Button;
class Dialogue;
class GameData;
class Switch;
class YesNoDialogue;

// The in-game settings: on/off switches bound to fields of the game or the player's caravan.
// The travel map builds one per opening; the caravan menu keeps one and calls `update`.
class SettingsWindow : public rt::Container {
public:
    // One switch: its caption and the name of the field it is bound to.
    struct SwitchPair {
        int caption;
        std::string_view field;
    };
    // In screen order: 1 to 7 the left column, 8 to 14 the right.
    static const std::vector<SwitchPair> switchPairs;
    static constexpr int captionLength = 35;

    explicit SettingsWindow(GameData* setGD);
    ~SettingsWindow() override;

    // Sets every switch from its field, running no switch handler.
    void update();
    void remove();
    // The handler of switch `k` (an index into switchPairs), after the switch has flipped.
    void switchPressed(std::size_t k);
    // The bound field's value; false where its owner is missing.
    bool fieldValue(std::string_view field) const;
    void setField(std::string_view field, bool on);

    GameData* GD; // never owns
    std::function<void()> onClose; // after the close button hides the window
    std::shared_ptr<Dialogue> panel;
    std::vector<std::shared_ptr<Switch>> switches; // by table position
    std::shared_ptr<Button> closeButton;
    std::shared_ptr<YesNoDialogue> warning; // the advanced-trading question while it is up

private:
    void close();
    void askAboutAdvancedTrading(std::size_t k);
};

} // namespace q2
