/*
 * Builds the field's stack of layers and keeps its ground drawn as square tiles around the view.
 * buildLayers sets up the containers, the floor, the mask and the marks, but only stores the grid
 * lines and decals in TiledLayers. updateGroundTiles then draws a tile's share of them when the
 * view comes near and drops the tiles left behind. The obstacles have to be in place before
 * buildLayers, because lookRandom derives the decals from them.
 */
#include <algorithm>
#include <cmath>

#include "Data/AnimationData.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/art/BattleArt.h"
#include "platform/core/Mix64.h"
#include "platform/display/Filters.h"
#include "platform/media/Library.h"

namespace q2 {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double floorTileWidth = 450, floorTileHeight = 260;

PointRecord onUnitCircle(double degrees, double r) {
    const double a = degrees * pi / 180;
    return {0.5 + r * std::sin(a), 0.5 - r * std::cos(a)};
}

// Marks 6 (a star cut out of the square) and 7 (the actor's hexagon), once for the game.
void addStarAndHexagon(std::vector<std::vector<PointRecord>>& shapes) {
    if (shapes.size() >= 8) return;
    std::vector<PointRecord> star;
    for (int i = 0; i < 5; ++i) {
        // Tips at 0, 72, 144 degrees and so on alternate with notches halfway between them, ten
        // points in all.
        star.push_back(onUnitCircle(i * 72, 0.4));
        star.push_back(onUnitCircle((i + 0.5) * 72, 0.2));
    }
    // After the square's outline the path returns to the star's last point along the line it came
    // by. The two lines enclose nothing, and the star closes as if the square were not there.
    const PointRecord last = star.back();
    for (const PointRecord& p : {PointRecord{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}) star.push_back(p);
    star.push_back(last);
    std::vector<PointRecord> hexagon;
    for (int i = 0; i < 6; ++i) hexagon.push_back(onUnitCircle(i * 60, 0.5));
    // Padded or cut to exactly six, so that the star gets index 6 and the hexagon index 7, which
    // the selected mark relies on.
    shapes.resize(6);
    shapes.push_back(std::move(star));
    shapes.push_back(std::move(hexagon));
}

// Whether the segment passes through the box (clipped as Liang and Barsky do).
bool segmentMeetsBox(double x0, double y0, double x1, double y1, double left, double top, double right, double bottom) {
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    // t0 and t1 bound the part of the segment still inside. From (0, 5) to (10, 5) with a box from
    // x = 4 to 6 and y = 0 to 10, the left edge raises t0 to 0.4 and the right edge lowers t1 to
    // 0.6, so the segment passes through.
    for (const auto& [p, q] : {std::pair{-dx, x0 - left}, {dx, right - x0}, {-dy, y0 - top}, {dy, bottom - y0}}) {
        // The segment runs parallel to this edge, so there is nothing to divide by: it lies wholly
        // on one side, and a negative q means the outer one.
        if (p == 0) {
            if (q < 0) return false;
            continue;
        }
        const double r = q / p;
        if (p < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    return true;
}

} // namespace

void BattleField::buildLayers() {
    MobilePart = std::make_shared<rt::Container>();
    UnderGrid = std::make_shared<rt::Container>();
    GroundMarks = std::make_shared<rt::Container>();
    Grid = std::make_shared<rt::Container>();
    Shadows = std::make_shared<rt::Container>();
    OverGrid = std::make_shared<rt::Container>();
    Interlacing = std::make_shared<rt::Container>();
    TopMarks = std::make_shared<rt::Container>();
    Grid->visible = showGrid;
    Shadows->alpha = 0.5; // one group, so overlapping shadows do not darken each other
    // The order here is the drawing order, and newLayers and drawVisible rely on it: they put
    // Shadows back at index 4 and Interlacing at index 6. A layer added or moved below those
    // changes both numbers.
    for (const auto& layer :
         {UnderGrid, GroundMarks, Grid, std::make_shared<rt::Container>(), Shadows, OverGrid, Interlacing, TopMarks})
        MobilePart->addChild(layer);

    // The floor's tiles laid edge to edge as one repeated fill: separate pictures at a
    // fractional offset would show their seams.
    Floor = std::make_shared<rt::Container>();
    const auto ground = rt::Library::shared().pictureOrFallback("Ground1.png");
    // At least one whole tile more than the screen needs: a screen 1000 wide takes 3 columns and
    // gets 4, which is 1800 pixels.
    const int columns = int(std::ceil(screenWidth / floorTileWidth)) + 1;
    const int rows = int(std::ceil(screenHeight / floorTileHeight)) + 1;
    Floor->graphics.beginBitmapFill(ground, {}, true, false);
    Floor->graphics.drawRect(0, 0, columns * floorTileWidth, rows * floorTileHeight);
    Floor->graphics.endFill();

    Mask = std::make_shared<rt::Shape>();
    Mask->graphics.beginFill(0x000000);
    Mask->graphics.drawRect(0, 0, screenWidth, screenHeight);
    Mask->graphics.endFill();
    // One mask serves both. It is a child of the field and not of MobilePart, so it stays on the
    // screen's rectangle while the view moves.
    Floor->setMask(Mask);
    MobilePart->setMask(Mask);
    addChildAt(Floor, 0);
    addChildAt(MobilePart, 1);
    addChildAt(Mask, 2);

    // The grid lines, drawn into the tiles a tile's lines at a time.
    std::vector<std::array<double, 4>> lines;
    const double W = gridWidth * squareWidth, H = gridHeight * squareHeight;
    // The last index is included, since a row of n squares has n + 1 lines.
    for (int i = 0; i <= gridWidth; ++i) {
        const PointRecord a = map2Screen(i * squareWidth, 0), b = map2Screen(i * squareWidth, H);
        lines.push_back({a.x, a.y, b.x, b.y});
    }
    for (int j = 0; j <= gridHeight; ++j) {
        const PointRecord a = map2Screen(0, j * squareHeight), b = map2Screen(W, j * squareHeight);
        lines.push_back({a.x, a.y, b.x, b.y});
    }
    gridTiles = TiledLayer{Grid, {}, std::move(lines), {}};

    // The ground decals, sorted by x then y so that they overlap the same way every time.
    const double area = double(gridWidth) * gridHeight;
    // a whole number from min to max, both included, as MathFunctions::random draws it
    const auto draw = [this](double min, double max) { return std::floor(min + lookRandom() * (max - min + 1)); };
    // For a field of 100 by 100 this gives 250 to 500 decals.
    const int count = int(draw(area / 40, area / 20));
    const int lastDecal = std::max(BattleArt::decalTypes, 1);
    std::vector<std::array<double, 3>> decals; // x, y, type
    for (int n = 0; n < count; ++n) {
        // Every decal takes its draws in the order type, x, y. Another order, or an extra draw
        // before them, would change the look of every field.
        const double type = draw(1, lastDecal);
        const double x = draw(0, W), y = draw(0, H);
        decals.push_back({x, y, type});
    }
    std::sort(decals.begin(), decals.end(),
              [](const auto& a, const auto& b) { return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1]; });
    decalTiles = TiledLayer{UnderGrid, {}, {}, {}};
    for (const auto& [x, y, type] : decals) {
        const SpriteBoundary* box = AnimationData::spriteBoundaries("UnderGrid", int(type), 0, 1);
        auto picture = BattleArt::getSprite("UnderGrid", int(type), 0, 1);
        // A type without a box or a picture is left out, but its draws are already spent, so the
        // other decals stay as they are.
        if (!box || !picture) continue;
        const PointRecord p = map2Screen(x, y);
        decalTiles.pictures.push_back({picture, p.x + box->x, p.y + box->y, 1});
    }
    lowObstacleTiles = TiledLayer{OverGrid, {}, {}, {}};

    // The marks, each in the projected square's box.
    addStarAndHexagon(groundMarksShapes);
    const PointRecord corners[] = {map2Screen(0, 0), map2Screen(squareWidth, 0), map2Screen(squareWidth, squareHeight),
                                   map2Screen(0, squareHeight)};
    double right = corners[0].x, bottom = corners[0].y;
    // This is the top left corner of the projected square's box, seen from the square's own
    // origin. The marks are drawn with it taken off so that they start at pixel 0, and groundMark
    // and placeSelectedMark add it back.
    squareBoxShiftX = corners[0].x;
    squareBoxShiftY = corners[0].y;
    for (const PointRecord& c : corners) {
        squareBoxShiftX = std::min(squareBoxShiftX, c.x);
        squareBoxShiftY = std::min(squareBoxShiftY, c.y);
        right = std::max(right, c.x);
        bottom = std::max(bottom, c.y);
    }
    const int boxW = int(std::ceil(right - squareBoxShiftX)), boxH = int(std::ceil(bottom - squareBoxShiftY));
    // A mark's number is its index in this list, so building again has to start from an empty one.
    groundMarksBitmaps.clear();
    for (const auto& shape : groundMarksShapes) {
        rt::Shape mark;
        // Mark 6 needs this rule: inside the star a point is enclosed twice, by star and square,
        // and so stays empty.
        mark.graphics.setWinding(rt::Winding::EvenOdd);
        mark.graphics.beginFill(marksColor, 0.5);
        for (std::size_t k = 0; k < shape.size(); ++k) {
            const PointRecord p = map2Screen(shape[k].x * squareWidth, shape[k].y * squareHeight);
            if (k == 0) mark.graphics.moveTo(p.x - squareBoxShiftX, p.y - squareBoxShiftY);
            else mark.graphics.lineTo(p.x - squareBoxShiftX, p.y - squareBoxShiftY);
        }
        mark.graphics.endFill();
        auto bitmap = std::make_shared<rt::BitmapData>(std::max(boxW, 1), std::max(boxH, 1), true, 0);
        bitmap->draw(mark);
        groundMarksBitmaps.push_back(bitmap);
    }
    // Index 7 exists only because addStarAndHexagon has run above.
    selectedMark = std::make_shared<rt::Bitmap>(groundMarksBitmaps[7]);
    selectedMark->visible = false;
    GroundMarks->addChild(selectedMark);
    selectedGlow = std::make_shared<rt::GlowFilter>(marksColor, 1, 0, 0, 100);

    auto marker = std::make_shared<rt::Shape>();
    marker->graphics.beginFill(marksColor, 0.8);
    // The triangle's tip is at (0, 0), so the place given to Float is the spot it points at.
    marker->graphics.moveTo(-5, -8);
    marker->graphics.lineTo(5, -8);
    marker->graphics.lineTo(0, 0);
    marker->graphics.lineTo(-5, -8);
    marker->graphics.endFill();
    marker->visible = false;
    Float = marker;
    FloatHeight = 0;
    FloatSpeed = 1;
    TopMarks->addChild(Float);
}

// Gives the next value of a sequence fixed by the grid's size and the obstacles, so the same field
// looks the same each time. Only lookDraws moves on between calls, and nothing is taken from
// MathFunctions::random.
double BattleField::lookRandom() {
    std::uint64_t key = rt::detail::mix64(std::uint64_t(gridWidth) << 32 | std::uint32_t(gridHeight));
    // Type, x and y take separate bit ranges, with 20 bits each for x and y. The obstacles' order
    // counts as well, since each step mixes in the result of the one before.
    for (const ObstaclePlacement& o : obstacles)
        key = rt::detail::mix64(key ^ (std::uint64_t(o.type) << 40 | std::uint64_t(o.x) << 20 | std::uint64_t(o.y)));
    return rt::detail::toUnit(rt::detail::streamValue(key, lookDraws++));
}

std::shared_ptr<rt::Bitmap> BattleField::groundMark(int mark, int sx, int sy) const {
    // A number outside the list, or a call before buildLayers has filled it, gives null.
    if (mark < 0 || std::size_t(mark) >= groundMarksBitmaps.size()) return nullptr;
    auto shown = std::make_shared<rt::Bitmap>(groundMarksBitmaps[std::size_t(mark)]);
    const PointRecord p = map2Screen(sx * squareWidth, sy * squareHeight);
    // The picture is placed but in no layer yet; adding it to one is the caller's part.
    shown->x = p.x + squareBoxShiftX;
    shown->y = p.y + squareBoxShiftY;
    return shown;
}

BattleField::TrimmedPicture BattleField::trimToInk(const std::shared_ptr<rt::BitmapData>& pixels) {
    TrimmedPicture out;
    // Kept even when nothing can be shown. trimmedShadows finds its entries by the sprite's
    // address, and holding the sprite here keeps that address from being reused by another one.
    out.source = pixels;
    if (!pixels) return out;
    const int w = pixels->width(), h = pixels->height();
    // The bounds start inside out, so x1 is still -1 after the scan if no pixel has any alpha.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    const std::uint32_t* p = pixels->data();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (p[std::size_t(j) * std::size_t(w) + std::size_t(i)] >> 24) {
                x0 = std::min(x0, i);
                x1 = std::max(x1, i);
                y0 = std::min(y0, j);
                y1 = std::max(y1, j);
            }
    // A wholly transparent picture leaves out.picture null, which callers take as nothing to show.
    if (x1 < 0) return out;
    // With ink on all four edges there is nothing to cut, so the source itself is shared and the
    // offsets are left alone.
    if (x0 == 0 && y0 == 0 && x1 == w - 1 && y1 == h - 1) {
        out.picture = pixels;
        return out;
    }
    out.picture = std::make_shared<rt::BitmapData>(x1 - x0 + 1, y1 - y0 + 1, true, 0);
    out.picture->copyPixels(*pixels, {double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)}, {0, 0});
    // The offsets say where the cut piece sat: ink from x = 3 to 7 gives a picture 5 wide with dx
    // = 3.
    out.dx = x0;
    out.dy = y0;
    return out;
}

