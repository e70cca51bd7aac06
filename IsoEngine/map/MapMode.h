#pragma once

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IsoEngine/game/GameDate.h"
#include "IsoEngine/game/OpenDialogueRecord.h"
#include "platform/display/Container.h"
#include "platform/display/MovieClip.h"

namespace rt {
struct Event;
struct KeyboardEvent;
class Stage;
} // namespace rt

namespace q2 {

class Caravan;
class Counter;
class EngineText;
class Flipper;
class GameData;
class Indicator;
class OptionsMenu;
class YesNoDialogue;

// The travel screen: the scrolling map view on the left with the caravans and towns, the
// instrument panel on the right, and the stack of modal dialogues over both. Built once per
// game and shown and hidden by the game's screen switch.
class MapMode : public rt::Container {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    // The player's caravan is always drawn here; the map view is the screen left of viewWidth.
    static constexpr double centreX = 325, centreY = 248;
    static constexpr double viewWidth = 650;
    static constexpr double tileWidth = 1402, tileHeight = 1108;
    // A town's name is centred this far under its symbol's centre (over it near the caravan).
    static constexpr double townLabelDrop = 18 + 6;
    // A press on the caravan this soon after the previous press is a double click's second half.
    static constexpr double doubleClickMs = 300;
    static constexpr int firstDialogue = 1, lastDialogue = 49;
    // The dialogue kinds this screen builds itself.
    static constexpr int optionsDialogue = 1, messageDialogue = 4, questionDialogue = 5, settingsDialogue = 7;

    // Mouse zones: 0 nothing, 1 the map view, 2 the caravan, 10 to 32 the panel's parts.
    static constexpr int mapZone = 1, caravanZone = 2, optionsZone = 25, speedZone1 = 26, pauseZone = 29,
                         caravanMenuZone = 30, routePlannerZone = 31, settingsZone = 32;
    // The zone of a screen point (the pointer's, in stage pixels).
    static int mouseZone(double x, double y);
    // Lamps 1 to 12 (index 0 unused) as the caravan's figures light them.
    static std::array<bool, 13> lampStates(const Caravan& caravan, double electricityConsumption,
                                           double electricityProduction, bool cartProblem, bool driverProblem);
    // A counter's figure as its wheels show it: not a number or below 0 shows 0.
    static double counterFigure(double value);

    explicit MapMode(GameData* game);
    ~MapMode() override;

    GameData* GD; // never owns

    // --- the display, built by init ------------------------------------------------------
    rt::ContainerPtr screen; // the map view and the panel; takes the pointer as a whole
    std::array<std::shared_ptr<Counter>, 8> counters; // 1 water ... 7 money
    std::array<std::shared_ptr<Indicator>, 3> indicators; // 1 cargo weight, 2 capacity
    std::array<rt::ShapePtr, 4> radarSymbols; // ring, heading arrow, bearing mark, filled mark
    std::array<std::shared_ptr<Flipper>, 4> flippers; // day, month, year, AM/PM
    std::array<rt::DisplayObjectPtr, 5> buttons; // pressed pictures: options, speeds 1 to 3, pause
    std::array<rt::MovieClipPtr, 3> switches; // caravan menu, route planner, settings
    std::array<rt::ShapePtr, 6> clockParts; // minute, hour, pin; dark set then light set
    rt::ContainerPtr groundBG;
    rt::ShapePtr groundMask;
    rt::ContainerPtr movingStuff; // ground, towns and caravans under the view's mask
    std::array<rt::DisplayObjectPtr, 13> bulbs; // lamps 1 to 12
    std::shared_ptr<EngineText> infoText; // the tooltip
    std::shared_ptr<EngineText> pausedText;
    rt::ContainerPtr windSymbol;
    rt::ContainerPtr windArrow;
    rt::ShapePtr windArrowMask;
    std::shared_ptr<EngineText> windSpeedText;
    std::map<int, rt::ContainerPtr> townSymbols; // by town number
    std::map<int, std::shared_ptr<EngineText>> townNameTexts;
    rt::ContainerPtr mapSymbols = std::make_shared<rt::Container>(); // every caravan's symbol
    std::shared_ptr<OptionsMenu> optionsMenu;

