/*
 * Scores candidate squares for the acting person and turns the best result into orders in AICue.
 * aiScoreSlice takes squares from the back of squaresToProcess, passes each to the scorer for
 * fleeing, approaching, shooting or throwing, and stops when its time is used up, to go on at the
 * next call. The scorers share maxScore and write the chosen place and action into the Character
 * whenever they beat it. Once no square is left, aiFinishPlan reads those fields, so the
 * preparation in planTurn has to set maxScore and the ranges first.
 */
#include <algorithm>
#include <cmath>

#include "Data/WeaponTypes.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/AICueEntry.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "platform/core/Clock.h"

namespace q2 {

namespace {

// An unset factor counts as 1 and so leaves a product unchanged.
double orOne(double v) { return v == v ? v : 1; }

// NaN is the one value that differs from itself, which is how an unset coordinate is recognised.
bool isSet(double v) { return v == v; }

} // namespace

// A higher result means a more dangerous square. A panicking person, or one of band 3, adds up
// everyone living in bands 1 and 2, comrades included; otherwise the person's enemies with weapons
// above category 1 count.
double BattleField::dangerScoreReduction(const Character& person, const BattleSquare& square) const {
    double total = 0;
    if (person.battleMorale() <= Character::panicMorale || person.band == 3) {
        for (const auto& c : ActList) {
            if (c.get() == &person || !(c->HP() > 0) || (c->band != 1 && c->band != 2)) continue;
            // Danger falls quickly with distance: 250 at 4 squares, about 31 at 16.
            total += 2000 / std::pow(std::hypot(c->squareX - square.x, c->squareY - square.y), 1.5);
        }
        return total;
    }
    // The line of fire is tested to the centre of the square, in field coordinates rather than
    // squares.
    const double cx = (square.x + 0.5) * squareWidth, cy = (square.y + 0.5) * squareHeight;
    for (Character* e : person.enemies) {
        const WeaponType* kind = e->currentWeaponType();
        if (!kind || kind->category <= 1) continue;
        const auto hits =
            checkHit(e->x, e->y, cx, cy, {OutlineOwner{const_cast<Character*>(&person)}, OutlineOwner{e}});
        if (!hits.empty()) {
            const Character* first = hits.front().segment[0].belongsTo.character;
            // Anything other than a person on the same side shields the square, and this enemy
            // adds nothing. A comrade in the line does not count as cover.
            if (!first || !person.IFF(*first)) continue; // cover
        }
        total += 2000 / std::pow(std::hypot(e->squareX - square.x, e->squareY - square.y), 1.5);
        total /= person.battleMorale();
    }
    return total;
}

// Works in slices limited by aiSliceMs, so that long plans are spread over several steps.
void BattleField::aiScoreSlice(Character& a) {
    // Remembers whether this call had squares to score. aiFinishPlan is reached again on later
    // steps with an empty list, and this flag keeps most plans from being queued twice.
    const bool hadSquares = !a.squaresToProcess.empty();
    const double start = rt::clock();
    const WeaponType* kind = a.currentWeaponType();
    const int category = kind ? kind->category : 0;
    while (!a.squaresToProcess.empty()) {
        const BattleSquare square = a.squaresToProcess.back();
        a.squaresToProcess.pop_back();
        if (a.runningAway) aiScoreFleeing(a, square);
        else if (a.onlyWalk) aiScoreWalkOnly(a, square);
        else if (category >= 2 && category <= 4) aiScoreRanged(a, square);
        else if (category == 5) aiScoreThrown(a, square);
        // The time is checked after the scoring, so each call handles at least one square and the
        // list is sure to shrink.
        if (rt::clock() - start > aiSliceMs) break;
    }
    if (!a.squaresToProcess.empty()) return;
    aiFinishPlan(a, hadSquares);
    // A turn with nothing left to score and nothing planned could never end; it ends.
    if (a.AICue.empty() && phase == 1) a.AICue.push_back(AICueEntry::make(AICueEntry::endTurn));
}

void BattleField::aiScoreFleeing(Character& a, const BattleSquare& square) {
    // The number of enemies is the same for each square and does not alter the ranking. Danger
    // 31.25 with two enemies gives -625, which loses to a quieter square nearer to zero.
    const double score = -dangerScoreReduction(a, square) * double(a.enemies.size()) * 10;
    if (!(score > a.maxScore)) return;
    a.maxScore = score;
    a.selectedSquare = std::make_shared<BattleSquare>(square);
}

// Fills aiPathLengths with the number of steps from each square to the goal, by a breadth-first
// flood starting at the goal. Squares it does not reach keep -1, and so does the whole grid if the
// goal is blocked.
void BattleField::measurePathsTo(int gx, int gy) {
    aiPathLengths.assign(std::size_t(gridWidth) * std::size_t(gridHeight), -1);
    if (!ASMap->walkable(gx, gy)) return;
    // As a path search would walk it backwards: every square on the way must be free, the
    // square a path starts from need not be (its walker stands on it).
    std::vector<PointRecord> queue{{double(gx), double(gy)}};
    aiPathLengths[std::size_t(gx) * std::size_t(gridHeight) + std::size_t(gy)] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int x = int(queue[head].x), y = int(queue[head].y);
        const int next = aiPathLengths[std::size_t(x) * std::size_t(gridHeight) + std::size_t(y)] + 1;
        for (const PointRecord& d : directions) {
            const int nx = x + int(d.x), ny = y + int(d.y);
            if (!ASMap->inside(nx, ny)) continue;
            int& length = aiPathLengths[std::size_t(nx) * std::size_t(gridHeight) + std::size_t(ny)];
            // The queue is first in, first out and each step costs the same, so the first length
            // written is the shortest one.
            if (length >= 0) continue;
            length = next;
            // A blocked square gets its length but is not expanded, so no path leads through it.
            if (ASMap->walkable(nx, ny)) queue.push_back({double(nx), double(ny)});
        }
    }
}

