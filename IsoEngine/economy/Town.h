#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Data/ItemAmount.h"
#include "Data/Presets.h"
#include "IsoEngine/economy/ConsProdResult.h"
#include "IsoEngine/economy/ConsProdSummary.h"
#include "IsoEngine/economy/IllegalAction.h"
#include "IsoEngine/economy/PlayersStorageEntry.h"
#include "IsoEngine/economy/TownConsProd.h"
#include "IsoEngine/economy/TownLocation.h"
#include "IsoEngine/entities/HistoryPoint.h"
#include "platform/serial/SavedFields.h"

namespace q2 {

class Character;
struct CharacterSettings;
class GameData;
class Industry;
class Item;

// A town's economy: its market, treasury, people, works and places, and what the player keeps
// and runs there; and the figures the price model and the town cycle are built on.
class Town {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    static const std::array<rt::SavedField<Town>, 24> variablesToSave;
    // The history is most of a saved town, so a loader may read it apart, on another thread:
    // the rows but its own, and the history of a saved record read as its row reads it
    // (false, and the list untouched, when the record has none or it does not fit).
    static std::span<const rt::SavedField<Town>> variablesToSaveButHistory();
    static bool readSavedHistory(const rt::Value& record, std::vector<HistoryPoint>& out);

    int cycleCounter = 0; // game minutes toward the next town cycle
    int type = 0; // the preset number, its index in Towns
    std::vector<TownLocation> locations; // by preset place
    std::vector<std::shared_ptr<Character>> people; // for hire
    double population = 0;
    std::vector<std::shared_ptr<Industry>> industries;
    std::vector<std::shared_ptr<Item>> stock; // the market
    std::vector<ItemAmount> incompleteProduction;
    double electricityPrice = 0;
    double money = 0;
    std::vector<std::shared_ptr<Industry>> playersIndustries;
    std::vector<PlayersStorageEntry> playersStorage;
    double playersStorageSpace = 0; // kg
    std::vector<ItemAmount> playersIncompleteProduction;
    double playersMoney = 0;
    double unemployed = 0;
    std::map<int, double> prices; // item type -> derived base price
    double tax = 0;
    bool allowsSlaves = false;
    std::vector<IllegalAction> illegalActions;
    std::optional<bool> _constantPopulation;
    std::vector<HistoryPoint> historicalData; // newest first
    double GDPperCapita = NaN; // unset until the first town cycle
    bool active = true;
    bool discovered = false;
    std::optional<std::string> altName;
    GameData* GD = nullptr; // never owns
    std::optional<std::vector<int>> _bannedGoods;
    std::optional<std::map<int, double>> _specialPrices;
    std::optional<double> _faction; // NaN: no faction
    std::optional<bool> _entranceControl;

    // Builds the town from row `type` of the shipped town presets; a type without a row
    // builds an empty town. TODO: read the game's own copy of the tables once GameData keeps one.
    Town(int type, GameData* game);
    // Builds the town from the given preset (what a game's own tables hold). A town about to
    // take its people from a save hires none of its own.
    Town(int type, GameData* game, TownPreset preset, bool hirePeople = true);
    ~Town();
    Town(const Town&) = delete;
    Town& operator=(const Town&) = delete;

    const TownPreset& preset() const { return preset_; }

    std::string name() const;
    double x() const { return preset_.x; }
    double y() const { return preset_.y; }
    double noticeability() const { return preset_.noticeability; }
    const std::vector<int>& possibleIndustries() const { return preset_.possibleIndustries; }
    double occupiedPlayersStorageSpace() const;
    double storagePrice() const;
    double wealthFactor() const;
    double perfectFoodPrice() const;
    double totalFoodConsumption() const;
    double foodConsumption() const { return totalFoodConsumption(); }
    double totalWaterConsumption() const;
    double upperBodyClothingConsumption() const;
    double lowerBodyClothingConsumption() const;
    double shoesConsumption() const;
    double hatConsumption() const;
    // A consumption category's daily figure by its name; 0 for an unknown name.
    double categoryConsumption(const std::string& category) const;
    // The same by the category's index in `GameData::itemCategories`.
    double categoryConsumption(std::size_t category) const;
    double slavePrices() const;

    // Preset values a story event may override.
    bool constantPopulation() const { return _constantPopulation.value_or(preset_.constantPopulation); }
    void setConstantPopulation(bool v) { _constantPopulation = v; }
    const std::vector<int>& bannedGoods() const { return _bannedGoods ? *_bannedGoods : preset_.bannedGoods; }
    void setBannedGoods(std::vector<int> v) { _bannedGoods = std::move(v); }
    double faction() const { return _faction.value_or(preset_.faction); }
    void setFaction(double v) { _faction = v; }
    bool entranceControl() const { return _entranceControl.value_or(preset_.entranceControl); }
    void setEntranceControl(bool v) { _entranceControl = v; }
    const std::map<int, double>& specialPrices() const {
        return _specialPrices ? *_specialPrices : preset_.specialPrices;
    }
    void setSpecialPrices(std::map<int, double> v) { _specialPrices = std::move(v); }

