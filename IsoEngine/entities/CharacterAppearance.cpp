/*
 * Turns a person's looks, clothes and armour into two kinds of picture: a 250 by 250 portrait and
 * a 100 by 100 battle figure. The portrait fields are the source for both:
 * updateBattlefieldAppearence reduces them to the few body, head, hair and beard types the battle
 * sprites have, and worn armour may then override those types. Both pictures are built the same
 * way, by stacking layers from back to front and recolouring most of them through tintPicture. The
 * battle figure can be drawn over several calls, with startAtRenderSprite holding the place
 * between them, while the finished portrait is kept in savedPortrait until a new one is asked for.
 */
#include "IsoEngine/entities/Character.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/AnimationData.h"
#include "Interface/ColorFunctions.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/entities/figures/FigureSprites.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/display/Bitmap.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// Stands for "no such sprite". Comparisons with NaN are false, so the type > 0 test in
// renderAnimation skips the part without a special case.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Halves go up: 2.5 becomes 3, and -2.5 becomes -2.
double rounded(double x) { return std::floor(x + 0.5); }

// Compares doubles exactly, which suits the whole numbers used for looks. NaN equals nothing, so
// an unset look matches no list.
bool contains(std::initializer_list<double> list, double value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

HSVColor hsvOf(const ColorRecord& c) { return ColorFunctions::rgb2hsv(c.r, c.g, c.b); }

// Row 0 or below means nothing is worn and gives null, so callers must test the result before
// reading a field.
const ArmorType* armorRow(int row) { return row > 0 ? Item::Armor[row] : nullptr; }

} // namespace

// --- looks --------------------------------------------------------------------------------------

