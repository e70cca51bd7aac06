/*
 * Drives the caravan menu's crew page: a test puts people into the player's caravan, selects one,
 * triggers an action and then checks the person, the town, the money or the reputation. The
 * actions that go through the confirmation box take two stages, a menu call or click that opens
 * the box and approve(), which answers yes; dismissPerson() called directly acts at once. The
 * fixture's menu, player and game are shared by the steps of a test, so loops set money, morale
 * and reputation again for each case. Selecting comes after opening the page, because opening
 * makes its own selection.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "caravan_menu_fixture.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;

class Crew : public CaravanMenuScreen {
protected:
    // Selects the person through the list, as a refill after an action does.
    void show(const std::shared_ptr<Character>& person) {
        // The page opens first because opening fills the list and selects the leader; the other
        // order would lose the chosen person.
        open(CaravanMenu::crewPage);
        menu->selectCrewMember(person);
    }
    std::vector<std::string> shownButtons() const {
        // The order here fixes the order of the result, so expected lists must follow it: a
        // prisoner gives {"free", "enslave"}, not the reverse.
        const std::vector<std::pair<std::string, std::shared_ptr<Button>>> all{
            {"raise", menu->crewRaiseSalaryButton}, {"dismiss", menu->crewDismissButton},
            {"free", menu->crewFreeButton},         {"enslave", menu->crewEnslaveButton},
            {"recruit", menu->crewRecruitButton},   {"slaughter", menu->crewSlaughterButton}};
        std::vector<std::string> shown;
        for (const auto& [name, button] : all)
            if (button->visible) shown.push_back(name);
        return shown;
    }
    // Puts a fresh town at the index equal to its number and parks the caravan there. Number 3
    // resizes the vector to four entries, which also drops any town with a higher number. The
    // returned reference stays good while game->Towns holds that town.
    Town& townUnderCaravan(int number, bool constant = false) {
        game->Towns.resize(std::size_t(number) + 1);
        game->Towns[std::size_t(number)] = std::make_shared<Town>(number, game.get());
        Town& t = *game->Towns[std::size_t(number)];
        t._constantPopulation = constant;
        player->overTown = number;
        return t;
    }
    // In these tests index 5 falls when formerly held people are recruited or a slave is
    // slaughtered, and index 7 rises when a prisoner is enslaved.
    double reputation(int which) const { return game->Story->specificReputations[which]; }
    // The player's yes, clicked on the confirmation box.
    void approve() {
        // A failed ASSERT here returns from this helper, not from the test that called it, so the
        // calling test goes on to its own checks.
        ASSERT_TRUE(menu->ConfirmDialogue->visible);
        runner.step();
        clickOn(*menu->ConfirmDialogue->approveButton);
    }
};

using Buttons = std::vector<std::string>;

// Walks a table of categories with morale and wage values placed on both sides of each limit: a
// leaving volunteer can be recruited at morale 50 but not at 49, a leaving mercenary or prisoner
// at 30 but not 29, a leaving slave at 40 but not 39.
TEST_F(Crew, ButtonsFollowThePersonsCategory) {
    struct Case {
        int category;
        double morale, salary;
        bool cannibal;
        Buttons expected;
    };
    // With 500 in hand a wage of 500 still allows recruiting and 501 does not, so the money limit
    // includes the equal case.
    player->money = 500;
    const std::vector<Case> cases{
        {PersonCategory::volunteer, 50, 0, false, {"dismiss"}},
        {PersonCategory::mercenary, 50, 100, false, {"raise", "dismiss"}},
        {PersonCategory::prisoner, 50, 100, false, {"free", "enslave"}},
        {PersonCategory::slave, 50, 100, false, {"free"}},
        {PersonCategory::slave, 50, 100, true, {"free", "slaughter"}},
        {PersonCategory::other, 90, 0, false, {}},
        {PersonCategory::storyCharacter, 90, 0, false, {}},
        {PersonCategory::leavingVolunteer, 50, 500, false, {"recruit"}},
        {PersonCategory::leavingVolunteer, 49, 500, false, {}},
        {PersonCategory::leavingMercenary, 30, 100, false, {"recruit"}},
        {PersonCategory::leavingMercenary, 29, 100, false, {}},
        {PersonCategory::leavingPrisoner, 30, 100, false, {"recruit"}},
        {PersonCategory::leavingPrisoner, 29, 100, false, {}},
        {PersonCategory::leavingSlave, 40, 100, false, {"recruit"}},
        {PersonCategory::leavingSlave, 39, 100, false, {}},
        {PersonCategory::leavingSlave, 90, 501, false, {}}, // the wage is more than the money
    };
    for (const Case& c : cases) {
        auto person = addPerson(c.category, c.salary);
        person->setMorale(c.morale);
        player->cannibal = c.cannibal;
        show(person);
        EXPECT_EQ(shownButtons(), c.expected) << "category " << c.category << ", morale " << c.morale;
        // The wage text and the auto-pay switch depend on the category, while the meat line below
        // follows the player's cannibal flag whatever the category.
        EXPECT_EQ(menu->crewSalaryText->visible, c.category == PersonCategory::mercenary);
        EXPECT_EQ(menu->crewAutoPaySwitch->visible, c.category == PersonCategory::mercenary);
        EXPECT_EQ(menu->crewMeatLine->visible, c.cannibal);
        // Each person leaves before the next case, so the crew does not grow and a case sees just
        // its own person beside the leader.
        player->removePerson(person.get());
    }
    show(leader);
    EXPECT_EQ(shownButtons(), Buttons{}) << "the leader";
}

TEST_F(Crew, TheListFillsOnOpeningAndAnEmptyCrewHidesThePerson) {
    addPerson(PersonCategory::mercenary, 80);
    open();
    EXPECT_EQ(menu->category, CaravanMenu::crewPage);
    // Two entries are the leader and the mercenary; the leader is the one selected on opening.
    ASSERT_EQ(menu->crewList->finalList.size(), 2u);
    EXPECT_EQ(menu->selectedCrewMember, leader);
    EXPECT_TRUE(menu->crewTextLayer->visible);

    player->People.clear();
    // Clearing People does not reach the menu by itself; the refill has to notice that the
    // selected person is gone and hide both layers.
    menu->updateCrewList();
    EXPECT_EQ(menu->selectedCrewMember, nullptr);
    EXPECT_FALSE(menu->crewTextLayer->visible);
    EXPECT_FALSE(menu->crewControlLayer->visible);
    runner.step(); // the hover step with nobody selected
}

TEST_F(Crew, TheAutoPaySwitchFlipsThroughTheStage) {
    auto hired = addPerson(PersonCategory::mercenary, 80);
    // Starting from true makes the two clicks read as off, then on again.
    hired->autoPay = true;
    show(hired);
    runner.step();
    clickOn(*menu->crewAutoPaySwitch);
    EXPECT_FALSE(hired->autoPay);
    clickOn(*menu->crewAutoPaySwitch);
    EXPECT_TRUE(hired->autoPay);
}

TEST_F(Crew, RaisingTheWageGoesThroughTheNumberPad) {
    auto hired = addPerson(PersonCategory::mercenary, 80);
    hired->minSalary = 60;
    show(hired);
    runner.step();
    clickOn(*menu->crewRaiseSalaryButton);
    ASSERT_TRUE(menu->calculator->visible);
    // The lower bound comes from minSalary, 60, and not from the current wage of 80, which is the
    // pad's starting value.
    EXPECT_EQ(menu->calculator->min, 60);
    EXPECT_EQ(menu->calculator->value, 80);
    // Confirms a number directly instead of pressing the pad's keys; the new wage is written by
    // this callback.
    menu->calculator->onDone(120);
    EXPECT_EQ(hired->salary, 120);
}

// In a town with a changing population a dismissed mercenary becomes hirable there, while a
// volunteer joins the unemployed; both add one to the population.
TEST_F(Crew, DismissingInATownThatTakesPeople) {
    Town& town = townUnderCaravan(3);
    const double population = town.population, unemployed = town.unemployed;
    const std::size_t hirable = town.people.size();
    auto hired = addPerson(PersonCategory::mercenary, 10);
    // Two pieces lie in the cargo and a third is handed to the mercenary directly, so the cargo
    // must still hold this item after he has gone.
    player->addCargo(*Item::itemNumFromCatSubCat(1, 15), 2);
    hired->equipment.push_back(std::make_shared<Item>(*Item::itemNumFromCatSubCat(1, 15), 1));
    auto helper = addPerson(PersonCategory::volunteer);
    show(hired);
    runner.step();
    clickOn(*menu->crewDismissButton);
    ASSERT_TRUE(menu->ConfirmDialogue->visible);
    // Text 1275 is the notice shown when someone is dismissed outside towns, so its opening must
    // be missing here. Comparing eight characters leaves the rest of the text, with its name
    // placeholder, out of the match.
    EXPECT_EQ(menu->ConfirmDialogue->text->text().find(rt::toUpper(Texts::fetch(1275, hired->gender)).substr(0, 8)),
              std::string::npos);
    approve();
    EXPECT_EQ(town.people.size(), hirable + 1);
    // The same object moves from the caravan to the town, and its wage falls back to minSalary.
    EXPECT_EQ(town.people.back(), hired);
    EXPECT_EQ(hired->salary, hired->minSalary);
    EXPECT_EQ(town.population, population + 1);
    EXPECT_EQ(std::count(player->People.begin(), player->People.end(), hired), 0);
    EXPECT_NE(player->findCargo(*Item::itemNumFromCatSubCat(1, 15)), nullptr);

    menu->selectCrewMember(helper);
    // Called without the box, this dismisses at once. The population ends two above the start: one
    // for the mercenary, one for the helper.
    menu->dismissPerson();
    EXPECT_EQ(town.unemployed, unemployed + 1);
    EXPECT_EQ(town.population, population + 2);
}

TEST_F(Crew, DismissingOutsideTownsKeepsThePersonLeaving) {
    struct Case {
        bool town, constant;
    };
    // Two places count as outside: no town at all, and a town whose population is constant. In
    // both the person stays in the caravan under a leaving category instead of joining the town.
    for (const Case place : {Case{false, false}, Case{true, true}}) {
        player->overTown = Character::NaN;
        if (place.town) townUnderCaravan(4, place.constant);
        auto hired = addPerson(PersonCategory::mercenary, 10);
        show(hired);
        menu->openDismissDialogue();
        // The name goes in before the upper-casing, since the placeholder is written in small
        // letters and would otherwise become @NAME@.
        const std::string leaves =
            rt::toUpper(Texts::replace(Texts::fetch(1275, hired->gender), "@name@", hired->name));
        EXPECT_NE(menu->ConfirmDialogue->text->text().find(leaves), std::string::npos);
        approve();
        EXPECT_EQ(hired->category, PersonCategory::leavingMercenary);
        EXPECT_NE(std::count(player->People.begin(), player->People.end(), hired), 0);
        // The person is still in People but carries no weapons any more; 0 means an empty weapon
        // slot.
        EXPECT_EQ(hired->weapons, (std::array<int, 2>{0, 0}));
    }
    // A town number that names no town counts as outside.
    player->overTown = 999;
    auto prisoner = addPerson(PersonCategory::prisoner);
    menu->selectCrewMember(prisoner);
    menu->dismissPerson();
    EXPECT_EQ(prisoner->category, PersonCategory::leavingPrisoner);
}

// A mercenary with specialPurpose 2 is the exception to the hirable rule: in town 18 the list of
// hirable people keeps its size and the unemployed grow by one.
TEST_F(Crew, AStoryPersonDismissedInTown18AddsToTheUnemployed) {
    Town& town = townUnderCaravan(18);
    town._constantPopulation = false;
    const std::size_t hirable = town.people.size();
    const double unemployed = town.unemployed;
    auto hired = addPerson(PersonCategory::mercenary, 10);
    hired->specialPurpose = 2;
    show(hired);
    menu->dismissPerson();
    EXPECT_EQ(town.people.size(), hirable);
    EXPECT_EQ(town.unemployed, unemployed + 1);
}

// Recruiting turns all four categories into mercenaries; 6 and 7 leave reputation 5 at 10, while 8
// and 9 bring it down to 6.
TEST_F(Crew, RecruitingCostsReputationOnlyForTheFormerlyHeld) {
    struct Case {
        int category;
        double reputationChange;
    };
    for (const Case c : {Case{6, 0}, Case{7, 0}, Case{8, -4}, Case{9, -4}}) {
        player->money = 1000;
        game->Story->specificReputations[5] = 10;
        auto person = addPerson(c.category, 150);
        // Morale 90 and money 1000 clear the limits of the button table, so the wage is what
        // matters here.
        person->setMorale(90);
        show(person);
        menu->openRecruitDialogue();
        EXPECT_NE(menu->ConfirmDialogue->text->text().find("150€"), std::string::npos);
        approve();
        EXPECT_EQ(person->category, PersonCategory::mercenary);
        // The first wage is paid on the spot, 1000 - 150 = 850, and the next falls due 604800
        // later, which is seven times 86400.
        EXPECT_EQ(person->payDay, game->Time + 604800);
        EXPECT_EQ(player->money, 850);
        EXPECT_EQ(reputation(5), 10 + c.reputationChange) << "category " << c.category;
    }
}

TEST_F(Crew, EnslavingAPrisonerRaisesTheSlaverName) {
    auto prisoner = addPerson(PersonCategory::prisoner);
    show(prisoner);
    // The dialogue reads the reputation when it opens, so the value has to be in place before
    // then. At -3 text 3772 is part of the question; after the yes the value is 5, and the next
    // prisoner's dialogue leaves the text out.
    game->Story->specificReputations[7] = -3;
    menu->openEnslaveDialogue();
    EXPECT_NE(menu->ConfirmDialogue->text->text().find(rt::toUpper(Texts::fetch(3772))), std::string::npos);
    approve();
    EXPECT_EQ(prisoner->category, PersonCategory::slave);
    EXPECT_EQ(reputation(7), 5);

    auto another = addPerson(PersonCategory::prisoner);
    menu->selectCrewMember(another);
    menu->openEnslaveDialogue();
    EXPECT_EQ(menu->ConfirmDialogue->text->text().find(rt::toUpper(Texts::fetch(3772))), std::string::npos);
}

// The deed changes the others' morale by category: the remaining slave drops from 15 to 1, the
// volunteer from 50 to 45, and the leader stays at 50.
TEST_F(Crew, SlaughteringASlave) {
    player->cannibal = true;
    leader->setMorale(50);
    auto victim = addPerson(PersonCategory::slave);
    auto slave = addPerson(PersonCategory::slave);
    auto hand = addPerson(PersonCategory::volunteer);
    slave->setMorale(15);
    hand->setMorale(50);
    game->Story->specificReputations[5] = 0;
    // Read while the victim is still whole, as the later comparison needs the amount from before
    // the deed.
    const double meat = victim->meatAmount();
    show(victim);
    // This opens the question; the slave is removed and the meat added after approve().
    menu->slaughterSlave();
    approve();
    ASSERT_NE(player->findCargo(CaravanMenu::humanMeat), nullptr);
    EXPECT_NEAR(player->findCargo(CaravanMenu::humanMeat)->amount(), meat, 0.05);
    EXPECT_EQ(std::count(player->People.begin(), player->People.end(), victim), 0);
    EXPECT_EQ(slave->morale(), 1);
    EXPECT_EQ(hand->morale(), 45);
    EXPECT_EQ(leader->morale(), 50);
    EXPECT_EQ(reputation(5), -30);
}

TEST_F(Crew, TheAttributeTooltipListsTheReasons) {
    auto hurt = addPerson(PersonCategory::volunteer);
    show(hurt);
    // Resting on the agility line of a person at their base values.
    stage.pointerMove(400, 180);
    runner.step();
    EXPECT_FALSE(menu->cursorInfo->visible);

    // Two separate causes lower the agility, a tenth of the health and one and a half times the
    // ideal weight, so the tooltip should hold a heading and two reasons.
    hurt->setHP(hurt->maxHP() * 0.1);
    hurt->setWeight(hurt->idealWeight * 1.5);
    ASSERT_NE(hurt->agility(), hurt->baseAgility);
    // The pointer has not moved since the last frame, so the tooltip must be worked out again on
    // each step, not just on pointer movement.
    runner.step();
    ASSERT_TRUE(menu->cursorInfo->visible);
    std::vector<const EngineText*> lines;
    // The tooltip can hold children that are not text; the cast keeps the text lines in their
    // drawing order.
    for (const auto& child : menu->cursorInfo->children())
        if (const auto* t = dynamic_cast<const EngineText*>(child.get())) lines.push_back(t);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->text(), rt::toUpper(Texts::fetch(1551)) + ":");
    EXPECT_EQ(lines[1]->text(), Texts::fetch(1552));
    EXPECT_EQ(lines[2]->text(), Texts::fetch(1553));
    EXPECT_EQ(lines[2]->y - lines[1]->y, 20);
    // Heading and reason differ in length yet report the same width, so the lines share one box
    // width instead of hugging their own text.
    EXPECT_DOUBLE_EQ(lines[0]->getBounds(&stage).width, lines[2]->getBounds(&stage).width);

    stage.pointerMove(545, 180); // right of the lines
    runner.step();
    EXPECT_FALSE(menu->cursorInfo->visible);
}

TEST_F(Crew, ScreensOfAMercenaryAndASlave) {
    auto hired = addPerson(PersonCategory::mercenary, 140);
    hired->name = "Oren Dastavi";
    hired->payDay = 3 * 86400;
    player->money = 900;
    show(hired);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("crew_mercenary.png")));
    // The second runner draws the same stage at another size and needs its own step before there
    // is a frame to save.
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("crew_mercenary_1080.png")));

    player->cannibal = true;
    auto slave = addPerson(PersonCategory::slave);
    slave->eyeDamage = slave->armDamage = true;
    show(slave);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("crew_slave.png")));
    // Damaged parts are joined by a comma without a space, eyes before arms.
    EXPECT_EQ(menu->crewDamagedPartsValue->text(),
              rt::toUpper(Texts::fetch(950)) + "," + rt::toUpper(Texts::fetch(952)));
}

} // namespace
} // namespace q2
