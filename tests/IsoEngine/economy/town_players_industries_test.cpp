// The player's works in a town trading with its market, producing into the storage and
// paying their running costs.
#include <cmath>
#include <memory>
#include <vector>

#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/entities/Item.h"
#include "economy_fixture.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::EconomyTest;

constexpr int weaving = 12; // cloth into fabric
constexpr int cloth = 87;
constexpr int fabric = 95;
constexpr int dates = 45;
constexpr int cash = 97;

double held(const std::vector<PlayersStorageEntry>& storage, int itemType) {
    double sum = 0;
    for (const auto& entry : storage)
        if (const auto* item = std::get_if<std::shared_ptr<Item>>(&entry); item && (*item)->type == itemType)
            sum += (*item)->_amount;
    return sum;
}

double held(const Town& t, int itemType) {
    double sum = 0;
    for (const auto& stack : t.stock)
        if (stack->type == itemType) sum += stack->_amount;
    return sum;
}

double listed(const std::vector<ItemAmount>& list, int itemType) {
    double sum = 0;
    for (const auto& e : list)
        if (e.item == itemType) sum += e.amount;
    return sum;
}

class PlayersIndustries : public EconomyTest {
protected:
    void SetUp() override { rt::Random::reseed(9); }

    std::unique_ptr<Town> emptyTown() {
        auto t = town(100);
        t->stock.clear();
        t->playersStorage.clear();
        t->money = 100000;
        t->playersMoney = 0;
        t->playersStorageSpace = 1e6;
        t->historicalData.emplace_back();
        return t;
    }
};

TEST_F(PlayersIndustries, OutputWithoutRoomIsSoldAtOnceAndCashAlwaysFits) {
    auto t = emptyTown();
    t->addToStock(cloth, 10, t->playersStorage);
    const double w = Item(dates).weightPerUnit();
    ASSERT_GT(w, 0);
    t->playersStorageSpace = t->occupiedPlayersStorageSpace() + 3 * w;
    t->playersIncompleteProduction = {{dates, 5.25}, {cash, 40}};
    const double paid = game.calculatePrice(*t, dates, 2, false);
    t->producePlayersGoods();
    EXPECT_EQ(held(t->playersStorage, dates), 3);
    EXPECT_EQ(held(t->playersStorage, cloth), 10) << "what the storage held stays";
    EXPECT_EQ(held(*t, dates), 2);
    EXPECT_NEAR(t->playersMoney, paid + 40, 1e-9);
    EXPECT_NEAR(t->money, 100000 - paid, 1e-9);
    EXPECT_NEAR(listed(t->playersIncompleteProduction, dates), 0.25, 1e-9);
}

TEST_F(PlayersIndustries, ADebtIsCoveredByJustEnoughOfTheOutput) {
    auto t = emptyTown();
    t->playersIndustries = {std::make_shared<Industry>(weaving, 2, t.get())};
    t->addToStock(fabric, 50, t->playersStorage);
    const double expenses = t->playersIndustries[0]->totalExpenses() * 0.5;
    ASSERT_GT(expenses, 0);
    const double debt = game.calculatePrice(*t, fabric, 10, false) - 0.01;
    t->playersMoney = expenses - debt;
    const double sold = std::ceil(game.itemAmountFromPrice(*t, fabric, debt, false));
    ASSERT_EQ(sold, 10);
    t->runPlayersIndustries();
    EXPECT_EQ(held(t->playersStorage, fabric), 50 - sold);
    EXPECT_GE(t->playersMoney, 0);
    EXPECT_LT(t->playersMoney, game.calculatePrice(*t, fabric, 1, false) + 1e-9) << "not a unit more than needed";
}

// With no money and a market that has cloth, the works sell fabric to buy it. The storage
// holds one piece while the cycle's output is more: only that piece may be sold.
TEST_F(PlayersIndustries, ASaleMovesGoodsAndMoneyOnceAndNeverMoreThanTheStorageHolds) {
    auto t = emptyTown();
    t->playersIndustries = {std::make_shared<Industry>(weaving, 2, t.get())};
    t->addToStock(fabric, 1, t->playersStorage);
    t->addToStock(cloth, 100);
    const double money = t->money + t->playersMoney;
    const double expenses = t->playersIndustries[0]->totalExpenses() * 0.5;
    t->runPlayersIndustries();

    EXPECT_LE(held(*t, fabric), 1) << "the town bought more fabric than there was";
    const double made = listed(t->historicalData[0].playersProduction, fabric);
    EXPECT_NEAR(held(*t, fabric) + held(t->playersStorage, fabric) + listed(t->playersIncompleteProduction, fabric),
                1 + made, 1e-9);
    const double usedCloth = listed(t->historicalData[0].playersConsumption, cloth);
    EXPECT_GT(usedCloth, 0) << "the sale paid for cloth";
    EXPECT_NEAR(held(*t, cloth) + held(t->playersStorage, cloth) + usedCloth, 100, 1e-9);
    EXPECT_NEAR(t->money + t->playersMoney, money - expenses, 1e-6);
}

} // namespace
} // namespace q2
