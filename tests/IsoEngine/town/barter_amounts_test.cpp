/*
 * Checks how much of a stack crosses the barter table on one click, and when the number pad asks
 * for the amount instead. Each test stocks the two sides, opens a fresh window, picks an element
 * of the offer and reads the table, the pad's bounds and its text. The bounds come from the offer,
 * the money, the spare weight and whether the goods divide, so most tests make one of these the
 * tight one. The stock has to be set before the window opens, as the tests pick from the offer
 * that the window holds.
 */
#include <cmath>

#include "Interface/MathFunctions.h"

#include "IsoEngine/entities/ListCardFacts.h"
#include "barter_fixture.h"

namespace q2::testing {
namespace {

class BarterAmounts : public BarterTest {
protected:
    TownLocation& shop() { return town->locations[0]; }
    // Gives the amount of the first entry of that type, and 0 when the side has none, so an empty
    // table and a stack fully returned read the same.
    double onTable(int side, int itemType) const {
        for (const TradeEntry& e : window->partners[std::size_t(side)].items)
            if (e.item.item() && e.item.item()->type == itemType) return e.item.item()->_amount;
        return 0;
    }
    Calculator& pad() const { return *window->calculator; }
    std::string padText() const { return pad().rightSideText->text(); }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(BarterAmounts, LittleMovesAUnitAClickAndMoreOpensThePad) {
    you->Cargo.push_back(std::make_shared<Item>(mealA, 2.5));
    openShop(3);
    // Of 2.5 units the first two clicks take one each and the third takes the half that remains.
    for (double expected : {1.0, 2.0, 2.5}) {
        window->selectPlayerItem(offered(0, mealA));
        EXPECT_DOUBLE_EQ(onTable(0, mealA), expected);
    }
    EXPECT_FALSE(pad().visible);
    // Back a unit a click, the last fraction whole.
    for (double expected : {1.5, 0.5, 0.0}) {
        window->clickBarterItem(window->partners[0].items[0].pic.get());
        EXPECT_DOUBLE_EQ(onTable(0, mealA), expected);
    }

    // From 3.05 up the pad asks, starting at 1; a value outside its range is not taken.
    you->findCargo(mealA)->_amount = 3.05;
    openShop(3);
    window->selectPlayerItem(offered(0, mealA));
    ASSERT_TRUE(pad().visible);
    EXPECT_EQ(pad().value, 1);
    EXPECT_DOUBLE_EQ(pad().min, 0.1);
    EXPECT_DOUBLE_EQ(pad().max, offeredAmount(0, mealA));
    EXPECT_EQ(pad().info->text(), rt::toUpper(Texts::fetch(1348)));
    EXPECT_TRUE(contains(padText(), Texts::fetch(1358) + ": " + Item(mealA).name()));
    EXPECT_TRUE(contains(padText(), Texts::fetch(1191) + ": 1 " + Texts::fetch(12)));
    // The stack holds 3.05, so 5 is above the maximum: the pad stays open with text 1359 in place
    // of its usual lines, and the table stays empty until a value in range is entered.
    padOk(5);
    EXPECT_TRUE(pad().visible);
    EXPECT_EQ(padText(), Texts::fetch(1359));
    EXPECT_TRUE(window->partners[0].items.empty());
    padOk(2.5);
    EXPECT_FALSE(pad().visible);
    EXPECT_DOUBLE_EQ(onTable(0, mealA), 2.5);

    // Indivisible goods start the pad at a whole unit.
    you->Cargo.push_back(std::make_shared<Item>(loaf, 8));
    openShop(3);
    window->selectPlayerItem(offered(0, loaf));
    EXPECT_DOUBLE_EQ(pad().min, 1);
    EXPECT_EQ(pad().afterComa, 0);
}

TEST_F(BarterAmounts, ReturningMuchAsksThePadWhichAlsoTakesNothing) {
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 8));
    openShop(3);
    // The move is made directly, without the pad, which puts 6 of the 8 on the table and leaves 2
    // on offer.
    window->doMove(0, offered(0, plainGoods), 6);
    runner.step();
    clickOn(*window->partners[0].items[0].pic);
    ASSERT_TRUE(pad().visible);
    EXPECT_EQ(pad().min, 0);
    EXPECT_EQ(pad().max, 6);
    EXPECT_EQ(pad().info->text(), rt::toUpper(Texts::fetch(1215)));
    // The money the return gives up: the entry's price less that of what stays.
    pad().setValue(2);
    // Returning 2 of 6 leaves 4, and those are priced afresh as a stack of 4 instead of taking a
    // third off the entry's price.
    const double stays = window->recalculatePrice(0, 0, 4);
    EXPECT_TRUE(contains(padText(), Texts::fetch(1360) + ": " +
                                        MathFunctions::NumberFormat(window->partners[0].items[0].price - stays, 2)));
    EXPECT_TRUE(contains(padText(), Texts::fetch(1361) + ": 4 " + Texts::fetch(12)));
    // The minimum is 0 when returning, so 0 is a valid answer that closes the pad and leaves all 6
    // on the table.
    padOk(0);
    EXPECT_FALSE(pad().visible);
    EXPECT_EQ(onTable(0, plainGoods), 6);
    clickOn(*window->partners[0].items[0].pic);
    padOk(4);
    // Returning 4 leaves 2 of the 6 on the table, and the offer grows from 2 to 6.
    EXPECT_EQ(onTable(0, plainGoods), 2);
    EXPECT_EQ(offeredAmount(0, plainGoods), 6);
}

TEST_F(BarterAmounts, MoneyCutsToTenthsOrWholeUnits) {
    shop().stock.push_back(std::make_shared<Item>(mealA, 40));
    shop().stock.push_back(std::make_shared<Item>(loaf, 40));
    you->money = 60;
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 1));
    openShop(3);
    // What the table already sells adds to what the player can spend.
    window->doMove(0, offered(0, plainGoods), 1);
    const double A = you->money + window->totalPrice(0);
    ASSERT_GT(window->totalPrice(0), 0);
    const double loose = game.itemAmountFromPrice(*town, mealA, A, true, &shop());
    const double whole = game.itemAmountFromPrice(*town, loaf, A, true, &shop());
    // Two conditions keep the test meaningful: the amount must be large enough to open the pad,
    // and cutting to tenths must differ from cutting to units. An affordable 4.37, for instance,
    // would give 4.3 for the meal and 4 for whole goods.
    ASSERT_GT(loose, 3.05);
    ASSERT_NE(std::floor(10 * loose) / 10, std::floor(loose));
    window->selectPartnerItem(offered(1, mealA));
    EXPECT_DOUBLE_EQ(pad().max, std::floor(10 * loose) / 10);
    pad().close();
    window->selectPartnerItem(offered(1, loaf));
    EXPECT_DOUBLE_EQ(pad().max, std::floor(whole));
}

