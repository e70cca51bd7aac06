/*
 * Runs the story events numbered 45 to 82 on the fixture world and checks what they leave behind:
 * squads and their posts, towns, people, cargo, flags and pop-ups. Squads are covered by one large
 * table, while the other tests set up a starting state, fire an event through run() and read the
 * result. Several events depend on state left by earlier ones, such as timers, bunch numbers and
 * flags that stop a repeat, so the order of the steps within a test matters. Unrelated cases are
 * separated by reset().
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/story_fixture.h"
#include "platform/core/SeededRandom.h"

namespace q2::testing {
namespace {

constexpr double pi = std::numbers::pi;

class StoryEvents45to85 : public StoryGame {
protected:
    // The checked lookup makes a wrong town number throw instead of reading past the list.
    Town& townNumber(int n) { return *game->Towns.at(std::size_t(n)); }
    void run(int event, const StoryArgument& arg = {}) { interface().executeMajorEvent(event, arg); }
    std::vector<std::shared_ptr<Caravan>> ofRole(int role) { return engine->caravansOfRole(role); }
    // Gives the caravans appended since the list had the given size. The size has to be taken
    // after the last reset(), and the result is wrong if an older caravan is removed in between.
    std::vector<std::shared_ptr<Caravan>> newSince(std::size_t before) {
        return {game->Caravans.begin() + std::ptrdiff_t(before), game->Caravans.end()};
    }
    // An item that is not carried counts as 0, so the tests can compare amounts without looking
    // for the stack first.
    double cargo(const Caravan& c, int type) {
        const auto* stack = c.findCargo(type);
        return stack ? stack->amount() : 0;
    }
    // Gives the number of the newest dialogue, or -1 when none is open, which lets a test state
    // that an event showed no pop-up.
    int lastPopUp() {
        return game->mapMode->openDialoguesData.empty() ? -1 : game->mapMode->openDialoguesData.back().num;
    }
    // Both the role and the category have to match, so a person with the right role but the wrong
    // standing is not counted.
    int peopleOf(int role, int category) {
        int n = 0;
        for (const auto& p : player->People)
            if (p->specialPurpose == role && p->category == category) ++n;
        return n;
    }
};

// What each squad of an event is: its caravan type, head count, role, flags, post or
// destination, heading and cargo.
struct SquadRow {
    int event;
    // Runs after the reset and before the event, for rows whose event reads a story value.
    std::function<void(Qavrelin2MainStory&, GameData&)> before;
    int count;
    int type;
    // Left empty where the head count is not fixed by the table; the test then works with the size
    // it finds.
    std::optional<int> people;
    int role;
    bool fearless, keepDistance, concentrated;
    // Squad i (from 1): its expected post, or its destination when no post.
    std::function<PointRecord(GameData&, int i)> post;
    // An empty destination is not checked, so a row without one does not claim that the squad
    // stays where it is.
    std::optional<int> destination;
    std::function<double(int i)> heading; // none: not checked
    // The first asks for at least 10 of item 167, the second for at least one of item 168 a head.
    // Either of them also means that the squad is filled up to its weight limit.
    bool fieldCargo, perHeadCargo;
    std::optional<int> fromTown; // where squad i stands when made (first squad's town)
    // Tells whether the town's population falls by the size of the squads. It has an effect only
    // in rows that also name a fromTown.
    bool takesPeople;
};

// Gives a point by its offset from a town. As y grows southwards, a negative dy lies north of the
// town.
PointRecord at(GameData& g, int town, double dx, double dy) {
    return {g.Towns[std::size_t(town)]->x() + dx, g.Towns[std::size_t(town)]->y() + dy};
}

TEST_F(StoryEvents45to85, EachEventsSquadsStandAsTheTableSays) {
    const auto none = [](Qavrelin2MainStory&, GameData&) {};
    // Posts and headings are formulas of the squad's number, counted from 1. For event 47 the x
    // offsets are -200, 0 and 200 and the headings pi - 0.5, pi and pi + 0.5. For event 48 the
    // step of 1.047 is close to pi / 3, so six squads go once around a circle of radius 200; odd
    // and even squads start from different base headings.
    const std::vector<SquadRow> rows = {
        {47, [](Qavrelin2MainStory&, GameData&) {}, 3, 22, std::nullopt, 10, true, true, true,
         [](GameData& g, int i) { return at(g, 36, -400 + 200 * i, -200); }, std::nullopt,
         [](int i) { return pi - 1 + i / 2.0; }, true, false, 37, true},
        {48, none, 6, 23, std::nullopt, 11, true, true, false,
         [](GameData& g, int i) { return at(g, 36, 200 * std::sin(1.047 * i), -200 * std::cos(1.047 * i)); },
         std::nullopt, [](int i) { return (i % 2 ? 1.25 * pi : 0) - 2.25 + i / 4.0; }, true, false, 38, true},
        {51, [](Qavrelin2MainStory& s, GameData&) { s.escortWFMCaravanTo = 22; }, 1, 24, std::nullopt, 12, true, false,
         false, nullptr, 22, nullptr, false, true, 36, false},
        {62, none, 3, 19, 12, 13, true, true, false,
         [](GameData& g, int i) { return at(g, 40, -100 + 100 * (i - 1), -100); }, std::nullopt, nullptr, true, false,
         std::nullopt, false},
        {66, none, 1, 21, 25, 14, true, false, true, nullptr, 5, nullptr, false, true, 37, false},
        {77, none, 4, 29, 35, 17, true, true, true,
         [](GameData& g, int i) { return at(g, 5, -150 + 100 * (i - 1), -100); }, std::nullopt, nullptr, false, false,
         5, false},
        {78, none, 6, 30, 32, 18, true, true, false,
         [](GameData& g, int i) { return at(g, 53, -50 * 5 + 100 * (i - 1), 100); }, std::nullopt, nullptr, false,
         false, 53, false},
        {79, none, 1, 26, 25, 17, true, false, true, [](GameData& g, int) { return at(g, 53, 0, 250); }, std::nullopt,
         nullptr, false, false, 69, false},
    };
    for (const SquadRow& row : rows) {
        SCOPED_TRACE(row.event);
        reset();
        game->difficulty = 2;
        // Gives the towns that the rows use a known 500 people, enough for the squads, so that the
        // sums at the end come out exactly.
        for (int t : {5, 36, 37, 38, 40, 53, 69}) {
            townNumber(t).population = 500;
            townNumber(t).unemployed = 500;
        }
        if (row.before) row.before(story(), *game);
        // Event 47 chooses its post by the number of the bunch. Number 0 is the first bunch, which
        // stands 200 north of town 36 as the row expects.
        if (row.event == 47) story().currentOzbetDefendersBunch = 0;
        const std::size_t before = game->Caravans.size();
        run(row.event);
        const auto squads = newSince(before);
        ASSERT_EQ(int(squads.size()), row.count);
        double taken = 0;
        for (int i = 1; i <= row.count; ++i) {
            SCOPED_TRACE(i);
            // The table counts squads from 1 and the list from 0.
            const Caravan& s = *squads[std::size_t(i - 1)];
            taken += double(s.People.size());
            EXPECT_EQ(s.type, row.type);
            if (row.people) {
                EXPECT_EQ(int(s.People.size()), *row.people);
            }
            EXPECT_EQ(s.specialPurpose, row.role);
            EXPECT_EQ(s.category, CaravanCategory::storyMission);
            EXPECT_EQ(s.fearless, row.fearless);
            EXPECT_EQ(s.keepDistance, row.keepDistance);
            EXPECT_EQ(s.concentrated, row.concentrated);
            EXPECT_TRUE(s.staticMode);
            if (row.post) {
                ASSERT_TRUE(s.guardPosition);
                const PointRecord p = row.post(*game, i);
                EXPECT_NEAR(s.guardPosition->x, p.x, 1e-6);
                EXPECT_NEAR(s.guardPosition->y, p.y, 1e-6);
            }
            if (row.destination) {
                EXPECT_EQ(s.nowGoingToTown, *row.destination);
            }
            if (row.heading) {
                EXPECT_NEAR(s.direction, row.heading(i), 1e-9);
            }
            const double n = double(s.People.size());
            // Their own outfit may hold some of these already: the event's share comes on top.
            if (row.fieldCargo) {
                EXPECT_GE(cargo(s, 167), 10);
            }
            if (row.perHeadCargo) {
                EXPECT_GE(cargo(s, 168), n);
            }
            // The tolerance of 1 allows for food being added in portions that need not meet the
            // limit exactly.
            if (row.fieldCargo || row.perHeadCargo) {
                EXPECT_NEAR(s.totalCargo(), s.maxCargo(), 1); // filled up with food
            }
        }
        // A squad has not moved yet when the event returns, so its position still shows the town
        // it came from.
        if (row.fromTown) {
            EXPECT_EQ(squads[0]->x, townNumber(*row.fromTown).x());
        }
        if (row.event == 48) {
            EXPECT_EQ(squads[1]->x, townNumber(36).x()); // even squads leave town 36
        }
        // These squads are made 500 north of the town while their posts lie 100 north of it, so
        // they come in from outside and their starting point differs from their post.
        if (row.event == 62) {
            EXPECT_EQ(squads[0]->y, townNumber(40).y() - 500);
            EXPECT_TRUE(squads[0]->looseGuard);
        }
        if (row.event == 79) {
            EXPECT_EQ(squads[0]->name, Texts::fetch(6376));
        }
        // Event 48 draws on towns 36 and 38 in turn, so only the sum of both is known: 1000 less
        // the people taken. Event 47 takes its three squads from town 37 alone and lowers the
        // unemployed as well.
        if (row.takesPeople && row.fromTown) {
            if (row.event == 47) {
                EXPECT_EQ(townNumber(37).population, 500 - taken);
                EXPECT_EQ(townNumber(37).unemployed, 500 - taken);
            } else {
                EXPECT_EQ(townNumber(36).population + townNumber(38).population, 1000 - taken);
            }
        } else if (row.fromTown) {
            EXPECT_EQ(townNumber(*row.fromTown).population, 500); // troops under arms take nobody
        }
    }
}

// Follows the timer from event 46 through two bunches. Each bunch leaves when the time is reached
// and sets the timer again, and the second one also ends the series.
TEST_F(StoryEvents45to85, TwoBunchesLeaveEightHoursApartNorthThenLevelAndNoThird) {
    game->Time = 1000;
    run(46);
    EXPECT_TRUE(story().provokedOzbet && story().releasingOzbetDefenders);
    // Game time is counted in seconds here: 8 hours are 28800.
    EXPECT_EQ(story().nextBunchTime, 1000 + 28800);
    EXPECT_EQ(engine->story().dialogueDefaults[24], 1431);
    const double northOf36 = townNumber(36).y() - 200;
    // The first bunch stands 200 north of the town and the second level with it, so the loop also
    // shows that the bunch number moves on between the two.
    for (const double postY : {northOf36, townNumber(36).y()}) {
        ASSERT_TRUE(story().releasingOzbetDefenders);
        // The map's frame checks the timer: nothing a second early, the bunch on the hour.
        game->Time = story().nextBunchTime - 1;
        game->mapMode->storyTimers();
        EXPECT_TRUE(interface().eventsToExecute.empty());
        game->Time += 1;
        const std::size_t before = game->Caravans.size();
        // The timer check puts the event in the queue and doesn't run it, so the squads appear
        // after the queue is worked off in the next step.
        game->mapMode->storyTimers();
        interface().executeQueuedEvents(10);
        const auto bunch = newSince(before);
        ASSERT_EQ(bunch.size(), 3u);
        for (const auto& s : bunch) EXPECT_EQ(s->guardPosition->y, postY);
        EXPECT_EQ(story().nextBunchTime, game->Time + 28800);
    }
    // The timer was set again after the second bunch too. It is the cleared flag that prevents a
    // third, as moving the time past the timer below shows.
    EXPECT_FALSE(story().releasingOzbetDefenders);
    game->Time = story().nextBunchTime + 1;
    game->mapMode->storyTimers();
    EXPECT_TRUE(interface().eventsToExecute.empty()); // no third bunch
    EXPECT_EQ(ofRole(10).size(), 6u);
}

// Event 60 brings the people missing to 16, at least one, and one more. From 15 that is 1 + 1 = 2,
// from 10 it is 6 + 1 = 7, and from 40, where nobody is missing, it is still 2. Event 58 brings a
// plain 16.
TEST_F(StoryEvents45to85, WorkersFillTownFortySevenToSixteenAndOneMore) {
    for (const auto& [people, added] : {std::pair{15.0, 2}, {10.0, 7}, {40.0, 2}}) {
        SCOPED_TRACE(people);
        reset();
        townNumber(47).population = people;
        run(60);
        EXPECT_TRUE(story().bringingWorkers);
        EXPECT_EQ(peopleOf(10, PersonCategory::storyCharacter), added);
    }
    reset();
    run(58);
    EXPECT_EQ(peopleOf(10, PersonCategory::storyCharacter), 16);
}

// The number of people is drawn at random, so the test reads it from the story state and checks
// the goods against it: one of item 112 and five of item 45 a head.
TEST_F(StoryEvents45to85, TheNewSlavesComeWithWaterFoodAndOneItemEach) {
    run(52);
    const int n = int(story().newSerinoSlavesNum);
    EXPECT_GE(n, 10);
    EXPECT_LE(n, 20);
    EXPECT_EQ(peopleOf(7, PersonCategory::slave), n);
    EXPECT_EQ(cargo(*player, 112), n);
    EXPECT_EQ(cargo(*player, 45), 5 * n);
    // A lower limit is used for water because the player may already carry some.
    EXPECT_GE(player->water(), 10 * n);
    EXPECT_TRUE(story().wfmMissionDone);
}

// A relation of 34 would give 102 and is cut to 100. A relation of 0 or -5 would give 0 or -15 and
// is raised to 1, while 10 lies inside the range and gives 30.
TEST_F(StoryEvents45to85, ACompanionsMoraleIsThreeTimesTheRelationWithinOneAndAHundred) {
    for (const auto& [relation, morale] : {std::pair{34.0, 100.0}, {0.0, 1.0}, {-5.0, 1.0}, {10.0, 30.0}}) {
        SCOPED_TRACE(relation);
        reset();
        story().characterRelations[10] = relation;
        run(68);
        ASSERT_EQ(player->People.size(), 2u);
        EXPECT_EQ(player->People.back()->morale(), morale);
        EXPECT_EQ(player->People.back()->category, PersonCategory::volunteer);
        EXPECT_TRUE(story().loisLeft);
        EXPECT_FALSE(townNumber(22).locations[0].visible);
    }
}

// Event 80 looks at which of the two roles still has active squads: 17 for the attackers and 18
// for the defenders. It sends the survivors on when the other side is gone, and a flag for each
// direction keeps it from doing so again.
TEST_F(StoryEvents45to85, TheWarsBookkeepingReleasesEachSideOnceAndAgainOnlyWhenAsked) {
    // The squad gets a post because losing it is how the test sees that it was sent off.
    const auto squad = [this](int role) {
        auto c = addCaravan(30, 1);
        c->specialPurpose = role;
        c->guardPosition = PointRecord{1, 1};
        return c;
    };
    // Both sides out: nothing moves.
    auto a = squad(17), d = squad(18);
    run(80);
    EXPECT_TRUE(a->guardPosition && d->guardPosition);
    EXPECT_FALSE(story().sentFederationTroopsToQubba || story().sentQubbaTroopsToAusz || story().bothSidesDestroyed);
    // Only the defenders left: sent to town 5 once.
    a->active = false;
    run(80);
    EXPECT_FALSE(d->guardPosition);
    EXPECT_EQ(d->nowGoingToTown, 5);
    EXPECT_TRUE(d->concentrated && story().sentFederationTroopsToQubba);
    // Putting the post back makes a second release visible. The post has to survive the next run,
    // since the flag says that these troops were already sent.
    d->guardPosition = PointRecord{1, 1};
    run(80);
    EXPECT_TRUE(d->guardPosition);
    // Only attackers: sent to town 53, again only with the switch.
    d->active = false;
    a->active = true;
    run(80);
    EXPECT_FALSE(a->guardPosition);
    EXPECT_EQ(a->nowGoingToTown, 53);
    EXPECT_TRUE(story().sentQubbaTroopsToAusz);
    a->guardPosition = PointRecord{1, 1};
    run(80);
    EXPECT_TRUE(a->guardPosition);
    // The argument asks for another release in spite of the flag, so this time the post is
    // dropped.
    run(80, true);
    EXPECT_FALSE(a->guardPosition);
    // Neither: both destroyed.
    a->active = false;
    run(80);
    EXPECT_TRUE(story().bothSidesDestroyed);
    EXPECT_TRUE(townNumber(5).locations[7].visible);
    EXPECT_EQ(story().dialogueDefaults[32], 2019);
}

// Each ending hands the losing region to the winner, with its faction and its rule on slaves.
// Event 81 works on the towns of row 103 and event 82 on those of row 102.
TEST_F(StoryEvents45to85, TheEndsOfTheWarTurnTheirRegionsOver) {
    run(81);
    EXPECT_TRUE(story().qubbaCapturedTheFederation);
    EXPECT_EQ(lastPopUp(), 30);
    for (int t : StoryEngine::regionTowns(103)) {
        EXPECT_EQ(townNumber(t).faction(), 18);
        EXPECT_FALSE(townNumber(t).allowsSlaves);
    }
    reset();
    // With its argument set, the event changes the same state but opens no dialogue. The plain run
    // at the end of the test shows pop-up 31.
    run(82, true);
    EXPECT_TRUE(story().federationCapturedQubba);
    EXPECT_EQ(lastPopUp(), -1);
    for (int t : StoryEngine::regionTowns(102)) {
        EXPECT_EQ(townNumber(t).faction(), 17);
        EXPECT_TRUE(townNumber(t).allowsSlaves);
    }
    EXPECT_FALSE(townNumber(37).locations[0].visible);
    // The second form starts from a fresh world, so the pop-up can't be one left over from before.
    reset();
    run(82);
    EXPECT_EQ(lastPopUp(), 31);
}

// Without anyone of role 12 aboard, event 72 sets its flag and makes no caravan. With two of them
// it moves them and their goods into a new group that heads for town 18.
TEST_F(StoryEvents45to85, WarriorsLeaveWithTheirKitOrOnlyTheFlagIsSet) {
    std::size_t before = game->Caravans.size();
    run(72);
    EXPECT_TRUE(story().loisWariorsLeft);
    EXPECT_EQ(game->Caravans.size(), before);
    reset();
    // Taken again because the reset rebuilt the world, and the old count belongs to the one before
    // it.
    before = game->Caravans.size();
    for (int i = 0; i < 2; ++i) {
        auto w = engine->addScriptedPerson(*player, CharacterSettings{}, 12, PersonCategory::other);
        engine->equipScriptedPerson(*player, *w, 19, 1, true, 18);
    }
    run(72);
    ASSERT_EQ(game->Caravans.size(), before + 1);
    const Caravan& group = *game->Caravans.back();
    EXPECT_EQ(group.People.size(), 2u);
    EXPECT_EQ(group.type, 3);
    EXPECT_EQ(group.category, CaravanCategory::storyGoingHome);
    EXPECT_EQ(group.name, Texts::fetch(2233));
    // The two of item 19 have to move and not be copied: the group holds both and the player is
    // left with none.
    EXPECT_EQ(cargo(group, 19), 2);
    EXPECT_EQ(cargo(group, 168), 2);
    EXPECT_EQ(cargo(*player, 19), 0);
    EXPECT_EQ(group.nowGoingToTown, 18);
}

// The first town of the region is stripped of industries and stock and the last is given some.
// Both must come under the new faction with the same bans and prices, so a town with nothing to
// remove must not end the work early.
TEST_F(StoryEvents45to85, TheRegionOfTownThirtySixFallsEvenWhereThereIsNothingToTake) {
    const auto region = StoryEngine::regionTowns(74);
    ASSERT_FALSE(region.empty());
    Town& bare = townNumber(region.front());
    bare.industries.clear();
    bare.playersIndustries.clear();
    bare.stock.clear();
    Town& full = townNumber(region.back());
    // Two industries of the same type go in because the event removes a single one: one of type 21
    // has to remain. The stock of item 104, in contrast, goes completely.
    for (int k = 0; k < 2; ++k) full.industries.push_back(std::make_shared<Industry>(21, 5.0, &full));
    full.addToStock(104, 10, full.stock);
    run(50);
    for (Town* t : {&bare, &full}) {
        EXPECT_EQ(t->faction(), 14);
        EXPECT_EQ(t->bannedGoods(), (std::vector<int>{165, 104}));
        EXPECT_EQ(t->specialPrices().at(165), 20);
        EXPECT_FALSE(t->allowsSlaves);
    }
    EXPECT_EQ(std::count_if(full.industries.begin(), full.industries.end(), [](auto& i) { return i->type == 21; }), 1);
    EXPECT_TRUE(std::none_of(full.stock.begin(), full.stock.end(), [](auto& s) { return s->type == 104; }));
    EXPECT_TRUE(story().janubiDefeated);
    EXPECT_EQ(lastPopUp(), 25);
}

// The pact adds food 82 to the settings of each group, and the menu is built again to show it. The
// new menu has to take over the old one's place and page without appearing on the screen.
TEST_F(StoryEvents45to85, TheCannibalPactRebuildsTheMenuHiddenWithTheNewFood) {
    // Holding the old menu keeps it alive after the event, so the two pointers can be compared and
    // its removal from the display can be checked.
    const auto old = game->caravanMenu;
    game->lastCaravanMenuCategory = 4;
    run(53);
    EXPECT_TRUE(player->cannibal);
    for (const GroupSettings& g : player->groupSettings) EXPECT_EQ(g.foodstuffs.at(82), 10);
    ASSERT_TRUE(game->caravanMenu);
    EXPECT_NE(game->caravanMenu, old);
    EXPECT_FALSE(game->caravanMenu->visible);
    EXPECT_EQ(game->caravanMenu->category, 4); // on the page last open
    EXPECT_EQ(game->caravanMenu->parent(), node.get());
    // The old menu must be detached, or both would be children of the same node.
    EXPECT_EQ(old->parent(), nullptr);
    // Group settings know foods by their number within the goods category, while cargo uses item
    // numbers. Food 82 has to lead to item 174.
    EXPECT_EQ(Item::itemNumFromCatSubCat(ItemCategory::goods, 82), 174); // the rations read this item
}

// A price of 300 leaves 700 of 1000. A price of -300 counts as 0, so the money stays at 1000 and
// doesn't rise to 1300. The warehouse changes hands either way.
TEST_F(StoryEvents45to85, AWarehousePriceBelowNoneTakesNothing) {
    for (const auto& [price, left] : {std::pair{300.0, 700.0}, {-300.0, 1000.0}}) {
        reset();
        player->money = 1000;
        story().warehousePrice = price;
        run(74);
        EXPECT_EQ(player->money, left);
        EXPECT_TRUE(story().youOwnPullidWarehouse);
        EXPECT_EQ(townNumber(18).playersStorageSpace, 2500);
    }
}

// The attack makes four new squads and a fifth comes from one of two sources: a squad of role 14
// already under way, which changes to role 17 and heads for town 53, or a new one made from the
// reinforcement's men.
TEST_F(StoryEvents45to85, TheAttackOpensWithFourSquadsAndTheReinforcementOrTheRoleFourteenOnItsWay) {
    auto underWay = addCaravan(21, 2);
    underWay->specialPurpose = 14;
    run(77);
    EXPECT_EQ(story().qubbaAttackPhase, 1);
    EXPECT_EQ(game->getFactionRelations(17, 18), -100);
    EXPECT_EQ(underWay->specialPurpose, 17);
    EXPECT_EQ(underWay->nowGoingToTown, 53);
    EXPECT_EQ(ofRole(17).size(), 5u);
    reset();
    // With no squad of role 14 in this world, the stored number of men decides the size of the
    // fifth squad, which is the last in the list.
    story().liberationArmyReinforcementArrived = true;
    story().liberationArmyReinforcementMen = 7;
    run(77);
    const auto squads = ofRole(17);
    ASSERT_EQ(squads.size(), 5u);
    EXPECT_EQ(squads.back()->People.size(), 7u);
    EXPECT_EQ(squads.back()->nowGoingToTown, 53);
}

// Three separate outcomes, each in its own world: event 64 moves towns 40 and 41 to faction 10 and
// releases the squads of role 9, event 61 brings out three squads of role 13, and event 65 adds a
// volunteer.
TEST_F(StoryEvents45to85, TheRebellionsEndsMoveTheirSides) {
    auto rebels = addCaravan(19, 1);
    rebels->specialPurpose = 9;
    rebels->guardPosition = PointRecord{1, 1};
    run(64);
    EXPECT_TRUE(story().mikazePoliceDefeated);
    EXPECT_EQ(townNumber(40).faction(), 10);
    EXPECT_EQ(townNumber(41).faction(), 10);
    EXPECT_EQ(rebels->nowGoingToTown, 40);
    EXPECT_TRUE(rebels->concentrated);
    EXPECT_EQ(story().dialogueDefaults[25], 1622);
    reset();
    game->setFactionRelations(0, 13, 30);
    run(61);
    EXPECT_EQ(ofRole(13).size(), 3u);
    // Starting from 30, the relation has to end at -20 or lower. The small margin allows for
    // rounding in the stored double.
    EXPECT_LE(game->getFactionRelations(0, 13), -20 + 1e-9);
    reset();
    run(65);
    ASSERT_EQ(player->People.size(), 2u);
    EXPECT_EQ(player->People.back()->specialPurpose, 11);
    EXPECT_EQ(player->People.back()->category, PersonCategory::volunteer);
    EXPECT_FALSE(townNumber(40).locations[4].visible);
}

TEST_F(StoryEvents45to85, TownFortySevenGetsItsIndustriesAndNewName) {
    townNumber(47).population = 30;
    // Read before the event because the growth of 20 is checked against the population this world
    // happens to give town 45.
    const double before45 = townNumber(45).population;
    run(59);
    const Town& t = townNumber(47);
    EXPECT_TRUE(story().doneWithTheWinchester);
    EXPECT_FALSE(t.constantPopulation());
    EXPECT_EQ(t.altName, Texts::fetch(5332));
    // The town may have other industries too, so the test looks for types 9 and 36 anywhere in the
    // list and asks of all of them that they are not for sale.
    bool has9 = false, has36 = false;
    for (const auto& i : t.industries) {
        EXPECT_FALSE(i->forSale);
        has9 = has9 || i->type == 9;
        has36 = has36 || i->type == 36;
    }
    EXPECT_TRUE(has9 && has36);
    EXPECT_EQ(townNumber(45).population, before45 + 20);
    EXPECT_EQ(game->missingRoutes.back(), 29);
}

// The flag alone isn't enough for the group to leave. With nobody of role 13 aboard, event 75
// changes neither the flag nor the caravans, so it can still do its work later.
TEST_F(StoryEvents45to85, FafnirsMenLeaveAsTheirOwnCaravanOnlyWhenAboard) {
    story().fafnirsMenAreWithYou = true;
    const std::size_t before = game->Caravans.size();
    run(75);
    EXPECT_TRUE(story().fafnirsMenAreWithYou);
    EXPECT_EQ(game->Caravans.size(), before);
    for (int i = 0; i < 2; ++i)
        engine->addScriptedPerson(*player, CharacterSettings{}, 13, PersonCategory::storyCharacter);
    // Now the two men leave together: the flag is cleared, they turn from story characters into
    // volunteers, and the player is left with the leader alone.
    run(75);
    EXPECT_FALSE(story().fafnirsMenAreWithYou);
    ASSERT_EQ(game->Caravans.size(), before + 1);
    const Caravan& group = *game->Caravans.back();
    EXPECT_EQ(group.specialPurpose, 16);
    EXPECT_EQ(group.People.size(), 2u);
    for (const auto& p : group.People) EXPECT_EQ(p->category, PersonCategory::volunteer);
    EXPECT_EQ(cargo(group, 205), 28000);
    EXPECT_EQ(group.nowGoingToTown, 59);
    EXPECT_EQ(player->People.size(), 1u);
}

} // namespace
} // namespace q2::testing

namespace q2::testing {
namespace {

// One row for each event that adds scripted people. The common fields are checked for everyone who
// joins, the attributes for the first of them, and the blocks after that hold what is special to
// one event.
TEST_F(StoryEvents45to85, TheScriptedPeopleJoinWithTheirTablesSettingsAndKit) {
    struct Row {
        int event;
        std::vector<std::string> names;
        int gender, category, role;
        // In the order physical, agility, accuracy, intelligence.
        std::array<double, 4> firstAttributes;
    };
    const auto text = [](int id) { return Texts::fetch(id); };
    const std::vector<Row> rows = {
        {55, {text(5287), text(5288)}, 1, PersonCategory::other, 8, {4, 5, 6, 5}},
        {56, {text(5289)}, 1, PersonCategory::storyCharacter, 9, {3, 2, 4, 6}},
        {57, {"Scratch"}, 1, PersonCategory::storyCharacter, 9, {3, 4, 6, 7}},
        {67, {text(5995), text(5996)}, 1, PersonCategory::volunteer, 0, {5, 7, 4, 4}},
        {69, {"Sigurd"}, 1, PersonCategory::volunteer, 0, {4, 3, 10, 7}},
        {71, {text(6154), text(6155), text(6156)}, 2, PersonCategory::other, 12, {4, 6, 6, 4}},
        {76, {text(6348), text(6349)}, 1, PersonCategory::storyCharacter, 13, {3, 3, 7, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        reset();
        // Set for each row so that events 56 and 57 can be seen to clear it; in a fresh world it
        // might already be false.
        story().eliahsManDead = true;
        // Town 18 gets two people, fewer than the three that event 71 takes, so that row also
        // checks that the counts stop at 0.
        townNumber(18).population = townNumber(18).unemployed = 2;
        run(row.event);
        // The leader holds place 0, so the person with name i is at i + 1.
        ASSERT_EQ(player->People.size(), 1 + row.names.size());
        for (std::size_t i = 0; i < row.names.size(); ++i) {
            const Character& p = *player->People[i + 1];
            EXPECT_EQ(p.name, row.names[i]);
            EXPECT_EQ(p.gender, row.gender);
            EXPECT_EQ(p.age, 30);
            EXPECT_EQ(p.category, row.category);
            EXPECT_EQ(p.specialPurpose, row.role);
            EXPECT_EQ(p.portraitShoulders, 1);
        }
        const Character& first = *player->People[1];
        // The extra parentheses keep the commas inside the braces from being read as separate
        // arguments of the macro.
        EXPECT_EQ((std::array{first.basePhysical, first.baseAgility, first.baseAccuracy, first.baseIntelligence}),
                  row.firstAttributes);
        if (row.event == 55) {
            EXPECT_EQ(cargo(*player, 22), 2);
            EXPECT_EQ(cargo(*player, 32), 100);
            EXPECT_EQ(first.weapons, (std::array{21, 19}));
        }
        if (row.event == 56 || row.event == 57) {
            EXPECT_FALSE(story().eliahsManDead);
        }
        if (row.event == 69) {
            EXPECT_EQ(first.specialPortrait, 8);
            EXPECT_EQ(first.rifleExperience, 2000);
            EXPECT_FALSE(townNumber(37).locations[10].visible);
        }
        if (row.event == 71) {
            EXPECT_EQ(first.weapons[0], 17);
            EXPECT_EQ(first.Jacket, 14);
            // Place 3 is the last of the three who join. Her weapon differs from the first one's,
            // so the kit is given by person and not once for the whole group.
            EXPECT_EQ(player->People[3]->weapons[0], 29);
            EXPECT_EQ(cargo(*player, 92), 2);
            EXPECT_EQ(cargo(*player, 39), 100);
            EXPECT_EQ(townNumber(18).population, 0); // three taken from two stop at none
            EXPECT_EQ(townNumber(18).unemployed, 0);
        }
        if (row.event == 76) {
            EXPECT_TRUE(story().fafnirsMenAreWithYou);
        }
    }
}

} // namespace
} // namespace q2::testing
