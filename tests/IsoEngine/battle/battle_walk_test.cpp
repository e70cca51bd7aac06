/*
 * Steps people and vehicles through their animations and checks what follows from them: squares
 * and AP during a walk, falls that decide the battle, dripping blood, bursts and flinches. Walks
 * and falls are mostly driven by whole frames with EF, while the narrower tests call
 * characterStep, bloodDropsStep or transportStep so that nothing else on the board moves. The
 * field's phase ties these together: 0 while a turn starts, 1 when the actor may be given
 * something to do and 2 while an action runs. An action that finishes with AP left returns it to
 * 1, and one that finishes with none ends the turn.
 */
#include <cmath>
#include <vector>

#include "Data/AnimationData.h"
#include "IsoEngine/battle/BloodDrop.h"
#include "IsoEngine/battle/battle_board_fixture.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::BattleBoard;

class BattleWalk : public BattleBoard {
protected:
    // The leader on (5, 5) with the turn, the opponents far off.
    Character& walker() {
        Character& a = *player->People[0];
        standOn(a, 5, 5);
        giveTurn(a);
        return a;
    }
    // Starts a walk for whoever has the turn, so walker or giveTurn must come first. The route is
    // searched on ASMap from the actor's present square, turned into Path and then set going by
    // beginWalk.
    void walkTo(int x, int y) {
        Character& a = *field->actor();
        field->Path = field->convertAStoPath(field->ASMap->findPath(int(a.squareX), int(a.squareY), x, y));
        field->beginWalk();
    }
    // Frames until the walker stands still again, at most 60.
    int walkFrames(Character& a) {
        int n = 0;
        // The standing pose counts as the end only after two frames, so a walker who has not yet
        // left that pose does not stop the loop at once. A walk of 12 frames leaves n at 13 and
        // returns 12.
        while (n < 60 && !(a.animationPhase == 0 && n > 1)) {
            field->EF();
            ++n;
        }
        return n - 1; // the last frame only took the standing pose
    }
};

TEST_F(BattleWalk, ThreeSquaresTakeTwelveFramesOrSixAtTheFasterSpeed) {
    struct Case {
        double speed;
        int frames;
    };
    // Three squares at 4 frames each make 12, and at 2 frames each make 6. Speed 3 gives the same
    // 6 as speed 2.
    for (const Case c : {Case{1, 12}, Case{2, 6}, Case{3, 6}}) {
        SCOPED_TRACE(c.speed);
        rebuild([](GameData&) {});
        BattleField& f = board({caravanAt(1000, 900, 1)});
        f.walkAnimationSpeed = c.speed; // 3: a bad save, read as the faster walk
        startUp();
        f.EF();
        Character& a = walker();
        const double ap = a.AP; // the whole turn's
        walkTo(8, 5);
        EXPECT_EQ(f.phase, 2);
        EXPECT_EQ(f.ASMap->cell(5, 5), 0) << "the square is freed";
        EXPECT_EQ(walkFrames(a), c.frames);
        EXPECT_EQ(a.squareX, 8);
        // A square's centre lies half a square past its corner, so square 8 gives 8.5 * 32 = 272.
        EXPECT_DOUBLE_EQ(a.x, 8.5 * 32) << "on the square's centre";
        EXPECT_EQ(a.AP, ap - 3) << "walkAP charged three times";
        EXPECT_EQ(f.phase, 1);
        EXPECT_EQ(f.CharactersMap[8][5], &a);
        EXPECT_EQ(f.ASMap->cell(8, 5), 1);
        // Minimap pixels are one past the square on both axes: (8, 5) is drawn at (9, 6), and the
        // square left behind, (5, 5), is wiped at (6, 6).
        EXPECT_EQ(f.miniMapBitmap->getPixel32(9, 6), BattleField::miniMapYourGroupColor);
        EXPECT_EQ(f.miniMapBitmap->getPixel32(6, 6), 0u);
        f.remove();
        field.reset();
    }
}

TEST_F(BattleWalk, AHurtLegStopsTheWalkOnTheLastSquarePaidFor) {
    BattleField& f = running({caravanAt(1000, 900, 1)});
    Character& a = walker();
    a.legDamage = true;
    // A hurt leg doubles the price of a square to 2 AP. Three AP pay for the first square and
    // leave 1, too little for the second, so the walk ends on square 6.
    a.AP = 3;
    walkTo(8, 5);
    // The path keeps an entry for each of the three squares, so its length does not tell how far
    // the walker will get.
    ASSERT_EQ(f.Path.size(), 3u);
    EXPECT_EQ(f.Path[0].direction, 4);
    EXPECT_EQ(f.Path[1].direction, 5);
    walkFrames(a);
    EXPECT_EQ(a.squareX, 6);
    EXPECT_EQ(a.AP, 1);
    EXPECT_EQ(f.phase, 1) << "AP are left";
}

