/*
 * Sends keys and pointer moves to the stage a battle field stands on and checks what the field
 * does with them. The fixture supplies whole key taps and the camera offset a test should expect.
 * One table holds a row for each order key, run as set-up, tap and check in that order. The tests
 * after it cover held flags, paused and starting fields, the pointer's bounds, the life of the
 * listeners and scrolling measured frame by frame. The last test repeats the basics through the
 * game's own battle screen and its runner.
 */
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/battle/battle_commands_fixture.h"
#include "platform/display/Event.h"

namespace q2::testing {
namespace {

namespace keys = rt::keys;

// Declared ahead because the two types need each other: cases() returns a vector of these, while a
// row's functions take a BattleInput. The type must be complete by the time cases() is defined.
struct KeyCase;

// Keys and the pointer as a player gives them: through the stage the field stands on.
class BattleInput : public BattleCommandsBoard {
public:
    // Static and public because the suite is instantiated from outside the class, before any
    // fixture object exists. The row lambdas are written inside this member function, which lets
    // them call protected helpers on the BattleInput they receive.
    static std::vector<KeyCase> cases();

protected:
    // A full tap leaves no held flag behind; a test of holding calls keyDown and keyUp on the
    // stage itself.
    void key(int code) {
        stage.keyDown(code);
        stage.keyUp(code);
    }
    // The offset the camera aims at when it looks at a map point.
    PointRecord lookingAt(double x, double y) const {
        // Subtracting the point's screen place from half the view gives the shift that puts it in
        // the middle. In a view 640 wide, a point at screen x 500 needs 320 - 500 = -180.
        const PointRecord p = field->map2Screen(x, y);
        return {field->screenWidth / 2 - p.x, field->screenHeight / 2 - p.y};
    }
    // The offset the camera is heading for, while view() holds the one it has now. A test of an
    // order reads this one, since no frame has to run first.
    PointRecord target() const { return {field->viewTargetX, field->viewTargetY}; }
    rt::DisplayObject& view() { return *field->MobilePart; }
    // A wide field with the player's person acting and the camera on the field's middle.
    BattleField& wide() {
        // The grid is 60 squares of 32, so its middle is 30 * 32 = 960, the map point the
        // scrolling tests compare with.
        BattleField& f = board({caravanAt(600, 600, 1)}, 60, {30, 25}, {30, 35});
        startUp();
        f.EF();
        giveTurn(me());
        // The camera must already stand here when wide() returns, since the scrolling tests take
        // their first position at once and count pixels from it.
        f.centerViewOn(30 * 32, 30 * 32, true);
        return f;
    }
    // A rifle, a knife and a rifle again dropped where the person stands, the first selected.
    void threeOnThePile(Character& p) {
        // Each weapon is dropped before the next is handed over, so slot 0 can be used twice.
        // Three entries are the fewest that tell the directions apart: from 0, forward gives 1 and
        // back wraps to 2, whereas with two entries both would give 1.
        for (int slot : {0, 1, 0}) {
            hand(p, slot ? knife : rifle, slot);
            // The drop works on the selected slot, so the selection has to follow the slot just
            // filled.
            p.currSlot = slot;
            ASSERT_TRUE(field->dropWeapon());
        }
        p.pickUpPos = 0;
    }
};

// One row of the key table. The person passed to both functions is the one acting before the tap;
// check gets the field as well, because an order may hand the turn to somebody else.
struct KeyCase {
    int code;
    std::function<void(BattleInput&, Character&)> setUp;
    std::function<void(BattleField&, Character&)> check;
};

std::vector<KeyCase> BattleInput::cases() {
    const auto none = [](BattleInput&, Character&) {};
    // Holds for the keys that end a person's turn: p is still the person from before the tap, so
    // the field's actor must now differ.
    const auto nextActor = [](BattleField& f, Character& p) { EXPECT_NE(f.actor(), &p); };
    // Three kinds of kit are carried so that the two directions end on different ones: B steps
    // from the first to the large kit, V wraps back to the third. The last assertion fixes the
    // starting point both rows count from.
    const auto threeKits = [](BattleInput& t, Character& p) {
        const GoodsType* third = Item::getDataFromType(smallKit + 2).goods;
        ASSERT_TRUE(third && third->firstAidKit);
        for (int kit : {smallKit, largeKit, smallKit + 2}) t.giveKits(p, kit, 1);
        ASSERT_EQ(p.selectedFirstAidType, smallKit);
    };
    // Where two keys step through the same list in opposite directions, the rows expect different
    // ends, so swapped keys would fail: H ends on mode 1 and G on mode 2.
    return {
        {keys::ENTER, none, nextActor},
        {keys::TAB, none, nextActor},
        {'N', none, nextActor},
        {'R', [](BattleInput& t, Character& p) { t.rifleIn(p, 0); },
         [](BattleField& f, Character& p) {
             // The rifle starts with 0 here and with 5 in the unloading row, so in neither case
             // can an ignored key already show the expected count.
             EXPECT_EQ(magazine(p), 8);
             EXPECT_EQ(f.commandSound, "SFXReload");
         }},
        {'U', [](BattleInput& t, Character& p) { t.rifleIn(p, 5); },
         [](BattleField&, Character& p) { EXPECT_EQ(magazine(p), 0); }},
        {'I', [](BattleInput& t, Character& p) { t.rifleIn(p, 5); },
         [](BattleField& f, Character& p) {
             EXPECT_EQ(p.weapons[0], 0);
             EXPECT_EQ(f.commandSound, "SFXDropWeapon");
         }},
        {'J',
         [](BattleInput& t, Character& p) {
             t.rifleIn(p, 5);
             // The rifle has to leave the hand first: the slot is then empty and the pile holds
             // something for J to pick up.
             ASSERT_TRUE(t.field->dropWeapon());
         },
         [](BattleField&, Character& p) { EXPECT_EQ(p.weapons[0], rifle); }},
        {'K', [](BattleInput& t, Character& p) { t.threeOnThePile(p); },
         [](BattleField&, Character& p) { EXPECT_EQ(p.pickUpPos, 1) << "forward"; }},
        {'L', [](BattleInput& t, Character& p) { t.threeOnThePile(p); },
         [](BattleField&, Character& p) { EXPECT_EQ(p.pickUpPos, 2) << "back, round to the top"; }},
        {'F', [](BattleInput&, Character& p) { p.currSlot = 0; },
         [](BattleField&, Character& p) { EXPECT_EQ(p.currSlot, 1); }},
        {'H', [](BattleInput& t, Character& p) { t.rifleIn(p, 0); },
         [](BattleField&, Character& p) { EXPECT_EQ(p.currModes[0], 1); }},
        {'G', [](BattleInput& t, Character& p) { t.rifleIn(p, 0); },
         [](BattleField&, Character& p) { EXPECT_EQ(p.currModes[0], 2); }},
        {'C', [](BattleInput& t, Character& p) { t.giveKits(p, smallKit, 1); },
         [](BattleField& f, Character&) { EXPECT_TRUE(f.healingMode); }},
        {'B', threeKits, [](BattleField&, Character& p) { EXPECT_EQ(p.selectedFirstAidType, largeKit); }},
        {'V', threeKits, [](BattleField&, Character& p) { EXPECT_EQ(p.selectedFirstAidType, smallKit + 2); }},
        {'E', none, [](BattleField& f, Character&) { EXPECT_EQ(f.centerOnEnemyIndex, 1); }},
    };
}

// GoogleTest finds this by argument lookup and prints the key code when a row fails; otherwise it
// would dump the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << "key " << c.code; }

// The parameter comes in through WithParamInterface because BattleInput is already a test fixture;
// TestWithParam would bring in a second Test base.
class BattleInputKeys : public BattleInput, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BattleInputKeys, AKeyGivesItsButtonsOrder) {
    const KeyCase& c = GetParam();
    ready();
    Character& p = me();
    // Every row starts from the same ten action points, whatever the person had, and the row's own
    // set-up may still change them.
    p.AP = 10;
    c.setUp(*this, p);
    // A failed ASSERT inside a set-up function leaves only that function. Without this return the
    // key would be pressed on a half-prepared person and add misleading failures.
    if (HasFatalFailure()) return;
    key(c.code);
    c.check(*field, p);
}

INSTANTIATE_TEST_SUITE_P(Table, BattleInputKeys, ::testing::ValuesIn(BattleInput::cases()),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique. A letter key is named by itself, so 82 gives R; a code
                             // outside A to Z gets its number, so 13 gives code13.
                             const int code = info.param.code;
                             return code >= 'A' && code <= 'Z' ? std::string(1, char(code))
                                                               : "code" + std::to_string(code);
                         });

