/*
 * Decides which members of a Character go into a saved record, under which key, and how an unset
 * value of each one is written. One table entry ties a pointer to member to its key and an
 * rt::Unset mode; the twelve tints also name ColorKind, which routes them through its write and
 * read instead of the default conversion. The keys are strings of their own, so a member can be
 * renamed freely, but a changed key no longer matches records already saved. The array's length is
 * part of its type: an entry added to the list needs the 106 raised too, or the table does not
 * compile.
 */
#include "IsoEngine/entities/Character.h"

namespace q2 {

// --- saved fields -----------------------------------------------------------------------------

namespace {

// A tint as {r, g, b, bc}; a missing brightness reads as 1.
struct ColorKind {
    using Type = ColorRecord;
    // Builds a new object for each call. The unnamed rt::Unset argument is ignored because a tint
    // has no unset state here, so the mode given in the table (AsValue for each tint) does not
    // alter the result. A colour of 200, 150, 120 with brightness 0.8 becomes {r: 200, g: 150, b:
    // 120, bc: 0.8}.
    static rt::Value write(const ColorRecord& color, rt::Unset) {
        rt::Value out = rt::Value::object();
        // Keep the order of these four calls in step with read, which hands memberAt the positions
        // 0 to 3 along with the names. A key inserted or moved here needs the same change there.
        out.set("r", color.r);
        out.set("g", color.g);
        out.set("b", color.b);
        // Brightness is written even when it is 1, so a record made here holds all four keys; the
        // leniency about bc in read is for records that lack it.
        out.set("bc", color.bc);
        return out;
    }
    // Turns a saved value back into a colour and reports whether that worked. The target is
    // assigned once, after all checks have passed, so a false return leaves the caller's colour
    // exactly as it was and a half-read tint cannot appear. The mode is ignored, as in write.
    static bool read(const rt::Value& v, ColorRecord& out, rt::Unset) {
        // A null, a number or a string is refused here, before its members are looked up.
        if (!v.isObject()) return false;
        // The four results are held by reference and not copied, so they are meant for use within
        // this call, while the value passed in is still alive.
        const rt::Value& r = rt::saved::memberAt(v, 0, "r");
        const rt::Value& g = rt::saved::memberAt(v, 1, "g");
        const rt::Value& b = rt::saved::memberAt(v, 2, "b");
        const rt::Value& bc = rt::saved::memberAt(v, 3, "bc");
        // The three channels must be numbers, while brightness has three outcomes: a number is
        // used, a nullish value is accepted and replaced below, and anything else, such as a
        // string, rejects the whole colour. So {r: 10, g: 20, b: 30} is read, but the same object
        // with bc: "1" is not.
        if (!r.isNumber() || !g.isNumber() || !b.isNumber() || (!bc.isNullish() && !bc.isNumber())) return false;
        // After the check above, a bc that is not a number can only be nullish, so this test is
        // enough to choose the default. {r: 10, g: 20, b: 30} gives ColorRecord(10, 20, 30, 1).
        // The channels are passed on as they stand, with no rounding or clamping.
        out = ColorRecord(r.asNumber(), g.asNumber(), b.asNumber(), bc.isNumber() ? bc.asNumber() : 1);
        return true;
    }
};

using enum rt::Unset;
using rt::savedField;

} // namespace

// An unset number is left out, so after loading it keeps what construction gave it; the
// ones construction would fill with a drawn value (body type, race, wrinkles) are written
// as null instead, so that loading brings back "unset". A zero in a "none" slot of the
// selected ammunition and the attachments is saved as null.
const std::array<rt::SavedField<Character>, 106> Character::variablesToSave{{
    savedField<&Character::neverPanic>("neverPanic", AsValue),
    savedField<&Character::dontRemoveFromTown>("dontRemoveFromTown", AsValue),
    savedField<&Character::specialPortrait>("specialPortrait", Skip),
    savedField<&Character::weapons>("weapons", AsValue),
    savedField<&Character::attachments>("attachments", Null),
    savedField<&Character::grenadeAmounts>("grenadeAmounts", AsValue),
    savedField<&Character::selectedAmmo>("selectedAmmo", Null),
    savedField<&Character::hunger>("hunger", Skip),
    savedField<&Character::thirst>("thirst", Skip),
    savedField<&Character::currModes>("currModes", AsValue),
    savedField<&Character::category>("category", AsValue),
    savedField<&Character::salary>("salary", Skip),
    savedField<&Character::minSalary>("minSalary", Skip),
    savedField<&Character::cycleCounter>("cycleCounter", Skip),
    savedField<&Character::dead>("dead", AsValue),
    savedField<&Character::payDay>("payDay", Skip),
    savedField<&Character::autoPay>("autoPay", AsValue),
    savedField<&Character::skinColor, ColorKind>("skinColor", AsValue),
    savedField<&Character::hairColor, ColorKind>("hairColor", AsValue),
    savedField<&Character::shirtColor, ColorKind>("shirtColor", AsValue),
    savedField<&Character::pantsColor, ColorKind>("pantsColor", AsValue),
    savedField<&Character::shoesColor, ColorKind>("shoesColor", AsValue),
    savedField<&Character::lipsColor, ColorKind>("lipsColor", AsValue),
    savedField<&Character::beardColor, ColorKind>("beardColor", AsValue),
    savedField<&Character::eyebrowsColor, ColorKind>("eyebrowsColor", AsValue),
    savedField<&Character::eyesColor, ColorKind>("eyesColor", AsValue),
    savedField<&Character::eyeSocketsColor, ColorKind>("eyeSocketsColor", AsValue),
    savedField<&Character::bristleColor, ColorKind>("bristleColor", AsValue),
    savedField<&Character::name>("name", AsValue),
    savedField<&Character::gender>("gender", AsValue),
    savedField<&Character::basePhysical>("basePhysical", Skip),
    savedField<&Character::baseAgility>("baseAgility", Skip),
    savedField<&Character::baseAccuracy>("baseAccuracy", Skip),
    savedField<&Character::baseIntelligence>("baseIntelligence", Skip),
    savedField<&Character::Height>("Height", Skip),
    savedField<&Character::_weight>("_weight", Skip),
    savedField<&Character::idealWeight>("idealWeight", Skip),
    savedField<&Character::faction>("faction", AsValue),
    savedField<&Character::_HP>("_HP", Skip),
    savedField<&Character::oldFaction>("oldFaction", Skip),
    savedField<&Character::rangedWeaponsExperience>("rangedWeaponsExperience", Skip),
    savedField<&Character::crossbowExperience>("crossbowExperience", Skip),
    savedField<&Character::pistolExperience>("pistolExperience", Skip),
    savedField<&Character::rifleExperience>("rifleExperience", Skip),
    savedField<&Character::machinegunExperience>("machinegunExperience", Skip),
    savedField<&Character::smgExperience>("smgExperience", Skip),
    savedField<&Character::shotgunExperience>("shotgunExperience", Skip),
    savedField<&Character::rocketLauncherExperience>("rocketLauncherExperience", Skip),
    savedField<&Character::flamethrowerExperience>("flamethrowerExperience", Skip),
    savedField<&Character::throwExperience>("throwExperience", Skip),
    savedField<&Character::unarmedExperience>("unarmedExperience", Skip),
    savedField<&Character::dodgeExperience>("dodgeExperience", Skip),
    savedField<&Character::closeBattleExperience>("closeBattleExperience", Skip),
    savedField<&Character::knivesExperience>("knivesExperience", Skip),
    savedField<&Character::clubsExperience>("clubsExperience", Skip),
    savedField<&Character::choppingExperience>("choppingExperience", Skip),
    savedField<&Character::swordsExperience>("swordsExperience", Skip),
    savedField<&Character::painExperience>("painExperience", Skip),
    savedField<&Character::generalBattleExperience>("generalBattleExperience", Skip),
    savedField<&Character::sleevesType>("sleevesType", AsValue),
    savedField<&Character::hasRightBracelet>("hasRightBracelet", AsValue),
    savedField<&Character::hasLeftBracelet>("hasLeftBracelet", AsValue),
    savedField<&Character::braceletColor, ColorKind>("braceletColor", AsValue),
    savedField<&Character::originalBodyType>("originalBodyType", Null),
    savedField<&Character::LegsType>("LegsType", AsValue),
    savedField<&Character::originalHead>("originalHead", Skip),
    savedField<&Character::originalBeardType>("originalBeardType", Skip),
    savedField<&Character::originalBackHairType>("originalBackHairType", Skip),
    savedField<&Character::Jacket>("Jacket", AsValue),
    savedField<&Character::Headgear>("Headgear", AsValue),
    savedField<&Character::_morale>("_morale", Skip),
    savedField<&Character::_battleMorale>("_battleMorale", Skip),
    savedField<&Character::eyeDamage>("eyeDamage", AsValue),
    savedField<&Character::armDamage>("armDamage", AsValue),
    savedField<&Character::legDamage>("legDamage", AsValue),
    savedField<&Character::race>("race", Null),
    savedField<&Character::age>("age", Skip),
    savedField<&Character::portraitShoulders>("portraitShoulders", Skip),
    savedField<&Character::portraitHead>("portraitHead", Skip),
    savedField<&Character::portraitNose>("portraitNose", Skip),
    savedField<&Character::portraitMouth>("portraitMouth", Skip),
    savedField<&Character::portraitEyes>("portraitEyes", Skip),
    savedField<&Character::portraitHair>("portraitHair", Skip),
    savedField<&Character::portraitWrinkles>("portraitWrinkles", Null),
    savedField<&Character::portraitBeard>("portraitBeard", Skip),
    savedField<&Character::portraitEyebrows>("portraitEyebrows", Skip),
    savedField<&Character::portraitEars>("portraitEars", Skip),
    savedField<&Character::portraitEyeSockets>("portraitEyeSockets", Skip),
    savedField<&Character::portraitWhiskers>("portraitWhiskers", Skip),
    savedField<&Character::portraitMoustache>("portraitMoustache", Skip),
    savedField<&Character::portraitShirt>("portraitShirt", Skip),
    savedField<&Character::portraitNecklace>("portraitNecklace", Skip),
    savedField<&Character::specialPurpose>("specialPurpose", AsValue),
    savedField<&Character::doctorExperience>("doctorExperience", Skip),
    savedField<&Character::firstAidExperience>("firstAidExperience", Skip),
    savedField<&Character::veterinaryExperience>("veterinaryExperience", Skip),
    savedField<&Character::mechanicExperience>("mechanicExperience", Skip),
    savedField<&Character::huntingExperience>("huntingExperience", Skip),
    savedField<&Character::collectingExperience>("collectingExperience", Skip),
    savedField<&Character::travelExperience>("travelExperience", Skip),
    savedField<&Character::smugglingExperience>("smugglingExperience", Skip),
    savedField<&Character::studyTime>("studyTime", Skip),
    savedField<&Character::startedStudying>("startedStudying", Skip),
    savedField<&Character::enslavedAt>("enslavedAt", Skip),
    savedField<&Character::salaryCoefficient>("salaryCoefficient", Skip),
    savedField<&Character::wasInPlayersCaravan>("wasInPlayersCaravan", AsValue),
}};

} // namespace q2
