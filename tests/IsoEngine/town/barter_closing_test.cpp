/*
 * Follows a deal from the table to its settlement: what refuses it, what merely asks first, and
 * what changes hands at the end. Tests that call doBarter go through the checks and the boxes,
 * while those that call finishBarter settle at once, which lets them set prices or cash that would
 * otherwise raise a question. Refusals appear in the message box and leave everything in place;
 * questions appear in the confirm box and wait for its buttons. The later tests look at what a
 * settled deal leaves behind: known and average prices, illegal actions, experience and the
 * slaving reputation.
 */
#include <cmath>

#include "Data/Qavrelin2MainStory.h"
#include "Interface/Button.h"
#include "Interface/MathFunctions.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "barter_fixture.h"

namespace q2::testing {
namespace {

class BarterClosing : public BarterTest {
protected:
    // The base builds the game, caravans and town first. The story is added because taking a
    // person in a deal changes its specificReputations, which some tests read back.
    void SetUp() override {
        BarterTest::SetUp();
        game.Story = std::make_shared<Qavrelin2MainStory>();
    }
    TownLocation& shop() { return town->locations[0]; }
    YesNoDialogue& question() const { return *window->ConfirmDialogue; }
    YesNoDialogue& message() const { return *window->MessageDialogue; }
    // Builds the text a box should show. The placeholders are replaced before the upper-casing,
    // since a placeholder such as @money@ would no longer match afterwards. The second pair is
    // skipped when its name is left empty.
    static std::string filled(int id, const std::string& placeholder, const std::string& value,
                              const std::string& placeholder2 = "", const std::string& value2 = "") {
        std::string text = Texts::replace(Texts::fetch(id), placeholder, value);
        if (!placeholder2.empty()) text = Texts::replace(text, placeholder2, value2);
        return rt::toUpper(text);
    }
    static std::string euro(double v) { return MathFunctions::NumberFormat(v, 2) + " €"; }
    bool tableEmpty() const { return window->partners[0].items.empty() && window->partners[1].items.empty(); }
};

TEST_F(BarterClosing, ARefusalNamesTheFirstProblemAndMovesNothing) {
    game.advancedTrading = true; // so that the table can hold an impossible deal
    you->addCargo(can10, 1);
    you->addCargo(oil, 10);
    shop().stock.push_back(std::make_shared<Item>(heavyWhole, 30));
    shop().stock.push_back(std::make_shared<Item>(oil, 30));
    met->addCargo(can20, 1);
    met->addCargo(oil, 15);
    you->Cargo.push_back(std::make_shared<Item>(heavyWhole, 30));
    struct Case {
        const char* name;
        int text;
    };
    for (const Case c : {Case{"no money and no room: only the money", 1350}, Case{"a full storage", 1352},
                         Case{"the player's containers", 1351}, Case{"the partner's containers", 1353}}) {
        SCOPED_TRACE(c.name);
        std::string expected;
        // Thirty units weigh 90 kg, far more than the caravan can carry, and cost more than the 5
        // in hand. Only the missing money is named, as the price less those 5.
        if (c.text == 1350) {
            you->money = 5;
            openShop(3);
            window->doMove(1, offered(1, heavyWhole), 30);
            expected = filled(1350, "@money@", euro(window->totalPrice(1) - 5));
        } else if (c.text == 1352) {
            openStorage(40);
            window->doMove(0, offered(0, heavyWhole), 20);
            // Twenty units of 3 kg make 60 kg against a limit of 40, so the message names the 20
            // kg too many.
            expected = filled(1352, "@number@", "20");
        } else if (c.text == 1351) {
            // Plenty of money leaves the containers as the only ground for refusal.
            you->money = 1e6;
            openShop(3);
            window->doMove(1, offered(1, oil), 30);
            expected = filled(1351, "@liquids@", Item(oil).name());
        } else {
            open(TradePartner(met));
            window->doMove(0, offered(0, oil), 10); // 25 L into a 20 L can
            expected = filled(1353, "@liquids@", Item(oil).name());
        }
        // The states are taken with the goods already on the table, so the comparison covers what
        // doBarter itself does.
        const std::string yours = state(*you), theirs = state(*met);
        const double money = you->money;
        window->doBarter();
        EXPECT_TRUE(message().visible);
        EXPECT_FALSE(question().visible);
        EXPECT_EQ(message().text->text(), expected);
        EXPECT_FALSE(tableEmpty());
        EXPECT_EQ(state(*you), yours);
        EXPECT_EQ(state(*met), theirs);
        EXPECT_EQ(you->money, money);
        // A refusal leaves both its message and the table as they are, so they are cleared before
        // the next case.
        message().visible = false;
        window->clearAll();
    }
}

TEST_F(BarterClosing, AnOverloadAndAPartnerShortOfCashAskTwiceInOneBox) {
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 30)); // 60 kg of 40
    met->money = 0;
    open(TradePartner(met));
    window->doMove(0, offered(0, plainGoods), 2);
    const double price = window->totalPrice(0);
    ASSERT_GT(price, 0);
    const std::string yours = state(*you), theirs = state(*met);

