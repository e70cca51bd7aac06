// Stock operations add to and take from the first stack of a type, on the stored amounts.
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "economy_fixture.h"

namespace q2 {
namespace {

using testing::EconomyTest;

class TownStock : public EconomyTest {
protected:
    // Town and list are rebuilt for each test, so amounts never carry over from one test to the
    // next.
    std::unique_ptr<Town> t = town(0);
    std::vector<std::shared_ptr<Item>> list;
};

constexpr int water = 1; // divisible
constexpr int eggs = 72; // counted in whole pieces

TEST_F(TownStock, AddingGoesToTheFirstStackOfTheTypeOrAppendsOne) {
    list = {std::make_shared<Item>(water, 5), std::make_shared<Item>(water, 5)};
    t->addToStock(water, 2, list);
    EXPECT_EQ(list[0]->_amount, 7);
    EXPECT_EQ(list[1]->_amount, 5);
    t->addToStock(eggs, 3, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2]->type, eggs);
    // With no list given the goods go to the town's own stock, which starts empty here, so the
    // size of 1 below counts just this new stack.
    t->addToStock(eggs, 0);
    ASSERT_EQ(t->stock.size(), 1u) << "an empty stack is still a stack";
    EXPECT_EQ(t->stock[0]->_amount, 0);
}

TEST_F(TownStock, RemovingTakesAStackOutOnceUnderFiveHundredths) {
    // What is left decides: 1 - 0.96 = 0.04 goes, while 1 - 0.95 comes out a hair above 0.05 in
    // doubles and stays. Taking 1.5 from 1 removes the stack instead of leaving a negative amount,
    // and exactly 0.05 is not yet under the limit.
    const struct {
        double start, taken;
        bool kept;
    } cases[] = {{1, 0.96, false}, {1, 0.95, true}, {1, 1.5, false}, {3, 1, true}, {0.05, 0, true}};
    for (const auto& c : cases) {
        list = {std::make_shared<Item>(water, c.start), std::make_shared<Item>(water, 9)};
        t->removeFromStock(water, c.taken, list);
        // The stack of 9 is there to stay, so a size of 2 means the first one survived.
        const bool kept = list.size() == 2;
        EXPECT_EQ(kept, c.kept) << c.start << " less " << c.taken;
        EXPECT_EQ(list.back()->_amount, 9) << "only the first stack is touched";
    }
    list = {std::make_shared<Item>(water, 1)};
    t->removeFromStock(eggs, 5, list);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->_amount, 1);
}

// Reading the stack's rounded figure would make small additions vanish (0.3 eggs added three
// times stayed 0.3) and small remainders grow (0.04 of water read as 0.1).
TEST_F(TownStock, NothingIsLostOrMadeByRoundingTheStacksFigure) {
    for (int i = 0; i < 3; ++i) t->addToStock(eggs, 0.3, list);
    EXPECT_NEAR(list[0]->_amount, 0.9, 1e-12);

    // 0.04 is under the removal limit, but adding does not apply that limit, so the stack stays as
    // it is.
    list = {std::make_shared<Item>(water, 0.04)};
    t->addToStock(water, 0, list);
    EXPECT_DOUBLE_EQ(list[0]->_amount, 0.04);

    // Worked from the whole-piece figure of 2, the result would be 1 instead of 1.4.
    list = {std::make_shared<Item>(eggs, 2.4)};
    t->removeFromStock(eggs, 1, list);
    EXPECT_NEAR(list[0]->_amount, 1.4, 1e-12);
}

TEST_F(TownStock, ThePlayersStorageHoldsGoodsBesideAnimalsAndWeighsBoth) {
    auto camel = std::make_shared<TransportUnit>(1);
    t->playersStorage.push_back(camel);
    t->addToStock(water, 20, t->playersStorage);
    t->addToStock(eggs, 10, t->playersStorage);
    t->removeFromStock(water, 5, t->playersStorage);
    ASSERT_EQ(t->playersStorage.size(), 3u);
    // 20 - 5 = 15 of water at 1 each and 10 eggs at 0.01 add 15.1 to the camel's weight.
    EXPECT_DOUBLE_EQ(t->occupiedPlayersStorageSpace(), camel->weight + 15 * 1 + 10 * 0.01);
    t->removeFromStock(eggs, 10, t->playersStorage);
    EXPECT_EQ(t->playersStorage.size(), 2u);
}

} // namespace
} // namespace q2
