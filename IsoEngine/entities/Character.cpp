/*
 * Works out what a person can do at the moment from a small stored state: base attributes,
 * experience, body weight, hit points, injuries and equipment. Results are computed on each call,
 * so a change of weight or HP shows in the next read. The chain runs one way: weight gives
 * physical(), that gives maxHP(), that caps HP(), and HP() then lowers agility(), accuracy() and
 * intelligence(), on which skills, speed and combat values are built. physical() must therefore
 * not read HP(), or the calls would recurse without end. Unset numbers are NaN, and many
 * comparisons rely on NaN making them false. skillsList ties names to getters and experience
 * fields for lookups by name and for the experience total.
 */
#include "IsoEngine/entities/Character.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/Texts.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {


// Rounds halves upward, so 2.5 gives 3 and -2.5 gives -2, where std::round would give -3. NaN
// passes through unchanged.
double rounded(double x) { return std::floor(x + 0.5); }

// Row 0 means nothing is worn, so it is turned into null before the table is asked. Callers test
// the result for null.
const ArmorType* armorRow(int row) { return row > 0 ? Item::Armor[row] : nullptr; }

// Turns an unset number into 0, so one missing value does not make a whole sum NaN.
double orZero(double v) { return std::isnan(v) ? 0 : v; }

} // namespace

// --- class-level tables ---------------------------------------------------------------------

const std::array<SkillEntry, 26> Character::skillsList{{
    {932, "doctorSkill", "doctorExperience", &Character::doctorSkill, &Character::doctorExperience},
    {933, "veterinarySkill", "veterinaryExperience", &Character::veterinarySkill, &Character::veterinaryExperience},
    {934, "mechanicSkill", "mechanicExperience", &Character::mechanicSkill, &Character::mechanicExperience},
    {967, "rangedWeaponsSkill", "rangedWeaponsExperience", &Character::rangedWeaponsSkill,
     &Character::rangedWeaponsExperience},
    {968, "meleeSkill", "closeBattleExperience", &Character::meleeSkill, &Character::closeBattleExperience},
    {969, "unarmedSkill", "unarmedExperience", &Character::unarmedSkill, &Character::unarmedExperience},
    {970, "throwSkill", "throwExperience", &Character::throwSkill, &Character::throwExperience},
    {971, "crossbowSkill", "crossbowExperience", &Character::crossbowSkill, &Character::crossbowExperience},
    {972, "pistolSkill", "pistolExperience", &Character::pistolSkill, &Character::pistolExperience},
    {973, "rifleSkill", "rifleExperience", &Character::rifleSkill, &Character::rifleExperience},
    {974, "machinegunSkill", "machinegunExperience", &Character::machinegunSkill, &Character::machinegunExperience},
    {975, "smgSkill", "smgExperience", &Character::smgSkill, &Character::smgExperience},
    {986, "shotgunSkill", "shotgunExperience", &Character::shotgunSkill, &Character::shotgunExperience},
    {976, "rocketLauncherSkill", "rocketLauncherExperience", &Character::rocketLauncherSkill,
     &Character::rocketLauncherExperience},
    {977, "flamethrowerSkill", "flamethrowerExperience", &Character::flamethrowerSkill,
     &Character::flamethrowerExperience},
    {978, "knivesSkill", "knivesExperience", &Character::knivesSkill, &Character::knivesExperience},
    {979, "clubsSkill", "clubsExperience", &Character::clubsSkill, &Character::clubsExperience},
    {980, "choppingSkill", "choppingExperience", &Character::choppingSkill, &Character::choppingExperience},
    {981, "swordsSkill", "swordsExperience", &Character::swordsSkill, &Character::swordsExperience},
    {983, "closeBattleDodge", "dodgeExperience", &Character::closeBattleDodge, &Character::dodgeExperience},
    {982, "painThreshold", "painExperience", &Character::painThreshold, &Character::painExperience},
    {197, "firstAidSkill", "firstAidExperience", &Character::firstAidSkill, &Character::firstAidExperience},
    {935, "huntingSkill", "huntingExperience", &Character::huntingSkill, &Character::huntingExperience},
    {936, "collectingSkill", "collectingExperience", &Character::collectingSkill, &Character::collectingExperience},
    {938, "smugglingSkill", "smugglingExperience", &Character::smugglingSkill, &Character::smugglingExperience},
    {937, "sight", "travelExperience", &Character::sight, &Character::travelExperience},
}};

