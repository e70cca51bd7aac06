#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// While the story's companion travels with the player, this faction keeps the peace.
constexpr double companionsFaction = 2;
// Only relations this low or lower lead to fights.
constexpr double hostileRelation = -3;
// Nearer than this, or slower, counts as this: a score never divides by zero.
constexpr double leastDistance = 1;
constexpr double leastVictimSpeed = 0.1;
constexpr int russian = 14;

} // namespace

double MapMode::checkBehavior(const Caravan& a, const Caravan& b) { return checkBehavior(a, b, Caravan::NaN); }

double MapMode::checkBehavior(const Caravan& a, const Caravan& b, double distance) {
    if (!GD) return 0;
    if (GD->Story && GD->Story->accompanyedByThum && a.faction() == companionsFaction) return 0;
    const double r = GD->getFactionRelations(a.faction(), b.faction());
    if (!(r <= hostileRelation)) return 0;
    // Nobody whose mood counts (no volunteer, no mercenary): the group has no will either way.
    const double morale = a.morale();
    if (!(morale > 0)) return 0;
    const double strength = a.fearless ? infinity : a.visualWarPower();
    const double q = strength / b.visualWarPower() * morale / 50;
    if (std::isnan(distance)) distance = MathFunctions::CalcDistance(a.x, a.y, b.x, b.y);
    if (!(distance >= leastDistance)) distance = leastDistance;
    double result = 0;
    if (a.aggressive && q > 0.5 && r * q < -10) {
        const double speed = b.speed();
        result = -r * q / distance / (speed >= leastVictimSpeed ? speed : leastVictimSpeed);
    } else if (b.aggressive && r / q < -10 && q < 0.7) {
        result = (1 / r) * (1 / q) * (1 / distance) * b.speed();
    }
    // A standing threat that a powerless group would flee from gives infinity times 0.
    return std::isnan(result) ? 0 : result;
}

void MapMode::simulateBattle(Caravan& a, Caravan& b) {
    if (&a == &b) return;
    const double scoreA = a.actualWarPower() * (0.8 + 0.4 * rt::Random::real());
    const double scoreB = b.actualWarPower() * (0.8 + 0.4 * rt::Random::real());
    const bool aWins = scoreA > scoreB;
    Caravan& winner = aWins ? a : b;
    Caravan& loser = aWins ? b : a;
    loser.active = false;
    const double q = aWins ? scoreA / scoreB : scoreB / scoreA;
    // Two sides without any strength (0 against 0) hurt nobody.
    const double f = std::isnan(q) ? 0 : 1 / std::max(q, 1.0);

    // Changed people can no longer be rebuilt from the stream: they are saved in full.
    winner.randomPointer = Caravan::NaN;
    const std::vector<std::shared_ptr<Character>> people = winner.People;
    for (const auto& person : people) person->randomPointer = Caravan::NaN;
    for (const auto& person : people) {
        if (person->specialPurpose > 0) continue;
        if (!(rt::Random::real() < f)) continue;
        const double v = rt::Random::real();
        const double loss = std::floor(person->maxHP() * f * f * std::pow(v, 4) * 3 + 0.5);
        person->setHP(person->HP() - loss);
    }
    for (const auto& person : people) {
        if (!(person->HP() <= 0)) continue;
        storyOfTheDead(*person);
        winner.removePerson(person.get());
    }
    if (winner.People.empty()) winner.active = false;
    winner.update();
}

std::string MapMode::manOrMen(double n) {
    if (n == 1) return Texts::fetch(772);
    if (Texts::language == russian && n < 5) return rt::numberToString(n) + " человека";
    return Texts::replace(Texts::fetch(773), "@number@", rt::numberToString(n));
}

} // namespace q2
