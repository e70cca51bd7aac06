#pragma once

#include <array>
#include <memory>

#include "platform/display/Container.h"

namespace q2 {

class EngineText;
class Switch;

// One wound level's row of the ration groups page: its caption and one switch per dosage
// level 0 to 3, of which exactly one is lit.
struct MedicineRow {
    rt::ContainerPtr DO;
    std::shared_ptr<EngineText> Name;
    std::array<std::shared_ptr<Switch>, 4> switches;
    std::array<std::shared_ptr<EngineText>, 4> switchSigns; // the digits, deaf to the pointer
    std::array<rt::ContainerPtr, 4> switchSignContainers;
};

} // namespace q2
