#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/GameHost.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"
#include "platform/media/Sound.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double fadeInStep = 0.01, fadeOutStep = 0.02, fullMusicVolume = 0.6;
constexpr int caravanGoneText = 2723, looseCartText = 1256, noDriverText = 1257, noFuelText = 1258;
constexpr int speedText = 6, kmPerHourText = 10;
constexpr double fastestSpeed = 3;
// A cart or car loses up to one point of health per this many km.
constexpr double wearDistance = 500;

bool isRouteCaravan(const Caravan& caravan) { return caravan.category == CaravanCategory::route; }

double atLeastZero(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

std::string upperText(int id) { return rt::toUpper(Texts::fetch(id)); }

std::shared_ptr<TransportUnit> firstCart(const Caravan& caravan) {
    for (const auto& unit : caravan.Transport)
        if (unit && unit->category() == TransportCategory::cart) return unit;
    return nullptr;
}

} // namespace

// --- the phase table -----------------------------------------------------------------------------

// The frame in order: each row says when the phase is due and runs it; false ends the frame.
const std::array<MapMode::TickPhase, 25>& MapMode::tickPhases() {
    using R = PhaseRuns;
    static const std::array<TickPhase, 25> phases{{
        {R::always, [](MapMode& m) { return m.deferredAutosave(), true; }}, // 1
        {R::always, [](MapMode& m) { return m.musicFades(), true; }}, // 2
        {R::always, [](MapMode& m) { return m.guards(); }}, // 3
        {R::pastGuards, [](MapMode& m) { return m.pauseLabel(), true; }}, // 4
        {R::advancing, [](MapMode& m) { return m.preMoveChecks(), true; }}, // 5
        {R::pastGuards, [](MapMode& m) { return m.transportLamp(), true; }}, // 6
        {R::pastGuards, [](MapMode& m) { return m.subSteps() && (m.resetRecentTowns(), true); }}, // 7
        {R::advancing, [](MapMode& m) { return m.gameTimeAndWind(), true; }}, // 8
        {R::advancing, [](MapMode& m) { return m.repricing(), true; }}, // 9
        {R::advancing, [](MapMode& m) { return m.storyTimers(), true; }}, // 10
        {R::advancing, [](MapMode& m) { return m.discoverTowns(), true; }}, // 11
        {R::advancing, [](MapMode& m) { return m.routeCaravans(), true; }}, // 12
        {R::advancing, [](MapMode& m) { return m.perCaravanVisibilityAndBehaviour(), true; }}, // 13
        {R::advancing, [](MapMode& m) { return m.escortsAndMarch(), m.placeSymbolsAndRelease(), true; }}, // 14
        {R::advancing, [](MapMode& m) { return m.despawnFar(), true; }}, // 15
        {R::advancing, [](MapMode& m) { return m.destroyInactive(); }}, // 16
        {R::advancing, [](MapMode& m) { return m.queuedEvents(), true; }}, // 17
        {R::advancing, [](MapMode& m) { return m.dailyAndMonthly(), true; }}, // 18
        {R::running, [](MapMode& m) { return m.playersVehicleWear(), true; }}, // 19
        {R::running, [](MapMode& m) { return m.upkeepPasses(); }}, // 20
        {R::running, [](MapMode& m) { return m.GD->runTownStage(m.forceTownUpdate), true; }}, // 21
        {R::running, [](MapMode& m) { return m.randomGroups(), true; }}, // 22
        {R::running, [](MapMode& m) { return m.storyAttackPhases(), true; }}, // 23
        {R::advancing, [](MapMode& m) { return m.refreshInstruments(), true; }}, // 24
        {R::pastGuards, [](MapMode& m) { return m.pointerAndTooltip(), true; }}, // 25
    }};
    return phases;
}

// The guards end the frame themselves, so what runs past them needs no test of its own.
bool MapMode::phaseDue(PhaseRuns runs) const {
    switch (runs) {
    case PhaseRuns::always:
    case PhaseRuns::pastGuards: return true;
    case PhaseRuns::advancing: return GD->gameSpeed > 0 || justInitiated;
    case PhaseRuns::running: return GD->gameSpeed > 0 && !GD->keepDialogues;
    }
    return false;
}

