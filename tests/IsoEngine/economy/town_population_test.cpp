// A town's population, its unemployed, the people for hire and the growth of its works.
#include <cmath>
#include <memory>
#include <vector>

#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/entities/Character.h"
#include "economy_fixture.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::EconomyTest;

constexpr int weaving = 12; // cloth into fabric
constexpr int cloth = 87;
constexpr int fabric = 95;

class TownPopulation : public EconomyTest {
protected:
    void SetUp() override { rt::Random::reseed(26); }
    void TearDown() override { rt::Random::clearInjectedDraws(); }

    // A town in the game's list, built from a preset the test shapes.
    std::shared_ptr<Town> placed(TownPreset p, int type = 1) {
        p.name = 30001;
        p.tax = 0.1;
        auto t = std::make_shared<Town>(type, &game, std::move(p));
        if (int(game.Towns.size()) <= type) game.Towns.resize(std::size_t(type) + 1);
        game.Towns[std::size_t(type)] = t;
        return t;
    }

    static TownPreset preset(double population, std::vector<IndustryPreset> works = {}) {
        TownPreset p;
        p.population = population;
        p.noPeopleToHire = true;
        p.industries = std::move(works);
        return p;
    }
};

TEST_F(TownPopulation, OnlyARichTownGainsAnInhabitantAndNoneLosesOne) {
    const struct {
        double wealth;
        bool constant;
        double after;
    } cases[] = {
        {2.5, false, 101}, {2.0, false, 101}, {1.99, false, 100}, {0.5, false, 100}, {2.5, true, 100},
    };
    for (const auto& c : cases) {
        TownPreset p = preset(100);
        p.constantPopulation = c.constant;
        auto t = placed(p);
        t->population = 100;
        t->GDPperCapita = gdpFor(c.wealth);
        rt::Random::injectDraws({0.0005, 0.0005});
        t->updatePopulation();
        rt::Random::clearInjectedDraws();
        EXPECT_EQ(t->population, c.after) << "wealth " << c.wealth;
    }
}

TEST_F(TownPopulation, UnemployedDriftTowardThoseWhoCanWork) {
    const struct {
        double population, unemployed;
        std::vector<double> draws;
        double after;
    } cases[] = {
        // 85 can work, 81 idle: a gap of 4 takes a draw above one half.
        {100, 81, {0.51, 0.5, 0.5}, 82},
        {100, 81, {0.49, 0.5, 0.5}, 81},
        // Too many idle: they fall the same way.
        {100, 89, {0.51, 0.5, 0.5}, 88},
        {100, 89, {0.49, 0.5, 0.5}, 89},
        // The two nudges are independent.
        {100, 85, {0.01, 0.5}, 86},
        {100, 85, {0.5, 0.01}, 84},
        // Above the whole population after the nudges: held to it.
        {10, 12, {0.99, 0.5, 0.5}, 10},
    };
    for (const auto& c : cases) {
        auto t = placed(preset(c.population));
        t->unemployed = c.unemployed;
        rt::Random::injectDraws(c.draws);
        t->updateEmployment();
        rt::Random::clearInjectedDraws();
        EXPECT_EQ(t->unemployed, c.after) << c.unemployed << " idle of " << c.population;
    }
}

TEST_F(TownPopulation, ATownShortOfHandsShedsAJobUnlessItsEmploymentIsStable) {
    for (const bool stable : {false, true}) {
        TownPreset p = preset(1, {{weaving, 1}});
        p.stableEmployment = stable;
        auto t = placed(p);
        t->population = 1;
        t->unemployed = 0;
        ASSERT_EQ(t->employedTownspeople(), 1);
        rt::Random::injectDraws({0.5, 0.5, 0});
        t->updateEmployment();
        rt::Random::clearInjectedDraws();
        EXPECT_EQ(t->industries.size(), stable ? 1u : 0u) << "the last worker takes the works with him";
        EXPECT_EQ(t->unemployed, 0) << "and does not come back as unemployed";
    }
}