const std::array<std::string_view, 12> Character::battleModeVariables{
    "squareX", "squareY", "x",        "y",      "currFrame", "animationPhase", "direction", "applyPhaseAndFrame",
    "band",    "AP",      "bleeding", "burning"};

// --- construction -----------------------------------------------------------------------------

Character::Character() : Character(CharacterSettings{}) {}

Character::Character(const CharacterSettings& settings) { generate(settings); }

Character::~Character() = default;

// Cuts the links in both directions of ownership: shared objects are released, plain pointers are
// merely forgotten. Cargo counts are not adjusted for the equipment dropped here.
void Character::remove() {
    weapons = {0, 0};
    attachments = {};
    grenadeAmounts = {0, 0};
    loadedAmmo = {};
    selectedAmmo = {0, 0};
    equipment.clear();
    currModes = {0, 0};
    group = std::monostate{};
    applyPhaseAndFrame.reset();
    ownContainer.reset();
    Shadow.reset();
    caravan = nullptr;
    // The unit is not told. removeFromPassengers() works only while this pointer is set, so a seat
    // has to be given up before this point.
    passengerIn = nullptr;
    throwGrenadeAt.reset();
    AICue.clear();
    savedPortrait.reset();
    bodyFlame.reset();
    // The sound is stopped before the handle is replaced, because the new handle no longer refers
    // to the playing channel.
    flameSoundChannel.stop();
    flameSoundChannel = rt::SoundChannel();
}

void Character::removeFromPassengers() {
    if (passengerIn) passengerIn->removePassenger(this);
}

// With base attributes summing to 20 and no experience, the pay is 400 / 10 * 20 = 800 times
// salaryCoefficient. A discount of 200 multiplies that by 0.8, giving 640. From 600 upward the
// factor stays at 0.4, and a negative discount raises the pay.
void Character::recalculateSalary(double discount) {
    const double sum = basePhysical + baseAgility + baseAccuracy + baseIntelligence;
    minSalary = rounded((sum * sum + 8 * std::sqrt(totalExperience())) / 10) * 20 * salaryCoefficient;
    if (!std::isnan(discount)) minSalary *= std::max(1 - discount / 1000, 0.4);
    // Salary is only ever raised here, so a higher agreed pay survives a drop of the minimum. An
    // unset salary stays NaN, because the comparison is then false.
    if (salary < minSalary) salary = minSalary;
}

// --- attributes ---------------------------------------------------------------------------------

namespace {

// The weight ratio; NaN while weight or ideal weight is unset, which penalises nothing.
double weightRatio(const Character& c) { return c.weight() / c.idealWeight; }

} // namespace

// Being underweight costs up to 4 points: 55 kg against an ideal of 80 is a ratio of 0.6875, which
// costs 2. The base value stands first in std::max so that an unset base stays NaN instead of
// becoming 1; the other attributes use the same order.
double Character::physical() const {
    const double q = weightRatio(*this);
    const double u = q < 0.5 ? 4 : q < 0.6 ? 3 : q < 0.7 ? 2 : q < 0.8 ? 1 : 0;
    return std::max(basePhysical - u, 1.0);
}

