/*
 * Checks how a battle starts up, passes the turn round the acting order and decides when it is
 * won, lost or put to a question. Each test builds a BattleField through the BattleBoard fixture,
 * then drives it by whole frames with EF or by calling nextTurn directly. The direct calls change
 * turns without running a frame, so nobody walks or attacks in between and the expected numbers
 * stay exact. The fixture's counters and message log show what the field reported, and rebuild
 * gives a fresh game where one test needs several boards.
 */
#include <cmath>

#include "IsoEngine/battle/AICueEntry.h"
#include "IsoEngine/battle/battle_board_fixture.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"

namespace q2 {
namespace {

using testing::BattleBoard;

class BattleTurns : public BattleBoard {};

TEST_F(BattleTurns, TheStartUpTakesItsFramesAndTheFirstTurnGoesToTheFirstInTheOrder) {
    BattleField& f = board({caravanAt(1000, 900, 2)}, 20, {10, 5}, {10, 14}, {{32, 4, 10}});
    f.EF();
    EXPECT_EQ(f.frameCount, 2);
    EXPECT_FALSE(f.MobilePart) << "Init runs in the second frame";
    f.EF();
    ASSERT_TRUE(f.MobilePart);
    EXPECT_EQ(f.frameCount, 3);
    // Both limits come from the 20 by 20 field of 32-unit squares: 640 units to the left and 1280
    // down, each scaled by its projection factor, plus a margin of 320 across or 222.5 down.
    EXPECT_NEAR(f.leftViewLimit, -20 * 32 * f.xRel - 320, 1e-9) << "the projected field widened by half a view";
    EXPECT_NEAR(f.bottomViewLimit, 40 * 32 * f.yRel + 222.5, 1e-9);
    EXPECT_EQ(f.waitScreen->parent(), &f) << "the wait screen stays on top";
    EXPECT_EQ(f.getChildIndex(f.waitScreen.get()), f.numChildren() - 1);
    f.EF();
    EXPECT_EQ(f.frameCount, 4);
    ASSERT_EQ(f.Obstacles.size(), 1u);
    ASSERT_TRUE(f.Obstacles[0]);
    EXPECT_EQ(f.ObstaclesMap[4][10].obstacle, f.Obstacles[0].get());
    EXPECT_EQ(f.ASMap->cell(4, 10), 1);
    // The minimap is shifted by one pixel on both axes, so square (4, 10) is drawn at (5, 11).
    EXPECT_EQ(f.miniMapBitmap->getPixel32(5, 11), BattleField::miniMapObstaclesColor);
    f.EF();
    EXPECT_FALSE(f.preRendering);
    EXPECT_FALSE(f.waitScreen->parent());
    EXPECT_EQ(f.nowActing, -1) << "the start-up frame ends the handler";
    f.EF();
    EXPECT_EQ(f.nowActing, 0);
    EXPECT_EQ(f.turnCounter, 1);
    EXPECT_EQ(f.actor(), f.ActList[0].get());
    for (std::size_t i = 1; i < f.ActList.size(); ++i) EXPECT_GE(f.ActList[0]->maxAP(), f.ActList[i]->maxAP());
    // One call fewer than there are people brings the turn to the last of them. The next call
    // wraps to index 0, and only that wrap raises turnCounter.
    for (std::size_t i = 1; i < f.ActList.size(); ++i) f.nextTurn();
    EXPECT_EQ(f.turnCounter, 1) << "the counter waits for the order to wrap";
    f.nextTurn();
    EXPECT_EQ(f.nowActing, 0);
    EXPECT_EQ(f.turnCounter, 2);
}

TEST_F(BattleTurns, StartUpWorkIsCutIntoSlicesAndALowMemoryWaitEnds) {
    std::vector<ObstaclePlacement> many;
    for (int i = 0; i < 6; ++i) many.push_back({32, double(2 + 3 * i), 2});
    BattleField& f = board({caravanAt(1000, 900, 1)}, 20, {10, 8}, {10, 14}, many);
    double now = 0;
    // Each reading of the clock moves it on by 60, more than the 50 ms a slice may last, so a
    // frame gets through just one obstacle. The third frame places the first and the five frames
    // after it place the other five.
    rt::setClock([&] { return now += 60; }); // every obstacle takes 60 ms
    frames(2);
    f.EF();
    EXPECT_EQ(f.renderIndex, 1) << "a slice ends once 50 ms have passed";
    frames(5);
    EXPECT_EQ(f.frameCount, 4);

    rt::setClock({});
    int waits = 0;
    f.freeMemory = [&] {
        ++waits;
        return std::uint64_t(150000); // above the obstacles' floor, below the people's
    };
    // The count is compared with its value at this point, because memoryWaitFrames need not be
    // zero once the obstacles are done.
    const int before = f.memoryWaitFrames;
    // One frame short of the limit the start must still be waiting; the two frames after that
    // carry it past the limit and to its end.
    frames(BattleField::memoryWaitLimit - 1);
    EXPECT_TRUE(f.preRendering) << "people wait for memory";
    EXPECT_EQ(f.memoryWaitFrames - before, BattleField::memoryWaitLimit - 1);
    frames(2);
    EXPECT_FALSE(f.preRendering) << "after 90 frames the start goes on";
}

TEST_F(BattleTurns, OnlyVolunteersAndMercenariesOfTheOwnCaravanAreControlled) {
    struct Case {
        int category;
        double morale;
        double band;
        bool controlled;
        bool panicLine;
    };
    // Morale 8 makes a mercenary panic: the band stays 1 but control is lost. Of the uncontrolled
    // cases this is the only one that logs the panic line.
    for (const Case c :
         {Case{PersonCategory::volunteer, 50, 1, true, false}, Case{PersonCategory::mercenary, 50, 1, true, false},
          Case{PersonCategory::mercenary, 8, 1, false, true}, Case{PersonCategory::other, 50, 1, false, false},
          Case{PersonCategory::storyCharacter, 50, 3, false, false},
          Case{PersonCategory::slave, 50, 3, false, false}}) {
        SCOPED_TRACE(c.category * 100 + int(c.morale));
        rebuild([](GameData&) {});
        CharacterSettings s;
        s.category = c.category;
        auto person = addPersonTo(*player, s);
        person->setBattleMorale(c.morale);
        BattleField& f = board({caravanAt(1000, 900, 1)});
        startUp();
        // Emptied after the start-up, so a panic line found later belongs to the turn given below.
        messages.clear();
        // nextTurn steps on before it picks the actor, so nowActing is set one place before the
        // person. For someone at index 0 that is -1, the same value as before the first turn.
        f.nowActing = -1;
        for (std::size_t i = 0; i < f.ActList.size(); ++i)
            if (f.ActList[i] == person) f.nowActing = int(i) - 1;
        f.nextTurn();
        EXPECT_EQ(person->band, c.band);
        ASSERT_EQ(f.actor(), person.get());
        EXPECT_EQ(person->controlled, c.controlled);
        EXPECT_EQ(logged(line(*person, "panic")), c.panicLine);
        // A plan may sit in either container, as cue entries or as squares still to be processed,
        // so one of them being filled is enough.
        EXPECT_EQ(!person->AICue.empty() || !person->squaresToProcess.empty(), !c.controlled)
            << "the AI plans for everyone else";
        f.remove();
        field.reset();
    }
}

TEST_F(BattleTurns, BurningAndBleedingHitAtTheEndOfTheTurnAndFade) {
    // People drawn from the seeded generator: the same ones (and pain thresholds) whatever ran before.
    rt::SeededRandom::setSeed(65);
    rt::SeededRandom::setPosition(0);
    BattleField& f = running({caravanAt(1000, 900, 1)});
    Character& a = *f.actor();
    const double hp = a.HP(), morale = a.battleMorale();
    a.burning = 0.24;
    a.bleeding = 2;
    messages.clear();
    f.nextTurn();
    // Fire harm is three times the burning value, less resistance, rounded to the nearest whole
    // number. With no resistance 0.24 gives 0.72 and so 1 HP; at 50 percent it gives 0.36 and so
    // 0.
    const double fire = std::floor(0.24 * 3 * (1 - a.fireResistance() / 100) + 0.5);
    EXPECT_EQ(a.burning, 0) << "0.24 falls to 0.192, below 0.2";
    EXPECT_DOUBLE_EQ(a.bleeding, 2 * 0.99);
    EXPECT_DOUBLE_EQ(a.HP(), hp - fire - 2);
    // Fire and bleeding each lower morale as well, here by 3 together.
    EXPECT_NEAR(a.battleMorale(), morale - 2.4 - 0.6, 1e-9);
    EXPECT_TRUE(logged(line(a, "bleeding", 2)));
    EXPECT_TRUE(a.bloodDrops.empty()) << "turn-end harm sprays no blood";

    a.bleeding = 0.4;
    const double after = a.HP();
    // As many calls as there are people make one full round, so this person's turn ends once more
    // with bleeding at 0.4.
    for (std::size_t i = 0; i < f.ActList.size(); ++i) f.nextTurn();
    EXPECT_EQ(a.HP(), after) << "below 0.5 bleeding does no harm";
}

TEST_F(BattleTurns, ASidesPanicLosesOrAsksAndNobodyToFightWins) {
    {
        BattleField& f = board({caravanAt(1000, 900, 2)});
        startUp();
        // Only morale is lowered. Everyone is still alive, so the loss comes from panic and not
        // from deaths.
        for (const auto& p : f.ActList)
            if (p->band == 1) p->setBattleMorale(5);
        f.nextTurn();
        EXPECT_EQ(losses, 1) << "panicked people do not fight";
        EXPECT_TRUE(f.gameEnded);
        f.remove();
    }
    {
        rebuild([](GameData&) {});
        losses = 0;
        auto enemy = caravanAt(1000, 900, 2);
        BattleField& f = running({enemy});
        // Panic on the other side does not end the battle by itself: each turn change raises the
        // question again, and the battle goes on while it is unanswered.
        for (const auto& p : enemy->People) p->setBattleMorale(3);
        f.nextTurn();
        f.nextTurn();
        EXPECT_EQ(panics, 2) << "asked at every turn change";
        EXPECT_FALSE(f.gameEnded);
        // Setting the flag directly skips the fall, so the next turn change finds no living
        // opponent. It reports the win and does not ask about panic again.
        for (const auto& p : enemy->People) p->dead = true;
        f.nextTurn();
        EXPECT_EQ(wins, 1) << "with nobody of the other side alive the battle is won";
        EXPECT_EQ(panics, 2);
    }
}

TEST_F(BattleTurns, APassWithNobodyAbleToActIsLost) {
    BattleField& f = board({caravanAt(1000, 900, 1)});
    startUp();
    // With no one fit to take the turn, the search through the order has to stop with a loss
    // instead of going round without end.
    for (const auto& p : f.ActList) p->setHP(0); // still standing: fighters on paper, none can act
    f.nextTurn();
    EXPECT_EQ(losses, 1);
    EXPECT_TRUE(f.gameEnded);
}

TEST_F(BattleTurns, AnUncontrolledActorEndsItsTurnAndAPAreClamped) {
    auto enemy = caravanAt(1000, 900, 1);
    BattleField& f = running({enemy});
    Character& e = opponentOf(enemy);
    giveTurn(e);
    e.controlled = false;
    // A default entry stands for ending the turn, so it is the whole plan.
    e.AICue = {std::make_shared<AICueEntry>()};
    // AP above the maximum show that the entry ends the turn even though plenty is left to spend.
    e.AP = e.maxAP() + 5;
    const int before = f.nowActing;
    f.EF();
    EXPECT_NE(f.nowActing, before) << "the end-turn entry ends the turn in the frame";
    EXPECT_EQ(f.phase, 0);

    // The turn has passed, so this is the next person in the order, who may belong to either side.
    // Control is therefore forced on, and phase 1 puts them past the start of their turn.
    Character& a = *f.actor();
    f.phase = 1;
    a.AP = a.maxAP() + 3;
    a.controlled = true;
    f.EF();
    EXPECT_EQ(a.AP, a.maxAP());
}

} // namespace
} // namespace q2
