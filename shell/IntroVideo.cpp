/*
 * Draws a 440 x 248 animated clip from vector shapes. The constructor builds the still layers once
 * (sky, dawn, sun, three dunes, title) and listens for frame events. While playing, each event
 * moves the clip one frame on through gotoFrame(), which calls drawFrame() to set what changes.
 * Nothing is carried from one picture to the next but the frame number, so a jump to a frame looks
 * the same as playing up to it.
 */
#include "shell/IntroVideo.h"

#include <algorithm>
#include <cmath>

#include "Interface/EngineText.h"
#include "platform/display/Event.h"

namespace q2 {

namespace {

constexpr unsigned night = 0x231710, rust = 0x8C4A2B, ochre = 0xB9843F, sand = 0xD8B57A, ink = 0x1E1610;

// Progress from 0 to 1 between two frames, held at the ends: ramp(140, 110, 170) is 30 / 60 = 0.5.
// `from` and `to` must differ, as their difference is the divisor.
double ramp(int frame, int from, int to) { return std::clamp(double(frame - from) / (to - from), 0.0, 1.0); }

// Fills from the crest down to the clip's bottom edge. `waves` counts half periods across the
// width, so 2 gives one full sine; `phase` shifts the crests.
void dune(rt::Graphics& g, unsigned colour, double baseY, double height, double waves, double phase) {
    g.beginFill(colour);
    g.moveTo(0, IntroVideo::clipHeight);
    for (int x = 0; x <= 440; x += 8) g.lineTo(x, baseY - height * std::sin(x / 440.0 * waves * M_PI + phase));
    g.lineTo(440, IntroVideo::clipHeight);
    g.endFill();
}

// A camel seen from the side, walking right, drawn as the title picture's camels are: body,
// hump and neck each a solid shape of their own (one fill would leave holes where they
// overlap), and four legs that swing with `step`.
void camel(rt::Graphics& g, double x, double y, double step) {
    auto solid = [&](auto draw) {
        g.beginFill(ink);
        draw();
        g.endFill();
    };
    solid([&] { g.drawEllipse(x - 11, y - 19, 22, 10); });
    solid([&] { g.drawEllipse(x - 7, y - 22, 10, 8); });
    solid([&] {
        g.moveTo(x + 9, y - 13);
        g.lineTo(x + 15, y - 22);
        g.lineTo(x + 20, y - 23);
        g.lineTo(x + 20, y - 20);
        g.lineTo(x + 16, y - 19);
        g.lineTo(x + 11, y - 10);
        g.lineTo(x + 9, y - 13);
    });
    g.lineStyle(1.6, ink);
    // The foot moves up to 2.5 units either way, while the top of the leg stays fixed.
    const double s = std::sin(step) * 2.5;
    struct Leg {
        double top, foot, swing;
    };
    // The outer two legs swing together and the inner two against them, hence the opposite signs
    // of `s`.
    for (const Leg& leg : {Leg{-8, -9, s}, Leg{-5, -4, -s}, Leg{5, 6, -s}, Leg{8, 7, s}}) {
        g.moveTo(x + leg.top, y - 10);
        g.lineTo(x + leg.foot + leg.swing, y);
    }
    // Ends the line style, so the next camel's solid shapes get no outline.
    g.lineStyle();
}

void walker(rt::Graphics& g, double x, double y, double step) {
    g.beginFill(ink);
    g.drawCircle(x, y - 15, 2);
    g.drawRect(x - 1.5, y - 13, 3, 7);
    g.endFill();
    g.lineStyle(1.4, ink);
    double s = std::sin(step) * 2.5;
    g.moveTo(x, y - 6);
    g.lineTo(x + s, y);
    g.moveTo(x, y - 6);
    g.lineTo(x - s, y);
    g.lineStyle();
}

} // namespace

IntroVideo::IntroVideo() {
    auto sky = make<rt::Shape>();
    sky->graphics.beginGradientFill(rt::GradientType::Linear, {0x0E0A08, night}, {1, 1}, {0, 255},
                                    rt::Matrix::gradientBox(440, 200, M_PI / 2));
    sky->graphics.drawRect(0, 0, 440, 248);
    dawn_ = make<rt::Shape>();
    dawn_->graphics.beginGradientFill(rt::GradientType::Linear, {0x3F5A78, 0xC98A4B, 0xF1C27A}, {1, 1, 1},
                                      {0, 170, 255}, rt::Matrix::gradientBox(440, 190, M_PI / 2));
    dawn_->graphics.drawRect(0, 0, 440, 248);
    sun_ = make<rt::Shape>();
    sun_->graphics.beginFill(0xF8E2A8);
    sun_->graphics.drawCircle(0, 0, 18);
    sun_->graphics.endFill();
    sun_->x = 300;
    auto far = make<rt::Shape>();
    dune(far->graphics, rust, 180, 14, 3, 0.6);
    auto middle = make<rt::Shape>();
    dune(middle->graphics, ochre, 200, 10, 2, 2.1);
    caravan_ = make<rt::Shape>();
    auto near = make<rt::Shape>();
    dune(near->graphics, sand, 232, 8, 1.5, 0.2);
    title_ =
        std::make_shared<EngineText>("QAVRELIN 2", 0xF1E2C0, 30, "center", 0, 48, 440, NAN, false, false, "", "bold");
    addChild(title_);
    // The frame test holds the last picture: at 240 nothing more is drawn, though `playing_` stays
    // true.
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) {
        if (playing_ && frame_ < totalFrames) gotoFrame(frame_ + 1);
    });
    drawFrame();
}

IntroVideo::~IntroVideo() = default;

void IntroVideo::gotoFrame(int frame) {
    frame_ = std::clamp(frame, 1, totalFrames);
    drawFrame();
}

void IntroVideo::drawFrame() {
    dawn_->alpha = ramp(frame_, 1, 150);
    // The sun climbs from y 215 at frame 1 to y 125 at frame 200, then stays there.
    sun_->y = 215 - 90 * ramp(frame_, 1, 200);
    title_->alpha = ramp(frame_, 110, 170);
    title_->y = 60 - 12 * ramp(frame_, 110, 200);
    auto& g = caravan_->graphics;
    // The caravan is one shape redrawn for every frame; without this the earlier pictures would
    // remain under the new one.
    g.clear();
    double lead = -60 + frame_ * 1.4;
    double step = frame_ * 0.45;
    // Camels follow 30 units apart, their steps 1.3 out of phase so they do not march as one.
    for (int i = 0; i < 4; ++i) camel(g, lead - i * 30, 214, step + i * 1.3);
    walker(g, lead + 18, 215, step * 1.2);
    walker(g, lead - 124, 215, step * 1.2 + 1);
}

// The listener goes first, since it holds a plain pointer to this clip.
void IntroVideo::remove() {
    removeEventListener(frameListener_);
    removeChildren();
    removeFromParent();
}

} // namespace q2
