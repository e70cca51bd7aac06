/*
 * Rolls a row of digit wheels toward a number by sliding one shared bitmap strip behind small
 * masked windows. initiateCounter() paints the strip when none exists, the constructor hangs a
 * view of it in each wheel, setCounter() merely stores target digits, and EF(), run by the frame
 * listener, does the moving. liveCounters_ counts the counters that hold the strip: the
 * constructor raises it and release() lowers it, dropping the strip at zero. Both remove() and the
 * destructor go through release().
 */
#include "Interface/Counter.h"

#include "Interface/EngineText.h"
#include "platform/core/Random.h"
#include "platform/display/Event.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace q2 {

namespace {

// Eleven digits at a pitch of 14 px, since 0 is drawn at both ends: 11 * 14 = 154.
constexpr int stripHeight = 154;
constexpr double step = 1.0 / 7; // a seventh of a digit: 2 px of the 14 px pitch
// Far above the rounding error that added sevenths build up, and far below one step.
constexpr double tieSlack = 1e-9;

struct Shade {
    std::uint32_t color;
    int alpha;
};
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t white = 0xFFFFFF;

// One row per pixel row of the window, from the top: the wheel's curve catches the light
// a little above the middle and falls into shadow toward both edges.
constexpr Shade overlayShades[Counter::wheelHeight] = {
    {black, 150}, {black, 100}, {black, 50}, {white, 10},  {white, 20},  {white, 10},
    {black, 30},  {black, 60},  {black, 90}, {black, 120}, {black, 150},
};
constexpr Shade leftShades[Counter::wheelHeight] = {
    {black, 150}, {black, 75}, {black, 0},  {white, 30},  {white, 60},  {white, 45},
    {white, 30},  {white, 15}, {black, 50}, {black, 100}, {black, 150},
};
constexpr int rightAlphas[Counter::wheelHeight] = {150, 130, 110, 90, 70, 50, 70, 90, 110, 130, 150};

// The alpha goes into the top byte, so {white, 10} becomes 0x0AFFFFFF.
std::uint32_t argb(const Shade& s) { return std::uint32_t(s.alpha) << 24 | s.color; }

int roundHalfUp(double x) { return int(std::floor(x + 0.5)); }

} // namespace

rt::BitmapDataPtr Counter::counterBMP;
int Counter::liveCounters_ = 0;

void Counter::initiateCounter() {
    auto noise = std::make_shared<rt::BitmapData>(wheelWidth, stripHeight, false);
    for (int y = 0; y < stripHeight; ++y)
        for (int x = 0; x < wheelWidth; ++x) {
            // One random brightness feeds the three channels in fixed proportions, so the noise
            // varies in lightness and not in hue: v = 80 gives 80, 72 and 58.
            const double v = 70 + 20 * rt::Random::real();
            const std::uint32_t r = std::uint32_t(roundHalfUp(v));
            const std::uint32_t g = std::uint32_t(roundHalfUp(0.8961 * v));
            const std::uint32_t b = std::uint32_t(roundHalfUp(0.72727 * v));
            noise->setPixel32(x, y, 0xFF000000u | r << 16 | g << 8 | b);
        }

    rt::Container strip;
    strip.addChild(std::make_shared<rt::Bitmap>(noise));
    // Digit 3 is centred at 14 * 3 + 5.5 = 47.5. A wheel standing on 3 shifts the strip up by 42,
    // which brings that digit to 5.5, half the window's height.
    for (int k = 0; k <= 10; ++k) {
        auto digit = std::make_shared<EngineText>(std::to_string(k % 10), 0xFFF9E3, 10, "center");
        // In the middle of the wheel's window when the wheel stands on it.
        digit->centreGlyphsOn(digitPitch * k + wheelHeight / 2.0);
        strip.addChild(digit);
    }

    // Flattened into one opaque bitmap, so rolling a wheel moves a bitmap and lays out no text.
    counterBMP = std::make_shared<rt::BitmapData>(wheelWidth, stripHeight, false);
    counterBMP->draw(strip);
}

