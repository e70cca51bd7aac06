#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/SavedFields.h"
#include "platform/serial/Value.h"

// The story's members, one list per kind, each grouped by what sets it. Every list makes
// both the member and its row of the declaration table, so the two cannot drift apart.
// The names are the story's own, odd spellings included: saves and the dialogue content
// know them by these names.
// clang-format off
#define Q2_STORY_FLAGS(X) \
    /* set by story events and quests */ \
    X(acceptedBuildSettlementMisiion) \
    X(acceptedCalvinsMission) \
    X(acceptedConvincePriestMission) \
    X(acceptedEmiliasQuest) \
    X(acceptedFindTribeMission) \
    X(acceptedKevinsLetterQuest) \
    X(acceptedMenaceKevinQuest) \
    X(acceptedNariziansMission) \
    X(acceptedSigurdsJob) \
    X(accompanyedByThum) \
    X(agreedToMeetLois) \
    X(allNariziansKilled) \
    X(allRebelsAreDead) \
    X(askedKukulToTalkWithDrekar) \
    X(bombExploded) \
    X(bombSet) \
    X(bothSidesDestroyed) \
    X(bringingWorkers) \
    X(broughtOzrinToKivi) \
    X(buildingNarizianSettlement) \
    X(completedWarehouseMission) \
    X(countdownToAbolishSlavery) \
    X(doneWithTheWinchester) \
    X(drekarAttackingLintu) \
    X(drekarDefeated) \
    X(drekarLeft) \
    X(drekarReturned) \
    X(drekarStartedDefense) \
    X(eliahsManDead) \
    X(fafnirsMenAreWithYou) \
    X(fafnirStartsKukulAssassination) \
    X(federationAttackStarted) \
    X(federationCapturedQubba) \
    X(federationStartedDefehse) \
    X(gotInfoAboutBookFromKukul) \
    X(heardAboutKevinsOrganization) \
    X(janubiDefeated) \
    X(janubiSlaveryAbolished) \
    X(janubiStartedDefense) \
    X(kevinIsDead) \
    X(kiviAreDestroyed) \
    X(kiviStartedAttack) \
    X(knowWhatHappenedToEmiliasBaby) \
    X(kukulIsDead) \
    X(kukulIsMissing) \
    X(kukulSendsYouToDrekar) \
    X(lintuAreDestroyed) \
    X(lintuReturned) \
    X(lintuStartedAttack) \
    X(lintuStartedDefense) \
    X(loisAttacksWithLintu) \
    X(loisIsDead) \
    X(loisLeft) \
    X(loisStartedAttack) \
    X(loisWariorsLeft) \
    X(madeQubbaInactive) \
    X(mainMissionAccepted) \
    X(marcosTestFailed) \
    X(mikazePoliceDefeated) \
    X(mikazeRebelsDefeted) \
    X(nariziansAreMarchingToOrth) \
    X(nariziansArePreparingToLeave) \
    X(nariziansLeft) \
    X(nariziansWentNorth) \
    X(needToGiveAStatement) \
    X(ozbetDefeated) \
    X(piratesReleased) \
    X(provokedOzbet) \
    X(qgMissionCompleted) \
    X(qgMissionFailed) \
    X(qubbaCapturedTheFederation) \
    X(reginsMenDefeated) \
    X(releasingOzbetDefenders) \
    X(sapoboiIsMadAtYou) \
    X(sapoboiKilled) \
    X(sentFederationTroopsToQubba) \
    X(sentQubbaTroopsToAusz) \
    X(solvedSolanumsMission) \
    X(takingYourMenToBunker) \
    X(takingYourMenToQubba) \
    X(tookYourPeopleToBunker) \
    X(tookYourPeopleToQubba) \
    X(tribeFound) \
    X(wfmMissionDone) \
    X(youOwnPullidWarehouse) \
    /* set by the travel map */ \
    X(apisIsInvegatingWalls) \
    X(broughtEliahsManToWinchester) \
    X(buriedTheBaby) \
    X(calvinIsDecrypting) \
    X(defeatedTheCannibals) \
    X(enteredBunkerForTheFirstTime) \
    X(enteredSaxaulTreeBefore) \
    X(failedToBringWorkers) \
    X(failedToBringWorkersForTheSecondTime) \
    X(finishedTheGame) \
    X(foundOutAboutTheBunker) \
    X(gotCloseToMikaze) \
    X(janubiTroopsReturned) \
    X(killedRoversAtSigurdsHut) \
    X(killedWinchester) \
    X(kiviReturned) \
    X(liberationArmyReinforcementArrived) \
    X(lipasMetYou) \
    X(loisReturned) \
    X(noraIsDead) \
    X(ozbetDefendersReturned) \
    X(ozrinIsDead) \
    X(piratesWillAttack) \
    X(piratesWillBecomeHostile) \
    X(rebelsReturned) \
    X(reginDestroyedPullid) \
    X(thumDisplayedMessage) \
    X(wfmMissionFailed) \
    /* set by the screen switch and loading */ \
    X(bailedByFafnir) \
    X(decidedWhatToDoWithTheBaby) \
    X(exitedBunker) \
    X(fafnirIsMadAtYou) \
    X(fafnirSentToKillLois) \
    X(jacobsQuestInProgress) \
    X(lookingForNauticalAlmanac) \
    X(metFafnirInZonderhoop) \
    X(youAttackedLois) \
    X(youAttackedNarizians) \
    X(youHelpedDefeatDrekar) \
    /* set by the caravan menu (books read) and the town screen */ \
    X(readCaseBook) \
    X(readDoctrineBook) \
    X(readLetterBook) \
    /* set by conversations only */ \
    X(acceptedBombMission) \
    X(acceptedBuyWarehouseMission) \
    X(acceptedJobByDolland) \
    X(agreedToBecomeAPolitician) \
    X(agreedToBringMeatToSapoboi) \
    X(agreedToFindAnAllyForLintu) \
    X(apisMissionAccepted) \
    X(apisMissionOffered) \
    X(askaedLoisAboutTheWarehouse) \
    X(askedAllQuestionsAboutYourPeople) \
    X(askedApisAboutEmilia) \
    X(askedApisAboutFafnirsWarehouse) \
    X(askedApisAboutGold) \
    X(askedApisAboutNarizians) \
    X(askedApisAboutOlaf) \
    X(askedApisAboutYourPeople) \
    X(askedApisToBecomeLintusAlly) \
    X(askedApisToContactLois) \
    X(askedCalvinAboutUranium) \
    X(askedCalvinAboutYuorPeople) \
    X(askedCrickedAboutHives) \
    X(askedCricketAboutDrekar) \
    X(askedCricketAboutOlaf) \
    X(askedCricketAboutPolitics) \
    X(askedCricketAboutYourPeople) \
    X(askedDollandTruffleAboutUranium) \
    X(askedDollandTruffleAboutYourPeople) \
    X(askedFafnirAboutOlaf) \
    X(askedFafnirAboutTheFederation) \
    X(askedFafnirAboutYourPeople) \
    X(askedHovaldAboutJob) \
    X(askedHovaldHowToRaiseReputation) \
    X(askedHuliAboutCannibalList) \
    X(askedHuliAboutHerJob) \
    X(askedHuliAboutLocations) \
    X(askedHuliAboutNews) \
    X(askedHuliAboutOlaf) \
    X(askedHuliAboutUranium) \
    X(askedHuliAboutYourPeople) \
    X(askedJacobAboutTheList) \
    X(askedJohnPatsonAboutTribals) \
    X(askedKukulAboutDoctor) \
    X(askedKukulAboutEmiliasQuest) \
    X(askedKukulAboutNauticalAlmanac) \
    X(askedKukulAboutOlaf) \
    X(askedKukulAboutTribes) \
    X(askedKukulAboutYourPeople) \
    X(askedKukulIfHeFoundOlaf) \
    X(askedLoisAboutFightingFederation) \
    X(askedLoisAboutGold) \
    X(askedLoisAboutNarizians) \
    X(askedLoisAboutOlaf) \
    X(askedLoisAboutYourPeople) \
    X(askedMarcoAboutOlaf) \
    X(askedMustapartaAboutFightingFederation) \
    X(askedMustapartaAboutMakingMoney) \
    X(askedNikubanAboutAlmanac) \
    X(askedNikubanAboutCannibalList) \
    X(askedNikubanAboutIdeology) \
    X(askedNikubanAboutOzbet) \
    X(askedNikubanAboutToowoomba) \
    X(askedNikubanAboutUranium) \
    X(askedNikubanAboutYourPeople) \
    X(askedNikubanForMoney) \
    X(askedNoraAboutHerTask) \
    X(askedNoraAboutMOStructure) \
    X(askedNoraAboutWFMBusiness) \
    X(askedOrionAboutEmilia) \
    X(askedOrionAboutNarizians) \
    X(askedOrionAboutOlaf) \
    X(askedOrionAboutYourPeople) \
    X(askedOzrinAboutSigurd) \
    X(askedOzrinAboutYourPeople) \
    X(askedPimAboutAlmanac) \
    X(askedPriestAboutSlaves) \
    X(askedPriestAboutTheRobe) \
    X(askedSolanumAboutEmilia) \
    X(askedTheGuardAboutOlaf) \
    X(boughtSextantFromLipas) \
    X(brassArrested) \
    X(brassGaveYouHisGoldenRing) \
    X(broughtWorkersReplyToWFM) \
    X(calvinKnowsAboutLiberationArmy) \
    X(calvinRecommendsYouToWorkforceMerchants) \
    X(canceledTheSettlmentPlan) \
    X(completedKevinsQuest) \
    X(confessedCalvinsPlansToKevin) \
    X(convincedToEliminateDrekar) \
    X(cricketSendsRegardsToLintu) \
    X(cricketToldYouAboutEconomics) \
    X(decodedCannibalsList) \
    X(defeatedButNotTold) \
    X(deliveredKevinsLetter) \
    X(discoveredLoisLocation) \
    X(discussedPaymentWithSigurd) \
    X(discussedTribesAlternativeWithJohn) \
    X(dollandPromisedToFindYourPeople) \
    X(doneWithCricket) \
    X(earnedReputationWithCricket) \
    X(earnedTrustReputationWithCalvin) \
    X(failedToEscortEliahsMan) \
    X(failedToMeetLois) \
    X(farnirOfferedYouTheJob) \
    X(firstZoneResolved) \
    X(foundYourPeopleInAusz) \
    X(freedOlaf) \
    X(freedYourPeople) \
    X(gaveCannibalListToCalvin) \
    X(gaveStatementAboutKevin) \
    X(gotRingFromEmilia) \
    X(gotSapoboisConfession) \
    X(gotSecondChanceFromEliah) \
    X(hasBeenInTeachToEat) \
    X(hasBeenJudgemental) \
    X(heardAboutAntennasProject) \
    X(heardAboutCalvinsOffer) \
    X(heardAboutDemonHunter) \
    X(heardAboutDemons) \
    X(heardAboutDollandTruffle) \
    X(heardAboutFafnirsWarehouse) \
    X(heardAboutKevinsMusic) \
    X(heardAboutLois) \
    X(heardAboutManOfZincBasics) \
    X(heardAboutNotReading) \
    X(heardAboutPimAndAlmanac) \
    X(heardAboutReginsPlan) \
    X(heardAboutTheDemonFromJacob) \
    X(heardAboutTheDemonFromOrion) \
    X(heardAboutTheDemonFromSolanum) \
    X(heardAboutTheWalls) \
    X(heardAboutUraniumFromCalvin) \
    X(heardHowToFoolTheDemon) \
    X(heardLoisStoryFromApis) \
    X(heardPiratesAnswer) \
    X(heardPullidAndNariziansStory) \
    X(hovaldAgreesToAttackTheFederation) \
    X(hovaldOrderedToFreeYourPeople) \
    X(hovaldRecommendedQubbaForBunkerDwellers) \
    X(huliIsLookingForInfo) \
    X(huliSaidSheWillThink) \
    X(jacobExplainedYouAboutTheColony) \
    X(johnSheppardDied) \
    X(kevinToldYouAboutCalvin) \
    X(knowAboutBrassTrial) \
    X(knowAboutChunkNariz) \
    X(knowAboutPullid) \
    X(knowAboutSoldNavigationDevice) \
    X(knowHowToTradeWithKivi) \
    X(knowThatKukulIsAVeterinary) \
    X(knowThatNarizianMarketIsFree) \
    X(knowThatPullidWantKukulGone) \
    X(knowWhereOlafIs) \
    X(knowWhereYourPeopleAre) \
    X(leftBrassInQubba) \
    X(lintuAcceptNarizians) \
    X(lipasSolved) \
    X(loisMovesCarefuly) \
    X(menacedKevin) \
    X(metDollandTruffle) \
    X(metLois) \
    X(mustapartaHasCanniballLetter) \
    X(mustapartaLostTheLetter) \
    X(nariziansAgreedToBeConverted) \
    X(needToAttackCannibals) \
    X(needToAttckWinchester) \
    X(needToBringGuardTheMoney) \
    X(needToBringMoneyToHuli) \
    X(needToComeBackToGuard) \
    X(needToComeBackToSapoboi) \
    X(needToComeBackWithWarehouseMoney) \
    X(needToProvokeOzbet) \
    X(negotiationsOver) \
    X(nikubanMentionedQubba) \
    X(offeredBrassHelpWithTheDesease) \
    X(offeredBrassMedicine) \
    X(offeredBrassToBringFood) \
    X(proceedWithConfusionMission) \
    X(promisedSapoboiNotToTellAboutCannibalism) \
    X(promisedToShowTheListToMustaparta) \
    X(promisedYourPeopleToTakeThemToTheBunker) \
    X(pullidAcceptNarizians) \
    X(punchedLipas) \
    X(rebelsAcceptedTheTour) \
    X(rebelsJoinedYouForTheTour) \
    X(rebelsRejectTheTour) \
    X(receivedAMapFromNikuban) \
    X(receivedFindBookQuest) \
    X(receivedInfiltrateMissionFromPullid) \
    X(receivedMoneyFromSapoboi) \
    X(receivedPeopleFromMustaparta) \
    X(receivedPimsDevice) \
    X(receivedRecruitHuliMission) \
    X(receivedWFMGuide) \
    X(repeatedLoisMeeting) \
    X(reportedToCalvinAboutKevin) \
    X(reportedToNikubanAboutCannibals) \
    X(requieDonkeyFromApis) \
    X(sentToCottonFieldsByCalvin) \
    X(shouldReturnToJohn) \
    X(solanumAgreedToConvertNarizians) \
    X(spokeWithKukulAboutTheFederation) \
    X(spokeWithOzrinAboutDrekarElimination) \
    X(spokeWithOzrinAboutTHeFederation) \
    X(spokeWithOzrinAboutUltimatum) \
    X(spokeWithSolanumAboutSapoboisDeath) \
    X(startedNegotiationsWithNora) \
    X(startedSuppressRebelionOperation) \
    X(startedWorkingOnAntennasProject) \
    X(startedWorkingwithNora) \
    X(suggestedJohnToBuildASettlement) \
    X(suggestedJohnToLeave) \
    X(talkedToApisAboutWarehouse) \
    X(talkedToBrassAboutWeapons) \
    X(talkedToGuardAboutFreeingOlaf) \
    X(talkedToHovaldAboutPirates) \
    X(talkedToKevin) \
    X(talkedToKiviAboutPolitics) \
    X(talkedToKiviAboutSigurd) \
    X(talkedToMustapartaAboutNarizians) \
    X(talkedToMustapartaAboutOlaf) \
    X(talkedToNikubanAboutFederationAttack) \
    X(talkedToNikubanAboutWinchester) \
    X(talkedToOrionAboutTheFederation) \
    X(talkedToSolanumAboutTheFederation) \
    X(talkedWithHovald) \
    X(talkedWithJakobAboutTheDeamon) \
    X(talkedWithOzrinAboutNarizians) \
    X(talkedWithSapoboiAboutCannibalism) \
    X(talkToHuliAboutFreeingOlaf) \
    X(toldApisTheTruthAboutWarehouse) \
    X(toldBrassAboutDemons) \
    X(toldBrassAboutDollandTruffle) \
    X(toldBrassAboutFafmir) \
    X(toldBrassAboutOlafsLocation) \
    X(toldBrassAboutQubbaIntegration) \
    X(toldBrassOlafsPrice) \
    X(toldBrassThatTheyAreFree) \
    X(toldCalvinAboutManacingKelvin) \
    X(toldEliahAboutClan) \
    X(toldEliahAboutTheSecondMan) \
    X(toldEmiliaAboutDemons) \
    X(toldFafnirAboutBuyingTheWarehouse) \
    X(toldFafnirAboutKukul) \
    X(toldFistonAboutTheBomb) \
    X(toldFulierAboutLA) \
    X(toldHovaldAboutPirateAllies) \
    X(toldHuliAboutDefeatingCannibals) \
    X(toldHuliAboutRebelsAcceptingTheTour) \
    X(toldHuliAboutRebelsRejectingTheTour) \
    X(toldJacobAboutBuryingTheBaby) \
    X(toldJacobAboutTheCannibals) \
    X(toldJacobAboutTryingToConvinceOthers) \
    X(toldKevinAboutDelivery) \
    X(toldKukulAboutTheCase) \
    X(toldKukulThatYouHaveTheBook) \
    X(toldLoisAboutNegotiations) \
    X(toldLoisAboutOzrin) \
    X(toldLoisAboutRegin) \
    X(toldMustapartaAboutCalvin) \
    X(toldNikubanAboutHovaldsDecision) \
    X(toldNikubanAboutSheppardsDeath) \
    X(toldNikubanAboutTheFederation) \
    X(toldNikubanAboutWorkers) \
    X(toldNikubanAboutWorkersFailure1) \
    X(toldNikubanAboutWorkersFailure2) \
    X(toldOzrinThatDrekarAgree) \
    X(toldOzrinTheTruth) \
    X(toldPimAboutCompletingMusicQuest) \
    X(toldPimAboutHisDevice) \
    X(toldRebelsAboutTheTour) \
    X(toldSigurdAboutOzrinsDeath) \
    X(toldSolanumAboutNarizianIntentionsToConvert) \
    X(toldSolanumAboutNariziansLeaving) \
    X(toldSolanumAboutSapoboi) \
    X(toldSolanumThatNariziansAgreeToBeConverted) \
    X(toldToTalkToMustapartaAboutOlaf) \
    X(tookRecordsFromPim) \
    X(triedToConvinceBunkerPeopleAboutTheDemon) \
    X(triedToLieToSapoboi) \
    X(tryToBuyOlafThroughTifk) \
    X(visitedTheNarizianSettlement) \
    X(wasOfferedJobByDolland) \
    X(youAcceptedFarnirsJob) \
    X(youAreAcceptedToLiberationArmy) \
    /* set by nothing: only read, so their starting values decide */ \
    X(askedBrassAboutInsects) \
    X(convincedThePriest) \
    X(gotPriceForOlaf) \
    X(talkedToLoisAboutBeatingDrekar)

