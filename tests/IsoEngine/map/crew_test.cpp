/*
 * Checks how people and groups leave the map's books: weekly pay, dismissal of a person and
 * destruction of a caravan. Payment and dismissal act on one person and one caravan, and dismissal
 * also on the town the caravan is over. Destruction starts from four caravans that refer to one
 * another through plain pointers and a table of numbers lying parallel to those lists, so removing
 * one group has to change all of them together. The fixtures call the base SetUp first, because
 * game and map are used right after it.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "groups_fixture.h"

namespace q2::testing {
namespace {

// Stands for a number that was not set, such as a salary or a grid cell.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Seven days of 86400 seconds.
constexpr double week = 604800;

using CrewPay = GroupsTest;

// Pay is the salary or whatever money is left, if that is less. In the first case 75 of the 100 is
// paid, 25 above the minimum of 50, so morale rises by 5. Paying exactly the minimum leaves morale
// alone, and so does paying less. NaN must be caught before the subtraction, since 1000 minus NaN
// would ruin the money for good, and an infinite salary would otherwise take the whole 1000.
TEST_F(CrewPay, PaysAWeekAsFarAsTheMoneyGoes) {
    struct Case {
        const char* what;
        double salary, minSalary, money, morale;
        double moneyAfter, moraleAfter;
    };
    const Case cases[] = {
        {"all it has, still 25 above the minimum", 100, 50, 75, 50, 0, 55},
        {"exactly the minimum: no cheer", 50, 50, 1000, 50, 950, 50},
        {"25 above the minimum", 75, 50, 1000, 50, 925, 55},
        {"never above 100", 75, 50, 1000, 98, 925, 100},
        {"less than the minimum", 100, 50, 30, 50, 0, 50},
        {"an unset salary pays nothing", nan, 50, 1000, 50, 1000, 50},
        {"an endless salary pays nothing", inf, 50, 1000, 50, 1000, 50},
        {"a caravan in debt pays nothing", 100, 50, -20, 50, -20, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto caravan = group();
        auto person = addPerson(*caravan);
        person->salary = c.salary;
        person->minSalary = c.minSalary;
        person->setMorale(c.morale);
        person->payDay = 1000;
        caravan->money = c.money;
        map->payMercenary(*person, *caravan);
        // The next pay day is counted from the last one and not from the current time, and it
        // moves on even when nothing was paid.
        EXPECT_EQ(person->payDay, 1000 + week);
        EXPECT_DOUBLE_EQ(caravan->money, c.moneyAfter);
        EXPECT_DOUBLE_EQ(person->morale(), c.moraleAfter);
    }
}

class Dismissal : public GroupsTest {
protected:
    static constexpr int gear = 950;
    std::shared_ptr<Town> town;

    void SetUp() override {
        GroupsTest::SetUp();
        // Leaves the indexes 0 to 3, so town 3 exists and 9 is out of range.
        game.Towns.resize(4);
        town = std::make_shared<Town>(3, &game, TownPreset{});
        town->population = 500;
        town->unemployed = 40;
        // Emptied so that the tests can compare the whole list of people.
        town->people.clear();
        game.Towns[3] = town;
        GoodsType g;
        g.name = 1;
        g.weight = 2;
        // The goods are registered through static functions, not in this game, so TearDown reloads
        // the catalogue to keep number 950 out of other tests.
        Item::setGood(gear, g);
        Item::setItem(gear, 1, gear);
    }
    void TearDown() override {
        CatalogueLoader::reload();
        GroupsTest::TearDown();
    }

    // A person of the category with a minimum wage below the salary, carrying one piece of
    // the caravan's gear.
    std::shared_ptr<Character> hand(Caravan& caravan, int category) {
        auto p = addPerson(caravan, category);
        p->salary = 300;
        p->minSalary = 120;
        // The piece is entered twice: as cargo of the caravan and as equipment of the person.
        // Dismissal must end its use but leave the cargo amount at 1.
        caravan.addCargo(gear, 1, true);
        p->equipment.push_back(std::make_shared<Item>(gear, 1));
        return p;
    }
};

TEST_F(Dismissal, InTheOpenThePersonTravelsOnAsOneWhoLeaves) {
    // Categories 1 to 4 move up by five, so a mercenary (2) becomes 7, while 10 stays as it is.
    // The person remains in the caravan and the salary falls from 300 to the minimum of 120.
    const int cases[][2] = {{1, 6}, {2, 7}, {3, 8}, {4, 9}, {10, 10}};
    for (const auto& [before, after] : cases) {
        auto caravan = group();
        auto person = hand(*caravan, before);
        map->dismissPerson(person, *caravan);
        EXPECT_EQ(person->category, after) << before;
        EXPECT_EQ(person->salary, 120);
        EXPECT_EQ(caravan->People.size(), 1u);
    }
    // A town number the game does not have counts as open ground.
    auto caravan = group();
    caravan->overTown = 9;
    auto person = hand(*caravan, 2);
    map->dismissPerson(person, *caravan);
    EXPECT_EQ(person->category, 7);
}

TEST_F(Dismissal, OverATownAMercenaryJoinsTheEndOfItsPeopleForHire) {
    // Someone already waiting in the town makes the order visible: the dismissed person must come
    // after him.
    auto waiting = std::make_shared<Character>(plainSettings());
    town->people.push_back(waiting);
    town->_constantPopulation = true; // treated like any other town
    auto caravan = group();
    caravan->overTown = 3;
    auto leader = addPerson(*caravan, 1);
    auto mercenary = hand(*caravan, 2);
    map->dismissPerson(mercenary, *caravan);
    EXPECT_EQ(town->people, (std::vector<std::shared_ptr<Character>>{waiting, mercenary}));
    EXPECT_EQ(mercenary->salary, 120);
    // In a town the category stays 2, whereas in the open it would turn into 7.
    EXPECT_EQ(mercenary->category, 2);
    EXPECT_EQ(caravan->People, (std::vector<std::shared_ptr<Character>>{leader}));
    EXPECT_EQ(mercenary->caravan, nullptr) << "no pointer back to a caravan that may be destroyed";
    // ASSERT stops the test here if the cargo is gone, as the next lines dereference the result.
    ASSERT_NE(caravan->findCargo(gear), nullptr);
    EXPECT_EQ(caravan->findCargo(gear)->amount(), 1) << "the gear stays in the cargo";
    EXPECT_EQ(caravan->findCargo(gear)->inUse, 0);
    // The list of people for hire is separate from the head count, so joining it changes neither
    // number.
    EXPECT_EQ(town->population, 500);
    EXPECT_EQ(town->unemployed, 40);
}

TEST_F(Dismissal, OverATownOthersLeaveWithoutJoiningIt) {
    auto caravan = group();
    caravan->overTown = 3;
    auto volunteer = hand(*caravan, 1);
    map->dismissPerson(volunteer, *caravan);
    EXPECT_TRUE(caravan->People.empty());
    EXPECT_TRUE(town->people.empty());
    EXPECT_EQ(town->population, 500);

    // Someone who is not in the caravan is left alone.
    auto stranger = std::make_shared<Character>(plainSettings());
    // Category 2 over a town would be taken into its people, so only the check for membership in
    // the caravan keeps this stranger out.
    stranger->category = 2;
    stranger->salary = 300;
    stranger->minSalary = 120;
    map->dismissPerson(stranger, *caravan);
    EXPECT_TRUE(town->people.empty());
    EXPECT_EQ(stranger->salary, 300);
}

// --- destroying a group ----------------------------------------------------------------------

class Destruction : public GroupsTest {
protected:
    std::shared_ptr<Caravan> player, a, b, c;

    void SetUp() override {
        GroupsTest::SetUp();
        // The player goes into Caravans first and the three groups follow, which gives the order
        // player, a, b, c that the rows below rely on. The player is not entered in the grid.
        player = std::make_shared<Caravan>(0, nullptr, &game);
        player->category = 0;
        game.Caravans.push_back(player);
        a = group();
        b = group();
        c = group();
        for (const auto& g : {a, b, c}) {
            g->squareX = 2;
            g->squareY = -1;
            game.setSquareValue(2, -1, "addcaravan", g);
        }
        player->nearbyCaravans = {a.get(), b.get()};
        a->nearbyCaravans = {player.get(), b.get(), c.get()};
        b->nearbyCaravans = {player.get(), a.get(), c.get()};
        c->nearbyCaravans = {a.get(), b.get()};
        // Row i belongs to Caravans[i], and its entry j to that caravan's nearbyCaravans[j]. A
        // pair has the same number on both sides: a and b share 3, in the middle of a's row and in
        // the middle of b's. Destroying b must drop the third row and also the 2, 3 and 5, which
        // leaves {1}, {1, 4}, {4}.
        map->betweenCaravans = {{1, 2}, {1, 3, 4}, {2, 3, 5}, {4, 5}};
        player->recentlyInteractedCaravans = {b.get()};
        c->recentlyInteractedCaravans = {b.get(), a.get()};
        b->recentlyInteractedCaravans = {c.get()};
    }
};

TEST_F(Destruction, TakesTheGroupOutOfEveryListAndRow) {
    // Confirms that the symbol was on the map, as otherwise the -1 afterwards would prove nothing.
    ASSERT_EQ(map->mapSymbols->getChildIndex(b->mapSymbol.get()) >= 0, true);
    map->destroyCaravan(b);
    EXPECT_FALSE(b->active);
    EXPECT_EQ(map->mapSymbols->getChildIndex(b->mapSymbol.get()), -1);
    EXPECT_EQ(game.Caravans, (std::vector<std::shared_ptr<Caravan>>{player, a, c}));
    EXPECT_EQ(game.getSquareCaravans(2, -1), (std::vector<std::shared_ptr<Caravan>>{a, c}));
    EXPECT_EQ(player->nearbyCaravans, (std::vector<Caravan*>{a.get()}));
    EXPECT_EQ(a->nearbyCaravans, (std::vector<Caravan*>{player.get(), c.get()}));
    EXPECT_EQ(c->nearbyCaravans, (std::vector<Caravan*>{a.get()}));
    // The rows stay in line with Caravans and with each nearby list.
    EXPECT_EQ(map->betweenCaravans, (std::vector<std::vector<double>>{{1}, {1, 4}, {4}}));
    EXPECT_TRUE(player->recentlyInteractedCaravans.empty());
    EXPECT_EQ(c->recentlyInteractedCaravans, (std::vector<Caravan*>{a.get()}));
    EXPECT_TRUE(b->nearbyCaravans.empty());
    EXPECT_TRUE(b->recentlyInteractedCaravans.empty());
}

TEST_F(Destruction, AGroupListedNowhereChangesNothingElse) {
    // Built directly and put in no list, but with the coordinates of an occupied cell: the three
    // groups registered there must stay.
    auto stray = std::make_shared<Caravan>(1, nullptr, &game);
    stray->squareX = 2;
    stray->squareY = -1;
    map->destroyCaravan(stray);
    EXPECT_FALSE(stray->active);
    EXPECT_EQ(game.Caravans.size(), 4u);
    EXPECT_EQ(game.getSquareCaravans(2, -1).size(), 3u);
    EXPECT_EQ(map->betweenCaravans.size(), 4u);
    EXPECT_EQ(a->nearbyCaravans.size(), 3u);

    // Never entered in the grid (NaN cell), or beyond any cell number: no cell is touched.
    for (double cell : {nan, 1e300}) {
        // Converting NaN or 1e300 to an integer is undefined behaviour, so such a cell has to be
        // rejected before it is used as an index.
        auto unplaced = group();
        unplaced->squareX = cell;
        unplaced->squareY = 0;
        map->destroyCaravan(unplaced);
        EXPECT_EQ(game.Caravans.size(), 4u);
    }
}

// Under the sanitizers: once the last owner lets go, every list is walked and read.
TEST_F(Destruction, NoPlainPointerOutlivesTheGroup) {
    a.reset(); // the world's lists hold the only owners
    b.reset();
    c.reset();
    for (int round = 0; round < 3; ++round) {
        // Taken from the back, so c goes first, then b, then a, and the lists that remain are
        // checked after each removal.
        std::shared_ptr<Caravan> victim = game.Caravans.back();
        // Kept only to compare addresses; it must not be dereferenced after the call.
        const Caravan* gone = victim.get();
        map->destroyCaravan(std::move(victim));
        double touched = 0;
        for (const auto& owner : game.Caravans) {
            for (Caravan* n : owner->nearbyCaravans) {
                EXPECT_NE(n, gone);
                // Reading x through the pointer lets a sanitizer report freed memory, while the
                // address comparison finds a stale entry without one. The sum is checked so that
                // the reads have a use; it is 0 because the caravans here stand at x 0.
                touched += n->x;
            }
            for (Caravan* r : owner->recentlyInteractedCaravans) {
                EXPECT_NE(r, gone);
                touched += r->x;
            }
        }
        EXPECT_EQ(touched, 0);
        EXPECT_EQ(map->betweenCaravans.size(), game.Caravans.size());
    }
    EXPECT_EQ(game.Caravans, (std::vector<std::shared_ptr<Caravan>>{player}));
    EXPECT_TRUE(player->nearbyCaravans.empty());
}

} // namespace
} // namespace q2::testing
