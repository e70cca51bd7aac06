#pragma once

#include <vector>

#include "IsoEngine/battle/battle_board_fixture.h"
#include "IsoEngine/entities/Character.h"

namespace q2::testing {

struct CommandCase;

// The named orders of keys and HUD buttons, on a running field with the player's person acting.
class BattleCommandsBoard : public BattleBoard {
public:
    static std::vector<CommandCase> cases();

protected:
    static constexpr int smallKit = 42, largeKit = 43;

    Character& me() { return *player->People[0]; }
    BattleField& ready() {
        BattleField& f = running({caravanAt(600, 600, 3)});
        giveTurn(me());
        GameData::soundFXOn = true;
        return f;
    }
    // A rifle in slot 0 with rounds carried and `loaded` of them in the magazine.
    void rifleIn(Character& p, double loaded) {
        hand(p, rifle, 0, rifleRounds(), 20);
        p.currSlot = 0;
        p.currModes[0] = 0;
        p.updateSelectedAmmo(0);
        p.loadedAmmo[0] = nullptr;
        if (loaded > 0) {
            const double ap = p.AP;
            p.AP = 100;
            ASSERT_TRUE(field->reload());
            p.loadedAmmo[0]->setAmount(loaded);
            p.AP = ap;
        }
    }
    void giveKits(Character& p, int type, double n) {
        p.caravan->addCargo(type, n, true);
        p.addItemToEquipment(Item(type, n), true);
        p.updateFirstAid();
    }
    // A rifle and a knife dropped where the person stands, the top one selected.
    void twoOnThePile(Character& p) {
        for (int slot : {0, 1}) {
            hand(p, slot ? knife : rifle, slot);
            p.currSlot = slot;
            ASSERT_TRUE(field->dropWeapon());
        }
        p.pickUpPos = 0;
    }
    static double magazine(const Character& p) { return p.loadedAmmo[0] ? p.loadedAmmo[0]->amount() : 0; }
};

} // namespace q2::testing