// Wounds and overweight are subtracted separately. The two HP tests add up, so below 15 % of
// maxHP() the loss is 2, and between 15 % and 25 % it is 1.
double Character::agility() const {
    const double hp = HP();
    const double max = maxHP();
    double w = 0;
    if (hp < 0.25 * max) w += 1;
    if (hp < 0.15 * max) w += 1;
    const double q = weightRatio(*this);
    double o = 0;
    // Thresholds must stay in falling order, because the first one exceeded decides. A ratio of
    // 2.3 first exceeds 2.2 at index 5 and costs 9 - 5 = 4 points; 1.4 exceeds only the last and
    // costs 1.
    const double steps[] = {3.6, 3.4, 3.1, 2.8, 2.5, 2.2, 1.9, 1.6, 1.3};
    for (int i = 0; i < 9; ++i)
        if (q > steps[i]) {
            o = 9 - i;
            break;
        }
    return std::max(baseAgility - w - o, 1.0);
}

// Unlike physical() and agility(), which stop at 1, this and intelligence() can fall to 0, so
// formulas using them must cope with zero.
double Character::accuracy() const {
    const double hp = HP();
    const double max = maxHP();
    double w = 0;
    if (hp < 0.2 * max) w += 1;
    if (hp < 0.1 * max) w += 1;
    const double e = eyeDamage ? 2 : 0;
    return std::max(baseAccuracy - w - e, 0.0);
}

double Character::intelligence() const {
    const double f = HP() / maxHP();
    const double w = f < 0.1 ? 2 : f < 0.2 ? 1 : 0;
    return std::max(baseIntelligence - w, 0.0);
}

// The four reason lists repeat the mildest thresholds of their attribute getters (0.8 and 1.3 for
// weight, 0.25 and 0.2 for HP). A threshold changed in a getter has to be changed here too, or a
// loss would be shown without its reason.
std::vector<int> Character::physicalLossReasons() const {
    if (weightRatio(*this) < 0.8) return {1554};
    return {};
}

std::vector<int> Character::agilityLossReasons() const {
    std::vector<int> reasons;
    if (HP() < 0.25 * maxHP()) reasons.push_back(1552);
    if (weightRatio(*this) > 1.3) reasons.push_back(1553);
    return reasons;
}

std::vector<int> Character::accuracyLossReasons() const {
    if (HP() < 0.2 * maxHP()) return {1552};
    return {};
}

std::vector<int> Character::intelligenceLossReasons() const {
    if (HP() / maxHP() < 0.2) return {1552};
    return {};
}

// --- health ---------------------------------------------------------------------------------------

double Character::maxHP() const { return std::max(20 * physical(), 1.0); }

// The cap is applied on reading and _HP keeps its value. If maxHP() falls through weight loss, the
// visible HP falls with it and comes back once the weight recovers.
double Character::HP() const {
    if (std::isnan(_HP)) return NaN;
    const double max = maxHP();
    return _HP > max ? max : _HP;
}

void Character::setHP(double value) { _HP = value; }

// With a maximum of 100, 99.6 gives 0, 81 gives 1, 80 gives 2, 40 gives 3 and 10 gives 4. Unset HP
// fails every comparison and ends at 4.
int Character::wounded() const {
    const double hp = HP();
    const double max = maxHP();
    if (max - hp < 0.5) return 0;
    if (hp > 0.8 * max) return 1;
    if (hp > 0.4 * max) return 2;
    if (hp > 0.1 * max) return 3;
    return 4;
}

// --- action points ----------------------------------------------------------------------------

double Character::maxAP() const {
    // Agility 6 with 10000 general battle experience gives 5 + rounded(9 + 2.5) = 17 before the
    // adjustments. The tests below add up: morale 95 brings 2 extra points, and a load above 1.2
    // times capacity costs 2.
    double ap = 5 + rounded(agility() * 1.5 + std::sqrt(generalBattleExperience) / 40);
    const double bm = battleMorale();
    if (bm < 20) ap -= 1;
    if (bm < 10) ap -= 1;
    if (bm > 80) ap += 1;
    if (bm > 90) ap += 1;
    if (bm > 99) ap += 1;
    const double load = equipmentWeight() / capacity();
    if (load > 1) ap -= 1;
    if (load > 1.2) ap -= 1;
    if (load <= 0.5) ap += 1;
    return std::max(ap, 2.0);
}

