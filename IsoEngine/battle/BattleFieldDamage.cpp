/*
 * Settles the damage gathered on people and transport units as lost health, messages, wounds,
 * morale changes and poses. Hits first add up in lastHitDamage; damagePass then rounds each sum
 * and hands people to Hit, which deals with blood, pain, injuries and death in that order. While
 * flames are alive the sums are banked in FTBurstTotal instead and settled in one piece once the
 * flames are gone. The damageCaused flag is shared by the injury rolls, so one injury blocks the
 * rest while it stays set.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BloodDrop.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

constexpr int animalCategory = 1;
constexpr int maxBloodDrops = 1000;

double round(double v) { return std::floor(v + 0.5); }

} // namespace

std::shared_ptr<rt::DisplayObject> BattleField::generateBloodDrop() { return generateBloodDrop(rt::Random::real()); }

// Alpha follows the draw from 0.2 to 0.4: a draw of 0 gives the byte 51 and a draw of 1 gives 102,
// shifted above a fixed dark red.
std::shared_ptr<rt::DisplayObject> BattleField::generateBloodDrop(double draw) {
    const double alpha = 0.2 + draw * 0.2;
    const auto a = std::uint32_t(round(alpha * 255));
    return std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(1, 1, true, (a << 24) | 0x600000));
}

// The draw raised to the exponent must beat damage to the power -0.1. For damage 10 that bar is
// about 0.79, so exponent 6 needs a draw above 0.96 and exponent 10 one above 0.977: larger
// exponents make injuries rarer. At damage 1 or less the bar is at least 1, which a draw from 0 to
// 1 can't beat.
bool BattleField::tryInjury(Character& person, bool& injury, double exponent, double damage, const char* message) {
    if (injury || damageCaused) return false;
    if (!(std::pow(rt::Random::real(), exponent) > 1 / std::pow(damage, 0.1))) return false;
    injury = true;
    damageCaused = true;
    generateMessage(person, message);
    return true;
}

void BattleField::Hit(Character& person, double damage, std::optional<double> fromX, std::optional<double> fromY,
                      bool blood, int kind) {
    if (GameData::soundFXOn) {
        const int n = int(MathFunctions::random(1, 10));
        playSoundAt((person.gender == 1 ? "SFXMaleGrunt" : "SFXFemaleGrunt") + std::to_string(n), person.x, person.y,
                    0.7);
    }
    // Asked before the health goes down, so the blow that kills is still reported, while someone
    // already at zero is not.
    if (person.HP() > 0) generateMessage(person, kind == 2 ? "bleeding" : kind == 3 ? "burning" : "got hit", damage);
    const bool fromPoint = fromX && fromY;
    if (fromPoint) person.lookAt(*fromX, *fromY);

    if (blood) {
        const double angle = fromPoint ? MathFunctions::CalcAngle(*fromX, *fromY, person.x, person.y) : 0;
        // Damage 5 gives 20 drops; from 250 upwards the cap of 1000 holds, which bounds the work
        // for one huge hit.
        const int drops = int(std::min(round(4 * damage), double(maxBloodDrops)));
        for (int i = 0; i < drops; ++i) {
            const double u1 = rt::Random::real();
            // Squaring the draw crowds the drops around the line of the shot, at most 0.8 radians
            // off it. The speed below shrinks as this angle grows, so the straightest drops can
            // fly furthest.
            const double d = u1 * u1 * 0.8;
            const double a = rt::Random::real() < 0.5 ? angle + d : angle - d;
            const double u2 = rt::Random::real();
            const double s = u2 * u2 * (0.8 - d) * 8;
            auto drop = std::make_shared<BloodDrop>();
            drop->x = person.x;
            drop->y = person.y;
            drop->z = 40;
            drop->xSpeed = s * std::sin(a);
            drop->ySpeed = s * std::cos(a);
            drop->container = generateBloodDrop();
            person.bloodDrops.push_back(drop);
        }
    }

    person.setHP(person.HP() - damage);
    person.painExperience += damage * person.learningCapacity();
    const double maxHP = person.maxHP();
    if (maxHP > 0) {
        // Health is already reduced here, so the blow itself can push someone under the threshold
        // and cost half its damage in morale.
        if (person.HP() / maxHP < person.painThreshold()) person.setBattleMorale(person.battleMorale() - damage * 0.5);
    } else {
        // A damaged record can carry no health at all: no share of it to compare.
        logProblem("battle: " + person.name + " has no maximum health; the pain check is skipped");
    }

    if (person.HP() > 0) {
        if (kind == 1 && blood) {
            // Difficulty 1 uses the larger exponents, so limbs and eyes are hurt less often there.
            // A precise hit cuts the eye exponent, for example 12 to 8, which makes that injury
            // likelier.
            const double limb = difficulty == 1 ? 10 : 6;
            double eyes = difficulty == 1 ? 12 : 8;
            if (succesfulHeadShot) eyes /= 1.5;
            if (!itsAHeadShot) tryInjury(person, person.legDamage, limb, damage, "leg damage");
            if (!succesfulHeadShot) tryInjury(person, person.armDamage, limb, damage, "arm damage");
            tryInjury(person, person.eyeDamage, eyes, damage, "eye damage");
        }
        if (person.animationPhase == 0) requestPose(person, 3, 1);
        if (&person == actor()) updateInterface();
        return;
    }

    if (person.animationPhase != 4) generateMessage(person, "die");
    requestPose(person, 4, 1);
    int n = 0;
    // Someone who has just fallen has no health left and so isn't counted among the comrades.
    for (const auto& other : Characters)
        if (other->band == person.band && !other->dead && other->HP() > 0) ++n;
    // Ten points are shared by the surviving comrades: with 4 left, each loses 2.5 and each living
    // member of the opposite band gains 2.5. With none left the step is skipped, which also avoids
    // dividing by zero.
    if ((person.band == 1 || person.band == 2) && n > 0) {
        const double otherBand = person.band == 1 ? 2 : 1;
        for (const auto& other : Characters) {
            if (other->dead || !(other->HP() > 0)) continue;
            if (other->band == person.band) other->setBattleMorale(other->battleMorale() - 10.0 / n);
            else if (other->band == otherBand) other->setBattleMorale(other->battleMorale() + 10.0 / n);
        }
    }
    updateInterface();
}

void BattleField::damagePass() {
    const bool flames = flamesAlive();
    for (std::size_t i = 0; i < Characters.size(); ++i) {
        Character& person = *Characters[i];
        // The banked total joins this pass's damage and marks the hit as flame, so Hit is called
        // without blood.
        if (person.FTBurstTotal > 0 && !flames) {
            person.lastHitDamage = round(person.lastHitDamage + person.FTBurstTotal);
            person.FTBurstTotal = 0;
            person.hitByFlame = true;
        }
        if (person.hitInThisTurn && person.lastHitDamage < 0.5 && !flamethrowerInAction)
            generateMessage(person, "no damage hit");
        person.hitInThisTurn = false;
        if (person.lastHitDamage >= 0.5) {
            if (flames) {
                person.FTBurstTotal += person.lastHitDamage;
            } else {
                std::optional<double> fx, fy;
                if (person.hitFrom) {
                    fx = person.hitFrom->x;
                    fy = person.hitFrom->y;
                }
                Hit(person, round(person.lastHitDamage), fx, fy, !person.hitByFlame);
            }
        }
        // Cleared in both cases: the sum was either applied or banked, and would count twice if it
        // stayed.
        person.lastHitDamage = 0;
        person.hitByFlame = false;
    }
    for (std::size_t i = 0; i < Transport.size(); ++i) {
        TransportUnit& unit = *Transport[i];
        if (unit.FTBurstTotal > 0 && !flames) {
            unit.lastHitDamage = round(unit.lastHitDamage + unit.FTBurstTotal);
            unit.FTBurstTotal = 0;
        }
        if (unit.lastHitDamage >= 0.5) {
            if (flames) {
                unit.FTBurstTotal += unit.lastHitDamage;
            } else {
                const double damage = round(unit.lastHitDamage);
                generateMessage(unit, "got hit", damage);
                unit.setHealth(unit.health() - damage);
                // Only this category gets a death message and a change of frame; other units just
                // lose health.
                if (unit.category() == animalCategory) {
                    const bool died = unit.health() <= 0;
                    if (died) generateMessage(unit, "die");
                    unit.frame = died ? (unit.cart ? 39 : 10) : (unit.cart ? 31 : 2);
                }
            }
        }
        unit.lastHitDamage = 0;
        unit.hitInThisTurn = false;
    }
}

} // namespace q2
