/*
 * Checks ranged aiming on a battle field: how wide a shooter's cone is, which angle is aimed at
 * and how likely a hit is. The tests stand people on squares, arm the shooter and compare the
 * field's answers with geometry worked out by hand, using share() where nothing is in the way.
 * aimRanged gives an optional result with angle and chance, while calculateHitChance returns the
 * chance and leaves the angle in field->aimAngle. Weapon rows sit in a static table, so a test
 * that changes one puts the old row back.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/battle_fire_fixture.h"
#include "IsoEngine/entities/WeaponsData.h"

namespace q2 {
namespace {

using testing::FireField;
using M = MathFunctions;
constexpr double PI = 3.14159265358979323846;

class BattleAim : public FireField {
protected:
    // The share of the shooter's cone that an unobstructed arc of that width covers.
    double share(Character& shooter, double arc) {
        // The offset reaches to either side of the aim, so the cone is twice as wide: an arc of
        // 0.1 under an offset of 0.2 gives 0.1 / 0.4 = 0.25. An arc wider than the cone counts as
        // 1.
        return std::min(1.0, arc / (2 * field->calculateMaxShotOffset(shooter)));
    }
};

TEST_F(BattleAim, TheConeFollowsSkillAndAccuraciesAndStaysFinite) {
    Character& s = stand(5, 5);
    arm(s, rifle, 4);
    const WeaponData& w = *WeaponsData::Weapons[rifle];
    const double skill = s.getSkill("rifleSkill");
    const double accuracy = s.currentWeaponMode()->accuracy;
    // Above 10 / PI the plain formula stays below PI, so the upper limit plays no part in the next
    // check. A product of 5, for instance, gives 1 / 0.5 = 2 rad.
    ASSERT_GT(skill * accuracy * w.accuracy, 10 / PI);
    EXPECT_DOUBLE_EQ(field->calculateMaxShotOffset(s), 1 / (skill * accuracy * w.accuracy / 10));
    // no accuracy at all: the whole circle, never an unbounded angle
    WeaponData blunt = w;
    blunt.accuracy = 0;
    // w is a reference into the table, so the copy has to be taken before setWeapon touches that
    // row.
    const WeaponData kept = w;
    WeaponsData::setWeapon(rifle, blunt);
    const double offset = field->calculateMaxShotOffset(s);
    WeaponsData::setWeapon(rifle, kept);
    EXPECT_DOUBLE_EQ(offset, PI);
}

TEST_F(BattleAim, ATargetAcrossAngleZeroGivesANarrowArc) {
    Character& s = stand(5, 5);
    arm(s, rifle, 4);
    Character& ahead = stand(5, 13, 0); // straight down +y: its diamond straddles angle 0
    const auto a = field->aimRanged(s, ahead);
    ASSERT_TRUE(a);
    EXPECT_NEAR(std::abs(M::AngleDifference(a->aimAngle, 0)), 0, 1e-9);
    // The target reaches 10 px to either side at 8 squares of 32 px: 2 * atan(10 / 256), about
    // 0.078 rad.
    const double arc = 2 * std::atan(10 / (8 * sq));
    EXPECT_NEAR(a->hitChance, share(s, arc), 1e-9);
    // the same target turned a quarter round gives the same arc
    field->CharactersMap[5][13] = nullptr;
    Character& side = stand(13, 5, 1);
    const auto b = field->aimRanged(s, side);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->aimAngle, PI / 2, 1e-9);
    EXPECT_NEAR(b->hitChance, a->hitChance, 1e-9);
}

TEST_F(BattleAim, AWallAcrossBothRaysLeavesNoLineOfFire) {
    Character& s = stand(10, 5);
    arm(s, rifle, 4);
    Character& t = stand(10, 12);
    place(24, 10, 8); // ruin wall, three squares east-west
    // A finite value first, so that the NaN at the end must have been written by the calls below.
    field->aimAngle = 1;
    EXPECT_FALSE(field->aimRanged(s, t));
    EXPECT_EQ(field->calculateHitChance(s, t), 0);
    EXPECT_TRUE(std::isnan(field->aimAngle));
}

TEST_F(BattleAim, APostInTheViewSplitsTheArcAndTheWiderPartIsAimedAt) {
    Character& s = stand(10, 2);
    arm(s, rifle, 4);
    Character& t = stand(10, 12, 0); // 20 wide, 320 px away
    const auto clear = field->aimRanged(s, t);
    ASSERT_TRUE(clear);
    // a person facing along x (14 across) one square in front, a pixel to the east
    Character& post = stand(10, 11, 1);
    post.x += 1;
    const auto a = field->aimRanged(s, t);
    ASSERT_TRUE(a);
    const double d = 9 * sq; // the post's distance
    // Seen from the shooter the target spans -10 to 10 at 320 px and the post -6 to 8 at 288 px.
    // That leaves about 0.0104 rad free on the low side (-0.0312 to -0.0208) and 0.0035 on the
    // high side, so the aim belongs in the middle of the low gap, near -0.026.
    const double low = -std::atan(10 / (10 * sq)), postLow = std::atan2(-6, d);
    EXPECT_NEAR(M::AngleDifference(a->aimAngle, (low + postLow) / 2), 0, 2e-4);
    EXPECT_LT(a->hitChance, clear->hitChance);
    EXPECT_GT(a->hitChance, 0);
}

TEST_F(BattleAim, OutOfRangeKeepsTheAimAngle) {
    Character& s = stand(2, 2);
    arm(s, pistol, 1);
    const double range = WeaponsData::Weapons[pistol]->range;
    Character& t = stand(20, 20);
    field->aimAngle = 0.5;
    // The last two arguments put the target range + 1 squares from the shooter's x of 2. Being out
    // of range leaves aimAngle alone, whereas a blocked line of fire sets it to NaN.
    EXPECT_EQ(field->calculateHitChance(s, t, std::nullopt, std::nullopt, 2 + range + 1, 2), 0);
    EXPECT_EQ(field->aimAngle, 0.5);
    EXPECT_GT(field->calculateHitChance(s, t), 0);
    EXPECT_NEAR(field->aimAngle, PI / 4, 0.05);
}

TEST_F(BattleAim, RangeOneReachesStraightNeighboursNotDiagonalOnes) {
    const WeaponData kept = *WeaponsData::Weapons[pistol];
    WeaponData shortOne = kept;
    // A straight neighbour is 1 square away and a diagonal one about 1.41, so a range of 1
    // separates the two.
    shortOne.range = 1;
    WeaponsData::setWeapon(pistol, shortOne);
    Character& s = stand(10, 10);
    arm(s, pistol, 1);
    Character& straight = stand(11, 10, 1);
    Character& diagonal = stand(9, 9);
    const double toStraight = field->calculateHitChance(s, straight);
    const double toDiagonal = field->calculateHitChance(s, diagonal);
    WeaponsData::setWeapon(pistol, kept);
    EXPECT_GT(toStraight, 0);
    EXPECT_EQ(toDiagonal, 0);
}

TEST_F(BattleAim, AnOddPelletLoadIsNeverBelowTheSlug) {
    Character& s = stand(5, 5);
    Character& t = stand(9, 17);
    arm(s, shotgun, 10); // a slug
    const auto slug = field->aimRanged(s, t);
    arm(s, shotgun, 7); // nine pellets
    const auto pellets = field->aimRanged(s, t);
    ASSERT_TRUE(slug && pellets);
    EXPECT_GE(pellets->hitChance, slug->hitChance);
    EXPECT_LE(pellets->hitChance, 1);
}

TEST_F(BattleAim, CoverBehindLowThingsCanBeShotBehindTallOnesNot) {
    struct Cover {
        std::string what;
        bool shootable;
    };
    const std::vector<Cover> covers{{"low rock", true}, {"cart", true}, {"tall boulder", false}};
    for (std::size_t i = 0; i < covers.size(); ++i) {
        SCOPED_TRACE(covers[i].what);
        // Lanes at x = 4, 12 and 20 keep the people and cover of one case out of the next one's
        // line of fire.
        const int x = 4 + 8 * int(i);
        Character& s = stand(x, 2);
        arm(s, rifle, 4);
        Character& t = stand(x, 12);
        if (i == 0) place(11, x, 11);
        else if (i == 1) park(2, x, 11);
        else place(23, x, 11);
        EXPECT_EQ(field->calculateHitChance(s, t) > 0, covers[i].shootable);
    }
}

// A shooter who cannot aim at all (no skill, or an attachment sum of -1) still gets a chance
// between 0 and 1: the target's share of the whole circle.
TEST_F(BattleAim, TheChanceStaysBetweenNoneAndCertainty) {
    Character& s = stand(5, 5);
    arm(s, rifle, 4);
    Character& t = stand(5, 7);
    // Two squares away the arc is 2 * atan(10 / 64), about 0.31 rad. With the offset at its limit
    // of PI the chance is 0.31 / 6.28, about 0.05.
    const double arc = 2 * std::atan(10 / (2 * sq));
    for (double skillScale : {1e-6, 0.01, 0.2, 1.0, 50.0}) {
        SCOPED_TRACE(skillScale);
        const WeaponData kept = *WeaponsData::Weapons[rifle];
        WeaponData w = kept;
        w.accuracy *= skillScale;
        WeaponsData::setWeapon(rifle, w);
        const double o = field->calculateMaxShotOffset(s);
        const double p = field->calculateHitChance(s, t);
        // The row is restored inside the loop, so each scale starts from the same accuracy and the
        // factors do not multiply up.
        WeaponsData::setWeapon(rifle, kept);
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 1);
        EXPECT_LE(o, PI);
        EXPECT_NEAR(p, std::min(1.0, arc / (2 * o)), 1e-9);
    }
}

} // namespace
} // namespace q2
