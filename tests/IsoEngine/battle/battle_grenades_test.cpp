/*
 * Plays thrown grenades and their blasts frame by frame and compares them with figures worked out
 * in the tests. A grenade enters flyingGrenades through throwGrenadeAttack, which draws its errors
 * at random, or through flying, which sets position and speed outright. moveGrenades then counts
 * down the fuse, bounces or lands it, and on bursting removes it and leaves an entry in
 * activeExplosions. The blast tests call createExplosion directly and read the damage or the
 * camera shake it leaves. Injected draws fix the random part, and their order must match the order
 * in which the code takes them.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "IsoEngine/battle/battle_fire_fixture.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/display/Container.h"
#include "platform/media/Library.h"
#include "platform/media/SoundSynth.h"

namespace q2::testing {

// Grenades and blasts on a bare field.
class BattleGrenades : public FireField {
protected:
    static constexpr int grenade = 27, fireBomb = 28;
    void SetUp() override {
        FireField::SetUp();
        for (const auto& [type, row] : Obstacle::Data()) {
            // The first single-square obstacle of each kind is kept, also when a test calls SetUp
            // again. A 0 means none was found, which the tests that need a wall assert against.
            if (row.elevation >= 3 && row.fillSquares.size() == 1 && !high) high = type;
            if (row.elevation == 2 && row.fillSquares.size() == 1 && !low) low = type;
        }
    }
    // A thrower whose grenade leaves from its square towards a point.
    Character& thrower(int sx, int sy, int weapon = grenade) {
        Character& t = stand(sx, sy);
        t.weapons[0] = weapon;
        t.currSlot = 0;
        t.grenadeAmounts[0] = 2;
        field->ActList.push_back(field->Characters.back());
        // The burst acts on the person whose turn it is, so the thrower has to be the current
        // entry of ActList.
        field->nowActing = int(field->ActList.size()) - 1;
        field->phase = 2;
        t.AP = 20;
        return t;
    }
    // A grenade put straight into flight.
    Projectile& flying(Character& by, double x, double y, double z, double xs, double ys, double zs,
                       int weapon = grenade) {
        Projectile g;
        const WeaponData* row = WeaponsData::Weapons[weapon];
        // The previous position equals the present one, so the first step is traced from here and
        // not from the origin.
        g.x = g.prevX = x;
        g.y = g.prevY = y;
        g.z = g.prevZ = z;
        g.xSpeed = xs;
        g.ySpeed = ys;
        g.zSpeed = zs;
        // The delay is in seconds and the counter in frames, 30 to the second: a delay of 3 gives
        // 90.
        g.counter = row->delay * 30;
        g.explosiveness = row->explosiveness;
        g.antiPersonnel = row->antiPersonnel;
        g.explodeOnImpact = row->explodeOnImpact;
        g.flame = row->flame;
        g.firedBy = &by;
        field->flyingGrenades.push_back(g);
        // The reference is to the stored grenade and dies with it when it bursts, so loops that
        // step the field fetch back() afresh.
        return field->flyingGrenades.back();
    }
    int high = 0, low = 0;
};

TEST_F(BattleGrenades, AThreeSecondFuseBurstsAfterNinetyFrames) {
    Character& t = thrower(5, 5);
    t.throwGrenadeAt = std::make_shared<PointRecord>(PointRecord{centre(5), centre(5)});
    // The draws are taken as range sign, range size, direction sign, direction size. Both sizes
    // are 0 here, so neither error applies.
    rt::Random::injectDraws({0.9, 0.0, 0.9, 0.0});
    field->throwGrenadeAttack(t);
    ASSERT_EQ(field->flyingGrenades.size(), 1u);
    EXPECT_EQ(field->flyingGrenades[0].counter, 90);
    int frames = 0;
    // The cap keeps a grenade that never bursts from hanging the test; the count below then shows
    // the failure.
    while (!field->flyingGrenades.empty() && frames < 200) {
        field->moveGrenades();
        ++frames;
    }
    EXPECT_EQ(frames, 90);
    EXPECT_EQ(field->activeExplosions.size(), 1u);
    EXPECT_EQ(field->phase, 1) << "AP left: ready again";
}

TEST_F(BattleGrenades, RangeAndDirectionErrorsAtBothEnds) {
    Character& t = thrower(2, 2);
    const double aimX = centre(2), aimY = centre(2) + 6 * 32; // 6 m along +y
    t.throwGrenadeAt = std::make_shared<PointRecord>(PointRecord{aimX, aimY});
    struct Case {
        double rangeSign, u, dirSign, u2;
    } cases[] = {{0.9, 0.0, 0.9, 0.0}, {0.1, 0.999, 0.1, 0.999}, {0.9, 0.999, 0.9, 0.999}};
    // Each pair of draws is a side and a size: under 0.5 the error is negative, and the size
    // scales it from none to nearly full. The cases cover no error, both errors full on the
    // negative side and both full on the positive.
    for (const Case& c : cases) {
        field->flyingGrenades.clear();
        rt::Random::injectDraws({c.rangeSign, c.u, c.dirSign, c.u2});
        field->throwGrenadeAttack(t);
        const Projectile& g = field->flyingGrenades.back();
        // the throw's own experience counts already
        const double acc = t.throwingAccuracy(), maxD = t.maxThrowDistance(1.8, field->grenadeAngle);
        // With an accuracy of 100 the full error is 0.04, so 6 m becomes about 5.76 m on the
        // positive side and 6.24 m on the negative. The clamp keeps a poor thrower's result
        // between 0 and the longest throw.
        const double eD = (c.rangeSign < 0.5 ? -4 : 4) / acc;
        const double d = std::clamp(6 * (1 - c.u * eD), 0.0, maxD);
        // This is the time a throw at 45 degrees from 1.8 m up takes to land d metres away, with
        // half of gravity as 4.9. Dividing by the cosine below turns ground speed into speed along
        // the throw.
        const double time = std::sqrt((1.8 + d) / 4.9);
        const double v = d / (std::cos(field->grenadeAngle) * time);
        EXPECT_NEAR(g.zSpeed, v * std::sin(field->grenadeAngle), 1e-9);
        EXPECT_NEAR(std::hypot(g.xSpeed, g.ySpeed), v * std::cos(field->grenadeAngle), 1e-9);
        // In radians from +y: at an accuracy of 100 the full error is 0.05, nearly 3 degrees.
        const double heading = c.u2 * (c.dirSign < 0.5 ? -5 : 5) / acc;
        // A throw of no length has no ground speed, and so no direction to compare.
        if (d > 0) {
            EXPECT_NEAR(std::atan2(g.xSpeed, g.ySpeed), heading, 1e-9);
        }
        EXPECT_GE(d, 0);
        EXPECT_LE(d, maxD);
    }
}

TEST_F(BattleGrenades, AFireBombBurstsAtItsFirstTouchOfTheGround) {
    Character& t = thrower(2, 2, fireBomb);
    // Let go at rest 5 pixels up, it has about 0.16 m to fall, some 5 or 6 frames.
    flying(t, centre(10), centre(10), 5, 0, 0, 0, fireBomb);
    int frames = 0;
    while (!field->flyingGrenades.empty() && frames < 100) {
        field->moveGrenades();
        ++frames;
    }
    EXPECT_LT(frames, 15) << "it falls from 5 pixels and bursts on landing";
    EXPECT_EQ(field->activeExplosions.size(), 1u);
}

TEST_F(BattleGrenades, BouncesMirrorOffWallsAndKeepSixTenths) {
    ASSERT_TRUE(high);
    // Each grenade starts 6 pixels short of the wall's face and covers 6.4 pixels a frame on each
    // axis (6 m/s, 32 pixels to the metre, 30 frames), so it meets the face in its first step.
    struct Case {
        double xs, ys; // metres a second, 45 degrees in
        int wallX, wallY;
        double fromX, fromY;
        bool xWall; // the face met runs along y, so x mirrors
    } cases[] = {
        {6, 6, 11, 10, centre(10) + 10, centre(10), true}, // west face
        {-6, 6, 9, 10, centre(10) - 10, centre(10), true}, // east face
        {6, 6, 10, 11, centre(10), centre(10) + 10, false}, // north face
        {6, -6, 10, 9, centre(10), centre(10) - 10, false}, // south face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wall " + std::to_string(c.wallX) + "," + std::to_string(c.wallY));
        SetUp();
        Character& t = thrower(1, 1);
        place(high, c.wallX, c.wallY);
        Projectile& g = flying(t, c.fromX, c.fromY, 20, c.xs, c.ys, 0);
        const double before = std::hypot(g.xSpeed, g.ySpeed);
        for (int i = 0; i < 10 && field->flyingGrenades.size() == 1; ++i) {
            field->moveGrenades();
            Projectile& now = field->flyingGrenades.back();
            // Losing more than a tenth of the ground speed marks the bounce; stopping there keeps
            // later bounces out of the figures.
            if (std::hypot(now.xSpeed, now.ySpeed) < before * 0.9) break;
        }
        ASSERT_EQ(field->flyingGrenades.size(), 1u);
        const Projectile& after = field->flyingGrenades.back();
        // A speed of 8.49 comes out as 5.09. If the same step also brought it to the ground, it is
        // halved again to 2.55.
        EXPECT_NEAR(std::hypot(after.xSpeed, after.ySpeed), 0.6 * before * (after.z == 0 ? 0.5 : 1), 1e-6);
        EXPECT_NEAR(std::abs(after.xSpeed), std::abs(after.ySpeed), 1e-6) << "out at 45 degrees";
        // the mirrored axis turns back, the other goes on
        const double mx = c.xWall ? -1 : 1, my = c.xWall ? 1 : -1;
        EXPECT_GT(after.xSpeed * c.xs * mx, 0);
        EXPECT_GT(after.ySpeed * c.ys * my, 0);
        // the rest of the step goes back from the face, not through it
        const double at = c.xWall ? after.x : after.y, cell = c.xWall ? c.wallX : c.wallY;
        const double towards = c.xWall ? c.xs : c.ys;
        // The face is the wall square's near edge: 11 * 32 = 352 for a grenade going up the axis,
        // (9 + 1) * 32 = 320 for one coming down it.
        if (towards > 0) EXPECT_LT(at, cell * 32);
        else EXPECT_GT(at, (cell + 1) * 32);
    }
}

TEST_F(BattleGrenades, ALowWallIsPassedOverAndLandedOnOnlyFromAbove) {
    ASSERT_TRUE(low);
    Character& t = thrower(1, 1);
    place(low, 10, 10);
    // high and fast: over the wall and beyond
    Projectile& g = flying(t, centre(10), centre(8), 2 * 32, 0, 8, 0);
    // At 8 m/s a frame covers 8.53 pixels, so 12 frames carry it about 102, from 272 to 374 and
    // past the wall's far edge at 352.
    for (int i = 0; i < 12; ++i) field->moveGrenades();
    ASSERT_EQ(field->flyingGrenades.size(), 1u);
    EXPECT_GT(field->flyingGrenades.back().y, 11 * 32) << "it flew on past the wall";
    (void)g;

    field->flyingGrenades.clear();
    // dropped onto the wall from above: it rests on its top
    flying(t, centre(10), centre(9) + 10, 2 * 32, 0, 1.2, 0);
    // At 1.2 m/s it moves 1.28 pixels a frame, at most 32 in all: from 314 it crosses the wall's
    // edge at 320 while still high, and cannot reach the far edge at 352.
    for (int i = 0; i < 25; ++i) field->moveGrenades();
    ASSERT_EQ(field->flyingGrenades.size(), 1u);
    EXPECT_NEAR(field->flyingGrenades.back().z,
                BattleField::outlineHeight({nullptr, field->Obstacles.back().get()}) * 32, 1e-9);
}

TEST_F(BattleGrenades, TheLastGrenadeOfASlotSwitchesSlotsWhenItBursts) {
    Character& t = thrower(2, 2);
    t.weapons[1] = rifle;
    struct Case {
        double ap;
        double phaseAfter;
        bool turnEnds;
    } cases[] = {{10, 1, false}, {0, 4, true}};
    // Slot, phase and flag are put back for each case, since the burst changes them. Phase starts
    // at 4, so with no AP it stays there and endOfTurn is raised, while with AP left it returns to
    // 1.
    for (const Case& c : cases) {
        t.weapons[0] = grenade;
        t.currSlot = 0;
        t.AP = c.ap;
        field->phase = 4;
        field->endOfTurn = false;
        flying(t, centre(10), centre(10), 0, 0, 0, 0, fireBomb);
        field->moveGrenades();
        EXPECT_TRUE(field->flyingGrenades.empty());
        EXPECT_EQ(t.weapons[0], 0) << "the thrown slot is emptied";
        EXPECT_EQ(t.currSlot, 1) << "and the other taken";
        EXPECT_EQ(field->phase, c.phaseAfter);
        EXPECT_EQ(field->endOfTurn, c.turnEnds);
    }
}

// Adds nothing to the fixture; the name gives the blast tests a suite of their own.
class BattleExplosions : public BattleGrenades {};

TEST_F(BattleExplosions, APersonAlongPlusYIsReachedByTheFirstAndLastRay) {
    Character& p = stand(10, 15);
    const double x = centre(10), y = centre(10) - 20;
    // the rays that meet the person, by number: a thin target far out is met by 1 and 65 only
    std::vector<int> reaching;
    int n = 0;
    // The step is 2 pi / 64 rounded down, so after 64 steps the angle is still a hair under the
    // full circle and a 65th ray goes out along +y, over the first. At 180 pixels the neighbouring
    // rays pass about 17 to the side and miss.
    for (double a = 0; a < 2 * 3.14159265358979323846; a += 0.09817477042, ++n) {
        const auto hits = field->checkHit(x, y, x + 200 * std::sin(a), y + 200 * std::cos(a), {}, false, true);
        if (!hits.empty() && hits.front().segment[0].belongsTo.character == &p) reaching.push_back(n + 1);
    }
    EXPECT_EQ(n, 65);
    EXPECT_EQ(reaching, (std::vector<int>{1, 65}));
    field->createExplosion(x, y, 40, 0);
    // The two rays run the same way and do equal damage, so half the sum is one ray's share.
    const double once = p.lastHitDamage / 2;
    EXPECT_GT(once, 0);
    EXPECT_NEAR(p.bleeding, 2 * once / 5, 1e-9) << "two rays, each adding a fifth as bleeding";
}

TEST_F(BattleExplosions, AHighWallShieldsALowOneDoesNot) {
    ASSERT_TRUE(high && low);
    // The wall stands halfway between blast and person, so the rays towards the person have to
    // cross its square.
    for (int wall : {high, low}) {
        SetUp();
        Character& p = stand(10, 14);
        place(wall, 10, 12);
        field->createExplosion(centre(10), centre(10), 40, 10);
        if (wall == high) EXPECT_EQ(p.lastHitDamage, 0) << "shielded";
        else EXPECT_GT(p.lastHitDamage, 0) << "a low wall stops no ray";
    }
}

TEST_F(BattleExplosions, OneBlastHurtsSeveralPeopleAndBothLimbs) {
    Character& a = stand(12, 10);
    Character& b = stand(8, 10);
    Character& edge = stand(10, 15);
    // draws: every limb roll wins, and the shake's side
    std::vector<double> draws(400, 0.999999);
    rt::Random::injectDraws(draws);
    field->createExplosion(centre(10), centre(10), 40, 15);
    for (Character* p : {&a, &b}) {
        EXPECT_TRUE(p->legDamage);
        EXPECT_TRUE(p->armDamage);
        EXPECT_GT(p->bleeding, 0);
    }
    (void)edge;
}

TEST_F(BattleExplosions, AResistantTargetNearTheEdgeGathersANegativeAmount) {
    Character& p = stand(10, 13);
    p.Jacket = 22; // explosion resistance 15, above the blast's antiPersonnel
    field->createExplosion(centre(10), centre(10), 20, 10); // R 100 px, the target about 90 px away
    // The person's centre is 96 pixels out of a reach of 100, where little of the blast is left
    // and the jacket outweighs it. The sum is not held at zero.
    EXPECT_LT(p.lastHitDamage, 0);
}

TEST_F(BattleExplosions, TheShakeIsSixAtTheCentreNoneFarAwayAndDiesOut) {
    // The expected powers fit 6 * (1 - distance / 500): 250 pixels gives 3. The distance is
    // straight-line, so 424.3 on both axes counts as 600 and gives none.
    struct Case {
        double dx, dy; // the blast's offset from the view's centre, screen pixels
        double draw; // the side: under 0.5 one way, else the other
        double power;
    } cases[] = {
        {0, 0, 0.1, 6},   {0, 0, 0.9, -6}, // full at the centre, either side
        {250, 0, 0.1, 3}, {0, -250, 0.9, -3}, // half way out, across and up
        {600, 0, 0.1, 0}, {0, 600, 0.9, 0},   {-424.3, -424.3, 0.1, 0}, // beyond reach: none
    };
    field->MobilePart = std::make_shared<rt::Container>();
    const PointRecord c = field->map2Screen(centre(10), centre(10));
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.dx) + "," + std::to_string(k.dy) + " draw " + std::to_string(k.draw));
        // A point of the map shows at the container's position plus its own, so this puts the
        // blast at the middle of the screen plus the case's offset.
        field->MobilePart->x = field->screenWidth / 2 - c.x + k.dx;
        field->MobilePart->y = field->screenHeight / 2 - c.y + k.dy;
        // Clears what the last case left, so that each blast's shake is measured alone.
        field->cameraShakePower = field->cameraShift = 0;
        rt::Random::injectDraws({k.draw});
        field->createExplosion(centre(10), centre(10), 10, 0);
        EXPECT_NEAR(field->cameraShakePower, k.power, 1e-6);
        // it dies out, the view back within a tenth of a pixel of where it stood
        const double x0 = field->MobilePart->x;
        int frames = 0;
        for (; frames < 200 && field->cameraShakePower != 0; ++frames) field->shakeCamera();
        EXPECT_EQ(field->cameraShakePower, 0) << frames << " frames";
        // cameraShift holds how far the view is from its place, so the small remainder is
        // accounted for and does not build up unseen.
        EXPECT_NEAR(field->MobilePart->x - x0, field->cameraShift, 1e-9);
        EXPECT_LT(std::abs(field->cameraShift), 0.1);
        rt::Random::clearInjectedDraws();
    }
    // The blasts of all the cases are still listed, as shaking the camera does not age them; 30
    // steps outlast their 24 frames.
    for (int i = 0; i < 30; ++i) field->stepExplosions();
    EXPECT_TRUE(field->activeExplosions.empty()) << "24 frames, gone at the 25th";
}

// The area weapons' sounds are recipes, below -3 dBFS; the fire loop is made to repeat.
TEST(BattleAreaSounds, EverySoundIsARecipeBelowTheCeilingAndTheFireLoops) {
    rt::Library& library = rt::Library::shared();
    for (const char* name : {"SFXHitWall", "SFXHitFloor", "SFXExplosion", "SFXMolotov", "SFXFlamethrowerStart",
                             "SFXFlamethrower", "SFXFireLoop"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(library.hasSound(name));
        const auto sound = library.sound(name);
        ASSERT_TRUE(sound && !sound->samples.empty());
        int peak = 0;
        // Widened to int before abs, so the lowest sample, -32768, has a positive counterpart.
        for (std::int16_t v : sound->samples) peak = std::max(peak, std::abs(int(v)));
        // -3 dB is a factor of about 0.708, which puts the ceiling at 23199. The floor of 1638
        // below catches a recipe that comes out all but silent.
        EXPECT_LT(peak, int(32767 * 0.708));
        EXPECT_GT(peak, 32767 / 20);
        EXPECT_EQ(sound->loop, std::string(name) == "SFXFireLoop");
    }
    // the seam: the last sample runs on into the first without a jump
    const auto loop = library.sound("SFXFireLoop");
    // The bound is about 6 percent of full scale; a larger step would click at each repeat.
    EXPECT_LT(std::abs(int(loop->samples.back()) - int(loop->samples.front())), 2000);
}

} // namespace q2::testing
