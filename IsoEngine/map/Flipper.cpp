#include "IsoEngine/map/Flipper.h"

#include "Interface/EngineText.h"
#include "IsoEngine/map/FlipperText.h"

namespace q2 {

namespace {
// Frames 2 to 4 fold the old upper half down, 5 to 7 unfold the new lower half.
constexpr int lastFoldFrame = 4;
// The windows in the panel's art: 26 pixels wide for two signs, 29 for the month's three.
double windowWidth(int signs) { return signs > 2 ? 29 : 26; }
} // namespace

Flipper::Flipper(int signs) : rt::MovieClip(flipFrames), cardWidth(windowWidth(signs)) {
    NewUpper = std::make_shared<FlipperText>(cardWidth, cardHeight, true);
    OldLower = std::make_shared<FlipperText>(cardWidth, cardHeight, false);
    OldUpper = std::make_shared<FlipperText>(cardWidth, cardHeight, true);
    NewLower = std::make_shared<FlipperText>(cardWidth, cardHeight, false);
    // The folding halves lie over the faces they uncover and cover.
    for (const auto& half : {NewUpper, OldLower, OldUpper, NewLower}) {
        half->y = cardHeight / 2;
        addChild(half);
    }
    for (int frame = 1; frame <= flipFrames; ++frame) addFrameScript(frame, [this, frame] { showFrame(frame); });
    gotoAndStop(1);
}

void Flipper::setOld(const std::string& value) {
    if (!OldUpper) return;
    OldUpper->setSign(value);
    OldLower->setSign(value);
}

void Flipper::setNew(const std::string& value) {
    if (!NewUpper) return;
    NewUpper->setSign(value);
    NewLower->setSign(value);
}

void Flipper::empty() {
    stop();
    for (int frame = 1; frame <= flipFrames; ++frame) addFrameScript(frame, {});
    removeChildren();
    OldUpper.reset();
    OldLower.reset();
    NewUpper.reset();
    NewLower.reset();
}

void Flipper::showFrame(int frame) {
    if (!OldUpper) return;
    if (frame == 1) {
        stop();
        setOld(currVal);
        OldUpper->scaleY = 1;
        NewLower->visible = false;
        return;
    }
    const double step = 1.0 / (lastFoldFrame - 1);
    if (frame <= lastFoldFrame) {
        OldUpper->scaleY = 1 - (frame - 1) * step;
        NewLower->visible = false;
    } else {
        OldUpper->scaleY = 0;
        NewLower->visible = true;
        NewLower->scaleY = (frame - lastFoldFrame) * step;
    }
}

} // namespace q2
