/*
 * Turns the view and course held in GameData into what the chart shows, and turns input into
 * changes of both. Panning and zooming change the stored centre or scale; updateZoom() then clamps
 * the scale and resizes the marks, and updateMap() moves innerMap and redraws the grid. Held keys
 * and buttons merely set flags in pressedButtons, which EF() works off each frame. Clicks set the
 * start and then the end of a course, and MM() draws the open course to the pointer in between.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/MapPoint.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "platform/display/Event.h"
#include "platform/media/Sound.h"

namespace q2 {

namespace {

// The chart panel's inner frame and the view's centre on it, in panel pixels.
constexpr double centreX = 280, centreY = 205;
constexpr double frameLeft = 15, frameRight = 545, frameTop = 15, frameBottom = 395;
// Half of the inner frame: (545 - 15) / 2 = 265 and (395 - 15) / 2 = 190. These must follow the
// frame, since drawGrid() derives the visible map range from them.
constexpr double halfWidth = 265, halfHeight = 190;
constexpr double gridAlpha = 0.3;

// The arrows and W, D, S, A hold the pan buttons up, right, down and left.
int keyButton(int keyCode) {
    // The result is an index into buttons and pressedButtons; -1 marks a key that does not pan,
    // and callers must test for it before indexing.
    switch (keyCode) {
    case rt::keys::UP:
    case 'W': return 0;
    case rt::keys::RIGHT:
    case 'D': return 1;
    case rt::keys::DOWN:
    case 'S': return 2;
    case rt::keys::LEFT:
    case 'A': return 3;
    default: return -1;
    }
}

constexpr int resetKey = rt::keys::F1 + 2; // F3

} // namespace

double NavigationScreen::gridStep(double scale) {
    // At scale 1 the width is 560 * 8 = 4480 map units; a tenth is 448, whose logarithm 2.65
    // rounds to 3, so the step is 1000. At scale 10 it is 100. The scale must be above zero.
    const double visibleWidth = 560 * defaultReduction / scale;
    return std::pow(10.0, std::floor(std::log10(visibleWidth / 10) + 0.5));
}

std::string NavigationScreen::sextantAge(double seconds) {
    // Whole minutes first, so 59 min 40 s reads one hour and not sixty minutes; a fix from
    // the future (a clock set back by a save repair) reads as just taken.
    const double minutes = std::floor((seconds > 0 ? seconds : 0) / 60 + 0.5);
    const std::string text = Texts::fetch(sextantAgeText);
    // Both numbers are split from the same rounded total: 5400 seconds are 90 minutes, shown as 1
    // and 30.
    return Texts::replace(Texts::replace(text, "@hours@", std::to_string((long long)std::floor(minutes / 60))),
                          "@minutes@", std::to_string((long long)std::fmod(minutes, 60)));
}

MapPoint NavigationScreen::pointerOnMap() const {
    // The pointer is read in innerMap's own coordinates, where pan and zoom are already undone, so
    // the factor 8 is all that remains.
    return {innerMap->mouseX() * defaultReduction, innerMap->mouseY() * defaultReduction};
}

void NavigationScreen::updateZoom() {
    if (!GD) return;
    // The clamped value is stored back, so further zoom steps start from the limit and not from
    // somewhere beyond it.
    GD->mapScale = std::clamp(GD->mapScale, minScale, maxScale);
    const double scale = GD->mapScale;
    // This comes to 10 panel pixels a frame at any zoom: 80 map units at scale 1, 20 at scale 4.
    movePerFrame = defaultReduction / scale * 10;
    // Names and course marks grow more slowly than the chart, so they stay readable.
    const double k = 1 / std::pow(scale, 0.7);
    for (NavigationTownMark& mark : mapTowns) {
        // Marks of absent towns hold no text. The dots are not rescaled here, so they grow with
        // the chart.
        if (!mark.text) continue;
        mark.text->scaleX = mark.text->scaleY = k;
        // Scaling changes the width of the name, so it is centred over the dot again afterwards.
        mark.text->x = -mark.text->width() / 2;
    }
    startMark->scaleX = startMark->scaleY = k;
    endMark->scaleX = endMark->scaleY = k;
    innerMap->scaleX = innerMap->scaleY = scale;
}

void NavigationScreen::updateMap() {
    if (!GD) return;
    // The marks were counted when the screen was built, so both lengths bound the loop.
    for (std::size_t i = 0; i < mapTowns.size() && i < GD->Towns.size(); ++i)
        if (mapTowns[i].disp)
            mapTowns[i].disp->visible = GD->Towns[i] && GD->Towns[i]->active && GD->Towns[i]->discovered;
    const double scale = GD->mapScale;
    // Solved so that the view's centre lands on the panel's centre. With centre 4000 and scale 2
    // the offset is 280 - 500 * 2 = -720, and the point 4000 appears at 1000 - 720 = 280.
    // drawGrid() reads this offset, so it must be set first.
    innerMap->x = centreX - GD->mapCenterX / defaultReduction * scale;
    innerMap->y = centreY - GD->mapCenterY / defaultReduction * scale;
    drawGrid(gridStep(scale));
    drawPositionMark();
    // Moving the view puts another map point under a resting pointer, so an open course has to be
    // redrawn.
    MM();
}

// Grid lines at every multiple of the step, with ticks and alternate bands in the outer
// frames that stay fixed to the world while panning.
void NavigationScreen::drawGrid(double step) {
    const double scale = GD->mapScale;
    // Map units per panel pixel, which turns the half frame into the visible range.
    const double span = defaultReduction / scale;
    auto& g = innerMapLines->graphics;
    g.clear();

    // One description per direction lets the same code draw both sets of lines. The lines lie
    // outside innerMap, so scale and offset are applied by hand.
    struct Axis {
        double centre, half, offset, from, to; // map centre, half view, layer offset, frame ends
        double strip1, strip2; // the two tick strips across the lines
        bool vertical;
    };
    const Axis axes[] = {
        {GD->mapCenterX, halfWidth, innerMap->x, frameLeft, frameRight, 5, 400, true},
        {GD->mapCenterY, halfHeight, innerMap->y, frameTop, frameBottom, 5, 550, false},
    };
    for (const Axis& a : axes) {
        const double low = a.centre - a.half * span, high = a.centre + a.half * span;
        const long long first = (long long)std::ceil(low / step), last = (long long)std::floor(high / step);
        auto at = [&](double value) { return value / defaultReduction * scale + a.offset; };
        auto line = [&](double p, double from, double to) {
            if (a.vertical) {
                g.moveTo(p, from);
                g.lineTo(p, to);
            } else {
                g.moveTo(from, p);
                g.lineTo(to, p);
            }
        };
        auto band = [&](double p1, double p2, double strip) {
            if (a.vertical) g.drawRect(p1, strip, p2 - p1, 5);
            else g.drawRect(strip, p1, 5, p2 - p1);
        };
        g.lineStyle(1, innerMapColor, gridAlpha);
        for (long long k = first; k <= last; ++k)
            line(at(double(k) * step), a.vertical ? frameTop : frameLeft, a.vertical ? frameBottom : frameRight);
        g.lineStyle(1, innerMapColor, 1);
        // The ends of the frame get a tick as well, which closes each strip.
        for (double strip : {a.strip1, a.strip2}) {
            line(a.from, strip, strip + 5);
            line(a.to, strip, strip + 5);
            for (long long k = first; k <= last; ++k) line(at(double(k) * step), strip, strip + 5);
        }
        g.lineStyle();
        g.beginFill(innerMapColor, gridAlpha);
        // An even k shades the cell from k - 1 to k. Counting one past the last line catches the
        // cell cut off by the far edge. Since k counts from the map's origin, the shading stays
        // with the same cells while panning.
        for (long long k = first; k <= last + 1; ++k) {
            if (k % 2 != 0) continue;
            // Cells are trimmed to the frame. In the example above k = 2 would run from -95 to 30
            // and is drawn from 15 to 30.
            const double p1 = std::max(at(double(k - 1) * step), a.from), p2 = std::min(at(double(k) * step), a.to);
            if (p2 <= p1) continue;
            for (double strip : {a.strip1, a.strip2}) band(p1, p2, strip);
        }
        g.endFill();
    }
}

void NavigationScreen::drawPositionMark() {
    auto& g = navigationMark->graphics;
    g.clear();
    // Cleared up front, so with neither a working device nor a sextant fix no old text stays
    // behind.
    navText->setText("");
    const Caravan* player = GD->Caravans.empty() ? nullptr : GD->Caravans[0].get();
    if (player && player->devicesWorking(positionDevice) > 0) {
        const double x = player->x / defaultReduction, y = player->y / defaultReduction;
        const double r = 40 / defaultReduction, arm = 80 / defaultReduction;
        // The cross grows with innerMap, but its stroke keeps its width because line scaling is
        // off.
        g.lineStyle(1.5, markerColor, 1, rt::LineScaleMode::None);
        g.drawCircle(x, y, r);
        g.moveTo(x - arm, y);
        g.lineTo(x + arm, y);
        g.moveTo(x, y - arm);
        g.lineTo(x, y + arm);
        navText->setText(Texts::fetch(exactPositionText));
    } else if (GD->lastSextantPos.size() >= 2) {
        // A fix is drawn as a faint disc whose radius is the stored offset, where a working device
        // gives a cross at the caravan's position.
        g.beginFill(markerColor, 0.2);
        g.drawCircle(GD->lastSextantPos[0] / defaultReduction, GD->lastSextantPos[1] / defaultReduction,
                     GD->lastSextantOffset / defaultReduction);
        g.endFill();
        navText->setText(Texts::fetch(sextantText) + "\n" + sextantAge(GD->Time - GD->lastSextantMeasurement));
    }
}

void NavigationScreen::EF(rt::Event*) {
    if (stopped || !GD) return;
    // Index 6, the reset button, is left out because pressButton() handles it at once. Several
    // flags may be set, so up and right together pan diagonally.
    for (int b = 0; b < 6; ++b) {
        if (!pressedButtons[std::size_t(b)]) continue;
        switch (b) {
        case 0: GD->mapCenterY -= movePerFrame; break;
        case 1: GD->mapCenterX += movePerFrame; break;
        case 2: GD->mapCenterY += movePerFrame; break;
        case 3: GD->mapCenterX -= movePerFrame; break;
        // At 5 percent a frame, going from scale 1 to the limit of 10 takes 48 frames. The centre
        // is untouched, so zooming keeps the middle of the view in place.
        case 4: GD->mapScale *= 1.05; break;
        case 5: GD->mapScale *= 0.95; break;
        }
        // The clamp must happen before updateMap() uses the scale for the offsets and the grid.
        if (b >= 4) updateZoom();
        updateMap();
    }
}

void NavigationScreen::keyPressed(rt::Event& event) {
    if (stopped) return;
    const auto& key = static_cast<const rt::KeyboardEvent&>(event);
    if (key.keyCode == resetKey) return resetZoom();
    // Key repeat does no harm here, as it sets a flag that is already set.
    if (const int b = keyButton(key.keyCode); b >= 0) pressedButtons[std::size_t(b)] = true;
}

void NavigationScreen::keyReleased(rt::Event& event) {
    if (stopped) return;
    const auto& key = static_cast<const rt::KeyboardEvent&>(event);
    if (const int b = keyButton(key.keyCode); b >= 0) pressedButtons[std::size_t(b)] = false;
}

void NavigationScreen::wheelZoom(rt::Event& event) {
    if (stopped || !GD) return;
    const int delta = static_cast<const rt::MouseEvent&>(event).delta;
    // A flung wheel can report a huge delta; past 20 steps the scale is at its bound anyway.
    const int steps = std::min(std::abs(delta), maxWheelSteps);
    // The sign of delta chooses the direction and its size the number of steps: 3 gives 1.05
    // cubed, about 1.16, and the cap of 20 gives about 2.65.
    for (int i = 0; i < steps; ++i) GD->mapScale *= delta > 0 ? 1.05 : 0.95;
    updateZoom();
    updateMap();
}

void NavigationScreen::pressButton(const Button& button) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The callback passes just the button, so its index is found by comparing addresses.
        if (buttons[i].get() != &button) continue;
        if (i == 6) resetZoom();
        pressedButtons[i] = true;
    }
}

void NavigationScreen::releaseButton(const Button& button) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].get() == &button) pressedButtons[i] = false;
}

void NavigationScreen::resetZoom() {
    if (!GD) return;
    // Starting from opposite infinities lets the first discovered town set all four sides.
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    int n = 0;
    for (const auto& town : GD->Towns) {
        if (!town || !town->discovered) continue;
        left = std::min(left, town->x());
        right = std::max(right, town->x());
        top = std::min(top, town->y());
        bottom = std::max(bottom, town->y());
        ++n;
    }
    // With nothing discovered there is no box to fit: the view stays where it is, at scale 1.
    if (n > 0) {
        GD->mapCenterX = (left + right) / 2;
        GD->mapCenterY = (top + bottom) / 2;
    }
    // A single town makes a box of no size, which cannot give a scale.
    if (n <= 1) GD->mapScale = 1;
    else {
        const double fit =
            std::min(560 / ((right - left) / defaultReduction), 410 / ((bottom - top) / defaultReduction));
        // Towns 8000 apart across and 2000 down give min(0.56, 1.64) = 0.56, and the margin of a
        // tenth makes it 0.504. The cap keeps close towns at 0.999 at most; a result below
        // minScale is raised by updateZoom().
        GD->mapScale = std::min(std::max(fit, minScale), 1.11) * 0.9;
    }
    updateZoom();
    updateMap();
}

void NavigationScreen::clickOnMap(rt::Event*) {
    if (stopped || !GD) return;
    if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
    const MapPoint point = pointerOnMap();
    // A click on a finished course clears it and goes on to the next test, so the same click
    // already sets the new start.
    if (GD->routeStart && GD->routeEnd) {
        GD->routeStart.reset();
        GD->routeEnd.reset();
    }
    if (!GD->routeStart) {
        GD->routeStart = point;
        markerLine->graphics.clear();
    } else if (!GD->routeEnd) {
        GD->routeEnd = point;
        drawCourse(GD->routeStart->x, GD->routeStart->y, point.x, point.y);
    }
    updateMarks();
    updateInfoText();
}

void NavigationScreen::updateMarks() {
    if (!GD) return;
    startMark->visible = GD->routeStart.has_value();
    if (GD->routeStart) {
        startMark->x = GD->routeStart->x / defaultReduction;
        startMark->y = GD->routeStart->y / defaultReduction;
    }
    endMark->visible = GD->routeEnd.has_value();
    if (GD->routeEnd) {
        endMark->x = GD->routeEnd->x / defaultReduction;
        endMark->y = GD->routeEnd->y / defaultReduction;
        // Without a finite bearing the mark stays unturned, pointing up.
        endMark->rotation = std::isfinite(direction) ? direction : 0;
    }
}

void NavigationScreen::MM(rt::Event*) {
    // Runs just while a start is set and the end is open, so a finished course does not follow the
    // pointer.
    if (stopped || !GD || !GD->routeStart || GD->routeEnd) return;
    const MapPoint pointer = pointerOnMap();
    drawCourse(GD->routeStart->x, GD->routeStart->y, pointer.x, pointer.y);
    updateInfoText();
}

void NavigationScreen::drawCourse(double x1, double y1, double x2, double y2) {
    auto& g = markerLine->graphics;
    g.clear();
    g.lineStyle(2, markerColor, 1, rt::LineScaleMode::None);
    // Drawn in innerMap's coordinates, so pan and zoom carry the line along and a finished course
    // needs no redrawing when the view changes.
    g.moveTo(x1 / defaultReduction, y1 / defaultReduction);
    g.lineTo(x2 / defaultReduction, y2 / defaultReduction);
}

} // namespace q2
