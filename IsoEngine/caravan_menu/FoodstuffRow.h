#pragma once

#include <memory>

#include "platform/display/Container.h"

namespace q2 {

class Button;
class EngineText;

// One line of the ration groups' foodstuff table: the caravan's stock and daily use of one
// food and the selected group's share of it.
struct FoodstuffRow {
    int foodstuff = 0; // goods row
    std::shared_ptr<EngineText> Name;
    rt::ShapePtr Frame; // around the share
    std::shared_ptr<EngineText> percentText, availableText, consumedText;
    std::shared_ptr<Button> plusButton, minusButton;
};

} // namespace q2
