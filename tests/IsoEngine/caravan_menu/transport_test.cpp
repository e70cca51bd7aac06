/*
 * Exercises the transport page, which shows one selected unit at a time as numbered rows, marks
 * and a block for an animal, a car or a cart. The fixture makes units with known age, gender and
 * weight, show() opens the page and selects one, and the tests read the rows or press the buttons.
 * Actions that destroy a unit go through a confirmation box first, and approve() gives the yes.
 * Further tests cover renaming and its saved form, the tutorials of the pages, and a unit type
 * added to the shared type table for one test.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Data/TransportTypeTable.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "Interface/MathFunctions.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Stage.h"
#include "platform/serial/SavedFields.h"
#include "platform/text/TextUtil.h"
#include "transport_fixture.h"

namespace q2 {
namespace {

using testing::TransportMenuScreen;

// Captions on the page are in capitals, so the expected ones are raised from the same text table.
std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }

class Transport : public TransportMenuScreen {
protected:
    // Title and value of a row by its index. An unused row reads as two empty strings.
    std::pair<std::string, std::string> row(int r) const {
        const auto& line = menu->transportTextLines[std::size_t(r)];
        return {line.title->text(), line.value->text()};
    }
    void show(const std::shared_ptr<TransportUnit>& unit) {
        open(CaravanMenu::transportPage);
        menu->selectTransport(unit);
    }
    // A missing stack counts as 0, so tests need not care whether an item was used up or never
    // carried.
    double cargo(int type) const {
        const Item* stack = player->findCargo(type);
        return stack ? stack->amount() : 0;
    }
    // The player's yes, clicked on the confirmation box.
    void approve() {
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(menu->ConfirmDialogue->visible);
        runner.step();
        clickOn(*menu->ConfirmDialogue->approveButton);
    }
};

TEST_F(Transport, AnAnimalsRowsFollowItsAgeAndProducts) {
    // A suckling: milk in row 5, nothing in row 6, and the baby mark alone beside its gender.
    auto young = addAnimal(1, 30, 1);
    show(young);
    EXPECT_EQ(row(5).first, upper(1173) + ":");
    EXPECT_EQ(row(6), (std::pair<std::string, std::string>{"", ""}));
    // Mark 0 goes with gender 1, mark 1 with gender 2 and mark 2 with a young animal.
    EXPECT_TRUE(menu->transportPicSymbols[0]->visible);
    EXPECT_FALSE(menu->transportPicSymbols[1]->visible);
    EXPECT_TRUE(menu->transportPicSymbols[2]->visible);

    // An adult male of a type with no products: the title and "none" in the last row.
    auto adult = addAnimal(1, 800, 1);
    menu->selectTransport(adult);
    EXPECT_EQ(row(5).first, upper(1156) + ":");
    EXPECT_EQ(row(6).first, upper(1137) + ":");
    for (int mark = 2; mark <= 4; ++mark) EXPECT_FALSE(menu->transportPicSymbols[std::size_t(mark)]->visible);
    // Products fill the rows upwards from 19, with the title above them. Without products, title
    // and answer share row 19.
    EXPECT_EQ(row(19), (std::pair<std::string, std::string>{upper(1160) + ":", upper(949)}));
    EXPECT_EQ(row(16), (std::pair<std::string, std::string>{upper(1158) + ":", upper(919)}));
    EXPECT_EQ(menu->transportAnimalMeatValue->text(), rt::numberToString(0.35 * adult->weight) + " kg");

    // A female adult of a type with one product and milk: the title in row 17, products below.
    auto ewe = addAnimal(4, 800, 2);
    menu->selectTransport(ewe);
    // Two products take rows 18 and 19, which puts the title in row 17.
    ASSERT_EQ(ewe->produces().size(), 2u);
    EXPECT_EQ(row(17), (std::pair<std::string, std::string>{upper(1160) + ":", ""}));
    EXPECT_EQ(row(18).first, rt::toUpper(Item(87, 1).name()));
    EXPECT_EQ(row(18).second, "0.5");
    EXPECT_EQ(row(19).first, rt::toUpper(Item(86, 1).name()));
    EXPECT_TRUE(menu->transportPicSymbols[1]->visible);
    EXPECT_FALSE(menu->transportPicSymbols[5]->visible);
}

TEST_F(Transport, AgePregnancyAndPricesReadAsThePlayerCounts) {
    auto mare = addAnimal(7, 400, 2);
    mare->pregnant = true;
    mare->remainingPregnancy = 20;
    show(mare);
    // 400 days are read as one full year and one full month, and the days left over are dropped.
    EXPECT_EQ(menu->transportAnimalAgeValue->text(), "1Y 1M");
    EXPECT_EQ(menu->animalPregnancyLine1->text(), upper(3509));
    EXPECT_EQ(menu->animalPregnancyLine2->text(), upper(3510) + ": 2");
    EXPECT_TRUE(menu->transportPicSymbols[5]->visible);
    EXPECT_EQ(row(14).second, MathFunctions::NumberFormat(CaravanMenu::nearestFive(mare->price()), 0));

    // Prices go to the nearest multiple of five, with halves going up: 15012 is 2 above 15010 and
    // drops to it, 15013 is 2 below 15015 and rises, and 2.5 becomes 5.
    const std::pair<double, int> prices[] = {{15012, 15010}, {15013, 15015}, {15015, 15015}, {2.5, 5}, {0, 0}};
    for (const auto& [price, shown] : prices) EXPECT_EQ(CaravanMenu::nearestFive(price), shown) << price;
}

TEST_F(Transport, AWindCarAndACartShowTheirOwnBlocks) {
    auto sailer = addUnit(14);
    sailer->waterLevel = 0;
    show(sailer);
    EXPECT_EQ(row(3).second, "70%");
    EXPECT_EQ(row(5), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(row(6), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_TRUE(menu->transportWindPoweredText->visible);
    EXPECT_EQ(menu->transportCarWaterText->text(), rt::toUpper(Texts::fetch(14, 1, 4)) + ": 0/0");
    // With a capacity of 0 there is no share to fill, so the water bar draws nothing, while the
    // lubricant bar still does.
    EXPECT_TRUE(menu->transportCarWaterBar->graphics.empty());
    EXPECT_FALSE(menu->transportCarLubricantBar->graphics.empty());
    EXPECT_TRUE(menu->transportCarBlock->visible);
    EXPECT_FALSE(menu->transportAnimalBlock->visible || menu->transportCartBlock->visible);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("transport_car.png")));

    auto cart = addUnit(2);
    // Selecting a cart after the wind car has to clear what the car's page had switched on.
    menu->selectTransport(cart);
    EXPECT_FALSE(menu->transportWindPoweredText->visible);
    EXPECT_EQ(row(17), (std::pair<std::string, std::string>{upper(1159) + ":", upper(919)}));
    EXPECT_EQ(row(19).first, upper(1157) + ":");
    EXPECT_TRUE(menu->transportCartBlock->visible);
    for (const auto& mark : menu->transportPicSymbols) EXPECT_FALSE(mark->visible);
}

TEST_F(Transport, LubricantMovesOnlyWhatTheCargoHolds) {
    auto cart = addUnit(2);
    // Emptied, so that the cart has room for 0.5 while the cargo holds just 0.2.
    cart->lubricantLevel = 0;
    player->addCargo(ItemType::lubricant, 0.2, false, true);
    show(cart);
    clickOn(*menu->transportCartLubricantButton);
    // The smaller of room and stock moves: 0.2 out of a possible 0.5, which uses up the stack.
    EXPECT_DOUBLE_EQ(cart->lubricantLevel, 0.2);
    EXPECT_EQ(cargo(ItemType::lubricant), 0);
    EXPECT_EQ(menu->transportCartLubricantText->text(), upper(1177) + ": 0.2/0.5");
    // With the cargo empty, a second click changes nothing, though the cart still has room.
    clickOn(*menu->transportCartLubricantButton);
    EXPECT_DOUBLE_EQ(cart->lubricantLevel, 0.2);
}

TEST_F(Transport, AbandoningSelectsTheNewLastAndEmptiesThePageAtTheEnd) {
    auto first = addUnit(2), second = addUnit(8);
    open(CaravanMenu::transportPage);
    // The page takes its unit from the list's index, so the index is set and the list then rebuilt
    // to apply it.
    menu->transportList->selectedItem = 1;
    menu->setTransportList();
    ASSERT_EQ(menu->selectedTransport, second);
    clickOn(*menu->transportAbandonButton);
    ASSERT_TRUE(menu->ConfirmDialogue->visible);
    // The question names the unit about to be lost.
    EXPECT_NE(menu->ConfirmDialogue->text->text().find(rt::toUpper(second->name())), std::string::npos);
    approve();
    EXPECT_EQ(player->Transport.size(), 1u);
    // The index of the abandoned unit no longer exists, so the selection falls back to the unit
    // now last.
    EXPECT_EQ(menu->selectedTransport, first);

    menu->abandonTransport();
    approve();
    // With the last unit gone nothing is selected, and the note replaces the list and the rows.
    EXPECT_EQ(menu->selectedTransport, nullptr);
    EXPECT_FALSE(menu->transportList->visible);
    EXPECT_TRUE(menu->transportNoTransportText->visible);
    EXPECT_FALSE(menu->transportTextLines[0].title->visible);
}

TEST_F(Transport, SlaughteringAPullerFreesItsCartAndRidersAndFillsTheCargo) {
    auto ox = addAnimal(6, 900, 1), cart = addUnit(8);
    // Gives the ox a cart and a rider, two links that would point at a removed animal if
    // slaughtering left them alone.
    hook(*ox, *cart);
    auto rider = addPerson(PersonCategory::volunteer);
    seat(*ox, Rider(rider.get()));
    show(ox);
    // The expected yields are taken from the living animal, before slaughtering changes anything.
    // Meat is 0.35 of its weight.
    const double meat = 0.35 * ox->weight, skins = ox->skinAmount();
    menu->slaughterAnimal();
    approve();
    EXPECT_EQ(cart->attachedTo, nullptr);
    EXPECT_EQ(rider->passengerIn, nullptr);
    // The test's own shared pointer keeps the ox alive after it has left the caravan, so its meat
    // type can still be read.
    EXPECT_DOUBLE_EQ(cargo(ox->meat()), meat);
    EXPECT_DOUBLE_EQ(cargo(78), skins);
    EXPECT_EQ(player->Transport.size(), 1u);
    EXPECT_EQ(menu->selectedTransport, cart);
}

TEST_F(Transport, TheRenameWindowTakesTheFocusAndAnEmptyNameStays) {
    auto donkey = addAnimal(1, 800, 1);
    show(donkey);
    clickOn(*menu->transportAnimalRenameButton);
    auto& w = menu->transportChangeNameWindow;
    ASSERT_TRUE(w.display->visible);
    EXPECT_EQ(stage.focus(), w.textLine.get());
    EXPECT_EQ(w.textLine->text(), donkey->name());
    // The old name comes up fully selected, so that typing replaces it.
    EXPECT_EQ(w.textLine->selectionBeginIndex(), 0);
    EXPECT_EQ(w.textLine->selectionEndIndex(), w.textLine->length());
    EXPECT_EQ(w.textLine->maxChars(), 25);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("transport_rename.png")));

    w.textLine->setText("");
    clickOn(*w.confirmButton);
    EXPECT_FALSE(w.display->visible);
    // An empty given name differs from having none: the optional is set, and so the name stays
    // empty instead of falling back to the one of the type.
    ASSERT_TRUE(donkey->givenName.has_value());
    EXPECT_EQ(donkey->name(), "");
    EXPECT_EQ(menu->transportName->text(), "");
    TransportUnit reloaded(1); // and so it is saved: the catalogue name does not come back
    // Writes the donkey's saved fields and reads them into a new unit of the same type, which
    // would show its type's name if the empty one had been lost.
    ASSERT_TRUE(
        rt::readSaved(reloaded, rt::writeSaved(*donkey, TransportUnit::variablesToSave), TransportUnit::variablesToSave)
            .ok());
    EXPECT_EQ(reloaded.name(), "");

    // Cancelling throws away the typed text and leaves the name as it was.
    menu->renameAnimal();
    w.textLine->setText("Dusty");
    clickOn(*w.cancelButton);
    EXPECT_FALSE(w.display->visible);
    EXPECT_EQ(donkey->name(), "");
}

TEST_F(Transport, TheAnimalPageAsDrawn) {
    auto camel = addAnimal(9, 2000, 2);
    camel->pregnant = true;
    camel->remainingPregnancy = 60;
    addUnit(10);
    addUnit(15);
    // A pregnant female is shown with two more units in the list, so the picture holds the marks,
    // the pregnancy lines and several list rows.
    show(camel);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("transport_animal.png")));
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("transport_animal_1080.png")));
}

TEST_F(Transport, PageTutorialsComeOnSwitchingNotOnOpening) {
    struct Case {
        std::optional<int> openOn;
        int tab; // clicked after opening, then away and back; -1 none
        std::vector<int> shown;
    };
    // Opening the menu straight on a page gives just tutorial 9, the menu's own. Reaching the page
    // by its tab adds 12, 13 or 14.
    const Case cases[] = {
        {CaravanMenu::transportPage, -1, {9}},           {CaravanMenu::cartsPage, -1, {9}},
        {CaravanMenu::passengersPage, -1, {9}},          {std::nullopt, CaravanMenu::transportPage, {9, 12}},
        {std::nullopt, CaravanMenu::cartsPage, {9, 13}}, {std::nullopt, CaravanMenu::passengersPage, {9, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // Builds a fresh game for each case, so no tutorial counts as seen from the one before.
        rebuild([](GameData& g) {
            g.showTutorial = true;
            g.Caravans[0]->addTransport(std::make_shared<TransportUnit>(1)); // carries, pulls and is an animal
        });
        // Dismisses a tutorial if one is up, so that it does not stand in the way of the next
        // click.
        auto proceed = [this] {
            if (game->tutorialOn) game->tutorialProceed();
        };
        // Forgets what the travel map has shown, which leaves the menu's tutorials to be counted.
        game->displayedTutorials.clear();
        proceed(); // the travel map's own
        open(c.openOn);
        proceed();
        if (c.tab >= 0) {
            for (int tab : {c.tab, int(CaravanMenu::crewPage), c.tab}) {
                clickTab(tab);
                proceed();
            }
        }
        std::vector<int> shown;
        for (const auto& [n, on] : game->displayedTutorials)
            if (on) shown.push_back(n);
        EXPECT_EQ(shown, c.shown);
    }
}

// A unit type of our own making: a draught animal whose meat is no item, with no picture of its own.
TEST_F(Transport, ATypeWithoutMeatOrPictureStillWorks) {
    std::ifstream in(TransportTypeTable::defaultFile());
    // Reads the whole type table into memory, so that one more row can be inserted as text.
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string rows = "\"rows\": {";
    const auto at = table.find(rows);
    ASSERT_NE(at, std::string::npos);
    // The new row goes in right after the opening brace, before the existing rows, and therefore
    // ends with a comma.
    table.insert(at + rows.size(),
                 R"("99": {"category": 1, "name": 890, "speed": 5, "noticeability": 30, "width": 1, "height": 2,
                 "imageWidth": 100, "imageHeight": 100, "zHeight": 1.5, "elevation": 3, "armor": 0,
                 "fireResistance": 0, "explosionResistance": 0, "maxHealth": 150, "capacity": 50, "weight": 160,
                 "passengers": 1, "passengerSpaces": 5, "price": 15000, "canDragCarts": true,
                 "forageConsumption": 3, "waterConsumption": 6, "milkConsumption": 0.9, "droughtTolerance": 1,
                 "meat": 65000, "skinAmount": 2.3, "lifespan": 360, "gestation": 360, "lactation": 120, "maturity": 720,
                 "averageKids": 1, "segments": [[0.4, 0.5], [0.5, 0.4], [0.6, 0.5], [0.5, 0.6, true]]},)");
    const std::string file = ::testing::TempDir() + "transport_types_meatless.json";
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before it is loaded.
    std::ofstream(file) << table;
    const auto problems = TransportTypeTable::load(file);
    std::remove(file.c_str());
    // The type table is shared by the whole program. The destructor puts the default one back even
    // when an ASSERT leaves the test early, so it is declared ahead of the first check that
    // follows the load.
    struct Restore {
        ~Restore() { TransportTypeTable::load(TransportTypeTable::defaultFile()); }
    } restore;
    // The message is evaluated only on failure, when there is a first problem to read.
    ASSERT_TRUE(problems.empty()) << problems.front();

    auto odd = addAnimal(99, 800, 1);
    // Confirms the premise: the meat number 65000 has no item data behind it.
    ASSERT_FALSE(Item::getDataFromType(odd->meat()));
    show(odd);
    // A type without a picture of its own must still give the page something to draw.
    EXPECT_NE(menu->transportPicFG, nullptr);
    const std::size_t stacks = player->Cargo.size();
    menu->slaughterAnimal();
    approve();
    // One stack more and not two: the skins go in, and the meat is skipped.
    EXPECT_EQ(player->Cargo.size(), stacks + 1); // the skins, and no stack of an unknown item
    EXPECT_EQ(player->findCargo(odd->meat()), nullptr);
    EXPECT_GT(cargo(78), 0);
}

} // namespace
} // namespace q2
