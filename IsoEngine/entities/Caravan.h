#pragma once

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Interface/PointRecord.h"
#include "IsoEngine/entities/CaravanConsProd.h"
#include "IsoEngine/entities/GroupSettings.h"
#include "IsoEngine/entities/HistoryPoint.h"
#include "IsoEngine/entities/LiquidsContainerEntry.h"
#include "platform/serial/SavedFields.h"

namespace rt {
class Container;
class Shape;
} // namespace rt

namespace q2 {

class Caravan;
class Character;
class EngineText;
class GameData;
class Item;
class TransportUnit;

// A collective skill as the caravan menu lists it: the getter's value times the multiplier.
struct CaravanSkillEntry {
    int name = 0; // text id
    std::string_view varName;
    double multiplier = 1;
};

// A group travelling the world map: the player's caravan (type 0) and every other band,
// trader and army. It holds its people, transport, cargo and money, its map state and
// standing orders, its ration groups and its liquid containers.
class Caravan {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    static const std::array<CaravanSkillEntry, 7> skillsList;
    static const std::array<rt::SavedField<Caravan>, 39> variablesToSave;

    // --- identity and role ------------------------------------------------------------------
    int type = 0; // row of Presets::CaravanTypes; 0 the player's caravan
    double category = NaN; // role number, set by the builders; 0 the player's caravan
    std::string name;
    bool aggressive = false;
    bool slavers = false;
    double specialPurpose = NaN;
    bool identified = false;
    int menCountPhase = 0; // 0 to 3
    bool fearless = false;
    bool cannibal = false;
    bool keepDistance = false;
    std::optional<PointRecord> guardPosition;
    bool looseGuard = false;
    bool concentrated = false;
    bool active = true;
    double randomPointer = NaN;
    double fixedPeopleNum = NaN;
    GameData* GD = nullptr;

    // --- map state --------------------------------------------------------------------------
    double x = 0;
    double y = 0;
    double direction = 0; // radians, 0 north, clockwise
    // Reading the speed of an overloaded player's caravan stops it, so getters may clear it.
    mutable bool moving = true;
    double overTown = NaN;
    double nowGoingToTown = NaN;
    std::vector<int> recentlyInteractedTowns;
    std::vector<Caravan*> recentlyInteractedCaravans;
    double squareX = NaN;
    double squareY = NaN;
    double prevSquareX = NaN;
    double prevSquareY = NaN;
    std::vector<Caravan*> nearbyCaravans;
    std::vector<int> nearbyTowns;
    bool inNearby = false;
    double prevDir = 0;
    double lastFlicker = infinity;
    bool deflected = false;
    double moveX = NaN;
    double moveY = NaN;
    double stepsLeft = NaN;
    double distanceMultiplier = 1;
    double route = NaN;
    double routePoint = 0;
    double cycleCounter = 0; // game minutes toward the next upkeep cycle
    double lastConsumption = 0; // game seconds

    // --- members and money ------------------------------------------------------------------
    std::vector<std::shared_ptr<Character>> People;
    std::vector<std::shared_ptr<TransportUnit>> Transport;
    std::vector<std::shared_ptr<Item>> Cargo;
    double money = 0;

    // --- standing orders --------------------------------------------------------------------
    bool hunt = true;
    bool collectForage = false;
    bool milk = true;
    bool shear = true;
    bool autoFillLubricant = true;
    bool autoFillWater = true;

    // Indexed by person category 1 to 10; index 0 is unused.
    std::vector<GroupSettings> groupSettings;

    // Key -1: set aside, never filled by the arrangement; 0: empty; any other key: the item
    // type of the liquid the containers are assigned to.
    std::map<int, std::vector<LiquidsContainerEntry>> liquidsContainers;

    double zoneForageDevastation = 0;
    double zonePreyDevastation = 0;
    std::vector<HistoryPoint> historicalData; // newest first
    std::vector<double> chargingBatteries; // minutes of charge of each battery

