/*
 * Builds two fixed story casts from tables, one as a plain list of characters and one as a
 * complete squad. A table row holds what differs between people and the code adds what they share,
 * so a person is changed or added by editing a row. The first row of each table gets special
 * treatment, recognised by the list of people still being empty, which makes row order matter.
 * createMikazeOilMainCharacters leaves placing its people to the caller, while
 * createNariziansSquad also enters its caravan in the game's list and returns it.
 */
#include <array>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

namespace {

using Rgb = std::array<double, 3>;
ColorRecord colour(const Rgb& c) { return ColorRecord(c[0], c[1], c[2]); }

// Hair, head, mouth, nose, eyebrows, eyes, ears, beard, moustache, whiskers, shirt.
using PortraitParts = std::array<double, 11>;

// Copies by position, so the table rows must keep the order given at PortraitParts. Shoulders and
// necklace are not in the array; the callers set them.
void setPortrait(CharacterSettings& s, const PortraitParts& p) {
    s.portraitHair = p[0];
    s.portraitHead = p[1];
    s.portraitMouth = p[2];
    s.portraitNose = p[3];
    s.portraitEyebrows = p[4];
    s.portraitEyes = p[5];
    s.portraitEars = p[6];
    s.portraitBeard = p[7];
    s.portraitMoustache = p[8];
    s.portraitWhiskers = p[9];
    s.portraitShirt = p[10];
}

// The order is physical, agility, accuracy, intelligence: {6, 8, 7, 7} gives agility 8.
void setAttributes(CharacterSettings& s, const std::array<double, 4>& a) {
    s.physical = a[0];
    s.agility = a[1];
    s.accuracy = a[2];
    s.intelligence = a[3];
}

// Rows are filled by position, so the order of these fields is the order of the values in
// oilPeople. The name is a text number, resolved through Texts::fetch when the character is built.
struct OilPerson {
    int name;
    int gender;
    double age;
    std::array<double, 4> attributes;
    PortraitParts portrait;
    // Seven colours of the same type in a row: swapping two in a table row still compiles and
    // shows only in the looks.
    Rgb skin, hair, beard, eyebrows, lips, shirt, pants;
};

constexpr Rgb oilTrousers{40, 30, 10};
// Keep the first row first: createMikazeOilMainCharacters gives whoever stands there the special
// portrait, the mechanic experience and role 11.
const OilPerson oilPeople[] = {
    {4804,
     2,
     26,
     {6, 8, 7, 7},
     {15, 3, 4, 3, 3, 3, 2, 0, 0, 0, 1},
     {142, 87, 70},
     {25, 26, 25},
     {25, 26, 25},
     {25, 26, 25},
     {155, 84, 89},
     {191, 104, 49},
     {191, 104, 49}},
    {4857,
     1,
     46,
     {4, 4, 3, 8},
     {8, 3, 2, 8, 3, 4, 2, 6, 7, 0, 1},
     {206, 160, 150},
     {135, 95, 61},
     {135, 95, 61},
     {135, 95, 61},
     {206, 131, 141},
     {150, 150, 150},
     oilTrousers},
    {4858,
     1,
     52,
     {3, 5, 6, 9},
     {8, 5, 3, 1, 8, 2, 1, 0, 0, 1, 2},
     {212, 182, 173},
     {180, 180, 180},
     {135, 95, 61},
     {180, 180, 180},
     {206, 131, 141},
     {190, 190, 190},
     oilTrousers},
    {4859,
     1,
     57,
     {2, 4, 2, 8},
     {29, 7, 4, 4, 1, 9, 1, 0, 9, 0, 3},
     {198, 172, 153},
     {220, 220, 220},
     {220, 220, 220},
     {120, 110, 100},
     {206, 131, 141},
     {230, 230, 230},
     oilTrousers},
    {4860,
     1,
     36,
     {5, 7, 4, 6},
     {22, 4, 2, 7, 10, 7, 2, 0, 0, 0, 4},
     {187, 160, 142},
     {10, 10, 10},
     {10, 10, 10},
     {10, 10, 10},
     {138, 86, 90},
     {250, 210, 200},
     oilTrousers},
};

struct TribesMan {
    int name;
    double age;
    std::array<double, 4> attributes;
    // Kept as double like the other portrait values; tribesManSettings casts sleeves to int, as
    // sleevesType needs a whole number.
    double shirt, sleeves, hair, moustache;
    Rgb skin;
    double unarmedExperience;
};

// The first row becomes the leader. The man with text number 3550 also gets lighter hair and
// eyebrows, but by his number, so he may stand at another place in the table.
const TribesMan tribesMen[] = {
    {3372, 52, {5, 4, 4, 7}, 1, 5, 18, 2, {200, 160, 140}, 25560},
    {3549, 42, {7, 6, 4, 4}, 3, 1, 12, 0, {180, 140, 120}, 19320},
    {3550, 31, {8, 7, 3, 3}, 1, 0, 3, 3, {200, 160, 140}, 12450},
    {3551, 25, {7, 8, 5, 5}, 2, 3, 7, 5, {200, 160, 140}, 15340},
    {3552, 28, {6, 7, 6, 6}, 3, 2, 2, 0, {200, 160, 140}, 10500},
    {3553, 41, {4, 6, 3, 4}, 2, 4, 0, 0, {200, 160, 140}, 17320},
    {3554, 38, {8, 5, 5, 5}, 1, 5, 13, 7, {200, 160, 140}, 12560},
    {3555, 32, {3, 4, 7, 3}, 3, 2, 20, 12, {200, 180, 150}, 14220},
    {3556, 33, {5, 6, 8, 5}, 2, 1, 15, 6, {200, 160, 140}, 9650},
    {3557, 26, {4, 8, 3, 2}, 3, 5, 8, 4, {160, 120, 100}, 13400},
    {3558, 19, {7, 3, 2, 1}, 1, 4, 3, 1, {200, 160, 140}, 17500},
    {3559, 40, {6, 6, 7, 6}, 2, 4, 1, 0, {180, 160, 140}, 9900},
    {3560, 31, {4, 9, 6, 5}, 1, 1, 9, 2, {200, 160, 140}, 11340},
};

constexpr int nariziansCaravanType = 3, nariziansTown = 25, nariziansName = 3548;
// An item type, not an amount: supply fills the remaining cargo room with it, whereas
// nariziansWater below is a quantity.
constexpr int nariziansFood = 83;
constexpr double nariziansWater = 210;

// Sets the look the whole tribe shares first and lets the leader and the man numbered 3550
// overwrite parts of it. The overrides must stay below the defaults, or the defaults would wipe
// them out.
CharacterSettings tribesManSettings(const TribesMan& man, bool leader) {
    CharacterSettings s;
    s.name = Texts::fetch(man.name);
    s.gender = 1;
    s.age = man.age;
    setAttributes(s, man.attributes);
    s.portraitShoulders = 1;
    s.portraitShirt = man.shirt;
    s.sleevesType = int(man.sleeves);
    s.portraitHair = man.hair;
    s.portraitMoustache = man.moustache;
    s.portraitBeard = 0;
    s.hasLeftBracelet = false;
    s.hasRightBracelet = false;
    s.skinColor = colour(man.skin);
    const Rgb dark{20, 15, 0};
    s.eyesColor = colour(dark);
    s.eyebrowsColor = colour(dark);
    s.hairColor = colour(dark);
    s.lipsColor = ColorRecord(150, 60, 40);
    s.shoesColor = ColorRecord(20, 10, 0);
    s.shirtColor = ColorRecord(200, 200, 200);
    s.pantsColor = ColorRecord(200, 200, 200);
    s.experience = {{"unarmedExperience", man.unarmedExperience}};
    if (leader) {
        s.shirtColor = ColorRecord(131, 121, 94);
        s.pantsColor = ColorRecord(131, 121, 94);
        s.specialPortrait = 4;
    }
    if (man.name == 3550) {
        s.hairColor = ColorRecord(60, 50, 40);
        s.eyebrowsColor = ColorRecord(50, 40, 30);
    }
    return s;
}

} // namespace