// Rates how near a square brings the person to the destination found by aiPlanHandToHand; the best
// one goes into targetX and targetY, where aiFinishPlan picks it up as the walk.
void BattleField::aiScoreWalkOnly(Character& a, const BattleSquare& square) {
    double score = 0;
    if (isSet(a.destX) && isSet(a.destY)) {
        double length = 0;
        if (aiFastPaths) {
            const int sx = int(square.x), sy = int(square.y);
            // The size check guards against lengths not yet measured for this grid. An unreachable
            // square's -1 becomes 0 and so earns no score.
            if (aiPathLengths.size() == std::size_t(gridWidth) * std::size_t(gridHeight) && ASMap->inside(sx, sy))
                length = std::max(0, aiPathLengths[std::size_t(sx) * std::size_t(gridHeight) + std::size_t(sy)]);
        } else if (const auto way = ASMap->findPath(int(square.x), int(square.y), int(a.destX), int(a.destY))) {
            length = double(way->size());
        }
        // A remaining path of 5 scores 20, one of 10 scores 10.
        if (length > 0) score = 100 / length;
    }
    if (!(score > a.maxScore)) return;
    a.maxScore = score;
    a.targetX = square.x;
    a.targetY = square.y;
}

// Worth of shooting at one enemy from a square with the AP left after walking there. Zero means
// dead, out of range or not affordable; penalties can push it below zero, and aiScoreRanged
// accepts only values above zero.
double BattleField::aiShotValue(Character& a, Character& e, const BattleSquare& square, double apLeft) {
    if (!(e.HP() > 0) || e.dead) return 0;
    const double d = std::hypot(e.squareX - square.x, e.squareY - square.y);
    if (d < a.minimumRange || d > a.maximumRange) return 0;
    // Beyond the optimal range only the most accurate mode is considered, so its cost must be
    // covered; nearer, the cheapest mode is enough.
    const double need = a.weaponModeAP(int(d > a.optimalRange ? a.maxAccuracyMode : a.minAPMode));
    if (!(apLeft >= need)) return 0;
    double value = calculateHitChance(a, e, square.x, square.y);
    const WeaponData& enemyWeapon = attackWeapon(e);
    // A weapon priced 1600 doubles the value; anything up to 800 leaves it unchanged.
    if (enemyWeapon.price > 0) value *= std::max(enemyWeapon.price / 800, 1.0);
    // Weakened enemies attract fire: 25 HP multiplies the value by 4, and the floor of 1 limits
    // the factor to 100.
    if (difficulty == 2) value *= 100 / std::max(e.HP(), 1.0);
    const WeaponType& kind = attackWeaponType(a);
    if (kind.category == 3 && kind.subCategory == 2 && a.currentAmmo()->amount() > 0) {
        const AmmoData* ammo = a.currentAmmoData();
        const double R = ammo && ammo->explosiveness > 0 ? ammo->explosiveness * 5 : 0;
        // Explosiveness 20 gives R = 100 and a search box of 4 squares to each side. Someone 50
        // units from the target then adds 2, or takes off 4 if on the same side.
        const int n = int(std::ceil(R / 32));
        for (const auto& c : ActList) {
            if (c.get() == &e || !(c->HP() > 0)) continue;
            if (std::abs(c->squareX - e.squareX) > n || std::abs(c->squareY - e.squareY) > n) continue;
            const double dist = std::hypot(c->x - e.x, c->y - e.y);
            if (!(dist > 0)) continue;
            value += a.IFF(*c) ? -2 * R / dist : R / dist;
        }
    }
    // For these weapons, friends close to the line of fire lower the value. One exactly on the
    // line before the enemy costs 10; one just behind, at 1.25 times the enemy's distance and
    // within range, costs 2 / 1.25 = 1.6.
    if ((kind.category == 2 && kind.subCategory == 5) || kind.category == 4) {
        const double angle = MathFunctions::CalcAngle(a.x, a.y, e.x, e.y);
        const double enemyDist = MathFunctions::CalcDistance(a.x, a.y, e.x, e.y);
        const double range = attackWeapon(a).range;
        for (Character* f : a.friends) {
            if (!(f->HP() > 0)) continue;
            const double diff =
                std::abs(MathFunctions::AngleDifference(angle, MathFunctions::CalcAngle(a.x, a.y, f->x, f->y)));
            if (!(diff < 0.1)) continue;
            const double friendDist = MathFunctions::CalcDistance(a.x, a.y, f->x, f->y);
            if (friendDist < enemyDist) value -= (0.1 - diff) * 100;
            else if (friendDist < range && friendDist < 1.5 * enemyDist && friendDist > 0)
                value -= (0.1 - diff) * 20 * enemyDist / friendDist;
        }
    }
    return value;
}

