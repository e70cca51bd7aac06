/*
 * Checks how harm gathered on people and animals during a frame turns into lost HP, log lines,
 * blood, injuries, animation and morale. Some tests gather harm on a target and let damagePass
 * settle it, others call Hit directly to look at a single blow. Injected random draws make the
 * injury rolls predictable. The fixture supplies an enemy band of three, and its log is emptied
 * after setup so that the lines found belong to the test's own hits.
 */
#include <cmath>

#include "IsoEngine/battle/battle_board_fixture.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::BattleBoard;

class BattleDamage : public BattleBoard {
protected:
    void SetUp() override {
        BattleBoard::SetUp();
        enemy = caravanAt(1000, 900, 3);
        for (const auto& p : enemy->People) {
            // Must come before the HP is set, so that the refill uses the maximum that goes with
            // the new value.
            p->basePhysical = 6; // sturdy enough for the hits below
            p->setHP(p->maxHP());
        }
        running({enemy});
        messages.clear();
    }
    // Harm adds up over calls while the origin is replaced, so after several pellets the last
    // one's origin stands.
    static void gather(Character& p, double damage, double fromX = 0, double fromY = 0) {
        p.lastHitDamage += damage;
        p.hitInThisTurn = true;
        p.hitFrom = std::make_shared<PointRecord>(PointRecord{fromX, fromY});
    }
    // Each flag counts as 0 or 1, so the result runs from 0 to 3.
    static int injuries(const Character& p) { return int(p.legDamage) + int(p.armDamage) + int(p.eyeDamage); }
    // Every test of chance passes: each injury tried is dealt.
    static void luckyDraws() { rt::Random::injectDraws(std::vector<double>(20000, 0.9999)); }
    std::shared_ptr<Caravan> enemy;
};

TEST_F(BattleDamage, PelletsOfOneBlastMakeOneHitWithOneLineAndOneInjuryAtMost) {
    Character& t = opponentOf(enemy);
    const double hp = t.HP();
    ASSERT_GT(hp, 21);
    // Nine pellets of 2.3 make 20.7, which costs 21 HP. Rounding each pellet on its own would give
    // 9 * 2 = 18, so the expected value shows that the sum is rounded once.
    for (int i = 0; i < 9; ++i) gather(t, 2.3, 100, 100);
    luckyDraws();
    field->damagePass();
    EXPECT_EQ(t.HP(), hp - 21);
    const std::string expected = line(t, "got hit", 21);
    int gotHit = 0;
    // Counted, not just looked for, because a second identical line would be wrong too.
    for (const auto& m : messages) gotHit += m == expected ? 1 : 0;
    EXPECT_EQ(gotHit, 1);
    EXPECT_EQ(injuries(t), 1);
    EXPECT_TRUE(t.legDamage) << "the leg is tried first";
    EXPECT_TRUE(logged(line(t, "leg damage")));
    EXPECT_EQ(t.lastHitDamage, 0);
    EXPECT_FALSE(t.hitInThisTurn);
    // Four drops for each point of damage: 4 * 21 = 84.
    EXPECT_EQ(t.bloodDrops.size(), 84u);
    ASSERT_TRUE(t.applyPhaseAndFrame);
    EXPECT_EQ(t.applyPhaseAndFrame->phase, 3) << "standing, it flinches";
}

TEST_F(BattleDamage, OnlyTheFirstPersonHitInAFrameCanBeInjured) {
    Character& first = opponentOf(enemy, 0);
    Character& second = opponentOf(enemy, 1);
    gather(first, 30);
    gather(second, 30);
    // Every roll would pass for the second person too, so the missing injury comes from the limit
    // and not from chance.
    luckyDraws();
    field->damagePass();
    EXPECT_EQ(injuries(first), 1);
    EXPECT_EQ(injuries(second), 0);
    rt::Random::clearInjectedDraws();
}

TEST_F(BattleDamage, TooLittleGatheredHarmIsOnlyATouch) {
    Character& t = opponentOf(enemy);
    const double hp = t.HP();
    // 0.4 rounds down to no damage, yet the hit flag set by gather still earns a log line.
    gather(t, 0.4);
    field->damagePass();
    EXPECT_EQ(t.HP(), hp);
    EXPECT_TRUE(logged(line(t, "no damage hit")));
    messages.clear();
    t.lastHitDamage = 0.4; // gathered without a touch this frame
    field->damagePass();
    EXPECT_TRUE(messages.empty());
}

