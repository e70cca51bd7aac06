/*
 * Turns key presses and mouse clicks on the travel map into speed changes, caravan orders,
 * dialogues and switches to other modes. Keyboard and mouse go through the same helpers, so game
 * speed, music fade and speed button change together. The mouse handlers act by the zone held in
 * mouseStatus, some zones on press and others on release. A paused game is gameSpeed 0, with
 * prevSpeed holding the speed to return to. Once leaveFor has set stopped, further input is
 * ignored.
 */
#include <cmath>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Clock.h"
#include "platform/display/Event.h"

namespace q2 {

namespace {
constexpr int key0 = 48, key1 = 49, key2 = 50, key3 = 51, key4 = 52, keyC = 67, keyM = 77, keyN = 78, keyS = 83;
} // namespace

// The old speed is read before it is overwritten: the sound needs a real change, and the music
// fades in only when a pause ends.
void MapMode::changeSpeed(double speed, int button) {
    const double before = GD->gameSpeed;
    if (before != speed) playSFX("SFXTapeButton");
    if (before == 0) setMusicFadeIn(true);
    GD->gameSpeed = speed;
    setSpeedButtons(button);
}

// A second pause must not store 0 in prevSpeed, so the speed is remembered only while the game
// still runs.
void MapMode::pause() {
    if (GD->gameSpeed != 0) {
        playSFX("SFXTapeButton");
        prevSpeed = GD->gameSpeed;
        setMusicFadeOut(true);
    }
    GD->gameSpeed = 0;
    setSpeedButtons(4);
}

void MapMode::togglePause() {
    playSFX("SFXTapeButton");
    if (GD->gameSpeed == 0) {
        // Without a remembered speed the game resumes at 1. After a pause at tripleSpeed, that
        // speed and button 3 come back.
        GD->gameSpeed = prevSpeed > 0 ? prevSpeed : 1;
        if (GD->gameSpeed == 1) setSpeedButtons(1);
        else if (GD->gameSpeed == GD->doubleSpeed) setSpeedButtons(2);
        else if (GD->gameSpeed == GD->tripleSpeed) setSpeedButtons(3);
        setMusicFadeIn(true);
    } else {
        prevSpeed = GD->gameSpeed;
        setMusicFadeOut(true);
        GD->gameSpeed = 0;
        setSpeedButtons(4);
    }
}

void MapMode::leaveFor(int mode) {
    if (mode == GameData::routePlannerMode) GD->cameFromMode = GameData::travelMode;
    GD->setMode(mode);
    stopped = true;
}

void MapMode::openSettingsFromPanel() {
    openDialogue(settingsDialogue);
    mouseStatus = 0;
}

void MapMode::keyPressed(const rt::KeyboardEvent& event) {
    // An open dialogue blocks the map's keys, so input meant for it cannot change the speed or
    // leave the map.
    if (!GD || !visible || stopped || GD->tutorialOn || !dialoguesOpen.empty()) return;
    switch (event.keyCode) {
    case key1: changeSpeed(1, 1); break;
    case key2: changeSpeed(GD->doubleSpeed, 2); break;
    case key3: changeSpeed(GD->tripleSpeed, 3); break;
    case key4:
    case key0: pause(); break;
    case rt::keys::SPACE: togglePause(); break;
    case keyC: leaveFor(GameData::caravanMenuMode); break;
    case keyM:
        if (Caravan* caravan = player()) caravan->moving = !caravan->moving;
        break;
    case keyN: leaveFor(GameData::routePlannerMode); break;
    case keyS: openSettingsFromPanel(); break;
    case rt::keys::ESCAPE: openDialogue(optionsDialogue); break;
    default: break;
    }
}

void MapMode::click(rt::Event*) {
    if (stopped || !GD) return;
    mousePressed = true;
    const double now = rt::clock();
    const double interval = now - lastClick;
    Caravan* caravan = player();
    if (dialoguesOpen.empty()) {
        switch (mouseStatus) {
        case mapZone:
            if (!caravan || !std::isfinite(mouseLookDir)) break;
            playSFX("SFXClick");
            caravan->direction = mouseLookDir;
            caravan->moving = true;
            break;
        case caravanZone:
            if (!caravan) break;
            // A second click within doubleClickMs is ignored here, so a double click toggles
            // marching once instead of undoing itself.
            if (std::isfinite(caravan->overTown)) enterTown(int(caravan->overTown));
            else if (interval >= doubleClickMs) caravan->moving = !caravan->moving;
            break;
        case optionsZone:
            playSFX("SFXTapeButton");
            openDialogue(optionsDialogue);
            break;
        case speedZone1:
            if (GD->gameSpeed != 1) changeSpeed(1, 1);
            break;
        case speedZone1 + 1:
            if (GD->gameSpeed != GD->doubleSpeed) changeSpeed(GD->doubleSpeed, 2);
            break;
        case speedZone1 + 2:
            if (GD->gameSpeed != GD->tripleSpeed) changeSpeed(GD->tripleSpeed, 3);
            break;
        case pauseZone:
            if (GD->gameSpeed != 0) pause();
            break;
        default: break;
        }
    }
    // Stored even when a dialogue swallowed the press, so the next interval counts from the latest
    // press of any kind.
    lastClick = now;
}

void MapMode::mUp(rt::Event*) {
    if (stopped || !GD) return;
    // Cleared before the dialogue test, or a release over an open dialogue would leave the button
    // counted as held.
    mousePressed = false;
    if (!dialoguesOpen.empty()) return;
    switch (mouseStatus) {
    case caravanMenuZone:
        playSFX("SFXSlideButton");
        leaveFor(GameData::caravanMenuMode);
        break;
    case routePlannerZone:
        playSFX("SFXSlideButton");
        leaveFor(GameData::routePlannerMode);
        break;
    case settingsZone:
        playSFX("SFXSlideButton");
        openSettingsFromPanel();
        break;
    default: break;
    }
}

} // namespace q2
