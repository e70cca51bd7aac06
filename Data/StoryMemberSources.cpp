/*
 * Answers which story member stands for a given trigger, from one constant table of rows pairing a
 * kind of trigger and a number with a short description and a member name. A caller either asks
 * for the name by kind and number, which scans the rows from the top, or takes a view of the whole
 * table and walks it. Nothing is computed, allocated or changed at run time, and no story state is
 * read or written here: the members are known only as text. Several rows may share one kind and
 * number, so the order of the rows is part of the lookup's result.
 */
#include "Data/StoryMemberSources.h"

#include <array>

namespace q2 {

namespace {

using By = StoryMemberSource::By;

// The array's size is deduced from the rows, so a row can be added without touching a count. Each
// row is filled by position, and role and member have the same type, so swapping the two still
// compiles. The rows are not sorted by number (Event 7 stands after Event 87), which rules out a
// binary search. One member may appear under several sources, as loisIsDead does for events 4 and
// 38, and one source may set several members, as event 12 does with lintuStartedAttack and
// lintuAttackTime. Roles ending in "(cleared)" mark sources that reset the member.
constexpr std::array sources{
    StoryMemberSource{By::Event, 4, "character 8 dead", "loisIsDead"},
    StoryMemberSource{By::Event, 5, "character 8's attack started", "loisStartedAttack"},
    StoryMemberSource{By::Event, 8, "the town-20 bands beaten", "drekarDefeated"},
    StoryMemberSource{By::Event, 16, "the town-20 band left", "drekarLeft"},
    StoryMemberSource{By::Event, 19, "town 19 destroyed", "kiviAreDestroyed"},
    StoryMemberSource{By::Event, 38, "character 8 dead", "loisIsDead"},
    StoryMemberSource{By::Event, 45, "the rebels of purpose 9 beaten", "mikazeRebelsDefeted"},
    StoryMemberSource{By::Event, 46, "the town-36 defenders provoked", "provokedOzbet"},
    StoryMemberSource{By::Event, 46, "release of the defenders under way", "releasingOzbetDefenders"},
    StoryMemberSource{By::Event, 49, "the defenders of purpose 10 beaten", "ozbetDefeated"},
    StoryMemberSource{By::Event, 50, "the troops of purpose 11 beaten", "janubiDefeated"},
    StoryMemberSource{By::Event, 59, "the town-47 mission closed", "doneWithTheWinchester"},
    StoryMemberSource{By::Event, 64, "the police of purpose 13 beaten", "mikazePoliceDefeated"},
    StoryMemberSource{By::Event, 70, "the town-68 band beaten", "reginsMenDefeated"},
    StoryMemberSource{By::Event, 72, "the people of purpose 12 left the caravan", "loisWariorsLeft"},
    StoryMemberSource{By::Event, 76, "character 9's men along", "fafnirsMenAreWithYou"},
    StoryMemberSource{By::Event, 77, "the offensive phase", "qubbaAttackPhase"},
    StoryMemberSource{By::Event, 81, "the purpose-17 side won", "qubbaCapturedTheFederation"},
    StoryMemberSource{By::Event, 82, "the purpose-18 side won", "federationCapturedQubba"},
    StoryMemberSource{By::Event, 87, "the purpose-18 side won", "federationCapturedQubba"},
    StoryMemberSource{By::Event, 7, "town 20's defence started", "drekarStartedDefense"},
    StoryMemberSource{By::Event, 11, "the joint attack with town 17 agreed", "loisAttacksWithLintu"},
    StoryMemberSource{By::Event, 12, "town 17's attack started", "lintuStartedAttack"},
    StoryMemberSource{By::Event, 12, "when town 17's attack started", "lintuAttackTime"},
    StoryMemberSource{By::Event, 14, "town 17's defence started", "lintuStartedDefense"},
    StoryMemberSource{By::Event, 17, "when the attack of event 17 began", "kiviAttackTime"},
    StoryMemberSource{By::Event, 24, "the countdown running", "countdownToAbolishSlavery"},
    StoryMemberSource{By::Event, 24, "when the countdown ends", "abolishSlaveryTime"},
    StoryMemberSource{By::Event, 26, "the departure pending", "nariziansArePreparingToLeave"},
    StoryMemberSource{By::Event, 26, "when the departure leaves", "nariziansLeaveTime"},
    StoryMemberSource{By::Event, 26, "the departing group's destination", "nariziansDestination"},
    StoryMemberSource{By::Event, 28, "the settlement being built", "buildingNarizianSettlement"},
    StoryMemberSource{By::Event, 28, "when the settlement is complete", "settlementCompleteTime"},
    StoryMemberSource{By::Event, 46, "the next bunch of defenders", "nextBunchTime"},
    StoryMemberSource{By::Event, 47, "release of the defenders over (cleared)", "releasingOzbetDefenders"},
    StoryMemberSource{By::Event, 54, "the warned-about person dead", "sapoboiKilled"},
    StoryMemberSource{By::Event, 70, "the announced departure (cleared)", "sigurdSaidHeWouldLeave"},
    StoryMemberSource{By::Event, 75, "character 9's men gone (cleared)", "fafnirsMenAreWithYou"},
    StoryMemberSource{By::Event, 87, "the federation target made inactive", "madeQubbaInactive"},
    StoryMemberSource{By::Event, 108, "the bomb set", "bombSet"},
    StoryMemberSource{By::Event, 108, "when the bomb was set", "bombSetAt"},
    StoryMemberSource{By::Response, 839, "character 9 sent the caravan to kill character 8", "fafnirSentToKillLois"},
    StoryMemberSource{By::Response, 868, "bailed out by character 9", "bailedByFafnir"},
    StoryMemberSource{By::Response, 1883, "quest 24 under way", "jacobsQuestInProgress"},
    StoryMemberSource{By::Response, 2383, "told to provoke the town-36 defenders", "needToProvokeOzbet"},
    StoryMemberSource{By::Response, 2405, "bandits to kill, set to 10", "janubiBanditsToKill"},
    StoryMemberSource{By::Response, 2652, "began working with Nora", "startedWorkingwithNora"},
    StoryMemberSource{By::Response, 2784, "asked about the almanac", "askedPimAboutAlmanac"},
    StoryMemberSource{By::Response, 2847, "talked with character 32", "talkedWithHovald"},
    StoryMemberSource{By::QuestAccepted, 3, "quest 3's companion travels along", "accompanyedByThum"},
    StoryMemberSource{By::QuestAccepted, 3, "when quest 3's companion joined", "thumJoinTime"},
    StoryMemberSource{By::QuestAccepted, 13, "the special person delivered", "broughtOzrinToKivi"},
    StoryMemberSource{By::QuestCompleted, 2, "what happened to the baby known", "knowWhatHappenedToEmiliasBaby"},
    StoryMemberSource{By::GroupCameBack, 2, "character 8 back", "loisReturned"},
    StoryMemberSource{By::GroupCameBack, 3, "the town-20 band back", "drekarReturned"},
    StoryMemberSource{By::GroupCameBack, 4, "the purpose-4 group back", "lintuReturned"},
    StoryMemberSource{By::GroupCameBack, 5, "the purpose-5 group back", "kiviReturned"},
    StoryMemberSource{By::GroupCameBack, 10, "the purpose-10 group back", "ozbetDefendersReturned"},
    StoryMemberSource{By::GroupCameBack, 11, "the purpose-11 group back", "janubiTroopsReturned"},
    StoryMemberSource{By::GroupCameBack, 15, "town 18 destroyed", "reginDestroyedPullid"},
    StoryMemberSource{By::BattleAgainst, 1, "fought the groups of purposes 1 and 3", "youHelpedDefeatDrekar"},
    StoryMemberSource{By::BattleAgainst, 2, "attacked the caravan of purpose 2", "youAttackedLois"},
    StoryMemberSource{By::BattleAgainst, 3, "fought the groups of purposes 1 and 3", "youHelpedDefeatDrekar"},
    StoryMemberSource{By::BattleAgainst, 6, "attacked the group of purpose 6", "youAttackedNarizians"},
    StoryMemberSource{By::BattleAgainst, 0, "character 9's anger", "fafnirIsMadAtYou"},
    StoryMemberSource{By::PersonDied, 1, "quest 3's companion gone (cleared)", "accompanyedByThum"},
    StoryMemberSource{By::PersonDied, 3, "the person of purpose 3 dead", "ozrinIsDead"},
    StoryMemberSource{By::PersonDied, 9, "the person of purpose 9 dead", "eliahsManDead"},
    StoryMemberSource{By::PersonDied, 11, "the person of purpose 11 dead", "noraIsDead"},
    StoryMemberSource{By::TownArrival, 21, "the hut battle fought", "killedRoversAtSigurdsHut"},
    StoryMemberSource{By::TownArrival, 22, "town 22 visited", "enteredSaxaulTreeBefore"},
    StoryMemberSource{By::TownArrival, 43, "the liberation contact met", "lipasMetYou"},
    StoryMemberSource{By::TownArrival, 47, "the town-47 battle fought", "killedWinchester"},
    StoryMemberSource{By::TownArrival, 47, "the town-47 envoy delivered", "broughtEliahsManToWinchester"},
    StoryMemberSource{By::ReturnToMap, 59, "the town-59 meeting", "metFafnirInZonderhoop"},
    StoryMemberSource{By::Conversation, 0, "the attack on town 47 ordered", "needToAttckWinchester"},
    StoryMemberSource{By::Conversation, 0, "the town-68 warning heard", "heardAboutReginsPlan"},
    StoryMemberSource{By::Conversation, 0, "the town-68 band size", "reginsMenCount"},
    StoryMemberSource{By::Conversation, 0, "character 8's whereabouts known", "discoveredLoisLocation"},
    StoryMemberSource{By::Conversation, 0, "the prisoner freed", "freedOlaf"},
    StoryMemberSource{By::Conversation, 0, "the decryption running", "calvinIsDecrypting"},
    StoryMemberSource{By::Conversation, 0, "when the decryption is ready", "calvinsDecryptionReady"},
    StoryMemberSource{By::Conversation, 0, "the warning about a person", "solanumHeardAboutSapoboiAt"},
    StoryMemberSource{By::Conversation, 0, "the death noted", "sheppardDiedAt"},
    StoryMemberSource{By::Conversation, 0, "when the town-68 warning was heard", "heardAboutReginsPlanAt"},
    StoryMemberSource{By::Conversation, 0, "the investigation running", "apisIsInvegatingWalls"},
    StoryMemberSource{By::Conversation, 0, "when the investigation began", "apisStartedWarehouseInvestigation"},
    StoryMemberSource{By::Conversation, 0, "the federation question asked", "askedFafnirAboutTheFederation"},
    StoryMemberSource{By::Conversation, 0, "when the talks with the pirates began",
                      "fafnirStartedTalkingWithPiratesAt"},
    StoryMemberSource{By::Conversation, 0, "the agreement to attack the federation",
                      "hovaldAgreesToAttackTheFederation"},
    StoryMemberSource{By::Conversation, 0, "when the target's countdown began", "qubbaDestructionCountdownStartedAt"},
    StoryMemberSource{By::Conversation, 0, "the purpose-2 group approaches carefully", "loisMovesCarefuly"},
};

} // namespace

// The span refers to the constant array itself and copies nothing. The array has static storage
// and its strings are literals, so the span and the views inside its rows stay valid for the whole
// run and may be kept. This is the way to reach rows that share their kind and number with an
// earlier one, since the lookup below stops at the first.
std::span<const StoryMemberSource> StoryMemberSource::all() { return sources; }

// Both the kind and the number must match, because the same number recurs under different kinds:
// 11 gives loisAttacksWithLintu for Event, janubiTroopsReturned for GroupCameBack and noraIsDead
// for PersonDied. Where several rows match, the topmost one decides. Event 46 therefore gives
// provokedOzbet, and never releasingOzbetDefenders or nextBunchTime, which stand lower.
// Conversation rows all carry number 0, so asking for Conversation and 0 gives
// needToAttckWinchester; the others are told apart by their role through the full table.
std::string_view StoryMemberSource::memberSetBy(By by, int number) {
    // The linear scan returns at the first hit, so moving a row above another with the same kind
    // and number changes the answer. For event 87 the scan meets federationCapturedQubba first and
    // does not get as far as madeQubbaInactive; putting the latter higher would hand callers a
    // different member without any error.
    for (const auto& source : sources)
        if (source.by == by && source.number == number) return source.member;
    // No row matched. The empty view has length zero and a null data pointer, so test it with
    // empty() before passing its data on as a C string. Every row names a member, so an empty
    // result can't be confused with a hit.
    return {};
}

} // namespace q2
