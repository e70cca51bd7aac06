/*
 * Registers handlers for story events 87 to 90 and 107 to 109 in a map keyed by event number, then
 * lets addMissions add the events in between. A handler receives the engine when its event fires
 * and works through it on towns, caravans, quests and dialogues, with progress kept as flags in
 * the shared story record. Two of the events, 87 and 109, shut town 5 down by the same helper.
 * Event 90 ends the game with a text picked from the leader's intelligence, two reputations and
 * one faction relation.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

namespace {

constexpr int doomedTown = 5, bunker = 15;
// Roles people carry, not town numbers: freedLeader and bunker are both 15 without being related.
constexpr int freedPeople = 14, freedLeader = 15;
// The first three are item numbers; the last is an amount of fuel.
constexpr int bomb = 208, regionMap = 206, drum = 169, fuelForTheBomb = 974;

// A NaN fails every ordered comparison, so an unset reputation would slip past the "< 5" rule in
// verdict; as 0 it is caught there.
double orZero(double v) { return std::isnan(v) ? 0 : v; }

// The verdict of the game's end: the first rule that holds.
int verdict(const Character& leader, double reputation1, double reputation2, double relation18) {
    const double intelligence = leader.intelligence();
    if (intelligence < 4) return 6679;
    if (reputation2 < 5) return 6680;
    // Either a good reputation or a good relation is enough. Intelligence 5 with reputations 2 and
    // 5 and relation 550 gets past this line on the reputation, then stops at the next rule with
    // 6682.
    if (!(reputation1 > 1 || relation18 > 600)) return 6681;
    if (intelligence < 6 || relation18 < 500) return 6682;
    return 6683;
}

// True when some point of the numbered caravan route lies at the given town. A route number
// without a row counts as not touching it.
bool routeTouches(double route, int number) {
    // Written as a negated >= so that NaN is rejected along with negative numbers before the cast
    // to int; 2.5 fails the floor test.
    if (!(route >= 0) || route != std::floor(route)) return false;
    const auto& routes = Presets::tables().caravanRoutes;
    const auto row = routes.find(int(route));
    if (row == routes.end()) return false;
    return std::any_of(row->second.points.begin(), row->second.points.end(),
                       [number](const RoutePoint& p) { return p.town == number; });
}

} // namespace

// Takes the people of one role away and adds their number to the town's population. They are
// removed and returned even when the number names no town, and callers judge success by the size
// of the result.
std::vector<std::shared_ptr<Character>> StoryEngine::deliverPeopleOfRole(int role, int number) const {
    auto people = removePeopleOfRole(role, true, false);
    // Arrivals only ever add; a population an earlier loss left below 0 comes out at 0 at worst.
    if (Town* t = town(number)) t->population = std::max(0.0, t->population + double(people.size()));
    return people;
}

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
double StoryEngine::roundHalfUp(double value) { return std::floor(value + 0.5); }

void StoryEngine::addEvents87to109(std::map<int, EventCase>& cases) {
    // Handlers capture this helper by value, because they are stored in the map and outlive this
    // function's locals. Without a map mode the dialogue is skipped and the rest of the event
    // still runs.
    const auto popUp = [](StoryEngine& e, int number) {
        if (e.game_.mapMode) e.game_.mapMode->openDialogue(number);
    };
    const auto townGone = [](StoryEngine& e) {
        if (Town* t = e.town(doomedTown)) t->active = false;
    };

    // --- the late story lines -------------------------------------------------------------------
    cases[87] = [popUp, townGone](StoryEngine& e, const StoryArgument&) {
        Qavrelin2MainStory& s = e.story();
        s.madeQubbaInactive = s.federationAttackStarted = s.federationCapturedQubba = true;
        e.game_.eliminateAllRandomGroups(38);
        townGone(e);
        popUp(e, 32);
        e.executeMajorEvent(82, true);
    };
    cases[88] = [](StoryEngine& e, const StoryArgument&) {
        Qavrelin2MainStory& s = e.story();
        s.tookYourPeopleToBunker = true;
        s.takingYourMenToBunker = false;
        const double arrived = double(e.deliverPeopleOfRole(freedPeople, bunker).size());
        // Delivered apart from the others because the leader's arrival alone also reveals the
        // bunker and starts a further story point.
        const bool leader = !e.deliverPeopleOfRole(freedLeader, bunker).empty();
        const double all = arrived + (leader ? 1 : 0);
        if (leader) {
            e.showLocation(bunker, 3);
            e.startPoint(1, 2023);
        }
        if (all >= 1) {
            e.addIndustry(bunker, 9, 21);
            e.completeQuest(38);
        } else {
            e.failQuest(38);
        }
        // One industry unit per two arrivals, halves up: four freed people and the leader make 5,
        // and 2.5 becomes 3. A single arrival gets none.
        if (all >= 2) e.addIndustry(bunker, 24, roundHalfUp(all / 2));
        // Runs after both additions so that industries they place in the town are covered too.
        if (Town* t = e.town(bunker))
            for (const auto& industry : t->industries)
                if (industry) industry->forSale = false;
        s.bunkerExtinctionPhase = 1;
    };
    cases[89] = [](StoryEngine& e, const StoryArgument&) {
        Qavrelin2MainStory& s = e.story();
        s.tookYourPeopleToQubba = true;
        s.takingYourMenToQubba = false;
        e.deliverPeopleOfRole(freedPeople, doomedTown); // the role-15 one stays
    };
    cases[90] = [](StoryEngine& e, const StoryArgument&) {
        Caravan* you = e.player();
        // The leader is the first person in the caravan; the empty test has to come before
        // front(), which is undefined on an empty vector.
        const Character* leader = you && !you->People.empty() ? you->People.front().get() : nullptr;
        if (!leader) {
            e.report("story event 90: the player's caravan has no leader to judge; the game ends without a verdict");
            e.gameOver(6678);
            return;
        }
        Qavrelin2MainStory& s = e.story();
        const int text = verdict(*leader, orZero(s.specificReputations[1]), orZero(s.specificReputations[2]),
                                 e.game_.getFactionRelations(0, 18));
        e.gameOver(Texts::fetch(6678, leader->gender) + " " + Texts::fetch(text, leader->gender));
    };

    // --- the bomb in town 5 --------------------------------------------------------------------------
    cases[107] = [](StoryEngine& e, const StoryArgument&) {
        e.giveTransport(13);
        // The drums first: the fuel goes only into what can hold it.
        e.giveGoods(drum, 3);
        e.giveGoods(ItemType::fuel, fuelForTheBomb);
        e.giveGoods(bomb, 1);
        e.giveGoods(regionMap, 1);
        e.acceptQuest(48);
        e.showLocation(doomedTown, 8);
    };
    cases[108] = [](StoryEngine& e, const StoryArgument&) {
        e.story().bombSet = true;
        e.stamp(e.story().bombSetAt);
        e.takeGoods(bomb, 1);
    };
    cases[109] = [popUp, townGone](StoryEngine& e, const StoryArgument&) {
        e.story().bombExploded = true;
        popUp(e, 47);
        e.completeQuest(48);
        e.startPoint(31, 2082);
        e.executeMajorEvent(82, true);
        GameData& game = e.game_;
        game.affectFactionRelations(-300, 17, 18);
        game.affectFactionRelations(300, 17, 0);
        // Done before the loop below, so the town is already inactive when caravans are sent to
        // their nearest town.
        townGone(e);
        for (const auto& caravan : game.Caravans) {
            if (!caravan || !caravan->active || caravan->category != CaravanCategory::route) continue;
            // One stop at the town anywhere on the route is enough, even if the caravan is heading
            // elsewhere at the moment.
            if (!routeTouches(caravan->route, doomedTown)) continue;
            caravan->category = CaravanCategory::storyGoingHome;
            game.directCaravanToNearestTown(*caravan);
        }
    };

    // Fills events 91 to 106 of the same map; no key overlaps with those set above.
    addMissions(cases);
}

} // namespace q2