TEST_F(BattleWalk, TheLastEnemyFallingWinsAndLeavesItsWeaponOnTheSquare) {
    auto enemy = caravanAt(1000, 900, 1);
    BattleField& f = running({enemy});
    Character& e = opponentOf(enemy);
    hand(e, knife);
    const int item = weaponItem(knife);
    // Noted before the hit, because the fall takes the person off the map and the checks below
    // look at the square they stood on.
    const int sx = int(e.squareX), sy = int(e.squareY);
    f.Hit(e, 10000);
    EXPECT_FALSE(e.dead) << "the fall comes first";
    // The loop stops at the first win, so the state below is that of the very frame in which the
    // fall was decided.
    for (int i = 0; i < 5 && !wins; ++i) f.EF();
    EXPECT_EQ(wins, 1) << "won at frame 5 of the fall";
    EXPECT_TRUE(e.dead);
    EXPECT_EQ(f.enemies, 0);
    EXPECT_EQ(f.ASMap->cell(sx, sy), 0);
    EXPECT_FALSE(f.CharactersMap[std::size_t(sx)][std::size_t(sy)]);
    // A square has no pile until something is dropped on it, so the pointer is checked before it
    // is followed.
    ASSERT_TRUE(f.DroppedWeapons[std::size_t(sx)][std::size_t(sy)]);
    const auto& pile = *f.DroppedWeapons[std::size_t(sx)][std::size_t(sy)];
    ASSERT_EQ(pile.size(), 1u);
    EXPECT_EQ(pile[0].type, knife);
    EXPECT_EQ(pile[0].character, &e);
    EXPECT_EQ(e.weapons[0], 0);
    for (const auto& stack : e.equipment) EXPECT_NE(stack->type, item) << "the knife left the equipment";
    for (const auto& stack : enemy->Cargo) EXPECT_NE(stack->type, item) << "and the caravan's cargo";
}

TEST_F(BattleWalk, TheLeaderAndTheLastEnemyFallingTogetherLoses) {
    auto enemy = caravanAt(1000, 900, 1);
    BattleField& f = running({enemy});
    f.Hit(opponentOf(enemy), 10000);
    f.EF(); // the enemy falls a frame ahead
    f.Hit(*player->People[0], 10000);
    // Eight frames let both falls run out. The enemy's ends first, while the leader is already
    // falling, and that must not count as a win.
    frames(8);
    EXPECT_EQ(wins, 0);
    EXPECT_EQ(losses, 1);
}

TEST_F(BattleWalk, ABleedingPersonDripsAndTheDropsStainTheGround) {
    BattleField& f = board({caravanAt(1000, 900, 1)});
    startUp();
    Character& a = *player->People[0];
    a.bleeding = 1; // a drop with chance 0.1 - 1 / 20
    // The drips come from their own draws; the rules' stream is not touched.
    std::vector<double> drips = {0.049, 0.5, 0.25, 0.5, 0.051};
    std::size_t dripped = 0;
    // Reading with at makes a sixth draw throw, so an unexpected drip cannot pass unnoticed.
    f.dripRandom = [&] { return drips.at(dripped++); };
    const auto draws = rt::Random::draws();
    f.bloodDropsStep(a);
    ASSERT_EQ(a.bloodDrops.size(), 1u);
    const BloodDrop& drop = *a.bloodDrops[0];
    // Half cubed is 0.125, times 5 is 0.625; the drop then flies another 0.3125 in the same step
    // that made it.
    EXPECT_NEAR(drop.x, a.x + 0.625 + 0.3125, 1e-9) << "d = 0.5 cubed x 5 along +x, then one frame's flight";
    EXPECT_EQ(drop.z, 39);
    f.bloodDropsStep(a);
    EXPECT_EQ(a.bloodDrops.size(), 1u);
    EXPECT_EQ(dripped, 5u);
    a.bleeding = 0.5;
    f.bloodDropsStep(a);
    EXPECT_EQ(dripped, 5u) << "at 0.5 nothing drips";
    EXPECT_EQ(rt::Random::draws(), draws);

    // Bleeding is still 0.5, so these steps only move the drop already in the air and ask for no
    // more draws.
    for (int i = 0; i < 20 && !a.bloodDrops.empty(); ++i) f.bloodDropsStep(a);
    EXPECT_TRUE(a.bloodDrops.empty()) << "the drop has landed";

    // A drop on a pixel already at 250 leaves it at 255; its neighbours darken less.
    const PointRecord p = f.map2Screen(a.x, a.y);
    const int px = int(p.x - f.leftViewLimit), py = int(p.y - f.topViewLimit);
    // The ground is covered by canvases of 1000 by 1000 pixels. The quotient picks the canvas and
    // the remainder the pixel on it.
    rt::BitmapData& canvas = *f.bloodCanvas(px / 1000, py / 1000);
    // The top byte is the alpha, 0xFA or 250. Staining adds to it and stops at 255, so the sum
    // cannot spill over, and the colour below it stays 0x660000.
    canvas.setPixel32(px % 1000, py % 1000, 0xFA660000);
    f.stainGround(a.x, a.y);
    EXPECT_EQ(canvas.getPixel32(px % 1000, py % 1000), 0xFF660000u);
    EXPECT_EQ(canvas.getPixel32(px % 1000 + 1, py % 1000) >> 24, 10u);
    EXPECT_EQ(canvas.getPixel32(px % 1000 + 1, py % 1000 + 1) >> 24, 5u);
    f.stainGround(-100000, 100000);
    // Canvases are made only where they are needed, so counting the filled places shows whether
    // the far-off drop created another.
    int made = 0;
    for (const auto& column : f.BloodBitmaps)
        for (const auto& c : column) made += c ? 1 : 0;
    EXPECT_EQ(made, 1) << "a drop outside every canvas stains nothing";
}