TEST_F(BattleInput, EachArrowSharesOneFlagWithItsLetter) {
    BattleField& f = ready();
    struct Pair {
        int letter, arrow;
        // A pointer to member lets one loop read four different flags of the field.
        bool BattleField::*flag;
    };
    for (const Pair k :
         {Pair{'A', keys::LEFT, &BattleField::leftPressed}, Pair{'D', keys::RIGHT, &BattleField::rightPressed},
          Pair{'W', keys::UP, &BattleField::upPressed}, Pair{'S', keys::DOWN, &BattleField::downPressed}}) {
        stage.keyDown(k.arrow);
        EXPECT_TRUE(f.*k.flag) << k.letter;
        stage.keyDown(k.letter);
        stage.keyUp(k.letter);
        EXPECT_FALSE(f.*k.flag) << k.letter << ": let go of the letter, the arrow held stops too";
        // The fresh press sets the flag again; without it the flag would still be false from the
        // release above, and letting go of the arrow would prove nothing.
        stage.keyDown(k.letter);
        stage.keyUp(k.arrow);
        EXPECT_FALSE(f.*k.flag) << k.letter;
    }
    // Shift alone; Ctrl and Z share theirs.
    stage.keyDown(keys::SHIFT);
    stage.keyDown('Z');
    EXPECT_TRUE(f.shiftPressed);
    EXPECT_TRUE(f.ctrlPressed);
    // Z was pressed but Ctrl is released, which shows that the two keys write one flag and that
    // Shift's is separate.
    stage.keyUp(keys::CONTROL);
    EXPECT_FALSE(f.ctrlPressed);
    EXPECT_TRUE(f.shiftPressed);
    stage.keyUp(keys::SHIFT);
    EXPECT_FALSE(f.shiftPressed);
}

