// Route caravans trading along their towns, the steering of caravans, and known shop prices.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Data/CatalogueLoader.h"
#include "Data/Categories.h"
#include "Data/Presets.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// Catalogue rows of these tests, item type = goods row.
enum TestGoods {
    single = 950, // a piece, 1 kg
    other = 951, // a piece, 1 kg
    powder = 952, // divisible, 1 kg
    bulk = 953, // divisible, 1 kg
    shoes2 = 960, // shoes of 2, 3, 4 and 1 kg a pair
    shoes3 = 961,
    shoes4 = 962,
    shoes1 = 963,
    oil = 970, // a liquid, 1 kg a litre
    can = 971, // a 20-litre container of 1 kg
    loaf = 980, // food: 500 kcal a piece
    meal = 981, // food: 3640 kcal a kg, divisible
    hay = 982, // divisible, 1 kg
};

// Routes of these tests, with towns 0 to 3 of the game's Towns.
constexpr const char* testRoutes = R"({"rows": {
  "0": {"onInit": false, "size": 4, "extraEquipment": [{"type": 63, "amount": 100}],
        "points": [{"town": 0, "sell": [], "buy": []}, {"town": 1, "sell": [], "buy": []}]},
  "1": {"onInit": false, "size": 1,
        "points": [{"town": 0, "sell": [], "buy": []}, {"town": 1, "sell": [], "buy": []},
                   {"town": 2, "sell": [], "buy": []}, {"town": 3, "sell": [], "buy": []}]},
  "2": {"onInit": false, "size": 1,
        "points": [{"town": 0, "buy": [],
                    "sell": [{"item": 950, "amount": 50}, {"item": 951, "amount": 30},
                             {"item": 952, "amount": 50}, {"item": "shoes", "amount": 50}]},
                   {"town": 3, "sell": [], "buy": []}]},
  "3": {"onInit": false, "size": 1,
        "points": [{"town": 1, "sell": [], "buy": [{"item": 953, "amount": 1}, {"item": "shoes", "amount": 3}]},
                   {"town": 3, "sell": [], "buy": []}]},
  "4": {"onInit": false, "size": 1, "points": [{"town": 2, "sell": [], "buy": [{"item": 970, "amount": 1}]},
                              {"town": 3, "sell": [], "buy": []}]}
}})";

class RouteCaravans : public ::testing::Test {
protected:
    // One directory per process: the test runner starts the cases side by side.
    static fs::path presets() {
        return fs::path(::testing::TempDir()) / ("route_caravan_presets_" + std::to_string(::getpid()));
    }

    static void SetUpTestSuite() {
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        auto goods = [](int type, double weight, auto&& set) {
            GoodsType g;
            g.name = 1;
            g.weight = weight;
            g.price = 10;
            set(g);
            Item::setGood(type, g);
            Item::setItem(type, ItemCategory::goods, type);
        };
        auto nothing = [](GoodsType&) {};
        auto divisible = [](GoodsType& g) { g.divisible = true; };
        auto pair = [](GoodsType& g) { g.shoes = true; };
        goods(single, 1, nothing);
        goods(other, 1, nothing);
        goods(powder, 1, divisible);
        goods(bulk, 1, nothing);
        goods(shoes2, 2, pair);
        goods(shoes3, 3, pair);
        goods(shoes4, 4, pair);
        goods(shoes1, 1, pair);
        goods(oil, 1, [](GoodsType& g) {
            g.liquid = true;
            g.divisible = true;
        });
        goods(can, 1, [](GoodsType& g) {
            g.liquidsContainer = true;
            g.volume = 20;
        });
        goods(loaf, 0.5, [](GoodsType& g) {
            g.food = true;
            g.calories = 500;
        });
        goods(meal, 1, [](GoodsType& g) {
            g.food = true;
            g.divisible = true;
            g.calories = 3640;
        });
        goods(hay, 1, divisible);
    }
    static void TearDownTestSuite() { CatalogueLoader::reload(); }