std::vector<std::shared_ptr<Character>> StoryEngine::createMikazeOilMainCharacters() const {
    std::vector<std::shared_ptr<Character>> people;
    for (const OilPerson& p : oilPeople) {
        CharacterSettings s;
        s.name = Texts::fetch(p.name);
        s.gender = p.gender;
        s.age = p.age;
        setAttributes(s, p.attributes);
        s.portraitShoulders = 1;
        setPortrait(s, p.portrait);
        s.portraitNecklace = 0;
        s.hasLeftBracelet = false;
        s.hasRightBracelet = false;
        s.sleevesType = 5;
        s.eyesColor = ColorRecord(20, 15, 0);
        s.shoesColor = ColorRecord(20, 10, 0);
        s.skinColor = colour(p.skin);
        s.hairColor = colour(p.hair);
        s.beardColor = colour(p.beard);
        s.eyebrowsColor = colour(p.eyebrows);
        s.lipsColor = colour(p.lips);
        s.shirtColor = colour(p.shirt);
        s.pantsColor = colour(p.pants);
        // Read before push_back, since the list stops being empty with the first person.
        const bool first = people.empty();
        if (first) {
            s.specialPortrait = 7;
            s.experience = {{"mechanicExperience", 10000}};
        }
        auto person = std::make_shared<Character>(s);
        // The role is set on the finished character, as addScriptedPerson does, not through the
        // settings.
        if (first) person->specialPurpose = 11;
        people.push_back(person);
    }
    return people;
}

std::shared_ptr<Caravan> StoryEngine::createNariziansSquad() const {
    auto squad =
        std::make_shared<Caravan>(nariziansCaravanType, game_.mapMode ? game_.mapMode->mapSymbols : nullptr, &game_);
    // Without the town the squad is still built, but keeps the position its constructor gave it.
    if (const Town* home = town(nariziansTown)) {
        squad->x = home->x();
        squad->y = home->y();
    }
    // People.empty() is evaluated before addPerson runs, so it is true for the first row alone and
    // marks that man as leader.
    for (const TribesMan& man : tribesMen)
        squad->addPerson(std::make_shared<Character>(tribesManSettings(man, squad->People.empty())));
    squad->distributeWeapons();
    squad->distributeAmmo();
    squad->name = Texts::fetch(nariziansName);
    // Needs the people on board first, because the food amount is worked out from maxCargo and
    // totalCargo at this moment. Type 65 gets 10, type 80 gets 30, then come 210 of water, and
    // food takes the room left.
    supply(*squad, {{{65, 10}, {80, 30}}, nariziansWater, nariziansFood});
    squad->fearless = true;
    squad->category = CaravanCategory::storyMission;
    // caravansOfRole and sendRoleHome find the squad again by this number.
    squad->specialPurpose = 6;
    game_.Caravans.push_back(squad);
    squad->staticMode = true;
    squad->update();
    return squad;
}

} // namespace q2