std::span<const int> Character::getPortraitOptions(std::string_view part) const {
    // Anyone who is not a man takes the women's lists.
    const bool man = gender == 1;
    const double a = age;
    // The lists are static, so the returned spans stay valid after the call. For men the age
    // limits are exclusive upper bounds, tested from youngest to oldest.
    if (part == "hair") {
        static constexpr int woman[] = {0, 1, 2, 3, 4, 5, 6, 10, 12, 14, 30, 31};
        static constexpr int young[] = {0,  1,  2,  3,  4,  5,  6,  7,  10, 11, 12, 13,
                                        14, 17, 19, 20, 21, 23, 24, 25, 26, 27, 28};
        static constexpr int middle[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 15,
                                         16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
        static constexpr int old[] = {0, 1, 6, 7, 8, 9, 12, 13, 15, 16, 18, 19, 20, 21, 22, 24, 29};
        if (!man) return woman;
        // A man of exactly 30 fails this test and gets the middle list; at 45 he moves on to the
        // old one.
        if (a < 30) return young;
        if (a < 45) return middle;
        return old;
    }
    if (part == "head") {
        static constexpr int woman[] = {1, 2, 9};
        static constexpr int young[] = {1, 2, 3, 6, 9};
        static constexpr int middle[] = {1, 2, 3, 4, 6, 8, 9};
        static constexpr int old[] = {1, 3, 4, 5, 6, 7, 8, 9};
        if (!man) return woman;
        if (a < 25) return young;
        if (a < 40) return middle;
        return old;
    }
    if (part == "mouth") {
        static constexpr int male[] = {2, 3, 4, 5, 6, 7, 9, 11};
        static constexpr int woman[] = {1, 8, 9, 10, 11, 12};
        return man ? std::span<const int>(male) : woman;
    }
    if (part == "nose") {
        static constexpr int male[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16};
        static constexpr int woman[] = {2, 6, 11, 13, 14, 15, 16};
        return man ? std::span<const int>(male) : woman;
    }
    if (part == "eyebrows") {
        static constexpr int male[] = {1, 3, 4, 6, 7, 8, 9, 10, 11};
        static constexpr int woman[] = {2, 5, 7};
        return man ? std::span<const int>(male) : woman;
    }
    if (part == "eyes") {
        static constexpr int male[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
        static constexpr int woman[] = {1, 3, 10, 11, 12, 13};
        return man ? std::span<const int>(male) : woman;
    }
    // One option, number 0, which generatePortrait skips as nothing to draw. It differs from the
    // empty span at the end, which offers no option at all.
    static constexpr int none[] = {0};
    if (part == "ears") {
        static constexpr int all[] = {1, 2, 3, 4, 5, 6, 7};
        return all;
    }
    if (part == "beard") {
        static constexpr int young[] = {0, 1, 2, 4, 7, 8, 9, 10, 11, 12, 13, 15, 16, 19};
        static constexpr int middle[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19};
        static constexpr int old[] = {0, 1, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18};
        // Women and men under 22 can have no beard. Moustaches below start at 18 and whiskers at
        // 19, so a man of 20 may have those two but still no beard.
        if (!man || a < 22) return none;
        if (a < 30) return young;
        if (a < 40) return middle;
        return old;
    }
    if (part == "moustache") {
        static constexpr int youngest[] = {0, 3, 8, 15, 17};
        static constexpr int young[] = {0, 1, 4, 5, 8, 9, 10, 11, 13, 14, 15};
        static constexpr int middle[] = {0, 2, 4, 5, 7, 9, 10, 11, 12, 13, 14};
        static constexpr int old[] = {0, 2, 7, 9, 11, 12, 13, 14, 16};
        if (!man || a < 18) return none;
        if (a < 24) return youngest;
        if (a < 30) return young;
        if (a < 40) return middle;
        return old;
    }
    if (part == "wrinkles") {
        static constexpr int male[] = {0, 1, 2, 3, 4, 5};
        static constexpr int woman[] = {0, 6, 7, 8, 9};
        return man ? std::span<const int>(male) : woman;
    }
    if (part == "whiskers") {
        static constexpr int all[] = {0, 1, 2, 3};
        if (!man || a < 19) return none;
        return all;
    }
    if (part == "shirt") {
        static constexpr int all[] = {0, 1, 2, 3, 4};
        return all;
    }
    if (part == "necklace") {
        static constexpr int all[] = {0, 1};
        return all;
    }
    if (part == "shoulders") {
        static constexpr int all[] = {1};
        return all;
    }
    // An unknown part name gives an empty span, so a caller that picks an entry must check the
    // size first.
    return {};
}

// Derives the battle figure's types from the portrait fields, so it has to run again after those
// fields change and before the figure is drawn.
void Character::updateBattlefieldAppearence() {
    // Without a shirt the sleeves must be 0 as well; otherwise setPartColors would paint parts of
    // the bare arms in the shirt colour.
    if (portraitShirt == 0) sleevesType = 0;
    // Leg types 1 and 2 are a pair, one for each gender. They are swapped when they disagree with
    // the gender, and other leg types are left alone.
    if (gender == 2 && LegsType == 1) LegsType = 2;
    if (gender == 1 && LegsType == 2) LegsType = 1;

    if (gender == 1) {
        // A shirt number outside both lists leaves originalBodyType as it was.
        if (contains({0, 1, 3}, portraitShirt)) originalBodyType = 1;
        // Not from the seeded stream: a rebuilt person may get the other build.
        else if (contains({2, 4}, portraitShirt)) originalBodyType = rt::Random::real() < 0.5 ? 2 : 3;
    } else if (gender == 2) {
        // setPartColors handles body types 5 and 6 apart from the others, so this number also
        // decides how the shirt is coloured.
        originalBodyType = 5;
    }

    const double hair = portraitHair;
    // Many hair styles share a few battle heads, and a style not listed gets head 1. The back hair
    // below is chosen separately: hair 12 gives head 3 with back hair 1, while hair 3 gives head 2
    // with none.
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
    // The beard is tested before the moustache, which counts just when the beard is in none of the
    // three lists. Beard 1 with moustache 10 gives 2, beard 4 with moustache 10 gives 1, and beard
    // 4 with moustache 0 gives 0.
    if (contains({1, 2, 3, 5, 7, 8}, beard)) originalBeardType = 2;
    else if (contains({6, 14, 15}, beard)) originalBeardType = 3;
    else if (contains({17, 18}, beard)) originalBeardType = 4;
    else if (contains({2, 4, 5, 6, 7}, moustache) || (moustache >= 9 && moustache <= 16)) originalBeardType = 1;
    else originalBeardType = 0;
}

// --- appearance -------------------------------------------------------------------------------

namespace {

// Starting colours for a figure. With red, green and blue in the R, G and B places, each source
// channel maps back to itself, so a tint leaves the art's own colours as they are.
const ColorRecord pureRed(255, 0, 0, 1);
const ColorRecord pureGreen(0, 255, 0, 1);
const ColorRecord pureBlue(0, 0, 255, 1);
const ColorRecord black(0, 0, 0, 1);
const ColorRecord eyeWhite(240, 225, 210, 1);
const ColorRecord teeth(250, 240, 230, 1);

// A whole number for table look-ups; -1 for an unset or odd value, which finds nothing.
int whole(double v) { return std::isfinite(v) && std::fabs(v) < 1e9 ? int(std::floor(v)) : -1; }

std::string partNumber(double n) { return rt::numberToString(n); }

// Parts in one group share a sheet frame number at any moment of an animation. Head, hair, beard
// and shoulder plates have no group of their own and move with the body.
std::string_view frameGroup(std::string_view part) {
    if (part == "Legs") return "legs";
    if (part == "Weapon" || part == "BigGunBackpack") return "weapon";
    if (part == "LeftTopArm" || part == "RightTopArm" || part == "LeftForearm" || part == "RightForearm") return "arms";
    return "body";
}

// A jacket with its own top arm wins over the sleeves. Sleeves 4 use the second arm sprite, the
// other values from 0 to 5 the first, and a value outside that range draws no arm.
double topArmType(const ArmorType* jacket, int sleevesType) {
    if (jacket && jacket->changeTopArm > 0) return jacket->changeTopArm;
    if (sleevesType == 4) return 2;
    if (sleevesType >= 0 && sleevesType <= 5) return 1;
    return NaN;
}

// The bracelet changes the sprite for sleeves 0 to 4. Sleeves 5 have a single sprite, 3, and a
// jacket's own forearm also ignores the bracelet.
double forearmType(const ArmorType* jacket, int sleevesType, bool bracelet) {
    if (jacket && jacket->changeForearm > 0) return jacket->changeForearm;
    if (sleevesType >= 0 && sleevesType <= 4) return bracelet ? 2 : 1;
    if (sleevesType == 5) return 3;
    return NaN;
}

} // namespace

// The listed styles have no layer behind the head and give 0, which the portrait skips. Other
// styles use the same number for the back picture as for the front one.
double Character::portraitBackHair() const {
    return contains({1, 14, 18, 20, 21, 23, 24, 29, 31}, portraitHair) ? 0 : portraitHair;
}

// The reverse of the hair rule: the listed beards are the ones with a back layer, and the rest
// give 0.
double Character::portraitBackBeard() const {
    return contains({3, 4, 11, 13, 17, 18}, portraitBeard) ? portraitBeard : 0;
}

// With two or more entries, the second is for gender 2 and the first for everyone else, and it is
// used even if it is 0, which hides the body. A single entry counts when it is above 0. An empty
// list keeps the person's own body.
double Character::BodyType() const {
    if (const ArmorType* jacket = armorRow(Jacket)) {
        const auto& change = jacket->changeBody;
        if (change.size() >= 2) return change[gender == 2 ? 1 : 0];
        if (change.size() == 1 && change[0] > 0) return change[0];
    }
    return originalBodyType;
}

// Here 0 means "no change", so headgear can replace the head but cannot hide it.
double Character::HeadType() const {
    const ArmorType* headgear = armorRow(Headgear);
    return headgear && headgear->changeHead > 0 ? headgear->changeHead : originalHead;
}

// For plates, back hair and beard, NaN means "no change" and 0 is a real answer that hides the
// part. This is why they are tested with isnan and not with > 0.
double Character::ShoulderPlatesType() const {
    const ArmorType* jacket = armorRow(Jacket);
    return jacket && !std::isnan(jacket->changeShoulderPlates) ? jacket->changeShoulderPlates : 0;
}

// Headgear with a 0 here removes hair that would otherwise show from under it.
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

// True when the jacket's sprite for this part has colours of its own that a tint would spoil.
// Without a jacket, and for parts not named here, the answer is false and the tint goes ahead.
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

// Gives the sprite number for a part after armour has had its say. A result of 0, a negative
// number or NaN means the part is not drawn, as happens with Weapon when the slot has no weapon
// row.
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
    // Jacket rows 14 to 18 cover the arms, so their colour replaces the sleeve rules below.
    const bool armouredArms = Jacket >= 14 && Jacket <= 18;
    if (part == "Head") {
        R = skinColor;
        // With hair 0 or 18 the hair area of the head is painted as skin, so the scalp looks bare.
        B = portraitHair == 0 || portraitHair == 18 ? skinColor : hairColor;
        G = headgearColor();
    } else if (part == "BackHair") {
        B = hairColor;
    } else if (part == "Body") {
        R = skinColor;
        // On these bodies both R and B carry the shirt colour when a shirt is worn. On the others
        // R stays skin, and B turns to skin when there is no shirt.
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
        // For arm type 1 the sleeves choose between skin and cloth: sleeves 0 make both areas
        // skin, sleeves 1 keep R skin and B shirt, and sleeves 2, 3 and 5 make both areas shirt.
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
            // Sleeves below 3, and 4, leave the forearm bare. Sleeves 3 keep the shirt colour set
            // just above.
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

// Lists the parts from back to front, so a later name covers an earlier one. The lists are static
// and the returned reference stays valid. The names must match those tested in partSpriteType,
// setPartColors and frameGroup, because an unknown one is left undrawn.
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
    // Late frames of phase 4 need another order because the falling body turns over its limbs. The
    // switch comes after frame 7 for directions 0 and 3, and after frame 3 for 1 and 2.
    case 0: return phase == 4 && frame > 7 ? northFalling : north;
    case 1:
        // The fall is tested before the weapon, so it wins whatever is held. The slot tests after
        // it move the arms and weapon in front of or behind the body for certain frames; slot type
        // 1 at frame 8, for example, matches none of them and gets the plain east order.
        if (phase == 4 && frame > 3) return eastFalling;
        if (slotType == 1 && (frame < 4 || frame >= 14)) return eastKnife;
        if (slotType == 3) return eastPistol;
        if (slotType == 2 && (frame == 1 || (frame >= 16 && frame <= 18))) return eastSwing;
        if (slotType == 0 && frame > 4 && frame < 14) return eastPunch;
        if (slotType == 0) return eastBareHands;
        return east;
    case 2: return phase == 4 && frame > 3 ? southFalling : south;
    case 3: return phase == 4 && frame > 7 ? westFalling : west;
    // An unknown direction, including the -1 that whole gives for an unset one, has no parts, so
    // the figure comes out blank.
    default: return none;
    }
}

// The red, green and blue of a source pixel are not shown as colours but used as amounts of R, G
// and B, which are added up; alpha is kept. With R = (200, 100, 50), bc 1 and a pixel of red 128
// with no green or blue, the result is 128 * 200 / 255 = 100, then 50 and 25.
std::uint32_t Character::tintPixel(std::uint32_t argb, const ColorRecord& R, const ColorRecord& G,
                                   const ColorRecord& B) {
    const double r = (argb >> 16) & 0xFF;
    const double g = (argb >> 8) & 0xFF;
    const double b = argb & 0xFF;
    auto channel = [&](double Rc, double Gc, double Bc) {
        const double v = r * Rc * R.bc / 255 + g * Gc * G.bc / 255 + b * Bc * B.bc / 255;
        // Written as a negated test so that NaN also ends as 0. Converting NaN or a negative
        // number to an unsigned integer would be undefined.
        if (!(v > 0)) return 0u;
        // Several strong channels can add up to more than 255, and without the cap the extra bits
        // would spill into the neighbouring channel.
        return std::uint32_t(rounded(std::min(v, 255.0)));
    };
    return (argb & 0xFF000000u) | channel(R.r, G.r, B.r) << 16 | channel(R.g, G.g, B.g) << 8 | channel(R.b, G.b, B.b);
}

// Recolours the picture in place, so callers pass a layer or a clone of their own.
void Character::tintPicture(rt::BitmapData& picture, const ColorRecord& R, const ColorRecord& G, const ColorRecord& B) {
    // Flat-coloured art repeats one stored value for long runs: tint each distinct value once.
    std::uint32_t* stored = picture.data();
    const std::size_t count = std::size_t(picture.width()) * picture.height();
    std::uint32_t lastIn = 0, lastOut = 0;
    bool known = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t raw = stored[i];
        // Fully transparent pixels have nothing to show and are left alone, which also spares the
        // work on the empty area around a sprite.
        if (!(raw >> 24)) continue;
        if (!known || raw != lastIn) {
            const int px = int(i % picture.width()), py = int(i / picture.width());
            // The tint goes through getPixel32 and setPixel32, while runs are compared and copied
            // in stored form. So the result is read back from stored[i] after the write, not taken
            // from tintPixel.
            picture.setPixel32(px, py, tintPixel(picture.getPixel32(px, py), R, G, B));
            lastIn = raw;
            lastOut = stored[i];
            known = true;
        } else {
            stored[i] = lastOut;
        }
    }
    // Repeated pixels were written straight into the store, past setPixel32, so the picture has to
    // be told that its content changed.
    picture.changed();
}

