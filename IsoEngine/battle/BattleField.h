#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Interface/PointRecord.h"
#include "IsoEngine/battle/AStarMap.h"
#include "IsoEngine/battle/DroppedWeaponEntry.h"
#include "IsoEngine/battle/InterfaceData.h"
#include "IsoEngine/battle/Obstacle.h"
#include "IsoEngine/battle/OutlinePoint.h"
#include "IsoEngine/battle/Projectile.h"
#include "IsoEngine/battle/SegmentHit.h"
#include "IsoEngine/game/ObstaclePlacement.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/display/EventDispatcher.h"
#include "platform/media/Sound.h"

namespace q2 {

class Caravan;
class Character;
struct BattleSquare;
class EngineText;
class Item;
class TransportUnit;
struct WeaponData;
struct WeaponType;

// The board of the tactical battle: a grid of one-metre squares seen isometrically, the
// people and units on it, its obstacles and turn order, and the slots through which it
// reports to the battle screen.
class BattleField : public rt::Container {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    // --- statics ----------------------------------------------------------------------------
    static constexpr std::uint32_t miniMapBorderColor = 0x88888888;
    static constexpr std::uint32_t miniMapObstaclesColor = 0xFF888888;
    static constexpr std::uint32_t miniMapYourGroupColor = 0xFF4C9CD9;
    static constexpr std::uint32_t miniMapAllyColor = 0xFFF0E43A;
    static constexpr std::uint32_t miniMapEnemyColor = 0xFFFF0000;
    static constexpr std::uint32_t miniMapNeutralColor = 0xFFD4D480;
    static constexpr std::uint32_t miniMapFrameColor = 0x44FFFFFF;
    static const std::vector<int> randomObstacles; // 2 to 31
    // Ground marks as outlines in fractions of a square, each filled as one even-odd path;
    // marks 6 and 7 join when the field is drawn.
    static std::vector<std::vector<PointRecord>> groundMarksShapes;
    static constexpr std::array<PointRecord, 4> directions{PointRecord{0, -1}, PointRecord{1, 0}, PointRecord{0, 1},
                                                           PointRecord{-1, 0}};
    static constexpr int maxUnitsOnField = 30;
    static constexpr int waitText = 770;

    // --- construction arguments -----------------------------------------------------------------
    BattleField(double screenWidth = 800, double screenHeight = 600, int gridWidth = 100, int gridHeight = 100,
                std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles = nullptr, int difficulty = 1,
                bool autoCenter = true, double walkAnimationSpeed = 1, bool showGrid = true,
                std::uint32_t marksColor = 0xFFFFFF, double squareWidth = 32, double squareHeight = 32,
                double inclination = 45, double verticalCompression = 0.574);
    ~BattleField() override;

    double screenWidth, screenHeight;
    int gridWidth, gridHeight;
    std::vector<ObstaclePlacement> obstacles; // given, or drawn at random
    bool obstaclesGiven; // false: the layout was drawn at random
    int difficulty;
    bool autoCenter;
    double walkAnimationSpeed;
    bool showGrid;
    std::uint32_t marksColor;
    double squareWidth, squareHeight;
    double inclination, verticalCompression;
    double pixelsPerMeter = 32;
    double xRel = NaN, yRel = NaN;

    // --- grids, indexed [x][y] ----------------------------------------------------------------
    std::unique_ptr<AStarMap> ASMap;
    std::vector<std::vector<Character*>> CharactersMap;
    std::vector<std::vector<std::shared_ptr<std::vector<DroppedWeaponEntry>>>> DroppedWeapons;
    // An Obstacle instance or the TransportUnit covering the square; at most one is set.
    struct ObstacleCell {
        Obstacle* obstacle = nullptr;
        TransportUnit* unit = nullptr;
        explicit operator bool() const { return obstacle || unit; }
    };
    std::vector<std::vector<ObstacleCell>> ObstaclesMap;
    std::vector<std::shared_ptr<Item>> DroppedBolts;
    std::vector<std::shared_ptr<Obstacle>> Obstacles; // at the index of their placement

