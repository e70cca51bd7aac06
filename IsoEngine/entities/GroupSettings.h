#pragma once

#include <array>
#include <map>

namespace q2 {

// The rations of one person category in a caravan. While sameAsAnother is set the group
// follows anotherGroup and its own rations, medicine levels and shares are ignored.
struct GroupSettings {
    bool sameAsAnother = false;
    int anotherGroup = 1;
    double foodRations = 100; // percent of each person's daily calorie need
    double waterRations = 100; // percent of each person's daily water need
    // Dosage level (an index into GameData::medsDosage) by wound level 0 to 4.
    std::array<int, 5> medicineUse{0, 0, 1, 2, 3};
    // Goods row -> relative share of the group's calories; 0 or absent: not eaten.
    std::map<int, int> foodstuffs;

    bool operator==(const GroupSettings&) const = default;
};

} // namespace q2
