/*
 * Turns changes of game mode into story progress. runStoryHooks chooses the hooks from the old and
 * new mode: returning to travel from a town or conversation, leaving a battle, and entering one,
 * where the opponents go through the attack rules one after another. The hooks share the story's
 * flags, many of which stop an event from firing twice, and pass larger consequences to
 * storyInterface as numbered events.
 */
#include <cmath>
#include <numbers>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"

// The story flags read and set here are the ones the story's member table names for each
// event, answer, quest or returning group.
namespace q2 {

namespace {

constexpr int bunkerTown = 15, meetingTown = 59, questThreeTown = 20;
constexpr int bunkerCaravanType = 6, bunkerCaravanPeople = 2;
constexpr double bunkerCaravanOffset = 300; // map units north of the town
constexpr int meetingDialogue = 29, babyDialogue = 22;
constexpr int attackReputation = 5, tradeReputation = 2;

bool isOver(const GameData& game, int town) {
    return !game.Caravans.empty() && game.Caravans[0] && game.Caravans[0]->overTown == town;
}

// Gives null both for a number out of range and for an empty slot, so callers must test the
// result.
Town* townAt(GameData& game, int n) {
    return n >= 0 && n < int(game.Towns.size()) ? game.Towns[std::size_t(n)].get() : nullptr;
}

// Whether any active caravan still has the purpose.
bool anyActiveOfPurpose(const GameData& game, double purpose) {
    // A cleared purpose is NaN, which equals nothing, so such caravans never match.
    for (const auto& caravan : game.Caravans)
        if (caravan && caravan->active && caravan->specialPurpose == purpose) return true;
    return false;
}

// Leaves the caravan itself out of the search, for the purpose 5 rule, which does not clear the
// purpose first.
bool anyOtherActiveOfPurpose(const GameData& game, const Caravan& self, double purpose) {
    for (const auto& caravan : game.Caravans)
        if (caravan && caravan.get() != &self && caravan->active && caravan->specialPurpose == purpose) return true;
    return false;
}

void makeBunkerCaravan(GameData& game) {
    const Town* bunker = townAt(game, bunkerTown);
    if (!bunker) return;
    auto caravan =
        std::make_shared<Caravan>(bunkerCaravanType, game.mapMode ? game.mapMode->mapSymbols : nullptr, &game);
    caravan->x = bunker->x();
    caravan->y = bunker->y() - bunkerCaravanOffset;
    game.Caravans.push_back(caravan);
    game.equipRandomCaravan(*caravan, bunkerCaravanPeople);
    caravan->direction = std::numbers::pi;
}

// Looks up with find so that asking about a character does not insert an entry; an absent one
// reads as 0.
int dialogueDefault(const Qavrelin2MainStory& story, int character) {
    const auto it = story.dialogueDefaults.find(character);
    return it != story.dialogueDefaults.end() ? it->second : 0;
}

// The hooks of coming back to the map from a town or a conversation.
bool returnToMap(GameData& game, Qavrelin2MainStory& story) {
    bool meetingOpened = false;
    if (!story.exitedBunker && isOver(game, bunkerTown)) {
        makeBunkerCaravan(game);
        // Set even if the town was not found, so the caravan is attempted only once.
        story.exitedBunker = true;
    }
    const int hostDefault = dialogueDefault(story, 8);
    if (isOver(game, meetingTown) && !story.metFafnirInZonderhoop && story.drekarLeft && !story.drekarDefeated &&
        story.talkedWithHovald && (hostDefault == 516 || hostDefault == 517)) {
        // Set before the dialogue opens, so that a later return cannot open it again.
        story.metFafnirInZonderhoop = true;
        game.openMapDialogue(meetingDialogue);
        meetingOpened = true;
    }
    // Only these exact entries are moved on; a character whose default is anything else keeps it.
    if (dialogueDefault(story, 1) == 164) story.dialogueDefaults[1] = 471;
    if (dialogueDefault(story, 2) == 240) story.dialogueDefaults[2] = 482;
    if (isOver(game, questThreeTown) && story.accompanyedByThum) game.storyInterface.completeQuest(3);
    // This dialogue can open on the same return as the meeting, but it does not affect the result.
    if (story.foundOutAboutTheBunker && !story.decidedWhatToDoWithTheBaby) {
        story.decidedWhatToDoWithTheBaby = true;
        game.openMapDialogue(babyDialogue);
    }
    return meetingOpened;
}

void leaveBattle(GameData& game, const Qavrelin2MainStory& story) {
    if (story.reginsMenDefeated && !story.loisWariorsLeft) game.storyInterface.executeMajorEvent(72);
}

// Clears a caravan's purpose; true when no active caravan of that purpose is left.
bool clearAndNoneLeft(GameData& game, Caravan& caravan, double purpose) {
    // Clearing comes first so that the caravan does not count itself. With two active caravans of
    // purpose 9 in one battle, the first call returns false and the second true, so the event
    // fires once, at the last of them.
    caravan.specialPurpose = Caravan::NaN;
    return !anyActiveOfPurpose(game, purpose);
}

// The story's reaction to attacking one opponent, rule by rule in their order.
void enterBattleAgainst(GameData& game, Qavrelin2MainStory& story, Caravan& c) {
    StoryInterface& events = game.storyInterface;
    // Copied because some rules below overwrite the caravan's purpose with NaN, while the later
    // ones must still see the original value.
    const double purpose = c.specialPurpose;
    if (!c.aggressive) game.affectSpecificReputation(attackReputation, -2);
    if (c.category == CaravanCategory::route) {
        // The route is a double and may be NaN, which must not be cast to int. The change of
        // category below also keeps a second attack from listing the route again.
        if (std::isfinite(c.route)) game.missingRoutes.push_back(int(c.route));
        c.category = CaravanCategory::randomGroup;
    }
    if (purpose == 1 || purpose == 3) story.youHelpedDefeatDrekar = true;
    // Reading the relation reveals faction 2 even when character 9 is not angry.
    const bool angersCharacterNine = purpose == 1 || purpose == 3 || game.getFactionRelations(2) < -10;
    // The anger is set here, the first time: tested only while already set, as it once was,
    // nothing ever set it, and his conversation at entry 500 and town 20's summons never came.
    if (angersCharacterNine && !story.fafnirIsMadAtYou) {
        story.fafnirIsMadAtYou = true;
        story.characterRelations[9] -= 50;
        story.dialogueDefaults[9] = 500;
        story.bailedByFafnir = false;
    }
    if (purpose == 1) {
        // Event 3 needs more than 60 people; at exactly 60, or with no such town, the flag is
        // dropped instead.
        const Town* town = townAt(game, questThreeTown);
        if (town && town->population > 60) events.executeMajorEvent(3);
        else story.fafnirSentToKillLois = false;
    }
    // The purpose is cleared before the flags are tested, so it is gone even when they block the
    // event. The rules for 9, 10 and 11 test their flags first and then leave the purpose in
    // place.
    if (purpose == 3 && clearAndNoneLeft(game, c, 3) && !story.drekarDefeated && !story.drekarReturned)
        events.executeMajorEvent(8);
    if (purpose == 2) {
        events.executeMajorEvent(4);
        story.youAttackedLois = true;
    }
    // The type is tested first, so the relation to faction 1 is not read for other caravans.
    if ((c.type == 1 || c.type == 8) && game.getFactionRelations(1) < -20) {
        story.dialogueDefaults[7] = 726;
        for (int quest : {5, 6, 7}) events.failQuest(quest);
    }
    if (purpose == 6) {
        events.executeMajorEvent(23);
        story.youAttackedNarizians = true;
        game.affectSpecificReputation(attackReputation, -15);
        game.affectSpecificReputation(tradeReputation, -10);
        game.setFactionRelations(12, 8, -50);
    }
    if (purpose == 9 && !story.mikazeRebelsDefeted && clearAndNoneLeft(game, c, 9))
        events.executeMajorEvent(story.laMissionInProgress == 3 ? 63 : 45);
    if (purpose == 13 && clearAndNoneLeft(game, c, 13) && !story.mikazePoliceDefeated) events.executeMajorEvent(64);
    if (c.type == 20 && story.needToProvokeOzbet && !story.provokedOzbet) events.executeMajorEvent(46);
    if (purpose == 10 && !story.ozbetDefeated && !story.ozbetDefendersReturned && clearAndNoneLeft(game, c, 10))
        events.executeMajorEvent(49);
    if (purpose == 11 && !story.janubiDefeated && !story.janubiTroopsReturned && clearAndNoneLeft(game, c, 11))
        events.executeMajorEvent(50);
    if (purpose == 12) story.wfmMissionFailed = true;
    // Counts down once per matching opponent as the battle begins, whatever its outcome: three
    // such caravans lower it by 3.
    if (story.wfmMissionInProgress == 6 && c.type >= 14 && c.type <= 17) story.janubiBanditsToKill -= 1;
    if (purpose == 15 && !story.reginDestroyedPullid) events.executeMajorEvent(70);
    // Location 5 is the sixth entry, hence the test for more than 5.
    if (purpose == 16)
        if (Town* town = townAt(game, meetingTown); town && town->locations.size() > 5)
            town->locations[5].visible = false;
    if (purpose == 17 || purpose == 18) {
        // With the purpose gone, attacking the same caravan again does not raise event 80 a second
        // time.
        c.specialPurpose = Caravan::NaN;
        events.executeMajorEvent(80);
    }
    if (purpose == 19) events.executeMajorEvent(97);
    // This event also receives the caravan itself, still carrying its purpose.
    if (purpose == 22) events.executeMajorEvent(105, &c);
    if (purpose == 5 && !anyOtherActiveOfPurpose(game, c, 5) && !story.kiviReturned && !story.kiviAreDestroyed)
        events.executeMajorEvent(19);
}

} // namespace

// Returns true only when the meeting dialogue was opened on the way back to the map; without a
// story it does nothing and returns false.
bool GameData::runStoryHooks(int m, int oldMode, const CaravanList& opponents) {
    if (!Story) return false;
    Qavrelin2MainStory& story = *Story;
    bool meetingOpened = false;
    if (m == travelMode && (oldMode == townMode || oldMode == conversationMode))
        meetingOpened = returnToMap(*this, story);
    // Independent of the test below: going from one battle straight into another runs both, the
    // leaving hook first.
    if (oldMode == battleMode) leaveBattle(*this, story);
    if (m == battleMode)
        for (const auto& caravan : opponents)
            if (caravan) enterBattleAgainst(*this, story, *caravan);
    return meetingOpened;
}

} // namespace q2
