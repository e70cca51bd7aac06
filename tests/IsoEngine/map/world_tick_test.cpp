/*
 * Drives the world map one frame at a time and checks which numbered phases ran and what they left
 * behind. A test sets fields on the shared game, map and player objects, calls frame(), which
 * returns the phase numbers it went through, and then reads the same objects again. Hooks such as
 * atPhase, endAt, phaseSpy and onEvent let a test sample state between phases, cut a frame short
 * or react to a queued event, while fired gathers the events that ran. State carries over from
 * frame to frame within a test, so the order of setup and frames matters. The food average price
 * is static, and the tests that restore it do so to keep it from leaking into others.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/map/tick_fixture.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::WorldTick;

// Type ids for TransportUnit. The tests combine them into the cases they need: a cart with nothing
// to pull it, a camel with a cart behind it, a truck that burns fuel, a car driven by wind.
constexpr int camel = 1, cart = 2, truck = 3, bigCart = 12, sailCar = 14;
// Has to agree with the truck's real consumption, because the half-fuel test works out its cargo
// from it and expects a ratio of exactly one half.
constexpr double truckFuelPer100km = 7;

// Takes the first list by value, so the caller's list stays as it was. It spells phase lists with
// a gap: joined(range(1, 18), {24, 25}) leaves out 19 to 23.
std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Puts the unit in the caravan without a driver or a puller. A cart therefore stays loose until
// the test links it, and a vehicle that needs a driver needs distributeDrivers() afterwards.
std::shared_ptr<TransportUnit> addUnit(Caravan& caravan, int type) {
    auto unit = std::make_shared<TransportUnit>(type);
    caravan.addTransport(unit);
    return unit;
}

// The boxes show their text in capitals, so an expected text must go through the same conversion
// before it is compared.
std::string upperText(int id) { return rt::toUpper(Texts::fetch(id)); }

// --- the phase table -------------------------------------------------------------------------------

TEST_F(WorldTick, EachFrameRunsThePhasesItsStateCallsFor) {
    // A first frame that is paused, or one with dialogues to reopen, skips phases 19 to 23 but
    // still reaches 24 and 25.
    const std::vector<int> firstFrame = joined(range(1, 18), {24, 25});
    struct Case {
        const char* what;
        double speed;
        bool first, kept, stopped, dialogue;
        std::vector<int> phases;
        double minutes; // of game time the frame took
    };
    // A frame takes 4 game minutes per unit of speed, so speed 3 gives 12 and a pause gives 0. The
    // stopped and dialogue rows set the first-frame flag on purpose, to show that it survives a
    // frame that ends at phase 3.
    const Case cases[] = {
        {"running", 1, false, false, false, false, range(1, 25), 4},
        {"running, first frame", 3, true, false, false, false, range(1, 25), 12},
        {"paused", 0, false, false, false, false, {1, 2, 3, 4, 6, 7, 25}, 0},
        {"paused, first frame", 0, true, false, false, false, firstFrame, 0},
        {"dialogues kept to reopen", 1, false, true, false, false, firstFrame, 4},
        {"stopped", 1, true, false, true, false, {1, 2, 3}, 0},
        {"under a dialogue", 1, true, false, false, true, {1, 2, 3}, 0},
    };
    // The rows share one map, so whatever a row switches on is undone at the end of its pass; a
    // leftover stop or dialogue would cut the next row's frame short.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->gameSpeed = c.speed;
        map->justInitiated = c.first;
        // Holding a value, even a default one, is enough to select the shorter phase list.
        if (c.kept) game->keepDialogues.emplace();
        map->stopped = c.stopped;
        if (c.dialogue) map->openBox(MapMode::messageDialogue, "X");
        const double before = game->Time;
        EXPECT_EQ(frame(), c.phases);
        // Game time counts in seconds, hence the factor 60: the row with 12 minutes must add 720.
        EXPECT_EQ(game->Time - before, c.minutes * 60);
        // The flag stays up only if it was up before and phase 25 was not reached. The paused
        // first frame ends in 25 and clears it; the stopped one ends in 3 and keeps it.
        EXPECT_EQ(map->justInitiated, c.first && c.phases.back() != 25) << "cleared by a frame that runs to its end";
        game->keepDialogues.reset();
        map->stopped = false;
        map->closeAllDialogues();
    }
}

// What each phase of the spine changes shows up between it and the next one.
TEST_F(WorldTick, EachPhaseActsInItsPlace) {
    Town& town = addTown(1, 3000, 3000);
    town.cycleCounter = 0;
    addUnit(*player, cart); // loose: reported on the first frame
    // Every watched value must start out different from what its phase makes of it, or the phase
    // would leave no trace. The pause label is therefore shown although the game is running.
    map->pausedText->visible = true;
    map->resetRecentlyInteracted = true;
    game->itemsToUpdate = {ItemType::water};
    game->updatingEconomy = true;
    game->storyInterface.queueEvent(5);
    const double priceWas = GameData::foodAveragePrice;

    struct Seen {
        const char* what;
        // Everything is read as a double, flags and sizes included, so that one comparison serves
        // all rows.
        std::function<double()> value;
        int phase; // the phase that changes it
    };
    const Seen seen[] = {
        {"pause label", [&] { return double(map->pausedText->visible); }, 4},
        {"cart problem", [&] { return double(map->cartProblem); }, 5},
        {"lamp 11", [&] { return double(map->bulbs[11]->visible); }, 6},
        {"recent towns reset", [&] { return double(map->resetRecentlyInteracted); }, 7},
        {"game time", [&] { return game->Time; }, 8},
        {"re-pricing queue", [&] { return double(game->itemsToUpdate.size()); }, 9},
        {"queued events", [&] { return double(fired.size()); }, 17},
        {"caravan cycle", [&] { return player->cycleCounter; }, 20},
        {"town cycle", [&] { return town.cycleCounter; }, 21},
        {"clock", [&] { return double(map->date.Minute); }, 24},
        {"first frame", [&] { return double(map->justInitiated); }, 25},
    };
    // Slot n is filled on entry to phase n. Phase 25 has no successor to sample it, so slot 0,
    // filled after the frame, takes that place.
    std::vector<std::vector<double>> before(26); // before phase n; [0] after the frame
    atPhase = [&](int phase) {
        for (const Seen& s : seen) before[std::size_t(phase)].push_back(s.value());
    };
    ASSERT_EQ(frame(), range(1, 25));
    for (const Seen& s : seen) before[0].push_back(s.value());

    for (std::size_t k = 0; k < std::size(seen); ++k) {
        // Collects the phases across which value k differs. The clock, for instance, must be equal
        // in all neighbouring samples except 24 and 25, which gives {24}; a value touched by two
        // phases, or by none, fails as well.
        std::vector<int> changedBy;
        for (int n = 1; n <= 25; ++n)
            if (before[std::size_t(n)][k] != before[n == 25 ? 0 : std::size_t(n) + 1][k]) changedBy.push_back(n);
        EXPECT_EQ(changedBy, std::vector<int>{seen[k].phase}) << seen[k].what;
    }
    EXPECT_EQ(newestText(), upperText(1256)) << "a box opened on the first frame does not end it";
    GameData::foodAveragePrice = priceWas;
}

// A phase that ends the frame (here the player's caravan entering a town) leaves the later
// phases and the queued events for the next frame that gets there.
TEST_F(WorldTick, AnEndedFrameLeavesTheQueuedEventsForTheNextFrame) {
    addTown(1, player->x, player->y);
    game->storyInterface.queueEvent(55);
    // This spy takes the place of the fixture's recording, so it has to note the phase itself.
    // Returning false ends the frame, and phase 7 is still in the list because it is noted first.
    map->phaseSpy = [this](int phase) {
        phases.push_back(phase);
        // The mode check keeps the town from being entered again once the player is inside.
        if (phase != 7 || game->mode != GameData::travelMode) return true;
        map->enterTown(1);
        return false;
    };
    EXPECT_EQ(frame(), range(1, 7));
    EXPECT_EQ(game->mode, GameData::townMode);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(game->storyInterface.eventsToExecute.size(), 1u);
    EXPECT_TRUE(map->justInitiated) << "the first frame is still to come";

    EXPECT_EQ(frame(), range(1, 3)) << "the town screen stops the map";
    EXPECT_TRUE(fired.empty());
    // Back on the map, the event queued before the town was entered has to fire, and this frame
    // finally counts as the first.
    game->setMode(GameData::travelMode);
    map->phaseSpy = nullptr;
    frame();
    EXPECT_EQ(fired, std::vector<int>{55});
    EXPECT_FALSE(map->justInitiated);
}

// Ending the frame in phase 7 must leave both the list and the request untouched. If the request
// were dropped there, the towns would stay marked and the reset would be lost.
TEST_F(WorldTick, TheRecentTownsResetWaitsForAFrameThatGetsPastTheSubSteps) {
    player->recentlyInteractedTowns = {3, 4};
    map->resetRecentlyInteracted = true;
    endAt = 7;
    frame();
    EXPECT_EQ(player->recentlyInteractedTowns, (std::vector<int>{3, 4}));
    EXPECT_TRUE(map->resetRecentlyInteracted);
    endAt = 0;
    frame();
    EXPECT_TRUE(player->recentlyInteractedTowns.empty()) << "the town is entered on the next arrival";
    EXPECT_FALSE(map->resetRecentlyInteracted) << "cleared once it has acted";
}

// The queue is first in, first out: 77 runs and queues itself behind 78, then 78 runs, then 77
// over and over. Each further run of 77 takes one event and adds one, so exactly one remains when
// the limit is hit. The next frame runs a full batch again, hence twice the limit in total.
TEST_F(WorldTick, AtMostTwoHundredQueuedEventsRunInAFrame) {
    onEvent = [this](int event) {
        if (event == 77) game->storyInterface.queueEvent(77); // queues itself for ever
    };
    game->storyInterface.queueEvent(77);
    game->storyInterface.queueEvent(78);
    frame();
    ASSERT_EQ(fired.size(), MapMode::maxEventsPerFrame);
    EXPECT_EQ(fired[1], 78);
    EXPECT_EQ(game->storyInterface.eventsToExecute.size(), 1u) << "the rest is kept";
    EXPECT_EQ(frame(), range(1, 25));
    EXPECT_EQ(fired.size(), 2 * MapMode::maxEventsPerFrame);
}

// The corrected speed is written back to gameSpeed, not just used for the frame. NaN counts as 0,
// since it would otherwise spread through the time into positions and cycle counters; infinity
// counts as 3, which gives 3 * 4 * 60 = 720 seconds.
TEST_F(WorldTick, ASpeedOutsideZeroToThreeCountsAsTheNearestOne) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double set, speed;
    } cases[] = {{7, 3}, {3, 3}, {2, 2}, {-1, 0}, {NaN, 0}, {std::numeric_limits<double>::infinity(), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        game->gameSpeed = c.set;
        map->justInitiated = false;
        const double before = game->Time;
        frame();
        EXPECT_EQ(game->gameSpeed, c.speed);
        EXPECT_EQ(game->Time - before, c.speed * 4 * 60);
        EXPECT_TRUE(std::isfinite(player->x) && std::isfinite(player->cycleCounter));
    }
}

// --- the deferred autosave -------------------------------------------------------------------------

TEST_F(WorldTick, SlotZeroIsWrittenTwoFramesAfterTheRequestAlsoWhileStopped) {
    // A stopped map runs phases 1 to 3 only, so the second pass proves that the save does not
    // depend on anything later.
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "shown");
        // Without this the second pass would find the save of the first and fail its check after
        // one frame.
        saveslots::remove(diskHost.store, 0);
        map->stopped = stopped;
        game->waitBox->visible = true;
        // The first frame after the request leaves the storage alone, the second writes and hides
        // the wait box, and the third shows that the request was used up.
        map->saveNow = true;
        frame();
        EXPECT_TRUE(diskHost.autosaveOnDisk().empty());
        EXPECT_TRUE(game->waitBox->visible) << "the wait box stays up a whole frame";
        frame();
        const auto rows = saveslots::rows(diskHost.store, false);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].slot, 0);
        EXPECT_EQ(rows[0].name, "[" + Texts::fetch(1445) + "]");
        EXPECT_FALSE(diskHost.autosaveOnDisk().empty());
        EXPECT_FALSE(game->waitBox->visible);
        frame();
        EXPECT_EQ(saveslots::rows(diskHost.store, false).size(), 1u) << "written once";
    }
}

// The shell's store listener shows the box for a failed write itself; the map adds none then.
TEST_F(WorldTick, AFailedAutosaveKeepsTheOldSlotAndShowsTheStorageBoxOnce) {
    const std::vector<std::uint8_t> old{1, 2, 3};
    ASSERT_TRUE(saveslots::writeAutoSave(diskHost.store, old, 5).ok);
    // The disk fills up only after the old save is in place; the other way round there would be
    // nothing to preserve.
    diskHost.disk->full = true;
    for (bool listened : {false, true}) {
        SCOPED_TRACE(listened ? "with the store's listener" : "without");
        diskHost.store.onStatus = listened ? GameData::netStatusError : std::function<void(const rt::StoreStatus&)>{};
        game->waitBox->visible = true;
        map->saveNow = true;
        frame();
        frame();
        EXPECT_EQ(diskHost.autosaveOnDisk(), old);
        EXPECT_EQ(saveslots::rows(diskHost.store, false).size(), 1u);
        EXPECT_EQ(diskHost.top->numChildren(), 1);
        // A weak reference that has not expired shows that the box is still alive.
        EXPECT_FALSE(GameData::localStorageError.expired());
        EXPECT_FALSE(game->waitBox->visible);
        // Clears the box so that the next pass counts from zero again.
        diskHost.top->removeChildren();
    }
    diskHost.store.onStatus = nullptr;
}

// --- phase 5: carts, drivers, fuel -----------------------------------------------------------------

TEST_F(WorldTick, ALooseCartStopsThePlayerWithOneBoxEachTimeItSetsOff) {
    addUnit(*player, cart);
    // With the first-frame report out of the way, the box can only come from the player setting
    // off.
    map->justInitiated = false;
    player->moving = true;
    frame();
    EXPECT_EQ(newestDialogue(), MapMode::messageDialogue);
    EXPECT_EQ(newestText(), upperText(1256));
    EXPECT_FALSE(player->moving);
    EXPECT_TRUE(map->cartProblem && map->bulbs[11]->visible);
    map->closeDialogue();
    frame();
    frame();
    EXPECT_TRUE(map->dialoguesOpen.empty()) << "standing, it is not asked again";
    player->moving = true;
    frame();
    EXPECT_EQ(map->dialoguesOpen.size(), 1u);

    // Another caravan sheds one cart a frame instead, silently.
    map->closeDialogue();
    // The player's own loose cart has to go, or it could raise a box and spoil the check that the
    // other caravan does this silently.
    player->Transport.clear();
    auto other = std::make_shared<Caravan>(0, nullptr, game.get());
    // A story caravan far off, which no despawning takes away.
    other->category = CaravanCategory::storyMission;
    other->addPerson(std::make_shared<Character>(CharacterSettings{}));
    other->x = other->y = 5000;
    game->Caravans.push_back(other);
    addUnit(*other, cart);
    addUnit(*other, cart);
    // Two loose carts take two frames, leaving 1 and then 0. Movement is switched on before each
    // frame so that the result does not hinge on whether the loss of a cart halts the caravan.
    for (std::size_t left : {1u, 0u}) {
        other->moving = true;
        frame();
        EXPECT_EQ(other->Transport.size(), left);
    }
    EXPECT_TRUE(map->dialoguesOpen.empty());
}

TEST_F(WorldTick, HalfTheFuelNeededHalvesTheStep) {
    game->gameSpeed = 3;
    addUnit(*player, truck);
    ASSERT_TRUE(player->distributeDrivers());
    fixSpeed(*player, 20);
    // Speed 3 gives 12 minutes, or 0.2 h, and at 20 km/h that is 4 km. The truck needs 7 * 4 / 100
    // = 0.28 of fuel and gets 0.14, so the caravan goes on with half a step instead of stopping.
    const double km = 3 * 4 / 60.0 * 20;
    player->addCargo(ItemType::fuel, truckFuelPer100km * km / 100 / 2);
    player->moving = true;
    frame();
    EXPECT_TRUE(player->moving);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_NEAR(player->distanceMultiplier, 0.5, 1e-9);
}

// A car that rides on a cart neither needs fuel nor wears; one on its own wheels stops the
// caravan without fuel.
TEST_F(WorldTick, ACarriedCarNeitherCountsNorWears) {
    for (bool carried : {true, false}) {
        SCOPED_TRACE(carried ? "carried" : "on its own wheels");
        player->Transport.clear();
        map->closeAllDialogues();
        auto puller = addUnit(*player, camel);
        auto carrier = addUnit(*player, bigCart);
        // Links are set by hand on both sides, puller to cart and cart to puller, and likewise for
        // the carried car and its carrier. One side alone would leave the caravan inconsistent.
        carrier->attachedTo = puller.get();
        puller->cart = carrier.get();
        auto car = addUnit(*player, truck);
        if (carried) {
            car->passengerIn = carrier.get();
            carrier->Passengers.emplace_back(car.get());
        }
        fixSpeed(*player, 5);
        const double health = car->health();
        player->moving = true;
        frame();
        EXPECT_EQ(player->moving, carried);
        EXPECT_EQ(newestText(), carried ? "" : upperText(1258));
        if (carried) {
            EXPECT_EQ(car->health(), health);
        }
    }
}

TEST_F(WorldTick, CartsAndCarsWearWithTheDistanceOfTheFrame) {
    game->gameSpeed = 3;
    map->justInitiated = false;
    auto other = std::make_shared<Caravan>(0, nullptr, game.get());
    other->category = CaravanCategory::randomGroup;
    other->addPerson(std::make_shared<Character>(CharacterSettings{}));
    game->Caravans.push_back(other);
    auto puller = addUnit(*other, camel);
    auto pulled = addUnit(*other, cart);
    pulled->attachedTo = puller.get();
    puller->cart = pulled.get();
    fixSpeed(*other, 6);
    other->moving = true;
    // A cycle falling due in this frame could change the health too and hide the small wear being
    // measured.
    other->cycleCounter = puller->cycleCounter = pulled->cycleCounter = 0; // no upkeep cycle this frame
    const double health = pulled->health();
    // Queued right before the frame so that the wear takes this draw as its random factor.
    rt::Random::injectDraws({0.5});
    frame();
    // 0.2 h at 6 km/h is 1.2 km; 1.2 / 500 * 0.5 gives a loss of 0.0012.
    EXPECT_NEAR(health - pulled->health(), 3 * 4 / 60.0 * 6 / 500 * 0.5, 1e-12);
}

// --- phases 8 and 9 --------------------------------------------------------------------------------

TEST_F(WorldTick, TheWindRoseShowsOnlyWithWindPoweredTransport) {
    rt::Random::reseed(5); // a sub-step may turn the wind by chance: not in these frames
    game->windStrength = 30;
    // The direction is in radians and the arrow's rotation in degrees, so a quarter turn must read
    // 90.
    game->windDirection = M_PI / 2;
    frame();
    EXPECT_FALSE(map->windSymbol->visible);
    addUnit(*player, sailCar);
    ASSERT_TRUE(player->distributeDrivers());
    frame();
    EXPECT_TRUE(map->windSymbol->visible);
    EXPECT_NEAR(map->windArrow->rotation, 90, 1e-9);
    EXPECT_EQ(map->windArrowMask->y, 0);
    EXPECT_EQ(map->windSpeedText->text(), upperText(6) + ": 30 " + Texts::fetch(10));
    game->windStrength = 100; // the arrow fills up to its top and no farther
    frame();
    EXPECT_EQ(map->windArrowMask->y, -17);
    ASSERT_TRUE(runner.save(outPath("travel_wind_rose.png")));
}

TEST_F(WorldTick, ARefreshOfThreeItemsEndsInTheFourthFrame) {
    const double priceWas = GameData::foodAveragePrice;
    // A marker no refresh would give: as soon as the price differs from -7, the average has been
    // worked out anew.
    GameData::foodAveragePrice = -7;
    game->itemsToUpdate = {ItemType::water, ItemType::forage, ItemType::fuel};
    game->updatingEconomy = true;
    std::vector<std::size_t> queued;
    std::vector<bool> updating, refreshed;
    for (int n = 0; n < 5; ++n) {
        frame();
        queued.push_back(game->itemsToUpdate.size());
        updating.push_back(game->updatingEconomy);
        refreshed.push_back(GameData::foodAveragePrice != -7);
    }
    // Frames 1 to 3 each take one item. The third empties the queue but leaves the update flag up;
    // the fourth finds nothing queued, refreshes the average and drops the flag, and the fifth
    // changes nothing.
    EXPECT_EQ(queued, (std::vector<std::size_t>{2, 1, 0, 0, 0}));
    EXPECT_EQ(updating, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(refreshed, (std::vector<bool>{false, false, false, true, true})) << "updateEconomy(true) in frame 4";
    GameData::foodAveragePrice = priceWas;
}

} // namespace
} // namespace q2