// Draws the figure for the given moment, or for this person's current state when given is null. If
// the time budget runs out, it returns what it has and notes the next part in startAtRenderSprite;
// a value of 0 afterwards means the last part was reached.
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
    // A resumed call starts at the noted part on a new empty picture, so its result holds just the
    // parts from there on.
    const std::size_t first = startAtRenderSprite > 0 ? std::size_t(whole(startAtRenderSprite)) : 0;
    for (std::size_t i = first; i < order.size(); ++i) {
        const std::string_view part = order[i];
        const double type = who.partSpriteType(part, spec.weaponSlot);
        if (type > 0) {
            // Colours are set before it is known whether a sprite exists for the frame, because
            // later parts may inherit them.
            setPartColors(part, type, R, G, B);
            const std::string_view group = frameGroup(part);
            // Stays 0 when no frame is found or the phase is outside 0 to 5, and the part is then
            // skipped below.
            int sheetFrame = 0;
            if (phase >= 0 && phase <= 4) {
                if (const AnimationFrame* f = AnimationData::fullAnimationTypeFrames(spec.animationType, phase, frame))
                    sheetFrame = f->group(group);
            } else if (phase == 5) {
                sheetFrame = AnimationData::vehicleGunFrame(group);
            }
            double shift = 0;
            // Makes the upper body bob in phase 1 while the legs stay in place. Frames 1 and 5
            // lift it by two pixels, frames 2, 4, 6 and 8 by one, and frames 3 and 7 leave it
            // level.
            if (phase == 1 && group != "legs") {
                if (frame == 1 || frame == 5) shift = -2;
                else if (frame == 2 || frame == 4 || frame == 6 || frame == 8) shift = -1;
            }
            const int t = whole(type);
            const SpriteBoundary* b = AnimationData::spriteBoundaries(part, t, facing, sheetFrame);
            if (sheetFrame > 0 && b) {
                const auto sprite = FigureSprites::getSprite(part, t, facing, sheetFrame);
                // Each part gets a layer of its own, so that the tint cannot touch parts already
                // placed on the result.
                rt::BitmapData layer(100, 100, true, 0);
                layer.copyPixels(*sprite, {0, 0, b->width, b->height}, {b->x, b->y + shift});
                if (part != "Weapon" && part != "BigGunBackpack" && !preserveColor(part)) tintPicture(layer, R, G, B);
                result->copyPixels(layer, layer.rect(), {0, 0}, true);
            }
        }
        // Checked after a part is handled, so even a zero budget moves on by one part per call.
        // The last part is exempt, as nothing would be left to resume. Stopping after index 4 of
        // 12 stores 5.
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
    // A special portrait is a finished picture and bypasses the layers and tints. The clone gives
    // the caller pixels of its own.
    if (specialPortrait > 0)
        return library.pictureOrFallback("SpecialCharacter" + partNumber(specialPortrait) + ".png")->clone();

    auto canvas = std::make_shared<rt::BitmapData>(250, 250, true, 0);
    // The shade is the skin colour with hue 10 lower and saturation 10 higher. Both stop at their
    // limits and do not wrap: hue 25 with saturation 40 gives 15 and 50, while hue 6 with
    // saturation 95 gives 0 and 100.
    HSVColor hsv = hsvOf(skinColor);
    hsv.h = std::max(hsv.h - 10, 0.0);
    hsv.s = std::min(hsv.s + 10, 100.0);
    const ColorRecord shade(ColorFunctions::hsv2rgb(hsv.h, hsv.s, hsv.v), 1);

    struct Layer {
        const char* name;
        double number;
        ColorRecord R, G, B;
    };
    // The order is the stacking order, back to front. Hair comes last so that it falls over the
    // face, and BackHair and BackBeard come before the head so that it covers them.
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
        // Also true for NaN, so an unset look is skipped like 0 and no picture name is built from
        // it.
        if (!(layer.number > 0)) continue;
        const std::string name = layer.name;
        // Cloned because tintPicture writes in place and must not alter the library's picture.
        const auto copy = library.pictureOrFallback("CP" + name + partNumber(layer.number) + ".png")->clone();
        // The necklace keeps its own colours; a tint with its three black entries would turn it
        // black.
        if (name != "Necklace") tintPicture(*copy, layer.R, layer.G, layer.B);

        // Some beards and moustaches are drawn for the common head and mouth and moved to fit.
        double dx = 0, dy = 0;
        const bool beardLayer = name == "Beard" || name == "BackBeard";
        // Tested on portraitBeard for both layers, so the front and back of a beard move together.
        // With head 7, beard 1 shifts by (-7, 2).
        if (beardLayer && !contains({4, 9, 19}, portraitBeard)) {
            if (portraitHead == 4) {
                dx = -1;
            } else if (portraitHead == 7) {
                dx = -7;
                dy = 2;
            }
        }
        // Beard 9 follows the mouth like a moustache. It is excluded from the head shift above, so
        // no layer gets both shifts.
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

// Builds the portrait on first use and then returns the same object. A change to the looks does
// not show until a call passes regenerate as true.
std::shared_ptr<rt::DisplayObject> Character::getPortrait(bool regenerate) {
    if (!savedPortrait || regenerate) {
        auto portrait = std::make_shared<rt::Bitmap>(generatePortrait(), true);
        portrait->name = "char portrait";
        savedPortrait = portrait;
    }
    return savedPortrait;
}

// Gives the pixels of the kept portrait, shared and not copied, so writing to them changes the
// portrait itself. If the kept object is not a Bitmap, new pixels are drawn and not stored.
std::shared_ptr<rt::BitmapData> Character::keptPortraitPixels() {
    const auto kept = std::dynamic_pointer_cast<rt::Bitmap>(getPortrait());
    return kept ? kept->bitmapData : generatePortrait();
}

} // namespace q2
