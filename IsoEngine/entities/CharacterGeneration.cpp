/*
 * Builds a person from optional settings, filling each gap from a seeded random stream: attributes
 * first, then skills, pay and body, then colours, and last the portrait and clothing details. A
 * given setting usually skips its draw, and several branches draw only under certain conditions,
 * so the same stream position gives the same person only with the same settings and the same order
 * of steps. Later steps read fields set by earlier ones, for instance hair colour feeding beard,
 * eyebrows and stubble.
 */
#include "IsoEngine/entities/Character.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/Categories.h"
#include "Data/NamePhonetics.h"
#include "Interface/ColorFunctions.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Container.h"

namespace q2 {

namespace {

double rounded(double x) { return std::floor(x + 0.5); }

// One seeded draw each; never two in one expression, the order of draws is the person.
double R() { return rt::SeededRandom::real(); }

double I(long long min, long long max) { return double(rt::SeededRandom::integer(min, max)); }

ColorRecord fromHSV(double h, double s, double v, double bc) {
    // The conversion knows no negative hue.
    return ColorRecord(ColorFunctions::hsv2rgb(std::max(h, 0.0), s, v), bc);
}

// The hue, saturation and brightness triple has no room for bc, so callers must carry that value
// over or choose a new one.
HSVColor hsvOf(const ColorRecord& c) { return ColorFunctions::rgb2hsv(c.r, c.g, c.b); }

} // namespace

// --- generation ----------------------------------------------------------------------------------

void Character::generate(const CharacterSettings& s) {
    // Drawn wherever the stream stands, before the settings count.
    cycleCounter = I(0, GameData::peopleCycleLength - 1);
    ownContainer = std::make_shared<rt::Container>();

    // The position is taken after the cycleCounter draw. A rebuild moves the stream at this same
    // point, so its own cycleCounter draw does not shift the rest.
    if (s.savePointer) randomPointer = rt::SeededRandom::position();
    // A position the generator refuses is not remembered: rebuilding from it would give
    // someone else.
    if (s.setPointer && rt::SeededRandom::setPosition(*s.setPointer)) randomPointer = *s.setPointer;
    // Stays in force until the last line of generate, so a return added in between would leave the
    // stream suspended.
    if (s.disableRandom) rt::SeededRandom::setSuspended(true);

    if (s.caravan) caravan = s.caravan;
    salaryCoefficient = s.salaryCoefficient ? *s.salaryCoefficient : I(1, 5);
    if (s.faction) {
        faction = *s.faction;
        oldFaction = *s.faction;
    }
    if (s.specialPurpose) specialPurpose = *s.specialPurpose;
    specialPortrait = s.specialPortrait && *s.specialPortrait > 0 ? *s.specialPortrait : NaN;
    category = s.category ? *s.category : PersonCategory::mercenary;

    if (s.gender) gender = *s.gender;
    else gender = R() < 0.3 ? 2 : 1;
    age = s.age ? *s.age : I(16, 54);

    const double L = s.levelModifier ? *s.levelModifier : 1;
    // The default makes experience grow with age: 30 years give a factor of 1, 45 years 1.5.
    const double E = s.experienceModifier ? *s.experienceModifier : age / 30;
    const double Fp = gender == 1 ? 1.2 : 0.8;
    const double Fa = gender == 1 ? 0.8 : 1.2;

    // Physical, agility and accuracy fall off on both sides of a best age and are capped at 10. At
    // age 35 with a draw of 6, gender 1 and L of 1, physical is (6 - 1) * 1.2 = 6.
    if (s.physical) basePhysical = *s.physical;
    else basePhysical = std::min(rounded((I(4, 7) - std::fabs(age - 20) / 15) * L * Fp), 10.0);
    if (s.agility) baseAgility = *s.agility;
    else baseAgility = std::min(rounded((I(4, 7) - std::fabs(age - 18) / 15) * L * Fa), 10.0);
    if (s.accuracy) baseAccuracy = *s.accuracy;
    else baseAccuracy = std::min(rounded((I(4, 7) - std::fabs(age - 25) / 20) * L), 10.0);
    // Age adds to intelligence instead, up to 1.7, which is reached at 40.5 years.
    if (s.intelligence) baseIntelligence = *s.intelligence;
    else baseIntelligence = std::min(rounded((I(4, 7) + std::min((age - 15) / 15, 1.7)) * L), 10.0);

    // Each row points to the member it fills, and a skill that is not given takes one draw. The
    // order of skillsList is therefore part of the draw order, and reordering it would change who
    // comes out of a stored position.
    for (const SkillEntry& row : skillsList) {
        const auto given = s.experience.find(row.experience);
        this->*row.experienceOf = given != s.experience.end() ? given->second : rounded(100 * R() * E);
    }
    generalBattleExperience = rounded(500 * R() * E);

    if (s.salary) {
        minSalary = *s.salary;
    } else {
        // Leaves its result in minSalary, which is then spread between 0.8 and 1.2 times: 100 with
        // a draw of 0.25 becomes 90.
        recalculateSalary();
        minSalary = rounded(minSalary * (0.8 + R() * 0.4));
    }

    if (s.height) {
        Height = *s.height;
    } else {
        const double p = physical(); // no weight yet, so no weight penalty
        // With physical 5 this gives 165 to 185.
        Height = 150 + p * 3 + p * R() * 4;
    }
    // At a height of 180 this is 72.5 for gender 1 and 65 otherwise; the weight is then drawn
    // between 0.7 and 1.1 times that.
    idealWeight = gender == 1 ? Height - 100 - (Height - 150) / 4 : Height - 100 - (Height - 150) / 2;
    setWeight(s.weight ? *s.weight : idealWeight * (0.7 + R() * 0.4));

    salary = minSalary;
    equipment.clear();
    name = s.name ? *s.name : NamePhonetics::randomName(gender);
    _morale = category == PersonCategory::slave ? I(5, 30) : I(30, 70);
    setHP(maxHP());
    bloodDrops.clear();
    weapons = {0, 0};

    // Must run before choosePortraitParts, which reads beardColor and skinColor and may replace
    // eyeSocketsColor.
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
        // Drawn in separate statements because C++ does not fix the order in which function
        // arguments are evaluated, and the stream's results would then depend on the compiler.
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
        // A higher t gives a darker, more saturated skin, and race limits its range. With race 0.2
        // and a draw of 0.1, t is raised to 0.5, giving hue 19, saturation 27.5 and brightness
        // 67.5.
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
        // Each test that is reached may use a draw, and short-circuiting skips some: at 40 or
        // younger the first test draws nothing. Reordering the branches or their conditions shifts
        // everything drawn afterwards.
        hairColor = *s.hairColor;
    } else if (age > 40 && R() < age / 100 - race / 3) {
        // Saturation 0 makes this grey to white. At age 50 with race 0.3 the chance is 0.5 - 0.1 =
        // 0.4.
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
        // One draw sets all three values, so brighter hair is also paler: brightness 50 gives hue
        // 30 and saturation 50, brightness 100 gives saturation 0.
        const double v = 20 + R() * 80;
        hairColor = fromHSV(40 - v / 5, 100 - v, v, 0.8 + R() * 0.4);
    }