    // --- state ----------------------------------------------------------------------------
    int infoTextFade = 0; // 1 fading in, -1 fading out, 0 still
    GameDate date; // of the last refresh
    double mouseLookDir = NaN; // radians from the caravan to the pointer, 0 up, clockwise
    int mouseStatus = 0;
    bool mouseInside = true;
    bool mousePressed = false;
    bool showInfoText = false;
    std::string cursorText;
    double prevSpeed = 0; // the speed before the last pause; 0 when none was kept
    int speedButtonsState = 0; // 1 to 3 the speed shown, 4 paused
    double electricityConsumption = NaN;
    double electricityProduction = NaN;
    bool cartProblem = false, driverProblem = false; // lamp 11
    bool justInitiated = true; // the first frame after being shown is still to come
    double lastClick = 0; // wall-clock ms of the previous press
    bool forceTownUpdate = false; // the next frame runs an extra cycle of every town
    bool saveNow = false; // the next full frame writes the autosave
    bool stopped = false; // hidden behind another screen: the frame work and the input stay idle
    std::vector<rt::ContainerPtr> dialoguesOpen; // newest last
    std::vector<OpenDialogueRecord> openDialoguesData; // parallel to dialoguesOpen
    int refusedDialogues = 0; // openings with a number no dialogue has
    // Plays an effect; only called while effects are on. Tests listen here.
    std::function<void(const std::string&)> playSound;

    // --- building and tearing down ---------------------------------------------------------
    void init();
    void remove();
    void setSpeedButtons(int n);
    void setFlipper(Flipper& clip, const std::string& value, bool atOnce = false);
    // Setting one fade clears the other; the frame handler carries it out.
    bool musicFadeIn() const { return musicFadeIn_; }
    bool musicFadeOut() const { return musicFadeOut_; }
    void setMusicFadeIn(bool on);
    void setMusicFadeOut(bool on);

    // --- input ------------------------------------------------------------------------------
    void setFocus(rt::Event* event = nullptr);
    void removedFromStage(rt::Event* event = nullptr);
    void keyPressed(const rt::KeyboardEvent& event);
    void mMove(rt::Event* event = nullptr);
    void click(rt::Event* event = nullptr);
    void mUp(rt::Event* event = nullptr);
    void mOut(rt::Event* event = nullptr);
    // The player's caravan goes into the town (a town number).
    void enterTown(int town);

    // --- frames -----------------------------------------------------------------------------
    void frameHandler();
    // The tooltip of a zone over the player's caravan and the date of the last refresh.
    std::string tooltip(int zone) const;

    // --- dialogues --------------------------------------------------------------------------
    // Dialogue `num` on top of the stack; the world stands still until the last one closes.
    void openDialogue(int num, std::string altVar = {});
    // Opens message box 4 or yes/no box 5 showing `text` (also kept as the record's altVar).
    void openBox(int num, const std::string& text);
    // Closes the newest dialogue; an empty stack stays as it is.
    void closeDialogue();
    void closeAllDialogues();
    // The newest dialogue when it is a message or yes/no box, for its opener to fill.
    std::shared_ptr<YesNoDialogue> newestBox() const;

