/*
 * Steers one caravan for one step and settles its arrival in town. groupBehaviour gathers what the
 * caravan sees, then picks a heading by urgency: flight, then pursuit, and otherwise its course,
 * guard post or story enemy. Keeping apart, arrival and smoothing follow, with smoothing last so
 * that it judges the final heading. The flag deflected carries over between steps and marks a
 * caravan off its course, to be aimed at its town again. offScreenContact uses the same
 * checkBehavior sign to decide whether two groups fight.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/StoryTriggers.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {

using storytriggers::townAt;

// A faster runaway is chased only when it is the last hope and not much faster than this.
constexpr double chaseFasterFactor = 1.5;
constexpr double looseGuardRadius = 300;
constexpr double looseGuardWander = 0.01;
constexpr double keepDistanceRadius = 30;
constexpr double keepDistancePush = 1;
constexpr double waterDays = 10;
constexpr double turnThreshold = 0.1;
// Counted in summed gameSpeed, not in steps, so the hold lasts fewer steps when the game runs
// faster.
constexpr double holdAfterTurn = 25;

struct Victim {
    Caravan* caravan;
    double strength;
};

struct Attacker {
    Caravan* caravan;
    double strength;
    double angle;
};

bool standsOverTown(const Caravan& c) { return !std::isnan(c.overTown); }

double bearing(const Caravan& from, double x, double y) { return MathFunctions::CalcRevYAngle(from.x, from.y, x, y); }

// Into [0, 2pi).
double wrapped(double angle) {
    angle = std::fmod(angle, MathFunctions::dblPI);
    return angle < 0 ? angle + MathFunctions::dblPI : angle;
}

// The purposes a story group of purpose p hunts, and whether it hunts the player's caravan.
struct StoryEnemies {
    std::vector<double> purposes;
    bool player = false;
};

// Hunting between purposes is mutual: 3 hunts 2, 4 and 5, and each of them hunts 3. The player is
// a separate matter: 13, 18 and 21 always hunt the player, 9 only once the operation has started.
StoryEnemies storyEnemies(double purpose, bool operationStarted) {
    // NaN or a fraction becomes -1, which matches no case and hunts nobody.
    const int p = purpose == std::floor(purpose) ? int(purpose) : -1;
    switch (p) {
    case 2:
    case 4:
    case 5: return {{3}};
    case 3: return {{2, 4, 5}};
    case 8: return {{9}};
    case 9: return {{8, 13}, operationStarted};
    case 10: return {{11}};
    case 11: return {{10}};
    case 13: return {{9}, true};
    case 17: return {{18}};
    case 18: return {{17}, true};
    case 21: return {{}, true};
    default: return {};
    }
}

// The heading that meets the first victim reachable, strongest first; NaN when none is.
double pursuitHeading(const Caravan& hunter, std::vector<Victim>& victims) {
    std::stable_sort(victims.begin(), victims.end(),
                     [](const Victim& a, const Victim& b) { return a.strength > b.strength; });
    const double own = hunter.speed();
    for (std::size_t k = 0; k < victims.size(); ++k) {
        const Caravan& target = *victims[k].caravan;
        const double phi = bearing(hunter, target.x, target.y);
        if (!target.moving) return phi;
        const double beta = MathFunctions::AngleDifference(target.direction, phi);
        const double speed = target.speed();
        // A target coming towards the hunter's side can be met even when it is faster; one heading
        // away only when it is no faster.
        if (std::abs(beta) > std::numbers::pi / 2 || speed <= own) {
            // Law of sines: the lead at which both move equally fast sideways to the line between
            // them. With own speed 10, target speed 5 and beta a right angle, asin(0.5) leads by
            // 30 degrees. When the target crosses too fast, or the hunter's speed is zero, the
            // result is NaN and the next victim is tried.
            const double gamma = std::asin(speed / own * std::sin(beta));
            if (!std::isnan(gamma)) return phi - gamma;
            continue;
        }
        // Reached only for a faster target. With own speed 10 it is chased below speed 15, and
        // only when it is last in the sorted list, so that no other victim could be met.
        if (k + 1 == victims.size() && speed < chaseFasterFactor * own) return phi;
    }
    return Caravan::NaN;
}

// The middle of the widest empty sector between the pursuers.
double flightHeading(std::vector<Attacker>& attackers) {
    std::stable_sort(attackers.begin(), attackers.end(),
                     [](const Attacker& a, const Attacker& b) { return a.angle < b.angle; });
    double widest = -1, heading = 0;
    for (std::size_t k = 0; k < attackers.size(); ++k) {
        // The last sector runs past the full turn back to the first pursuer. A single pursuer at
        // angle 1 leaves a gap of 2pi, so the heading is 1 + pi, straight away from it; pursuers
        // at 0 and pi/2 give 5pi/4, opposite the middle between them.
        const double next =
            k + 1 < attackers.size() ? attackers[k + 1].angle : attackers.front().angle + MathFunctions::dblPI;
        const double gap = next - attackers[k].angle;
        if (gap > widest) {
            widest = gap;
            heading = attackers[k].angle + gap / 2;
        }
    }
    return wrapped(heading);
}

double marketStock(const Town& town, int itemType) {
    double amount = 0;
    for (const auto& stack : town.stock)
        if (stack && stack->type == itemType) amount += stack->_amount;
    return amount;
}

// Up to ten days of water, as far as money, need, containers, load and the market allow.
void buyWater(GameData& game, Caravan& caravan, Town& town) {
    double daily = 0;
    for (const ItemAmount& e : caravan.getConsumptionProduction().consumption)
        if (e.item == ItemType::water) daily += e.amount;
    // The smallest of these is bought. At 3 a day with 12 in store the need is 30 - 12 = 18; if
    // the market has 15, at most 15 are bought. The max with 0 turns a surplus or an overload into
    // no purchase.
    const double limits[] = {
        game.itemAmountFromPrice(town, ItemType::water, caravan.money, true),
        std::max(waterDays * daily - caravan.water(), 0.0),
        caravan.maxLiquidAmount(ItemType::water),
        std::max(caravan.maxCargo() - caravan.totalCargo(), 0.0),
        marketStock(town, ItemType::water),
    };
    double amount = limits[0];
    for (const double limit : limits) {
        // A figure that is no number buys nothing rather than whatever a comparison lets through.
        if (std::isnan(limit)) return;
        amount = std::min(amount, limit);
    }
    if (!(amount > 0)) return;
    const double price = game.calculatePrice(town, ItemType::water, amount, true);
    caravan.money -= price;
    town.money += price;
    town.removeFromStock(ItemType::water, amount);
    caravan.addCargo(ItemType::water, amount);
    caravan.update();
}

} // namespace

void MapMode::offScreenContact(Caravan& a, Caravan& b, double distance) {
    // A group beaten earlier in this step lies in the grid until the tick removes it; it
    // fights no more. The player's caravan meets others through the encounter dialogues.
    if (&a == &b || !a.active || !b.active || isPlayersCaravan(a) || isPlayersCaravan(b)) return;
    // A positive result means that the first group attacks the second; one willing side is enough.
    if (checkBehavior(a, b, distance) > 0 || checkBehavior(b, a, distance) > 0) simulateBattle(a, b);
}

void MapMode::groupBehaviour(std::size_t i) {
    if (!GD || i >= GD->Caravans.size()) return;
    // The story may add caravans below, and the list may move.
    const std::shared_ptr<Caravan> held = GD->Caravans[i];
    if (!held || !held->active) return;
    GameData& game = *GD;
    Caravan& me = *held;
    const bool players = i == 0;
    const bool route = me.category == CaravanCategory::route;

    // What it sees: victims to chase and attackers to flee from.
    std::vector<Victim> victims;
    std::vector<Attacker> attackers;
    // row may refer to noRow, which therefore has to outlive it. A row runs parallel to
    // nearbyCaravans, and the loops stop at the shorter of the two.
    const std::vector<double> noRow;
    const std::vector<double>& row = i < betweenCaravans.size() ? betweenCaravans[i] : noRow;
    if (!players && !route) {
        const double sight = me.sight();
        for (std::size_t j = 0; j < me.nearbyCaravans.size() && j < row.size(); ++j) {
            Caravan* other = me.nearbyCaravans[j];
            const double d = row[j];
            if (!other || !(d <= other->noticeability() * sight) || standsOverTown(*other)) continue;
            const double b = checkBehavior(me, *other, d);
            // A concentrated group starts no chase, and others do not flee from it; a group over a
            // town does not flee either.
            if (b > 0 && !me.concentrated) victims.push_back({other, b});
            if (b < 0 && !standsOverTown(me) && !other->concentrated) {
                const double angle = bearing(me, other->x, other->y);
                if (!std::isnan(angle)) attackers.push_back({other, b, angle});
            }
        }
    }

    bool attacking = false, escaping = false;
    if (!attackers.empty()) {
        me.direction = flightHeading(attackers);
        me.moving = true;
        me.deflected = true;
        escaping = true;
    } else if (!victims.empty()) {
        const double heading = pursuitHeading(me, victims);
        // When no victim can be met the old heading stays, but the group still counts as attacking
        // and skips its own course.
        if (!std::isnan(heading)) me.direction = heading;
        me.moving = true;
        me.deflected = true;
        attacking = true;
    }

    // Course, guard post or story enemy.
    if (!players && !route && !attacking && !escaping) {
        // Flight, a chase or a refused turn has left the caravan off its line. A retreating group
        // looks for the nearest town from where it now stands, which need not be the old one.
        if (!std::isnan(me.nowGoingToTown) && me.deflected) {
            if (me.category == CaravanCategory::retreating) game.directCaravanToNearestTown(int(i));
            else if (townAt(game, me.nowGoingToTown)) game.directCaravanToTown(me, int(me.nowGoingToTown));
        }
        // The length of one step is the tolerance around the post; with a smaller one a group
        // could overshoot and turn back again and again.
        const double step = me.mapSpeed() * game.gameSpeed;
        if (me.guardPosition) {
            const PointRecord post = *me.guardPosition;
            const double dist = MathFunctions::CalcDistance(me.x, me.y, post.x, post.y);
            if (me.looseGuard) {
                if (dist > looseGuardRadius + step) me.direction = bearing(me, post.x, post.y);
                else if (rt::Random::real() < looseGuardWander)
                    me.direction = MathFunctions::random(0, MathFunctions::dblPI, false);
            } else if (dist > step) {
                me.direction = bearing(me, post.x, post.y);
                me.moving = true;
            } else {
                me.moving = false;
            }
        } else if (!me.concentrated && me.aggressive) {
            const bool operation = game.Story && game.Story->startedSuppressRebelionOperation;
            const StoryEnemies enemies = storyEnemies(me.specialPurpose, operation);
            const bool hunts = enemies.player || !enemies.purposes.empty();
            // The first enemy in list order is taken, not the nearest.
            for (std::size_t k = 0; hunts && k < game.Caravans.size(); ++k) {
                const Caravan* target = game.Caravans[k].get();
                if (!target || target == &me || !target->active) continue;
                const bool hunted =
                    (k == 0 && enemies.player) || std::find(enemies.purposes.begin(), enemies.purposes.end(),
                                                            target->specialPurpose) != enemies.purposes.end();
                if (!hunted) continue;
                const double heading = bearing(me, target->x, target->y);
                if (!std::isnan(heading)) me.direction = heading;
                me.deflected = true;
                // An endless count passes the hold test below, so the pursuer may turn sharply in
                // this same step.
                me.lastFlicker = Caravan::infinity;
                break;
            }
        }
    }

    // Groups of one purpose that keep apart.
    if (me.keepDistance) {
        for (std::size_t j = 0; j < me.nearbyCaravans.size() && j < row.size(); ++j) {
            const Caravan* other = me.nearbyCaravans[j];
            if (!other || !other->keepDistance || other->specialPurpose != me.specialPurpose) continue;
            if (!(row[j] < keepDistanceRadius)) continue;
            // The bearing runs from the neighbour to this caravan, so the push leads away: at pi/2
            // it adds 1 to x, at 0 it takes 1 from y. With several close neighbours the last one
            // sets the heading.
            const double away = bearing(*other, me.x, me.y);
            me.direction = away;
            me.x += std::sin(away) * keepDistancePush;
            me.y -= std::cos(away) * keepDistancePush;
            me.deflected = true;
        }
    }

    // Arrival at the destination.
    if (!players && !route && !std::isnan(me.nowGoingToTown) && me.nowGoingToTown == me.overTown) {
        const int number = int(me.nowGoingToTown);
        Town* town = townAt(game, number);
        if (town) buyWater(game, me, *town);
        // Cleared so that the arrival runs once, and before missionArrival, so that a destination
        // set there is kept.
        me.nowGoingToTown = Caravan::NaN;
        // A mission caravan the story sends home here dissolves only at its next stop.
        const double category = me.category;
        if (category == CaravanCategory::storyMission) {
            GameData::dlcMissionCaravanEntersTown(me);
            missionArrival(me, number);
        }
        const bool settles = category == CaravanCategory::retreating || category == CaravanCategory::storyGoingHome;
        if (settles || me.type == travellersType) {
            storyOnDissolve(me);
            me.specialPurpose = Caravan::NaN;
            if (settles && town) {
                // Settlers join the town as unemployed inhabitants; other travellers dissolve
                // without adding to it.
                const double people = double(me.People.size());
                town->population += people;
                town->unemployed += people;
            }
            me.active = false;
        }
    }

    // Heading smoothing: one sharp turn per hold, unless a re-aim lifted the hold.
    if (game.gameSpeed > 0 && !game.keepDialogues) {
        if (!players && std::abs(MathFunctions::AngleDifference(me.prevDir, me.direction)) > turnThreshold) {
            // At gameSpeed 5 the count is 5 after a turn and exceeds 25 on the sixth step after
            // it, when the next sharp turn is allowed.
            if (me.lastFlicker > holdAfterTurn) {
                me.lastFlicker = 0;
            } else {
                // The refused turn is undone, and deflected makes a caravan with a destination try
                // it again in the next step.
                me.direction = me.prevDir;
                me.deflected = true;
            }
        }
        me.lastFlicker += game.gameSpeed;
        me.prevDir = me.direction;
    }
}

} // namespace q2
