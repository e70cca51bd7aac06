/*
 * Closes a battle as won or lost and takes the field apart, with small helpers for control, ammo,
 * the minimap and the view. Both endings pause play and show the system pointer before calling the
 * outside handler, and set gameEnded after it returns. A win without a living leader, the first
 * person of the first caravan, is turned into a loss.
 */
#include <memory>

#include "IsoEngine/entities/Item.h"

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/display/Stage.h"

namespace q2 {

namespace {

// A field that is no longer on a stage falls back to the current one, so the pointer still comes
// back.
void showSystemPointer(rt::DisplayObject& field) {
    if (rt::Stage* s = field.stage()) s->showPointer(true);
    else if (rt::Stage* current = rt::Stage::current()) current->showPointer(true);
}

} // namespace

void BattleField::winTheGame() {
    const Caravan* player = GroupCaravans.empty() ? nullptr : GroupCaravans[0].get();
    const Character* leader = player && !player->People.empty() ? player->People[0].get() : nullptr;
    if (!leader || leader->HP() <= 0) {
        loseTheGame();
        return;
    }
    interfaceOnOff(false);
    paused = true;
    showSystemPointer(*this);
    // The handler may tear the screen down; the field stays until it returns.
    auto keep = weak_from_this().lock();
    onWin();
    gameEnded = true;
}

void BattleField::loseTheGame() {
    for (const auto& person : Characters) person->flameSoundChannel.stop();
    paused = true;
    showSystemPointer(*this);
    auto keep = weak_from_this().lock();
    onLose();
    gameEnded = true;
}

// True only in phase 1, with a valid index into ActList and an actor marked as controlled.
bool BattleField::inControl() const {
    if (nowActing < 0 || std::size_t(nowActing) >= ActList.size()) return false;
    const Character* actor = ActList[std::size_t(nowActing)].get();
    return actor && actor->controlled && phase == 1;
}

// Lowers the equipment count only. The loaded item's own amount is the caller's job, as in
// useRound within fireRanged.
void BattleField::useCurrentAmmo(Character& person, double n) {
    const int slot = person.currSlot == 1 ? 1 : 0;
    const auto& loaded = person.loadedAmmo[std::size_t(slot)];
    if (!loaded) return;
    person.reduceItemFromEquipment(loaded->type, n, true);
}

void BattleField::drawCharacterOnMiniMap(const Character& person) {
    std::uint32_t colour = miniMapNeutralColor;
    const int* group = std::get_if<int>(&person.group);
    // Group 0 is tested before the band, so its members keep their own colour whichever band they
    // are in.
    if (group && *group == 0) colour = miniMapYourGroupColor;
    else if (person.band == 1) colour = miniMapAllyColor;
    else if (person.band == 2) colour = miniMapEnemyColor;
    if (ASMap->inside(int(person.squareX), int(person.squareY)))
        setMiniMapPixel(int(person.squareX), int(person.squareY), colour);
}

void BattleField::centerViewOnCurrentCharacter() {
    if (nowActing < 0 || std::size_t(nowActing) >= ActList.size()) return;
    const Character& actor = *ActList[std::size_t(nowActing)];
    centerViewOn(actor.x, actor.y);
}

void BattleField::remove() {
    if (frameListener_) removeEventListener(frameListener_);
    if (stageListener_) removeEventListener(stageListener_);
    // Zeroed handles make a second call skip the listeners already removed.
    frameListener_ = stageListener_ = 0;
    removeStageEvents();
    if (leftStageListener) removeEventListener(leftStageListener);
    leftStageListener = 0;
    // Pictures may be shared with other holders: only the references go.
    for (const auto& person : Characters) {
        person->ownContainer.reset();
        person->Shadow.reset();
    }
    for (const auto& unit : Transport) {
        unit->ownContainer.reset();
        unit->Shadow.reset();
    }
    for (const auto& obstacle : Obstacles) {
        if (!obstacle) continue; // a low obstacle, or one not drawn, keeps its index empty
        obstacle->ownContainer.reset();
        obstacle->Shadow.reset();
    }
    rt::Stage* s = stage();
    removeChildren();
    // Done after the children are gone, so that none of them keeps the focus.
    if (s) s->setFocus(nullptr);
}

} // namespace q2
