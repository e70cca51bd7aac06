/*
 * Builds the text beside a planned course and decides whether the caravan may set off.
 * updateInfoText drives it: readNeeds refreshes the supply figures, courseText fills direction,
 * distance and travelTime and, with an end point set, adds suppliesText, which reads those
 * members. The text is then fitted to its room, and only after that are the two buttons placed
 * below it.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/MapPoint.h"
#include "IsoEngine/map/NavigationScreen.h"

namespace q2 {

namespace {

// Map distances are divided by this, so 500 map units read as 100 km.
constexpr double mapUnitsPerKm = 5;
constexpr double largestTextHeight = 310;
constexpr double textSize = 14, smallestTextSize = 7;

// What is used up beyond what is made of one item, summed over all its entries. With 12 consumed
// and 5 produced the need is 7; with 15 produced it is 0, as a surplus is no need.
double net(const CaravanConsProd& c, int item) {
    double out = 0;
    for (const ItemAmount& a : c.consumption)
        if (a.item == item) out += a.amount;
    for (const ItemAmount& a : c.production)
        if (a.item == item) out -= a.amount;
    return std::max(out, 0.0);
}

std::string whole(double value) { return std::to_string((long long)value); }

// The speed along a bearing: wind-powered transport depends on the heading, so the caravan
// is turned for the reading and turned back.
double speedAlong(Caravan& caravan, double degrees) {
    if (!caravan.hasWindPowered()) return caravan.speed();
    const double heading = caravan.direction;
    // The caravan keeps its heading in radians while the course is in degrees, hence the division.
    caravan.direction = degrees / MathFunctions::Rad2Deg;
    const double speed = caravan.speed();
    caravan.direction = heading;
    return speed;
}

} // namespace

void NavigationScreen::readNeeds() {
    // Cleared first, so that without a player caravan the figures are zero rather than those of an
    // earlier reading.
    waterNeed = foodNeed = forageNeed = fuelNeed = fuelPer100Km = 0;
    waterAvailable = foodAvailable = forageAvailable = fuelAvailable = 0;
    if (!GD || GD->Caravans.empty() || !GD->Caravans[0]) return;
    const Caravan& player = *GD->Caravans[0];
    const CaravanConsProd c = player.getConsumptionProduction();
    foodNeed = std::max(c.foodConsumption - c.foodProduction, 0.0);
    fuelPer100Km = c.fuelPer100Km;
    waterNeed = net(c, ItemType::water);
    forageNeed = net(c, ItemType::forage);
    fuelNeed = net(c, ItemType::fuel);
    waterAvailable = player.water();
    foodAvailable = player.food();
    forageAvailable = player.forage();
    fuelAvailable = player.fuel();
}

void NavigationScreen::updateInfoText() {
    if (!GD) return;
    readNeeds();
    // NaN marks a course not worked out: it fails both tests of canGo below, which hides the
    // buttons.
    travelTime = direction = distance = NaN;
    bool courseSet = false;
    std::string text;
    if (!GD->routeStart) text = Texts::fetch(noStartText);
    else {
        courseSet = GD->routeEnd.has_value();
        text = courseSet ? std::string() : Texts::fetch(noEndText) + "\n\n";
        text += courseText(courseSet);
    }
    infoText->setText(text);
    fitInfoText();
    const bool canGo = courseSet && std::isfinite(travelTime) && distance > 0;
    setTextButtonsVisible(canGo);
    if (!canGo) return;
    goButton.disp->y = 62 + infoText->textHeight();
    invertButton.disp->y = 92 + infoText->textHeight();
}

// Bearing, length and time of the course from the start to the end or to the pointer, and
// with a set course that the caravan can travel, the supplies it takes.
std::string NavigationScreen::courseText(bool courseSet) {
    // Both points are read unchecked: the caller has made sure of the start, and passes courseSet
    // only when there is an end.
    const MapPoint from = *GD->routeStart;
    const MapPoint to = courseSet ? *GD->routeEnd : pointerOnMap();
    direction = MathFunctions::CalcRevYAngle(from.x, from.y, to.x, to.y) * MathFunctions::Rad2Deg;
    distance = MathFunctions::CalcDistance(from.x, from.y, to.x, to.y) / mapUnitsPerKm;
    // Written as a negation so that NaN is caught as well as zero; travelTime then stays NaN.
    if (!(distance > 0)) return {};

    std::string text =
        Texts::fetch(bearingText) + ": " + MathFunctions::NumberFormat(direction, 1, true) + "\u00BA\n\n";
    text += Texts::fetch(distanceText) + ": " + MathFunctions::NumberFormat(distance, 0) + " " + Texts::fetch(kmText) +
            "\n\n";
    Caravan* player = GD->Caravans.empty() ? nullptr : GD->Caravans[0].get();
    // A speed of zero, or no caravan, makes the time infinite, which the next line turns into the
    // cannot-move text.
    travelTime = distance / (player ? speedAlong(*player, direction) : 0);
    if (!std::isfinite(travelTime)) return text + Texts::fetch(cannotMoveText);

    double days = std::floor(travelTime / 24);
    double hours = std::floor(std::fmod(travelTime, 24) + 0.5);
    // Rounding can fill up the day: 47.7 hours give 1 day and 23.7 hours, rounded to 24, shown as
    // 2 days 0 hours.
    if (hours == 24) {
        days += 1;
        hours = 0;
    }
    text += Texts::fetch(timeText) + ": ";
    if (days > 0) text += whole(days) + Texts::abbreviation(dayText) + " ";
    text += whole(hours) + Texts::abbreviation(hourText) + "\n\n";
    if (courseSet) text += suppliesText();
    return text;
}

std::string NavigationScreen::suppliesText() const {
    // Unrounded, unlike the time shown: 36 hours count as 1.5 days of need.
    const double days = travelTime / 24;
    auto amount = [](double v) { return MathFunctions::NumberFormat(v, 0); };
    auto pair = [&](int needText, double need, int haveText, double have, int unit) {
        const std::string u = " " + Texts::fetch(unit);
        return Texts::fetch(needText) + ": " + amount(need) + u + "\n" + Texts::fetch(haveText) + ": " + amount(have) +
               u + "\n\n";
    };
    std::string text = pair(waterNeedText, waterNeed * days, waterHaveText, waterAvailable, litresText);
    text += pair(foodNeedText, foodNeed * days, foodHaveText, foodAvailable, kcalText);
    if (forageNeed > 0)
        text += pair(forageNeedText, forageNeed * days, forageHaveText, forageAvailable, forageUnitText);
    // Vehicles burn fuel by the distance, so a caravan with no daily fuel need still gets the lines.
    if (fuelNeed > 0 || fuelPer100Km > 0)
        text += pair(fuelNeedText, fuelNeed * days + fuelPer100Km * distance / 100, fuelHaveText, fuelAvailable,
                     litresText);
    return text;
}

// From 14 points down, one at a time, while the text is taller than its room; 7 at the least.
void NavigationScreen::fitInfoText() {
    // Starts again from the full size, since a longer text before may have shrunk it.
    infoText->setSize(textSize);
    while (infoText->textHeight() > largestTextHeight && infoText->size() > smallestTextSize)
        infoText->setSize(infoText->size() - 1);
}

void NavigationScreen::setTextButtonsVisible(bool on) {
    goButton.disp->visible = on;
    invertButton.disp->visible = on;
}

} // namespace q2
