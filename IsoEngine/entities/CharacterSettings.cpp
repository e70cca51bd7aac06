/*
 * Turns the text of a JSON object into a CharacterSettings, copying a key only when its value has
 * the expected kind. Four tables pair JSON keys with pointers to members, one table per value
 * type, and fromJson walks them in turn; the name and the experience entries are handled
 * separately. A new plain setting therefore needs just a row in the table of its type.
 */
#include "IsoEngine/entities/CharacterSettings.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace q2 {

namespace {

using json = nlohmann::json;
using S = CharacterSettings;

// Bound on the size of a whole number. It lies below the largest 32-bit int (2147483647), so the
// cast to int in fromJson cannot overflow.
constexpr double wholeLimit = 1e9;

const std::pair<const char*, std::optional<double> S::*> numbers[] = {
    {"age", &S::age},
    {"physical", &S::physical},
    {"agility", &S::agility},
    {"accuracy", &S::accuracy},
    {"intelligence", &S::intelligence},
    {"salaryCoefficient", &S::salaryCoefficient},
    {"salary", &S::salary},
    {"levelModifier", &S::levelModifier},
    {"experienceModifier", &S::experienceModifier},
    {"specialPortrait", &S::specialPortrait},
    {"height", &S::height},
    {"weight", &S::weight},
    {"race", &S::race},
    {"portraitShoulders", &S::portraitShoulders},
    {"portraitHair", &S::portraitHair},
    {"portraitHead", &S::portraitHead},
    {"portraitMouth", &S::portraitMouth},
    {"portraitNose", &S::portraitNose},
    {"portraitEyebrows", &S::portraitEyebrows},
    {"portraitEyes", &S::portraitEyes},
    {"portraitEars", &S::portraitEars},
    {"portraitBeard", &S::portraitBeard},
    {"portraitMoustache", &S::portraitMoustache},
    {"portraitWhiskers", &S::portraitWhiskers},
    {"portraitShirt", &S::portraitShirt},
    {"portraitNecklace", &S::portraitNecklace},
    {"portraitEyeSockets", &S::portraitEyeSockets},
};

const std::pair<const char*, std::optional<int> S::*> wholes[] = {
    {"category", &S::category},       {"gender", &S::gender},
    {"faction", &S::faction},         {"specialPurpose", &S::specialPurpose},
    {"sleevesType", &S::sleevesType}, {"legsType", &S::legsType},
};

const std::pair<const char*, std::optional<ColorRecord> S::*> colours[] = {
    {"skinColor", &S::skinColor},
    {"lipsColor", &S::lipsColor},
    {"hairColor", &S::hairColor},
    {"beardColor", &S::beardColor},
    {"eyebrowsColor", &S::eyebrowsColor},
    {"bristleColor", &S::bristleColor},
    {"eyesColor", &S::eyesColor},
    {"pantsColor", &S::pantsColor},
    {"shoesColor", &S::shoesColor},
    {"shirtColor", &S::shirtColor},
    {"eyeSocketsColor", &S::eyeSocketsColor},
    {"braceletColor", &S::braceletColor},
};

const std::pair<const char*, std::optional<bool> S::*> flags[] = {
    {"hasRightBracelet", &S::hasRightBracelet},
    {"hasLeftBracelet", &S::hasLeftBracelet},
};

bool finite(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// {r, g, b} with an optional bc; anything else is no colour.
std::optional<ColorRecord> colourOf(const json& v) {
    if (!v.is_object()) return std::nullopt;
    for (const char* channel : {"r", "g", "b"})
        if (!v.contains(channel) || !finite(v[channel])) return std::nullopt;
    // A brightness of the wrong kind falls back to 1 and does not reject the colour, unlike a bad
    // r, g or b.
    const double bc = v.contains("bc") && finite(v["bc"]) ? v["bc"].get<double>() : 1;
    return ColorRecord(v["r"].get<double>(), v["g"].get<double>(), v["b"].get<double>(), bc);
}

} // namespace

CharacterSettings CharacterSettings::fromJson(std::string_view text) {
    S s;
    // With exceptions switched off, malformed text yields a discarded value, which is not an
    // object, so the next line returns settings with nothing given.
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return s;
    for (const auto& [key, member] : numbers)
        if (j.contains(key) && finite(j[key])) s.*member = j[key].get<double>();
    // Only JSON integers pass: 2 is taken, while 2.0 is stored by the parser as a floating-point
    // number and skipped. 2000000000 is skipped for exceeding wholeLimit.
    for (const auto& [key, member] : wholes)
        if (j.contains(key) && j[key].is_number_integer() && std::abs(j[key].get<double>()) <= wholeLimit)
            s.*member = int(j[key].get<double>());
    for (const auto& [key, member] : colours)
        if (j.contains(key)) s.*member = colourOf(j[key]);
    for (const auto& [key, member] : flags)
        if (j.contains(key) && j[key].is_boolean()) s.*member = j[key].get<bool>();
    if (j.contains("name") && j["name"].is_string()) s.name = j["name"].get<std::string>();
    // Experience has no table here: the suffix alone selects the keys, so "rifleExperience" is
    // collected under its full name, while "experienceModifier" does not match and is read through
    // numbers.
    for (const auto& [key, value] : j.items())
        if (key.ends_with("Experience") && finite(value)) s.experience[key] = value.get<double>();
    return s;
}

} // namespace q2
