/*
 * Drives the barter window on a headless stage and checks what it then shows: lamps, balance,
 * weights, card positions, tooltips and the fading problem line. A test fills cargo, storage or
 * stock first, opens the window on a partner, a storage or a shop, and then changes the table
 * through doMove, by pointer, or by pushing entries straight into a partner's row. Pushed entries
 * take effect at window->update(), pointer moves at the next runner step. Index 0 of partners is
 * the player's side, index 1 the other side. Tests that push entries by hand clear them again
 * before they end.
 */
#include <cmath>

#include "Interface/List.h"
#include "Interface/MathFunctions.h"
#include "Interface/RepeatedGraphics.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "barter_fixture.h"

namespace q2::testing {
namespace {

class BarterScreen : public BarterTest {
protected:
    // The tooltip's texts, top down.
    std::vector<std::string> tooltip() const {
        // Children that are not text fields fail the cast and are skipped, so front() is the first
        // line of text, the card's name.
        std::vector<std::string> lines;
        for (int i = 0; i < window->cursorInfo->numChildren(); ++i)
            if (auto t = std::dynamic_pointer_cast<rt::TextField>(window->cursorInfo->getChildAt(i)))
                lines.push_back(t->text());
        return lines;
    }
    // Compares whole lines, so a check has to build the label, the figure and the unit just as the
    // window prints them.
    bool says(const std::string& line) const {
        for (const std::string& l : tooltip())
            if (l == line) return true;
        return false;
    }
    // The step lets the window react to the move. It also advances the tooltip's fade, so two
    // hovers on one card give two fade steps.
    void hover(double x, double y) {
        runner.move(x, y);
        runner.step();
    }
    std::string up(int id) const { return rt::toUpper(Texts::fetch(id)); }
};

TEST_F(BarterScreen, EachLampLightsOnItsOwnFixture) {
    // Reads the lamps afresh at each call, in the order of the numbers in the cases below: 0 to 2
    // warn about the player, 3 to 5 about the partner.
    auto lit = [&] {
        std::vector<bool> on;
        for (const auto& b : window->bulbs) on.push_back(b->visible);
        return on;
    };
    addUnit(*you, camel); // room to carry
    open(TradePartner(met));
    EXPECT_EQ(lit(), std::vector<bool>(6, false)); // an empty table: nothing to warn of

    struct Case {
        const char* name;
        std::function<void()> arrange;
        int lamp;
    };
    // A case breaks one limit and must light that lamp and no other. The prices go into the
    // opposite row: goods for 1001 from the partner are more than the player can pay, goods for
    // 501 from the player more than the partner can.
    const std::vector<Case> cases = {
        {"the player cannot pay", [&] { window->partners[1].items.emplace_back().price = 1001; }, 0},
        {"the player is overloaded", [&] { you->Cargo.push_back(std::make_shared<Item>(plainGoods, 1000)); }, 1},
        {"the player lacks containers", [&] { you->addCargo(oil, 5, false, true); }, 2},
        {"the partner cannot pay", [&] { window->partners[0].items.emplace_back().price = 501; }, 3},
        {"the partner is overloaded", [&] { met->Cargo.push_back(std::make_shared<Item>(plainGoods, 1e5)); }, 4},
        {"the partner lacks containers", [&] { met->addCargo(oil, 5, false, true); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cargo left from the previous case could keep its lamp lit, so both sides start empty and
        // the window is opened anew.
        you->Cargo.clear();
        met->Cargo.clear();
        open(TradePartner(met));
        // The change bypasses the open window, so update() has to run before the lamps are read.
        c.arrange();
        window->update();
        std::vector<bool> expected(6, false);
        expected[std::size_t(c.lamp)] = true;
        EXPECT_EQ(lit(), expected);
        // These entries were given a price but no item or picture, so they are taken out before
        // the window is opened again.
        window->partners[0].items.clear();
        window->partners[1].items.clear();
    }
}

TEST_F(BarterScreen, TheBalanceShowsItsFigureArrowAndStrike) {
    open(TradePartner(met));
    struct Case {
        double yours, theirs;
        std::string figure;
        double rotation;
        bool struck;
    };
    // The figure is the absolute difference of the two rows and the arrow carries its sign: 300
    // against 100 is 200.00 at 0 degrees, 100 against 350 is 250.00 at 180, and a level table
    // points to 90. The strike appears when the side that owes cannot cover the sum, as with 900
    // from the partner or 1,500 from the player.
    const Case cases[] = {
        {0, 0, "0.00 €", 90, false},   {300, 100, "200.00 €", 0, false},   {100, 350, "250.00 €", 180, false},
        {900, 0, "900.00 €", 0, true}, {0, 1500, "1,500.00 €", 180, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        window->partners[0].items.clear();
        window->partners[1].items.clear();
        window->partners[0].items.emplace_back().price = c.yours;
        window->partners[1].items.emplace_back().price = c.theirs;
        window->update();
        EXPECT_EQ(window->moneyText->text(), c.figure);
        EXPECT_EQ(window->moneyDirection->rotation, c.rotation);
        EXPECT_EQ(window->crossMoney->visible, c.struck);
    }
    window->partners[0].items.clear();
    window->partners[1].items.clear();
}

TEST_F(BarterScreen, AStorageReadsOnlyWeightsAgainstItsSpace) {
    addUnit(*you, camel);
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 10));
    town->playersStorage.push_back(std::make_shared<Item>(oil, 30));
    openStorage(100);
    window->doMove(0, offered(0, plainGoods), 5);
    // Five units at a weight of 2 make 10, and the 30 already stored leave 70 of the 100.
    EXPECT_EQ(window->yourWeight->text(), up(1191) + ": 10 / 70");
    // Goods coming back are limited by what the player can still carry, so this limit is read from
    // the caravan.
    const double room = you->maxCargo() - you->totalCargo();
    EXPECT_EQ(window->partnerWeight->text(), up(1191) + ": 0 / " + MathFunctions::NumberFormat(room, 1, true));
    // Nothing is paid at a storage, so the price, the balance and the lamp base for the partner's
    // money stay hidden.
    EXPECT_FALSE(window->yourPrice->visible || window->moneyText->visible || window->bulbBases[3]->visible);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("barter_storage.png")));
}

TEST_F(BarterScreen, TableCardsLieInRowsOfTen) {
    // Different ids keep the goods from sharing an entry, so 24 moves give entries 0 to 23.
    for (int i = 0; i < 24; ++i) you->Cargo.push_back(std::make_shared<Item>(1000 + i, 1));
    for (int i = 0; i < 24; ++i) add(1000 + i, GoodsType{});
    open(TradePartner(met));
    for (int i = 0; i < 24; ++i) window->doMove(0, offered(0, 1000 + i), 1, true);
    window->update();
    const auto& items = window->partners[0].items;
    struct Cell {
        int entry;
        double x, y;
    };
    // Cards are 60 apart both ways from an offset of 10. Entry 9 ends the first row at 10 + 9 * 60
    // = 550, entry 10 starts the second at y 70, and entry 23 is column 3 of row 2, counted from
    // 0: x 10 + 3 * 60 = 190, y 10 + 2 * 60 = 130.
    for (Cell c : {Cell{0, 10, 10}, Cell{9, 550, 10}, Cell{10, 10, 70}, Cell{23, 190, 130}}) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(items[std::size_t(c.entry)].pic->x, c.x);
        EXPECT_EQ(items[std::size_t(c.entry)].pic->y, c.y);
        EXPECT_DOUBLE_EQ(items[std::size_t(c.entry)].pic->scaleX, 0.2);
    }
}