// A storage with room for 10 kg takes 3.33 units of 3 kg. Divisible goods are cut to 3.3, which is
// enough to open the pad; whole goods are cut to 3, which is below 3.05, so the click moves a
// single unit.
TEST_F(BarterAmounts, SpareWeightCutsToTenthsOrWholeUnits) {
    you->Cargo.push_back(std::make_shared<Item>(heavyLoose, 6));
    you->Cargo.push_back(std::make_shared<Item>(heavyWhole, 6));
    openStorage(10);
    window->selectPlayerItem(offered(0, heavyLoose));
    EXPECT_DOUBLE_EQ(pad().max, 3.3);
    pad().close();
    window->selectPlayerItem(offered(0, heavyWhole));
    EXPECT_FALSE(pad().visible);
    EXPECT_EQ(onTable(0, heavyWhole), 1);
}

TEST_F(BarterAmounts, ProblemsSayWhyAndNothingMoves) {
    struct Case {
        const char* name;
        int text;
    };
    // The order counts. The oil case runs while the player still has money, so only the containers
    // stand in the way; the next case sets the money to 0 and it stays so, which does not matter
    // to the storage, as that is opened as free.
    const Case cases[] = {{"oil without containers", 1346}, {"no money", 1273}, {"a full storage", 1020}};
    shop().stock.push_back(std::make_shared<Item>(oil, 5));
    shop().stock.push_back(std::make_shared<Item>(plainGoods, 5));
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int side = 1, type = oil;
        if (c.text == 1020) {
            openStorage(0);
            side = 0;
            type = plainGoods;
        } else {
            if (c.text == 1273) type = plainGoods, you->money = 0;
            openShop(3);
        }
        const double before = offeredAmount(side, type);
        window->takeItem(side, offered(side, type));
        EXPECT_EQ(window->problemDisplay.txt->text(), rt::toUpper(Texts::fetch(c.text)));
        EXPECT_EQ(window->problemDisplay.counter, 50);
        EXPECT_TRUE(window->partners[std::size_t(side)].items.empty());
        EXPECT_EQ(offeredAmount(side, type), before);
        EXPECT_FALSE(pad().visible);
    }
}

// With advanced trading neither the empty purse nor the missing containers lower the maximum,
// which is the whole offer of 500. The limits are only shown, in the pad's text and later by the
// bulbs.
TEST_F(BarterAmounts, AdvancedTradingBoundsByTheOfferOnly) {
    game.advancedTrading = true;
    you->money = 0;
    shop().stock.push_back(std::make_shared<Item>(oil, 500));
    openShop(3);
    window->selectPartnerItem(offered(1, oil));
    ASSERT_TRUE(pad().visible);
    EXPECT_DOUBLE_EQ(pad().max, 500);
    // The pad shows the free room instead: no containers, and the caravan's spare weight.
    const std::string text = padText();
    EXPECT_TRUE(contains(text, Texts::replace(Texts::fetch(1367), "@amount@", "0 " + Texts::fetch(11))));
    EXPECT_TRUE(
        contains(text, Texts::replace(Texts::fetch(1370), "@amount@",
                                      MathFunctions::NumberFormat(you->maxCargo(), 1, true) + " " + Texts::fetch(12))));
    pad().setValue(200);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("barter_pad.png")));
    // A second runner draws the same stage at a larger size, so the open pad is saved at both
    // resolutions.
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("barter_pad_1080.png")));
    padOk(200);
    EXPECT_DOUBLE_EQ(onTable(1, oil), 200);
    runner.step();
    EXPECT_TRUE(window->bulbs[0]->visible && window->bulbs[2]->visible); // money and containers
}

TEST_F(BarterAmounts, UnitsAndPeopleAreNeverCut) {
    met->slavers = true;
    you->money = 0;
    auto theirSlave = addPerson(*met, PersonCategory::slave);
    auto unit = addUnit(*you, camel);
    open(TradePartner(met));
    // With no money, goods would be refused as in the cases above, yet a person goes on the table
    // whole; the camel below does the same against a storage limit of 0.
    window->takeItem(1, offered(1, theirSlave.get()));
    EXPECT_EQ(window->partners[1].items.size(), 1u);
    openStorage(0);
    window->takeItem(0, offered(0, unit.get()));
    EXPECT_EQ(window->partners[0].items.size(), 1u);
    // A side out of range, a stack no longer offered: nothing.
    window->takeItem(2, offered(0, unit.get()));
    window->takeItem(0, ListObject(std::make_shared<Item>(plainGoods, 1)));
    EXPECT_EQ(window->partners[0].items.size(), 1u);
}

} // namespace
} // namespace q2::testing