TEST_F(TownPopulation, ThePoolForHireFollowsHalfTheUnemployed) {
    TownPreset p = preset(100);
    p.noPeopleToHire = false;
    auto t = placed(p);
    t->people.clear();
    t->unemployed = 40;
    // No one to leave; 0.99 × 20 × 0.25 = 4.95 arrive, the fraction by chance.
    rt::Random::injectDraws({0, 0.5, 0.99, 0});
    t->updatePeopleForHire();
    rt::Random::clearInjectedDraws();
    EXPECT_EQ(t->people.size(), 5u);

    auto kept = std::make_shared<Character>();
    kept->dontRemoveFromTown = true;
    t->people = {kept};
    t->unemployed = 400;
    // 200 × 0.1 × 0.99 × 0.5 = 9.9 would leave; only the one who may not stays.
    rt::Random::injectDraws({0.99, 0, 0, 0});
    t->updatePeopleForHire();
    rt::Random::clearInjectedDraws();
    EXPECT_EQ(t->people.back(), kept);
}

TEST_F(TownPopulation, NewcomersAskForWhatTheWealthPays) {
    game.difficulty = 1;
    TownPreset p = preset(100);
    p.noPeopleToHire = false;
    p.salaryCoefficient = 2;
    auto t = placed(p);
    t->GDPperCapita = gdpFor(1);
    for (int i = 0; i < 20; ++i) {
        t->people.clear();
        t->unemployed = 40;
        t->updatePeopleForHire();
        for (const auto& person : t->people) {
            EXPECT_GE(person->salaryCoefficient, 0.84 - 1e-9);
            EXPECT_LE(person->salaryCoefficient, 1.96 + 1e-9);
        }
    }
}

// The weaving works' score is 0.1 of the cloth surplus less the fabric surplus.
TEST_F(TownPopulation, TheWorksThatHelpMostGrowFirstInListOrderAndARichTownGrowsEvenAtALoss) {
    const double growth = Industry(weaving, 1, nullptr).pricePerUnit() * 0.5;
    const double perHead = growth * 10;
    const struct {
        double clothMade, fabricMade, money;
        int grows; // index of the works that grows, −1 none
    } cases[] = {
        {10, 0, perHead * 4, 0}, // a tie: the first one
        {0, 10, perHead * 4, -1}, // fabric in surplus: no gain, not rich enough to grow anyway
        {0, 10, perHead * 6, 0}, // rich: the best of the candidates even below 0
    };
    for (const auto& c : cases) {
        auto t = placed(preset(100, {{weaving, 3}, {weaving, 3}}));
        t->unemployed = 10;
        t->GDPperCapita = perHead;
        t->money = c.money;
        const TownConsProd balance{{{cloth, c.clothMade}, {fabric, c.fabricMade}}, {}};
        t->expandIndustries(balance);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(t->industries[std::size_t(i)]->employees, i == c.grows ? 4 : 3) << "works " << i;
        EXPECT_EQ(t->unemployed, c.grows >= 0 ? 9 : 10);
    }
}

TEST_F(TownPopulation, WithoutIdleHandsOnlyWorksThatNeedNoWorkersCanGrow) {
    auto t = placed(preset(100, {{weaving, 3}}));
    t->unemployed = 5; // not above 5 % of the town
    t->GDPperCapita = 0;
    t->money = 1e9;
    t->expandIndustries({{{cloth, 10}}, {}});
    EXPECT_EQ(t->industries[0]->employees, 3);
}

TEST_F(TownPopulation, TheCostOfGrowingGoesToShopsAndTownsToTheLastEuro) {
    TownPreset p = preset(100, {{weaving, 3}});
    TownLocationPreset shop;
    shop.category = 1;
    shop.subCategory = 2;
    p.locations = {shop};
    auto t = placed(p);
    TownPreset hidden = preset(10);
    hidden.storyOnly = true;
    auto story = placed(hidden, 2);
    auto other = placed(preset(10), 3);
    const auto worldMoney = [&] { return t->money + t->locations[0].money + story->money + other->money; };
    for (int i = 0; i < 30; ++i) {
        t->unemployed = 10;
        t->GDPperCapita = 0;
        t->money = 1e6;
        story->money = 0;
        const double before = worldMoney();
        t->expandIndustries({{{cloth, 10}}, {}});
        EXPECT_NEAR(worldMoney(), before, 1e-6);
        EXPECT_EQ(story->money, 0) << "towns of the story alone get nothing";
    }
}

} // namespace
} // namespace q2
