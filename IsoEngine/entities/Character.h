#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Data/Categories.h"
#include "Interface/ColorRecord.h"
#include "Interface/PointRecord.h"
#include "IsoEngine/entities/CharacterSettings.h"
#include "IsoEngine/entities/InfoPair.h"
#include "IsoEngine/entities/SkillEntry.h"
#include "platform/media/Sound.h"
#include "platform/serial/SavedFields.h"

namespace rt {
class BitmapData;
class Container;
class DisplayObject;
} // namespace rt

namespace q2 {

class Caravan;
class Character;
class Item;
class TransportUnit;
struct AmmoData;
struct WeaponData;
struct WeaponMode;
struct WeaponType;
struct AICueEntry; // a step of a planned battle turn; the battle defines it
struct BloodDrop; // a drop of blood in the air; the battle defines it

// A square the battle AI weighs: {x, y, AP} in its queue, {x, y, score} as a throw target.
struct BattleSquare {
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = std::numeric_limits<double>::quiet_NaN();
    double value = std::numeric_limits<double>::quiet_NaN();
};

// What a slot's working attachments add up to (attachmentsEffects).
struct AttachmentEffects {
    double accuracy = 0; // the shooter's precision is multiplied by 1 + accuracy
    double ap = 0;
    double spread = 0; // a shotgun's spread widens by 1 + spread / 10
};

// Whether each attachment position of each weapon slot has battery power.
using AttachmentsBatteryStatus = std::array<std::vector<bool>, 2>;

// The pose renderAnimation composes; the person's own pose when none is given.
struct AnimationSpec {
    Character* character = nullptr; // whose sprite types and weapon are drawn
    int weaponSlot = 0;
    double direction = std::numeric_limits<double>::quiet_NaN();
    double animationPhase = std::numeric_limits<double>::quiet_NaN();
    double frame = std::numeric_limits<double>::quiet_NaN();
    int animationType = 0;
};

// A person: the leader, the crew, people for hire, prisoners, slaves and every actor of a
// battle. Numbers are doubles and NaN while unset, unless they are whole-number codes that
// always hold a value.
class Character {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    // --- class-level tables -----------------------------------------------------------
    static constexpr double basicPickUpAP = 3;
    static constexpr double basicHealAP = 5;
    static constexpr int maxAttachments = 2;
    static constexpr double panicMorale = 8;
    static const std::array<SkillEntry, 26> skillsList;
    static const std::array<rt::SavedField<Character>, 106> variablesToSave;
    static const std::array<std::string_view, 12> battleModeVariables;

    // --- identity and category ----------------------------------------------------------
    std::string name;
    int gender = 0; // 1 male, 2 female; set by the constructor
    double age = NaN;
    double race = NaN; // 0 to 1; unset when the skin colour was given
    int category = PersonCategory::mercenary;
    int faction = 5;
    double oldFaction = NaN;
    int specialPurpose = 0;
    double specialPortrait = NaN; // a fixed portrait number above 0, NaN for none
    bool neverPanic = false;
    bool dontRemoveFromTown = false;
    bool wasInPlayersCaravan = false;
    double enslavedAt = NaN;
    double randomPointer = NaN; // stream position to rebuild from; NaN: saved field by field
    Caravan* caravan = nullptr;
    // Outside a battle the caravan, inside one the number of the battle group.
    std::variant<std::monostate, Caravan*, int> group;

    // --- attributes and experience ------------------------------------------------------
    double basePhysical = NaN;
    double baseAgility = NaN;
    double baseAccuracy = NaN;
    double baseIntelligence = NaN;

    double doctorExperience = 0;
    double veterinaryExperience = 0;
    double mechanicExperience = 0;
    double rangedWeaponsExperience = 0;
    double closeBattleExperience = 0;
    double unarmedExperience = 0;
    double throwExperience = 0;
    double crossbowExperience = 0;
    double pistolExperience = 0;
    double rifleExperience = 0;
    double machinegunExperience = 0;
    double smgExperience = 0;
    double shotgunExperience = 0;
    double rocketLauncherExperience = 0;
    double flamethrowerExperience = 0;
    double knivesExperience = 0;
    double clubsExperience = 0;
    double choppingExperience = 0;
    double swordsExperience = 0;
    double dodgeExperience = 0;
    double painExperience = 0;
    double firstAidExperience = 0;
    double huntingExperience = 0;
    double collectingExperience = 0;
    double smugglingExperience = 0;
    double travelExperience = 0;
    double generalBattleExperience = 0; // not a skill, not in totalExperience

