#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Interface/PointRecord.h"
#include "IsoEngine/entities/CharacterSettings.h"
#include "IsoEngine/game/BattleSettings.h"
#include "IsoEngine/game/ObstaclePlacement.h"
#include "IsoEngine/game/StoryHandler.h"

namespace q2 {

class Caravan;
class Character;
class GameData;
class Qavrelin2MainStory;
class Town;

// How squads spawned by one event stand once they are out (heading in radians, 0 north,
// clockwise).
struct SquadFormation {
    enum class Kind {
        none, // keeps the heading it was given
        fan, // squad i of N heads for the bearing to `town` - pi/4 + (i-1) pi/2 / N
        ring, // squad i of N guards the point at bearing (i-1) 2pi/N, `radius` from home
        row, // a row 100 apart, 100 north (or south) of `town`
    };
    Kind kind = Kind::none;
    int town = -1; // the fan's target, the row's town (-1: the home town)
    double radius = 0;
    bool south = false;
    bool looseGuard = false; // with a guard point: roams within reach of it
};

// What a squad carries out of town: containers first, since liquid goes only into them.
struct SquadSupplies {
    std::vector<std::pair<int, double>> containers; // item type, count
    double water = 0; // litres
    int food = 0; // item type filling the caravan to its capacity; 0 none
};

// One event's order for squads (the squad recipe).
struct SquadOrder {
    int caravanType = 0;
    int fromTown = -1;
    int count = 1;
    std::optional<int> people; // fixed head count; otherwise the caravan type's
    bool onlyPopulation = false; // the town's unemployed stay as they were
    bool keepsTownPeople = false; // troops or hired hands: the town loses nobody
    SquadSupplies supplies;
    bool fearless = false, keepDistance = false, concentrated = false;
    int role = 0;
    SquadFormation formation;
    std::optional<int> destination; // directed there last, so its bearing is the heading
};

// The story's handler behind the game's StoryInterface: numbered events with their shared
// effects, the quest book and the scripted people. It keeps no state of its own; what it
// does lives in the story record, the caravans and the towns.
// Methods live in files by concern: StoryEngine.cpp (install, dispatch, arguments),
// StoryEngineQuests.cpp, StoryEngineEffects.cpp (records, relations, towns, the player),
// StoryEngineSquads.cpp, StoryEnginePeople.cpp, StoryEngineScripted.cpp and one file of
// event cases per arc (StoryEngineEvents*.cpp).
class StoryEngine {
public:
    explicit StoryEngine(GameData& game);

    // Puts a new engine behind the game's story interface, which keeps recording every call
    // for tests; the engine installed.
    static std::shared_ptr<StoryEngine> install(GameData& game);
    // Where refused input is reported; stderr when unset.
    static std::function<void(const std::string& line)> log;

    // --- dispatch (StoryEngine.cpp) ----------------------------------------------------------
    // Runs every step of the event before it returns; a number without a case does nothing.
    void executeMajorEvent(int event, const StoryArgument& argument = {});
    // Events nested deeper than this are refused: only an extension's events can loop.
    static constexpr int maxEventDepth = 16;
    // The argument as the event reads it; a value of another kind is logged and read as none.
    bool flagArgument(int event, const StoryArgument& argument) const;
    std::optional<int> numberArgument(int event, const StoryArgument& argument) const;
    Caravan* caravanArgument(int event, const StoryArgument& argument) const;
    // The steps of one event; the arcs' files put them in.
    using EventCase = std::function<void(StoryEngine&, const StoryArgument&)>;
    void setCase(int event, EventCase steps) { cases_[event] = std::move(steps); }

    // --- quest book (StoryEngineQuests.cpp) --------------------------------------------------
    void acceptQuest(int quest);
    void completeQuest(int quest);
    void failQuest(int quest);
    // The repeatable faction missions, never archived.
    static bool repeatableQuest(int quest) { return quest >= 40 && quest <= 47; }
    // The companion of quest 3.
    static CharacterSettings thumSettings();

    // --- records, relations and reputations (StoryEngineEffects.cpp) --------------------------
    Qavrelin2MainStory& story() const;
    void stamp(double& member) const;
    void deadline(double& member, double span) const;
    void startPoint(int character, int entry) const;
    void changeRelation(int character, double delta) const; // an absent relation counts as 0
    void changeReputation(int reputation, double delta) const;
    // Raises the relation of a and b to at least `value`, or cuts it to at most `value`.
    void floorFactionRelation(int a, int b, double value) const;
    void ceilFactionRelation(int a, int b, double value) const;

    // --- towns (StoryEngineEffects.cpp) --------------------------------------------------------
    // Null for a number the presets lack: the step then does nothing.
    Town* town(int number) const;
    // Takes people out of a town, never below none.
    void takePeople(int number, double count, bool onlyPopulation = false) const;
    void addPeople(int number, double count) const;
    void showLocation(int number, int location, bool visible = true) const;
    void addIndustry(int number, int type, double employees) const;
    void removeIndustryType(int number, int type) const;
    void removeStockItem(int number, int itemType) const;
    void addToStorage(int number, int itemType, double amount) const;
    void addTransportToStorage(int number, int transportType) const;
    // The new name on the town screen, the travel map and the route planner.
    void renameTown(int number, int nameText) const;
    void renameTown(int number, const std::string& name) const;
    // The towns of a region: the town list of a goods row (74, 102, 103).
    static std::vector<int> regionTowns(int goodsRow);

