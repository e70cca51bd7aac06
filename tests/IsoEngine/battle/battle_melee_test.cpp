/*
 * Checks close combat on a battle board: the chance to strike, the damage, the wound it leaves,
 * the experience both sides gain and the cost of starting an attack. Expected values are rebuilt
 * from the characters' own skill, dodge and armour, so the tests pin the formulas rather than
 * fixed results. Injected draws replace chance and must be set just before the call that uses
 * them, in the order it takes them. The blow itself also needs theAttacked, which the tests set by
 * hand or through startAttack.
 */
#include <cmath>

#include "Data/WeaponTypes.h"
#include "IsoEngine/battle/battle_board_fixture.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::BattleBoard;

constexpr int plate = 900; // an armour row of the tests' own

class BattleMelee : public BattleBoard {
protected:
    // The leader on (5, 5) with the turn, an opponent beside him on (5, 6).
    void SetUp() override {
        BattleBoard::SetUp();
        enemy = caravanAt(1000, 900, 1);
        running({enemy});
        standOn(attacker(), 5, 5);
        standOn(target(), 5, 6);
        giveTurn(attacker());
    }
    // The armour table is reached through static calls and outlives a test, so the extra row is
    // taken out here even when a test did not add it.
    void TearDown() override {
        Item::removeArmor(plate);
        BattleBoard::TearDown();
    }
    Character& attacker() { return *player->People[0]; }
    Character& target() { return opponentOf(enemy); }
    // Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
    static double round(double v) { return std::floor(v + 0.5); }
    static ArmorType jacket(double armour) {
        ArmorType row;
        row.type = 1;
        row.armor = armour;
        return row;
    }
    std::shared_ptr<Caravan> enemy;
};

