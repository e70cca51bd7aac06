/*
 * Builds a small caravan, opens the caravan menu on its overview page and compares the written
 * texts with the state of the player. The fixture helpers read the page's figures and supply rows
 * by name, so the tests check what a player would read rather than the sums behind it. Changes
 * made straight on the player do not reach the page by themselves. A button, a closing window, a
 * tab switch or a call to updateData has to refresh it, and several tests rely on the stale text
 * in between.
 */
#include <cmath>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/core/SeededRandom.h"
#include "caravan_menu_fixture.h"
#include "platform/text/TextUtil.h"
#include "shell/SettingsWindow.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;

constexpr int driedFruit = 15; // goods row: food, 1 kg a unit, 40 % water
constexpr int radio = 27; // goods row: a device drawing 550 W and nothing else
constexpr int animalType = 9, cartType = 10;

// The lookup result is dereferenced unchecked, so the row must exist in category 1.
int goods(int row) { return *Item::itemNumFromCatSubCat(1, row); }

class Overview : public CaravanMenuScreen {
protected:
    std::string value(const char* stem) const { return menu->overviewFigures.at(stem).value->text(); }
    std::string title(const char* stem) const { return menu->overviewFigures.at(stem).title->text(); }
    // Column 0 is what is available and 1 what is produced; any other number reads what is
    // consumed.
    std::string cell(const char* supply, int column) const {
        const CaravanMenu::SupplyRow& row = menu->supplies.at(supply);
        return (column == 0 ? row.available : column == 1 ? row.produced : row.consumed)->text();
    }
};

TEST_F(Overview, FiguresCountTheCaravanByKindAndTheSuppliesReadWithTheirUnits) {
    addPerson(PersonCategory::mercenary, 100);
    addPerson(PersonCategory::mercenary, 50);
    addPerson(PersonCategory::prisoner, 999); // only mercenaries draw wages
    addPerson(PersonCategory::slave);
    addPerson(PersonCategory::other);
    addPerson(PersonCategory::leavingMercenary, 70);
    player->Transport.push_back(std::make_shared<TransportUnit>(animalType));
    player->Transport.push_back(std::make_shared<TransportUnit>(cartType));
    player->addCargo(goods(driedFruit), 30);
    player->addCargo(goods(radio), 1);
    open(CaravanMenu::overviewPage);

    // The seven people are the leader and the six added above, and the five kinds add up to them:
    // 1 + 2 + 1 + 1 + 2. The leaving mercenary is neither among the two mercenaries nor in the
    // wages, which are 100 + 50 = 150.
    const std::pair<const char*, const char*> counts[] = {
        {"totalMen", "7"}, {"volunteers", "1"},    {"mercenaries", "2"}, {"prisoners", "1"}, {"slaves", "1"},
        {"other", "2"},    {"totalSalary", "150"}, {"animals", "1"},     {"carts", "1"},     {"cars", "0"},
    };
    for (const auto& [stem, expected] : counts) EXPECT_EQ(value(stem), expected) << stem;
    EXPECT_EQ(title("totalMen"), "PEOPLE:");
    EXPECT_TRUE(std::regex_match(value("maxSpeed"), std::regex(R"(\d+(\.\d)?)"))) << value("maxSpeed");
    EXPECT_EQ(value("moving"), "YES");

    // Before the plus stands water carried as such, after it the water held in food: 30 units of 1
    // kg at 40 % give 12 L.
    EXPECT_EQ(cell("water", 0), "0+12 L");
    // No device makes water; the animal's milk carries some.
    EXPECT_TRUE(std::regex_match(cell("water", 1), std::regex(R"(0\+\d+(\.\d)? L/day)"))) << cell("water", 1);
    // Compares just the last five characters, the unit with its space.
    EXPECT_EQ(cell("food", 0).substr(cell("food", 0).size() - 5), " kcal");
    EXPECT_EQ(cell("fuel", 2), "0 L/day + 0 L/100km");
    // Nothing produces power, so the balance is the radio's draw with a minus sign.
    EXPECT_EQ(cell("electricity", 0), "-550 W");
    EXPECT_EQ(cell("electricity", 2), "550 W");
    EXPECT_EQ(cell("meds", 1), "0 g/day");
}

TEST_F(Overview, ACaravanWithNothingShowsZerosAndNoFigureIsEverNotANumber) {
    player->removePerson(leader.get());
    open(CaravanMenu::overviewPage);
    for (const char* stem : {"totalMen", "averageMorale", "totalSalary", "animals", "maxCapacity"})
        EXPECT_EQ(value(stem), "0") << stem;
    EXPECT_EQ(value("maxSpeed"), "0");
    EXPECT_EQ(cell("food", 0), "0 kcal");
    EXPECT_EQ(cell("water", 0), "0+0 L");
    // With nobody to look out, sight is infinite. The page has to turn that into "0", which the
    // next line checks for the whole skill list.
    ASSERT_TRUE(std::isinf(player->sight()));
    for (const auto& skill : menu->collectiveSkillValues) EXPECT_EQ(skill->text(), "0");
}

