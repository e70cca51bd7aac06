/*
 * Exercises weapons lying on the battle map through the field's own calls: dropping from the slot
 * in hand, moving the selection, picking up, dropping on death and unloading. ready() builds a
 * running battle and gives the turn to the player's first person, and each test then sets that
 * person's slots and AP directly. Two tallies, owned() for the caravans' cargo and onGround() for
 * the piles, let tests compare totals before and after and so catch an item that is lost or
 * doubled.
 */
#include <map>

#include <gtest/gtest.h>

#include "IsoEngine/battle/battle_board_fixture.h"
#include "IsoEngine/entities/Character.h"

namespace q2::testing {

// Weapons on the ground: piles per square, the selection in them and what the caravans own.
class BattleDropped : public BattleBoard {
protected:
    static constexpr int pistol = 20;

    Character& me() { return *player->People[0]; }
    // Has to run before owned() or any use of `them`, because the opposing caravan is created here
    // and owned() dereferences it.
    BattleField& ready() {
        addPersonTo(*player); // a second of our own, to treat or to fall
        them = caravanAt(600, 600, 1);
        BattleField& f = running({them});
        giveTurn(me());
        return f;
    }
    // Every item of both caravans, summed by type.
    std::map<int, double> owned() const {
        // The map's operator[] starts a new type at zero, so stacks of one type held by either
        // side simply add up.
        std::map<int, double> all;
        for (const auto& c : {player, them})
            for (const auto& s : c->Cargo) all[s->type] += s->amount();
        return all;
    }
    // Items on the ground, as the loot would count them.
    std::map<int, double> onGround(BattleField& f) const {
        std::map<int, double> all;
        for (const auto& column : f.DroppedWeapons)
            for (const auto& pile : column)
                if (pile)
                    for (const DroppedWeaponEntry& e : *pile) {
                        // For a thrown weapon ammoAmount holds the number of grenades, with at
                        // least one counted: 3 gives 3 items, 0 gives 1. A firearm counts as one
                        // item and its loaded rounds are added under their own type.
                        const bool thrown = e.type == grenade;
                        all[weaponItem(e.type)] += thrown ? std::max(e.ammoAmount, 1.0) : 1;
                        if (!thrown && e.ammoType > 0) all[e.ammoType] += e.ammoAmount;
                    }
        return all;
    }
    // Adds b to a copy of a and drops the zero totals. Without that, a type whose count fell to
    // zero would keep its key and make two otherwise equal tallies compare unequal.
    static std::map<int, double> sum(std::map<int, double> a, const std::map<int, double>& b) {
        for (const auto& [k, v] : b) a[k] += v;
        std::erase_if(a, [](const auto& kv) { return kv.second == 0; });
        return a;
    }
    // Also makes the slot the one in hand, since dropWeapon() and pickUpWeapon() take no slot and
    // work on currSlot.
    void armWith(Character& p, int weapon, int slot) {
        hand(p, weapon, slot);
        p.currSlot = slot;
    }
    std::shared_ptr<Caravan> them;
};

TEST_F(BattleDropped, TheTopIsSelectedAndPickingUpLeavesTheRest) {
    BattleField& f = ready();
    Character& p = me();
    armWith(p, rifle, 0);
    // The second call leaves slot 1 in hand, so the pistol is dropped first and the rifle, dropped
    // from slot 0, ends up at the back of the pile.
    armWith(p, pistol, 1);
    p.AP = 20;
    EXPECT_TRUE(f.dropWeapon());
    p.currSlot = 0;
    EXPECT_TRUE(f.dropWeapon());
    EXPECT_FALSE(f.dropWeapon()) << "an empty slot drops nothing";
    auto* pile = f.pileUnder(p);
    ASSERT_NE(pile, nullptr);
    ASSERT_EQ(pile->size(), 2u);
    EXPECT_EQ(p.AP, 20) << "dropping is free";
    ASSERT_TRUE(pile->back().bitmap);
    EXPECT_TRUE(pile->back().bitmap->parent()) << "the picture lies on the ground layer";

    ASSERT_TRUE(f.canPickUp());
    // The shared pointer outlives the pile's entry, so the picture can still be checked for having
    // left its layer after the pick-up.
    const auto picture = pile->back().bitmap;
    f.pickUpWeapon();
    EXPECT_EQ(p.weapons[0], rifle) << "selection 0 is the last one dropped";
    EXPECT_EQ(pile->size(), 1u);
    EXPECT_EQ(pile->front().type, pistol);
    EXPECT_EQ(p.pickUpPos, 0);
    EXPECT_FALSE(picture->parent());
    EXPECT_EQ(p.AP, 20 - p.pickUpAP());
    EXPECT_FALSE(f.canPickUp()) << "the slot in hand is full";
}

TEST_F(BattleDropped, TheSelectionWrapsAndFollowsAPickUpFromTheBottom) {
    BattleField& f = ready();
    Character& p = me();
    // Selections count back from the last drop: 0 is the rifle, 1 the pistol and 2 the knife.
    for (int weapon : {knife, pistol, rifle}) {
        armWith(p, weapon, 0);
        ASSERT_TRUE(f.dropWeapon());
    }
    f.changeCurrPickUpPos(1);
    f.changeCurrPickUpPos(1);
    EXPECT_EQ(p.pickUpPos, 2);
    f.changeCurrPickUpPos(1);
    EXPECT_EQ(p.pickUpPos, 0) << "past the bottom, back to the top";
    f.changeCurrPickUpPos(-1);
    EXPECT_EQ(p.pickUpPos, 2);

    f.pickUpWeapon();
    EXPECT_EQ(p.weapons[0], knife) << "selection 2 is the bottom";
    EXPECT_EQ(f.pileUnder(p)->size(), 2u);
    // Two weapons remain, so selection 2 no longer exists and moves up to 1, the new bottom.
    EXPECT_EQ(p.pickUpPos, 1);
}

TEST_F(BattleDropped, PickingUpNeedsAPAnEmptySlotAndAPile) {
    BattleField& f = ready();
    Character& p = me();
    EXPECT_FALSE(f.canPickUp()) << "no pile";
    armWith(p, pistol, 0);
    ASSERT_TRUE(f.dropWeapon());
    // Half a point short of the cost. The pick-up that follows must refuse by itself, leaving both
    // slot and pile as they were.
    p.AP = p.pickUpAP() - 0.5;
    EXPECT_FALSE(f.canPickUp());
    f.pickUpWeapon();
    EXPECT_EQ(p.weapons[0], 0);
    EXPECT_EQ(f.pileUnder(p)->size(), 1u);

    p.AP = p.pickUpAP(); // the last AP: the turn passes
    f.pickUpWeapon();
    EXPECT_EQ(p.weapons[0], pistol);
    EXPECT_NE(f.actor(), &p);
}

TEST_F(BattleDropped, GrenadesGoAsTheirCountAndComeBackAsIt) {
    BattleField& f = ready();
    Character& p = me();
    // The three grenades are entered in the cargo, in the equipment and in the slot's count, so
    // the later comparison starts from matching numbers.
    player->addCargo(weaponItem(grenade), 3, true);
    p.addItemToEquipment(Item(weaponItem(grenade), 3), true);
    p.weapons[0] = grenade;
    p.grenadeAmounts[0] = 3;
    p.currSlot = 0;
    const auto before = owned();
    ASSERT_TRUE(f.dropWeapon());
    EXPECT_EQ(f.pileUnder(p)->back().ammoAmount, 3);
    EXPECT_EQ(owned()[weaponItem(grenade)], before.at(weaponItem(grenade)) - 3);
    f.pickUpWeapon();
    EXPECT_EQ(p.grenadeAmounts[0], 3);
    EXPECT_EQ(owned(), before) << "as many grenade items come back as the slot throws";
}

TEST_F(BattleDropped, AFallenPersonsWeaponKeepsItsRoundsAndItemsAreNeverLost) {
    BattleField& f = ready();
    Character& p = me();
    Character& fallen = opponentOf(them);
    // Twenty rounds are given but one magazine takes 8, so the rest stays behind as loose rounds
    // that the tally must also account for.
    hand(fallen, rifle, 0, rifleRounds(), 20);
    fallen.currSlot = 0;
    fallen.updateSelectedAmmo(0);
    ASSERT_TRUE(fallen.reload(0));
    // and a fallen thrower with no count of its own
    Character& other = *player->People[1];
    hand(other, grenade, 0);
    other.currSlot = 0;
    other.grenadeAmounts[0] = 0;
    // Different squares keep the two piles apart, so each later pick-up can meet just one weapon.
    standOn(fallen, int(p.squareX), int(p.squareY) + 1);
    standOn(other, int(p.squareX), int(p.squareY) + 2);
    const auto before = owned();

    f.dropWeaponOnDeath(fallen);
    f.dropWeaponOnDeath(other);
    EXPECT_EQ(sum(owned(), onGround(f)), before) << "what left the caravans lies on the ground";

    standOn(p, int(fallen.squareX), int(fallen.squareY));
    f.pickUpWeapon();
    ASSERT_EQ(p.weapons[0], rifle);
    ASSERT_NE(p.loadedAmmo[0], nullptr);
    EXPECT_EQ(p.loadedAmmo[0]->amount(), 8) << "the fallen person's magazine";
    EXPECT_EQ(fallen.weapons[0], 0);

    // Slot 0 now holds the rifle, so an empty slot 1 is put in hand. AP is refilled because the
    // first pick-up was paid for.
    p.currSlot = 1;
    p.weapons[1] = 0;
    p.AP = p.maxAP();
    standOn(p, int(other.squareX), int(other.squareY));
    f.pickUpWeapon();
    EXPECT_EQ(p.weapons[1], grenade);
    EXPECT_EQ(p.grenadeAmounts[1], 1) << "a thrown entry stands for one grenade at least";
    EXPECT_EQ(p.loadedAmmo[1], nullptr);
    EXPECT_EQ(sum(owned(), onGround(f)), before);
}

TEST_F(BattleDropped, UnloadingFreesTheRoundsForNothing) {
    BattleField& f = ready();
    Character& p = me();
    hand(p, rifle, 0, rifleRounds(), 20);
    p.currSlot = 0;
    p.updateSelectedAmmo(0);
    ASSERT_TRUE(p.reload(0));
    const double ap = p.AP;
    EXPECT_TRUE(f.unloadWeapon());
    EXPECT_EQ(p.loadedAmmo[0]->amount(), 0);
    // The rounds still in the equipment must no longer be marked as taken by the magazine.
    for (const auto& s : p.equipment)
        if (s->type == rifleRounds()) {
            EXPECT_EQ(s->inUse, 0);
        }
    EXPECT_EQ(p.AP, ap);
    EXPECT_FALSE(f.unloadWeapon()) << "nothing loaded";

    // an empty magazine comes back as a slot without rounds
    ASSERT_TRUE(f.dropWeapon());
    f.pickUpWeapon();
    EXPECT_EQ(p.loadedAmmo[0], nullptr);
}

} // namespace q2::testing