    // The stock operations, on the market or on a place's stock.
    void addToStock(int itemType, double amount);
    void addToStock(int itemType, double amount, std::vector<std::shared_ptr<Item>>& list);
    void addToStock(int itemType, double amount, std::vector<PlayersStorageEntry>& list);
    void removeFromStock(int itemType, double amount);
    void removeFromStock(int itemType, double amount, std::vector<std::shared_ptr<Item>>& list);
    void removeFromStock(int itemType, double amount, std::vector<PlayersStorageEntry>& list);

    double getItemBasePrice(int itemType) const;
    std::vector<ItemAmount> generatePopulationConsumption(double days = 1) const;
    // The summary of all the town's works. It is kept between calls and built again once anything
    // it is made from has changed, so a reference stays good only until the town changes.
    const ConsProdSummary& getConsumptionProduction() const;
    // The summary without the given works, built afresh.
    ConsProdSummary getConsumptionProduction(const std::vector<const Industry*>& leaveOut) const;
    void abolishSlavery();
    void remove();

    // --- the town economy cycle (TownCycle.cpp) ---------------------------------------------
    // One twelve-hour cycle: income, works, food, water, clothing, household goods, the
    // gross product, selling off unwanted stock, the history kept, and the police. The town
    // stage of the world tick runs it while `cycleCounter` holds a whole cycle.
    void runCycle();
    // How likely the police find out one offence in a cycle.
    static double smugglingDetectionChance(const IllegalAction& offence);

    // --- population and labour, steps of the cycle (TownPopulation.cpp) ---------------------
    // Public so a step can be run by itself; the cycle runs them in this order.
    void updatePopulation();
    void updateEmployment();
    void updatePeopleForHire();
    void expandIndustries(const TownConsProd& consProd);
    // The townspeople at work in the town's and the player's works.
    double employedTownspeople() const;
    // The cycle's surplus per consumption category (kcal for food) and per other item.
    struct ExpansionBalances {
        // The categories an item counts in (indices into itemCategories) and its kcal a unit.
        struct Kind {
            std::vector<std::size_t> categories;
            double calories = 0;
        };
        std::vector<double> categories; // by itemCategories
        std::vector<ItemAmount> items;
        mutable std::map<int, Kind> kinds; // each item's looked up once a cycle
        const Kind& kindOf(int itemType) const;
    };
    ExpansionBalances expansionBalances(const TownConsProd& consProd) const;
    // How much a works' growth would help: inputs in surplus raise it, outputs in surplus lower it.
    static double expansionScore(const Industry& industry, const ExpansionBalances& balances);

    // --- the player's works, a step of the cycle (TownPlayersIndustries.cpp) ----------------
    void runPlayersIndustries();
    // Their production on the storage, what finds no room sold to the town.
    void producePlayersGoods();

    // --- the shops' turnover, a step of the cycle (TownShops.cpp) ----------------------------
    void runShops();
    // One shop's sales to the townsfolk and restocking; the market place keeps the town's till.
    void turnOverShop(TownLocation& location, bool marketPlace);

private:
    // Everything the summary is made from, doubles by their bits so an unset figure matches itself.
    struct SummaryInputs {
        struct Works {
            const Industry* industry;
            int type;
            std::uint64_t employees;
            bool operator==(const Works&) const = default;
        };
        static Works worksOf(const Industry* industry);
        std::uint64_t content, population, GDPperCapita;
        int type;
        std::vector<Works> industries;
        bool operator==(const SummaryInputs&) const = default;
    };

    TownPreset preset_;
    std::vector<Producer> producers_; // the works as the cycle runs them, kept for their lists' room
    mutable ConsProdSummary summary_;
    mutable std::optional<SummaryInputs> summaryInputs_;

    void build(bool hirePeople);
    void buildLocation(const TownLocationPreset& p);
    double buildIndustries();
    void generatePeople();
    // A new person for hire, the preset's salary coefficient times the given factor.
    CharacterSettings personForHire(double salaryFactor) const;
    // An expansion's cost, in pieces, to the town's shops and the towns of the world.
    void spreadExpansionCost(double cost);
    ConsProdSummary buildSummary(const std::vector<const Industry*>& leaveOut) const;
    SummaryInputs summaryInputs() const;
    bool summaryCurrent() const;

    // The steps of the town economy cycle, in their order (TownCycle.cpp).
    void runStoryChecks();
    void openHistoryPoint();
    TownConsProd runIndustries();
    double feedPopulation(TownConsProd& consProd);
    void drinkWater(double water);
    void dressPopulation();
    void supplyHouseholds(TownConsProd& consProd);
    void measureGrossProduct();
    void sellUnwantedStock(const TownConsProd& consProd);
    void closeCycle();
    void detectSmuggling();
};

} // namespace q2
