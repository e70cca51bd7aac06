// The town economy cycle: its schedule, the works' fractions, food, water, the history kept,
// the wealth measured, the story's turns and the police.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/MapMode.h"
#include "economy_fixture.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::EconomyTest;

constexpr int water = 1;
constexpr int cloth = 87; // what the weaving works use
constexpr int fabric = 95; // what they make: 2.7 a cycle at two workers
constexpr int cash = 97;
constexpr int dates = 45; // food by the kg
constexpr int eggs = 72; // food by the piece, ten grams each

double held(const Town& t, int itemType) {
    double sum = 0;
    for (const auto& stack : t.stock)
        if (stack->type == itemType) sum += stack->_amount;
    return sum;
}

double listed(const std::vector<ItemAmount>& list, int itemType) {
    for (const auto& e : list)
        if (e.item == itemType) return e.amount;
    return 0;
}

class TownCycle : public EconomyTest {
protected:
    void SetUp() override {
        rt::Random::reseed(25);
        game.mapMode = std::make_shared<MapMode>(&game);
    }
    void TearDown() override { rt::Random::clearInjectedDraws(); }

    // A town in the game's list with an empty market and treasury, its counter at 0; its works
    // keep their hands, however few people live there.
    std::shared_ptr<Town> placed(double population, std::vector<IndustryPreset> works = {}, int type = 1) {
        TownPreset p = town(population, std::move(works), type)->preset();
        p.stableEmployment = true;
        auto t = std::make_shared<Town>(type, &game, std::move(p));
        t->stock.clear();
        t->money = 0;
        t->cycleCounter = 0;
        if (int(game.Towns.size()) <= type) game.Towns.resize(std::size_t(type) + 1);
        game.Towns[std::size_t(type)] = t;
        return t;
    }

    // Half a day on: every town runs one cycle.
    void cycle() {
        game.Time += 43200;
        game.gameSpeed = GameData::townCycleLength / GameData::mapModeTimeMultiplier;
        game.runTownStage(false);
    }
};

TEST_F(TownCycle, TheScheduleRunsEachCycleDueDatedWhenItFellDue) {
    const struct {
        int counter;
        double speed;
        bool forced, active;
        std::vector<double> secondsBack; // of each point opened, oldest first
        int counterAfter;
    } cases[] = {
        {719, 1, false, true, {180}, 3},       {1496, 1, false, true, {60 * (720 + 60), 60 * 60}, 60},
        {100, 1, true, true, {60 * 104}, 104}, {715, 1, false, true, {}, 719},
        {100, 0, true, true, {}, 100}, // a paused clock runs no stage, forced or not
        {719, 3, true, false, {}, 719}, // an inactive town's counter stands still
    };
    for (const auto& c : cases) {
        auto t = placed(0);
        t->cycleCounter = c.counter;
        t->active = c.active;
        game.gameSpeed = c.speed;
        game.runTownStage(c.forced);
        std::vector<double> back;
        for (auto it = t->historicalData.rbegin(); it != t->historicalData.rend(); ++it)
            back.push_back(game.Time - it->time);
        EXPECT_EQ(back, c.secondsBack) << "counter " << c.counter;
        EXPECT_EQ(t->cycleCounter, c.counterAfter) << "counter " << c.counter;
    }
}

TEST_F(TownCycle, FractionsWaitForTheNextCycleAndCashGoesToTheTreasury) {
    auto t = placed(0, {{12, 2, true}, {22, 1, true}});
    t->addToStock(cloth, 1000);

    cycle();
    EXPECT_EQ(held(*t, fabric), 2);
    EXPECT_NEAR(listed(t->incompleteProduction, fabric), 0.7, 1e-9);
    EXPECT_EQ(t->money, 92) << "92.5 made, the half waits";
    EXPECT_NEAR(listed(t->incompleteProduction, cash), 0.5, 1e-9);
    EXPECT_NEAR(listed(t->historicalData[0].production, fabric), 2.7, 1e-9);

    cycle();
    EXPECT_EQ(held(*t, fabric), 5) << "3.4 with the carry: 3 more";
    EXPECT_NEAR(listed(t->incompleteProduction, fabric), 0.4, 1e-9);
    EXPECT_EQ(t->money, 92 + 93);
    EXPECT_EQ(listed(t->incompleteProduction, cash), 0);
    EXPECT_EQ(held(*t, cash), 0) << "cash never enters the market";
    EXPECT_NEAR(listed(t->historicalData[0].production, fabric), 2.7, 1e-9) << "the history shows what was made";
    EXPECT_NEAR(held(*t, cloth), 1000 - 2 * 7, 1e-9);
}

