/*
 * Puts the pointer over people, ground and HUD and checks which cursor and text appear and what a
 * held button then does. BattleTargeting works on a bare board: a test places people with ready,
 * moves the pointer, presses, and calls frame, which rebuilds the drawn list and runs targeting
 * before the cursor. Pointer, keys and positions must be set before frame, because the checks read
 * what that frame chose. BattleTargetingScreenshot does the like on the game's own screen, where
 * runner steps the frames and the results are saved as pictures.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/battle_board_fixture.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/CharacterSettings.h"
#include "IsoEngine/entities/Item.h"
#include "platform/text/TextUtil.h"

namespace q2::testing {

std::string text(int id) { return Texts::fetch(id); }
// Puts a line break between parts, so "a" and "b" give "a\nb". An empty part at the start leaves
// no blank line, because the break is added once there is text before it.
std::string lines(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "\n") + p;
    return out;
}

// The pointer over a running field with the player's leader acting: each person stands on a
// square of its own and is drawn as a solid figure in the depth-sorted layer and the frame's
// drawn list, as the field draws them; the frame's targeting and cursor steps then run as the
// frame runs them.
class BattleTargeting : public BattleBoard {
public:
    // The cases' set-ups reach these through the fixture.
    using BattleBoard::field;
    using BattleBoard::standOn;
    static constexpr int smallKit = 42, flamethrower = 25, fuelRow = 12, shift = 16, ctrl = 17;

    void SetUp() override {
        BattleBoard::SetUp();
        foes = caravanAt(600, 600, 2);
    }
    Character& me() { return *player->People[0]; }
    Character& foe() { return *foes->People[0]; }
    // The leader at (10, 5), its first opponent beside it at (10, 6), the rest out of the way.
    BattleField& ready(std::vector<ObstaclePlacement> obstacles = {}) {
        // The board has to exist before anything else here, since field and standOn work on it.
        // People added to the player's caravan after this call would not be placed by the loop
        // below.
        board({foes}, 20, {10, 5}, {10, 14}, std::move(obstacles));
        startUp();
        field->EF();
        standOn(me(), 10, 5);
        standOn(foe(), 10, 6);
        standOn(*foes->People[1], 18, 18);
        for (std::size_t i = 1; i < player->People.size(); ++i) standOn(*player->People[i], 4 + int(i), 3);
        giveTurn(me());
        field->centerViewOn(me().x, me().y, true);
        // NaN equals no number, so the first square pointed at counts as new and a path is
        // searched for it.
        field->prevSolX = field->prevSolY = NAN;
        return *field;
    }
    // A slave of the player's caravan (neutral) beside the leader at (10, 4), and a mate of its
    // side at (mateX, 5); the field ready.
    std::pair<Character&, Character&> company(int mateX) {
        CharacterSettings s;
        s.category = PersonCategory::slave;
        // Both join the caravan before ready, which sets up the board with its people. They are
        // moved beside the leader afterwards because ready puts everyone but the leader in row 3.
        Character& slave = *addPersonTo(*player, s);
        Character& mate = *addPersonTo(*player);
        ready();
        standOn(slave, 10, 4);
        standOn(mate, mateX, 5);
        return {slave, mate};
    }
    void giveKit(Character& p) {
        // The kits go into the caravan's cargo before the person is equipped with them, and first
        // aid is brought up to date last, when the equipment is complete.
        p.caravan->addCargo(smallKit, 3, true);
        p.addItemToEquipment(Item(smallKit, 3), true);
        p.updateFirstAid();
    }
    // A solid figure over the person's square, as its picture would stand there.
    void drawFigure(Character& p, bool solid = true) {
        // The figure is either fully opaque or fully transparent, which lets a test tell a hit on
        // the picture from a hit on the square.
        auto picture = std::make_shared<rt::BitmapData>(24, 56, true, solid ? 0xFF806040 : 0x00000000);
        auto box = std::make_shared<rt::Container>();
        auto bitmap = std::make_shared<rt::Bitmap>(picture);
        const PointRecord at = field->map2Screen(p.x, p.y);
        // Centred on the person's point with 50 pixels above it and 6 below: for a point at (100,
        // 200) the picture covers x 88 to 112 and y 150 to 206.
        bitmap->x = at.x - 12;
        bitmap->y = at.y - 50;
        box->addChild(bitmap);
        p.ownContainer = box;
    }
    // One frame's pointer steps: the marks and cursor cleared, the figures drawn back to front
    // (the undrawn left out), then the targeting and the cursor.
    void frame() {
        BattleField& f = *field;
        // What the last frame chose and drew is cleared first, so that a person added to undrawn
        // between two frames is really gone from the second.
        f.clearCursorChoice();
        f.clearPathMarks();
        f.newLayers();
        std::vector<Character*> drawn;
        for (const auto& c : f.Characters)
            if (!undrawn.count(c.get())) drawn.push_back(c.get());
        // A larger x + y is nearer the viewer and is added later, on top. The leader at (10, 5)
        // has (10.5 + 5.5) * 32 = 512 and the opponent at (10, 6) has 544, so the opponent covers
        // the leader.
        std::sort(drawn.begin(), drawn.end(), [](auto* a, auto* b) { return a->x + a->y < b->x + b->y; });
        for (Character* c : drawn) {
            // A figure is made once, at the person's first drawn frame. From then on moving the
            // person does not move the picture, and adding the person to hollow has no effect.
            if (figured.insert(c).second) drawFigure(*c, !hollow.count(c));
            // The container is kept from frame to frame, so the fade and outline of the last frame
            // have to be undone here.
            c->ownContainer->alpha = 1;
            c->ownContainer->filters.clear();
            f.Interlacing->addChild(c->ownContainer);
            BattleField::Drawable d;
            d.x = c->x;
            d.y = c->y;
            d.ownContainer = c->ownContainer;
            d.character = c;
            f.Visible.push_back(d);
        }
        // Targeting runs on the finished drawn list, and the cursor then shows what targeting
        // chose; the other order would show a stale choice.
        f.targetingStep();
        f.showCursor();
    }
    // The pointer over a map point, through the stage, whose listeners tell the field.
    void pointAt(double x, double y) {
        // map2Screen gives a point inside MobilePart, so the scroll offset is added to reach the
        // stage. Scroll the view before pointing: a later scroll leaves the pointer where it was,
        // over another map point.
        const PointRecord p = field->map2Screen(x, y);
        const double sx = p.x + field->MobilePart->x, sy = p.y + field->MobilePart->y;
        stage.pointerMove(sx, sy);
    }
    // Aims at the middle of the square: (10, 6) becomes the map point (336, 208).
    void pointAtSquare(int sx, int sy) { pointAt((sx + 0.5) * 32, (sy + 0.5) * 32); }
    void pointAt(const Character& p) { pointAt(p.x, p.y); }
    // The button stays down until release or until an action takes the press, and nothing happens
    // before the next frame.
    void press() { stage.pointerDown(stage.pointerX(), stage.pointerY()); }
    void release() { stage.pointerUp(stage.pointerX(), stage.pointerY()); }
    // Shift (16) and Ctrl (17) held and let go on the stage's keyboard.
    void hold(int key) { stage.keyDown(key); }
    void letGo(int key) { stage.keyUp(key); }
    std::string shown() const { return field->cursorLines; }

    std::shared_ptr<Caravan> foes;
    // undrawn is looked up at each frame, hollow just when a figure is made, and figured remembers
    // who already has one. All three hold bare addresses and must be emptied when the people are
    // replaced.
    std::set<const Character*> undrawn, hollow, figured;
};

TEST(BattleTargetingChance, TheChanceIsWrittenAsThePlayerReadsIt) {
    // Rounded to whole percent, 0.456 to 46%, except at the ends: 0.995 stays at 99% because 100%
    // is kept for certainty, and 0.004 reads "< 1%" and not 0%.
    const struct {
        double chance;
        const char* text;
    } cases[] = {{0.995, "99%"}, {0.99, "99%"}, {1, "100%"}, {0.004, "< 1%"}, {0.01, "1%"}, {0.456, "46%"}};
    for (const auto& c : cases) EXPECT_EQ(BattleField::hitChanceText(c.chance), c.text) << c.chance;
}

// Pointer state -> cursor kind, text and what a held button does, for an opponent under the
// pointer.
TEST_F(BattleTargeting, AnOpponentUnderThePointerGivesItsCursorTextAndAttack) {
    struct Case {
        const char* name;
        std::function<void(BattleTargeting&)> setUp;
        int kind;
        // The expected text is a function because the chance depends on weapon and distance, which
        // are known after the case's set-up has run.
        std::function<std::string(BattleTargeting&)> expected;
        bool attacks;
    };
    const auto chance = [](BattleTargeting& t) {
        return text(58) + ": " + BattleField::hitChanceText(t.field->calculateHitChance(t.me(), t.foe()));
    };
    const std::vector<Case> cases = {
        {"a knife beside it", [](auto& t) { hand(t.me(), knife); }, 2, chance, true},
        {"a knife, Ctrl held, still strikes",
         [](auto& t) {
             hand(t.me(), knife);
             t.hold(ctrl);
         },
         2, chance, true},
        {"fists at no chance still strike",
         [](auto& t) {
             t.me().weapons[0] = 0;
             // So much dodging leaves no chance to hit. The refusal cursor appears, yet fists
             // still attack, unlike the other cases that show kind 4.
             t.foe().dodgeExperience = 1e12;
         },
         4, [](auto&) { return text(56); }, true},
        {"a knife out of reach",
         [](auto& t) {
             hand(t.me(), knife);
             // Four squares from the leader at (10, 5), too far for a knife.
             t.standOn(t.foe(), 10, 9);
         },
         4, [](auto&) { return text(54); }, false},
        {"too few AP",
         [](auto& t) {
             hand(t.me(), knife);
             t.me().AP = 1;
         },
         4, [](auto&) { return text(52); }, false},
        {"an empty rifle",
         [](auto& t) {
             hand(t.me(), rifle, 0, rifleRounds(), 10);
             t.me().updateSelectedAmmo(0);
             // The leader still carries ten rounds but has none loaded, which is what this text is
             // about.
             t.me().loadedAmmo[0] = nullptr;
         },
         4, [](auto&) { return text(55); }, false},
        {"a panicking opponent",
         [](auto& t) {
             hand(t.me(), knife);
             t.foe().setBattleMorale(Character::panicMorale);
         },
         2,
         [&](BattleTargeting& t) {
             return lines({chance(t), Texts::fetch(6897, t.foe().gender)});
         },
         true},
        {"a flamethrower",
         [](auto& t) {
             hand(t.me(), flamethrower, 0, *Item::itemNumFromCatSubCat(3, fuelRow), 60);
             t.me().updateSelectedAmmo(0);
             const double ap = t.me().AP;
             // The points are raised so that the reload can be paid for, then put back, so that
             // the attack starts from the turn's own points.
             t.me().AP = 100;
             ASSERT_TRUE(t.field->reload());
             t.me().AP = ap;
         },
         2, [](auto&) { return text(57); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The world is new for each case, so the opponents are made again and the three sets
        // emptied. An address left over in figured would keep a new person from getting a picture.
        rebuild([](GameData&) {});
        foes = caravanAt(600, 600, 2);
        undrawn.clear();
        hollow.clear();
        figured.clear();
        ready();
        c.setUp(*this);
        pointAt(foe());
        frame();
        EXPECT_EQ(field->currCursor, c.kind);
        EXPECT_EQ(shown(), c.expected(*this));
        EXPECT_FALSE(foe().ownContainer->filters.empty()) << "the target is outlined";
        // Read before the press, because the next frame already spends the points.
        const double ap = me().AP;
        press();
        frame();
        // Phase 2 is an action under way, while phase 1 has the leader still waiting for an order.
        EXPECT_EQ(field->phase == 2, c.attacks);
        EXPECT_EQ(field->theAttacked == &foe(), c.attacks);
        EXPECT_EQ(field->mousePressed, !c.attacks) << "an attack takes the press, a refusal leaves it";
        if (c.attacks) {
            EXPECT_LT(me().AP, ap);
        }
        field->remove();
        field.reset();
    }
}

TEST_F(BattleTargeting, ARifleWithNoLineOfFireShowsNoChanceAndDoesNotShoot) {
    int wall = 0;
    // Takes the first obstacle type that is at least 3 high and fills a single square, so that a
    // row of them makes a closed wall.
    for (int type = 2; type <= 37 && !wall; ++type)
        if (const ObstacleType* row = Obstacle::row(type); row && row->elevation >= 3 && row->fillSquares.size() == 1)
            wall = type;
    ASSERT_NE(wall, 0);
    std::vector<ObstaclePlacement> row;
    // The wall runs along row 9 from x = 3 to 17, between the leader in row 5 and the opponent in
    // row 11.
    for (int x = 3; x <= 17; ++x) row.push_back({wall, double(x), 9});
    ready(row);
    standOn(foe(), 10, 11);
    hand(me(), rifle, 0, rifleRounds(), 20);
    me().updateSelectedAmmo(0);
    // Ample points and a loaded rifle rule out the other refusals, leaving the blocked line of
    // fire as the cause.
    me().AP = 100;
    ASSERT_TRUE(field->reload());
    pointAt(foe());
    frame();
    EXPECT_EQ(field->currCursor, 4);
    EXPECT_EQ(shown(), text(56));
    // NaN is the one value that differs from itself, so this comparison fails exactly when there
    // is no angle.
    EXPECT_FALSE(field->aimAngle == field->aimAngle) << "no aim found";
    press();
    frame();
    EXPECT_EQ(field->phase, 1) << "no shot without an aim";
}

TEST_F(BattleTargeting, AHiddenOpponentIsFoundByItsSquareAndAnUndrawnOneIsNot) {
    ready();
    hand(me(), knife);
    hollow.insert(&foe()); // its picture shows nothing under the pointer
    pointAtSquare(10, 6);
    frame();
    EXPECT_EQ(field->currCursor, 2) << "the square under the pointer names it";
    // The person still occupies the square although it is not drawn, so the ground there gives no
    // walk cursor either, and the text stays empty.
    undrawn.insert(&foe());
    frame();
    EXPECT_EQ(field->currCursor, 0) << "off the drawn list: no target, and the square is taken";
    EXPECT_EQ(shown(), "");
}

TEST_F(BattleTargeting, FriendsAndNeutralsShowTheirNameAndAreNeverAttacked) {
    auto [slave, mate] = company(11); // the mate in front of the slave, whose feet it hides
    hand(me(), knife);
    for (Character* p : {&slave, &mate}) {
        SCOPED_TRACE(p->name);
        pointAt(*p);
        frame();
        EXPECT_EQ(field->currCursor, 0);
        EXPECT_EQ(shown(), p->name);
        EXPECT_TRUE(stage.pointerVisible()) << "the name shows with the system pointer";
        EXPECT_TRUE(field->cursorTextContainer->visible);
        press();
        frame();
        EXPECT_EQ(field->phase, 1) << "never attacked by a click";
        // A refused press stays held and would carry over to the next person in the loop.
        release();
    }
}

TEST_F(BattleTargeting, TreatmentOfOneselfNeutralsAndFriendsBeside) {
    auto [slave, mate] = company(13);
    giveKit(me());
    field->switchHealingMode();
    ASSERT_TRUE(field->healingMode);
    const CatalogueRow kit = Item::getDataFromType(smallKit);
    // Skill and points are the leader's for whichever patient is named, since the leader gives the
    // treatment. Call it before the press, because treatment changes the bleeding it prints.
    const auto healLines = [&](Character& p) {
        return lines(
            {p.name, text(49) + ": " + std::to_string(long(std::floor(p.bleeding + 0.5))),
             text(50) + ": " + std::to_string(long(std::floor(p.HP() + 0.5))),
             Texts::replace(text(51), "@points@",
                            std::to_string(long(std::floor(me().firstAidSkill() / 100 * kit.goods->heal + 0.5)))) +
                 " (5 " + text(1095) + ")"});
    };

    me().bleeding = 0;
    pointAt(me());
    frame();
    EXPECT_EQ(field->currCursor, 4);
    EXPECT_EQ(shown(), lines({me().name, text(53)})) << "not bleeding";

    mate.bleeding = 4;
    pointAt(mate);
    frame();
    EXPECT_EQ(shown(), lines({mate.name, text(54)})) << "two squares away";

    me().bleeding = 6;
    // Below the 5 points a treatment costs, so the wound is there but the leader cannot pay.
    me().AP = 2;
    pointAt(me());
    frame();
    EXPECT_EQ(shown(), lines({me().name, text(52)}));

    // The loop treats two people at 5 points each out of this one refill.
    me().AP = me().maxAP();
    for (Character* p : {&me(), &slave}) {
        SCOPED_TRACE(p->name);
        p->bleeding = 6;
        // A treatment ends healing mode, so the second pass has to turn it on again.
        field->healingMode = true;
        pointAt(*p);
        frame();
        EXPECT_EQ(field->currCursor, 5);
        EXPECT_EQ(shown(), healLines(*p));
        EXPECT_TRUE(field->cursors[5]->visible);
        EXPECT_FALSE(stage.pointerVisible());
        press();
        frame();
        EXPECT_LT(p->bleeding, 6) << "treated";
        EXPECT_FALSE(field->healingMode);
        EXPECT_FALSE(field->mousePressed);
    }
}

TEST_F(BattleTargeting, AHealingClickOnTheGroundOnlyLeavesHealingMode) {
    ready();
    giveKit(me());
    field->switchHealingMode();
    pointAtSquare(12, 5);
    frame();
    EXPECT_EQ(field->currCursor, 0);
    EXPECT_EQ(shown(), text(64));
    // The points are compared after the click to show that leaving healing mode costs nothing.
    const double ap = me().AP;
    press();
    frame();
    EXPECT_FALSE(field->healingMode);
    EXPECT_EQ(field->phase, 1) << "no walk";
    EXPECT_EQ(me().AP, ap);
    // Shift lets a click walk in healing mode.
    field->switchHealingMode();
    hold(shift);
    frame();
    EXPECT_EQ(field->currCursor, 3);
    press();
    frame();
    EXPECT_EQ(field->phase, 2);
}

TEST_F(BattleTargeting, AThrowLandsWithinReachAndCtrlHoldsIt) {
    ready();
    me().weapons[0] = grenade;
    me().currSlot = 0;
    me().grenadeAmounts[0] = 2;
    // The throw distance is in squares and becomes map units at 32 to a square. The grenade must
    // be in the current slot by now, since the distance depends on what is in hand.
    const double reach = me().maxThrowDistance(1.8, field->grenadeAngle) * 32;
    // the thrower near the view's top left, so that a spot beyond its reach is still in view
    const PointRecord at = field->map2Screen(me().x, me().y);
    // The thrower lands at 60 in the view, as 60 - at.x + at.x = 60. The view target is set to the
    // same value so that the view does not glide away from it.
    field->MobilePart->x = field->viewTargetX = 60 - at.x;
    field->MobilePart->y = field->viewTargetY = 60 - at.y;
    // The argument is an offset east in map units, not in metres: the near spot lies 10 units
    // inside the reach, the far one 40 units, more than a square, beyond it.
    const auto spot = [&](double metres) { return PointRecord{me().x + metres, me().y}; };

    const PointRecord near = spot(reach - 10), far = spot(reach + 40);
    pointAt(far.x, far.y);
    frame();
    EXPECT_EQ(field->currCursor, 4);
    EXPECT_EQ(shown(), lines({text(54), text(60)}));

    me().AP = 0;
    pointAt(near.x, near.y);
    frame();
    EXPECT_EQ(shown(), lines({text(52), text(60)}));

    me().AP = me().maxAP();
    hold(ctrl);
    press();
    frame();
    EXPECT_EQ(field->currCursor, 0);
    EXPECT_EQ(field->phase, 1) << "Ctrl holds the throw";
    // The press made under Ctrl is still waiting, so letting the key go is enough for the next
    // frame to throw.
    letGo(ctrl);
    frame();
    EXPECT_EQ(field->currCursor, 6);
    EXPECT_EQ(field->cursors[6]->parent(), field->MobilePart->getChildAt(3).get()) << "on the ground";
    EXPECT_EQ(field->phase, 2);
    ASSERT_TRUE(me().throwGrenadeAt);
    // The target has gone from map to screen and back, so it is compared with a small tolerance.
    EXPECT_NEAR(me().throwGrenadeAt->x, near.x, 1e-6);
    EXPECT_NEAR(me().throwGrenadeAt->y, near.y, 1e-6);
}

TEST_F(BattleTargeting, TheWalkPreviewShowsItsMarksAndCost) {
    ready();
    const double w = me().walkAP();
    const std::string ap = rt::toUpper(text(1095));
    const auto number = [](double v) { return MathFunctions::NumberFormat(v, 2, true); };

    pointAtSquare(13, 5);
    frame();
    EXPECT_EQ(field->currCursor, 3);
    EXPECT_EQ(shown(), number(3 * w) + " " + ap);
    // Three steps east from (10, 5) to (13, 5): the first mark is 1, a step east, and the last is
    // 6, the destination.
    ASSERT_EQ(field->Path.size(), 3u);
    EXPECT_EQ(field->Path[0].direction, 1);
    EXPECT_EQ(field->Path[2].direction, 6);
    for (const auto& step : field->Path) {
        ASSERT_TRUE(step.sprite);
        EXPECT_EQ(step.sprite->parent(), field->GroundMarks.get());
    }

    // Beyond the AP: the reachable part's cost and the note.
    me().AP = 2 * w;
    pointAtSquare(10, 1);
    frame();
    EXPECT_EQ(shown(), number(2 * w) + " " + ap + " (" + text(63) + ")");
    std::vector<int> marks;
    for (const auto& step : field->Path) marks.push_back(step.direction);
    EXPECT_EQ(marks, (std::vector<int>{0, 4, 5, 5}));

    // Ctrl holds the walk; without it the press walks as far as the AP allow.
    hold(ctrl);
    press();
    frame();
    EXPECT_EQ(field->phase, 1);
    EXPECT_EQ(field->currCursor, 0);
    letGo(ctrl);
    frame();
    EXPECT_EQ(field->phase, 2);
    EXPECT_FALSE(field->mousePressed);
    EXPECT_TRUE(std::isnan(field->prevSolX)) << "a walk forgets the found path";
}

TEST_F(BattleTargeting, AnUnreachableSquareShowsNoWayAndTheSearchRunsOncePerSquare) {
    // The square (15, 5) stays free, but the four squares beside it are blocked, so no path leads
    // in. The cursor is still the walking one, and its text tells that there is no way.
    ready();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{15, 4}, {15, 6}, {14, 5}, {16, 5}})
        field->ASMap->setCell(x, y, 1);
    pointAtSquare(15, 5);
    frame();
    EXPECT_EQ(field->currCursor, 3);
    EXPECT_EQ(shown(), text(62));
    press();
    frame();
    EXPECT_EQ(field->phase, 1) << "no walk";
    // Without this the held press would start a walk as soon as a reachable square is pointed at.
    release();

    // The path found stays while the pointer stays on its square, even when the ground changes.
    pointAtSquare(12, 7);
    frame();
    const auto first = field->ASSolution;
    ASSERT_FALSE(first.empty());
    // Blocks the found path except for its goal. A new search would have to come out different, so
    // an unchanged solution proves that none was made.
    for (const PointRecord& p : first) field->ASMap->setCell(int(p.x), int(p.y), p.x == 12 && p.y == 7 ? 0 : 1);
    frame();
    frame();
    const auto same = [&] {
        if (field->ASSolution.size() != first.size()) return false;
        for (std::size_t i = 0; i < first.size(); ++i)
            if (field->ASSolution[i].x != first[i].x || field->ASSolution[i].y != first[i].y) return false;
        return true;
    };
    EXPECT_TRUE(same()) << "no new search on the same square";
    // Leaving for another square and coming back makes the goal new again, and the search now has
    // to go round the blocked squares.
    pointAtSquare(7, 8);
    frame();
    pointAtSquare(12, 7);
    frame();
    EXPECT_FALSE(same()) << "a new square searches anew";
}

TEST_F(BattleTargeting, APressDraggedInFromTheHudActsOnTheFirstTargetReached) {
    ready();
    hand(me(), knife);
    // There is no target and no ground here, so the press is neither used nor dropped. Moving onto
    // the opponent lets it act without a second press.
    stage.pointerMove(300, 470); // over the HUD, under the view
    press();
    frame();
    EXPECT_EQ(field->phase, 1);
    EXPECT_TRUE(field->mousePressed) << "held, waiting for the field";
    pointAt(foe());
    frame();
    EXPECT_EQ(field->phase, 2);
    EXPECT_EQ(field->theAttacked, &foe());
}

TEST_F(BattleTargeting, ShiftFadesTheDrawnAndLooksForNoTarget) {
    ready();
    hand(me(), knife);
    hold(shift);
    pointAt(foe());
    frame();
    EXPECT_EQ(field->currCursor, 0);
    // Nobody is left undrawn in this test, so each person has a container whose fade can be
    // checked.
    for (const auto& c : field->Characters) EXPECT_DOUBLE_EQ(c->ownContainer->alpha, 0.5) << c->name;
}

// The clip follows the pointer and the text box sits beside it, flipped left near the edge.
TEST_F(BattleTargeting, TheCursorAndItsTextFollowThePointer) {
    ready();
    hand(me(), knife);
    pointAt(foe());
    frame();
    const double mx = field->mouseX(), my = field->mouseY();
    EXPECT_FALSE(stage.pointerVisible());
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(field->cursors[std::size_t(k)]->visible, k == 2) << k;
    EXPECT_DOUBLE_EQ(field->cursors[2]->x, mx);
    EXPECT_DOUBLE_EQ(field->cursors[2]->y, my);
    // The text size is kept for the later check at the edge, where the same opponent and the same
    // chance give the same text.
    const double w = field->cursorText->textWidth(), h = field->cursorText->textHeight();
    EXPECT_DOUBLE_EQ(field->cursorTextContainer->x, mx + 15);
    // The offsets add up to my - h / 2 - 4, so a text 20 high starts 14 above the pointer.
    EXPECT_DOUBLE_EQ(field->cursorTextContainer->y, my - 11 - h / 2 + 7);
    EXPECT_EQ(field->getChildIndex(field->cursorTextContainer.get()), field->numChildren() - 1);

    // Near the right edge the box goes left of the pointer.
    const PointRecord at = field->map2Screen(foe().x, foe().y);
    // Scrolls the opponent to 20 pixels from the right edge, too little room for a box that starts
    // 15 to the right of the pointer. With a text 60 wide the flipped box starts 89 to the left.
    field->MobilePart->x = field->viewTargetX = field->screenWidth - 20 - at.x;
    pointAt(foe());
    frame();
    ASSERT_EQ(field->currCursor, 2);
    EXPECT_DOUBLE_EQ(field->cursorTextContainer->x, field->mouseX() - w - 29);

    // Out of control the system pointer comes back and the box goes.
    field->phase = 2;
    frame();
    EXPECT_TRUE(stage.pointerVisible());
    EXPECT_FALSE(field->cursorTextContainer->visible);
}

} // namespace q2::testing

namespace q2::testing {

// The pointer over the game's own battle screen, drawn headless into test-out/battle, also at
// 1920 x 1080: the walk preview with its marks, an opponent with its chance, the heal cursor.
class BattleTargetingScreenshot : public BattleScreen {
protected:
    static constexpr int smallKit = 42;

    // Must run before standOn and pointAt, which use the field it stores in f. The leader already
    // exists, so start(2) adds one person.
    BattleField& start(int people) {
        for (int i = 1; i < people; ++i) addPersonTo(*player);
        for (const auto& p : player->People) hand(*p, rifle, 0, rifleRounds(), 30);
        them = caravanAt(1000, 800, 2);
        auto settings = std::make_shared<BattleSettings>();
        settings->fieldWidth = settings->fieldHeight = 30;
        int wall = 0;
        for (const auto& [type, row] : Obstacle::Data())
            if (!wall && row.elevation >= 3 && row.fillSquares.size() == 1) wall = type;
        auto layout = std::make_shared<std::vector<ObstaclePlacement>>();
        // Three wall squares at x = 13 to 15 in row 21, just south of where the walk test puts the
        // leader.
        for (int x = 13; x <= 15; ++x) layout->push_back({wall, double(x), 21});
        BattleMode* battle = enter({them}, settings, layout);
        EXPECT_NE(battle, nullptr);
        f = battle->BF.get();
        // The view must stay where a test centres it, or the pointer would end up over another
        // spot.
        f->autoCenter = false;
        // Passes turns until the leader is the one to act. The limit of 3000 steps ends the loop
        // if that turn does not come, and the check after it then reports the failure.
        for (int i = 0; i < 3000 && !(f->inControl() && f->actor() == &leader()); ++i) {
            if (f->inControl()) f->nextTurn(); // the others wait
            runner.step();
        }
        EXPECT_TRUE(f->inControl() && f->actor() == &leader());
        return *f;
    }
    Character& leader() { return *player->People[0]; }
    void standOn(Character& p, int sx, int sy) {
        // The old square is freed in both maps while squareX and squareY still name it. Move
        // people to free squares: the old occupant of a shared square would wipe out the
        // newcomer's entry when moved later.
        f->ASMap->setCell(int(p.squareX), int(p.squareY), 0);
        f->CharactersMap[std::size_t(p.squareX)][std::size_t(p.squareY)] = nullptr;
        p.squareX = sx;
        p.squareY = sy;
        p.x = (sx + 0.5) * 32;
        p.y = (sy + 0.5) * 32;
        f->ASMap->setCell(sx, sy, 1);
        f->CharactersMap[std::size_t(sx)][std::size_t(sy)] = &p;
    }
    // The pointer over a map point of the field, raised to a figure's body when asked.
    void pointAt(double x, double y, double raise = 0) {
        const PointRecord p = f->map2Screen(x, y);
        // MobilePart's scroll and localToGlobal bring the point to the stage the runner moves on.
        // The raise is subtracted because y grows downwards.
        const rt::Point at = f->localToGlobal({p.x + f->MobilePart->x, p.y + f->MobilePart->y - raise});
        runner.move(at.x, at.y);
        runner.step(2);
    }
    BattleField* f = nullptr;
    std::shared_ptr<Caravan> them;
};

TEST_F(BattleTargetingScreenshot, TheWalkPreviewRoundAWallAndBeyondTheAP) {
    BattleField& field = start(1);
    // The leader stands at (14, 20) and the target is (14, 22), with the wall square (14, 21)
    // between them, so the straight way is closed.
    standOn(leader(), 14, 20);
    standOn(*them->People[0], 20, 4);
    standOn(*them->People[1], 24, 4);
    field.centerViewOn(leader().x, leader().y, true);
    // round the wall's east end: east, south, west, and the star
    pointAt(14.5 * 32, 22.5 * 32);
    ASSERT_EQ(field.currCursor, 3);
    std::set<int> marks;
    for (const auto& step : field.Path) marks.insert(step.direction);
    EXPECT_TRUE(marks.count(2) && marks.count(6)) << "the destination within reach";
    shoot("targeting_path_round_a_wall");

    // north, farther than the AP reach
    leader().AP = 3 * leader().walkAP();
    pointAt(14.5 * 32, 13.5 * 32);
    marks.clear();
    for (const auto& step : field.Path) marks.insert(step.direction);
    EXPECT_TRUE(marks.count(0) && marks.count(4) && marks.count(5)) << field.cursorLines;
    EXPECT_NE(field.cursorLines.find(Texts::fetch(63)), std::string::npos);
    shoot("targeting_path_beyond_the_ap");
}

TEST_F(BattleTargetingScreenshot, AnOpponentWithItsChanceAndAFriendToTreat) {
    BattleField& field = start(2);
    Character& mate = *player->People[1];
    standOn(leader(), 14, 16);
    standOn(mate, 15, 16);
    Character& foe = *them->People[0];
    standOn(foe, 15, 11);
    standOn(*them->People[1], 25, 4);
    leader().AP = leader().maxAP();
    leader().updateSelectedAmmo(0);
    // The rifle may already be loaded by now, so it is reloaded just when no round is in it; an
    // empty one would show a refusal instead of the chance.
    if (!(leader().currentAmmo() && leader().currentAmmo()->amount() > 0)) {
        ASSERT_TRUE(field.reload());
    }
    field.centerViewOn(leader().x, leader().y - 40, true);
    // Raised by 30 so that the pointer is on the opponent's body and not at the feet.
    pointAt(foe.x, foe.y, 30);
    ASSERT_EQ(field.currCursor, 2) << field.cursorLines;
    EXPECT_NE(field.cursorLines.find(Texts::fetch(58)), std::string::npos);
    shoot("targeting_target_chance");
    // A window over the board takes the board's pointer away until it closes.
    screen()->openOptions();
    // Checked without stepping a frame, so opening the window itself has to put the cursor and its
    // text away.
    EXPECT_FALSE(field.cursors[2]->visible);
    EXPECT_FALSE(field.cursorTextContainer->visible);
    EXPECT_TRUE(runner.stage().pointerVisible());
    screen()->closeOptions();

    leader().caravan->addCargo(smallKit, 2, true);
    leader().addItemToEquipment(Item(smallKit, 2), true);
    leader().updateFirstAid();
    // The mate stands beside the leader and now bleeds, the two conditions for the heal cursor
    // besides a kit and enough points.
    mate.bleeding = 7;
    field.switchHealingMode();
    pointAt(mate.x, mate.y, 30);
    ASSERT_EQ(field.currCursor, 5) << field.cursorLines;
    shoot("targeting_heal_cursor");
}

} // namespace q2::testing