TEST_F(BarterScreen, TooltipsNameTheCardAndStayOnTheStage) {
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 3));
    you->Cargo.back()->averagePrice = 12.5;
    TownLocation& shop = town->locations[0];
    shop.stock.push_back(std::make_shared<Item>(plainGoods, 9));
    openShop(3);

    // A card of the player's list, then one of the shop's: the shop's price is now known.
    const double listTop = window->partners[0].list->y + window->partners[0].list->scrollableArea->y;
    hover(50, listTop + 40);
    const std::string name = rt::toUpper(Item(plainGoods).name());
    EXPECT_EQ(tooltip().front(), name);
    EXPECT_TRUE(says(up(6806) + ": 12.50 €"));
    EXPECT_TRUE(says(up(1190) + ": 2 " + up(12)));
    EXPECT_DOUBLE_EQ(window->cursorInfo->alpha, 0.2);
    // A pixel further is still the same card, so the fade goes on from 0.2 instead of starting
    // over.
    hover(50, listTop + 41);
    EXPECT_DOUBLE_EQ(window->cursorInfo->alpha, 0.4);
    // Hovering the player's goods in a shop records a sell price; the hover over the shop's own
    // card below fills buyPrice in the same record.
    ASSERT_TRUE(game.knownPrices.size() == 1);
    EXPECT_FALSE(std::isnan(game.knownPrices[0].sellPrice));

    const double right = window->partners[1].list->x + 50;
    hover(right, window->partners[1].list->y + window->partners[1].list->scrollableArea->y + 40);
    EXPECT_EQ(tooltip().front(), name);
    EXPECT_FALSE(std::isnan(game.knownPrices[0].buyPrice));
    // Near the right edge it moves to the left of the pointer.
    EXPECT_LT(window->cursorInfo->x + window->cursorInfo->width(), right);

    // Between cards, nothing.
    hover(50, listTop + 85);
    EXPECT_EQ(window->cursorInfo->alpha, 0);

    // A card on the table, taken through the stage, with its footer; low down it is lifted.
    runner.click(50, listTop + 40);
    // One of the 3 units went over: the footer below gives a weight of 2, that of a single unit,
    // and the click at the end brings the offer back to 3.
    ASSERT_EQ(window->partners[0].items.size(), 1u);
    // 131 and 83 are the corner of the player's table row, 10 the offset of the first card in it
    // and 20 a point inside that card. The partner's row starts at y 263.
    hover(131 + 10 + 20, 83 + 10 + 20);
    EXPECT_TRUE(says(up(1091)));
    EXPECT_TRUE(says(up(1191) + ": 2 " + up(12)));
    // The lifting check needs a card in the lower row. It is pushed by hand, so it gets a picture
    // of its own for the window to place.
    window->partners[1].items.emplace_back().item = ListObject(std::make_shared<Item>(plainGoods, 1));
    window->partners[1].items.back().pic = std::make_shared<rt::Container>();
    window->update();
    hover(131 + 10 + 20, 263 + 10 + 20);
    EXPECT_LE(window->cursorInfo->y + window->cursorInfo->height(), 490.5);
    window->partners[1].items.clear();

    // A click on the table card puts it back.
    runner.click(131 + 10 + 20, 83 + 10 + 20);
    EXPECT_TRUE(window->partners[0].items.empty());
    EXPECT_EQ(offeredAmount(0, plainGoods), 3);
}

