/*
 * Drives the caravan menu's cargo page as a player would: stacks are put straight into the
 * player's caravan, one is chosen on the page, and the tests then read back the visible fields,
 * buttons, dialogues and the stack's own amounts. A stack's inUse is the figure much of this turns
 * on, since the page treats the free part, amount minus inUse, differently from the rest. The
 * shared fixture adds stacks and chooses them; one derived fixture starts with the window for
 * taking things back from their owners already open, another samples the pixels and legend of the
 * weight chart. Stacks added directly are unknown to the list until it is refilled, which is why
 * choosing one refills it first.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "caravan_menu_fixture.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;

// Item type numbers. Those from 981 up have no row until a test registers one with good(), which
// has to happen before a stack of that type is added.
enum : int {
    water = 1,
    rifle = 2,
    ammo = 29,
    firstAidKit = 42,
    waterSkin = 65,
    meal = 72,
    flour = 70, // divisible
    juice = 77, // a liquid that is food
    lamp = 82, // a device running on electricity
    generator = 81, // a device burning fuel
    townMap = 136, // towns 23 to 32
    doctrineBook = 105,
    // Goods made for a test.
    namedItem = 981,
    needyDevice = 982,
    brokenMap = 983,
    brokenBook = 984,
    heavyFood = 985,
};

class Cargo : public CaravanMenuScreen {
protected:
    // Hands out the caravan's own stack, so a test that keeps the pointer sees later changes to
    // it. Null when the type is absent, for example after all of it was thrown away.
    std::shared_ptr<Item> stack(int type) const {
        for (const auto& s : player->Cargo)
            if (s->type == type) return s;
        return nullptr;
    }
    // The in-use amount is assigned, not added: a second call for the same type replaces the
    // earlier figure, even with the default 0.
    std::shared_ptr<Item> cargo(int type, double amount, double inUse = 0) {
        player->addCargo(type, amount, false, true);
        auto s = stack(type);
        s->inUse = inUse;
        return s;
    }
    // One number serves as both the goods row and the item type. Calling it again with the same
    // number replaces the row, and stacks that already exist show the new data at the next
    // updateCargo().
    void good(int type, const GoodsType& row) {
        Item::setGood(type, row);
        Item::setItem(type, 1, type);
    }
    // The cargo page on, the stack chosen as the player would.
    void choose(int type) {
        // The page is opened only when another one is showing; otherwise the stack is chosen on
        // the page as it stands.
        if (menu->category != CaravanMenu::cargoPage) open(CaravanMenu::cargoPage);
        // Tests add stacks behind the menu's back, so the list is refilled to give the wanted
        // stack a card, and a frame is run before the card's place on the stage is asked for.
        menu->setCargoList();
        runner.step();
        // A card scrolled out of sight is chosen as the list would report it.
        for (const ListEntry& card : menu->cargoList->finalList)
            if (card.item.item() == stack(type).get()) {
                // A card is clicked only while its centre is more than 40 above the list's bottom
                // edge. Otherwise the page's handler is called with the same stack, so both ways
                // end in the same selection.
                if (centreOf(*card.pic).y < menu->cargoList->y + menu->cargoList->listSize - 40) clickOn(*card.pic);
                else menu->cargoSelectItem(stack(type));
            }
        // An ASSERT leaves only this helper: the failure is recorded, but the calling test carries
        // on.
        ASSERT_EQ(menu->cargoSelected, stack(type));
    }
    // Names come out in the order of this table, not by place on the page, so an expected list has
    // to keep the same order to compare equal.
    std::vector<std::string> shownButtons() const {
        const std::vector<std::pair<std::string, std::shared_ptr<Button>>> all{
            {"seePrices", menu->seePricesButton},
            {"throwAway", menu->cargoThrowAwayButton},
            {"chart", menu->cargoWeightChartButton},
            {"removeFromUse", menu->cargoRemoveFromUseButton},
            {"read", menu->cargoReadButton},
            {"onOff", menu->cargoDeviceOnOffButton},
            {"containers", menu->cargoManageContainersButton}};
        std::vector<std::string> shown;
        for (const auto& [name, button] : all)
            if (button->visible) shown.push_back(name);
        return shown;
    }
    static std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }
    // Requires a question to be up already, so a test that expects none fails here instead of
    // clicking at nothing.
    void approve() {
        ASSERT_TRUE(menu->ConfirmDialogue->visible);
        runner.step();
        clickOn(*menu->ConfirmDialogue->approveButton);
    }
    // Towns are indexed by their number, so the vector needs one slot more than the highest: 23 to
    // 32 gives 33 slots, and those below 23 get no town here.
    void addTowns(int from, int to) {
        game->Towns.resize(std::size_t(to) + 1);
        for (int n = from; n <= to; ++n) game->Towns[std::size_t(n)] = std::make_shared<Town>(n, game.get());
    }
};

TEST_F(Cargo, TheTabOpensThePageOnTheFirstStack) {
    cargo(meal, 4);
    cargo(water, 20);
    // Starting on another page makes the tab click the thing that brings the cargo page up.
    open(CaravanMenu::overviewPage);
    clickTab(CaravanMenu::cargoPage);
    EXPECT_EQ(menu->category, CaravanMenu::cargoPage);
    ASSERT_EQ(menu->cargoList->finalList.size(), 2u);
    // Compared with the first card instead of with meal or water, so the test does not depend on
    // how the list sorts.
    EXPECT_EQ(menu->cargoSelected.get(), menu->cargoList->finalList[0].item.item());
    EXPECT_TRUE(menu->cargoName->visible);
    EXPECT_EQ(menu->cargoList->filterButtonsArr.size(), 12u);
}

TEST_F(Cargo, AnEmptyCargoShowsOnlyTheListAndThePictureGround) {
    open(CaravanMenu::cargoPage);
    EXPECT_EQ(menu->cargoSelected, nullptr);
    EXPECT_TRUE(menu->cargoList->visible);
    EXPECT_TRUE(menu->cargoPicBG->visible);
    EXPECT_TRUE(shownButtons().empty());
    for (const auto& field : {menu->cargoName, menu->warningText, menu->availableAmountText, menu->additionalInfoText})
        EXPECT_FALSE(field->visible);
    EXPECT_FALSE(menu->cargoInfoArea->visible);
}

TEST_F(Cargo, ButtonsFollowTheKindOfStack) {
    struct Case {
        int type;
        double amount, inUse;
        std::vector<std::string> buttons;
    };
    // Throwing away needs a free part: 3 meals with none in use have it, 2 rifles with 2 in use do
    // not. Of the stacks with some in use, the book and the rifles offer removal from use, while
    // water, skins and the lamp do not; the lamp has its switch instead.
    const std::vector<Case> cases{
        {meal, 3, 0, {"throwAway", "chart"}},
        {townMap, 1, 0, {"throwAway", "chart", "read"}},
        {doctrineBook, 1, 1, {"chart", "removeFromUse", "read"}},
        {rifle, 2, 2, {"chart", "removeFromUse"}}, // wholly in use: nothing to throw
        {water, 10, 4, {"throwAway", "chart", "containers"}}, // never removed from use
        {waterSkin, 2, 1, {"throwAway", "chart", "containers"}},
        {lamp, 1, 1, {"chart", "onOff"}},
    };
    for (const Case& c : cases) {
        cargo(c.type, c.amount, c.inUse);
        choose(c.type);
        EXPECT_EQ(shownButtons(), c.buttons) << "item " << c.type;
    }
    // A known price for the goods adds the prices button and changes nothing else about the meal
    // stack. Choosing it again makes the page look at the known prices afresh.
    game->knownPrices.push_back(KnownPrice{meal});
    choose(meal);
    EXPECT_EQ(shownButtons(), (std::vector<std::string>{"seePrices", "throwAway", "chart"}));
    // The cargo is not cleared between the cases, so each of them has left one stack, the wholly
    // used rifles, book and lamp among them.
    EXPECT_EQ(menu->cargoList->finalList.size(), cases.size()) << "a stack wholly in use is still listed";
}

TEST_F(Cargo, TheContainersButtonOpensTheContainersWindowAndItsOKRefreshesTheList) {
    cargo(water, 1);
    cargo(waterSkin, 2);
    choose(water);
    clickOn(*menu->cargoManageContainersButton);
    ASSERT_TRUE(menu->manageContainers.disp->visible);
    // Added while the window is open, so its card can only come from a refill on closing.
    cargo(meal, 3); // a stack the list has not seen yet
    runner.step();
    clickOn(*menu->manageContainers.OKButton);
    if (menu->ConfirmDialogue->visible) approve(); // what the containers cannot hold is poured out
    EXPECT_FALSE(menu->manageContainers.disp->visible);
    const auto& cards = menu->cargoList->finalList;
    EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [&](const ListEntry& card) {
        return card.item.item() == stack(meal).get();
    })) << "closing refilled the cargo list";
}

TEST_F(Cargo, TheLinesOfAStack) {
    GoodsType row;
    row.weight = 0.5;
    row.price = 3;
    row.name = 1255; // 26 characters
    good(namedItem, row);
    cargo(namedItem, 2);
    choose(namedItem);
    // A name of 26 characters is cut to 24 and given a full stop, 25 in all. The next name has
    // exactly 25 and must stay whole, which pins the limit from both sides.
    EXPECT_EQ(menu->cargoName->text(), rt::toUpper(Texts::fetch(1255)).substr(0, 24) + ".");
    row.name = 2; // 25 characters
    good(namedItem, row);
    menu->updateCargo();
    EXPECT_EQ(menu->cargoName->text(), rt::toUpper(Texts::fetch(2)));
    // Two units at 0.5 each weigh 1.
    EXPECT_EQ(menu->totalWeightValue->text(), "1 " + upper(12));
    EXPECT_EQ(menu->pricePerUnitTitle->text(), upper(1192) + ":");
    // Without an average price the line carries title 1192; once one is set, the title changes to
    // 6806 and the value is that average, with a thousands separator and two decimals.
    stack(namedItem)->averagePrice = 1234.5;
    menu->updateCargo();
    EXPECT_EQ(menu->pricePerUnitTitle->text(), upper(6806) + ":");
    EXPECT_EQ(menu->pricePerUnitValue->text(), "1,234.50");

    struct Case {
        int type, caption;
    };
    // Juice is both a liquid and food, and its caption is 15, not the 1197 that water gets. Each
    // stack has 3 with 1 in use, so 2 are shown as not in use.
    for (const Case& c : {Case{firstAidKit, 197}, Case{juice, 15}, Case{water, 1197}, Case{rifle, 194}}) {
        cargo(c.type, 3, 1);
        choose(c.type);
        EXPECT_EQ(menu->cargoCategoryText->text(), upper(c.caption)) << "item " << c.type;
        EXPECT_EQ(menu->cargoNotInUseText->text(), upper(1232) + ": 2");
    }
    // The loop ended on the rifle, which has no use for the line on available volume; choosing
    // water must bring it back.
    EXPECT_FALSE(menu->cargoAvailableVolumeText->visible);
    choose(water);
    EXPECT_TRUE(menu->cargoAvailableVolumeText->visible);

    // Description lines: a value shares its title's line, and the two fit 28 characters.
    cargo(meal, 2);
    choose(meal);
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(menu->cargoInfoValues.empty());
    for (const auto& value : menu->cargoInfoValues) {
        // Titles and values are separate lists, so a pair is recognised by its equal height on the
        // page.
        const auto title = std::find_if(menu->cargoInfoTitles.begin(), menu->cargoInfoTitles.end(),
                                        [&](const auto& t) { return t->y == value->y; });
        ASSERT_NE(title, menu->cargoInfoTitles.end());
        EXPECT_LE((*title)->text().size() + value->text().size(), 28u) << (*title)->text();
        EXPECT_EQ(value->alpha, 0.8);
    }
}

TEST_F(Cargo, ADeviceShortOfElectricityWarnsOfThatAlone) {
    GoodsType row;
    row.name = 1245;
    row.weight = 8;
    row.price = 100;
    row.device = true;
    row.consumption = {ItemAmount{64, 1}}; // fuel, not in the cargo
    good(needyDevice, row);
    cargo(needyDevice, 1, 1);
    choose(needyDevice);
    EXPECT_EQ(menu->warningText->text(), upper(1249));
    // Now the device lacks both fuel and electricity. The whole text is compared, so the
    // electricity warning has to replace the fuel warning, not follow it.
    row.electricityConsumption = 500;
    good(needyDevice, row);
    cargo(lamp, 1, 1); // runs with nothing making electricity
    menu->updateCargo();
    EXPECT_EQ(menu->warningText->text(), upper(4591));
}

TEST_F(Cargo, ThrowingAwayTakesOnlyTheFreePart) {
    struct Case {
        int type;
        double amount, inUse;
        bool pad;
        double min, max;
        std::string shown; // @number@ in the confirmation
    };
    // The free part decides. Meals 3 - 2 = 1 leave nothing to choose, so the question comes at
    // once, as it does for 0.4 of flour. Flour at 3.5 opens the pad from 0.1, being divisible, and
    // meals 5 - 2 = 3 open it from 1 to 3.
    const std::vector<Case> cases{
        {meal, 3, 2, false, 0, 0, "1"},
        {flour, 0.4, 0, false, 0, 0, "0.4"},
        {flour, 3.5, 0, true, 0.1, 3.5, ""},
        {meal, 5, 2, true, 1, 3, ""},
    };
    for (const Case& c : cases) {
        // Cleared so that amounts of the same type do not add up from case to case.
        player->Cargo.clear();
        cargo(c.type, c.amount, c.inUse);
        choose(c.type);
        runner.step();
        clickOn(*menu->cargoThrowAwayButton);
        EXPECT_EQ(menu->calculator->visible, c.pad) << "item " << c.type << " of " << c.amount;
        if (c.pad) {
            EXPECT_EQ(menu->calculator->min, c.min);
            EXPECT_EQ(menu->calculator->max, c.max);
            EXPECT_EQ(menu->calculator->value, 1);
            // The pad cases check only the limits; the pad is put away unanswered so that it does
            // not stand over the next case.
            menu->calculator->visible = false;
            continue;
        }
        // The spaces on both sides make the number match as a whole word: looking for 1 does not
        // succeed on 10 or 0.1.
        EXPECT_NE(menu->ConfirmDialogue->text->text().find(" " + c.shown + " "), std::string::npos)
            << menu->ConfirmDialogue->text->text();
        approve();
        // What remains is the part in use: 2 of the 3 meals. The flour is thrown away entirely, so
        // its stack may be gone, which counts as 0.
        EXPECT_NEAR(stack(c.type) ? stack(c.type)->amount() : 0, c.inUse, 1e-9);
    }
    cargo(flour, 2);
    choose(flour);
    // The amount is rounded to one decimal before it is asked about, so 1.26 reads 1.3.
    menu->doThrowAway(1.26);
    EXPECT_NE(menu->ConfirmDialogue->text->text().find(" 1.3 "), std::string::npos);
}

TEST_F(Cargo, DevicesSwitchOneByOneOrByThePad) {
    // A single device is switched directly by each press, from 0 to 1 and back, and the pad must
    // stay hidden.
    auto one = cargo(lamp, 1);
    choose(lamp);
    runner.step();
    clickOn(*menu->cargoDeviceOnOffButton);
    EXPECT_EQ(one->inUse, 1);
    EXPECT_GT(player->getConsumptionProduction(true).electricityConsumption, 0);
    clickOn(*menu->cargoDeviceOnOffButton);
    EXPECT_EQ(one->inUse, 0);
    EXPECT_FALSE(menu->calculator->visible);

    auto three = cargo(generator, 3, 2);
    choose(generator);
    // With several devices the pad asks how many should run, not how many to change: it starts at
    // the 2 now running, allows 0 to 3, and an answer of 0 turns them all off.
    menu->cargoSwitchOnOff();
    ASSERT_TRUE(menu->calculator->visible);
    EXPECT_EQ(menu->calculator->value, 2);
    EXPECT_EQ(menu->calculator->min, 0);
    EXPECT_EQ(menu->calculator->max, 3);
    menu->calculator->onDone(0);
    EXPECT_EQ(three->inUse, 0);
}

TEST_F(Cargo, ReadingAMapMarksItsTowns) {
    addTowns(23, 32);
    // Towns 25 and 30 are the only ones left to discover, so the message must name just those two,
    // in that order.
    for (int n = 23; n <= 32; ++n) game->Towns[std::size_t(n)]->discovered = n != 25 && n != 30;
    cargo(townMap, 1);
    choose(townMap);
    runner.step();
    clickOn(*menu->cargoReadButton);
    ASSERT_TRUE(menu->messageDialogue->visible);
    const std::string names = game->Towns[25]->name() + ", " + game->Towns[30]->name();
    EXPECT_EQ(menu->messageDialogue->text->text(), rt::toUpper(Texts::fetch(4220) + ": " + names));
    for (int n = 23; n <= 32; ++n) EXPECT_TRUE(game->Towns[std::size_t(n)]->discovered);

    menu->messageDialogue->visible = false;
    // A second reading finds nothing new and says so with text 4221 instead of a list of names.
    menu->cargoRead();
    EXPECT_EQ(menu->messageDialogue->text->text(), upper(4221));

    // A town the world lacks is passed over.
    GoodsType row;
    row.name = 4218;
    row.map = true;
    // Town 23 is already discovered, 400 lies past the 33 slots and -1 before them. Neither bad
    // number may be used as an index, so the reading ends with nothing new.
    row.towns = {23, 400, -1};
    good(brokenMap, row);
    cargo(brokenMap, 1);
    choose(brokenMap);
    menu->cargoRead();
    EXPECT_EQ(menu->messageDialogue->text->text(), upper(4221));
}

TEST_F(Cargo, ReadingABookShowsItsPagesAndMarksItInTheStory) {
    cargo(doctrineBook, 1);
    choose(doctrineBook);
    game->storyMode = false;
    menu->cargoRead();
    EXPECT_FALSE(game->Story->readDoctrineBook) << "free play keeps no story flags";
    ASSERT_TRUE(menu->readDialogue.disp->visible);
    // A reference, so the check on the broken book further down reads the pages of that later
    // reading through it.
    const auto& pages = menu->readDialogue.readArea->contentList;
    EXPECT_EQ(pages.size(), Item(doctrineBook).itemData().goods->texts.size());
    EXPECT_EQ(menu->readDialogue.nameText->text(), rt::toUpper(Item(doctrineBook).name()));
    game->storyMode = true;
    menu->cargoRead();
    EXPECT_TRUE(game->Story->readDoctrineBook);
    // Only the flag of the book that was read is set.
    EXPECT_FALSE(game->Story->readCaseBook);
    runner.step();
    clickOn(*menu->readDialogue.closeButton);
    EXPECT_FALSE(menu->readDialogue.disp->visible);

    GoodsType row;
    row.name = 1985;
    row.book = true;
    // The page is kept whatever its text number, showing exactly what Texts::fetch gives for it.
    row.texts = {BookPage{999999, "center"}};
    good(brokenBook, row);
    cargo(brokenBook, 1);
    choose(brokenBook);
    menu->cargoRead();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<EngineText>(pages[0].item)->text(), Texts::fetch(999999));
}

// Each test starts with the window open on 5 kits: the leader holds 1, the mercenary 2 and the
// prisoner 1, so 4 are in use and 1 is free.
class Withdraw : public Cargo {
protected:
    void SetUp() override {
        Cargo::SetUp();
        mercenary = addPerson(PersonCategory::mercenary);
        prisoner = addPerson(PersonCategory::prisoner);
        kits = cargo(firstAidKit, 5);
        for (const auto& [person, n] : {std::pair{leader, 1.0}, {mercenary, 2.0}, {prisoner, 1.0}}) {
            person->addItemToEquipment(Item(firstAidKit, n));
            // The stack's in-use figure is kept equal to the sum of what people hold; the amounts
            // expected below are counted down from that 4.
            kits->inUse += n;
        }
        choose(firstAidKit);
        runner.step();
        clickOn(*menu->cargoRemoveFromUseButton);
        ASSERT_TRUE(menu->withdrawFromUse.disp->visible);
    }
    // Looks only at the first stack of the type in the person's equipment, and gives 0 when there
    // is none.
    double held(const Character& p, int type = firstAidKit) const {
        for (const auto& s : p.equipment)
            if (s->type == type) return s->amount();
        return 0;
    }
    std::shared_ptr<Character> mercenary, prisoner;
    std::shared_ptr<Item> kits;
};

TEST_F(Withdraw, OwnersInCrewOrderAndPrisonersKeepTheirs) {
    const auto& owners = menu->withdrawFromUse.owners;
    ASSERT_EQ(owners.size(), 3u);
    EXPECT_EQ(owners[0].owner, leader);
    EXPECT_EQ(owners[1].owner, mercenary);
    EXPECT_EQ(owners[2].owner, prisoner);
    EXPECT_EQ(owners[1].amount, 2);
    EXPECT_TRUE(owners[1].withdrawAllButton);
    EXPECT_FALSE(owners[2].withdrawAllButton) << "a prisoner's row has text 2215 instead";

    runner.step();
    clickOn(*owners[1].withdrawAllButton);
    EXPECT_EQ(held(*mercenary), 0);
    // The mercenary's 2 come off the 4 in use, and with nothing left to give back that row
    // disappears from the window.
    EXPECT_EQ(kits->inUse, 2);
    ASSERT_EQ(menu->withdrawFromUse.owners.size(), 2u);

    // Taking everything asks first. Only the leader's kit comes back, 2 - 1 = 1, because the
    // prisoner's is passed over.
    clickOn(*menu->withdrawFromUse.withdrawAllButton);
    approve();
    EXPECT_EQ(held(*leader), 0);
    EXPECT_EQ(held(*prisoner), 1);
    EXPECT_EQ(kits->inUse, 1);
    EXPECT_FALSE(menu->withdrawFromUse.disp->visible);
    EXPECT_EQ(menu->inUseText->text(), upper(1195) + ": 1") << "the page shows the new amounts";
}

TEST_F(Withdraw, SomeByThePadAndDoneRefreshesThePage) {
    // The handler is given the row's button, which is how it knows whose equipment to take from.
    menu->withdrawSome(*menu->withdrawFromUse.owners[1].withdrawSomeButton);
    ASSERT_TRUE(menu->calculator->visible);
    EXPECT_EQ(menu->calculator->min, 1);
    EXPECT_EQ(menu->calculator->max, 2);
    // The mercenary keeps 1 of 2 and 3 kits remain in use, but the page behind the window still
    // reads 4 until the done button refreshes it.
    menu->calculator->onDone(1);
    menu->calculator->visible = false;
    EXPECT_EQ(held(*mercenary), 1);
    EXPECT_EQ(menu->inUseText->text(), upper(1195) + ": 4") << "the page waits for done";
    runner.step();
    clickOn(*menu->withdrawFromUse.doneButton);
    EXPECT_FALSE(menu->withdrawFromUse.disp->visible);
    EXPECT_EQ(menu->inUseText->text(), upper(1195) + ": 3");
}

TEST_F(Withdraw, RoundsInAMagazineStayWithTheWeapon) {
    // All 20 rounds are with the mercenary and 5 of them are loaded. Taking all back moves the 15
    // loose ones, so the person holds 5 and the caravan's stack has 20 - 15 = 5 in use.
    auto rounds = cargo(ammo, 20, 20);
    mercenary->addItemToEquipment(Item(ammo, 20));
    for (const auto& s : mercenary->equipment)
        if (s->type == ammo) s->inUse = 5; // loaded
    choose(ammo);
    menu->cargoRemoveFromUse();
    ASSERT_EQ(menu->withdrawFromUse.owners.size(), 1u);
    menu->withdrawAll(*menu->withdrawFromUse.owners[0].withdrawAllButton);
    EXPECT_EQ(held(*mercenary, ammo), 5);
    EXPECT_EQ(rounds->inUse, 5);
}

TEST_F(Withdraw, AStackNobodyCarriesOpensAnEmptyWindow) {
    // Two meals are marked as in use though nobody's equipment holds any, so the search for owners
    // comes back empty; the window must cope with that and still open.
    cargo(meal, 4, 2);
    choose(meal);
    menu->cargoRemoveFromUse();
    EXPECT_TRUE(menu->withdrawFromUse.disp->visible);
    EXPECT_TRUE(menu->withdrawFromUse.owners.empty());
    EXPECT_TRUE(menu->withdrawFromUse.listArea->contentList.empty());
}

class WeightChart : public Cargo {
protected:
    // Fetched again for each sample, so a pixel read after a redraw comes from the present
    // picture.
    const rt::BitmapData& chart() const {
        return *std::static_pointer_cast<rt::Bitmap>(menu->weightChartDialogue.chart)->bitmapData;
    }
    // Collects the text lines in child order and passes over other children. The pointers belong
    // to the legend as it stands, so fetch them again after a redraw.
    std::vector<const EngineText*> legend() const {
        std::vector<const EngineText*> lines;
        for (const auto& child : std::static_pointer_cast<rt::Container>(menu->weightChartDialogue.legend)->children())
            if (const auto* text = dynamic_cast<const EngineText*>(child.get())) lines.push_back(text);
        return lines;
    }
    // The top face's pixel at an angle (clockwise from the top) and a distance from the centre.
    std::uint32_t at(double angle, double distance) const {
        // The disc is drawn as if tilted, hence the 0.7 on the height. Angle 0 at distance 100
        // lands on (150, 35), and half a turn on (150, 175). The mask drops alpha so that only the
        // colour is compared.
        return chart().getPixel32(int(150 + distance * std::sin(angle)),
                                  int((150 - distance * std::cos(angle)) * 0.7)) &
               0xFFFFFF;
    }
    // A unit weighs 1, so the amount of the stack is also its weight in kilograms.
    void food(int type, double kg) {
        GoodsType row;
        row.name = 15;
        row.weight = 1;
        row.price = 1;
        row.food = true;
        good(type, row);
        cargo(type, kg);
    }
};

TEST_F(WeightChart, FoodAloneIsOneFullSliceAndTheStackVeilsIt) {
    food(heavyFood, 40);
    choose(heavyFood);
    menu->showWeightChart();
    menu->redrawWeightChart();
    // The food slice covers the full circle, so samples all the way round give its plain colour.
    for (double a : {0.3, 2.0, 4.0, 5.9}) EXPECT_EQ(at(a, 100), 0x88B0AFu) << a;
    ASSERT_EQ(legend().size(), 1u);
    EXPECT_EQ(legend()[0]->text(), upper(15) + ": 40 " + upper(12));

    menu->weightChartDialogue.disp->visible = false;
    runner.step();
    clickOn(*menu->cargoWeightChartButton);
    EXPECT_TRUE(menu->weightChartDialogue.disp->visible);
    // Opened from the page's button, the chart adds a legend line for the chosen stack. That stack
    // is all 40 of the 40 kg, so its veil changes the colour at every sampled angle.
    ASSERT_EQ(legend().size(), 2u);
    for (double a : {0.3, 2.0, 4.0, 5.9}) EXPECT_NE(at(a, 100), 0x88B0AFu) << a;
}

TEST_F(WeightChart, AQuarterStackIsAVeilCentredInItsSlice) {
    food(heavyFood, 30);
    food(namedItem, 10);
    choose(namedItem);
    menu->cargoWeightChart();
    const double quarter = std::numbers::pi / 4; // half the veil's width, around the bottom
    EXPECT_NE(at(std::numbers::pi, 100), 0x88B0AFu);
    EXPECT_NE(at(std::numbers::pi - quarter + 0.15, 100), 0x88B0AFu);
    EXPECT_EQ(at(std::numbers::pi - quarter - 0.15, 100), 0x88B0AFu);
    EXPECT_EQ(at(std::numbers::pi + quarter + 0.15, 100), 0x88B0AFu);
    EXPECT_EQ(at(0, 100), 0x88B0AFu);
}

TEST_F(WeightChart, TheLegendTakesTwoColumnsPastSixLines) {
    for (int type : {meal, rifle, firstAidKit, waterSkin, lamp, townMap}) cargo(type, 1);
    menu->showWeightChart();
    menu->redrawWeightChart();
    auto lines = legend();
    ASSERT_EQ(lines.size(), 6u);
    for (const auto* line : lines) EXPECT_EQ(line->x, 150);

    cargo(water, 5); // the seventh group
    menu->redrawWeightChart();
    lines = legend();
    ASSERT_EQ(lines.size(), 7u);
    int left = 0;
    // Seven lines split into four on the left and three on the right, so the fifth starts the
    // second column level with the first.
    for (const auto* line : lines) left += line->x == 40;
    EXPECT_EQ(left, 4);
    EXPECT_EQ(lines[4]->x, 240);
    EXPECT_EQ(lines[0]->y, lines[4]->y);
}

TEST_F(WeightChart, AnEmptyCargoIsAPlainDiscWithoutLegend) {
    open(CaravanMenu::overviewPage);
    clickOn(*menu->weightChartButton);
    ASSERT_TRUE(menu->weightChartDialogue.disp->visible);
    EXPECT_TRUE(legend().empty());
    // The disc's centre is at 150 * 0.7 = 105 in height. Alpha must be non-zero there and zero in
    // the corner, which lies outside the disc.
    EXPECT_NE(chart().getPixel32(150, 105) >> 24, 0u) << "the disc is drawn";
    EXPECT_EQ(chart().getPixel32(2, 2) >> 24, 0u);
    runner.step();
    clickOn(*menu->weightChartDialogue.closeButton);
    EXPECT_FALSE(menu->weightChartDialogue.disp->visible);
}

TEST_F(Cargo, ScreensToLookAt) {
    addPerson(PersonCategory::mercenary);
    addPerson(PersonCategory::prisoner);
    for (int type : {meal, rifle, water, lamp, townMap, doctrineBook}) cargo(type, 3);
    auto kits = cargo(firstAidKit, 4, 3);
    // Leader, mercenary and prisoner get one kit each, matching the 3 of 4 marked as in use.
    for (const auto& p : player->People) p->addItemToEquipment(Item(firstAidKit, 1));
    choose(firstAidKit);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("cargo.png")));
    {
        // The second renderer draws the same stage at a larger size and is gone at the end of this
        // block, before the next normal picture is taken.
        rt::Headless large(stage, 1920, 1080);
        large.step();
        ASSERT_TRUE(large.save(outPath("cargo_1080.png")));
    }
    menu->cargoRemoveFromUse();
    runner.step();
    ASSERT_TRUE(runner.save(outPath("withdraw.png")));
    menu->withdrawFromUse.disp->visible = false;
    menu->cargoWeightChart();
    runner.step();
    ASSERT_TRUE(runner.save(outPath("weight_chart.png")));
    menu->weightChartDialogue.disp->visible = false;
    choose(doctrineBook);
    menu->cargoRead();
    runner.step();
    ASSERT_TRUE(runner.save(outPath("read.png")));
    menu->readDialogue.disp->visible = false;
    player->Cargo.clear();
    // The cargo was emptied directly, so the list has to be refilled for the page to show its
    // empty state.
    menu->setCargoList();
    runner.step();
    ASSERT_TRUE(runner.save(outPath("cargo_empty.png")));
    (void)kits;
}

} // namespace
} // namespace q2
