#pragma once

#include <string>

#include "platform/display/Stage.h"

namespace rt {

struct WindowOptions {
    bool windowed = false; // false: desktop full screen
    int scale = 0; // window size as a multiple of the stage; 0 picks the largest that fits
    std::string title = "qavrelin2";
    long maxFrames = 0; // stop after this many frames (0: run until closed)
};

// The game's one window: renders the stage at the window's own pixel size, feeds it the
// pointer and keys, and runs the fixed 30 frames per second loop. Full screen changes only
// through Stage::setFullScreen: the game owns F12.
class Window {
public:
    // Runs until the window is closed or quit() is called. Returns the exit status:
    // 0 after a normal close, 1 when no window could be opened.
    static int run(Stage& stage, const WindowOptions& options);
    static void quit();
    // Largest whole scale at which the stage fits an area, at least 1.
    static int fitScale(int areaWidth, int areaHeight);
};

} // namespace rt