    // The shipped presets with the routes of these tests.
    void SetUp() override {
        fs::remove_all(presets());
        fs::copy(Presets::defaultDirectory(), presets());
        std::ofstream(presets() / "routes.json") << testRoutes;
        ASSERT_TRUE(Presets::load(presets().string()).empty());
        const double where[4][2] = {{0, 0}, {400, 0}, {400, 300}, {0, 300}};
        for (const auto& xy : where) {
            TownPreset p;
            p.name = 30001;
            p.x = xy[0];
            p.y = xy[1];
            p.noPeopleToHire = true;
            p.locations.resize(2);
            auto t = std::make_shared<Town>(int(game.Towns.size()), &game, std::move(p));
            t->stock.clear();
            t->money = 50000;
            game.Towns.push_back(t);
        }
    }
    void TearDown() override {
        Presets::load(Presets::defaultDirectory());
        fs::remove_all(presets());
    }

    GameData game;

    Town& town(int i) { return *game.Towns[std::size_t(i)]; }

    // A route caravan at a point, with `people` strong carriers of 80 kg each.
    std::shared_ptr<Caravan> routeCaravan(int route, int point = 0, int people = 0) {
        auto c = std::make_shared<Caravan>(40, nullptr, &game);
        c->category = CaravanCategory::route;
        c->route = route;
        c->routePoint = point;
        for (int i = 0; i < people; ++i) c->addPerson(carrier());
        return c;
    }
    static std::shared_ptr<Character> carrier() {
        CharacterSettings s;
        s.gender = 1;
        s.age = 30;
        s.physical = 10;
        for (const SkillEntry& row : Character::skillsList) s.experience[std::string(row.experience)] = 0;
        s.height = 180;
        s.weight = 72.5; // the ideal weight: no penalty
        return std::make_shared<Character>(s);
    }

    static double held(const Caravan& c, int type) {
        const Item* s = c.findCargo(type);
        return s ? s->_amount : 0;
    }
    static double inStock(const Town& t, int type) {
        for (const auto& s : t.stock)
            if (s->type == type) return s->_amount;
        return 0;
    }
};

TEST_F(RouteCaravans, ARouteOfFourStartsWithItsCrewAnimalsCartsArmsAndContainers) {
    const double townMoney = town(0).money;
    game.createCaravanOnRoute(0);
    ASSERT_EQ(game.Caravans.size(), 1u);
    const Caravan& c = *game.Caravans[0];
    EXPECT_EQ(c.type, 40);
    EXPECT_EQ(c.category, CaravanCategory::route);
    EXPECT_TRUE(c.fearless);
    EXPECT_EQ(c.People.size(), 4u);
    for (const auto& p : c.People) EXPECT_FALSE(std::isnan(p->randomPointer));
    int animals = 0, carts = 0;
    for (const auto& u : c.Transport) {
        EXPECT_FALSE(std::isnan(u->randomPointer));
        if (u->type == 9) ++animals;
        if (u->type == 10) {
            ++carts;
            EXPECT_NE(u->attachedTo, nullptr);
        }
    }
    EXPECT_EQ(animals, 4);
    EXPECT_EQ(carts, 4);
    struct Stack {
        int type;
        double amount;
    };
    for (const Stack s : {Stack{200, 4}, {120, 4}, {121, 160}, {168, 4}, {169, 1}, {63, 100}})
        EXPECT_EQ(held(c, s.type), s.amount) << "item " << s.type;
    EXPECT_EQ(c.Cargo.size(), 6u);

    // 400000 to start; the first visit leaves a tenth of it, 40000, in the town.
    EXPECT_EQ(c.money, 360000);
    EXPECT_EQ(town(0).money, townMoney + 40000);
    // Traded at the first town and on its way to the second.
    EXPECT_EQ(c.routePoint, 1);
    EXPECT_EQ(c.nowGoingToTown, 1);
    EXPECT_EQ(c.lastConsumption, game.Time);
    EXPECT_TRUE(c.moving);
    EXPECT_TRUE(c.staticMode);
}