double Character::walkAP() const { return legDamage ? 2 : 1; }

double Character::pickUpAP() const { return armDamage ? basicPickUpAP * 2 : basicPickUpAP; }

double Character::healAP() const { return armDamage ? basicHealAP * 2 : basicHealAP; }

// Spending points is what trains general battle experience: intelligence 7 earns one per point
// spent, intelligence 0 earns half. AP has no lower limit here, so the caller checks that enough
// points are left.
void Character::reduceAP(double points) {
    AP -= points;
    generalBattleExperience += points * (0.5 + learningCapacity() * 0.5);
}

// --- needs and body ---------------------------------------------------------------------------

double Character::BMR() const { return (66 + 13.7 * weight() + 5 * Height - 6.8 * age) * 1.2; }

// Same formula as BMR() but at the ideal weight, so the two differ by 13.7 * 1.2 = 16.44 for each
// kilogram off the ideal. The constants have to match in both for that comparison to hold.
double Character::GDA() const { return (66 + 13.7 * idealWeight + 5 * Height - 6.8 * age) * 1.2; }

double Character::waterConsumption() const { return weight() * 0.035; }

double Character::weight() const {
    const double least = idealWeight / 3;
    // An unset _weight also reads as a third of the ideal, since a comparison with NaN is false.
    // An unset idealWeight makes the result NaN.
    return _weight > least ? _weight : least;
}

void Character::setWeight(double value) { _weight = value; }

// The HP tests run from worst to best and the first match decides. Physical 6 without travel
// experience carries 48; at 18 % of maxHP() the factor 0.4 leaves 19.2.
double Character::capacity() const {
    const double hp = HP();
    const double max = maxHP();
    const double f = hp < 0.05 * max   ? 0.05
                     : hp < 0.1 * max  ? 0.1
                     : hp < 0.15 * max ? 0.2
                     : hp < 0.2 * max  ? 0.4
                     : hp < 0.25 * max ? 0.8
                                       : 1;
    return (physical() * 8 + std::pow(travelExperience, 0.3)) * f;
}

// Empty entries in the equipment list are skipped. Each stack counts its full amount.
double Character::equipmentWeight() const {
    double sum = 0;
    for (const auto& stack : equipment)
        if (stack) sum += stack->weightPerUnit() * stack->amount();
    return sum;
}

// Negative when the person is overloaded.
double Character::availableCapacity() const { return capacity() - equipmentWeight(); }

double Character::speed() const {
    double v = 3 + agility() / 2;
    switch (wounded()) {
    case 2: v *= 0.9; break;
    case 3: v *= 0.8; break;
    // The worst state scales with the remaining HP: at 10 % the factor is 0.3 and at 5 % it is
    // 0.15, so speed keeps falling until the minimum below takes over.
    case 4: v *= HP() / maxHP() * 3; break;
    default: break;
    }
    // The minimum is applied before leg damage, so an injured leg can still bring the speed down
    // to 1 / 1.5, about 0.67.
    v = std::max(v, 1.0);
    if (legDamage) v /= 1.5;
    return v;
}

double Character::meatAmount() const { return weight() * 0.3; }

// --- morale -----------------------------------------------------------------------------------

double Character::morale() const { return std::isnan(_morale) || _morale == 0 ? 1 : _morale; }

// NaN fails both comparisons and is stored as it is; morale() then reads it as 1.
void Character::setMorale(double value) { _morale = value < 1 ? 1 : value > 100 ? 100 : value; }

// For someone who never panics the value reads as at least 9, while the stored morale may sink
// further. That 9 still lies under both low-morale limits in maxAP(), so the action points are
// lost all the same.
double Character::battleMorale() const {
    if (neverPanic && _battleMorale < panicMorale + 1) return panicMorale + 1;
    return _battleMorale;
}

void Character::setBattleMorale(double value) { _battleMorale = value; }

// --- combat -----------------------------------------------------------------------------------