rt::BitmapDataPtr Counter::makeOverlay() {
    auto overlay = std::make_shared<rt::BitmapData>(wheelWidth, wheelHeight, true, 0);
    for (int y = 0; y < wheelHeight; ++y) {
        overlay->setPixel32(0, y, argb(leftShades[y]));
        for (int x = 1; x < wheelWidth - 1; ++x) overlay->setPixel32(x, y, argb(overlayShades[y]));
        overlay->setPixel32(wheelWidth - 1, y, argb({black, rightAlphas[y]}));
    }
    return overlay;
}

Counter::Counter(int wheels) {
    if (!counterBMP) initiateCounter();
    alive_ = true;
    ++liveCounters_;

    const int n = wheels > 0 ? wheels : 0;
    Digits.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        // With four wheels, wheel 3 stands at x = 0 and wheels 2, 1 and 0 at 12, 22 and 32.
        Wheel& wheel = Digits[std::size_t(i)];
        // wheels touch, with a 2 px gap before every group of three from the units
        const double x = wheelWidth * (n - 1 - i) + 2 * ((n - 1) / 3 - i / 3);

        wheel.Display = make<rt::Container>();
        wheel.Display->x = x;
        wheel.BM = std::make_shared<rt::Bitmap>(counterBMP);
        wheel.Overlay = std::make_shared<rt::Bitmap>(makeOverlay());
        wheel.Display->addChild(wheel.BM);
        wheel.Display->addChild(wheel.Overlay);

        wheel.Mask = make<rt::Shape>();
        wheel.Mask->x = x;
        wheel.Mask->graphics.beginFill(0x000000);
        wheel.Mask->graphics.drawRect(0, 0, wheelWidth, wheelHeight);
        wheel.Mask->graphics.endFill();
        wheel.Display->setMask(wheel.Mask);
    }

    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) { EF(); });
}

Counter::~Counter() { release(); }

// Cuts the value into one digit per wheel: 257 gives wheel 0 a 7, wheel 1 floor(57 / 10) = 5 and
// wheel 2 a 2. Infinity is caught by the limit, so fmod gets a finite number.
void Counter::setCounter(double value) {
    if (std::isnan(value)) return;
    const double limit = std::pow(10.0, double(Digits.size()));
    if (value < 0) value = 0;
    if (value >= limit) value = limit - 1;
    double place = 1;
    for (Wheel& wheel : Digits) {
        wheel.Val = int(std::floor(std::fmod(value, place * 10) / place));
        place *= 10;
    }
}

// Rolling from 9 to 1 gives diff = -8, which is more than 5, so the way over the seam is taken:
// distance 2, forward. Past 10 the position drops by 10, which goes unseen because the strip shows
// 0 at both places.
void Counter::EF() {
    for (Wheel& wheel : Digits) {
        if (wheel.currPos != wheel.Val) {
            const double diff = wheel.Val - wheel.currPos;
            // Sevenths do not add up exactly: a wheel that stands on 2 may sit a hair off,
            // and five apart must still break the tie the way the difference points.
            const bool acrossSeam = std::fabs(diff) > 5 + tieSlack;
            const double dist = acrossSeam ? 10 - std::fabs(diff) : std::fabs(diff);
            // A third of a step: rounding leftovers count as arrived, so the wheel does not jitter
            // about its digit.
            if (dist > 0.05) {
                const bool forward = (diff > 0) != acrossSeam;
                wheel.currPos += forward ? step : -step;
            }
        }
        while (wheel.currPos < 0) wheel.currPos += 10;
        while (wheel.currPos > 10) wheel.currPos -= 10;
        wheel.BM->y = -roundHalfUp(digitPitch * wheel.currPos);
    }
}

void Counter::remove() {
    removeEventListener(frameListener_);
    removeChildren();
    Digits.clear();
    release();
}

void Counter::release() {
    // The flag lets remove() be followed by the destructor without lowering the count twice.
    if (!alive_) return;
    alive_ = false;
    if (--liveCounters_ == 0) counterBMP.reset();
}

} // namespace q2