    // Cancelled, nothing changes.
    window->doBarter();
    ASSERT_TRUE(question().visible);
    // Selling 2 units takes 4 kg off the 60, and the remaining 56 kg are 16 above the capacity of
    // 40.
    EXPECT_EQ(question().text->text(), filled(1349, "@number@", "16"));
    clickOn(*question().cancelButton);
    EXPECT_FALSE(question().visible);
    // Cancelling keeps the deal on the table, which is why it can be tried again below without
    // another move.
    EXPECT_EQ(window->partners[0].items.size(), 1u);
    EXPECT_EQ(state(*you), yours);
    EXPECT_EQ(state(*met), theirs);

    window->doBarter();
    clickOn(*question().approveButton);
    // Approving the first question puts the second into the same box, so the box stays visible and
    // only the text tells the two apart.
    ASSERT_TRUE(question().visible);
    // The partner has nothing, so its cash is shown as 0 and the player's disadvantage is the full
    // price.
    EXPECT_EQ(question().text->text(), filled(1354, "@money@", euro(0), "@disadvantage@", euro(price)));
    runner.step();
    ASSERT_TRUE(runner.save(outPath("barter_question.png")));
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("barter_question_1080.png")));
    clickOn(*question().approveButton);
    EXPECT_FALSE(question().visible);
    EXPECT_TRUE(tableEmpty());
    EXPECT_EQ(you->money, 1000); // the partner paid what it had: nothing
    EXPECT_EQ(met->findCargo(plainGoods)->_amount, 2);
}

TEST_F(BarterClosing, SettlementMovesTheMoneyOfTheDeal) {
    struct Case {
        const char* name;
        int partner; // 0 a shop, 1 the market, 2 the met caravan
        int side; // the player sells (0) or buys (1)
        double shopCash;
        double you, shop, town, caravan; // changes
    };
    // At a tax of 0.1 the town gains a tenth of what a shop deal moves, in either direction, on
    // top of the shop's own change: 100 gives 10, and a shop with only 40 pays 40 and gives 4. At
    // the market the town is the partner itself and just pays. A shop below zero pays nothing
    // instead of sinking deeper.
    const Case cases[] = {
        {"a sale to a shop", 0, 0, 300, +100, -100, +10, 0},
        {"a purchase from a shop", 0, 1, 300, -100, +100, +10, 0},
        {"a sale at the market", 1, 0, 300, +100, 0, -100, 0},
        {"a shop in debt pays nothing", 0, 0, -50, 0, 0, 0, 0},
        {"a shop with less pays what it has", 0, 0, 40, +40, -40, +4, 0},
        {"a sale to a caravan", 2, 0, 300, +100, 0, 0, -100},
    };
    town->tax = 0.1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goods and shop cash are set afresh for each case, but the other purses carry over, so
        // the checks use differences and not totals.
        you->Cargo = {std::make_shared<Item>(plainGoods, 1)};
        shop().stock = {std::make_shared<Item>(plainGoods, 1)};
        met->Cargo = {std::make_shared<Item>(plainGoods, 1)};
        shop().money = c.shopCash;
        if (c.partner == 2) open(TradePartner(met));
        else openShop(c.partner == 1 ? 1 : 3);
        const double you0 = you->money, shop0 = shop().money, town0 = town->money, met0 = met->money;
        window->doMove(c.side, offered(c.side, plainGoods), 1);
        // The price is fixed at 100 so that the expected changes do not depend on how the window
        // prices goods.
        window->partners[std::size_t(c.side)].items[0].price = 100;
        window->finishBarter();
        EXPECT_NEAR(you->money - you0, c.you, 1e-9);
        EXPECT_NEAR(shop().money - shop0, c.shop, 1e-9);
        EXPECT_NEAR(town->money - town0, c.town, 1e-9);
        EXPECT_NEAR(met->money - met0, c.caravan, 1e-9);
        EXPECT_TRUE(tableEmpty());
    }
}

