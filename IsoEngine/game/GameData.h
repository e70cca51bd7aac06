#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Data/ItemAmount.h"
#include "Interface/ColorRecord.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/economy/ConsProdResult.h"
#include "IsoEngine/economy/ConsProdSummary.h"
#include "IsoEngine/economy/KnownPrice.h"
#include "IsoEngine/entities/CharacterSettings.h"
#include "IsoEngine/entities/ItemTypes.h"
#include "IsoEngine/game/DLCContent.h"
#include "IsoEngine/game/GameDate.h"
#include "IsoEngine/game/LanguageEntry.h"
#include "IsoEngine/game/MapPoint.h"
#include "IsoEngine/game/MapSquare.h"
#include "IsoEngine/game/ModeArgument.h"
#include "IsoEngine/game/OpenDialogueRecord.h"
#include "IsoEngine/game/StoryInterface.h"
#include "IsoEngine/game/WorkshopRecipe.h"
#include "platform/serial/SavedFields.h"

namespace rt {
class Container;
struct Event;
class LocalStore;
class Shape;
struct StoreStatus;
class TextField;
} // namespace rt

namespace q2 {

class Caravan;
class CaravanMenu;
class Character;
class Dialogue;
class EngineText;
class GameHost;
class Item;
class MapMode;
class NavigationScreen;
class Qavrelin2MainStory;
class Town;
struct TownLocation;
class TutorialOverlay;
class TutorialWindow;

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
    // The most people equipRandomCaravan can make for a caravan of the type, crew and slaves,
    // when no fixed number is asked for.
    static int mostPeopleGenerated(int caravanType);
    // One of seven bright clothing colours, by one seeded draw.
    static ColorRecord randomBrightColor();

    // --- route caravans, caravan steering and known prices (GameDataRoutes.cpp) ----------
    // Makes the caravan of a route at its first town, trades there and sends it on.
    void createCaravanOnRoute(int route);
    // Trades at the point the route caravan has reached (selling, its supplies since the last
    // stop, refills, buying with its free capacity) and sends it to the next point whose town
    // is active. With no other such point it waits a day where it is and then trades again.
    void arriveAtRoutePoint(Caravan& caravan);
    // Takes the caravan's daily consumption for the time since lastConsumption out of its
    // cargo, then stamps lastConsumption; unset, it is only stamped.
    void consumeFromLastPoint(Caravan& caravan);
    // Buys at the town's market until the caravan holds `target` of an item type, or of a
    // category (counted in kcal for "food"). Liquids only as far as the containers take them.
    void refillSupply(Caravan& caravan, int itemType, double target, Town& town);
    void refillSupply(Caravan& caravan, const std::string& category, double target, Town& town);
    // Heads the caravan for a town; a route caravan gets its fixed steps there.
    void directCaravanToTown(Caravan& caravan, int town);
    // Heads the caravan for the nearest active town whose population changes, by |dx| + |dy|.
    // False for a caravan that is not one of Caravans, or an index out of range.
    bool directCaravanToNearestTown(const Caravan& caravan);
    bool directCaravanToNearestTown(int caravan);
    // Records a unit price the player saw at a shop; ignored where town or shop is not found.
    void addKnownPrice(int itemType, const Town& town, const TownLocation& location, double price, bool buying);
    // Travel steps (of 4 game minutes) a route caravan waits when no other town of its
    // route is active.
    static constexpr double routeWaitSteps = 360;

    // --- calendar and list helpers (GameDataCalendar.cpp) ---------------------------------
    // Game seconds from the start of year 1 as a date. Year 1 and every year divisible by 4
    // have 366 days (no century rule).
    static GameDate staticMakeDate(double seconds);
    GameDate makeDate() const { return staticMakeDate(Time); }
    GameDate makeDate(double time) const { return staticMakeDate(time); }
    // Merges every entry of `other` into the list, in `other`'s order.
    static void addArrayToArray(std::vector<ItemAmount>& list, const std::vector<ItemAmount>& other);
    // Squeezes a one-line field whose text needs more than `width` (default: its present width)
    // into that width by scaling it horizontally, so the whole text stays readable.
    static void makeLineFit(rt::TextField& field, std::optional<double> width = std::nullopt);