    // Beard.
    if (s.beardColor) {
        beardColor = *s.beardColor;
    } else if (R() < 0.5) {
        beardColor = hairColor;
    } else if (R() < 0.9) {
        // A near match of the hair, each value moved by up to 5. The hue is wrapped by 360 because
        // fromHSV would flatten a negative one to 0: -3 becomes 357.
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
            // The hair's share in the mix. At age 27 it stays below 0.5, at 36 below 1, and at 54
            // half of the draws reach the cap of 1.
            const double m = std::min(R() * (age / 18 - 1), 1.0);
            // Hair brighter than the skin is brought down to the skin's brightness before mixing.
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
        // This has to stay below the beard, eyebrow and stubble blocks, which read hairColor. The
        // beard may follow the dye, but not when its colour was given.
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
        // Race itself is the chance of this branch: at 0.8, four in five get a hue from 120 to
        // 250.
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
        // Brighter shirts lose more colour: a saturation of 20 becomes 19 at brightness 10 but 7
        // at brightness 100.
        sat = rounded(sat * (150 - v) / 150);
        shirtColor = fromHSV(h, sat, v, 0.8 + R() * 0.2);
    }

    // Eye sockets.
    if (s.eyeSocketsColor) {
        eyeSocketsColor = *s.eyeSocketsColor;
    } else {
        // Gender 1 goes straight to the first branch without a draw; others get there half the
        // time. That branch stays near the skin tone or turns black, while the second takes any
        // hue.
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
    // A given value is used as it is, without being checked against the options list, which is
    // consulted only when nothing was given.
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
    // Nine in ten get 0 without a pick from the list.
    if (s.portraitWhiskers) portraitWhiskers = *s.portraitWhiskers;
    else portraitWhiskers = R() < 0.9 ? 0 : double(MathFunctions::oneOfArray(getPortraitOptions("whiskers")));
    portraitShirt = part(s.portraitShirt, "shirt");
    if (s.portraitNecklace) portraitNecklace = *s.portraitNecklace;
    else portraitNecklace = R() > 0.4 ? double(MathFunctions::oneOfArray(getPortraitOptions("necklace"))) : 0;

    if (!s.portraitBeard && !s.portraitMoustache) {
        if (R() < 0.5) portraitBeard = 0;
        if (R() < 0.05) portraitMoustache = 0;
        // The random test comes last, so a draw is used only for gender 1, over 25, with a dark
        // beard colour. It overrides the moustache picked or cleared above.
        if (gender == 1 && beardColor.r + beardColor.g + beardColor.b < 128 && age > 25 && R() < 0.05)
            portraitMoustache = 6;
        // Wrinkles by age; past the end of the list none are drawn.
        const double from = gender == 1 ? 30 : 35;
        if (age < from) {
            portraitWrinkles = 0;
        } else {
            const std::span<const int> wrinkles = getPortraitOptions("wrinkles");
            // One list entry per five years: at 42 with gender 1, 12 / 5 rounds down to 2, the
            // third entry.
            const double place = std::floor((age - from) / 5);
            portraitWrinkles = place >= 0 && place < double(wrinkles.size()) ? wrinkles[std::size_t(place)] : NaN;
        }
    }

    if (s.portraitEyeSockets) {
        portraitEyeSockets = *s.portraitEyeSockets;
    } else if (R() < 0.7) {
        portraitEyeSockets = 1;
    } else {
        // Without a drawn socket the colour falls back to the skin's, replacing whatever
        // generateColors had set.
        portraitEyeSockets = 0;
        eyeSocketsColor = skinColor;
    }
}

} // namespace q2
