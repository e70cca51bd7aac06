/*
 * Plays one seeded battle from the encounter with a caravan to the return to the map, giving
 * reloads, weapon switches and passed turns as clicks on the HUD's buttons. The loop notices each
 * new turn of a commanded person and spends it on the buttons first; in later frames of the same
 * turn standInOrders gives the orders. The counters prove at the end that the buttons were really
 * used, and the driver then handles the outcome and the loot.
 */
#include <string>

#include <gtest/gtest.h>

#include "IsoEngine/battle/BattleInterface.h"
#include "IsoEngine/battle/InterfaceButton.h"
#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/battle/battle_fixture.h"
#include "IsoEngine/entities/Character.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Stage.h"

namespace q2::testing {

// A whole battle from the encounter menu with the HUD on, the player's turns given through
// the HUD's buttons on the stage; the driver's policy does the walking and striking.
class BattleRunByHud : public BattleScreen {};

TEST_F(BattleRunByHud, ReloadSwitchAndNextTurnByButtonsToTheEndAndBackToTheMap) {
    rt::Random::reseed(7);
    rt::SeededRandom::setSeed(7);
    Character& leader = *player->People[0];
    hand(leader, rifle, 0, rifleRounds(), 40);
    hand(leader, knife, 1);
    leader.currSlot = 0;
    leader.updateSelectedAmmo(0);
    leader.loadedAmmo[0] = nullptr; // the first turn starts with a reload

    BattleDriver run(*game, runner);
    ASSERT_TRUE(run.meet(caravanAt(1000, 900, 1))) << run.failure;
    BattleMode* battle = run.battle();
    ASSERT_TRUE(battle && battle->BI && battle->BF);
    // Held here: the board may be dropped on the way to the loot.
    const std::shared_ptr<BattleField> board = battle->BF;
    const std::shared_ptr<BattleInterface> hudKept = battle->BI;
    BattleField& f = *board;
    BattleInterface& hud = *hudKept;

    // Finds the button by its command and clicks a point inside it in stage coordinates, so the
    // press takes the pointer's normal way. A missing button records a failure but lets the battle
    // go on.
    auto press = [&](const std::string& command) {
        for (const auto& b : hud.buttons)
            if (b->parameter == command) {
                const rt::Point p = b->localToGlobal({6, 6});
                runner.click(p.x, p.y);
                return;
            }
        ADD_FAILURE() << "no button for " << command;
    };
    auto magazine = [](const Character& p) { return p.loadedAmmo[0] ? p.loadedAmmo[0]->amount() : 0.0; };

    int turns = 0, reloads = 0, switches = 0, passes = 0, lastTurn = -1, lastActor = -1;
    // Up to the end of the fight: the outcome's questions and the loot are the driver's.
    auto fighting = [&] {
        // The mode is asked for afresh in each frame, while f stays readable through the held
        // board even after the mode lets go of its own.
        const BattleMode* b = run.battle();
        return game->mode == GameData::battleMode && b && b->BF && !f.gameEnded && !b->panicDialogue &&
               !b->slavesDialogue && !(b->tradeWindow && b->tradeWindow->visible);
    };
    for (int frame = 0; frame < 6000 && fighting(); ++frame) {
        Character* a = f.inControl() ? f.actor() : nullptr;
        // Either value changing marks a new turn, so the button checks run once per turn and not
        // once per frame.
        if (a && (f.turnCounter != lastTurn || f.nowActing != lastActor)) {
            lastTurn = f.turnCounter;
            lastActor = f.nowActing;
            ++turns;
            EXPECT_FALSE(hud.disabledScreen->visible) << "the HUD is on in the player's turn";
            // A reload costs 3 AP in this setup, so more than 3 are asked for. The emptied
            // magazine counts as 0 rounds.
            if (a == &leader && leader.currSlot == 0 && magazine(leader) < 8 && leader.AP > 3) {
                const double ap = leader.AP, before = magazine(leader);
                press("reload");
                if (magazine(leader) > before) {
                    ++reloads;
                    EXPECT_EQ(leader.AP, ap - 3);
                    EXPECT_EQ(f.commandSound, "SFXReload");
                } else {
                    EXPECT_EQ(f.commandSound, "SFXError") << "no rounds left to load";
                }
            }
            // The reload may have ended the person's command; further presses would then reach
            // somebody else.
            if (!f.inControl() || f.actor() != a) continue;
            const int slot = a->currSlot;
            press("switch weapon");
            EXPECT_NE(a->currSlot, slot);
            press("switch weapon");
            EXPECT_EQ(a->currSlot, slot);
            ++switches;
            // Turns 3, 6, 9 and so on are passed by button; the others are left to standInOrders.
            if (turns % 3 == 0) {
                press("next turn");
                EXPECT_NE(f.actor(), a) << "the launch button passes the turn";
                ++passes;
            }
        } else if (a) {
            standInOrders(f, *a);
        }
        runner.step();
    }
    ASSERT_FALSE(fighting()) << "the battle ended within its frames";
    EXPECT_GE(reloads, 1);
    EXPECT_GE(switches, 3);
    EXPECT_GE(passes, 1);

    // The budget counts from the frames already used, which leaves 600 for the outcome and the
    // loot.
    run.frameBudget = run.frames + 600;
    ASSERT_TRUE(run.end(BattleDriver::End::fought)) << run.failure;
    EXPECT_EQ(game->currentScreenContainer, game->mapMode) << "back on the map";
}

} // namespace q2::testing
