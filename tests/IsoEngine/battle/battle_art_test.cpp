#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/AnimationData.h"
#include "IsoEngine/battle/Obstacle.h"
#include "IsoEngine/battle/art/BattleArt.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/media/Library.h"

namespace q2 {
namespace {

constexpr double xRel = 0.70710678118654752, yRel = xRel * 0.574;

int alphaAt(const rt::BitmapData& b, int x, int y) { return int(b.getPixel32(x, y) >> 24); }

bool anyInk(const rt::BitmapData& b) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (alphaAt(b, x, y) > 40) return true;
    return false;
}

// Ink on the outermost ring of pixels means the painter ran past its frame box.
int inkOnBorder(const rt::BitmapData& b) {
    int n = 0;
    if (std::getenv("Q2_ART_BORDERS"))
        for (int x = 0; x < b.width(); ++x)
            for (int y = 0; y < b.height(); ++y)
                if ((x == 0 || y == 0 || x == b.width() - 1 || y == b.height() - 1) && alphaAt(b, x, y) > 40)
                    std::printf("  ink at %d,%d\n", x, y);
    for (int x = 0; x < b.width(); ++x) n += (alphaAt(b, x, 0) > 40) + (alphaAt(b, x, b.height() - 1) > 40);
    for (int y = 0; y < b.height(); ++y) n += (alphaAt(b, 0, y) > 40) + (alphaAt(b, b.width() - 1, y) > 40);
    return n;
}

// What stops a shot, around the anchor square's centre, in map pixels (the outline is
// written in squares from the anchor square's corner).
struct Footprint {
    double x0, y0, x1, y1;
};
Footprint outline(const ObstacleType& t) {
    Footprint r{1e9, 1e9, -1e9, -1e9};
    for (const SegmentPoint& p : t.segments)
        r = {std::min(r.x0, p.x * 32), std::min(r.y0, p.y * 32), std::max(r.x1, p.x * 32), std::max(r.y1, p.y * 32)};
    return {r.x0 - 16, r.y0 - 16, r.x1 - 16, r.y1 - 16};
}

std::vector<int> highObstacles() {
    std::vector<int> out;
    for (const auto& [type, row] : Obstacle::Data())
        if (row.elevation > 1) out.push_back(type);
    return out;
}

std::string outDir() {
    const auto dir = std::filesystem::path(Q2_TEST_OUT) / "battle";
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Every frame the battle asks for is there, the size of its box, with something in it and
// nothing cut off at its edges; beyond the last frame there is none.
TEST(BattleArt, EveryAtlasFrameIsPaintedWithinItsBox) {
    for (const auto& [type, row] : Obstacle::Data()) {
        for (const char* atlas : {"Obstacle", "ObstacleShadow"}) {
            const SpriteBoundary* box = AnimationData::spriteBoundaries(atlas, type, 0, 1);
            ASSERT_TRUE(box) << atlas << " " << type;
            const auto picture = BattleArt::getSprite(atlas, type, 0, 1);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->width(), int(box->width)) << atlas << " " << type;
            EXPECT_EQ(picture->height(), int(box->height)) << atlas << " " << type;
            EXPECT_EQ(inkOnBorder(*picture), 0) << atlas << " " << type;
            if (std::string(atlas) == "Obstacle" || row.elevation > 1) {
                EXPECT_TRUE(anyInk(*picture)) << atlas << " " << type;
            }
        }
    }
    for (int type = 1; type < TransportUnit::Types.size(); ++type) {
        const TransportType* row = TransportUnit::Types[type];
        if (!row) continue;
        const std::vector<int> frames =
            row->category == 1 ? std::vector<int>{1, 5, 20, 29, 30, 34, 50, 58} : std::vector<int>{1};
        for (int direction = 0; direction < 4; ++direction)
            for (int frame : frames)
                for (const char* atlas : {"Transport", "TransportShadow"}) {
                    const auto picture = BattleArt::getSprite(atlas, type, direction, frame);
                    ASSERT_TRUE(picture);
                    EXPECT_EQ(picture->width(), row->imageWidth) << atlas << " " << type;
                    EXPECT_EQ(picture->height(), row->imageHeight) << atlas << " " << type;
                    EXPECT_TRUE(anyInk(*picture)) << atlas << " " << type << "/" << direction << "/" << frame;
                    EXPECT_EQ(inkOnBorder(*picture), 0) << atlas << " " << type << "/" << direction << "/" << frame;
                }
        const int last = row->category == 1 ? 58 : 1;
        EXPECT_FALSE(AnimationData::spriteBoundaries("Transport", type, 0, last + 1) &&
                     BattleArt::paint("Transport", type, 0, last + 1))
            << type;
    }
    for (int type = 1; type <= BattleArt::decalTypes; ++type) {
        const auto picture = BattleArt::getSprite("UnderGrid", type, 0, 1);
        EXPECT_TRUE(anyInk(*picture)) << type;
        EXPECT_EQ(inkOnBorder(*picture), 0) << type;
    }
    EXPECT_FALSE(BattleArt::paint("UnderGrid", BattleArt::decalTypes + 1, 0, 1));
    // the figure's atlases still come from the figure painter
    EXPECT_EQ(BattleArt::getSprite("Legs", 1, 2, 3), BattleArt::getSprite("Legs", 1, 2, 3));
    EXPECT_TRUE(anyInk(*BattleArt::getSprite("Legs", 1, 2, 3)));
}

// A solid obstacle's picture stands on its outline: it covers the outline's ground, and no
// ink lies left or right of it, nor on the ground in front of it; so what is seen is what
// stops a shot.
TEST(BattleArt, ObstaclePictureStandsOnItsOutline) {
    for (int type : highObstacles()) {
        const ObstacleType& row = *Obstacle::row(type);
        ASSERT_FALSE(row.segments.empty()) << type;
        const Footprint f = outline(row);
        // the outline covers the squares the obstacle fills, so the two agree
        for (const auto& sq : row.fillSquares) {
            EXPECT_LE(f.x0, sq.x * 32 - 16 + 0.5) << type;
            EXPECT_GE(f.x1, sq.x * 32 + 16 - 0.5) << type;
            EXPECT_LE(f.y0, sq.y * 32 - 16 + 0.5) << type;
            EXPECT_GE(f.y1, sq.y * 32 + 16 - 0.5) << type;
        }
        const SpriteBoundary& box = *AnimationData::spriteBoundaries("Obstacle", type, 0, 1);
        const auto picture = BattleArt::getSprite("Obstacle", type, 0, 1);
        // where the battle puts the picture: the centre, plus the type's shift, plus the box's offset
        const auto screen = [&](double x, double y) {
            return std::pair{xRel * (x - y) - box.x - row.shiftX, yRel * (x + y) - box.y - row.shiftY};
        };
        const auto [lx, ly] = screen(f.x0, f.y1); // west corner
        const auto [rx, ry] = screen(f.x1, f.y0); // east corner
        const auto [bx, by] = screen(f.x1, f.y1); // south corner, nearest the viewer
        int outside = 0, covered = 0, inside = 0;
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x) {
                // the outline's nearest edge below this column
                const double front = x <= bx ? ly + (by - ly) * (x - lx) / std::max(bx - lx, 1e-6)
                                             : by + (ry - by) * (x - bx) / std::max(rx - bx, 1e-6);
                const bool ink = alphaAt(*picture, x, y) > 60;
                if (ink && (x < lx - 2 || x > rx + 2 || y > front + 2)) ++outside;
            }
        // the outline's ground, sampled inside its edges
        for (double u = 0.08; u < 0.95; u += 0.07)
            for (double v = 0.08; v < 0.95; v += 0.07) {
                const auto [x, y] = screen(f.x0 + (f.x1 - f.x0) * u, f.y0 + (f.y1 - f.y0) * v);
                ++inside;
                covered += alphaAt(*picture, int(x), int(y)) > 60;
            }
        EXPECT_EQ(outside, 0) << "type " << type << ": ink beyond the outline";
        EXPECT_GE(covered, inside * 75 / 100) << "type " << type << ": the outline's ground is bare";
    }
}

