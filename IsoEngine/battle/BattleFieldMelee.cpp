/*
 * Starts attacks of all weapon categories and resolves those fought at close quarters. startAttack
 * turns the attacker, takes the action points, requests the attacking pose and records the target
 * in theAttacked; Attack later dispatches by weapon category, and meleeAttack reads that recorded
 * target. calculateHitChance and calculateHitDamage supply its odds and its damage. The weapon
 * always comes through attackWeapon, so a number without a usable catalogue row is fought as bare
 * fists throughout.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Data/WeaponTypes.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

constexpr int unarmedCategory = 0, meleeCategory = 1, firearmCategory = 2, launcherCategory = 3,
              flamethrowerCategory = 4, thrownCategory = 5;
constexpr int knuckleType = 24; // a melee weapon fought with the unarmed skill

double round(double v) { return std::floor(v + 0.5); }
// v == v fails only for NaN, so a NaN catalogue figure counts as 0 here and as 1, the neutral
// factor, in orOne.
double orZero(double v) { return v == v ? v : 0; }
double orOne(double v) { return v == v ? v : 1; }

const WeaponMode* attackMode(const Character& person) {
    const WeaponType& kind = BattleField::attackWeaponType(person);
    if (kind.modes.empty()) return nullptr;
    int m = person.currModes[std::size_t(person.currSlot == 1 ? 1 : 0)];
    // The stored mode may not fit the weapon actually used, for example after the fall back to
    // fists, so an index out of range means the first mode.
    if (m < 0 || m >= int(kind.modes.size())) m = 0;
    return &kind.modes[std::size_t(m)];
}

double attackModeAP(const Character& person) {
    const WeaponMode* mode = attackMode(person);
    const double ap = mode ? orZero(mode->AP) : 0;
    // A damaged arm doubles the cost: a 4 point mode takes 8. meleeAttack derives experience from
    // the same figure, so that doubles too.
    return person.armDamage ? ap * 2 : ap;
}

} // namespace

// Returns a reference to a catalogue row or to a static blank, so callers hold no copy. A row
// whose weapon type is missing is rejected as well, which lets attackWeaponType look the type up
// again.
const WeaponData& BattleField::attackWeapon(const Character& person) {
    if (const WeaponData* row = person.currentWeaponData(); row && WeaponsData::WeaponTypes[row->type]) return *row;
    // A weapon of a removed extension has no row left: the person fights bare-handed.
    static std::set<int> reported;
    const int number = person.weapons[std::size_t(person.currSlot == 1 ? 1 : 0)];
    // insert reports true only for a number not seen before, so each missing weapon is logged once
    // although this runs many times per attack.
    if (reported.insert(number).second)
        logProblem("battle: weapon " + std::to_string(number) + " has no catalogue row; it fights as fists");
    static const WeaponData bare;
    const WeaponData* fists = WeaponsData::Weapons[0];
    return fists ? *fists : bare;
}

const WeaponType& BattleField::attackWeaponType(const Character& person) {
    static const WeaponType bare;
    const WeaponType* kind = WeaponsData::WeaponTypes[attackWeapon(person).type];
    return kind ? *kind : bare;
}

void BattleField::startAttack(Character& attacker, Character& target) {
    // Measured from target to attacker. A target 30 to the right and 10 above gives dx = -30 and
    // dy = 10, so the direction is 1; equal distances fall to the y axis.
    const double dx = attacker.x - target.x, dy = attacker.y - target.y;
    if (std::abs(dx) > std::abs(dy)) attacker.direction = dx > 0 ? 3 : 1;
    else attacker.direction = dy > 0 ? 0 : 2;
    const double ap = attackModeAP(attacker);
    attacker.reduceAP(ap);
    updateInterface();
    const WeaponMode* mode = attackMode(attacker);
    // The counter holds the shots still to come after the first, so a burst of 3 stores 2. A NaN
    // or zero burst fails the test and leaves the counter as it was.
    if (mode && mode->burst > 0) burstCounter = mode->burst - 1;
    if (attackWeaponType(attacker).category == flamethrowerCategory) startFlamethrower(attacker, ap);
    else requestPose(attacker, 2, 1);
    // Attack receives no target, so meleeAttack depends on this being set and does nothing when it
    // is null.
    theAttacked = &target;
}

void BattleField::playAttackSound(Character& attacker) {
    const WeaponData& weapon = attackWeapon(attacker);
    if (weapon.sound.empty() || !GameData::soundFXOn) return;
    const std::size_t pick =
        weapon.sound.size() == 1 ? 0 : std::size_t(MathFunctions::random(0, double(weapon.sound.size() - 1)));
    // The min caps the index at the last entry.
    playSoundAt(weapon.sound[std::min(pick, weapon.sound.size() - 1)], attacker.x, attacker.y);
}

void BattleField::Attack(Character& attacker) {
    const int category = attackWeaponType(attacker).category;
    // Close combat is left out here because meleeAttack plays the sound itself, and only when the
    // blow lands.
    if (category != unarmedCategory && category != meleeCategory) playAttackSound(attacker);
    switch (category) {
    case unarmedCategory:
    case meleeCategory: meleeAttack(attacker); break;
    case firearmCategory: fireBulletsAttack(attacker); break;
    case launcherCategory: launchProjectileAttack(attacker); break;
    case thrownCategory: throwGrenadeAttack(attacker); break;
    default: break; // the flamethrower never reaches a hit frame
    }
}

// Hooks of the ranged and thrown attacks, filled in by those attacks.

void BattleField::meleeAttack(Character& attacker) {
    Character* target = theAttacked;
    if (!target) return;
    const std::string skill = WeaponsData::detectWeaponSkill(attackWeapon(attacker));
    // Paid for the attempt, hit or miss: a 5 point attack earns 1. A hit adds another 0.5 below.
    attacker.addExperience(skill, attackModeAP(attacker) / 5);
    attacker.closeBattleExperience += attacker.learningCapacity();
    // The target learns from being attacked at all. Avoiding the blow adds a full share on top,
    // 1.5 times its learning capacity in total.
    target->dodgeExperience += 0.5 * target->learningCapacity();
    if (rt::Random::real() <= calculateHitChance(attacker, *target)) {
        playAttackSound(attacker);
        const double damage = calculateHitDamage(attacker, *target);
        // Open wounds scale with the damage after armour: 10 damage with a coefficient of 0.1 adds
        // 3 bleeding, or 6 at difficulty 2.
        const double wound = damage * orZero(attackWeapon(attacker).openWoundCoeficient) * 3;
        target->bleeding += difficulty == 2 ? 2 * wound : wound;
        Hit(*target, damage, attacker.x, attacker.y);
        attacker.addExperience(skill, 0.5);
    } else {
        target->dodgeExperience += target->learningCapacity();
    }
}

// Returns a chance from 0 to 1 for close combat and passes other weapons on to rangedHitChance.
// The optional coordinates, in squares, replace the current positions one by one, so a chance can
// be worked out for a place where nobody stands yet.
double BattleField::calculateHitChance(Character& attacker, Character& target, std::optional<double> fromX,
                                       std::optional<double> fromY, std::optional<double> toX,
                                       std::optional<double> toY) {
    const WeaponData& weapon = attackWeapon(attacker);
    const int category = attackWeaponType(attacker).category;
    if (category != unarmedCategory && category != meleeCategory)
        return rangedHitChance(attacker, target, fromX, fromY, toX, toY);
    const double ax = fromX.value_or(attacker.squareX), ay = fromY.value_or(attacker.squareY);
    const double tx = toX.value_or(target.squareX), ty = toY.value_or(target.squareY);
    // A NaN range means 1. Distance is straight-line, so at range 1 a diagonal neighbour, 1.41
    // away, is out of reach and the chance is 0.
    const double range = weapon.range == weapon.range ? weapon.range : 1;
    if (std::hypot(tx - ax, ty - ay) > range) return 0;
    const WeaponMode* mode = attackMode(attacker);
    const double probability = mode ? orZero(mode->hitProbability) : 0;
    // Skill times mode probability, less the dodge, is a percentage: 80 at probability 1 against a
    // dodge of 30 gives 0.5.
    if (category == unarmedCategory || weapon.type == knuckleType)
        return std::clamp((attacker.unarmedHitChance() * probability - target.closeBattleDodge()) / 100, 0.0, 1.0);
    // A blade always keeps a small chance; bare fists do not.
    return std::clamp((attacker.meleeHitChance(weapon) * probability - target.closeBattleDodge()) / 100, 0.05, 1.0);
}

double BattleField::calculateHitDamage(Character& attacker, Character& target) {
    const WeaponData& weapon = attackWeapon(attacker);
    const int category = attackWeaponType(attacker).category;
    const WeaponMode* mode = attackMode(attacker);
    const double multiplier = mode ? orOne(mode->damageMultiplier) : 1;
    double base, neutralisation = 0;
    if (category == unarmedCategory) {
        base = attacker.unarmedDamage() * multiplier;
    } else {
        // Knuckle weapons draw on unarmed strength but still scale by the weapon's own figure: a
        // base damage of 15 multiplies it by 1.5.
        const double strength = weapon.type == knuckleType ? attacker.unarmedDamage() : attacker.meleeDamage(weapon);
        base = orZero(weapon.baseDamage) / 10 * strength * multiplier;
        neutralisation = orZero(weapon.armorNeutralization);
    }
    // Neutralisation is the percentage of armour ignored: armour 40 against 50 counts as 20.
    const double armour = target.armor() * (1 - neutralisation / 100);
    // Armour works twice, as a percentage and as a flat deduction: base 30 against armour 20 gives
    // 24 - 4 = 20. Heavy armour would push this below zero, hence the max.
    double damage = std::max(base * (1 - armour / 100) - armour / 5, 0.0);
    // One blow in twenty draws a factor of 1, 2 or 3. The middle value takes half of those draws,
    // so a quarter of them change nothing.
    if (rt::Random::real() < 0.05) damage *= std::floor(1.5 + 2 * rt::Random::real());
    // Spreads the result between 80 and 120 percent, so 20 becomes 16 to 24, and a fully absorbed
    // blow stays at 0.
    return round(damage * 0.8 + rt::Random::real() * damage * 0.4);
}

} // namespace q2
