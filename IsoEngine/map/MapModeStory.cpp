#include <memory>

#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"

namespace q2 {

namespace {

constexpr int defendersHome = 20; // where the purpose-3 defenders go once the attack is over
// The character who waited for the purpose-16 group opens at this entry once it is lost.
constexpr int waitingCharacter = 35, entryAfterLoss = 1960;

// Active groups of the purpose; `except` is left out of the count.
int activeOfPurpose(const GameData& game, double purpose, const Caravan* except = nullptr) {
    int n = 0;
    for (const auto& c : game.Caravans)
        if (c && c.get() != except && c->active && c->specialPurpose == purpose) ++n;
    return n;
}

void sendDefendersHome(GameData& game, Qavrelin2MainStory& story) {
    for (const auto& c : game.Caravans) {
        if (!c || !c->active || c->specialPurpose != 3) continue;
        game.directCaravanToTown(*c, defendersHome);
        c->guardPosition.reset();
        c->moving = true;
    }
    story.drekarStartedDefense = false;
    story.drekarAttackingLintu = false;
}

} // namespace

// The rules run in this order, each testing its own purpose, so one group can meet
// several (purpose 2 fires its event and may then send the defenders home).
void MapMode::storyOnDestroyed(const Caravan& caravan) {
    if (!GD || !GD->Story) return;
    GameData& game = *GD;
    const std::shared_ptr<Qavrelin2MainStory> held = game.Story; // an event may replace the record
    Qavrelin2MainStory& story = *held;
    StoryInterface& events = game.storyInterface;
    const double purpose = caravan.specialPurpose;
    // "None left" counts the group itself while it is still active; "no other" never does.
    const auto noneLeft = [&](double p) { return activeOfPurpose(game, p) == 0; };
    const auto noOther = [&](double p) { return activeOfPurpose(game, p, &caravan) == 0; };
    bool attackOver = false;

    if (purpose == 2) {
        events.executeMajorEvent(38);
        attackOver = !story.loisAttacksWithLintu || noneLeft(4);
    }
    if (purpose == 4) {
        attackOver = noneLeft(2) && noOther(4);
        if (noOther(4) && !story.lintuReturned && !story.lintuAreDestroyed) events.executeMajorEvent(13);
    }
    // The last of these groups sends no defenders home: only purposes 2 and 4 end the attack.
    if (purpose == 5 && noOther(5) && !story.kiviReturned && !story.kiviAreDestroyed) events.executeMajorEvent(19);
    if ((purpose == 2 || purpose == 4) && (story.drekarStartedDefense || story.drekarAttackingLintu) && attackOver)
        sendDefendersHome(game, story);
    if (purpose == 3 && noneLeft(3) && !story.drekarDefeated && !story.drekarReturned) events.executeMajorEvent(8);
    if (purpose == 6) events.executeMajorEvent(23);
    if (purpose == 9 && !story.mikazeRebelsDefeted && noneLeft(9))
        events.executeMajorEvent(story.laMissionInProgress == 3 ? 63 : 45);
    if (purpose == 13 && noneLeft(13) && !story.mikazePoliceDefeated) events.executeMajorEvent(64);
    if (purpose == 10 && !story.ozbetDefeated && !story.ozbetDefendersReturned && noneLeft(10))
        events.executeMajorEvent(49);
    if (purpose == 11 && !story.janubiDefeated && !story.janubiTroopsReturned && noneLeft(11))
        events.executeMajorEvent(50);
    if (purpose == 12) story.wfmMissionFailed = true;
    if (purpose == 16) {
        events.failQuest(36);
        story.dialogueDefaults[waitingCharacter] = entryAfterLoss;
    }
    if (purpose == 17 || purpose == 18) events.executeMajorEvent(80);
    if (purpose == 19) {
        openDialogue(45);
        events.executeMajorEvent(97);
    }
    if (purpose == 20) events.executeMajorEvent(100);
    if (purpose == 22) {
        openDialogue(46);
        story.qgMissionFailed = true;
    }
}

} // namespace q2
