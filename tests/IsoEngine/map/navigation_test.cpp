/*
 * Drives the route planner on a headless stage and checks its course text, Go button, zoom, pan,
 * map reset and sextant readout. A case may place towns, then calls open(), which builds the game,
 * enters the planner by way of travel mode and pins the caravan's speed. From there it writes the
 * route and refreshes the text through course(), or sends clicks, wheel steps and keys to the
 * stage. Both ways meet in the game's route and view fields, which the planner shares with the
 * assertions. Five map units make a kilometre, and at scale 1 a pixel covers eight units.
 */
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/fake_host.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "platform/display/Event.h"
#include "platform/headless/Headless.h"

namespace q2 {
namespace {

// A game showing its route planner on a headless stage, with the towns a case places and a
// player's caravan whose speed is fixed through its static-mode cache.
class Planner : public ::testing::Test {
protected:
    // The sound switch is global, so it is off only while a case runs and TearDown turns it on
    // again. reload() has to come back empty or the case ends here, before any text or item is
    // looked up.
    void SetUp() override {
        KitSettings::soundFXOn = false;
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        stage.addChild(node);
    }
    // The game is taken down by hand while the stage, the node and the host still exist; the
    // fixture's members are destroyed only after TearDown.
    void TearDown() override {
        if (game) game->remove();
        KitSettings::soundFXOn = true;
    }

    // Builds the game with the towns given so far (the planner marks them once, when built).
    void open(double speed = 5) {
        // Node, host, story and caravan are all in place before finishInitialization, and the mode
        // changes come after it.
        game->screenNode = node;
        game->parent = &host;
        game->Story = std::make_shared<Qavrelin2MainStory>();
        player = std::make_shared<Caravan>(0, nullptr, game.get());
        player->addPerson(std::make_shared<Character>(CharacterSettings{}));
        player->x = 2000;
        player->y = 2000;
        game->Caravans.push_back(player);
        game->finishInitialization();
        game->setMode(GameData::travelMode);
        game->setMode(GameData::routePlannerMode);
        // This has to come last: a change of mode gives the caravan its own speed back, so a speed
        // pinned before the two setMode calls would be lost.
        fixSpeed(speed);
    }

    // With wind power off the speed is the same on every bearing, so travel time is simply
    // distance over speed.
    void fixSpeed(double speed) {
        player->staticMode = true;
        player->staticModeHasWindPowered = false;
        player->staticModeSpeed = speed;
    }

    // The number is the index in Towns. Growing the list leaves null entries, so adding town 1
    // first leaves slot 0 null, and adding a number again replaces the earlier town.
    void addTown(int n, double x, double y, bool discovered = true) {
        if (n >= int(game->Towns.size())) game->Towns.resize(std::size_t(n) + 1);
        TownPreset p;
        p.x = x;
        p.y = y;
        p.population = 1000;
        auto town = std::make_shared<Town>(n, game.get(), p);
        town->discovered = discovered;
        game->Towns[std::size_t(n)] = town;
    }

    NavigationScreen& planner() { return *game->navigationMode; }

    // Sets both ends without the pointer and returns the refreshed text; nullopt leaves the course
    // open. The points stay in the game, so later steps of a case go on from them.
    std::string course(MapPoint from, std::optional<MapPoint> to) {
        game->routeStart = from;
        game->routeEnd = to;
        planner().updateInfoText();
        return planner().infoText->text();
    }

    bool goShown() { return planner().goButton.disp->visible; }

    // The stage point over a map position.
    rt::Point onStage(double mapX, double mapY) { return planner().innerMap->localToGlobal({mapX / 8, mapY / 8}); }

    static std::string line(int id, const std::string& value) { return Texts::fetch(id) + ": " + value; }

