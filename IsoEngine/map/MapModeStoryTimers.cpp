/*
 * Drives the parts of the main story that depend on time and distance. MapMode has four entry
 * points here: storyTimers queues events, dailyStoryTimers runs the daily rows, storyCycleChecks
 * tests one caravan per call, and storyAttackPhases moves the attack on town 53 along. They share
 * the flags and timestamps of the story record, which decide whether a step is due and whether it
 * has already happened. Times are in seconds of game time. A step whose town or preset is needed
 * but absent is mostly counted in storyRowsSkipped and left out.
 */
#include <cmath>
#include <memory>

#include "Data/Presets.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/StoryTriggers.h"
#include "platform/core/Random.h"

namespace q2 {

using namespace storytriggers;

namespace {

constexpr double hour = 3600, day = 86400;

bool mainStory(const GameData* game) { return game && game->storyMode && game->Story; }

// Strictly more than `seconds` must have passed. A `since` that lies in the future or is NaN gives
// false.
bool older(double now, double since, double seconds) { return now - since > seconds; }

// Accepts a null town or an index out of range and does nothing, so callers can pass a townAt
// result straight in.
void hideLocation(Town* town, std::size_t location) {
    if (town && location < town->locations.size()) town->locations[location].visible = false;
}

bool locationVisible(const Town* town, std::size_t location) {
    return town && location < town->locations.size() && town->locations[location].visible;
}

// The men of the heard-of plan set out for town 18 once they have gathered long enough.
void regionalBandSetsOut(MapMode& map, GameData& game, Qavrelin2MainStory& s, Town& from) {
    // On a miss the home town stays active, so the daily row tries again the next day.
    if (!Presets::caravanType(25) || !townAt(game, 18)) {
        ++map.storyRowsSkipped;
        return;
    }
    auto band = std::make_shared<Caravan>(25, map.mapSymbols, &game);
    band->x = from.x();
    band->y = from.y();
    game.equipRandomCaravan(*band, int(std::floor(s.reginsMenCount + 0.5)));
    band->category = 4;
    band->specialPurpose = 15;
    // Counted after the caravan is equipped, so the rations match the people really in it: 8
    // people get 24 of each type.
    const double people = double(band->People.size());
    // Rations and food by the head, water and fuel for the band as a whole.
    for (const auto& [type, each] : {std::pair{168, 3.0}, {75, 3.0}}) band->addCargo(type, each * people);
    band->addCargo(1, 20);
    band->addCargo(64, 58);
    game.Caravans.push_back(band);
    game.directCaravanToTown(*band, 18);
    // The daily row requires this town to be active, so this keeps a second band from setting out
    // and stops the count from growing.
    from.active = false;
}

// The phase is a reference into the story record, so each assignment lasts. This function moves 1
// to 2, 3 to 4, 5 to 6 and 6 to 7; it does not make the steps from 2 to 3 or from 4 to 5. Phases 4
// and 6 are timed from the same counter.
void bunkerPhases(MapMode& map, GameData& game, Qavrelin2MainStory& s) {
    Town* bunker = townAt(game, 15);
    double& phase = s.bunkerExtinctionPhase;
    if (phase == 1) phase = 2;
    if (phase == 3 && older(game.Time, s.bunkerExtinctionCounter, 14 * day)) phase = 4;
    if (phase == 5 && older(game.Time, s.bunkerExtinctionCounter, 7 * day)) {
        // Checked before the phase moves, so without the town it stays at 5 and is tried again.
        if (!bunker) {
            ++map.storyRowsSkipped;
            return;
        }
        phase = 6;
        bunker->population -= 1;
    }
    // Phase 6 costs a life on about half the days. The day it begins also reaches this draw, so
    // that day can take two.
    if (phase != 6 || rt::Random::real() >= 0.5) return;
    if (!bunker) {
        ++map.storyRowsSkipped;
        return;
    }
    bunker->population -= 1;
    // The second draw is made only when fewer than 10 are left; at zero or below the location is
    // hidden regardless.
    if ((bunker->population < 10 && rt::Random::real() < 0.5) || bunker->population <= 0) hideLocation(bunker, 3);
    for (auto it = bunker->industries.begin(); it != bunker->industries.end(); ++it) {
        if (!*it || (*it)->type != 24) continue;
        (*it)->employees -= 1;
        // Erasing invalidates the iterator, which is harmless only because the loop breaks right
        // after. At most one industry of type 24 loses a worker per pass.
        if ((*it)->employees <= 0) bunker->industries.erase(it);
        break;
    }
    if (bunker->population <= 0) {
        bunker->industries.clear();
        phase = 7;
    }
}

// The companion of quest 3 leaves the player as a group of its own, bound for town 17.
void companionLeaves(MapMode& map, GameData& game, Caravan& player) {
    // Holds a share of its own in the character, taken from the first person with purpose 1. If
    // there is none, nothing happens.
    std::shared_ptr<Character> companion;
    for (const auto& p : player.People)
        if (p && p->specialPurpose == 1) {
            companion = p;
            break;
        }
    if (!companion) return;
    if (!townAt(game, 17)) {
        ++map.storyRowsSkipped;
        return;
    }
    game.leaveAsOnePersonGroup(companion, 1, 1978, player.x, player.y, 17, 20);
}

} // namespace

void MapMode::storyTimers() {
    if (!mainStory(GD)) return;
    const Qavrelin2MainStory& s = *GD->Story;
    StoryInterface& events = GD->storyInterface;
    // Nothing here clears these conditions; the queueing stops only when the story record changes.
    if (s.releasingOzbetDefenders && GD->Time >= s.nextBunchTime) events.queueEvent(47);
    if (s.bombSet && !s.bombExploded && older(GD->Time, s.bombSetAt, 12 * hour)) events.queueEvent(109);
}

// Each row is tested every day; a row whose effect leaves its condition standing fires
// again the next day.
void MapMode::dailyStoryTimers() {
    if (!mainStory(GD)) return;
    GameData& game = *GD;
    // Keeps the record alive for the whole pass, since an event may put another in its place while
    // `s` is still in use.
    const std::shared_ptr<Qavrelin2MainStory> held = game.Story;
    Qavrelin2MainStory& s = *held;
    StoryInterface& events = game.storyInterface;
    const double now = game.Time;
    const auto due = [now](double at) { return now >= at; };

    if (s.calvinIsDecrypting && due(s.calvinsDecryptionReady)) {
        // The flag is cleared before the event runs, here and in the next three rows, so the row
        // fires once unless something sets the flag again.
        s.calvinIsDecrypting = false;
        events.executeMajorEvent(21);
    }
    if (s.nariziansArePreparingToLeave && due(s.nariziansLeaveTime)) {
        s.nariziansArePreparingToLeave = false;
        events.executeMajorEvent(s.nariziansDestination == 1 || s.nariziansDestination == 2 ? 32 : 27);
    }
    if (s.buildingNarizianSettlement && due(s.settlementCompleteTime)) {
        s.buildingNarizianSettlement = false;
        events.executeMajorEvent(29);
    }
    if (s.countdownToAbolishSlavery && due(s.abolishSlaveryTime)) {
        s.countdownToAbolishSlavery = false;
        events.executeMajorEvent(30);
    }
    Town* camp = townAt(game, 46);
    if (camp && camp->locations.size() > 1) {
        TownLocation& shop = camp->locations[1];
        camp->removeFromStock(174, 5, shop.stock);
        // Tested before adding, so the sum can end a little above the limit: 199500 becomes
        // 200500.
        if (shop.money < 200000) shop.money += 1000;
    } else {
        ++storyRowsSkipped;
    }
    if (!s.sapoboiKilled && older(now, s.solanumHeardAboutSapoboiAt, 2 * day)) events.executeMajorEvent(54);
    Town* town12 = townAt(game, 12);
    if (locationVisible(town12, 8) && older(now, s.sheppardDiedAt, 5 * day)) hideLocation(town12, 8);
    Town* town37 = townAt(game, 37);
    if (locationVisible(town37, 10) && older(now, s.sigurdSaidHeWouldLeave, 7 * day)) hideLocation(town37, 10);
    Town* town68 = townAt(game, 68);
    if (s.heardAboutReginsPlan && !s.reginsMenDefeated && town68 && town68->active) {
        // Five days add one man, so a 30-day wait adds about six.
        s.reginsMenCount += 0.2;
        if (older(now, s.heardAboutReginsPlanAt, 30 * day)) regionalBandSetsOut(*this, game, s, *town68);
    }
    if (s.apisIsInvegatingWalls && older(now, s.apisStartedWarehouseInvestigation, 3 * day)) {
        s.apisIsInvegatingWalls = false;
        s.dialogueDefaults[8] = 1946;
        if (Town* town18 = townAt(game, 18)) town18->addToStock(205, 27000);
        else ++storyRowsSkipped;
        hideLocation(townAt(game, 59), 5);
        events.failQuest(36);
    }
    if (s.askedFafnirAboutTheFederation && !s.piratesWillBecomeHostile && !s.piratesWillAttack &&
        now - s.fafnirStartedTalkingWithPiratesAt < 14 * day) {
        const auto reputation = s.specificReputations.find(2);
        // A missing entry counts as not liked, and a reputation of exactly 5 is not enough. One of
        // the two flags is then set either way, and since both are tested above, the row runs
        // once.
        const bool liked = reputation != s.specificReputations.end() && reputation->second > 5;
        if (liked && game.getFactionRelations(0, 20) >= -40) s.piratesWillAttack = true;
        else s.piratesWillBecomeHostile = true;
        game.affectFactionRelations(30, 0, 20);
    }
    // An attack that has started holds event 87 back until both sides are destroyed.
    if (s.hovaldAgreesToAttackTheFederation && (!s.federationAttackStarted || s.bothSidesDestroyed) &&
        !s.madeQubbaInactive && older(now, s.qubbaDestructionCountdownStartedAt, 32536000))
        events.executeMajorEvent(87);
    bunkerPhases(*this, game, s);
}

void MapMode::storyCycleChecks(Caravan& caravan) {
    if (!mainStory(GD)) return;
    GameData& game = *GD;
    const std::shared_ptr<Qavrelin2MainStory> held = game.Story;
    Qavrelin2MainStory& s = *held;
    StoryInterface& events = game.storyInterface;
    const double now = game.Time;
    Caravan* you = player();
    const double purpose = caravan.specialPurpose;
    // False when the town does not exist, so the distance rules below simply do not apply then.
    const auto within = [&](int t, double range) {
        const Town* town = townAt(game, t);
        return town && distanceTo(caravan, *town) < range;
    };
    const auto sendTo = [&](int t) {
        if (townAt(game, t)) game.directCaravanToTown(caravan, t);
        else ++storyRowsSkipped;
    };

    if (&caravan == you) {
        const bool along = s.accompanyedByThum && hasPersonOfPurpose(caravan, 1);
        // The message comes after 7 days and the departure after 9. If the first check falls later
        // than day 9, both happen in the same call.
        if (along && older(now, s.thumJoinTime, 7 * day) && !s.thumDisplayedMessage) {
            dialogue(*this, 11);
            s.thumDisplayedMessage = true;
        }
        if (s.accompanyedByThum && older(now, s.thumJoinTime, 9 * day)) {
            companionLeaves(*this, game, caravan);
            dialogue(*this, 12);
            s.accompanyedByThum = false;
        }
    }
    if ((purpose == 2 || purpose == 5) && !s.drekarStartedDefense && within(20, 500)) events.executeMajorEvent(7);
    if (purpose == 2 && !s.drekarStartedDefense && within(20, 1200) && s.loisAttacksWithLintu && !s.lintuStartedAttack)
        events.executeMajorEvent(12);
    if (purpose == 2 && s.loisMovesCarefuly && !s.drekarDefeated && you) {
        // The group advances only while it is at least as far from town 20 as the player: at 300
        // against the player's 500 it halts, at 500 against 300 it moves. This is decided anew on
        // each call.
        if (const Town* town20 = townAt(game, 20))
            caravan.moving = distanceTo(caravan, *town20) >= distanceTo(*you, *town20);
    }
    if (purpose == 3 && s.drekarAttackingLintu && !s.lintuStartedDefense && within(17, 500))
        events.executeMajorEvent(14);
    // Nothing records that the order was given, so after five hours it is repeated on each call.
    if (purpose == 4 && older(now, s.lintuAttackTime, 5 * hour)) sendTo(20);
    if (purpose == 5 && older(now, s.kiviAttackTime, 5 * hour)) sendTo(20);
    if (purpose == 3 && older(now, s.drekarAttackTime, 5 * hour)) sendTo(17);
    // Stands after the orders above on purpose: when both apply to a group, the order to go to 17
    // or 19 is the last one given.
    if (s.drekarDefeated) {
        if (purpose == 2) sendTo(18);
        if (purpose == 4) sendTo(17);
        if (purpose == 5) sendTo(19);
    }
    if ((&caravan == you || purpose == 8) && s.startedSuppressRebelionOperation && !s.gotCloseToMikaze &&
        within(40, 500)) {
        events.executeMajorEvent(44);
        // Makes the event a one-time matter, whichever caravan came near first.
        s.gotCloseToMikaze = true;
    }
}

// The purpose-17 line gathers, then marches on town 53 keeping its spacing across.
void MapMode::storyAttackPhases() {
    if (!GD || !GD->Story) return;
    GameData& game = *GD;
    const std::shared_ptr<Qavrelin2MainStory> held = game.Story;
    Qavrelin2MainStory& s = *held;
    // Written as a negation so that a NaN phase is turned away as well as zero.
    if (!(s.qubbaAttackPhase > 0)) return;
    Town* target = townAt(game, 53);
    Town* start = townAt(game, 5);
    if (!target || !start) {
        ++storyRowsSkipped;
        return;
    }
    if (s.qubbaAttackPhase == 1) {
        // One group still on its way holds up the whole line. If no such group is left, the phase
        // moves on at once.
        for (const auto& c : game.Caravans)
            if (c && c->active && c->specialPurpose == 17 && c->type == 29 && c->moving) return;
        for (const auto& c : game.Caravans) {
            if (!c || !c->active || c->specialPurpose != 17 || c->type != 29) continue;
            // Keeps each group's sideways offset from the start town: with the start at x 1000,
            // the group at 950 and the target at 3000, it heads for 2950. They all share the same
            // y.
            c->guardPosition = PointRecord{target->x() - (start->x() - c->x), target->y() + 100};
            c->moving = true;
        }
        // Set before event 79, so the event already finds phase 2.
        s.qubbaAttackPhase = 2;
        if (s.piratesWillAttack && !s.piratesReleased) game.storyInterface.executeMajorEvent(79);
        return;
    }
    if (s.qubbaAttackPhase == 2 && !s.federationStartedDefehse) {
        for (const auto& c : game.Caravans) {
            // Any type of group with purpose 17 counts here, not just type 29. The loop ends with
            // the event, so a list the event may have changed is not walked further.
            if (c && c->active && c->specialPurpose == 17 && distanceTo(*c, *target) < 200) {
                game.storyInterface.executeMajorEvent(78);
                return;
            }
        }
    }
}

} // namespace q2
