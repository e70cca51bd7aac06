#include <algorithm>
#include <cmath>

#include "Data/AnimationData.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "platform/core/Clock.h"
#include "platform/core/System.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

constexpr double bloodCanvasSize = 1000;

} // namespace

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
    leftViewLimit = minX - screenWidth / 2;
    rightViewLimit = maxX + screenWidth / 2;
    topViewLimit = minY - screenHeight / 2;
    bottomViewLimit = maxY + screenHeight / 2;

    // The canvases are made on their first stain: most of a field never bleeds.
    bloodColumns = int(std::ceil((rightViewLimit - leftViewLimit) / bloodCanvasSize));
    bloodRows = int(std::ceil((bottomViewLimit - topViewLimit) / bloodCanvasSize));
    BloodBitmaps.assign(std::size_t(std::max(bloodColumns, 0)),
                        std::vector<std::shared_ptr<rt::BitmapData>>(std::size_t(std::max(bloodRows, 0))));

    // The world layer and its stack; the pictures in them come with the rendering.
    MobilePart = std::make_shared<rt::Container>();
    UnderGrid = std::make_shared<rt::Container>();
    GroundMarks = std::make_shared<rt::Container>();
    Grid = std::make_shared<rt::Container>();
    Shadows = std::make_shared<rt::Container>();
    OverGrid = std::make_shared<rt::Container>();
    Interlacing = std::make_shared<rt::Container>();
    TopMarks = std::make_shared<rt::Container>();
    Grid->visible = showGrid;
    Shadows->alpha = 0.5;
    for (const auto& layer :
         {UnderGrid, GroundMarks, Grid, std::make_shared<rt::Container>(), Shadows, OverGrid, Interlacing, TopMarks})
        MobilePart->addChild(layer);
    addChildAt(MobilePart, 0);

    paused = false;
    viewSpeedX = viewSpeedY = 0;
    centerViewOn(W / 2, H / 2, true);
}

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
    if (++field.memoryWaitFrames < BattleField::memoryWaitLimit) return false;
    logProblem("battle field: free memory stayed low for " + std::to_string(BattleField::memoryWaitLimit) +
               " frames; the start goes on");
    return true;
}

bool shadowSheetShipped() {
    for (const auto& [atlas, type] : AnimationData::boundedTypes())
        if (atlas == "ObstacleShadow") return true;
    return false;
}

} // namespace

bool BattleField::preRenderObstacles() {
    const double start = rt::clock();
    if (Obstacles.size() < obstacles.size()) Obstacles.resize(obstacles.size());
    while (std::size_t(renderIndex) < obstacles.size()) {
        if (!memoryAllows(*this, obstacleMemoryFloor)) return false;
        const std::size_t index = std::size_t(renderIndex);
        renderIndex += 1;
        const ObstaclePlacement& placed = obstacles[index];
        const ObstacleType* type = Obstacle::row(placed.type);
        // Low obstacles are decoration only: their pictures come with the rendering. A type
        // without a shadow sprite is not drawn and keeps only its blocked squares; while the
        // obstacle sheets have no art at all, every type counts as drawn.
        const bool drawn =
            !shadowSheetShipped() || AnimationData::spriteBoundaries("ObstacleShadow", placed.type, 0, 1);
        if (type && type->elevation > 1 && drawn) {
            const int sx = int(placed.x), sy = int(placed.y);
            auto obstacle = std::make_shared<Obstacle>(placed.type, sx, sy);
            obstacle->x = (sx + 0.5) * squareWidth;
            obstacle->y = (sy + 0.5) * squareHeight;
            obstacle->width = type->width;
            obstacle->height = type->height;
            Obstacles[index] = obstacle;
            std::vector<PointRecord> squares{{0, 0}};
            squares.insert(squares.end(), type->fillSquares.begin(), type->fillSquares.end());
            for (const PointRecord& fill : squares) {
                const int fx = sx + int(fill.x), fy = sy + int(fill.y);
                if (!ASMap->inside(fx, fy)) continue;
                ObstaclesMap[std::size_t(fx)][std::size_t(fy)] = {obstacle.get(), nullptr};
                ASMap->setCell(fx, fy, 1);
                setMiniMapPixel(fx, fy, miniMapObstaclesColor);
            }
        }
        if (rt::clock() - start > startUpSliceMs && std::size_t(renderIndex) < obstacles.size()) return false;
    }
    return true;
}

bool BattleField::preRenderCharacters() {
    const double start = rt::clock();
    while (std::size_t(renderIndex) < Characters.size()) {
        if (!memoryAllows(*this, characterMemoryFloor)) return false;
        // The person's picture is composed here once the rendering lands.
        renderIndex += 1;
        if (rt::clock() - start > startUpSliceMs && std::size_t(renderIndex) < Characters.size()) return false;
    }
    return true;
}

void BattleField::endStartUp() {
    frameCount = 5;
    preRendering = false;
    if (waitScreen && waitScreen->parent()) waitScreen->removeFromParent();
    shiftPressed = ctrlPressed = false;
}

} // namespace q2