TEST_F(BattleDamage, BloodIsCappedAndInjuriesComeHarderOnTheEasierDifficulty) {
    Character& t = opponentOf(enemy);
    // At four drops a point this would be 1200, so the cap of 1000 shows.
    field->Hit(t, 300, 0, 0);
    EXPECT_EQ(t.bloodDrops.size(), 1000u);

    // 30 damage: 120 drops of four draws each, then the leg's draw.
    for (int difficulty : {2, 1}) {
        SCOPED_TRACE(difficulty);
        Character& p = opponentOf(enemy, std::size_t(difficulty));
        field->difficulty = difficulty;
        // One injury is allowed per frame and Hit is called here outside damagePass, so the flag
        // is cleared by hand before each difficulty.
        field->damageCaused = false;
        ASSERT_GT(p.HP(), 30);
        std::vector<double> draws(480, 0.5);
        // One draw for each kind of injury, so that a leg roll that fails is followed by known
        // rolls as well. The threshold 1/30^0.1 is about 0.71; 0.95^6 is about 0.74 and 0.95^10
        // about 0.60.
        draws.insert(draws.end(), {0.95, 0.95, 0.95});
        rt::Random::injectDraws(draws);
        field->Hit(p, 30, 0, 0);
        EXPECT_EQ(p.legDamage, difficulty == 2) << "0.95^6 passes 1/30^0.1, 0.95^10 does not";
        EXPECT_EQ(injuries(p), difficulty == 2 ? 1 : 0);
    }
}

TEST_F(BattleDamage, ADeathMovesMoraleOfBothSidesWhileTheBandLivesOn) {
    Character& a = opponentOf(enemy, 0);
    Character& b = opponentOf(enemy, 1);
    Character& c = opponentOf(enemy, 2);
    Character& own = *player->People[0];
    const double mb = b.battleMorale(), mc = c.battleMorale(), mo = own.battleMorale();
    field->Hit(a, 10000);
    EXPECT_TRUE(logged(line(a, "die")));
    ASSERT_TRUE(a.applyPhaseAndFrame);
    EXPECT_EQ(a.applyPhaseAndFrame->phase, 4);
    EXPECT_DOUBLE_EQ(b.battleMorale(), mb - 5) << "10 / the two still alive";
    EXPECT_DOUBLE_EQ(c.battleMorale(), mc - 5);
    EXPECT_DOUBLE_EQ(own.battleMorale(), mo + 5);
    field->Hit(b, 10000);
    // One is left to carry the whole 10 this time: 5 from the first death and 10 from the second
    // make 15.
    EXPECT_DOUBLE_EQ(c.battleMorale(), mc - 15);
    const double last = own.battleMorale();
    // The first death already logged its line, which would otherwise be found by the last check.
    messages.clear();
    // Set by hand because no frames run here to take the pending phase 4 into the animation.
    a.animationPhase = 4;
    field->Hit(c, 10000);
    EXPECT_DOUBLE_EQ(own.battleMorale(), last) << "the band's last: nobody's morale moves";
    field->Hit(a, 5);
    EXPECT_FALSE(logged(line(a, "die"))) << "no line for one already falling";
}

TEST_F(BattleDamage, AnimalsFlinchOrFallWithAndWithoutTheirCart) {
    auto horse = std::make_shared<TransportUnit>(1);
    auto wagon = std::make_shared<TransportUnit>(8);
    for (const auto& u : {horse, wagon}) {
        u->setHealth(u->maxHealth());
        field->Transport.push_back(u);
    }
    struct Case {
        bool cart;
        double damage;
        double frame;
    };
    // Frames under a cart lie 29 higher: 1, 2 and 10 for standing, flinching and fallen become 30,
    // 31 and 39. Health is refilled for each case, so the fatal third one does not spoil the
    // fourth.
    for (const Case c : {Case{false, 5, 2}, Case{true, 5, 31}, Case{true, 1e6, 39}, Case{false, 1e6, 10}}) {
        horse->setHealth(horse->maxHealth());
        horse->cart = c.cart ? wagon.get() : nullptr;
        horse->frame = c.cart ? 30 : 1;
        horse->lastHitDamage = c.damage;
        field->damagePass();
        EXPECT_EQ(horse->frame, c.frame) << c.cart << " " << c.damage;
    }
    wagon->frame = 1;
    const double health = wagon->health();
    // Small enough that the wagon survives; its health drops while its frame stays at 1.
    wagon->lastHitDamage = 4;
    field->damagePass();
    EXPECT_EQ(wagon->health(), health - 4);
    EXPECT_EQ(wagon->frame, 1) << "a cart has no flinch";
}

} // namespace
} // namespace q2