    double studyTime = NaN; // seconds of a booked course
    double startedStudying = NaN; // game seconds

    // --- body, health and upkeep --------------------------------------------------------
    double Height = NaN; // cm
    double idealWeight = NaN; // kg
    double _weight = NaN; // kg, behind weight()
    double _HP = NaN; // behind HP()
    bool dead = false;
    bool eyeDamage = false;
    bool armDamage = false;
    bool legDamage = false;
    double hunger = 0; // kcal short
    double thirst = 0;
    double cycleCounter = NaN; // game minutes into the upkeep cycle

    // --- money ----------------------------------------------------------------------------
    double salary = NaN; // per week
    double minSalary = NaN;
    double salaryCoefficient = 1;
    double payDay = 0; // game seconds
    bool autoPay = true;

    // --- morale ---------------------------------------------------------------------------
    double _morale = 50;
    double _battleMorale = 50;

    // --- appearance choices ---------------------------------------------------------------
    ColorRecord skinColor;
    ColorRecord hairColor;
    ColorRecord shirtColor;
    ColorRecord pantsColor;
    ColorRecord shoesColor;
    ColorRecord lipsColor;
    ColorRecord beardColor;
    ColorRecord eyebrowsColor;
    ColorRecord eyesColor;
    ColorRecord eyeSocketsColor;
    ColorRecord bristleColor; // stubble
    ColorRecord braceletColor;

    // Portrait part numbers, 0 none (NaN: unset, shows nothing either).
    double portraitShoulders = NaN;
    double portraitHead = NaN;
    double portraitNose = NaN;
    double portraitMouth = NaN;
    double portraitEyes = NaN;
    double portraitHair = NaN;
    double portraitWrinkles = NaN;
    double portraitBeard = NaN;
    double portraitEyebrows = NaN;
    double portraitEars = NaN;
    double portraitEyeSockets = NaN;
    double portraitWhiskers = NaN;
    double portraitMoustache = NaN;
    double portraitShirt = NaN;
    double portraitNecklace = NaN;

    // Battle-figure choices and the base sprite types.
    int sleevesType = 0; // 0 to 5
    bool hasRightBracelet = false;
    bool hasLeftBracelet = false;
    int LegsType = 1; // 1 male legs, 2 female legs
    double originalBodyType = NaN;
    double originalHead = NaN;
    double originalBeardType = NaN;
    double originalBackHairType = NaN;

    std::shared_ptr<rt::DisplayObject> savedPortrait;

    // --- equipment --------------------------------------------------------------------------
    std::vector<std::shared_ptr<Item>> equipment;
    std::array<int, 2> weapons{0, 0}; // Weapons rows, 0 empty (fists)
    std::array<std::vector<int>, 2> attachments; // Attachments rows; 0 marks a gap
    std::array<int, 2> grenadeAmounts{0, 0};
    std::array<std::shared_ptr<Item>, 2> loadedAmmo; // the magazine of each slot, or none
    std::array<int, 2> selectedAmmo{0, 0}; // ammunition item type to load, 0 none
    std::array<int, 2> currModes{0, 0};
    int currSlot = 0;
    int Jacket = 0; // Armor rows, 0 none
    int Headgear = 0;
    double selectedFirstAidType = NaN;
    double selectedFirstAidAmount = NaN;
    bool hasFirstAid = false;
    TransportUnit* passengerIn = nullptr;

    // --- battle state -----------------------------------------------------------------------
    double squareX = NaN;
    double squareY = NaN;
    double x = NaN;
    double y = NaN;
    double screenX = NaN;
    double screenY = NaN;
    double direction = NaN;
    double width = 1;
    double height = 1;
    double zHeight = 1.6; // metres
    double band = NaN; // 1 allies, 2 opponents, 3 neutral
    double AP = NaN;
    bool controlled = false;