// A pose is painted once: asking again gives the same picture, another pose a new one.
TEST(BattleArt, EachPoseIsPaintedOnce) {
    const auto a = BattleArt::getSprite("Transport", 9, 2, 14);
    EXPECT_EQ(BattleArt::getSprite("Transport", 9, 2, 14), a);
    EXPECT_NE(BattleArt::getSprite("Transport", 9, 2, 15), a);
    EXPECT_NE(BattleArt::getSprite("Transport", 9, 1, 14), a);
    const auto o = BattleArt::getSprite("Obstacle", 32, 0, 1);
    EXPECT_EQ(BattleArt::getSprite("Obstacle", 32, 0, 1), o);
    // a fresh paint is another picture with the same pixels: painting is steady
    const auto again = BattleArt::paint("Obstacle", 32, 0, 1);
    ASSERT_TRUE(again);
    EXPECT_NE(again, o);
    for (int y = 0; y < o->height(); y += 7)
        for (int x = 0; x < o->width(); x += 7) ASSERT_EQ(again->getPixel32(x, y), o->getPixel32(x, y));
}

// --- the contact sheets, to look at ---------------------------------------------------

void place(rt::Container& sheet, const std::shared_ptr<rt::BitmapData>& picture, double x, double y, double alpha = 1) {
    auto b = std::make_shared<rt::Bitmap>(picture);
    b->x = x;
    b->y = y;
    b->alpha = alpha;
    sheet.addChild(b);
}

