#pragma once

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace q2 {

// A row of Presets::CaravanTypes. Only the members the caravan itself reads so far; the
// world presets add the outfitting members.
struct CaravanTypePreset {
    int name = 0; // text id
    bool aggressive = false;
    bool slavers = false;
    double faction = std::numeric_limits<double>::quiet_NaN(); // NaN: none
};

// The world's static content, read from content/presets/ on first use. TODO: towns, the
// start position, random groups, routes and faction tables arrive with the world builder.
class Presets {
public:
    Presets() = delete;

    // Caravan type -> row; type 0 is the player's caravan.
    static const std::map<int, CaravanTypePreset>& CaravanTypes();
    // The row of a caravan type, null without one.
    static const CaravanTypePreset* caravanType(int type);

    // Replaces the tables with those of the directory's files; rows that do not read well are
    // left out and every problem, naming its file and row, is returned.
    static std::vector<std::string> load(const std::string& directory);
    static std::string defaultDirectory(); // <resource root>/content/presets
};

} // namespace q2
