#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Data/ItemAmount.h"
#include "Interface/ColorRecord.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/economy/ConsProdResult.h"
#include "IsoEngine/economy/ConsProdSummary.h"
#include "IsoEngine/entities/ItemTypes.h"

namespace q2 {

class Caravan;
class Item;
class Town;
struct TownLocation;

// The running game. This is its start: the class-level constants, settings and helpers
// that people, items, transport and caravans read, and the world fields they use.
class GameData {
public:
    // --- class-level values -----------------------------------------------------------
    static GameData* currentGame; // set by the constructor
    // The widgets' own sound switch: whatever sets it here sets it for the whole kit.
    static inline bool& soundFXOn = KitSettings::soundFXOn;

    // Game minutes between two upkeep cycles.
    static constexpr int peopleCycleLength = 360;
    static constexpr int transportCycleLength = 360;
    static constexpr int caravanCycleLength = 360;
    static constexpr int townCycleLength = 720;
    // Game minutes one travel step lasts per speed step.
    static constexpr int mapModeTimeMultiplier = 4;

    // Grams of medicine (type 63) one person takes per day at dosage levels 0 to 4.
    static const std::vector<double> medsDosage;
    // Money per missing health point.
    static constexpr double healPersonPrice = 40;
    static constexpr double healAnimalPrice = 20;
    static constexpr double repairCartPrice = 25;
    static constexpr double repairCarPrice = 70;

    // Consumption categories of the town economy: a row belongs to one when its flag of
    // that name is set.
    static const std::vector<std::string> itemCategories;
    static const std::map<std::string, int> itemCategoryNames; // name -> text id
    static bool belongToTheSameCategory(const CatalogueRow& a, const CatalogueRow& b);

    // Share of a town's people of working age, who fill its works or are unemployed.
    static constexpr double workersPercentage = 0.85;
    // Euro per kcal, the mean over the food goods; the global price derivation keeps it.
    static double foodAveragePrice;
    // Euro per piece, the means over each clothing category.
    static double upperBodyClothingAveragePrice;
    static double lowerBodyClothingAveragePrice;
    static double shoesAveragePrice;
    static double hatAveragePrice;
    // Euro per inhabitant and day, the mean over the towns that have a figure.
    static double averageGDPperCapita;
    // A category's average price by its name; 0 for an unknown name.
    static double categoryAveragePrice(const std::string& category);

    // --- the price curve (GameDataPrices.cpp) ---------------------------------------------
    static constexpr double minPricePercentage = 0.8;
    static constexpr double priceAmplification = 1;
    // The area under the marginal-price curve from stock 0 to `stockLevel`.
    static double oneIntegral(double stockLevel, double referencePrice, double consumption, double production,
                              double steepness);
    // The price of moving the stock between two levels, in either order.
    static double priceEquation(double stockA, double stockB, double referencePrice, double consumption,
                                double production, double steepness = 1);
    // How far the stock must fall (or rise, with `increase`) for the area moved to equal `money`.
    static double reversePriceEquation(double stock, double money, double referencePrice, double consumption,
                                       double production, double steepness, bool increase = false);

    // Kinds of a hunting catch and of eggs found while hunting, with their chances.
    static const std::vector<ItemAmount> huntingItems;
    static const std::vector<ItemAmount> huntingEggs;
    // Item types of the goods rows that charge batteries, in goods-row order; rebuilt by
    // every constructor so extension rows count.
    static std::vector<int> chargers;

    // Adds the entry's amount to the list's first entry of that item, else appends it.
    static void addItemToArray(std::vector<ItemAmount>& list, const ItemAmount& entry);

    // --- the running game ---------------------------------------------------------------
    double Time = 2509568400; // game seconds
    double squareSize = 500; // map units per side of a world-grid cell
    double windDirection = 0; // radians, 0 north, clockwise; where the wind blows to
    double windStrength = 0; // 0 to 60 on the scale of travel speeds
    bool distributeBatteries = true;
    bool transportAsPassengers = false;
    int difficulty = 2; // 1 easier, 2 normal
    // TODO: Caravans, Squares, factionRelations, Story and the persistent screens
    // come with the world builder, modes and saves.

