#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"

namespace rt {

inline constexpr int stageWidth = 880;
inline constexpr int stageHeight = 495;
inline constexpr int frameRate = 30;

// The root of the display tree. It turns raw pointer and key input into display events,
// runs the frame event and renders. The SDL window and the headless runner both drive it.
class Stage : public Container {
public:
    Stage();
    ~Stage() override;

    // The one stage of the program (set by the constructor; tests may make their own).
    static Stage* current();

    // --- input, in stage coordinates ------------------------------------------------
    void pointerMove(double x, double y);
    void pointerDown(double x, double y);
    void pointerUp(double x, double y);
    void pointerLeave();
    // The window lost the keyboard focus: the stage sends DEACTIVATE.
    void deactivate();
    void wheel(double x, double y, int delta);
    void keyDown(int keyCode, unsigned charCode = 0, bool shift = false, bool ctrl = false, bool alt = false);
    void keyUp(int keyCode, unsigned charCode = 0, bool shift = false, bool ctrl = false, bool alt = false);
    void textInput(const std::string& utf8);
    double pointerX() const { return pointerX_; }
    double pointerY() const { return pointerY_; }
    bool pointerButtonDown() const { return buttonDown_; }
    // Whether the pointer is over the stage now (false before it first came and after it left).
    bool pointerInside() const;
    bool shiftDown() const { return shift_; }
    bool ctrlDown() const { return ctrl_; }

    // Keyboard focus (text input fields); nullptr gives it to the stage.
    void setFocus(DisplayObject* obj);
    DisplayObject* focus() const { return focus_; }

    // Whether the hand cursor should show at the pointer.
    bool handCursor() const;
    // The system pointer: a screen that draws its own pointer images hides it. The window
    // follows the flag; headless runs only keep it.
    bool pointerVisible() const { return pointerVisible_; }
    void showPointer(bool visible) { pointerVisible_ = visible; }

    // --- frames ------------------------------------------------------------------------
    // Sends the frame event to every object that listens for it, on stage or not.
    void dispatchFrame();
    long frameCount() const { return frames_; }

    // --- drawing -------------------------------------------------------------------------
    // Renders the stage into a picture of the given size (the stage scaled uniformly and
    // letterboxed into it, black bars outside). Rendering again into the same picture paints
    // only what changed since, unless something else wrote into the picture meanwhile.
    void renderTo(BitmapData& target) const;
    // The rectangle of target pixels the last renderTo painted (empty: the picture stayed).
    Rect lastRepaint() const;
    // The separate rectangles of it, apart from one another (a window uploads only these).
    const std::vector<Rect>& lastRepaintAreas() const;
    BitmapDataPtr render(int width = stageWidth, int height = stageHeight) const;
    // The transform from stage to a target of that size, and back, for mapping the pointer.
    static Matrix fitTransform(int targetWidth, int targetHeight);

    // Full screen state as the window shows it; the window sets the handler.
    bool fullScreen = false;
    std::function<void(bool)> onFullScreenRequest;
    void setFullScreen(bool on);

    // Topmost object under a stage point that takes pointer events (nullptr: the stage).
    DisplayObject* hitTarget(double x, double y) const;

    // Colour of the stage area inside the letterbox bars.
    std::uint32_t backgroundColor = 0x000000;
    // Two clicks on the same target at most this far apart make a double click, for a
    // target that takes double clicks (doubleClickEnabled).
    static constexpr double doubleClickMs = 500;

    // The tree calls this when an object dies, so the stage holds no stale pointer to it.
    void forget(const DisplayObject* obj);
    // forget() on every stage alive (tests may keep several).
    static void forgetEverywhere(const DisplayObject* obj);

private:
    void sendKey(const char* type, int keyCode, unsigned charCode, bool shift, bool ctrl, bool alt);
    struct State;
    void updateOver(); // pointer over/out and roll events after the pointer or the tree moved
    std::unique_ptr<State> state_;
    struct Retained;
    std::unique_ptr<Retained> retained_;
    double pointerX_ = 0, pointerY_ = 0;
    bool buttonDown_ = false, shift_ = false, ctrl_ = false;
    bool pointerVisible_ = true;
    DisplayObject* focus_ = nullptr;
    long frames_ = 0;
};

} // namespace rt
