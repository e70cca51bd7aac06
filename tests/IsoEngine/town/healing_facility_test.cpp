/*
 * Checks a panel that sells healing by the point and surgery by the operation to the people,
 * animals or vehicles of a caravan. A test sets up patients, money and the town's location first,
 * because opening the panel rounds and stores their health and works out the totals. It then
 * selects a card in the strip, drags the pointer along the health bar or sets the level, and buys
 * through heal, heal-all or surgery. The checks compare the money taken with the health stored. A
 * point costs 40 for a person and 20 for an animal, apart from one free case.
 */
#include <cmath>

#include "Interface/ImportedBitmap.h"
#include "IsoEngine/town/HealingFacility.h"
#include "facility_fixture.h"

namespace q2::testing {
namespace {

constexpr int car = 13; // transport category 3

class Healing : public FacilityTest {
protected:
    void SetUp() override {
        FacilityTest::SetUp();
        town->locations[0].name = 30303;
        panel = build<HealingFacility>();
    }
    // Patients have to be in the caravan before this call, since opening builds the strip and the
    // totals from it. It can be called again on the same panel to switch the category.
    HealingFacility& open(int category = HealingFacility::people) {
        panel->setFacility(town.get(), &town->locations[0], List::librarySymbol("filtericonpeople"), category);
        panel->visible = true;
        runner.step();
        return *panel;
    }
    // Clicks the target's card in the strip.
    void select(const void* target) {
        // A target missing from the strip is not clicked, and the assertion after the loop reports
        // it.
        for (const ListEntry& e : panel->strip->finalList)
            if (e.item.identity() == target) {
                const rt::Rect r = e.pic->getBounds(&stage);
                runner.click(r.x + r.width / 2, r.y + r.height / 2);
            }
        ASSERT_EQ(panel->selectedTarget.identity(), target);
    }
    // The pointer's tip on the stage.
    double tipX() const { return panel->pointer->x + 9; }
    double pointerY() const { return panel->pointer->y + 8; }