// The squares of the grid around a point of the sheet that stands for the field point
// (ox, oy), over the given squares.
void grid(rt::Container& sheet, double sx, double sy, int x0, int y0, int x1, int y1, double ox, double oy) {
    auto lines = std::make_shared<rt::Container>();
    lines->graphics.lineStyle(1, 0x000000, 0.18);
    const auto at = [&](double x, double y) {
        return std::pair{sx + xRel * (x - ox - y + oy), sy + yRel * (x - ox + y - oy)};
    };
    for (int i = x0; i <= x1; ++i) {
        const auto [ax, ay] = at(i * 32, y0 * 32);
        const auto [bx, by] = at(i * 32, y1 * 32);
        lines->graphics.moveTo(ax, ay);
        lines->graphics.lineTo(bx, by);
    }
    for (int j = y0; j <= y1; ++j) {
        const auto [ax, ay] = at(x0 * 32, j * 32);
        const auto [bx, by] = at(x1 * 32, j * 32);
        lines->graphics.moveTo(ax, ay);
        lines->graphics.lineTo(bx, by);
    }
    sheet.addChild(lines);
}

std::shared_ptr<rt::Container> groundSheet(int width, int height) {
    auto sheet = std::make_shared<rt::Container>();
    const auto tile = rt::Library::shared().pictureOrFallback("Ground1.png");
    sheet->graphics.beginBitmapFill(tile);
    sheet->graphics.drawRect(0, 0, width, height);
    sheet->graphics.endFill();
    return sheet;
}

void save(const rt::Container& sheet, int width, int height, const std::string& name) {
    rt::BitmapData out(width, height, false, 0xFF000000);
    out.draw(sheet);
    out.savePNG(outDir() + "/" + name);
}

