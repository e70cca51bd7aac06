/*
 * Builds the map screen afresh and brings it into step with the current game. init is the entry:
 * it drops an earlier screen, makes a new container and calls the build methods in drawing order,
 * since a child added later covers those before it. buildGround has to precede buildTowns because
 * it creates movingStuff, the layer that towns and caravans hang on. The pieces stay in members,
 * many of them arrays whose indexes the refresh code relies on. Last come the options menu, the
 * symbols of existing caravans, the date and the speed buttons.
 */
#include <cmath>
#include <string>

#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/Counter.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/Indicator.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/Flipper.h"
#include "IsoEngine/map/Flipper2signs.h"
#include "IsoEngine/map/Flipper3signs.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"
#include "shell/OptionsMenu.h"

namespace q2 {

namespace {

constexpr unsigned ink = 0x1E1610, rust = 0x8C4A2B, brassLight = 0xD9C79A, hudText = 0x343061;
constexpr int pausedTextId = 1423, windCaptionText = 6378;
constexpr int switchFrames = 5;
constexpr double counterX = 711, indicatorX = 711;
// Slot 0 is filler, as counters run from 1. The other heights lie inside the matching hover rows
// of mouseZone: 100 in the row from 95 to 115, 222 in the one from 215 to 235. Move a counter and
// its row together.
constexpr double counterYs[8] = {0, 100, 120, 140, 161, 181, 202, 222};
constexpr double clockX = 794, clockY = 401;
constexpr double flipperY = 386, flipperXs[4] = {680, 713, 745, 809};
// These are the left and top edges of hover zones 25 to 29, and the switch positions below are
// those of zones 30 to 32, so the pictures cover the areas that react to the pointer.
constexpr double buttonY = 445, buttonXs[5] = {675, 710, 741, 771, 800};
constexpr double switchY = 46, switchXs[3] = {686, 714, 742};

// Draws short lines from radius inner to radius outer around (cx, cy), clockwise from the top
// because y grows downwards. With 16 marks, i = 4 is a quarter turn and points right.
void ticks(rt::Graphics& g, double cx, double cy, double inner, double outer, int count) {
    for (int i = 0; i < count; ++i) {
        const double a = i * MathFunctions::dblPI / count;
        g.moveTo(cx + inner * std::sin(a), cy - inner * std::cos(a));
        g.lineTo(cx + outer * std::sin(a), cy - outer * std::cos(a));
    }
}

// A lever clip: frame n shows the library clip's picture n.
rt::MovieClipPtr switchClip() {
    rt::Library& library = rt::Library::shared();
    const std::vector<std::string> frames = library.clip("MapModeSwitch");
    auto clip = std::make_shared<rt::MovieClip>(switchFrames);
    std::vector<rt::BitmapPtr> pictures;
    for (const std::string& frame : frames) {
        auto picture = std::make_shared<rt::Bitmap>(library.pictureOrFallback(frame), true);
        clip->addChild(picture);
        pictures.push_back(picture);
    }
    // All pictures are children from the start; the script on frame n shows picture n and hides
    // the others. The lambda copies the vector because the local one is gone once this function
    // returns. If the library clip has fewer pictures than frames, the surplus frames show
    // nothing.
    for (int n = 1; n <= switchFrames; ++n)
        clip->addFrameScript(n, [pictures, n] {
            for (std::size_t i = 0; i < pictures.size(); ++i) pictures[i]->visible = int(i) + 1 == n;
        });
    // Settles the clip on its rest frame, so that one picture is visible before the lever is first
    // used.
    clip->gotoAndStop(1);
    return clip;
}

// The tip lies 27 above the mark's own origin, and the origin sits on the view centre, so setting
// rotation carries the mark round the caravan. updateZone turns both versions and shows the filled
// one while the mouse button is down.
rt::ShapePtr bearingMark(bool filled) {
    auto mark = std::make_shared<rt::Shape>();
    rt::Graphics& g = mark->graphics;
    if (filled) g.beginFill(rust, 0.8);
    g.lineStyle(1.5, rust, 0.9);
    g.moveTo(0, -27);
    g.lineTo(4, -20);
    g.lineTo(-4, -20);
    g.lineTo(0, -27);
    if (filled) g.endFill();
    mark->x = MapMode::centreX;
    mark->y = MapMode::centreY;
    return mark;
}

// Drawn upwards from its origin with a tail of 2 below, so rotation 0 is twelve o'clock and the
// hand turns about the clock's centre. A positive offset shifts it up and left.
rt::ShapePtr clockHand(double length, double width, unsigned colour, double offset) {
    auto hand = std::make_shared<rt::Shape>();
    hand->graphics.lineStyle(width, colour);
    hand->graphics.moveTo(0, 2);
    hand->graphics.lineTo(0, -length);
    hand->x = clockX - offset;
    hand->y = clockY - offset;
    return hand;
}

rt::ShapePtr clockPin(unsigned colour, double offset) {
    auto pin = std::make_shared<rt::Shape>();
    pin->graphics.beginFill(colour);
    pin->graphics.drawCircle(0, 0, 2);
    pin->graphics.endFill();
    pin->x = clockX - offset;
    pin->y = clockY - offset;
    return pin;
}

} // namespace

void MapMode::init() {
    // init can run more than once. The former screen is taken down and emptied first, or it would
    // be drawn along with the new one.
    if (screen) {
        screen->removeFromParent();
        screen->removeChildren();
    }
    screen = std::make_shared<rt::Container>();
    // Index 0 puts the screen under whatever else this object already displays.
    addChildAt(screen, 0);
    // The screen takes the pointer as a whole; the frame works out which part it is over.
    screen->mouseChildren = false;
    screen->buttonMode = true;
    screen->useHandCursor = false;
    // At alpha 0 the rectangle cannot be seen, yet it gives the container a surface over the whole
    // stage, so spots without a picture also take the pointer.
    screen->graphics.beginFill(0x000000, 0);
    screen->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    screen->graphics.endFill();

    buildGround();
    buildTowns();
    // Follows the towns so that caravans are drawn over them. The container already exists and is
    // just hung on the new layer.
    movingStuff->addChild(mapSymbols);
    buildRadar();
    buildWindRose();
    buildPanel();
    buildClock();
    // Added after the clock so that the glass lies over the hands. Flippers, buttons, texts and
    // bulbs come later and lie on top of the glass.
    screen->addChild(std::make_shared<ImportedBitmap>("MapModeGlass"))->x = viewWidth;
    buildFlippers();
    buildButtonsAndSwitches();
    buildTexts();
    buildBulbs();

    // The menu is replaced along with the screen. It is added to this object and not to the
    // screen, whose children get no pointer events of their own.
    if (optionsMenu) optionsMenu->remove();
    optionsMenu = std::make_shared<OptionsMenu>(GD);
    optionsMenu->visible = false;
    addChild(optionsMenu);
    adoptCaravanSymbols();

    // Without a game the date is made from 0, so the flippers still have something to show. The
    // true passed below sets them at once, with no flip on opening.
    date = GD ? GD->makeDate() : GameData::staticMakeDate(0);
    setFlipper(*flippers[0], date.Day2d, true);
    setFlipper(*flippers[1], date.ShortMonthName, true);
    setFlipper(*flippers[2], date.Year2d, true);
    setFlipper(*flippers[3], date.AmPm, true);
    // Zero, a negative speed, NaN or no game at all selects button 4. The later tests can read GD
    // directly because a speed above 0 can only have come from it. A speed that matches none of
    // them leaves the buttons hidden, as they were built.
    const double speed = GD ? GD->gameSpeed : 0;
    if (!(speed > 0)) setSpeedButtons(4);
    else if (speed == 1) setSpeedButtons(1);
    else if (speed == GD->doubleSpeed) setSpeedButtons(2);
    else if (speed == GD->tripleSpeed) setSpeedButtons(3);
    mMove();
}

void MapMode::buildGround() {
    movingStuff = std::make_shared<rt::Container>();
    groundBG = movingStuff->make<rt::Container>();
    // The 2 by 2 tiles as one repeated fill: four pictures side by side meet on a device pixel
    // that neither covers whole when the window scales the stage by a fraction, and whatever
    // lies under the join shows through as a thin line across rocks and roads.
    rt::Graphics& tiles = groundBG->graphics;
    tiles.beginBitmapFill(rt::Library::shared().pictureOrFallback("MapBG"));
    tiles.drawRect(0, 0, 2 * tileWidth, 2 * tileHeight);
    tiles.endFill();
    // The mask hangs on the screen and not on the moving layer, so the window stays put while
    // ground, towns and caravans slide behind it. They are cut off at x = 670.
    groundMask = std::make_shared<rt::Shape>();
    groundMask->graphics.beginFill(0xFFFFFF);
    groundMask->graphics.drawRect(0, 0, 670, rt::stageHeight);
    groundMask->graphics.endFill();
    screen->addChild(groundMask);
    screen->addChild(movingStuff);
    movingStuff->setMask(groundMask);
}

void MapMode::buildTowns() {
    // Entries from an earlier run point to symbols of a screen that has been taken down, so both
    // maps start empty.
    townSymbols.clear();
    townNameTexts.clear();
    for (const auto& [number, preset] : Presets::tables().Towns()) {
        auto symbol = movingStuff->make<rt::Container>();
        auto ring = symbol->make<rt::Shape>();
        ring->graphics.lineStyle(2, ink, 0.3);
        ring->graphics.drawCircle(0, 0, 18);
        // Ends the line style, so the inner disc is filled without an outline.
        ring->graphics.lineStyle();
        ring->graphics.beginFill(ink, 0.25);
        ring->graphics.drawCircle(0, 0, 8);
        ring->graphics.endFill();
        // The preset table can hold a number for which no town has been built, or there may be no
        // game yet. The label then falls back on the preset's name.
        const bool built = GD && number >= 0 && std::size_t(number) < GD->Towns.size() && GD->Towns[number];
        const std::string name = built ? GD->Towns[number]->name() : Texts::fetch(preset.name);
        // The label is 200 wide and starts at -100, which centres the name on the symbol's origin.
        auto label = std::make_shared<EngineText>(name, 0x444240, 10, "center", -100, 0, 200);
        label->centreGlyphsOn(townLabelDrop);
        symbol->addChild(label);
        symbol->visible = false;
        townSymbols[number] = symbol;
        townNameTexts[number] = label;
    }
}

// Caravans that exist before the screen bring their symbols with them, and those are moved into
// mapSymbols. mapSymbolParent is set along with it so that the caravan's record matches where its
// symbol hangs. Groups made by randomGroups are handed mapSymbols at construction.
void MapMode::adoptCaravanSymbols() {
    if (!GD) return;
    for (const auto& caravan : GD->Caravans) {
        if (!caravan || !caravan->mapSymbol) continue;
        mapSymbols->addChild(caravan->mapSymbol);
        caravan->mapSymbolParent = mapSymbols;
    }
}

void MapMode::buildRadar() {
    auto ring = std::make_shared<rt::Shape>();
    ring->graphics.lineStyle(1, ink, 0.45);
    // Drawn around (14, 14) and then placed 14 up and left of the centre, so the ring's middle
    // falls on the view centre. It stands still; the bearing marks are drawn around (0, 0) because
    // that is the point they turn about.
    ring->graphics.drawCircle(14, 14, 13);
    ticks(ring->graphics, 14, 14, 10.5, 13, 16);
    ring->x = centreX - 14;
    ring->y = centreY - 14;
    radarSymbols[0] = ring;

    auto arrow = std::make_shared<rt::Shape>();
    arrow->graphics.beginFill(rust, 0.9);
    arrow->graphics.moveTo(0, -9);
    arrow->graphics.lineTo(4.5, 5);
    arrow->graphics.lineTo(0, 2.5);
    arrow->graphics.lineTo(-4.5, 5);
    arrow->graphics.lineTo(0, -9);
    arrow->graphics.endFill();
    arrow->x = centreX;
    arrow->y = centreY;
    radarSymbols[1] = arrow;

    radarSymbols[2] = bearingMark(false);
    radarSymbols[3] = bearingMark(true);
    radarSymbols[3]->visible = false;
    // Array order is drawing order: ring, arrow, then the two bearing marks on top.
    for (const auto& mark : radarSymbols) screen->addChild(mark);
}

void MapMode::buildWindRose() {
    windSymbol = screen->make<rt::Container>();
    windSymbol->x = 590;
    windSymbol->y = 430;
    windSymbol->mouseEnabled = false;
    windSymbol->mouseChildren = false;
    windSymbol->visible = false;
    auto rose = windSymbol->make<rt::Shape>();
    rose->graphics.lineStyle(1, ink, 0.5);
    rose->graphics.drawCircle(0, 0, 25);
    ticks(rose->graphics, 0, 0, 21, 25, 16);

    windArrow = windSymbol->make<rt::Container>();
    auto outline = windArrow->make<rt::Shape>();
    outline->graphics.lineStyle(1, ink, 0.7);
    outline->graphics.moveTo(0, -13);
    outline->graphics.lineTo(6, -4);
    outline->graphics.lineTo(2, -4);
    outline->graphics.lineTo(2, 13);
    outline->graphics.lineTo(-2, 13);
    outline->graphics.lineTo(-2, -4);
    outline->graphics.lineTo(-6, -4);
    outline->graphics.lineTo(0, -13);
    auto filling = windArrow->make<rt::Shape>();
    filling->graphics.beginFill(rust, 0.85);
    filling->graphics.moveTo(0, -11);
    filling->graphics.lineTo(4.5, -5);
    filling->graphics.lineTo(1, -5);
    filling->graphics.lineTo(1, 12);
    filling->graphics.lineTo(-1, 12);
    filling->graphics.lineTo(-1, -5);
    filling->graphics.lineTo(-4.5, -5);
    filling->graphics.lineTo(0, -11);
    filling->graphics.endFill();
    // Shows the filling from its top edge down: the lower it sits, the less is filled.
    windArrowMask = windArrow->make<rt::Shape>();
    windArrowMask->graphics.beginFill(0xFFFFFF);
    windArrowMask->graphics.drawRect(-8, 0, 16, 30);
    windArrowMask->graphics.endFill();
    // At 13 the mask begins below the filling's lowest point, 12, so nothing shows. At 0 the part
    // from 0 to 12 would show, and at -11 all of it, since the mask is 30 tall. As a child of
    // windArrow it turns with the arrow, so the level keeps running along the shaft.
    windArrowMask->y = 13;
    filling->setMask(windArrowMask);

    const std::string caption = rt::toUpper(Texts::fetch(windCaptionText));
    auto title = std::make_shared<EngineText>(caption, hudText, 9, "center", -50, 0, 100);
    title->centreGlyphsOn(-33);
    windSymbol->addChild(title);
    windSpeedText = std::make_shared<EngineText>(caption, hudText, 9, "center", -50, 0, 100);
    windSpeedText->centreGlyphsOn(33);
    windSymbol->addChild(windSpeedText);
}

void MapMode::buildPanel() {
    screen->addChild(std::make_shared<ImportedBitmap>("MapModeOverBackground"));
    screen->addChild(std::make_shared<ImportedBitmap>("MapModeBase"))->x = viewWidth;
    // Place 0 of counters and indicators is left empty, which keeps the numbering from 1 that
    // refreshInstruments uses.
    for (int n = 1; n <= 7; ++n) {
        counters[n] = screen->make<Counter>(12);
        counters[n]->x = counterX;
        counters[n]->y = counterYs[n];
    }
    for (int n = 1; n <= 2; ++n) {
        indicators[n] = screen->make<Indicator>(9, true, std::nullopt, 0x000000);
        indicators[n]->x = indicatorX;
        indicators[n]->y = n == 1 ? 298 : 328;
    }
}

void MapMode::buildClock() {
    // Set 0 is dark, and set 1 is pale and one pixel up and left. Set 1 is added later and covers
    // it, so the dark set shows as a thin shadow. refreshInstruments depends on the order within a
    // set: minute hand, hour hand, pin.
    for (int set = 0; set < 2; ++set) {
        const unsigned colour = set == 0 ? ink : brassLight;
        const double offset = set;
        clockParts[3 * set] = clockHand(13, 1.5, colour, offset);
        clockParts[3 * set + 1] = clockHand(9, 2.5, colour, offset);
        clockParts[3 * set + 2] = clockPin(colour, offset);
    }
    for (const auto& part : clockParts) screen->addChild(part);
}

void MapMode::buildFlippers() {
    // The order is that of the setFlipper calls: day, month, year, am or pm. The short month name
    // goes to the three-sign kind, the others to the two-sign kind.
    flippers[0] = std::make_shared<Flipper2signs>();
    flippers[1] = std::make_shared<Flipper3signs>();
    flippers[2] = std::make_shared<Flipper2signs>();
    flippers[3] = std::make_shared<Flipper2signs>();
    for (int n = 0; n < 4; ++n) {
        flippers[n]->x = flipperXs[n];
        flippers[n]->y = flipperY;
        screen->addChild(flippers[n]);
    }
}

void MapMode::buildButtonsAndSwitches() {
    const char* pictures[5] = {"MapModeButt1Pressed", "MapModeButt2Pressed", "MapModeButt2Pressed",
                               "MapModeButt2Pressed", "MapModeButt5Pressed"};
    for (int n = 0; n < 5; ++n) {
        buttons[n] = screen->addChild(std::make_shared<ImportedBitmap>(pictures[n]));
        buttons[n]->x = buttonXs[n];
        buttons[n]->y = buttonY;
        // Hidden at first, as setSpeedButtons shows the one that applies.
        buttons[n]->visible = false;
    }
    for (int k = 0; k < 3; ++k) {
        switches[k] = switchClip();
        switches[k]->x = switchXs[k];
        switches[k]->y = switchY;
        screen->addChild(switches[k]);
    }
}

void MapMode::buildTexts() {
    // Starts hidden at alpha 0, the same resting state fadeTooltip returns to, so the first
    // tooltip fades in from nothing.
    infoText = std::make_shared<EngineText>("", hudText, 12, "left", 15, 15, NaN, NaN, true);
    infoText->visible = false;
    infoText->alpha = 0;
    screen->addChild(infoText);
    pausedText = std::make_shared<EngineText>("-= " + rt::toUpper(Texts::fetch(pausedTextId)) + " =-", hudText, 16,
                                              "center", 15, 420, viewWidth - 25);
    pausedText->visible = false;
    screen->addChild(pausedText);
}

void MapMode::buildBulbs() {
    for (int n = 1; n <= 12; ++n) {
        auto bulb = screen->addChild(std::make_shared<ImportedBitmap>("BulbLightRedOn.png"));
        // Numbered as in lampStates. Lamps 1 to 7 form a column 20.5 apart, with lamp 3 at 95 + 41
        // = 136. Lamps 8 to 11 form a row 56.5 apart, with lamp 10 at 674 + 113 = 787. Lamp 12
        // stands alone.
        if (n <= 7) {
            bulb->x = 843;
            bulb->y = 95 + 20.5 * (n - 1);
        } else if (n <= 11) {
            bulb->x = 674 + 56.5 * (n - 8);
            bulb->y = 244;
        } else {
            bulb->x = 680;
            bulb->y = 270;
        }
        bulb->visible = false;
        bulbs[n] = bulb;
    }
}

// Shows button n and hides the other four; an n outside 0 to 4 hides them all. Empty places are
// skipped, so a call before the buttons are built just records the state.
void MapMode::setSpeedButtons(int n) {
    speedButtonsState = n;
    for (int k = 0; k < 5; ++k)
        if (buttons[k]) buttons[k]->visible = k == n;
}

// With atOnce the value is put up without a flip. Otherwise a flip starts when the value differs
// from currVal, which is updated straight away and not at the end of the flip. Repeated refreshes
// with the same value therefore do not restart a flip that is still running.
void MapMode::setFlipper(Flipper& clip, const std::string& value, bool atOnce) {
    if (atOnce) {
        clip.setOld(value);
    } else if (value != clip.currVal) {
        clip.setNew(value);
        clip.play();
    }
    clip.currVal = value;
}

} // namespace q2