    // --- other groups: meetings, off-screen battles, crew pay, removal and its story
    //     consequences (MapModeMeetings.cpp, MapModeCrew.cpp, MapModeStory.cpp) ----------------
    // Per caravan index, parallel to that caravan's nearbyCaravans: the distance to each one.
    // The world tick fills it every sub-step; destroyCaravan keeps it in line.
    std::vector<std::vector<double>> betweenCaravans;
    // Above 0 when a means to attack b (the larger, the keener; +inf for a fearless group),
    // below 0 when a means to flee from b, else 0; never NaN. Without a distance (or with NaN)
    // the straight one between the two is taken.
    double checkBehavior(const class Caravan& a, const Caravan& b);
    double checkBehavior(const Caravan& a, const Caravan& b, double distance);
    // Settles a fight of two computer groups at once, by strength and the unseeded source:
    // the loser is left inactive for the world tick to remove, the winner keeps its losses.
    void simulateBattle(Caravan& a, Caravan& b);
    // The head count n as the map's labels word it.
    static std::string manOrMen(double n);
    // One week's salary from the caravan's money, as far as it goes.
    void payMercenary(class Character& person, Caravan& caravan);
    // Over a town the person leaves (a mercenary joins the town's people for hire); in the
    // open the person travels on as one who leaves at the next town. Held by value: the
    // caravan's list may hold the last reference.
    void dismissPerson(std::shared_ptr<Character> person, Caravan& caravan);
    // Takes the group out of the world: off the map, out of Caravans, out of its grid cell,
    // and out of every other caravan's nearby and recent-contact lists and distance rows, so
    // no plain pointer to it is left once the last owner lets it go.
    void destroyCaravan(std::shared_ptr<Caravan> caravan);
    // The story's reactions to the loss of a group with a story role.
    void storyOnDestroyed(const Caravan& caravan);

    // --- upkeep cycles: the caravan pass with its supply, people, animal and vehicle cycles
    //     (MapModeSupply.cpp, MapModePeople.cpp, MapModeAnimals.cpp) -----------------------------
    // The mercenary box 5 asks about; approvePay or declinePay answers it.
    std::shared_ptr<Character> mercenaryToPayTo;
    // One running frame of a caravan (route caravans and inactive ones are skipped): its clock,
    // the supply cycle, people and transport, the cache, a quest caravan's dumping. False when
    // the leader died: the game is over and nothing later in the frame may run.
    bool caravanPass(Caravan& caravan);
    // One six-hour cycle of equipment, gathering and the zone, opening a history point.
    void supplyCycle(Caravan& caravan);
    // A quest caravan above its load throws the least needed cargo away.
    void overweightDumping(Caravan& caravan);
    // Every person's cycles, then deaths and morale; false when the leader died.
    bool peoplePass(Caravan& caravan);
    // What a dead person's story role leaves in the story: an event, a flag set or cleared.
    void storyOfTheDead(const Character& person);
    // One person's cycle; false when the person left the caravan during it.
    bool personCycle(Caravan& caravan, Character& person);
    void approvePay();
    void declinePay();
    // The player's carts and cars wear with the distance of this frame (before the passes).
    void vehicleWear(Caravan& caravan);
    // Every unit's cycles, passengers, experience and losses.
    void transportPass(Caravan& caravan);
    // One unit's six-hour cycle; true when the vets treated or the mechanics repaired it.
    bool animalCycle(Caravan& caravan, class TransportUnit& unit);
    bool vehicleCycle(Caravan& caravan, TransportUnit& unit);
    // The young of a pregnancy come due, with the box that reports them.
    void giveBirth(Caravan& caravan, TransportUnit& mother);
    // Cargo taken or given with its record in the caravan's newest history point; both
    // return the amount that really moved.
    static double takeCargo(Caravan& caravan, int itemType, double amount);
    static double giveCargo(Caravan& caravan, int itemType, double amount);
    static double cargoStock(const Caravan& caravan, int itemType);
    // A saved clock that is not finite restarts; one past two cycles keeps only its remainder.
    static double soundClock(double minutes);
    bool isPlayersCaravan(const Caravan& caravan) const;

    // --- the town gate and the encounter menus (MapModeGate.cpp, CaravanEncounterMenu.cpp) -----
    // What a dialogue takes beside its text (kept in its record).
    using DialogueArgs = MapDialogueArgs;
    void openDialogue(int num, std::string altVar, DialogueArgs args);
    // Dialogues 2, 3, 9, 17, 18 and 20; null for the numbers built elsewhere.
    rt::ContainerPtr buildGateOrEncounter(int num, const std::string& altVar, const DialogueArgs& args);
    // The banned goods the player's caravan may carry in unseen, in kg.
    double smugglingAllowance() const;
    // The gender of the player's leader, which the texts addressed to the player follow.
    int leaderGender() const;

