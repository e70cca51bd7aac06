/*
 * Turns three lists of caravans into a running battle and links its board to the HUD and the
 * options window. The constructor works in a fixed order: war powers feed battle morale, weapon
 * reach feeds the field size, and both reach and size feed the places given to the board. The
 * board then reports back through callbacks, while the options and tutorial windows hold it
 * through its paused flag. The war powers are measured once, so losses during the fight do not
 * change the ratio that the outcome code reads later.
 */
#include "IsoEngine/battle/BattleMode.h"

#include "IsoEngine/battle/BattleInterface.h"
#include "IsoEngine/battle/BattleOptionsWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Data/WeaponTypes.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Stage.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double fistsReach = 15, smallestField = 50;
constexpr int lightCrossbowKind = 23;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double round(double v) { return std::floor(v + 0.5); }

// a / b, where nobody on either side reads as an even match.
double ratio(double a, double b) { return a == 0 && b == 0 ? 1 : a / b; }

// The calibre of an ammunition stack; 0 for anything else. Other kinds of rows carry a
// `type` of their own (a club's weapon kind), which says nothing about rounds.
int caliberOf(const Item& item) {
    const CatalogueRow row = item.itemData();
    return row.ammo ? row.ammo->type : 0;
}

// Squares before skill is applied. Missing for a category or subcategory not listed; thrown
// weapons (category 5) are answered by slotReach before it gets here.
std::optional<double> baseReach(const WeaponData& weapon, const WeaponType& kind) {
    switch (kind.category) {
    case 0:
    case 1: return fistsReach;
    case 2:
        switch (kind.subCategory) {
        case 1: return 50;
        case 2: return 80;
        case 3: return 50;
        case 4: return 40;
        case 5: return 40;
        }
        return std::nullopt;
    case 3:
        if (kind.subCategory == 1) return weapon.type == lightCrossbowKind ? 40 : 70;
        if (kind.subCategory == 2) return 60;
        return std::nullopt;
    case 4: return 30;
    }
    return std::nullopt;
}

// A side the settings give: missing when not a number of at least 1, at most 200.
std::optional<double> givenSide(const std::optional<double>& side) {
    // The limit is tested before rounding: 0.9 counts as missing although it would round to 1,
    // while 49.5 becomes 50 and 350 becomes 200.
    if (!side || !std::isfinite(*side) || *side < BattleMode::smallestSide) return std::nullopt;
    return std::min(round(*side), BattleMode::largestSide);
}

} // namespace

// An empty list, null entries and caravans without people all count as nobody; one caravan with
// people is enough to allow the battle.
bool BattleMode::refuses(const CaravanList& opponents) {
    for (const auto& caravan : opponents)
        if (caravan && !caravan->People.empty()) return false;
    logProblem("battle refused: no opponent has anyone to fight, so it could never end");
    return true;
}

std::optional<double> BattleMode::slotReach(Character& person, int slot) {
    const int number = person.weapons[std::size_t(slot)];
    const WeaponData* weapon = WeaponsData::Weapons[number];
    const WeaponType* kind = weapon ? WeaponsData::WeaponTypes[weapon->type] : nullptr;
    // Weapon number 0 without a kind still reaches as far as fists; other numbers without a kind
    // do not count.
    if (!kind) return number == 0 ? std::optional<double>(fistsReach) : std::nullopt;
    if (kind->category == 5) {
        // Each slot's own weapon: the slot in hand may hold the weightless fists.
        const int held = person.currSlot;
        // maxThrowDistance takes no slot, so the person holds this slot for the length of the
        // call. The old slot must be back before any return, or the person would enter the battle
        // with the wrong weapon in hand.
        person.currSlot = slot;
        const double distance = person.maxThrowDistance(1.8, pi / 4);
        person.currSlot = held;
        if (!std::isfinite(distance)) return std::nullopt;
        return round(distance) + 10;
    }
    if (kind->category >= 2 && kind->category <= 4) {
        // Categories 2 to 4 count only when the person's own equipment holds a stack of the
        // weapon's calibre.
        const bool loaded = std::any_of(person.equipment.begin(), person.equipment.end(),
                                        [&](const auto& stack) { return stack && caliberOf(*stack) == weapon->ammo; });
        if (!loaded) return std::nullopt;
    }
    const auto base = baseReach(*weapon, *kind);
    // Categories 0 and 1 keep their base reach; skill lengthens only the shooting kinds.
    if (!base || kind->category < 2) return base;
    const double skill = person.getSkill(WeaponsData::detectWeaponSkill(*weapon) + "Skill");
    // Half the base is certain and skill adds up to the other half at 100: base 70 with skill 40
    // gives 35 + 14 = 49. A skill that is not finite counts as 0.
    return round(*base * 0.5 + *base * (std::isfinite(skill) ? skill : 0) / 200);
}

