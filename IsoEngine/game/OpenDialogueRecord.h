#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace q2 {

class Caravan;
struct BattleSettings;
struct ObstaclePlacement;

// What a map dialogue takes beside its text: the met group (2, 3, 6, 9), two numbers (18: the
// town and the banned weight; 20: the town's faction; 34 and 38 to 41: a head count or an
// amount) and a scripted battle's set-up (9).
struct MapDialogueArgs {
    std::shared_ptr<Caravan> group{};
    double number = std::numeric_limits<double>::quiet_NaN();
    double number2 = std::numeric_limits<double>::quiet_NaN();
    std::shared_ptr<const BattleSettings> settings{};
    std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles{};

    // Unset numbers are alike; the rest must be the same objects.
    friend bool operator==(const MapDialogueArgs& a, const MapDialogueArgs& b) {
        const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
        return a.group == b.group && same(a.number, b.number) && same(a.number2, b.number2) &&
               a.settings == b.settings && a.obstacles == b.obstacles;
    }
};

// One modal dialogue open over the travel map: the number it was opened with, the text it
// names where it takes one (a town, a person), and its other arguments, so that a dialogue
// handed over to be reopened is built again as it was.
struct OpenDialogueRecord {
    int num = 0;
    std::string altVar{};
    MapDialogueArgs args{};
    friend bool operator==(const OpenDialogueRecord&, const OpenDialogueRecord&) = default;
};

} // namespace q2
