/*
 * Prepares and carries out the turn of a person run by the AI. planTurn sorts the people in
 * ActList into enemies and friends, then either settles the turn at once or sets up a plan by
 * weapon category, usually filling squaresToProcess with squares to score. aiStep is then called
 * repeatedly: it lets aiScoreSlice work through those squares and, while phase is 1, executes one
 * order from the front of AICue. The plan is kept in the Character itself, so planTurn must run
 * before the steps. A number holding NaN counts as unset.
 */
#include <algorithm>
#include <cmath>

#include "Data/WeaponTypes.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/AICueEntry.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"

namespace q2 {

namespace {

// Rounds halves upwards, so 3.5 gives 4.
double nearest(double v) { return std::floor(v + 0.5); }

double orZero(double v) { return v == v ? v : 0; }

bool alive(const Character& c) { return !c.dead && c.HP() > 0; }

} // namespace

// Returns true when no square needs scoring: no enemy is left, or a fleeing person is already far
// enough away and just ends the turn. False means the plan is still to be completed through
// aiScoreSlice.
bool BattleField::planTurn(Character& a) {
    a.enemies.clear();
    a.friends.clear();
    a.onlyWalk = false;
    if (!a.currentWeaponIsUsable()) {
        aiSwitchWeapon(a);
        if (!a.currentWeaponIsUsable()) aiDropWeapon(a);
    }
    for (const auto& c : ActList) {
        if (c->dead || c.get() == &a) continue;
        // Panicking opponents are left out here, and people of band 3 join neither list unless the
        // acting person is of band 3 too.
        if (c->band != a.band && c->band != 3 && c->battleMorale() > Character::panicMorale)
            a.enemies.push_back(c.get());
        else if (c->band == a.band) a.friends.push_back(c.get());
    }
    // When only panicking opponents remain, they are taken as enemies after all; otherwise the
    // turn would be given up while living opponents still stand.
    if (a.enemies.empty())
        for (const auto& c : ActList)
            if (c.get() != &a && alive(*c) && c->band != a.band && c->band != 3) a.enemies.push_back(c.get());
    if (a.enemies.empty()) return true;

    a.squaresToProcess.clear();
    a.grenadeSpots.clear();
    if (a.battleMorale() <= Character::panicMorale || a.band == 3) {
        a.runningAway = true;
        // A single person 16 squares away counts 2000 / 64 = 31.25, which is still too close; at
        // 17 squares it is about 28.5, so the person stays put and ends the turn.
        if (dangerScoreReduction(a, BattleSquare{a.squareX, a.squareY}) <= 30) {
            a.AICue = {AICueEntry::make(AICueEntry::endTurn)};
            return true;
        }
        a.squaresToProcess = aiReachable(a, a.AP);
        a.selectedSquare = nullptr;
        // Fleeing scores are zero or below, so the search has to start from minus infinity for a
        // first square to win.
        a.maxScore = -INFINITY;
        return false;
    }
    a.runningAway = false;
    const WeaponType* kind = a.currentWeaponType();
    // Without a weapon type the category is 0, which leads to the hand-to-hand plan.
    const int category = kind ? kind->category : 0;
    if (category <= 1) aiPlanHandToHand(a);
    else if (category <= 4) aiPlanRanged(a);
    else aiPlanThrown(a);
    return false;
}

std::vector<BattleSquare> BattleField::aiReachable(const Character& a, double apBudget) const {
    // The fallback of 1 avoids a division by zero. With 10 AP and a cost of 3 per step, 3 whole
    // steps remain.
    const double cost = a.walkAP() > 0 ? a.walkAP() : 1;
    const double steps = std::floor(apBudget / cost);
    std::vector<BattleSquare> queue;
    // Converting an infinite or NaN value to int is undefined, so such a budget gives no steps.
    const int maxSteps = std::isfinite(steps) && steps > 0 ? int(steps) : 0;
    for (const ReachableSquare& s : generatePossibleSquares(int(a.squareX), int(a.squareY), maxSteps))
        queue.push_back({double(s.x), double(s.y), s.AP});
    return queue;
}

// Looks for the enemy with the shortest path to one of its neighbouring squares. If a strike is
// affordable this turn, squaresToProcess stays empty and aiFinishPlan turns remainingAP into
// attacks; otherwise the reachable squares are scored for an approach.
void BattleField::aiPlanHandToHand(Character& a) {
    a.squaresToProcess.clear();
    const int ax = int(a.squareX), ay = int(a.squareY);
    bool adjacent = false;
    double bestLength = INFINITY;
    for (Character* e : a.enemies) {
        const int ex = int(e->squareX), ey = int(e->squareY);
        // The sum is 1 only for squares sharing a side, so a diagonal neighbour still has to be
        // walked to. The first adjacent enemy ends the search.
        if (std::abs(ex - ax) + std::abs(ey - ay) == 1) {
            a.theVictim = e;
            a.destX = ax;
            a.destY = ay;
            adjacent = true;
            break;
        }
        for (const PointRecord& d : directions) {
            const int gx = ex + int(d.x), gy = ey + int(d.y);
            if (!ASMap->walkable(gx, gy)) continue;
            const auto way = ASMap->findPath(ax, ay, gx, gy);
            if (way && double(way->size()) < bestLength) {
                bestLength = double(way->size());
                a.destX = gx;
                a.destY = gy;
                a.theVictim = e;
            }
        }
    }
    const double cost = walkCost(a);
    if (adjacent) {
        // No walking is needed, so the full AP can go into strikes.
        a.remainingAP = a.AP;
    } else if (bestLength * cost <= a.AP - a.weaponModeAP()) {
        // The walk must leave AP for at least one strike: with 10 AP, a step cost of 1 and a
        // strike cost of 4, the path may be up to 6 long. An enemy without a path leaves
        // bestLength infinite and fails this test.
        a.AICue.push_back(AICueEntry::make(AICueEntry::walk, a.destX, a.destY));
        a.remainingAP = a.AP - bestLength * cost;
    } else {
        a.onlyWalk = true;
        a.squaresToProcess = aiReachable(a, a.AP);
        // Comparing a value with itself filters out NaN. One flood from the goal replaces a path
        // search for each square in aiScoreWalkOnly.
        if (aiFastPaths && a.destX == a.destX && a.destY == a.destY) measurePathsTo(int(a.destX), int(a.destY));
        a.maxScore = -INFINITY;
        // With nothing remaining, aiFinishPlan queues no strikes after the approach.
        a.remainingAP = 0;
    }
}

double BattleField::weaponSkillOf(const Character& p, const std::string& skill) {
    if (skill == "pistol") return p.pistolSkill();
    if (skill == "rifle") return p.rifleSkill();
    if (skill == "machinegun") return p.machinegunSkill();
    if (skill == "smg") return p.smgSkill();
    if (skill == "crossbow") return p.crossbowSkill();
    if (skill == "shotgun") return p.shotgunSkill();
    if (skill == "flamethrower") return p.flamethrowerSkill();
    if (skill == "rocketLauncher") return p.rocketLauncherSkill();
    if (skill == "throw") return p.throwSkill();
    return 0;
}

// Derives the firing ranges in squares from skill and weapon, then picks the cheapest, most
// accurate and most damaging modes that the scoring chooses between. On ties the mode with the
// lower index stays.
void BattleField::aiPlanRanged(Character& a) {
    const WeaponData& weapon = attackWeapon(a);
    const WeaponType& kind = attackWeaponType(a);
    const std::string skill = WeaponsData::detectWeaponSkill(weapon);
    const double s = weaponSkillOf(a, skill);
    const double acc = weapon.accuracy == weapon.accuracy ? weapon.accuracy : 1;
    const double b = a.attachmentsEffects().accuracy;
    a.minimumRange = 0;
    if (skill == "shotgun") {
        a.maximumRange = nearest(5 + s / 5);
        a.optimalRange = nearest(3 + s / 10);
    } else if (skill == "flamethrower") {
        a.maximumRange = weapon.range;
        a.optimalRange = nearest(weapon.range / 2);
    } else if (skill == "rocketLauncher") {
        a.minimumRange = 5;
        a.maximumRange = nearest((10 + s / 15) * acc / 2);
        a.optimalRange = nearest((5 + s / 30) * acc / 2);
    } else {
        // With skill 75, accuracy 1 and no attachment bonus this gives (10 + 5) / 2.5 = 6 squares,
        // and the optimal range becomes 7.5 / 2.5 = 3.
        a.maximumRange = nearest((10 + s / 15) * acc * (1 + b) / 2.5);
        a.optimalRange = nearest((5 + s / 30) * acc * (1 + b) / 2.5);
    }
    a.squaresToProcess = aiReachable(a, a.AP);
    a.maxScore = -INFINITY;
    double leastAP = INFINITY, bestAccuracy = -INFINITY, bestDamage = -INFINITY;
    a.minAPMode = a.maxAccuracyMode = a.maxDamageMode = 0;
    for (std::size_t i = 0; i < kind.modes.size(); ++i) {
        const WeaponMode& m = kind.modes[i];
        const double modeAcc = m.accuracy == m.accuracy ? m.accuracy : 0;
        // Damage per AP, weighted by accuracy: a burst of 3 for 5 AP at accuracy 0.8 rates 3 / 5 *
        // 0.8 = 0.48.
        const double damage = (m.damageMultiplier == m.damageMultiplier ? m.damageMultiplier : 1) *
                              (m.burst > 1 ? m.burst : 1) / m.AP * modeAcc;
        if (m.AP < leastAP) leastAP = m.AP, a.minAPMode = double(i);
        if (modeAcc > bestAccuracy) bestAccuracy = modeAcc, a.maxAccuracyMode = double(i);
        if (damage > bestDamage) bestDamage = damage, a.maxDamageMode = double(i);
    }
    // An empty weapon is reloaded before ammunition and AP are read below, so the plan counts with
    // what is left afterwards.
    if (!(a.currentAmmo()->amount() > 0) && a.AP >= a.currentWeaponReloadAP()) aiReload(a);
    a.availableAmmo = a.currentAmmo()->amount();
    a.shotSequence.clear();
    a.availableAP = a.AP;
    // NaN marks that no shooting square was found; aiFinishPlan tests for it.
    a.walkToX = a.walkToY = NaN;
}

void BattleField::aiPlanThrown(Character& a) {
    const WeaponData& weapon = attackWeapon(a);
    // Blast radius in squares: explosiveness 20 gives 100 / 32 = 3.125, rounded to 3. As the
    // minimum range, it keeps the thrower from standing closer than that to the target.
    const int r = int(nearest(orZero(weapon.explosiveness) * 5 / 32));
    a.minimumRange = r;
    a.maximumRange = a.maxThrowDistance(initialGrenadeHeight, grenadeAngle);
    a.maxScore = -INFINITY;
    a.walkToX = a.walkToY = NaN;
    a.squaresToProcess = aiReachable(a, a.maxAP() - a.weaponModeAP());
    a.grenadeSpots = grenadeSpotsFor(a, r);
}

// Adds up a falling-off weight around each living person and returns the best target squares,
// highest value first.
std::vector<BattleSquare> BattleField::grenadeSpotsFor(Character& a, int r) {
    std::vector<BattleSquare> spots;
    // A blast that rounds to no square would divide by zero below; it yields no spot.
    if (r <= 0) return spots;
    a.dangerMap.assign(std::size_t(gridWidth), std::vector<double>(std::size_t(gridHeight), 0));
    for (const auto& c : ActList) {
        if (!(c->HP() > 0)) continue;
        double weight = 0;
        if (a.IFF(*c)) weight = -30;
        else if (c->band != a.band && c->band != 3) weight = 10;
        if (weight == 0) continue;
        const int cx = int(c->squareX), cy = int(c->squareY);
        for (int x = std::max(0, cx - r); x <= std::min(gridWidth - 1, cx + r); ++x)
            for (int y = std::max(0, cy - r); y <= std::min(gridHeight - 1, cy + r); ++y) {
                const double d = std::hypot(x - cx, y - cy);
                // With r = 3, an enemy gives 10 on its own square and about 6.7 one square away. A
                // friend two squares from that enemy takes off 30 / 3 = 10, which cancels the
                // enemy's square out.
                if (d <= r) a.dangerMap[std::size_t(x)][std::size_t(y)] += weight * (1 - d / r);
            }
    }
    double best = -INFINITY;
    for (int x = 0; x < gridWidth; ++x)
        for (int y = 0; y < gridHeight; ++y)
            if (const double v = a.dangerMap[std::size_t(x)][std::size_t(y)]; v >= r) {
                spots.push_back({double(x), double(y), v});
                best = std::max(best, v);
            }
    a.dangerMap.clear();
    // With a best value of 10, spots below 8 are dropped. Spots had to reach r, which is positive,
    // so best is positive whenever there is one.
    std::erase_if(spots, [best](const BattleSquare& s) { return s.value < 0.8 * best; });
    std::stable_sort(spots.begin(), spots.end(),
                     [](const BattleSquare& l, const BattleSquare& r) { return l.value > r.value; });
    return spots;
}

void BattleField::aiStep(Character& a) {
    // An actor felled in its own turn falls; it neither thinks nor acts any more.
    if (a.dead || !(a.HP() > 0)) return;
    aiScoreSlice(a);
    if (phase == 1 && !a.AICue.empty()) executeAICue(a);
}

void BattleField::executeAICue(Character& a) {
    // The shared pointer keeps the order alive after it leaves the queue. Removing it first means
    // an order that cannot be carried out is dropped instead of being tried again.
    const std::shared_ptr<AICueEntry> e = a.AICue.front();
    a.AICue.erase(a.AICue.begin());
    if (!e) return;
    switch (e->action) {
    case AICueEntry::endTurn:
        if (shotsInFlight()) phase = 3;
        else setEndOfTurn();
        break;
    case AICueEntry::walk: {
        // The path is searched for at the moment of walking, so it reflects the map as it is now.
        // If none is found, the next order follows.
        const auto way = ASMap->findPath(int(a.squareX), int(a.squareY), int(e->x), int(e->y));
        Path = convertAStoPath(way);
        if (!Path.empty()) beginWalk();
        break;
    }
    case AICueEntry::attack: {
        Character* v = e->victim;
        if (!v || !(v->HP() > 0)) break; // a victim fallen meanwhile costs nothing
        // Ranged plans name a mode for each shot; hand-to-hand orders carry none and keep the
        // current one.
        if (e->mode) a.currModes[std::size_t(a.currSlot == 1 ? 1 : 0)] = *e->mode;
        const int category = attackWeaponType(a).category;
        const bool ready = category <= 1 || (category <= 4 && a.currentAmmo()->amount() > 0) ||
                           (category == 5 && a.grenadeAmounts[std::size_t(a.currSlot == 1 ? 1 : 0)] > 0);
        if (!ready) break;
        // Leaving phase 1 stops aiStep from taking further orders until phase is 1 again.
        phase = 2;
        if (category >= 2 && category <= 4) {
            const auto aim = aimRanged(a, *v);
            aimAngle = aim ? aim->aimAngle : MathFunctions::CalcAngle(a.x, a.y, v->x, v->y);
            if (category == 3 && attackWeaponType(a).subCategory == 2) centerViewOn(v->x, v->y);
        }
        startAttack(a, *v);
        break;
    }
    case AICueEntry::reload:
        if (a.AP >= a.currentWeaponReloadAP()) aiReload(a);
        break;
    case AICueEntry::throwWeapon:
        // Without a grenade the whole remaining plan is replaced by ending the turn.
        if (a.grenadeAmounts[std::size_t(a.currSlot == 1 ? 1 : 0)] > 0) aiThrow(a, e->x, e->y);
        else a.AICue = {AICueEntry::make(AICueEntry::endTurn)};
        break;
    default: break;
    }
}

// The AI gives its orders through the player's own commands, which act on the acting person.
bool BattleField::aiReload(Character& a) { return &a == actor() && reload(); }

void BattleField::aiSwitchWeapon(Character& a) {
    if (&a == actor()) switchWeapon();
}

void BattleField::aiDropWeapon(Character& a) {
    if (&a == actor()) dropWeapon();
}

// Takes field coordinates, not squares; aiScoreThrown has already converted them.
void BattleField::aiThrow(Character& a, double x, double y) {
    orderThrow(a, x, y);
    centerViewOn(x, y);
}

} // namespace q2
