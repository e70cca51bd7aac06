#pragma once

#include <memory>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;

// One slot of the equipment page: its sunken area, which takes the clicks, two backgrounds
// of which one shows, the picture of what it holds, and on the weapon slots the ammunition
// symbol and the count line.
struct EquipmentSlotEntry {
    rt::ContainerPtr pic;
    rt::ShapePtr unselectedBG;
    rt::ShapePtr selectedBG;
    rt::DisplayObjectPtr innerPic; // null while the slot is empty
    rt::ContainerPtr ammoIcon; // weapon slots only
    std::shared_ptr<EngineText> infoText; // weapon slots only
};

} // namespace q2