namespace {

// Experience of a weapon's own skill; a weapon without one trains nothing and counts 0.
double weaponExperience(const Character& c, const WeaponData& weapon) {
    return orZero(c.experience(WeaponsData::detectWeaponSkill(weapon)));
}

} // namespace

double Character::unarmedDamage() const {
    return (physical() * 1.5 + accuracy() * 0.4 + std::sqrt(closeBattleExperience) / 20 +
            std::sqrt(unarmedExperience) / 5) *
           0.5;
}

double Character::meleeDamage(const WeaponData& weapon) const {
    return physical() * 1.8 + accuracy() * 0.7 + std::sqrt(closeBattleExperience) / 20 +
           std::sqrt(weaponExperience(*this, weapon)) / 10;
}

double Character::closeBattleDodge() const {
    return agility() * 2 + std::sqrt(closeBattleExperience) / 10 + std::sqrt(dodgeExperience) / 5;
}

double Character::unarmedHitChance() const {
    return agility() * 7 + accuracy() * 9 + std::sqrt(unarmedExperience) / 3 + std::sqrt(closeBattleExperience) / 6;
}

double Character::meleeHitChance(const WeaponData& weapon) const {
    return agility() * 7 + accuracy() * 9 + std::sqrt(weaponExperience(*this, weapon)) / 3 +
           std::sqrt(closeBattleExperience) / 6;
}

// Head armour is part of the total, so adding headArmor() to this result would count it twice.
double Character::armor() const {
    const ArmorType* jacket = armorRow(Jacket);
    return (jacket ? orZero(jacket->armor) : 0) + headArmor();
}

double Character::headArmor() const {
    const ArmorType* head = armorRow(Headgear);
    return head ? orZero(head->armor) : 0;
}

double Character::explosionResistance() const {
    const ArmorType* jacket = armorRow(Jacket);
    const ArmorType* head = armorRow(Headgear);
    return (jacket ? orZero(jacket->explosionResistance) : 0) + (head ? orZero(head->explosionResistance) : 0);
}

double Character::fireResistance() const {
    const ArmorType* jacket = armorRow(Jacket);
    const ArmorType* head = armorRow(Headgear);
    return (jacket ? orZero(jacket->fireResistance) : 0) + (head ? orZero(head->fireResistance) : 0);
}

double Character::throwingAccuracy() const { return std::max(accuracy() * 4, 1.0) + std::sqrt(throwExperience) / 2; }

// Starts at 1 and shrinks slowly as pain experience grows: experience 1024 with physical 10 gives
// 1 / 1024^0.1 = 0.5. The inner maximum keeps the result from exceeding 1.
double Character::painThreshold() const { return 1 / std::pow(std::max(painExperience * physical() / 10, 1.0), 0.1); }

// --- skills -----------------------------------------------------------------------------------

double Character::learningCapacity() const { return intelligence() / 7; }

double Character::rangedWeaponsSkill() const {
    return rounded(std::max(accuracy() * 8, 1.0) + std::sqrt(rangedWeaponsExperience) / 3);
}

namespace {

// Blends the general ranged skill with the root of the weapon's own experience; the two weights
// sum to 1 in each caller. For a pistol, a general skill of 64 and 900 own experience give 44.8 +
// 9 = 53.8, rounded to 54. The general part has already been rounded once.
double rangedSkill(const Character& c, double own, double a, double b) {
    return rounded(c.rangedWeaponsSkill() * a + std::sqrt(own) * b);
}

// The general melee skill passes closeBattleExperience as its own, while the weapon kinds pass
// only theirs, so close-battle experience does not raise knives, clubs, chopping or swords here.
double meleeWith(const Character& c, double own) { return c.physical() * 1.8 + c.accuracy() * 0.7 + std::sqrt(own); }

} // namespace

