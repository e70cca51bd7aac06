#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "upkeep_fixture.h"
#include "world_driver.h"

namespace q2::testing {
namespace {

constexpr int water = 1;
constexpr int meat = 45;
constexpr int fuel = 64;
constexpr int generator = 81; // burns fuel, makes electricity
constexpr int waterMaker = 198;
constexpr int charger = 217;
constexpr int uncharged = 218;
constexpr int charged = 219;
constexpr int barrel = 170; // 500 litres
constexpr int framesPerDay = 1440 / 12; // at speed 3

// Five people (one a mercenary on automatic pay), an adult pair of the herd not milked, a
// cart, a car, a generator, a water maker, a charger with batteries, spare barrels, forage
// and hunting on, one history point, crossing empty land at speed 3.
class LongJourney : public UpkeepTest {
protected:
    std::map<int, double> start, toppedUp;

    void SetUp() override {
        UpkeepTest::SetUp();
        for (int i = 0; i < 5; ++i) addPerson(*player, i == 4 ? 2 : 1);
        auto& hired = *player->People.back();
        hired.salary = 300;
        hired.minSalary = 200;
        hired.payDay = game.Time;
        player->money = 100000;
        for (int gender : {1, 2}) {
            auto beast = std::make_shared<TransportUnit>(1);
            beast->gender = gender;
            beast->age = 2000;
            beast->maxAge = 10000;
            beast->weight = beast->idealWeight();
            beast->setHealth(beast->maxHealth());
            player->addTransport(beast);
        }
        player->addTransport(2);
        player->addTransport(13);
        player->milk = false;
        player->collectForage = true;
        player->hunt = true;
        for (GroupSettings& g : player->groupSettings) g.foodstuffs = {{Item::Items[meat]->subCategory, 1}};
        player->addCargo(barrel, 3);
        player->addCargo(generator, 1, true);
        player->addCargo(waterMaker, 1, true);
        player->addCargo(charger, 1, true);
        player->addCargo(uncharged, 6);
        player->addCargo(79, 5);
        player->addCargo(62, 50);
        topUp();
        GameData::newHistoricalPoint(*player, game.Time);
        start = cargo();
        toppedUp.clear();
    }

    std::map<int, double> cargo() const {
        std::map<int, double> out;
        for (const auto& s : player->Cargo) out[s->type] += s->_amount;
        return out;
    }

    void topUpTo(int type, double target) {
        const double before = stock(*player, type);
        if (before < target) player->addCargo(type, target - before);
        toppedUp[type] += stock(*player, type) - before;
    }
    void topUp() {
        topUpTo(water, 1000);
        topUpTo(meat, 400);
        topUpTo(fuel, 300);
    }

    void expectSound(int frameNo) const {
        SCOPED_TRACE(frameNo);
        ASSERT_TRUE(std::isfinite(player->money) && player->money >= 0);
        for (const auto& s : player->Cargo) {
            ASSERT_TRUE(std::isfinite(s->_amount) && s->_amount >= 0) << s->type;
            ASSERT_LE(s->inUse, s->amount() + 1e-9) << s->type;
        }
        for (const auto& p : player->People) {
            ASSERT_TRUE(std::isfinite(p->hunger) && p->hunger >= 0);
            ASSERT_TRUE(std::isfinite(p->thirst));
            ASSERT_TRUE(std::isfinite(p->weight()) && p->weight() >= 0);
            ASSERT_TRUE(std::isfinite(p->HP()));
            ASSERT_GE(p->morale(), 1);
            ASSERT_LE(p->morale(), 100);
        }
        for (const auto& u : player->Transport) {
            ASSERT_TRUE(std::isfinite(u->health()));
            if (u->maxLubricant() > 0) {
                ASSERT_TRUE(std::isfinite(u->lubricantLevel) && u->lubricantLevel >= 0);
            }
            if (u->maxWater() > 0) {
                ASSERT_TRUE(std::isfinite(u->waterLevel) && u->waterLevel >= 0);
            }
            if (u->category() == 1) {
                ASSERT_TRUE(std::isfinite(u->thirst) && u->thirst >= 0);
                ASSERT_TRUE(std::isfinite(u->hunger) && u->hunger >= 0);
                ASSERT_TRUE(std::isfinite(u->weight) && u->weight >= 0);
            }
        }
    }

    // Set: the frames run through the map's whole frame handler instead of the upkeep alone.
    std::unique_ptr<WorldDriver> driver;
    bool step() { return driver ? driver->frame() : frame(); }

    // False when the leader died; the run stops there.
    bool travel(int days, bool topUps) {
        for (int f = 0; f < days * framesPerDay; ++f) {
            const bool topUpDay = topUps && f > 0 && f % (30 * framesPerDay) == 0;
            if (topUpDay) topUp();
            // The whole tick stops a caravan whose cars ran dry; it sets off again once
            // refuelled, as a player would, rather than meeting the fuel box every frame.
            if (!driver || f == 0 || topUpDay) player->moving = true;
            if (!step()) return false;
            expectSound(f);
            if (::testing::Test::HasFatalFailure()) return true;
        }
        return true;
    }

    void expectAYearLosesNothingButWhatIsUsed() {
        ASSERT_TRUE(travel(365, true));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(player->People.size(), 5u);
        std::map<int, double> expected = start;
        for (const auto& [type, amount] : toppedUp) expected[type] += amount;
        for (const HistoryPoint& h : player->historicalData) {
            for (const ItemAmount& made : h.production) expected[made.item] += made.amount;
            for (const ItemAmount& used : h.consumption) expected[used.item] -= used.amount;
        }
        std::map<int, double> now = cargo();
        for (const auto& [type, amount] : now) expected.try_emplace(type, 0);
        for (const auto& [type, amount] : expected)
            EXPECT_NEAR(now[type], amount, 1e-6 * std::max(1.0, std::abs(amount))) << "item type " << type;
        // Each battery type balances on its own, so the charging must have happened.
        EXPECT_GT(now[charged], 0);
        EXPECT_GT(player->historicalData.size(), 1400u);
        EXPECT_LT(player->money, 100000); // the mercenary was paid
    }

    void expectTheLeaderDiesOnceWithoutTopUps() {
        EXPECT_FALSE(travel(365, false));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(game.mode, 6);
        EXPECT_TRUE(map->stopped);
        ASSERT_FALSE(player->People.empty());
        EXPECT_LE(player->People.front()->HP(), 0);
    }
};

TEST_F(LongJourney, AYearOnTheRoadLosesNothingButWhatIsUsed) { expectAYearLosesNothingButWhatIsUsed(); }

TEST_F(LongJourney, WithoutTopUpsTheLeaderDiesOnce) { expectTheLeaderDiesOnceWithoutTopUps(); }

// The same journey across an empty map, every frame the whole world tick.
class LongJourneyOnTheWorldTick : public LongJourney {
protected:
    void SetUp() override {
        LongJourney::SetUp();
        game.mapMode = map;
        driver = std::make_unique<WorldDriver>(game);
    }
};

TEST_F(LongJourneyOnTheWorldTick, AYearOnTheRoadLosesNothingButWhatIsUsed) { expectAYearLosesNothingButWhatIsUsed(); }

TEST_F(LongJourneyOnTheWorldTick, WithoutTopUpsTheLeaderDiesOnce) { expectTheLeaderDiesOnceWithoutTopUps(); }

} // namespace
} // namespace q2::testing
