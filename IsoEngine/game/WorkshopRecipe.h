#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace q2 {

// What the caravan's workshop can make: the outcome of one run, what one run takes, who may
// run it and how many runs a day.
struct WorkshopRecipe {
    struct Material {
        int type = 0; // item type
        double amount = 0; // per run

        bool operator==(const Material&) const = default;
    };
    struct Skill {
        std::string skill; // a skill name ("mechanic")
        double min = 0;

        bool operator==(const Skill&) const = default;
    };

    int outcome = 0; // item type
    double outcomeAmount = 1; // units one run makes
    std::vector<Material> requiredMaterials;
    std::vector<int> requiredTools; // item types
    std::vector<Skill> requiredSkills;
    double perDay = 0; // runs a day with every skill at its minimum
};

// Recipes by number; numbers an extension deleted are gaps the workshop skips.
using WorkshopRecipes = std::map<int, WorkshopRecipe>;
inline constexpr int maxWorkshopRecipe = 9999;

// One recipe as content and extensions write it:
//   {"outcome": 61, "outcomeAmount": 1, "requiredMaterials": [{"type": 65, "amount": 1}],
//    "requiredTools": [], "requiredSkills": [{"skill": "mechanic", "min": 30}], "perDay": 15}
// Nothing and the reason for a row that does not read well.
std::optional<WorkshopRecipe> readWorkshopRecipe(const nlohmann::json& row, std::string& error);
// Item types the recipes name that the catalogue has no row for.
std::vector<std::string> checkWorkshopRecipes(const WorkshopRecipes& recipes);
// One past the highest recipe number: how many daily counts a game keeps.
std::size_t workshopRecipeSlots(const WorkshopRecipes& recipes);

} // namespace q2
