/*
 * Switches the game between its screens and tears it down at the end. setMode is the hub: it may
 * refuse the switch, then settles music, battery use, autosave and speed, hides or removes the old
 * screen, records the new mode, builds or shows the new screen and last tells the extensions. Map,
 * caravan menu and route planner are kept and merely hidden, while the others are built on entry,
 * apart from a town resumed from behind another screen. remove drops screens, towns and caravans
 * for good.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/GameHost.h"
#include "IsoEngine/game/GameOverScreen.h"
#include "IsoEngine/game/StoryIntroScreen.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "IsoEngine/story/DialogueScreen.h"
#include "IsoEngine/town/TownMode.h"
#include "platform/core/System.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"

namespace q2 {

std::vector<DLCContent> GameData::loadedDLC;

namespace {

constexpr int chargedBattery = Character::chargedBattery;
constexpr int emptyBattery = 218;
constexpr int attackReputation = 5; // specific reputation that attacking peaceful groups costs
constexpr int autosaveText = 6800, pleaseWaitText = 770;
constexpr int missingExtensionsDialogue = 49;

// setMode hides these three screens when it leaves them and shows the same object again later, so
// a mode added here also needs a screen that is kept alive between visits.
bool persistent(int mode) {
    return mode == GameData::travelMode || mode == GameData::caravanMenuMode || mode == GameData::routePlannerMode;
}

CaravanList caravansOf(const ModeArgument& argument) {
    const auto* list = std::get_if<CaravanList>(&argument);
    return list ? *list : CaravanList{};
}

std::optional<int> numberOf(const ModeArgument& argument) {
    const auto* n = std::get_if<int>(&argument);
    return n ? std::optional<int>(*n) : std::nullopt;
}

// Charges the person's attachments draw, as far as the charged batteries carried last.
double batteryUse(const Character& person) {
    // Counts just the first stack of charged batteries in the equipment. Attachments needing 3 in
    // total with 2 in that stack give 2, and without such a stack the result is 0.
    double need = 0;
    for (const auto& slot : person.attachments)
        for (int n : slot) {
            const AttachmentData* row = n > 0 ? WeaponsData::Attachments[n] : nullptr;
            if (row && row->batteries > 0) need += row->batteries;
        }
    const auto stack = std::find_if(person.equipment.begin(), person.equipment.end(),
                                    [](const auto& s) { return s->type == chargedBattery; });
    const double stock = stack != person.equipment.end() ? (*stack)->amount() : 0;
    return std::min(need, stock);
}

// Writes one record per person who draws something, then one with the caravan's total: two people
// drawing 2 and 3 leave records of 2, 3 and 5. setMode calls this on entering a battle, so the
// stock held at that moment limits the amounts.
void recordBatteryUse(std::vector<GameData::BatteryRecord>& records, const CaravanList& caravans) {
    for (const auto& caravan : caravans) {
        if (!caravan) continue;
        double total = 0;
        for (const auto& person : caravan->People) {
            const double use = batteryUse(*person);
            if (!(use > 0)) continue;
            records.push_back({person, use});
            total += use;
        }
        if (total > 0) records.push_back({caravan, total});
    }
}

// Personal records come off the equipment, while caravan records turn the same total in the cargo
// from charged into empty batteries. Clearing the list at the end keeps one battle from being
// charged twice.
void applyBatteryUse(std::vector<GameData::BatteryRecord>& records) {
    for (const auto& record : records) {
        if (const auto* person = std::get_if<std::shared_ptr<Character>>(&record.from)) {
            (*person)->reduceItemFromEquipment(chargedBattery, record.amount, false, true);
        } else if (const auto& caravan = std::get<std::shared_ptr<Caravan>>(record.from)) {
            caravan->reduceCargo(chargedBattery, record.amount);
            caravan->addCargo(emptyBattery, record.amount);
        }
    }
    records.clear();
}

// Resets what a battle stored on the person, with NaN as the mark for no value. It also drops the
// links to other fighters, so a later battle does not start with people from this one.
void clearBattleWorkingFields(Character& p) {
    p.enemies.clear();
    p.friends.clear();
    p.maxScore = p.targetX = p.targetY = p.remainingAP = p.destX = p.destY = Character::NaN;
    p.theVictim = nullptr;
    p.selectedSquare.reset();
    p.minimumRange = p.maximumRange = p.optimalRange = Character::NaN;
    p.minAPMode = p.maxAccuracyMode = p.maxDamageMode = p.availableAmmo = p.availableAP = Character::NaN;
    p.dangerMap.clear();
    p.walkToX = p.walkToY = Character::NaN;
    p.shotSequence.clear();
    p.onlyWalk = false;
    p.grenadeSpots.clear();
    p.squaresToProcess.clear();
}

// Calls the screen's own tear-down, for the screens that have one.
void removeScreen(const std::shared_ptr<rt::Container>& screen) {
    // Picks the tear-down by the screen's real type. A screen of another type passes through
    // untouched, and taking the screen off the display is left to takeOff.
    if (auto town = std::dynamic_pointer_cast<TownMode>(screen)) town->remove();
    else if (auto battle = std::dynamic_pointer_cast<BattleMode>(screen)) battle->remove();
    else if (auto talk = std::dynamic_pointer_cast<DialogueScreen>(screen)) talk->remove();
    else if (auto over = std::dynamic_pointer_cast<GameOverScreen>(screen)) over->remove();
    else if (auto intro = std::dynamic_pointer_cast<StoryIntroScreen>(screen)) intro->remove();
}

// The town a town screen is built for: the one named, else the one the player stands over;
// none when the world has no such town.
std::optional<int> townToEnter(const GameData& game, const ModeArgument& argument) {
    // A number in the argument wins even when it is out of range: 99 in a world of 40 towns gives
    // none and does not fall back to the town under the caravan.
    const Caravan* player = game.Caravans.empty() ? nullptr : game.Caravans[0].get();
    const double over = player ? player->overTown : Caravan::NaN;
    const int town = numberOf(argument).value_or(std::isfinite(over) ? int(over) : -1);
    if (town < 0 || std::size_t(town) >= game.Towns.size() || !game.Towns[std::size_t(town)]) return std::nullopt;
    return town;
}

// The parent test lets remove pass the same screen twice, since the second call finds it already
// detached.
void takeOff(const std::shared_ptr<rt::Container>& screen) {
    if (screen && screen->parent()) screen->removeFromParent();
}

} // namespace

// What a to e mean depends on the mode: a battle takes three caravan lists, settings and
// obstacles, a town its number and category, game over a string or a text number. Until mode is
// assigned late in the function, code called from here still sees the old one.
void GameData::setMode(int m, ModeArgument a, ModeArgument b, ModeArgument c, ModeArgument d, ModeArgument e) {
    // A battle without anyone to fight could never end: it is not entered at all.
    if (m == battleMode && BattleMode::refuses(caravansOf(b))) return;
    const int oldMode = mode;
    // A town the world lacks has no screen: the switch is refused and the screen shown stays.
    if (m == townMode && !suspendedTownMode && !townToEnter(*this, a)) {
        std::fprintf(stderr, "qavrelin2: no town %s to enter\n",
                     numberOf(a) ? std::to_string(*numberOf(a)).c_str() : "under the caravan");
        return;
    }
    if (oldMode == battleMode) rt::collectGarbage();
    if (m == travelMode) {
        if (gameSpeed > 0 && !pauseOnExitTown && mapMode && mapMode->openDialoguesData.empty())
            mapMode->setMusicFadeIn(true);
        travelModeMusicControl = 0;
        if (travelModeMusic) rt::Sound::setMusicVolume(travelModeMusicControl);
        if (!musicPlaying) {
            initMusic();
            musicPlaying = true;
        }
    }
    if (m == travelMode) {
        displayTutorial(0, true);
        if (oldMode == townMode || oldMode == conversationMode) displayTutorial(1, true);
    }
    if (oldMode == travelMode && mapMode) mapMode->setMusicFadeOut(true);

    const CaravanList opponents = m == battleMode ? caravansOf(b) : CaravanList{};
    // The result serves solely to hold back the autosave below when a story window came up.
    const bool storyPopUp = storyMode && Story && runStoryHooks(m, oldMode, opponents);

    if (m == battleMode) {
        // The cost is counted per caravan: attacking two peaceful ones lowers the reputation
        // twice.
        for (const auto& caravan : opponents)
            if (caravan && !caravan->aggressive) affectSpecificReputation(attackReputation, -1);
        batteriesToRemove.clear();
        recordBatteryUse(batteriesToRemove, opponents);
        recordBatteryUse(batteriesToRemove, caravansOf(a));
    }
    if (oldMode == battleMode) applyBatteryUse(batteriesToRemove);

    if (autoSave && m == travelMode && (oldMode == townMode || oldMode == conversationMode) && !storyPopUp && mapMode) {
        if (waitBoxText) waitBoxText->setText(Texts::fetch(autosaveText) + ". " + Texts::fetch(pleaseWaitText) + ".");
        if (waitBox) waitBox->visible = true;
        mapMode->saveNow = true;
    }
    // The running speed is remembered before it is zeroed, so that the next block can bring it
    // back. A speed of 0 is not stored, which keeps the last real one.
    if (m == travelMode && pauseOnExitTown && mapMode) {
        if (gameSpeed > 0) mapMode->prevSpeed = gameSpeed;
        gameSpeed = 0;
        mapMode->setSpeedButtons(4);
    }
    // Stands after the pause above so that skipPause can undo it: a speed of 2 is stored in
    // prevSpeed, zeroed and then restored at once. With no earlier speed it falls back to 1. One
    // use spends the flag.
    if (m == travelMode && skipPause && gameSpeed == 0 && mapMode) {
        gameSpeed = mapMode->prevSpeed > 0 ? mapMode->prevSpeed : 1;
        if (gameSpeed == 1) mapMode->setSpeedButtons(1);
        else if (gameSpeed == doubleSpeed) mapMode->setSpeedButtons(2);
        else if (gameSpeed == tripleSpeed) mapMode->setSpeedButtons(3);
        skipPause = false;
    }

    bool removeOld = !persistent(oldMode);
    // For these three the town screen is hidden and held with its state, ready to be resumed.
    // Leaving a town for another mode, such as a battle, removes it.
    if (oldMode == townMode && (m == caravanMenuMode || m == routePlannerMode || m == conversationMode)) {
        removeOld = false;
        suspendedTownMode = currentScreenContainer;
    }
    if (mapMode) mapMode->stopped = m != travelMode;
    if (caravanMenu) caravanMenu->stopped = m != caravanMenuMode;
    if (navigationMode) navigationMode->stopped = m != routePlannerMode;
    if (currentScreenContainer) {
        if (removeOld) {
            removeScreen(currentScreenContainer);
            takeOff(currentScreenContainer);
        } else {
            currentScreenContainer->visible = false;
        }
    }
    // A town held behind a screen opened from it is left for good once the map is back, so
    // the next town entered is built for the town it names.
    if (m == travelMode && suspendedTownMode) {
        removeScreen(suspendedTownMode);
        takeOff(suspendedTownMode);
        suspendedTownMode.reset();
    }

    if (oldMode == battleMode)
        for (const auto& caravan : Caravans)
            if (caravan)
                for (const auto& person : caravan->People) clearBattleWorkingFields(*person);
    cameFromMode = oldMode;

    for (const auto& caravan : Caravans) {
        if (!caravan) continue;
        caravan->staticMode = m == travelMode;
        if (m == travelMode) caravan->update();
    }
    if (m == travelMode && displayDLCIncompatibilityWarning && mapMode) {
        mapMode->openDialogue(missingExtensionsDialogue);
        displayDLCIncompatibilityWarning = false;
    }
    mode = m;

    std::shared_ptr<rt::Container> built; // a screen made for this switch
    std::shared_ptr<rt::Container> shown; // a persistent or resumed one
    switch (m) {
    case travelMode:
        shown = mapMode;
        if (mapMode) {
            mapMode->stopped = false;
            mapMode->justInitiated = true;
            if (rt::Stage* stage = mapMode->stage()) stage->setFocus(nullptr);
            mapMode->mousePressed = false;
        }
        break;
    case battleMode: {
        auto settings = std::get_if<std::shared_ptr<const BattleSettings>>(&d);
        auto obstacles = std::get_if<std::shared_ptr<const std::vector<ObstaclePlacement>>>(&e);
        built = std::make_shared<BattleMode>(this, caravansOf(a), opponents, caravansOf(c),
                                             settings ? *settings : nullptr, obstacles ? *obstacles : nullptr);
        break;
    }
    case caravanMenuMode:
        shown = caravanMenu;
        if (caravanMenu) caravanMenu->open(numberOf(a));
        displayTutorial(CaravanMenu::menuTutorial);
        break;
    case townMode:
        // A held town comes back on the page it was showing, and the town number and category in
        // the arguments are ignored.
        if (auto held = std::dynamic_pointer_cast<TownMode>(suspendedTownMode)) {
            shown = held;
            currentScreenContainer = held; // shown before its refreshes, which extensions follow
            held->setScreen(held->currScreen);
            suspendedTownMode.reset();
            held->stopped = false;
            held->updateBottomLine();
            held->setScreen();
        } else {
            built = std::make_shared<TownMode>(this, *townToEnter(*this, a), numberOf(b).value_or(lastTownCategory));
        }
        break;
    case routePlannerMode:
        shown = navigationMode;
        if (navigationMode) {
            navigationMode->stopped = false;
            navigationMode->updateInfoText();
            navigationMode->setFocus();
            navigationMode->updateMap();
        }
        displayTutorial(24);
        break;
    case gameOverMode: {
        const auto* text = std::get_if<std::string>(&a);
        built = std::make_shared<GameOverScreen>(this, text ? *text : Texts::fetch(numberOf(a).value_or(0)));
        break;
    }
    case conversationMode: {
        const int character = numberOf(a).value_or(0);
        if (Story) {
            const auto faction = Story->characterFactions.find(character);
            if (faction != Story->characterFactions.end()) revealedFactions[faction->second] = true;
        }
        built = std::make_shared<DialogueScreen>(character, this);
        break;
    }
    case characterSetUpMode: built = std::make_shared<rt::Container>(); break;
    case storyIntroMode: built = std::make_shared<StoryIntroScreen>(this); break;
    default: break;
    }
    // Both are empty for a mode without a screen, such as noMode, so no screen is current
    // afterwards.
    currentScreenContainer = built ? built : shown;
    // A new town screen refreshed its page while it was built, before it was the one shown.
    if (auto town = std::dynamic_pointer_cast<TownMode>(built)) town->setScreen();

    if (m > 0 && built && screenNode) {
        // The new screen takes the wait box's index and pushes the box up: with the box at 3, the
        // screen goes in at 3 and the box moves to 4, still in front. Without a box the screen is
        // appended.
        const int below = waitBox ? screenNode->getChildIndex(waitBox.get()) : -1;
        if (below >= 0) screenNode->addChildAt(built, below);
        else screenNode->addChild(built);
    }
    if (m > 0 && shown) shown->visible = true;

    // Called last, when the mode and the current screen are already the new ones. A refused switch
    // returns earlier and is not reported.
    for (const DLCContent& extension : loadedDLC)
        if (extension.onSetMode) extension.onSetMode(m);
}

// Starts the track at the volume in travelModeMusicControl, which setMode has just set to 0. If
// nothing is playing afterwards, musicOn is turned off.
void GameData::initMusic() {
    rt::Sound::playMusic(travelMusicName, travelModeMusicControl);
    travelModeMusic = rt::Sound::musicPlaying();
    if (!travelModeMusic) musicOn = false;
}

// Going through setMode first lets the usual leaving steps run, such as removing a battle screen,
// before the parent changes what it shows.
void GameData::exitGame() {
    setMode(noMode);
    if (parent) parent->setScreen(2);
}

// Works from the screens to the world data: screens are torn down while towns, caravans and Story
// still exist, and the pointers are released afterwards. Garbage is collected at the very end,
// once those references are gone. Afterwards Story is null and the lists are empty, so the object
// can't carry on a game.
void GameData::remove() {
    if (currentScreenContainer) currentScreenContainer->removeChildren();
    removeTutorialParts();
    if (navigationMode) navigationMode->remove();
    if (suspendedTownMode) removeScreen(suspendedTownMode);
    if (caravanMenu) caravanMenu->remove();
    const bool persistentScreen = currentScreenContainer == mapMode || currentScreenContainer == caravanMenu ||
                                  currentScreenContainer == navigationMode;
    if (currentScreenContainer && !persistentScreen) removeScreen(currentScreenContainer);
    for (const auto& screen : {std::static_pointer_cast<rt::Container>(navigationMode), suspendedTownMode,
                               std::static_pointer_cast<rt::Container>(caravanMenu), currentScreenContainer})
        takeOff(screen);
    navigationMode.reset();
    suspendedTownMode.reset();
    caravanMenu.reset();
    if (mapMode) {
        mapMode->remove();
        takeOff(mapMode);
    }
    mapMode.reset();
    currentScreenContainer.reset();
    if (musicPlaying || travelModeMusic) rt::Sound::stopMusic();
    musicPlaying = false;
    travelModeMusic = false;

    // Tests for this object so that removing an old game does not clear the pointer to a newer
    // one.
    if (currentGame == this) currentGame = nullptr;
    chargers.clear();
    localStorageError.reset();

    for (auto& town : Towns) {
        if (town) town->remove();
        town.reset();
    }
    for (auto& caravan : Caravans) {
        if (caravan) caravan->remove();
        caravan.reset();
    }
    if (waitBox) {
        waitBox->remove();
        takeOff(waitBox);
    }
    parent = nullptr;
    screenNode.reset();
    Caravans.clear();
    Towns.clear();
    Squares.clear();
    factionRelations.clear();
    revealedFactions.clear();
    Story = nullptr;
    routeStart.reset();
    routeEnd.reset();
    globalPrices.clear();
    producedToday.clear();
    lastSextantPos.clear();
    missingRoutes.clear();
    itemsToUpdate.clear();
    knownPrices.clear();
    waitBox.reset();
    waitBoxText.reset();
    batteriesToRemove.clear();
    travelModeMusicControl = 0;
    rt::collectGarbage();
}

// Without a map the request is dropped.
void GameData::openMapDialogue(int num, const std::string& altVar) {
    if (mapMode) mapMode->openDialogue(num, altVar);
}

} // namespace q2