    std::shared_ptr<HealingFacility> panel;
};

TEST_F(Healing, OpeningStoresRoundedHealthAndCountsTheWounded) {
    // Physical 4 gives a maximum of 80. The 45.6 becomes 46, which leaves 34 points at 40 each,
    // 1,360 in total; the leader is at full health and adds nothing.
    auto p = person(45.6, PersonCategory::volunteer, 4);
    open();
    EXPECT_EQ(p->HP(), 46);
    EXPECT_EQ(panel->totalWounded, 1);
    EXPECT_DOUBLE_EQ(panel->healAllPrice, 34 * 40);
    select(p.get());
    EXPECT_EQ(panel->healthText->text(), up(50) + ": 46 / 80");
    EXPECT_EQ(panel->totalWoundedText->text(), up(3511) + ": 1");
    EXPECT_EQ(panel->healAllPriceText->text(), up(3516) + ": 1,360 €");
}

TEST_F(Healing, ThePointerStopsWhereTheMoneyEnds) {
    auto p = person(30);
    // 100 buys two whole points at 40 and leaves 20 over, so the pointer opens at 30 + 2 = 32.
    you->money = 100;
    open();
    select(p.get());
    EXPECT_DOUBLE_EQ(panel->currHeal, 32);
    EXPECT_EQ(panel->infoText->text(), "HEAL 2 POINTS FOR 80.00 €");
    // The bar starts at x 250 and is 380 wide for 100 points, so level 32 lies at 371.6.
    EXPECT_DOUBLE_EQ(tipX(), 250 + 0.32 * 380);

    // Dragged right through the stage, the tip stays at the last whole pixel paid for.
    runner.move(tipX(), pointerY());
    stage.pointerDown(tipX(), pointerY());
    runner.move(tipX() + 200, pointerY());
    runner.step();
    // One pixel is about 0.26 of a point, so a stop on a whole pixel may fall a little short of 32
    // but must not pass it.
    EXPECT_LE(panel->currHeal, 32);
    EXPECT_GT(panel->currHeal, 31.5);
    stage.pointerUp(tipX(), pointerY());
    EXPECT_FALSE(panel->nowDragging);
}

TEST_F(Healing, DraggingThenHealingChargesThePointsBought) {
    auto p = person(50);
    // Enough for the 50 missing points at 2,000, so the pointer opens at the full bar.
    you->money = 10000;
    open();
    select(p.get());
    // From the full bar back to 60 points: 38 px left of the tip at 100.
    const double from = tipX();
    runner.move(from, pointerY());
    stage.pointerDown(from, pointerY());
    runner.move(250 + 0.6 * 380, pointerY());
    runner.step();
    stage.pointerUp(250 + 0.6 * 380, pointerY());
    // The level is worked back from a pixel position, hence the tolerance; the 10 points from 50
    // to 60 are charged as a whole number.
    EXPECT_NEAR(panel->currHeal, 60, 1e-9);
    EXPECT_EQ(panel->infoText->text(), "HEAL 10 POINTS FOR 400.00 €");
    ASSERT_TRUE(runner.save(outPath("healing_people_drag_end.png")));
    press(*panel->healButton);
    EXPECT_DOUBLE_EQ(you->money, 9600);
    EXPECT_EQ(p->HP(), 60);
    // The strip selects the same person again, the pointer back at the top.
    EXPECT_EQ(panel->selectedTarget.identity(), p.get());
    // The 40 points still missing cost 1,600 and 9,600 is left, so the full bar is within reach
    // again.
    EXPECT_DOUBLE_EQ(panel->currHeal, 100);
}

TEST_F(Healing, AHealRaisesHealthByThePointsPaidFor) {
    // The level is rounded to a whole point before it is charged or stored: 73.4 gives 73, so 23
    // points are paid; 50.26 gives 50 and costs nothing; 50.6 gives 51 and costs one point.
    struct Case {
        double level, charged, after;
    } cases[] = {
        {73.4, 23 * 40, 73},
        {50.26, 0, 50}, // a pixel's drag is not a free fraction of a point
        {50.6, 40, 51},
    };
    auto p = person(50);
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // heal() changes both health and money, so they are put back and the target is selected
        // again for each case.
        p->setHP(50);
        you->money = 5000;
        select(p.get());
        // Set directly, to test exact fractions without going through pixel positions.
        panel->currHeal = c.level;
        panel->heal();
        EXPECT_DOUBLE_EQ(5000 - you->money, c.charged);
        EXPECT_EQ(p->HP(), c.after);
    }
    select(p.get());
    EXPECT_EQ(panel->healthText->text(), up(50) + ": 51 / 100");
}

TEST_F(Healing, InDebtNothingCanBeBoughtAndNothingSold) {
    auto p = person(30);
    // Dividing a negative sum by the price would put the level below the present health; it has to
    // stay at 30, with a charge of 0.
    you->money = -50;
    open();
    select(p.get());
    EXPECT_DOUBLE_EQ(panel->currHeal, 30);
    EXPECT_EQ(panel->infoText->text(), "HEAL 0 POINTS FOR 0.00 €");
    runner.move(tipX(), pointerY());
    stage.pointerDown(tipX(), pointerY());
    runner.move(tipX() + 100, pointerY());
    runner.step();
    stage.pointerUp(tipX(), pointerY());
    EXPECT_DOUBLE_EQ(panel->currHeal, 30);
    panel->heal();
    EXPECT_DOUBLE_EQ(you->money, -50);
    EXPECT_EQ(p->HP(), 30);
    panel->healAll();
    EXPECT_FALSE(panel->ConfirmDialogue->visible);
}

TEST_F(Healing, TheCompanionIsHealedFreeInTheirTownButPaysForSurgery) {
    auto p = person(40);
    // A person with specialPurpose 1 pays nothing per point in a town of type companionTown, so a
    // single euro is enough for the full bar.
    p->specialPurpose = 1;
    p->eyeDamage = true;
    town->type = HealingFacility::companionTown;
    town->locations[0].surgeries = std::vector<int>{1};
    you->money = 1;
    open();
    select(p.get());
    EXPECT_EQ(panel->healPrice(), 0);
    EXPECT_DOUBLE_EQ(panel->currHeal, 100); // any money reaches the full bar
    EXPECT_DOUBLE_EQ(panel->healAllPrice, 0);
    // A total of 0 still goes through the confirmation, and approving it heals without touching
    // the money.
    panel->healAll();
    approve(*panel);
    EXPECT_EQ(p->HP(), 100);
    EXPECT_DOUBLE_EQ(you->money, 1);
    EXPECT_DOUBLE_EQ(panel->eyeSurgeryPrice(), 10000);

    // The free price depends on the town's type: with another type the same person pays 40 a
    // point.
    town->type = 9999;
    select(p.get());
    EXPECT_EQ(panel->healPrice(), 40);
}

TEST_F(Healing, SurgeryIsPricedToTheCentAndPaidOnlyWhenAffordable) {
    auto p = person(100);
    p->eyeDamage = p->legDamage = true;
    // The base prices of 10,000, 6,000 and 8,000 for eye, arm and leg are multiplied by relPrice,
    // for example 8,000 * 1.23456 = 9,876.48. With 12,000 the leg can be paid for and the eye, at
    // 12,345.60, cannot.
    town->locations[0].relPrice = 1.23456;
    // The location numbers surgeries from 1 and the button arrays count from 0, so 3, 1, 2 means
    // leg, eye, arm from left to right. A surgery with nothing to mend keeps its place as a blank.
    town->locations[0].surgeries = std::vector<int>{3, 1, 2};
    you->money = 12000;
    open();
    select(p.get());
    EXPECT_DOUBLE_EQ(panel->eyeSurgeryPrice(), 12345.6);
    EXPECT_DOUBLE_EQ(panel->armSurgeryPrice(), 7407.36);
    EXPECT_DOUBLE_EQ(panel->legSurgeryPrice(), 9876.48);
    // Offered in the location's order; the arm has nothing to mend.
    EXPECT_TRUE(panel->surgeryButtons[2]->visible);
    EXPECT_TRUE(panel->surgeryButtons[0]->visible);
    EXPECT_TRUE(panel->surgeryBlanks[1]->visible);
    EXPECT_LT(panel->surgeryButtons[2]->x, panel->surgeryButtons[0]->x);
    EXPECT_LT(panel->surgeryButtons[0]->x, panel->surgeryBlanks[1]->x);

    // Too little money brings a message instead of the question, and neither the damage nor the
    // money changes.
    const rt::Rect eye = panel->surgeryButtons[0]->getBounds(&stage);
    runner.click(eye.x + 10, eye.y + 10);
    EXPECT_TRUE(panel->MessageDialogue->visible);
    EXPECT_EQ(message(*panel->MessageDialogue), "THE SURGERY COSTS 12,345.60 €.\n\n" + up(1379));
    EXPECT_TRUE(p->eyeDamage);
    EXPECT_DOUBLE_EQ(you->money, 12000);
    panel->MessageDialogue->visible = false;

    panel->clickSurgeryButton(HealingFacility::leg);
    EXPECT_EQ(message(*panel->ConfirmDialogue), "THE SURGERY COSTS 9,876.48 €.\n\n" + up(1380));
    approve(*panel);
    EXPECT_FALSE(p->legDamage);
    EXPECT_DOUBLE_EQ(you->money, 12000 - 9876.48);
    EXPECT_TRUE(panel->surgeryBlanks[2]->visible);
}

TEST_F(Healing, HealAllWithEnoughMoneyFillsEveryTargetForTheTotal) {
    auto a = addUnit(*you, camel);
    auto b = addUnit(*you, camel);
    a->setHealth(100);
    b->age = b->row().maturity * 37.4 / 150; // a young animal: its maximum is 37.4
    b->setHealth(37.2);
    you->money = 5000;
    open(HealingFacility::animals);
    // The young animal's 37.2 is stored as 37, the whole points that fit under 37.4, so it costs
    // nothing. The other one's 50 points at 20 each make the full 1,000.
    ASSERT_NEAR(b->maxHealth(), 37.4, 1e-9);
    EXPECT_EQ(panel->totalWounded, 1); // the young one counts as full at 37
    EXPECT_DOUBLE_EQ(panel->healAllPrice, 50 * 20);
    panel->healAll();
    EXPECT_EQ(message(*panel->ConfirmDialogue), "TREAT EVERY ANIMAL FOR 1,000 €?");
    approve(*panel);
    EXPECT_EQ(a->health(), 150);
    EXPECT_EQ(b->health(), 37);
    EXPECT_DOUBLE_EQ(you->money, 4000);
}

TEST_F(Healing, ShortOfMoneyTheWeakestAreRaisedFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> people; // hp, physical
        double money;
        std::vector<double> after;
        double left;
    };
    // Money is turned into whole points that go to the lowest first. In the example 1,000 buys 25:
    // ten lift 20 to 30, fourteen lift both to 37, and the last goes to the first person, 38. In
    // the second case physical 1 means a maximum of 20, so the ten points go to the other person.
    // In the third, three points cost 120 and 880 stays.
    const std::vector<Case> cases = {
        {"the example", {{20, 5}, {30, 5}, {50, 5}}, 1000, {38, 37, 50}, 0},
        // A full one at the lowest level does not hold the others back.
        {"a full one first", {{20, 1}, {20, 5}}, 400, {20, 30}, 0},
        {"money left when all are full", {{18, 1}, {19, 1}}, 1000, {20, 20}, 880},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the leader, the first person, and drops those of the previous case.
        you->People.resize(1);
        std::vector<std::shared_ptr<Character>> ps;
        for (auto [hp, physical] : c.people) ps.push_back(person(hp, PersonCategory::volunteer, physical));
        you->money = c.money;
        open();
        panel->healAll();
        ASSERT_TRUE(panel->ConfirmDialogue->visible);
        // A case that ends with 0 is one where the money was short, and there the question must
        // say so.
        if (c.left == 0) {
            EXPECT_NE(message(*panel->ConfirmDialogue).find("MORE THAN YOU HAVE"), std::string::npos);
        }
        approve(*panel);
        for (std::size_t i = 0; i < ps.size(); ++i) EXPECT_EQ(ps[i]->HP(), c.after[i]) << i;
        EXPECT_DOUBLE_EQ(you->money, c.left);
        EXPECT_EQ(leader->HP(), 100);
    }
}

