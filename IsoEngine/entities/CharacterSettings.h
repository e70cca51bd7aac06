#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Interface/ColorRecord.h"

namespace q2 {

class Caravan;

// What a caller fixes about a new person; everything left out is drawn. A key counts as
// given when it holds a value.
struct CharacterSettings {
    // Stream control.
    bool savePointer = false; // remember the stream position in randomPointer
    std::optional<double> setPointer; // rebuild from this stream position
    bool disableRandom = false; // suspend the generator while building

    Caravan* caravan = nullptr;
    std::optional<double> salaryCoefficient;
    std::optional<int> faction;
    std::optional<int> specialPurpose;
    std::optional<double> specialPortrait; // stored only when above 0
    std::optional<int> category;
    std::optional<int> gender;
    std::optional<double> age;
    std::optional<double> levelModifier; // multiplies drawn base attributes
    std::optional<double> experienceModifier; // multiplies drawn experience (default age / 30)

    // Base attributes.
    std::optional<double> physical;
    std::optional<double> agility;
    std::optional<double> accuracy;
    std::optional<double> intelligence;

    // Experience by the field's own name ("rifleExperience"); names outside the skill table
    // are ignored. Looked up by the skill table's own names, without a string per look-up.
    std::map<std::string, double, std::less<>> experience;

    std::optional<double> salary; // becomes minSalary and salary
    std::optional<double> height;
    std::optional<double> weight;
    std::optional<std::string> name;
    std::optional<double> race; // used only when no skinColor is given

    std::optional<ColorRecord> skinColor;
    std::optional<ColorRecord> lipsColor;
    std::optional<ColorRecord> hairColor;
    std::optional<ColorRecord> beardColor;
    std::optional<ColorRecord> eyebrowsColor;
    std::optional<ColorRecord> bristleColor;
    std::optional<ColorRecord> eyesColor;
    std::optional<ColorRecord> pantsColor;
    std::optional<ColorRecord> shoesColor;
    std::optional<ColorRecord> shirtColor;
    std::optional<ColorRecord> eyeSocketsColor;
    std::optional<ColorRecord> braceletColor;

    std::optional<double> portraitShoulders;
    std::optional<double> portraitHair;
    std::optional<double> portraitHead;
    std::optional<double> portraitMouth;
    std::optional<double> portraitNose;
    std::optional<double> portraitEyebrows;
    std::optional<double> portraitEyes;
    std::optional<double> portraitEars;
    std::optional<double> portraitBeard;
    std::optional<double> portraitMoustache;
    std::optional<double> portraitWhiskers;
    std::optional<double> portraitShirt;
    std::optional<double> portraitNecklace;
    std::optional<double> portraitEyeSockets;

    std::optional<int> sleevesType;
    std::optional<bool> hasRightBracelet;
    std::optional<bool> hasLeftBracelet;
    std::optional<int> legsType; // stored in LegsType

    // The person's own keys of a settings record written as a JSON object (a town's fixed
    // people, an extension's new person). Stream control and the caravan are the caller's,
    // and a key of the wrong kind counts as not given, so the draw fills it.
    static CharacterSettings fromJson(std::string_view text);
};

} // namespace q2