double Character::pistolSkill() const { return rangedSkill(*this, pistolExperience, 0.7, 0.3); }
double Character::rifleSkill() const { return rangedSkill(*this, rifleExperience, 0.6, 0.4); }
double Character::shotgunSkill() const { return rangedSkill(*this, shotgunExperience, 0.6, 0.4); }
double Character::crossbowSkill() const { return rangedSkill(*this, crossbowExperience, 0.5, 0.5); }
double Character::rocketLauncherSkill() const { return rangedSkill(*this, rocketLauncherExperience, 0.5, 0.5); }
double Character::machinegunSkill() const { return rangedSkill(*this, machinegunExperience, 0.5, 0.5); }
double Character::smgSkill() const { return rangedSkill(*this, smgExperience, 0.5, 0.5); }
double Character::flamethrowerSkill() const { return rangedSkill(*this, flamethrowerExperience, 0.2, 0.8); }

double Character::throwSkill() const { return rounded(physical() * 7 + std::sqrt(throwExperience)); }

double Character::unarmedSkill() const { return physical() * 1.5 + accuracy() * 0.4 + std::sqrt(unarmedExperience); }

double Character::meleeSkill() const { return meleeWith(*this, closeBattleExperience); }
double Character::knivesSkill() const { return meleeWith(*this, knivesExperience); }
double Character::clubsSkill() const { return meleeWith(*this, clubsExperience); }
double Character::choppingSkill() const { return meleeWith(*this, choppingExperience); }
double Character::swordsSkill() const { return meleeWith(*this, swordsExperience); }

// Low HP counts twice, through intelligence() and through p. Intelligence 7 without experience
// gives 70 when healthy, (6 * 10) - 10 = 50 at 15 % HP and (5 * 10) - 30 = 20 at 5 %.
// firstAidSkill() inherits 80 % of that loss.
double Character::doctorSkill() const {
    const double f = HP() / maxHP();
    const double p = f < 0.1 ? 30 : f <= 0.2 ? 10 : 0;
    return std::max(intelligence() * 10 + std::sqrt(doctorExperience) - p, 0.0);
}

double Character::firstAidSkill() const { return doctorSkill() * 0.8 + std::sqrt(firstAidExperience); }

double Character::veterinarySkill() const { return intelligence() * 6 + 2 * std::sqrt(veterinaryExperience); }

double Character::mechanicSkill() const {
    return intelligence() * 3 + agility() * 2 + 3 * std::sqrt(mechanicExperience);
}

double Character::huntingSkill() const {
    return agility() * 3 + accuracy() * 4 + intelligence() + std::sqrt(huntingExperience);
}

double Character::collectingSkill() const { return 20 + agility() * 5 + std::sqrt(collectingExperience); }

double Character::smugglingSkill() const {
    return agility() * 4 + accuracy() * 2 + intelligence() * 3 + std::sqrt(smugglingExperience);
}

// Experience sits under two square roots, so it adds little: accuracy 10 alone gives sqrt(100) * 8
// = 80, and 10000 travel experience raises that to about 113.
double Character::sight() const { return std::sqrt(accuracy() * 10 + std::sqrt(travelExperience)) * 8; }

// Strength makes a person easier to notice, agility and travel harder. Physical 6 and agility 6
// give 30, which 1024 travel experience halves to 15. Both maxima keep the quotient positive.
double Character::noticeability() const {
    return std::max(physical() * 10 - agility() * 5, 1.0) / std::max(std::pow(travelExperience, 0.1), 1.0);
}

// Each experience field appears in one row of skillsList. A second row pointing to the same field
// would count it twice here and raise both pay and price.
double Character::totalExperience() const {
    double sum = 0;
    for (const SkillEntry& row : skillsList) sum += this->*row.experienceOf;
    return sum;
}

// The exact getter name is tried first, then the name with "Skill" added, so "pistol" finds
// "pistolSkill". Skills with other getter names, such as "closeBattleDodge" and "sight", are found
// only by their full name. Matching is case-sensitive, and the returned row belongs to the static
// table.
const SkillEntry* Character::skillEntry(std::string_view skillName) {
    for (const SkillEntry& row : skillsList)
        if (row.skill == skillName) return &row;
    const std::string getter = std::string(skillName) + "Skill";
    for (const SkillEntry& row : skillsList)
        if (row.skill == getter) return &row;
    return nullptr;
}