    // The order of these members matters: the headless screen refers to the stage, and destruction
    // runs backwards, so the game goes before the node and host it points to.
    rt::Stage stage;
    rt::Headless screen{stage};
    testing::FakeHost host{"navigation"};
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<GameData> game = std::make_unique<GameData>();
    std::shared_ptr<Caravan> player;
};

// Bearings run clockwise from north, and y grows southwards: (0, -500) is 0 and (500, 0) is 90.
// Its 500 units are 100 km, which take 20 hours at 5 km/h.
TEST_F(Planner, CourseTextGivesBearingDistanceAndTravelTime) {
    open();
    const std::string d = Texts::abbreviation(NavigationScreen::dayText);
    const std::string h = Texts::abbreviation(NavigationScreen::hourText);
    struct Case {
        double dx, dy, speed;
        std::string bearing, distance, time;
    };
    // A bearing that is not whole keeps its tenth in the text, while the whole ones print without
    // decimals.
    const double a = 12.3 / 180 * M_PI;
    // 353.55 on both axes is again a length of 500, so 100 km at 2 km/h take 50 hours, or 2 days 2
    // hours. The last row is 500 km at 5 km/h: 100 hours, or 4 days 4 hours.
    const Case cases[] = {
        {0, -500, 5, "0", "100", "20" + h},
        {500, 0, 100 / 23.6, "90", "100", "1" + d + " 0" + h}, // 23.6 h rounds up into a whole day
        {353.5533906, 353.5533906, 2, "135", "100", "2" + d + " 2" + h},
        {500 * std::sin(a), -500 * std::cos(a), 10, "12.3", "100", "10" + h},
        {-2500, 0, 5, "270", "500", "4" + d + " 4" + h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearing);
        fixSpeed(c.speed);
        const std::string text = course({1000, 1000}, MapPoint{1000 + c.dx, 1000 + c.dy});
        // Position 0 means the bearing opens the text; the distance and time may stand anywhere
        // after it.
        EXPECT_EQ(text.find(line(NavigationScreen::bearingText, c.bearing + "\u00BA\n\n")), 0u) << text;
        EXPECT_NE(text.find(line(NavigationScreen::distanceText, c.distance + " " + Texts::fetch(943))),
                  std::string::npos);
        EXPECT_NE(text.find(line(NavigationScreen::timeText, c.time + "\n\n")), std::string::npos) << text;
        EXPECT_TRUE(goShown());
    }
}

TEST_F(Planner, CourseStatesDecideTextAndGo) {
    open();
    EXPECT_EQ(course({1000, 1000}, std::nullopt).find(Texts::fetch(NavigationScreen::noEndText)), 0u);
    EXPECT_FALSE(goShown());
    // The end is still empty from the course above, so with neither point set the message about
    // the start wins over the one about the end.
    game->routeStart.reset();
    planner().updateInfoText();
    EXPECT_EQ(planner().infoText->text(), Texts::fetch(NavigationScreen::noStartText));
    EXPECT_FALSE(goShown());

    // The second press on the first point.
    EXPECT_EQ(course({1000, 1000}, MapPoint{1000, 1000}), "");
    EXPECT_FALSE(goShown());

    // A caravan that cannot move: no time, no supplies, no Go.
    fixSpeed(0);
    // Both points are valid and only the speed is zero, so a time would mean dividing 100 km by 0.
    // The supplies depend on that time and go with it.
    const std::string stuck = course({1000, 1000}, MapPoint{1500, 1000});
    EXPECT_NE(stuck.find(Texts::fetch(NavigationScreen::cannotMoveText)), std::string::npos);
    EXPECT_EQ(stuck.find(Texts::fetch(NavigationScreen::timeText)), std::string::npos);
    EXPECT_EQ(stuck.find(Texts::fetch(NavigationScreen::waterNeedText)), std::string::npos);
    EXPECT_FALSE(goShown());
}

// Nothing refreshes the text by hand here: the route outlives the mode changes, and entering the
// planner again must work out the course by itself.
TEST_F(Planner, ReopeningRecomputesTheCourseForTheCaravanAsItIsNow) {
    open(0);
    course({1000, 1000}, MapPoint{1500, 1000});
    ASSERT_FALSE(goShown());
    game->setMode(GameData::travelMode);
    game->setMode(GameData::routePlannerMode); // the caravan's own walking speed again
    // Makes sure the caravan can move, so a failure below points to the planner and not to the
    // caravan.
    ASSERT_GT(player->speed(), 0);
    EXPECT_NE(planner().infoText->text().find(Texts::fetch(NavigationScreen::timeText)), std::string::npos);
    EXPECT_TRUE(goShown());
}

TEST_F(Planner, PressesStartEndAndRestartTheCourse) {
    // The stage points are taken once, up front, so they stay right only as long as the clicks do
    // not shift or scale the view.
    open();
    const rt::Point a = onStage(2000, 2000), b = onStage(2500, 2000), c = onStage(1800, 1900);
    screen.click(a.x, a.y);
    ASSERT_TRUE(game->routeStart);
    EXPECT_FALSE(game->routeEnd);
    EXPECT_NEAR(game->routeStart->x, 2000, 1e-6);
    screen.move(b.x, b.y); // the open course follows the pointer
    EXPECT_NE(planner().infoText->text().find(line(NavigationScreen::bearingText, "90")), std::string::npos);
    screen.click(b.x, b.y);
    ASSERT_TRUE(game->routeEnd);
    EXPECT_NEAR(game->routeEnd->x, 2500, 1e-6);
    EXPECT_TRUE(planner().endMark->visible);
    // The end mark is turned to the bearing in degrees; from a to b is due east.
    EXPECT_DOUBLE_EQ(planner().endMark->rotation, 90);
    EXPECT_TRUE(goShown());
    // A press on a finished course does not move its end: it becomes the new start, and the old
    // end goes together with its mark.
    screen.click(c.x, c.y);
    ASSERT_TRUE(game->routeStart);
    EXPECT_NEAR(game->routeStart->y, 1900, 1e-6);
    EXPECT_FALSE(game->routeEnd);
    EXPECT_FALSE(planner().endMark->visible);
}

TEST_F(Planner, InvertKeepsTheDistanceAndTurnsTheBearing) {
    open();
    // 300 east and 400 north is again 500 units, on a bearing of about 36.9; inverted it becomes
    // about 216.9.
    course({1000, 1000}, MapPoint{1300, 600});
    const double distance = planner().distance, bearing = planner().direction;
    // Keeps everything from this label to the end of the text, so whatever follows the time must
    // also be unchanged after the swap.
    const std::string time = planner().infoText->text().substr(planner().infoText->text().find(Texts::fetch(1400)));
    planner().invertButtonFunction();
    EXPECT_DOUBLE_EQ(planner().distance, distance);
    EXPECT_NEAR(planner().direction, std::fmod(bearing + 180, 360), 1e-9);
    EXPECT_EQ(game->routeStart, (MapPoint{1300, 600}));
    EXPECT_NE(planner().infoText->text().find(time), std::string::npos); // the same time

    // With a sail the speed depends on the bearing; the caravan's own heading is kept.
    player->staticModeHasWindPowered = true;
    player->staticModeAllWindPowered = true;
    player->staticModeMinWindPoweredSpeed = 10;
    game->windStrength = 1;
    game->windDirection = 0;
    // 1.25 radians matches neither the northward course nor its inverse, so a heading left behind
    // by the speed calculation would show.
    player->direction = 1.25;
    course({1000, 1000}, MapPoint{1000, 500});
    const double downwind = planner().travelTime;
    planner().invertButtonFunction();
    EXPECT_NE(planner().travelTime, downwind);
    EXPECT_DOUBLE_EQ(player->direction, 1.25);
}

TEST_F(Planner, SuppliesListForageAndFuelOnlyWhenTheyAreUsed) {
    open();
    // The colon ties the match to a label at the head of its value, not to the same words
    // elsewhere in the text.
    auto has = [&](int id) { return planner().infoText->text().find(Texts::fetch(id) + ":") != std::string::npos; };
    course({1000, 1000}, MapPoint{1500, 1000});
    EXPECT_TRUE(has(NavigationScreen::waterNeedText));
    EXPECT_TRUE(has(NavigationScreen::foodHaveText));
    EXPECT_FALSE(has(NavigationScreen::forageNeedText));
    EXPECT_FALSE(has(NavigationScreen::fuelNeedText));

    player->addTransport(1); // an animal that grazes on forage
    planner().updateInfoText();
    EXPECT_TRUE(has(NavigationScreen::forageNeedText));
    EXPECT_TRUE(has(NavigationScreen::forageHaveText));
    EXPECT_FALSE(has(NavigationScreen::fuelNeedText));

    // A car burns 7 L per 100 km and nothing standing: 100 km take 7 L.
    player->addTransport(3);
    planner().updateInfoText();
    // fuelNeed holds only what is burnt regardless of distance, so it is 0 while the text still
    // asks for the 7 litres of the way.
    EXPECT_EQ(planner().fuelNeed, 0);
    EXPECT_NE(planner().infoText->text().find(line(NavigationScreen::fuelNeedText, "7 " + Texts::fetch(11))),
              std::string::npos)
        << planner().infoText->text();
    EXPECT_TRUE(has(NavigationScreen::fuelHaveText));

    // The longest text shrinks until it fits, never below 7 points.
    const double size = planner().infoText->size();
    EXPECT_LE(size, 14);
    EXPECT_GE(size, 7);
    // A text taller than 310 is accepted only once the size has reached its floor of 7.
    EXPECT_TRUE(planner().infoText->textHeight() <= 310 || size == 7);
    // Go hangs directly below the text, so a longer list of supplies pushes the button down.
    EXPECT_NEAR(planner().goButton.disp->y, 62 + planner().infoText->textHeight(), 1e-9);
}

// Ten times the scale gives a tenth of the step: 10000, 1000, 100. The scale 3.7 lies in between
// and still gets a round step, the same 100 as scale 10.
TEST_F(Planner, GridStepIsAPowerOfTen) {
    struct Case {
        double scale, step;
    };
    for (const Case& c : {Case{0.1, 10000}, Case{1, 1000}, Case{3.7, 100}, Case{10, 100}})
        EXPECT_DOUBLE_EQ(NavigationScreen::gridStep(c.scale), c.step) << c.scale;
}

TEST_F(Planner, WheelAndZoomButtonsStopAtTheirBounds) {
    open();
    const rt::Point centre = onStage(game->mapCenterX, game->mapCenterY);
    // One flung wheel event counts 20 steps at most.
    screen.wheel(centre.x, centre.y, 1000);
    // Each step multiplies the scale by 1.05, so from 1 the 20 counted steps give about 2.65; all
    // 1000 would have hit the upper bound at once.
    EXPECT_NEAR(game->mapScale, std::pow(1.05, 20), 1e-9);
    // Fifty more steps would pass 30 and are held at 10. The 150 steps back would end near 0.007
    // and are held at 0.1.
    for (int i = 0; i < 10; ++i) screen.wheel(centre.x, centre.y, 5);
    EXPECT_DOUBLE_EQ(game->mapScale, 10);
    for (int i = 0; i < 30; ++i) screen.wheel(centre.x, centre.y, -5);
    EXPECT_DOUBLE_EQ(game->mapScale, 0.1);

    // The button's own x and y serve as stage coordinates without conversion. Button 4 zooms in
    // and 5 out for as long as they are held, and 120 frames are enough to cross the whole range.
    auto hold = [&](int button, int frames) {
        const Button& b = *planner().buttons[std::size_t(button)];
        screen.press(b.x + 10, b.y + 10);
        screen.step(frames);
        screen.release(b.x + 10, b.y + 10);
    };
    hold(4, 120);
    EXPECT_DOUBLE_EQ(game->mapScale, 10);
    hold(5, 120);
    EXPECT_DOUBLE_EQ(game->mapScale, 0.1);
    screen.step(5); // released: nothing more moves
    EXPECT_DOUBLE_EQ(game->mapScale, 0.1);
}

// Ten pixels at eight units each, divided by the scale of 2, are 40 map units a frame, so three
// frames move the centre by 120. Keys 38 and 40 are the up and down arrows, 68 and 65 the letters
// D and A.
TEST_F(Planner, PanKeysMoveTenPixelsAFrame) {
    open();
    game->mapScale = 2;
    planner().updateZoom();
    struct Case {
        int key;
        double dx, dy;
    };
    for (const Case& c : {Case{38, 0, -1}, Case{68, 1, 0}, Case{40, 0, 1}, Case{65, -1, 0}}) {
        SCOPED_TRACE(c.key);
        const double x = game->mapCenterX, y = game->mapCenterY;
        stage.keyDown(c.key);
        screen.step(3);
        stage.keyUp(c.key);
        // Two frames after the release would add another 80 units if the key still counted as
        // held.
        screen.step(2);
        EXPECT_DOUBLE_EQ(game->mapCenterX - x, c.dx * 3 * 40);
        EXPECT_DOUBLE_EQ(game->mapCenterY - y, c.dy * 3 * 40);
    }
}

TEST_F(Planner, ResetFitsTheDiscoveredTowns) {
    // None discovered: no box to fit, so the view keeps its centre at scale 1.
    addTown(1, 500, 500, false);
    open();
    game->mapScale = 3;
    game->mapCenterX = 1234;
    planner().resetZoom();
    EXPECT_EQ(game->mapScale, 1);
    EXPECT_EQ(game->mapCenterX, 1234);

    // The flag changes after the planner was built, so the reset has to read the towns as they are
    // now.
    game->Towns[1]->discovered = true;
    game->mapScale = 3;
    // The key does the same as resetZoom(). A single town makes a box without size: the view
    // centres on it and the scale is 1, not a division by zero.
    stage.keyDown(114); // F3
    EXPECT_EQ(game->mapScale, 1);
    EXPECT_EQ(game->mapCenterX, 500);
    EXPECT_EQ(game->mapCenterY, 500);

    // Close towns stop at scale 0.999; far ones fill the panel with a tenth to spare.
    addTown(2, 0, 0);
    // The box from 0 to 500 is only 62.5 pixels wide at scale 1 and could be enlarged about
    // eightfold, but the fit stops below 1.
    planner().resetZoom();
    EXPECT_EQ(game->mapCenterX, 250);
    EXPECT_NEAR(game->mapScale, 0.999, 1e-12);
    // Replaces town 2. The box now runs from 500 to 8500, which is 1000 pixels at scale 1, so a
    // 560 pixel panel gives 0.56 and nine tenths of that is 0.504.
    addTown(2, 8500, 500);
    planner().resetZoom();
    EXPECT_EQ(game->mapCenterX, 4500);
    EXPECT_NEAR(game->mapScale, 560 / (8000 / 8.0) * 0.9, 1e-12);
}

TEST_F(Planner, SextantFixAgeAndPositionDevice) {
    open();
    game->lastSextantPos = {2100, 1900};
    game->lastSextantOffset = 400;
    // Ages are in seconds and round to the nearest minute before they are split: 3580 is 59.7
    // minutes and shows as 1 hour 0, 3690 is 61.5 and shows as 1 hour 2, 7229 is 120.5 at most and
    // shows as 2 hours 0.
    struct Case {
        double age;
        std::string hours, minutes;
    };
    // Minutes carry into hours; a fix dated after now reads as just taken.
    for (const Case& c : {Case{3580, "1", "0"}, Case{3600 + 90, "1", "2"}, Case{7229, "2", "0"}, Case{-50, "0", "0"},
                          Case{59, "0", "1"}}) {
        game->lastSextantMeasurement = game->Time - c.age;
        planner().updateMap();
        const std::string age = Texts::replace(
            Texts::replace(Texts::fetch(NavigationScreen::sextantAgeText), "@hours@", c.hours), "@minutes@", c.minutes);
        EXPECT_EQ(planner().navText->text(), Texts::fetch(NavigationScreen::sextantText) + "\n" + age) << c.age;
    }

    // A working position device shows the exact place even with a fix (four panels run it).
    player->addCargo(NavigationScreen::positionDevice, 1, true);
    player->addCargo(221, 4, true);
    // The device must really be running here, since the sextant fix from the loop is still set and
    // the next check is about which of the two wins.
    ASSERT_GT(player->devicesWorking(NavigationScreen::positionDevice), 0);
    planner().updateMap();
    EXPECT_EQ(planner().navText->text(), Texts::fetch(NavigationScreen::exactPositionText));
    game->lastSextantPos.clear();
    player->Cargo.clear();
    planner().updateMap();
    EXPECT_EQ(planner().navText->text(), "");
}

// NaN compares false with any bound, so limiting the scale to its range is not enough to catch it.
// Only x of the centre is spoilt, yet both coordinates go back to the caravan at (2000, 2000).
TEST_F(Planner, AViewThatIsNotANumberOpensOverTheCaravan) {
    open();
    game->mapScale = NAN;
    game->mapCenterX = INFINITY;
    // A second screen on the same game, beside the one open() made; it is removed by hand before
    // it goes out of scope.
    NavigationScreen fresh(game.get());
    EXPECT_EQ(game->mapScale, 1);
    EXPECT_EQ(game->mapCenterX, 2000);
    EXPECT_EQ(game->mapCenterY, 2000);
    EXPECT_TRUE(std::isfinite(fresh.innerMap->x));
    fresh.remove();
}

TEST_F(Planner, GoSetsTheCaravanOffOnTheBearing) {
    open();
    // Paused and, below, standing still, so that speed and movement afterwards can only come from
    // pressing Go.
    game->gameSpeed = 0;
    course({2000, 2000}, MapPoint{2000, 2500});
    player->moving = false;
    const rt::Point go = planner().goButton.disp->localToGlobal({90, 10});
    screen.click(go.x, go.y);
    EXPECT_EQ(game->mode, GameData::travelMode);
    EXPECT_TRUE(planner().stopped);
    EXPECT_TRUE(player->moving);
    // Due south is 180 degrees in the planner and pi in the caravan, which keeps its heading in
    // radians.
    EXPECT_NEAR(player->direction, M_PI, 1e-9);
    EXPECT_GT(game->gameSpeed, 0); // entering the map does not leave the game paused

    game->setMode(GameData::routePlannerMode);
    // Closing without Go leads to the same mode and also stops the planner.
    planner().closeThis();
    EXPECT_EQ(game->mode, GameData::travelMode);
    EXPECT_TRUE(planner().stopped);
}

// The planner as the player sees it: real towns, a set course and a sextant fix.
TEST_F(Planner, ScreenshotWithCourseAndSextantCircle) {
    // The towns go in before open(), because their marks are made when the planner is built.
    // Numbers divisible by three stay undiscovered.
    for (const auto& [n, preset] : Presets::tables().Towns()) {
        if (n >= int(game->Towns.size())) game->Towns.resize(std::size_t(n) + 1);
        game->Towns[std::size_t(n)] = std::make_shared<Town>(n, game.get(), preset);
        game->Towns[std::size_t(n)]->discovered = n % 3 != 0;
    }
    open();
    player->x = game->Towns[1]->x();
    player->y = game->Towns[1]->y();
    planner().resetZoom();
    game->lastSextantPos = {player->x + 300, player->y - 200};
    game->lastSextantOffset = 900;
    game->lastSextantMeasurement = game->Time - 3 * 3600 - 25 * 60;
    planner().updateMap();
    // Stage points depend on the view, so they are taken only after the reset has settled centre
    // and scale.
    const rt::Point from = onStage(player->x, player->y), to = onStage(player->x + 4200, player->y + 2600);
    screen.click(from.x, from.y);
    screen.move(to.x, to.y);
    screen.click(to.x, to.y);
    screen.step(2);
    const auto dir = std::filesystem::path(Q2_TEST_OUT);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(screen.save((dir / "navigation_planner.png").string()));
    // GO and INVERT wear the same push-button face as CLOSE, not a bare outline.
    for (const NavigationTextButton* b : {&planner().goButton, &planner().invertButton}) {
        const rt::Point at = b->disp->localToGlobal({8, 13}), close = planner().closeButton->localToGlobal({8, 13});
        const std::uint32_t face = screen.pixel(int(at.x), int(at.y)),
                            closeFace = screen.pixel(int(close.x), int(close.y));
        // Compares red, green and blue one by one, each within 4 levels; in the packed number a
        // single level of red would already differ by 65536.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(face >> shift & 0xFF), int(closeFace >> shift & 0xFF), 4)
                << std::hex << face << " " << closeFace;
    }
    screen.wheel(from.x, from.y, 12); // closer in: finer grid, larger marks
    screen.step(1);
    EXPECT_TRUE(screen.save((dir / "navigation_planner_zoomed.png").string()));
    EXPECT_TRUE(planner().goButton.disp->visible);
}

} // namespace
} // namespace q2