    // The trade price of an amount at a town's market (no shop) or at one of its shops,
    // and the amount a sum of money buys there (or that must be sold to raise it).
    double calculatePrice(const Town& place, int itemType, double amount, bool buying = true,
                          const TownLocation* shop = nullptr) const;
    double itemAmountFromPrice(const Town& place, int itemType, double money, bool buying = true,
                               const TownLocation* shop = nullptr) const;
    double commonPriceFunction(const Town& place, int itemType, double amountOrMoney, bool buying, bool forward = true,
                               const TownLocation* shop = nullptr) const;

    // At a caravan: the nearest town's reference price, the caravan's cargo and figures, no
    // tax, and twenty times the price when buying from it.
    double calculatePrice(const Caravan& place, int itemType, double amount, bool buying = true) const;
    double itemAmountFromPrice(const Caravan& place, int itemType, double money, bool buying = true) const;
    double commonPriceFunction(const Caravan& place, int itemType, double amountOrMoney, bool buying,
                               bool forward = true) const;

    // --- production figures (GameDataProduction.cpp) -------------------------------------
    // What the producers really use and make over `scale` days against the stock, each
    // held back by its scarcest input and by the electricity made alongside. Reads only.
    static ConsProdResult calculateConsumptionProduction(const std::vector<Producer>& producers,
                                                         const std::vector<std::shared_ptr<Item>>& stock,
                                                         double scale = 1);
    // Daily production (or consumption) of the item at the town; kcal for food.
    double getTheoricalItemProductionOrConsumption(const Town& place, int itemType, bool production = true) const;
    // Daily production of the item in the town's newest history point; kcal for food.
    double getActualItemProduction(const Town& holder, int itemType) const;
    double getTheoricalItemProductionOrConsumption(const Caravan& place, int itemType, bool production = true) const;
    double getActualItemProduction(const Caravan& holder, int itemType) const;

    // --- global prices (GameDataGlobalPrices.cpp) ----------------------------------------
    std::vector<std::shared_ptr<Town>> Towns; // by preset number
    std::map<int, double> globalPrices; // item type -> euro
    std::vector<int> itemsToUpdate; // the monthly refresh's queue
    bool updatingEconomy = false;
    // Derives every item's base price in each town and its global price (unless `partial`),
    // then the category averages and the average product per head.
    void updateEconomy(bool partial = false);
    // Derives one item: what it costs where it is made at a surplus, and delivered elsewhere.
    void calculatePriceForItem(int itemType);
    double globalItemPrice(int itemType) const;
    // Opens a new, empty period in front of the holder's log.
    void newHistoricalPoint(Town& holder) const { newHistoricalPoint(holder, Time); }
    static void newHistoricalPoint(Town& holder, double time);
    void newHistoricalPoint(Caravan& holder) const { newHistoricalPoint(holder, Time); }
    static void newHistoricalPoint(Caravan& holder, double time);

    // --- outfitting of generated caravans (GameDataOutfitting.cpp) -----------------------
    // Crew, weapons, equipment, animals and carts, slaves and cash of a fresh caravan from its
    // type's row, every value drawn from the seeded stream (from `pointer` when given). A save
    // keeps only the caravan's randomPointer and fixedPeopleNum and rebuilds it through this,
    // so the order of the draws here must never change.
    void equipRandomCaravan(Caravan& caravan, std::optional<int> fixedPeopleNum = std::nullopt,
                            std::optional<double> pointer = std::nullopt);
    // One of seven bright clothing colours, by one seeded draw.
    static ColorRecord randomBrightColor();

    // A new game. TODO: build the world from the presets (with the world builder).
    GameData();
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

private:
    static void rebuildChargers();
    // The item's daily figure in a town summary, with its category's; kcal for food.
    static double summaryItemFigure(const ConsProdSummary& summary, int itemType, bool production);
};

} // namespace q2