    // --- static-mode cache (refreshed by the travel map) ------------------------------------
    bool staticMode = false;
    bool needsUpdate = false;
    double staticModeSpeed = NaN;
    double staticModeSight = NaN;
    double staticModeNoticeability = NaN;
    double staticModeMorale = NaN;
    double staticModeWater = NaN;
    double staticModeFood = NaN;
    double staticModeForage = NaN;
    double staticModeMeds = NaN;
    double staticModeVisualWarPower = NaN;
    double staticModeActualWarPower = NaN;
    double staticModeDoctorSkill = NaN;
    double staticModeVeterinarySkill = NaN;
    double staticModeMechanicSkill = NaN;
    double staticModeHuntingSkill = NaN;
    double staticModeCollectingSkill = NaN;
    double staticModeSmugglingSkill = NaN;
    double staticModeTotalCargo = NaN;
    double staticModeMaxCargo = NaN;
    double staticModeFighters = NaN;
    bool staticModeElectricOverload = false;
    bool staticModeHasWindPowered = false;
    double staticModeMinWindPoweredSpeed = NaN;
    bool staticModeAllWindPowered = false;

    // --- map symbol (every type but 0) -------------------------------------------------------
    std::shared_ptr<rt::Container> mapSymbol;
    std::shared_ptr<rt::Shape> mapSymbolRotatingPart;
    std::shared_ptr<EngineText> mapSymbolText1; // name
    std::shared_ptr<EngineText> mapSymbolText2; // head count
    std::shared_ptr<rt::Container> mapSymbolParent;

    // A new caravan of a caravan type; without a game the current one. Draws only from the
    // unseeded source.
    explicit Caravan(int type = 0, std::shared_ptr<rt::Container> mapSymbolParent = nullptr,
                     GameData* gameData = nullptr);
    ~Caravan();
    Caravan(const Caravan&) = delete;
    Caravan& operator=(const Caravan&) = delete;

    double faction() const; // the type's faction, NaN without one

    // --- cargo ------------------------------------------------------------------------------
    Item* findCargo(int type) const; // the first stack of the type, null for none
    void addCargo(int type, double amount, bool markInUse = false, bool ignoreLiquidCapacity = false);
    void reduceCargo(int type, double amount, bool fromInUse = false);

    // --- liquid containers ------------------------------------------------------------------
    bool addLiquidsContainer(int containerType, double count, int listKey);
    void reduceLiquidsContainers(int containerType, double count);
    double maxLiquidAmountBeforeDistribution(int liquidType) const;
    double maxLiquidAmount(int liquidType) const;
    void arrangeLiquidsContainers(int liquidType, bool spillExcess = false);
    void distributeLiquidsContainers(bool spillExcess = false);
    void moveLiquidsContainer(int containerType, double count, int fromKey, int toKey);

    // --- people -----------------------------------------------------------------------------
    int addPerson(std::shared_ptr<Character> person);
    void removePerson(int index, bool withEquipment = false);
    void removePerson(const Character* person, bool withEquipment = false);
    void removeEquipment(Character& person);

    // --- supplies and load ------------------------------------------------------------------
    double water() const; // litres
    double food() const; // kcal
    double forage() const; // kg
    double meds() const; // g
    double fuel() const; // litres
    double electricity() const { return 1; }
    double totalCargo() const; // kg
    double maxCargo() const; // kg