    // --- faction relations and reputations (GameDataRelations.cpp) -------------------------
    // Row f holds faction f's relations with factions 0 to f-1; faction 0 is the player.
    std::vector<std::vector<double>> factionRelations;
    std::map<int, bool> revealedFactions; // faction -> true once the player has met it
    std::shared_ptr<Qavrelin2MainStory> Story;
    bool storyMode = false; // story game, else free play
    // A faction is a whole number from 0 below this; anything else (NaN: none) is no faction.
    static constexpr int maxFactions = 1000;
    // Reading a relation of the player's reveals the other faction, unless `noReveal`.
    double getFactionRelations(double a, double b = 0, bool noReveal = false);
    void setFactionRelations(double a, double b, double value);
    // Changes the relation of a and b, and every third faction's relation with each of them by
    // its share of the change (a relation of 100 passes it all on), bar the exempted ones.
    void affectFactionRelations(double delta, double a, double b = 0);
    void checkRevealedFactions(double a, double b);
    void affectSpecificReputation(int reputation, double delta);
    // --- slavery reputation (GameDataSlavery.cpp) ------------------------------------------
    // Specific reputation 7, the name of a slaver: enslaving raises it (from below 0 straight
    // to 5); a person given is stamped with the time.
    void enslaveAPerson(Character* person = nullptr);
    // Freeing costs 7 within three hours of the enslavement, else 1; while other slaves
    // remain in the player's caravan the name stays at 1 at least.
    void freeASlave(const Character& person);
    static constexpr double freshSlaveTime = 10800; // game seconds

    // --- the squares grid (GameDataSquares.cpp) --------------------------------------------
    // Column -> row -> cell; a map point lies in column floor(x / squareSize), row
    // floor(y / squareSize), both may be negative. Cells exist where something was written.
    std::map<int, std::map<int, MapSquare>> Squares;
    // "town" appends the town number `value`, "group" sets the chance of caravan type `value`
    // to `p`.
    void setSquareValue(int sx, int sy, std::string_view what, int value,
                        double p = std::numeric_limits<double>::quiet_NaN());
    // "addcaravan" appends the caravan, "removecaravan" removes its first occurrence.
    void setSquareValue(int sx, int sy, std::string_view what, const std::shared_ptr<Caravan>& caravan);
    // Spreads a chance over the disc of cells around (sx, sy), falling to 0 at `radius`
    // cells, and combines it with the chances already there as independent ones.
    void setGroupProbabilitiesArea(int sx, int sy, int type, double intensity, int radius);
    // The cell's own lists; an empty list, never stored, for a cell that does not exist.
    const std::vector<int>& getSquareTowns(int sx, int sy) const;
    const std::map<int, double>& getSquareGroupProbabilities(int sx, int sy) const;
    const std::vector<std::shared_ptr<Caravan>>& getSquareCaravans(int sx, int sy) const;
    void eliminateAllRandomGroups(int type);
    // Outside story mode hides the story-only towns and the characters met in towns.
    void setLocationsVisibility();

    // --- the game object and its world (GameDataWorld.cpp; tables in GameDataTables.cpp) ---
    // Tuning constants.
    static constexpr double eyeSurgeryPrice = 10000; // times the healer's relative price
    static constexpr double armSurgeryPrice = 6000;
    static constexpr double legSurgeryPrice = 8000;
    static constexpr double startIndustryMultiplier = 3; // founding costs the price times this
    static constexpr double downsizeIndustriesRate = 0.35; // share of the value refunded
    static constexpr double sellIndustriesRate = 0.55; // share of the price paid
    // Least morale at which a person can be taken back or recruited.
    static constexpr double rehireVolunteerMorale = 50;
    static constexpr double rehireMercenaryMorale = 30;
    static constexpr double hirePrisonerMorale = 30;
    static constexpr double hireSlaveMorale = 40;

    static double averageSlavePrice; // reference price of a person in trades
    static bool musicOn; // cleared when no sound channel opens
    // The newest storage-full box while it is shown (the host's top layer holds it).
    static std::weak_ptr<rt::Container> localStorageError;

    // Specific reputation 1 to 8 -> text id of its name; index 0 is empty.
    static const std::vector<int> reputationNames;
    // Quest number -> text id of its description; extensions add and delete entries.
    static std::map<int, int> missionDescriptions;
    // What the caravan's workshop makes; extensions add and delete rows.
    static WorkshopRecipes workshopRecipes;
    static const std::vector<LanguageEntry> languages;
    // The scripted companion the story adds; its name is fetched when a game is built.
    static CharacterSettings LOIS_SETTINGS;