// One cycle of cloth makes the only product of the town's life: the week's mean per head
// counts the points there are, then the newest fourteen.
TEST_F(TownCycle, HistoryKeepsThirtyDaysAndWealthAveragesTheWeekThereIs) {
    auto t = placed(100, {{12, 2, true}});
    t->addToStock(cloth, 7);
    const double firstGDP = 2.7 * game.globalItemPrice(fabric) / 0.5;
    for (int k = 1; k <= 61; ++k) {
        cycle();
        const double expected = k <= 14 ? firstGDP / 100 / k : 0;
        ASSERT_NEAR(t->GDPperCapita, expected, 1e-9) << "cycle " << k;
    }
    EXPECT_EQ(t->historicalData.size(), 60u);
    EXPECT_EQ(t->historicalData.front().population, 100);
    // Past thirty days the oldest point's room is reused for the newest: dated now, newest first,
    // holding nothing of the cycle it once was (the first, which made cloth).
    EXPECT_EQ(t->historicalData.front().time, game.Time - 60.0 * t->cycleCounter);
    for (std::size_t i = 1; i < t->historicalData.size(); ++i)
        ASSERT_EQ(t->historicalData[i - 1].time - t->historicalData[i].time, 43200) << "point " << i;
    EXPECT_TRUE(t->historicalData.front().production.empty());

    auto empty = placed(0, {}, 2);
    cycle();
    EXPECT_EQ(empty->GDPperCapita, 0) << "a point without people counts nothing, but counts";
}

TEST_F(TownCycle, OneFoodFeedsTheWholeDemandAsFarAsItLasts) {
    const struct { double stock; } cases[] = {{1000}, {50}};
    for (const auto& c : cases) {
        auto t = placed(100);
        t->addToStock(dates, c.stock);
        const double kcal = t->totalFoodConsumption() * 0.5;
        cycle();
        const double eaten = std::min(kcal / 1210, c.stock);
        EXPECT_NEAR(listed(t->historicalData[0].consumption, dates), eaten, 1e-9) << c.stock;
        EXPECT_NEAR(held(*t, dates), c.stock - eaten < 0.05 ? 0 : c.stock - eaten, 1e-9) << c.stock;
    }
}

// With every draw at 0.5 a pass gives the food nearest the ideal price one chunk and a food
// ten times as far off a tenth of one, until the demand is met.
TEST_F(TownCycle, FoodNearTheIdealPriceIsEatenFirst) {
    auto t = placed(100);
    t->addToStock(dates, 1000);
    t->addToStock(66, 1000);
    t->prices[dates] = 1;
    t->prices[66] = 1000;
    const double kcal = t->totalFoodConsumption() * 0.5, chunk = kcal / 2;
    rt::Random::injectDraws(std::vector<double>(20, 0.5));
    cycle();
    const auto& eaten = t->historicalData[0].consumption;
    EXPECT_NEAR(listed(eaten, dates) * 1210, chunk + 0.9 * chunk, 1e-6);
    EXPECT_NEAR(listed(eaten, 66) * 3400, 0.1 * chunk, 1e-6);
}