    double currFrame = NaN;
    double animationPhase = NaN;
    struct PhaseAndFrame {
        double phase = NaN;
        double frame = NaN;
    };
    std::shared_ptr<PhaseAndFrame> applyPhaseAndFrame; // a pending change, or none
    double lastSlot = NaN;
    double lastDirection = NaN;
    double lastAnimationPhase = NaN;
    double lastFrame = NaN;
    double lastAnimationType = NaN;
    double startAtRenderSprite = 0;
    std::shared_ptr<rt::Container> ownContainer;
    std::shared_ptr<rt::DisplayObject> Shadow;

    double lastHitDamage = 0;
    bool hitInThisTurn = false;
    std::shared_ptr<PointRecord> hitFrom;
    bool hitByFlame = false;
    double bleeding = 0;
    double burning = 0;
    double burnFrame = 1;
    std::shared_ptr<rt::DisplayObject> bodyFlame;
    rt::SoundChannel flameSoundChannel; // a dead handle when none plays
    double FTBurstTotal = 0;
    std::vector<std::shared_ptr<BloodDrop>> bloodDrops;

    std::shared_ptr<PointRecord> throwGrenadeAt;
    double pickUpPos = 0;

    // Battle AI working fields.
    std::vector<Character*> enemies;
    std::vector<Character*> friends;
    double maxScore = NaN;
    double targetX = NaN;
    double targetY = NaN;
    double remainingAP = NaN;
    double destX = NaN;
    double destY = NaN;
    Character* theVictim = nullptr;
    std::shared_ptr<BattleSquare> selectedSquare;
    double minimumRange = NaN;
    double maximumRange = NaN;
    double optimalRange = NaN;
    double minAPMode = NaN;
    double maxAccuracyMode = NaN;
    double maxDamageMode = NaN;
    double availableAmmo = NaN;
    double availableAP = NaN;
    std::vector<std::vector<double>> dangerMap;
    double walkToX = NaN;
    double walkToY = NaN;
    std::vector<rt::Value> shotSequence; // fire modes, and "reload"
    bool onlyWalk = false;
    std::vector<BattleSquare> grenadeSpots;
    bool runningAway = false;
    std::vector<std::shared_ptr<AICueEntry>> AICue;
    std::vector<BattleSquare> squaresToProcess;

    // --- construction -----------------------------------------------------------------------
    // Generates a person: every value the settings leave out is drawn from the seeded
    // generator in a fixed order, so the same settings at the same stream position give the
    // same person.
    Character();
    explicit Character(const CharacterSettings& settings);
    ~Character();
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    // Drops every reference the person holds; it is not used again afterwards.
    void remove();

    // Minimum weekly pay from the base attributes and experience, scaled by a discount
    // (a faction relation or the morale) when one is given; raises salary to it.
    void recalculateSalary(double discount = NaN);

    // --- attributes -------------------------------------------------------------------------
    double physical() const;
    double agility() const;
    double accuracy() const;
    double intelligence() const;
    std::vector<int> physicalLossReasons() const;
    std::vector<int> agilityLossReasons() const;
    std::vector<int> accuracyLossReasons() const;
    std::vector<int> intelligenceLossReasons() const;

    // --- health -----------------------------------------------------------------------------
    double maxHP() const;
    double HP() const; // the stored value, at most maxHP
    void setHP(double value); // stored unlimited
    double health() const { return HP(); }
    void setHealth(double value) { setHP(value); }
    double maxHealth() const { return maxHP(); }
    int wounded() const; // 0 to 4

    // --- action points ----------------------------------------------------------------------
    double maxAP() const;
    double walkAP() const;
    double APperSquare() const { return walkAP(); }
    double pickUpAP() const;
    double healAP() const;
    void reduceAP(double points);

    // --- needs and body ---------------------------------------------------------------------
    double BMR() const;
    double GDA() const;
    double waterConsumption() const;
    double weight() const; // never below a third of idealWeight
    void setWeight(double value); // stored unlimited
    double capacity() const;
    double equipmentWeight() const;
    double availableCapacity() const;
    double speed() const;
    double meatAmount() const;

    // --- morale -----------------------------------------------------------------------------
    double morale() const;
    void setMorale(double value); // limited to 1..100
    double battleMorale() const;
    void setBattleMorale(double value); // stored unlimited