#define Q2_STORY_TIMES(X) \
    /* set by story events and quests */ \
    X(abolishSlaveryTime) \
    X(bombSetAt) \
    X(drekarAttackTime) \
    X(kiviAttackTime) \
    X(kukulAssassinationTime) \
    X(lintuAttackTime) \
    X(meetLoisTime) \
    X(nariziansCameToLintu) \
    X(nariziansCameToPullid) \
    X(nariziansLeaveTime) \
    X(nextBunchTime) \
    X(qgMissionStartTime) \
    X(settlementCompleteTime) \
    X(sigurdSaidHeWouldLeave) \
    X(thumJoinTime) \
    /* set by conversations only */ \
    X(apisStartedWarehouseInvestigation) \
    X(backToSapoboiTime) \
    X(bunkerExtinctionCounter) \
    X(calvinsDecryptionReady) \
    X(comeBackToGuardTime) \
    X(fafnirStartedTalkingWithPiratesAt) \
    X(gaveCannibalListToCalvinAt) \
    X(gaveLetterToMustapartaAt) \
    X(heardAboutPimsProjectAt) \
    X(heardAboutReginsPlanAt) \
    X(huliStartedLookingTime) \
    X(huliStartedThinkingTime) \
    X(johnReturnTime) \
    X(leftBrassInQubbaAt) \
    X(lipasComeBackTime) \
    X(negotiationEndTime) \
    X(qubbaDestructionCountdownStartedAt) \
    X(savedLipasTime) \
    X(sheppardDiedAt) \
    X(solanumHeardAboutSapoboiAt) \
    X(truffleStartedInvestigationAt) \
    X(wfmDeliveryStarted) \
    X(yourPeopleArrivedToQubbaAt)