    // Settings (the settings window, the battle options and the new-game screen set them).
    double gameSpeed = 1; // 0 paused, 1, doubleSpeed or tripleSpeed
    double doubleSpeed = 2;
    double tripleSpeed = 3;
    bool autoSave = false;
    bool pauseOnExitTown = false;
    bool interactWithFriendlyCaravans = true;
    bool advancedTrading = false;
    bool showTutorial = false;
    bool canBreakEconomy = false;
    bool adultContent = false;
    bool autoCenter = true;
    bool showGrid = true;
    double walkAnimationSpeed = 1;

    // World state.
    double seed = std::numeric_limits<double>::quiet_NaN(); // of the seeded generator, 0 to 16777215
    double globalCounter = 0; // game seconds since the last 15:00
    double monthlyCounter = 0; // days since the last monthly price refresh
    int build = 0; // of the program that wrote the game
    std::vector<std::shared_ptr<Caravan>> Caravans; // index 0 is the player's caravan
    std::vector<KnownPrice> knownPrices; // in the order first seen
    std::vector<double> producedToday; // workshop recipe number -> runs made today
    std::vector<int> missingRoutes; // caravan routes whose caravan is still to be made
    double mapCenterX = 1668;
    double mapCenterY = 1735;
    double mapScale = 1;
    std::optional<MapPoint> routeStart;
    std::optional<MapPoint> routeEnd;
    double sextantExperience = 0; // fixes taken
    std::vector<double> lastSextantPos; // x, y of the last fix; empty when none
    double lastSextantOffset = std::numeric_limits<double>::quiet_NaN(); // map units
    double lastSextantMeasurement = std::numeric_limits<double>::quiet_NaN(); // game seconds

    // --- the daily tick's clock (GameData.cpp) ---
    // What globalCounter is at the current Time: game seconds since the last 15:00.
    double secondsSinceDailyTick() const;

    bool warnedAboutAdvancedTrading = false;
    std::map<int, bool> displayedTutorials; // overlay number -> shown
    std::map<int, bool> initiatedDLC; // extension id -> its game-start hook ran
    std::map<int, bool> removedDLC; // extension id -> its content was stripped

    // Screens and working state (never saved).
    GameHost* parent = nullptr; // the program hosting the game; never owns
    std::shared_ptr<rt::Container> screenNode; // holds the screens, the wait box and overlays
    int mode = 0;
    std::optional<int> cameFromMode;
    std::shared_ptr<rt::Container> currentScreenContainer;
    std::shared_ptr<MapMode> mapMode;
    std::shared_ptr<CaravanMenu> caravanMenu;
    std::shared_ptr<NavigationScreen> navigationMode;
    std::shared_ptr<rt::Container> suspendedTownMode;
    int lastCaravanMenuCategory = 2;
    int lastTownCategory = 1;
    std::shared_ptr<Dialogue> waitBox;
    std::shared_ptr<EngineText> waitBoxText;
    bool skipPause = false;
    bool displayDLCIncompatibilityWarning = false;

