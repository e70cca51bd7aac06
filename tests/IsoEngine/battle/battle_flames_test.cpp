/*
 * Follows a burst of flame from its start to the death of the last flame, and checks fuel, aim,
 * turn order and damage on the way. A gunner is made the acting person, the burst is set going by
 * hand or by startFlamethrower, and flamethrowerStep turns fuel into entries of
 * flamethrowerFlames. moveFlames then ages and moves them and scorches units, with damagePass
 * called after it where people are hit. The tests make these calls themselves, one round a frame,
 * so frame counts are exact.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "IsoEngine/battle/battle_fire_fixture.h"

namespace q2::testing {

// The flamethrower's burst and its flames on a bare field.
class BattleFlames : public FireField {
protected:
    static constexpr int flamethrower = 25, fuelRow = 12;
    Character& gunner(double fuel) {
        Character& g = stand(5, 5);
        arm(g, flamethrower, fuelRow, fuel);
        field->ActList.push_back(field->Characters.back());
        // The actor is found by index, so the push must come first: the newcomer is the last
        // entry.
        field->nowActing = int(field->ActList.size()) - 1;
        field->phase = 2;
        g.AP = 10;
        return g;
    }
    // The burst as the attack leaves it: burst frames plus one, along +y.
    void burst(double frames) {
        field->burstCounter = frames;
        field->flamethrowerInAction = true;
        field->flamethrowerShotAngle = 0;
    }
};

TEST_F(BattleFlames, ABurstEmitsAFlameEveryOtherFrameWhileFuelLasts) {
    // A flame costs one unit of fuel and leaves every other frame: a burst of 30 makes 15 and
    // leaves 85 of 100. With 10 units the fuel ends the burst first, at 10 flames.
    struct Case {
        double burst, fuel;
        std::size_t flames;
    } cases[] = {{30, 100, 15}, {30, 10, 10}, {40, 100, 20}};
    for (const Case& c : cases) {
        // Starts each case on a fresh field, or the last case's flames would be counted again.
        SetUp();
        Character& g = gunner(c.fuel);
        burst(c.burst - 1); // as the attack starts it
        int frames = 0;
        while (field->flamethrowerInAction && frames < 100) {
            field->flamethrowerStep();
            ++frames;
        }
        EXPECT_EQ(field->flamethrowerFlames.size(), c.flames) << c.burst << " " << c.fuel;
        EXPECT_EQ(g.loadedAmmo[0]->amount(), c.fuel - double(c.flames));
        EXPECT_EQ(field->phase, 1) << "AP left";
    }
}

TEST_F(BattleFlames, TheBurstStartsAlongTheAimWithinTheOffsetAndFetchesItsFrames) {
    Character& g = gunner(100);
    field->aimAngle = 0.3;
    const double o = field->calculateMaxShotOffset(g);
    // The draw spans the offset on both sides of the aim: 0 gives 0.3 - o, 0.5 gives 0.3 itself,
    // and just under 1 nearly 0.3 + o.
    for (double draw : {0.0, 0.5, 0.999999}) {
        rt::Random::injectDraws({draw});
        const double before = g.flamethrowerExperience;
        field->startFlamethrower(g, 5);
        EXPECT_TRUE(field->flamethrowerInAction);
        EXPECT_NEAR(field->flamethrowerShotAngle, 0.3 - o + draw * 2 * o, 1e-9);
        EXPECT_NEAR(g.flamethrowerExperience - before, g.learningCapacity(), 1e-9);
    }
    ASSERT_EQ(field->flamethrowerFlameBitmaps.size(), 47u);
    for (int f = 1; f <= 46; ++f) EXPECT_TRUE(field->flamethrowerFlameBitmaps[std::size_t(f)]) << f;
}

TEST_F(BattleFlames, FlamesBurnAPersonOnceAndDieAfterTheirLife) {
    Character& g = gunner(100);
    Character& target = stand(5, 6);
    int lines = 0;
    std::string said;
    field->onMessage = [&](int, const std::string& text) {
        ++lines;
        said += text + "\n";
    };
    burst(29);
    while (field->flamethrowerInAction) {
        field->flamethrowerStep();
        field->moveFlames();
        field->damagePass();
    }
    // With no AP left the turn must end, but only once the last flame is gone.
    g.AP = 0;
    field->phase = 3;
    int frames = 0;
    while (field->flamesAlive() && frames < 100) {
        field->moveFlames();
        field->damagePass();
        ++frames;
        if (field->flamesAlive()) {
            EXPECT_EQ(lines, 0) << "held back while flames live";
        }
    }
    EXPECT_EQ(frames, 47) << "the last flame, emitted a frame before the burst ended, lives 47 frames";
    EXPECT_TRUE(field->endOfTurn) << "the last flame ends the spent actor's turn";
    EXPECT_GT(target.burning, 0);
    // one hit line for the whole burst (and the death line when it was too much)
    EXPECT_EQ(lines, target.HP() > 0 ? 1 : 2) << said;
}

TEST_F(BattleFlames, AUnitIsScorchedOncePerSquareOfTheBlock) {
    Character& g = gunner(100);
    TransportUnit& small = park(1, 5, 8);
    const int squares = small.width() * small.height();
    Projectile flame;
    flame.x = flame.prevX = centre(5);
    // Squares are 32 pixels wide, so 15 past the centre is still inside square 7, close to the
    // unit's side.
    flame.y = flame.prevY = centre(7) + 15;
    flame.firedBy = &g;
    flame.speed = 0;
    field->flamethrowerFlames.push_back(flame);
    field->moveFlames();
    // The root is taken of the distance, so damage falls off slowly. A unit square centred 17
    // pixels away, at resistance 0, adds (70 - 4.12 - 1) * 0.003, about 0.195.
    double expected = 0;
    const double fx = flame.x, fy = flame.y;
    for (int sx = 4; sx <= 6; ++sx)
        for (int sy = 6; sy <= 8; ++sy)
            if (field->ObstaclesMap[std::size_t(sx)][std::size_t(sy)].unit == &small)
                expected += (70 - std::sqrt(std::hypot(centre(sx) - fx, centre(sy) - fy)) - 1) *
                            std::max((100 - small.fireResistance()) * 0.00003, 0.0);
    EXPECT_GT(squares, 0);
    EXPECT_NEAR(small.lastHitDamage, expected, 1e-9);
    EXPECT_TRUE(small.hitInThisTurn);
}

} // namespace q2::testing
