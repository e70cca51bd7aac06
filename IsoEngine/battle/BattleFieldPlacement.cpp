/*
 * Puts a caravan's transport units and people on the field and enters each of them in the field's
 * maps and lists. addGroup lines the units up in a column centred on the location, then sets the
 * people down around the same point, and last sorts ActList by action points. Everything placed
 * marks its squares in ASMap before the next thing looks for room, so whoever comes first gets the
 * squares nearest the wanted spot. placeTransport reads the unit's direction, which therefore has
 * to be set before the call.
 */
#include <algorithm>
#include <cmath>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int cartCategory = 2, animalCategory = 1;

// Rounds halves upwards for negative values too: -2.5 becomes -2, where std::round would give -3.
double round(double v) { return std::floor(v + 0.5); }

int clampInto(double v, int size) { return std::clamp(int(round(v)), 0, size - 1); }

// The squares of ring r around (cx, cy) in the order units are tried: four runs of 2r.
template <class Try>
bool unitRing(int cx, int cy, int r, Try&& tryAt) {
    for (int x = cx - r; x <= cx + r - 1; ++x)
        if (tryAt(x, cy - r)) return true;
    for (int y = cy - r; y <= cy + r - 1; ++y)
        if (tryAt(cx + r, y)) return true;
    for (int x = cx + r; x >= cx - r + 1; --x)
        if (tryAt(x, cy + r)) return true;
    for (int y = cy + r; y >= cy - r + 1; --y)
        if (tryAt(cx - r, y)) return true;
    return false;
}

// People walk their rings one square further along each run.
template <class Try>
bool personRing(int cx, int cy, int r, Try&& tryAt) {
    // Starting one square on makes the corner (cx - r, cy - r) the last square tried instead of
    // the first; the ring still covers the same 8 * r squares.
    for (int x = cx - r + 1; x <= cx + r; ++x)
        if (tryAt(x, cy - r)) return true;
    for (int y = cy - r + 1; y <= cy + r; ++y)
        if (tryAt(cx + r, y)) return true;
    for (int x = cx + r - 1; x >= cx - r; --x)
        if (tryAt(x, cy + r)) return true;
    for (int y = cy + r - 1; y >= cy - r; --y)
        if (tryAt(cx - r, y)) return true;
    return false;
}

} // namespace

bool BattleField::surroundingsBlocked(int x, int y) const {
    // The square and its eight neighbours must all lie on the field and be free, so a square on
    // the field's edge is refused.
    for (int i = x - 1; i <= x + 1; ++i)
        for (int j = y - 1; j <= y + 1; ++j)
            if (!ASMap->inside(i, j) || ASMap->blocked(i, j)) return true;
    return false;
}

