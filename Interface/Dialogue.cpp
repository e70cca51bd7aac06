/*
 * Builds a textured panel in layers and engraves lines and frames into it pixel by pixel. The
 * constructor stacks the background, a highlight and a shadow bitmap, and a foreground texture
 * masked by FGMask. The drawing methods go through light() and dark(), which write to the two
 * bevel bitmaps, while addToMask() supplies shapes that let the foreground through. remove()
 * releases the layers, so drawing and addToMask() need a panel that has not been removed.
 */
#include "Interface/Dialogue.h"

#include <algorithm>
#include <cmath>

#include "Interface/ImportedBitmap.h"
#include "platform/core/Random.h"
#include "platform/display/BitmapData.h"

namespace q2 {

namespace {

// Both colours carry a zero alpha byte; light() and dark() put the alpha of each pixel there.
constexpr std::uint32_t white = 0x00FFFFFF;
constexpr std::uint32_t black = 0x00000000;

// Places a texture so that a random w x h window of it covers the panel.
void offsetAtRandom(rt::DisplayObject& texture, double w, double h) {
    // A texture 800 wide behind a panel 300 wide lands between x = -500 and 0. The texture must be
    // at least as large as the panel, or the offset turns positive and leaves a bare edge.
    double tw = texture.width(), th = texture.height();
    texture.x = -rt::Random::real() * (tw - w);
    texture.y = -rt::Random::real() * (th - h);
}

rt::BitmapPtr blankLayer(double w, double h, rt::BlendMode mode) {
    // Fractions are cut off, and a size below one pixel still gets a 1 by 1 bitmap.
    int pw = std::max(1, int(w)), ph = std::max(1, int(h));
    auto layer = std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(pw, ph, true, 0));
    layer->blendMode = mode;
    return layer;
}

} // namespace

Dialogue::Dialogue(double width, double height) : dialogueWidth(width), dialogueHeight(height) {
    const double w = width, h = height;
    BG = std::make_shared<ImportedBitmap>("InterfaceBackground.png");
    offsetAtRandom(*BG, w, h);
    BGMask = std::make_shared<rt::Shape>();
    BGMask->graphics.beginFill(0x000000);
    BGMask->graphics.drawRect(0, 0, w, h);
    BGMask->graphics.endFill();
    BG->setMask(BGMask);

    highlights = blankLayer(w, h, rt::BlendMode::Screen);
    shadows = blankLayer(w, h, rt::BlendMode::Multiply);
    // The bevel: three lines per edge, each one pixel shorter at both ends than the last.
    const std::uint32_t lightAlpha[3] = {0x22, 0x44, 0x22};
    // The dark lines fade inward from the rim, while the light ones are strongest in the middle
    // line.
    const std::uint32_t darkAlpha[3] = {0x88, 0x66, 0x44};
    for (int k = 0; k < 3; ++k) {
        for (double i = k; i <= w - 1 - k; ++i) {
            light(i, k, lightAlpha[k]);
            dark(i, h - 1 - k, darkAlpha[k]);
        }
        for (double j = k; j <= h - 1 - k; ++j) {
            light(k, j, lightAlpha[k]);
            dark(w - 1 - k, j, darkAlpha[k]);
        }
    }

    FG = std::make_shared<ImportedBitmap>("InterfaceForeground.png");
    offsetAtRandom(*FG, w, h);
    FGMask = std::make_shared<rt::Container>();
    // Both cached: the mask then works by alpha, so texts show in the texture by their glyphs.
    FG->cacheAsBitmap = true;
    FGMask->cacheAsBitmap = true;
    FG->setMask(FGMask);

    // The blend layers act on what lies beneath them, so they follow the background; the
    // foreground comes after them and keeps its own brightness.
    addChild(BG);
    addChild(BGMask);
    addChild(highlights);
    addChild(shadows);
    addChild(FG);
    addChild(FGMask);
}

void Dialogue::light(double x, double y, std::uint32_t alpha) {
    // Tested before the cast, because int() cuts toward zero and would turn -0.5 into column 0.
    if (x < 0 || y < 0) return;
    highlights->bitmapData->setPixel32(int(x), int(y), alpha << 24 | white);
}

void Dialogue::dark(double x, double y, std::uint32_t alpha) {
    if (x < 0 || y < 0) return;
    shadows->bitmapData->setPixel32(int(x), int(y), alpha << 24 | black);
}

void Dialogue::addToMask(rt::DisplayObjectPtr object) { FGMask->addChild(std::move(object)); }

// The groove is a dark row at y - 1 above a light one at y, with a fainter row outside each. The
// faint rows skip the three pixels at either end where the bevel lies: on a panel 100 wide they
// run from 3 to 96.
void Dialogue::drawHorizontalLine(double y, double fromX, double toX) {
    const double w = dialogueWidth;
    if (std::isnan(toX)) toX = w;
    for (double x = std::max(fromX, 0.0); x <= std::min(toX, w - 1); ++x) {
        dark(x, y - 1, 0x66);
        light(x, y, 0x33);
        if (x > 2 && x < w - 3) {
            dark(x, y - 2, 0x22);
            light(x, y + 1, 0x11);
        }
    }
}

void Dialogue::drawVerticalLine(double x, double fromY, double toY) {
    const double h = dialogueHeight;
    if (std::isnan(toY)) toY = h;
    for (double y = std::max(fromY, 0.0); y <= std::min(toY, h - 1); ++y) {
        dark(x - 1, y, 0x66);
        light(x, y, 0x33);
        if (y > 2 && y < h - 3) {
            dark(x - 2, y, 0x22);
            light(x + 1, y, 0x11);
        }
    }
}

// Sunken means dark top and left edges with light bottom and right ones; embossed swaps them. Both
// ends are included, so x = 10 and rw = 20 cover columns 10 to 30, which is 21 pixels.
void Dialogue::drawRectangle(double x, double y, double rw, double rh, bool sunken) {
    const double w = dialogueWidth, h = dialogueHeight;
    // One edge pixel and, where the panel allows, its faint neighbour a pixel further out.
    auto edge = [&](bool lit, double px, double py, double fx, double fy, bool faint) {
        if (lit) {
            light(px, py, 0x33);
            if (faint) light(fx, fy, 0x11);
        } else {
            dark(px, py, 0x66);
            if (faint) dark(fx, fy, 0x22);
        }
    };
    for (double i = std::max(x, 0.0); i <= std::min(x + rw, w - 1); ++i) {
        bool faint = i > 2 && i < w - 3;
        edge(!sunken, i, y, i, y - 1, faint);
        edge(sunken, i, y + rh, i, y + rh + 1, faint);
    }
    for (double j = std::max(y, 0.0); j <= std::min(y + rh, h - 1); ++j) {
        bool faint = j > 2 && j < h - 3;
        edge(!sunken, x, j, x - 1, j, faint);
        edge(sunken, x + rw, j, x + rw + 1, j, faint);
    }
}

void Dialogue::remove() {
    removeAllEventListeners();
    // The masks are detached while the textures and their mask objects still exist. The null tests
    // let remove() run a second time.
    if (BG) BG->setMask(nullptr);
    if (FG) FG->setMask(nullptr);
    removeChildren();
    BG.reset();
    BGMask.reset();
    highlights.reset();
    shadows.reset();
    FG.reset();
    FGMask.reset();
}

} // namespace q2
