/*
 * Checks how two groups on the map judge each other and how a battle between them is settled off
 * screen. checkBehavior gives a positive number for attack, a negative one for flight and 0 for
 * leaving the other alone. simulateBattle scores both groups, makes the loser inactive, wounds the
 * winner's people and removes its dead. Most inputs are pinned with fix, and battles get their
 * random draws injected, so the order of the draws is part of what these tests fix.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "groups_fixture.h"

namespace q2::testing {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using Meetings = GroupsTest;

// Rows fill this in field order, so {10, 50, 5} is power, morale and speed, with both flags left
// false.
struct Side {
    double power = 100;
    double morale = 50;
    double speed = 5;
    bool aggressive = false;
    bool fearless = false;
};

TEST_F(Meetings, CheckBehaviorAttacksFleesOrLeavesAlone) {
    // Here a decides about b. Attack is hostility * q / distance / b's speed: with relation -20
    // and q 0.6 that is 20 * 0.6 / 10 / 5 = 0.24. Flight is 1/relation * 1/q * 1/distance * b's
    // speed, negative because the relation is. With a powerless a, 1/q is infinite; times a speed
    // of 0 it has no value, and the answer must be 0.
    struct Case {
        const char* what;
        double relation;
        Side a, b;
        double distance;
        double expected;
    };
    // q = strength of a / strength of b * morale of a / 50.
    const Case cases[] = {
        {"-3 is hostile enough: 3 * 10 / 10 / 5", -3, {100, 50, 5, true}, {10, 50, 5}, 10, 0.6},
        {"-2.9 never fights", -2.9, {100, 50, 5, true}, {10, 50, 5}, 10, 0},
        {"-2.9 never flees", -2.9, {10, 50, 5}, {100, 50, 5, true}, 10, 0},
        {"fearless and aggressive: any hostile group", -3, {1, 50, 5, true, true}, {1e9, 50, 5, true}, 10, inf},
        {"fearless never flees", -50, {1, 50, 5, false, true}, {1e9, 50, 5, true}, 10, 0},
        {"not aggressive never attacks", -50, {1000, 50, 5}, {10, 50, 5, true}, 10, 0},
        {"nobody flees a group that is not aggressive", -50, {10, 50, 5}, {1000, 50, 5}, 10, 0},
        {"flight: (1/-5) * (1/0.1) * (1/10) * 5", -5, {10, 50, 5}, {100, 50, 5, true}, 10, -1},
        {"q 0.6, both aggressive: the attack test comes first", -20, {60, 50, 5, true}, {100, 50, 5, true}, 10, 0.24},
        {"no morale to count", -50, {1000, 0, 5, true}, {10, 50, 5, true}, 10, 0},
        {"no morale, fearless", -50, {1, 0, 5, true, true}, {10, 50, 5}, 10, 0},
        {"0 over 0 strengths", -50, {0, 50, 5, true}, {0, 50, 5, true}, 10, 0},
        {"distance 0 counts as 1, a standing victim as 0.1", -3, {100, 50, 5, true}, {10, 50, 0}, 0, 300},
        {"fearless at distance 0 against a standing victim", -3, {1, 50, 5, true, true}, {10, 50, 0}, 0, inf},
        {"an unknown distance is measured: both at 0, 0", -3, {100, 50, 5, true}, {10, 50, 5}, nan, 6},
        {"a powerless group flees a moving threat without end", -5, {0, 50, 5}, {100, 50, 5, true}, 10, -inf},
        {"and cannot weigh a standing one", -5, {0, 50, 5}, {100, 50, 0, true}, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Groups of earlier rows are dropped, so each row is judged with just its own two in the
        // game.
        game.Caravans.clear();
        game.setFactionRelations(1, 3, c.relation);
        auto a = group(1), b = group(3);
        fix(*a, c.a.power, c.a.morale, c.a.speed);
        fix(*b, c.b.power, c.b.morale, c.b.speed);
        a->aggressive = c.a.aggressive;
        a->fearless = c.a.fearless;
        b->aggressive = c.b.aggressive;
        const double result = map->checkBehavior(*a, *b, c.distance);
        ASSERT_FALSE(std::isnan(result));
        // Infinities need an exact comparison, since the difference EXPECT_NEAR takes between two
        // equal ones is NaN.
        if (std::isinf(c.expected)) EXPECT_EQ(result, c.expected);
        else EXPECT_NEAR(result, c.expected, 1e-12);
    }
}

TEST_F(Meetings, CheckBehaviorMeasuresTheDistanceItIsNotGiven) {
    game.setFactionRelations(1, 3, -3);
    auto a = group(1), b = group(3);
    fix(*a, 100, 50, 5);
    fix(*b, 10, 50, 5);
    a->aggressive = true;
    // Sides of 30 and 40 from a at 0, 0 make a distance of 50, so the result is 3 * 10 / 50 / 5 =
    // 0.12.
    b->x = 30;
    b->y = 40;
    EXPECT_DOUBLE_EQ(map->checkBehavior(*a, *b), 30.0 / 50 / 5);
}

// Live figures, no cache: a group of slaves only has no volunteer or mercenary to take a
// mood from.
TEST_F(Meetings, AGroupWithoutVolunteersOrMercenariesNeitherAttacksNorFlees) {
    game.setFactionRelations(1, 3, -50);
    auto a = group(1), b = group(3);
    for (int i = 0; i < 3; ++i) addPerson(*a, 4);
    addPerson(*b, 2);
    a->aggressive = true;
    b->aggressive = true;
    EXPECT_EQ(map->checkBehavior(*a, *b, 10), 0);
    addPerson(*a, 2);
    // Strength is live here and both groups are aggressive, so either attack or flight may come
    // out; the test asks just for a reaction.
    EXPECT_NE(map->checkBehavior(*a, *b, 10), 0);
}

TEST_F(Meetings, TheCompanionsFactionKeepsThePeaceWhileHeTravelsWithThePlayer) {
    game.setFactionRelations(2, 3, -50);
    game.setFactionRelations(1, 3, -50);
    auto lintu = group(2), other = group(1), victim = group(3);
    // Both get the same strength and temper, so their faction is the one thing that can explain a
    // different answer.
    for (Caravan* c : {lintu.get(), other.get()}) {
        fix(*c, 1000, 50, 5);
        c->aggressive = true;
    }
    fix(*victim, 10, 50, 5);
    story().accompanyedByThum = true;
    EXPECT_EQ(map->checkBehavior(*lintu, *victim, 10), 0);
    EXPECT_GT(map->checkBehavior(*other, *victim, 10), 0);
    story().accompanyedByThum = false;
    EXPECT_GT(map->checkBehavior(*lintu, *victim, 10), 0);
}

TEST(ManOrMen, HeadCountWordsByLanguage) {
    struct Case {
        int language;
        double n;
        std::string expected;
    };
    // 1, 3 and 5 take three different Russian forms, while English needs just two.
    const Case cases[] = {
        {1, 1, "1 man"},      {1, 3, "3 men"},       {1, 5, "5 men"},
        {14, 1, "1 человек"}, {14, 3, "3 человека"}, {14, 5, "5 человек"},
    };
    // The language is shared by the whole program, so it is put back after the loop for the tests
    // that follow.
    const int before = Texts::language;
    for (const Case& c : cases) {
        Texts::language = c.language;
        EXPECT_EQ(MapMode::manOrMen(c.n), c.expected) << c.language << " " << c.n;
    }
    Texts::language = before;
}

// --- off-screen battles ----------------------------------------------------------------------

using OffScreenBattle = GroupsTest;

// On a tie the second argument wins. The chance of a hit is then 1, so the draw 0.99 hits, but a
// severity draw of 0 does no damage.
TEST_F(OffScreenBattle, EqualScoresGoToTheSecondGroup) {
    auto a = group(1), b = group(3);
    fix(*a, 100, 50, 5);
    fix(*b, 100, 50, 5);
    addPerson(*a);
    addPerson(*b);
    rt::Random::injectDraws({0.5, 0.5, 0.99, 0.0}); // both score 100; b's man is grazed for 0
    map->simulateBattle(*a, *b);
    EXPECT_FALSE(a->active);
    EXPECT_TRUE(b->active);
    EXPECT_EQ(b->People.size(), 1u);
    EXPECT_EQ(a->People.size(), 1u) << "the loser keeps all it had";
}

// The chance of a hit is 1/q, and a draw must be below it. Damage at q 10 is 100 * v^4 * 0.03, so
// v 0.5 gives 0.1875. The seven draws are two for the scores, two for the first person, one for
// the second, who is missed and takes no v, and two for the third.
TEST_F(OffScreenBattle, AClearWinHitsOneInTenForAtMostThreePercent) {
    auto a = group(1), b = group(3);
    fix(*a, 1000, 50, 5);
    fix(*b, 100, 50, 5);
    auto first = addPerson(*a), second = addPerson(*a), third = addPerson(*a);
    // Scores 1000 and 100: q = 10, f = 0.1. Then per person the hit draw and, when hit, v.
    rt::Random::injectDraws({0.5, 0.5, 0.0999, 0.999999, 0.1, 0.05, 0.5});
    map->simulateBattle(*a, *b);
    EXPECT_TRUE(a->active);
    EXPECT_FALSE(b->active);
    EXPECT_EQ(first->HP(), 97) << "the worst a hit at q 10 does: 3 % of 100";
    EXPECT_EQ(second->HP(), 100) << "a draw of exactly f misses";
    EXPECT_EQ(third->HP(), 100) << "0.1875 rounds to nothing";
}

TEST_F(OffScreenBattle, AnEvenBattleCanKillAndSparesSpecialPeople) {
    auto a = group(1), b = group(3);
    fix(*a, 100, 50, 5);
    fix(*b, 100, 50, 5);
    // The damage of 197 is far above the man's 100 points, so he dies. The special person remains,
    // which keeps the winning group active.
    auto dies = addPerson(*b), special = addPerson(*b, 10, 5);
    // A tie: f = 1. 100 * 0.9^4 * 3 = 196.83 -> 197; the special person takes no draws.
    rt::Random::injectDraws({0.5, 0.5, 0.5, 0.9});
    map->simulateBattle(*a, *b);
    EXPECT_EQ(b->People, (std::vector<std::shared_ptr<Character>>{special}));
    EXPECT_EQ(special->HP(), 100);
    EXPECT_TRUE(b->active);
    EXPECT_EQ(b->actualWarPower(), 0) << "the winner's figures were refreshed: nobody left to fight";
}

TEST_F(OffScreenBattle, AWinnerWithNobodyLeftIsInactiveToo) {
    auto a = group(1), b = group(3);
    fix(*a, 100, 50, 5);
    fix(*b, 100, 50, 5);
    addPerson(*b);
    // The same draws as in the battle before, but with no special person the winner loses its last
    // member, and both groups end up inactive.
    rt::Random::injectDraws({0.5, 0.5, 0.5, 0.9});
    map->simulateBattle(*a, *b);
    EXPECT_TRUE(b->People.empty());
    EXPECT_FALSE(b->active);
    EXPECT_FALSE(a->active);
}

TEST_F(OffScreenBattle, TheWinnerIsSavedInFullFromNowOn) {
    auto a = group(1), b = group(3);
    fix(*a, 1000, 50, 5);
    fix(*b, 100, 50, 5);
    auto winnerPerson = addPerson(*a), loserPerson = addPerson(*b);
    // Distinct numbers show which pointers change: the winner's group and its person lose theirs
    // to NaN, the loser's keep them.
    a->randomPointer = 12;
    b->randomPointer = 40;
    winnerPerson->randomPointer = 13;
    loserPerson->randomPointer = 41;
    // At q 10 the hit draw 0.9 misses, so the winner's person is marked although unhurt.
    rt::Random::injectDraws({0.5, 0.5, 0.9});
    map->simulateBattle(*a, *b);
    EXPECT_TRUE(std::isnan(a->randomPointer));
    EXPECT_TRUE(std::isnan(winnerPerson->randomPointer));
    EXPECT_EQ(b->randomPointer, 40);
    EXPECT_EQ(loserPerson->randomPointer, 41);
}

TEST_F(OffScreenBattle, TheDeadLeaveTheirStoryBehind) {
    auto a = group(1), b = group(3);
    fix(*a, 1000, 50, 5);
    fix(*b, 100, 50, 5);
    auto survivor = addPerson(*a);
    // Special people are never hurt: these come to the battle already dying.
    for (int purpose : {1, 2, 3, 9, 11}) addPerson(*a, 10, purpose)->setHP(0);
    // Has to be true beforehand, or the check that a death clears it would show nothing.
    story().accompanyedByThum = true;
    // Two draws for the scores and one for the survivor, who is missed; the special people use
    // none.
    rt::Random::injectDraws({0.5, 0.5, 0.9});
    map->simulateBattle(*a, *b);
    EXPECT_EQ(a->People, (std::vector<std::shared_ptr<Character>>{survivor}));
    EXPECT_FALSE(story().accompanyedByThum);
    EXPECT_TRUE(story().ozrinIsDead);
    EXPECT_TRUE(story().eliahsManDead);
    EXPECT_TRUE(story().noraIsDead);
    EXPECT_EQ(events(), (std::vector<int>{38}));
}

TEST_F(OffScreenBattle, TwoGroupsWithoutStrengthHurtNobody) {
    auto a = group(1), b = group(3);
    fix(*a, 0, 50, 5);
    fix(*b, 0, 50, 5);
    auto person = addPerson(*b);
    // Were these draws used as in a tie, 0.0 would hit and 0.99 would do about 288 damage. With
    // both scores 0 there is no ratio to work from, and the person must stay unhurt.
    rt::Random::injectDraws({0.5, 0.5, 0.0, 0.99});
    map->simulateBattle(*a, *b);
    EXPECT_FALSE(a->active);
    EXPECT_EQ(person->HP(), 100);
}

} // namespace
} // namespace q2::testing
