#include "shell/PlaceholderScreen.h"

#include <cmath>

#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"

namespace q2 {

namespace {

constexpr std::uint32_t sand = 0xD8B57A, ochre = 0xB9843F, rust = 0x8C4A2B, leather = 0x5A3621,
                        night = 0x231710, parchment = 0xF1E2C0, ink = 0x1E1610;

rt::ShapePtr dune(double baseY, double crestX, double crestY, std::uint32_t colour) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics.beginFill(colour);
    s->graphics.moveTo(0, baseY);
    s->graphics.curveTo(crestX, crestY, 880, baseY - 30);
    s->graphics.lineTo(880, 495);
    s->graphics.lineTo(0, 495);
    s->graphics.endFill();
    return s;
}

// One pack animal with a rider-less load, drawn facing right around its feet.
rt::ShapePtr beast() {
    auto s = std::make_shared<rt::Shape>();
    auto& g = s->graphics;
    // Each part is its own fill: overlapping parts of one fill would cancel (even-odd).
    g.beginFill(ink);
    g.drawEllipse(-22, -38, 44, 20);                  // body
    g.beginFill(ink);
    g.drawEllipse(-12, -50, 22, 18);                  // hump
    g.beginFill(leather);
    g.drawRoundRect(-14, -46, 14, 10, 4);             // the load
    g.beginFill(ink);
    g.moveTo(14, -34);
    g.curveTo(30, -44, 26, -60);                      // neck
    g.lineTo(33, -60);
    g.curveTo(38, -40, 20, -24);
    g.beginFill(ink);
    g.drawEllipse(24, -66, 16, 9);                    // head
    g.endFill();
    g.lineStyle(3, ink);
    for (double lx : {-16.0, -9.0, 10.0, 16.0}) {
        g.moveTo(lx, -22);
        g.lineTo(lx + (lx < 0 ? -2 : 2), 0);
    }
    return s;
}

rt::ShapePtr walker() {
    auto s = std::make_shared<rt::Shape>();
    auto& g = s->graphics;
    g.beginFill(ink);
    g.drawCircle(0, -34, 4);
    g.moveTo(-5, -29);
    g.lineTo(5, -29);
    g.lineTo(7, -12);
    g.lineTo(-7, -12);
    g.endFill();
    g.lineStyle(2.5, ink);
    g.moveTo(-3, -12);
    g.lineTo(-5, 0);
    g.moveTo(3, -12);
    g.lineTo(5, 0);
    g.lineStyle(1.5, leather);
    g.moveTo(6, -26);
    g.lineTo(10, 0);                                  // a walking staff
    return s;
}

// A faint sand grain texture as a bitmap, so the screen shows pictures as well as shapes.
rt::BitmapPtr grain() {
    auto bd = std::make_shared<rt::BitmapData>(880, 160, true, 0);
    unsigned seed = 7;
    for (int y = 0; y < bd->height(); ++y)
        for (int x = 0; x < bd->width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 13 == 0) bd->setPixel32(x, y, 0x30000000u | rust);
        }
    auto b = std::make_shared<rt::Bitmap>(bd);
    return b;
}

} // namespace

PlaceholderScreen::PlaceholderScreen() {
    auto sky = std::make_shared<rt::Shape>();
    sky->graphics.beginGradientFill(rt::GradientType::Linear, {night, rust, ochre}, {1, 1, 1}, {0, 150, 255},
                                    rt::Matrix::gradientBox(880, 330, M_PI / 2));
    sky->graphics.drawRect(0, 0, 880, 330);
    addChild(sky);

    sun_ = std::make_shared<rt::Shape>();
    sun_->x = 650;
    sun_->y = 250;
    drawSun(false);
    addChild(sun_);
    auto sunHolder = std::make_shared<rt::Container>();   // shapes take no pointer events themselves
    sunHolder->addChild(removeChild(sun_));
    addChild(sunHolder);
    sunHolder->addEventListener(rt::events::ROLL_OVER, [this](rt::Event&) { drawSun(true); });
    sunHolder->addEventListener(rt::events::ROLL_OUT, [this](rt::Event&) { drawSun(false); });

    addChild(dune(300, 300, 230, ochre));
    addChild(dune(380, 600, 290, sand));
    auto g = grain();
    g->y = 335;
    auto grainMask = dune(380, 600, 290, sand);   // the grain lies on the near dune only
    addChild(g);
    addChild(grainMask);
    g->setMask(grainMask);

    caravan_ = std::make_shared<rt::Container>();
    caravan_->y = 352;
    for (int i = 0; i < 3; ++i) {
        auto b = beast();
        b->x = 70.0 * i;
        b->y = -4.0 * i;
        caravan_->addChild(b);
    }
    auto w = walker();
    w->x = 215;
    w->y = -10;
    caravan_->addChild(w);
    caravan_->scaleX = caravan_->scaleY = 0.9;
    caravan_->x = 120;
    addChild(caravan_);

    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) {
        caravan_->x += 0.25;   // a slow crawl across the dunes
        if (caravan_->x > 900) caravan_->x = -260;
    });
}

void PlaceholderScreen::drawSun(bool lit) {
    auto& g = sun_->graphics;
    g.clear();
    g.beginFill(parchment, lit ? 0.35 : 0.18);
    g.drawCircle(0, 0, 70);
    g.endFill();
    g.beginFill(lit ? 0xFFF6DF : parchment);
    g.drawCircle(0, 0, 46);
    g.endFill();
}

void PlaceholderScreen::remove() {
    removeAllEventListeners();
    removeChildren();
    sun_.reset();
    caravan_.reset();
}

} // namespace q2
