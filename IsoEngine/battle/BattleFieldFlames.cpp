/*
 * Runs a flamethrower burst from trigger to last flame. The start call rolls one direction for the
 * whole burst, the step call feeds new flames into a shared list while the burst counter runs
 * down, and the move call flies, stops and retires them, burning people and scorching units
 * nearby. The steps are tied together by the in-action flag, the counter and the phase: a shooter
 * out of AP puts the field in phase 3, and the turn then ends when the last flame is gone.
 */
#include <algorithm>
#include <cmath>

#include "Data/AnimationData.h"
#include "IsoEngine/battle/AStarMap.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/core/Random.h"
#include "platform/media/Library.h"

namespace q2 {

namespace {

constexpr int flameLife = 47;
constexpr int flameFrames = 46;
constexpr double flameReach = 30; // pixels from a flame that set a person on fire

} // namespace

bool BattleField::flamesAlive() const { return !flamethrowerFlames.empty(); }

void BattleField::startFlamethrower(Character& attacker, double modeAP) {
    // the flame frames are fetched once, at the field's first burst
    if (flamethrowerFlameBitmaps.empty()) {
        // Slots match the frame numbers 1 to 46, so slot 0 stays unused.
        flamethrowerFlameBitmaps.resize(flameFrames + 1);
        for (int f = 1; f <= flameFrames; ++f)
            flamethrowerFlameBitmaps[std::size_t(f)] =
                rt::Library::shared().picture(AnimationData::spriteName("FlamethrowerFlame", 0, 0, f));
    }
    flamethrowerInAction = true;
    attacker.flamethrowerExperience += modeAP / 5 * attacker.learningCapacity();
    const double o = calculateMaxShotOffset(attacker);
    // NaN is the one value unequal to itself, so an unset aim falls back to 0.
    const double aim = aimAngle == aimAngle ? aimAngle : 0;
    // Spreads the shot evenly between aim - o and aim + o: aim 1, o 0.1 and a draw of 0.25 give
    // 0.95.
    flamethrowerShotAngle = aim - o + rt::Random::real() * 2 * o;
    fireSound("SFXFlamethrowerStart", attacker.x, attacker.y);
}

void BattleField::flamethrowerStep() {
    if (!flamethrowerInAction) return;
    Character* a = actor();
    if (!a) {
        flamethrowerInAction = false;
        return;
    }
    burstCounter -= 1;
    // A flame leaves on every second step: a counter of 6 fires at 4, 2 and 0, three flames in
    // all.
    if (std::fmod(burstCounter, 2) == 0) {
        fireSound("SFXFlamethrower", a->x, a->y, 0.3);
        Projectile flame;
        flame.x = flame.prevX = a->x;
        flame.y = flame.prevY = a->y;
        flame.frame = 0;
        flame.direction = flamethrowerShotAngle;
        flame.speed = 2;
        flame.firedBy = a;
        flamethrowerFlames.push_back(flame);
        const auto& loaded = a->loadedAmmo[std::size_t(a->currSlot == 1 ? 1 : 0)];
        if (loaded) loaded->setAmount(loaded->amount() - 1);
        useCurrentAmmo(*a, 1);
        updateInterface();
        // An empty magazine zeroes the counter so that the block below closes the burst in this
        // same step.
        if (!loaded || loaded->amount() <= 0) burstCounter = 0;
    }
    if (burstCounter <= 0) {
        burstCounter = 0;
        flamethrowerInAction = false;
        // Phase 3 leaves the end of the turn to moveFlames, so flames still in the air finish
        // burning first.
        if (a->AP <= 0) phase = 3;
        else if (phase != 0) phase = 1;
    }
}

void BattleField::moveFlames() {
    for (std::size_t i = 0; i < flamethrowerFlames.size();) {
        Projectile& f = flamethrowerFlames[i];
        f.frame += 1;
        if (f.frame > flameLife) {
            // The next flame slides into slot i, so i is not advanced, and f must not be used
            // after this.
            flamethrowerFlames.erase(flamethrowerFlames.begin() + std::ptrdiff_t(i));
            if (phase == 3 && flamethrowerFlames.empty()) setEndOfTurn();
            continue;
        }
        f.x += f.speed * std::sin(f.direction);
        f.y += f.speed * std::cos(f.direction);
        std::vector<OutlineOwner> exclude;
        if (f.firedBy) exclude.push_back({f.firedBy});
        const auto hits = checkHit(f.prevX, f.prevY, f.x, f.y, exclude);
        f.prevX = f.x;
        f.prevY = f.y;
        if (!hits.empty()) {
            f.x = hits.front().x;
            f.y = hits.front().y;
            // Zero survives the multiplier at the end of the loop, so a stopped flame no longer
            // advances but keeps burning until its life runs out.
            f.speed = 0;
        }
        f.squareX = int(std::floor(f.x / squareWidth));
        f.squareY = int(std::floor(f.y / squareHeight));
        for (int sx = f.squareX - 1; sx <= f.squareX + 1; ++sx)
            for (int sy = f.squareY - 1; sy <= f.squareY + 1; ++sy) {
                // The block can stick out over the map edge, and both maps are indexed directly
                // below.
                if (!ASMap->inside(sx, sy)) continue;
                Character* person = CharactersMap[std::size_t(sx)][std::size_t(sy)];
                if (person && person != f.firedBy) {
                    const double dist = std::hypot(person->x - f.x, person->y - f.y);
                    // kept as designed: the resistance scales only the frame term
                    if (dist < flameReach)
                        burn(*person,
                             std::max(70 - std::sqrt(dist) -
                                          std::pow(f.frame, 0.1) * (1 - person->fireResistance() / 100),
                                      0.0),
                             f.x, f.y);
                }
                // a unit is scorched once for each of its squares in the block
                TransportUnit* unit = ObstaclesMap[std::size_t(sx)][std::size_t(sy)].unit;
                if (unit && !(unit->category() == 1 && unit->health() <= 0)) {
                    const double dist = std::hypot((sx + 0.5) * squareWidth - f.x, (sy + 0.5) * squareHeight - f.y);
                    // For example, distance 25, frame 16 and resistance 0 give (70 - 5 - 4) *
                    // 0.003 = 0.183 for this square in this step.
                    unit->lastHitDamage += (70 - std::sqrt(dist) - std::pow(f.frame, 0.5)) *
                                           std::max((100 - unit->fireResistance()) * 0.00003, 0.0);
                    unit->hitInThisTurn = true;
                }
            }
        // Speed climbs from 2 to about 12.2 pixels a step by frame 20 and then decays, so an
        // unhindered flame covers roughly 218 pixels.
        f.speed *= f.frame < 20 ? 1.1 : 0.9;
        ++i;
    }
}

} // namespace q2