void MapMode::frameHandler() {
    const auto& phases = tickPhases();
    for (std::size_t n = 0; n < phases.size() && GD; ++n) {
        if (!phaseDue(phases[n].runs)) continue;
        if (phaseSpy && !phaseSpy(int(n) + 1)) return;
        if (!phases[n].run(*this)) return;
    }
}

// --- phases 1 to 4 ------------------------------------------------------------------------------

void MapMode::deferredAutosave() {
    // The wait box stays up for one whole frame before the save holds the game up.
    if (saveNow) {
        saveNow = false;
        waitedOneFrame = true;
        return;
    }
    if (!waitedOneFrame) return;
    waitedOneFrame = false;
    if (GD->parent) {
        const rt::StoreStatus status = GD->parent->writeAutoSave(GD->generateSave());
        // The slot on disk is still the old one, so the player must hear of it; the store's
        // own listener may have shown the box already.
        if (!status.ok && GameData::localStorageError.expired()) GameData::netStatusError(status);
    }
    if (GD->waitBox) GD->waitBox->visible = false;
}

void MapMode::musicFades() {
    if (!GD->travelModeMusic || !GameData::musicOn) return;
    double& volume = GD->travelModeMusicControl;
    if (musicFadeIn_) {
        volume += fadeInStep;
        if (volume >= fullMusicVolume) {
            volume = fullMusicVolume;
            musicFadeIn_ = false;
        }
    } else if (musicFadeOut_) {
        volume -= fadeOutStep;
        if (volume <= 0) {
            volume = 0;
            musicFadeOut_ = false;
        }
    } else {
        return;
    }
    rt::Sound::setMusicVolume(volume);
}

bool MapMode::guards() {
    // Before the game first shows the map there is nothing to run, nor a caravan to miss.
    if (stopped || GD->tutorialOn || GD->mode != GameData::travelMode) return false;
    const Caravan* caravan = player();
    if (!caravan || !caravan->active) {
        GD->setMode(GameData::gameOverMode, caravanGoneText);
        return false;
    }
    if (!dialoguesOpen.empty()) return false;
    showInfoText = false;
    // A speed outside 0 to 3 (an odd save or setting) counts as the nearest one; stored back,
    // so every phase of the frame reads the same.
    GD->gameSpeed = tickSpeed(GD->gameSpeed);
    return true;
}

double MapMode::tickSpeed(double gameSpeed) { return gameSpeed > 0 ? std::min(gameSpeed, fastestSpeed) : 0; }

void MapMode::pauseLabel() {
    if (pausedText) pausedText->visible = !(GD->gameSpeed > 0);
}

// --- phases 5 and 6: carts, drivers, fuel -------------------------------------------------------

void MapMode::preMoveChecks() {
    for (std::size_t i = 0; i < GD->Caravans.size(); ++i) {
        const std::shared_ptr<Caravan> caravan = GD->Caravans[i];
        if (caravan && !isRouteCaravan(*caravan)) preMoveCheck(*caravan);
    }
}

void MapMode::preMoveCheck(Caravan& caravan) {
    const bool players = isPlayersCaravan(caravan);
    // The first frame reports what would stop the player's caravan before it sets off.
    auto checked = [&] { return caravan.moving || (players && justInitiated); };
    const double distanceCovered = atLeastZero(GD->gameSpeed * GameData::mapModeTimeMultiplier / 60 * caravan.speed());
    if (players) cartProblem = false;
    caravan.distanceMultiplier = 1;
    if (checked() && caravan.hasUnattachedCarts()) {
        caravan.distributeTransport(false);
        if (caravan.hasUnattachedCarts()) {
            if (players) {
                caravan.moving = false;
                cartProblem = true;
                openBox(messageDialogue, upperText(looseCartText));
            } else if (auto cart = firstCart(caravan)) {
                caravan.removeTransport(cart);
            }
        }
    }
    if (players) driverProblem = false;
    if (checked() && caravan.hasVehiclesWithoutDrivers() && !caravan.distributeDrivers()) {
        caravan.moving = false;
        if (players) {
            driverProblem = true;
            openBox(messageDialogue, upperText(noDriverText));
        }
    }
    if (!caravan.moving) return;

    // A unit carried on another neither wears nor burns fuel.
    std::vector<const TransportUnit*> vehicles;
    for (const auto& unit : caravan.Transport) {
        if (!unit || unit->passengerIn) continue;
        const int category = unit->category();
        if (category != TransportCategory::cart && category != TransportCategory::vehicle) continue;
        unit->setHealth(unit->health() - distanceCovered / wearDistance * rt::Random::real());
        if (category == TransportCategory::vehicle && !unit->windPowered()) vehicles.push_back(unit.get());
    }
    if (vehicles.empty()) return;
    const double fuel = cargoStock(caravan, ItemType::fuel);
    if (!(fuel > 0)) {
        caravan.moving = false;
        if (players) openBox(messageDialogue, upperText(noFuelText));
        return;
    }
    // Too little fuel shortens the step; phase 19 and the cycles take the fuel itself.
    double needed = 0;
    for (const TransportUnit* vehicle : vehicles)
        needed += atLeastZero(vehicle->fuelConsumption()) * distanceCovered / 100;
    if (needed > fuel) caravan.distanceMultiplier = fuel / needed;
}