// Picks the most valuable enemy from this square, then simulates shots and reloads until the AP no
// longer suffice. The sequence is kept if it beats those of the squares before.
void BattleField::aiScoreRanged(Character& a, const BattleSquare& square) {
    // square.value holds the steps to the square, so the walk is paid for before the shots: 10 AP
    // less 4 steps at 1 AP leave 6.
    const double apLeft0 = a.availableAP - square.value * walkCost(a);
    Character* best = nullptr;
    double v = 0;
    for (Character* e : a.enemies)
        if (const double value = aiShotValue(a, *e, square, apLeft0); value > v) v = value, best = e;
    if (!best) return;
    const WeaponType& kind = attackWeaponType(a);
    const double d = std::hypot(best->squareX - square.x, best->squareY - square.y);
    std::vector<int> modes;
    if (d > a.optimalRange) {
        modes.push_back(int(a.maxAccuracyMode));
    } else {
        modes.push_back(int(a.maxDamageMode));
        std::vector<int> others;
        for (int i = 0; i < int(kind.modes.size()); ++i)
            if (i != int(a.maxDamageMode)) others.push_back(i);
        // After the most damaging mode, the others follow from dear to cheap, so AP too few for
        // one mode can still be spent on a lesser one.
        std::stable_sort(others.begin(), others.end(), [&kind](int l, int r) {
            return kind.modes[std::size_t(l)].AP > kind.modes[std::size_t(r)].AP;
        });
        modes.insert(modes.end(), others.begin(), others.end());
    }
    struct Shot {
        int mode; // -1 a reload
        double score;
    };
    std::vector<Shot> shots;
    double apLeft = apLeft0, ammo = a.availableAmmo;
    const double reloadAP = a.currentWeaponReloadAP();
    double refill = 0;
    const int slot = a.currSlot == 1 ? 1 : 0;
    if (a.selectedAmmo[std::size_t(slot)] > 0)
        for (const auto& item : a.equipment)
            if (item && item->type == a.selectedAmmo[std::size_t(slot)]) refill = item->amount();
    // A reload cannot bring more than the weapon holds, nor more than the carried item of the
    // selected type provides.
    refill = std::min(refill, a.weaponAmmoCapacity());
    std::size_t m = 0;
    while (m < modes.size() && m < kind.modes.size()) {
        // Scores are cumulative: each entry adds to the one before it.
        const double base = shots.empty() ? 0 : shots.back().score;
        if (!(ammo > 0)) {
            // A reload that brings no rounds would be planned again and again.
            if (!(apLeft >= reloadAP) || !(refill > 0)) break;
            shots.push_back({-1, base + 50});
            apLeft -= reloadAP;
            ammo = refill;
        }
        const WeaponMode& mode = kind.modes[std::size_t(modes[m])];
        // A mode costing nothing would fire for ever; it is passed over.
        if (mode.AP > 0 && mode.AP <= apLeft) {
            const double rounds = (mode.burst > 0 ? mode.burst : 1) * (mode.parallelShots > 0 ? mode.parallelShots : 1);
            // An enemy value of 4 gives 4^1.5 = 8, so a single round with neutral factors adds 80
            // and a burst of 3 adds 240. A reload adds 50, even as the last entry.
            shots.push_back({modes[m], base + std::pow(v, 1.5) * rounds * orOne(mode.accuracy) *
                                                  orOne(mode.damageMultiplier) * 10});
            apLeft -= mode.AP;
            // A burst may take the count below zero; the test above treats that as empty.
            ammo -= rounds;
        } else {
            ++m;
        }
    }
    // The place to end on is the shooting square itself: it costs no AP, so every prefix of
    // the sequence can pay for it and the best prefix is the one with the best last score.
    for (std::size_t n = 1; n <= shots.size(); ++n) {
        if (!(shots[n - 1].score > a.maxScore)) continue;
        a.maxScore = shots[n - 1].score;
        a.walkToX = a.destX = square.x;
        a.walkToY = a.destY = square.y;
        a.theVictim = best;
        a.shotSequence.clear();
        // A string stands for a reload and a number for a firing mode; aiFinishPlan tells them
        // apart by type.
        for (std::size_t k = 0; k < n; ++k)
            a.shotSequence.push_back(shots[k].mode < 0 ? rt::Value("reload") : rt::Value(shots[k].mode));
    }
}