TEST(BattleArt, ContactSheets) {
    {
        // every obstacle with its shadow on its squares, six to a row
        constexpr int W = 1700, H = 1500;
        auto sheet = groundSheet(W, H);
        int k = 0;
        for (const auto& [type, row] : Obstacle::Data()) {
            const double sx = 150 + 280 * (k % 6), sy = 170 + 230 * (k / 6);
            ++k;
            const Footprint f = row.segments.empty() ? Footprint{-16, -16, 16, 16} : outline(row);
            grid(*sheet, sx, sy, int(std::floor((f.x0 + 16) / 32)) - 1, int(std::floor((f.y0 + 16) / 32)) - 1,
                 int(std::ceil((f.x1 + 16) / 32)) + 1, int(std::ceil((f.y1 + 16) / 32)) + 1, 16, 16);
            const SpriteBoundary& box = *AnimationData::spriteBoundaries("Obstacle", type, 0, 1);
            place(*sheet, BattleArt::getSprite("ObstacleShadow", type, 0, 1), sx + box.x, sy + box.y, 0.5);
            place(*sheet, BattleArt::getSprite("Obstacle", type, 0, 1), sx + box.x, sy + box.y);
        }
        save(*sheet, W, H, "art_obstacles.png");
    }
    {
        // every unit in its four directions, and a beast flinching and falling
        constexpr int W = 1900, H = 1950;
        auto sheet = groundSheet(W, H);
        double x = 20, y = 20, rowHeight = 0;
        const auto put = [&](int type, int direction, int frame) {
            const TransportType* row = TransportUnit::Types[type];
            if (x + row->imageWidth > W) x = 20, y += rowHeight, rowHeight = 0;
            place(*sheet, BattleArt::getSprite("TransportShadow", type, direction, frame), x, y, 0.5);
            place(*sheet, BattleArt::getSprite("Transport", type, direction, frame), x, y);
            x += row->imageWidth * 0.8;
            rowHeight = std::max(rowHeight, row->imageHeight * 0.8);
        };
        for (int type = 1; type < TransportUnit::Types.size(); ++type)
            if (TransportUnit::Types[type] && type != 13)
                for (int d = 0; d < 4; ++d) put(type, d, 1);
        for (int f : {3, 5, 12, 16, 20, 24, 29, 30, 45, 58}) put(7, 2, f);
        for (int d = 0; d < 4; ++d) put(13, d, 1);
        save(*sheet, W, H, "art_transport.png");
    }
    {
        // the ground tile three by three, every decal, and the cursors
        constexpr int W = 1500, H = 900;
        auto sheet = groundSheet(W, H);
        for (int t = 1; t <= BattleArt::decalTypes; ++t) {
            const SpriteBoundary& box = *AnimationData::spriteBoundaries("UnderGrid", t, 0, 1);
            place(*sheet, BattleArt::getSprite("UnderGrid", t, 0, 1), 80 + 100 * (t - 1) + box.x, 830 + box.y);
        }
        int k = 0;
        for (const char* name :
             {"CursorHand", "CursorTarget", "CursorFeet", "CursorUnavailable", "CursorHeal", "CursorGroundTarget"}) {
            auto& library = rt::Library::shared();
            ASSERT_TRUE(library.hasPicture(name)) << name;
            const auto picture = library.picture(name);
            ASSERT_TRUE(picture && anyInk(*picture)) << name;
            const rt::Point pivot = library.pivot(name);
            place(*sheet, picture, 1380 - pivot.x, 60 + 90 * k++ - pivot.y);
        }
        save(*sheet, W, H, "art_ground.png");
    }
}

// The floor is one tile laid edge to edge: its opposite edges must meet without a seam.
TEST(BattleArt, GroundTileMeetsItselfAtItsEdges) {
    const auto tile = rt::Library::shared().picture("Ground1.png");
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->width(), 450);
    EXPECT_EQ(tile->height(), 260);
    const auto step = [&](int x0, int y0, int x1, int y1) {
        const std::uint32_t a = tile->getPixel(x0, y0), b = tile->getPixel(x1, y1);
        int d = 0;
        for (int s : {0, 8, 16}) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
        return d;
    };
    // across the seam the colour changes no more than it does between neighbours inside
    double seam = 0, inner = 0;
    for (int y = 0; y < 260; ++y) seam += step(449, y, 0, y), inner += step(224, y, 225, y);
    for (int x = 0; x < 450; ++x) seam += step(x, 259, x, 0), inner += step(x, 129, x, 130);
    EXPECT_LT(seam, inner * 1.6 + 200);
}

} // namespace
} // namespace q2
