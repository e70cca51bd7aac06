/*
 * Turns the player's caravan, the date and the pointer position into what the map screen shows:
 * lamps, counters, clock hands, cursor and tooltip. refreshInstruments copies the game state to
 * the instruments and stores the date and electricity figures that tooltip reads later. Of the
 * frame steps, updateZone has to come first: it sets mouseStatus, on which updateSwitches and
 * updateHandCursor act, and cursorText, which fadeTooltip displays. mouseZone, lampStates and
 * counterFigure work from their arguments and constants alone.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Counter.h"
#include "Interface/EngineText.h"
#include "Interface/Indicator.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/Flipper.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/display/Stage.h"

namespace q2 {

namespace {

// A hit area on the panel and the number it reports. tooltip picks its text by that number, so a
// renumbered row needs its case changed too.
struct ZoneRect {
    int zone;
    double left, right, top, bottom;
};

// Open at the left and top edges, closed at the right and bottom ones; none overlap.
constexpr ZoneRect panelZones[] = {
    {10, 690, 860, 95, 115},  {11, 690, 860, 115, 135}, {12, 690, 860, 135, 155}, {13, 690, 860, 155, 175},
    {14, 690, 860, 175, 195}, {15, 690, 860, 195, 215}, {16, 690, 860, 215, 235}, {17, 675, 715, 245, 265},
    {18, 730, 770, 245, 265}, {19, 785, 820, 245, 265}, {20, 840, 870, 245, 265}, {21, 685, 870, 295, 320},
    {22, 685, 870, 320, 350}, {23, 680, 740, 270, 290}, {24, 680, 840, 380, 420}, {25, 675, 710, 445, 495},
    {26, 710, 741, 445, 495}, {27, 741, 771, 445, 495}, {28, 771, 800, 445, 495}, {29, 800, 830, 445, 495},
    {30, 686, 701, 46, 81},   {31, 714, 729, 46, 81},   {32, 742, 757, 46, 81},
};

constexpr double caravanRadius = 14, caravanHitY = 247;
// The first speed's word: text 30 already names the easier difficulty on the new-game screen.
constexpr int firstSpeedText = 7103;
// Twelve nines, the largest figure refreshInstruments hands to a counter; anything above it shows
// as this.
constexpr double maxCounter = 999999999999;
const std::string degreeSign = "\u00BA";

// True when at least one unit of the listed categories is strictly under a tenth of its full
// health: of 200, 19 counts and 20 does not. Empty places are skipped, and a caravan with no such
// unit gives false.
bool someUnitBelowATenth(const Caravan& caravan, std::initializer_list<int> categories) {
    return std::any_of(caravan.Transport.begin(), caravan.Transport.end(), [&](const auto& unit) {
        if (!unit) return false;
        const int category = unit->category();
        if (std::find(categories.begin(), categories.end(), category) == categories.end()) return false;
        return unit->health() < unit->maxHealth() / 10;
    });
}

bool hasUnitOf(const Caravan& caravan, int category) {
    return std::any_of(caravan.Transport.begin(), caravan.Transport.end(),
                       [&](const auto& unit) { return unit && unit->category() == category; });
}

std::string text(int id) { return Texts::fetch(id); }

std::string supplyLine(int nameId, double amount, int decimals, const std::string& unit) {
    return text(nameId) + ": " + MathFunctions::NumberFormat(amount, decimals) + unit;
}

} // namespace

// --- pure rules ----------------------------------------------------------------------------------

int MapMode::mouseZone(double x, double y) {
    // The view is tested first and is half open, so x = viewWidth is already outside. Within it, a
    // circle of radius 14 around (centreX, 247) is the caravan and the rest is map. Elsewhere the
    // table decides: at x = 700, y = 115 still belongs to zone 10, whose bottom edge is closed,
    // and y = 115.5 is zone 11. A point in no row gives 0.
    if (x >= 0 && x < viewWidth && y >= 0 && y < rt::stageHeight)
        return MathFunctions::CalcDistance(x, y, centreX, caravanHitY) <= caravanRadius ? caravanZone : mapZone;
    for (const ZoneRect& r : panelZones)
        if (x > r.left && x <= r.right && y > r.top && y <= r.bottom) return r.zone;
    return 0;
}

std::array<bool, 13> MapMode::lampStates(const Caravan& caravan, double electricityConsumption,
                                         double electricityProduction, bool cartProblem, bool driverProblem) {
    // Value-initialised, so an entry that no line below sets stays false.
    std::array<bool, 13> lit{};
    lit[1] = caravan.water() <= 0;
    lit[2] = caravan.food() <= 0;
    // Medicine, forage and fuel count as short just where something uses them: with no medicine
    // consumption, no animal or no vehicle, the matching lamp stays dark at zero stock. Water and
    // food have no such condition.
    lit[3] = caravan.totalMedicineConsumption() > 0 && caravan.meds() <= 0;
    lit[4] = caravan.forage() <= 0 && hasUnitOf(caravan, TransportCategory::animal);
    lit[5] = caravan.fuel() <= 0 && hasUnitOf(caravan, TransportCategory::vehicle);
    // A strict comparison, so a caravan that neither makes nor uses electricity leaves this lamp
    // dark.
    lit[6] = electricityProduction < electricityConsumption;
    lit[8] = std::any_of(caravan.People.begin(), caravan.People.end(),
                         [](const auto& person) { return person && person->wounded() >= 4; });
    lit[9] = someUnitBelowATenth(caravan, {TransportCategory::animal});
    lit[10] = someUnitBelowATenth(caravan, {TransportCategory::cart, TransportCategory::vehicle});
    lit[11] = cartProblem || driverProblem;
    // Strict as well: a caravan loaded exactly to its limit is not overloaded.
    lit[12] = caravan.totalCargo() > caravan.maxCargo();
    return lit;
}

// Negative, infinite and NaN values become 0, so the instruments are handed a finite figure of 0
// or more.
double MapMode::counterFigure(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

// --- the refresh of running frames ----------------------------------------------------------------

// A position that is not a number would throw the layers off the screen; they stay.
void MapMode::scrollTo(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // Shifting the layer by centre minus position brings the caravan's own map point to the centre
    // of the view.
    mapSymbols->x = centreX - x;
    mapSymbols->y = centreY - y;
}

// Slides the tiles by part of one tile instead of carrying them across the map. x = 30 gives an
// offset of -30, x = -30 gives 30 - tileWidth and x = 0 gives -tileWidth, so the offset keeps
// between -tileWidth and 0 however far the caravan travels.
void MapMode::placeGround(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // The remainder keeps the sign of the position, so the 2 by 2 tiles always cover the view.
    groundBG->x = x > 0 ? -std::fmod(x, tileWidth) : -std::fmod(x, tileWidth) - tileWidth;
    groundBG->y = y > 0 ? -std::fmod(y, tileHeight) : -std::fmod(y, tileHeight) - tileHeight;
}

void MapMode::refreshInstruments() {
    Caravan* caravan = player();
    if (!caravan) return;
    scrollTo(caravan->x, caravan->y);
    date = GD->makeDate();
    // The minute hand turns 6 degrees a minute, and the hour hand creeps along with the minutes.
    // At 15:30 they stand at 180 and at (3 + 0.5) / 12 * 360 = 105 degrees.
    const double minutes = date.Minute * 6;
    const double hours = (date.Hour % 12 + date.Minute / 60.0) / 12 * 360;
    // clockParts holds two sets of minute hand, hour hand and pin. Both sets turn alike; the pins
    // at 3 * set + 2 are round and need no turning.
    for (int set = 0; set < 2; ++set) {
        clockParts[3 * set]->rotation = minutes;
        clockParts[3 * set + 1]->rotation = hours;
    }

    const CaravanConsProd electricity = caravan->getConsumptionProduction(true);
    electricityConsumption = electricity.electricityConsumption;
    electricityProduction = electricity.electricityProduction;
    // In the order of the counters, with slot 0 as filler because counters are numbered from 1.
    // Electricity appears as the surplus, held at 0 when more is used than produced; lamp 6 tells
    // that case apart from an exact balance.
    const double figures[8] = {0,
                               caravan->water(),
                               caravan->food(),
                               caravan->meds(),
                               caravan->forage(),
                               caravan->fuel(),
                               std::max(electricityProduction - electricityConsumption, 0.0),
                               caravan->money};
    for (int n = 1; n <= 7; ++n) counters[n]->setCounter(std::min(counterFigure(figures[n]), maxCounter));
    const auto lit = lampStates(*caravan, electricityConsumption, electricityProduction, cartProblem, driverProblem);
    for (int n : {1, 2, 3, 4, 5, 6, 12}) bulbs[n]->visible = lit[n];
    // The load is cleaned of NaN and negative values before it is scaled down, so 2500 goes in as
    // 2.5 and a negative load as 0.
    indicators[1]->setValue(counterFigure(caravan->totalCargo()) / 1000, 3, true);
    indicators[2]->setValue(counterFigure(caravan->maxCargo()) / 1000, 3, true);
    for (int n : {8, 9, 10}) bulbs[n]->visible = lit[n];

    setFlipper(*flippers[0], date.Day2d);
    setFlipper(*flippers[1], date.ShortMonthName);
    setFlipper(*flippers[2], date.Year2d);
    setFlipper(*flippers[3], date.AmPm);
    placeGround(caravan->x, caravan->y);
}

// --- the steps of every frame ---------------------------------------------------------------------

void MapMode::updateZone() {
    const double x = mouseX(), y = mouseY();
    mouseStatus = mouseZone(x, y);
    // The bearing is renewed over the map alone, and before tooltip reads it further down.
    // Elsewhere the last bearing is kept, out of sight because both marks are hidden then.
    if (mouseStatus == mapZone) {
        mouseLookDir = MathFunctions::CalcRevYAngle(centreX, centreY, x, y);
        radarSymbols[2]->rotation = radarSymbols[3]->rotation = mouseLookDir * MathFunctions::Rad2Deg;
    }
    radarSymbols[2]->visible = mouseStatus == mapZone && mouseInside;
    radarSymbols[3]->visible = radarSymbols[2]->visible && mousePressed;
    // Outside all zones the old text stays, so a tooltip that is fading out keeps its last words
    // instead of going blank.
    if (mouseStatus > 0) cursorText = tooltip(mouseStatus);
}

void MapMode::updateSwitches() {
    for (int k = 0; k < 3; ++k) {
        rt::MovieClip& lever = *switches[k];
        // Lever k answers to zone caravanMenuZone + k, so the three zones have to be numbered in a
        // row. A held lever moves one frame per call towards its last and waits there, and a
        // released one moves back to 1. Three held calls take it from 1 to 4, and three calls
        // after release bring it back.
        const bool held = mouseStatus == caravanMenuZone + k && mousePressed;
        const int frame =
            held ? std::min(lever.currentFrame() + 1, lever.totalFrames()) : std::max(lever.currentFrame() - 1, 1);
        // At either end the frame no longer changes and the clip is left alone.
        if (frame != lever.currentFrame()) lever.gotoAndStop(frame);
    }
}

// The speed and pause zones lose the hand while their own speed is in force, and the options zone
// while a dialogue is open. The open map and the supply rows fall to the default and get none.
bool MapMode::handAt(int zone) const {
    switch (zone) {
    case caravanZone: return true;
    case speedZone1: return GD->gameSpeed != 1;
    case speedZone1 + 1: return GD->gameSpeed != GD->doubleSpeed;
    case speedZone1 + 2: return GD->gameSpeed != GD->tripleSpeed;
    case pauseZone: return GD->gameSpeed != 0;
    case optionsZone: return dialoguesOpen.empty();
    case caravanMenuZone:
    case routePlannerZone:
    case settingsZone: return true;
    default: return false;
    }
}

void MapMode::updateHandCursor() { screen->useHandCursor = handAt(mouseStatus); }

// Alpha moves by 0.15 a call, so nine calls take it from 0 to the cap of 1.3. The cap lies above
// full opacity: once showInfoText is off, two steps (1.15 and 1.0) pass before alpha falls under
// 1, so the text holds for a moment before it thins out.
void MapMode::fadeTooltip() {
    constexpr double step = 0.15, held = 1.3;
    infoTextFade = showInfoText ? 1 : -1;
    if (infoTextFade == 1) {
        infoText->visible = true;
        infoText->alpha += step;
        if (infoText->alpha >= held) {
            infoText->alpha = held;
            infoTextFade = 0;
        }
    } else {
        infoText->alpha -= step;
        if (infoText->alpha <= 0) {
            infoText->alpha = 0;
            infoText->visible = false;
            infoTextFade = 0;
        }
    }
    // Checked after the fade so that a tooltip just made visible gets the current text in the same
    // call; an unchanged text is not set again.
    if (infoText->visible && infoText->text() != cursorText) infoText->setText(cursorText);
}

// --- tooltips ------------------------------------------------------------------------------------

std::string MapMode::tooltip(int zone) const {
    const Caravan* caravan = player();
    if (!caravan) return {};
    // Taken from the figures refreshInstruments stored, so the tooltip and counter 6 rest on the
    // same values.
    const double electricitySurplus = std::max(electricityProduction - electricityConsumption, 0.0);
    switch (zone) {
    case mapZone:
        return text(1) + ": " + MathFunctions::NumberFormat(mouseLookDir * MathFunctions::Rad2Deg, 1) + degreeSign +
               "\n" + text(2);
    case caravanZone: {
        // overTown holds a town number, or a value that is not finite when there is no town below.
        // The test has to precede the cast, as converting NaN to int is undefined.
        const bool overTown = std::isfinite(caravan->overTown);
        const std::string heading = text(7) + ": " +
                                    MathFunctions::NumberFormat(caravan->direction * MathFunctions::Rad2Deg, 1, true) +
                                    degreeSign + "\n";
        std::string line = text(3) + "\n";
        if (caravan->moving)
            line += text(4) + "\n" + text(6) + ": " + MathFunctions::NumberFormat(caravan->speed(), 1, true) + " " +
                    text(10) + "\n" + heading + text(overTown ? 1671 : 8);
        else line += text(5) + "\n" + heading + text(overTown ? 1672 : 9);
        if (overTown) {
            const int town = int(caravan->overTown);
            // A number outside the list or an empty place in it gives an empty name and the rest
            // of the tooltip still appears.
            const bool known = town >= 0 && std::size_t(town) < GD->Towns.size() && GD->Towns[town];
            line +=
                "\n" + Texts::replace(text(1381), "@town@", known ? GD->Towns[town]->name() : "") + "\n" + text(1673);
        }
        return line;
    }
    // Cases 10 to 24 are rows of panelZones, and 10 to 16 follow the order of counters 1 to 7.
    case 10: return supplyLine(14, caravan->water(), 1, " " + text(11));
    case 11: return supplyLine(15, caravan->food(), 0, " " + text(939));
    case 12: return supplyLine(16, caravan->meds(), 1, " " + text(13));
    case 13: return supplyLine(17, caravan->forage(), 1, " " + text(12));
    case 14: return supplyLine(18, caravan->fuel(), 1, " " + text(11));
    case 15: return supplyLine(19, electricitySurplus, 0, " " + text(940));
    case 16: return supplyLine(20, caravan->money, 2, " €");
    case 17: return text(1255);
    case 18: return text(22);
    case 19: return text(23);
    case 20: return text(24);
    case 21: return supplyLine(25, caravan->totalCargo(), 1, " " + text(12));
    case 22: return supplyLine(26, caravan->maxCargo(), 1, " " + text(12));
    case 23: return text(27);
    case 24:
        // The month name is found by adding the month to 36, so month 3 reads text 39.
        return date.Day2d + "-" + Texts::fetch(36 + date.Month, 0, 3) + "-" + date.Year2d + "  " + date.Hour2d + ":" +
               date.Minute2d;
    case optionsZone: return text(28);
    case speedZone1: return text(29) + ": " + text(firstSpeedText);
    case speedZone1 + 1: return text(29) + ": " + text(31);
    case speedZone1 + 2: return text(29) + ": " + text(32);
    case pauseZone: return text(33);
    case caravanMenuZone: return text(34);
    case routePlannerZone: return text(1265);
    case settingsZone: return text(36);
    default: return {};
    }
}

} // namespace q2
