/*
 * Spreads the costly start of a battle over many frames. runStartUp steps through frameCount: it
 * lets one frame pass, lays out the view limits and layers, places the obstacles, draws the
 * characters and then takes the wait screen away. The two drawing steps share renderIndex as their
 * resume point, so it must be back at 0 before each begins. Either step returns false when its
 * time slice is used up or free memory is low, and is called again on a later frame.
 */
#include <algorithm>
#include <cmath>

#include "Data/AnimationData.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/art/BattleArt.h"
#include "IsoEngine/entities/Character.h"
#include "platform/core/Clock.h"
#include "platform/core/System.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

constexpr double bloodCanvasSize = 1000;

} // namespace

// Returns true as long as the start-up has used this frame, including the one in which it ends;
// false means the battle itself may run. The default branch handles state 4, drawing the
// characters.
bool BattleField::runStartUp() {
    if (!preRendering) return false;
    switch (frameCount) {
    case 1: frameCount = 2; break;
    case 2:
        Init();
        if (waitScreen) addChild(waitScreen); // back on top
        renderIndex = 0;
        frameCount = 3;
        break;
    case 3:
        if (preRenderObstacles()) {
            renderIndex = 0;
            frameCount = 4;
        }
        break;
    default:
        if (preRenderCharacters()) endStartUp();
        break;
    }
    return true;
}

void BattleField::Init() {
    const double W = gridWidth * squareWidth, H = gridHeight * squareHeight;
    const PointRecord corners[] = {map2Screen(0, 0), map2Screen(W, 0), map2Screen(W, H), map2Screen(0, H)};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const PointRecord& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // Half a screen is added on each side, which leaves room to centre the view on a corner of the
    // field. For a 1000 by 1000 map at inclination 45 and compression 0.5, x runs from about -707
    // to 707; with a screen 800 wide the limits are -1107 and 1107, and the blood needs ceil(2214
    // / 1000) = 3 columns.
    leftViewLimit = minX - screenWidth / 2;
    rightViewLimit = maxX + screenWidth / 2;
    topViewLimit = minY - screenHeight / 2;
    bottomViewLimit = maxY + screenHeight / 2;

    // The canvases are made on their first stain: most of a field never bleeds.
    bloodColumns = int(std::ceil((rightViewLimit - leftViewLimit) / bloodCanvasSize));
    bloodRows = int(std::ceil((bottomViewLimit - topViewLimit) / bloodCanvasSize));
    // The clamp to 0 matters because a negative count cast to size_t would become a huge size.
    BloodBitmaps.assign(std::size_t(std::max(bloodColumns, 0)),
                        std::vector<std::shared_ptr<rt::BitmapData>>(std::size_t(std::max(bloodRows, 0))));

    buildLayers();

    paused = false;
    viewSpeedX = viewSpeedY = 0;
    centerViewOn(W / 2, H / 2, true);
}

// Gives the canvas for one cell of the blood grid, making it on first request, or null outside the
// grid. BloodBitmaps shares ownership, so callers must not delete the pointer. In the example from
// Init, column 1 starts at x = -1107 + 1000 = -107.
rt::BitmapData* BattleField::bloodCanvas(int column, int row) {
    if (column < 0 || row < 0 || column >= bloodColumns || row >= bloodRows) return nullptr;
    auto& canvas = BloodBitmaps[std::size_t(column)][std::size_t(row)];
    if (!canvas) {
        canvas = std::make_shared<rt::BitmapData>(int(bloodCanvasSize), int(bloodCanvasSize), true, 0x00000000);
        if (UnderGrid) {
            auto picture = std::make_shared<rt::Bitmap>(canvas);
            picture->x = leftViewLimit + bloodCanvasSize * column;
            picture->y = topViewLimit + bloodCanvasSize * row;
            UnderGrid->addChild(picture);
        }
    }
    return canvas.get();
}

namespace {

// Waits while free memory is at or below the floor, but never for long: a machine that reads
// low all the time would otherwise never start the battle.
bool memoryAllows(BattleField& field, std::uint64_t floor) {
    const std::uint64_t free = field.freeMemory ? field.freeMemory() : rt::freeMemoryBytes();
    if (free > floor || field.memoryWaitFrames >= BattleField::memoryWaitLimit) return true;
    // A false result ends the caller's work for this frame, so the counter rises at most once per
    // frame. It is not reset between obstacles and characters: they share one allowance. Once the
    // limit is reached the test above lets everything through, so the problem is logged once.
    if (++field.memoryWaitFrames < BattleField::memoryWaitLimit) return false;
    logProblem("battle field: free memory stayed low for " + std::to_string(BattleField::memoryWaitLimit) +
               " frames; the start goes on");
    return true;
}

// The picture of frame 1 of an obstacle atlas at the obstacle's anchor point; null without one.
std::shared_ptr<rt::Bitmap> obstacleSprite(std::string_view atlas, int type, PointRecord at) {
    const SpriteBoundary* box = AnimationData::spriteBoundaries(atlas, type, 0, 1);
    const auto picture = box ? BattleArt::getSprite(atlas, type, 0, 1) : nullptr;
    if (!picture) return nullptr;
    auto shown = std::make_shared<rt::Bitmap>(picture);
    shown->x = at.x + box->x;
    shown->y = at.y + box->y;
    return shown;
}

} // namespace