// How far from the ideal price per kcal a food stands, dearer ones counting five times as far
// as cheaper ones: the nearer food takes a whole chunk a pass, the other a chunk over how
// many times as far it is.
TEST_F(TownCycle, FoodDearerThanTheIdealCountsFiveTimesAsFarAsCheaperFood) {
    constexpr int cheap = dates, dear = 66;
    const double averageBefore = GameData::foodAveragePrice;
    GameData::foodAveragePrice = 0.002;
    const struct {
        const char* what;
        double cheapAt, dearAt; // price per kcal over the ideal
        double cheapShare; // of the kcal eaten
    } cases[] = {
        {"a fifth as far dearer is as near", 0.5, 1.1, 0.5},
        {"as far dearer is five times as far", 0.5, 1.5, 0.9},
        {"a twenty-fifth as far dearer is five times nearer", 0.5, 1.02, 0.2}, // a fifth of a chunk, two passes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = placed(100);
        t->addToStock(cheap, 1e6);
        t->addToStock(dear, 1e6);
        // The asking price is nearly proportional to the base price: a few steps settle it.
        const auto pricePerKcalAt = [&](int food, double share) {
            const double calories = Item::getDataFromType(food).goods->calories;
            t->prices[food] = calories * t->perfectFoodPrice() * share;
            for (int step = 0; step < 8; ++step) {
                const double asked = game.calculatePrice(*t, food, 1, true) / calories;
                t->prices[food] *= share * t->perfectFoodPrice() / asked;
            }
        };
        pricePerKcalAt(cheap, c.cheapAt);
        pricePerKcalAt(dear, c.dearAt);
        const double kcal = t->totalFoodConsumption() * 0.5;
        rt::Random::injectDraws(std::vector<double>(20, 0.5));
        cycle();
        const auto& eaten = t->historicalData[0].consumption;
        const double cheapKcal = listed(eaten, cheap) * Item::getDataFromType(cheap).goods->calories;
        const double dearKcal = listed(eaten, dear) * Item::getDataFromType(dear).goods->calories;
        EXPECT_NEAR(cheapKcal + dearKcal, kcal, 1e-6 * kcal);
        EXPECT_NEAR(cheapKcal, c.cheapShare * kcal, 1e-6 * kcal);
    }
    GameData::foodAveragePrice = averageBefore;
}

TEST_F(TownCycle, WaterIsWhatTheFoodLeavesAndIsRecordedAsDrunk) {
    const struct {
        int food;
        double waterStock, drunk; // per 100 people and cycle
    } cases[] = {
        {0, 500, 100},
        {0, 0, 100}, // no water on the market: drunk all the same
        {67, 500, 0}, // melons hold more than the thirst
        {eggs, 500, 0}, // ten-gram eggs hold grams, not litres, of water
    };
    for (const auto& c : cases) {
        auto t = placed(100);
        if (c.waterStock > 0) t->addToStock(water, c.waterStock);
        double drunk = c.drunk;
        if (c.food) {
            t->addToStock(c.food, 1e6);
            if (c.food == eggs) {
                const double eaten = t->totalFoodConsumption() * 0.5 / 14;
                drunk = 100 - eaten * 0.01 * 0.4;
            }
        }
        cycle();
        EXPECT_NEAR(listed(t->historicalData[0].consumption, water), drunk, 1e-6) << "food " << c.food;
        EXPECT_NEAR(held(*t, water), std::max(c.waterStock - drunk, 0.0), 1e-6) << "food " << c.food;
    }
}

// A stack nobody makes, uses or wears goes in cycles whose draw is below 0.1, three picks.
TEST_F(TownCycle, UnwantedStockIsSoldOffAtTheAskingPrice) {
    constexpr int rifleAmmo = 20;
    auto t = placed(0);
    t->addToStock(rifleAmmo, 0.3);
    t->addToStock(rifleAmmo + 1, 100);
    // The two nudges of the unemployed come first.
    rt::Random::injectDraws({0.5, 0.5, 0.5});
    cycle();
    EXPECT_EQ(t->stock.size(), 2u) << "no sale at a draw of 0.5";

    // Below 0.1: pick the first stack, sell max(round(0.3 * 0.9), 1) = 1; then the second,
    // round(100 * 0.25) = 25, then it again, round(75 * 0.5) = 38.
    const double first = game.calculatePrice(*t, rifleAmmo, 1, true);
    const double second = game.calculatePrice(*t, rifleAmmo + 1, 25, true);
    t->stock[1]->_amount = 75;
    const double third = game.calculatePrice(*t, rifleAmmo + 1, 38, true);
    t->stock[1]->_amount = 100;
    rt::Random::injectDraws({0.5, 0.5, 0.05, 0.0, 0.9, 0.0, 0.25, 0.0, 0.5});
    cycle();
    ASSERT_EQ(t->stock.size(), 1u) << "the small stack went whole, one unit sold for it";
    EXPECT_EQ(t->stock[0]->_amount, 100 - 25 - 38);
    EXPECT_NEAR(t->money, first + second + third, 1e-6);
}