    // --- story triggers: the player's arrival chain, story arrivals of groups, story timers,
    //     the attack phases and the scripted battles (MapModeArrivals.cpp,
    //     MapModeStoryTimers.cpp, MapModeScriptedBattles.cpp) ----------------------------------
    // What the tick does after the player's caravan reached a town: enter it and end the
    // frame, go on with the next nearby town, or end the frame at once.
    enum class ArrivalOutcome { enter, nextTown, end };
    // The player's caravan at the town, after the extensions answered (`denied`: one refused
    // entry). Outside story mode it only passes the extensions' answer on.
    ArrivalOutcome playerArrival(int town, bool denied);
    // Any caravan of special purpose 6 at the town, before people leave; true when it stops.
    bool purposeSixArrival(Caravan& caravan, int town);
    // A mission caravan (special purpose) arrived at the town.
    void missionArrival(Caravan& caravan, int town);
    // A group of category 2 or 3 or of type 41 dissolving at its destination.
    void storyOnDissolve(const Caravan& caravan);
    void storyTimers(); // every frame of phase 10
    void dailyStoryTimers(); // the daily tick's story step
    void storyCycleChecks(Caravan& caravan); // each six-hour cycle of any caravan
    void storyAttackPhases(); // every running frame of phase 23
    enum class ScriptedBattle { A, B, C, D };
    // Puts the battle's caravan on its town and offers it with dialogue 9; null when the
    // world lacks the town or the caravan type.
    std::shared_ptr<Caravan> stageScriptedBattle(ScriptedBattle battle);
    // Story rows that met a world without their town, type or member and did nothing.
    int storyRowsSkipped = 0;
    // Asks for the recently visited list to be emptied after the frame's sub-steps.
    bool resetRecentlyInteracted = false;
    // Seams the story rows go through; left empty, the town screen, the map's dialogue stack
    // and the game's mode switch serve.
    std::function<void(int town)> enterTownCall;
    std::function<void(int num, std::shared_ptr<Caravan> group, std::shared_ptr<const struct BattleSettings> settings,
                       std::shared_ptr<const std::vector<struct ObstaclePlacement>> obstacles)>
        openDialogueCall;
    std::function<void(int mode, int character)> setModeCall;

    // --- the world tick: its phase table and the phases of time and the world
    //     (MapModeTick.cpp) ---------------------------------------------------------------------
    // The phases of a frame, 1 to 25, run in order by frameHandler; a phase that ends the
    // frame leaves the later ones for the next frame (justInitiated stays set until a frame
    // runs to its end). Tests follow the frame here: called before each phase that is due,
    // false ends the frame there as such a phase would.
    std::function<bool(int phase)> phaseSpy;
    bool waitedOneFrame = false; // the autosave's wait box has been up for a whole frame
    // Queued story events run in one frame at most; the rest wait for the next one, so an
    // event that queues itself cannot hang the game.
    static constexpr std::size_t maxEventsPerFrame = 200;
    // A saved or scripted speed past the panel's top runs as the top one; a negative or NaN
    // one as paused.
    static double tickSpeed(double gameSpeed);

private:
    // When a phase is due: always; past the guards; while the world advances (running or
    // the first frame); running with no dialogues kept to reopen.
    enum class PhaseRuns { always, pastGuards, advancing, running };
    struct TickPhase {
        PhaseRuns runs;
        bool (*run)(MapMode&); // false: the frame ends here
    };
    static const std::array<TickPhase, 25>& tickPhases();
    bool phaseDue(PhaseRuns runs) const;
    void deferredAutosave(); // 1
    bool guards(); // 3
    void pauseLabel(); // 4
    void preMoveChecks(); // 5
    void preMoveCheck(Caravan& caravan);
    void transportLamp(); // 6
    void resetRecentTowns(); // between 7 and 8
    void gameTimeAndWind(); // 8
    void repricing(); // 9
    void perCaravanVisibilityAndBehaviour(); // 13
    void queuedEvents(); // 17
    void playersVehicleWear(); // 19
    bool upkeepPasses(); // 20
    void pointerAndTooltip(); // 25

public:
    // --- the world tick's sub-steps: movement, grid, nearby lists, arrivals, contacts, wind;
    //     the player's view of the others and the symbols (MapModeSubSteps.cpp,
    //     MapModeLabels.cpp) ---------------------------------------------------------------------
    // The frame's sub-steps (phase 7); false when one of them ended the frame.
    bool subSteps();
    // What the player's caravan sees of caravan index i's neighbours: symbols and labels
    // (phase 13, before the behaviour).
    void visibility(std::size_t i);
    // Every shown symbol placed, then the recent contacts and towns released (phase 14, after
    // the escorts).
    void placeSymbolsAndRelease();
    // Every symbol hidden, then the towns the player's caravan notices shown (phase 11).
    void discoverTowns();
    // The route caravans' moves, route points and meetings with the player (phase 12).
    void routeCaravans();
    // Per caravan index, parallel to that caravan's nearbyTowns: the distance to each town
    // that counted in the last sub-step, NaN for one that did not.
    std::vector<std::vector<double>> caravansToTowns;
    // Caravan index i has distances for the phases after the sub-steps: it is active and took
    // part in them or, a route caravan, came near the player's.
    bool hasDistances(std::size_t i) const;

