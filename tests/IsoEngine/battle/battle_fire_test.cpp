/*
 * Checks what a shot does, from pulling the trigger to the damage recorded on whoever is struck.
 * Some tests fire through fireRanged() or fireProjectile(), others hand a target straight to
 * hitByProjectile() with a chosen speed, angle and distance, and those with bolts or rockets step
 * moveProjectiles() frame by frame. Chance is removed by injecting random draws before a call and
 * clearing them after it, so the order of the draws matters. Expected damage comes from a second
 * copy of the formula kept in the fixture.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/battle_fire_fixture.h"
#include "IsoEngine/entities/WeaponsData.h"

namespace q2 {
namespace {

using testing::FireField;
constexpr double PI = 3.14159265358979323846;

class BattleFire : public FireField {
protected:
    // Makes the person the one acting.
    void act(Character& person) {
        // ActList needs the shared pointer, so the owner is looked up by address. The list is
        // replaced by this one person, which makes index 0 valid and leaves nobody else to act.
        for (const auto& p : field->Characters)
            if (p.get() == &person) field->ActList = {p};
        field->nowActing = 0;
    }
    // The damage formula by hand, for a round of mass m and diameter d striking at energy E.
    static double damageAt(double E, double diameter, double soft = 1) {
        // The first factor is a sigmoid that keeps weak hits small, followed by a slow growth with
        // energy, a term that peaks at E = 2000, and the round's diameter. At E = 100 this gives
        // 0.5 * 1.778 * 0.524 * 3, about 1.4 times the diameter.
        return (1 - 1 / (1 + std::exp(0.03 * E - 3))) * std::pow(E, 1.0 / 8) *
               (0.5 + (E / 2000) * std::exp(-E / 2000) / 2) * diameter * soft * 3;
    }
    // Inverts E = m * v * v / 2000, with the mass in grams. For 100 J and 10.7 g the speed is
    // about 136.7 m/s.
    static double speedFor(double E, double mass) { return std::sqrt(E * 2000 / mass); }
    static constexpr int rifleRound = 4; // Ammo row: 10.7 g, piercing 1
};

TEST_F(BattleFire, DoubleBarrelsFireBothAlongOneAngleButOnceWithOneRound) {
    for (double rounds : {2.0, 1.0}) {
        SCOPED_TRACE(rounds);
        Character& s = stand(10, 5);
        arm(s, shotgun, 10, rounds); // slugs
        s.currModes[0] = 1; // both barrels
        Character& t = stand(10, 8);
        act(s);
        // A target that cannot be hit would make the damage checks below meaningless, so the test
        // stops here.
        ASSERT_GT(field->calculateHitChance(s, t), 0);
        // The 0.99 draws rule out lucky hits, which would double the damage and spoil the
        // comparison between two barrels and one.
        rt::Random::injectDraws({0.5, 0.99, 0.99, 0.99});
        field->fireRanged(s);
        rt::Random::clearInjectedDraws();
        EXPECT_EQ(s.loadedAmmo[0]->amount(), 0);
        if (rounds == 2) {
            const double both = t.lastHitDamage;
            EXPECT_GT(both, 0);
            // Cleared so that the next reading holds the single barrel's damage alone.
            t.lastHitDamage = 0;
            // one barrel's worth, by the same draws
            s.loadedAmmo[0]->setAmount(1);
            s.currModes[0] = 0;
            rt::Random::injectDraws({0.5, 0.99});
            field->fireRanged(s);
            rt::Random::clearInjectedDraws();
            EXPECT_NEAR(both, 2 * t.lastHitDamage, 1e-9);
        } else {
            EXPECT_GT(t.lastHitDamage, 0);
        }
        // Empties the two squares of the grid; the people themselves stay in Characters, which
        // owns them.
        field->CharactersMap[10][5] = field->CharactersMap[10][8] = nullptr;
    }
}

TEST_F(BattleFire, BulletsAlongTheAxesFindTheBorder) {
    Character& s = stand(20, 20);
    arm(s, rifle, rifleRound);
    act(s);
    struct Way {
        double angle;
        int x, y;
    };
    // Angle 0 points towards larger y and PI / 2 towards larger x. On a 40 x 40 grid the targets
    // stand on the outermost squares, 0 and 39, so a flight that stops one square early misses
    // them.
    for (const Way& w : {Way{0, 20, 39}, Way{PI / 2, 39, 20}, Way{PI, 20, 0}, Way{1.5 * PI, 0, 20}}) {
        SCOPED_TRACE(w.angle);
        Character& t = stand(w.x, w.y, 1);
        rt::Random::injectDraws({0.99, 0.99});
        field->fireProjectile(w.angle, "bullet");
        rt::Random::clearInjectedDraws();
        EXPECT_TRUE(t.hitInThisTurn);
    }
}

TEST_F(BattleFire, AUnitHitFarFromItsCentreRecordsNegativeDamageAndTakesNothing) {
    Character& s = stand(5, 5);
    arm(s, rifle, rifleRound);
    TransportUnit& truck = park(15, 12, 12); // 3 x 6 squares
    // a shot along +y that meets the unit 40 px to the side of its anchor's centre
    rt::Random::injectDraws({0.99});
    // The distance works out as the length of the vector (1, 40), the square root of 1601, or
    // about 40.01 px.
    field->hitByProjectile({nullptr, nullptr, &truck}, s, 900, 0, 40 / std::sin(std::atan2(40, 1)));
    rt::Random::clearInjectedDraws();
    EXPECT_LT(truck.lastHitDamage, 0);
    const double health = truck.health();
    // Recorded damage is applied in this separate pass. A negative value must not be subtracted as
    // it stands, since that would raise the unit's health.
    field->damagePass();
    EXPECT_EQ(truck.health(), health) << "the unit takes nothing from it";
}

// Damage points worked out by hand from the formula's parts.
TEST_F(BattleFire, DamageByHandComputedPoints) {
    Character& s = stand(5, 5);
    arm(s, rifle, rifleRound);
    const double mass = 10.7, diameter = s.currentAmmo()->bulletDiameter();
    const double at100 = damageAt(100, diameter);
    // the sigmoid halves at E = 100
    EXPECT_NEAR(at100, 0.5 * std::pow(100, 1.0 / 8) * (0.5 + 0.05 * std::exp(-0.05) / 2) * diameter * 3, 1e-9);

    struct Case {
        const char* what;
        double energy;
        double luckyDraw;
        double factor; // of the plain damage at that energy
    };
    // A draw of 0.0 is lucky and doubles the damage, while 0.99 is not. At 1500 the sigmoid is
    // practically 1, so that case tests the other factors.
    for (const Case& c : {Case{"plain", 100, 0.99, 1}, Case{"lucky", 100, 0.0, 2}, Case{"hard", 1500, 0.99, 1}}) {
        SCOPED_TRACE(c.what);
        Character& t = stand(5, 9);
        rt::Random::injectDraws({c.luckyDraw});
        field->hitByProjectile({&t}, s, speedFor(c.energy, mass), 0, 4 * sq);
        rt::Random::clearInjectedDraws();
        EXPECT_NEAR(t.lastHitDamage, c.factor * damageAt(c.energy, diameter), 1e-6);
        // Bleeding grows with energy up to a cap of 2000: 100 gives 0.02 of the diameter, 1500
        // gives 0.3. The lucky case expects the same value as the plain one, so luck does not
        // double bleeding.
        EXPECT_NEAR(t.bleeding, diameter * std::min(c.energy, 2000.0) / 5000, 1e-9);
        EXPECT_TRUE(t.hitInThisTurn);
        ASSERT_TRUE(t.hitFrom);
        EXPECT_EQ(t.hitFrom->y, s.y);
        field->CharactersMap[5][9] = nullptr;
    }

    // armour that stops a slow round: a cart's plates against 50 m/s
    TransportUnit& cart = park(2, 10, 9);
    // Without armour the zero damage expected below would prove nothing. At 50 m/s the round
    // carries 10.7 * 2500 / 2000, about 13.4 J.
    ASSERT_GT(cart.armor(), 0);
    rt::Random::injectDraws({0.99});
    field->hitByProjectile({nullptr, nullptr, &cart}, s, 50, MathFunctions::CalcAngle(s.x, s.y, cart.x, cart.y),
                           MathFunctions::CalcDistance(s.x, s.y, cart.x, cart.y));
    rt::Random::clearInjectedDraws();
    EXPECT_EQ(cart.lastHitDamage, 0);
}

TEST_F(BattleFire, APreciseHeadShotMultipliesAndMayHurtTheEyesOnceAFrame) {
    Character& s = stand(5, 5);
    arm(s, rifle, rifleRound);
    s.currModes[0] = 2; // the head shot
    const WeaponMode& mode = *s.currentWeaponMode();
    ASSERT_TRUE(mode.headShot);
    const double diameter = s.currentAmmo()->bulletDiameter();
    Character& t = stand(5, 9);
    Character& u = stand(6, 9);
    // hitByProjectile() is called without the usual firing step, so the person aimed at has to be
    // named by hand, and again before the second hit.
    field->theAttacked = &t;
    // precise, not lucky, eyes hurt
    rt::Random::injectDraws({0.0, 0.99, 0.999999});
    field->hitByProjectile({&t}, s, speedFor(100, 10.7), 0, 4 * sq);
    EXPECT_NEAR(t.lastHitDamage, damageAt(100, diameter) * mode.damageMultiplier, 1e-6);
    EXPECT_TRUE(field->succesfulHeadShot);
    EXPECT_TRUE(field->itsAHeadShot);
    EXPECT_TRUE(t.eyeDamage);
    EXPECT_TRUE(field->damageCaused);
    // a second precise hit in the same frame hurts no more eyes
    field->theAttacked = &u;
    rt::Random::injectDraws({0.0, 0.99, 0.999999});
    field->hitByProjectile({&u}, s, speedFor(100, 10.7), MathFunctions::CalcAngle(s.x, s.y, u.x, u.y),
                           MathFunctions::CalcDistance(s.x, s.y, u.x, u.y));
    rt::Random::clearInjectedDraws();
    EXPECT_GT(u.lastHitDamage, 0);
    // The draws are the same as for the first target. What differs is the state left in the field
    // by that hit, which nothing here resets.
    EXPECT_FALSE(u.eyeDamage);
}

TEST_F(BattleFire, BleedingIsDoubledOnTheNormalDifficulty) {
    Character& s = stand(5, 5);
    arm(s, rifle, rifleRound);
    // Indexed by difficulty, 1 and 2, so element 0 stays unused.
    double bleeding[3] = {};
    for (int difficulty : {1, 2}) {
        field->difficulty = difficulty;
        Character& t = stand(5, 8 + difficulty);
        rt::Random::injectDraws({0.99});
        // The targets stand 4 and 5 squares away, but the speed at impact is passed in as 600 both
        // times, so the difficulty alone accounts for the doubling.
        field->hitByProjectile({&t}, s, 600, 0, (3 + difficulty) * sq);
        rt::Random::clearInjectedDraws();
        bleeding[difficulty] = t.bleeding;
    }
    EXPECT_GT(bleeding[1], 0);
    EXPECT_NEAR(bleeding[2], 2 * bleeding[1], 1e-9);
}

TEST_F(BattleFire, ARoundWithoutPiercingOrMassDoesNoHarm) {
    Character& s = stand(5, 5);
    arm(s, rifle, rifleRound);
    // The ammunition table is static and shared by all tests, so the row is copied here and put
    // back at the end. The checks in between are EXPECTs, which carry on after a failure, so the
    // restoring call is still reached.
    const AmmoData kept = *WeaponsData::Ammo[rifleRound];
    for (int which = 0; which < 2; ++which) {
        AmmoData odd = kept;
        (which ? odd.projectileMass : odd.armorPiercing) = 0;
        WeaponsData::setAmmo(rifleRound, odd);
        Character& t = stand(5, 9 + which);
        rt::Random::injectDraws({0.99});
        field->hitByProjectile({&t}, s, 800, 0, (4 + which) * sq);
        rt::Random::clearInjectedDraws();
        EXPECT_EQ(t.lastHitDamage, 0) << which;
        // NaN would slip through later comparisons unnoticed, so a division of zero by zero is
        // looked for explicitly.
        EXPECT_FALSE(std::isnan(t.bleeding));
    }
    WeaponsData::setAmmo(rifleRound, kept);
}

// A bolt in flight ends the waiting actor's turn in the frame it hits, lands or leaves.
TEST_F(BattleFire, BoltsInFlightEndTheWaitingTurnWhenTheyHitLandOrLeave) {
    struct Flight {
        const char* what;
        int targetX; // -1: nobody in the way
        double angle;
    };
    for (const Flight& f : {Flight{"hits", 20, PI / 2}, Flight{"lands", -1, PI / 2}, Flight{"leaves", -1, PI}}) {
        SCOPED_TRACE(f.what);
        // a bolt covers some 4000 px before it comes down
        const int width = std::string(f.what) == "lands" ? 150 : 40;
        // At 150 squares of 32 px the field is 4800 px long, room for a bolt from x = 176 to come
        // down inside it. The 1280 px of a 40-square field would let it leave first. A new field
        // also means the shooter and target must be made anew for each case.
        field = std::make_shared<BattleField>(800, 600, width, 40, std::make_shared<std::vector<ObstaclePlacement>>());
        field->Characters.clear();
        Character& s = stand(5, 5);
        arm(s, crossbow, 11, 3);
        act(s);
        Character* t = f.targetX >= 0 ? &stand(f.targetX, 5, 1) : nullptr;
        field->aimAngle = f.angle;
        rt::Random::injectDraws({0.5, 0.9});
        field->fireRanged(s);
        rt::Random::clearInjectedDraws();
        ASSERT_EQ(field->flyingProjectiles.size(), 1u);
        EXPECT_EQ(s.loadedAmmo[0]->amount(), 2);
        field->phase = 3;
        int frames = 0;
        bool ended = false;
        // The limit of 200 frames turns a bolt that never finishes into a failed check instead of
        // an endless loop. The draw is injected afresh each frame because the frame of the hit is
        // not known beforehand.
        while (!ended && frames < 200) {
            rt::Random::injectDraws({0.99});
            ended = field->moveProjectiles();
            rt::Random::clearInjectedDraws();
            ++frames;
        }
        EXPECT_TRUE(ended);
        EXPECT_TRUE(field->flyingProjectiles.empty());
        if (t) {
            EXPECT_TRUE(t->hitInThisTurn);
        } else if (std::string(f.what) == "lands") {
            // Some 4000 px in 80 frames is about 50 px a frame.
            EXPECT_EQ(frames, 80);
        } else {
            EXPECT_LT(frames, 80);
        }
    }
}

TEST_F(BattleFire, ABoltOnAnObstacleIsGoneAndHarmsNobody) {
    Character& s = stand(5, 5);
    arm(s, crossbow, 11, 3);
    act(s);
    // On the same row as the shooter and between the two people, so the bolt meets it first.
    place(23, 9, 5);
    Character& behind = stand(12, 5, 1);
    field->aimAngle = PI / 2;
    rt::Random::injectDraws({0.5, 0.9});
    field->fireRanged(s);
    rt::Random::clearInjectedDraws();
    // At roughly 50 px a frame, 20 frames carry a bolt far beyond the 224 px to the person behind,
    // so a bolt that passed through would have hit.
    for (int i = 0; i < 20 && !field->flyingProjectiles.empty(); ++i) field->moveProjectiles();
    EXPECT_TRUE(field->flyingProjectiles.empty());
    EXPECT_FALSE(behind.hitInThisTurn);
}

TEST_F(BattleFire, HalfTheBoltsComeBackForTheLoot) {
    Character& s = stand(5, 5);
    arm(s, crossbow, 11, 4);
    act(s);
    field->aimAngle = PI / 2;
    // Two draws lie below one half and two above, so exactly two of the four bolts are recovered,
    // whatever their order.
    for (double draw : {0.2, 0.8, 0.4, 0.6}) {
        rt::Random::injectDraws({0.5, draw});
        field->fireRanged(s);
        rt::Random::clearInjectedDraws();
    }
    // Recovered bolts of one type are gathered in a single stack, which is why there is one entry
    // with amount 2.
    ASSERT_EQ(field->DroppedBolts.size(), 1u);
    EXPECT_EQ(field->DroppedBolts[0]->type, s.loadedAmmo[0]->type);
    EXPECT_EQ(field->DroppedBolts[0]->amount(), 2);
    EXPECT_EQ(field->flyingProjectiles.size(), 4u);
    EXPECT_EQ(s.loadedAmmo[0]->amount(), 0);
    // nothing more leaves an empty crossbow
    field->fireRanged(s);
    EXPECT_EQ(field->flyingProjectiles.size(), 4u);
}

TEST_F(BattleFire, ARocketTakesTheTileOfItsDirection) {
    Character& s = stand(5, 5);
    arm(s, 26, 13, 1); // rocket launcher
    act(s);
    field->aimAngle = PI / 2;
    rt::Random::injectDraws({0.5});
    field->fireRanged(s);
    rt::Random::clearInjectedDraws();
    ASSERT_EQ(field->flyingProjectiles.size(), 1u);
    const Projectile& p = field->flyingProjectiles[0];
    EXPECT_TRUE(p.explosive);
    EXPECT_DOUBLE_EQ(p.z, 40);
    // The aim is towards larger x, so the rocket's starting point lies 21 px ahead of the shooter
    // on that axis.
    EXPECT_NEAR(p.x, s.x + 21, 1e-9);
    ASSERT_TRUE(field->RocketImage);
    EXPECT_EQ(field->RocketImage->height(), 240);
    // lands or strikes, and is gone
    for (int i = 0; i < 100 && !field->flyingProjectiles.empty(); ++i) field->moveProjectiles();
    EXPECT_TRUE(field->flyingProjectiles.empty());
}

} // namespace
} // namespace q2