    // --- participants ---------------------------------------------------------------------------
    std::vector<std::shared_ptr<Character>> Characters;
    std::vector<std::shared_ptr<Character>> ActList; // turn order
    int nowActing = -1;
    std::vector<std::vector<std::shared_ptr<Character>>> Groups;
    std::vector<std::shared_ptr<Caravan>> GroupCaravans;
    std::vector<int> GroupBands;
    std::vector<std::shared_ptr<TransportUnit>> Transport;
    int yourPeople = 0, allies = 0, enemies = 0;

    // --- turn state ---------------------------------------------------------------------------
    double phase = NaN;
    int turnCounter = 1;
    bool paused = true;
    bool gameEnded = false;
    bool preRendering = true;
    int frameCount = 1;
    double renderIndex = NaN;
    bool healingMode = false;
    Character* theAttacked = nullptr;
    double burstCounter = 0;
    struct PathStep {
        int x = 0, y = 0, direction = 0;
        std::shared_ptr<rt::DisplayObject> sprite;
    };
    std::vector<PathStep> Path;
    std::vector<PointRecord> ASSolution;
    double prevSolX = NaN, prevSolY = NaN;
    double aimAngle = NaN;
    bool damageCaused = false, itsAHeadShot = false, succesfulHeadShot = false;
    int centerOnEnemyIndex = 0;

    // --- things in flight (made when the field is drawn) -------------------------------------
    double initialGrenadeHeight = 1.8;
    double grenadeAngle = 3.14159265358979323846 / 4;
    double cameraShakePower = 0, cameraShift = 0;
    bool flamethrowerInAction = false;
    double flamethrowerShotAngle = NaN;

    // --- view and input -----------------------------------------------------------------------
    std::shared_ptr<rt::Container> MobilePart, Floor, UnderGrid, GroundMarks, Grid, Shadows, Interlacing, OverGrid,
        TopMarks;
    std::shared_ptr<rt::Shape> Mask;
    std::shared_ptr<rt::DisplayObject> Float;
    double FloatSpeed = 1, FloatHeight = 0;
    double viewTargetX = 0, viewTargetY = 0, viewSpeedX = 0, viewSpeedY = 0;
    double leftViewLimit = NaN, rightViewLimit = NaN, topViewLimit = NaN, bottomViewLimit = NaN;
    double squareBoxShiftX = NaN, squareBoxShiftY = NaN;
    double prevMPX = 0, prevMPY = 0;
    double timeSpentOnMargin = 0;
    double beforeMoveScreenX = NaN, beforeMoveScreenY = NaN;
    double screenMoveMargin = 40;
    int currCursor = 1;
    bool mousePressed = false, mouseOnScreen = false, shiftPressed = false, ctrlPressed = false;
    bool leftPressed = false, rightPressed = false, upPressed = false, downPressed = false;
    std::shared_ptr<rt::Container> waitScreen;
    std::shared_ptr<EngineText> waitTextField; // shows text 770
    std::shared_ptr<rt::BitmapData> miniMapBitmap;
    std::shared_ptr<rt::Container> miniMapHolder; // turned and squashed like the view
    InterfaceData interfaceData;

    // --- callback slots -----------------------------------------------------------------------
    std::function<void()> onWin = [] {};
    std::function<void()> onLose = [] {};
    std::function<void()> onAllPanicked = [] {};
    std::function<void(int, const std::string&)> onMessage = defaultOnMessage;
    std::function<void(InterfaceData&)> onInterfaceUpdate = [](InterfaceData&) {};
    std::function<void(bool)> interfaceOnOff = [](bool) {};

    // --- projection -------------------------------------------------------------------------------
    PointRecord map2Screen(double x, double y) const;
    PointRecord screen2Map(double sx, double sy) const;

    // --- placement -----------------------------------------------------------------------------
    void addGroup(const std::shared_ptr<Caravan>& caravan, int band, PointRecord location);
    void addCharacter(const std::shared_ptr<Character>& person, double x, double y, int direction);
    bool surroundingsBlocked(int x, int y) const;
    void placeTransport(const std::shared_ptr<TransportUnit>& unit, int x, int y);

