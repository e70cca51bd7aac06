#pragma once

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Data/ItemAmount.h"

namespace q2 {

namespace preset_detail {
inline constexpr double unset = std::numeric_limits<double>::quiet_NaN();
}

// A works a town preset starts with.
struct IndustryPreset {
    int type = 0; // row of the industry type table
    double volume = 0;
    bool forSale = true;
};

// Animals, carts or vehicles a place keeps for sale, by transport type.
struct TransportAssortmentEntry {
    int type = 0;
    double amount = 0;
};

// One course of a school: an experience field of a person and the points a day of study adds.
struct StudyEntry {
    std::string experience;
    double amount = 0;
};

// One place of a town: a shop, healer, character, school, police station or story spot.
struct TownLocationPreset {
    int category = 0; // 1 shop, 2 healing, 3 a character met there, 4 school, 5 police, 6 story spot
    int subCategory = 0;
    bool visible = true;
    int name = 0; // text id
    int symbol = 0;
    double x = preset_detail::unset, y = preset_detail::unset; // on the town picture
    bool forceName = false;
    bool hasFilters = false;
    std::vector<std::string> filters;
    std::vector<ItemAmount> assortment;
    std::vector<TransportAssortmentEntry> transportAssortment;
    double slavesAmount = 0;
    double margin = preset_detail::unset;
    double relPrice = preset_detail::unset;
    bool hasSurgeries = false;
    std::vector<int> surgeries; // 1 eye, 2 arm, 3 leg
    double character = preset_detail::unset;
    std::vector<StudyEntry> studies;
    double price = preset_detail::unset; // a school's price per day
    double faction = preset_detail::unset; // a police station's
    double reward = preset_detail::unset;
};

// A town as a new game builds it.
struct TownPreset {
    int name = 0; // text id
    double x = 0, y = 0;
    double faction = preset_detail::unset; // NaN: none
    double tax = 0;
    double population = 0;
    double noticeability = 0;
    bool allowsSlaves = false;
    double defaultStorage = 0;
    double storagePrice = 0;
    double electricityPrice = 0;
    bool entranceControl = false;
    std::vector<int> bannedGoods;
    std::map<int, double> specialPrices; // item type -> price factor
    double slavePrices = preset_detail::unset;
    double animalPrices = preset_detail::unset;
    bool constantPopulation = false;
    std::vector<int> possibleIndustries;
    std::vector<IndustryPreset> industries;
    bool noPeopleToHire = false;
    // Each person's settings as the file writes them (a JSON object); the town builder turns
    // them into person settings.
    std::vector<std::string> obligatoryPeople;
    double salaryCoefficient = preset_detail::unset;
    double maxAttributes = preset_detail::unset;
    double maxExperience = preset_detail::unset;
    bool stableEmployment = false;
    bool storyOnly = false;
    bool cantExpandStorage = false;
    double resetBeforeBuild = preset_detail::unset; // a build number
    std::vector<TownLocationPreset> locations;
};

struct StartPositionPreset {
    double x = 0, y = 0;
    double direction = 0; // radians, 0 north, clockwise
    bool moving = false;
};

struct WeaponChance {
    int item = 0;
    double probability = 0;
};

struct CaravanTransportRow {
    int type = 0;
    double amount = 0;
    bool exactPerPerson = false;
};

// A row of CaravanTypes: what a generated caravan of the type is and what it is outfitted with.
struct CaravanTypePreset {
    int name = 0; // text id
    bool aggressive = false;
    bool slavers = false;
    double faction = preset_detail::unset; // NaN: none
    double averagePeopleNum = 1;
    double peopleLevel = 1;
    double peopleExperience = 1;
    double totalWeaponsPercentage = 0;
    std::vector<WeaponChance> weapons;
    std::vector<ItemAmount> equipment; // per person
    std::vector<CaravanTransportRow> transport;
    double transportSlaves = 0;
    double money = 0;
};

// An area where random groups of one caravan type arise; position and radius in squares.
struct RandomGroupPreset {
    int x = 0, y = 0;
    int radius = 1;
    int type = 0; // a caravan type
    double intensity = 0;
};

// What a route caravan sells or buys at a point: an item type, or a category name (item 0).
struct RouteGoods {
    int item = 0;
    std::string category;
    double amount = 0;
};

struct RoutePoint {
    int town = 0;
    std::vector<RouteGoods> sell, buy;
};

struct CaravanRoute {
    bool onInit = false;
    int size = 0;
    std::vector<ItemAmount> extraEquipment; // the file writes {"type", "amount"}
    std::vector<RoutePoint> points;
};

// A change in the relations of faction `from` does not spill over to faction `to`.
struct RelationExemption {
    int from = 0, to = 0;
};

// Every table of the world presets. A game keeps its own copy and may change it; the
// shipped tables stay as they were read.
struct PresetTables {
    std::vector<std::map<int, TownPreset>> town_presets = std::vector<std::map<int, TownPreset>>(1); // entry 0: Towns
    StartPositionPreset StartPosition;
    std::map<int, CaravanTypePreset> CaravanTypes;
    std::vector<RandomGroupPreset> RandomGroups;
    std::map<int, CaravanRoute> caravanRoutes;
    std::vector<std::vector<double>> FactionRelations; // row f holds factions 0 to f-1
    std::map<int, int> factionNames; // faction -> text id
    std::vector<RelationExemption> doNotAffectRelations;

    std::map<int, TownPreset>& Towns() { return town_presets[0]; }
    const std::map<int, TownPreset>& Towns() const { return town_presets[0]; }
};

// The world's static content, read from content/presets/ on first use.
class Presets {
public:
    Presets() = delete;

    // The tables as read, with the extensions' towns; a new game takes a copy (forNewGame),
    // so nothing a game does to its tables reaches the next game.
    static const PresetTables& tables();
    static PresetTables forNewGame();

    // Caravan type -> row; type 0 is the player's caravan.
    static const std::map<int, CaravanTypePreset>& CaravanTypes();
    // The row of a caravan type, null without one.
    static const CaravanTypePreset* caravanType(int type);

    // Replaces the tables with those of the directory's files. Rows that do not read well are
    // left out; every problem names its file, row and key. Numbers that point into the presets
    // themselves (towns, factions, caravan types) and into the industry type table are checked here.
    static std::vector<std::string> load(const std::string& directory);
    // Numbers that point into the catalogue (item and transport types), checked against the
    // catalogue as it stands.
    static std::vector<std::string> check();
    static std::string defaultDirectory(); // <resource root>/content/presets

    // The extension interface changes the shipped towns in place; a game keeps the towns it
    // built, so a changed row reaches the games started or loaded after the change.
    static std::map<int, TownPreset>& shippedTowns();
    // A town row as towns.json writes it, and one of its places; nothing and the reason for
    // a row that does not read well.
    static std::optional<TownPreset> parseTown(const nlohmann::json& row, std::string& error);
    static std::optional<TownLocationPreset> parseTownLocation(const nlohmann::json& row, std::string& error);
    // The numbers load() checks between the preset tables, as the tables stand now.
    static std::vector<std::string> checkTables();
    // The highest row number of a preset table.
    static constexpr int maxRow = 9999;
};

} // namespace q2
