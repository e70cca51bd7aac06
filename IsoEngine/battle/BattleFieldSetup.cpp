/*
 * Sets up a battle field so that its frame-by-frame start can follow. The constructor clamps the
 * grid size first, because the character, weapon, obstacle and path maps as well as the mini map
 * are sized from it. It then builds the mini map and the black wait screen, hooks up the listeners
 * and settles the obstacles last, when the path map exists. map2Screen and screen2Map convert
 * coordinates with two factors computed there once.
 */
#include <cmath>

#include "Data/AnimationData.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/display/Event.h"
#include "platform/text/TextUtil.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

constexpr double degrees = 3.14159265358979323846 / 180;

std::vector<int> typesTwoToThirtyOne() {
    std::vector<int> out;
    for (int t = 2; t <= 31; ++t) out.push_back(t);
    return out;
}

// Puts the unit square's outline in front of an inner outline, so one point list carries two
// rings, each closed by repeating its first point.
std::vector<PointRecord> withSquare(std::vector<PointRecord> inner) {
    std::vector<PointRecord> out{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

} // namespace

const std::vector<int> BattleField::randomObstacles = typesTwoToThirtyOne();

// Coordinates are fractions of one square. The last shape, a cross, has no surrounding square and
// does not repeat its first point.
std::vector<std::vector<PointRecord>> BattleField::groundMarksShapes{
    withSquare({{0.2, 0.5}, {0.5, 0.2}, {0.8, 0.5}, {0.6, 0.5}, {0.6, 0.8}, {0.4, 0.8}, {0.4, 0.5}, {0.2, 0.5}}),
    withSquare({{0.2, 0.4}, {0.5, 0.4}, {0.5, 0.2}, {0.8, 0.5}, {0.5, 0.8}, {0.5, 0.6}, {0.2, 0.6}, {0.2, 0.4}}),
    withSquare({{0.4, 0.2}, {0.6, 0.2}, {0.6, 0.5}, {0.8, 0.5}, {0.5, 0.8}, {0.2, 0.5}, {0.4, 0.5}, {0.4, 0.2}}),
    withSquare({{0.2, 0.5}, {0.5, 0.2}, {0.5, 0.4}, {0.8, 0.4}, {0.8, 0.6}, {0.5, 0.6}, {0.5, 0.8}, {0.2, 0.5}}),
    withSquare({{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}}),
    {{0.2, 0.3},
     {0.3, 0.2},
     {0.5, 0.4},
     {0.7, 0.2},
     {0.8, 0.3},
     {0.6, 0.5},
     {0.8, 0.7},
     {0.7, 0.8},
     {0.5, 0.6},
     {0.3, 0.8},
     {0.2, 0.7},
     {0.4, 0.5}},
};

BattleField::BattleField(double screenWidth, double screenHeight, int gridWidth, int gridHeight,
                         std::shared_ptr<const std::vector<ObstaclePlacement>> given, int difficulty, bool autoCenter,
                         double walkAnimationSpeed, bool showGrid, std::uint32_t marksColor, double squareWidth,
                         double squareHeight, double inclination, double verticalCompression)
    : screenWidth(screenWidth), screenHeight(screenHeight), gridWidth(std::max(gridWidth, 1)),
      gridHeight(std::max(gridHeight, 1)), obstaclesGiven(given != nullptr), difficulty(difficulty),
      autoCenter(autoCenter), walkAnimationSpeed(walkAnimationSpeed), showGrid(showGrid), marksColor(marksColor),
      squareWidth(squareWidth), squareHeight(squareHeight), inclination(inclination),
      verticalCompression(verticalCompression) {
    // The list is copied. obstaclesGiven depends on the pointer, not the size, so an empty list
    // passed in still means no random obstacles.
    if (given) obstacles = *given;
    interfaceOnOff(false);

    xRel = std::sin(inclination * degrees);
    yRel = std::cos(inclination * degrees) * verticalCompression;
    if (!AnimationData::phaseFrames(0, 0)) AnimationData::Initiate();

    // The parameters hide the members of the same name; this-> picks the clamped sizes, so a width
    // of 0 still gives one column.
    const auto w = std::size_t(this->gridWidth), h = std::size_t(this->gridHeight);
    CharactersMap.assign(w, std::vector<Character*>(h, nullptr));
    DroppedWeapons.assign(w, std::vector<std::shared_ptr<std::vector<DroppedWeaponEntry>>>(h));
    ObstaclesMap.assign(w, std::vector<ObstacleCell>(h));
    ASMap = std::make_unique<AStarMap>(this->gridWidth, this->gridHeight);

    buildMiniMap();
    buildWaitScreen();

    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) { EF(); });
    stageListener_ = addEventListener(rt::events::ADDED_TO_STAGE, [this](rt::Event&) { createStageEvents(); });

    if (!obstaclesGiven) generateRandomObstacles();
    else markObstacles();
}