    // --- random obstacles and free spots -------------------------------------------------------
    void generateRandomObstacles();
    std::optional<PointRecord> findFreeSpot(int x, int y, std::optional<double> minDistance = std::nullopt) const;

    // --- end, control and camera ---------------------------------------------------------------
    void winTheGame();
    void loseTheGame();
    bool inControl() const;
    void useCurrentAmmo(Character& person, double n);
    void drawCharacterOnMiniMap(const Character& person);
    void centerViewOnCurrentCharacter();
    void remove();

    // Path search
    // A square a walk can reach; AP counts steps, callers multiply it by the walk cost.
    struct ReachableSquare {
        int x = 0, y = 0;
        double AP = 0;
    };
    // Breadth-first: the start first with 0 steps, then every walkable square within
    // maxSteps, once each with its fewest steps, in order of discovery.
    std::vector<ReachableSquare> generatePossibleSquares(int x, int y, int maxSteps) const;
    // The marked steps of a found path for the acting person (arrows 0-3, 4 the last square
    // paid for, 5 beyond, 6 the destination within reach); empty for no path.
    std::vector<PathStep> convertAStoPath(const std::optional<std::vector<PointRecord>>& solution);
    // What a square costs the person: its walkAP, or 1 when that is not above 0.
    double walkCost(const Character& person);

    // Combat log
    // event: "got hit", "bleeding", "burning", "die", "panic", "heal", "leg damage",
    // "arm damage", "eye damage", "no damage hit"; any other does nothing.
    void generateMessage(const Character& subject, std::string_view event, std::optional<double> number = std::nullopt);
    void generateMessage(const TransportUnit& subject, std::string_view event,
                         std::optional<double> number = std::nullopt);
    // 1 good news for the player's side, 2 neutral, 3 bad news.
    static int decideKind(const Character& subject, bool good);
    static int decideKind(const TransportUnit& subject, bool good);
    void addMessage(int kind, const std::string& text);
    static void defaultOnMessage(int, const std::string&) {}
    // Plays a registered sound once, placed at field position (x, y) in field pixels.
    rt::SoundChannel playSoundAt(const std::string& sound, double x, double y, double factor = 1);
    void applySoundTransform(rt::SoundChannel& channel, double x, double y, double factor = 1) const;
    struct SoundPlacement {
        double volume = 0, pan = 0;
    };
    SoundPlacement soundPlacementAt(double x, double y, double factor = 1) const;

    // Camera
    void centerViewOn(double x, double y, bool instant = false);
    // Shifts view and target at once, then holds both inside the view limits.
    void moveScreen(double dx, double dy);
    // The camera's part of a running frame, before anything is drawn: the view eases towards
    // its target and the floor tiles follow, a turn's start ends once the view has arrived
    // (at once without automatic centring), and the minimap frame follows the view.
    void cameraStep();

    // Commands
    // One named order of the player, from a key or a HUD button; nothing outside the
    // player's control of the acting person, and nothing for an unknown name.
    void pressButton(const std::string& command);
    // The sound the last command asked for while sound effects were on; empty for none.
    std::string commandSound;
    // Steps the camera through the standing opponents, nearest first, wrapping round.
    void centerOnEnemy();

    // Input
    // Keys by the runtime's key codes (US layout, letters as upper-case ASCII). While paused or
    // still starting up only Shift, Ctrl and Z count; M and Space centre on the actor in any
    // turn, the orders go through pressButton.
    void keyPressed(const rt::KeyboardEvent& event);
    void keyReleased(const rt::KeyboardEvent& event);
    void mDown(rt::Event* event = nullptr); // anywhere on the stage
    void mUp(rt::Event* event = nullptr);
    // Whether the pointer is over the view, from where it is now; no event for the first look.
    void mMove(rt::Event* event = nullptr);
    // The pointer left the stage or the window lost the focus: Shift and Ctrl are let go, the
    // scroll keys are not.
    void mLeave(rt::Event* event = nullptr);
    // The stage's input listeners (createStageEvents puts them on); they go at tear-down or
    // when the field leaves the stage.
    void removeStageEvents();
    rt::Stage* listeningStage = nullptr;
    std::vector<rt::ListenerId> stageInputListeners;
    rt::ListenerId leftStageListener = 0;
    static constexpr double keyScrollStep = 15;
    static constexpr int maxTimeOnMargin = 30;
    // Fewer frames in the edge band than this, and the view goes back where it was.
    static constexpr int marginReturnFrames = 5;