    // --- combat -----------------------------------------------------------------------------
    double unarmedDamage() const;
    double meleeDamage(const WeaponData& weapon) const;
    double closeBattleDodge() const;
    double unarmedHitChance() const;
    double meleeHitChance(const WeaponData& weapon) const;
    double armor() const;
    double headArmor() const;
    double bypassArmor() const { return 0.05; }
    double explosionResistance() const;
    double fireResistance() const;
    double throwingAccuracy() const;
    double painThreshold() const;

    // --- skills -----------------------------------------------------------------------------
    double learningCapacity() const;
    double rangedWeaponsSkill() const;
    double pistolSkill() const;
    double rifleSkill() const;
    double shotgunSkill() const;
    double crossbowSkill() const;
    double rocketLauncherSkill() const;
    double machinegunSkill() const;
    double smgSkill() const;
    double flamethrowerSkill() const;
    double throwSkill() const;
    double unarmedSkill() const;
    double meleeSkill() const;
    double knivesSkill() const;
    double clubsSkill() const;
    double choppingSkill() const;
    double swordsSkill() const;
    double doctorSkill() const;
    double firstAidSkill() const;
    double veterinarySkill() const;
    double mechanicSkill() const;
    double huntingSkill() const;
    double collectingSkill() const;
    double smugglingSkill() const;
    double sight() const;
    double noticeability() const;
    double totalExperience() const;

    // Skills and experience by name. A skill is named by its getter ("rifleSkill", "sight")
    // or by a weapon-skill name ("rifle", read as "rifleSkill"); experience by its field
    // ("rifleExperience") or by a weapon-skill name ("rifle"). Unknown names read NaN and
    // change nothing.
    static const SkillEntry* skillEntry(std::string_view skillName);
    double getSkill(std::string_view skillName) const;
    double* experienceField(std::string_view experienceName);
    double experience(std::string_view experienceName) const;
    bool setExperience(std::string_view experienceName, double value);
    bool addExperience(std::string_view experienceName, double amount);

    // --- value and display ------------------------------------------------------------------
    double price() const;
    std::vector<InfoPair> getInfoPairs(bool flag = false) const;

    // --- looks ------------------------------------------------------------------------------
    // Part numbers allowed for a portrait part ("hair", "beard", ...) at this gender and
    // age, from tables that live as long as the program; empty for a name outside the list.
    std::span<const int> getPortraitOptions(std::string_view part) const;
    // Sleeves, legs and the base sprite types from gender and portrait choices.
    void updateBattlefieldAppearence();

    // Part numbers of the portrait's two back layers.
    double portraitBackHair() const;
    double portraitBackBeard() const;
    // Sprite types of the battle figure as dressed; NaN when no rule gives one.
    double BodyType() const;
    double HeadType() const;
    double ShoulderPlatesType() const;
    double BackHairType() const;
    double BeardType() const;
    double LeftTopArmType() const;
    double RightTopArmType() const;
    double LeftForearmType() const;
    double RightForearmType() const;
    ColorRecord jacketColor() const; // black without a jacket
    ColorRecord headgearColor() const;
    // True when the worn jacket asks for a battle part ("Body", "Legs" ...) to keep its own colours.
    bool preserveColor(std::string_view part) const;

    // The battle figure (100 x 100) of a pose, or of the person's own pose without one.
    // Stops after the part during which more than budget milliseconds have passed and keeps
    // the next position in startAtRenderSprite; a later call draws only the parts from there
    // on, to be laid over the first picture. startAtRenderSprite is 0 once the last part is in.
    std::shared_ptr<rt::BitmapData> renderAnimation(const AnimationSpec* spec = nullptr, double budget = 3000);
    // The parts of the battle figure in drawing order; empty for a direction outside 0 to 3.
    static const std::vector<std::string_view>& drawOrder(int direction, int phase, int frame, int slotType);
    // A new 250 x 250 portrait, or a copy of the special portrait's picture.
    std::shared_ptr<rt::BitmapData> generatePortrait() const;
    // The cached portrait ("char portrait"), built when there is none or on request.
    std::shared_ptr<rt::DisplayObject> getPortrait(bool regenerate = false);
    // The pixels of the portrait the person keeps (getPortrait's), for screens that show it
    // in a picture of their own.
    std::shared_ptr<rt::BitmapData> keptPortraitPixels();
    std::shared_ptr<rt::DisplayObject> picture() { return getPortrait(); }