    // --- content checks for events 1 to 44 (StoryEngineEffects.cpp) ------------------------------
    // False, and logged, when the content lacks what the event's step names: the step is then
    // skipped and the event's other steps run.
    bool hasCaravanType(int event, int type) const;
    bool hasLocation(int event, int number, std::optional<int> location = std::nullopt) const;
    bool hasItem(int event, int type) const;

    // --- the player, battles and the end (StoryEngineEffects.cpp) -----------------------------
    Caravan* player() const;
    // A payment `capped` takes at most what the caravan has.
    void changeMoney(double delta, bool capped = false) const;
    void giveGoods(int itemType, double amount) const;
    void takeGoods(int itemType, double amount) const;
    void giveTransport(int transportType) const;
    void distributeEverything() const;
    void addMissingRoute(int route) const;
    // A battle from a conversation: when it and its loot are done the town screen returns.
    void storyBattle(std::vector<std::shared_ptr<Caravan>> allies, std::vector<std::shared_ptr<Caravan>> opponents,
                     BattleSettings settings, std::vector<ObstaclePlacement> obstacles) const;
    void gameOver(int text) const;
    void gameOver(const std::string& text) const;

    // --- squads (StoryEngineSquads.cpp) -------------------------------------------------------
    // Spawns the order's squads one after another, each appended to the world.
    std::vector<std::shared_ptr<Caravan>> spawnSquads(const SquadOrder& order) const;
    void supply(Caravan& caravan, const SquadSupplies& supplies) const;
    // Squad i (from 0) of n from the town takes its place in the formation.
    void formSquad(Caravan& squad, const SquadFormation& formation, int fromTown, int i, int n) const;
    // Every caravan of the role goes home to the town as category 3.
    void sendRoleHome(int role, int home) const;
    // Drops the guard and heads for the town, still a story squad.
    void release(Caravan& caravan, int destination) const;
    // Takes the caravan off the map; its people join the town when one is given.
    void disband(Caravan& caravan, std::optional<int> joinTown = std::nullopt) const;
    std::vector<std::shared_ptr<Caravan>> caravansOfRole(int role) const;

    // --- people (StoryEnginePeople.cpp) -------------------------------------------------------
    std::shared_ptr<Character> addScriptedPerson(Caravan& caravan, const CharacterSettings& settings, int role,
                                                 int category) const;
    // The item goes into the cargo and a stack into the person's equipment; the weapon takes
    // slot 0 (and the jacket where given).
    void equipScriptedPerson(Caravan& caravan, Character& person, int itemType, double amount, bool markInUse,
                             std::optional<int> weapon, std::optional<int> jacket = std::nullopt) const;
    // The first (or every) person of the role leaves the player's caravan; the people found.
    std::vector<std::shared_ptr<Character>> removePeopleOfRole(int role, bool every, bool withEquipment) const;
    std::shared_ptr<Character> personOfRole(const Caravan& caravan, int role) const;
    void moveToLocation(const std::shared_ptr<Character>& person, int number, int location) const;
    // From a town location back into the player's caravan; the person moved, if any.
    std::shared_ptr<Character> moveFromLocation(int number, int location, int role) const;
    // The person leaves the player's caravan as a new one-person group (category 2) of the
    // caravan type, named by the text, at the town and heading for another, with one of the
    // item in use when given.
    std::shared_ptr<Caravan> leaveAsOnePersonGroup(const std::shared_ptr<Character>& person, int caravanType,
                                                   int nameText, int atTown, int destination, int itemInUse = 0) const;

    // --- events 1 to 44 (StoryEngineEvents1to44.cpp) -------------------------------------------
    GameData& game() const { return game_; }
    // The hand-written people of events 15, 37 and 40, and the field of the ambush at town 33.
    static CharacterSettings doctorSettings();
    static CharacterSettings ambusherSettings();
    static CharacterSettings hunterSettings();
    static std::vector<ObstaclePlacement> ambushObstacles();
    void buildCompanionsSquad() const; // event 5
    void drekarDefeated(); // event 8
    void ambushAtTown33(); // event 37
    void rebelSquadsAtTown40(); // event 44

    // --- events 87 to 109 and the faction missions (StoryEngineEvents87to109.cpp,
    //     StoryEngineMissions.cpp) ---------------------------------------------------------------
    // The towns a mission of town 5 is sent to: region 102 without town 5, then region 103;
    // towns the world lacks, inactive ones, town 0 (an unset town to the map) and town 5 never.
    std::vector<int> missionTownPool() const;
    // Every person of the role leaves the player's caravan (their kit stays as cargo) and
    // joins the town's population, which never ends below 0; the people who left.
    std::vector<std::shared_ptr<Character>> deliverPeopleOfRole(int role, int number) const;
    static double roundHalfUp(double value);

    // --- scripted people (StoryEngineScripted.cpp) --------------------------------------------
    std::vector<std::shared_ptr<Character>> createMikazeOilMainCharacters() const;
    std::shared_ptr<Caravan> createNariziansSquad() const;
    // Debug reports the map binds to keys; they show nothing.
    void printGlobalEconomy() const {}
    void printTownsEconomy() const {}

private:
    GameData& game_;
    int depth_ = 0;
    // The cases of each arc; a number in none of them does nothing.
    std::map<int, EventCase> cases_;
    static void addEvents1to44(std::map<int, EventCase>& cases);
    static void addEvents45to85(std::map<int, EventCase>& cases);
    static void addEvent86(std::map<int, EventCase>& cases);
    static void addEvents87to109(std::map<int, EventCase>& cases);
    static void addMissions(std::map<int, EventCase>& cases); // events 91 to 106
    void report(const std::string& line) const;
};

} // namespace q2