TEST_F(BattleWalk, ABurstRepeatsTheAttackWhileRoundsLast) {
    struct Case {
        int weapon;
        double rounds;
        int hits;
    };
    for (const Case c : {Case{rifle, 30, 3}, Case{rifle, 0, 1}, Case{knife, 0, 1}}) {
        SCOPED_TRACE(c.weapon * 100 + int(c.rounds));
        rebuild([](GameData&) {});
        BattleField& f = running({caravanAt(1000, 900, 1)});
        Character& a = walker();
        // Without rounds the weapon is handed over with no ammunition type either, so the reload
        // below finds nothing to load.
        hand(a, c.weapon, 0, c.rounds > 0 ? rifleRounds() : 0, c.rounds);
        a.reload(0);
        f.phase = 2;
        // Two repeats after the first attack make three hits. An empty rifle or a knife stops
        // after the first, and the counter must still return to 0, or the phase would not be free
        // again.
        f.burstCounter = 2;
        BattleField::requestPose(a, 2, 1);
        // Each weapon animation strikes at its own frame, so a hit is counted when the attack pose
        // passes that frame. Eighty steps leave room for three whole attacks.
        const int hitFrame = AnimationData::HitFrames(a.currentWeaponAnimationType());
        int hits = 0;
        for (int i = 0; i < 80; ++i) {
            f.characterStep(a);
            if (a.animationPhase == 2 && a.currFrame == hitFrame) ++hits;
        }
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(f.burstCounter, 0);
        EXPECT_EQ(a.animationPhase, 0);
        EXPECT_EQ(f.phase, 1) << "AP are left";
        f.remove();
        field.reset();
    }
}

TEST_F(BattleWalk, TransportFramesRunTheirFlinchAndFall) {
    BattleField& f = board({caravanAt(1000, 900, 1)});
    TransportUnit unit(1);
    // A flinch returns to its resting frame (9 to 1, 38 to 30), while a fall stays on its last
    // frame (29 or 58). Frames 1 and 30 rest until something else sets the frame.
    const std::pair<double, double> steps[] = {{1, 1},   {2, 3},   {8, 9},   {9, 1},   {28, 29}, {29, 29},
                                               {30, 30}, {37, 38}, {38, 30}, {57, 58}, {58, 58}};
    for (const auto& [from, to] : steps) {
        unit.frame = from;
        f.transportStep(unit);
        EXPECT_EQ(unit.frame, to) << from;
    }
}

TEST_F(BattleWalk, TheLastPaidSquareEndsTheTurnAndAFlinchNeverShortensAStartedOne) {
    BattleField& f = running({caravanAt(1000, 900, 1)});
    Character& a = walker();
    a.AP = 3;
    walkTo(8, 5);
    walkFrames(a);
    EXPECT_EQ(a.squareX, 8);
    // The turn can come round to the same person again within the counted frames. Full AP then
    // show that a new turn has begun.
    EXPECT_TRUE(f.actor() != &a || a.AP == a.maxAP()) << "no AP left on arrival: the turn passed";

    // The new actor flinches during its turn's start: the start is not cut short. The test
    // holds its AI back, which may have set off already.
    Character& b = *f.actor();
    b.controlled = true;
    b.AICue.clear();
    b.squaresToProcess.clear();
    // A leftover path could set the person walking during the steps below and hide what the flinch
    // does.
    f.Path.clear();
    // Three flinches follow, each run from frame 1 to its end by eight steps. With AP left, phase
    // 0 stays 0 and phase 1 stays 1; with none left, in phase 1, the turn is marked as over.
    f.phase = 0;
    b.AP = 2;
    b.animationPhase = 3;
    b.currFrame = 1;
    for (int i = 0; i < 8; ++i) f.characterStep(b);
    EXPECT_EQ(b.animationPhase, 0);
    EXPECT_EQ(f.phase, 0);
    f.phase = 1;
    b.animationPhase = 3;
    b.currFrame = 1;
    for (int i = 0; i < 8; ++i) f.characterStep(b);
    EXPECT_EQ(f.phase, 1);
    b.AP = 0;
    b.animationPhase = 3;
    b.currFrame = 1;
    // Cleared first, so that the mark seen afterwards can only come from this flinch.
    f.endOfTurn = false;
    for (int i = 0; i < 8; ++i) f.characterStep(b);
    EXPECT_TRUE(f.endOfTurn) << "a flinch that ends with no AP ends the turn";
}

} // namespace
} // namespace q2
