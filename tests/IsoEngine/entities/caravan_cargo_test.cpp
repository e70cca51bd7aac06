/*
 * Checks how a caravan keeps its cargo stacks and the lists of its liquid containers in step while
 * goods are added, taken and moved. The lists are keyed by liquid type, with 0 for empty
 * containers and -1 for those set aside. Adding or reducing cargo changes the stacks and
 * rearranges the lists, and the in-use count of a container stack follows the lists of the
 * liquids. The tests drive a fresh caravan through such calls, then compare amounts, lists and
 * in-use counts. Some push stacks into the cargo directly, to set up states that adding would
 * merge or spill.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "caravan_fixtures.h"

namespace q2 {
namespace {

using namespace q2::testing;
using Lists = std::map<int, std::vector<LiquidsContainerEntry>>;

class CaravanCargo : public CaravanTest {};

// Reads the rounded figure of amount(), not the stored _amount, and gives 0 when there is no
// stack, so a case can expect 0 for a liquid that is gone.
double shown(const Caravan& c, int type) {
    const Item* stack = c.findCargo(type);
    return stack ? stack->amount() : 0;
}

// A list may remain under its key after its last entry has left, and that makes no difference to
// the caravan's state. Entries with an amount of 0 are kept, because they do matter: a set-aside
// entry of 0 still draws in containers bought later.
Lists withoutEmptyLists(const Lists& lists) {
    Lists out;
    for (const auto& [key, list] : lists)
        if (!list.empty()) out[key] = list;
    return out;
}

// Every container stack is accounted for by the lists, and its in-use count by the lists of
// the liquids.
void expectListsMatchStacks(const Caravan& c, const std::string& label) {
    for (const auto& stack : c.Cargo) {
        if (!Item::getDataFromType(stack->type).goods->liquidsContainer) continue;
        double listed = 0, assigned = 0;
        // The free lists 0 and -1 count toward the total but not toward the in-use count, which
        // takes the positive keys alone.
        for (const auto& [key, list] : c.liquidsContainers)
            for (const auto& e : list)
                if (e.type == stack->type) {
                    listed += e.amount;
                    if (key > 0) assigned += e.amount;
                }
        EXPECT_EQ(listed, stack->amount()) << label << ": container " << stack->type;
        EXPECT_EQ(assigned, stack->inUse) << label << ": container " << stack->type;
    }
}

TEST_F(CaravanCargo, LiquidContainersFillFreeAndSpillAsTheExamplesShow) {
    struct Case {
        const char* what;
        std::function<void(Caravan&)> run;
        int liquid;
        double amount;
        Lists lists;
        // NaN marks a case that leaves the free capacity unchecked; 0 and negative values are real
        // expectations here.
        double free = std::nan(""); // maxLiquidAmount of the liquid, when it matters
    };
    const std::vector<Case> cases{
        {"25 L into empty 20 L and 10 L containers take the 20 L one first",
         [](Caravan& c) {
             // 20 + 10 = 30 L of room less 25 L of water leaves 5 L free.
             c.addCargo(can20, 1);
             c.addCargo(can10, 1);
             c.addCargo(1, 25);
         },
         1,
         25,
         {{1, {{can20, 1}, {can10, 1}}}},
         5},
        {"12 L left in 20 L and 10 L containers give the 10 L one back",
         [](Caravan& c) {
             c.addCargo(can20, 1);
             c.addCargo(can10, 1);
             c.addCargo(1, 25);
             // 25 - 13 = 12 L fit into the 20 L container alone. The free amount counts the
             // emptied container too: 30 - 12 = 18.
             c.reduceCargo(1, 13);
         },
         1,
         12,
         {{1, {{can20, 1}}}, {0, {{can10, 1}}}},
         18},
        {"8 L in two 10 L and a 5 L container keep one 10 L container",
         [](Caravan& c) {
             c.addCargo(can10, 2);
             c.addCargo(can5, 1);
             c.addCargo(1, 25);
             // 25 - 17 = 8 L are left. Either size could take part, but one 10 L container holds
             // them all, where the 5 L one would need a second beside it.
             c.reduceCargo(1, 17);
         },
         1,
         8,
         {{1, {{can10, 1}}}, {0, {{can10, 1}, {can5, 1}}}}},
        {"10 L more into 20 L of containers holding 15 L adds 5 L",
         [](Caravan& c) {
             c.addCargo(can20, 1);
             c.addCargo(1, 15);
             c.addCargo(1, 10);
         },
         1,
         20,
         {{1, {{can20, 1}}}},
         0},
        {"the same ignoring the capacity adds all 10 L",
         [](Caravan& c) {
             c.addCargo(can20, 1);
             c.addCargo(1, 15);
             // The last argument lifts the capacity limit, so 25 L sit in 20 L of room and the
             // free amount turns negative: 20 - 25 = -5.
             c.addCargo(1, 10, false, true);
         },
         1,
         25,
         {{1, {{can20, 1}}}},
         -5},
        {"a vehicle's 20 L tank takes 20 L of fuel and no more",
         [](Caravan& c) {
             // The tank belongs to the vehicle and is no container stack, so it adds room for fuel
             // without showing up in the lists.
             c.Transport.push_back(std::make_shared<TransportUnit>(3));
             c.addCargo(64, 30);
         },
         64,
         20,
         {},
         0},
        {"a container set aside makes the arrangement spill what it held",
         [](Caravan& c) {
             c.addCargo(can20, 1);
             c.addCargo(can10, 1);
             c.addCargo(1, 30);
             // The arguments are type, count, source list and target list: one container goes from
             // the water to the set-aside list. The water still stands at 30 L until the
             // arrangement, told to spill, cuts it to the 20 L that remain.
             c.moveLiquidsContainer(can10, 1, 1, -1);
             c.arrangeLiquidsContainers(1, true);
         },
         1,
         20,
         {{1, {{can20, 1}}}, {-1, {{can10, 1}}}},
         0},
        {"selling two containers takes the set-aside one first, then one from the water",
         [](Caravan& c) {
             c.addCargo(can10, 3);
             c.addCargo(1, 20);
             // The water fills two of the three containers, so the third is empty and can be set
             // aside from list 0.
             c.moveLiquidsContainer(can10, 1, 0, -1);
             // The sale takes containers but spills no water: 20 L remain over 10 L of room, hence
             // -10. The set-aside entry stays with an amount of 0.
             c.reduceCargo(can10, 2);
             EXPECT_EQ(c.findCargo(can10)->inUse, 1);
         },
         1,
         20,
         {{-1, {{can10, 0}}}, {1, {{can10, 1}}}},
         -10},
        {"a container bought after that is set aside as well",
         [](Caravan& c) {
             c.addCargo(can10, 3);
             c.addCargo(1, 20);
             c.moveLiquidsContainer(can10, 1, 0, -1);
             c.reduceCargo(can10, 2);
             // The entry of 0 left by the sale draws the new container to list -1. Set-aside
             // containers give no room, so the free amount is still -10.
             c.addCargo(can10, 1);
         },
         1,
         20,
         {{-1, {{can10, 1}}}, {1, {{can10, 1}}}},
         -10},
        {"taking the water away returns every container to the empty list",
         [](Caravan& c) {
             c.addCargo(can20, 1);
             c.addCargo(can10, 2);
             c.addCargo(1, 35);
             c.reduceCargo(1, 35);
         },
         1,
         0,
         {{0, {{can20, 1}, {can10, 2}}}},
         40},
    };
    for (const Case& c : cases) {
        Caravan caravan(5);
        c.run(caravan);
        EXPECT_NEAR(shown(caravan, c.liquid), c.amount, 1e-9) << c.what;
        // The entries are compared in order, so a case also fixes which container was filled
        // first.
        EXPECT_EQ(withoutEmptyLists(caravan.liquidsContainers), c.lists) << c.what;
        if (!std::isnan(c.free)) {
            EXPECT_NEAR(caravan.maxLiquidAmount(c.liquid), c.free, 1e-9) << c.what;
        }
        expectListsMatchStacks(caravan, c.what);
    }
}

TEST_F(CaravanCargo, ArrangingScoresContainersByFitAndWeight) {
    // 25 L into 20 L (4.5 kg) and 10 L (2.5 kg): -4.56 against -14.6, so the 20 L one goes first
    // even though it is listed second.
    Caravan c(5);
    // The two scores match minus the litres by which a container misses the 25 L, plus a tenth of
    // its litres per kilogram: -5 + 20 / 4.5 / 10 = -4.56 and -15 + 10 / 2.5 / 10 = -14.6.
    c.addCargo(can10, 1);
    c.addCargo(can20, 1);
    c.addCargo(1, 25);
    EXPECT_EQ(c.liquidsContainers[1], (std::vector<LiquidsContainerEntry>{{can20, 1}, {can10, 1}}));
    EXPECT_EQ(c.findCargo(can20)->inUse, 1);
    EXPECT_EQ(c.findCargo(can10)->inUse, 1);

    // A container that weighs nothing has the best volume for its weight of all.
    constexpr int weightlessBag = 911;
    // Ten litres at no weight: both containers fit the 10 L of water equally well, so weight alone
    // decides, and a plain division of volume by weight would divide by zero.
    container(weightlessBag, 10, 0);
    Caravan b(5);
    b.addCargo(can10, 1);
    b.addCargo(weightlessBag, 1);
    b.addCargo(1, 10);
    EXPECT_EQ(b.liquidsContainers[1], (std::vector<LiquidsContainerEntry>{{weightlessBag, 1}}));
    EXPECT_EQ(b.liquidsContainers[0], (std::vector<LiquidsContainerEntry>{{can10, 1}}));

    // Liquids earlier in the cargo take the empty containers first.
    Caravan d(5);
    // There is no container yet, so both liquids are added past the capacity limit; otherwise they
    // would be lost at once.
    d.addCargo(1, 8, false, true);
    d.addCargo(79, 8, false, true);
    d.addCargo(can10, 1);
    // Without spilling, the lubricant stays in the cargo although it gets no container.
    d.distributeLiquidsContainers();
    EXPECT_EQ(d.liquidsContainers[1], (std::vector<LiquidsContainerEntry>{{can10, 1}}));
    EXPECT_TRUE(d.liquidsContainers[79].empty());
    d.distributeLiquidsContainers(true); // spilling: the lubricant has nowhere to go
    EXPECT_EQ(d.findCargo(79), nullptr);
    EXPECT_EQ(shown(d, 1), 8);
}

TEST_F(CaravanCargo, MovingContainersKeepsTheInUseCount) {
    Caravan c(5);
    c.addCargo(can10, 4);
    EXPECT_EQ(c.findCargo(can10)->inUse, 0);
    // Moving from the empty list to a liquid's list puts the containers in use, even though no
    // water is carried.
    c.moveLiquidsContainer(can10, 2, 0, 1);
    EXPECT_EQ(c.findCargo(can10)->inUse, 2);
    c.moveLiquidsContainer(can10, 1, 0, -1); // between the free lists: no change
    EXPECT_EQ(c.findCargo(can10)->inUse, 2);
    c.moveLiquidsContainer(can10, 5, 1, 0); // more than there are: all that is there
    EXPECT_EQ(c.findCargo(can10)->inUse, 0);
    // Infinity asks for everything in the source list, which spares the caller from looking up the
    // count.
    c.moveLiquidsContainer(can10, std::numeric_limits<double>::infinity(), -1, 0);
    EXPECT_EQ(withoutEmptyLists(c.liquidsContainers), (Lists{{0, {{can10, 4}}}}));
    // Moves that name a missing list, a missing entry or the same list twice must change nothing.
    c.moveLiquidsContainer(can10, 1, 7, 0); // no such list
    c.moveLiquidsContainer(can20, 1, 0, 1); // no such entry
    c.moveLiquidsContainer(can10, 2, 0, 0); // onto itself
    EXPECT_EQ(withoutEmptyLists(c.liquidsContainers), (Lists{{0, {{can10, 4}}}}));
    EXPECT_FALSE(c.addLiquidsContainer(can10, 0, 0));
    expectListsMatchStacks(c, "moves");

    // Moving back a set-aside entry that a sale emptied drops it: containers bought later
    // are no longer set aside.
    Caravan d(5);
    d.addCargo(can10, 1);
    d.moveLiquidsContainer(can10, 1, 0, -1);
    // The sale takes the whole stack, but its set-aside entry outlives it with an amount of 0.
    d.reduceCargo(can10, 1);
    EXPECT_EQ(d.liquidsContainers[-1], (std::vector<LiquidsContainerEntry>{{can10, 0}}));
    d.moveLiquidsContainer(can10, std::numeric_limits<double>::infinity(), -1, 0);
    EXPECT_TRUE(d.liquidsContainers[-1].empty());
    d.addCargo(can10, 1);
    EXPECT_EQ(withoutEmptyLists(d.liquidsContainers), (Lists{{0, {{can10, 1}}}}));
}

TEST_F(CaravanCargo, ReduceCargoTakesFromTheFirstStackThatShowsAnything) {
    struct Case {
        const char* what;
        std::vector<double> stacks; // of bandages (whole) or water (tenths)
        int type;
        double reduce;
        std::vector<double> left; // raw amounts of the remaining stacks
    };
    // Water shows tenths and bandages whole pieces, and the stored remainder decides whether a
    // stack stays: 0.04 goes, a little over 0.05 is kept. A bandage stack of 0.3 shows 0, so the 2
    // are taken from the stack of 4 behind it.
    const Case cases[] = {
        {"0.96 L of 1 L leaves too little to keep", {1}, 1, 0.96, {}},
        {"0.95 L of 1 L keeps a stack", {1}, 1, 0.95, {1 - 0.95}},
        {"5 of a stack of 3 is lost with it, not taken from the next", {3, 4}, 42, 5, {4}},
        {"a stack that shows nothing is passed over", {0.3, 4}, 42, 2, {0.3, 2}},
        {"nothing for an amount of 0", {3}, 42, 0, {3}},
        {"nothing for a type not carried", {3}, 43, 1, {3}},
    };
    for (const Case& c : cases) {
        Caravan caravan(5);
        // The stacks are pushed in directly, because addCargo would merge two of one type and lose
        // water that has no container. For type 43 a stack of 42 is carried instead, so the type
        // asked for is absent.
        for (double amount : c.stacks)
            caravan.Cargo.push_back(std::make_shared<Item>(c.type == 43 ? 42 : c.type, amount));
        caravan.reduceCargo(c.type, c.reduce);
        std::vector<double> left;
        for (const auto& s : caravan.Cargo) left.push_back(s->_amount);
        ASSERT_EQ(left.size(), c.left.size()) << c.what;
        for (std::size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(left[i], c.left[i], 1e-12) << c.what;
    }
    Caravan caravan(5);
    caravan.Cargo.push_back(std::make_shared<Item>(1, 1));
    caravan.reduceCargo(1, 0.95);
    // The stored 0.05 or so rounds up to a tenth, so the stack that was kept also shows something.
    EXPECT_EQ(caravan.findCargo(1)->amount(), 0.1);
}

TEST_F(CaravanCargo, InUseFollowsWhatIsTakenAndNeverExceedsTheStack) {
    Caravan c(5);
    c.addCargo(42, 5);
    c.findCargo(42)->inUse = 3;
    // One of the 5 goes and 4 remain, still enough to cover the 3 in use.
    c.reduceCargo(42, 1); // free units go first
    EXPECT_EQ(c.findCargo(42)->inUse, 3);
    c.reduceCargo(42, 2); // 2 left: the in-use count is cut to them
    EXPECT_EQ(c.findCargo(42)->inUse, 2);
    // The last argument takes the unit from those in use, so stack and count both fall from 2 to
    // 1.
    c.reduceCargo(42, 1, true);
    EXPECT_EQ(c.findCargo(42)->inUse, 1);
    c.findCargo(42)->inUse = 0;
    // Half a unit remains, so the stack is still there to be read, and its count stays at 0
    // instead of falling to -0.5.
    c.reduceCargo(42, 0.5, true); // never below nothing
    EXPECT_EQ(c.findCargo(42)->inUse, 0);
}

TEST_F(CaravanCargo, AddCargoKeepsOneStackAndStartsDevices) {
    Caravan c(5);
    c.addCargo(42, 2);
    // The third argument marks the added units as in use: 2 free and 3 in use make one stack of 5.
    c.addCargo(42, 3, true);
    ASSERT_EQ(c.Cargo.size(), 1u);
    EXPECT_EQ(c.findCargo(42)->amount(), 5);
    EXPECT_EQ(c.findCargo(42)->inUse, 3);
    // Neither a negative nor a zero amount changes the stack, so addCargo cannot be used to take
    // goods away.
    c.addCargo(42, -1);
    c.addCargo(42, 0);
    EXPECT_EQ(c.findCargo(42)->amount(), 5);

    c.addCargo(lathe, 2); // a new device runs at once
    EXPECT_EQ(c.findCargo(lathe)->inUse, 2);
    // Devices start by themselves and this one is also marked as in use, yet the count goes from 2
    // to 3, not to 4.
    c.addCargo(lathe, 1, true); // counted once, not twice
    EXPECT_EQ(c.findCargo(lathe)->inUse, 3);

    c.addCargo(97, 500); // cash stays a stack until someone hands it over
    EXPECT_EQ(c.findCargo(97)->amount(), 500);
    EXPECT_EQ(c.money, 0);

    EXPECT_EQ(c.findCargo(43), nullptr);
    c.addCargo(1, 10); // no container at all: the water is lost
    EXPECT_EQ(c.findCargo(1), nullptr);
}

} // namespace
} // namespace q2
