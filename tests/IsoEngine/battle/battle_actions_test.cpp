/*
 * Issues a player's commands to a running battle field and checks what they cost and change. A
 * test first calls ready, which puts the player's first person on turn, then sets AP, weapons or
 * kits by hand, calls the field and compares ammunition, bleeding, cargo and AP. An action that
 * uses up the last AP also hands the turn on, which shows as a different actor.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "IsoEngine/battle/battle_board_fixture.h"
#include "IsoEngine/entities/Character.h"

namespace q2::testing {

// The actions that play no animation, on a running field with the player's person acting.
class BattleActions : public BattleBoard {
protected:
    static constexpr int smallKit = 42, largeKit = 43;

    Character& me() { return *player->People[0]; }
    BattleField& ready() {
        // The treatment tests reach this person as People[1], so ready has to run before they do.
        addPersonTo(*player); // a second of our own, to treat or to fall
        BattleField& f = running({caravanAt(600, 600, 1)});
        giveTurn(me());
        me().controlled = true;
        return f;
    }
    // A kit goes into both the caravan's cargo and the person's equipment. updateFirstAid comes
    // last so that hasFirstAid and the selected type reflect the new kits.
    void giveKits(Character& p, int type, double n) {
        p.caravan->addCargo(type, n, true);
        p.addItemToEquipment(Item(type, n), true);
        p.updateFirstAid();
    }
    // Sums over the stacks, as one type may be spread over several.
    double cargo(int type) const {
        double n = 0;
        for (const auto& s : player->Cargo)
            if (s->type == type) n += s->amount();
        return n;
    }
};

TEST_F(BattleActions, ReloadNeedsItsAPAndAMagazineToFill) {
    BattleField& f = ready();
    Character& p = me();
    hand(p, rifle, 0, rifleRounds(), 20);
    p.currSlot = 0;
    p.updateSelectedAmmo(0);
    // Starts with no magazine at all, so the refused reload can be told from a successful one by
    // the pointer alone.
    p.loadedAmmo[0] = nullptr;

    p.AP = 2; // the rifle reloads for 3
    EXPECT_FALSE(f.reload());
    EXPECT_EQ(p.loadedAmmo[0], nullptr) << "without the AP the magazine is not touched";
    EXPECT_EQ(p.AP, 2);

    p.AP = 10;
    EXPECT_TRUE(f.reload());
    ASSERT_NE(p.loadedAmmo[0], nullptr);
    // Of the 20 rounds 8 fit the magazine, and 10 AP less the reload's 3 leaves 7.
    EXPECT_EQ(p.loadedAmmo[0]->amount(), 8);
    EXPECT_EQ(p.AP, 7);

    EXPECT_FALSE(f.reload()) << "a full magazine of the chosen rounds";
    EXPECT_EQ(p.AP, 7);

    // the last AP end the turn
    p.loadedAmmo[0]->setAmount(0);
    // The magazine was emptied by hand, so the marks on the stacks are cleared by hand too, before
    // the rounds are loaded again.
    for (const auto& stack : p.equipment)
        if (stack->type == rifleRounds()) stack->inUse = 0;
    p.AP = 3;
    EXPECT_TRUE(f.reload());
    EXPECT_NE(f.actor(), &p);
}

TEST_F(BattleActions, ModesWrapBothWaysAndAOneModeWeaponStays) {
    BattleField& f = ready();
    Character& p = me();
    const double ap = p.AP;
    p.weapons[0] = rifle; // three modes
    p.currSlot = 0;
    p.currModes[0] = 0;
    // Stepping back from mode 0 wraps to 2, the last of three; stepping on from 2 wraps to 0.
    f.prevWeaponMode();
    EXPECT_EQ(p.currModes[0], 2);
    f.nextWeaponMode();
    EXPECT_EQ(p.currModes[0], 0);
    f.nextWeaponMode();
    EXPECT_EQ(p.currModes[0], 1);

    p.weapons[1] = grenade; // one mode
    f.switchWeapon();
    EXPECT_EQ(p.currSlot, 1);
    for (int step : {1, -1}) {
        step > 0 ? f.nextWeaponMode() : f.prevWeaponMode();
        EXPECT_EQ(p.currModes[1], 0);
    }
    f.switchWeapon();
    EXPECT_EQ(p.currSlot, 0);
    EXPECT_EQ(p.AP, ap) << "none of these costs AP";
}

TEST_F(BattleActions, HealingModeNeedsAKitAndControl) {
    BattleField& f = ready();
    Character& p = me();
    p.updateFirstAid();
    ASSERT_FALSE(p.hasFirstAid);
    f.switchHealingMode();
    EXPECT_FALSE(f.healingMode);

    giveKits(p, smallKit, 1);
    f.switchHealingMode();
    EXPECT_TRUE(f.healingMode);
    f.switchHealingMode();
    EXPECT_FALSE(f.healingMode) << "switching off always works";

    f.phase = 2;
    f.switchHealingMode();
    EXPECT_FALSE(f.healingMode) << "not while an action runs";
}

TEST_F(BattleActions, TreatmentStopsSmallBleedingLogsAtMostItAndUsesTheKit) {
    BattleField& f = ready();
    Character& p = me();
    Character& patient = *player->People[1];
    p.firstAidExperience = 10000; // a skill of at least 100 makes a large kit's treatment 8 or more
    giveKits(p, largeKit, 2);
    // Rounds to the nearest whole number: a skill of 100 gives 7.5, which becomes 8.
    const double amount = std::floor(p.firstAidSkill() / 200 * 15 + 0.5);
    ASSERT_GE(amount, 2);

    struct Case {
        // With an amount of 8, bleeding of 8.3 leaves 0.3, small enough to stop altogether, while
        // 8.6 keeps its 0.6. Bleeding of 0.4 is less than the treatment and ends at 0, not below.
        double bleeding, left;
    } cases[] = {{amount + 0.3, 0}, {amount + 0.6, 0.6}, {0.4, 0}};
    for (const Case& c : cases) {
        // Two kits were given and each case uses one, so the third case needs another.
        if (!p.hasFirstAid) giveKits(p, largeKit, 1);
        patient.bleeding = c.bleeding;
        p.AP = 20;
        const double kitsBefore = cargo(largeKit);
        const double experienceBefore = p.firstAidExperience;
        // Cleared so that the last message can only come from this treatment.
        messages.clear();
        f.healingMode = true;
        f.heal(patient);
        EXPECT_NEAR(patient.bleeding, c.left, 1e-9) << c.bleeding;
        EXPECT_EQ(cargo(largeKit), kitsBefore - 1);
        EXPECT_GT(p.firstAidExperience, experienceBefore);
        EXPECT_FALSE(f.healingMode);
        EXPECT_EQ(p.AP, 20 - p.healAP());
        ASSERT_FALSE(messages.empty());
        // The log shows whole points, capped by the treatment: 8.3 rounds up to 9 but is logged as
        // 8, and 0.4 is logged as 1.
        EXPECT_EQ(messages.back(), line(patient, "heal", std::min(amount, std::ceil(c.bleeding))));
    }
}

TEST_F(BattleActions, TheLastKitLeavesHealingOffAndTheLastAPEndTheTurn) {
    BattleField& f = ready();
    Character& p = me();
    Character& patient = *player->People[1];
    giveKits(p, smallKit, 1);
    patient.bleeding = 3;
    // Exactly the price of one treatment, so it leaves 0 AP and the turn must pass.
    p.AP = p.healAP();
    f.switchHealingMode();
    ASSERT_TRUE(f.healingMode);
    f.heal(patient);
    EXPECT_FALSE(p.hasFirstAid);
    EXPECT_FALSE(f.healingMode);
    EXPECT_EQ(p.AP, 0);
    EXPECT_NE(f.actor(), &p) << "the turn passed";
}

TEST_F(BattleActions, FirstAidAndAmmoStepsFollowThePersonsOwnSteps) {
    BattleField& f = ready();
    Character& p = me();
    giveKits(p, smallKit, 1);
    giveKits(p, largeKit, 1);
    ASSERT_EQ(p.selectedFirstAidType, smallKit);
    f.nextFirstAid();
    EXPECT_EQ(p.selectedFirstAidType, largeKit);
    f.prevFirstAid();
    EXPECT_EQ(p.selectedFirstAidType, smallKit);

    hand(p, rifle, 0, rifleRounds(), 5);
    p.currSlot = 0;
    p.updateSelectedAmmo(0);
    const int chosen = p.selectedAmmo[0];
    f.nextAmmoType(); // one kind of rounds: the choice stays
    EXPECT_EQ(p.selectedAmmo[0], chosen);
    f.prevAmmoType();
    EXPECT_EQ(p.selectedAmmo[0], chosen);
}

} // namespace q2::testing
