#pragma once

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"

namespace rt {
struct Event;
}

namespace q2 {

class Button;
class Dialogue;
class EngineText;
class GameData;
struct MapPoint;

// One town on the chart: the holder, its dot and its name below it.
struct NavigationTownMark {
    std::shared_ptr<rt::Container> disp;
    std::shared_ptr<rt::Shape> circle;
    std::shared_ptr<EngineText> text;
};

// Go and Invert: an outlined box with its caption and the area that takes the clicks.
struct NavigationTextButton {
    std::shared_ptr<rt::Container> disp;
    std::shared_ptr<EngineText> txt;
    std::shared_ptr<rt::Shape> hit;
};

// The route planner (game mode 5): a chart of the known world on which the player lays a
// straight course, reads its bearing, length, travel time and supplies, and sets the caravan
// off on that bearing. Built once per game; the view and the course live in GameData.
// Definitions: construction and leaving (NavigationScreen.cpp), the chart, its view and
// input (NavigationScreenChart.cpp), the course and its text (NavigationScreenCourse.cpp).
class NavigationScreen : public rt::Container {
public:
    static constexpr unsigned innerMapColor = 0x221100;
    static constexpr unsigned markerColor = 0x2C2294;
    static constexpr double defaultReduction = 8; // map units per chart pixel at scale 1
    static constexpr double minScale = 0.1, maxScale = 10;
    // A single wheel event counts at most this many steps.
    static constexpr int maxWheelSteps = 20;
    static constexpr int positionDevice = 198; // item type that shows the exact position

    static constexpr int bearingText = 7, litresText = 11, forageUnitText = 12, closeText = 902;
    static constexpr int kcalText = 939, dayText = 941, kmText = 943, titleText = 1396;
    static constexpr int noStartText = 1397, noEndText = 1398, distanceText = 1399, timeText = 1400;
    static constexpr int hourText = 1401, waterNeedText = 1402, waterHaveText = 1403, foodNeedText = 1404;
    static constexpr int foodHaveText = 1405, forageNeedText = 1406, forageHaveText = 1407;
    static constexpr int fuelNeedText = 1408, fuelHaveText = 1409, cannotMoveText = 1446;
    static constexpr int goText = 2221, invertText = 2222;
    static constexpr int exactPositionText = 5790, sextantText = 5791, sextantAgeText = 5792;

    explicit NavigationScreen(GameData* game);

    GameData* GD; // never owns
    bool stopped = false; // hidden behind another screen: the handlers stay idle

    std::shared_ptr<Dialogue> panel;
    std::shared_ptr<rt::Container> map; // the chart panel at (40, 42)
    rt::DisplayObjectPtr mapBG;
    std::shared_ptr<rt::Container> innerMap; // towns, course and position, in chart pixels
    std::shared_ptr<rt::Shape> innerMapLines; // grid and scale bands, in panel pixels
    std::vector<NavigationTownMark> mapTowns; // by town index; empty marks for absent towns
    std::shared_ptr<rt::Shape> navigationMark;
    std::array<std::shared_ptr<Button>, 7> buttons; // up, right, down, left, +, -, reset
    std::array<bool, 7> pressedButtons{};
    double movePerFrame = 1; // map units
    std::shared_ptr<EngineText> infoText;
    std::shared_ptr<EngineText> navText;
    std::shared_ptr<rt::Shape> markerLine;
    std::shared_ptr<rt::Shape> startMark, endMark;
    std::shared_ptr<Button> closeButton;
    NavigationTextButton goButton, invertButton;

    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    double travelTime = NaN; // hours
    double waterNeed = NaN, foodNeed = NaN, forageNeed = NaN, fuelNeed = NaN; // a day
    double waterAvailable = NaN, foodAvailable = NaN, forageAvailable = NaN, fuelAvailable = NaN;
    double fuelPer100Km = NaN;
    double distance = NaN; // km
    double direction = NaN; // degrees, 0 north, clockwise

    void setFocus(rt::Event* event = nullptr);
    void keyPressed(rt::Event& event);
    void keyReleased(rt::Event& event);
    void updateMap();
    void updateZoom();
    void pressButton(const Button& button);
    void releaseButton(const Button& button);
    void resetZoom();
    void closeThis();
    void EF(rt::Event* event = nullptr);
    void clickOnMap(rt::Event* event = nullptr);
    void updateMarks();
    void MM(rt::Event* event = nullptr);
    void updateInfoText();
    void wheelZoom(rt::Event& event);
    void goButtonFunction(rt::Event* event = nullptr);
    void invertButtonFunction(rt::Event* event = nullptr);
    void remove();

    // The grid's spacing in map units at a scale: a power of ten near a tenth of the width.
    static double gridStep(double scale);
    // "@hours@" and "@minutes@" of a fix this many game seconds old.
    static std::string sextantAge(double seconds);
    // The pointer over the chart, in map units.
    MapPoint pointerOnMap() const;

private:
    void build();
    void buildChart();
    void buildButtons();
    void buildTextButtons();
    void buildTownMarks();
    NavigationTextButton textButton(int text, double x, double y, void (NavigationScreen::*click)(rt::Event*));
    void keepViewUsable();
    void drawGrid(double step);
    void drawPositionMark();
    void drawCourse(double x1, double y1, double x2, double y2);
    void readNeeds();
    std::string courseText(bool courseSet);
    std::string suppliesText() const;
    void fitInfoText();
    void setTextButtonsVisible(bool on);

    std::vector<std::pair<rt::DisplayObject*, rt::ListenerId>> listeners_;
};

} // namespace q2