    // The three-colour tint of a mask: each channel of the result is the mask's red, green and
    // blue intensities times the R-, G- and B-colour (with their brightness); alpha is kept.
    static std::uint32_t tintPixel(std::uint32_t argb, const ColorRecord& R, const ColorRecord& G,
                                   const ColorRecord& B);
    static void tintPicture(rt::BitmapData& picture, const ColorRecord& R, const ColorRecord& G, const ColorRecord& B);

    // --- transport seat -----------------------------------------------------------------------
    double passengerSpaces() const { return 1; }
    // Leaves the unit ridden in, if any; that unit clears passengerIn.
    void removeFromPassengers();

    // --- weapons and ammunition ---------------------------------------------------------------
    // An absent slot argument means currSlot; a slot other than 0 and 1 finds nothing.
    static constexpr int chargedBattery = 219; // item type
    static constexpr int moneyCaliber = 17; // a weapon of this caliber fires the caravan's money
    static constexpr int moneyAmmoType = 231; // item type of money rounds
    static constexpr int moneyAmmoRow = 34; // Ammo row of money rounds
    static constexpr int thrownWeaponKind = 10;

    const WeaponData* currentWeaponData() const; // fists for an empty slot; null for a missing row
    const WeaponType* currentWeaponType() const;
    // The chosen mode of the slot in hand; an index past the last mode is first set back to 0.
    const WeaponMode* currentWeaponMode();
    bool currentWeaponIsUsable() const;
    int currentWeaponAnimationType() const { return slotAnimationType(currSlot); }
    // The magazine of the slot in hand (the stack itself when one is loaded); never null.
    std::shared_ptr<Item> currentAmmo() const;
    const AmmoData* currentAmmoData() const;
    double currentWeaponReloadAP() const;

    // NaN past the last mode. An explicit mode 0 is a mode, not an absence.
    double weaponModeAP(std::optional<int> mode = std::nullopt, std::optional<int> slot = std::nullopt) const;
    double weaponAmmoCapacity(std::optional<int> slot = std::nullopt) const;
    int slotAnimationType(int slot) const; // 0 to 7; 7 throwing
    // Reach in metres of the weapon in hand thrown from height metres above the landing
    // point at an elevation of angle radians.
    double maxThrowDistance(double height, double angle) const;
    bool IFF(const Character& other) const; // same side, or either one neutral
    void updateSelectedAmmo(std::optional<int> slot = std::nullopt);
    // Moves the choice to the next suitable stack in the step's direction; false for a bad slot.
    bool changeSelectedAmmo(int step, std::optional<int> slot = std::nullopt);
    // True when the magazine was loaded from a stack, however many rounds it got.
    bool reload(std::optional<int> slot = std::nullopt);
    // The magazine's rounds become free again in their stack; true if there were any.
    bool unloadWeapon(int slot);
    void updateFirstAid();
    void firstAidStep(int step);
    void lookAt(double x, double y); // a point on the battle field

    // --- equipment --------------------------------------------------------------------------
    // Never touches the cargo: the caller raises the cargo stack's inUse.
    void addItemToEquipment(const Item& item, bool markInUse = false);
    // Takes units out of the equipment, then either frees them in the cargo (backToCaravan)
    // or takes them out of the cargo as well; the cargo side runs even without a stack here.
    void reduceItemFromEquipment(int type, double amount, bool fromInUse = false, bool backToCaravan = false);
    // Takes units off the person back into the caravan as free cargo, emptying the slots,
    // attachment positions or armour that held them.
    void unequip(int type, double amount);
    void checkAttachmentsCompatibility();
    AttachmentsBatteryStatus attachmentsBatteryStatus() const;
    AttachmentEffects attachmentsEffects(std::optional<int> slot = std::nullopt) const;

private:
    void generate(const CharacterSettings& settings);
    void generateColors(const CharacterSettings& settings);
    void choosePortraitParts(const CharacterSettings& settings);
    bool validSlot(int slot) const { return slot == 0 || slot == 1; }
    const WeaponData* weaponRow(int slot) const;
    double partSpriteType(std::string_view part, int weaponSlot) const;
    void setPartColors(std::string_view part, double type, ColorRecord& R, ColorRecord& G, ColorRecord& B) const;
    const WeaponType* weaponKind(int slot) const;
    Item* equipmentStack(int type) const;
};

} // namespace q2