TEST_F(BarterClosing, TheDealRecordsPricesAveragesAndSlaves) {
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 5));
    you->findCargo(plainGoods)->averagePrice = 10;
    shop().stock.push_back(std::make_shared<Item>(plainGoods, 20));
    openShop(3);
    window->doMove(1, offered(1, plainGoods), 10);
    window->partners[1].items[0].price = 120;
    window->finishBarter();
    // Ten units for 120 cost 12 each. Averaged with the 5 held at 10 that is 170 over 15 units,
    // about 11.33.
    EXPECT_DOUBLE_EQ(you->findCargo(plainGoods)->averagePrice, (5 * 10 + 10 * 12) / 15.0);
    ASSERT_EQ(game.knownPrices.size(), 1u);
    EXPECT_DOUBLE_EQ(game.knownPrices[0].buyPrice, 12);

    // A free location's goods cost nothing, which the average and the known price learn.
    openShop(3);
    // The same window is given its partner again, this time as free, so the next deal costs
    // nothing.
    window->setPartner(TradePartner(town), nullptr, &shop(), 3, true);
    window->doMove(1, offered(1, plainGoods), 5);
    window->finishBarter();
    EXPECT_DOUBLE_EQ(game.knownPrices[0].buyPrice, 0);
    // Five more units at 0 keep the sum at 170 but spread it over 20 units, which gives 8.5.
    EXPECT_DOUBLE_EQ(you->findCargo(plainGoods)->averagePrice, (5 * 10 + 10 * 12) / 20.0);

    // Every person taken is enslaved.
    met->slavers = true;
    auto theirSlave = addPerson(*met, PersonCategory::slave);
    game.Story->specificReputations[7] = -3;
    game.Time = 2509570000;
    open(TradePartner(met));
    window->doMove(1, offered(1, theirSlave.get()), 1);
    window->finishBarter();
    // The reputation stood at -3 and ends at 5, not 2, because a negative value counts as 0 before
    // the 5 are added.
    EXPECT_EQ(game.Story->specificReputations[7], 5);
    EXPECT_EQ(theirSlave->enslavedAt, 2509570000);
}

TEST_F(BarterClosing, BannedGoodsSoldAreRecordedAndTeachSmuggling) {
    town->setBannedGoods({mealA});
    you->Cargo.push_back(std::make_shared<Item>(mealA, 5));
    you->Cargo.push_back(std::make_shared<Item>(plainGoods, 5));
    // Both are read before the deal, because the sale itself raises the experience; the record
    // below must carry the earlier skill.
    const double before = leader->smugglingExperience, skill = you->smugglingSkill();
    openShop(3);
    window->doMove(0, offered(0, mealA), 5);
    window->doMove(0, offered(0, plainGoods), 5);
    window->doBarter();
    // Two kinds were sold in one deal, but only the banned one leaves a record.
    ASSERT_EQ(town->illegalActions.size(), 1u);
    EXPECT_EQ(town->illegalActions[0].action, 2);
    EXPECT_DOUBLE_EQ(town->illegalActions[0].amount, 5);
    EXPECT_DOUBLE_EQ(town->illegalActions[0].smugglingSkill, skill); // as it was when sold
    EXPECT_NEAR(leader->smugglingExperience - before, 2.5 * leader->learningCapacity(), 1e-9);
}

TEST_F(BarterClosing, LootCashBecomesMoneyAndTheWindowStaysReady) {
    std::vector<PlayersStorageEntry> loot{std::make_shared<Item>(cashType, 20), // a kg a unit here
                                          std::make_shared<Item>(plainGoods, 2)};
    open(TradePartner(&loot), nullptr, {}, true, {}, "SPOILS");
    window->takeMoney();
    window->doMove(1, offered(1, plainGoods), 1);
    // The deal button, through the stage.
    runner.step();
    clickOn(*window->closeDealButton);
    EXPECT_TRUE(tableEmpty());
    // The 20 units of cash turn into 20 of money, one for one, and no cash stack reaches the
    // cargo.
    EXPECT_EQ(you->money, 1020);
    EXPECT_EQ(you->findCargo(cashType), nullptr);
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(offeredAmount(1, plainGoods), 1);
    // The cash is gone from the loot and one unit of goods was taken, so the rebuilt list has a
    // single stack of one left.
    EXPECT_EQ(window->partners[1].list->finalList.size(), 1u);
}

TEST(BarterEnslaving, TheSlavingReputationClimbs) {
    GameData game;
    game.Story = std::make_shared<Qavrelin2MainStory>();
    struct Case {
        std::optional<double> before;
        double after;
    };
    // A missing, negative or NaN reputation counts as 0, so the first person enslaved brings it to
    // 5; a positive one is kept and grows, as 4 does to 9.
    for (const Case c : {Case{std::nullopt, 5}, Case{-3, 5}, Case{0, 5}, Case{4, 9}, Case{NAN, 5}}) {
        game.Story->specificReputations.clear();
        if (c.before) game.Story->specificReputations[7] = *c.before;
        game.enslaveAPerson();
        EXPECT_EQ(game.Story->specificReputations[7], c.after);
    }
}

} // namespace
} // namespace q2::testing