TEST_F(Healing, AnEmptyWorkshopHasNoTarget) {
    addUnit(*you, camel);
    // A camel is not a vehicle, so the strip is empty and there is no target. The heal button and
    // heal-all must then do nothing, without a charge or a question.
    open(HealingFacility::vehicles);
    EXPECT_FALSE(panel->selectedTarget);
    EXPECT_FALSE(panel->pointer->visible);
    EXPECT_EQ(panel->targetName->text(), "");
    EXPECT_EQ(panel->infoText->text(), "");
    EXPECT_EQ(panel->totalWoundedText->text(), up(3513) + ": 0");
    EXPECT_EQ(panel->healButton->buttonText->text(), up(1364));
    const double money = you->money;
    press(*panel->healButton);
    panel->healAll();
    EXPECT_DOUBLE_EQ(you->money, money);
    EXPECT_FALSE(panel->ConfirmDialogue->visible);
}

TEST_F(Healing, ExitHidesThePanelAndTellsTheOwner) {
    open();
    int told = 0;
    // The check inside the callback pins the order: the panel is hidden first, then the owner is
    // told, once per press.
    panel->onExit = [&] {
        EXPECT_FALSE(panel->visible);
        ++told;
    };
    press(*panel->exitButton);
    EXPECT_EQ(told, 1);
}