TEST_F(RouteCaravans, SellingTakesTheSharesOfTheHoldingIntoTheMarket) {
    auto c = routeCaravan(2);
    c->addCargo(single, 1);
    c->addCargo(other, 1);
    c->addCargo(powder, 0.5);
    c->addCargo(shoes2, 4);
    c->addCargo(shoes3, 1);
    c->addCargo(shoes4, 2);
    const double before = c->money + town(0).money;
    game.arriveAtRoutePoint(*c);

    struct Case {
        int type;
        double left, sold;
    };
    const Case cases[] = {
        {single, 0, 1}, // round(0.5) = 1
        {other, 0, 1}, // round(0.3) = 0, raised to 1
        {powder, 0.25, 0.25}, // divisible: half of 0.5
        {shoes2, 2, 2}, // by category, every stack in turn
        {shoes3, 0, 1}, // sold out, and the next stack is still visited
        {shoes4, 1, 1},
    };
    for (const Case& k : cases) {
        EXPECT_DOUBLE_EQ(held(*c, k.type), k.left) << "item " << k.type;
        EXPECT_DOUBLE_EQ(inStock(town(0), k.type), k.sold) << "item " << k.type;
    }
    EXPECT_GT(c->money, 0);
    EXPECT_DOUBLE_EQ(c->money + town(0).money, before);
}

TEST_F(RouteCaravans, FreeCapacityIsSharedByTheBuyingWeights) {
    // Five carriers: 400 kg free, one part for item `bulk` and three for shoes.
    auto c = routeCaravan(3, 0, 5);
    ASSERT_DOUBLE_EQ(c->maxCargo(), 400);
    Town& t = town(1);
    for (const auto& [type, amount] :
         std::vector<std::pair<int, double>>{{bulk, 1000}, {shoes2, 60}, {shoes3, 50}, {shoes4, 20}, {shoes1, 2}})
        t.addToStock(type, amount);
    game.arriveAtRoutePoint(*c);

    struct Case {
        int type;
        double bought;
    };
    const Case cases[] = {
        {bulk, 100}, // 100 kg of it
        {shoes2, 60}, // 120 kg, the whole stack
        {shoes3, 50}, // 150 kg more, 270 in all
        {shoes4, 7}, // the whole 80 kg would not fit: 7 pairs, 298 kg
        {shoes1, 2}, // the last 2 kg still fit whole
    };
    for (const Case& k : cases) EXPECT_EQ(held(*c, k.type), k.bought) << "item " << k.type;
    EXPECT_EQ(inStock(t, shoes4), 13);
}

TEST_F(RouteCaravans, LiquidsAreBoughtOnlyAsFarAsTheContainersHoldThem) {
    struct Case {
        double cans, bought;
    };
    for (const Case k : {Case{2, 40}, Case{0, 0}}) {
        auto c = routeCaravan(4, 0, 5);
        c->addCargo(can, k.cans);
        town(2).stock.clear();
        town(2).addToStock(oil, 200);
        const double before = c->money + town(2).money;
        game.arriveAtRoutePoint(*c);
        EXPECT_DOUBLE_EQ(held(*c, oil), k.bought) << k.cans << " cans";
        EXPECT_DOUBLE_EQ(inStock(town(2), oil), 200 - k.bought) << k.cans << " cans";
        EXPECT_DOUBLE_EQ(c->money + town(2).money, before);
    }
}

TEST_F(RouteCaravans, TheNextPointIsTheNextActiveTownWrappingPastTheEnd) {
    struct Case {
        int from;
        std::vector<bool> active;
        int next;
    };
    const Case cases[] = {
        {0, {true, true, true, true}, 1},
        {0, {true, false, true, true}, 2},
        {2, {true, true, true, false}, 0}, // past the end
        {3, {false, false, true, true}, 2}, // wraps and goes on skipping
    };
    for (const Case& k : cases) {
        for (int i = 0; i < 4; ++i) town(i).active = k.active[std::size_t(i)];
        auto c = routeCaravan(1, k.from);
        game.arriveAtRoutePoint(*c);
        EXPECT_EQ(c->routePoint, k.next) << "from " << k.from;
        EXPECT_EQ(c->nowGoingToTown, k.next) << "from " << k.from;
    }
}

TEST_F(RouteCaravans, WithNoOtherActiveTownTheCaravanWaitsADayWhereItIs) {
    for (const std::vector<bool>& active :
         {std::vector<bool>{false, false, false, false}, {false, true, false, false}}) {
        for (int i = 0; i < 4; ++i) town(i).active = active[std::size_t(i)];
        auto c = routeCaravan(1, 1);
        c->x = 400;
        game.arriveAtRoutePoint(*c);
        EXPECT_EQ(c->routePoint, 1);
        EXPECT_EQ(c->stepsLeft, GameData::routeWaitSteps);
        EXPECT_EQ(c->moveX, 0);
        EXPECT_EQ(c->moveY, 0);
    }
}