BattleMode::BattleMode(GameData* game, CaravanList alliesList, CaravanList opponentsList, CaravanList neutralList,
                       std::shared_ptr<const BattleSettings> given,
                       std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles)
    : GD(game) {
    const BattleSettings settings = given ? *given : BattleSettings{};

    // Null caravans are dropped here, so the later loops use entry.group unchecked. Allies come
    // first, then opponents, then neutrals.
    for (const auto& [list, type] : {std::pair{&alliesList, 1}, {&opponentsList, 2}, {&neutralList, 3}})
        for (const auto& caravan : *list)
            if (caravan) {
                GroupEntry entry;
                entry.group = caravan;
                entry.type = type;
                groups.push_back(entry);
            }
    for (const auto& entry : groups) {
        if (entry.type == 1) allyWarPower += entry.group->actualWarPower();
        else if (entry.type == 2) enemyWarPower += entry.group->actualWarPower();
    }

    // The power 0.3 softens the odds: 200 against 100 multiplies the stronger side's morale by
    // about 1.23 and the weaker side's by about 0.81. Neutrals keep their plain morale.
    const double allyBoldness = std::pow(ratio(allyWarPower, enemyWarPower), 0.3);
    const double enemyBoldness = std::pow(ratio(enemyWarPower, allyWarPower), 0.3);
    for (const auto& entry : groups)
        for (const auto& person : entry.group->People) {
            const double morale = person->morale();
            if (entry.type == 1) person->setBattleMorale(morale * allyBoldness);
            else if (entry.type == 2) person->setBattleMorale(morale * enemyBoldness);
            else person->setBattleMorale(morale);
        }

    // A given range of 0 is accepted; a missing, negative or non-finite one is replaced by the
    // longest reach measured among the people.
    if (settings.maxRange && std::isfinite(*settings.maxRange) && *settings.maxRange >= 0) {
        maxRange = *settings.maxRange;
    } else {
        maxRange = 0;
        for (const auto& entry : groups)
            for (const auto& person : entry.group->People)
                for (int slot = 0; slot < 2; ++slot)
                    if (const auto reach = slotReach(*person, slot)) maxRange = std::max(maxRange, *reach);
    }

    // Only the default side is held between 50 and 200; maxRange itself stays as it was. A reach
    // of 30 gives a side of 50, one of 260 gives 200.
    const double fromReach = std::min(std::max(maxRange, smallestField), largestSide);
    const double fieldWidth = givenSide(settings.fieldWidth).value_or(fromReach);
    const double fieldHeight = givenSide(settings.fieldHeight).value_or(fromReach);

    // The casts cut fractions off, so a maxRange of 72.6 from the settings gives a board 72
    // squares wide. Without game data the board gets fixed defaults.
    BF = std::make_shared<BattleField>(viewWidth, viewHeight, int(fieldWidth), int(fieldHeight), obstacles,
                                       GD ? GD->difficulty : 1, GD ? GD->autoCenter : true,
                                       GD ? GD->walkAnimationSpeed : 1, GD ? GD->showGrid : true);
    BF->onWin = [this] { onWin(); };
    BF->onLose = [this] { onLose(); };
    BF->onAllPanicked = [this] { onAllPanicked(); };

    // The centre is the plain mean of the caravans' map positions, each counting the same whatever
    // its size. Groups are placed on the side of the field they came from, as seen from this
    // point.
    double mx = 0, my = 0;
    for (const auto& entry : groups) {
        mx += entry.group->x;
        my += entry.group->y;
    }
    if (!groups.empty()) {
        mx /= double(groups.size());
        my /= double(groups.size());
    }
    int perSide[4] = {0, 0, 0, 0};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        GroupEntry& entry = groups[g];
        // Locations are matched by position in groups, after null caravans were dropped. A group
        // with a fixed square takes no place in perSide.
        if (g < settings.groupLocations.size() && settings.groupLocations[g]) {
            entry.location = settings.groupLocations[g];
            continue;
        }
        const double dx = entry.group->x - mx, dy = entry.group->y - my;
        // The larger offset decides: (30, -10) is side 1, (-5, 20) is side 2. A tie goes to the
        // vertical axis, and a lone group, with both offsets 0, lands on side 0.
        if (std::abs(dx) > std::abs(dy)) entry.side = dx > 0 ? 1 : 3;
        else entry.side = dy > 0 ? 2 : 0;
        entry.sideIndex = perSide[entry.side]++;
    }

    for (GroupEntry& entry : groups) {
        if (entry.location) {
            entry.placedAt = *entry.location;
        } else {
            // This needs its own loop, because perSide is final only once every group has its
            // side. Two groups sharing a side of a field 100 wide stand at 25 and 75.
            const double n = perSide[entry.side], k = entry.sideIndex;
            const double across = round(fieldWidth / n * (k + 0.5)), down = round(fieldHeight / n * (k + 0.5));
            switch (entry.side) {
            // Opposite sides start about maxRange apart around the middle: height 100 and range 60
            // put side 0 at 20 and side 2 at 79. The limits keep the points on the field when the
            // range exceeds it.
            case 0: entry.placedAt = {across, round(std::max(fieldHeight / 2 - maxRange / 2, 0.0))}; break;
            case 1: entry.placedAt = {std::min(fieldWidth / 2 + maxRange / 2 - 1, fieldWidth - 1), down}; break;
            case 2:
                entry.placedAt = {across, round(std::min(fieldHeight / 2 + maxRange / 2 - 1, fieldHeight - 1))};
                break;
            default: entry.placedAt = {round(std::max(fieldWidth / 2 - maxRange / 2, 0.0)), down}; break;
            }
        }
        BF->addGroup(entry.group, entry.type, entry.placedAt);
    }

    graphics.beginFill(0x000000);
    graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    graphics.endFill();
    addChild(BF);
    connectHud();
    // Released last, once the groups, the callbacks and the HUD are all in place.
    BF->paused = false;
}