    // Targeting
    // In the player's control, what the pointer is over decides the cursor, the text beside it
    // and what a held button does: an attack, a treatment, a throw or a walk (step 17).
    void targetingStep();
    // The cursor half of step 18: the clip of this frame's kind at the pointer (the system
    // pointer for kind 0) and the text box beside it.
    void showCursor();
    // While the board stands still (a window over it, the end of the battle) its clips and
    // text box go and the system pointer shows.
    void hideCursor();
    // Clips by kind, 1 to 6 (entry 0 stays empty); made on the first frame that shows one.
    std::array<std::shared_ptr<rt::DisplayObject>, 7> cursors{};
    std::shared_ptr<rt::Container> cursorTextContainer;
    std::shared_ptr<rt::Shape> cursorTextBG;
    std::shared_ptr<EngineText> cursorText;
    std::string cursorLines; // this frame's cursor text, its lines joined by "\n"
    // "99%" up to a sure hit, "< 1%" below one in a hundred, else the rounded percentage.
    static std::string hitChanceText(double chance);

    // Interface record
    // Refills interfaceData from the acting person and hands it to onInterfaceUpdate;
    // nothing without an acting person.
    void updateInterface();
    void createStageEvents();

    // Turns
    // The per-frame handler: its steps in order, one method each.
    void EF();
    bool stopWhenIdle() const; // 1
    bool runStartUp(); // 2; true while the start-up takes the frame
    void clearCursorChoice(); // 3
    void clearHitFlags(); // 4
    // 5 and 6, and 7's minimap frame: cameraStep
    void clearPathMarks(); // 7
    void newLayers(); // 8
    bool stepCharacters(); // 9; false when a death ended the battle
    void stepObstaclesAndTransport(); // 10
    void stepThingsInFlight(); // 11
    void applyDamageAndExplosions(); // 12
    void drawVisible(); // 13
    bool startFirstTurn(); // 14; false when the frame stops
    void scrollView(); // 15
    void showFloat(); // 16
    void giveActorItsOrders(); // 17
    void updateSeeThroughAndCursor(); // 18
    void clampActorAP(); // 19
    void endTurnIfFlagged(); // 20
    // Ends the running turn and starts the next.
    void nextTurn();
    void endOfTurnEffects(Character& person);
    // The next actor after nowActing; false when a whole pass found nobody (the battle is lost).
    bool chooseNextActor();
    // The uncontrolled actor's plan at its turn start; true when it skips the turn.
    bool planTurn(Character& actor);
    // Set by the steps of a frame (and by a nextTurn-free end of an action): the turn ends
    // once, at the end of the frame.
    bool endOfTurn = false;
    void setEndOfTurn() { endOfTurn = true; }
    Character* actor() const;
    Character* leader() const; // the first person of the player's caravan
    // Shots, bolts or rockets in flight; ranged fire keeps them.
    bool shotsInFlight() const;
    // Flamethrower flames still burning; the fire concern keeps them.
    bool flamesAlive() const;
    // Start-up by frameCount: Init in the second frame, then obstacles, then people.
    void Init();
    bool preRenderObstacles(); // true when the list is done
    bool preRenderCharacters();
    void endStartUp();
    // A free-memory wait holds for at most this many frames, then the start goes on.
    static constexpr int memoryWaitLimit = 90;
    static constexpr std::uint64_t obstacleMemoryFloor = 100000, characterMemoryFloor = 200000;
    static constexpr double startUpSliceMs = 50;
    std::function<std::uint64_t()> freeMemory; // the runtime's reading; tests put their own
    int memoryWaitFrames = 0;
    // Transparent canvases of 1000 x 1000 over the view limits, [column][row], each made on
    // its first stain.
    std::vector<std::vector<std::shared_ptr<rt::BitmapData>>> BloodBitmaps;
    int bloodColumns = 0, bloodRows = 0;
    rt::BitmapData* bloodCanvas(int column, int row);

