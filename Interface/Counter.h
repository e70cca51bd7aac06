#pragma once

#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"

#include <vector>

namespace q2 {

// A mechanical odometer: digit wheels that roll one seventh of a digit per frame toward
// the number set, each the short way round. Wheel 0 is the units wheel on the right.
// Every live counter shows one shared digit strip.
class Counter : public rt::Container {
public:
    struct Wheel {
        rt::BitmapPtr BM; // view of the shared strip, moved up and down
        rt::BitmapPtr Overlay; // the wheel's shading, over the strip
        rt::ContainerPtr Display;
        rt::ShapePtr Mask; // the wheel's 10 by 11 px window
        int Val = 0; // the digit to roll to
        double currPos = 0; // 0 shows the strip's top 0, 10 its bottom 0
    };

    // Pixel pitch of the strip's digits, and the size of a wheel's window.
    static constexpr int digitPitch = 14;
    static constexpr int wheelWidth = 10;
    static constexpr int wheelHeight = 11;

    // The strip of the live counters: 10 by 154 px, the digits 0 to 9 and 0 again.
    // Null while no counter is alive.
    static rt::BitmapDataPtr counterBMP;

    std::vector<Wheel> Digits;

    explicit Counter(int wheels = 3);
    ~Counter() override;

    // Draws a new strip (with new noise) for the counters made from now on.
    static void initiateCounter();

    // Clamped to 0 .. 10^wheels - 1; the fraction is ignored. NaN leaves the targets alone.
    void setCounter(double value);
    // One frame of rolling.
    void EF();
    // Tears the counter down; the strip goes when no live counter is left.
    void remove();

private:
    static rt::BitmapDataPtr makeOverlay();
    void release();

    rt::ListenerId frameListener_ = 0;
    bool alive_ = false;
    static int liveCounters_;
};

} // namespace q2
