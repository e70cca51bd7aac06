#include "IsoEngine/entities/Character.h"

#include <cmath>
#include <limits>

namespace q2 {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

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

} // namespace q2