    // --- ration groups and daily needs ------------------------------------------------------
    int getSettingsGroup(int category) const;
    std::vector<std::shared_ptr<Character>> getPeopleByGroup(int category) const;
    std::vector<std::shared_ptr<Character>> getPeopleByGroup(const std::vector<int>& categories) const;
    // kcal, litres and grams a day: of everybody, of one category or of a list of them.
    double totalFoodConsumption() const;
    double totalFoodConsumption(int category) const;
    double totalFoodConsumption(const std::vector<int>& categories) const;
    double totalWaterConsumption() const;
    double totalWaterConsumption(int category) const;
    double totalWaterConsumption(const std::vector<int>& categories) const;
    double totalMedicineConsumption() const;
    double totalMedicineConsumption(int category) const;
    double totalMedicineConsumption(const std::vector<int>& categories) const;
    // A day's portions (times timeFraction when it is a number) of the whole caravan, of one
    // person or of one category.
    std::vector<FoodstuffPortion> getConsumedFoodstuffs(std::nullptr_t = nullptr, double timeFraction = NaN) const;
    std::vector<FoodstuffPortion> getConsumedFoodstuffs(const Character& person, double timeFraction = NaN) const;
    std::vector<FoodstuffPortion> getConsumedFoodstuffs(int category, double timeFraction = NaN) const;
    CaravanConsProd getConsumptionProduction(bool electricityOnly = false) const;

    // --- speed, sight, skills and strength ---------------------------------------------------
    // The getters marked "cached" answer from the static-mode cache while staticMode is on.
    double speed() const; // km/h; reads the heading and the wind at every call
    double mapSpeed() const; // map units per travel step
    double speedWithoutWindPowered() const; // cached; may stop an overloaded player's caravan
    bool hasWindPowered() const; // cached
    bool allWindPowered() const; // cached
    double minWindPoweredSpeed() const; // cached; +inf without a free wind-powered unit
    double sight() const; // cached; -inf without people
    double noticeability() const; // cached (for a moving caravan; halved standing)
    double morale() const; // cached
    int fighters() const; // cached
    double visualWarPower() const; // cached
    double actualWarPower() const; // cached
    double doctorSkill() const; // cached
    double veterinarySkill() const; // cached
    double mechanicSkill() const; // cached
    double huntingSkill() const; // cached
    double collectingSkill() const; // cached
    double smugglingSkill() const; // cached
    double commonRecoverSkillEquation(std::string_view prefix) const;
    double maxSmuggle() const; // kg
    int devicesWorking(int itemType) const;
    bool electricOverload() const; // cached
    // Refreshes the cache while static mode is on; does nothing otherwise.
    void update();

    // --- sharing-out of equipment and carts ---------------------------------------------------
    void distributeWeapons();
    void distributeAmmo();
    void distributeArmor();
    bool hasUnattachedCarts() const;
    void distributeTransport(bool unhookAll = true, bool skipUpdate = false);

    // --- transport, passengers, drivers and experience ------------------------------------------
    void addTransport(int unitType);
    void addTransport(std::shared_ptr<TransportUnit> unit);
    // Held by value so the unit outlives its removal from Transport for the caller.
    void removeTransport(std::shared_ptr<TransportUnit> unit, bool keepLinks = false);
    void fillLubricant(TransportUnit& unit);
    void fillWater(TransportUnit& unit);
    // False when some vehicle that needs a driver is left without one.
    bool distributeDrivers();
    void distributePassengers(bool unseatFirst = true, bool skipUpdate = false);
    void distributeExperience(std::string_view skillName, std::string_view experienceField, double amount);
    void removeAllPassengers();
    int animals() const;
    bool hasVehiclesWithoutDrivers() const;
    double passengersWeight() const; // kg of everybody and everything that rides
    void destroy();
    void remove();

private:
    void buildMapSymbol();
    const GroupSettings* group(int number) const;
    double selectedTotal(const std::optional<std::vector<int>>& categories, int which) const;
    std::vector<FoodstuffPortion> foodstuffs(const std::vector<int>& categories, const Character* person,
                                             double timeFraction) const;
    double typicalCollectiveSkillFormula(std::string_view getterName) const;
    double liveSpeedWithoutWindPowered() const;
    double liveNoticeability() const;
    double liveVisualWarPower() const;
    double liveActualWarPower() const;
    double liveSkill(std::string_view prefix) const;
};

} // namespace q2