    // Walking
    // Asks the next animation step to take this phase and frame.
    static void requestPose(Character& person, double phase, double frame);
    void beginWalk();
    void endWalk(Character& person);
    // The animation step of one person; false when a death ended the battle.
    bool characterStep(Character& person);
    void flameSoundStep(Character& person);
    void bloodDropsStep(Character& person);
    // Dripping is drawn from a source of its own: a bleeding person drips in every frame, and
    // the rules' draws must not depend on how many frames a turn takes (the AI's scoring is
    // cut by the wall clock). A real in [0, 1); tests put their own.
    std::function<double()> dripRandom = [source = std::minstd_rand(1)]() mutable {
        return double(source() - std::minstd_rand::min()) /
               double(std::minstd_rand::max() - std::minstd_rand::min() + 1);
    };
    // A drop's picture with its transparency from a draw in [0, 1).
    std::shared_ptr<rt::DisplayObject> generateBloodDrop(double draw);
    void walkingStep(Character& person);
    void attackingStep(Character& person);
    void hitReactionStep(Character& person);
    bool dyingStep(Character& person);
    void dropWeaponOnDeath(Character& person);
    void stainGround(double x, double y);
    void transportStep(TransportUnit& unit);
    // Frames of a phase of an animation type plus one (entry 0 holds none); 0 when unknown.
    static int animationLength(int animationType, int phase);
    // The walking speed read as 1 or 2.
    int walkSpeed() const;

    // Melee
    void startAttack(Character& attacker, Character& target);
    void playAttackSound(Character& attacker);
    void Attack(Character& attacker);
    double calculateHitChance(Character& attacker, Character& target, std::optional<double> fromX = std::nullopt,
                              std::optional<double> fromY = std::nullopt, std::optional<double> toX = std::nullopt,
                              std::optional<double> toY = std::nullopt);
    double calculateHitDamage(Character& attacker, Character& target);
    void meleeAttack(Character& attacker);
    void startFlamethrower(Character& attacker, double modeAP);
    // Hooks of the other attack kinds: bullets (2), bolts and rockets (3), grenades (5).
    void fireBulletsAttack(Character& attacker);
    void launchProjectileAttack(Character& attacker);
    void throwGrenadeAttack(Character& attacker);
    double rangedHitChance(Character& attacker, Character& target, std::optional<double> fromX,
                           std::optional<double> fromY, std::optional<double> toX, std::optional<double> toY);
    // The row a person fights with: fists for a weapon number with no row (logged once).
    static const WeaponData& attackWeapon(const Character& person);
    static const WeaponType& attackWeaponType(const Character& person);

    // Damage
    void Hit(Character& person, double damage, std::optional<double> fromX = std::nullopt,
             std::optional<double> fromY = std::nullopt, bool blood = true, int kind = 1);
    std::shared_ptr<rt::DisplayObject> generateBloodDrop();
    void damagePass();
    bool tryInjury(Character& person, bool& injury, double exponent, double damage, const char* message);

    // Lines: which squares a segment crosses and which outlines stand in them.
    struct Square {
        int x = 0, y = 0;
        bool operator==(const Square&) const = default;
    };
    using Outline = std::vector<OutlinePoint>;
    // Per obstacle type, whether the edge from each outline point faces the viewer.
    static const std::map<int, std::vector<bool>>& ObstacleSegmentDirections();
    std::vector<Square> lineToSquares(double x1, double y1, double x2, double y2) const;
    std::vector<Outline> obstaclesFromSquares(const std::vector<Square>& squares,
                                              const std::vector<OutlineOwner>& exclude = {}, bool lowObstacles = false,
                                              bool lowTransport = false) const;
    Outline traceCharacterSegments(Character& person) const;
    // The nearest crossing first; with `all` every crossing by distance, obstacles of every
    // elevation counting. Empty when the segment meets nothing.
    std::vector<SegmentHit> checkHit(double x1, double y1, double x2, double y2,
                                     const std::vector<OutlineOwner>& exclude = {}, bool all = false,
                                     bool lowTransport = false) const;
    PointRecord obstaclePosition(const Obstacle& obstacle) const; // the centre of its anchor square

