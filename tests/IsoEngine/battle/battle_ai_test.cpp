/*
 * Checks how computer-run people choose and carry out a turn. planTurn either skips or queues
 * squares to consider, aiScoreSlice works through that queue in time slices and leaves the plan in
 * AICue, and executeAICue performs it entry by entry. Scoring relies on what planning stored on
 * the person, so a test plans first, may then override values such as the AP or range, and scores
 * last. A fake clock decides how much fits in a slice, and other tests call the danger, shot and
 * grenade evaluations directly.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "IsoEngine/battle/AICueEntry.h"
#include "IsoEngine/battle/battle_board_fixture.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::BattleBoard;

constexpr int shotgun = 22, launcher = 26;

class BattleAI : public BattleBoard {
protected:
    // The player's caravan of one and `opponents` people against it on a 20 x 20 field.
    void SetUp() override {
        BattleBoard::SetUp();
        enemy = caravanAt(1000, 900, 2);
        running({enemy});
        // Each reading moves the fake clock on by `tick` ms.
        rt::setClock([this] { return now += tick; });
    }
    Character& hero() { return *player->People[0]; }
    Character& them(std::size_t i = 0) { return opponentOf(enemy, i); }
    // Plans the person's turn with its AP; true when it skips.
    bool plan(Character& p, double ap = NAN) {
        giveTurn(p);
        field->phase = 0;
        // NaN is not equal to itself, so leaving out ap keeps the AP that giveTurn left.
        if (ap == ap) p.AP = ap;
        // Drops entries of an earlier plan, which would otherwise mix with the new ones in tests
        // that plan twice.
        p.AICue.clear();
        return field->planTurn(p);
    }
    // Scores until the queue is done; the plan's actions.
    std::vector<int> score(Character& p) {
        // The bound turns a queue that never empties into a failed expectation instead of a hang.
        for (int i = 0; i < 10000 && !p.squaresToProcess.empty(); ++i) {
            field->aiScoreSlice(p);
        }
        // One more call on the empty queue lets the scorer finish the plan after the last square.
        field->aiScoreSlice(p);
        std::vector<int> actions;
        for (const auto& e : p.AICue) actions.push_back(e->action);
        return actions;
    }
    // The first opponent alone with two grenades against the hero.
    Character& thrower(int heroX, int heroY, int x, int y) {
        Character& t = them();
        park(them(1), 19, 19);
        // At 0 HP the second opponent no longer counts as a fighter, so parking it only keeps its
        // square out of the way.
        them(1).setHP(0);
        hand(t, grenade);
        t.grenadeAmounts[0] = 2;
        standOn(hero(), heroX, heroY);
        standOn(t, x, y);
        return t;
    }
    // Keeps the others out of the way in a corner.
    void park(Character& p, int x, int y) { standOn(p, x, y); }
    // With tick at 0 the clock stands still and a slice cannot run out of time; a large tick uses
    // a slice up after one square.
    double now = 0, tick = 0;
    std::shared_ptr<Caravan> enemy;
    using A = AICueEntry;
};

TEST_F(BattleAI, DangerFallsWithDistanceAndMoraleAndIgnoresBlades) {
    Character& h = hero();
    standOn(h, 2, 2);
    park(them(1), 18, 18);
    them(1).setHP(0);
    standOn(them(), 2, 3);
    h.setBattleMorale(5); // panicked: every fighter counts
    // The expected values fit 2000 / distance^1.5: 2000 at one square, and 2000 / 8 = 250 at four.
    EXPECT_NEAR(field->dangerScoreReduction(h, {2, 2}), 2000, 1e-9);
    standOn(them(), 2, 6);
    EXPECT_NEAR(field->dangerScoreReduction(h, {2, 2}), 250, 1e-9);

    // Calm, two riflemen at 4 squares with a clear line: (250 / 50 + 250) / 50.
    h.setBattleMorale(50);
    // Brings the second opponent back into the count; both now stand 4 squares from (2, 2), one
    // along each axis.
    them(1).setHP(them(1).maxHP());
    standOn(them(1), 6, 2);
    for (std::size_t i = 0; i < 2; ++i) hand(them(i), rifle, 0, rifleRounds(), 10);
    h.enemies = {&them(), &them(1)};
    EXPECT_NEAR(field->dangerScoreReduction(h, {2, 2}), 5.1, 1e-9);

    for (std::size_t i = 0; i < 2; ++i) hand(them(i), knife);
    EXPECT_EQ(field->dangerScoreReduction(h, {2, 2}), 0) << "blades cannot reach across the field";
}

TEST_F(BattleAI, APanickedActorFarFromTheOnlyFighterSkipsAtOnce) {
    Character& h = hero();
    Character& t = them();
    them(1).setHP(0);
    standOn(t, 1, 1);
    // 2000 / 17^1.5 is about 28.5, little enough that even a panicked actor stays where it is.
    standOn(h, 1, 18); // 17 squares: danger about 28.5
    t.setBattleMorale(5);
    const double x = t.squareX, y = t.squareY;
    EXPECT_TRUE(plan(t));
    EXPECT_EQ(t.squareX, x);
    EXPECT_EQ(t.squareY, y);
    ASSERT_EQ(t.AICue.size(), 1u);
    EXPECT_EQ(t.AICue[0]->action, A::endTurn);
}

TEST_F(BattleAI, ANeutralFleesFromBothSidesAndNeverAttacks) {
    Character& n = them(1);
    // A band other than the hero's 1 and the opponents' 2, so both neighbours are a threat.
    n.band = 3;
    standOn(n, 10, 10);
    standOn(hero(), 10, 11);
    standOn(them(), 11, 10);
    ASSERT_FALSE(plan(n, 6));
    EXPECT_TRUE(n.runningAway);
    const auto actions = score(n);
    ASSERT_EQ(actions, (std::vector<int>{A::walk, A::endTurn}));
    const BattleSquare to{n.AICue[0]->x, n.AICue[0]->y};
    // Running must pay off clearly: the chosen square has to carry less than a quarter of the
    // danger at the start.
    EXPECT_LT(field->dangerScoreReduction(n, to), field->dangerScoreReduction(n, {10, 10}) / 4);
    EXPECT_LE(to.x, 10) << "away from the opponent on the right";
    EXPECT_LE(to.y, 10) << "and from the hero below";
}

TEST_F(BattleAI, NextToAnEnemyAFighterStrikesAsOftenAsItsAPPayThenEnds) {
    Character& h = hero();
    Character& t = them();
    standOn(t, 5, 5);
    standOn(h, 5, 6);
    park(them(1), 18, 18);
    ASSERT_FALSE(plan(t, 11));
    const double cost = t.weaponModeAP();
    // Leftover AP buy nothing: at a cost of 4, 11 AP would give two blows and leave 3 unused. No
    // walk is expected, since the target is already adjacent.
    std::vector<int> expected(std::size_t(std::floor(11 / cost)), A::attack);
    expected.push_back(A::endTurn);
    EXPECT_EQ(score(t), expected);
    // The loop leaves out the last entry, which ends the turn and has no victim.
    for (std::size_t i = 0; i + 1 < t.AICue.size(); ++i) EXPECT_EQ(t.AICue[i]->victim, &h);

    // Carried out through the frame loop: no step is taken, blows land, the turn ends.
    field->phase = 1;
    const int turn = field->nowActing;
    // Stops once the turn passes or the battle ends; the limit of 400 frames keeps a stuck action
    // from looping forever.
    for (int i = 0; i < 400 && field->nowActing == turn && !field->gameEnded; ++i) field->EF();
    EXPECT_NE(field->nowActing, turn);
    EXPECT_EQ(t.squareX, 5);
    EXPECT_EQ(t.squareY, 5);
}

TEST_F(BattleAI, OutOfReachAFighterWalksAndStopsOneSquareShort) {
    Character& h = hero();
    Character& t = them();
    park(them(1), 19, 19);
    standOn(h, 10, 2);
    // The 9 AP would pay for the whole way but leave none for a blow, so the turn is planned as a
    // walk only.
    standOn(t, 10, 12); // 9 steps to (10, 3), one blow more than 9 AP
    ASSERT_FALSE(plan(t, 9));
    EXPECT_TRUE(t.onlyWalk);
    EXPECT_EQ(t.destX, 10);
    EXPECT_EQ(t.destY, 3);
    EXPECT_EQ(score(t), (std::vector<int>{A::walk, A::endTurn}));
    // The walk ends one square from the destination, counted along the axes, so it takes at most 8
    // of the 9 steps.
    EXPECT_EQ(std::abs(t.AICue[0]->x - 10) + std::abs(t.AICue[0]->y - 3), 1) << "the square itself scores 0";
}

TEST_F(BattleAI, WithNoSquareBesideAnEnemyTheOldDestinationOrTheLastQueuedSquareIsUsed) {
    Character& h = hero();
    Character& t = them();
    park(them(1), 19, 19);
    standOn(h, 0, 0);
    // The hero walled in by two blocks on the field's corner.
    field->ASMap->setCell(1, 0, 1);
    field->ASMap->setCell(0, 1, 1);
    standOn(t, 10, 10);
    // NaN stands for having no destination yet, which forces the fallback to the last queued
    // square.
    t.destX = t.destY = NAN;
    ASSERT_FALSE(plan(t, 4));
    ASSERT_TRUE(t.onlyWalk);
    // Read before scoring, which empties the queue.
    const BattleSquare last = t.squaresToProcess.back();
    score(t);
    EXPECT_EQ(t.AICue[0]->x, last.x);
    EXPECT_EQ(t.AICue[0]->y, last.y);

    // The plan above was not carried out, so the actor still stands on (10, 10). Its 4 AP take it
    // four squares towards (10, 16), to (10, 14).
    t.destX = 10;
    t.destY = 16; // from an earlier turn
    ASSERT_FALSE(plan(t, 4));
    score(t);
    EXPECT_EQ(t.AICue[0]->x, 10);
    EXPECT_EQ(t.AICue[0]->y, 14);
}

TEST_F(BattleAI, ARangedActorWithNothingWorthAShotClosesInAndEnds) {
    Character& h = hero();
    Character& t = them();
    park(them(1), 19, 19);
    hand(t, launcher, 0, *Item::itemNumFromCatSubCat(3, 13), 4);
    standOn(h, 10, 1);
    standOn(t, 10, 18);
    ASSERT_FALSE(plan(t, 1)); // too few AP for any shot
    EXPECT_EQ(t.minimumRange, 5);
    EXPECT_EQ(score(t), (std::vector<int>{A::walk, A::endTurn}));
    // The spot is searched with 6, one more than the minimum range of 5. The walk entry names that
    // spot itself, although 1 AP cannot cover the distance in this turn.
    const auto spot = field->findFreeSpot(10, 1, 6);
    ASSERT_TRUE(spot);
    EXPECT_EQ(t.AICue[0]->x, spot->x);
    EXPECT_EQ(t.AICue[0]->y, spot->y);
}

TEST_F(BattleAI, AnEmptyMagazinePlansAReloadAndTooFewAPEndTheSequence) {
    Character& h = hero();
    Character& t = them();
    park(them(1), 19, 19);
    hand(t, rifle, 0, rifleRounds(), 100);
    standOn(h, 10, 8);
    standOn(t, 10, 11);
    ASSERT_FALSE(plan(t, 40));
    ASSERT_GT(t.availableAmmo, 0) << "the empty magazine is loaded at once";
    // A sequence mixes the text entry for a reload with weapon mode numbers; turning both into
    // strings lets the test search and price them alike.
    const auto sequence = [&t] {
        std::vector<std::string> seq;
        for (const auto& s : t.shotSequence) seq.push_back(s.isString() ? "reload" : std::to_string(s.asInt()));
        return seq;
    };
    // Near death on difficulty 2 the hero is worth a hundred times more: every shot outscores
    // a reload, so the whole sequence is the plan.
    h.setHP(1);
    // Replaces what planning worked out: one round loaded, 40 AP, and the actor's own square as
    // the sole candidate, so the sequence does not depend on where the actor might walk.
    t.availableAmmo = 1;
    t.availableAP = 40;
    t.squaresToProcess = {{10, 11, 0}};
    score(t);
    auto seq = sequence();
    const auto reload = std::find(seq.begin(), seq.end(), "reload");
    ASSERT_NE(reload, seq.end());
    EXPECT_EQ(reload - seq.begin(), 1) << "one round, then a reload";
    ASSERT_NE(reload + 1, seq.end());
    EXPECT_NE(*(reload + 1), "reload") << "and the shooting goes on";
    double spent = 0;
    // Prices the sequence again from its entries, a reload at the weapon's reload cost and a shot
    // at the cost of its mode, to show that it stays within the 40 AP.
    for (const auto& s : seq) spent += s == "reload" ? t.currentWeaponReloadAP() : t.weaponModeAP(std::stoi(s));
    EXPECT_LE(spent, 40);
    EXPECT_EQ(t.AICue.front()->action, A::walk);
    EXPECT_EQ(t.AICue.back()->action, A::endTurn);

    // Empty, and the AP short of a reload: nothing to fire, the actor closes in instead.
    ASSERT_FALSE(plan(t, 40));
    t.availableAmmo = 0;
    // One AP short of a reload, so neither a shot nor a reload can open the sequence, and the plan
    // shrinks to a walk and the end of the turn.
    t.availableAP = t.currentWeaponReloadAP() - 1;
    t.squaresToProcess = {{10, 11, 0}};
    score(t);
    EXPECT_TRUE(t.shotSequence.empty());
    EXPECT_EQ(t.AICue.size(), 2u);
}

TEST_F(BattleAI, ARocketAvoidsTargetsByItsOwnPeopleAndPrefersClusters) {
    Character& t = them();
    hand(t, launcher, 0, *Item::itemNumFromCatSubCat(3, 13), 4);
    standOn(t, 10, 18);
    park(them(1), 19, 0);
    ASSERT_FALSE(plan(t, 40));
    ASSERT_GT(t.currentAmmo()->amount(), 0);
    standOn(hero(), 10, 8);
    const BattleSquare from{10, 18, 0};
    // The baseline, taken while the second man is far off at (19, 0). Shooter, target and AP stay
    // the same in the later calls, so a difference comes from the man beside the target.
    const double alone = field->aiShotValue(t, hero(), from, 40);
    ASSERT_GT(alone, 0);
    standOn(them(1), 11, 8);
    EXPECT_LT(field->aiShotValue(t, hero(), from, 40), alone) << "the actor's own man beside the target";
    // Moving him to the hero's band makes the same man an enemy of the shooter; the band is put
    // back afterwards.
    them(1).band = 1;
    EXPECT_GT(field->aiShotValue(t, hero(), from, 40), alone) << "another enemy beside it";
    them(1).band = 2;
}

TEST_F(BattleAI, GrenadeSpotsNeedEnoughWeightAndARealRadius) {
    Character& t = them();
    park(them(1), 19, 19);
    them(1).setHP(0);
    standOn(hero(), 5, 5);
    standOn(t, 15, 15);
    EXPECT_TRUE(field->grenadeSpotsFor(t, 11).empty()) << "a lone enemy weighs at most 10";
    EXPECT_TRUE(field->grenadeSpotsFor(t, 0).empty()) << "no square of blast, no spot";
    const auto spots = field->grenadeSpotsFor(t, 2);
    ASSERT_FALSE(spots.empty());
    EXPECT_EQ(spots[0].x, 5);
    EXPECT_EQ(spots[0].y, 5);
    // The first spot is the enemy's own square with the full weight of 10; further spots may weigh
    // less, but not under 8.
    EXPECT_EQ(spots[0].value, 10);
    for (const auto& s : spots) EXPECT_GE(s.value, 8);
}

TEST_F(BattleAI, SpotsOutOfThrowingReachLeadToAWalkTowardsTheBest) {
    Character& t = thrower(1, 1, 18, 18);
    ASSERT_FALSE(plan(t, 0));
    ASSERT_FALSE(t.grenadeSpots.empty());
    // Set between planning and scoring, so the spots are already found and only the search for a
    // throwing square sees the short range.
    t.maximumRange = 2; // no reachable square can throw that far
    EXPECT_EQ(score(t), (std::vector<int>{A::walk, A::endTurn}));
    // The actor starts at 18 + 18 = 36 and the hero stands at 1 + 1 = 2, so a sum under 10 means
    // the walk leads close to the hero.
    EXPECT_LT(t.AICue[0]->x + t.AICue[0]->y, 10);
}

TEST_F(BattleAI, AGrenadeWithinReachIsThrownAtTheEnemy) {
    Character& t = thrower(10, 3, 10, 11);
    ASSERT_FALSE(plan(t));
    ASSERT_GE(t.maximumRange, 8) << "a throw reaches the hero";
    EXPECT_EQ(score(t), (std::vector<int>{A::walk, A::throwWeapon, A::endTurn}));
    // Throw entries hold field coordinates, not squares: the centre of square (10, 3) at 32 units
    // a square is (336, 112). Walk entries hold the square itself.
    EXPECT_EQ(t.AICue[1]->x, 10.5 * 32);
    EXPECT_EQ(t.AICue[1]->y, 3.5 * 32);
    // Carried out: the walk is to the actor's own square, then the throw order starts the throw.
    field->phase = 1;
    field->endOfTurn = false;
    // The first call uses up the walk, which goes nowhere, and the second reaches the throw and
    // sets phase 2.
    field->executeAICue(t);
    field->executeAICue(t);
    EXPECT_EQ(field->phase, 2);
    ASSERT_TRUE(t.throwGrenadeAt);
    EXPECT_EQ(t.throwGrenadeAt->x, 10.5 * 32);
}

TEST_F(BattleAI, ADeadVictimsEntryIsDroppedWithoutCost) {
    Character& t = them();
    giveTurn(t);
    hero().setHP(0);
    // The second entry is there to be left over: dropping the attack on the dead hero must shorten
    // the queue by exactly one.
    t.AICue = {std::make_shared<AICueEntry>(AICueEntry{A::attack, 0, 0, &hero(), 0}), std::make_shared<AICueEntry>()};
    const double ap = t.AP;
    field->executeAICue(t);
    EXPECT_EQ(t.AP, ap);
    EXPECT_EQ(field->phase, 1);
    EXPECT_EQ(t.AICue.size(), 1u);
}

TEST_F(BattleAI, EveryPlanIsTheSameWhateverTheSlicesCost) {
    Character& t = them();
    park(them(1), 19, 19);
    const auto planned = [&](double step) {
        tick = step;
        // Both runs need the same start, so the magazine is emptied and the two people are put
        // back before planning; otherwise rounds loaded by the first run would carry over.
        t.loadedAmmo = {};
        standOn(hero(), 6, 3);
        standOn(t, 12, 14);
        plan(t, 14);
        score(t);
        std::string s;
        for (const auto& e : t.AICue)
            s += std::to_string(e->action) + "@" + std::to_string(int(e->x)) + "," + std::to_string(int(e->y)) + "m" +
                 std::to_string(e->mode.value_or(-1)) + " ";
        return s;
    };
    for (int weapon : {knife, rifle, shotgun}) {
        hand(t, weapon, 0, weapon == rifle ? rifleRounds() : *Item::itemNumFromCatSubCat(3, 6), 100);
        // With the clock still, slices are not cut short by time. The second run charges 40 ms for
        // each reading, so the same squares are spread over many slices and must still give the
        // same plan.
        const std::string instant = planned(0);
        EXPECT_EQ(planned(40), instant) << "weapon " << weapon << ": one square a slice";
    }
}

TEST_F(BattleAI, TheFastPathLengthsGiveEveryPlanThePlainSearchGives) {
    Character& t = them();
    park(them(1), 19, 19);
    const auto planned = [&](bool fast) {
        field->aiFastPaths = fast;
        standOn(hero(), 3, 2);
        standOn(t, 15, 16);
        plan(t, 9);
        score(t);
        // The prefix makes two runs differ even when their actions agree but only one was planned
        // as a pure walk.
        std::string s = t.onlyWalk ? "walk-only " : "";
        for (const auto& e : t.AICue)
            s += std::to_string(e->action) + "@" + std::to_string(int(e->x)) + "," + std::to_string(int(e->y)) + " ";
        return s;
    };
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        // Blocks strewn over the field from the seed, the two squares kept clear.
        rt::Random::reseed(seed);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                if (!field->CharactersMap[std::size_t(x)][std::size_t(y)])
                    field->ASMap->setCell(x, y, rt::Random::real() < 0.25 ? 1 : 0);
        // Cleared before each run because an old destination is used when no square beside an
        // enemy can be reached, and the first run could then steer the second.
        t.destX = t.destY = NAN;
        const std::string plain = planned(false);
        t.destX = t.destY = NAN;
        EXPECT_EQ(planned(true), plain) << "seed " << seed;
    }
}

} // namespace
} // namespace q2