TEST_F(Overview, TitlesAreCutWithAFullStopWhereTheyWouldReachTheValue) {
    open(CaravanMenu::overviewPage);
    // The width of the first k characters of a title, as the overview writes them.
    auto prefixWidth = [](const std::string& title, std::size_t k) {
        // substr stops at the end of the string, so asking for eleven characters of a ten-letter
        // name measures the whole name.
        EngineText field(title.substr(0, k), 0xFFFFFF, 12, "left");
        return field.textWidth();
    };
    const std::string name = "ABCDEFGHIJ";
    const double valueWidth = menu->overviewFigures.at("totalMen").value->textWidth();
    // A width halfway between k and k + 1 characters, so that k fit and the next does not, with no
    // dependence on exact font metrics.
    auto roomBetween = [&](std::size_t k) { return (prefixWidth(name, k) + prefixWidth(name, k + 1)) / 2; };
    struct Case {
        double room;
        const char* shown;
    };
    // The full stop marks a cut and the colon follows it. Room for five letters gives "ABCDE.:",
    // and no room at all leaves the two marks alone.
    const Case cases[] = {
        {roomBetween(10) + 50, "ABCDEFGHIJ:"}, // fits
        {roomBetween(9), "ABCDEFGHIJ:"}, // only the last character is over: whole
        {roomBetween(5), "ABCDE.:"},
        {0, ".:"},
    };
    for (const Case& c : cases) {
        // The width passed covers the title's room, the value and a gap of 30, so c.room is
        // exactly what is left for the title.
        menu->updateOverviewValue("totalMen", name, "7", c.room + valueWidth + 30);
        EXPECT_EQ(title("totalMen"), c.shown) << c.room;
    }
}

TEST_F(Overview, EachShareOutChangesTheCaravanAndTheFiguresAtOnce) {
    rt::SeededRandom::setSeed(11); // a drawn animal can be too weak for the cart; this one pulls it
    auto animal = std::make_shared<TransportUnit>(animalType);
    auto cart = std::make_shared<TransportUnit>(cartType);
    player->addTransport(animal);
    player->addTransport(cart);
    open(CaravanMenu::overviewPage);
    const std::string before = value("maxCapacity");

    clickOn(*menu->distributeButtons[3]); // carts
    EXPECT_EQ(cart->attachedTo, animal.get());
    EXPECT_EQ(value("maxCapacity"), MathFunctions::NumberFormat(player->maxCargo(), 0));
    EXPECT_NE(value("maxCapacity"), before);

    // A seat is a link with two ends, the carrier's list and the rider's passengerIn. Both are set
    // by hand here, so the page has to be told through updateData.
    animal->Passengers.push_back(Rider(leader.get()));
    leader->passengerIn = animal.get();
    menu->updateData();
    const std::string seated = value("availableCapacity");
    clickOn(*menu->distributeButtons[5]); // empty every seat
    EXPECT_EQ(leader->passengerIn, nullptr);
    EXPECT_NE(value("availableCapacity"), seated);
}

TEST_F(Overview, ClosingTheSettingsWindowRefreshesTheFigures) {
    open(CaravanMenu::overviewPage);
    clickOn(*menu->settingsButton);
    ASSERT_TRUE(menu->settingsWindow->visible);
    addPerson(PersonCategory::slave);
    // The new slave is not counted yet, which shows that closing the window is what refreshes the
    // figure.
    EXPECT_EQ(value("slaves"), "0");
    clickOn(*menu->settingsWindow->closeButton);
    EXPECT_FALSE(menu->settingsWindow->visible);
    EXPECT_EQ(value("slaves"), "1");
}

TEST_F(Overview, TheSkillsWindowKeepsTheValuesOfTheLastTimeThePageShowed) {
    open(CaravanMenu::overviewPage);
    const std::size_t sight = 5; // times 100
    // Rounds to the nearest whole number with halves going up: 123.4 gives 123 and 123.5 gives
    // 124.
    const std::string seen = rt::numberToString(std::floor(player->sight() * 100 + 0.5));
    // A sight of "0" would make the last check pass even if nothing had been refreshed.
    ASSERT_NE(seen, "0");
    EXPECT_EQ(menu->collectiveSkillValues[sight]->text(), seen);

    player->removePerson(leader.get()); // nobody left to look out
    // Opening the window does not recompute the skills, so it still shows the sight of the leader
    // who has gone.
    clickOn(*menu->skillsButton);
    EXPECT_TRUE(menu->skillsWindow->visible);
    EXPECT_EQ(menu->collectiveSkillValues[sight]->text(), seen);
    clickTab(CaravanMenu::crewPage); // the backdrop keeps the tabs from the pointer
    EXPECT_EQ(menu->category, CaravanMenu::overviewPage);

    clickAt(440, 425); // its close button, centred under the list
    EXPECT_FALSE(menu->skillsWindow->visible);
    // Leaving the page and coming back is what recomputes the values.
    clickTab(CaravanMenu::crewPage);
    clickTab(CaravanMenu::overviewPage);
    EXPECT_EQ(menu->collectiveSkillValues[sight]->text(), "0");
}

} // namespace
} // namespace q2