void MapMode::transportLamp() {
    if (bulbs[11]) bulbs[11]->visible = cartProblem || driverProblem;
}

// --- between phases 7 and 8, phases 8, 9, 13, 17, 19, 20 ----------------------------------------

// A scripted battle asks for this; cleared only once done, so the town is entered on return.
void MapMode::resetRecentTowns() {
    if (!resetRecentlyInteracted) return;
    if (Caravan* caravan = player()) caravan->recentlyInteractedTowns.clear();
    resetRecentlyInteracted = false;
}

void MapMode::gameTimeAndWind() {
    GD->Time += 60 * GD->gameSpeed * GameData::mapModeTimeMultiplier;
    const Caravan* caravan = player();
    const bool shown = caravan && caravan->hasWindPowered();
    if (windSymbol) windSymbol->visible = shown;
    if (!shown || !windArrow || !windArrowMask || !windSpeedText) return;
    windArrowMask->y = 13 - std::min(GD->windStrength / 60 * 26, 30.0);
    windArrow->rotation = GD->windDirection * MathFunctions::Rad2Deg;
    windSpeedText->setText(upperText(speedText) + ": " + MathFunctions::NumberFormat(GD->windStrength, 1, true) + " " +
                           Texts::fetch(kmPerHourText));
}

// One item a frame, so the monthly refresh never holds a frame up.
void MapMode::repricing() {
    if (!GD->updatingEconomy) return;
    std::vector<int>& queue = GD->itemsToUpdate;
    if (queue.empty()) {
        GD->updateEconomy(true);
        GD->updatingEconomy = false;
        return;
    }
    const int item = queue.front();
    queue.erase(queue.begin());
    GD->calculatePriceForItem(item);
}

// Every active caravan with distances this frame: those of the sub-steps, and route caravans
// only near the player (farther ones have no one in their row).
void MapMode::perCaravanVisibilityAndBehaviour() {
    for (std::size_t i = 0; i < GD->Caravans.size(); ++i) {
        if (!hasDistances(i)) continue;
        visibility(i);
        groupBehaviour(i);
    }
}

void MapMode::playersVehicleWear() {
    if (Caravan* caravan = player()) vehicleWear(*caravan);
}

void MapMode::queuedEvents() { GD->storyInterface.executeQueuedEvents(maxEventsPerFrame); }

bool MapMode::upkeepPasses() {
    for (std::size_t i = 0; i < GD->Caravans.size(); ++i) {
        const std::shared_ptr<Caravan> caravan = GD->Caravans[i];
        if (caravan && !caravanPass(*caravan)) return false;
    }
    return true;
}

// --- phase 25 ----------------------------------------------------------------------------------

void MapMode::pointerAndTooltip() {
    const Caravan* caravan = player();
    if (radarSymbols[1] && caravan && std::isfinite(caravan->direction))
        radarSymbols[1]->rotation = caravan->direction * MathFunctions::Rad2Deg;
    updateZone();
    updateSwitches();
    showInfoText = mouseStatus > 0 && mouseInside;
    updateHandCursor();
    fadeTooltip();
    if (justInitiated) {
        justInitiated = false;
        reopenKeptDialogues();
    }
    forceTownUpdate = false;
}

} // namespace q2