void BattleField::addGroup(const std::shared_ptr<Caravan>& caravan, int band, PointRecord location) {
    if (!caravan) return;
    // The group number is the index into Groups, GroupCaravans and GroupBands alike, so the three
    // must grow together.
    const int g = int(Groups.size());
    Groups.emplace_back();
    GroupCaravans.push_back(caravan);
    GroupBands.push_back(band);

    std::vector<std::shared_ptr<TransportUnit>> units;
    // A cart attached to another unit gets no place of its own here; it is set down together with
    // the unit that has it as its cart.
    for (const auto& unit : caravan->Transport)
        if (unit && !(unit->category() == cartCategory && unit->attachedTo)) units.push_back(unit);
    if (units.size() > std::size_t(maxUnitsOnField)) units.resize(maxUnitsOnField);

    if (!units.empty()) {
        const double heading = caravan->direction;
        int d;
        // The axis on which the location lies further from the middle decides between 0 or 2 and 1
        // or 3, and the heading picks one of the pair. At (90, 30) on a field of 100 by 60 with a
        // heading of pi, the x offset of 40 wins and d is 2.
        if (std::abs(location.x - gridWidth / 2.0) > std::abs(location.y - gridHeight / 2.0))
            d = heading < pi / 2 || heading >= 1.5 * pi ? 0 : 2;
        else d = heading <= pi ? 1 : 3;
        // Attached carts need the direction as well, because placeTransport reads it from them
        // too.
        for (const auto& unit : caravan->Transport)
            if (unit) unit->direction = d;

        const bool alongY = d == 0 || d == 2;
        // One free square goes between neighbours. Three units of length 4 take 2 + 12 = 14
        // squares, so the column begins 7 squares ahead of the location and is centred on it.
        double length = double(units.size()) - 1;
        for (const auto& unit : units) length += alongY ? unit->heightWithCart() : unit->widthWithCart();
        double cx = location.x, cy = location.y;
        const double half = round(length / 2);
        if (d == 0) cy -= half;
        else if (d == 1) cx += half;
        else if (d == 2) cy += half;
        else cx -= half;

        const auto fits = [&](int px, int py, int w, int h) {
            // (px, py) is the footprint's largest corner, and the test reaches one square beyond
            // it on every side: for w = 2 at px = 10 the unit fills 9 and 10, and 8 to 11 must be
            // free.
            for (int x = px - w; x <= px + 1; ++x)
                for (int y = py - h; y <= py + 1; ++y)
                    if (!ASMap->inside(x, y) || ASMap->blocked(x, y)) return false;
            return true;
        };

        for (const auto& unit : units) {
            const int uw = unit->width(), uh = unit->height();
            double ax = cx, ay = cy;
            if (alongY) ax = cx - 0.5 + uw / 2.0;
            else ay = cy - 0.5 + uh / 2.0;
            if (d == 0) ay = cy + uh - 1;
            else if (d == 3) ax = cx + uw - 1;
            // The ends of a long column can lie off the field, so the search begins from the
            // nearest square on it.
            const int nx = clampInto(ax, gridWidth), ny = clampInto(ay, gridHeight);

            std::shared_ptr<TransportUnit> cart;
            if (unit->cart)
                for (const auto& other : caravan->Transport)
                    if (other.get() == unit->cart) cart = other;
            int kx = 0, ky = 0;
            // Besides answering, this leaves the cart's corner in kx and ky. They are worked out
            // again on each try, so after a success they belong to the spot that passed.
            const auto tryAt = [&](int px, int py) {
                if (!fits(px, py, uw, uh)) return false;
                if (!cart) return true;
                const int cw = cart->width(), ch = cart->height();
                if (alongY) kx = int(round(px - uw / 2.0 + cw / 2.0));
                else ky = int(round(py - uh / 2.0 + ch / 2.0));
                // The cart goes directly behind its unit. For d = 0 it fills the rows py + 1 to py
                // + ch.
                if (d == 0) ky = py + ch;
                else if (d == 1) kx = px - uw;
                else if (d == 2) ky = py - uh;
                else kx = px + cw;
                // The unit is not in ASMap yet, so the margin around the cart does not run into
                // the unit it follows.
                return fits(kx, ky, cw, ch);
            };
            int px = nx, py = ny;
            bool found = tryAt(px, py);
            const int rings = std::max(gridWidth, gridHeight);
            for (int r = 1; !found && r <= rings; ++r)
                found = unitRing(nx, ny, r, [&](int x, int y) {
                    if (!tryAt(x, y)) return false;
                    px = x;
                    py = y;
                    return true;
                });
            if (found) {
                if (cart) {
                    cart->squareX = kx;
                    cart->squareY = ky;
                }
                placeTransport(unit, px, py);
                if (cart) placeTransport(cart, kx, ky);
            }
            // The place in the column moves on even when the unit found no room, so the units
            // after it keep their own places.
            if (d == 0) cy += unit->heightWithCart() + 1;
            else if (d == 1) cx -= unit->widthWithCart() + 1;
            else if (d == 2) cy -= unit->heightWithCart() + 1;
            else cx += unit->widthWithCart() + 1;
        }
    }

    for (const auto& person : caravan->People) {
        if (!person) continue;
        Groups[std::size_t(g)].push_back(person);
        // Categories 3, 4 and those above 5 go to band 3, whatever band the caravan was added
        // with.
        const bool neutral = person->category > 2 && person->category != 5;
        person->band = neutral ? 3 : band;
        if (g == 0) ++yourPeople;
        else if (person->band == 1) ++allies;
        else if (person->band == 2) ++enemies;
        person->group = g;

        const int x0 = int(round(location.x)), y0 = int(round(location.y));
        int sx = x0, sy = y0;
        bool found = !surroundingsBlocked(x0, y0);
        const int rings = std::max(gridWidth, gridHeight) - 1;
        for (int r = 1; !found && r <= rings; ++r)
            found = personRing(x0, y0, r, [&](int x, int y) {
                if (surroundingsBlocked(x, y)) return false;
                sx = x;
                sy = y;
                return true;
            });
        if (!found) {
            // A field too crowded for everyone: the person waits off the field.
            logProblem("battle field: no room for " + person->name + "; left off the field");
            // The person stays in Groups and in the counts, but enters neither ActList nor the
            // maps.
            continue;
        }
        // The larger offset from the middle decides. On a field of 100 by 100 the square (80, 40)
        // gives dx = 30 and dy = -10, so facing is 3.
        const double dx = sx - gridWidth / 2.0, dy = sy - gridHeight / 2.0;
        int facing;
        if (std::abs(dx) > std::abs(dy)) facing = dx > 0 ? 3 : 1;
        else facing = dy > 0 ? 0 : 2;
        addCharacter(person, sx, sy, facing);
        ActList.push_back(person);
    }
    // Stable, so people of equal action points keep the order they were placed in.
    std::stable_sort(ActList.begin(), ActList.end(),
                     [](const auto& a, const auto& b) { return a->maxAP() > b->maxAP(); });
}