    // --- the world tick's group phases (MapModeBehaviour.cpp, MapModeGroups.cpp) --------------
    // The caravan type of travellers: they go from town to town and melt into the one they reach.
    static constexpr int travellersType = 41;
    // Two computer groups within contact range: the off-screen battle when either wants it.
    void offScreenContact(Caravan& a, Caravan& b, double distance);
    // Caravan index i's behaviour towards what it sees, its course and heading (phase 13).
    void groupBehaviour(std::size_t i);
    void escortsAndMarch(); // phase 14, before the symbols
    void despawnFar(); // phase 15
    // Phase 16: every inactive caravan removed; false when it was the player's (game over).
    bool destroyInactive();
    void randomGroups(); // phase 22

    // --- the daily and monthly ticks (MapModeDaily.cpp) -----------------------------------------
    void dailyAndMonthly(); // phase 18

    // --- the story and news boxes, the barter window with a met group, and what closing a
    //     dialogue refreshes (MapModeStoryBoxes.cpp) ------------------------------------------------
    // Dialogues 6, 8, 10 to 16, 19 and 21 to 49; null for the numbers built elsewhere.
    rt::ContainerPtr buildStoryBox(int num, const std::string& altVar, const DialogueArgs& args);
    // A closed barter window (6) or peaceful encounter menu (3): the caravans it concerned get
    // their cached figures recomputed.
    void refreshAfterClosing(const OpenDialogueRecord& record);

private:
    Caravan* player() const;
    void playSFX(const std::string& name);
    void changeSpeed(double speed, int button);
    void pause();
    void togglePause();
    void leaveFor(int mode);
    void openSettingsFromPanel();

    void buildGround();
    void buildTowns();
    void buildRadar();
    void buildWindRose();
    void buildPanel();
    void buildClock();
    void buildFlippers();
    void buildButtonsAndSwitches();
    void buildTexts();
    void buildBulbs();
    void adoptCaravanSymbols();

    void musicFades();
    void refreshInstruments();
    void scrollTo(double x, double y);
    void placeGround(double x, double y);
    void updateZone();
    void updateSwitches();
    void updateHandCursor();
    void fadeTooltip();
    void reopenKeptDialogues();
    bool handAt(int zone) const;

    rt::ContainerPtr buildDialogue(int num);
    void releaseDialogue(const rt::ContainerPtr& dialogue);

    bool musicFadeIn_ = false;
    bool musicFadeOut_ = false;
    rt::ListenerId frameListener_ = 0, moveListener_ = 0, downListener_ = 0, upListener_ = 0, addedListener_ = 0,
                   removedListener_ = 0;
    rt::ListenerId stageKeyListener_ = 0, stageLeaveListener_ = 0;
    rt::Stage* listeningStage_ = nullptr; // the stage holding the two listeners above
};

} // namespace q2