TEST_F(BarterScreen, AUnitCardsPriceIsWhatItAloneWouldFetch) {
    auto unit = addUnit(*you, camel);
    open(TradePartner(met));
    const double listTop = window->partners[0].list->y + window->partners[0].list->scrollableArea->y;
    hover(50, listTop + 40);
    EXPECT_EQ(tooltip().front(), rt::toUpper(unit->name()));
    const double price = window->transportCharacterPrice(ListObject(unit), false);
    // A price of 0 would let the text check pass without showing that the unit was valued.
    ASSERT_GT(price, 0);
    EXPECT_TRUE(says(up(1157) + ": " + MathFunctions::NumberFormat(price, 2) + " €"));
}

TEST_F(BarterScreen, TheProblemLineShowsFadesAndRestarts) {
    open(TradePartner(met));
    auto& problem = window->problemDisplay;
    window->showProblem("NOT THAT");
    // After 25 steps the line is still fully opaque, and after 37 it is fading.
    runner.step(25);
    EXPECT_TRUE(problem.panel->visible);
    EXPECT_EQ(problem.panel->alpha, 1);
    runner.step(12);
    EXPECT_LT(problem.panel->alpha, 1);
    // A new message during the fade restarts the clock: full opacity is back after one step, and
    // the line is gone 50 steps after this call.
    window->showProblem("NOR THIS");
    runner.step(1);
    EXPECT_EQ(problem.panel->alpha, 1);
    runner.step(49);
    EXPECT_FALSE(problem.panel->visible);
}

// Both rows filled through the stage and the number pad, the player overloaded (advanced
// trading cuts nothing), a tooltip over a table card.
TEST_F(BarterScreen, Screenshots) {
    game.advancedTrading = true;
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 30));
    you->Cargo.push_back(std::make_shared<Item>(mealA, 12));
    town->locations[0].stock.push_back(std::make_shared<Item>(loaf, 40));
    town->locations[0].stock.push_back(std::make_shared<Item>(can20, 8));
    openShop(3);
    const double listTop = window->partners[0].list->y + window->partners[0].list->scrollableArea->y;
    const double right = window->partners[1].list->x + 50;
    const double rightTop = window->partners[1].list->y + window->partners[1].list->scrollableArea->y;
    // The stacks here are large enough that a click opens the number pad. ASSERT_TRUE returns from
    // the lambda alone, so the test itself would go on after a failure.
    const auto take = [&](double x, double y, double amount) {
        runner.click(x, y);
        ASSERT_TRUE(window->calculator->visible);
        padOk(amount);
        EXPECT_FALSE(window->calculator->visible);
    };
    take(50, listTop + 40, 3);
    take(50, listTop + 120, 1);
    take(right, rightTop + 40, 2);
    take(right, rightTop + 120, 1);
    EXPECT_EQ(window->partners[0].items.size(), 2u);
    EXPECT_EQ(window->partners[1].items.size(), 2u);
    EXPECT_TRUE(window->bulbs[1]->visible);
    hover(131 + 10 + 60 + 20, 263 + 10 + 20);
    // hover() has made one step of 0.2; five more carry the tooltip to full opacity, where it
    // stops at 1.
    runner.step(5);
    EXPECT_EQ(window->cursorInfo->alpha, 1);
    ASSERT_TRUE(runner.save(outPath("barter_shop.png")));
    // A second runner draws the same stage at another size, so the state set up above appears in
    // both pictures.
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("barter_shop_1080.png")));
}

} // namespace
} // namespace q2::testing
