#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/Stage.h"

namespace rt {

// Drives a stage with no window: frames, pointer, wheel and keys at stage coordinates,
// and the rendered picture. Tests and `qavrelin2 --headless` use it.
class Headless {
public:
    // Renders into a picture of the given size (the stage letterboxed into it).
    explicit Headless(Stage& stage, int width = stageWidth, int height = stageHeight);

    // Each frame: the frame event, then a render.
    void step(int frames = 1);
    // Renders without a frame event.
    void renderNow();

    void move(double x, double y);
    void press(double x, double y);
    void release(double x, double y);
    void click(double x, double y); // move, press and release at one point
    void leave();
    void wheel(double x, double y, int notches); // 3 per notch, positive away from the user
    void key(int keyCode, unsigned charCode = 0, bool shift = false, bool ctrl = false,
             bool alt = false); // down and up
    void type(const std::string& utf8);

    // The last rendered picture (rendered on first use when no frame ran yet).
    const BitmapData& frame();
    std::uint32_t pixel(int x, int y); // 0xAARRGGBB of the last picture, in its own pixels
    bool save(const std::string& pngPath);

    Stage& stage() { return stage_; }

    // Objects under `root` that listen for the pointer where the stage can never deliver it:
    // nothing makes them a target and no event bubbles through them (a shape or bitmap, a
    // container whose children take no hits, anything inside a container that takes its
    // children's hits itself). An object switched off with `mouseEnabled` is idle on purpose
    // (the open tab, a spent button) and is not named. Each is named by its path of types.
    static std::vector<std::string> unreachableListeners(const DisplayObject& root);

private:
    Stage& stage_;
    BitmapData picture_;
    bool rendered_ = false;
};

} // namespace rt
