#include "IsoEngine/entities/Character.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/AnimationData.h"
#include "Data/NamePhonetics.h"
#include "Data/Texts.h"
#include "Interface/ColorFunctions.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double rounded(double x) { return std::floor(x + 0.5); }

// One seeded draw each; never two in one expression, the order of draws is the person.
double R() { return rt::SeededRandom::real(); }

double I(long long min, long long max) { return double(rt::SeededRandom::integer(min, max)); }

bool contains(std::initializer_list<double> list, double value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

ColorRecord fromHSV(double h, double s, double v, double bc) {
    // The conversion knows no negative hue.
    return ColorRecord(ColorFunctions::hsv2rgb(std::max(h, 0.0), s, v), bc);
}

HSVColor hsvOf(const ColorRecord& c) { return ColorFunctions::rgb2hsv(c.r, c.g, c.b); }

const ArmorType* armorRow(int row) { return row > 0 ? Item::Armor[row] : nullptr; }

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

// --- saved fields -----------------------------------------------------------------------------

namespace {

using Value = rt::Value;

template <double Character::*M>
Value getNumber(const Character& c) {
    const double v = c.*M;
    return std::isnan(v) ? Value() : Value(v);
}

template <double Character::*M>
bool setNumber(Character& c, const Value& v) {
    if (!v.isNumber()) return false;
    c.*M = v.asNumber();
    return true;
}

// Unset fields that a construction would fill with a drawn value are written as null, so
// that loading brings back "unset" instead of keeping what the rebuild drew.
template <double Character::*M>
Value getNullable(const Character& c) {
    const double v = c.*M;
    return std::isnan(v) ? Value(nullptr) : Value(v);
}

template <double Character::*M>
bool setNullable(Character& c, const Value& v) {
    if (v.isNull()) {
        c.*M = NaN;
        return true;
    }
    return setNumber<M>(c, v);
}

bool readWhole(const Value& v, int& out) {
    if (!v.isNumber()) return false;
    const double d = v.asNumber();
    if (!std::isfinite(d) || std::fabs(d) > 2147483647.0) return false;
    out = int(d);
    return true;
}

template <int Character::*M>
Value getInt(const Character& c) {
    return Value(c.*M);
}

template <int Character::*M>
bool setInt(Character& c, const Value& v) {
    return readWhole(v, c.*M);
}

template <bool Character::*M>
Value getBool(const Character& c) {
    return Value(c.*M);
}

template <bool Character::*M>
bool setBool(Character& c, const Value& v) {
    if (v.isBool()) c.*M = v.asBool();
    else if (v.isNumber()) c.*M = v.asNumber() != 0;
    else return false;
    return true;
}

template <ColorRecord Character::*M>
Value getColor(const Character& c) {
    const ColorRecord& color = c.*M;
    Value out = Value::object();
    out.set("r", color.r);
    out.set("g", color.g);
    out.set("b", color.b);
    out.set("bc", color.bc);
    return out;
}

template <ColorRecord Character::*M>
bool setColor(Character& c, const Value& v) {
    if (!v.isObject()) return false;
    for (const char* key : {"r", "g", "b"})
        if (!v.get(key).isNumber()) return false;
    const Value bc = v.get("bc");
    if (!bc.isNullish() && !bc.isNumber()) return false;
    c.*M = ColorRecord(v.getNumber("r"), v.getNumber("g"), v.getNumber("b"), bc.isNumber() ? bc.asNumber() : 1);
    return true;
}

// Two whole numbers, one per weapon slot. A zero in a "none" slot is saved as null.
template <std::array<int, 2> Character::*M, bool zeroIsNull = false>
Value getPair(const Character& c) {
    Value out = Value::array();
    for (int n : c.*M) out.push(zeroIsNull && n == 0 ? Value(nullptr) : Value(n));
    return out;
}

template <std::array<int, 2> Character::*M, bool zeroIsNull = false>
bool setPair(Character& c, const Value& v) {
    if (!v.isArray() || v.size() != 2) return false;
    std::array<int, 2> pair{};
    for (std::size_t i = 0; i < 2; ++i) {
        const Value e = v.at(i);
        if (zeroIsNull && e.isNullish()) pair[i] = 0;
        else if (!readWhole(e, pair[i])) return false;
    }
    c.*M = pair;
    return true;
}

Value getAttachments(const Character& c) {
    Value out = Value::array();
    for (const auto& slot : c.attachments) {
        Value list = Value::array();
        for (int row : slot) list.push(row == 0 ? Value(nullptr) : Value(row));
        out.push(list);
    }
    return out;
}

bool setAttachments(Character& c, const Value& v) {
    if (!v.isArray() || v.size() != 2) return false;
    std::array<std::vector<int>, 2> slots;
    for (std::size_t s = 0; s < 2; ++s) {
        const Value list = v.at(s);
        if (!list.isArray()) return false;
        for (const Value& e : list.elements()) {
            int row = 0;
            if (!e.isNullish() && !readWhole(e, row)) return false;
            slots[s].push_back(row);
        }
    }
    c.attachments = std::move(slots);
    return true;
}

Value getName(const Character& c) { return Value(c.name); }

bool setName(Character& c, const Value& v) {
    if (!v.isString()) return false;
    c.name = v.asString();
    return true;
}

#define Q2_NUM(f)                                                                                                      \
    CharacterSavedField { #f, &getNumber < &Character::f>, &setNumber < &Character::f> }
#define Q2_NULLABLE(f)                                                                                                 \
    CharacterSavedField { #f, &getNullable < &Character::f>, &setNullable < &Character::f> }
#define Q2_INT(f)                                                                                                      \
    CharacterSavedField { #f, &getInt < &Character::f>, &setInt < &Character::f> }
#define Q2_BOOL(f)                                                                                                     \
    CharacterSavedField { #f, &getBool < &Character::f>, &setBool < &Character::f> }
#define Q2_COLOR(f)                                                                                                    \
    CharacterSavedField { #f, &getColor < &Character::f>, &setColor < &Character::f> }
#define Q2_PAIR(f, z)                                                                                                  \
    CharacterSavedField { #f, &getPair < &Character::f, z>, &setPair < &Character::f, z> }

} // namespace

const std::array<CharacterSavedField, 106> Character::variablesToSave{{
    Q2_BOOL(neverPanic),
    Q2_BOOL(dontRemoveFromTown),
    Q2_NUM(specialPortrait),
    Q2_PAIR(weapons, false),
    CharacterSavedField{"attachments", &getAttachments, &setAttachments},
    Q2_PAIR(grenadeAmounts, false),
    Q2_PAIR(selectedAmmo, true),
    Q2_NUM(hunger),
    Q2_NUM(thirst),
    Q2_PAIR(currModes, false),
    Q2_INT(category),
    Q2_NUM(salary),
    Q2_NUM(minSalary),
    Q2_NUM(cycleCounter),
    Q2_BOOL(dead),
    Q2_NUM(payDay),
    Q2_BOOL(autoPay),
    Q2_COLOR(skinColor),
    Q2_COLOR(hairColor),
    Q2_COLOR(shirtColor),
    Q2_COLOR(pantsColor),
    Q2_COLOR(shoesColor),
    Q2_COLOR(lipsColor),
    Q2_COLOR(beardColor),
    Q2_COLOR(eyebrowsColor),
    Q2_COLOR(eyesColor),
    Q2_COLOR(eyeSocketsColor),
    Q2_COLOR(bristleColor),
    CharacterSavedField{"name", &getName, &setName},
    Q2_INT(gender),
    Q2_NUM(basePhysical),
    Q2_NUM(baseAgility),
    Q2_NUM(baseAccuracy),
    Q2_NUM(baseIntelligence),
    Q2_NUM(Height),
    Q2_NUM(_weight),
    Q2_NUM(idealWeight),
    Q2_INT(faction),
    Q2_NUM(_HP),
    Q2_NUM(oldFaction),
    Q2_NUM(rangedWeaponsExperience),
    Q2_NUM(crossbowExperience),
    Q2_NUM(pistolExperience),
    Q2_NUM(rifleExperience),
    Q2_NUM(machinegunExperience),
    Q2_NUM(smgExperience),
    Q2_NUM(shotgunExperience),
    Q2_NUM(rocketLauncherExperience),
    Q2_NUM(flamethrowerExperience),
    Q2_NUM(throwExperience),
    Q2_NUM(unarmedExperience),
    Q2_NUM(dodgeExperience),
    Q2_NUM(closeBattleExperience),
    Q2_NUM(knivesExperience),
    Q2_NUM(clubsExperience),
    Q2_NUM(choppingExperience),
    Q2_NUM(swordsExperience),
    Q2_NUM(painExperience),
    Q2_NUM(generalBattleExperience),
    Q2_INT(sleevesType),
    Q2_BOOL(hasRightBracelet),
    Q2_BOOL(hasLeftBracelet),
    Q2_COLOR(braceletColor),
    Q2_NULLABLE(originalBodyType),
    Q2_INT(LegsType),
    Q2_NUM(originalHead),
    Q2_NUM(originalBeardType),
    Q2_NUM(originalBackHairType),
    Q2_INT(Jacket),
    Q2_INT(Headgear),
    Q2_NUM(_morale),
    Q2_NUM(_battleMorale),
    Q2_BOOL(eyeDamage),
    Q2_BOOL(armDamage),
    Q2_BOOL(legDamage),
    Q2_NULLABLE(race),
    Q2_NUM(age),
    Q2_NUM(portraitShoulders),
    Q2_NUM(portraitHead),
    Q2_NUM(portraitNose),
    Q2_NUM(portraitMouth),
    Q2_NUM(portraitEyes),
    Q2_NUM(portraitHair),
    Q2_NULLABLE(portraitWrinkles),
    Q2_NUM(portraitBeard),
    Q2_NUM(portraitEyebrows),
    Q2_NUM(portraitEars),
    Q2_NUM(portraitEyeSockets),
    Q2_NUM(portraitWhiskers),
    Q2_NUM(portraitMoustache),
    Q2_NUM(portraitShirt),
    Q2_NUM(portraitNecklace),
    Q2_INT(specialPurpose),
    Q2_NUM(doctorExperience),
    Q2_NUM(firstAidExperience),
    Q2_NUM(veterinaryExperience),
    Q2_NUM(mechanicExperience),
    Q2_NUM(huntingExperience),
    Q2_NUM(collectingExperience),
    Q2_NUM(travelExperience),
    Q2_NUM(smugglingExperience),
    Q2_NUM(studyTime),
    Q2_NUM(startedStudying),
    Q2_NUM(enslavedAt),
    Q2_NUM(salaryCoefficient),
    Q2_BOOL(wasInPlayersCaravan),
}};

#undef Q2_NUM
#undef Q2_NULLABLE
#undef Q2_INT
#undef Q2_BOOL
#undef Q2_COLOR
#undef Q2_PAIR

// --- construction -----------------------------------------------------------------------------

Character::Character() : Character(CharacterSettings{}) {}

Character::Character(const CharacterSettings& settings) { generate(settings); }

Character::~Character() = default;

void Character::generate(const CharacterSettings& s) {
    // Drawn wherever the stream stands, before the settings count.
    cycleCounter = I(0, GameData::peopleCycleLength - 1);
    ownContainer = std::make_shared<rt::Container>();

    if (s.savePointer) randomPointer = rt::SeededRandom::position();
    // A position the generator refuses is not remembered: rebuilding from it would give
    // someone else.
    if (s.setPointer && rt::SeededRandom::setPosition(*s.setPointer)) randomPointer = *s.setPointer;
    if (s.disableRandom) rt::SeededRandom::setSuspended(true);

    if (s.caravan) caravan = s.caravan;
    salaryCoefficient = s.salaryCoefficient ? *s.salaryCoefficient : I(1, 5);
    if (s.faction) {
        faction = *s.faction;
        oldFaction = *s.faction;
    }
    if (s.specialPurpose) specialPurpose = *s.specialPurpose;
    specialPortrait = s.specialPortrait && *s.specialPortrait > 0 ? *s.specialPortrait : NaN;
    category = s.category ? *s.category : 2;

    if (s.gender) gender = *s.gender;
    else gender = R() < 0.3 ? 2 : 1;
    age = s.age ? *s.age : I(16, 54);

    const double L = s.levelModifier ? *s.levelModifier : 1;
    const double E = s.experienceModifier ? *s.experienceModifier : age / 30;
    const double Fp = gender == 1 ? 1.2 : 0.8;
    const double Fa = gender == 1 ? 0.8 : 1.2;

    if (s.physical) basePhysical = *s.physical;
    else basePhysical = std::min(rounded((I(4, 7) - std::fabs(age - 20) / 15) * L * Fp), 10.0);
    if (s.agility) baseAgility = *s.agility;
    else baseAgility = std::min(rounded((I(4, 7) - std::fabs(age - 18) / 15) * L * Fa), 10.0);
    if (s.accuracy) baseAccuracy = *s.accuracy;
    else baseAccuracy = std::min(rounded((I(4, 7) - std::fabs(age - 25) / 20) * L), 10.0);
    if (s.intelligence) baseIntelligence = *s.intelligence;
    else baseIntelligence = std::min(rounded((I(4, 7) + std::min((age - 15) / 15, 1.7)) * L), 10.0);

    for (const SkillEntry& row : skillsList) {
        const auto given = s.experience.find(std::string(row.experience));
        this->*row.experienceOf = given != s.experience.end() ? given->second : rounded(100 * R() * E);
    }
    generalBattleExperience = rounded(500 * R() * E);

    if (s.salary) {
        minSalary = *s.salary;
    } else {
        recalculateSalary();
        minSalary = rounded(minSalary * (0.8 + R() * 0.4));
    }

    if (s.height) {
        Height = *s.height;
    } else {
        const double p = physical(); // no weight yet, so no weight penalty
        Height = 150 + p * 3 + p * R() * 4;
    }
    idealWeight = gender == 1 ? Height - 100 - (Height - 150) / 4 : Height - 100 - (Height - 150) / 2;
    setWeight(s.weight ? *s.weight : idealWeight * (0.7 + R() * 0.4));

    salary = minSalary;
    equipment.clear();
    name = s.name ? *s.name : NamePhonetics::randomName(gender);
    _morale = category == 4 ? I(5, 30) : I(30, 70);
    setHP(maxHP());
    bloodDrops.clear();
    weapons = {0, 0};

    generateColors(s);
    choosePortraitParts(s);

    sleevesType = s.sleevesType ? *s.sleevesType : int(I(0, 5));
    if (s.hasRightBracelet) hasRightBracelet = *s.hasRightBracelet;
    else hasRightBracelet = R() > 0.5;
    if (s.hasLeftBracelet) hasLeftBracelet = *s.hasLeftBracelet;
    else hasLeftBracelet = R() > 0.5;
    if (s.braceletColor) {
        braceletColor = *s.braceletColor;
    } else {
        const double h = I(0, 60);
        const double sat = I(50, 100);
        const double v = I(0, 20);
        braceletColor = fromHSV(h, sat, v, 1);
    }
    LegsType = s.legsType ? *s.legsType : (gender == 1 ? 1 : 2);
    updateBattlefieldAppearence();

    rt::SeededRandom::setSuspended(false);
}

void Character::generateColors(const CharacterSettings& s) {
    // Skin.
    if (s.skinColor) {
        skinColor = *s.skinColor;
    } else {
        double t = R();
        race = s.race ? *s.race : R();
        if (race < 0.3 && t < 0.5) t = 0.5;
        if (race > 0.7 && t < 0.3) t = 0.3;
        if (race > 0.7 && t > 0.7) t = 0.7;
        const double h = 25 - std::fabs(race - 0.5) * 20;
        const double sat = 20 + t * 15;
        const double v = 90 - t * 45;
        skinColor = fromHSV(h, sat, v, 0.9 + R() * 0.2);
    }

    // Lips.
    if (s.lipsColor) {
        lipsColor = *s.lipsColor;
    } else {
        HSVColor c = hsvOf(skinColor);
        double bc;
        if (gender == 1) {
            c.h -= I(1, 6);
            c.s += I(1, 7);
            c.v -= I(0, 3);
            bc = 0.85 + R() * 0.2;
        } else {
            c.h -= I(5, 15);
            c.s += I(5, 15);
            c.v -= I(5, 15);
            bc = 0.75 + R() * 0.2;
        }
        c.h = std::max(c.h, 0.0);
        c.s = std::min(c.s, 255.0);
        c.v = std::max(c.v, 0.0);
        lipsColor = fromHSV(c.h, c.s, c.v, bc);
    }

    // Hair: the first branch whose test holds.
    if (s.hairColor) {
        hairColor = *s.hairColor;
    } else if (age > 40 && R() < age / 100 - race / 3) {
        const double v = 60 + R() * 40;
        hairColor = fromHSV(0, 0, v, 1);
    } else if (race < 0.1 || R() < 0.5 - race / 2) {
        const double h = 10 + R() * 10;
        const double sat = 50 + R() * 30;
        const double v = 5 + R() * 20;
        hairColor = fromHSV(h, sat, v, 0.8 + R() * 0.2);
    } else if (race > 0.9 || R() < race / 4) {
        const double h = 30 + R() * 10;
        const double sat = 15 + R() * 7;
        const double v = 80 + R() * 10;
        hairColor = fromHSV(h, sat, v, 1 + R() * 0.2);
    } else if (R() < 0.2 + race / 10) {
        const double h = 5 + R() * 30;
        const double sat = 60 + R() * 20;
        const double v = 40 + R() * 20;
        hairColor = fromHSV(h, sat, v, 1);
    } else if (R() < race / 10 + 0.1) {
        const double h = 40 + R() * 10;
        const double sat = 15 + R() * 10;
        const double v = 55 + R() * 20;
        hairColor = fromHSV(h, sat, v, 1 + R() * 0.1);
    } else {
        const double v = 20 + R() * 80;
        hairColor = fromHSV(40 - v / 5, 100 - v, v, 0.8 + R() * 0.4);
    }

    // Beard.
    if (s.beardColor) {
        beardColor = *s.beardColor;
    } else if (R() < 0.5) {
        beardColor = hairColor;
    } else if (R() < 0.9) {
        HSVColor c = hsvOf(hairColor);
        c.h += R() * 10 - 5;
        c.s += R() * 10 - 5;
        c.v += R() * 10 - 5;
        c.s = std::clamp(c.s, 0.0, 100.0);
        c.v = std::clamp(c.v, 0.0, 100.0);
        const double bc = hairColor.bc - 0.1 + R() * 0.2;
        while (c.h < 0) c.h += 360;
        beardColor = fromHSV(c.h, c.s, c.v, bc);
    } else {
        const double h = R() * 360;
        const double sat = 70 + R() * 20;
        const double v = 40 + R() * 30;
        beardColor = fromHSV(h, sat, v, 1);
    }

    // Eyebrows.
    if (s.eyebrowsColor) {
        eyebrowsColor = *s.eyebrowsColor;
    } else {
        HSVColor c = hsvOf(hairColor);
        c.s = std::min(c.s + 5 + R() * 10, 100.0);
        c.v = std::max(c.v - (10 + R() * 20), 0.0);
        eyebrowsColor = fromHSV(c.h, c.s, c.v, hairColor.bc * 0.9);
    }

    // Stubble: a man's takes after his hair, more so the older he is.
    if (s.bristleColor) {
        bristleColor = *s.bristleColor;
    } else {
        const HSVColor skin = hsvOf(skinColor);
        if (gender == 1 && R() < 0.8 && age > 18) {
            HSVColor c = hsvOf(hairColor);
            c.s = std::min(c.s + 2 + R() * 20, 100.0);
            c.v = std::max(c.v - (20 + R() * 50), 0.0);
            const double m = std::min(R() * (age / 18 - 1), 1.0);
            c.v = std::min(skin.v, c.v);
            const double h = (c.h * m + skin.h * (1 - m)) / 2;
            const double sat = (c.s * m + skin.s * (1 - m)) / 2;
            const double v = (c.v * m + skin.v * (1 - m)) / 2;
            bristleColor = fromHSV(h, sat, v, hairColor.bc * m + skinColor.bc * (1 - m));
        } else {
            bristleColor = fromHSV(std::min(skin.h + 5, 359.0), skin.s, std::max(skin.v - 5, 0.0), skinColor.bc - 0.1);
        }
    }

    // Dyed hair; eyebrows and stubble keep the natural colour.
    if (!s.hairColor && R() < 0.05) {
        const double h = R() * 360;
        const double sat = 70 + R() * 20;
        const double v = 40 + R() * 30;
        hairColor = fromHSV(h, sat, v, 1);
        if (!s.beardColor && R() < 0.5) beardColor = hairColor;
    }

    // Eyes.
    if (s.eyesColor) {
        eyesColor = *s.eyesColor;
    } else if (R() < race) {
        const double h = 120 + R() * 130;
        const double sat = 5 + R() * 30;
        const double v = 40 + R() * 20;
        eyesColor = fromHSV(h, sat, v, 1 + R() * 0.2);
    } else {
        const double h = R() * 40;
        const double sat = 60 + R() * 20;
        const double v = R() * 20;
        eyesColor = fromHSV(h, sat, v, 0.8 + R() * 0.2);
    }

    // Clothes.
    if (s.pantsColor) {
        pantsColor = *s.pantsColor;
    } else {
        const double h = I(0, 359);
        const double sat = I(0, 30);
        const double v = I(0, 70);
        pantsColor = fromHSV(h, sat, v, 1 + R() * 0.5);
    }
    if (s.shoesColor) {
        shoesColor = *s.shoesColor;
    } else {
        const double h = I(0, 60);
        const double sat = I(30, 70);
        const double v = I(0, 30);
        shoesColor = fromHSV(h, sat, v, 1);
    }
    if (s.shirtColor) {
        shirtColor = *s.shirtColor;
    } else {
        const double h = I(0, 360);
        double sat = I(0, 20);
        const double v = I(10, 100);
        sat = rounded(sat * (150 - v) / 150);
        shirtColor = fromHSV(h, sat, v, 0.8 + R() * 0.2);
    }

    // Eye sockets.
    if (s.eyeSocketsColor) {
        eyeSocketsColor = *s.eyeSocketsColor;
    } else {
        HSVColor c = hsvOf(skinColor);
        double bc = 1;
        if (gender == 1 || R() < 0.5) {
            if (R() <= 0.05) {
                c = HSVColor{0, 100, 0}; // black; no brightness drawn, it would not show
            } else {
                c.h -= I(2, 10);
                c.s += I(-5, 10);
                c.v -= I(0, 3);
                bc = 0.85 + R() * 0.2;
            }
        } else {
            c.h = I(0, 359);
            c.s += I(0, 20);
            c.v -= I(5, 20);
            bc = 0.75 + R() * 0.2;
        }
        c.h = std::max(c.h, 0.0);
        c.s = std::clamp(c.s, 0.0, 255.0);
        c.v = std::max(c.v, 0.0);
        eyeSocketsColor = fromHSV(c.h, c.s, c.v, bc);
    }
}

void Character::choosePortraitParts(const CharacterSettings& s) {
    auto part = [&](const std::optional<double>& given, std::string_view options) {
        return given ? *given : double(MathFunctions::oneOfArray(getPortraitOptions(options)));
    };
    portraitShoulders = part(s.portraitShoulders, "shoulders");
    portraitHair = part(s.portraitHair, "hair");
    portraitHead = part(s.portraitHead, "head");
    portraitMouth = part(s.portraitMouth, "mouth");
    portraitNose = part(s.portraitNose, "nose");
    portraitEyebrows = part(s.portraitEyebrows, "eyebrows");
    portraitEyes = part(s.portraitEyes, "eyes");
    portraitEars = part(s.portraitEars, "ears");
    portraitBeard = part(s.portraitBeard, "beard");
    portraitMoustache = part(s.portraitMoustache, "moustache");
    if (s.portraitWhiskers) portraitWhiskers = *s.portraitWhiskers;
    else portraitWhiskers = R() < 0.9 ? 0 : double(MathFunctions::oneOfArray(getPortraitOptions("whiskers")));
    portraitShirt = part(s.portraitShirt, "shirt");
    if (s.portraitNecklace) portraitNecklace = *s.portraitNecklace;
    else portraitNecklace = R() > 0.4 ? double(MathFunctions::oneOfArray(getPortraitOptions("necklace"))) : 0;

    if (!s.portraitBeard && !s.portraitMoustache) {
        if (R() < 0.5) portraitBeard = 0;
        if (R() < 0.05) portraitMoustache = 0;
        if (gender == 1 && beardColor.r + beardColor.g + beardColor.b < 128 && age > 25 && R() < 0.05)
            portraitMoustache = 6;
        // Wrinkles by age; past the end of the list none are drawn.
        const double from = gender == 1 ? 30 : 35;
        if (age < from) {
            portraitWrinkles = 0;
        } else {
            const std::vector<int> wrinkles = getPortraitOptions("wrinkles");
            const double place = std::floor((age - from) / 5);
            portraitWrinkles = place >= 0 && place < double(wrinkles.size()) ? wrinkles[std::size_t(place)] : NaN;
        }
    }

    if (s.portraitEyeSockets) {
        portraitEyeSockets = *s.portraitEyeSockets;
    } else if (R() < 0.7) {
        portraitEyeSockets = 1;
    } else {
        portraitEyeSockets = 0;
        eyeSocketsColor = skinColor;
    }
}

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
    passengerIn = nullptr;
    throwGrenadeAt.reset();
    AICue.clear();
    savedPortrait.reset();
    bodyFlame.reset();
    flameSoundChannel.stop();
    flameSoundChannel = rt::SoundChannel();
}

void Character::removeFromPassengers() {
    if (passengerIn) passengerIn->removePassenger(this);
}

void Character::recalculateSalary(double discount) {
    const double sum = basePhysical + baseAgility + baseAccuracy + baseIntelligence;
    minSalary = rounded((sum * sum + 8 * std::sqrt(totalExperience())) / 10) * 20 * salaryCoefficient;
    if (!std::isnan(discount)) minSalary *= std::max(1 - discount / 1000, 0.4);
    if (salary < minSalary) salary = minSalary;
}

// --- attributes ---------------------------------------------------------------------------------

namespace {

// The weight ratio; NaN while weight or ideal weight is unset, which penalises nothing.
double weightRatio(const Character& c) { return c.weight() / c.idealWeight; }

} // namespace

double Character::physical() const {
    const double q = weightRatio(*this);
    const double u = q < 0.5 ? 4 : q < 0.6 ? 3 : q < 0.7 ? 2 : q < 0.8 ? 1 : 0;
    return std::max(basePhysical - u, 1.0);
}

double Character::agility() const {
    const double hp = HP();
    const double max = maxHP();
    double w = 0;
    if (hp < 0.25 * max) w += 1;
    if (hp < 0.15 * max) w += 1;
    const double q = weightRatio(*this);
    double o = 0;
    const double steps[] = {3.6, 3.4, 3.1, 2.8, 2.5, 2.2, 1.9, 1.6, 1.3};
    for (int i = 0; i < 9; ++i)
        if (q > steps[i]) {
            o = 9 - i;
            break;
        }
    return std::max(baseAgility - w - o, 1.0);
}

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

double Character::HP() const {
    if (std::isnan(_HP)) return NaN;
    const double max = maxHP();
    return _HP > max ? max : _HP;
}

void Character::setHP(double value) { _HP = value; }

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

void Character::reduceAP(double points) {
    AP -= points;
    generalBattleExperience += points * (0.5 + learningCapacity() * 0.5);
}

// --- needs and body ---------------------------------------------------------------------------

double Character::BMR() const { return (66 + 13.7 * weight() + 5 * Height - 6.8 * age) * 1.2; }

double Character::GDA() const { return (66 + 13.7 * idealWeight + 5 * Height - 6.8 * age) * 1.2; }

double Character::waterConsumption() const { return weight() * 0.035; }

double Character::weight() const {
    const double least = idealWeight / 3;
    return _weight > least ? _weight : least;
}

void Character::setWeight(double value) { _weight = value; }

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

double Character::equipmentWeight() const {
    double sum = 0;
    for (const auto& stack : equipment)
        if (stack) sum += stack->weightPerUnit() * stack->amount();
    return sum;
}

double Character::availableCapacity() const { return capacity() - equipmentWeight(); }

double Character::speed() const {
    double v = 3 + agility() / 2;
    switch (wounded()) {
    case 2: v *= 0.9; break;
    case 3: v *= 0.8; break;
    case 4: v *= HP() / maxHP() * 3; break;
    default: break;
    }
    v = std::max(v, 1.0);
    if (legDamage) v /= 1.5;
    return v;
}

double Character::meatAmount() const { return weight() * 0.3; }

// --- morale -----------------------------------------------------------------------------------

double Character::morale() const { return std::isnan(_morale) || _morale == 0 ? 1 : _morale; }

void Character::setMorale(double value) { _morale = value < 1 ? 1 : value > 100 ? 100 : value; }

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

double Character::painThreshold() const { return 1 / std::pow(std::max(painExperience * physical() / 10, 1.0), 0.1); }

// --- skills -----------------------------------------------------------------------------------

double Character::learningCapacity() const { return intelligence() / 7; }

double Character::rangedWeaponsSkill() const {
    return rounded(std::max(accuracy() * 8, 1.0) + std::sqrt(rangedWeaponsExperience) / 3);
}

namespace {

double rangedSkill(const Character& c, double own, double a, double b) {
    return rounded(c.rangedWeaponsSkill() * a + std::sqrt(own) * b);
}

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

double Character::sight() const { return std::sqrt(accuracy() * 10 + std::sqrt(travelExperience)) * 8; }

double Character::noticeability() const {
    return std::max(physical() * 10 - agility() * 5, 1.0) / std::max(std::pow(travelExperience, 0.1), 1.0);
}

double Character::totalExperience() const {
    double sum = 0;
    for (const SkillEntry& row : skillsList) sum += this->*row.experienceOf;
    return sum;
}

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

double* Character::experienceField(std::string_view experienceName) {
    for (const SkillEntry& row : skillsList)
        if (row.experience == experienceName) return &(this->*row.experienceOf);
    const std::string field = std::string(experienceName) + "Experience";
    for (const SkillEntry& row : skillsList)
        if (row.experience == field) return &(this->*row.experienceOf);
    return nullptr;
}

double Character::experience(std::string_view experienceName) const {
    const double* field = const_cast<Character*>(this)->experienceField(experienceName);
    return field ? *field : NaN;
}

bool Character::setExperience(std::string_view experienceName, double value) {
    double* field = experienceField(experienceName);
    if (!field) return false;
    *field = value;
    return true;
}

bool Character::addExperience(std::string_view experienceName, double amount) {
    double* field = experienceField(experienceName);
    if (!field) return false;
    *field += amount;
    return true;
}

// --- value and display --------------------------------------------------------------------------

double Character::price() const {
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
    const double p = b - (maxHP() - HP()) * GameData::healPersonPrice;
    return rounded(std::max(p, b * 0.1));
}

std::vector<InfoPair> Character::getInfoPairs(bool) const {
    auto caption = [](int id) { return rt::toUpper(Texts::fetch(id)); };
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

// --- looks --------------------------------------------------------------------------------------

std::vector<int> Character::getPortraitOptions(std::string_view part) const {
    // Anyone who is not a man takes the women's lists.
    const bool man = gender == 1;
    const double a = age;
    if (part == "hair") {
        if (!man) return {0, 1, 2, 3, 4, 5, 6, 10, 12, 14, 30, 31};
        if (a < 30) return {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 17, 19, 20, 21, 23, 24, 25, 26, 27, 28};
        if (a < 45)
            return {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 15,
                    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
        return {0, 1, 6, 7, 8, 9, 12, 13, 15, 16, 18, 19, 20, 21, 22, 24, 29};
    }
    if (part == "head") {
        if (!man) return {1, 2, 9};
        if (a < 25) return {1, 2, 3, 6, 9};
        if (a < 40) return {1, 2, 3, 4, 6, 8, 9};
        return {1, 3, 4, 5, 6, 7, 8, 9};
    }
    if (part == "mouth") return man ? std::vector<int>{2, 3, 4, 5, 6, 7, 9, 11} : std::vector<int>{1, 8, 9, 10, 11, 12};
    if (part == "nose")
        return man ? std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16}
                   : std::vector<int>{2, 6, 11, 13, 14, 15, 16};
    if (part == "eyebrows") return man ? std::vector<int>{1, 3, 4, 6, 7, 8, 9, 10, 11} : std::vector<int>{2, 5, 7};
    if (part == "eyes")
        return man ? std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11} : std::vector<int>{1, 3, 10, 11, 12, 13};
    if (part == "ears") return {1, 2, 3, 4, 5, 6, 7};
    if (part == "beard") {
        if (!man || a < 22) return {0};
        if (a < 30) return {0, 1, 2, 4, 7, 8, 9, 10, 11, 12, 13, 15, 16, 19};
        if (a < 40) return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19};
        return {0, 1, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18};
    }
    if (part == "moustache") {
        if (!man || a < 18) return {0};
        if (a < 24) return {0, 3, 8, 15, 17};
        if (a < 30) return {0, 1, 4, 5, 8, 9, 10, 11, 13, 14, 15};
        if (a < 40) return {0, 2, 4, 5, 7, 9, 10, 11, 12, 13, 14};
        return {0, 2, 7, 9, 11, 12, 13, 14, 16};
    }
    if (part == "wrinkles") return man ? std::vector<int>{0, 1, 2, 3, 4, 5} : std::vector<int>{0, 6, 7, 8, 9};
    if (part == "whiskers") {
        if (!man || a < 19) return {0};
        return {0, 1, 2, 3};
    }
    if (part == "shirt") return {0, 1, 2, 3, 4};
    if (part == "necklace") return {0, 1};
    if (part == "shoulders") return {1};
    return {};
}

void Character::updateBattlefieldAppearence() {
    if (portraitShirt == 0) sleevesType = 0;
    if (gender == 2 && LegsType == 1) LegsType = 2;
    if (gender == 1 && LegsType == 2) LegsType = 1;

    if (gender == 1) {
        if (contains({0, 1, 3}, portraitShirt)) originalBodyType = 1;
        // Not from the seeded stream: a rebuilt person may get the other build.
        else if (contains({2, 4}, portraitShirt)) originalBodyType = rt::Random::real() < 0.5 ? 2 : 3;
    } else if (gender == 2) {
        originalBodyType = 5;
    }

    const double hair = portraitHair;
    if (contains({3, 26, 31}, hair)) originalHead = 2;
    else if (contains({4, 5, 8, 9, 12, 13, 25, 30}, hair)) originalHead = 3;
    else if (contains({17, 19}, hair)) originalHead = 4;
    else if (hair == 16) originalHead = 5;
    else originalHead = 1;

    if (contains({2, 4, 5, 10, 12, 13, 25}, hair)) originalBackHairType = 1;
    else if (contains({15, 22}, hair)) originalBackHairType = 2;
    else originalBackHairType = 0;

    const double beard = portraitBeard;
    const double moustache = portraitMoustache;
    if (contains({1, 2, 3, 5, 7, 8}, beard)) originalBeardType = 2;
    else if (contains({6, 14, 15}, beard)) originalBeardType = 3;
    else if (contains({17, 18}, beard)) originalBeardType = 4;
    else if (contains({2, 4, 5, 6, 7}, moustache) || (moustache >= 9 && moustache <= 16)) originalBeardType = 1;
    else originalBeardType = 0;
}

// --- weapons and ammunition -------------------------------------------------------------------

namespace {

bool takesAmmunition(const WeaponType* kind) {
    return kind && (kind->category == 2 || kind->category == 3 || kind->category == 4);
}

const AmmoData* ammoRowOfType(int itemType) { return Item::getDataFromType(itemType).ammo; }

// Rounds of a stack that no magazine holds.
double freeRounds(const Item& stack) { return stack.amount() - stack.inUse; }

bool isAmmoOfCaliber(const Item& stack, int caliber) {
    const AmmoData* row = stack.category() == 3 ? ammoRowOfType(stack.type) : nullptr;
    return row && row->type == caliber;
}

bool isFirstAidKit(const Item& stack) {
    const GoodsType* goods = stack.itemData().goods;
    return goods && goods->firstAidKit;
}

// A list position moved by step, wrapping past either end of n entries.
int wrapped(int position, int step, int n) { return ((position + step) % n + n) % n; }

} // namespace

const WeaponData* Character::weaponRow(int slot) const {
    return validSlot(slot) ? WeaponsData::Weapons[weapons[std::size_t(slot)]] : nullptr;
}

const WeaponType* Character::weaponKind(int slot) const {
    const WeaponData* weapon = weaponRow(slot);
    return weapon ? WeaponsData::WeaponTypes[weapon->type] : nullptr;
}

Item* Character::equipmentStack(int type) const {
    for (const auto& stack : equipment)
        if (stack && stack->type == type) return stack.get();
    return nullptr;
}

const WeaponData* Character::currentWeaponData() const { return weaponRow(currSlot); }

const WeaponType* Character::currentWeaponType() const { return weaponKind(currSlot); }

const WeaponMode* Character::currentWeaponMode() {
    const WeaponType* kind = currentWeaponType();
    if (!kind || !validSlot(currSlot)) return nullptr;
    int& mode = currModes[std::size_t(currSlot)];
    if (mode < 0 || mode >= int(kind->modes.size())) mode = 0;
    return kind->modes.empty() ? nullptr : &kind->modes[std::size_t(mode)];
}

double Character::weaponModeAP(std::optional<int> mode, std::optional<int> slot) const {
    const int s = slot.value_or(currSlot);
    if (!validSlot(s)) return NaN;
    const int m = mode.value_or(currModes[std::size_t(s)]);
    const WeaponType* kind = weaponKind(s);
    if (!kind || m < 0 || m >= int(kind->modes.size())) return NaN;
    const double ap = kind->modes[std::size_t(m)].AP;
    return armDamage ? ap * 2 : ap;
}

double Character::currentWeaponReloadAP() const {
    const WeaponType* kind = currentWeaponType();
    if (!kind || !(kind->reloadAP > 0)) return 0;
    return armDamage ? kind->reloadAP * 2 : kind->reloadAP;
}

bool Character::currentWeaponIsUsable() const {
    const WeaponType* kind = currentWeaponType();
    const WeaponData* weapon = currentWeaponData();
    if (!kind || !weapon) return false;
    double cheapest = std::numeric_limits<double>::infinity();
    for (std::size_t m = 0; m < kind->modes.size(); ++m) cheapest = std::min(cheapest, weaponModeAP(int(m)));
    const double most = maxAP();
    if (most < cheapest) return false;
    if (!takesAmmunition(kind)) return true;

    // A money-firing gun is loaded with the caravan's money: it stays usable while there is
    // money to fire, carried rounds of its caliber or not.
    const bool moneyGun = weapon->ammo == moneyCaliber;
    const auto& magazine = loadedAmmo[std::size_t(currSlot)];
    const bool empty = moneyGun ? !(currentAmmo()->amount() > 0) : !magazine || !(magazine->amount() > 0);
    if (!empty) return true;
    if (currentWeaponReloadAP() > most) return false;
    return std::any_of(equipment.begin(), equipment.end(),
                       [&](const auto& stack) { return stack && isAmmoOfCaliber(*stack, weapon->ammo); });
}

double Character::weaponAmmoCapacity(std::optional<int> slot) const {
    const WeaponData* weapon = weaponRow(slot.value_or(currSlot));
    return weapon ? weapon->ammoCapacity : NaN;
}

int Character::slotAnimationType(int slot) const {
    const WeaponData* weapon = weaponRow(slot);
    if (!weapon) return 0;
    if (weapon->animatedWeapon == 0 && weapon->type == thrownWeaponKind) return 7;
    const int* type = WeaponsData::AnimationTypes[weapon->animatedWeapon];
    return type ? *type : 0;
}

std::shared_ptr<Item> Character::currentAmmo() const {
    const WeaponData* weapon = currentWeaponData();
    if (weapon && weapon->ammo == moneyCaliber)
        return std::make_shared<Item>(moneyAmmoType, caravan ? std::floor(caravan->money) : 0);
    if (validSlot(currSlot) && loadedAmmo[std::size_t(currSlot)]) return loadedAmmo[std::size_t(currSlot)];
    return std::make_shared<Item>(0, 0);
}

const AmmoData* Character::currentAmmoData() const {
    const WeaponData* weapon = currentWeaponData();
    if (weapon && weapon->ammo == moneyCaliber) return WeaponsData::Ammo[moneyAmmoRow];
    const int type = currentAmmo()->type;
    return type != 0 ? ammoRowOfType(type) : nullptr;
}

void Character::updateSelectedAmmo(std::optional<int> slot) {
    const int s = slot.value_or(currSlot);
    if (!validSlot(s)) return;
    int& selected = selectedAmmo[std::size_t(s)];
    const WeaponData* weapon = weaponRow(s);
    if (weapons[std::size_t(s)] == 0 || !weapon || !takesAmmunition(weaponKind(s))) {
        selected = 0;
        return;
    }
    if (weapon->ammo == moneyCaliber) {
        selected = moneyAmmoType;
        return;
    }
    const int caliber = weapon->ammo;
    bool stands = false;
    const AmmoData* chosen = selected != 0 ? ammoRowOfType(selected) : nullptr;
    if (chosen && chosen->type == caliber) {
        // Stacks of the choice that ran dry are dropped on the way.
        for (std::size_t i = 0; i < equipment.size();) {
            const Item& stack = *equipment[i];
            if (stack.type != selected) {
                ++i;
            } else if (stack.amount() <= 0) {
                equipment.erase(equipment.begin() + std::ptrdiff_t(i));
            } else {
                stands = freeRounds(stack) > 0;
                break;
            }
        }
    }
    if (stands) return;
    selected = 0;
    for (const auto& stack : equipment)
        if (isAmmoOfCaliber(*stack, caliber) && freeRounds(*stack) > 0) {
            selected = stack->type;
            break;
        }
}

bool Character::changeSelectedAmmo(int step, std::optional<int> slot) {
    const int s = slot.value_or(currSlot);
    if (!validSlot(s)) return false;
    const int n = int(equipment.size());
    if (n == 0 || step == 0) return true;
    const WeaponData* weapon = weaponRow(s);
    if (!weapon) return true;
    int& selected = selectedAmmo[std::size_t(s)];
    int position = 0;
    for (int i = 0; i < n; ++i)
        if (equipment[std::size_t(i)]->type == selected) {
            position = i;
            break;
        }
    const int reach = std::abs(step);
    for (int k = 1; k * reach <= n; ++k) {
        position = wrapped(position, step, n);
        const Item& stack = *equipment[std::size_t(position)];
        if (isAmmoOfCaliber(stack, weapon->ammo) && freeRounds(stack) > 0) {
            selected = stack.type;
            break;
        }
    }
    return true;
}

bool Character::reload(std::optional<int> slot) {
    const int s = slot.value_or(currSlot);
    if (!validSlot(s) || !takesAmmunition(weaponKind(s))) return false;
    const std::size_t i = std::size_t(s);
    // A choice left from another weapon would load rounds that do not fit: choose again.
    const AmmoData* chosen = selectedAmmo[i] != 0 ? ammoRowOfType(selectedAmmo[i]) : nullptr;
    const WeaponData* weapon = weaponRow(s);
    if (!chosen || (weapon && chosen->type != weapon->ammo)) updateSelectedAmmo(s);

    const double capacity = weaponAmmoCapacity(s);
    const auto& magazine = loadedAmmo[i];
    const bool needed = !magazine || magazine->amount() < capacity || magazine->type != selectedAmmo[i];
    if (!needed) return false;

    Item* stack = selectedAmmo[i] != 0 ? equipmentStack(selectedAmmo[i]) : nullptr;
    if (!stack || stack->category() != 3) return false;
    unloadWeapon(s);
    // A weapon row without a capacity holds nothing rather than an unset count.
    const double rounds = std::max(std::min(capacity > 0 ? capacity : 0.0, freeRounds(*stack)), 0.0);
    loadedAmmo[i] = std::make_shared<Item>(stack->type, rounds);
    stack->inUse += rounds;
    updateSelectedAmmo(s);
    return true;
}

bool Character::unloadWeapon(int slot) {
    if (!validSlot(slot)) return false;
    const auto& magazine = loadedAmmo[std::size_t(slot)];
    if (!magazine || !(magazine->amount() > 0)) return false;
    const double rounds = magazine->amount();
    for (const auto& stack : equipment)
        if (stack->type == magazine->type) stack->inUse = std::max(stack->inUse - rounds, 0.0);
    magazine->setAmount(0);
    return true;
}

void Character::updateFirstAid() {
    hasFirstAid = std::any_of(equipment.begin(), equipment.end(),
                              [&](const auto& stack) { return stack->type == selectedFirstAidType; });
    if (!hasFirstAid)
        for (const auto& stack : equipment)
            if (isFirstAidKit(*stack)) {
                selectedFirstAidType = stack->type;
                hasFirstAid = true;
                break;
            }
    selectedFirstAidAmount = 0;
    if (!hasFirstAid) return;
    for (const auto& stack : equipment)
        if (stack->type == selectedFirstAidType) selectedFirstAidAmount += stack->amount();
}

void Character::firstAidStep(int step) {
    if (!hasFirstAid || step == 0) return;
    const int n = int(equipment.size());
    int position = -1;
    for (int i = 0; i < n; ++i)
        if (equipment[std::size_t(i)]->type == selectedFirstAidType) {
            position = i;
            break;
        }
    if (position < 0) return;
    for (int count = 0; count < n; count += std::abs(step)) {
        position = wrapped(position, step, n);
        const Item& stack = *equipment[std::size_t(position)];
        if (isFirstAidKit(stack)) {
            selectedFirstAidType = stack.type;
            selectedFirstAidAmount = stack.amount();
            return;
        }
    }
}

void Character::lookAt(double toX, double toY) {
    const double dx = toX - x;
    const double dy = toY - y;
    if (std::fabs(dx) > std::fabs(dy)) direction = dx > 0 ? 1 : 3;
    else direction = dy > 0 ? 2 : 0;
}

bool Character::IFF(const Character& other) const { return band == other.band || band == 3 || other.band == 3; }

double Character::maxThrowDistance(double launchHeight, double angle) const {
    const WeaponData* weapon = currentWeaponData();
    const double m = weapon ? weapon->weight : NaN;
    const double E = physical() * 10000 + std::sqrt(throwExperience) * 3000;
    const double v = std::sqrt(E / (m * 1000));
    const double vy = std::sin(angle) * v;
    const double t = (vy + std::sqrt(vy * vy + 19.6 * launchHeight)) / 9.8;
    return std::cos(angle) * v * t;
}

// --- equipment --------------------------------------------------------------------------------

void Character::addItemToEquipment(const Item& item, bool markInUse) {
    if (Item* stack = equipmentStack(item.type)) {
        stack->_amount += item._amount;
        if (markInUse) stack->inUse += item._amount;
        return;
    }
    auto stack = std::make_shared<Item>(item.type, item._amount);
    if (markInUse) stack->inUse = item._amount;
    equipment.push_back(std::move(stack));
}

void Character::reduceItemFromEquipment(int type, double amount, bool fromInUse, bool backToCaravan) {
    const auto it = std::find_if(equipment.begin(), equipment.end(), [&](const auto& s) { return s->type == type; });
    if (it != equipment.end()) {
        Item& stack = **it;
        if (fromInUse) stack.inUse -= amount;
        stack._amount -= amount;
        if (stack._amount < 0.5) equipment.erase(it);
    }
    if (!caravan) return;
    if (!backToCaravan) {
        caravan->reduceCargo(type, amount, true);
    } else if (Item* cargo = caravan->findCargo(type)) {
        // Never below zero: a cargo count that went negative would free units nobody holds.
        cargo->inUse = std::max(cargo->inUse - amount, 0.0);
    }
}

void Character::unequip(int type, double amount) {
    if (type <= 0 || std::isnan(amount)) return;
    reduceItemFromEquipment(type, amount, false, true);
    const ItemTypeEntry* entry = Item::Items[type];
    if (!entry) return;
    const int row = entry->subCategory;
    switch (entry->category) {
    case 2: {
        double left = amount;
        for (std::size_t s = 0; s < 2; ++s) {
            if (weapons[s] == row) {
                const WeaponType* kind = weaponKind(int(s));
                if (kind && kind->category == 5) {
                    const double n = std::min(left, double(grenadeAmounts[s]));
                    grenadeAmounts[s] = int(rounded(grenadeAmounts[s] - n));
                    if (grenadeAmounts[s] <= 0) weapons[s] = 0;
                    left -= n;
                } else {
                    weapons[s] = 0;
                    left -= 1;
                }
            }
            if (left <= 0) break;
        }
        checkAttachmentsCompatibility();
        break;
    }
    case 3:
        updateSelectedAmmo(0);
        updateSelectedAmmo(1);
        break;
    case 4: {
        double left = amount;
        for (auto& slot : attachments)
            for (int& position : slot)
                if (left > 0 && position == row) {
                    position = 0;
                    left -= 1;
                }
        break;
    }
    case 5:
        if (const ArmorType* armour = Item::Armor[row]) {
            if (armour->type == 1) Jacket = 0;
            else if (armour->type == 2) Headgear = 0;
        }
        break;
    default: break;
    }
}

void Character::checkAttachmentsCompatibility() {
    for (std::size_t s = 0; s < 2; ++s) {
        const WeaponData* weapon = weapons[s] != 0 ? weaponRow(int(s)) : nullptr;
        const std::string skill = weapon ? WeaponsData::detectWeaponSkill(*weapon) : std::string();
        for (int& position : attachments[s]) {
            if (position == 0) continue;
            const AttachmentData* row = WeaponsData::Attachments[position];
            const bool fits = !skill.empty() && row &&
                              std::find(row->applicable.begin(), row->applicable.end(), skill) != row->applicable.end();
            if (fits) continue;
            const int removed = position;
            position = 0;
            if (const auto type = Item::itemNumFromCatSubCat(4, removed))
                reduceItemFromEquipment(*type, 1, false, true);
        }
    }
}

AttachmentsBatteryStatus Character::attachmentsBatteryStatus() const {
    const Item* batteries = equipmentStack(chargedBattery);
    double left = batteries ? batteries->amount() : 0;
    AttachmentsBatteryStatus status;
    for (std::size_t s = 0; s < 2; ++s) {
        const auto& slot = attachments[s];
        status[s].assign(std::max<std::size_t>(slot.size(), maxAttachments), true);
        for (std::size_t p = 0; p < slot.size(); ++p) {
            const AttachmentData* row = slot[p] != 0 ? WeaponsData::Attachments[slot[p]] : nullptr;
            if (!row) continue;
            // One that cannot be fed uses none, leaving them for a later, smaller one.
            if (row->batteries > left) status[s][p] = false;
            else if (row->batteries > 0) left -= row->batteries;
        }
    }
    return status;
}

AttachmentEffects Character::attachmentsEffects(std::optional<int> slot) const {
    AttachmentEffects effects;
    const int s = slot.value_or(currSlot);
    if (!validSlot(s)) return effects;
    const AttachmentsBatteryStatus powered = attachmentsBatteryStatus();
    const WeaponType* kind = weaponKind(s);
    const int m = currModes[std::size_t(s)];
    const WeaponMode* mode = kind && m >= 0 && m < int(kind->modes.size()) ? &kind->modes[std::size_t(m)] : nullptr;
    const bool aiming = mode && (mode->aimed || mode->headShot);
    const auto& list = attachments[std::size_t(s)];
    for (std::size_t p = 0; p < list.size(); ++p) {
        const AttachmentData* row = list[p] != 0 ? WeaponsData::Attachments[list[p]] : nullptr;
        if (!row || !powered[std::size_t(s)][p]) continue;
        if (row->scope && !aiming) continue;
        if (row->laser && aiming) continue;
        effects.accuracy += orZero(row->affectAccuracy);
        effects.ap += orZero(row->affectAP);
        effects.spread += orZero(row->affectSpread);
    }
    return effects;
}

// --- appearance -------------------------------------------------------------------------------

namespace {

const ColorRecord pureRed(255, 0, 0, 1);
const ColorRecord pureGreen(0, 255, 0, 1);
const ColorRecord pureBlue(0, 0, 255, 1);
const ColorRecord black(0, 0, 0, 1);
const ColorRecord eyeWhite(240, 225, 210, 1);
const ColorRecord teeth(250, 240, 230, 1);

// A whole number for table look-ups; -1 for an unset or odd value, which finds nothing.
int whole(double v) { return std::isfinite(v) && std::fabs(v) < 1e9 ? int(std::floor(v)) : -1; }

std::string partNumber(double n) { return rt::numberToString(n); }

std::string_view frameGroup(std::string_view part) {
    if (part == "Legs") return "legs";
    if (part == "Weapon" || part == "BigGunBackpack") return "weapon";
    if (part == "LeftTopArm" || part == "RightTopArm" || part == "LeftForearm" || part == "RightForearm") return "arms";
    return "body";
}

double topArmType(const ArmorType* jacket, int sleevesType) {
    if (jacket && jacket->changeTopArm > 0) return jacket->changeTopArm;
    if (sleevesType == 4) return 2;
    if (sleevesType >= 0 && sleevesType <= 5) return 1;
    return NaN;
}

double forearmType(const ArmorType* jacket, int sleevesType, bool bracelet) {
    if (jacket && jacket->changeForearm > 0) return jacket->changeForearm;
    if (sleevesType >= 0 && sleevesType <= 4) return bracelet ? 2 : 1;
    if (sleevesType == 5) return 3;
    return NaN;
}

} // namespace

double Character::portraitBackHair() const {
    return contains({1, 14, 18, 20, 21, 23, 24, 29, 31}, portraitHair) ? 0 : portraitHair;
}

double Character::portraitBackBeard() const {
    return contains({3, 4, 11, 13, 17, 18}, portraitBeard) ? portraitBeard : 0;
}

double Character::BodyType() const {
    if (const ArmorType* jacket = armorRow(Jacket)) {
        const auto& change = jacket->changeBody;
        if (change.size() >= 2) return change[gender == 2 ? 1 : 0];
        if (change.size() == 1 && change[0] > 0) return change[0];
    }
    return originalBodyType;
}

double Character::HeadType() const {
    const ArmorType* headgear = armorRow(Headgear);
    return headgear && headgear->changeHead > 0 ? headgear->changeHead : originalHead;
}

double Character::ShoulderPlatesType() const {
    const ArmorType* jacket = armorRow(Jacket);
    return jacket && !std::isnan(jacket->changeShoulderPlates) ? jacket->changeShoulderPlates : 0;
}

double Character::BackHairType() const {
    const ArmorType* headgear = armorRow(Headgear);
    return headgear && !std::isnan(headgear->changeBackHair) ? headgear->changeBackHair : originalBackHairType;
}

double Character::BeardType() const {
    const ArmorType* headgear = armorRow(Headgear);
    return headgear && !std::isnan(headgear->changeBeard) ? headgear->changeBeard : originalBeardType;
}

double Character::LeftTopArmType() const { return topArmType(armorRow(Jacket), sleevesType); }
double Character::RightTopArmType() const { return topArmType(armorRow(Jacket), sleevesType); }
double Character::LeftForearmType() const { return forearmType(armorRow(Jacket), sleevesType, hasLeftBracelet); }
double Character::RightForearmType() const { return forearmType(armorRow(Jacket), sleevesType, hasRightBracelet); }

ColorRecord Character::jacketColor() const {
    const ArmorType* jacket = armorRow(Jacket);
    return jacket ? jacket->color : black;
}

ColorRecord Character::headgearColor() const {
    const ArmorType* headgear = armorRow(Headgear);
    return headgear ? headgear->color : black;
}

bool Character::preserveColor(std::string_view part) const {
    const ArmorType* jacket = armorRow(Jacket);
    if (!jacket) return false;
    if (part == "Body") return jacket->preserveBodyColor;
    if (part == "Legs") return jacket->preserveLegsColor;
    if (part == "LeftTopArm" || part == "RightTopArm") return jacket->preserveTopArmColor;
    if (part == "LeftForearm" || part == "RightForearm") return jacket->preserveForearmColor;
    if (part == "ShoulderPlates") return jacket->preserveShoulderPlatesColor;
    return false;
}

double Character::partSpriteType(std::string_view part, int weaponSlot) const {
    if (part == "Head") return HeadType();
    if (part == "Body") return BodyType();
    if (part == "BackHair") return BackHairType();
    if (part == "Beard") return BeardType();
    if (part == "ShoulderPlates") return ShoulderPlatesType();
    if (part == "LeftTopArm") return LeftTopArmType();
    if (part == "RightTopArm") return RightTopArmType();
    if (part == "LeftForearm") return LeftForearmType();
    if (part == "RightForearm") return RightForearmType();
    if (part == "Legs") {
        const ArmorType* jacket = armorRow(Jacket);
        return jacket && jacket->changeLegs > 0 ? jacket->changeLegs : LegsType;
    }
    const WeaponData* weapon = weaponRow(weaponSlot);
    if (part == "Weapon") return weapon ? weapon->animatedWeapon : NaN;
    if (part == "BigGunBackpack") return weapon ? weapon->bigGunBackpack : NaN;
    return NaN;
}

// The colours a battle part sets; those it leaves alone keep the previous part's.
void Character::setPartColors(std::string_view part, double type, ColorRecord& R, ColorRecord& G,
                              ColorRecord& B) const {
    const bool armouredArms = Jacket >= 14 && Jacket <= 18;
    if (part == "Head") {
        R = skinColor;
        B = portraitHair == 0 || portraitHair == 18 ? skinColor : hairColor;
        G = headgearColor();
    } else if (part == "BackHair") {
        B = hairColor;
    } else if (part == "Body") {
        R = skinColor;
        if (type == 5 || type == 6) {
            if (portraitShirt > 0) R = shirtColor;
            B = shirtColor;
        } else {
            B = portraitShirt == 0 ? skinColor : shirtColor;
        }
        G = jacketColor();
    } else if (part == "Beard") {
        B = beardColor;
    } else if (part == "LeftTopArm" || part == "RightTopArm") {
        if (armouredArms) {
            R = G = B = jacketColor();
            return;
        }
        R = skinColor;
        B = shirtColor;
        if (type == 1) {
            if (sleevesType == 0) B = skinColor;
            if (sleevesType == 2 || sleevesType == 3 || sleevesType == 5) R = shirtColor;
        }
        G = jacketColor();
    } else if (part == "LeftForearm" || part == "RightForearm") {
        R = skinColor;
        if (armouredArms) {
            B = jacketColor();
            return;
        }
        B = shirtColor;
        if (type == 1 || type == 2) {
            if (sleevesType < 3 || sleevesType == 4) B = skinColor;
            G = braceletColor;
        }
    } else if (part == "Legs") {
        R = skinColor;
        B = pantsColor;
        G = shoesColor;
    } else {
        R = pureRed; // ShoulderPlates, Weapon, BigGunBackpack
    }
}

const std::vector<std::string_view>& Character::drawOrder(int direction, int phase, int frame, int slotType) {
    using Order = std::vector<std::string_view>;
    static const Order none;
    static const Order north{"LeftTopArm",   "LeftForearm", "Beard",          "Legs",           "Weapon",   "Body",
                             "RightForearm", "RightTopArm", "BigGunBackpack", "ShoulderPlates", "BackHair", "Head"};
    static const Order northFalling{"BigGunBackpack", "BackHair",     "LeftTopArm",  "LeftForearm",    "Legs", "Weapon",
                                    "Body",           "RightForearm", "RightTopArm", "ShoulderPlates", "Head", "Beard"};
    // The fall seen from the side draws the beard both behind and in front of the body.
    static const Order eastFalling{"BackHair",       "BigGunBackpack", "LeftTopArm",  "Head",        "Beard",
                                   "ShoulderPlates", "Body",           "Beard",       "LeftForearm", "Legs",
                                   "Weapon",         "RightTopArm",    "RightForearm"};
    static const Order eastKnife{"BackHair",    "BigGunBackpack", "LeftTopArm", "Legs",  "Body",         "LeftForearm",
                                 "RightTopArm", "ShoulderPlates", "Head",       "Beard", "RightForearm", "Weapon"};
    static const Order eastPistol{"BackHair",       "BigGunBackpack", "LeftTopArm", "Legs",  "Body",   "LeftForearm",
                                  "ShoulderPlates", "RightTopArm",    "Head",       "Beard", "Weapon", "RightForearm"};
    static const Order eastSwing{"BackHair", "BigGunBackpack", "LeftTopArm",     "Legs",
                                 "Body",     "RightTopArm",    "ShoulderPlates", "Head",
                                 "Beard",    "RightForearm",   "Weapon",         "LeftForearm"};
    static const Order eastPunch{"BackHair", "BigGunBackpack", "LeftForearm",  "LeftTopArm",
                                 "Legs",     "Body",           "RightTopArm",  "ShoulderPlates",
                                 "Head",     "Beard",          "RightForearm", "Weapon"};
    static const Order eastBareHands{"BackHair",    "BigGunBackpack", "LeftTopArm",   "Legs",
                                     "Body",        "ShoulderPlates", "Head",         "Beard",
                                     "LeftForearm", "RightTopArm",    "RightForearm", "Weapon"};
    static const Order east{"BackHair",    "BigGunBackpack", "LeftTopArm", "Legs",  "Body",   "LeftForearm",
                            "RightTopArm", "ShoulderPlates", "Head",       "Beard", "Weapon", "RightForearm"};
    static const Order southFalling{"BackHair",     "BigGunBackpack", "RightTopArm", "Weapon",
                                    "Head",         "Body",           "Beard",       "ShoulderPlates",
                                    "RightForearm", "Legs",           "LeftTopArm",  "LeftForearm"};
    static const Order south{"BackHair", "BigGunBackpack", "RightTopArm",    "RightForearm", "Legs",  "Body",
                             "Weapon",   "LeftTopArm",     "ShoulderPlates", "Head",         "Beard", "LeftForearm"};
    static const Order westFalling{"BackHair",       "BigGunBackpack", "RightForearm", "RightTopArm",
                                   "Weapon",         "Legs",           "LeftForearm",  "Body",
                                   "ShoulderPlates", "Head",           "Beard",        "LeftTopArm"};
    static const Order west{"RightForearm",   "RightTopArm",    "Beard",    "Weapon",
                            "Legs",           "LeftForearm",    "Body",     "LeftTopArm",
                            "BigGunBackpack", "ShoulderPlates", "BackHair", "Head"};

    switch (direction) {
    case 0: return phase == 4 && frame > 7 ? northFalling : north;
    case 1:
        if (phase == 4 && frame > 3) return eastFalling;
        if (slotType == 1 && (frame < 4 || frame >= 14)) return eastKnife;
        if (slotType == 3) return eastPistol;
        if (slotType == 2 && (frame == 1 || (frame >= 16 && frame <= 18))) return eastSwing;
        if (slotType == 0 && frame > 4 && frame < 14) return eastPunch;
        if (slotType == 0) return eastBareHands;
        return east;
    case 2: return phase == 4 && frame > 3 ? southFalling : south;
    case 3: return phase == 4 && frame > 7 ? westFalling : west;
    default: return none;
    }
}

std::uint32_t Character::tintPixel(std::uint32_t argb, const ColorRecord& R, const ColorRecord& G,
                                   const ColorRecord& B) {
    const double r = (argb >> 16) & 0xFF;
    const double g = (argb >> 8) & 0xFF;
    const double b = argb & 0xFF;
    auto channel = [&](double Rc, double Gc, double Bc) {
        const double v = r * Rc * R.bc / 255 + g * Gc * G.bc / 255 + b * Bc * B.bc / 255;
        if (!(v > 0)) return 0u;
        return std::uint32_t(rounded(std::min(v, 255.0)));
    };
    return (argb & 0xFF000000u) | channel(R.r, G.r, B.r) << 16 | channel(R.g, G.g, B.g) << 8 | channel(R.b, G.b, B.b);
}

void Character::tintPicture(rt::BitmapData& picture, const ColorRecord& R, const ColorRecord& G, const ColorRecord& B) {
    for (int py = 0; py < picture.height(); ++py)
        for (int px = 0; px < picture.width(); ++px) {
            const std::uint32_t pixel = picture.getPixel32(px, py);
            if (pixel >> 24) picture.setPixel32(px, py, tintPixel(pixel, R, G, B));
        }
}

std::shared_ptr<rt::BitmapData> Character::renderAnimation(const AnimationSpec* given, double budget) {
    const AnimationSpec spec = given ? *given : AnimationSpec{this,           currSlot,  direction,
                                                              animationPhase, currFrame, currentWeaponAnimationType()};
    const Character& who = spec.character ? *spec.character : *this;
    const int facing = whole(spec.direction);
    const int phase = whole(spec.animationPhase);
    const int frame = whole(spec.frame);
    const auto& order = drawOrder(facing, phase, frame, who.slotAnimationType(spec.weaponSlot));

    auto result = std::make_shared<rt::BitmapData>(100, 100, true, 0);
    ColorRecord R = pureRed, G = pureGreen, B = pureBlue;
    const double started = rt::clock();
    const std::size_t first = startAtRenderSprite > 0 ? std::size_t(whole(startAtRenderSprite)) : 0;
    for (std::size_t i = first; i < order.size(); ++i) {
        const std::string_view part = order[i];
        const double type = who.partSpriteType(part, spec.weaponSlot);
        if (type > 0) {
            setPartColors(part, type, R, G, B);
            const std::string_view group = frameGroup(part);
            int sheetFrame = 0;
            if (phase >= 0 && phase <= 4) {
                if (const AnimationFrame* f = AnimationData::fullAnimationTypeFrames(spec.animationType, phase, frame))
                    sheetFrame = f->group(group);
            } else if (phase == 5) {
                sheetFrame = AnimationData::vehicleGunFrame(group);
            }
            double shift = 0;
            if (phase == 1 && group != "legs") {
                if (frame == 1 || frame == 5) shift = -2;
                else if (frame == 2 || frame == 4 || frame == 6 || frame == 8) shift = -1;
            }
            const int t = whole(type);
            const SpriteBoundary* b = AnimationData::spriteBoundaries(part, t, facing, sheetFrame);
            if (sheetFrame > 0 && b) {
                const auto sprite = AnimationData::getSprite(part, t, facing, sheetFrame);
                rt::BitmapData layer(100, 100, true, 0);
                layer.copyPixels(*sprite, {0, 0, b->width, b->height}, {b->x, b->y + shift});
                if (part != "Weapon" && part != "BigGunBackpack" && !preserveColor(part)) tintPicture(layer, R, G, B);
                result->copyPixels(layer, layer.rect(), {0, 0}, true);
            }
        }
        if (rt::clock() - started > budget && i + 1 < order.size()) {
            startAtRenderSprite = double(i + 1);
            return result;
        }
    }
    startAtRenderSprite = 0;
    return result;
}

std::shared_ptr<rt::BitmapData> Character::generatePortrait() const {
    rt::Library& library = rt::Library::shared();
    if (specialPortrait > 0)
        return library.pictureOrFallback("SpecialCharacter" + partNumber(specialPortrait) + ".png")->clone();

    auto canvas = std::make_shared<rt::BitmapData>(250, 250, true, 0);
    HSVColor hsv = hsvOf(skinColor);
    hsv.h = std::max(hsv.h - 10, 0.0);
    hsv.s = std::min(hsv.s + 10, 100.0);
    const ColorRecord shade(ColorFunctions::hsv2rgb(hsv.h, hsv.s, hsv.v), 1);

    struct Layer {
        const char* name;
        double number;
        ColorRecord R, G, B;
    };
    const Layer layers[] = {
        {"BackHair", portraitBackHair(), skinColor, black, hairColor},
        {"Shoulders", portraitShoulders, skinColor, shade, black},
        {"Shirt", portraitShirt, black, black, shirtColor},
        {"Necklace", portraitNecklace, black, black, black},
        {"BackBeard", portraitBackBeard(), skinColor, black, beardColor},
        {"Head", portraitHead, skinColor, shade, bristleColor},
        {"EyeSockets", portraitEyeSockets, eyeSocketsColor, black, black},
        {"Ears", portraitEars, skinColor, shade, black},
        {"Wrinkles", portraitWrinkles, skinColor, shade, black},
        {"Eyes", portraitEyes, eyeSocketsColor, eyesColor, eyeWhite},
        {"Eyebrows", portraitEyebrows, skinColor, black, eyebrowsColor},
        {"Nose", portraitNose, skinColor, shade, black},
        {"Mouth", portraitMouth, skinColor, teeth, lipsColor},
        {"Whiskers", portraitWhiskers, skinColor, black, hairColor},
        {"Beard", portraitBeard, skinColor, black, beardColor},
        {"Moustache", portraitMoustache, skinColor, black, beardColor},
        {"Hair", portraitHair, skinColor, black, hairColor},
    };
    for (const Layer& layer : layers) {
        if (!(layer.number > 0)) continue;
        const std::string name = layer.name;
        const auto copy = library.pictureOrFallback("CP" + name + partNumber(layer.number) + ".png")->clone();
        if (name != "Necklace") tintPicture(*copy, layer.R, layer.G, layer.B);

        // Some beards and moustaches are drawn for the common head and mouth and moved to fit.
        double dx = 0, dy = 0;
        const bool beardLayer = name == "Beard" || name == "BackBeard";
        if (beardLayer && !contains({4, 9, 19}, portraitBeard)) {
            if (portraitHead == 4) {
                dx = -1;
            } else if (portraitHead == 7) {
                dx = -7;
                dy = 2;
            }
        }
        if (name == "Moustache" || (name == "Beard" && portraitBeard == 9)) {
            if (portraitMouth == 5) {
                dy = -3;
            } else if (portraitMouth == 2) {
                dx = -2;
            } else if (portraitMouth == 6) {
                dx = -3;
                dy = -3;
            }
        }
        canvas->copyPixels(*copy, copy->rect(), {dx, dy}, true);
    }
    return canvas;
}

std::shared_ptr<rt::DisplayObject> Character::getPortrait(bool regenerate) {
    if (!savedPortrait || regenerate) {
        auto portrait = std::make_shared<rt::Bitmap>(generatePortrait(), true);
        portrait->name = "char portrait";
        savedPortrait = portrait;
    }
    return savedPortrait;
}

} // namespace q2
