/*
 * Drives the story engine's building blocks directly: squad orders, supplies, scripted people,
 * town names, payments, battles and the dispatch of numbered events. Squad tests fill in a
 * SquadOrder, hand it to spawnSquads and compare the returned caravans and the sending town with
 * values worked out in the test. Dispatch tests replace an event's case with a small recorder
 * through setCase, then fire it through the interface or the map's frame. The engine, game, player
 * and log come from the fixture, and loops whose cases would otherwise add up call reset() first.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/NavigationScreen.h"
#include "IsoEngine/story/story_fixture.h"
#include "IsoEngine/town/TownMode.h"
#include "platform/text/TextUtil.h"

namespace q2::testing {
namespace {

constexpr double pi = std::numbers::pi;

// Named after the engine it tests; the engine's own name is spelt in full here.
class StoryEngine : public StoryGame {
protected:
    // The order of the towns matters: the angle is the one seen from the first town looking at the
    // second, which is what a squad's direction is compared with.
    double bearing(int from, int to) {
        return MathFunctions::CalcRevYAngle(townNumber(from).x(), townNumber(from).y(), townNumber(to).x(),
                                            townNumber(to).y());
    }
};

// Comparing the bytes of two whole saves catches a change to anything that is saved, without
// naming fields. It relies on an unchanged game saving to the same bytes twice. The check for an
// empty save keeps two failed saves from counting as equal.
TEST_F(StoryEngine, EventsWithoutACaseLeaveTheSaveAsItWas) {
    const std::vector<std::uint8_t> before = game->generateSave();
    ASSERT_FALSE(before.empty());
    for (int event : {0, 110, -1}) interface().executeMajorEvent(event, 3);
    EXPECT_EQ(game->generateSave(), before);
}

// With 105 people at home, three squads of five take 15 and leave both counts at 90. Two squads of
// four with onlyPopulation take 8 from the population, giving 97, while the unemployed stay at
// 105. A count of 0 or -1 makes no squad and takes nobody.
TEST_F(StoryEngine, TheSquadRecipeTakesItsPeopleFromTheTownAndAppendsStaticSquads) {
    struct Case {
        int count;
        std::optional<int> people;
        bool onlyPopulation;
    };
    for (const Case c :
         {Case{3, 5, false}, Case{2, 4, true}, Case{2, std::nullopt, false}, Case{0, 5, false}, Case{-1, 5, false}}) {
        SCOPED_TRACE(c.count);
        reset();
        Town& home = peopled(20, 105);
        const std::size_t before = game->Caravans.size();
        SquadOrder order;
        // These fields stay the same in all five cases, so a difference in the result comes from
        // the count, the head count or onlyPopulation.
        order.caravanType = 1;
        order.fromTown = 20;
        order.count = c.count;
        order.people = c.people;
        order.onlyPopulation = c.onlyPopulation;
        order.role = 3;
        order.fearless = true;
        const auto squads = engine->spawnSquads(order);
        ASSERT_EQ(int(squads.size()), std::max(c.count, 0));
        ASSERT_EQ(game->Caravans.size(), before + squads.size());
        // Summed from the real crews, because without a requested head count the engine picks the
        // size and the test can't know it beforehand.
        double taken = 0;
        for (std::size_t i = 0; i < squads.size(); ++i) {
            const Caravan& squad = *squads[i];
            // The returned list is the tail of game->Caravans in the same order: callers may treat
            // index i of one as before + i of the other.
            EXPECT_EQ(game->Caravans[before + i], squads[i]);
            if (c.people) {
                EXPECT_EQ(int(squad.People.size()), *c.people);
            }
            EXPECT_GT(squad.People.size(), 0u);
            EXPECT_EQ(squad.category, CaravanCategory::storyMission);
            EXPECT_EQ(squad.specialPurpose, 3);
            EXPECT_TRUE(squad.fearless && squad.staticMode);
            EXPECT_EQ(squad.x, home.x());
            taken += double(squad.People.size());
        }
        EXPECT_EQ(home.population, 105 - taken);
        EXPECT_EQ(home.unemployed, c.onlyPopulation ? 105 : 105 - taken);
    }
}

// Two squads of two need four people and the town has three. The sum would give -1, so both counts
// have to stop at 0, and the shortage must not cancel a squad.
TEST_F(StoryEngine, AnEmptiedTownStillSendsItsSquadsButGoesNoLowerThanNone) {
    Town& home = peopled(20, 3);
    SquadOrder order;
    order.caravanType = 1;
    order.fromTown = 20;
    order.count = 2;
    order.people = 2;
    EXPECT_EQ(engine->spawnSquads(order).size(), 2u);
    EXPECT_EQ(home.population, 0);
    EXPECT_EQ(home.unemployed, 0);
}

// The fan starts an eighth of a turn to one side of the bearing and steps by a quarter turn
// divided by the count. For two squads the offsets are -pi/4 and 0, for one it is -pi/4: the last
// squad stops a step short of +pi/4, so the fan is not centred on the target.
TEST_F(StoryEngine, AFanSpreadsAQuarterTurnAroundTheBearingOfItsTarget) {
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        // Without a fresh start the town would keep losing people from one count to the next.
        reset();
        peopled(20, 105);
        SquadOrder order;
        order.caravanType = 1;
        order.fromTown = 20;
        order.count = n;
        order.people = 1;
        order.formation.kind = SquadFormation::Kind::fan;
        order.formation.town = 17;
        const auto squads = engine->spawnSquads(order);
        ASSERT_EQ(int(squads.size()), n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(squads[std::size_t(i)]->direction, bearing(20, 17) - pi / 4 + i * (pi / 2) / n, 1e-9);
    }
}

// Covers the two formations that give posts. Both are measured from a town's position, the ring
// from the sending town and the row from the town named in the formation.
TEST_F(StoryEngine, ARingGuardsAroundTheTownAndARowStandsNorthOrSouthOfIt) {
    const Town& home = peopled(20, 105);
    SquadOrder ring;
    ring.caravanType = 1;
    ring.fromTown = 20;
    ring.count = 5;
    ring.people = 1;
    // In order: the kind, the town (-1 here, so the ring lies around the sending town), the
    // distance, the switch for south, and the switch for a loose guard.
    ring.formation = {SquadFormation::Kind::ring, -1, 100, false, true};
    const auto guards = engine->spawnSquads(ring);
    ASSERT_EQ(guards.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const Caravan& g = *guards[std::size_t(i)];
        // Heading 0 points north, towards smaller y, and grows towards larger x. Squad 1 of 5 has
        // 2 * pi / 5, or 72 degrees, so its post lies about 95.1 to the east and 30.9 to the north
        // of the town.
        const double heading = i * 2 * pi / 5;
        EXPECT_NEAR(g.direction, heading, 1e-9);
        ASSERT_TRUE(g.guardPosition);
        EXPECT_NEAR(g.guardPosition->x, home.x() + 100 * std::sin(heading), 1e-9);
        EXPECT_NEAR(g.guardPosition->y, home.y() - 100 * std::cos(heading), 1e-9);
        EXPECT_TRUE(g.looseGuard);
    }
    for (const bool south : {false, true}) {
        SCOPED_TRACE(south);
        // Copying the ring's order keeps its type, town and crew of one; the count and the
        // formation are then replaced.
        SquadOrder row = ring;
        row.count = 3;
        row.formation = {SquadFormation::Kind::row, 17, 0, south, false};
        const auto line = engine->spawnSquads(row);
        const Town& post = townNumber(17);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(line[std::size_t(i)]->guardPosition);
            // Three squads stand at x offsets of -100, 0 and 100. The formation's own distance is
            // 0 here, so the spacing does not come from it.
            EXPECT_EQ(line[std::size_t(i)]->guardPosition->x, post.x() - 100 + i * 100);
            EXPECT_EQ(line[std::size_t(i)]->guardPosition->y, post.y() + (south ? 100 : -100));
            EXPECT_FALSE(line[std::size_t(i)]->looseGuard);
        }
    }
}

// The ring alone would give headings of 0, 2 * pi / 3 and 4 * pi / 3. A destination has to win
// over these, so the three squads share one direction, hold no post and are already on the move.
TEST_F(StoryEngine, ADirectedSquadEndsOnTheBearingOfItsDestination) {
    peopled(20, 105);
    SquadOrder order;
    order.caravanType = 1;
    order.fromTown = 20;
    order.count = 3;
    order.people = 1;
    order.formation = {SquadFormation::Kind::ring, -1, 100, false, false};
    order.destination = 18;
    for (const auto& squad : engine->spawnSquads(order)) {
        EXPECT_NEAR(squad->direction, bearing(20, 18), 1e-9);
        EXPECT_FALSE(squad->guardPosition);
        EXPECT_EQ(squad->nowGoingToTown, 18);
        EXPECT_TRUE(squad->moving);
    }
}

TEST_F(StoryEngine, SuppliesTakeNoMoreLiquidThanTheContainersAndFoodToTheCapacity) {
    auto squad = std::make_shared<Caravan>(1, nullptr, game.get());
    game->equipRandomCaravan(*squad, 6);
    // The loop walks over a copy of the cargo list, since reduceCargo changes the list itself and
    // could upset an iteration over it.
    for (const auto& stack : std::vector(squad->Cargo))
        if (stack->type == ItemType::water) squad->reduceCargo(ItemType::water, stack->amount());
    // Ten one-litre bottles come first, so the water has room in them too.
    const double room = squad->water() + squad->maxLiquidAmount(ItemType::water) + 10;
    // The order asks for ten of item 65, 500 of water and then food of item 83. The water has to
    // stop at the room worked out above, and the food fills what is left of the weight limit, so
    // the order of these steps decides both results.
    engine->supply(*squad, {{{65, 10}}, 500, 83});
    EXPECT_NEAR(squad->water(), room, 1e-6);
    EXPECT_NEAR(squad->totalCargo(), squad->maxCargo(), 0.1); // food comes in tenths
    ASSERT_NE(squad->findCargo(83), nullptr);
}

// Two people share role 8 and are separated by others, so the test can tell which of them goes and
// whether the rest keep their places.
TEST_F(StoryEngine, RemovingTheRoleTakesThePersonFoundAndKeepsTheOthersInOrder) {
    CharacterSettings s;
    auto a = engine->addScriptedPerson(*player, s, 0, PersonCategory::mercenary);
    auto eight = engine->addScriptedPerson(*player, s, 8, PersonCategory::storyCharacter);
    auto b = engine->addScriptedPerson(*player, s, 0, PersonCategory::mercenary);
    auto eightToo = engine->addScriptedPerson(*player, s, 8, PersonCategory::storyCharacter);
    engine->equipScriptedPerson(*player, *eight, 20, 1, true, 19);
    const auto leader = player->People[0];
    // With the second argument false the search ends at the first match in the caravan's order, so
    // eightToo stays although the role fits.
    EXPECT_EQ(engine->removePeopleOfRole(8, false, true), std::vector{eight});
    EXPECT_EQ(player->findCargo(20), nullptr); // with his equipment
    EXPECT_EQ(player->People, (std::vector{leader, a, b, eightToo}));
    EXPECT_EQ(engine->removePeopleOfRole(8, true, false), std::vector{eightToo});
    EXPECT_EQ(player->People, (std::vector{leader, a, b}));
    // When nobody holds the role the result is an empty list, not an error.
    EXPECT_TRUE(engine->removePeopleOfRole(8, true, false).empty());
}

// The map label and the planner's label are separate text objects that already exist when the name
// changes, so renameTown has to update both as well as the town itself.
TEST_F(StoryEngine, ANewNameShowsOnTheTownScreenTheMapAndTheRoutePlanner) {
    // The planner marks the towns it finds when it is made; this world's came after it.
    game->navigationMode = std::make_shared<NavigationScreen>(game.get());
    engine->renameTown(17, 1978);
    const std::string name = Texts::fetch(1978);
    EXPECT_EQ(townNumber(17).name(), name);
    EXPECT_EQ(game->mapMode->townNameTexts.at(17)->text(), name);
    EXPECT_EQ(game->navigationMode->mapTowns.at(17).text->text(), name);
    // The town screen is opened after the renaming, so its title has to come from the new name; it
    // shows it in capitals.
    game->setMode(GameData::townMode, 17);
    const auto screen = std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title->text(), rt::toUpper(name));
    engine->renameTown(999, 1978); // a town the presets lack
}

// Makes three timed or state checks due in the same frame and records the events that run. The
// bunch, the bomb and the lost caravan are set up in a different order from the one expected, so
// 38, 47, 109 must come from the frame itself.
TEST_F(StoryEngine, ChecksQueuedInOneFrameFireInTheirOrderAfterTheRemovalStep) {
    std::vector<int> fired;
    // The event number is captured by value because the loop variable changes, while the list is
    // captured by reference and has to outlive the handlers' use.
    for (int event : {38, 47, 109})
        engine->setCase(event, [&fired, event](q2::StoryEngine&, const StoryArgument&) { fired.push_back(event); });
    game->setMode(GameData::travelMode);
    game->gameSpeed = 1;
    story().releasingOzbetDefenders = true;
    // Setting the timer to the present moment checks its edge: a time that has just been reached
    // counts as due.
    story().nextBunchTime = game->Time;
    story().bombSet = true;
    story().bombSetAt = game->Time - 50000;
    auto lois = addCaravan(1);
    lois->specialPurpose = 2;
    lois->active = false;
    game->mapMode->frameHandler();
    EXPECT_EQ(fired, (std::vector{38, 47, 109}));
}

TEST_F(StoryEngine, ArgumentsOfTheWrongKindAreIgnoredAndLogged) {
    // The three variables start at values other than those expected, so a handler that did not run
    // would fail the checks below.
    Caravan* seen = player.get();
    std::optional<int> kind = 0;
    bool flag = true;
    engine->setCase(105, [&](q2::StoryEngine& e, const StoryArgument& a) { seen = e.caravanArgument(105, a); });
    engine->setCase(91, [&](q2::StoryEngine& e, const StoryArgument& a) { kind = e.numberArgument(91, a); });
    engine->setCase(80, [&](q2::StoryEngine& e, const StoryArgument& a) { flag = e.flagArgument(80, a); });
    interface().executeMajorEvent(105, 4);
    interface().executeMajorEvent(91, player.get());
    interface().executeMajorEvent(80, player.get());
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(kind, std::nullopt);
    EXPECT_FALSE(flag);
    // One entry for each mismatch. The right arguments sent afterwards leave the count at 3, which
    // shows that a fitting argument is not logged.
    EXPECT_EQ(logged.size(), 3u);
    interface().executeMajorEvent(91, 3);
    interface().executeMajorEvent(105, player.get());
    interface().executeMajorEvent(80, true);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(seen, player.get());
    EXPECT_TRUE(flag);
    EXPECT_EQ(logged.size(), 3u);
}

// The engine's steps take town numbers from story data, so a number outside the list has to end
// the step quietly. Both sides are tried, -1 below the list and 999 above it.
TEST_F(StoryEngine, StepsOnTownsTheWorldLacksDoNothing) {
    const std::size_t caravans = game->Caravans.size();
    SquadOrder order;
    order.caravanType = 1;
    order.fromTown = 999;
    EXPECT_TRUE(engine->spawnSquads(order).empty());
    order.fromTown = 20;
    order.caravanType = 9999; // a type the presets lack
    order.people = 2;
    peopled(20, 10);
    // The result is left open: a squad of an unknown type may or may not be made, as long as
    // nothing breaks. The last check of the test therefore allows one caravan more.
    engine->spawnSquads(order);
    for (int n : {-1, 999}) {
        engine->takePeople(n, 5);
        engine->showLocation(n, 0);
        engine->addIndustry(n, 1, 5);
        engine->addToStorage(n, 1, 5);
        engine->moveToLocation(player->People[0], n, 0);
    }
    engine->showLocation(17, 999);
    EXPECT_TRUE(q2::StoryEngine::regionTowns(60000).empty()); // a goods row the catalogue lacks
    EXPECT_FALSE(q2::StoryEngine::regionTowns(74).empty());
    // Town 999 does not exist, so no group is made and the person must stay with the player;
    // losing him here would remove him from the game.
    EXPECT_EQ(engine->leaveAsOnePersonGroup(player->People[0], 1, 1978, 999, 17), nullptr);
    EXPECT_EQ(player->People.size(), 1u);
    EXPECT_LE(game->Caravans.size(), caravans + 1);
}

// The handler fires its own event without end, so maxEventDepth is what stops it. The refused call
// returns to its caller and the outer ones unwind normally, which is why there is one log entry
// and not one for each level.
TEST_F(StoryEngine, EventsNestedTooDeepAreRefusedAndLogged) {
    int runs = 0;
    engine->setCase(50, [&runs](q2::StoryEngine& e, const StoryArgument&) {
        ++runs;
        e.executeMajorEvent(50);
    });
    interface().executeMajorEvent(50);
    EXPECT_EQ(runs, q2::StoryEngine::maxEventDepth);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("50"), std::string::npos);
    // A nested event ends before the outer one goes on.
    std::vector<int> order;
    // The -11 marks the end of the outer handler. Getting 11, 5, -11 shows that a nested event
    // runs at once inside its caller instead of waiting in the queue.
    engine->setCase(11, [&order](q2::StoryEngine& e, const StoryArgument&) {
        order.push_back(11);
        e.executeMajorEvent(5);
        order.push_back(-11);
    });
    engine->setCase(5, [&order](q2::StoryEngine&, const StoryArgument&) { order.push_back(5); });
    interface().executeMajorEvent(11);
    EXPECT_EQ(order, (std::vector{11, 5, -11}));
}

TEST_F(StoryEngine, AStoryBattleFromATownReturnsToTheTownScreen) {
    player->overTown = 17; // a talk in a town
    game->setMode(GameData::townMode, 17);
    auto enemy = addCaravan(1, 2);
    BattleSettings settings;
    settings.fieldWidth = 30;
    settings.fieldHeight = 30;
    settings.groupLocations = {PointRecord{5, 5}, PointRecord{20, 20}};
    engine->storyBattle({player}, {enemy}, settings, {{2, 12, 12}});
    EXPECT_EQ(game->mode, GameData::battleMode);
    ASSERT_EQ(game->cameFromMode, GameData::townMode);
    // No town number is passed, so the screen has to find town 17 from state that was kept through
    // the battle.
    game->setMode(*game->cameFromMode); // what the battle does when it and its loot are done
    const auto screen = std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->town, 17);
}

// With the cap, taking 300 from 100 ends at 0. Without it the balance may go below zero: 0 less 50
// is -50.
TEST_F(StoryEngine, PaymentsThatAreCappedTakeNoMoreThanTheCaravanHas) {
    player->money = 100;
    engine->changeMoney(-300, true);
    EXPECT_EQ(player->money, 0);
    engine->changeMoney(-50);
    EXPECT_EQ(player->money, -50);
}

} // namespace
} // namespace q2::testing