    // --- tutorial overlays and sound switches (GameDataTutorials.cpp) --------------------
    // A hole cut into the dimming layer: its corners x1, y1, x2, y2 in stage pixels.
    using TutorialRect = std::array<double, 4>;
    // The pulsing save reminder (overlay 34) while it is up.
    struct SaveButtonReminder {
        std::shared_ptr<rt::Container> disp;
        std::shared_ptr<rt::Shape> bg;
        std::shared_ptr<EngineText> message;
        std::shared_ptr<rt::Container> mKayButton;
        std::shared_ptr<rt::Shape> arrow;
        int frame = 0;
    };
    bool tutorialOn = false; // an overlay is up: the screens below keep still
    std::shared_ptr<TutorialOverlay> tutorialSprite;
    std::function<void()> onTutorialProceed;
    std::shared_ptr<rt::Container> tutorialGrid; // the dither, composited as one layer
    std::shared_ptr<rt::Shape> tutorialMask; // erases the holes out of the dither
    std::shared_ptr<rt::Container> okButton; // moved into each new window
    SaveButtonReminder saveButtonReminder;
    // Set by the battle screen while it runs: true halts its field and interface, false
    // lets them go on. Battle overlays hold the battle while they are up.
    std::function<void(bool)> pauseBattle;
    // Shows overlay `num` once per game; with tutorials off only the save reminder (34).
    // Asked while another overlay is up, it shows nothing and leaves `num` unshown.
    void displayTutorial(int num, bool forceMusicMute = false);
    // The OK action: takes the overlay down and runs its follow-up.
    void tutorialProceed(rt::Event* event = nullptr);
    void switchShowTutorial();
    // Cuts the holes into the dimming layer (none: all dimmed) and returns the layer.
    std::shared_ptr<rt::Container> generateTutorialGrid(const std::vector<TutorialRect>& rects = {});
    // anchor "bottom" puts the window's lower edge at y, "middle" its centre, else its top.
    std::shared_ptr<TutorialWindow> generateTutorialWindow(const std::string& text, double width,
                                                           const std::string& anchor, double x, double y);
    // A white arrow from its tail (x1, y1) to its tip (x2, y2).
    static std::shared_ptr<rt::Shape> generateTutorialArrow(double x1, double y1, double x2, double y2);
    void saveButtonReminderEF(rt::Event* event = nullptr);
    // The constructor's first step: the shared OK button, dimming layer and mask.
    void buildTutorialParts();
    // Takes any overlay down and drops the shared parts; `remove` calls it.
    void removeTutorialParts();
    // The sound switches as fields, so settings windows can bind to them by name.
    bool soundFXControl() const { return soundFXOn; }
    void soundFXControl(bool on) { soundFXOn = on; }
    bool musicControl() const { return musicOn; }
    void musicControl(bool on) { musicOn = on; }

private:
    void showSaveButtonReminder();
    void removeSaveButtonReminder();
    std::uint64_t reminderFrameListener = 0;

public:
    // What the constructor is given for `saved`: nothing (build a new world), a number (an
    // empty world the caller loads stage by stage, then finishes), or save bytes.
    using SavedArgument = std::variant<std::monostate, int, std::vector<std::uint8_t>>;
    // Why the save bytes given to the constructor were refused; empty when nothing was
    // refused. A refused game stays empty and has no screens.
    std::string loadError;

    // A game for the shell: a new world, or an empty one to load into. The argument's
    // difficulty defaults to 1 (easier), unlike the field's own default of 2.
    GameData(std::shared_ptr<rt::Container> screenNode, GameHost* main, SavedArgument saved = {},
             bool storyMode = false, int difficulty = 1, std::shared_ptr<Character> hero = nullptr);
    // Builds the persistent screens and the wait box; a new game also queues its first route
    // caravans.
    void finishInitialization(bool newGame = false);

    // --- saving and loading (GameDataSave.cpp, GameDataLoad.cpp, GameDataMigrations.cpp) ---
    // The build number this program writes into its saves.
    static constexpr int saveBuild = 205;
    // The fields of the game a save holds, in the order it writes them.
    static const std::array<rt::SavedField<GameData>, 46> variablesToSave;
    // The whole game as save bytes: the typed record, AMF 3, zlib. Empty when the game cannot
    // be written (a value past what a save may hold), so a caller never stores a broken save.
    std::vector<std::uint8_t> generateSave();
    // The save record before packing; generateSave packs exactly this.
    rt::Value saveRecord();
    // Reads save bytes back into this game, which must still be empty. Stages 0 to 6 in
    // turn (one per frame), or all of them at once without a stage. A stage that finds the
    // save bad refuses it: false, loadError says why, this game is emptied again and the
    // generator and the class-level values are as before the load began.
    bool load(const std::vector<std::uint8_t>& data, std::optional<int> stage = std::nullopt);
    // Extension ids loaded now; content of any other extension the save knew is stripped.
    static std::map<int, bool> loadedExtensions;

    // --- the storage-full box (GameDataStorageBox.cpp) ----------------------------------
    // Listens to both local stores: a failed flush, while a game runs in a host, shows the
    // box with the size of the saved games.
    static void netStatusError(const rt::StoreStatus& status);
    // "0 KB" below 1048576 bytes (rounded up), else megabytes to one decimal rounded up.
    static std::string formatStorageSize(double bytes);