TEST_F(RouteCaravans, AVisitMovesMoneyAndMakesNone) {
    // No trade happens: only the visit's share changes hands, a tenth of the cash, at most
    // 10000 a member of the crew.
    struct Case {
        double money;
        int crew;
        double spent;
    };
    const Case cases[] = {{100000, 5, 10000}, {1000000, 5, 50000}, {-500, 5, 0}, {0, 5, 0}};
    for (const Case& k : cases) {
        auto c = routeCaravan(1, 0, k.crew);
        c->money = k.money;
        const double townMoney = town(0).money;
        game.arriveAtRoutePoint(*c);
        EXPECT_EQ(c->money, k.money - k.spent) << k.money;
        EXPECT_EQ(town(0).money, townMoney + k.spent) << k.money;
    }
}

TEST_F(RouteCaravans, SuppliesSinceTheLastStopAreTakenInOneSum) {
    auto c = routeCaravan(1, 0, 2);
    c->addCargo(hay, 5);
    c->addCargo(meal, 0.2); // 728 kcal, eaten whole
    c->addCargo(loaf, 10);
    c->lastConsumption = Caravan::NaN;
    game.consumeFromLastPoint(*c);
    EXPECT_EQ(c->lastConsumption, game.Time);
    EXPECT_DOUBLE_EQ(held(*c, meal), 0.2); // the first call only stamps the time

    const CaravanConsProd daily = c->getConsumptionProduction();
    const double eaten = daily.foodConsumption / 2 - 728;
    ASSERT_GT(eaten, 0);
    ASSERT_LT(eaten, 5000);
    game.Time += 43200;
    game.consumeFromLastPoint(*c);
    EXPECT_EQ(c->lastConsumption, game.Time);
    EXPECT_EQ(c->findCargo(meal), nullptr);
    EXPECT_EQ(held(*c, loaf), 10 - std::ceil(eaten / 500)); // whole loaves, rounded up
}

TEST_F(RouteCaravans, RefillBuysUpToTheTarget) {
    auto c = routeCaravan(1);
    Town& t = town(0);
    c->addCargo(hay, 10);
    t.addToStock(hay, 30);
    game.refillSupply(*c, hay, 50, t); // needs 40, the market has 30
    EXPECT_EQ(held(*c, hay), 40);
    EXPECT_EQ(inStock(t, hay), 0);
    game.refillSupply(*c, hay, 20, t); // holds more than that
    EXPECT_EQ(held(*c, hay), 40);

    // Food by kilocalories: three loaves (1500), then 2500 kcal of the meal; the scan stops.
    t.addToStock(loaf, 3);
    t.addToStock(meal, 5);
    t.addToStock(single, 1);
    const double before = c->money + t.money;
    game.refillSupply(*c, "food", 4000, t);
    EXPECT_EQ(held(*c, loaf), 3);
    EXPECT_NEAR(held(*c, meal), 2500.0 / 3640, 1e-12);
    EXPECT_DOUBLE_EQ(c->money + t.money, before);

    // A whole loaf more for the last 200 kcal.
    t.stock.clear();
    t.addToStock(loaf, 5);
    game.refillSupply(*c, "food", 4200, t);
    EXPECT_EQ(held(*c, loaf), 4);
}