    // Fire: aim, hit chance, bullets, bolts and rockets.
    struct AngleInterval {
        double lowAngle = 0, highAngle = 0;
    };
    struct AimResult {
        double hitChance = 0;
        double aimAngle = 0;
    };
    std::vector<Projectile> flyingProjectiles; // bolts and rockets, in firing order
    std::shared_ptr<rt::BitmapData> RocketImage, RocketShadow; // 16 tiles of 15 x 15, one a direction
    double calculateMaxShotOffset(Character& shooter) const;
    std::optional<AimResult> aimRanged(Character& shooter, Character& target, std::optional<double> fromSquareX = {},
                                       std::optional<double> fromSquareY = {}) const;
    // rangedHitChance (declared with the attacks above): the chance of a firearm, crossbow,
    // launcher or flamethrower; sets aimAngle, or leaves it when the target is out of range.
    // The firing step of an attack with a firearm (category 2) or a crossbow or launcher (3).
    void fireRanged(Character& shooter);
    // One bullet from the acting person along the angle, resolved at once; kind is "bullet".
    void fireProjectile(double angle, const std::string& kind = "bullet");
    // Records one projectile's damage on a person or unit; `ammo` gives the round's values
    // when it is not the shooter's loaded one (a bolt that lands later).
    void hitByProjectile(OutlineOwner target, Character& shooter, double velocity, double direction, double distance,
                         const Item* ammo = nullptr);
    // Moves the bolts and rockets in flight one frame; true when the waiting actor's turn
    // ends because one of them hit, landed or left the field.
    bool moveProjectiles();
    // A sound of the fire at a field point, while sound effects are on.
    void fireSound(const std::string& sound, double x, double y, double volume = 1);

    // Gear: the actions that play no animation, all on the acting person.
    // Refills the magazine for its AP; false, with nothing changed, when it cannot.
    bool reload();
    void switchWeapon();
    void switchHealingMode();
    void heal(Character& target);
    void nextAmmoType();
    void prevAmmoType();
    void nextWeaponMode();
    void prevWeaponMode();
    void nextFirstAid();
    void prevFirstAid();

    // Dropped weapons: piles per square, the top entry last.
    bool dropWeapon();
    bool canPickUp() const;
    void pickUpWeapon();
    void changeCurrPickUpPos(int step);
    bool unloadWeapon();
    // The pile under a person, or null where none was ever made.
    std::vector<DroppedWeaponEntry>* pileUnder(const Character& person) const;

    // Grenades and fire
    struct ActiveExplosion {
        double x = 0, y = 0; // the blast centre, field pixels
        int frame = 0;
        double screenX = 0, screenY = 0; // top-left of its image box
        double width = 1, height = 1; // for the depth sort
        std::shared_ptr<rt::DisplayObject> ownContainer;
    };
    std::vector<ActiveExplosion> activeExplosions;
    // A blast (or with `flame` a fire bomb) of 65 rays out to 5 x explosiveness pixels; the
    // harm is gathered now for this frame's damage pass.
    void createExplosion(double x, double y, double explosiveness, double antiPersonnel, bool flame = false);
    // The explosion animations advance and the view's shake dies out.
    void stepExplosions();
    void shakeCamera();
    std::vector<Projectile> flyingGrenades; // only one is ever in flight
    // The order of a throw at a field point: the thrower faces it, pays the mode's AP and
    // its throwing animation starts; the grenade leaves at the hit frame.
    void orderThrow(Character& thrower, double x, double y);
    // Moves the grenades one frame: bounces, landings, fuses and detonations.
    void moveGrenades();
    // The height in metres a grenade must clear to pass over a thing.
    static double outlineHeight(const OutlineOwner& owner);
    std::vector<Projectile> flamethrowerFlames; // in emission order
    std::vector<std::shared_ptr<rt::BitmapData>> flamethrowerFlameBitmaps; // [1..46], null where missing
    // The burst of the frame: a flame every second frame, one unit of fuel each.
    void flamethrowerStep();
    // The flames move, stop at what they meet and scorch the 3 x 3 squares round them.
    void moveFlames();
    // Sets a person on fire by amount, the fire coming from (fromX, fromY).
    void burn(Character& person, double amount, double fromX, double fromY);

