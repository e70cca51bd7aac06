/*
 * Checks the battle HUD in three ways: filled from a made-up record, worked by the pointer on a
 * real board, and left running through whole battles. The BattleHud fixture enters a battle, waits
 * for the board to finish its start and pauses it, so that show() can feed records straight into
 * the HUD; tests that need real turns lift the pause, mostly through toPlayersTurn().
 * BattleOptions reuses that fixture for the options window and the tutorials. The last test
 * compares the turn logs of two battles with equal seeds, one of them interrupted. Pointer
 * positions are fixed stage pixels, so moving a HUD control means changing them here.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Data/Texts.h"
#include "Interface/Counter.h"
#include "Interface/EngineText.h"
#include "Interface/Indicator.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/battle/BattleInterface.h"
#include "IsoEngine/battle/BattleOptionsWindow.h"
#include "IsoEngine/battle/InterfaceButton.h"
#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/battle/battle_fixture.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::BattleScreen;

// What a seven-segment display reads; blank digits count as nothing.
int shown(const Indicator& display) {
    // The first digit in the list is the units: 23 is read as 3 * 1 + 2 * 10. A digit matching no
    // pattern adds nothing but still moves the place on.
    int value = 0, place = 1;
    for (const auto& digit : display.Digits) {
        for (int d = 0; d <= 9; ++d) {
            bool same = true;
            for (int k = 1; k <= 7; ++k) {
                // Segments count from 1 to 7, and the unlit ones must match too; otherwise a
                // displayed 8 would already pass as a 0.
                const bool on = std::find(Indicator::DigitSegments[std::size_t(d)].begin(),
                                          Indicator::DigitSegments[std::size_t(d)].end(),
                                          k) != Indicator::DigitSegments[std::size_t(d)].end();
                same = same && digit.Segments[std::size_t(k)]->visible == on;
            }
            if (same) {
                value += d * place;
                break;
            }
        }
        place *= 10;
    }
    return value;
}

int lit(const std::vector<rt::DisplayObjectPtr>& row) {
    int n = 0;
    for (const auto& e : row) n += e->visible ? 1 : 0;
    return n;
}

std::string up(int id) { return rt::toUpper(Texts::fetch(id)); }

// Holds a battle whose board is paused after its start. SetUp() must run the base fixture first,
// then enter the battle, then step until preRendering ends, because a board paused earlier might
// not finish starting.
class BattleHud : public BattleScreen {
protected:
    void SetUp() override {
        BattleScreen::SetUp();
        enemy = caravanAt(1000, 900, 3);
        battle = enter({enemy});
        ASSERT_TRUE(battle && battle->BI && battle->BF);
        hud = battle->BI.get();
        field = battle->BF.get();
        // The board starts up, then stands still: these checks drive the HUD alone.
        for (int guard = 0; field->preRendering && guard < 400; ++guard) runner.step();
        // Tells a finished start from a loop that merely ran out of its 400 steps.
        ASSERT_FALSE(field->preRendering);
        field->paused = true;
        // The player's leader, as the turn engine hands it the player's turn.
        person = field->Groups.at(0).at(0).get();
        // The acting side is decided by this flag; setting it by hand spares the tests from
        // running the turn engine.
        person->controlled = true;
    }
    // A made-up record of the player's person: a rifle with scope and laser and 170 rounds.
    InterfaceData record() {
        // The values sit away from their limits where possible, so that a case can edit one field
        // and see one effect. HP is out of 100, which makes its number a percentage as well.
        InterfaceData d;
        d.playersTurn = true;
        d.name = "Hadra Voss";
        d.AP = 14;
        d.maxAP = 20;
        d.HP = 61;
        d.maxHP = 100;
        d.morale = 72;
        d.hasFirstAid = true;
        d.firstAidName = "bandage";
        d.firstAidAmount = 4;
        d.healAP = 5;
        d.weaponType = WeaponsData::Weapons[rifle]->type;
        d.weaponInd = rifle;
        d.weaponName = "long rifle";
        d.weaponModeName = "aimed shot";
        d.weaponModeAP = 6;
        d.aimedShot = true;
        d.burst = 1;
        d.parallelShots = 1;
        d.hasScope = d.hasLaser = true;
        d.hasLoadedAmmo = true;
        d.loadedAmmoAmount = 170;
        d.loadedAmmoName = "FULL METAL";
        d.selectedAmmoName = "SOFT POINT";
        d.selectedAmmoAmount = 40;
        d.reloadAP = 4;
        d.bleeding = 2;
        d.burning = 0;
        d.legDamage = true;
        d.pickUpWeaponName = "short knife";
        d.pickUpAP = 3;
        d.yourPeople = 3;
        d.allies = 0;
        d.enemies = 3;
        d.weaponDescription = "A long rifle for distant targets.";
        d.characterPointer = person;
        // This is the person's own portrait and not a copy, so the HUD must leave its scale and
        // parent alone.
        if (person) d.portrait = person->getPortrait();
        return d;
    }
    // Goes round the board's own updateInterface(), so the HUD shows just what the record says.
    void show(InterfaceData d) { hud->fill(d, game.get()); }
    // Runs the board until the player commands the acting person.
    void toPlayersTurn() {
        // Lifts the pause from SetUp() and leaves it lifted; a test that wants a still picture
        // pauses again. Running out of steps is not reported here, so callers that depend on the
        // turn check inControl() themselves.
        field->paused = false;
        for (int guard = 0; !field->inControl() && guard < 400; ++guard) runner.step();
    }
    void clickOn(rt::DisplayObject& button) {
        const rt::Point p = button.localToGlobal({20, 10});
        runner.click(p.x, p.y);
    }

public:
    // Dots drawn for the loaded rounds, and whether the plus sign is lit.
    int dots() const {
        // The dots lie in 11 rows of 15, 4 pixels apart from (5, 5): round 17 is column 2 of row
        // 1, at pixel (13, 9). This method and plus() are public because the table's checks call
        // them through a BattleHud reference, where protected access from the derived test class
        // would not compile.
        int n = 0;
        for (int i = 0; i < 165; ++i)
            n += hud->weaponIconAmmo->bitmapData->getPixel32(5 + (i % 15) * 4, 5 + (i / 15) * 4) ? 1 : 0;
        return n;
    }
    // The last row of dots is at y = 45, so this pixel lies below them and cannot be lit by a dot.
    bool plus() const { return hud->weaponIconAmmo->bitmapData->getPixel32(9, 60) != 0; }

protected:
    void lines() {
        hud->addMessage(1, "Hadra Voss (Dunewalkers) treats a wound.");
        hud->addMessage(2, "A cart takes a hit and holds.");
        hud->addMessage(3, "Hadra Voss is hit for 12.");
    }

    std::shared_ptr<Caravan> enemy;
    // The raw pointers own nothing. The HUD, the board and the person are held elsewhere by the
    // battle, so a test that ends the battle must keep its own shared pointer to whatever it still
    // reads.
    BattleMode* battle = nullptr;
    BattleInterface* hud = nullptr;
    BattleField* field = nullptr;
    Character* person = nullptr;
};

TEST_F(BattleHud, TheFillShowsTheRecordAsItsTableSays) {
    struct Case {
        const char* name;
        // Plain function pointers suffice since the lambdas capture nothing; the fixture and the
        // HUD are handed in as arguments instead.
        void (*edit)(InterfaceData&);
        void (*check)(BattleHud&, BattleInterface&);
    };
    const Case cases[] = {
        {"170 rounds", [](InterfaceData&) {},
         [](BattleHud& t, BattleInterface&) {
             // The icon has room for 165 dots; the 5 rounds beyond them show only as the plus
             // sign. The next case, with exactly 165, must fill the icon without it.
             EXPECT_EQ(t.dots(), 165);
             EXPECT_TRUE(t.plus());
         }},
        {"165 rounds", [](InterfaceData& d) { d.loadedAmmoAmount = 165; },
         [](BattleHud& t, BattleInterface&) {
             EXPECT_EQ(t.dots(), 165);
             EXPECT_FALSE(t.plus());
         }},
        {"no rounds",
         [](InterfaceData& d) {
             d.hasLoadedAmmo = false;
             d.loadedAmmoAmount = 0;
             d.loadedAmmoName = "";
         },
         [](BattleHud&, BattleInterface& h) {
             EXPECT_FALSE(h.weaponIconAmmo->visible);
             // Text 193 stands wherever there is nothing to name: no loaded rounds, no first aid,
             // nothing to pick up.
             EXPECT_EQ(h.LoadedAmmoName->text(), up(193));
         }},
        {"23 AP", [](InterfaceData& d) { d.AP = 23; },
         [](BattleHud&, BattleInterface& h) {
             // The row of dots stops at 20 and the overflow sign stands for the rest, while the
             // digits still give the full 23. Exactly 20 is no overflow.
             EXPECT_EQ(lit(h.APDots), 20);
             EXPECT_TRUE(h.APOverflow->visible);
             EXPECT_EQ(shown(*h.APIndicator), 23);
         }},
        {"20 AP", [](InterfaceData& d) { d.AP = 20; },
         [](BattleHud&, BattleInterface& h) { EXPECT_FALSE(h.APOverflow->visible); }},
        {"morale 99", [](InterfaceData& d) { d.morale = 99; },
         [](BattleHud&, BattleInterface& h) {
             // The bars fit one for each full 5 points: 99 / 5 = 19.8 lights 19, and the last bar
             // stays dark until 100.
             EXPECT_EQ(lit(h.MoraleBars), 19);
             EXPECT_EQ(shown(*h.MoraleIndicator), 99);
         }},
        {"HP 24 %", [](InterfaceData& d) { d.HP = 24; },
         [](BattleHud&, BattleInterface& h) {
             // 24 of 100 is critical and 25 is not, so the pair of cases pins the limit from both
             // sides. 24 / 5 = 4.8 gives 4 bars.
             EXPECT_TRUE(h.criticallyWoundedSign->visible);
             EXPECT_EQ(lit(h.HPBars), 4);
         }},
        {"HP 25 %", [](InterfaceData& d) { d.HP = 25; },
         [](BattleHud&, BattleInterface& h) { EXPECT_FALSE(h.criticallyWoundedSign->visible); }},
        {"bleeding 0.5", [](InterfaceData& d) { d.bleeding = 0.5; },
         [](BattleHud&, BattleInterface& h) { EXPECT_FALSE(h.bleedingSign->visible); }},
        {"bleeding and leg", [](InterfaceData&) {},
         [](BattleHud&, BattleInterface& h) {
             EXPECT_TRUE(h.bleedingSign->visible);
             EXPECT_TRUE(h.legDamageSign->visible);
             EXPECT_FALSE(h.burningSign->visible);
             EXPECT_FALSE(h.armDamageSign->visible);
         }},
        {"no kit", [](InterfaceData& d) { d.hasFirstAid = false; },
         [](BattleHud&, BattleInterface& h) {
             EXPECT_EQ(h.FirstAidName->text(), up(193));
             EXPECT_EQ(h.firstAidText->text(), up(193));
             EXPECT_LE(h.firstAidText->textWidth(), 56); // inside its 60 px button
             // The point lies on the first aid button. With a kit the same spot gives the cost, 5
             // from healAP.
             EXPECT_EQ(h.tooltipAt(265, 477), Texts::fetch(193));
         }},
        {"a kit", [](InterfaceData&) {},
         [](BattleHud&, BattleInterface& h) {
             EXPECT_EQ(h.firstAidText->text(), rt::toUpper(Texts::fetch(211, 1, 8)));
             EXPECT_EQ(h.tooltipAt(265, 477), "5 " + Texts::fetch(1095));
         }},
        {"nothing to pick up", [](InterfaceData& d) { d.pickUpWeaponName = ""; },
         [](BattleHud&, BattleInterface& h) {
             EXPECT_EQ(h.PickUpItem->text(), up(193));
             EXPECT_EQ(h.tooltipAt(540, 477), Texts::fetch(193));
         }},
        {"laser alone", [](InterfaceData& d) { d.hasScope = false; },
         [](BattleHud&, BattleInterface& h) {
             EXPECT_FALSE(h.weaponIconScope->visible);
             // The laser's x is relative to its holder, so the sum is compared. Without a scope
             // the laser sits at 655; with one it moves 20 pixels right, to 675.
             EXPECT_DOUBLE_EQ(h.weaponIconHolder->x + h.weaponIconLaser->x, 655);
         }},
        {"scope and laser", [](InterfaceData&) {},
         [](BattleHud&, BattleInterface& h) { EXPECT_DOUBLE_EQ(h.weaponIconHolder->x + h.weaponIconLaser->x, 675); }},
        {"burst of 5", [](InterfaceData& d) { d.burst = 5; },
         [](BattleHud&, BattleInterface& h) {
             EXPECT_TRUE(h.weaponIconBurstSymbol->visible);
             EXPECT_EQ(h.weaponIconBurstText->text(), "5");
         }},
        {"mode name", [](InterfaceData&) {},
         [](BattleHud&, BattleInterface& h) {
             EXPECT_EQ(h.WeaponModeName->text(), "AIMED SHOT (6 " + up(1095) + ")");
             EXPECT_EQ(h.Name->text(), "HADRA VOSS");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh record, but the HUD is the same object throughout. A fill must
        // therefore also undo what the case before it showed, such as the hidden ammunition icon
        // after "no rounds".
        InterfaceData d = record();
        c.edit(d);
        show(d);
        c.check(*this, *hud);
    }
}

TEST_F(BattleHud, EveryControlCanBeReachedByThePointer) {
    show(record());
    // The HUD is turned on first because its buttons take no pointer input while it is off.
    hud->turnOnOff(true);
    EXPECT_TRUE(rt::Headless::unreachableListeners(*hud).empty());
}

TEST_F(BattleHud, AnotherSidesTurnLeavesTheLastPersonShown) {
    show(record());
    InterfaceData other = record();
    // A record from another side's turn must be ignored as a whole, so the name from the first
    // fill stays.
    other.playersTurn = false;
    other.name = "raider";
    show(other);
    EXPECT_EQ(hud->Name->text(), "HADRA VOSS");
    EXPECT_DOUBLE_EQ(person->getPortrait()->scaleX, 1) << "the HUD shows a view of the kept portrait";
    EXPECT_NE(person->getPortrait()->parent(), hud->portraitHolder.get());
}

TEST_F(BattleHud, TheFieldsRecordReachesTheHudRoundedAndClamped) {
    ASSERT_NE(person, nullptr);
    // nowActing is an index into ActList; pointing it at the person makes updateInterface() build
    // its record from them.
    for (std::size_t i = 0; i < field->ActList.size(); ++i)
        if (field->ActList[i].get() == person) field->nowActing = int(i);
    struct Case {
        double morale, hp;
        int shownMorale, shownHP;
    };
    // Morale is held between 0 and 100, so -3 shows 0 and 112.6 shows 100. HP goes to the nearest
    // whole number: 4.5 shows 5 and 9.4 shows 9.
    for (const Case& c : {Case{-3, 4.5, 0, 5}, Case{112.6, 9.4, 100, 9}}) {
        person->setBattleMorale(c.morale);
        person->setHP(c.hp);
        field->updateInterface();
        EXPECT_EQ(shown(*hud->MoraleIndicator), c.shownMorale);
        EXPECT_EQ(shown(*hud->HPIndicator), c.shownHP);
    }
    // Bare hands: nothing loaded, no scope.
    EXPECT_FALSE(hud->weaponIconAmmo->visible);
    EXPECT_FALSE(hud->weaponIconScope->visible);
    EXPECT_EQ(hud->LoadedAmmoName->text(), up(193));
}

TEST_F(BattleHud, TheAmmunitionTooltipsAddTheRoundsInformation) {
    // The record gives only names and amounts for ammunition, so the person needs real rounds.
    // They are selected before the reload, which leaves the same kind both loaded and chosen; that
    // is why both tooltips expect one text.
    hand(*person, rifle, 0, rifleRounds(), 60);
    person->currSlot = 0;
    person->changeSelectedAmmo(1, 0);
    ASSERT_TRUE(person->reload(0));
    show(record());
    std::string expected;
    for (const InfoPair& pair : Item(rifleRounds(), 1).getInfoPairs())
        if (!pair.value.empty())
            expected += (expected.empty() ? "" : "\n") + rt::toLower(pair.name) + ": " + pair.value;
    // An empty expectation would let two empty tooltips pass.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(hud->tooltipAt(790, 192), expected) << "the loaded rounds";
    EXPECT_EQ(hud->tooltipAt(700, 297), expected) << "the rounds to load";
    EXPECT_EQ(hud->tooltipAt(840, 297), "4 " + Texts::fetch(1095)) << "the reload button's cost";
}

TEST_F(BattleHud, LogLinesStackFadeAndSlideUpAlsoUnderTheOptionsWindow) {
    auto step = [&](int frames) {
        // Calls the HUD's frame handler directly, so one call is exactly one frame of age for the
        // log lines.
        for (int i = 0; i < frames; ++i) hud->EF();
    };
    hud->addMessage(3, "first");
    step(10);
    hud->addMessage(2, "second");
    hud->addMessage(1, "third");
    ASSERT_EQ(hud->visibleMessages.size(), 3u);
    // Lines are 15 pixels apart: 0, 15 and 30.
    EXPECT_DOUBLE_EQ(hud->visibleMessages[1].TF->y, 15) << "new lines start under the newest";
    EXPECT_DOUBLE_EQ(hud->visibleMessages[2].TF->y, 30);
    hud->turnOnOff(true);
    hud->openOptions();
    ASSERT_TRUE(battle->battleOptions->visible);
    step(210);
    EXPECT_DOUBLE_EQ(hud->visibleMessages[0].TF->alpha, 1) << "220 frames old";
    step(15);
    // The line is now 10 + 210 + 15 = 235 frames old. The fade runs from 220 to 250, so (250 -
    // 235) / 30 leaves an alpha of 0.5.
    EXPECT_DOUBLE_EQ(hud->visibleMessages[0].TF->alpha, 0.5) << "halfway through its fade";
    step(15);
    ASSERT_EQ(hud->visibleMessages.size(), 2u) << "the oldest line is gone at 250 frames";
    // The removal itself moves nothing; sliding starts with the next frame.
    EXPECT_DOUBLE_EQ(hud->visibleMessages[0].TF->y, 15);
    step(1);
    EXPECT_DOUBLE_EQ(hud->visibleMessages[0].TF->y, 15 * 0.9) << "the others slide up a tenth a frame";
    step(5); // the two later lines are 246 frames old
    ASSERT_EQ(hud->visibleMessages.size(), 2u);
    // Six frames of a tenth each leave 15 * 0.9^6, about 7.97, just under the bound of 8.25. The
    // line below must be on its way too, but still behind its final place at 15.
    EXPECT_LT(hud->visibleMessages[0].TF->y, 15 * 0.55);
    EXPECT_GT(hud->visibleMessages[1].TF->y, 15);
    EXPECT_LT(hud->visibleMessages[1].TF->y, 30);
}

TEST_F(BattleHud, DraggingTheMinimapMovesTheViewAtOnceAndInsideItsLimits) {
    hud->turnOnOff(true);
    // With the scrolling speeds at zero, any movement of the view comes from the drag.
    field->viewSpeedX = field->viewSpeedY = 0;
    const double beforeX = field->MobilePart->x;
    runner.move(760, 420);
    runner.press(760, 420);
    ASSERT_TRUE(hud->draggingView);
    runner.step();
    EXPECT_NE(field->MobilePart->x, beforeX);
    EXPECT_DOUBLE_EQ(field->MobilePart->x, field->viewTargetX) << "no easing";
    // Two opposite corners of the minimap ask for views towards both ends of the map, where the
    // limits have to hold.
    for (const auto& [x, y] : {std::pair{671.0, 351.0}, std::pair{819.0, 464.0}}) {
        runner.move(x, y);
        runner.step();
        // The map moves against the view, so the left limit bounds x from above and the right
        // limit from below. With a left limit of 100, for example, x may not exceed -100. The
        // small margin allows for rounding.
        EXPECT_LE(field->MobilePart->x, -field->leftViewLimit + 1e-9);
        EXPECT_GE(field->MobilePart->x, field->screenWidth - field->rightViewLimit - 1e-9);
        EXPECT_LE(field->MobilePart->y, -field->topViewLimit + 1e-9);
        EXPECT_GE(field->MobilePart->y, field->screenHeight - field->bottomViewLimit - 1e-9);
    }
    runner.release(819, 464);
    EXPECT_FALSE(hud->draggingView);
    // The drag is over by now, so the hand comes from hovering alone.
    runner.move(745, 407);
    runner.step();
    EXPECT_TRUE(hud->buttonMode) << "the hand over the minimap";
    EXPECT_TRUE(stage.handCursor());
}

TEST_F(BattleHud, TheTooltipTurnsLeftByTheRightEdgeAndRestsOnTheBottom) {
    show(record());
    hud->turnOnOff(true);
    runner.move(860, 40);
    runner.step();
    ASSERT_TRUE(hud->pointerInfoBG->visible);
    EXPECT_EQ(hud->pointerInfoText->text(), Texts::fetch(1096) + ": 61");
    // Near the right edge the box goes to the left of the pointer, or it would leave the stage.
    EXPECT_LT(hud->pointerInfoBG->x, 860);
    runner.renderNow();
    runner.save(battleOut("hud_tooltip_right.png"));
    runner.move(265, 477);
    runner.step();
    // The box is the text's height plus 14. Near the bottom its lower edge is held at 495, hence y
    // = 495 - h, while x keeps the usual 20 pixels right of the pointer: 265 + 20 = 285.
    const double h = hud->pointerInfoText->textHeight() + 14;
    EXPECT_DOUBLE_EQ(hud->pointerInfoBG->y, 495 - h);
    EXPECT_DOUBLE_EQ(hud->pointerInfoBG->x, 285);
    // The portrait adds eight lines of the person's figures.
    runner.move(680, 60);
    runner.step();
    EXPECT_EQ(hud->pointerInfoText->numLines(), 8);
}

TEST_F(BattleHud, TheHatchingCoversTheHudOnlyAndHoldsItsControls) {
    show(record());
    hud->turnOnOff(false);
    const auto& hatch = *hud->disabledScreen->bitmapData;
    // Pixels are read as ARGB: 0 is fully clear and 0xFF000000 is opaque black. Neighbouring
    // probes such as x = 700 and 702 in one row differ, which shows a pattern and not a solid
    // cover.
    EXPECT_EQ(hatch.getPixel32(100, 100), 0u) << "the view stays clear";
    EXPECT_EQ(hatch.getPixel32(640, 2), 0u);
    EXPECT_EQ(hatch.getPixel32(702, 0), 0xFF000000u);
    EXPECT_EQ(hatch.getPixel32(700, 0), 0u);
    EXPECT_EQ(hatch.getPixel32(102, 452), 0xFF000000u);
    EXPECT_EQ(hatch.getPixel32(100, 452), 0u);
    runner.move(860, 40);
    runner.step();
    // The same spot gives a tooltip while the HUD is on.
    EXPECT_FALSE(hud->pointerInfoBG->visible);
    runner.press(760, 420);
    runner.step();
    runner.release(760, 420);
    for (const auto& b : hud->buttons) EXPECT_FALSE(b->mouseEnabled);
    lines();
    runner.renderNow();
    runner.save(battleOut("hud_hatched.png"));
}

TEST_F(BattleHud, ThePlayersTurnShownWithEveryKindOfLogLine) {
    toPlayersTurn();
    // Stops the board again so that the made-up record is not replaced by the turn engine's own
    // before the picture is taken.
    field->paused = true;
    show(record());
    hud->turnOnOff(true);
    lines();
    runner.move(300, 200);
    runner.step(40);
    runner.renderNow();
    runner.save(battleOut("hud_players_turn.png"));
    // A second renderer over the same stage draws the same moment at a larger size, without
    // stepping it.
    rt::Headless big(stage, 1920, 1080);
    big.renderNow();
    big.save(battleOut("hud_players_turn_1080.png"));
}

// --- the buttons ------------------------------------------------------------------------------

TEST(InterfaceButton, ActsOnAReleaseThatEndsAPressOnIt) {
    rt::Stage s;
    std::vector<std::string> got;
    int plain = 0;
    // The explicit std::function types choose between the two kinds of callback: this one receives
    // the button's parameter, the next takes no argument.
    auto withParameter = std::make_shared<InterfaceButton>(
        "Button40x15Up.png", "Button40x15Down.png", nullptr, 0, 0,
        std::function<void(const std::string&)>([&](const std::string& p) { got.push_back(p); }), "reload");
    auto without = std::make_shared<InterfaceButton>("Button15x15Up.png", "Button15x15Down.png", nullptr, 0, 0,
                                                     std::function<void()>([&] { ++plain; }));
    // Keeps the buttons apart, so that x = 10 hits only the first and x = 105 only the second.
    without->x = 100;
    s.addChild(withParameter);
    s.addChild(without);
    EXPECT_TRUE(withParameter->buttonMode);

    // Pressed, left, back and released: nothing.
    s.pointerMove(10, 7);
    s.pointerDown(10, 7);
    EXPECT_TRUE(withParameter->downImage->visible);
    s.pointerMove(60, 60);
    // Leaving the button drops the press, which the returned up image shows. Coming back with the
    // pointer still down does not renew it, so the release does nothing.
    EXPECT_TRUE(withParameter->upImage->visible);
    s.pointerMove(10, 7);
    s.pointerUp(10, 7);
    EXPECT_TRUE(got.empty());

    s.pointerDown(10, 7);
    s.pointerUp(10, 7);
    EXPECT_EQ(got, std::vector<std::string>{"reload"});
    EXPECT_TRUE(withParameter->upImage->visible);

    s.pointerMove(105, 7);
    s.pointerDown(105, 7);
    s.pointerUp(105, 7);
    EXPECT_EQ(plain, 1) << "no parameter: called without one";

    withParameter->remove();
    s.pointerDown(10, 7);
    s.pointerUp(10, 7);
    // The one entry is from the earlier full click; a removed button adds no second.
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(BattleHud, TheNextTurnButtonPassesThePlayersTurnThroughTheStage) {
    toPlayersTurn();
    ASSERT_TRUE(field->inControl()) << "a player's turn within 400 frames";
    ASSERT_FALSE(hud->disabledScreen->visible) << "the HUD comes on in the player's turn";
    // The portrait centres the view on the acting person.
    field->viewTargetX = field->viewTargetY = 0;
    runner.click(685, 70);
    const PointRecord p = field->map2Screen(field->actor()->x, field->actor()->y);
    // The target is the offset that brings the person's map point to the middle of the screen. It
    // was zeroed before the click, so a match must come from the portrait.
    EXPECT_DOUBLE_EQ(field->viewTargetX, field->screenWidth / 2 - p.x);
    EXPECT_DOUBLE_EQ(field->viewTargetY, field->screenHeight / 2 - p.y);
    const int before = field->nowActing;
    runner.click(610, 470);
    EXPECT_NE(field->nowActing, before);
    // Into the computer's turn: the HUD keeps the last person, hatched.
    for (int guard = 0; field->actor() && field->actor()->controlled && guard < 200; ++guard) {
        // Several of the player's people may act in a row, so each one's turn is passed. Between
        // turns, when nobody can be commanded, the loop only steps.
        if (field->inControl()) runner.click(610, 470);
        runner.step();
    }
    ASSERT_TRUE(field->actor() && !field->actor()->controlled);
    EXPECT_TRUE(hud->disabledScreen->visible);
    field->paused = true;
    runner.renderNow();
    runner.save(battleOut("hud_hatched_ai_turn.png"));
}

// --- the options window -------------------------------------------------------------------------

class BattleOptions : public BattleHud {};

TEST_F(BattleOptions, FasterWalkingStartsOnForAnySpeedButOne) {
    // 1.5 is neither of the window's own speeds, yet it must count as faster, since only 1 means
    // normal walking.
    for (double speed : {1.0, 2.0, 1.5}) {
        game->walkAnimationSpeed = speed;
        BattleOptionsWindow w(game.get(), field);
        EXPECT_EQ(w.fasterWalking, speed != 1) << speed;
        EXPECT_EQ(w.switches[1]->position, speed != 1);
    }
}

TEST_F(BattleOptions, TheSwitchesActAtOnceOnTheFieldAndTheGame) {
    BattleOptionsWindow& w = *battle->battleOptions;
    // A known starting state makes the press turn faster walking on, so the speed becomes 2
    // whatever the game was set to.
    w.fasterWalking = false;
    w.switches[1]->pressed();
    EXPECT_EQ(field->walkAnimationSpeed, 2);
    EXPECT_EQ(game->walkAnimationSpeed, 2);
    const bool grid = w.showGrid;
    w.switches[2]->pressed();
    EXPECT_EQ(game->showGrid, !grid);
    EXPECT_EQ(field->Grid->visible, !grid);
    const bool centre = w.autoCenter;
    w.switches[0]->pressed();
    EXPECT_EQ(field->autoCenter, !centre);
    w.switches[3]->pressed();
    EXPECT_FALSE(GameData::soundFXOn);
    // The sound setting is static and outlives this test, so a second press puts it back on for
    // those that follow.
    w.switches[3]->pressed();
    EXPECT_TRUE(GameData::soundFXOn);
}

TEST_F(BattleOptions, CancellingTheEndGameBoxThenApprovingEndsTheGame) {
    BattleOptionsWindow& w = *battle->battleOptions;
    hud->turnOnOff(true);
    runner.click(857, 475);
    ASSERT_TRUE(w.visible) << "the options button opens the window";
    EXPECT_TRUE(field->paused);
    runner.renderNow();
    runner.save(battleOut("hud_options.png"));
    clickOn(*w.endGameButton);
    ASSERT_TRUE(w.confirm->visible);
    // The question replaces the panel, and cancelling brings the panel back. Only approving leads
    // on to the title screen.
    EXPECT_FALSE(w.D->visible);
    runner.renderNow();
    runner.save(battleOut("hud_options_end_game.png"));
    clickOn(*w.confirm->cancelButton);
    EXPECT_TRUE(w.D->visible);
    EXPECT_FALSE(w.confirm->visible);
    clickOn(*w.endGameButton);
    ASSERT_TRUE(w.confirm->visible);
    clickOn(*w.confirm->approveButton);
    // Asking an empty list for its last element is undefined, so the test must stop here if no
    // screen was requested.
    ASSERT_FALSE(host.screens.empty());
    EXPECT_EQ(host.screens.back(), 2) << "back to the title screen";
}

TEST_F(BattleOptions, WithoutFullScreenThePanelHasTwoButtons) {
    BattleOptionsWindow& w = *battle->battleOptions;
    EXPECT_EQ(w.fullScreenButton, nullptr);
    // 4 * 50 + 120 = 320 is the panel's height without a full-screen button.
    EXPECT_DOUBLE_EQ(w.D->dialogueHeight, 4 * 50 + 120);
}

TEST_F(BattleOptions, ClosingRestoresTheHudAsItWas) {
    for (bool on : {true, false}) {
        hud->turnOnOff(on);
        // Opened through the battle and not by a click, because the options button takes no input
        // when the HUD is off. The window hatches the HUD in both cases and must remember which
        // state to return to.
        battle->openOptions();
        EXPECT_TRUE(hud->disabledScreen->visible);
        battle->battleOptions->closeButton->pressed();
        battle->battleOptions->closeButton->released();
        EXPECT_FALSE(battle->battleOptions->visible);
        EXPECT_EQ(!hud->disabledScreen->visible, on);
        EXPECT_FALSE(field->paused);
    }
}

TEST_F(BattleOptions, BattleTutorialsPauseTheFieldAndStopTheHudUntilGoneOn) {
    game->showTutorial = true;
    // SetUp() leaves the board paused, so the pause is lifted first; otherwise the check below
    // could not tell that the tutorial set it.
    field->paused = false;
    game->displayTutorial(26);
    ASSERT_TRUE(game->tutorialOn);
    EXPECT_TRUE(field->paused);
    EXPECT_TRUE(hud->stopped);
    int guard = 0;
    while (game->tutorialOn && guard++ < 10) game->tutorialProceed();
    EXPECT_FALSE(game->tutorialOn);
    EXPECT_FALSE(field->paused);
    EXPECT_FALSE(hud->stopped);
    // One call starts a chain of eight, 26 to 33, and going on walks through them all. The loop's
    // limit of 10 leaves a little room.
    for (int n = 26; n <= 33; ++n) EXPECT_TRUE(game->displayedTutorials[n]) << n;
}

TEST_F(BattleOptions, TheFirstPlayersTurnOpensTheBattleTutorials) {
    game->showTutorial = true;
    field->paused = false;
    // Nothing here calls displayTutorial(); it has to come from the turn engine as the player's
    // turn begins.
    for (int guard = 0; !game->tutorialOn && guard < 400; ++guard) runner.step();
    ASSERT_TRUE(game->tutorialOn);
    EXPECT_TRUE(game->displayedTutorials[26]);
    EXPECT_TRUE(field->paused);
    EXPECT_FALSE(hud->disabledScreen->visible) << "the HUD is on under the tutorial";
    runner.renderNow();
    runner.save(battleOut("hud_tutorial.png"));
}

TEST_F(BattleOptions, TheBattlesEndDropsTheHudAndTheTutorialHook) {
    // Shares ownership, so the HUD can still be examined after remove() has dropped the battle's
    // own pointer.
    auto hudKept = battle->BI;
    battle->remove();
    EXPECT_TRUE(hudKept->stopped);
    EXPECT_FALSE(game->pauseBattle);
    EXPECT_TRUE(hudKept->buttons.empty());
}

// --- a whole battle with the HUD ------------------------------------------------------------------

class BattleHudRun : public BattleScreen {};

TEST_F(BattleHudRun, OptionsAndTutorialsMidBattleLeaveTheTurnsAsTheyWere) {
    std::vector<std::string> logs[2];
    bool optionsOpened = false, tutorialsShown = false;
    for (int k = 0; k < 2; ++k) {
        // Both generators are reset before the game is rebuilt, so the two runs start from equal
        // states and differ only by the interruptions. The driver is created after the rebuild
        // because it keeps to the game it is given.
        rt::Random::reseed(7);
        rt::SeededRandom::setSeed(7);
        rebuild([](GameData&) {});
        testing::BattleDriver run(*game, runner);
        hand(*player->People[0], knife);
        ASSERT_TRUE(run.meet(caravanAt(1000, 900, 2))) << run.failure;
        run.frameBudget = 3000;
        // The interruptions, by frame: the options window opened with its button and closed
        // again, then the battle tutorials shown and gone through.
        auto ticker = std::make_shared<rt::Container>();
        int frame = 0, openedAt = -1;
        // Run 0 is the undisturbed reference; only run 1 puts the ticker on the stage, where it
        // gets frame events.
        if (k == 1) {
            stage.addChild(ticker);
            ticker->addEventListener(rt::events::ENTER_FRAME, [&](rt::Event&) {
                BattleMode* b = run.battle();
                ++frame;
                if (!b || !b->BI || !b->battleOptions) return;
                // Waits for the first frame after 20 in which the HUD is on, since the options
                // button does not answer otherwise. openedAt makes this happen once; the window
                // closes 15 frames later.
                if (openedAt < 0 && frame > 20 && !b->BI->disabledScreen->visible) {
                    runner.click(857, 475);
                    optionsOpened = optionsOpened || b->battleOptions->visible;
                    openedAt = frame;
                } else if (openedAt > 0 && frame == openedAt + 15 && b->battleOptions->visible) {
                    const rt::Point p = b->battleOptions->closeButton->localToGlobal({20, 10});
                    runner.click(p.x, p.y);
                } else if (frame == 60) {
                    // Tutorials stay off until this moment, so the first player's turn does not
                    // open them by itself.
                    game->showTutorial = true;
                    game->displayTutorial(26);
                    tutorialsShown = game->tutorialOn && b->BF->paused;
                } else if (frame > 60 && frame % 5 == 0 && game->tutorialOn) {
                    game->tutorialProceed();
                }
            });
        }
        ASSERT_TRUE(run.end(testing::BattleDriver::End::fought)) << run.failure;
        // The listener refers to this round's local variables, so the ticker must leave the stage
        // before they go out of scope.
        ticker->removeFromParent();
        logs[k] = run.turnLog;
    }
    EXPECT_TRUE(optionsOpened);
    EXPECT_TRUE(tutorialsShown);
    // Two empty or nearly empty logs would be equal without proving anything.
    EXPECT_GT(logs[0].size(), 2u);
    EXPECT_EQ(logs[0], logs[1]);
}

} // namespace
} // namespace q2