// Needs Obstacles already resized to hold index. That list owns the obstacle, while ObstaclesMap
// keeps bare pointers to it, so the entry must outlive the map's use of it.
void BattleField::placeHighObstacle(std::size_t index, const ObstacleType& type) {
    const ObstaclePlacement& placed = obstacles[index];
    const int sx = int(placed.x), sy = int(placed.y);
    auto obstacle = std::make_shared<Obstacle>(placed.type, sx, sy);
    obstacle->x = (sx + 0.5) * squareWidth;
    obstacle->y = (sy + 0.5) * squareHeight;
    obstacle->width = type.width;
    obstacle->height = type.height;
    PointRecord at = map2Screen(obstacle->x, obstacle->y);
    at.x += type.shiftX;
    at.y += type.shiftY;
    obstacle->ownContainer = obstacleSprite("Obstacle", placed.type, at);
    obstacle->Shadow = obstacleSprite("ObstacleShadow", placed.type, at);
    Obstacles[index] = obstacle;
    // fillSquares holds offsets from the obstacle's square, so (0, 0) is added to block that
    // square too. A repeated offset just writes the same values again.
    std::vector<PointRecord> squares{{0, 0}};
    squares.insert(squares.end(), type.fillSquares.begin(), type.fillSquares.end());
    for (const PointRecord& fill : squares) {
        const int fx = sx + int(fill.x), fy = sy + int(fill.y);
        if (!ASMap->inside(fx, fy)) continue;
        ObstaclesMap[std::size_t(fx)][std::size_t(fy)] = {obstacle.get(), nullptr};
        ASMap->setCell(fx, fy, 1);
        setMiniMapPixel(fx, fy, miniMapObstaclesColor);
    }
}

// Decoration only: drawn somewhere in the middle of its square and entered in no grid.
void BattleField::placeLowObstacle(const ObstaclePlacement& placed, const ObstacleType& type) {
    // A draw between 0 and 1 keeps the spot between 0.2 and 0.8 of the square: column 3 with a
    // draw of 0.5 gives 3.5 squares.
    const double x = (placed.x + 0.2 + 0.6 * lookRandom()) * squareWidth;
    const double y = (placed.y + 0.2 + 0.6 * lookRandom()) * squareHeight;
    PointRecord at = map2Screen(x, y);
    at.x += type.shiftX;
    at.y += type.shiftY;
    for (const auto& [atlas, alpha] : {std::pair{std::string_view("ObstacleShadow"), 0.5}, {"Obstacle", 1.0}}) {
        const SpriteBoundary* box = AnimationData::spriteBoundaries(atlas, placed.type, 0, 1);
        const auto picture = box ? BattleArt::getSprite(atlas, placed.type, 0, 1) : nullptr;
        if (picture) lowObstacleTiles.pictures.push_back({picture, at.x + box->x, at.y + box->y, alpha});
    }
    lowObstacleTiles.dropTiles();
}

bool BattleField::preRenderObstacles() {
    const double start = rt::clock();
    // Indexes match those of obstacles; entries for low or skipped placements stay null.
    if (Obstacles.size() < obstacles.size()) Obstacles.resize(obstacles.size());
    while (std::size_t(renderIndex) < obstacles.size()) {
        if (!memoryAllows(*this, obstacleMemoryFloor)) return false;
        const std::size_t index = std::size_t(renderIndex);
        renderIndex += 1;
        const ObstaclePlacement& placed = obstacles[index];
        const ObstacleType* type = Obstacle::row(placed.type);
        // A type without a shadow sprite is not drawn: a high one keeps only its blocked squares.
        if (type && AnimationData::spriteBoundaries("ObstacleShadow", placed.type, 0, 1)) {
            if (type->elevation > 1) placeHighObstacle(index, *type);
            else placeLowObstacle(placed, *type);
        }
        // Time is checked after the work, so each call with enough memory handles at least one
        // obstacle. When the last one overruns the slice, the loop ends normally and no extra
        // frame is spent.
        if (rt::clock() - start > startUpSliceMs && std::size_t(renderIndex) < obstacles.size()) return false;
    }
    return true;
}

bool BattleField::preRenderCharacters() {
    const double start = rt::clock();
    while (std::size_t(renderIndex) < Characters.size()) {
        if (!memoryAllows(*this, characterMemoryFloor)) return false;
        Character& person = *Characters[std::size_t(renderIndex)];
        // A value above 0 marks a character whose drawing was cut short earlier and now resumes.
        // renderIndex stays on that character until the value is back at 0.
        const bool wasCut = person.startAtRenderSprite > 0;
        renderCharacter(person, std::max(0.0, startUpSliceMs - (rt::clock() - start)));
        // a picture begun in this frame is shown as far as it got; a cut one when it is whole
        if (!wasCut || person.startAtRenderSprite == 0) {
            person.screenX = map2Screen(person.x, person.y).x;
            person.screenY = map2Screen(person.x, person.y).y;
            placeCharacterPicture(person);
        }
        if (person.startAtRenderSprite == 0) renderIndex += 1;
        if (rt::clock() - start > startUpSliceMs && std::size_t(renderIndex) < Characters.size()) return false;
    }
    return true;
}

// Clearing preRendering is what makes runStartUp return false from now on. The modifier keys are
// reset so that a press during the wait does not carry over into the battle.
void BattleField::endStartUp() {
    frameCount = 5;
    preRendering = false;
    if (waitScreen && waitScreen->parent()) waitScreen->removeFromParent();
    shiftPressed = ctrlPressed = false;
}

} // namespace q2