// Looking at the actor is no order: it works in the computer's turn, the enemy round does not.
TEST_F(BattleInput, MAndSpaceLookAtTheActorInAnyTurnButEOnlyInThePlayers) {
    BattleField& f = ready();
    Character& enemy = *f.Groups[1][0];
    giveTurn(enemy);
    ASSERT_FALSE(f.inControl());
    for (const int code : {int('M'), keys::SPACE}) {
        // Clearing the aim before each key means a match can only come from that key, not from the
        // one before it.
        f.viewTargetX = f.viewTargetY = 0;
        key(code);
        EXPECT_EQ(target().x, lookingAt(enemy.x, enemy.y).x) << code;
        EXPECT_EQ(target().y, lookingAt(enemy.x, enemy.y).y) << code;
    }
    // Here the zero is the expected result: an ignored E leaves both the aim and the index as they
    // were.
    f.viewTargetX = f.viewTargetY = 0;
    key('E');
    EXPECT_EQ(f.centerOnEnemyIndex, 0);
    EXPECT_EQ(target().x, 0);

    giveTurn(me());
    key('E');
    EXPECT_EQ(f.centerOnEnemyIndex, 1);
    EXPECT_NE(target().x, 0);
}

TEST_F(BattleInput, TheEnemyRoundGoesNearestMiddleFarthestAndStartsAgainEachTurn) {
    BattleField& f = running({caravanAt(600, 600, 4)});
    giveTurn(me());
    // From square 2 the others are 1, 3, 7 and 13 squares away along both axes. The nearest is the
    // fallen one, so the round has to begin with the person on square 5.
    standOn(me(), 2, 2);
    auto& group = f.Groups[1];
    // Listed far to near; the nearest standing one first, the fallen one never.
    standOn(*group[0], 15, 15);
    standOn(*group[1], 9, 9);
    standOn(*group[2], 5, 5);
    standOn(*group[3], 3, 3);
    group[3]->setHP(0);
    group[3]->dead = true;
    // Three are left standing, so the fourth press must come round to the first again.
    const std::vector<Character*> order = {group[2].get(), group[1].get(), group[0].get(), group[2].get()};
    for (std::size_t i = 0; i < order.size(); ++i) {
        key('E');
        EXPECT_EQ(target().x, lookingAt(order[i]->x, order[i]->y).x) << "press " << i;
        EXPECT_EQ(target().y, lookingAt(order[i]->x, order[i]->y).y) << "press " << i;
    }
    key('E'); // on to the middle one
    // The new turn puts the index back to 0. Had it gone on from the middle one, the next E would
    // show the farthest person instead of the nearest.
    f.nextTurn();
    EXPECT_EQ(f.centerOnEnemyIndex, 0);
    giveTurn(me());
    key('E');
    EXPECT_EQ(target().x, lookingAt(order[0]->x, order[0]->y).x) << "the nearest again";
}

