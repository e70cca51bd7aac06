/*
 * Turns rows of a JSON file into character looks and hands them out by row number. The schema ties
 * each key to a member of CharacterSettings and to a check of its value; read applies it to a
 * whole file and collects the problems. The shipped file is loaded through looks on first use and
 * kept, and person completes a copy of one row with the values the event supplies.
 */
#include "IsoEngine/story/ScriptedPeople.h"

#include <cstdio>
#include <optional>

#include "Data/ContentRows.h"
#include "Data/Presets.h"

namespace q2 {

namespace {

using json = nlohmann::json;
using S = CharacterSettings;

// [r, g, b, brightness], components 0 to 255.
RowField<S> colour(const char* key, std::optional<ColorRecord> S::*member) {
    // The member pointer is captured, so one checker serves every colour key. [200, 150, 120, 1]
    // is accepted; [200, 150, 120, 0.5] is refused because its brightness is below 0.75, and so is
    // an array of three.
    return rows::custom<S>(
        key, "[r, g, b, brightness], r g b from 0 to 255, brightness from 0.75 to 1.48", [member](S& s, const json& v) {
            if (!v.is_array() || v.size() != 4) return false;
            // Values are gathered here first, so a colour refused at its last component leaves the
            // member as it was.
            double c[4];
            for (std::size_t i = 0; i < 3; ++i)
                if (!rows::wholeValue(v[i], 0.0, 255.0, c[i])) return false;
            if (!rows::numberValue(v[3], ScriptedPeople::leastBrightness, ScriptedPeople::mostBrightness, c[3]))
                return false;
            s.*member = ColorRecord(c[0], c[1], c[2], c[3]);
            return true;
        });
}

// `most` is the highest index accepted, 40 unless the schema gives another. With a `most` of 1,
// only 0 and 1 pass and a 2 is refused.
RowField<S> part(const char* key, std::optional<double> S::*member, double most = 40) {
    return rows::custom<S>(key, "a whole number from 0 to 40", [member, most](S& s, const json& v) {
        double d;
        if (!rows::wholeValue(v, 0.0, most, d)) return false;
        s.*member = d;
        return true;
    });
}

template <class T>
RowField<S> optionalFlag(const char* key, std::optional<T> S::*member) {
    return rows::custom<S>(key, "true or false", [member](S& s, const json& v) {
        // Only a JSON true or false passes; 0 and 1 are refused. The template lets the same check
        // fill optional members of different types, with the bool converted on assignment.
        if (!v.is_boolean()) return false;
        s.*member = v.get<bool>();
        return true;
    });
}

const RowSchema<S>& schema() {
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid and later rows reuse the same fields.
    static const RowSchema<S> fields{
        rows::custom<S>("name", "a first name",
                        [](S& s, const json& v) {
                            if (!v.is_string() || v.get<std::string>().empty()) return false;
                            s.name = v.get<std::string>();
                            return true;
                        }),
        colour("skinColor", &S::skinColor),
        colour("hairColor", &S::hairColor),
        colour("beardColor", &S::beardColor),
        colour("eyebrowsColor", &S::eyebrowsColor),
        colour("bristleColor", &S::bristleColor),
        colour("lipsColor", &S::lipsColor),
        colour("eyesColor", &S::eyesColor),
        colour("eyeSocketsColor", &S::eyeSocketsColor),
        colour("shirtColor", &S::shirtColor),
        colour("pantsColor", &S::pantsColor),
        colour("shoesColor", &S::shoesColor),
        colour("braceletColor", &S::braceletColor),
        rows::custom<S>("sleevesType", "a whole number from 0 to 5",
                        [](S& s, const json& v) {
                            int i;
                            if (!rows::wholeValue(v, 0, 5, i)) return false;
                            s.sleevesType = i;
                            return true;
                        }),
        optionalFlag("hasRightBracelet", &S::hasRightBracelet),
        optionalFlag("hasLeftBracelet", &S::hasLeftBracelet),
        rows::custom<S>("portraitShoulders", "1",
                        [](S& s, const json& v) {
                            int i;
                            // Both bounds are 1, so the key can only be left out or given as 1.
                            if (!rows::wholeValue(v, 1, 1, i)) return false;
                            s.portraitShoulders = 1;
                            return true;
                        }),
        part("portraitHead", &S::portraitHead),
        part("portraitNose", &S::portraitNose),
        part("portraitMouth", &S::portraitMouth),
        part("portraitEyes", &S::portraitEyes),
        part("portraitHair", &S::portraitHair),
        part("portraitBeard", &S::portraitBeard),
        part("portraitEyebrows", &S::portraitEyebrows),
        part("portraitEars", &S::portraitEars),
        part("portraitEyeSockets", &S::portraitEyeSockets, 1),
        part("portraitWhiskers", &S::portraitWhiskers),
        part("portraitMoustache", &S::portraitMoustache),
        part("portraitShirt", &S::portraitShirt),
        part("portraitNecklace", &S::portraitNecklace, 1),
    };
    return fields;
}

} // namespace

std::map<int, CharacterSettings> ScriptedPeople::read(const std::string& path, const std::string& name,
                                                      std::vector<std::string>& problems) {
    std::map<int, CharacterSettings> out;
    const auto file = readRowFile(path, name, 1, 999, problems);
    // An unreadable file gives an empty map; callers learn the reason from `problems`, not from
    // the result.
    if (!file) return out;
    readRows<S>(
        *file, [](const json& record, std::string& error) { return readRow(record, schema(), error); },
        [&out](int number, S row) { out[number] = std::move(row); }, problems);
    return out;
}

std::optional<CharacterSettings> ScriptedPeople::person(int row, int gender, const std::array<double, 4>& attributes) {
    const auto found = looks().find(row);
    if (found == looks().end()) return std::nullopt;
    // A copy, because the map is shared by every caller and must keep the plain look. The
    // assignments below replace whatever gender, age and attributes the copy held, while the name
    // and appearance stay as the row gave them.
    CharacterSettings s = found->second;
    s.gender = gender;
    s.age = 30;
    s.physical = attributes[0];
    s.agility = attributes[1];
    s.accuracy = attributes[2];
    s.intelligence = attributes[3];
    return s;
}

const std::map<int, CharacterSettings>& ScriptedPeople::looks() {
    // The lambda runs once, on the first call, so its problems are printed once and later edits to
    // the file are not picked up while the program runs. Bad content does not stop the game: the
    // rows that could be read are still returned.
    static const std::map<int, CharacterSettings> shipped = [] {
        std::vector<std::string> problems;
        auto rows = read(Presets::defaultDirectory() + "/scripted_people.json", "scripted_people.json", problems);
        for (const auto& p : problems) std::fprintf(stderr, "qavrelin2: %s\n", p.c_str());
        return rows;
    }();
    return shipped;
}

} // namespace q2
