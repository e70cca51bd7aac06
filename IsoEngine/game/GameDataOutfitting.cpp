/*
 * Fills a newly made caravan from its type's preset: people, weapons, equipment, transport, slaves
 * and money, all scaled by draws from one seeded stream. Presets give the amounts, while a table
 * of small functions sets how each person looks and is built. The start position of the stream is
 * stored in the caravan, and the same caravan comes out again only if every later draw happens in
 * the same order and number. Ammunition is trimmed once all cargo is in, and sharing out comes
 * last, when people, cargo and transport are complete.
 */
#include "IsoEngine/game/GameData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/core/SeededRandom.h"

namespace q2 {

namespace {

// Halves go up towards positive infinity, so 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
double rounded(double x) { return std::floor(x + 0.5); }

// One seeded draw per call, never two in one expression: saves rebuild generated caravans
// from their stream position, so the order of the draws is part of every save.
double R() { return rt::SeededRandom::real(); }

struct BrightColor {
    double above; // the draw must exceed this
    ColorRecord color;
};

// Bounds must stay in descending order, since the first one exceeded wins. A draw of 0.6 fails
// 0.85 and 0.7 and takes the third colour. The last bound of -1 lets a draw of exactly 0 match
// too.
const std::array<BrightColor, 7> brightColors{{
    {0.85, {180, 40, 40}},
    {0.7, {128, 180, 60}},
    {0.55, {40, 120, 120}},
    {0.4, {40, 40, 120}},
    {0.25, {120, 40, 120}},
    {0.1, {180, 180, 40}},
    {-1, {128, 96, 40}},
}};

// How the people of some caravan types and factions are dressed and built. A caravan may
// match a type row and a faction row; all matching rows apply in table order, and a later
// row overwrites what an earlier one set.
enum class Fits { type, faction };

// The function is a plain pointer, so a row can capture nothing and works only on the settings it
// is handed.
struct DressRow {
    Fits fits;
    int number;
    void (*dress)(CharacterSettings&);
};

void uniform(CharacterSettings& s, double r, double g, double b) {
    s.shirtColor = ColorRecord(r, g, b);
    s.pantsColor = ColorRecord(r, g, b);
}

// Uniformed troops: one colour for shirt and trousers, a uniform shirt, long sleeves.
void troops(CharacterSettings& s, double r, double g, double b) {
    uniform(s, r, g, b);
    s.portraitShirt = 1;
    s.sleevesType = 5;
}

ColorRecord halved(const ColorRecord& c) { return ColorRecord(rounded(c.r / 2), rounded(c.g / 2), rounded(c.b / 2)); }

// Order matters twice: later rows overwrite earlier ones, and rows that draw move the stream for
// everything generated afterwards. For type 20 with faction 7, the faction row sets gender,
// colours and sleeves, then the type row replaces colours and sleeves but leaves the gender.
const std::array<DressRow, 18> dressTable{{
    {Fits::type, 6, [](CharacterSettings& s) { s.portraitShirt = 0; }},
    {Fits::faction, 2,
     [](CharacterSettings& s) {
         // Both conditions draw whatever their outcome, so this row takes two draws for each
         // person.
         if (R() < 0.5) s.portraitShirt = 0;
         if (R() < 0.4) s.portraitHair = 17;
         s.gender = 1;
     }},
    {Fits::faction, 7,
     [](CharacterSettings& s) {
         s.gender = 1;
         s.shirtColor = ColorRecord(200, 200, 200);
         // One draw serves all three channels, which keeps the trousers a pure grey.
         const double g = rounded(100 + R() * 100);
         s.pantsColor = ColorRecord(g, g, g);
         s.sleevesType = 3;
     }},
    {Fits::faction, 8,
     [](CharacterSettings& s) {
         uniform(s, 0, 0, 0);
         s.portraitShirt = 1;
     }},
    {Fits::type, 16,
     [](CharacterSettings& s) {
         troops(s, 0, 0, 0);
         s.gender = 1;
         // Four attributes share a budget of 24 points. Agility 9 and physical 5 leave 10 spare,
         // split into accuracy 7 and intelligence 3. The named locals also fix which of the two is
         // drawn first.
         const double agility = 8 + rounded(R() * 2);
         const double physical = 4 + rounded(R() * 3);
         s.agility = agility;
         s.physical = physical;
         const double spare = 24 - agility - physical;
         s.accuracy = rounded(spare * 0.7);
         s.intelligence = std::max(rounded(spare * 0.3), 2.0);
         s.experience["swordsExperience"] = 5000 + R() * 5000;
         s.experience["crossbowExperience"] = 5000 + R() * 5000;
     }},
    {Fits::type, 18,
     [](CharacterSettings& s) {
         s.portraitShirt = 1;
         uniform(s, 255, 255, 255);
     }},
    {Fits::type, 19, [](CharacterSettings& s) { troops(s, 90, 90, 90); }},
    {Fits::type, 20, [](CharacterSettings& s) { troops(s, 80, 60, 20); }},
    {Fits::type, 21, [](CharacterSettings& s) { troops(s, 15, 15, 15); }},
    {Fits::type, 29,
     [](CharacterSettings& s) {
         troops(s, 150, 140, 130);
         s.physical = 8 + double(rt::SeededRandom::integer(0, 2));
     }},
    {Fits::type, 30,
     [](CharacterSettings& s) {
         troops(s, 20, 30, 64);
         s.physical = 8 + double(rt::SeededRandom::integer(0, 2));
     }},
    {Fits::type, 33,
     [](CharacterSettings& s) {
         uniform(s, 20, 80, 30);
         s.hairColor = ColorRecord(20, 80, 30);
     }},
    {Fits::type, 34,
     [](CharacterSettings& s) {
         s.shirtColor = ColorRecord(255, 255, 255);
         s.pantsColor = ColorRecord(20, 20, 20);
         s.hairColor = ColorRecord(0, 0, 0);
         s.physical = 10;
     }},
    {Fits::type, 35, [](CharacterSettings& s) { s.portraitHair = R() < 0.5 ? 17 : 19; }},
    {Fits::type, 36,
     [](CharacterSettings& s) {
         s.shirtColor = ColorRecord(255, 255, 255);
         s.pantsColor = ColorRecord(60, 60, 60);
         s.hairColor = ColorRecord(0, 0, 0);
         s.accuracy = 8 + rounded(R() * 2);
     }},
    {Fits::type, 37,
     [](CharacterSettings& s) {
         s.shirtColor = GameData::randomBrightColor();
         // A second, separate draw, so the trousers need not match the shirt; halving darkens
         // them, turning (40, 120, 120) into (20, 60, 60).
         s.pantsColor = halved(GameData::randomBrightColor());
         s.physical = 8 + rounded(R() * 2);
     }},
    {Fits::type, 38,
     [](CharacterSettings& s) {
         troops(s, 80, 60, 30);
         s.physical = 8 + rounded(R() * 2);
     }},
    {Fits::type, 39,
     [](CharacterSettings& s) {
         troops(s, 120, 120, 120);
         s.physical = 8 + rounded(R() * 2);
     }},
}};

// Starts from default settings and walks the whole table without stopping at a match. The faction
// is a double compared exactly, so a fractional one matches no faction row.
CharacterSettings dressFor(int caravanType, double faction) {
    CharacterSettings s;
    for (const DressRow& row : dressTable) {
        const bool fits = row.fits == Fits::type ? caravanType == row.number : faction == row.number;
        if (fits) row.dress(s);
    }
    return s;
}

// Ammunition is only carried for a weapon of its caliber in the cargo.
void dropAmmoWithoutWeapon(Caravan& caravan) {
    // Calibers are collected in a pass of their own because ammunition may stand before its weapon
    // in the cargo. Stacks must not be null here.
    std::set<int> calibers;
    for (const auto& stack : caravan.Cargo)
        if (stack->category() == ItemCategory::weapon)
            if (const WeaponData* weapon = WeaponsData::Weapons[stack->subCategory()]) calibers.insert(weapon->ammo);
    std::erase_if(caravan.Cargo, [&](const std::shared_ptr<Item>& stack) {
        if (stack->category() != ItemCategory::ammo) return false;
        const AmmoData* ammo = WeaponsData::Ammo[stack->subCategory()];
        // Ammunition without a data entry is dropped as well, as its caliber cannot be matched.
        return !ammo || !calibers.count(ammo->type);
    });
}

void addTransportRows(Caravan& caravan, const CaravanTypePreset& row, int people) {
    for (const CaravanTransportRow& t : row.transport) {
        // The exact form takes no draw: 0.25 per person for 10 people is 2.5, rounded to 3 units.
        // The other form ignores the head count and varies the amount between 80 and 120 percent.
        const double units = t.exactPerPerson ? rounded(t.amount * people) : rounded(t.amount * (0.8 + R() * 0.4));
        for (int i = 0; i < units; ++i) {
            auto unit = std::make_shared<TransportUnit>(t.type, true);
            caravan.addTransport(unit);
            // Drawn for carts too, so every unit takes the same share of the stream.
            const double r = R();
            // A NaN maximum age marks a unit that does not age. Others start at 30 to 60 percent
            // of it: a maximum of 10 with a draw of 0.5 gives 4.5, rounded to 5.
            if (!std::isnan(unit->maxAge)) unit->age = rounded(unit->maxAge * (0.3 + r * 0.3));
        }
    }
}

void shareOut(Caravan& caravan) {
    caravan.distributeWeapons();
    caravan.distributeAmmo();
    caravan.distributeArmor();
    caravan.distributeLiquidsContainers();
    caravan.distributeTransport(true, true);
    caravan.distributeDrivers();
    if (caravan.type == 30 || caravan.type == 32 || caravan.type == 35) caravan.distributePassengers();
}

} // namespace

// Takes exactly one draw. With draws spread evenly between 0 and 1, the first six colours each
// come up 15 percent of the time and the last one 10 percent.
ColorRecord GameData::randomBrightColor() {
    const double r = R();
    for (const BrightColor& c : brightColors)
        if (r > c.above) return c.color;
    return brightColors.back().color;
}

// Must follow the formulas of equipRandomCaravan(): 1.5 is the top of its 0.5 + draw, 1.3 its
// larger crowd, and 2 its slave factor. An average of 20 with 3 slaves gives 39 + 6 = 45. It draws
// nothing, and a fixed head count is not bounded by it.
int GameData::mostPeopleGenerated(int caravanType) {
    static const CaravanTypePreset noRow;
    const CaravanTypePreset* found = Presets::caravanType(caravanType);
    const CaravanTypePreset& row = found ? *found : noRow;
    // Every draw at its top, in the harder difficulty's crowd.
    return int(std::max(1.0, rounded(row.averagePeopleNum * 1.5 * 1.3)) + rounded(row.transportSlaves * 2));
}

// To rebuild a caravan, pass its stored position together with the same head count option, because
// a fixed count skips one draw and so shifts all later ones. A type without a preset uses a
// default-constructed row.
void GameData::equipRandomCaravan(Caravan& caravan, std::optional<int> fixedPeopleNum, std::optional<double> pointer) {
    static const CaravanTypePreset noRow;
    const CaravanTypePreset* found = Presets::caravanType(caravan.type);
    const CaravanTypePreset& row = found ? *found : noRow;

    if (pointer) rt::SeededRandom::setPosition(*pointer);
    // Has to be read after the optional jump and before the first draw, or the stored position
    // would not lead back to this caravan.
    caravan.randomPointer = rt::SeededRandom::position();
    if (fixedPeopleNum) caravan.fixedPeopleNum = *fixedPeopleNum;

    const double crowd = difficulty == 2 ? 1.3 : 1;
    // A fixed number is used as it is, with no draw, crowd factor or minimum. Otherwise an average
    // of 10, a draw of 0.5 and difficulty 2 give 10 * 1.0 * 1.3 = 13 people.
    const int people =
        fixedPeopleNum ? *fixedPeopleNum : int(std::max(1.0, rounded(row.averagePeopleNum * (0.5 + R()) * crowd)));
    const double easier = difficulty == 1 ? 0.8 : 1;
    const double level = row.peopleLevel * easier;
    const double experience = row.peopleExperience * easier;

    for (int i = 0; i < people; ++i) {
        CharacterSettings settings = dressFor(caravan.type, row.faction);
        settings.levelModifier = level;
        settings.experienceModifier = experience;
        caravan.addPerson(std::make_shared<Character>(settings));
    }

    // This is a ceiling on the weapons handed out: a share of 0.8 for 12 people makes 9.6, so 10
    // tries, and a try that picks no entry adds nothing.
    const double weaponDraws = rounded(row.totalWeaponsPercentage * people);
    for (int i = 0; i < weaponDraws; ++i)
        if (auto k = MathFunctions::probabilityRandom(row.weapons, &WeaponChance::probability))
            caravan.addCargo(row.weapons[std::size_t(*k)].item, 1);

    for (const ItemAmount& e : row.equipment) caravan.addCargo(e.item, rounded(e.amount * (0.8 + R() * 0.4) * people));

    // Runs after both weapons and equipment, since either list may bring weapons or ammunition.
    dropAmmoWithoutWeapon(caravan);
    addTransportRows(caravan, row, people);

    if (row.transportSlaves > 0) {
        // Up to twice the preset number, and possibly none. These people skip dressFor() and the
        // level modifiers, and they are not part of the head count that scaled the cargo and
        // transport.
        const double slaves = rounded(R() * row.transportSlaves * 2);
        for (int i = 0; i < slaves; ++i) {
            CharacterSettings settings;
            settings.category = PersonCategory::slave;
            caravan.addPerson(std::make_shared<Character>(settings));
        }
    }

    caravan.money = rounded(row.money * (0.8 + R() * 0.4));
    shareOut(caravan);
}

} // namespace q2