TEST_F(BattleInput, PausedOrStartingUpOnlyShiftCtrlAndZCount) {
    // Notes the state, taps keys that would each do something in play, then checks that nothing
    // moved. It runs once on a paused field and once on one still starting up.
    const auto onlyHeldKeys = [this](BattleField& f, const char* when) {
        Character& p = me();
        // Only the pointer is compared, never followed, so this also works while nobody acts.
        const Character* acting = f.actor();
        const int slot = p.currSlot;
        const PointRecord aim = target();
        for (const int code : {int('A'), keys::LEFT, int('F'), int('M'), keys::SPACE, keys::ENTER, int('E')}) key(code);
        stage.keyDown(keys::SHIFT);
        stage.keyDown('Z');
        // Up is held rather than tapped, because after a tap the flag would be false even if the
        // key had counted.
        stage.keyDown(keys::UP);
        EXPECT_TRUE(f.shiftPressed) << when;
        EXPECT_TRUE(f.ctrlPressed) << when;
        EXPECT_FALSE(f.upPressed) << when;
        EXPECT_EQ(f.actor(), acting) << when;
        EXPECT_EQ(p.currSlot, slot) << when;
        EXPECT_EQ(target().x, aim.x) << when;
        EXPECT_EQ(f.centerOnEnemyIndex, 0) << when;
        // Letting go counts whatever the state, so nothing stays held.
        stage.keyUp(keys::SHIFT);
        stage.keyUp('Z');
        EXPECT_FALSE(f.shiftPressed) << when;
        EXPECT_FALSE(f.ctrlPressed) << when;
    };
    BattleField& f = ready();
    f.paused = true;
    onlyHeldKeys(f, "paused");
    // The first field is torn down, taken off the stage and released before the next is built, so
    // only one field hears the keys. The reference f must not be used after this.
    field->remove();
    stage.removeChild(field);
    field.reset();
    // startUp() is deliberately not called here, which leaves the field in its pre-rendering
    // state.
    BattleField& starting = board({caravanAt(600, 600, 1)});
    ASSERT_TRUE(starting.preRendering);
    onlyHeldKeys(starting, "starting up");
}

TEST_F(BattleInput, ThePointerThroughTheStage) {
    BattleField& f = ready();
    EXPECT_FALSE(f.mouseOnScreen) << "a pointer that never came is over nothing";
    stage.pointerMove(100, 100);
    EXPECT_TRUE(f.mouseOnScreen);
    // The view is 640 by 445, so 639 and 444 are the last whole pixels inside, while 640 across or
    // 445 down is already outside.
    stage.pointerMove(639, 444);
    EXPECT_TRUE(f.mouseOnScreen);
    stage.pointerMove(640, 200); // over the HUD
    EXPECT_FALSE(f.mouseOnScreen);
    stage.pointerMove(300, 445);
    EXPECT_FALSE(f.mouseOnScreen);
    // A press counts anywhere on the stage.
    stage.pointerDown(800, 480);
    EXPECT_TRUE(f.mousePressed);
    stage.pointerMove(100, 100);
    stage.pointerUp(100, 100);
    EXPECT_FALSE(f.mousePressed);
    EXPECT_TRUE(f.mouseOnScreen);

    // Leaving the stage, or the window losing the focus, lets go of Shift and Ctrl only.
    for (const auto& away :
         std::vector<std::function<void()>>{[this] { stage.pointerMove(-3, 100); }, [this] { stage.pointerLeave(); },
                                            [this] { stage.deactivate(); }}) {
        stage.pointerMove(100, 100);
        stage.keyDown(keys::SHIFT);
        stage.keyDown(keys::CONTROL);
        stage.keyDown('A');
        away();
        EXPECT_FALSE(f.mouseOnScreen);
        EXPECT_FALSE(f.shiftPressed);
        EXPECT_FALSE(f.ctrlPressed);
        EXPECT_TRUE(f.leftPressed) << "the scroll keys stay as they are";
        stage.keyUp('A');
    }
}

