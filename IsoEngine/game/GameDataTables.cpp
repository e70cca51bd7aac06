/*
 * Defines the static members of GameData: starting values, and lookup tables that the rest of the
 * game reads by number. They are filled during static initialization, before main runs, so static
 * initializers in other source files must not read them, because the order between files is not
 * fixed. Two small helpers compute values: one numbers a list of ids from 1, the other assembles a
 * ready-made character.
 */
#include "IsoEngine/game/GameData.h"

namespace q2 {

double GameData::averageSlavePrice = 5000;
bool GameData::musicOn = true;
// A weak reference, empty at first: it does not keep the container alive, so lock it and test the
// result before use.
std::weak_ptr<rt::Container> GameData::localStorageError;

// Looked up by position. Slot 8 holds 4289 and breaks the run from 2180, so an id cannot be
// computed from its index.
const std::vector<int> GameData::reputationNames{0, 2180, 2181, 2182, 2183, 2184, 2185, 2186, 4289};

namespace {

// Position in the list becomes the key: {2204, 2205} gives 1 -> 2204 and 2 -> 2205. An empty list
// gives an empty map.
std::map<int, int> numberedFromOne(const std::vector<int>& texts) {
    std::map<int, int> byNumber;
    for (std::size_t i = 0; i < texts.size(); ++i) byNumber[int(i) + 1] = texts[i];
    return byNumber;
}

} // namespace

// Append new ids at the end only; one inserted earlier renumbers all that follow. Key 11 is 2214
// and key 12 jumps to 2515.
std::map<int, int> GameData::missionDescriptions =
    numberedFromOne({2204, 2205, 2206, 2207, 2208, 2209, 2210, 2211, 2212, 2213, 2214, 2515, 2629, 2634, 3078, 3079,
                     3080, 3158, 3233, 3238, 3353, 3457, 3524, 4135, 4387, 4674, 4748, 4807, 4917, 4942, 5229, 5266,
                     5403, 5769, 6113, 6335, 6543, 6544, 6545, 6642, 6654, 6658, 6659, 6663, 6667, 6670, 6673, 6730});

// The key identifies a recipe, not the first value inside it: 3, 4 and 5 all start with 94.
WorkshopRecipes GameData::workshopRecipes{
    {0, {61, 1, {{65, 1}, {64, 0.8}, {79, 0.1}, {94, 0.1}}, {}, {{"mechanic", 30}}, 15}},
    {1, {103, 1, {{94, 0.5}, {63, 20}, {93, 0.1}, {104, 0.3}}, {}, {{"doctor", 100}}, 5}},
    {2, {109, 1, {{94, 2}}, {}, {{"mechanic", 90}}, 5}},
    {3, {94, 2, {{109, 1}}, {}, {}, 50}},
    {4, {94, 2, {{110, 1}, {185, 0.03}, {1, 4}}, {}, {{"mechanic", 30}}, 5}},
    {5, {94, 2, {{111, 1}, {185, 0.05}, {1, 4}}, {}, {{"mechanic", 35}}, 2}},
};

// The order of the rows is not the order of the ids: index 7 holds id 31. Find a language by its
// first value, never by index.
const std::vector<LanguageEntry> GameData::languages{
    {1, "English US / International", true},
    {2, "English UK"},
    {3, "Spanish (Iberian)", true},
    {4, "Spanish (Latin American)", true},
    {5, "French"},
    {6, "Portuguese (European)"},
    {7, "Portuguese (Brazilian)", true},
    {31, "Italian"},
    {8, "German", true},
    {24, "Swedish"},
    {16, "Danish"},
    {22, "Norwegian"},
    {9, "Icelandic"},
    {17, "Finnish"},
    {34, "Estonian"},
    {23, "Lithuanian"},
    {25, "Latvian"},
    {13, "Dutch", true},
    {10, "Romanian", true},
    {14, "Russian"},
    {11, "Polish", true},
    {45, "Czech"},
    {35, "Serbian"},
    {36, "Croatian"},
    {33, "Hungarian"},
    {12, "Turkish"},
    {21, "Greek"},
    {18, "Chinese (Simplified)"},
    {19, "Chinese (Traditional)", true},
    {30, "Japanese"},
    {20, "Korean"},
    {27, "Vietnamese"},
    {28, "Filipino (Tagalog)"},
    {44, "Thai"},
    {15, "Bahasa (Malay)", true},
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

namespace {

// Fields not set here keep the defaults of CharacterSettings.
CharacterSettings companionSettings() {
    CharacterSettings s;
    s.specialPortrait = 2;
    s.gender = 2;
    s.age = 24;
    s.physical = 4;
    s.agility = 8;
    s.accuracy = 6;
    s.intelligence = 7;
    s.portraitShoulders = 1;
    s.portraitShirt = 1;
    s.sleevesType = 5;
    s.portraitHair = 2;
    s.skinColor = ColorRecord(200, 160, 140);
    s.hairColor = ColorRecord(20, 15, 0);
    s.eyesColor = ColorRecord(20, 15, 0);
    s.eyebrowsColor = ColorRecord(20, 15, 0);
    s.lipsColor = ColorRecord(150, 60, 40);
    s.shirtColor = ColorRecord(180, 180, 180);
    s.pantsColor = ColorRecord(0, 0, 0);
    s.shoesColor = ColorRecord(20, 10, 0);
    s.hasRightBracelet = false;
    s.hasLeftBracelet = false;
    s.experience = {{"crossbowExperience", 5000},      {"swordsExperience", 10000},
                    {"painExperience", 2000},          {"closeBattleExperience", 13000},
                    {"rangedWeaponsExperience", 7000}, {"generalBattleExperience", 20000}};
    return s;
}

} // namespace

// Has no name yet: the GameData constructor writes one into this shared object.
CharacterSettings GameData::LOIS_SETTINGS = companionSettings();

} // namespace q2