void BattleField::placeTransport(const std::shared_ptr<TransportUnit>& unit, int x, int y) {
    // NaN differs from every number, so the frame counts as changed when the unit is first seen in
    // view and gets drawn.
    unit->prevFrame = NaN;
    const int w = unit->width(), h = unit->height();
    for (int i = x; i >= x - w + 1; --i)
        for (int j = y; j >= y - h + 1; --j) {
            ASMap->setCell(i, j, 1);
            // The map holds a bare pointer; the entry in Transport below keeps the unit alive for
            // it.
            if (ASMap->inside(i, j)) ObstaclesMap[std::size_t(i)][std::size_t(j)] = {nullptr, unit.get()};
            setMiniMapPixel(i, j, miniMapObstaclesColor);
        }
    unit->squareX = x;
    unit->squareY = y;
    unit->x = (x + 0.5) * squareWidth;
    unit->y = (y + 0.5) * squareHeight;

    const int iw = std::max(unit->imageWidth(), 1), ih = std::max(unit->imageHeight(), 1);
    // Both pictures start fully transparent and are filled by drawTransportFrame. A size of at
    // least 1 keeps a unit without a picture size from asking for an empty bitmap.
    auto picture = std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(iw, ih, true, 0x00000000));
    unit->ownContainer = std::make_shared<rt::Container>();
    unit->ownContainer->addChild(picture);
    auto shadow = std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(iw, ih, true, 0x00000000));
    unit->Shadow = shadow;
    // (hx, hy) is the middle of the unit's leading edge, on which the picture is hung. With w = 2,
    // h = 4, the corner at (10, 20) and direction 0, that is the square (9, 17).
    double hx, hy;
    if (unit->direction == 1 || unit->direction == 3) {
        hy = std::ceil(y - h / 2.0);
        hx = unit->direction == 1 ? x : x - w + 1;
    } else {
        hx = std::ceil(x - w / 2.0);
        hy = unit->direction == 2 ? y : y - h + 1;
    }
    const PointRecord p = map2Screen((hx + 0.5) * squareWidth, (hy + 0.5) * squareHeight);
    for (rt::DisplayObject* image : std::initializer_list<rt::DisplayObject*>{unit->ownContainer.get(), shadow.get()}) {
        image->x = p.x - iw * 0.5;
        image->y = p.y - ih * 0.5 - 20 + unit->yCorrection();
    }
    unit->frame = unit->category() == animalCategory && unit->cart ? 30 : 1;
    Transport.push_back(unit);
}

void BattleField::addCharacter(const std::shared_ptr<Character>& person, double x, double y, int direction) {
    Characters.push_back(person);
    // With NaN in the last pose, renderCharacter finds no match and draws the person afresh.
    person->lastSlot = person->lastDirection = person->lastAnimationPhase = person->lastFrame =
        person->lastAnimationType = NaN;
    // The position is rounded to a whole square, and person->x and y are then taken from that
    // square's centre, so a fraction passed in is lost.
    const int sx = int(std::floor(x + 0.5)), sy = int(std::floor(y + 0.5));
    person->squareX = sx;
    person->squareY = sy;
    ASMap->setCell(sx, sy, 1);
    drawCharacterOnMiniMap(*person);
    if (ASMap->inside(sx, sy)) CharactersMap[std::size_t(sx)][std::size_t(sy)] = person.get();
    person->x = (sx + 0.5) * squareWidth;
    person->y = (sy + 0.5) * squareHeight;
    person->direction = direction;
    person->applyPhaseAndFrame.reset();
    person->currFrame = 1;
    person->animationPhase = 0;
    person->currSlot = 0;
    person->reload(0);
    person->reload(1);
    person->updateFirstAid();
}

} // namespace q2