TEST_F(BattleInput, TheListenersComeWithTheStageAndGoWithTheField) {
    BattleField& f = ready();
    // The fixture's shared pointer keeps the field alive off the stage, so f stays valid and can
    // be put back later.
    stage.removeChild(field);
    stage.keyDown(keys::SHIFT);
    EXPECT_FALSE(f.shiftPressed) << "off the stage it hears nothing";
    stage.keyUp(keys::SHIFT);
    stage.addChild(field);
    stage.keyDown(keys::SHIFT);
    EXPECT_TRUE(f.shiftPressed) << "back on it, once";
    stage.keyUp(keys::SHIFT);
    // The field still stands on the stage here, so the silence that follows comes from remove()
    // and not from leaving the stage.
    f.remove();
    stage.keyDown(keys::SHIFT);
    EXPECT_FALSE(f.shiftPressed) << "torn down";
    stage.keyUp(keys::SHIFT);
    stage.removeChild(field);
    // A field that died without its tear-down leaves listeners that do nothing.
    BattleField& g = ready();
    // Without this listener, leaving the stage no longer clears the field's stage listeners, so
    // they outlive the field.
    g.removeEventListener(g.leftStageListener);
    std::weak_ptr<BattleField> gone = field;
    stage.removeChild(field);
    field.reset();
    // Expiry proves that the listeners hold no owning pointer to the field. The key and the move
    // after it pass if nothing crashes.
    ASSERT_TRUE(gone.expired());
    stage.keyDown('F');
    stage.pointerMove(10, 10);
}

TEST_F(BattleInput, TheEdgeBandScrollsOneMorePixelAFrameUpToThirty) {
    BattleField& f = wide();
    // 222.5 is half of 445, so there is no pull up or down and only x may change.
    stage.pointerMove(5, 222.5); // the left band, level with the middle
    double x = view().x;
    for (int frame = 1; frame <= 32; ++frame) {
        frames(1);
        // Frame 1 moves one pixel, frame 2 two, and from frame 30 on it stays at thirty, so the 32
        // frames cover 465 + 60 = 525 pixels in all.
        EXPECT_NEAR(view().x - x, std::min(frame, 30), 1e-9) << "frame " << frame;
        EXPECT_NEAR(view().y, lookingAt(960, 960).y, 1e-9);
        x = view().x;
    }
    EXPECT_EQ(f.timeSpentOnMargin, 30);
    // Towards a corner both ways; the right band ends where the HUD begins.
    stage.pointerMove(635, 440);
    const PointRecord before{view().x, view().y};
    frames(1);
    EXPECT_LT(view().x, before.x);
    EXPECT_LT(view().y, before.y);
    stage.pointerMove(700, 222.5);
    // These frames let the margin count fall back to 0 before the resting position is read.
    frames(3);
    EXPECT_EQ(f.timeSpentOnMargin, 0);
    const double still = view().x;
    frames(3);
    EXPECT_EQ(view().x, still) << "over the HUD the view stands";
    // Not while a turn starts.
    stage.pointerMove(5, 222.5);
    f.phase = 0;
    // Called directly so that nothing else in a frame can change the phase first. In any other
    // case the pointer in the left band would move the view by one pixel here.
    f.scrollView();
    EXPECT_EQ(view().x, still);
    EXPECT_EQ(f.timeSpentOnMargin, 0);
}

