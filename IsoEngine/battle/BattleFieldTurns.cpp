#include <cmath>
#include <variant>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/display/Stage.h"

namespace q2 {

namespace {

double round(double v) { return std::floor(v + 0.5); }

bool inPlayersGroup(const Character& person) {
    const int* group = std::get_if<int>(&person.group);
    return group && *group == 0;
}

} // namespace

Character* BattleField::actor() const {
    if (nowActing < 0 || std::size_t(nowActing) >= ActList.size()) return nullptr;
    return ActList[std::size_t(nowActing)].get();
}

Character* BattleField::leader() const {
    const Caravan* player = GroupCaravans.empty() ? nullptr : GroupCaravans[0].get();
    return player && !player->People.empty() ? player->People[0].get() : nullptr;
}

// Ranged fire fills these in; until then nothing flies and nothing burns.

void BattleField::EF() {
    if (stopWhenIdle()) return;
    if (runStartUp()) return;
    // A handler below may tear the screen down; the field stays until the frame is done.
    auto keep = weak_from_this().lock();
    endOfTurn = false;
    clearCursorChoice();
    clearHitFlags();
    cameraStep(); // the view glides, a turn starts once it has arrived, the minimap frame follows
    clearPathMarks();
    newLayers();
    if (!stepCharacters()) return;
    stepObstaclesAndTransport();
    stepThingsInFlight();
    applyDamageAndExplosions();
    drawVisible();
    if (!startFirstTurn()) return;
    scrollView();
    showFloat();
    giveActorItsOrders();
    updateSeeThroughAndCursor();
    clampActorAP();
    endTurnIfFlagged();
}

bool BattleField::stopWhenIdle() const { return paused || !stage() || gameEnded; }

void BattleField::clearCursorChoice() {
    currCursor = 0;
    cursorLines.clear();
}

void BattleField::clearHitFlags() { damageCaused = itsAHeadShot = succesfulHeadShot = false; }

// The steps stay: a walk follows them.
void BattleField::clearPathMarks() {
    for (PathStep& step : Path)
        if (step.sprite) {
            step.sprite->removeFromParent();
            step.sprite.reset();
        }
}

bool BattleField::stepCharacters() {
    for (std::size_t i = 0; i < Characters.size(); ++i)
        if (!characterStep(*Characters[i])) return false;
    return true;
}

// Shots, grenades and flamethrower flames move here once those attacks exist.
void BattleField::stepThingsInFlight() {
    if (moveProjectiles()) setEndOfTurn();
    moveGrenades();
    flamethrowerStep();
    moveFlames();
}

void BattleField::applyDamageAndExplosions() {
    damagePass();
    stepExplosions();
    shakeCamera();
}

bool BattleField::startFirstTurn() {
    if (nowActing == -1) nextTurn();
    return !paused && !gameEnded;
}

void BattleField::giveActorItsOrders() {
    Character* a = actor();
    if (inControl()) {
        targetingStep();
        return;
    }
    if (a && !a->controlled) aiStep(*a);
}

void BattleField::updateSeeThroughAndCursor() {
    seeThroughObstacles();
    showCursor();
}

void BattleField::clampActorAP() {
    if (Character* a = actor(); a && a->AP > a->maxAP()) a->AP = a->maxAP();
}

void BattleField::endTurnIfFlagged() {
    if (endOfTurn && !gameEnded) nextTurn();
}

void BattleField::nextTurn() {
    // The AI's skip used to start the next turn from inside this one; a loop gives the same
    // effects in the same order without growing the stack by a frame per skipped actor.
    for (;;) {
        centerOnEnemyIndex = 0;
        if (Character* a = actor(); a && !a->dead) endOfTurnEffects(*a);

        int fighters1 = 0, fighters2 = 0;
        bool band2Lives = false, band2Standing = false;
        for (const auto& c : ActList) {
            const bool fights = !c->dead && c->battleMorale() > Character::panicMorale && c->maxAP() > 0;
            if (fights && c->band == 1) ++fighters1;
            if (fights && c->band == 2) ++fighters2;
            if (c->band == 2 && !c->dead && c->HP() > 0) band2Lives = true;
            if (c->band == 2 && !c->dead) band2Standing = true;
        }
        if (fighters1 == 0) {
            loseTheGame();
            return;
        }
        const Character* lead = leader();
        if (fighters2 == 0 && lead && lead->HP() > 0) {
            // With nobody of the other side left (slaves only, say) no death would ever end the
            // battle: it is won. One still falling ends it with its fall.
            if (!band2Standing) {
                winTheGame();
                return;
            }
            if (band2Lives) onAllPanicked();
            if (gameEnded) return;
        }
        prevSolX = prevSolY = NaN;
        if (!chooseNextActor()) return;

        Character& a = *actor();
        if (a.battleMorale() <= Character::panicMorale) generateMessage(a, "panic");
        a.AICue.clear();
        a.AP = a.maxAP();
        if (autoCenter) centerViewOn(a.x, a.y);
        phase = 0;
        healingMode = false;
        if (!a.controlled && planTurn(a)) continue;
        updateInterface();
        interfaceOnOff(false);
        return;
    }
}

void BattleField::endOfTurnEffects(Character& person) {
    if (person.burning >= 0.2) {
        const double damage = round(person.burning * 3 * (1 - person.fireResistance() / 100));
        Hit(person, damage, std::nullopt, std::nullopt, false, 3);
        person.setBattleMorale(person.battleMorale() - person.burning * 10);
        person.burning *= 0.8;
        if (person.burning < 0.2) person.burning = 0;
        if (person.burning == 0) person.flameSoundChannel.stop();
    }
    if (person.bleeding >= 0.5 && person.HP() > 0) {
        Hit(person, round(person.bleeding), std::nullopt, std::nullopt, false, 2);
        person.setBattleMorale(person.battleMorale() - person.bleeding * 0.3);
        person.bleeding *= 0.99;
    }
}

bool BattleField::chooseNextActor() {
    if (ActList.empty()) {
        loseTheGame();
        return false;
    }
    bool wrapped = false;
    for (;;) {
        ++nowActing;
        if (std::size_t(nowActing) >= ActList.size()) {
            nowActing = 0;
            if (wrapped) {
                loseTheGame();
                return false;
            }
            wrapped = true;
            ++turnCounter;
        }
        Character& c = *ActList[std::size_t(nowActing)];
        c.controlled = inPlayersGroup(c) && c.battleMorale() > Character::panicMorale && c.category < 3;
        if (!c.dead && c.HP() > 0 && c.maxAP() > 0 && (c.maxAP() >= c.walkAP() || c.controlled)) return true;
    }
}

} // namespace q2
