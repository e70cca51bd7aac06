/*
 * Tests the page where draught animals are joined to carts. Units are added to the caravan, the
 * page is opened, and pairs are chosen and hooked or unhooked through its buttons or handlers. The
 * results are read from the two lists, the panels and the links between units: an animal's cart
 * and the cart's attachedTo must agree after each change, and riders lose their seats when the new
 * pair has too few.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "platform/text/TextUtil.h"
#include "transport_fixture.h"

namespace q2 {
namespace {

using testing::TransportMenuScreen;

// Raw pointers in list order, so a comparison checks which units are listed and also their
// sequence.
std::vector<TransportUnit*> listed(const List& list) {
    std::vector<TransportUnit*> units;
    for (const ListObject& o : list.fullList) units.push_back(o.transport());
    return units;
}

class Carts : public TransportMenuScreen {
protected:
    // Calls the page's own selection handlers directly, the animal first, so a test does not
    // depend on where the cards lie.
    void select(const std::shared_ptr<TransportUnit>& animal, const std::shared_ptr<TransportUnit>& cart) {
        menu->cartsSelectAnimal(animal);
        menu->cartsSelectCart(cart);
    }
};

TEST_F(Carts, OnlyFreePullersAndFreeCartsAreListed) {
    auto donkey = addAnimal(1, 800, 1), foal = addAnimal(1, 30, 2), sheep = addAnimal(4, 800, 2);
    auto ridingOx = addAnimal(6, 900, 1), truck = addUnit(15);
    auto free = addUnit(2), hooked = addUnit(8), carried = addUnit(11);
    // The ox and one cart are carried in the truck and another cart is already hooked, so none of
    // them is free. The donkey stays listed even though it pulls a cart.
    seat(*truck, Rider(ridingOx.get()));
    seat(*truck, Rider(carried.get()));
    hook(*donkey, *hooked);
    open(CaravanMenu::cartsPage);
    EXPECT_EQ(listed(*menu->cartsAnimalsList), (std::vector<TransportUnit*>{donkey.get()}));
    EXPECT_EQ(listed(*menu->cartsCartsList), (std::vector<TransportUnit*>{free.get()}));
    (void)foal, (void)sheep;
    // The donkey pulls the farm cart: both panels, the pair's figures and the unhook button.
    ASSERT_EQ(menu->cartsSelectedAnimal, donkey);
    EXPECT_TRUE(menu->cartsAttachedCartPanel->visible);
    EXPECT_TRUE(menu->cartsDetachButton->visible);
    // Adding 0.5 and taking the floor rounds to the nearest whole number, which is what the page
    // shows.
    EXPECT_EQ(menu->cartsCombinedCapacityText->text(),
              rt::toUpper(Texts::fetch(1155, 0, 20)) + ": " +
                  rt::numberToString(std::floor(donkey->capacityWithCart() + 0.5)));
}

TEST_F(Carts, ThePagesEmptyStates) {
    // The truck is neither a puller nor a cart, so both lists would be empty and the page shows
    // its message instead.
    addUnit(15);
    open(CaravanMenu::cartsPage);
    EXPECT_TRUE(menu->cartsNoCartsText->visible);
    EXPECT_FALSE(menu->cartsAnimalsList->visible || menu->cartsCartsList->visible || menu->cartsLines->visible);
    EXPECT_EQ(menu->cartsNoCartsText->text(), Texts::fetch(6855, leader->gender));
    runner.step();
    ASSERT_TRUE(runner.save(outPath("carts_none.png")));

    // One cart without any animal is enough for the lists to return and the cart to be selected,
    // but nothing that needs a pair may show.
    auto cart = addUnit(2);
    menu->setCartsLists();
    EXPECT_FALSE(menu->cartsNoCartsText->visible);
    EXPECT_TRUE(menu->cartsAnimalsList->visible && menu->cartsCartsList->visible);
    EXPECT_EQ(menu->cartsSelectedCart, cart);
    EXPECT_TRUE(menu->cartsSelectedCartPanel->visible);
    EXPECT_FALSE(menu->cartsSelectedCartAttachButton->visible || menu->cartsTooHeavyText->visible ||
                 menu->cartsSelectedCartExpectedCapacityValue->visible);
}

TEST_F(Carts, ThePairIsAllowedOnlyAboveNothing) {
    // A donkey pulls 50 kg three times over; the plated wagon weighs 150 of that.
    auto donkey = addAnimal(1, 800, 1), wagon = addUnit(12), handcart = addUnit(2);
    open(CaravanMenu::cartsPage);
    select(donkey, wagon);
    EXPECT_EQ(CaravanMenu::expectedLoad(*donkey, *wagon), 0);
    EXPECT_TRUE(menu->cartsTooHeavyText->visible);
    EXPECT_FALSE(menu->cartsSelectedCartAttachButton->visible);
    // The handler is called directly to show that it refuses the pair itself and does not rely on
    // the button being hidden.
    menu->attachCart(); // no button, and no pair either
    EXPECT_EQ(donkey->cart, nullptr);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("carts_too_heavy.png")));

    select(donkey, handcart);
    EXPECT_TRUE(menu->cartsSelectedCartAttachButton->visible);
    // Of the 150 kg the donkey can pull, 110 remain, the handcart itself taking the other 40.
    EXPECT_EQ(menu->cartsSelectedCartExpectedCapacityValue->text(),
              Texts::abbreviation(1185) + ": 110 " + Texts::fetch(12));
}

TEST_F(Carts, HookingSwapsCartsSelectsTheNextAndUnseatsWhoNoLongerFits) {
    auto ox = addAnimal(6, 900, 1);
    auto first = addUnit(10), second = addUnit(11), third = addUnit(8);
    open(CaravanMenu::cartsPage);
    select(ox, first);
    clickOn(*menu->cartsSelectedCartAttachButton);
    EXPECT_EQ(ox->cart, first.get());
    EXPECT_EQ(first->attachedTo, ox.get());
    // The hooked cart leaves the list and the others move up, so the selection falls on the second
    // cart.
    EXPECT_EQ(listed(*menu->cartsCartsList), (std::vector<TransportUnit*>{second.get(), third.get()}));
    EXPECT_EQ(menu->cartsSelectedCart, second); // the cart now at the hooked one's place
    EXPECT_EQ(menu->cartsSelectedAnimal, ox);

    // Three riders in the covered wagon's three seats; the light trailer seats one.
    std::vector<std::shared_ptr<Character>> riders;
    for (int k = 0; k < 3; ++k) {
        riders.push_back(addPerson(PersonCategory::volunteer));
        seat(*ox, Rider(riders.back().get()));
    }
    clickOn(*menu->cartsSelectedCartAttachButton);
    EXPECT_EQ(ox->cart, second.get());
    // The cart that was replaced is released and comes back into the list at its old place, ahead
    // of the third.
    EXPECT_EQ(first->attachedTo, nullptr);
    EXPECT_EQ(listed(*menu->cartsCartsList), (std::vector<TransportUnit*>{first.get(), third.get()}));
    // Riders keep their seats in the order they sat down: with one seat only the first stays, and
    // the others have passengerIn cleared.
    ASSERT_EQ(ox->Passengers.size(), 1u);
    EXPECT_EQ(ox->Passengers[0].person, riders[0].get());
    EXPECT_EQ(riders[2]->passengerIn, nullptr);

    // Unhooked, the ox seats one of its own: the rider stays, as does the free cart chosen.
    const auto chosen = menu->cartsSelectedCart;
    clickOn(*menu->cartsDetachButton);
    EXPECT_EQ(ox->cart, nullptr);
    EXPECT_EQ(second->attachedTo, nullptr);
    EXPECT_EQ(menu->cartsSelectedCart, chosen);
    // The rider's weight is not set by the test, so the expectation is worked out from it: a rider
    // heavier than the ox can carry alone is unseated.
    EXPECT_EQ(ox->Passengers.size(), riders[0]->weight() <= ox->capacity() ? 1u : 0u);
    EXPECT_FALSE(menu->cartsAttachedCartPanel->visible);
}

TEST_F(Carts, UnhookingTheLastFreeCartSelectsIt) {
    auto horse = addAnimal(7, 900, 2), cart = addUnit(8);
    hook(*horse, *cart);
    open(CaravanMenu::cartsPage);
    // The only cart is already hooked, so nothing is free to select until it is released.
    EXPECT_EQ(menu->cartsSelectedCart, nullptr);
    menu->detachCart();
    EXPECT_EQ(menu->cartsSelectedCart, cart);
    EXPECT_TRUE(menu->cartsSelectedCartAttachButton->visible);
}

TEST_F(Carts, ThePageAsDrawn) {
    auto camel = addAnimal(9, 2000, 1), wagon = addUnit(10);
    hook(*camel, *wagon);
    addAnimal(7, 900, 2);
    addUnit(8);
    addUnit(12);
    seat(*camel, Rider(leader.get()));
    open(CaravanMenu::cartsPage);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("carts.png")));
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("carts_1080.png")));
}

} // namespace
} // namespace q2