TEST_F(BattleInput, APointerPassingThroughTheBandLeavesTheViewWhereItWas) {
    BattleField& f = wide();
    // The limit lies between four and five frames. Four frames have scrolled 1 + 2 + 3 + 4 = 10
    // pixels, which are taken back; five have scrolled 15, which stay.
    for (const int inBand : {1, 4, 5, 12}) {
        stage.pointerMove(320, 222.5);
        frames(60);
        const double start = view().x;
        stage.pointerMove(320, 3); // the top band
        frames(inBand);
        const double scrolled = view().y;
        stage.pointerMove(320, 222.5);
        frames(60);
        EXPECT_EQ(f.timeSpentOnMargin, 0);
        if (inBand < 5) {
            EXPECT_NEAR(view().y, lookingAt(960, 960).y, 1e-6) << inBand << " frames: back";
        } else {
            // Compared exactly, since a kept position must not be touched at all, while the way
            // back is allowed a small rounding error.
            EXPECT_EQ(view().y, scrolled) << inBand << " frames: kept";
        }
        EXPECT_EQ(view().x, start);
        // The rounds that keep their scroll would otherwise shift the starting point of the next
        // one.
        f.centerViewOn(960, 960, true);
    }
}

TEST_F(BattleInput, KeysScrollFifteenAFrameAndNothingGoesBeyondHalfAViewOfTheField) {
    BattleField& f = wide();
    const double W = f.gridWidth * f.squareWidth, H = f.gridHeight * f.squareHeight;
    // One arrow and one letter are held, so both kinds of key are seen to scroll. The view's
    // offset grows when looking left or up.
    stage.keyDown(keys::LEFT);
    stage.keyDown('W');
    const PointRecord start{view().x, view().y};
    frames(1);
    EXPECT_EQ(view().x - start.x, 15);
    EXPECT_EQ(view().y - start.y, 15);
    stage.keyDown('D');
    frames(1);
    EXPECT_EQ(view().x - start.x, 15) << "left and right cancel out";
    stage.keyUp('D');
    // 400 frames at 15 pixels could cover 6000, far more than needed, so the result is the limit
    // itself. The comparison is exact because the view has to land on the limit, not near it.
    frames(400);
    // The outermost corners stop in the middle of the view.
    EXPECT_EQ(view().x + f.map2Screen(0, H).x, f.screenWidth / 2) << "the west corner";
    EXPECT_EQ(view().y + f.map2Screen(0, 0).y, f.screenHeight / 2) << "the north corner";
    stage.keyUp(keys::LEFT);
    stage.keyUp('W');
    // The edge band stops at the other two.
    stage.pointerMove(638, 443);
    frames(400);
    EXPECT_EQ(view().x + f.map2Screen(W, 0).x, f.screenWidth / 2) << "the east corner";
    EXPECT_EQ(view().y + f.map2Screen(W, H).y, f.screenHeight / 2) << "the south corner";
    // The aim is held to the same limit, so no movement is left over for later frames.
    EXPECT_EQ(f.viewTargetX, view().x);
}

// The game's own battle screen: the keys reach the field through its stage.
class BattleInputScreen : public BattleScreen {};

TEST_F(BattleInputScreen, TheBattleScreenTakesKeysAndThePointer) {
    BattleMode* b = enter({caravanAt(1000, 900, 1)});
    ASSERT_TRUE(b);
    BattleField& f = *b->BF;
    // Start-up takes a varying number of steps, so this runs until the player has control. The cap
    // turns a battle that never gets there into a failed assertion instead of an endless loop.
    for (int i = 0; i < 3000 && !f.inControl(); ++i) runner.step();
    ASSERT_TRUE(f.inControl());
    Character& p = *f.actor();
    const int slot = p.currSlot;
    runner.key('F');
    EXPECT_NE(p.currSlot, slot);
    runner.move(300, 200);
    EXPECT_TRUE(f.mouseOnScreen);
    runner.move(800, 200);
    EXPECT_FALSE(f.mouseOnScreen) << "the HUD";
    runner.key(keys::ENTER);
    EXPECT_NE(f.actor(), &p);
}

} // namespace
} // namespace q2::testing
