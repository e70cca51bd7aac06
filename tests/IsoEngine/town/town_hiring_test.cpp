/*
 * Checks the hiring page of a town that holds nobody but the people a test adds. What the page
 * offers follows from the salary, the player's money and the relation with the person's faction.
 * Showing the page also changes people, raising a salary to its floor and drawing a stranger's
 * morale, so the tests set these values before entering or call setScreen after changing them.
 */
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "IsoEngine/entities/Character.h"
#include "platform/core/Random.h"
#include "town_fixture.h"

namespace q2::testing {
namespace {

constexpr int hireTown = 15;
constexpr int theirFaction = 5;

class TownHiring : public TownScreen {
protected:
    void SetUp() override {
        TownScreen::SetUp();
        player->category = CaravanCategory::player;
        town = &makeTown(hireTown, {});
    }
    std::shared_ptr<Character> addPerson(double salary = 0) {
        auto person = std::make_shared<Character>(CharacterSettings{});
        person->faction = theirFaction;
        person->salary = salary;
        town->people.push_back(person);
        return person;
    }
    // The lowest salary the person takes at a relation (none: unscaled).
    static double floorAt(Character& person, double relation = NAN) {
        // recalculateSalary raises a salary and does not lower it, so the floor appears when
        // starting from zero. The person's own salary is put back afterwards.
        const double kept = person.salary;
        person.salary = 0;
        person.recalculateSalary(relation);
        const double floor = person.salary;
        person.salary = kept;
        return floor;
    }
    Town* town = nullptr;
};

TEST_F(TownHiring, TheHireButtonOrOneOfItsNoticesShowsForAPerson) {
    auto person = addPerson();
    struct Case {
        double money; // less the salary
        double relation;
        TownMode::HireState state;
    };
    // Money exactly equal to the salary is enough, and 0.01 less is not. Hostility starts at -20
    // itself, while -19.9 still allows hiring, and it wins over too little money in the last case.
    for (const Case c : {Case{0, 0, TownMode::HireState::hire}, Case{-0.01, 0, TownMode::HireState::noMoney},
                         Case{100, -20, TownMode::HireState::hostile}, Case{100, -19.9, TownMode::HireState::hire},
                         Case{-100, -25, TownMode::HireState::hostile}}) {
        SCOPED_TRACE(std::to_string(c.money) + " at " + std::to_string(c.relation));
        game->setFactionRelations(theirFaction, 0, c.relation);
        person->salary = 0;
        // Raised here to the same floor that entering reaches, so the player's money can be set
        // relative to the final salary.
        person->recalculateSalary(c.relation);
        player->money = person->salary + c.money;
        auto screen = enter(hireTown, 3);
        EXPECT_EQ(screen->selectedPerson, person);
        EXPECT_EQ(screen->hireState(*person), c.state);
        EXPECT_EQ(screen->hirePlate->visible, c.state == TownMode::HireState::hire);
        EXPECT_EQ(screen->noMoneyText->visible, c.state == TownMode::HireState::noMoney);
        EXPECT_EQ(screen->hostileText->visible, c.state == TownMode::HireState::hostile);
        if (c.state == TownMode::HireState::hostile) {
            EXPECT_EQ(screen->hostileText->text(), Texts::fetch(6798, person->gender, 38));
        }
        game->setMode(GameData::travelMode);
    }
}

TEST_F(TownHiring, TheFactionsViewScalesTheSalaryFloor) {
    auto person = addPerson();
    const double base = floorAt(*person);
    ASSERT_GT(base, 0);
    struct Case {
        double relation, factor;
    };
    // The factor is 1 minus a thousandth of the relation, but not below 0.4: 100 gives 0.9, -100
    // gives 1.1, and 900 gives the same 0.4 as 600.
    for (const Case c : {Case{100, 0.9}, Case{600, 0.4}, Case{900, 0.4}, Case{-100, 1.1}}) {
        SCOPED_TRACE(c.relation);
        game->setFactionRelations(theirFaction, 0, c.relation);
        // Back to zero, or the higher floor of an earlier round would stay in place of a lower
        // one.
        person->salary = 0;
        enter(hireTown, 3);
        EXPECT_NEAR(person->salary, base * c.factor, 1e-6 * base);
        game->setMode(GameData::travelMode);
    }
    // Never lowered: a salary above the floor stays.
    person->salary = base * 3;
    enter(hireTown, 3);
    EXPECT_DOUBLE_EQ(person->salary, base * 3);
}

TEST_F(TownHiring, StrangersMoraleIsDrawnAtEveryShowingAndAFormerHandsIsKept) {
    // A set seed makes the draws repeatable. More than three different values in twenty showings
    // prove that setScreen draws the morale anew and does not keep the one from entering.
    rt::Random::reseed(3);
    auto former = addPerson(), stranger = addPerson();
    former->wasInPlayersCaravan = true;
    former->setMorale(77);
    game->setFactionRelations(theirFaction, 0, 50);
    auto screen = enter(hireTown, 3);
    std::set<double> drawn;
    for (int i = 0; i < 20; ++i) {
        screen->setScreen();
        EXPECT_DOUBLE_EQ(former->morale(), 77);
        EXPECT_GE(stranger->morale(), 45);
        EXPECT_LE(stranger->morale(), 65);
        drawn.insert(stranger->morale());
    }
    EXPECT_GT(drawn.size(), 3u);
}

TEST_F(TownHiring, HiringPaysTheFirstWeekAndTakesThePersonOutOfTheTown) {
    auto first = addPerson(), second = addPerson();
    town->population = 80;
    // Starts below zero: hiring takes one from the population but brings this count to 0, not to
    // -3.
    town->unemployed = -2;
    const double now = game->Time;
    auto screen = enter(hireTown, 3);
    // Wages above both floors, so the refreshes keep them.
    first->salary = second->salary = 1e5;
    // Enough for one salary of 100,000 and not for two, so the second person meets the notice
    // about money.
    player->money = 1.5e5;
    screen->setScreen();
    ASSERT_EQ(screen->selectedPerson, first);
    click({320, 134}); // the hire button
    EXPECT_EQ(player->People.back(), first);
    EXPECT_TRUE(first->wasInPlayersCaravan);
    // The first week, 604800 seconds, is paid on hiring, so the next pay day lies that far ahead.
    EXPECT_DOUBLE_EQ(first->payDay, now + 604800);
    EXPECT_DOUBLE_EQ(player->money, 5e4);
    EXPECT_EQ(town->people, std::vector<std::shared_ptr<Character>>{second});
    EXPECT_DOUBLE_EQ(town->population, 79);
    EXPECT_DOUBLE_EQ(town->unemployed, 0);
    // The next one is judged against what is left.
    EXPECT_EQ(screen->selectedPerson, second);
    EXPECT_TRUE(screen->noMoneyText->visible);
    EXPECT_EQ(screen->moneyText->text(), "CASH: 50,000.00");

    player->money = 1e5; // exactly the salary
    screen->setScreen();
    screen->hirePerson();
    EXPECT_DOUBLE_EQ(player->money, 0);
    EXPECT_EQ(screen->selectedPerson, nullptr);
    EXPECT_TRUE(screen->noPeopleText->visible);
    EXPECT_FALSE(screen->hiringDetails->visible);
    EXPECT_FALSE(screen->peopleList->visible);
}

TEST_F(TownHiring, TheHiringTutorialWaitsForSomeoneToHire) {
    game->showTutorial = true;
    game->displayedTutorials[0] = game->displayedTutorials[1] = true; // the map's, on leaving
    enter(hireTown, 3);
    // With nobody to hire the tutorial is not marked as displayed, so it can still come on a later
    // visit.
    EXPECT_FALSE(game->displayedTutorials[22]);
    game->setMode(GameData::travelMode);
    addPerson();
    enter(hireTown, 3);
    EXPECT_TRUE(game->displayedTutorials[22]);
}

TEST_F(TownHiring, PictureOfTheHiringPage) {
    for (int i = 0; i < 4; ++i) addPerson();
    player->money = 2000;
    auto screen = enter(hireTown, 3);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("town_hiring.png")));
    ASSERT_EQ(screen->selectedPerson, town->people[0]);
}

} // namespace
} // namespace q2::testing
