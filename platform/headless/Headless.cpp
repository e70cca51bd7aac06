#include "platform/headless/Headless.h"

namespace rt {

Headless::Headless(Stage& stage, int width, int height) : stage_(stage), picture_(width, height, true, 0xFF000000u) {}

void Headless::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        stage_.dispatchFrame();
        renderNow();
    }
}

void Headless::renderNow() {
    stage_.renderTo(picture_);
    rendered_ = true;
}

void Headless::move(double x, double y) { stage_.pointerMove(x, y); }
void Headless::press(double x, double y) { stage_.pointerDown(x, y); }
void Headless::release(double x, double y) { stage_.pointerUp(x, y); }

void Headless::click(double x, double y) {
    stage_.pointerMove(x, y);
    stage_.pointerDown(x, y);
    stage_.pointerUp(x, y);
}

void Headless::leave() { stage_.pointerLeave(); }
void Headless::wheel(double x, double y, int notches) { stage_.wheel(x, y, notches * 3); }

void Headless::key(int keyCode, unsigned charCode, bool shift, bool ctrl, bool alt) {
    stage_.keyDown(keyCode, charCode, shift, ctrl, alt);
    stage_.keyUp(keyCode, charCode, shift, ctrl, alt);
}

void Headless::type(const std::string& utf8) { stage_.textInput(utf8); }

const BitmapData& Headless::frame() {
    if (!rendered_) renderNow();
    return picture_;
}

std::uint32_t Headless::pixel(int x, int y) { return frame().getPixel32(x, y); }

bool Headless::save(const std::string& pngPath) { return frame().savePNG(pngPath); }

} // namespace rt
