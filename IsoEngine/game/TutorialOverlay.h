#pragma once

#include "platform/display/Container.h"

namespace q2 {

// One tutorial overlay: covers the whole stage and swallows every pointer event, so only
// the controls on it (its window's tick box and button) respond. Its children, bottom to
// top: the dimming layer with its holes, the arrows, and the window or the save reminder.
class TutorialOverlay : public rt::Container {
public:
    TutorialOverlay();
};

} // namespace q2
