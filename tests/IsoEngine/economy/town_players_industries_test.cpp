// The player's works in a town trading with its market, producing into the storage and
// paying their running costs.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Data/IndustryTypeTable.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/entities/Item.h"
#include "economy_fixture.h"
#include "platform/core/Random.h"

namespace q2 {
namespace {

using testing::EconomyTest;
namespace fs = std::filesystem;

constexpr int weaving = 12; // cloth into fabric
constexpr int cloth = 87;
constexpr int fabric = 95;
constexpr int dates = 45;
constexpr int cash = 97;
constexpr int refinery = 18; // crude oil into fuel and lubricant
constexpr int fuel = 64;
constexpr int lubricant = 79;
constexpr int crude = 98;
constexpr int waterWorks = 3; // water into forage
constexpr int forage = 62;
constexpr int sheepFarm = 2; // forage and water into mutton, milk, wool ...
constexpr int cattleFarm = 5;
constexpr int water = 1;
constexpr int cementWorks = 46; // quicklime into cement
constexpr int quicklime = 196;
constexpr int spinning = weaving; // wool into yarn
constexpr int wool = 87;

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

    static double cycleAmount(const std::vector<ItemAmount>& daily, int itemType) {
        return listed(daily, itemType) * 0.5;
    }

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

// A debt is paid with the output the town pays best for against its global price, whatever
// the order of the storage.
TEST_F(PlayersIndustries, ADebtSellsTheOutputWithTheBestRelativePriceFirst) {
    struct Case {
        int dearer; // the town pays three times its price for this one
        int cheaper;
    };
    for (const Case c : {Case{fuel, lubricant}, Case{lubricant, fuel}}) {
        auto t = emptyTown();
        t->playersIndustries = {std::make_shared<Industry>(refinery, 1, t.get())};
        t->prices[c.dearer] = game.globalItemPrice(c.dearer) * 3;
        t->prices[c.cheaper] = game.globalItemPrice(c.cheaper);
        t->addToStock(c.cheaper, 20, t->playersStorage);
        t->addToStock(c.dearer, 20, t->playersStorage);
        t->addToStock(crude, 100, t->playersStorage);
        t->playersMoney = t->playersIndustries[0]->totalExpenses() * 0.5 - 1; // one euro short
        t->runPlayersIndustries();
        EXPECT_EQ(held(*t, c.dearer), 1) << c.dearer;
        EXPECT_EQ(held(*t, c.cheaper), 0) << c.dearer;
    }
}

// What one works makes for another is taken off the other's need: only a remainder is bought.
TEST_F(PlayersIndustries, OwnOutputIsCountedAgainstTheNeedBeforeBuying) {
    struct Case {
        int user;
        double userSize;
    };
    for (const Case c : {Case{cattleFarm, 1}, Case{sheepFarm, 0.5}}) {
        auto t = emptyTown();
        auto maker = std::make_shared<Industry>(waterWorks, 1, t.get());
        auto user = std::make_shared<Industry>(c.user, c.userSize, t.get());
        t->playersIndustries = {maker, user};
        t->addToStock(forage, 1000);
        t->playersMoney = 1e7;
        const double made = cycleAmount(maker->production(), forage);
        const double need = cycleAmount(user->consumption(), forage);
        t->runPlayersIndustries();
        EXPECT_NEAR(1000 - held(*t, forage), std::max(need - made, 0.0), 1e-9) << c.user;
    }
}

// A surplus input is offered to raise money: a whole unit of an indivisible good is not, two
// are, and a divisible half is. No shipped works takes an indivisible input, so a table of
// three stands in.
class SurplusInputs : public PlayersIndustries {
protected:
    static constexpr int mender = 1, pump = 2, limeSink = 3;
    static constexpr int shoes = 91;
    fs::path dir = fs::path(::testing::TempDir()) / "players_industries_surplus";

    void SetUp() override {
        PlayersIndustries::SetUp();
        fs::create_directories(dir);
        const std::string row = R"("name": 1291, "icon": "IndustrySymbolInsectFarming", "price": 10,
            "averageSalary": 1, "fixedExpenses": 1)";
        std::ofstream(dir / "industries.json") << R"({"rows": {"1": {)" << row
                                               << R"(, "consumption": [{"item": 91, "amount": 2}],
                                                 "production": [{"item": 90, "amount": 1}]},
                            "2": {)" << row << R"(, "consumption": [{"item": 1, "amount": 2}],
                                                 "production": [{"item": 62, "amount": 1}]},
                            "3": {)" << row << R"(, "consumption": [{"item": 196, "amount": 4}],
                                                 "production": [{"item": 197, "amount": 8}]}}})";
        ASSERT_TRUE(IndustryTypeTable::load((dir / "industries.json").string()).empty());
    }
    void TearDown() override {
        fs::remove_all(dir);
        IndustryTypeTable::load(IndustryTypeTable::defaultFile());
    }
};

TEST_F(SurplusInputs, AreOfferedOnlyInSellableAmounts) {
    ASSERT_FALSE(Item(shoes).divisible());
    ASSERT_TRUE(Item(water).divisible());
    struct Case {
        int works;
        int input;
        double surplus;
        double sold;
    };
    for (const Case c : {Case{mender, shoes, 1, 0}, Case{mender, shoes, 2, 2}, Case{pump, water, 0.5, 0.5}}) {
        auto t = emptyTown();
        auto works = std::make_shared<Industry>(c.works, 1, t.get());
        // Quicklime the account cannot pay for, so surplus is sold.
        t->playersIndustries = {works, std::make_shared<Industry>(limeSink, 10, t.get())};
        t->addToStock(quicklime, 100);
        t->addToStock(c.input, cycleAmount(works->consumption(), c.input) + c.surplus, t->playersStorage);
        t->runPlayersIndustries();
        EXPECT_NEAR(held(*t, c.input), c.sold, 1e-9) << c.input << " " << c.surplus;
    }
}

// Short of money, every purchase is cut by the same share of what it asked.
TEST_F(PlayersIndustries, PurchasesAreScaledToWhatTheAccountCovers) {
    for (const double share : {0.25, 0.5, 1.0, 3.0}) {
        auto t = emptyTown();
        auto cement = std::make_shared<Industry>(cementWorks, 10, t.get());
        auto spinner = std::make_shared<Industry>(spinning, 4, t.get());
        t->playersIndustries = {cement, spinner};
        t->addToStock(quicklime, 100);
        t->addToStock(wool, 100);
        const double lime = cycleAmount(cement->consumption(), quicklime);
        const double fleece = cycleAmount(spinner->consumption(), wool);
        const double cost =
            game.calculatePrice(*t, quicklime, lime, true) + game.calculatePrice(*t, wool, fleece, true);
        t->playersMoney = cost * share;
        t->runPlayersIndustries();
        const double f = std::min(share, 1.0);
        EXPECT_NEAR(100 - held(*t, quicklime), lime * f, 1e-9) << share;
        EXPECT_NEAR(100 - held(*t, wool), fleece * f, 1e-9) << share;
    }
}

} // namespace
} // namespace q2