    // --- screen modes, travel music and leaving the game (GameDataModes.cpp) -------------
    // The modes of setMode.
    static constexpr int noMode = 0, travelMode = 1, battleMode = 2, caravanMenuMode = 3, townMode = 4,
                         routePlannerMode = 5, gameOverMode = 6, conversationMode = 7, characterSetUpMode = 8,
                         storyIntroMode = 9;
    static inline const std::string travelMusicName = "TravelModeMusic";
    // The loaded extensions in load order; the extension loader fills it.
    static std::vector<DLCContent> loadedDLC;
    // Charged batteries a person or a caravan uses in the battle being fought.
    struct BatteryRecord {
        std::variant<std::shared_ptr<Character>, std::shared_ptr<Caravan>> from;
        double amount = 0;
    };
    std::vector<BatteryRecord> batteriesToRemove;
    bool travelModeMusic = false; // the music channel is open
    double travelModeMusicControl = 0; // its volume
    bool musicPlaying = false;
    StoryInterface storyInterface; // events, quests and conversations of the story
    // Switches the shown screen (a to e as each mode takes them: see ModeArgument).
    void setMode(int m, ModeArgument a = {}, ModeArgument b = {}, ModeArgument c = {}, ModeArgument d = {},
                 ModeArgument e = {});
    // Starts the travel music from its beginning; it repeats for as long as the game lives.
    void initMusic();
    void exitGame();
    // Tears the game down: every screen once, the music, the world and every reference.
    void remove();
    // The story's part of a switch from oldMode to m; true when it opened map pop-up 29, so
    // the switch makes no autosave (GameDataStoryHooks.cpp).
    bool runStoryHooks(int m, int oldMode, const CaravanList& opponents);

    // --- story groups (GameDataStoryGroups.cpp) ------------------------------------------------
    // The person leaves the player's caravan with their equipment as a group of their own
    // (category 2) of the caravan type, named by the text, at (x, y) and bound for the town,
    // with one of `itemInUse` in use when given. The group and the player count as just met,
    // so they do not meet again at once. Null, and nobody leaves, without the person, the
    // player's caravan or the town.
    std::shared_ptr<Caravan> leaveAsOnePersonGroup(const std::shared_ptr<Character>& person, int caravanType,
                                                   int nameText, double x, double y, int destination,
                                                   int itemInUse = 0);

    // --- the town stage of the world tick (GameDataTownStage.cpp) ----------------------------
    // Opens modal dialogue `num` of the travel map, with its text argument where it takes one;
    // nothing opens while the game has no map.
    void openMapDialogue(int num, const std::string& altVar = {});
    // Once per frame while the clock runs: every active town gathers the frame's game minutes,
    // a whole cycle more while the map forces an update, and runs each cycle now due.
    void runTownStage(bool forceTownUpdate);

    // --- hand-over to the travel map ------------------------------------------------------
    // Dialogues the map reopens, in order, on its first frame after being shown; nullopt
    // when there are none to hand over.
    std::optional<std::vector<OpenDialogueRecord>> keepDialogues;

    // --- extension hooks (GameDataExtensions.cpp) ------------------------------------------
    // The game-start hooks: each loaded module whose id this game has not yet started runs
    // onGameInit (when it has one) and its id is marked in initiatedDLC; a second module of
    // the same id is skipped.
    void executeDLCOnInit();
    // Calls the named function of every loaded module with that id, in load order; without
    // an argument when there is none.
    static void executeDLCFunction(int id, const std::string& name, const std::optional<rt::Value>& argument = {});
    // Every module is asked before the player's caravan enters the town; one true denies.
    static bool dlcDeniesTown(int town);
    // A caravan of category 4 stands over the town it heads for, after buying its water.
    static void dlcMissionCaravanEntersTown(Caravan& caravan);

    // --- handing a checked save over (GameData.cpp) -----------------------------------------
    // A game read whole off-screen to check a save becomes the running one: it is made the
    // current game again and the battery chargers, which the game before it cleared, are
    // rebuilt. Its world and the class-level values are those its load set.
    void becomeCurrent();

    // An empty world without screens or host.
    GameData();
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

private:
    // Loading's working state between stages; null outside a load.
    struct LoadState;
    std::shared_ptr<LoadState> loading_;
    bool loadStage(int stage, const std::vector<std::uint8_t>& data);
    void refuseLoad(const std::string& why);
    void loadSettings();
    void loadPeopleAndTransport();
    void loadCaravans();
    void loadTowns();
    void repairLoadedGame();
    static void rebuildChargers();
    void startGame();
    // The steps of a new world, in order.
    void buildNewWorld(std::shared_ptr<Character> hero);
    void placePlayersCaravan(std::shared_ptr<Character> hero);
    void buildTowns();
    void layRandomGroupAreas();
    void putStartStocks();
    void seedGlobalPrices();
    void fillShopMoney();
    void buildWaitBox();
    static double storedBytes(const rt::LocalStore& store);
    // The item's daily figure in a town summary, with its category's; kcal for food.
    static double summaryItemFigure(const ConsProdSummary& summary, int itemType, bool production);
};

} // namespace q2