TEST_F(Healing, ScreensLookRight) {
    auto p = person(35);
    p->armDamage = true;
    person(80);
    person(100, PersonCategory::mercenary);
    town->locations[0].surgeries = std::vector<int>{1, 2, 3};
    town->altName = "Qesh Amar";
    open();
    select(p.get());
    runner.move(tipX(), pointerY());
    stage.pointerDown(tipX(), pointerY());
    // The pointer stays pressed until both pictures are saved, so that they show it in mid-drag.
    runner.move(tipX() - 40, pointerY());
    runner.step(2);
    ASSERT_TRUE(runner.save(outPath("healing_people.png")));
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("healing_people_1080.png")));
    stage.pointerUp(tipX(), pointerY());

    auto cart = addUnit(*you, wagon);
    cart->setHealth(cart->maxHealth() * 0.4);
    addUnit(*you, car)->setHealth(500);
    town->locations[0].name = 30305;
    open(HealingFacility::vehicles);
    runner.step();
    // An rfind limited to position 0 that returns 0 means the text starts with this abbreviation,
    // the label used for a vehicle's health.
    EXPECT_EQ(panel->healthText->text().rfind(rt::toUpper(Texts::abbreviation(1153)), 0), 0u);
    ASSERT_TRUE(runner.save(outPath("healing_carts.png")));
}

} // namespace
} // namespace q2::testing
