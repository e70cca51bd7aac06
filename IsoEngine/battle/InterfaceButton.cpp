/*
 * Joins two pictures, a symbol and an action into a HUD button. Both constructors hand Button a
 * callback to run(), which chooses the action when the press happens, so the second constructor
 * can fill in action and parameter after delegating.
 */
#include "IsoEngine/battle/InterfaceButton.h"

#include "Interface/ImportedBitmap.h"

namespace q2 {

namespace {

// A style without a label box: the symbol sits where the HUD puts it.
constexpr int pictureStyle = 0;

} // namespace

// The base is initialised before the members, so symbol is still whole when ButtonLabel copies it
// and is moved only afterwards. Button receives the down picture ahead of the up one.
InterfaceButton::InterfaceButton(const std::string& upPicture, const std::string& downPicture,
                                 rt::DisplayObjectPtr symbol, double symbolX, double symbolY,
                                 std::function<void()> action)
    : Button(
          pictureStyle, [this] { run(); }, symbol ? ButtonLabel(symbol) : ButtonLabel(),
          std::make_shared<ImportedBitmap>(downPicture), std::make_shared<ImportedBitmap>(upPicture)),
      overImage(std::move(symbol)), plainAction(std::move(action)) {
    if (overImage) {
        overImage->x = symbolX;
        overImage->y = symbolY;
    }
}

InterfaceButton::InterfaceButton(const std::string& upPicture, const std::string& downPicture,
                                 rt::DisplayObjectPtr symbol, double symbolX, double symbolY,
                                 std::function<void(const std::string&)> action, std::string parameter)
    : InterfaceButton(upPicture, downPicture, std::move(symbol), symbolX, symbolY, std::function<void()>()) {
    this->action = std::move(action);
    this->parameter = std::move(parameter);
}

void InterfaceButton::run() {
    // A parameter that is present but empty still selects action.
    if (parameter) {
        if (action) action(*parameter);
    } else if (plainAction) {
        plainAction();
    }
}

} // namespace q2
