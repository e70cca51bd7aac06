#pragma once

#include <string>
#include <vector>

namespace q2 {

// What the caravan's workshop can make: the outcome, what one unit takes, who may make it and
// how many units a day at most.
struct WorkshopRecipe {
    struct Material {
        int type = 0; // item type
        double amount = 0; // per unit made

        bool operator==(const Material&) const = default;
    };
    struct Skill {
        std::string skill; // a skill name ("mechanic")
        double min = 0;

        bool operator==(const Skill&) const = default;
    };

    int outcome = 0; // item type
    double outcomeAmount = 1;
    std::vector<Material> requiredMaterials;
    std::vector<int> requiredTools; // item types
    std::vector<Skill> requiredSkills;
    double perDay = 0;
};

} // namespace q2