BattleField::~BattleField() = default;

PointRecord BattleField::map2Screen(double x, double y) const { return {xRel * (x - y), yRel * (x + y)}; }

// Undoes map2Screen: sx / xRel is x - y and sy / yRel is x + y, so half their difference is y.
// With factors 0.5 and 0.25, (100, 0) maps to (50, 25), and back to y = 50 - 50 = 0, x = 100.
// Neither factor may be zero.
PointRecord BattleField::screen2Map(double sx, double sy) const {
    const double y = sy / (2 * yRel) - sx / (2 * xRel);
    return {sx / xRel + y, y};
}

// Takes grid coordinates; the shift by one skips the border, so square (0, 0) is pixel (1, 1).
void BattleField::setMiniMapPixel(int x, int y, std::uint32_t argb) {
    miniMapBitmap->setPixel32(x + 1, y + 1, argb);
    miniMapBitmap->changed();
}

void BattleField::buildMiniMap() {
    const int w = gridWidth + 2, h = gridHeight + 2;
    miniMapBitmap = std::make_shared<rt::BitmapData>(w, h, true, 0x00000000);
    for (int x = 0; x < w; ++x) {
        miniMapBitmap->setPixel32(x, 0, miniMapBorderColor);
        miniMapBitmap->setPixel32(x, h - 1, miniMapBorderColor);
    }
    for (int y = 0; y < h; ++y) {
        miniMapBitmap->setPixel32(0, y, miniMapBorderColor);
        miniMapBitmap->setPixel32(w - 1, y, miniMapBorderColor);
    }
    miniMapBitmap->changed();
    auto turned = std::make_shared<rt::Bitmap>(miniMapBitmap);
    // The turn sits on the inner bitmap and the squash on its holder, so the map is rotated first
    // and flattened afterwards. At an inclination of 45 this matches map2Screen.
    turned->rotation = inclination;
    miniMapHolder = std::make_shared<rt::Container>();
    miniMapHolder->scaleY = verticalCompression;
    miniMapHolder->addChild(turned);
    interfaceData.miniMap->addChild(miniMapHolder);

    // The frame uses the map's scale of one pixel per square: a screen 800 wide with squares of 50
    // gives 16 + 1 = 17 pixels.
    const int fw = int(screenWidth / squareWidth) + 1, fh = int(screenHeight / squareHeight) + 1;
    auto frame = std::make_shared<rt::BitmapData>(std::max(fw, 1), std::max(fh, 1), true, 0x00000000);
    for (int x = 0; x < frame->width(); ++x) {
        frame->setPixel32(x, 0, miniMapFrameColor);
        frame->setPixel32(x, frame->height() - 1, miniMapFrameColor);
    }
    for (int y = 0; y < frame->height(); ++y) {
        frame->setPixel32(0, y, miniMapFrameColor);
        frame->setPixel32(frame->width() - 1, y, miniMapFrameColor);
    }
    frame->changed();
    interfaceData.miniMapFrame->bitmapData = frame;
    interfaceData.miniMap->addChild(interfaceData.miniMapFrame);
}

void BattleField::buildWaitScreen() {
    waitScreen = std::make_shared<rt::Container>();
    waitScreen->graphics.beginFill(0x000000);
    waitScreen->graphics.drawRect(0, 0, screenWidth, screenHeight);
    waitScreen->graphics.endFill();
    waitTextField = std::make_shared<EngineText>(rt::toUpper(Texts::fetch(waitText)), 0x888888, 18);
    waitTextField->x = (screenWidth - waitTextField->width()) / 2;
    waitTextField->y = (screenHeight - waitTextField->height()) / 2;
    waitScreen->addChild(waitTextField);
    addChild(waitScreen);
}

// Blocks squares in the path map before the obstacles themselves are built. Only the fillSquares
// offsets are entered here; the obstacle's own square follows in placeHighObstacle. Types with an
// elevation of 1 or less block nothing.
void BattleField::markObstacles() {
    for (const ObstaclePlacement& placement : obstacles) {
        const ObstacleType* type = Obstacle::row(placement.type);
        if (!type) {
            logProblem("battle field: no obstacle type " + std::to_string(placement.type) + ", placement skipped");
            continue;
        }
        if (!(type->elevation > 1)) continue;
        for (const PointRecord& fill : type->fillSquares)
            ASMap->setCell(int(placement.x + fill.x), int(placement.y + fill.y), 1);
    }
}

} // namespace q2
