#include "IsoEngine/game/TutorialOverlay.h"

#include "platform/display/Stage.h"

namespace q2 {

TutorialOverlay::TutorialOverlay() {
    // An invisible fill over the stage takes the clicks meant for the screens below.
    graphics.beginFill(0x000000, 0);
    graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    graphics.endFill();
}

} // namespace q2