TEST_F(TownCycle, SmugglingOddsRiseWithTheLoadUpToTheSkill) {
    const struct {
        int action;
        double amount, skill, chance;
    } cases[] = {
        {1, 0, 10, 0},     {1, 5, 10, 0.01},  {1, 10, 10, 0.02},
        {2, 10, 10, 0.03}, {1, 20, 10, 0.02}, // twice the skill is as likely as once, no longer never
        {2, 40, 10, 0.03}, {1, 10, 0, 0}, // no skill, no odds
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Town::smugglingDetectionChance({c.action, c.amount, c.skill}), c.chance, 1e-12)
            << c.action << ": " << c.amount << " kg at skill " << c.skill;
}

TEST_F(TownCycle, OnceAnOffenceIsFoundTheRestAreClosedToo) {
    game.Story = std::make_shared<Qavrelin2MainStory>();
    game.factionRelations = {{}, {0}, {0, 0}};
    auto t = placed(0);
    t->setFaction(2);
    t->illegalActions = {{1, 16, 100}, {1, 100, 100}, {2, 9, 100}, {1, 4, 100}};
    // The nudges of the unemployed, the market draw, then per file: found out or not, and when
    // not, closed or not.
    rt::Random::injectDraws({0.5, 0.5, 0.5, 0.99, 0.5, 0.99, 0.05, 0.0, 0.99});
    cycle();
    ASSERT_EQ(t->illegalActions.size(), 1u) << "only the file tested before the find stays open";
    EXPECT_EQ(t->illegalActions[0].amount, 16);
    EXPECT_EQ(game.Story->specificReputations[8], 3) << "round(sqrt(9))";
    EXPECT_EQ(game.getFactionRelations(2, 0, true), -6);
    EXPECT_EQ(game.mapMode->openDialoguesData, (std::vector<OpenDialogueRecord>{{19, t->name()}}));

    t->illegalActions = {{1, 16, 100}, {1, 0, 0}};
    rt::Random::injectDraws({0.5, 0.5, 0.5, 0.99, 0.5, 0.0, 0.5});
    cycle();
    EXPECT_EQ(t->illegalActions.size(), 2u) << "an undetected file stays open nine times in ten";
}

TEST_F(TownCycle, TheStoryTurnsInItsTownsOnlyInAStoryGame) {
    const double assassination = game.Time + 43200, negotiationsEnd = game.Time + 43200 - 259200;
    const struct {
        int town;
        bool storyMode, dead, left;
        double shift; // seconds added to the stored time
        std::vector<StoryCall> calls;
        bool dialogue;
    } cases[] = {
        {17, true, false, false, 0, {{StoryCall::Kind::MajorEvent, 9, {}}}, true},
        {17, true, false, false, 1, {}, false},
        {17, true, true, false, 0, {}, false},
        {17, false, false, false, 0, {}, false},
        {20, true, false, false, -1, {{StoryCall::Kind::MajorEvent, 16, {}}}, false},
        {20, true, false, false, 0, {}, false}, // three days exactly are not more than three days
        {20, true, false, true, -1, {}, false},
    };
    for (const auto& c : cases) {
        GameData fresh;
        fresh.mapMode = std::make_shared<MapMode>(&fresh);
        fresh.storyMode = c.storyMode;
        fresh.Story = std::make_shared<Qavrelin2MainStory>();
        Qavrelin2MainStory& s = *fresh.Story;
        s.fafnirStartsKukulAssassination = true;
        s.kukulIsDead = c.dead;
        s.kukulAssassinationTime = assassination + c.shift;
        s.negotiationsOver = true;
        s.loisLeft = c.left;
        s.negotiationEndTime = negotiationsEnd + c.shift;
        TownPreset p;
        p.noPeopleToHire = true;
        fresh.Towns.resize(std::size_t(c.town) + 1);
        fresh.Towns[std::size_t(c.town)] = std::make_shared<Town>(c.town, &fresh, p);
        fresh.Towns[std::size_t(c.town)]->cycleCounter = 0;
        fresh.Time += 43200;
        fresh.gameSpeed = 180;
        fresh.runTownStage(false);
        EXPECT_EQ(fresh.storyInterface.recordedCalls(), c.calls) << "town " << c.town << " shift " << c.shift;
        const auto expected =
            c.dialogue ? std::vector<OpenDialogueRecord>{{15, {}}} : std::vector<OpenDialogueRecord>{};
        EXPECT_EQ(fresh.mapMode->openDialoguesData, expected) << "town " << c.town;
    }
}

} // namespace
} // namespace q2