TEST_F(BattleMelee, TheChanceToStrikeWeighsSkillAgainstDodgeWithinReach) {
    Character& a = attacker();
    Character& t = target();
    // With a hit chance of 70 and a dodge of 20 this gives 0.5. Fists have a factor of 1 and a
    // lower bound of 0, whereas the knife below has 1.3 and 0.05.
    const double fists = std::clamp((a.unarmedHitChance() * 1 - t.closeBattleDodge()) / 100, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(field->calculateHitChance(a, t), fists);
    EXPECT_EQ(field->calculateHitChance(a, t, 5, 5, 6, 6), 0) << "a diagonal neighbour is out of reach";
    EXPECT_EQ(field->calculateHitChance(a, t, 5, 4, 5, 6), 0);

    // So much dodging drives the raw chance far below zero, which leaves only the lower bound of
    // each weapon to be seen.
    t.dodgeExperience = 1e9; // dodges everything
    EXPECT_EQ(field->calculateHitChance(a, t), 0) << "bare fists keep no chance";
    hand(a, knife);
    EXPECT_EQ(field->calculateHitChance(a, t), 0.05) << "a blade always keeps 5 %";
    t.dodgeExperience = 0;
    const WeaponData& blade = *WeaponsData::Weapons[knife];
    EXPECT_DOUBLE_EQ(field->calculateHitChance(a, t),
                     std::clamp((a.meleeHitChance(blade) * 1.3 - t.closeBattleDodge()) / 100, 0.05, 1.0));
}

TEST_F(BattleMelee, DamageIsCutByArmourAndSpreadWithRareCriticalBlows) {
    Character& a = attacker();
    Character& t = target();
    const double fists = a.unarmedDamage() * 0.8;
    struct Case {
        std::vector<double> draws; // critical roll, its size, the spread
        double factor;
    };
    // A first draw of 0.5 is no critical blow, so the second draw is the spread, 0.8 + 0.4 * draw:
    // 0 gives 0.8 and 0.5 gives 1. A first draw of 0.01 is critical and takes a draw for its size
    // before the spread, which 0.5 keeps at 1.
    for (const Case& c : {Case{{0.5, 0.5}, 1}, Case{{0.5, 0}, 0.8}, Case{{0.5, 0.9999}, 1.19996},
                          Case{{0.01, 0.1, 0.5}, 1}, Case{{0.01, 0.5, 0.5}, 2}, Case{{0.01, 0.9, 0.5}, 3}}) {
        rt::Random::injectDraws(c.draws);
        EXPECT_EQ(field->calculateHitDamage(a, t), round(fists * c.factor)) << c.factor;
    }

    hand(a, knife);
    Item::setArmor(plate, jacket(40));
    t.Jacket = plate;
    const double armour = t.armor() * (1 - 1.0 / 100); // the knife ignores 1 %
    const double blow = 8.0 / 10 * a.meleeDamage(*WeaponsData::Weapons[knife]) * 0.7;
    rt::Random::injectDraws({0.5, 0.5});
    // Armour works twice, first as a percentage and then as a flat fifth. With an armour of 39.6 a
    // blow of 20 becomes 20 * 0.604 - 7.92 = 4.16, which rounds to 4.
    EXPECT_EQ(field->calculateHitDamage(a, t), round(std::max(blow * (1 - armour / 100) - armour / 5, 0.0)));

    Item::setArmor(plate, jacket(150));
    rt::Random::injectDraws({0.5, 0.5});
    EXPECT_EQ(field->calculateHitDamage(a, t), 0);
    // The blow still lands with 0: the zero-damage line.
    t.dodgeExperience = 0;
    field->theAttacked = &t;
    // The 0 makes the blow land, and the next two draws rule out a critical and centre the spread.
    rt::Random::injectDraws({0, 0.5, 0.5});
    messages.clear();
    field->meleeAttack(a);
    EXPECT_TRUE(logged(line(t, "got hit", 0)));
    EXPECT_TRUE(t.bloodDrops.empty());
}

TEST_F(BattleMelee, AHitOpensAWoundTwiceAsDeepOnTheHarderDifficulty) {
    for (int difficulty : {1, 2}) {
        SCOPED_TRACE(difficulty);
        Character& a = attacker();
        Character& t = target();
        hand(a, knife);
        field->difficulty = difficulty;
        t.bleeding = 0;
        t.setHP(t.maxHP());
        field->theAttacked = &t;
        // Both are read afresh each round because experience carries over. In the second round the
        // dodge is still about a million, and the blow lands only because a draw of 0 is below the
        // blade's 5 %.
        const double experience = a.knivesExperience, dodge = t.dodgeExperience;
        rt::Random::injectDraws({0, 0.5, 0.5}); // a hit, no critical, the middle of the spread
        const double hp = t.HP();
        field->meleeAttack(a);
        const double damage = hp - t.HP();
        EXPECT_GT(damage, 0);
        // At 10 points of damage this is 0.6 on difficulty 1 and 1.2 on difficulty 2.
        EXPECT_NEAR(t.bleeding, damage * 0.02 * 3 * difficulty, 1e-9);
        EXPECT_NEAR(a.knivesExperience - experience, 4.0 / 5 + 0.5, 1e-9);
        EXPECT_NEAR(t.dodgeExperience - dodge, 0.5 * t.learningCapacity(), 1e-9);
        EXPECT_EQ(t.direction, 0) << "facing the blow";

        t.dodgeExperience = 1e6; // only the blade's 5 % is left
        // One draw is enough here, as a miss goes on to no damage roll.
        rt::Random::injectDraws({0.9999});
        const double before = t.dodgeExperience;
        field->meleeAttack(a);
        EXPECT_NEAR(t.dodgeExperience - before, 1.5 * t.learningCapacity(), 1e-6) << "a miss teaches dodging";
        a.weapons[0] = 0;
    }
}

TEST_F(BattleMelee, StartingAnAttackFacesTheTargetAndPaysTheModeTwiceWithAHurtArm) {
    Character& a = attacker();
    Character& t = target();
    for (bool hurt : {false, true}) {
        a.armDamage = hurt;
        a.AP = 10;
        // Any direction but 2 would do; it is reset each round so that the turn towards (5, 6)
        // shows both times.
        a.direction = 1;
        field->phase = 2;
        field->startAttack(a, t);
        EXPECT_EQ(a.AP, 10 - (hurt ? 6 : 3));
        EXPECT_EQ(a.direction, 2);
        EXPECT_EQ(field->theAttacked, &t);
        ASSERT_TRUE(a.applyPhaseAndFrame);
        EXPECT_EQ(a.applyPhaseAndFrame->phase, 2);
    }
}

TEST_F(BattleMelee, AWeaponWithoutACatalogueRowFightsAsFists) {
    Character& a = attacker();
    a.weapons[0] = 9999;
    // The addresses are compared, so the fallback has to be the catalogue's own row 0 and not a
    // copy of it.
    EXPECT_EQ(&BattleField::attackWeapon(a), WeaponsData::Weapons[0]);
    EXPECT_EQ(BattleField::attackWeaponType(a).category, 0);
    EXPECT_DOUBLE_EQ(field->calculateHitChance(a, target()),
                     std::clamp((a.unarmedHitChance() - target().closeBattleDodge()) / 100, 0.0, 1.0));
}

} // namespace
} // namespace q2