BattleMode::~BattleMode() = default;

// --- HUD and options -----------------------------------------------------------------------

void BattleMode::connectHud() {
    // The HUD holds a plain pointer to the board, so it has to go before the board does;
    // dropBoardAndHud keeps that order.
    BI = std::make_shared<BattleInterface>(BF.get());
    BI->turnOnOff(false);
    BF->onMessage = [this](int kind, const std::string& text) {
        if (BI) BI->addMessage(kind, text);
    };
    BI->onClickPortrait = [this] {
        if (BF && BF->actor()) BF->centerViewOn(BF->actor()->x, BF->actor()->y);
    };
    BF->onInterfaceUpdate = [this](InterfaceData& data) {
        if (BI) BI->fill(data, GD);
    };
    addChild(BI);
    battleOptions = std::make_shared<BattleOptionsWindow>(GD, BF.get());
    battleOptions->visible = false;
    addChild(battleOptions);
    BI->onOpenOptions = [this] { openOptions(); };
    battleOptions->onClose = [this] { closeOptions(); };
    // Tutorial windows over the battle hold the board and the HUD while they are up.
    if (GD)
        GD->pauseBattle = [this](bool pause) {
            // GD keeps this handler with a plain this inside, so remove() clears it before the
            // screen goes.
            if (BF) BF->paused = pause;
            if (BI) BI->stopped = pause;
            if (pause) hidePointerImages();
        };
}

void BattleMode::openOptions() {
    if (!BI || !BF || !battleOptions) return;
    // The disabled screen shows while the HUD is off, so its opposite is the HUD's state. It must
    // be read before turnOnOff(false), or closeOptions would restore the wrong one.
    previousInterfaceState = !BI->disabledScreen->visible;
    BF->paused = true;
    BI->turnOnOff(false);
    hidePointerImages();
    battleOptions->visible = true;
}

void BattleMode::closeOptions() {
    if (BI) BI->turnOnOff(previousInterfaceState.value_or(false));
    if (BF) BF->paused = false;
}

double BattleMode::strengthRatio() const { return ratio(enemyWarPower, allyWarPower); }

} // namespace q2
