/*
 * Builds the list of languages from two hand-kept lists: the order with names, and the numbers
 * that are offered.
 */
#include "shell/LanguageTable.h"

#include <set>

namespace q2 {

const std::vector<LanguageRow>& languageTable() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls cost nothing.
    static const std::vector<LanguageRow> table = [] {
        // The position in this list is the order shown, not the number: 31 stands between 7 and 8.
        // Look a language up by `ind`, never by its index.
        const std::vector<std::pair<int, const char*>> order = {
            {1, "English US / International"},
            {2, "English UK"},
            {3, "Spanish (Iberian)"},
            {4, "Spanish (Latin American)"},
            {5, "French"},
            {6, "Portuguese (European)"},
            {7, "Portuguese (Brazilian)"},
            {31, "Italian"},
            {8, "German"},
            {24, "Swedish"},
            {16, "Danish"},
            {22, "Norwegian"},
            {9, "Icelandic"},
            {17, "Finnish"},
            {34, "Estonian"},
            {23, "Lithuanian"},
            {25, "Latvian"},
            {13, "Dutch"},
            {10, "Romanian"},
            {14, "Russian"},
            {11, "Polish"},
            {45, "Czech"},
            {35, "Serbian"},
            {36, "Croatian"},
            {33, "Hungarian"},
            {12, "Turkish"},
            {21, "Greek"},
            {18, "Chinese (Simplified)"},
            {19, "Chinese (Traditional)"},
            {30, "Japanese"},
            {20, "Korean"},
            {27, "Vietnamese"},
            {28, "Filipino (Tagalog)"},
            {44, "Thai"},
            {15, "Bahasa (Malay)"},
            {32, "Bahasa (Indonesian)"},
            {42, "Basque"},
            {43, "Catalan"},
            {29, "Esperanto"},
            {26, "Latin"},
            {37, "Singlish"},
            {38, "Pirate English"},
            {39, "1337"},
            {40, "SWAG"},
            {41, "Hillbilly / Redneck"},
        };
        // The order here does not matter. Number 1 is found, so its row is enabled; 2 is not, so
        // its row is listed but disabled. A number missing from the list above would have no
        // effect.
        const std::set<int> enabled = {1, 3, 4, 7, 8, 13, 10, 11, 19, 15};
        std::vector<LanguageRow> rows;
        for (const auto& [ind, name] : order) rows.push_back({ind, name, enabled.count(ind) > 0});
        return rows;
    }();
    return table;
}

} // namespace q2