#define Q2_STORY_NUMBERS(X) \
    /* set by story events and quests */ \
    X(bunkerExtinctionPhase) \
    X(currentOzbetDefendersBunch) \
    X(KukulsPriceForContact) \
    X(marcosTestErrors) \
    X(nariziansDestination) \
    X(newSerinoSlavesNum) \
    X(qgMissionAmount) \
    X(qgMissionCashReward) \
    X(qgMissionInProgress) \
    X(qgMissionStage) \
    X(qgMissionSuccessRate) \
    X(qgMissionTown1) \
    X(qgMissionTown2) \
    X(qubbaAttackPhase) \
    /* set by the travel map */ \
    X(liberationArmyReinforcementMen) \
    X(reginsMenCount) \
    /* set by the screen switch and loading */ \
    X(boltsToBring) \
    X(janubiBanditsToKill) \
    /* set by the caravan menu (books read) and the town screen */ \
    X(transmittersInstalled) \
    /* set by conversations only */ \
    X(calvinsReward) \
    X(cameToConfusionExplanationFrom) \
    X(cleaversToBring) \
    X(continueAfterChunkNarizStory) \
    X(escortWFMCaravanTo) \
    X(failedLAMissions) \
    X(laMissionInProgress) \
    X(laMissionsCompleted) \
    X(warehousePrice) \
    X(wfmDeliverToCharacter) \
    X(wfmDeliverToTown) \
    X(wfmDeliveryTime) \
    X(wfmFailedMissions) \
    X(wfmMissionInProgress) \
    X(wfmMissionsCompleted) \
    X(wfmReward) \
    /* set by nothing: only read, so their starting values decide */ \
    X(priceToFreeOlaf)
