/*
 * Checks the battle field's ending calls, its test for player control, the use of rounds and the
 * centring of the view. The tests build fields of their own instead of running a whole battle, and
 * set the state each rule reads, such as phase, nowActing or a leader's HP, by hand. Endings are
 * observed through the onWin and onLose callbacks.
 */
#include "IsoEngine/battle/battle_fixture.h"

namespace q2 {
namespace {

using testing::BattleScreen;

class BattleEnd : public BattleScreen {};

TEST_F(BattleEnd, EitherEndingStopsTheBoardAndShowsThePointer) {
    struct Case {
        bool leaderDown, callWin;
        int wins, losses;
    };
    // The middle case calls winTheGame() with the leader at 0 HP, which has to count as a loss.
    const Case cases[] = {{false, true, 1, 0}, {true, true, 0, 1}, {false, false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.leaderDown) + std::to_string(c.callWin));
        auto field =
            std::make_shared<BattleField>(640, 445, 30, 30, std::make_shared<std::vector<ObstaclePlacement>>());
        auto side = std::make_shared<Caravan>(0, nullptr, game.get());
        addPersonTo(*side);
        field->addGroup(side, 1, {15, 15});
        if (c.leaderDown) side->People[0]->setHP(0);
        int wins = 0, losses = 0;
        field->onWin = [&] { ++wins; };
        field->onLose = [&] { ++losses; };
        field->paused = false;
        // Hidden beforehand, so that a visible pointer afterwards can be credited to the ending.
        stage.showPointer(false);
        c.callWin ? field->winTheGame() : field->loseTheGame();
        EXPECT_EQ(wins, c.wins);
        EXPECT_EQ(losses, c.losses);
        EXPECT_TRUE(field->paused);
        EXPECT_TRUE(field->gameEnded);
        EXPECT_TRUE(stage.pointerVisible());
    }
}

TEST_F(BattleEnd, OnlyTheCommandedActorWaitingForAnOrderIsInControl) {
    BattleField field(640, 445, 20, 20, std::make_shared<std::vector<ObstaclePlacement>>());
    auto side = std::make_shared<Caravan>(0, nullptr, game.get());
    addPersonTo(*side);
    field.addGroup(side, 1, {10, 10});
    EXPECT_FALSE(field.inControl()) << "before the first turn";
    field.nowActing = 0;
    struct Case {
        bool controlled;
        double phase;
        bool expected;
    };
    // Of the phases tried, 1 alone gives control, and then just for a controlled actor.
    for (const Case c : {Case{true, 1, true}, Case{true, 0, false}, Case{true, 2, false}, Case{false, 1, false}}) {
        field.ActList[0]->controlled = c.controlled;
        field.phase = c.phase;
        EXPECT_EQ(field.inControl(), c.expected) << c.controlled << " " << c.phase;
    }
}

TEST_F(BattleEnd, SpentRoundsLeaveTheEquipmentAndTheCargo) {
    auto& leader = *player->People[0];
    hand(leader, rifle, 0, rifleRounds(), 5);
    ASSERT_TRUE(leader.reload(0));
    BattleField field(640, 445, 20, 20, std::make_shared<std::vector<ObstaclePlacement>>());
    // All five rounds are loaded and all five spent, so the stack must vanish instead of staying
    // with amount 0.
    field.useCurrentAmmo(leader, 5);
    for (const auto& s : leader.equipment) EXPECT_NE(s->type, rifleRounds());
    EXPECT_FALSE(player->findCargo(rifleRounds()));
}

TEST_F(BattleEnd, CentringPutsThePointInTheMiddleOfTheView) {
    BattleField field(640, 445, 20, 20, std::make_shared<std::vector<ObstaclePlacement>>());
    field.centerViewOn(320, 160);
    const PointRecord p = field.map2Screen(320, 160);
    // The view offset plus the projected point must give the middle of a 640 x 445 view: 320 and
    // 222.5.
    EXPECT_NEAR(field.viewTargetX + p.x, 320, 1e-9);
    EXPECT_NEAR(field.viewTargetY + p.y, 222.5, 1e-9);
}

} // namespace
} // namespace q2
