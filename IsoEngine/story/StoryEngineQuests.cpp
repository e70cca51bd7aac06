/*
 * Applies what the story changes when a quest is accepted, completed or failed. Each handler moves
 * the quest number between the lists of the story record, newest first, and applies the effects
 * tied to that number: flags, relations, goods, people and map markers. A number without a case
 * still moves between the lists. Accepting one quest can complete another on the way, as 12 does
 * with 9 and 13 with 12.
 */
#include <algorithm>
#include <cmath>

#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

namespace {

// 12 * 60 * 60 = 43200, so story deadlines are given in seconds.
constexpr double halfDay = 43200;
constexpr int kukul = 7, drekarFaction = 2, pullidFaction = 3, kiviFaction = 4, liberationArmy = 10;
constexpr int endingPopUp = 48;

// Erases the first match only. The result tells the caller whether the quest really was in the
// list, which decides if it may be recorded as completed or failed.
bool takeOut(std::vector<int>& list, int quest) {
    const auto it = std::find(list.begin(), list.end(), quest);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

ColorRecord colour(double r, double g, double b) { return ColorRecord(r, g, b); }

} // namespace

CharacterSettings StoryEngine::thumSettings() {
    CharacterSettings s;
    // completeQuest passes the same text number, 1978, as the group's name when this person
    // leaves.
    s.name = Texts::fetch(1978);
    s.category = PersonCategory::other;
    s.gender = 1;
    s.age = 28;
    s.physical = 4;
    s.agility = 4;
    s.accuracy = 7;
    s.intelligence = 5;
    s.portraitShoulders = 1;
    s.portraitHair = 18;
    s.portraitHead = 4;
    s.portraitMouth = 5;
    s.portraitNose = 6;
    s.portraitEyebrows = 5;
    s.portraitEyes = 4;
    s.portraitEars = 1;
    s.portraitBeard = 7;
    s.portraitMoustache = 2;
    s.portraitWhiskers = 1;
    s.portraitShirt = 2;
    s.portraitNecklace = 0;
    s.sleevesType = 1;
    s.skinColor = colour(180, 140, 120);
    s.hairColor = colour(40, 35, 30);
    s.beardColor = colour(150, 145, 135);
    s.eyesColor = colour(20, 55, 70);
    s.eyebrowsColor = colour(20, 15, 0);
    s.lipsColor = colour(100, 45, 40);
    s.shirtColor = colour(150, 100, 100);
    s.pantsColor = colour(20, 20, 20);
    s.shoesColor = colour(0, 0, 0);
    s.hasLeftBracelet = true;
    s.braceletColor = colour(20, 100, 30);
    s.hasRightBracelet = false;
    return s;
}

void StoryEngine::acceptQuest(int quest) {
    Qavrelin2MainStory& s = story();
    switch (quest) {
    case 1:
        s.mainMissionAccepted = true;
        giveGoods(21, 1);
        giveGoods(29, 30);
        changeMoney(game_.difficulty == 1 ? 600 : 200);
        if (Town* t = town(16)) t->discovered = true;
        if (Caravan* you = player()) {
            // After both giveGoods calls, so that what they hand over can be part of the
            // distribution.
            you->distributeWeapons();
            you->distributeAmmo();
        }
        break;
    case 2: s.acceptedEmiliasQuest = true; break;
    case 3:
        if (Caravan* you = player()) {
            // Role 1 is the number completeQuest(3) searches for when this person has to leave.
            // Item 20 likewise returns there as the item in use.
            const auto thum = addScriptedPerson(*you, thumSettings(), 1, PersonCategory::other);
            equipScriptedPerson(*you, *thum, 20, 1, true, 19);
        }
        s.accompanyedByThum = true;
        s.kukulSendsYouToDrekar = true;
        // Town 17 gives up one inhabitant for the person who joins, and is also the destination
        // when the person leaves.
        takePeople(17, 1);
        stamp(s.thumJoinTime);
        break;
    case 4:
        s.agreedToMeetLois = true;
        deadline(s.meetLoisTime, halfDay);
        break;
    case 5: {
        const auto known = s.characterRelations.find(kukul);
        // No entry and a NaN entry both count as relation 0.
        const double relation = known == s.characterRelations.end() || std::isnan(known->second) ? 0 : known->second;
        // A better relation lowers the price down to a floor of 10. Relation 0 gives 10 * 5 = 50,
        // relation 4 gives 6 * 5 = 30, relation 9.5 gives 2 * 5 = 10, and relation -6 raises it to
        // 80.
        s.KukulsPriceForContact = std::max(10 - relation, 2.0) * 5;
        s.askedKukulToTalkWithDrekar = true;
        break;
    }
    case 6: s.gotInfoAboutBookFromKukul = true; break;
    case 8: game_.affectFactionRelations(10, pullidFaction); break;
    case 9: game_.affectFactionRelations(20, pullidFaction); break;
    case 10: floorFactionRelation(drekarFaction, 0, 0); break;
    case 12:
        s.acceptedSigurdsJob = true;
        if (Town* t = town(24)) t->discovered = true;
        showLocation(24, 0);
        completeQuest(9);
        break;
    case 13:
        game_.affectFactionRelations(30, kiviFaction);
        completeQuest(12);
        startPoint(15, 653);
        s.broughtOzrinToKivi = true;
        showLocation(19, 4);
        startPoint(16, 667);
        // Takes at most one person of role 3 and leaves the equipment behind. The returned vector
        // keeps the person alive between the caravan and location 5 of town 19; if nobody has the
        // role, the loop does nothing.
        for (const auto& ozrin : removePeopleOfRole(3, false, false)) moveToLocation(ozrin, 19, 5);
        break;
    case 15: s.acceptedCalvinsMission = true; break;
    case 16:
        s.heardAboutKevinsOrganization = true;
        s.acceptedKevinsLetterQuest = true;
        changeRelation(17, 5);
        giveGoods(118, 1);
        break;
    case 17: changeRelation(17, 5); break;
    case 18: s.acceptedMenaceKevinQuest = true; break;
    case 19: s.acceptedConvincePriestMission = true; break;
    case 20: s.needToGiveAStatement = true; break;
    case 21: s.acceptedNariziansMission = true; break;
    case 22: s.acceptedFindTribeMission = true; break;
    case 23: s.acceptedBuildSettlementMisiion = true; break;
    case 36:
        game_.affectFactionRelations(20, drekarFaction);
        changeRelation(9, 20);
        break;
    default: break;
    }
    // Comes after the switch, so quests completed there have already left the list when the new
    // one goes to the front.
    s.acceptedQuests.insert(s.acceptedQuests.begin(), quest);
}

// Keeping the lists and applying the effects are separate steps: the switch does not depend on the
// quest having been in the accepted list. A repeatable quest leaves that list without being
// recorded as completed, so it can come up again.
void StoryEngine::completeQuest(int quest) {
    Qavrelin2MainStory& s = story();
    if (takeOut(s.acceptedQuests, quest) && !repeatableQuest(quest))
        s.completedQuests.insert(s.completedQuests.begin(), quest);
    switch (quest) {
    case 2:
        s.acceptedEmiliasQuest = false;
        s.knowWhatHappenedToEmiliasBaby = true;
        break;
    case 3:
        // The flag set on acceptance guards the departure and the faction reset, so a second
        // completion changes neither.
        if (!s.accompanyedByThum) break;
        if (Caravan* you = player())
            if (const auto thum = personOfRole(*you, 1)) leaveAsOnePersonGroup(thum, 1, 1978, 20, 17, 20);
        s.accompanyedByThum = false;
        game_.setFactionRelations(0, drekarFaction, 0);
        break;
    case 10: game_.affectFactionRelations(30, drekarFaction); break;
    case 16:
        changeRelation(17, 3);
        game_.affectFactionRelations(10, liberationArmy);
        // Takes back the item handed out when this quest was accepted.
        takeGoods(118, 1);
        break;
    case 20:
        changeRelation(17, -50);
        game_.affectFactionRelations(-70, liberationArmy);
        changeReputation(2, -20);
        startPoint(13, 863);
        break;
    case 22: s.tribeFound = true; break;
    case 36:
        game_.affectFactionRelations(20, drekarFaction);
        changeRelation(9, 20);
        s.completedWarehouseMission = true;
        break;
    case 38:
    case 39: game_.openMapDialogue(endingPopUp); break;
    default: break;
    }
}

// Same list handling as completeQuest. Quest 2 also drops its accepted flag here, but without
// setting knowWhatHappenedToEmiliasBaby, which only completion does.
void StoryEngine::failQuest(int quest) {
    Qavrelin2MainStory& s = story();
    if (takeOut(s.acceptedQuests, quest) && !repeatableQuest(quest))
        s.failedQuests.insert(s.failedQuests.begin(), quest);
    if (quest == 2) s.acceptedEmiliasQuest = false;
}

} // namespace q2