// clang-format on

namespace q2 {

// The main story's record: every flag, time, number, map and quest list of the story, read
// and written by member name. A free game carries one too. Unset members read as the story
// expects: a flag false, a number 0 (so a counter that is incremented becomes 1), a time
// NaN (it has no value yet, so every test of it, before, after or at, is false).
class Qavrelin2MainStory {
public:
    // The class's name as saves store it; the class is in the global class registry under
    // it, so loading builds the saved story class by that name.
    static constexpr std::string_view qualifiedClassName = "Data::Qavrelin2MainStory";
    static constexpr double noTime = std::numeric_limits<double>::quiet_NaN();

#define Q2_STORY_FLAG(name) bool name = false;
#define Q2_STORY_TIME(name) double name = noTime;
#define Q2_STORY_NUMBER(name) double name = 0;
    Q2_STORY_FLAGS(Q2_STORY_FLAG)
    Q2_STORY_TIMES(Q2_STORY_TIME)
    Q2_STORY_NUMBERS(Q2_STORY_NUMBER)
#undef Q2_STORY_FLAG
#undef Q2_STORY_TIME
#undef Q2_STORY_NUMBER

    std::string wfmDeliverCharacterName; // the name text of a story character

    // Keyed by number; an absent entry counts as each map's reader says.
    std::map<int, int> dialogueDefaults; // character -> entry where its next conversation opens
    std::map<int, double> characterRelations; // character -> attitude to the player
    std::map<int, double> specificReputations; // reputation 1 to 8 -> value
    std::map<int, int> characterFactions; // character -> faction

