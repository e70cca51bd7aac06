// The battle field's drawing: the depth sort, what the start-up stages place and how they
// share their time, and the running frame's floor, marker and see-through obstacles.
#include <cmath>
#include <set>

#include "Data/AnimationData.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/battle_board_fixture.h"
#include "IsoEngine/entities/Character.h"
#include "platform/headless/Headless.h"

namespace q2::testing {
namespace {

using Drawable = BattleField::Drawable;

// Positions are in map units, 32 to a square, and sizes in squares. An x of 48 is 1.5 * 32, the
// middle of column 1.
Drawable thing(double x, double y, double w = 1, double h = 1) {
    Drawable d;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    return d;
}

struct SortCase {
    const char* name;
    // Each case lists its things out of drawing order, so a sort that returned its input unchanged
    // would fail them all.
    std::vector<Drawable> given;
    std::vector<std::pair<double, double>> drawn; // (x, y) back to front
};

TEST(BattleRender, TheDepthSortOrdersByTheAxesTheFootprintsShare) {
    // In the third case the sums are 160 and 128, so the second thing is drawn first. In the last
    // case the person and the wall share just a row, where x alone would put the person in front
    // of the queue; the block has to follow the wall and precede the person, and that settles the
    // order of all three.
    const SortCase cases[] = {
        {"overlap on x only: by y", {thing(48, 112), thing(48, 48)}, {{48, 48}, {48, 112}}},
        {"overlap on y only: by x", {thing(112, 48), thing(48, 48)}, {{48, 48}, {112, 48}}},
        // by x + y, though the first lies further north
        {"no overlap: by x + y", {thing(144, 16), thing(48, 80)}, {{48, 80}, {144, 16}}},
        {"both overlap: by x + y", {thing(80, 80, 3, 3), thing(48, 48, 2, 2)}, {{48, 48}, {80, 80}}},
        // the 3 x 2 block goes before the person on its x but after the 1 x 3 wall it overlaps
        // on both axes: the wall is set aside and put back before it
        {"set-aside members before P",
         {thing(16, 112), thing(48, 112, 1, 3), thing(80, 80, 3, 2)},
         {{48, 112}, {80, 80}, {16, 112}}},
    };
    for (const SortCase& c : cases) {
        const auto sorted = BattleField::screenSort(c.given);
        std::vector<std::pair<double, double>> got;
        // Position is enough to tell the things apart, as no case puts two on the same spot.
        for (const Drawable& d : sorted) got.push_back({d.x, d.y});
        EXPECT_EQ(got, c.drawn) << c.name;
    }
}

class BattleRenderBoard : public BattleBoard {
protected:
    // A board with the obstacles, through its start-up.
    BattleField& drawnBoard(std::vector<ObstaclePlacement> obstacles = {}) {
        auto them = caravanAt(1000, 800, 2);
        board({them}, 20, {10, 5}, {10, 14}, std::move(obstacles));
        startUp();
        return *field;
    }
    // The top byte of a pixel is its alpha, so a faint pixel counts as much as a solid one and a
    // fully clear one does not count, whatever its colour bits.
    static int inkedPixels(const rt::BitmapData& b) {
        int n = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) n += (b.getPixel32(x, y) >> 24) > 0;
        return n;
    }
    // Gives null until a figure has been drawn. The pointer is borrowed from the bitmap, and tests
    // compare it by identity to learn whether the figure was composed anew.
    static const rt::BitmapData* picture(const Character& p) {
        if (!p.ownContainer || p.ownContainer->numChildren() == 0) return nullptr;
        auto* b = dynamic_cast<rt::Bitmap*>(p.ownContainer->getChildAt(0).get());
        return b ? b->bitmapData.get() : nullptr;
    }
};

TEST_F(BattleRenderBoard, TheDeadAreDrawnBelowEveryLivingThing) {
    BattleField& f = drawnBoard();
    f.EF();
    // the dead man lies in front of (south-east of) a living one, and still goes first
    Character& living = *f.Characters[0];
    Character& dead = *f.Characters[1];
    // By x + y the living one, with 16 against 20, would be drawn first, so the order checked
    // below can come only from the rule about the dead.
    standOn(living, 8, 8);
    standOn(dead, 10, 10);
    dead.dead = true;
    f.centerViewOn(9 * 32, 9 * 32, true);
    f.EF();
    ASSERT_FALSE(f.Visible.empty());
    EXPECT_EQ(f.Visible.front().character, &dead);
    EXPECT_LT(f.Interlacing->getChildIndex(dead.ownContainer.get()),
              f.Interlacing->getChildIndex(living.ownContainer.get()));
}

TEST_F(BattleRenderBoard, AnEmptyObstacleListEndsItsStageAtOnce) {
    auto them = caravanAt(1000, 800, 2);
    BattleField& f = board({them});
    f.EF();
    f.EF();
    // During the start-up frameCount doubles as the number of the stage: it stays at 3 while
    // obstacles are being drawn and moves to 4 for the people.
    ASSERT_EQ(f.frameCount, 3);
    f.EF();
    EXPECT_EQ(f.frameCount, 4);
}

TEST_F(BattleRenderBoard, ALowObstacleIsGroundDecorationInTheMiddleOfItsSquare) {
    constexpr int gravel = 2, scrubTufts = 5;
    ASSERT_LE(Obstacle::row(gravel)->elevation, 1);
    BattleField& f = drawnBoard({{gravel, 4, 9}, {scrubTufts, 15, 9}});
    for (int sx : {4, 15}) {
        EXPECT_FALSE(f.ObstaclesMap[std::size_t(sx)][9]) << sx;
        EXPECT_TRUE(f.ASMap->walkable(sx, 9)) << sx;
    }
    // The line runs along the middle of row 9 from column 3 to column 5, right across the gravel's
    // square.
    EXPECT_TRUE(f.checkHit(3.5 * 32, 9.5 * 32, 5.5 * 32, 9.5 * 32).empty()) << "shots pass over it";
    // The slot stays in the list but is empty, so the indexes still match the placements.
    EXPECT_EQ(f.Obstacles[0], nullptr);
    // shadow first at half strength, then the picture, both from the same point of the square
    ASSERT_EQ(f.lowObstacleTiles.pictures.size(), 4u);
    const auto& shadow = f.lowObstacleTiles.pictures[0];
    const auto& image = f.lowObstacleTiles.pictures[1];
    EXPECT_EQ(shadow.alpha, 0.5);
    EXPECT_EQ(image.alpha, 1);
    // Works back from the picture to the map: taking off the sprite's own offset and the row's
    // shift leaves the projected point, which screen2Map turns into map units. For column 4 it
    // must lie between 134.4 and 153.6, the middle three fifths of the square.
    const SpriteBoundary& box = *AnimationData::spriteBoundaries("Obstacle", gravel, 0, 1);
    const ObstacleType& row = *Obstacle::row(gravel);
    const PointRecord at = f.screen2Map(image.x - box.x - row.shiftX, image.y - box.y - row.shiftY);
    EXPECT_GE(at.x, 4.2 * 32 - 1e-6);
    EXPECT_LT(at.x, 4.8 * 32 + 1e-6);
    EXPECT_GE(at.y, 9.2 * 32 - 1e-6);
    EXPECT_LT(at.y, 9.8 * 32 + 1e-6);
}

TEST_F(BattleRenderBoard, AHighObstacleWithoutAShadowIsNotDrawnButStillBlocks) {
    constexpr int rock = 11, drum = 17;
    ASSERT_GT(Obstacle::row(rock)->elevation, 1);
    const auto kept = AnimationData::typeBoundaries("ObstacleShadow", drum);
    ASSERT_TRUE(kept);
    // The table is static and outlives this test. The entry has to be gone before the start-up
    // draws the drum, and is put back right after it.
    AnimationData::setTypeBoundaries("ObstacleShadow", drum, nullptr);
    BattleField& f = drawnBoard({{rock, 6, 10}, {drum, 14, 10}});
    AnimationData::setTypeBoundaries("ObstacleShadow", drum, &*kept);

    EXPECT_EQ(f.Obstacles[1], nullptr);
    EXPECT_FALSE(f.ObstaclesMap[14][10]);
    // The two maps disagree on purpose: without a picture there is no obstacle to point to, yet
    // nobody may walk through the square.
    EXPECT_FALSE(f.ASMap->walkable(14, 10));
    ASSERT_NE(f.Obstacles[0], nullptr);
    EXPECT_EQ(f.ObstaclesMap[6][10].obstacle, f.Obstacles[0].get());
    f.centerViewOn(10 * 32, 10 * 32, true);
    f.EF();
    // Comparing the whole list also shows that the drum, though inside the view, is not taken for
    // drawing.
    EXPECT_EQ(f.obstaclesOnScreen, std::vector<Obstacle*>{f.Obstacles[0].get()});
    EXPECT_EQ(f.Obstacles[0]->ownContainer->parent(), f.Interlacing.get());
    EXPECT_EQ(f.Obstacles[0]->Shadow->parent(), f.Shadows.get());
}

TEST_F(BattleRenderBoard, TheStartUpSharesFiftyMillisecondFramesAndWaitsForMemory) {
    std::vector<ObstaclePlacement> rocks;
    for (int i = 0; i < 8; ++i) rocks.push_back({11, double(2 + 2 * i), 10});
    auto them = caravanAt(1000, 800, 2);
    BattleField& f = board({them}, 20, {10, 5}, {10, 14}, rocks);
    double now = 0;
    rt::setClock([&] { return now += 10; }); // every reading is 10 ms later
    std::uint64_t free = 50000;
    f.freeMemory = [&] { return free; };
    // The memory function reads the local variable by reference, so changing free between frames
    // is enough to hold the start-up back or let it go on.
    f.EF();
    f.EF();
    f.EF();
    EXPECT_EQ(f.frameCount, 3);
    EXPECT_EQ(f.renderIndex, 0) << "held back below 100,000 bytes";
    free = 150000;
    // one reading after each obstacle, 10 ms apart: the slice ends after the sixth
    f.EF();
    // Counted from the start of the slice, five obstacles make 50 ms, which is not yet over the
    // limit; the sixth makes 60 and ends it. The other two are left for the next frame.
    EXPECT_EQ(f.renderIndex, 6);
    EXPECT_EQ(f.frameCount, 3);
    f.EF();
    EXPECT_EQ(f.frameCount, 4);
    f.EF();
    EXPECT_EQ(f.renderIndex, 0) << "people wait for 200,000 bytes";
    EXPECT_TRUE(std::isnan(f.Characters[0]->lastDirection)) << "nobody drawn yet";
    free = 1 << 30;
    // The cap on frames makes a start-up that never ends fail the check below instead of hanging
    // the test.
    for (int i = 0; i < 40 && f.preRendering; ++i) f.EF();
    EXPECT_FALSE(f.preRendering);
    for (const auto& p : f.Characters) EXPECT_EQ(p->startAtRenderSprite, 0);
}

TEST_F(BattleRenderBoard, AFigureCutByTheSliceIsFinishedOverLaterFrames) {
    auto them = caravanAt(1000, 800, 2);
    BattleField& f = board({them});
    f.EF();
    f.EF();
    f.EF();
    ASSERT_EQ(f.frameCount, 4);
    double now = 0;
    rt::setClock([&] { return now += 30; }); // a slice holds one part or two
    Character& first = *f.Characters[0];
    f.EF();
    // Above 0 this is the part to go on from in the next frame; 0 means that no figure is left
    // half drawn.
    ASSERT_GT(first.startAtRenderSprite, 0);
    ASSERT_NE(picture(first), nullptr);
    // one part a frame; the first ones may leave nothing to see (no beard, no headgear)
    for (int i = 0; i < 10 && first.startAtRenderSprite > 0 && inkedPixels(*picture(first)) == 0; ++i) f.EF();
    ASSERT_GT(first.startAtRenderSprite, 0);
    const int early = inkedPixels(*picture(first));
    EXPECT_GT(early, 0) << "the part drawn so far is shown";
    EXPECT_EQ(first.ownContainer->x, first.screenX - 50);
    EXPECT_EQ(f.renderIndex, 0) << "the stage stays with the person until the picture is whole";
    for (int i = 0; i < 30 && first.startAtRenderSprite > 0; ++i) f.EF();
    EXPECT_EQ(first.startAtRenderSprite, 0);
    const int whole = inkedPixels(*picture(first));
    EXPECT_GT(whole, early);
    rt::setClock({});
    // Starting again from the first part, with the stepping clock taken away, draws the whole
    // figure in one go for comparison.
    first.startAtRenderSprite = 0;
    EXPECT_EQ(whole, inkedPixels(*first.renderAnimation())) << "the pieces make the uncut picture";
}

TEST_F(BattleRenderBoard, AFigureIsComposedAgainOnlyWhenItsPoseChanges) {
    BattleField& f = drawnBoard();
    f.EF();
    giveTurn(*f.Characters[0]); // the player's turn, with no orders: nobody moves
    Character& p = *f.Characters.back();
    f.EF();
    const rt::BitmapData* shown = picture(p);
    // standing still is one frame long: the pose stays
    ASSERT_EQ(BattleField::animationLength(p.currentWeaponAnimationType(), 0), 2);
    // Two more frames with the same pose must leave the same bitmap in place, not merely an equal
    // one.
    f.EF();
    f.EF();
    EXPECT_EQ(picture(p), shown);
    // Picks a facing that surely differs from the present one: 1 becomes 2, and anything else
    // becomes 1.
    p.direction = p.direction == 1 ? 2 : 1;
    f.EF();
    EXPECT_NE(picture(p), shown);
    EXPECT_EQ(p.lastDirection, p.direction);
}

TEST_F(BattleRenderBoard, TheFloorFollowsTheViewByLessThanATile) {
    BattleField& f = drawnBoard();
    struct Case {
        double view, floor;
    };
    // the remainder keeps the offset's sign; a positive offset takes one tile more
    for (const Case& c : {Case{0, 0}, {100, -350}, {-100, -100}, {1000, -350}, {-1000, -100}, {450, -450}}) {
        // View and target are set to the same value, so the camera has no way left to go and the
        // floor is computed for exactly this offset.
        f.MobilePart->x = f.viewTargetX = c.view;
        f.MobilePart->y = f.viewTargetY = c.view;
        f.cameraStep();
        // The tile is 450 wide and 260 high. A view of 1000 leaves 100 across, less 450 is -350;
        // down it leaves 220, less 260 is -40. A view of -1000 leaves -100 and -220, and nothing
        // is taken off.
        EXPECT_DOUBLE_EQ(f.Floor->x, c.floor) << c.view;
        EXPECT_DOUBLE_EQ(f.Floor->y, std::fmod(c.view, 260.0) - (c.view > 0 ? 260 : 0)) << c.view;
    }
}

TEST_F(BattleRenderBoard, TheMarkerBobsOverAControlledActor) {
    BattleField& f = drawnBoard();
    f.EF();
    Character& a = *f.Characters[0];
    giveTurn(a);
    ASSERT_TRUE(f.inControl());
    f.FloatHeight = 0;
    f.FloatSpeed = 1;
    std::vector<double> heights;
    for (int i = 0; i < 30; ++i) {
        f.EF();
        heights.push_back(f.FloatHeight);
        EXPECT_DOUBLE_EQ(f.Float->y, a.screenY - 55 - f.FloatHeight);
    }
    EXPECT_TRUE(f.Float->visible);
    EXPECT_DOUBLE_EQ(heights[0], 1);
    EXPECT_DOUBLE_EQ(heights[1], 1.9);
    // The speed drops by 0.1 a frame, so the heights run 1, 1.9, 2.7 and so on. The top is 1 + 0.9
    // + ... + 0.1 = 5.5 in the tenth frame, well within the first fifteen.
    EXPECT_NEAR(*std::max_element(heights.begin(), heights.begin() + 15), 5.5, 1e-9) << "the first hop's top";
    // The fall takes as long as the rise, so thirty frames reach past the landing. The height must
    // be exactly 0 there, not a remainder of the summed tenths.
    EXPECT_EQ(*std::min_element(heights.begin(), heights.end()), 0) << "it lands and springs up again";
    f.phase = 2;
    f.EF();
    EXPECT_FALSE(f.Float->visible);
}

TEST_F(BattleRenderBoard, AnObstacleUnderThePointerIsSeenThrough) {
    constexpr int wall = 24;
    BattleField& f = drawnBoard({{wall, 10, 10}});
    f.centerViewOn(10 * 32, 10 * 32, true);
    f.EF();
    const Obstacle& o = *f.Obstacles[0];
    auto* image = dynamic_cast<rt::Bitmap*>(o.ownContainer.get());
    ASSERT_NE(image, nullptr);
    // the most opaque pixel near the picture's middle
    const rt::BitmapData& pixels = *image->bitmapData;
    // Takes the first fully opaque pixel in the middle third of the picture. Both stay at -1 if
    // there is none, and the assertion after the loops stops the test.
    int px = -1, py = -1;
    for (int y = pixels.height() / 3; y < pixels.height() * 2 / 3 && px < 0; ++y)
        for (int x = pixels.width() / 3; x < pixels.width() * 2 / 3 && px < 0; ++x)
            if ((pixels.getPixel32(x, y) >> 24) == 255) px = x, py = y;
    ASSERT_GE(px, 0);
    rt::Headless pointer(stage);
    // The half steps aim at the middle of the pixel, and the conversion carries the point through
    // the view's offset to stage coordinates, which the pointer uses.
    const rt::Point over = image->localToGlobal({px + 0.5, py + 0.5});
    pointer.move(over.x, over.y);
    f.EF();
    EXPECT_DOUBLE_EQ(o.ownContainer->alpha, 0.7);
    pointer.move(5, 5);
    f.EF();
    EXPECT_DOUBLE_EQ(o.ownContainer->alpha, 1);
}

TEST_F(BattleRenderBoard, TheGroundIsHeldInTilesRoundTheViewAndBloodWhereItFell) {
    auto them = caravanAt(1000, 800, 2);
    board({them}, 100, {50, 45}, {50, 55});
    startUp();
    BattleField& f = *field;
    f.centerViewOn(2 * 32, 98 * 32, true); // the west corner
    f.EF();
    const auto tilesNearView = [&] {
        std::set<std::pair<int, int>> shown;
        for (const auto& [key, tile] : f.decalTiles.tiles) {
            if (!tile) continue;
            EXPECT_EQ(tile->parent(), f.UnderGrid.get());
            EXPECT_LE(tile->bitmapData->width(), BattleField::groundTileSize);
            // Adding the offset of MobilePart turns the tile's place on the ground into its place
            // on the screen, where it can be held against the view's size.
            const double left = tile->x + f.MobilePart->x, top = tile->y + f.MobilePart->y;
            // within two tiles of the view: made half a tile out, kept a tile further
            const double reach = 2 * BattleField::groundTileSize;
            EXPECT_GT(left + BattleField::groundTileSize, -reach);
            EXPECT_LT(left, f.screenWidth + reach);
            EXPECT_GT(top + BattleField::groundTileSize, -reach);
            EXPECT_LT(top, f.screenHeight + reach);
            shown.insert(key);
        }
        return shown;
    };
    const auto here = tilesNearView();
    EXPECT_FALSE(here.empty());
    f.centerViewOn(98 * 32, 2 * 32, true); // the east corner
    f.EF();
    const auto there = tilesNearView();
    // The corners lie far enough apart that no tile may serve both views, so a shared key means an
    // old tile was kept.
    for (const auto& key : here) EXPECT_FALSE(there.count(key)) << "tiles left behind are let go";

    for (const auto& column : f.BloodBitmaps)
        for (const auto& canvas : column) EXPECT_EQ(canvas, nullptr) << "no canvas before the first stain";
    // The stain falls on one spot in the middle, so exactly one canvas may appear and the rest
    // stay empty.
    f.stainGround(50 * 32, 50 * 32);
    int canvases = 0;
    for (const auto& column : f.BloodBitmaps)
        for (const auto& canvas : column) canvases += canvas != nullptr;
    EXPECT_EQ(canvases, 1);
}

} // namespace
} // namespace q2::testing
