/*
 * Reads workshop recipes from JSON rows and checks them against the catalogue. Reading is driven
 * by schemas: the recipe's schema nests those for materials and skills through listOf, and a row
 * that breaks a rule gives no recipe. Reading tests an item number's range only; whether the item
 * exists is left to checkWorkshopRecipes, which needs the catalogue's rows to be in place.
 */
#include "IsoEngine/game/WorkshopRecipe.h"

#include <nlohmann/json.hpp>

#include "Data/Catalogue.h"
#include "Data/ContentRows.h"

namespace q2 {

namespace {

using json = nlohmann::json;
using R = WorkshopRecipe;

const int maxItem = CatalogueTable<int>::maxIndex;

const RowSchema<R::Material>& materialFields() {
    // The lower bound of 1e-9 keeps out zero and negative amounts.
    static const RowSchema<R::Material> fields{
        rows::whole("type", &R::Material::type, 1, maxItem).required(),
        rows::number("amount", &R::Material::amount, 1e-9, 1e6).required(),
    };
    return fields;
}

const RowSchema<R::Skill>& skillFields() {
    static const RowSchema<R::Skill> fields{
        rows::oneOf("skill", &R::Skill::skill,
                    {"doctor", "veterinary", "mechanic", "hunting", "collecting", "smuggling"},
                    "doctor, veterinary, mechanic, hunting, collecting or smuggling")
            .required(),
        rows::number("min", &R::Skill::min, 0, 1e6).required(),
    };
    return fields;
}

// A list column whose entries each read against a schema.
template <class Entry>
RowField<R> listOf(const char* key, std::vector<Entry> R::*member, const RowSchema<Entry>& schema,
                   const char* expected) {
    // The schema is captured by reference, so it must outlive the field. The callers pass
    // function-local statics, which last until the program ends.
    return rows::custom<R>(key, expected, [member, &schema](R& r, const json& v) {
        if (!v.is_array()) return false;
        // Entries are gathered aside, so one bad entry rejects the whole list and leaves the
        // recipe's member untouched. The entry's own reason is dropped; the expected text
        // describes the list as a whole.
        std::vector<Entry> out;
        for (const json& e : v) {
            std::string ignored;
            auto entry = readRow(e, schema, ignored);
            if (!entry) return false;
            out.push_back(std::move(*entry));
        }
        r.*member = std::move(out);
        return true;
    });
}

const RowSchema<R>& recipeFields() {
    // outcomeAmount and the three lists are not marked as required; a recipe starts with an amount
    // of 1 and empty lists.
    static const RowSchema<R> fields{
        rows::whole("outcome", &R::outcome, 1, maxItem).required(),
        rows::number("outcomeAmount", &R::outcomeAmount, 1e-9, 1e6),
        listOf("requiredMaterials", &R::requiredMaterials, materialFields(),
               "a list of {\"type\": item type, \"amount\": number above 0}"),
        rows::wholeList("requiredTools", &R::requiredTools, 1, maxItem),
        listOf("requiredSkills", &R::requiredSkills, skillFields(),
               "a list of {\"skill\": skill name, \"min\": number}"),
        rows::number("perDay", &R::perDay, 0, 1e6).required(),
    };
    return fields;
}

} // namespace

std::optional<WorkshopRecipe> readWorkshopRecipe(const json& row, std::string& error) {
    return readRow(row, recipeFields(), error);
}

// Collects every problem instead of stopping at the first, in recipe order, as in "workshopRecipes
// row 4: tool item type 70 has no row".
std::vector<std::string> checkWorkshopRecipes(const WorkshopRecipes& recipes) {
    std::vector<std::string> problems;
    for (const auto& [number, recipe] : recipes) {
        const std::string row = "workshopRecipes row " + std::to_string(number) + ": ";
        const auto item = [&](int type, const char* what) {
            if (!Catalogue::hasRow(type))
                problems.push_back(row + what + " item type " + std::to_string(type) + " has no row");
        };
        item(recipe.outcome, "outcome");
        for (const auto& m : recipe.requiredMaterials) item(m.type, "material");
        for (int tool : recipe.requiredTools) item(tool, "tool");
    }
    return problems;
}

// The map is sorted, so its last key is the highest. Gaps count too: recipes 0, 3 and 7 need 8
// slots, so that a recipe's number can serve as its index.
std::size_t workshopRecipeSlots(const WorkshopRecipes& recipes) {
    return recipes.empty() ? 0 : std::size_t(recipes.rbegin()->first) + 1;
}

} // namespace q2
