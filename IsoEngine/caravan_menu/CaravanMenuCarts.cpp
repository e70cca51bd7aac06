/*
 * Lets the player hitch a free cart to a draught animal and unhitch it again. Selecting an entry
 * in either list stores the unit and redraws the page through updateCarts, which derives what is
 * visible from the chosen animal, its present cart and the chosen free cart. Attaching and
 * detaching change the links on the units themselves, then refresh the lists and the bottom line.
 * expectedLoad is shared by the display and the attach action, so both apply the same limit.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/List.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/caravan_menu/TransportPageParts.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Filters.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

using namespace transportPage;

// Animals on the left, free carts on the right; between them the animal and its cart side by
// side above the rule, the free cart below it.
constexpr double leftListX = 10, rightListX = 548, listY = 10, listLength = 450, listWidth = 100;
// The column spans x = 120 to 530, between the animal list, which ends at 110, and the cart list,
// which starts at 548.
constexpr double columnX = 120, columnWidth = 410, holderSize = 100, pictureScale = 0.4;
// Offsets run down the upper half: pictures end at 12 + 100 = 112, just above the names at 118.
// The fourth figure line, at 186 + 3 * 18 = 240, must stay above the rule at 264.
constexpr double picturesY = 12, namesY = 118, healthY = 140, healthFrameY = 158, figuresY = 186, figureStep = 18;
constexpr double panelWidth = 200, healthBarLength = 190;
constexpr double combinedY = 30, combinedStep = 24, detachY = 80, detachWidth = 146;
// The frame runs from 115 to 535, 5 px beyond the column on both sides.
constexpr double ruleY = 264, frameX = 115, frameY = 272, frameWidth = 420, frameHeight = 40;
constexpr double freePictureY = 322, freeFiguresX = 236, freeFiguresWidth = 150, freeHealthY = 398;
constexpr double freeHealthWidth = 140, freeHealthBar = 130, attachX = 394, expectedY = 340, attachY = 366;
constexpr int wideCaption = 20, narrowCaption = 14;

// A list entry can hold other kinds of value, and get_if then gives null. The result is therefore
// null for anything but a transport unit, which the select methods take as no selection.
std::shared_ptr<TransportUnit> unitOf(const ListObject& o) {
    const auto* unit = std::get_if<std::shared_ptr<TransportUnit>>(&o.value);
    return unit ? *unit : nullptr;
}

} // namespace

// The cart multiplies what the animal can carry, its own weight is taken off, and its capacity
// caps the result. With 100 * 1.5 - 30 = 120 and a cart that holds 90, the answer is 90. A weak
// animal with 40 * 1.5 - 70 gets -10, and callers treat zero or less as too heavy.
double CaravanMenu::expectedLoad(const TransportUnit& animal, const TransportUnit& cart) {
    return std::min(animal.capacity() * cart.multiplication() - cart.weight, cart.capacity());
}

// Creates the page once, with texts in the mask container and pictures, buttons and lists in the
// normal one. Because of that split a panel and its picture holder have different parents, and
// updateCarts has to switch them separately.
void CaravanMenu::buildCarts() {
    rt::Container& text = *categoriesMask[cartsPage];
    rt::Container& controls = *categoriesNormal[cartsPage];

    cartsLines = controls.make<rt::Shape>();
    rt::Graphics& g = cartsLines->graphics;
    drawRule(g, columnX, ruleY, columnWidth);
    // The animal and its cart joined along the foot of the two pictures.
    g.lineStyle(1, 0xFFFFFF, 0.3);
    // Runs from x = 220 to 430 at y = 111, the bottom pixel row of the two 100 px pictures.
    g.moveTo(columnX + holderSize, picturesY + holderSize - 1);
    g.lineTo(columnX + columnWidth - holderSize, picturesY + holderSize - 1);
    g.lineStyle();

    // pic is passed by reference so that the helper can fill the member which updateCarts later
    // empties and refills.
    auto holder = [&](rt::Container& into, double x, double y, rt::ContainerPtr& pic) {
        return addPictureHolder(into, "GenericBackground.png", x, y, pictureScale, pic);
    };
    auto pair = [](rt::Container& into, int caption, int length, double x, double y, double width) {
        return addPair(into, caption, length, x, y, width);
    };

    // The animal, on the left of the upper half.
    cartsAnimalPanel = text.make<rt::Container>();
    rt::Container& animal = *cartsAnimalPanel;
    cartsAnimalPicHolder = holder(controls, columnX, picturesY, cartsAnimalPic);
    cartsAnimalName = addField(animal, 14, "left", columnX, namesY);
    cartsAnimalHealthText = addField(animal, 12, "left", columnX, healthY);
    cartsAnimalHealthFrame = animal.make<rt::Shape>();
    cartsAnimalHealthBar = animal.make<rt::Shape>();
    cartsAnimalCapacity = pair(animal, 1155, wideCaption, columnX, figuresY, panelWidth - 10);
    cartsAnimalPassengers = pair(animal, 899, wideCaption, columnX, figuresY + figureStep, panelWidth - 10);
    cartsAnimalSpeed = pair(animal, 6, wideCaption, columnX, figuresY + 2 * figureStep, panelWidth - 10);

    // The cart it pulls, on the right, mirrored.
    const double cartX = columnX + columnWidth - panelWidth;
    // The combined figures are added to this panel too, so they vanish with it when the animal has
    // no cart. The detach button lives in controls and needs its own switch.
    cartsAttachedCartPanel = text.make<rt::Container>();
    rt::Container& hooked = *cartsAttachedCartPanel;
    cartsAttachedCartPicHolder = holder(controls, columnX + columnWidth - holderSize, picturesY, cartsAttachedCartPic);
    cartsAttachedCartName = addField(hooked, 14, "right", cartX, namesY, panelWidth);
    cartsAttachedCartHealthText = addField(hooked, 12, "right", cartX, healthY, panelWidth);
    cartsAttachedCartHealthFrame = hooked.make<rt::Shape>();
    cartsAttachedCartHealthBar = hooked.make<rt::Shape>();
    cartsAttachedCartCapacity = pair(hooked, 1155, wideCaption, cartX + 10, figuresY, panelWidth - 10);
    cartsAttachedCartPassengers = pair(hooked, 899, wideCaption, cartX + 10, figuresY + figureStep, panelWidth - 10);
    cartsAttachedCartCapacityMultiplier =
        pair(hooked, 1161, wideCaption, cartX + 10, figuresY + 2 * figureStep, panelWidth - 10);
    cartsAttachedCartWeight = pair(hooked, 996, wideCaption, cartX + 10, figuresY + 3 * figureStep, panelWidth - 10);
    // The gap between the pictures starts at 220 and is 410 - 200 = 210 wide, which centres the
    // 146 px button at 220 + 32 = 252.
    const double betweenX = columnX + holderSize, betweenWidth = columnWidth - 2 * holderSize;
    cartsCombinedCapacityText = addField(hooked, 16, "center", betweenX, combinedY, betweenWidth);
    cartsCombinedPassengersText = addField(hooked, 12, "center", betweenX, combinedY + combinedStep, betweenWidth);
    cartsDetachButton = std::make_shared<Button>(
        6, [this] { detachCart(); }, upper(1183));
    cartsDetachButton->x = betweenX + (betweenWidth - detachWidth) / 2;
    cartsDetachButton->y = detachY;
    controls.addChild(cartsDetachButton);

    // The free cart, below the rule.
    cartsSelectedCartPanel = text.make<rt::Container>();
    rt::Container& free = *cartsSelectedCartPanel;
    cartsSelectedCartFrame = free.make<rt::Shape>();
    drawFrame(cartsSelectedCartFrame->graphics, frameX, frameY, frameWidth, frameHeight);
    cartsSelectedCartName = addField(free, 16, "center", frameX, frameY, frameWidth);
    // The name is centred on y = 272 + 20 = 292, the middle of the frame.
    cartsSelectedCartName->centreGlyphsOn(frameY + frameHeight / 2);
    cartsSelectedCartPicHolder = holder(controls, columnX, freePictureY, cartsSelectedCartPic);
    cartsSelectedCartCapacity = pair(free, 1155, narrowCaption, freeFiguresX, freePictureY, freeFiguresWidth);
    cartsSelectedCartPassengers =
        pair(free, 899, narrowCaption, freeFiguresX, freePictureY + figureStep, freeFiguresWidth);
    cartsSelectedCartCapacityMultiplier =
        pair(free, 1161, narrowCaption, freeFiguresX, freePictureY + 2 * figureStep, freeFiguresWidth);
    cartsSelectedCartWeight =
        pair(free, 996, narrowCaption, freeFiguresX, freePictureY + 3 * figureStep, freeFiguresWidth);
    cartsSelectedCartHealthText = addField(free, 12, "left", freeFiguresX, freeHealthY);
    cartsSelectedCartHealthFrame = free.make<rt::Shape>();
    cartsSelectedCartHealthBar = free.make<rt::Shape>();
    // Added to text and not to the free cart's panel, because it depends on both selections and
    // must be hidden when no animal is chosen.
    cartsSelectedCartExpectedCapacityValue =
        addField(text, 12, "center", attachX, expectedY, columnX + columnWidth - attachX + 5);
    cartsSelectedCartAttachButton = std::make_shared<Button>(
        6, [this] { attachCart(); }, upper(1184));
    cartsSelectedCartAttachButton->x = attachX;
    cartsSelectedCartAttachButton->y = attachY;
    controls.addChild(cartsSelectedCartAttachButton);
    // Occupies the same place as the attach button; updateCarts shows one or the other, not both.
    cartsTooHeavyText = std::make_shared<EngineText>(upper(1020, 0, narrowCaption), 0xFFFFFF, 12, "center", attachX,
                                                     attachY + 3, columnX + columnWidth - attachX + 5);
    controls.addChild(cartsTooHeavyText);

    const Caravan* c = player();
    // The note is worded for the first person in the caravan, with 0 used when there is nobody. It
    // is fetched once here, so a later change of leader does not alter it.
    const int leaderGender = c && !c->People.empty() ? c->People.front()->gender : 0;
    cartsNoCartsText = addNote(text, Texts::fetch(6855, leaderGender));

    cartsAnimalsList = std::make_shared<List>(List::Objects{}, listLength, true, std::nullopt,
                                              std::vector<std::string>{"carts", "cars"}, nullptr, listWidth);
    cartsAnimalsList->x = leftListX;
    cartsCartsList = std::make_shared<List>(List::Objects{}, listLength, true, std::nullopt, std::vector<std::string>{},
                                            nullptr, listWidth);
    cartsCartsList->x = rightListX;
    cartsAnimalsList->y = cartsCartsList->y = listY;
    controls.addChild(cartsAnimalsList);
    controls.addChild(cartsCartsList);
    // The callbacks are set after both lists exist and hand over null when the entry is not a
    // unit.
    cartsAnimalsList->onSelect = [this](const ListObject& o) { cartsSelectAnimal(unitOf(o)); };
    cartsCartsList->onSelect = [this](const ListObject& o) { cartsSelectCart(unitOf(o)); };
    // Comes last because it touches the lists, panels and buttons made above. The lists are still
    // empty at this point; setCartsLists fills them.
    updateCarts();
}

// Offers units that can pull, are not riding as a passenger themselves and have capacity left
// above zero. An animal that already has a cart stays listed, since it is selected here to detach
// or swap that cart.
void CaravanMenu::setCartsAnimalsList() {
    if (!cartsAnimalsList) return;
    List::Objects animals;
    if (const Caravan* c = player())
        for (const auto& u : c->Transport)
            if (u->canDragCarts() && !u->passengerIn && u->capacity() > 0) animals.emplace_back(u);
    cartsAnimalsList->update(std::move(animals));
}

// Leaves out carts already hitched or carried. Attaching and detaching must therefore call this
// again, as a cart enters or leaves the list through its attachedTo link.
void CaravanMenu::setCartsCartsList() {
    if (!cartsCartsList) return;
    List::Objects carts;
    if (const Caravan* c = player())
        for (const auto& u : c->Transport)
            if (u->category() == TransportCategory::cart && !u->attachedTo && !u->passengerIn) carts.emplace_back(u);
    cartsCartsList->update(std::move(carts));
}

void CaravanMenu::setCartsLists() {
    setCartsAnimalsList();
    setCartsCartsList();
}

// Takes null as well, which clears the choice and hides the animal's half on the redraw.
void CaravanMenu::cartsSelectAnimal(std::shared_ptr<TransportUnit> unit) {
    cartsSelectedAnimal = std::move(unit);
    updateCarts();
}

void CaravanMenu::cartsSelectCart(std::shared_ptr<TransportUnit> unit) {
    cartsSelectedCart = std::move(unit);
    updateCarts();
}

void CaravanMenu::updateCarts() {
    // The picture container stands for the whole page: while it is null, buildCarts has not run
    // and there is nothing to update.
    if (!cartsAnimalPic) return;
    // Pictures are added afresh on each refresh, so the old ones go first or they would pile up.
    for (const auto& pic : {cartsAnimalPic, cartsAttachedCartPic, cartsSelectedCartPic}) pic->removeChildren();

    const TransportUnit* A = cartsSelectedAnimal.get();
    // The attached cart is always read from the animal, never stored separately, so the page
    // cannot show a stale pairing.
    const TransportUnit* C = A ? A->cart : nullptr;
    const TransportUnit* K = cartsSelectedCart.get();
    cartsAnimalPanel->visible = cartsAnimalPicHolder->visible = A != nullptr;
    cartsAttachedCartPanel->visible = cartsAttachedCartPicHolder->visible = cartsDetachButton->visible = C != nullptr;
    cartsSelectedCartPanel->visible = cartsSelectedCartPicHolder->visible = K != nullptr;
    const bool both = A && K;
    const double E = both ? expectedLoad(*A, *K) : 0;
    cartsSelectedCartExpectedCapacityValue->visible = both;
    // The two conditions are exact opposites, written as !(E > 0) so that a NaN load would also
    // count as too heavy.
    cartsSelectedCartAttachButton->visible = both && E > 0;
    cartsTooHeavyText->visible = both && !(E > 0);

    const Caravan* c = player();
    // Looks for animals or carts in the whole caravan, not in the filtered lists. With an animal
    // present but no free cart, the lists stay visible and one may simply be empty; the note
    // appears when neither category exists.
    const bool any = c && std::any_of(c->Transport.begin(), c->Transport.end(), [](const auto& u) {
                         return u->category() == TransportCategory::animal || u->category() == TransportCategory::cart;
                     });
    cartsAnimalsList->visible = cartsCartsList->visible = cartsLines->visible = any;
    cartsNoCartsText->visible = !any;
    if (visible && any && GD) GD->displayTutorial(cartsTutorial);

    if (A) {
        cartsAnimalPic->addChild(A->picture());
        cartsAnimalName->setText(rt::toUpper(A->name()));
        cartsAnimalHealthText->setText(upper(50, 1, 12) + ": " + whole(A->health()) + "/" + whole(A->maxHealth()));
        drawFramedBar(*cartsAnimalHealthFrame, *cartsAnimalHealthBar, columnX, healthFrameY, panelWidth, 20,
                      healthBarLength, share(A->health(), A->maxHealth()));
        cartsAnimalCapacity.value->setText(whole(A->capacity()));
        cartsAnimalPassengers.value->setText(whole(A->maxPassengers()));
        cartsAnimalSpeed.value->setText(decimals(A->speed(), 1));
    }
    // C comes from A, so inside this block A is known to be non-null and can be used for the
    // combined figures.
    if (C) {
        const double cartX = columnX + columnWidth - panelWidth;
        cartsAttachedCartPic->addChild(C->picture());
        cartsAttachedCartName->setText(rt::toUpper(C->name()));
        cartsAttachedCartHealthText->setText(upper(1153, 1, 12) + ": " + whole(C->health()) + "/" +
                                             whole(C->maxHealth()));
        // The last argument asks for the mirrored bar, matching the right-aligned texts of this
        // side.
        drawFramedBar(*cartsAttachedCartHealthFrame, *cartsAttachedCartHealthBar, cartX, healthFrameY, panelWidth, 20,
                      healthBarLength, share(C->health(), C->maxHealth()), true);
        cartsAttachedCartCapacity.value->setText(whole(C->capacity()));
        cartsAttachedCartPassengers.value->setText(whole(C->maxPassengers()));
        cartsAttachedCartCapacityMultiplier.value->setText(decimals(C->multiplication(), 1));
        cartsAttachedCartWeight.value->setText(whole(C->weight));
        cartsCombinedCapacityText->setText(upper(1155, 0, wideCaption) + ": " + whole(A->capacityWithCart()));
        cartsCombinedPassengersText->setText(upper(899, 0, wideCaption) + ": " +
                                             rt::numberToString(A->passengerSpacesOccupied()) + "/" +
                                             whole(C->maxPassengers()));
    }
    if (K) {
        cartsSelectedCartPic->addChild(K->picture());
        cartsSelectedCartName->setText(rt::toUpper(K->name()));
        cartsSelectedCartCapacity.value->setText(whole(K->capacity()));
        cartsSelectedCartPassengers.value->setText(rt::numberToString(K->maxPassengers()));
        cartsSelectedCartCapacityMultiplier.value->setText(decimals(K->multiplication(), 1));
        cartsSelectedCartWeight.value->setText(whole(K->weight));
        cartsSelectedCartHealthText->setText(Texts::abbreviation(1153) + ": " + whole(K->health()) + "/" +
                                             whole(K->maxHealth()));
        drawFramedBar(*cartsSelectedCartHealthFrame, *cartsSelectedCartHealthBar, freeFiguresX, freeHealthY + 18,
                      freeHealthWidth, 20, freeHealthBar, share(K->health(), K->maxHealth()));
    }
    if (both)
        cartsSelectedCartExpectedCapacityValue->setText(Texts::abbreviation(1185) + ": " + whole(E) + " " +
                                                        Texts::fetch(12));
}

// Hitches the selected free cart to the selected animal. The load is checked again here, so the
// rule holds even if the call does not come from a visible button. The local shared pointers keep
// both units alive while the list updates may change the selection.
void CaravanMenu::attachCart() {
    const std::shared_ptr<TransportUnit> A = cartsSelectedAnimal, K = cartsSelectedCart;
    if (!A || !K || !(expectedLoad(*A, *K) > 0)) return;
    // A cart already being pulled is released before its pointer is overwritten. Otherwise it
    // would still name this animal in attachedTo and never return to the free list.
    if (A->cart) A->cart->attachedTo = nullptr;
    // The link is a pair of raw pointers without ownership, and both ends must change together:
    // the animal side feeds the display, the cart side the free list.
    A->cart = K.get();
    K->attachedTo = A.get();
    // Passengers are adjusted once the new link is in place, so the call sees the new cart and not
    // the old one.
    A->normalizePassengers();
    setCartsCartsList();
    cartsAnimalsList->update();
    updateBottomLine();
}

void CaravanMenu::detachCart() {
    const std::shared_ptr<TransportUnit> A = cartsSelectedAnimal;
    if (!A || !A->cart) return;
    // The cart's side is cleared first, while A->cart still leads to it; after the next line this
    // method could no longer reach it.
    A->cart->attachedTo = nullptr;
    A->cart = nullptr;
    A->normalizePassengers();
    setCartsCartsList();
    cartsAnimalsList->update();
    updateBottomLine();
}

// Takes the lists and buttons down and drops both selections, so the page no longer keeps the
// chosen units alive. The null tests allow it to run when the page was never built.
void CaravanMenu::removeCarts() {
    if (cartsAnimalsList) cartsAnimalsList->remove();
    if (cartsCartsList) cartsCartsList->remove();
    for (const auto& b : {cartsDetachButton, cartsSelectedCartAttachButton})
        if (b) b->remove();
    cartsAnimalsList.reset();
    cartsCartsList.reset();
    cartsSelectedAnimal.reset();
    cartsSelectedCart.reset();
}

} // namespace q2
