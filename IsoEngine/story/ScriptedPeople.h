#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "IsoEngine/entities/CharacterSettings.h"

namespace q2 {

// The fixed looks (and, for some, first names) of the people the story adds, by row of
// content/presets/scripted_people.json: rows 1 to 25 the freed companions, 101 on the people
// of the middle arcs. Only appearance keys and `name` are read; every other setting is the
// event's own.
class ScriptedPeople {
public:
    // The shipped rows, read once; a bad row is reported and left out.
    static const std::map<int, CharacterSettings>& looks();
    // Reads a file of rows; each problem names the file and the row.
    static std::map<int, CharacterSettings> read(const std::string& path, const std::string& name,
                                                 std::vector<std::string>& problems);
    // The row's look with the event's own keys: gender, age 30 and the four attributes
    // (physical, agility, accuracy, intelligence). Nothing for a row the content lacks.
    static std::optional<CharacterSettings> person(int row, int gender, const std::array<double, 4>& attributes);
    static constexpr double leastBrightness = 0.75, mostBrightness = 1.48;
};

} // namespace q2
