#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/BitmapData.h"
#include "platform/display/Geometry.h"
#include "platform/display/Stage.h"

namespace rt {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct ScreenOptions {
    int width = stageWidth; // the windowed size
    int height = stageHeight;
    bool fullScreen = false; // desktop full screen
    bool hidden = false; // never shown (tests)
    std::string title = "qavrelin2";
};

// The game window's drawing side: the stage is drawn at the size of the window's real
// drawable, measured on every frame and on every resize, and only the rectangles it repainted
// are copied into the window's surface and shown; a frame that changed nothing shows nothing.
// Full screen is the window manager's to grant. With none (a bare X server) nobody answers,
// so the window itself is laid over the whole desktop. A window manager may also refuse it
// while SDL goes on believing the window covers the screen; drawn at that size, the stage
// would show cropped and zoomed. So the window system is asked, and a full screen that stays
// refused is given up for the window we really have.
class WindowScreen {
public:
    // Null and a reason when no window or renderer can be had.
    static std::unique_ptr<WindowScreen> open(const ScreenOptions& options, std::string& error);
    ~WindowScreen();
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    // Fits the frame to the drawable, draws the stage letterboxed into it and shows what
    // changed. False when there is nothing to draw at (no drawable yet, or one too large).
    bool present(const Stage& stage);
    // The window lost what it showed (exposed, shown again, resized): the next present shows
    // the whole frame.
    void invalidate() { stale_ = true; }
    bool setFullScreen(bool on); // false when SDL refuses outright
    bool fullScreen() const;
    void resize(int width, int height); // the windowed size

    // How many presents showed something; a still stage adds none.
    long shows() const { return shows_; }
    // What the window shows, read back from the window system; null when it cannot be read.
    std::unique_ptr<BitmapData> shown() const;

    // The frame last drawn, at the drawable's pixel size; null before the first.
    const BitmapData* frame() const { return frame_.get(); }
    // The drawable's size as the window system reports it.
    PixelSize drawableSize() const;
    // Window coordinates (as SDL reports the pointer) to stage coordinates.
    Point toStage(int windowX, int windowY) const;

    // Frames a full screen may stay at another size than the screen's before it counts as
    // refused: a window manager takes a moment to grant it, and a compositor that animates
    // the change can take a second or more, so the wait is two seconds.
    static constexpr int refusalFrames = 60;

private:
    struct Sdl;
    explicit WindowScreen(std::unique_ptr<Sdl> sdl);
    bool fit();
    bool coverDesktop(bool on);
    void show(const std::vector<Rect>& areas);

    std::unique_ptr<Sdl> sdl_;
    std::unique_ptr<BitmapData> frame_;
    int mismatchedFrames_ = 0;
    bool stale_ = true;
    long shows_ = 0;
    // Full screen made by laying the window over the desktop, and the window it was.
    bool coversDesktop_ = false;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
};

} // namespace rt
