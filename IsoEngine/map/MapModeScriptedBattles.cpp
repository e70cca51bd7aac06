/*
 * Sets up four scripted battles, each against an enemy caravan built on the spot.
 * MapMode::stageScriptedBattle takes a town, caravan type, field size and enemy square from
 * stagingOf, creates the caravan at that town, adds it to the game's list and lets one outfit step
 * fill it with people and cargo. It then opens dialogue 9 with the caravan, the battle settings
 * and the obstacle list. Presets and towns are checked first, because the outfit steps use them
 * without checking again.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "Data/BattleScenery.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "IsoEngine/entities/CharacterSettings.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/StoryTriggers.h"
#include "platform/core/Random.h"

namespace q2 {

using namespace storytriggers;

namespace {

// The name is a text id, which addFixed turns into the shown name.
struct FixedCharacter {
    int name, gender;
    double age, physical, agility, accuracy, intelligence;
};

constexpr FixedCharacter hutFirst{1981, 1, 23, 7, 4, 6, 2}, hutSecond{1982, 2, 22, 3, 7, 6, 5},
    hutThird{1983, 1, 24, 6, 4, 7, 3}, campLeader{4775, 1, 35, 4, 6, 8, 5};

// Amounts to subtract from the base values, so a larger number means a weaker person.
struct Weakening {
    double physical, agility, accuracy;
};
constexpr Weakening usual{1, 2, 2}, camp{1, 1, 1};

// The settings come by value because the caravan is written into them before the person is built.
// HP can be filled only afterwards, as maxHP is asked of the finished character.
std::shared_ptr<Character> addPerson(Caravan& caravan, CharacterSettings s) {
    s.caravan = &caravan;
    auto person = std::make_shared<Character>(s);
    person->setHP(person->maxHP());
    caravan.addPerson(person);
    return person;
}

std::shared_ptr<Character> addFixed(Caravan& caravan, const FixedCharacter& c) {
    CharacterSettings s;
    s.name = Texts::fetch(c.name);
    s.gender = c.gender;
    s.age = c.age;
    s.physical = c.physical;
    s.agility = c.agility;
    s.accuracy = c.accuracy;
    s.intelligence = c.intelligence;
    return addPerson(caravan, s);
}

// Lowers the base values for good: with `usual`, hutFirst goes from 7, 4, 6 to 6, 2, 4. HP was set
// earlier in addPerson and is not touched here.
void weaken(const std::vector<std::shared_ptr<Character>>& people, const Weakening& w) {
    for (const auto& p : people) {
        p->basePhysical -= w.physical;
        p->baseAgility -= w.agility;
        p->baseAccuracy -= w.accuracy;
    }
}

// The camp's men each bring one weapon, by a draw r.
int campWeapon(double r) {
    // The bounds are strict, so a draw of exactly 0.75 gives 11 and one of 0.25 or less gives 15.
    if (r > 0.75) return 10;
    if (r > 0.5) return 11;
    if (r > 0.25) return 8;
    return 15;
}

// The hand-placed obstacles come first in the list, followed by the rows of the named scenery
// field.
std::shared_ptr<std::vector<ObstaclePlacement>> obstacles(std::vector<ObstaclePlacement> fixed, const char* field) {
    auto out = std::make_shared<std::vector<ObstaclePlacement>>(std::move(fixed));
    for (const SceneryObstacle& row : BattleScenery::field(field)) out->push_back({row.type, row.x, row.y});
    return out;
}

std::vector<ObstaclePlacement> at(int type, std::initializer_list<std::pair<double, double>> squares) {
    std::vector<ObstaclePlacement> out;
    for (const auto& [x, y] : squares) out.push_back({type, x, y});
    return out;
}

std::vector<ObstaclePlacement> operator+(std::vector<ObstaclePlacement> a, const std::vector<ObstaclePlacement>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One number serves both axes: `field` is width and height, `enemySquare` is x and y.
struct Staging {
    int town, caravanType;
    double field, enemySquare;
};

constexpr Staging stagingOf(MapMode::ScriptedBattle battle) {
    switch (battle) {
    case MapMode::ScriptedBattle::A: return {21, 6, 70, 34};
    case MapMode::ScriptedBattle::B: return {46, 6, 70, 34};
    case MapMode::ScriptedBattle::C: return {47, 18, 100, 49};
    case MapMode::ScriptedBattle::D: return {68, 25, 100, 49};
    }
    // A value outside the four battles yields zeros throughout.
    return {};
}

void outfitHut(Caravan& c, bool easier) {
    std::vector<std::shared_ptr<Character>> people{addFixed(c, hutFirst), addFixed(c, hutSecond)};
    // The easier fight drops the third person and weakens the two who remain; otherwise all three
    // keep their full values.
    if (!easier) people.push_back(addFixed(c, hutThird));
    else weaken(people, usual);
    c.addCargo(21, 1);
    c.addCargo(29, easier ? 3 : 15);
    for (int type : {6, 3, 2}) c.addCargo(type, 1);
    c.distributeWeapons();
    c.distributeAmmo();
}

void outfitCamp(GameData& game, Caravan& c, bool easier, const std::vector<double>& draws) {
    std::vector<std::shared_ptr<Character>> men;
    for (double r : draws) {
        men.push_back(addPerson(c, {}));
        c.addCargo(campWeapon(r), 1);
    }
    if (easier) weaken(men, camp);
    // The leader is not in the caravan yet, so this call arms only the men; his own weapon is set
    // directly below. Ammunition waits until he has joined.
    c.distributeWeapons();
    auto leader = addFixed(c, campLeader);
    for (const auto& [type, amount] : {std::pair{55, 1.0}, {21, 1.0}, {29, 30.0}}) {
        c.addCargo(type, amount, true);
        // Equips him from the caravan's own cargo entry; a type that cannot be found there is
        // passed over.
        if (const Item* item = c.findCargo(type)) leader->addItemToEquipment(*item, true);
    }
    leader->Jacket = 8;
    leader->weapons[0] = 20;
    c.distributeAmmo();
    // Used without a null check: this is battle B's staging town, which stageScriptedBattle has
    // already found.
    Town* town = townAt(game, 46);
    showLocation(town, 0);
    for (const auto& [type, amount] : {std::pair{1, 75.0}, {173, 1.0}, {174, 123.0}})
        town->addToStock(type, amount, town->playersStorage);
}

void outfitGuards(Caravan& c, bool easier) {
    const int n = easier ? 9 : 10;
    const ColorRecord white{255, 255, 255};
    std::vector<std::shared_ptr<Character>> men;
    for (int i = 0; i < n; ++i) {
        CharacterSettings s;
        s.shirtColor = white;
        s.pantsColor = white;
        men.push_back(addPerson(c, s));
    }
    if (easier) weaken(men, usual);
    const auto round = [](double v) { return std::floor(v + 0.5); };
    c.addCargo(153, n);
    // Amounts follow the head count, rounded to whole pieces: 9 people get 7 (from 7.2) here and 4
    // (from 3.6) of the next type, 10 people get 8 and 4.
    c.addCargo(141, round(0.8 * n));
    c.addCargo(143, round(0.4 * n));
    c.addCargo(35, 8.0 * n);
    c.addCargo(144, 4.0 * n);
    c.distributeWeapons();
    c.distributeAmmo();
    c.distributeArmor();
}

std::shared_ptr<const std::vector<ObstaclePlacement>> obstaclesOf(MapMode::ScriptedBattle battle) {
    using B = MapMode::ScriptedBattle;
    switch (battle) {
    case B::A: return obstacles(at(32, {{36, 40}}), "A");
    case B::B:
        return obstacles(at(35, {{38, 23}, {49, 27}, {53, 38}, {49, 49}, {38, 53}, {27, 49}, {23, 38}, {27, 27}}) +
                             at(36, {{35, 35}}),
                         "B");
    case B::C:
        return obstacles(at(33, {{41, 23}, {57, 34}, {95, 59}, {57, 67}, {37, 81}}) +
                             at(32, {{78, 31}, {12, 45}, {35, 56}, {68, 55}}),
                         "C");
    // Battle D shares the scenery rows of field "C"; both battles use a field size of 100.
    case B::D: return obstacles(at(37, {{54, 51}, {68, 51}, {40, 51}, {54, 61}, {54, 41}}), "C");
    }
    return nullptr;
}

} // namespace

std::shared_ptr<Caravan> MapMode::stageScriptedBattle(ScriptedBattle battle) {
    if (!GD) return nullptr;
    GameData& game = *GD;
    const Staging staging = stagingOf(battle);
    Town* town = townAt(game, staging.town);
    // Tested before anything changes, so a failed call leaves no half-made caravan behind, only a
    // higher skip count.
    if (!town || !Presets::caravanType(staging.caravanType) || (battle == ScriptedBattle::B && !Texts::has(4767))) {
        ++storyRowsSkipped;
        return nullptr;
    }
    const bool easier = game.difficulty == 1;
    // Drawn before the caravan is made, so each man's weapon follows the draws in turn.
    std::vector<double> campDraws;
    // One draw per man; the leader comes on top, making 16 or 19 people.
    if (battle == ScriptedBattle::B)
        for (int i = 0; i < (easier ? 15 : 18); ++i) campDraws.push_back(rt::Random::real());

    auto caravan = std::make_shared<Caravan>(staging.caravanType, mapSymbols, &game);
    caravan->x = town->x();
    caravan->y = town->y();
    game.Caravans.push_back(caravan);
    switch (battle) {
    case ScriptedBattle::A: outfitHut(*caravan, easier); break;
    case ScriptedBattle::B:
        caravan->name = Texts::fetch(4767);
        outfitCamp(game, *caravan, easier, campDraws);
        break;
    case ScriptedBattle::C: outfitGuards(*caravan, easier); break;
    case ScriptedBattle::D: {
        // The count grows by fractions, so it is rounded to the nearest whole man: 12.6 gives 13.
        // Without a story record it is 0.
        const double men = game.Story ? std::floor(game.Story->reginsMenCount + 0.5) : 0;
        game.equipRandomCaravan(*caravan, int(men));
        break;
    }
    }
    auto settings = std::make_shared<BattleSettings>();
    settings->fieldWidth = settings->fieldHeight = staging.field;
    settings->groupLocations = {std::nullopt, PointRecord{staging.enemySquare, staging.enemySquare}};
    resetRecentlyInteracted = true;
    dialogue(*this, 9, caravan, settings, obstaclesOf(battle));
    return caravan;
}

} // namespace q2