void BattleField::TiledLayer::dropTiles() {
    for (const auto& [key, tile] : tiles)
        if (tile) tile->removeFromParent();
    // Pictures and lines stay, so the next updateGroundTiles draws the tiles anew from them.
    tiles.clear();
}

void BattleField::updateGroundTiles() {
    updateGroundTiles(decalTiles);
    // A hidden grid is left as it is; its missing tiles are made at the first update after it is
    // shown again.
    if (Grid->visible) updateGroundTiles(gridTiles);
    updateGroundTiles(lowObstacleTiles);
}

void BattleField::updateGroundTiles(TiledLayer& tiled) {
    if (!tiled.layer || !MobilePart) return;
    const double size = groundTileSize;
    // The view and a margin of half a tile, so a gliding view finds its tiles ready.
    const double left = -MobilePart->x - size / 2, top = -MobilePart->y - size / 2;
    // With tiles of 100, a screen 800 wide and MobilePart at x = -230, left is 180 and the columns
    // run from 1 to 10. They cover 100 to 1100, while the view shows 230 to 1030.
    const int c0 = int(std::floor(left / size)), c1 = int(std::floor((left + screenWidth + size) / size));
    const int r0 = int(std::floor(top / size)), r1 = int(std::floor((top + screenHeight + size) / size));
    for (auto it = tiled.tiles.begin(); it != tiled.tiles.end();) {
        const auto [c, r] = it->first;
        // kept a tile further out than they are made, so a view shaking on a tile's edge
        // does not draw the same tile again and again
        if (c >= c0 - 1 && c <= c1 + 1 && r >= r0 - 1 && r <= r1 + 1) {
            ++it;
            continue;
        }
        if (it->second) it->second->removeFromParent();
        it = tiled.tiles.erase(it);
    }
    int under = 0; // tiles stay below whatever else the layer holds (blood, weapons on the ground)
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r) {
            const auto key = std::pair{c, r};
            auto found = tiled.tiles.find(key);
            if (found == tiled.tiles.end()) {
                const double tx = c * size, ty = r * size;
                std::shared_ptr<rt::BitmapData> pixels;
                for (const GroundPicture& p : tiled.pictures) {
                    if (p.x >= tx + size || p.y >= ty + size || p.x + p.picture->width() <= tx ||
                        p.y + p.picture->height() <= ty)
                        continue;
                    // The pixels are made only once something touches the tile, so an empty one
                    // costs no bitmap.
                    if (!pixels) pixels = std::make_shared<rt::BitmapData>(groundTileSize, groundTileSize, true, 0);
                    rt::Bitmap shown(p.picture);
                    rt::ColorTransform fade;
                    fade.alphaMultiplier = p.alpha;
                    pixels->draw(shown, rt::Matrix::translation(p.x - tx, p.y - ty), &fade);
                }
                rt::Shape lines;
                lines.graphics.lineStyle(1, 0x000000, 0.1);
                bool anyLine = false;
                for (const auto& [x0, y0, x1, y1] : tiled.lines) {
                    // The box is a pixel larger on each side, because a line running just outside
                    // the tile still paints part of its width into it.
                    if (!segmentMeetsBox(x0, y0, x1, y1, tx - 1, ty - 1, tx + size + 1, ty + size + 1)) continue;
                    lines.graphics.moveTo(x0 - tx, y0 - ty);
                    lines.graphics.lineTo(x1 - tx, y1 - ty);
                    anyLine = true;
                }
                if (anyLine) {
                    if (!pixels) pixels = std::make_shared<rt::BitmapData>(groundTileSize, groundTileSize, true, 0);
                    // The lines are passed on at full length and mostly run far past the tile, so
                    // the drawing is clipped to it.
                    const rt::Rect clip{0, 0, size, size};
                    pixels->draw(lines, {}, nullptr, nullptr, &clip);
                }
                std::shared_ptr<rt::Bitmap> tile;
                if (const TrimmedPicture cut = trimToInk(pixels); cut.picture) {
                    tile = std::make_shared<rt::Bitmap>(cut.picture);
                    tile->x = tx + cut.dx;
                    tile->y = ty + cut.dy;
                }
                // A tile without ink is stored as null. Without that entry it would be worked out
                // again on each update.
                found = tiled.tiles.emplace(key, tile).first;
            }
            if (found->second) {
                // under counts the tiles already met, all of them children of the layer, so the
                // index cannot run past its end. A tile that is already in the layer is not moved.
                if (found->second->parent() != tiled.layer.get()) tiled.layer->addChildAt(found->second, under);
                ++under;
            }
        }
}

} // namespace q2
