#pragma once

#include <functional>
#include <memory>

#include "platform/display/Container.h"

namespace q2 {

class Button;
class Caravan;
class Dialogue;
class EngineText;
class GameData;

// The barter window. For now a stand-in that shows whom the player is dealing with, in the
// partner's framed corner, and lets the player leave; the offer lists and the table come with
// the town's trading, behind the same setPartner, onExit and remove.
class TradeWindow : public rt::Container {
public:
    explicit TradeWindow(GameData* game);
    ~TradeWindow() override;

    GameData* GD; // never owns
    std::shared_ptr<Caravan> partner;
    rt::DisplayObjectPtr partnerSymbol;
    std::shared_ptr<Dialogue> D;
    std::shared_ptr<EngineText> partnerName;
    std::shared_ptr<Button> exitButton;
    rt::ContainerPtr currentPartnerSymbol; // the framed box the symbol sits in
    std::function<void()> onExit = [] {};

    void setPartner(std::shared_ptr<Caravan> partner, rt::DisplayObjectPtr symbol);
    void exit();
    void remove();
};

} // namespace q2