    // AI
    // An uncontrolled actor's turn: planning at its start (planTurn), scoring the queued
    // squares in slices of aiSliceMs by rt::clock, then the plan AICue carried out one entry
    // a frame in phase 1.
    static constexpr double aiSliceMs = 30;
    // Step 17 for an actor the player does not control: a scoring slice, then in phase 1 the
    // next entry of the plan.
    void aiStep(Character& actor);
    // Scores squares from the queue's end until the slice is spent; the plan once it is empty.
    void aiScoreSlice(Character& actor);
    void executeAICue(Character& actor);
    // Higher for more danger; the AI takes it off a square's score.
    double dangerScoreReduction(const Character& person, const BattleSquare& square) const;
    // The queue: every square reachable within floor(budget / walk cost) steps, {x, y, steps}.
    std::vector<BattleSquare> aiReachable(const Character& actor, double apBudget) const;
    // Throw targets for a blast of radius squares, best first; none for a radius of 0.
    std::vector<BattleSquare> grenadeSpotsFor(Character& actor, int radius);
    void aiPlanHandToHand(Character& actor);
    void aiPlanRanged(Character& actor);
    void aiPlanThrown(Character& actor);
    void aiScoreFleeing(Character& actor, const BattleSquare& square);
    void aiScoreWalkOnly(Character& actor, const BattleSquare& square);
    // The walk-only scoring measures every square's path to the destination by one
    // breadth-first search from it instead of one path search per square; the lengths are the
    // same. Off, it searches per square (kept for the test that compares both).
    bool aiFastPaths = true;
    // Steps from each square [x * gridHeight + y] to the walk-only destination, -1 for none.
    std::vector<int> aiPathLengths;
    void measurePathsTo(int x, int y);
    void aiScoreRanged(Character& actor, const BattleSquare& square);
    void aiScoreThrown(Character& actor, const BattleSquare& square);
    void aiFinishPlan(Character& actor, bool queueJustEmptied);
    // The value of a shot at the enemy from the square, 0 when not worth one.
    double aiShotValue(Character& actor, Character& enemy, const BattleSquare& square, double apLeft);
    // The weapon's skill of the person by detectWeaponSkill's name; 0 for none.
    static double weaponSkillOf(const Character& person, const std::string& skill);
    // The gear commands as the AI gives them: reload, the slot switch, the drop of the weapon in
    // hand, and the throw order at a point in map units.
    bool aiReload(Character& actor);
    void aiSwitchWeapon(Character& actor);
    void aiDropWeapon(Character& actor);
    void aiThrow(Character& actor, double x, double y);

