#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Interface/Button.h"

namespace q2 {

// An image button of the battle's HUD: two library pictures with a symbol or label over
// them. It acts on a release that ends a press on it, with its parameter when it has one.
class InterfaceButton : public Button {
public:
    InterfaceButton(const std::string& upPicture, const std::string& downPicture, rt::DisplayObjectPtr symbol,
                    double symbolX, double symbolY, std::function<void()> action);
    InterfaceButton(const std::string& upPicture, const std::string& downPicture, rt::DisplayObjectPtr symbol,
                    double symbolX, double symbolY, std::function<void(const std::string&)> action,
                    std::string parameter);

    rt::DisplayObjectPtr& upImage = releasedImage;
    rt::DisplayObjectPtr& downImage = pressedImage;
    rt::DisplayObjectPtr overImage;
    std::function<void(const std::string&)> action;
    std::function<void()> plainAction; // the action of a button without a parameter
    std::optional<std::string> parameter;

private:
    void run();
};

using InterfaceButtonPtr = std::shared_ptr<InterfaceButton>;

} // namespace q2