    // Quest numbers, newest first.
    std::vector<int> acceptedQuests;
    std::vector<int> completedQuests;
    std::vector<int> failedQuests;

    // Class-level start tables, edited by extensions while the game runs; not saved.
    static std::map<int, int> defaultDefaults; // character -> its first start entry
    static std::map<int, int> defaultCharacterFactions; // copied into every new record

#define Q2_STORY_COUNT(name) +1
    // The listed members, the text, the four maps and the three quest lists.
    static constexpr std::size_t memberCount =
        0 Q2_STORY_FLAGS(Q2_STORY_COUNT) Q2_STORY_TIMES(Q2_STORY_COUNT) Q2_STORY_NUMBERS(Q2_STORY_COUNT) + 1 + 4 + 3;
#undef Q2_STORY_COUNT
    // What saving walks and loading fills: every declared member, nothing else.
    static const std::array<rt::SavedField<Qavrelin2MainStory>, memberCount> variablesToSave;

    Qavrelin2MainStory();

    // The declaration row of a member; nullptr when the record does not declare it.
    static const rt::SavedField<Qavrelin2MainStory>* declared(std::string_view name);
    // By name, in the form saves hold: undefined for an undeclared member or a time with no
    // value.
    rt::Value get(std::string_view name) const;
    // False, and nothing changed, for an undeclared member or a value of the wrong kind.
    bool set(std::string_view name, const rt::Value& value);
};

} // namespace q2