    // Rendering
    // A thing of the depth sort: its map point, its footprint in squares (reaching from the
    // point towards smaller x and y), its picture and shadow, and which person, obstacle or
    // unit it is (none for shots, grenades, flames and explosions).
    struct Drawable {
        double x = 0, y = 0, width = 1, height = 1;
        std::shared_ptr<rt::DisplayObject> ownContainer, Shadow;
        Character* character = nullptr;
        Obstacle* obstacle = nullptr;
        TransportUnit* unit = nullptr;
    };
    // The same things in drawing order, back to front.
    static std::vector<Drawable> screenSort(const std::vector<Drawable>& list);
    std::vector<Drawable> Visible; // drawn this frame, the dead first
    std::vector<Obstacle*> obstaclesOnScreen;
    std::vector<Drawable> deadList, livingList;
    // One bitmap per ground mark (0-7), the projected square's box; a mark for square (sx, sy)
    // goes at map2Screen(sx * 32, sy * 32) plus (squareBoxShiftX, squareBoxShiftY).
    std::vector<std::shared_ptr<rt::BitmapData>> groundMarksBitmaps;
    std::shared_ptr<rt::Bitmap> selectedMark; // mark 7 under the actor, in GroundMarks
    std::shared_ptr<rt::Filter> selectedGlow; // for the thing under the pointer
    // A new picture of a ground mark placed on square (sx, sy), for GroundMarks.
    std::shared_ptr<rt::Bitmap> groundMark(int mark, int sx, int sy) const;
    // The layers, the floor, the decals, the marks and the marker: the drawing part of Init.
    void buildLayers();
    // The running frame's drawing steps.
    void collectCharacter(Character& person); // 9: screen position and the dead or living list
    void placeSelectedMark(); // 3 and 10
    void collectObstaclesAndTransport(); // 10
    void collectThingsInFlight(); // 13, first: shots, grenades, flames and explosions in view
    void drawCharacter(Character& person);
    void drawTransportFrame(TransportUnit& unit); // the unit's picture and shadow for its frame
    void drawObstacleSmoke(Obstacle& obstacle);
    void bobFloat(); // 16
    void seeThroughObstacles(); // 18
    // The person's picture: a new composition when the pose changed, the rest of a cut one
    // otherwise; the composing stops once `budget` milliseconds are spent.
    void renderCharacter(Character& person, double budget);
    void placeCharacterPicture(Character& person);
    // Static ground layers are held as tiles of the view's neighbourhood, drawn from their
    // pictures when the view comes near and dropped when it leaves: a whole 100 x 100 field
    // would be a picture of some 5,200 x 3,000 pixels per layer.
    struct GroundPicture {
        std::shared_ptr<rt::BitmapData> picture;
        double x = 0, y = 0, alpha = 1;
    };
    struct TiledLayer {
        std::shared_ptr<rt::Container> layer;
        std::vector<GroundPicture> pictures;
        // Lines (x0, y0, x1, y1) drawn 1 pixel wide in black at 10% over the pictures.
        std::vector<std::array<double, 4>> lines;
        std::map<std::pair<int, int>, std::shared_ptr<rt::Bitmap>> tiles; // null: nothing there
        void dropTiles();
    };
    static constexpr int groundTileSize = 512;
    // A picture cut to the box of its ink, and where that box lies in it; null for no ink.
    // Most of a figure's frame box is empty, and drawing the emptiness costs as much as ink.
    struct TrimmedPicture {
        std::shared_ptr<rt::BitmapData> source, picture;
        double dx = 0, dy = 0;
    };
    static TrimmedPicture trimToInk(const std::shared_ptr<rt::BitmapData>& pixels);
    std::map<const rt::BitmapData*, TrimmedPicture> trimmedShadows; // by the shared sprite
    std::map<const Character*, PointRecord> shadowOffsets; // from the picture's corner
    // The look's own draws (decals, where low obstacles sit), keyed by the layout: drawing
    // takes nothing from the battle's random source, so a seeded battle plays the same drawn
    // or not, and a field looks the same each time it is shown.
    double lookRandom();
    std::uint64_t lookDraws = 0;
    TiledLayer decalTiles, gridTiles, lowObstacleTiles;
    void updateGroundTiles();
    void updateGroundTiles(TiledLayer& tiled);
    // Start-up: a high obstacle becomes an Obstacle in the grids, a low one ground decoration.
    void placeHighObstacle(std::size_t index, const ObstacleType& type);
    void placeLowObstacle(const ObstaclePlacement& placed, const ObstacleType& type);
    // Running frames compose figures within this many milliseconds; a cut one goes on next frame.
    static constexpr double figureSliceMs = 8;
    double figureSliceStart = 0;

private:
    void buildMiniMap();
    void buildWaitScreen();
    void markObstacles();
    void setMiniMapPixel(int x, int y, std::uint32_t argb);
    void composeMessage(int gender, const std::string& name, const std::string& suffix, int badKind, int goodKind,
                        std::string_view event, std::optional<double> number);
    std::vector<const Character*> walkCostLogged_;
    rt::ListenerId frameListener_ = 0, stageListener_ = 0;
};

} // namespace q2