// Pairs a throwing square with the spots from grenadeSpotsFor that lie between the minimum and
// maximum range.
void BattleField::aiScoreThrown(Character& a, const BattleSquare& square) {
    for (const BattleSquare& spot : a.grenadeSpots) {
        const double d = std::hypot(spot.x - square.x, spot.y - square.y);
        if (d < a.minimumRange || d > a.maximumRange || !(d > 0)) continue;
        // Shorter throws score higher: value 10 with a maximum range of 12 gives 10 at 6 squares
        // and 5 at 12.
        const double score = spot.value * a.maximumRange / d * 0.5;
        if (!(score > a.maxScore)) continue;
        a.maxScore = score;
        // The place to end on is the throwing square itself.
        a.walkToX = a.destX = square.x;
        a.walkToY = a.destY = square.y;
        // The target is the centre of the square in field units: square 4 becomes 4.5 * 32 = 144.
        a.targetX = (spot.x + 0.5) * 32;
        a.targetY = (spot.y + 0.5) * 32;
    }
}

// Called on each step that finds no squares left, not just once, so each branch must avoid adding
// its orders again.
void BattleField::aiFinishPlan(Character& a, bool justEmptied) {
    const WeaponType* kind = a.currentWeaponType();
    const int category = kind ? kind->category : 0;
    if (a.runningAway) {
        if (!justEmptied) return;
        if (a.selectedSquare)
            a.AICue.push_back(AICueEntry::make(AICueEntry::walk, a.selectedSquare->x, a.selectedSquare->y));
        a.AICue.push_back(AICueEntry::make(AICueEntry::endTurn));
        return;
    }
    if (category <= 1) {
        if (justEmptied && isSet(a.targetX) && isSet(a.targetY))
            a.AICue = {AICueEntry::make(AICueEntry::walk, a.targetX, a.targetY)};
        const double cost = a.weaponModeAP();
        // Spends the reserved AP on strikes: 10 AP at a cost of 4 make two. The AP are used up
        // here, so later calls add no more, and a cost of zero cannot loop for ever.
        while (cost > 0 && a.remainingAP >= cost && a.theVictim) {
            a.AICue.push_back(AICueEntry::make(AICueEntry::attack, 0, 0, a.theVictim));
            a.remainingAP -= cost;
        }
        // This branch also runs on steps where nothing was scored, so an end of turn is added only
        // if the queue does not already close with one.
        if (a.AICue.empty() || !a.AICue.back() || a.AICue.back()->action != AICueEntry::endTurn)
            a.AICue.push_back(AICueEntry::make(AICueEntry::endTurn));
        return;
    }
    if (!justEmptied) return;
    if (category <= 4) {
        // aiPlanRanged set walkToX to NaN, so a number here means that some square offered a shot.
        if (isSet(a.walkToX)) {
            a.AICue.push_back(AICueEntry::make(AICueEntry::walk, a.walkToX, a.walkToY));
            for (const rt::Value& shot : a.shotSequence) {
                if (shot.isString()) a.AICue.push_back(AICueEntry::make(AICueEntry::reload));
                else a.AICue.push_back(AICueEntry::make(AICueEntry::attack, 0, 0, a.theVictim, int(shot.asInt())));
            }
            if (a.destX != a.walkToX || a.destY != a.walkToY)
                a.AICue.push_back(AICueEntry::make(AICueEntry::walk, a.destX, a.destY));
            a.AICue.push_back(AICueEntry::make(AICueEntry::endTurn));
            return;
        }
        // Nothing worth a shot: close in on the nearest enemy.
        const WeaponType& weapon = attackWeaponType(a);
        const bool rocket = weapon.category == 3 && weapon.subCategory == 2 && a.currentAmmo()->amount() > 0;
        const AmmoData* ammo = rocket ? a.currentAmmoData() : nullptr;
        const double R = ammo && ammo->explosiveness > 0 ? ammo->explosiveness * 5 : 0;
        const int n = int(std::ceil(R / 32));
        Character* target = nullptr;
        double least = INFINITY;
        for (Character* e : a.enemies) {
            double d = std::hypot(e->squareX - a.squareX, e->squareY - a.squareY);
            // A loaded weapon of this kind prefers enemies standing apart from friends. With R =
            // 100, a friend 50 units from the enemy adds 20 to its distance, while another
            // opponent there takes off 2.
            if (rocket)
                for (const auto& c : ActList) {
                    if (c.get() == e || c.get() == &a || !(c->HP() > 0)) continue;
                    if (std::abs(c->squareX - e->squareX) > n || std::abs(c->squareY - e->squareY) > n) continue;
                    const double dist = std::hypot(c->x - e->x, c->y - e->y);
                    if (!(dist > 0)) continue;
                    d += a.IFF(*c) ? R / dist * 10 : -R / dist;
                }
            if (d < least) least = d, target = e;
        }
        // Without a target or a free spot the person's own square remains as the destination.
        PointRecord place{a.squareX, a.squareY};
        if (target)
            if (const auto spot = findFreeSpot(int(target->squareX), int(target->squareY), a.minimumRange + 1))
                place = *spot;
        a.AICue.push_back(AICueEntry::make(AICueEntry::walk, place.x, place.y));
        a.AICue.push_back(AICueEntry::make(AICueEntry::endTurn));
        return;
    }
    if (isSet(a.walkToX)) {
        a.AICue.push_back(AICueEntry::make(AICueEntry::walk, a.walkToX, a.walkToY));
        a.AICue.push_back(AICueEntry::make(AICueEntry::throwWeapon, a.targetX, a.targetY));
        if (a.destX != a.walkToX || a.destY != a.walkToY)
            a.AICue.push_back(AICueEntry::make(AICueEntry::walk, a.destX, a.destY));
        a.AICue.push_back(AICueEntry::make(AICueEntry::endTurn));
        return;
    }
    // No square allowed a throw, so the person heads for the spot with the best value per step:
    // value 8 at 2 steps beats value 10 at 5.
    double best = -INFINITY;
    for (const BattleSquare& spot : a.grenadeSpots) {
        const auto free = findFreeSpot(int(spot.x), int(spot.y));
        if (!free) continue;
        const auto way = ASMap->findPath(int(a.squareX), int(a.squareY), int(free->x), int(free->y));
        // An empty path is skipped too, as its length is the divisor below.
        if (!way || way->empty()) continue;
        const double value = spot.value / double(way->size());
        if (!(value > best)) continue;
        best = value;
        a.destX = free->x;
        a.destY = free->y;
    }
    if (isSet(a.destX) && isSet(a.destY)) a.AICue.push_back(AICueEntry::make(AICueEntry::walk, a.destX, a.destY));
    a.AICue.push_back(AICueEntry::make(AICueEntry::endTurn));
}

} // namespace q2
