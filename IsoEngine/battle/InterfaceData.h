#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"

namespace q2 {

// The record the battle's HUD reads: made once with the field, which fills the minimap and
// the view frame at construction and the log as messages come. The acting person's figures
// join it with the HUD.
class InterfaceData {
public:
    struct CombatMessage {
        int kind = 2; // 1 good news for the player's side, 2 neutral, 3 bad news
        std::string text;
    };

    InterfaceData() : miniMap(std::make_shared<rt::Container>()), miniMapFrame(std::make_shared<rt::Bitmap>()) {}

    std::shared_ptr<rt::Container> miniMap;
    std::shared_ptr<rt::Bitmap> miniMapFrame;
    std::vector<CombatMessage> Messages;
    bool healingMode = false;
};

} // namespace q2