TEST_F(RouteCaravans, ARouteCaravanGetsFixedStepsToItsTown) {
    struct Case {
        double x, y;
        double steps, moveX, moveY, heading;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {3, 0, 0, 0, 0, pi / 2}, // under one step of 4: it arrives on its next move
        {0, -100, 25, 0, -4, 0},
        {30, 40, 12, 2.5, 40.0 / 12, std::atan2(30, -40)},
    };
    for (const Case& k : cases) {
        TownPreset p;
        p.x = k.x;
        p.y = k.y;
        game.Towns[3] = std::make_shared<Town>(3, &game, p);
        auto c = routeCaravan(1);
        c->staticMode = true;
        c->staticModeSpeed = 12; // 4 map units a step
        c->guardPosition = PointRecord{1, 1};
        game.directCaravanToTown(*c, 3);
        EXPECT_EQ(c->stepsLeft, k.steps) << k.x << "," << k.y;
        EXPECT_DOUBLE_EQ(c->moveX, k.moveX) << k.x << "," << k.y;
        EXPECT_DOUBLE_EQ(c->moveY, k.moveY) << k.x << "," << k.y;
        EXPECT_NEAR(c->direction, std::fmod(k.heading + 2 * pi, 2 * pi), 1e-12) << k.x << "," << k.y;
        EXPECT_EQ(c->nowGoingToTown, 3);
        EXPECT_FALSE(c->guardPosition);
        EXPECT_TRUE(c->moving);
    }
}

TEST_F(RouteCaravans, TheNearestTownCountsAlongTheAxes) {
    const double where[4][2] = {{10, 10}, {15, 0}, {1, 1}, {2, 0}};
    for (int i = 0; i < 4; ++i) {
        TownPreset p;
        p.x = where[i][0];
        p.y = where[i][1];
        p.constantPopulation = i == 3;
        game.Towns[std::size_t(i)] = std::make_shared<Town>(i, &game, p);
    }
    town(2).active = false;
    auto c = std::make_shared<Caravan>(1, nullptr, &game);
    Caravan stranger(1, nullptr, &game);
    game.Caravans = {std::make_shared<Caravan>(0, nullptr, &game), c};

    // 10 east and 10 north is 20 away, 15 east is 15: the second wins; the inactive town and
    // the one of constant population do not count.
    EXPECT_TRUE(game.directCaravanToNearestTown(*c));
    EXPECT_EQ(c->nowGoingToTown, 1);
    EXPECT_FALSE(game.directCaravanToNearestTown(stranger));
    EXPECT_TRUE(std::isnan(stranger.nowGoingToTown));
    EXPECT_FALSE(game.directCaravanToNearestTown(5));
    c->x = 9;
    c->y = 9;
    EXPECT_TRUE(game.directCaravanToNearestTown(1));
    EXPECT_EQ(c->nowGoingToTown, 0);
}

TEST_F(RouteCaravans, AKnownPriceKeepsTheNewestOfEachDirection) {
    const TownLocation& shop = town(1).locations[1];
    game.Time = 1000;
    game.addKnownPrice(single, town(1), shop, 12, false);
    ASSERT_EQ(game.knownPrices.size(), 1u);
    const KnownPrice& k = game.knownPrices[0];
    EXPECT_EQ((std::vector<int>{k.item, k.town, k.location}), (std::vector<int>{single, 1, 1}));
    EXPECT_EQ(k.sellPrice, 12);
    EXPECT_EQ(k.sellTime, 1000);
    // Seen only when selling: no buying price yet.
    EXPECT_TRUE(std::isnan(k.buyPrice));
    EXPECT_EQ(k.buyTime, 0);

    game.addKnownPrice(single, town(1), shop, 15, true);
    game.addKnownPrice(single, town(1), shop, 16, true); // the same moment: the later call wins
    game.Time = 900;
    game.addKnownPrice(single, town(1), shop, 99, true); // older than what is kept
    EXPECT_EQ(game.knownPrices.size(), 1u);
    EXPECT_EQ(game.knownPrices[0].buyPrice, 16);
    EXPECT_EQ(game.knownPrices[0].buyTime, 1000);
    EXPECT_EQ(game.knownPrices[0].sellPrice, 12);

    // Another shop is another record; a place that is not one of the town's shops, and a
    // town that is not in the world, record nothing.
    game.addKnownPrice(single, town(1), town(1).locations[0], 3, true);
    EXPECT_EQ(game.knownPrices.size(), 2u);
    TownLocation storage;
    game.addKnownPrice(single, town(1), storage, 3, true);
    Town elsewhere(5, &game, TownPreset{});
    elsewhere.locations.resize(1);
    game.addKnownPrice(single, elsewhere, elsewhere.locations[0], 3, true);
    EXPECT_EQ(game.knownPrices.size(), 2u);
}

} // namespace
} // namespace q2
