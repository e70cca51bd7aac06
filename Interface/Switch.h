#pragma once

#include <limits>
#include <memory>

#include "Interface/Button.h"
#include "platform/display/Container.h"

namespace q2 {

// The two-state toggle: a picture pair or a drawn box by style, on and off callbacks, an
// optional double-click callback and a button mode in which it acts as a momentary push
// button (on while untouched, off while held).
class Switch : public rt::Container {
public:
    using Function = ControlFunction<Switch>;
    // A second press within this many milliseconds of the last state change.
    static constexpr double doubleClickTime = 150;

    // type: 3 drawn box, 4 hole and slider, 5 check box; any other number a picture pair.
    Switch(int type, bool position = true, Function onFunction = {}, Function offFunction = {},
           rt::DisplayObjectPtr onImage = nullptr, rt::DisplayObjectPtr offImage = nullptr, double width = 0,
           double height = 0, bool buttonMode = false, Function doubleClickFunction = {},
           unsigned borderColor = 0x605850);

    bool position = true;
    int type = 0;
    rt::DisplayObjectPtr onImage; // style 4: the slider
    rt::DisplayObjectPtr offImage; // style 4: the hole
    Function onFunction;
    Function offFunction;
    Function doubleClickFunction;
    bool buttMode = false;
    double lastClickTime = std::numeric_limits<double>::quiet_NaN(); // of the last state change

    // A press, from a pointer event or from code (event null).
    void pressed(rt::Event* event = nullptr);
    // Shows a state; no callback, no sound.
    void setState(bool on);
    void remove();

private:
    void show();
};

using SwitchPtr = std::shared_ptr<Switch>;

} // namespace q2
