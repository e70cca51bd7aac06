/*
 * Decides what the story does when a caravan reaches a town or is dissolved. playerArrival tests
 * its rows in a fixed order and answers with an ArrivalOutcome, while purposeSixArrival and
 * missionArrival pick their action from the caravan's specialPurpose and the town number.
 * storyOnDissolve records which groups have returned. All of them work on the shared Story object,
 * whose flags keep one-time scenes from repeating, and pass numbered events to storyInterface.
 * Towns are looked up before use, and storyRowsSkipped counts several of the cases where one is
 * absent.
 */
#include <memory>

#include "IsoEngine/map/StoryTriggers.h"

namespace q2 {

using namespace storytriggers;

namespace {

using Outcome = MapMode::ArrivalOutcome;

constexpr int workersTown = 47, workersWanted = 16;

// Its town must be one of the world's; an unset mission town (0 or NaN) never matches.
bool missionTownIs(const GameData& game, double member, int town, int& skipped) {
    // Only a member that names no existing town counts as skipped; a valid town that is simply not
    // this one is an ordinary miss.
    if (!(member > 0) || !townAt(game, member)) {
        ++skipped;
        return false;
    }
    return member == town;
}

// Settles envoys (purpose 9) and then workers (purpose 10) in the workers' town and judges the
// delivery. With a population of 9, bringing 5 gives 14, short of 16, and marks the first failure;
// the 5 stay, so 2 more would do next time.
void deliverWorkers(MapMode& map, GameData& game, Qavrelin2MainStory& story, Caravan& caravan) {
    Town* town = townAt(game, workersTown);
    if (!town) {
        ++map.storyRowsSkipped;
        return;
    }
    if (!story.broughtEliahsManToWinchester) {
        const int envoys = removePeopleOfPurpose(caravan, 9);
        town->population += envoys;
        if (envoys > 0) story.broughtEliahsManToWinchester = true;
    }
    if (!story.bringingWorkers) return;
    town->population += removePeopleOfPurpose(caravan, 10);
    if (town->population < workersWanted) {
        // The second flag needs the first to be set already, so one shortfall marks one failure.
        if (story.failedToBringWorkers) story.failedToBringWorkersForTheSecondTime = true;
        else story.failedToBringWorkers = true;
    }
    // Event 59 needs the envoys delivered and either enough people or a second failure, so the
    // story moves on even when the workers never suffice.
    if (story.broughtEliahsManToWinchester &&
        (town->population >= workersWanted || story.failedToBringWorkersForTheSecondTime))
        game.storyInterface.queueEvent(59);
    // Closes this delivery; a further attempt counts only once bringingWorkers is set again.
    story.bringingWorkers = false;
}

} // namespace

// The first row whose condition holds takes the arrival. Rows that enter do so whatever the
// extensions answered; one-time rows set their flag before anything else.
MapMode::ArrivalOutcome MapMode::playerArrival(int t, bool denied) {
    // The answer when no row applies: a denied caravan goes on to the next town, another one
    // enters.
    const Outcome none = denied ? Outcome::nextTown : Outcome::enter;
    if (!GD || !GD->storyMode || !GD->Story) return none;
    GameData& game = *GD;
    Caravan* caravan = player();
    Town* town = townAt(game, t);
    if (!caravan || !town || !town->active) return none;
    // Shares ownership so that s stays valid even if a dialogue, event or battle started below
    // replaces the game's Story.
    const std::shared_ptr<Qavrelin2MainStory> held = game.Story;
    Qavrelin2MainStory& s = *held;
    StoryInterface& events = game.storyInterface;
    // Returns nextTown although the town is entered, because enter has already been called here
    // and the caller must not do it again.
    const auto queueAndEnter = [&](int event) {
        events.queueEvent(event);
        enter(*this, t);
        return Outcome::nextTown;
    };
    const auto staged = [&](ScriptedBattle battle) {
        game.affectSpecificReputation(6, 10);
        stageScriptedBattle(battle);
        return Outcome::end;
    };
    const double qg = s.qgMissionInProgress, stage = s.qgMissionStage;
    const auto qgTown1 = [&] { return missionTownIs(game, s.qgMissionTown1, t, storyRowsSkipped); };

    // Town 15 has three rows. Since this one sets its flag, a later visit falls through to the
    // rows further down.
    if (t == 15 && !s.enteredBunkerForTheFirstTime) {
        s.enteredBunkerForTheFirstTime = true;
        dialogue(*this, 8);
        return Outcome::nextTown;
    }
    if (t == 21 && !s.killedRoversAtSigurdsHut) {
        s.killedRoversAtSigurdsHut = true;
        return staged(ScriptedBattle::A);
    }
    if (t == 46 && s.needToAttackCannibals && !s.defeatedTheCannibals) {
        s.defeatedTheCannibals = true;
        return staged(ScriptedBattle::B);
    }
    if (t == 47 && s.needToAttckWinchester && !s.killedWinchester) {
        game.eliminateAllRandomGroups(18);
        s.killedWinchester = true;
        return staged(ScriptedBattle::C);
    }
    // Does not go through staged: this battle runs major event 70 first and leaves the reputation
    // alone.
    if (t == 68 && s.heardAboutReginsPlan && !s.reginsMenDefeated) {
        events.executeMajorEvent(70);
        stageScriptedBattle(ScriptedBattle::D);
        return Outcome::end;
    }
    if (t == 18 && s.fafnirsMenAreWithYou) return queueAndEnter(75);
    if (t == 22 && s.discoveredLoisLocation && !s.enteredSaxaulTreeBefore && !s.loisIsDead && !s.drekarDefeated) {
        s.enteredSaxaulTreeBefore = true;
        dialogue(*this, 10);
        return Outcome::nextTown;
    }
    // Sets no flag, so the conversation comes back on each arrival for as long as the anger lasts.
    if (t == 20 && s.fafnirIsMadAtYou) {
        conversation(*this, 9);
        return Outcome::end;
    }
    // Takes each arrival in town 19 that gets this far. The count test means that an existing
    // dialogue default is changed but none is created.
    if (t == 19) {
        if (hasPersonOfPurpose(*caravan, 3) && s.dialogueDefaults.count(15) && !s.broughtOzrinToKivi)
            s.dialogueDefaults[15] = 641;
        enter(*this, t);
        return Outcome::nextTown;
    }
    if (t == 15 && s.freedOlaf && !s.foundOutAboutTheBunker) {
        s.foundOutAboutTheBunker = true;
        events.queueEvent(41);
        dialogue(*this, 21);
        return Outcome::nextTown;
    }
    if (t == 37 && s.laMissionInProgress == 1 && s.killedWinchester) {
        removePeopleOfPurpose(*caravan, 8);
        enter(*this, t);
        return Outcome::nextTown;
    }
    // Follows the town 47 battle row, which sets killedWinchester, so deliveries start on a later
    // arrival.
    if (t == workersTown && s.laMissionInProgress == 1 && s.killedWinchester && !s.doneWithTheWinchester) {
        deliverWorkers(*this, game, s, *caravan);
        enter(*this, t);
        return Outcome::nextTown;
    }
    if (t == 43 && s.youAreAcceptedToLiberationArmy && !s.lipasMetYou) {
        s.lipasMetYou = true;
        s.dialogueDefaults[28] = 1671;
        dialogue(*this, 27);
        return Outcome::nextTown;
    }
    if (t == 15 && s.takingYourMenToBunker && !s.tookYourPeopleToBunker) return queueAndEnter(88);

    // The repeatable missions: each queues its event; only row 18 enters.
    struct MissionRow {
        double inProgress, stage;
        int town; // 0: the first mission town, -1: any
        int event;
    };
    static constexpr MissionRow missionRows[] = {
        {1, 1, 0, 92}, {2, 1, 0, 96}, {5, 1, 0, 101}, {6, 1, 0, 102}, {7, 1, 0, 103}, {7, 2, 5, 104}, {8, 2, -1, 106},
    };
    // Kept out of the table because it compares with the second mission town, while a 0 in the
    // table stands for the first.
    if (qg == 1 && stage == 2 && missionTownIs(game, s.qgMissionTown2, t, storyRowsSkipped)) {
        events.queueEvent(93);
        return Outcome::nextTown;
    }
    if (qg == 4 && stage == 2) return queueAndEnter(99);
    for (const MissionRow& row : missionRows) {
        if (qg != row.inProgress || stage != row.stage) continue;
        // The town is checked only after mission and stage match, so storyRowsSkipped is not
        // raised by missions that are not running. Mission 7 at stage 2 needs town 5, while
        // mission 8 at stage 2 accepts any town.
        if (row.town == 0 ? !qgTown1() : row.town > 0 && row.town != t) continue;
        events.queueEvent(row.event);
        return Outcome::nextTown;
    }
    return none;
}

// Returns true when the arrival has been dealt with. Town 34 halts the caravan but keeps it; towns
// 17 and 18 take in its people as unemployed residents and dissolve it.
bool MapMode::purposeSixArrival(Caravan& caravan, int t) {
    if (!GD || caravan.specialPurpose != 6) return false;
    GameData& game = *GD;
    Town* town = townAt(game, t);
    if (!town) return false;
    if (t == 34) {
        game.storyInterface.queueEvent(28);
        caravan.moving = false;
        return true;
    }
    if (t != 17 && t != 18) return false;
    const double people = double(caravan.People.size());
    town->population += people;
    town->unemployed += people;
    dissolve(caravan);
    game.storyInterface.queueEvent(t == 17 ? 35 : 36);
    return true;
}

// Carries out the step that belongs to a pair of purpose and town; a pair without a branch changes
// nothing. Some branches end the journey with dissolve, others send the caravan on and finish at a
// later town.
void MapMode::missionArrival(Caravan& caravan, int t) {
    if (!GD || !GD->Story) return;
    GameData& game = *GD;
    const std::shared_ptr<Qavrelin2MainStory> held = game.Story;
    Qavrelin2MainStory& s = *held;
    StoryInterface& events = game.storyInterface;
    Town* town = townAt(game, t);
    if (!town) {
        ++storyRowsSkipped;
        return;
    }
    // Counted before any branch runs, because some use the number after dissolve.
    const double people = double(caravan.People.size());
    const auto settle = [&](Town& into) {
        into.population += people;
        into.unemployed += people;
    };
    // A missing destination is counted and the caravan's course is left as it was.
    const auto headFor = [&](int destination) {
        if (townAt(game, destination)) game.directCaravanToTown(caravan, destination);
        else ++storyRowsSkipped;
    };
    const double purpose = caravan.specialPurpose;
    if (purpose == 1) {
        if (!s.loisStartedAttack) {
            events.queueEvent(4);
            dialogue(*this, 13);
        }
        caravan.category = 3;
        headFor(20);
    } else if (purpose == 2 && t == 18) {
        showLocation(town, 3);
        s.dialogueDefaults[10] = 507;
        s.loisReturned = true;
        settle(*town);
        dissolve(caravan);
    } else if (purpose == 2 && t == 20) {
        // First leg of purpose 2: town 20 only passes the caravan on, and the branch for town 18
        // settles its people.
        headFor(18);
    } else if (purpose == 3 && t == 20) {
        showLocation(town, 1);
        s.drekarReturned = true;
        settle(*town);
        dissolve(caravan);
    } else if (purpose == 6 && t == 27) {
        dialogue(*this, 16);
        events.queueEvent(25);
        dissolve(caravan);
    } else if (purpose == 9) {
        // The people join town 40 whichever town was reached, and unlike settle this does not add
        // them to the unemployed.
        Town* rebelsHome = townAt(game, 40);
        if (rebelsHome) rebelsHome->population += people;
        else ++storyRowsSkipped;
        s.rebelsReturned = true;
        if (hasPersonOfPurpose(caravan, 11)) {
            showLocation(rebelsHome, 4);
            s.dialogueDefaults[29] = 1606;
        }
        dissolve(caravan);
    } else if (purpose == 12) {
        dissolve(caravan);
        s.wfmMissionDone = true;
        if ((s.escortWFMCaravanTo == 37 || s.escortWFMCaravanTo == 23) && town->locations.size() > 1) {
            // Collected first: leaving the caravan shifts the list under the loop.
            std::vector<std::shared_ptr<Character>> slaves;
            for (const auto& p : caravan.People)
                if (p && p->category == 4) slaves.push_back(p);
            for (const auto& p : slaves) {
                caravan.removePerson(p.get());
                town->locations[1].slaves.push_back(p);
            }
        }
    } else if (purpose == 14 && t == 5) {
        s.liberationArmyReinforcementArrived = true;
        // Keeps the head count in the story, since the caravan itself is dissolved next.
        s.liberationArmyReinforcementMen = people;
        dissolve(caravan);
    } else if (purpose == 15 && t == 18) {
        // The caravan travels on to town 23, where the next branch dissolves it, while town 18 is
        // emptied of people, visible locations and industries. The cargo gained grows with the
        // group: 30 people bring 600 units of item 64.
        headFor(23);
        s.reginDestroyedPullid = true;
        town->population = 0;
        town->unemployed = 0;
        for (auto& location : town->locations) location.visible = false;
        town->industries.clear();
        town->playersIndustries.clear();
        town->setConstantPopulation(true);
        events.queueEvent(72);
        events.failQuest(35);
        dialogue(*this, 28);
        caravan.addCargo(64, 20 * people);
        s.dialogueDefaults[34] = 1863;
    } else if (purpose == 15 && t == 23) {
        dissolve(caravan);
        town->population += people;
    } else if (purpose == 16 && t == 59) {
        s.dialogueDefaults[35] = 1958;
        dissolve(caravan);
    } else if (purpose == 17 && t == 53) {
        if (!s.qubbaCapturedTheFederation) events.queueEvent(81);
        dissolve(caravan);
    } else if (purpose == 18 && t == 5) {
        if (!s.federationCapturedQubba) events.queueEvent(82);
        dissolve(caravan);
    }
}

void MapMode::storyOnDissolve(const Caravan& caravan) {
    if (!GD || !GD->Story) return;
    Qavrelin2MainStory& s = *GD->Story;
    const double purpose = caravan.specialPurpose;
    if (purpose == 4) s.lintuReturned = true;
    if (purpose == 5) {
        // Tested before the flag is set, so event 20 is queued for the first return only.
        if (!s.kiviReturned) GD->storyInterface.queueEvent(20);
        s.kiviReturned = true;
    }
    if (purpose == 10) s.ozbetDefendersReturned = true;
    if (purpose == 11) s.janubiTroopsReturned = true;
}

} // namespace q2
