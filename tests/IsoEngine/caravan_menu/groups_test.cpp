/*
 * Works the ration groups page of the caravan menu by clicks and compares two things: the stored
 * groupSettings of the player and what the menu shows for them. Most tests write a setting or add
 * people first, then show a group's page or click a control so that the menu picks the change up,
 * and only then check. Group numbers start at 1 in the settings and in the option lists but at 0
 * in the menu's selection and tab arrays, so the fixture's helpers translate between them.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "Interface/Switch.h"
#include "IsoEngine/entities/Item.h"
#include "caravan_menu_fixture.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;

class Groups : public CaravanMenuScreen {
protected:
    // The page on a group (1 to 6), chosen by its tab through the stage.
    void showGroup(int group) {
        open(CaravanMenu::rationGroupsPage);
        // The tab of the group already shown has its mouse input switched off, so it is clicked
        // only when another group is selected. The page must be open before groupsSelected is
        // compared.
        if (menu->groupsSelected != group - 1) clickOn(*menu->groupSelectBodies[std::size_t(group - 1)]);
    }
    // The group number is the index itself, with no 1 taken off as for the tabs. Numbers up to 10
    // are used, though there are only six pages.
    GroupSettings& settings(int group) { return player->groupSettings[std::size_t(group)]; }
    std::string upper(int text) const { return rt::toUpper(Texts::fetch(text)); }
};

TEST_F(Groups, TabFourOpensThePageAndTheGroupTabsSelect) {
    open(CaravanMenu::crewPage);
    clickTab(CaravanMenu::rationGroupsPage);
    EXPECT_EQ(menu->category, CaravanMenu::rationGroupsPage);
    EXPECT_TRUE(menu->categoriesNormal[CaravanMenu::rationGroupsPage]->stage());
    EXPECT_EQ(menu->groupsSelected, 0);
    EXPECT_TRUE(menu->groupSelectShining[0]->visible);
    EXPECT_FALSE(menu->groupSelectBodies[0]->mouseEnabled);

    // Opening the page may have recorded sounds, so the list is emptied to leave just those of the
    // next click.
    sounds.clear();
    clickOn(*menu->groupSelectBodies[4]);
    EXPECT_EQ(menu->groupsSelected, 4);
    EXPECT_EQ(sounds, std::vector<std::string>{"SFXMetallicClick"});
    EXPECT_TRUE(menu->groupSelectShining[4]->visible);
    EXPECT_FALSE(menu->groupSelectShining[0]->visible);
    EXPECT_TRUE(menu->groupSelectBodies[0]->mouseEnabled);
    // Choosing the group shown again is silent.
    sounds.clear();
    // The handler takes the index from 0, so 4 is group 5. It is called directly because the
    // selected tab takes no clicks.
    menu->groupSelectEvent(4);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(Groups, FollowOptionsOfANewCaravanLeaveLoopsOut) {
    struct Case {
        int group;
        std::vector<int> offered;
        int followed;
    };
    // An option is left out if following it would lead back to the group itself. Group 3 is not
    // offered 4 because 4 follows 3, while group 4, which nobody follows, is offered all five
    // others.
    const std::vector<Case> cases{
        {2, {1, 3, 4, 5, 6}, 1}, // group 1's dormant link to 2 does not count
        {3, {1, 2, 5, 6}, 1}, // group 4 follows 3
        {4, {1, 2, 3, 5, 6}, 3},
        {6, {1, 2, 3, 4, 5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        showGroup(c.group);
        EXPECT_EQ(menu->groupsAvailableSameAsOtherOptions, c.offered);
        // groupsSameAsOtherIndex is a place in the option list, not a group number: for group 4
        // the followed group 3 stands at index 2.
        EXPECT_EQ(menu->groupsAvailableSameAsOtherOptions[std::size_t(menu->groupsSameAsOtherIndex)], c.followed);
        EXPECT_EQ(menu->groupsSameAsOtherGroupName->text(), rt::toUpper(CaravanMenu::getGroupName(c.followed)));
        EXPECT_TRUE(menu->groupsFollowControls->visible);
        EXPECT_FALSE(menu->groupsOwnControls->visible);
        EXPECT_TRUE(menu->groupsSameAsOtherSwitch->position);
    }
}

TEST_F(Groups, TheArrowsCycleThroughTheOptionsAndAStaleChoiceBecomesTheFirst) {
    settings(5).anotherGroup = 5; // itself: never an option
    showGroup(5);
    // Showing the page writes the replacement choice back into the settings, so looking at a group
    // with an impossible choice changes the stored value.
    EXPECT_EQ(settings(5).anotherGroup, 1);
    EXPECT_EQ(menu->groupsSameAsOtherIndex, 0);

    clickOn(*menu->groupsPrevSameAsOtherButton); // wraps to the last
    EXPECT_EQ(settings(5).anotherGroup, 6);
    // From 6, the last option, the first step forward wraps to 1 and the second reaches 2.
    clickOn(*menu->groupsNextSameAsOtherButton);
    clickOn(*menu->groupsNextSameAsOtherButton);
    EXPECT_EQ(settings(5).anotherGroup, 2);
    EXPECT_EQ(menu->groupsSameAsOtherGroupName->text(), rt::toUpper(CaravanMenu::getGroupName(2)));
}

TEST_F(Groups, TheFollowSwitch) {
    // Group 1 is the only one with settings of its own, so it cannot follow.
    showGroup(1);
    // Groups 2 to 6 all lead back to group 1, directly or through another, so there is no option
    // left and the click must change nothing.
    clickOn(*menu->groupsSameAsOtherSwitch);
    EXPECT_FALSE(settings(1).sameAsAnother);
    EXPECT_FALSE(menu->groupsSameAsOtherSwitch->position);
    EXPECT_TRUE(menu->groupsOwnControls->visible);

    // Group 2 takes its old settings back when it stops following, and group 1 may then follow it.
    settings(2).foodRations = 70;
    // The 70 was stored while group 2 was still following. Its appearance after the switch is
    // clicked shows that following hides a group's own rations without overwriting them.
    showGroup(2);
    clickOn(*menu->groupsSameAsOtherSwitch);
    EXPECT_FALSE(settings(2).sameAsAnother);
    EXPECT_EQ(menu->groupsFoodRationsText->text(), "70%");
    showGroup(1);
    clickOn(*menu->groupsSameAsOtherSwitch);
    EXPECT_TRUE(settings(1).sameAsAnother);
    // Group 2 now ends its own chain, so it is the one group that does not lead back to 1. Its
    // number also becomes the stored choice.
    EXPECT_EQ(menu->groupsAvailableSameAsOtherOptions, std::vector<int>{2});
    EXPECT_EQ(settings(1).anotherGroup, 2);
}

TEST_F(Groups, RationsAndSharesKeepToTheirRange) {
    showGroup(1);
    struct Case {
        double start;
        const Button* button;
        double expected;
    };
    // Rations move in steps of 10 between 0 and 200: 100 goes to 110 or 90, and a click at either
    // limit leaves the value there.
    const std::vector<Case> food{{200, menu->groupsFoodRationsPlusButton.get(), 200},
                                 {0, menu->groupsFoodRationsMinusButton.get(), 0},
                                 {100, menu->groupsFoodRationsPlusButton.get(), 110},
                                 {100, menu->groupsFoodRationsMinusButton.get(), 90}};
    for (const Case& c : food) {
        // The start value goes straight into the settings without redrawing the page, so the
        // button has to count from the stored number and not from the text on show.
        settings(1).foodRations = c.start;
        clickOn(*c.button);
        EXPECT_EQ(settings(1).foodRations, c.expected);
        EXPECT_EQ(menu->groupsFoodRationsText->text(), rt::numberToString(c.expected) + "%");
    }
    settings(1).waterRations = 200;
    clickOn(*menu->groupsWaterRationsPlusButton);
    EXPECT_EQ(settings(1).waterRations, 200);
    settings(1).waterRations = 0;
    clickOn(*menu->groupsWaterRationsMinusButton);
    EXPECT_EQ(settings(1).waterRations, 0);

    ASSERT_FALSE(menu->groupsFoodstuffs.empty());
    // Two numbers are in play here: changeFoodstuffRelPart takes the row's index in the table,
    // while the share is stored under the foodstuff's own number.
    const int food0 = menu->groupsFoodstuffs[0].foodstuff;
    settings(1).foodstuffs[food0] = 0;
    menu->changeFoodstuffRelPart(0, -1);
    EXPECT_EQ(settings(1).foodstuffs[food0], 0);
    // Shares stop at 0 but, unlike rations, are not held at a round upper figure: 1000 plus 1
    // gives 1001.
    settings(1).foodstuffs[food0] = 1000;
    menu->changeFoodstuffRelPart(0, 1);
    EXPECT_EQ(settings(1).foodstuffs[food0], 1001);
    EXPECT_EQ(menu->groupsFoodstuffs[0].percentText->text(), "1001");
}

TEST_F(Groups, TheFoodstuffTableListsTheFoodGoodsInCatalogueOrder) {
    showGroup(1);
    std::vector<int> rows;
    for (const FoodstuffRow& row : menu->groupsFoodstuffs) rows.push_back(row.foodstuff);
    // The expected order is simply the order in which the settings' foodstuffs are iterated, so
    // table and settings have to stay in step.
    std::vector<int> expected;
    for (const auto& [row, share] : settings(1).foodstuffs) expected.push_back(row);
    EXPECT_EQ(rows, expected);
    for (const FoodstuffRow& row : menu->groupsFoodstuffs) {
        // The foodstuff number is the subcategory within item category 1. The lookup can come back
        // empty, so it is asserted before it is dereferenced.
        const auto type = Item::itemNumFromCatSubCat(1, row.foodstuff);
        ASSERT_TRUE(type);
        const int name = Item::getDataFromType(*type).goods->name;
        EXPECT_EQ(row.Name->text(), rt::toUpper(Texts::fetch(name, 1, CaravanMenu::foodNameLength)));
    }
}

TEST_F(Groups, TheMedicineSwitchesActAsOneChoice) {
    showGroup(1);
    const MedicineRow& row = menu->groupsMedicineDistribution[2];
    // The positions are read afresh at each call through the reference to the row, so the same
    // helper serves before and after a click.
    auto lit = [&row] {
        std::vector<bool> on;
        for (const auto& s : row.switches) on.push_back(s->position);
        return on;
    };
    EXPECT_EQ(lit(), (std::vector<bool>{false, true, false, false}));
    // The index of the lit switch is the value stored in medicineUse, so lighting switch 3 stores
    // 3 and must put out switch 1.
    clickOn(*row.switches[3]);
    EXPECT_EQ(settings(1).medicineUse[2], 3);
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, true}));
    clickOn(*row.switches[3]); // the lit one stays lit
    EXPECT_EQ(settings(1).medicineUse[2], 3);
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, true}));
}

TEST_F(Groups, WhoIsCountedWhere) {
    addPerson(PersonCategory::volunteer);
    addPerson(PersonCategory::leavingVolunteer); // category 6
    addPerson(PersonCategory::leavingSlave); // category 9
    // The page has not been shown yet, so there may be no rows and 0 is used instead. The checks
    // at the end rely on this being the same foodstuff as row 0.
    const int food = menu->groupsFoodstuffs.empty() ? 0 : menu->groupsFoodstuffs[0].foodstuff;
    // Four decimals make the rounding visible: 12.3456 is shown as 12.346.
    if (const auto type = Item::itemNumFromCatSubCat(1, food)) player->addCargo(*type, 12.3456);

    // An empty group: nobody, no morale, nothing consumed; its settings still change.
    showGroup(2);
    EXPECT_EQ(menu->groupsTotalPeopleText->text(), upper(1131) + ": 0");
    EXPECT_EQ(menu->currentGroupMoraleText->text(), upper(910) + ": " + upper(193));
    EXPECT_NE(menu->groupsSameAsAnotherFoodConsumption->text().find(": 0 "), std::string::npos);

    showGroup(6);
    // Page 6 gathers several categories: the people of categories 6 and 9 are both counted here,
    // and its water is summed over groups 6 to 10.
    EXPECT_EQ(menu->groupsTotalPeopleText->text(), upper(1131) + ": 2");
    EXPECT_EQ(menu->groupsSameAsAnotherWaterConsumption->text(),
              rt::toUpper(Texts::fetch(1137, 1, 23)) + ": " +
                  rt::numberToString(std::floor(player->totalWaterConsumption({6, 7, 8, 9, 10}) * 10 + 0.5) / 10) +
                  " " + Texts::fetch(11) + "/" + upper(941));

    // The table is the whole caravan's; the lines are the group's.
    showGroup(1);
    EXPECT_EQ(menu->groupsTotalPeopleText->text(), upper(1131) + ": 2");
    const std::string line = menu->groupsFoodConsumption->text();
    // The colon before and the space after the number keep a longer number with the same digits
    // from matching.
    EXPECT_NE(line.find(": " + MathFunctions::NumberFormat(player->totalFoodConsumption(1), 0) + " "),
              std::string::npos);
    // If the group ate as much as the whole caravan, the check above could not tell which of the
    // two totals the line shows.
    EXPECT_NE(player->totalFoodConsumption(1), player->totalFoodConsumption());
    ASSERT_FALSE(menu->groupsFoodstuffs.empty());
    const FoodstuffRow& row = menu->groupsFoodstuffs[0];
    EXPECT_EQ(row.availableText->text(),
              rt::numberToString(
                  std::floor(player->findCargo(*Item::itemNumFromCatSubCat(1, food))->amount() * 1000 + 0.5) / 1000));
    // Stays 0 if the foodstuff is missing from the consumed portions, which then fails the check
    // that something was eaten.
    double eaten = 0;
    for (const FoodstuffPortion& p : player->getConsumedFoodstuffs())
        if (p.item == food) eaten = p.amount;
    EXPECT_GT(eaten, 0);
    EXPECT_EQ(row.consumedText->text(), rt::numberToString(std::floor(eaten * 1000 + 0.5) / 1000));
}

TEST_F(Groups, DamagedSettingsThatLoopOrAllFollowStillShow) {
    // With 1 and 2 following each other and everyone else following too, no chain ends at a group
    // with settings of its own. Showing a page must still come to an end.
    for (int g = 1; g <= 10; ++g) settings(g).sameAsAnother = true;
    settings(1).anotherGroup = 2;
    settings(2).anotherGroup = 1;
    for (int group = 1; group <= 6; ++group) {
        SCOPED_TRACE(group);
        showGroup(group);
        EXPECT_TRUE(menu->groupsFollowControls->visible);
        for (const int offered : menu->groupsAvailableSameAsOtherOptions) EXPECT_NE(offered, group);
    }
    // Nothing to follow leaves the choice as it was and the arrows idle.
    showGroup(1);
    clickOn(*menu->groupsNextSameAsOtherButton);
    EXPECT_TRUE(menu->groupsFollowControls->visible);
}

TEST_F(Groups, ThePagesPictures) {
    addPerson(PersonCategory::mercenary, 100);
    addPerson(PersonCategory::prisoner);
    player->addCargo(1, 240);
    for (const FoodstuffRow& row : menu->groupsFoodstuffs)
        if (const auto type = Item::itemNumFromCatSubCat(1, row.foodstuff)) player->addCargo(*type, 25.5);
    showGroup(1);
    // A frame is run before each picture so that it shows the state just set up. The assertions
    // cover only the saving, as the pictures are for looking at.
    runner.step();
    ASSERT_TRUE(runner.save(outPath("groups_own.png")));
    // A second renderer draws the same stage at a larger size, so the menu's state carries over.
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("groups_own_1080.png")));
    // In a new caravan group 4 follows group 3, so this picture shows the follow controls instead
    // of the group's own.
    showGroup(4);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("groups_follow.png")));
}

} // namespace
} // namespace q2
