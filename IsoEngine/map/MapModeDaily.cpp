#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "Data/Categories.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/StoryTriggers.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {

using storytriggers::townAt;

constexpr double day = 86400;
// A counter this far off cannot have come from the clock: it is taken from Time again.
constexpr double counterLimit = 2 * day;
constexpr double daysPerPriceRefresh = 30;
constexpr double newRouteCaravanChance = 0.2;
constexpr double fixErrorScale = 10000; // map units: the first fix of a crew without intelligence
constexpr int easierDifficulty = 1;
constexpr int firstPaddedCoat = 99, paddedCoatColours = 4; // item types 99 to 102
constexpr int coatTown = 19;
constexpr int easierMoneyTowns[] = {17, 18, 19};
constexpr double easierTownMoney = 1000;
constexpr int saveReminderTutorial = 34;

void newRouteCaravan(GameData& game) {
    std::vector<int>& missing = game.missingRoutes;
    if (missing.empty() || !(rt::Random::real() < newRouteCaravanChance)) return;
    const double last = double(missing.size() - 1);
    const auto pick = std::size_t(std::clamp(MathFunctions::random(0, last), 0.0, last));
    const int route = missing[pick];
    missing.erase(missing.begin() + std::ptrdiff_t(pick));
    game.createCaravanOnRoute(route);
}

void countMonth(GameData& game) {
    // A count that is NaN or already past the month (a damaged save) starts the refresh as
    // well, so it can never stall.
    if (++game.monthlyCounter < daysPerPriceRefresh) return;
    game.itemsToUpdate.clear();
    for (const auto& [item, price] : game.globalPrices) // in rising item type
        if (!std::isnan(price)) game.itemsToUpdate.push_back(item);
    game.updatingEconomy = true;
    game.monthlyCounter = 0;
}

void sextantFix(GameData& game) {
    game.lastSextantPos.clear();
    if (game.Caravans.empty() || !game.Caravans[0]) return;
    const Caravan& you = *game.Caravans[0];
    if (!you.findCargo(ItemType::sextant) || !you.findCargo(ItemType::compass)) return;
    // A damaged count would make the margin NaN; practice starts over instead.
    if (!(std::isfinite(game.sextantExperience) && game.sextantExperience >= 0)) game.sextantExperience = 0;
    game.sextantExperience += 1;
    double bestIntelligence = 0;
    for (const auto& person : you.People)
        if (person) bestIntelligence = std::max(bestIntelligence, person->intelligence());
    game.lastSextantOffset = fixErrorScale / (bestIntelligence + std::sqrt(game.sextantExperience));
    const double angle = MathFunctions::random(0, 2 * std::numbers::pi, false);
    const double distance = MathFunctions::random(0, game.lastSextantOffset, false);
    game.lastSextantPos = {you.x + distance * std::sin(angle), you.y + distance * std::cos(angle)};
    game.lastSextantMeasurement = game.Time;
}

void easierTopUps(GameData& game) {
    if (game.difficulty != easierDifficulty) return;
    const int coat = firstPaddedCoat + int(MathFunctions::random(0, paddedCoatColours - 1));
    if (Town* town = townAt(game, coatTown)) town->addToStock(coat, 1);
    for (int t : easierMoneyTowns)
        if (Town* town = townAt(game, t)) town->money += easierTownMoney;
}

void dailyTick(MapMode& map, GameData& game) {
    std::fill(game.producedToday.begin(), game.producedToday.end(), 0);
    newRouteCaravan(game);
    map.dailyStoryTimers();
    countMonth(game);
    sextantFix(game);
    easierTopUps(game);
    game.displayTutorial(saveReminderTutorial);
}

} // namespace

void MapMode::dailyAndMonthly() {
    if (!GD) return;
    const double speed = tickSpeed(GD->gameSpeed);
    if (!(speed > 0)) return;
    if (!(GD->globalCounter >= 0 && GD->globalCounter < counterLimit)) {
        // NaN would stop the days for good and a huge value would run them in a burst, so a
        // damaged counter takes up the clock again. Time already holds this frame's seconds.
        GD->globalCounter = GD->secondsSinceDailyTick();
        return;
    }
    GD->globalCounter += 60 * speed * GameData::mapModeTimeMultiplier;
    while (GD->globalCounter >= day) {
        GD->globalCounter -= day;
        dailyTick(*this, *GD);
    }
}

} // namespace q2