double Character::getSkill(std::string_view skillName) const {
    const SkillEntry* row = skillEntry(skillName);
    return row ? (this->*row->skillOf)() : NaN;
}

// Returns a pointer into this person, valid only as long as the person exists.
// generalBattleExperience has no row in skillsList and cannot be reached by name.
double* Character::experienceField(std::string_view experienceName) {
    for (const SkillEntry& row : skillsList)
        if (row.experience == experienceName) return &(this->*row.experienceOf);
    const std::string field = std::string(experienceName) + "Experience";
    for (const SkillEntry& row : skillsList)
        if (row.experience == field) return &(this->*row.experienceOf);
    return nullptr;
}

double Character::experience(std::string_view experienceName) const {
    // The lookup is not const because it hands out a writable pointer; here the field is only
    // read, so dropping const changes nothing in the person.
    const double* field = const_cast<Character*>(this)->experienceField(experienceName);
    return field ? *field : NaN;
}

bool Character::setExperience(std::string_view experienceName, double value) {
    double* field = experienceField(experienceName);
    if (!field) return false;
    *field = value;
    return true;
}

// No limit is applied to the new total. The skill formulas take square roots of these fields, so a
// caller passing a negative amount must keep the total at 0 or above, or the skills become NaN.
bool Character::addExperience(std::string_view experienceName, double amount) {
    double* field = experienceField(experienceName);
    if (!field) return false;
    *field += amount;
    return true;
}

// --- value and display --------------------------------------------------------------------------

double Character::price() const {
    // Shares its core with recalculateSalary(), with 150 in place of 20: base attributes summing
    // to 20 and no experience give 40 * 150 = 6000. Base values are used, so wounds do not lower
    // this part.
    const double sum = basePhysical + baseAgility + baseAccuracy + baseIntelligence;
    double b = rounded((sum * sum + 8 * std::sqrt(totalExperience())) / 10) * 150;
    if (gender == 2) {
        if (age < 25) b *= 2;
        else if (age < 30) b *= 1.5;
        else if (age < 35) b *= 1.2;
        else if (age > 40) b *= 0.7;
    } else if (age > 40) {
        b *= 0.8;
    }
    // Each missing hit point takes off the cost of healing it, but the price never drops below a
    // tenth of the undamaged value.
    const double p = b - (maxHP() - HP()) * GameData::healPersonPrice;
    return rounded(std::max(p, b * 0.1));
}

std::vector<InfoPair> Character::getInfoPairs(bool) const {
    auto caption = [](int id) { return rt::toUpper(Texts::fetch(id)); };
    // Shows the difference only when there is one: base 7 and effective 5 read "5 (-2)". The minus
    // sign comes from the number itself.
    auto withLoss = [](double effective, double base) {
        std::string text = rt::numberToString(effective);
        if (effective != base) text += " (" + rt::numberToString(effective - base) + ")";
        return text;
    };
    return {
        {caption(50),
         MathFunctions::NumberFormat(rounded(HP()), 0) + "/" + MathFunctions::NumberFormat(rounded(maxHP()), 0),
         "health"},
        {caption(944), withLoss(physical(), basePhysical), "physical"},
        {caption(945), withLoss(agility(), baseAgility), "agility"},
        {caption(946), rt::numberToString(accuracy()), "accuracy"},
        {caption(947), rt::numberToString(intelligence()), "intelligence"},
        {caption(1271), MathFunctions::NumberFormat(capacity(), 1, true), "carringCapacity"},
        {caption(916), MathFunctions::NumberFormat(speed(), 1, true), "speed"},
        {caption(984), MathFunctions::NumberFormat(totalExperience(), 0), "totalExperience"},
        {caption(966), MathFunctions::NumberFormat(learningCapacity() * 100, 0), "learningCapacity"},
    };
}

} // namespace q2
