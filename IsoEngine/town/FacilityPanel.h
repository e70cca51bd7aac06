#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "Interface/List.h"
#include "platform/display/Container.h"

namespace q2 {

class Button;
class Caravan;
class Dialogue;
class EngineText;
class GameData;
class YesNoDialogue;

// What the three town facilities share: a full-stage panel with the town panels' status line,
// an exit button, a place for the location's sign, a confirmation box and a message box. The
// panel is built hidden by its owner, opened by the facility's setFacility and closed by exit,
// which hides it and then tells the owner through onExit.
class FacilityPanel : public rt::Container {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr double bottomLineY = 466, bottomLineX = 10;
    static constexpr unsigned textColour = 0xF1E2C0;

    explicit FacilityPanel(GameData* game);
    ~FacilityPanel() override;

    GameData* GD; // never owns
    std::function<void()> onExit = [] {};

    std::shared_ptr<Dialogue> D;
    std::shared_ptr<EngineText> bottomLineCapacity, bottomLineMoney, bottomLineDate;
    std::shared_ptr<Button> exitButton;
    rt::ContainerPtr signHolder; // the location's sign stands in it
    std::shared_ptr<YesNoDialogue> ConfirmDialogue;
    std::shared_ptr<YesNoDialogue> MessageDialogue;

    void updateBottomLine();
    void exit();

protected:
    // The boxes go above everything a facility adds after building its own widgets.
    void addBoxes();
    Caravan* player() const;
    std::shared_ptr<EngineText> text(double size, const std::string& align, double x, double y, double width = NaN,
                                     bool bold = false);
    // Takes the previous sign off and puts this one in its place.
    void setSign(rt::DisplayObjectPtr sign);
    // The horizontal strip of cards the player picks a target from, the choice framed in white.
    std::shared_ptr<List> makeStrip(double y, List::Callback onSelect);
    void ask(const std::string& question, std::function<void()> onApprove);
    void tell(const std::string& message);
    // Releases what the panel built and forgets the game.
    void removePanel();
};

} // namespace q2
