/*
 * Handles thrown grenades, the explosions they cause, the camera shake and the burning of people.
 * An order pays the AP and stores the target point on the thrower; the attack turns that point
 * into a launch speed and adds a grenade to the flying list. Each step then moves the grenades
 * through bounces and landings until fuse or impact sets off a blast, which casts rays to spread
 * its damage and queues an animation. Heights and speeds are in metres, while positions, including
 * a grenade's z, are in pixels.
 */
#include <algorithm>
#include <cmath>

#include "Data/AnimationData.h"
#include "Data/WeaponTypes.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/Obstacle.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/media/Library.h"
#include "platform/media/Sound.h"

namespace q2 {

namespace {

constexpr double raySpacing = 0.09817477042;
constexpr double twoPi = 2 * 3.14159265358979323846;
constexpr int explosionFrames = 24;
constexpr double shakeReach = 500, shakeStrength = 6;
// Speeds are per second, so speed / F * ppm is the distance in pixels for one step.
constexpr double F = rt::frameRate;
constexpr double ppm = 32; // pixels a metre
constexpr double halfPi = 3.14159265358979323846 / 2;
constexpr int grenadeSpinFrames = 16;

} // namespace

// Damage builds up ray by ray: each ray of length 5 * E affects the front hit alone, so a target
// met by several rays is hurt several times, and a front hit that is neither person nor unit uses
// up its ray.
void BattleField::createExplosion(double x, double y, double E, double P, bool flame) {
    const double R = 5 * E;
    fireSound(flame ? "SFXMolotov" : "SFXExplosion", x, y);
    // 65 rays, the last just short of a full turn repeating the first: kept, so a target
    // straight along +y is reached twice.
    for (double a = 0; a < twoPi; a += raySpacing) {
        const auto hits = checkHit(x, y, x + R * std::sin(a), y + R * std::cos(a), {}, false, true);
        if (hits.empty()) continue;
        const SegmentHit& hit = hits.front();
        Character* person = hit.segment[0].belongsTo.character;
        TransportUnit* unit = hit.segment[0].belongsTo.unit;
        if (!person && !unit) continue;
        const double r = hit.distance;
        // Falls in a straight line from 1 at the centre to 0 at the rim: E 10 gives R 50, so a hit
        // at 10 pixels has k 0.8.
        const double k = (R - r) / R;
        if (flame) {
            if (person) burn(*person, std::max(E * k * (1 - person->fireResistance() / 100), 0.0) * 20, x, y);
            else {
                unit->lastHitDamage +=
                    (50 - std::sqrt(r)) * E * std::max(1 - unit->fireResistance() / 100, 0.0) * 0.0001;
                unit->hitInThisTurn = true;
            }
            continue;
        }
        // Resistance counts twice below, once against the blast and once against P. With E 10, k
        // 0.8, P 30 and resistance 20, b is 4 - 2 + 1 = 3.
        const double resistance = person ? person->explosionResistance() : unit->explosionResistance();
        // Not clamped: near the edge a resistant target gathers a negative amount.
        const double b = E * k / 2 - resistance / 10 + std::max((P - resistance) / 10, 0.0);
        if (unit) {
            unit->lastHitDamage += b;
            unit->hitInThisTurn = true;
            continue;
        }
        person->hitFrom = std::make_shared<PointRecord>(PointRecord{x, y});
        // Difficulty 2 doubles the bleeding: b of 3 adds 1.2 instead of 0.6.
        person->bleeding += difficulty == 2 ? 2 * b / 5 : b / 5;
        person->hitByFlame = false;
        person->lastHitDamage += b;
        person->hitInThisTurn = true;
        // The damage gathered so far in lastHitDamage already includes this ray, so someone it
        // would kill gets no limb rolls.
        if (person->HP() > person->lastHitDamage) {
            // a blast's limb rolls ignore the once-a-frame limit of other hits
            const double e = difficulty == 1 ? 8 : 6;
            if (!person->legDamage && std::pow(rt::Random::real(), e) > 1 / std::pow(b, 0.1)) {
                person->legDamage = true;
                generateMessage(*person, "leg damage");
            }
            if (!person->armDamage && std::pow(rt::Random::real(), e) > 1 / std::pow(b, 0.1)) {
                person->armDamage = true;
                generateMessage(*person, "arm damage");
            }
        }
    }

    ActiveExplosion blast;
    blast.x = x;
    blast.y = y;
    const PointRecord at = map2Screen(x, y);
    // The picture is placed by its corner, so the blast point lies 150 pixels in and 200 down from
    // it.
    blast.screenX = at.x - 150;
    blast.screenY = at.y - 200;
    activeExplosions.push_back(blast);

    // The map layer's scroll offset is added to find where the blast appears in the view, since
    // the shake depends on its distance from the screen centre.
    const double viewX = at.x + (MobilePart ? MobilePart->x : 0), viewY = at.y + (MobilePart ? MobilePart->y : 0);
    const double d = std::hypot(viewX - screenWidth / 2, viewY - screenHeight / 2);
    if (d < shakeReach) {
        // Full strength 6 at the screen centre, 3 at 250 pixels, nothing from 500 on.
        const double strength = (shakeReach - d) / shakeReach * shakeStrength;
        cameraShakePower += rt::Random::real() < 0.5 ? strength : -strength;
    }
}

void BattleField::stepExplosions() {
    const double offsetX = MobilePart ? MobilePart->x : 0, offsetY = MobilePart ? MobilePart->y : 0;
    for (std::size_t i = 0; i < activeExplosions.size();) {
        ActiveExplosion& blast = activeExplosions[i];
        blast.frame += 1;
        if (blast.frame > explosionFrames) {
            // The picture has to leave its parent before the record holding it is erased.
            if (blast.ownContainer && blast.ownContainer->parent())
                blast.ownContainer->parent()->removeChild(blast.ownContainer);
            activeExplosions.erase(activeExplosions.begin() + std::ptrdiff_t(i));
            continue;
        }
        // Blasts outside the view get no picture, but their frame count still runs, so they end on
        // time.
        const bool near = blast.screenX + offsetX > -350 && blast.screenX + offsetX < screenWidth &&
                          blast.screenY + offsetY > -250 && blast.screenY + offsetY < screenHeight;
        blast.ownContainer = nullptr;
        if (near)
            if (auto picture =
                    rt::Library::shared().picture(AnimationData::spriteName("Explosion", 0, 0, blast.frame))) {
                auto shown = std::make_shared<rt::Bitmap>(picture);
                shown->x = blast.screenX;
                shown->y = blast.screenY;
                blast.ownContainer = shown;
            }
        ++i;
    }
}

void BattleField::shakeCamera() {
    if (cameraShakePower == 0) return;
    if (MobilePart) MobilePart->x += cameraShakePower;
    cameraShift += cameraShakePower;
    // Overshooting by 1.8 makes each swing 0.8 of the last, to the other side: a push of 5 shifts
    // the view to 5, then -4, then 3.2, until it dies out.
    cameraShakePower = -1.8 * cameraShift;
    if (std::abs(cameraShakePower) < 0.01 && std::abs(cameraShift) < 0.1) cameraShakePower = 0;
}

// Obstacle heights are ours to choose: a high wall stops every throw, a low one is cleared
// by a grenade above a metre.
double BattleField::outlineHeight(const OutlineOwner& owner) {
    if (owner.character) return owner.character->zHeight;
    if (owner.unit) return owner.unit->zHeight();
    if (owner.obstacle) {
        // An obstacle type without a row counts as elevation 1 and so has height 0, which stops no
        // grenade above the floor.
        const ObstacleType* row = Obstacle::row(owner.obstacle->type);
        const double elevation = row ? row->elevation : 1;
        return elevation >= 3 ? 3 : elevation >= 2 ? 1 : 0;
    }
    return 0;
}

// Nothing flies yet: this pays the cost and leaves the target in throwGrenadeAt for
// throwGrenadeAttack to read.
void BattleField::orderThrow(Character& thrower, double x, double y) {
    phase = 2;
    requestPose(thrower, 2, 1);
    thrower.lookAt(x, y);
    const double cost = thrower.weaponModeAP();
    thrower.reduceAP(cost == cost ? cost : 0);
    thrower.throwGrenadeAt = std::make_shared<PointRecord>(PointRecord{x, y});
    updateInterface();
}

void BattleField::throwGrenadeAttack(Character& attacker) {
    attacker.throwExperience += attacker.learningCapacity();
    const WeaponData* weapon = attacker.currentWeaponData();
    Projectile g;
    g.x = g.prevX = attacker.x;
    g.y = g.prevY = attacker.y;
    g.z = g.prevZ = initialGrenadeHeight * ppm;
    g.frame = 1;
    // A fuse that is no number would rest forever: such a grenade bursts at its first touch.
    const double delay = weapon ? weapon->delay : NaN;
    // The fuse is counted in steps. NaN marks a grenade without one, and stays NaN however often
    // moveGrenades subtracts 1.
    g.counter = delay > 0 ? delay * F : NaN;
    g.firedBy = &attacker;
    g.explosive = true;
    g.explosiveness = weapon && weapon->explosiveness == weapon->explosiveness ? weapon->explosiveness : 0;
    g.antiPersonnel = weapon && weapon->antiPersonnel == weapon->antiPersonnel ? weapon->antiPersonnel : 0;
    g.explodeOnImpact = (weapon && weapon->explodeOnImpact) || !(delay > 0);
    g.flame = weapon && weapon->flame;

    const PointRecord at = attacker.throwGrenadeAt ? *attacker.throwGrenadeAt : PointRecord{attacker.x, attacker.y};
    // The floor keeps the two divisions by accuracy below from dividing by zero.
    const double accuracy = std::max(attacker.throwingAccuracy(), 1e-9);
    double eD = 4 / accuracy;
    if (rt::Random::real() < 0.5) eD = -eD;
    const double maxDistance = attacker.maxThrowDistance(initialGrenadeHeight, grenadeAngle);
    // With accuracy 40, eD is 0.1 either way, so the throw lands up to a tenth short or long.
    double d = std::hypot(at.x - attacker.x, at.y - attacker.y) / ppm * (1 - rt::Random::real() * eD);
    // A limit that is NaN becomes 0, which drops the grenade at the thrower's feet.
    d = std::max(std::min(d, maxDistance == maxDistance ? maxDistance : 0.0), 0.0);

    // Time until the grenade reaches the floor, from height + d * tan(angle) = 4.9 * t * t, where
    // 4.9 is half the gravity used in moveGrenades. For instance, height 1.5, 45 degrees and d
    // 18.1 give t = 2 and v of about 12.8.
    const double t = std::sqrt((initialGrenadeHeight + d * std::tan(grenadeAngle)) / 4.9);
    const double v = d / (std::cos(grenadeAngle) * t);
    g.zSpeed = v * std::sin(grenadeAngle);
    // Radians: accuracy 40 turns the throw by up to 0.125 to one side.
    double eA = 5 / accuracy;
    if (rt::Random::real() < 0.5) eA = -eA;
    const double heading = MathFunctions::CalcAngle(attacker.x, attacker.y, at.x, at.y) + rt::Random::real() * eA;
    const double h = v * std::cos(grenadeAngle);
    g.xSpeed = h * std::sin(heading);
    g.ySpeed = h * std::cos(heading);
    flyingGrenades.push_back(g);
}

// The order inside a step matters: move, settle on anything below, apply gravity, test the
// outlines crossed, then fuse, floor and burst. Gravity comes before the floor test so that a
// grenade on the ground has its fall speed cleared again.
void BattleField::moveGrenades() {
    for (std::size_t i = 0; i < flyingGrenades.size();) {
        Projectile& g = flyingGrenades[i];
        bool touched = false, resting = false;
        g.x += g.xSpeed / F * ppm;
        g.y += g.ySpeed / F * ppm;
        g.z += g.zSpeed / F * ppm;

        // overObstacles holds the things whose outline the grenade has crossed from above; sinking
        // below the top of one means landing on it.
        for (const OutlineOwner& thing : g.overObstacles) {
            const double top = outlineHeight(thing);
            if (g.z / ppm < top) {
                g.z = top * ppm;
                g.zSpeed = 0;
                g.xSpeed *= 0.8;
                g.ySpeed *= 0.8;
                touched = resting = true;
                // A grenade already lying there is put back to the same height each step, and this
                // test keeps it silent.
                if (g.z != g.prevZ) fireSound("SFXHitWall", g.x, g.y);
            }
        }
        g.zSpeed -= 9.8 / F;

        std::vector<OutlineOwner> exclude;
        if (g.firedBy) exclude.push_back({g.firedBy});
        for (const SegmentHit& hit : checkHit(g.prevX, g.prevY, g.x, g.y, exclude, true, true)) {
            const OutlineOwner& thing = hit.segment[0].belongsTo;
            if (g.z / ppm < outlineHeight(thing)) {
                fireSound("SFXHitWall", g.x, g.y);
                const double phi =
                    MathFunctions::CalcAngle(hit.segment[0].x, hit.segment[0].y, hit.segment[1].x, hit.segment[1].y);
                const double theta = MathFunctions::CalcAngle(g.prevX, g.prevY, g.x, g.y);
                // Mirrors the path on the wall; the sum reduces to 2 * phi - theta plus a full
                // turn. A wall at 90 degrees met at 30 sends the grenade off at 150.
                const double heading = (phi + halfPi) - (theta - (phi + halfPi)) + 2 * halfPi;
                const double speed = std::hypot(g.xSpeed, g.ySpeed);
                const double newSpeed = 0.6 * speed;
                g.xSpeed = newSpeed * std::sin(heading);
                g.ySpeed = newSpeed * std::cos(heading);
                const double step = speed / F * ppm;
                // c is the share of the step used up before the wall. With a step of 10 pixels and
                // a hit at 4, the remaining 0.6 is flown at 0.6 of the speed, 3.6 pixels.
                const double c = step > 0 ? hit.distance / step : 1;
                g.x = hit.x + g.xSpeed * (1 - c) / F * ppm;
                g.y = hit.y + g.ySpeed * (1 - c) / F * ppm;
                touched = true;
                // Later hits belong to the old straight path, which the bounce has just replaced.
                break;
            }
            // Passing above an outline toggles it: the first crossing enters the thing's area, the
            // next one leaves it.
            const auto it = std::find(g.overObstacles.begin(), g.overObstacles.end(), thing);
            if (it != g.overObstacles.end()) g.overObstacles.erase(it);
            else g.overObstacles.push_back(thing);
        }

        g.prevX = g.x;
        g.prevY = g.y;
        g.prevZ = g.z;
        g.counter -= 1;

        // Still running, or without a fuse. A fuse that has just run out skips the floor handling
        // and bursts below.
        if (g.counter > 0 || !(g.counter == g.counter)) {
            if (g.z <= 0) {
                const bool through = g.z < 0;
                g.z = 0;
                g.xSpeed *= 0.5;
                g.ySpeed *= 0.5;
                g.zSpeed = 0;
                touched = resting = true;
                if (through) fireSound("SFXHitFloor", g.x, g.y);
            }
            // The spin cycles through frames 1 to 16 in the air and freezes while the grenade
            // rests.
            if (!resting && ++g.frame > grenadeSpinFrames) g.frame = 1;
            g.squareX = int(std::floor(g.x / squareWidth));
            g.squareY = int(std::floor(g.y / squareHeight));
        }

        if (g.counter <= 0 || (touched && g.explodeOnImpact)) {
            createExplosion(g.x, g.y, g.explosiveness, g.antiPersonnel, g.flame);
            Character* a = actor();
            if (a) {
                if (phase == 4) {
                    // The slot must be emptied before switchWeapon changes currSlot, or the other
                    // weapon would be lost.
                    a->weapons[std::size_t(a->currSlot == 1 ? 1 : 0)] = 0;
                    requestPose(*a, 0, 1);
                    switchWeapon();
                }
                if (a->AP <= 0) setEndOfTurn();
                else if (phase != 0) phase = 1;
            }
            flyingGrenades.erase(flyingGrenades.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}

// Callers add up many small amounts: 64 means 0.16 damage, 0.128 burning and 0.64 morale lost.
// Even an amount of 0 marks the person as hit by flame.
void BattleField::burn(Character& person, double amount, double fromX, double fromY) {
    person.lastHitDamage += amount / 400;
    // Has to run before burning is raised below, since a value still at 0 is what shows that the
    // fire is new and needs its sound loop.
    if (amount > 0 && person.burning <= 0 && GameData::soundFXOn && rt::Library::shared().hasSound("SFXFireLoop")) {
        person.flameSoundChannel = rt::Sound::loop("SFXFireLoop");
        if (person.flameSoundChannel.playing()) applySoundTransform(person.flameSoundChannel, person.x, person.y);
    }
    person.burning += amount / 500;
    person.setBattleMorale(person.battleMorale() - amount / 100);
    person.hitByFlame = true;
    person.hitFrom = std::make_shared<PointRecord>(PointRecord{fromX, fromY});
}

} // namespace q2
