/*
 * Checks the dialogue for freeing a prisoner or slave: which options it offers and what choosing
 * one does to the person, the money, the reputations, the town and the caravans. The usual path is
 * freeing(), which adds a person, selects them on the crew page and opens the dialogue, followed
 * by a click on one of its buttons. Place, morale and money decide the options, so a test sets the
 * place and money before the dialogue opens. Reputations are set to known values beforehand, which
 * lets the checks name exact results.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/MapMode.h"
#include "caravan_menu_fixture.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;

// Indices into freeDialogue.Buttons. They must follow the order of that array, since button() and
// shown() use them directly.
constexpr int cancel = 0, travelAlong = 1, withSupplies = 2, withoutSupplies = 3, hire = 4, releaseInTown = 5;

class Free : public CaravanMenuScreen {
protected:
    // Morale is set before the dialogue opens because the offer to hire depends on it; the default
    // of 20 is too low for an offer. The salary is zeroed, so a wage read afterwards was worked
    // out on the way to the dialogue. The step lets the screen catch up before a test clicks.
    std::shared_ptr<Character> freeing(int category, double morale = 20) {
        auto person = addPerson(category);
        person->setMorale(morale);
        person->salary = 0;
        open(CaravanMenu::crewPage);
        menu->selectCrewMember(person);
        menu->openFreeDialogue();
        runner.step();
        return person;
    }
    Button& button(int k) { return *menu->freeDialogue.Buttons[std::size_t(k)]; }
    // Indices of the visible buttons in rising order, so expected lists must be written in that
    // order too.
    std::vector<int> shown() {
        std::vector<int> out;
        for (int k = 0; k < 6; ++k)
            if (button(k).visible) out.push_back(k);
        return out;
    }
    // Makes a town and puts the player's caravan over it, which switches the dialogue to its town
    // options. Resizing to number + 1 makes the index valid but also drops towns with higher
    // numbers. The population is set free to change, as the release test counts on it. The
    // reference lives as long as the entry in Towns.
    Town& townUnderCaravan(int number) {
        game->Towns.resize(std::size_t(number) + 1);
        game->Towns[std::size_t(number)] = std::make_shared<Town>(number, game.get());
        Town& t = *game->Towns[std::size_t(number)];
        t._constantPopulation = false;
        player->overTown = number;
        return t;
    }
    double reputation(int which) const { return game->Story->specificReputations[which]; }
};

TEST_F(Free, TheOptionsDependOnThePlace) {
    auto prisoner = freeing(PersonCategory::prisoner);
    EXPECT_TRUE(menu->freeDialogue.disp->visible);
    EXPECT_EQ(shown(), (std::vector<int>{cancel, travelAlong, withSupplies, withoutSupplies}));
    // topMostButton holds a height, not an index: the y of the highest button shown. It moves up
    // to the hire button when that is offered.
    EXPECT_EQ(menu->freeDialogue.topMostButton, button(withoutSupplies).y);
    ASSERT_TRUE(runner.save(outPath("free_outside.png")));
    clickOn(button(cancel));
    EXPECT_FALSE(menu->freeDialogue.disp->visible);
    EXPECT_EQ(prisoner->category, PersonCategory::prisoner);

    // From here the caravan is over a town, so the three ways of leaving give way to a single
    // release.
    townUnderCaravan(3);
    freeing(PersonCategory::slave);
    EXPECT_EQ(shown(), (std::vector<int>{cancel, releaseInTown}));
    // The release button takes the place of the first leaving option, so no gap opens above
    // cancel.
    EXPECT_EQ(button(releaseInTown).y, button(travelAlong).y);
}

TEST_F(Free, HiringNeedsMoraleAndAWageThatStillFits) {
    struct Case {
        int category;
        double morale, money;
        bool offered;
    };
    // The pairs sit on either side of the limits: 29 and 30 for a prisoner, 39 and 40 for a slave.
    // The last case has ample morale but no money, so the wage alone rules the offer out.
    const std::vector<Case> cases{
        {PersonCategory::prisoner, 29, 1e6, false}, {PersonCategory::prisoner, 30, 1e6, true},
        {PersonCategory::slave, 39, 1e6, false},    {PersonCategory::slave, 40, 1e6, true},
        {PersonCategory::slave, 90, 0, false},
    };
    for (const Case& c : cases) {
        player->money = c.money;
        auto person = freeing(c.category, c.morale);
        EXPECT_EQ(button(hire).visible, c.offered) << "category " << c.category << ", morale " << c.morale;
        if (c.offered) {
            // y grows downwards, so 34 less puts the hire button one row above the others.
            EXPECT_EQ(button(hire).y, button(withoutSupplies).y - 34);
            EXPECT_EQ(menu->freeDialogue.topMostButton, button(hire).y);
            EXPECT_LE(person->salary, player->money);
        }
        // Closes the dialogue without changing the person, so the next case starts from a closed
        // one.
        clickOn(button(cancel));
    }
    // The offer is made only for a wage that the money covers after the faction's say.
    player->money = 0;
    auto cheap = addPerson(PersonCategory::prisoner);
    cheap->setMorale(90);
    // With a coefficient of 0 at selection the person costs nothing. Raising it before the
    // dialogue opens shows that the wage is worked out again there: the 0 left in salary is not
    // above the money of 0, yet the offer must be gone.
    cheap->salaryCoefficient = 0;
    menu->selectCrewMember(cheap);
    cheap->salaryCoefficient = 1; // the recomputation now asks for a real wage
    cheap->salary = 0;
    menu->openFreeDialogue();
    EXPECT_FALSE(button(hire).visible);
}

TEST_F(Free, HiringPaysTheFirstWeek) {
    player->money = 1e6;
    game->Story->specificReputations[5] = 0;
    auto prisoner = freeing(PersonCategory::prisoner, 60);
    // Read before the click, as the wage quoted in the dialogue is the one that must be paid.
    const double wage = prisoner->salary;
    // The text shows the wage rounded to a whole number, 12.5 as 13, while the payment checked
    // below takes the unrounded amount.
    EXPECT_NE(menu->freeDialogue.Text->text().find(rt::numberToString(std::floor(wage + 0.5)) + "€"),
              std::string::npos);
    clickOn(button(hire));
    EXPECT_EQ(prisoner->category, PersonCategory::mercenary);
    EXPECT_EQ(player->money, 1e6 - wage);
    // 604800 seconds are 7 days of 86400, so the next pay falls due a week after hiring.
    EXPECT_EQ(prisoner->payDay, game->Time + 604800);
    EXPECT_EQ(reputation(5), 1);
    EXPECT_FALSE(menu->freeDialogue.disp->visible);
}

TEST_F(Free, TravellingAlongAndTheSlaverName) {
    struct Case {
        double enslavedAgo;
        bool otherSlave;
        double before, after;
    };
    // The limit is 10800 seconds, three hours. Freed one second earlier, the slave costs 7 points
    // of reputation 7 (10 to 3); at the limit just 1 (10 to 9). With another slave still held, an
    // early release costs 4 (5 to 1) instead of 7 (5 to -2), and the value may fall below zero.
    const std::vector<Case> cases{{10799, false, 10, 3}, {10800, false, 10, 9}, {100, true, 5, 1}, {100, false, 5, -2}};
    // Late enough that enslavedAt stays positive for the longest span: 50000 - 10800 = 39200.
    game->Time = 50000;
    for (const Case& c : cases) {
        std::shared_ptr<Character> other;
        if (c.otherSlave) other = addPerson(PersonCategory::slave);
        game->Story->specificReputations[7] = c.before;
        game->Story->specificReputations[5] = 0;
        auto slave = addPerson(PersonCategory::slave);
        slave->enslavedAt = game->Time - c.enslavedAgo;
        open(CaravanMenu::crewPage);
        menu->selectCrewMember(slave);
        menu->openFreeDialogue();
        runner.step();
        clickOn(button(travelAlong));
        EXPECT_EQ(slave->category, PersonCategory::leavingSlave);
        EXPECT_EQ(reputation(7), c.after) << c.enslavedAgo << " s ago";
        EXPECT_EQ(reputation(5), 2);
        // Someone travelling along stays in the caravan, so both are taken out by hand. A slave
        // left over from the third case would count as the other slave in the fourth and spoil its
        // result.
        player->removePerson(slave.get());
        if (other) player->removePerson(other.get());
    }
    // A prisoner leaves the slaver name alone.
    game->Story->specificReputations[7] = 4;
    auto prisoner = freeing(PersonCategory::prisoner);
    clickOn(button(travelAlong));
    EXPECT_EQ(prisoner->category, PersonCategory::leavingPrisoner);
    EXPECT_EQ(reputation(7), 4);
}

TEST_F(Free, ReleasingInTown) {
    Town& town = townUnderCaravan(3);
    // Taken before the release, since the person must be added to both figures, once each.
    const double unemployed = town.unemployed, population = town.population;
    game->Story->specificReputations[5] = 0;
    player->money = 1e6;
    auto slave = freeing(PersonCategory::slave, 50);
    ASSERT_TRUE(runner.save(outPath("free_town_hire.png")));
    EXPECT_TRUE(button(hire).visible);
    // In town the hire button sits one row above the release button, where outside it sits above
    // leaving without supplies.
    EXPECT_EQ(button(hire).y, button(releaseInTown).y - 34);
    clickOn(button(releaseInTown));
    EXPECT_EQ(std::count(player->People.begin(), player->People.end(), slave), 0);
    EXPECT_EQ(town.unemployed, unemployed + 1);
    EXPECT_EQ(town.population, population + 1);
    EXPECT_EQ(reputation(5), 1);
}

TEST_F(Free, LeavingBehindMakesAGroupThatWalksToATown) {
    Town& town = townUnderCaravan(3);
    // NaN stands for no town below, so the options for leaving in the open appear although a town
    // exists nearby.
    player->overTown = Character::NaN; // seen from afar
    player->x = town.x() + 500;
    player->y = town.y();
    game->Story->specificReputations[5] = 0;
    auto prisoner = freeing(PersonCategory::prisoner);
    prisoner->oldFaction = 6; // caravan type 6 belongs to another faction
    prisoner->name = "Ilse Varro";
    const std::size_t before = game->Caravans.size();
    clickOn(button(withoutSupplies));
    // Ends the test if no group was made, because back() below needs a caravan to return.
    ASSERT_EQ(game->Caravans.size(), before + 1);
    const Caravan& group = *game->Caravans.back();
    EXPECT_EQ(group.name, "Ilse Varro");
    EXPECT_EQ(group.category, 2);
    EXPECT_EQ(group.x, player->x);
    EXPECT_EQ(group.y, player->y);
    EXPECT_EQ(group.nowGoingToTown, 3);
    ASSERT_EQ(group.People.size(), 1u);
    // The same object must change hands, not a copy, and the player's list must no longer hold it.
    EXPECT_EQ(group.People[0], prisoner);
    EXPECT_EQ(prisoner->category, PersonCategory::volunteer);
    EXPECT_EQ(std::count(player->People.begin(), player->People.end(), prisoner), 0);
    EXPECT_EQ(reputation(5), -1);
    // The two caravans are entered in each other's lists, so both directions are checked. The
    // entries are compared by address.
    EXPECT_NE(std::find(player->recentlyInteractedCaravans.begin(), player->recentlyInteractedCaravans.end(), &group),
              player->recentlyInteractedCaravans.end());
    EXPECT_NE(std::find(group.recentlyInteractedCaravans.begin(), group.recentlyInteractedCaravans.end(), player.get()),
              group.recentlyInteractedCaravans.end());
}

TEST_F(Free, TheGroupsTypeComesFromTheFormerFactionOnlyWhenItMatches) {
    // Neither a missing former faction (NaN) nor faction 9 yields a type of its own, so both
    // groups must get type 5.
    for (const auto& [oldFaction, type] : std::vector<std::pair<double, int>>{{Character::NaN, 5}, {9, 5}}) {
        auto prisoner = freeing(PersonCategory::prisoner);
        prisoner->oldFaction = oldFaction;
        clickOn(button(withoutSupplies));
        EXPECT_EQ(game->Caravans.back()->type, type) << "former faction " << oldFaction;
    }
}

TEST_F(Free, LeavingWithSuppliesHandsOverWhatTheGroupCanCarry) {
    game->Story->specificReputations[5] = 0;
    const int bread = *Item::itemNumFromCatSubCat(1, 15);
    player->addCargo(bread, 0.2);
    player->addCargo(1, 50, false, true);
    // Read back from the cargo rather than taken as 50, so the later check compares with what was
    // really stored.
    const double water = player->findCargo(1)->amount();
    auto slave = freeing(PersonCategory::slave);
    clickOn(button(withSupplies));
    const Caravan& group = *game->Caravans.back();
    // Too little food: all of it goes.
    ASSERT_NE(group.findCargo(bread), nullptr);
    EXPECT_DOUBLE_EQ(group.findCargo(bread)->amount(), 0.2);
    // Handing over the whole 0.2 must remove the entry, not leave one with an amount of 0.
    EXPECT_EQ(player->findCargo(bread), nullptr);
    // No containers, no water: the player keeps it.
    EXPECT_EQ(group.findCargo(1), nullptr);
    EXPECT_DOUBLE_EQ(player->findCargo(1)->amount(), water);
    EXPECT_EQ(slave->category, PersonCategory::volunteer);
    // Leaving with supplies raises this reputation by 2, while leaving without them lowers it by 1
    // in the test of the walking group.
    EXPECT_EQ(reputation(5), 2);
}

} // namespace
} // namespace q2
