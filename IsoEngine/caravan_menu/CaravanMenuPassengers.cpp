/*
 * Runs the menu page on which people and transport units are seated in a carrier. One list offers
 * the carriers and another the candidates; picking from either stores the selection and leads to
 * updatePassengers, which repaints the whole page from the two selections and the caravan.
 * Seating, unseating and clearing change the units themselves and then refill the candidate list,
 * whose selection report brings the repaint. Seat cells, clicks and tooltips all rest on one
 * shared rule: cell i shows entry i of the carrier's Passengers.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/List.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/caravan_menu/TransportPageParts.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Event.h"
#include "platform/display/Filters.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

using namespace transportPage;

// Carrying units on the left, candidates on the right; the carrier with its seats above the
// rule, the candidate below it.
constexpr double leftListX = 10, rightListX = 548, listY = 10, listLength = 450, listWidth = 100;
// The frames stick out 5 beyond the column on both sides: 115 is 120 - 5, and 420 is 410 + 10.
constexpr double columnX = 120, columnWidth = 410, frameX = 115, frameWidth = 420, frameHeight = 40;
constexpr double pictureScale = 0.4, cellBGScale = 0.4, cellPortraitScale = 0.16;
constexpr double carrierFrameY = 6, carrierPicturesY = 56, cartPictureX = 250, linesX = 370, linesWidth = 160;
constexpr double carrierLineY = 60, carrierLineStep = 20, clearY = 110, clearWidth = 146;
// The carrier's part has to end above 302 and the candidate's begins at 310, so moving the rule
// means moving both.
constexpr double ruleY = 302, candidateFrameY = 310, candidatePictureY = 358;
constexpr double figuresX = 232, figuresWidth = 160, healthY = 358, healthFrameY = 376, figuresY = 402;
constexpr double figureStep = 18, sideX = 400, sideWidth = 130, seatButtonX = 392, seatButtonY = 412;
constexpr int shortCaption = 14, spacesCaption = 12, healthCaption = 8;

// A cart is refused even when it has seats of its own; those are counted through the unit that
// pulls it, by way of maxPassengersWithCart.
bool isCarrier(const TransportUnit& u) { return u.category() != TransportCategory::cart && u.maxPassengers() > 0; }

// The person wins if both pointers were set. With neither set the Rider holds a null unit, which
// pictureOf and nameOf accept. The Rider is made from a bare pointer, so the callers keep the
// candidate itself at hand while they use it.
Rider riderOf(const CaravanMenu::PassengerCandidate& p) {
    if (p.person) return Rider(p.person.get());
    return Rider(p.unit.get());
}

// A person's kept portrait or a unit's type picture.
rt::DisplayObjectPtr pictureOf(const Rider& r) {
    // The result is null for a rider with neither person nor unit, so callers test it before
    // adding it to a container.
    if (r.person) return std::make_shared<rt::Bitmap>(r.person->keptPortraitPixels(), true);
    return r.unit ? r.unit->picture() : nullptr;
}

std::string nameOf(const Rider& r) {
    if (r.person) return r.person->name;
    return r.unit ? r.unit->name() : "";
}

} // namespace

// Creates every display object once; later changes of selection only refill and show or hide them.
// Texts go into the mask layer and pictures, lists and buttons into the normal layer, which is why
// the carrier and the candidate each have two containers. Both lists must exist before a selection
// is handled, because updatePassengers touches them without a null test.
void CaravanMenu::buildPassengers() {
    rt::Container& text = *categoriesMask[passengersPage];
    rt::Container& controls = *categoriesNormal[passengersPage];

    passengersLines = controls.make<rt::Shape>();
    drawRule(passengersLines->graphics, columnX, ruleY, columnWidth);
    auto nameFrame = [&](double y) {
        auto frame = text.make<rt::Shape>();
        drawFrame(frame->graphics, frameX, y, frameWidth, frameHeight);
        return frame;
    };
    passengersTransportNameFrame = nameFrame(carrierFrameY);
    passengersPassengerNameFrame = nameFrame(candidateFrameY);
    // The last argument is filled with the inner container that later takes the picture, while the
    // returned object is the background. updatePassengers reads passengersTransportPic as the sign
    // that the page has been built.
    auto holder = [](rt::Container& into, double x, double y, rt::ContainerPtr& pic) {
        return addPictureHolder(into, "GenericBackground.png", x, y, pictureScale, pic);
    };

    // The carrying unit.
    passengersTransportPanel = text.make<rt::Container>();
    // This is the twin of the text panel above, in the other layer; the two must be shown and
    // hidden together.
    passengersTransportControls = controls.make<rt::Container>();
    rt::Container& carrier = *passengersTransportPanel;
    passengersTransportName = addField(carrier, 16, "center", frameX, carrierFrameY, frameWidth);
    passengersTransportName->centreGlyphsOn(carrierFrameY + frameHeight / 2);
    passengersTransportPicBG = holder(*passengersTransportControls, columnX, carrierPicturesY, passengersTransportPic);
    passengersCartPicBG = holder(*passengersTransportControls, cartPictureX, carrierPicturesY, passengersCartPic);
    // The field runs from x 220 to 250, where the cart's picture starts, so the sign is centred in
    // the gap between the two pictures.
    passengersPlusSign =
        addField(carrier, 30, "center", columnX + 100, carrierPicturesY + 28, cartPictureX - columnX - 100);
    passengersPlusSign->setText("+");
    passengersTransportPassengersText = addField(carrier, 12, "left", linesX, carrierLineY);
    passengersTransportCapacityText = addField(carrier, 12, "left", linesX, carrierLineY + carrierLineStep);
    passengersTransportNoPassengersButton = std::make_shared<Button>(
        6, [this] { passengersClear(); }, upper(927));
    // Centres the button under the lines: 370 + (160 - 146) / 2 = 377.
    passengersTransportNoPassengersButton->x = linesX + (linesWidth - clearWidth) / 2;
    passengersTransportNoPassengersButton->y = clearY;
    passengersTransportControls->addChild(passengersTransportNoPassengersButton);
    // Made before the scrolling area is added, so that it lies behind the cells. It reaches 2
    // beyond the area on every side, which leaves the edge visible.
    passengersTransportAreaFrame = passengersTransportControls->make<rt::Shape>();
    passengersTransportAreaFrame->graphics.beginFill(0x000000, 0.35);
    passengersTransportAreaFrame->graphics.drawRect(seatAreaX - 2, seatAreaY - 2, seatAreaWidth + 4,
                                                    seatAreaHeight + 4);
    passengersTransportAreaFrame->graphics.endFill();
    drawConcaveRect(passengersTransportAreaFrame->graphics, seatAreaX - 2, seatAreaY - 2, seatAreaWidth + 4,
                    seatAreaHeight + 4);
    passengersTransportArea =
        std::make_shared<ScrollableArea>(seatAreaWidth, seatAreaHeight, NAN, NAN, true, false, true, 3, 10);
    passengersTransportArea->x = seatAreaX;
    passengersTransportArea->y = seatAreaY;
    passengersTransportControls->addChild(passengersTransportArea);

    // The candidate.
    passengersPassengerPanel = text.make<rt::Container>();
    passengersPassengerControls = controls.make<rt::Container>();
    rt::Container& candidate = *passengersPassengerPanel;
    passengersPassengerName = addField(candidate, 16, "center", frameX, candidateFrameY, frameWidth);
    passengersPassengerName->centreGlyphsOn(candidateFrameY + frameHeight / 2);
    passengersPassengerPicBG = holder(*passengersPassengerControls, columnX, candidatePictureY, passengersPassengerPic);
    passengersPassengerHealthText = addField(candidate, 12, "left", figuresX, healthY);
    passengersPassengerHealthFrame = candidate.make<rt::Shape>();
    passengersPassengerHealthBar = candidate.make<rt::Shape>();
    // Binds the candidate's text container, so the calls below give just caption, length and
    // place.
    auto pair = [&](int caption, int length, double x, double y, double width) {
        return addPair(candidate, caption, length, x, y, width, false);
    };
    // The three figures stand at y 402, 420 and 438, one figureStep apart.
    passengersPassengerSpeed = pair(6, shortCaption, figuresX, figuresY, figuresWidth);
    passengersPassengerCapacity = pair(1155, shortCaption, figuresX, figuresY + figureStep, figuresWidth);
    passengersPassengerPassengers = pair(899, shortCaption, figuresX, figuresY + 2 * figureStep, figuresWidth);
    passengersPassengerWeightText = addField(candidate, 12, "left", sideX, healthY);
    passengersPassengerSpaces = addPair(candidate, 1186, spacesCaption, sideX, healthY + figureStep, sideWidth);
    passengersPassengerSeatButton = std::make_shared<Button>(
        6, [this] { seatPassanger(); }, upper(1187));
    passengersPassengerSeatButton->x = seatButtonX;
    passengersPassengerSeatButton->y = seatButtonY;
    passengersPassengerControls->addChild(passengersPassengerSeatButton);
    // Takes the same place as the seat button. updatePassengerCandidate shows either the button or
    // a reason here, so the two don't overlap.
    passengersPassengerCantSeatText = std::make_shared<EngineText>("", 0xFFFFFF, 12, "center", sideX - 5, seatButtonY,
                                                                   sideWidth + 10, NAN, true, true);
    candidate.addChild(passengersPassengerCantSeatText);

    const Caravan* c = player();
    // The first person in the caravan decides the form of the note, with 0 when there is nobody.
    // The text is fetched once, here, so a later change of the first person doesn't alter it.
    const int leaderGender = c && !c->People.empty() ? c->People.front()->gender : 0;
    passengersNoTransportText = addNote(text, Texts::fetch(6854, leaderGender));

    passengersTransportList =
        std::make_shared<List>(List::Objects{}, listLength, true, std::vector<std::string>{"animals", "cars"},
                               std::vector<std::string>{}, nullptr, listWidth);
    passengersTransportList->x = leftListX;
    passengersPassengersList = std::make_shared<List>(List::Objects{}, listLength, true,
                                                      std::vector<std::string>{"people", "animals", "carts", "cars"},
                                                      std::vector<std::string>{}, nullptr, listWidth);
    passengersPassengersList->x = rightListX;
    passengersTransportList->y = passengersPassengersList->y = listY;
    controls.addChild(passengersTransportList);
    controls.addChild(passengersPassengersList);
    // Handlers are attached once both lists exist, since each of them ends in updatePassengers. An
    // item that is not a unit selects null, which empties the carrier's part.
    passengersTransportList->onSelect = [this](const ListObject& o) {
        const auto* unit = std::get_if<std::shared_ptr<TransportUnit>>(&o.value);
        passengersSelectTransport(unit ? *unit : nullptr);
    };
    passengersPassengersList->onSelect = [this](const ListObject& o) { passengersSelectPassenger(o); };
    // The first paint hides the panels that have no selection yet and settles whether the lists or
    // the note are shown.
    updatePassengers();
}

// Does nothing while the list doesn't exist, which holds before the page is built and again after
// removePassengers. Without a caravan the list is emptied.
void CaravanMenu::setPassengersTransportList() {
    if (!passengersTransportList) return;
    List::Objects carriers;
    if (const Caravan* c = player())
        for (const auto& u : c->Transport)
            if (isCarrier(*u)) carriers.emplace_back(u);
    passengersTransportList->update(std::move(carriers));
}

// Offers whoever is free to be seated. This must run after every change of seating, because the
// list keeps its own copy of the choice and doesn't follow passengerIn by itself.
void CaravanMenu::setPassengersPassengersList() {
    if (!passengersPassengersList) return;
    List::Objects candidates;
    if (const Caravan* c = player()) {
        for (const auto& p : c->People)
            if (!p->passengerIn) candidates.emplace_back(p);
        // A cart under tow, a unit with a cart behind it and a unit already riding are left out. A
        // unit with riders of its own stays in, and so does the selected carrier; the first is
        // emptied on seating, the second is turned down with a reason.
        for (const auto& u : c->Transport)
            if (!u->attachedTo && !u->cart && !u->passengerIn) candidates.emplace_back(u);
    }
    passengersPassengersList->update(std::move(candidates));
}

void CaravanMenu::setPassengersLists() {
    setPassengersTransportList();
    setPassengersPassengersList();
}

// Null is a valid argument and means no carrier. The shared pointer keeps the unit alive while it
// is selected, even if the caravan lets go of it.
void CaravanMenu::passengersSelectTransport(std::shared_ptr<TransportUnit> unit) {
    passengersSelectedTransport = std::move(unit);
    updatePassengers();
}

// The old candidate is wiped first, so that at most one of person and unit is set. An item of
// neither kind leaves the candidate empty, and its panel hidden.
void CaravanMenu::passengersSelectPassenger(const ListObject& item) {
    passengersSelectedPassenger = {};
    if (const auto* person = std::get_if<std::shared_ptr<Character>>(&item.value))
        passengersSelectedPassenger.person = *person;
    if (const auto* unit = std::get_if<std::shared_ptr<TransportUnit>>(&item.value))
        passengersSelectedPassenger.unit = *unit;
    updatePassengers();
}

// Repaints everything from the current selections and may be called at any time after building. It
// refills neither list, so it can be called from their selection handlers without setting them off
// again.
void CaravanMenu::updatePassengers() {
    if (!passengersTransportPic) return;
    // Pictures are added afresh below; without this they would pile up with each call.
    for (const auto& pic : {passengersTransportPic, passengersCartPic, passengersPassengerPic}) pic->removeChildren();

    TransportUnit* T = passengersSelectedTransport.get();
    // A candidate is shown only beside a carrier, because whether it fits is measured against that
    // carrier.
    const bool candidate = T && passengersSelectedPassenger;
    passengersTransportPanel->visible = passengersTransportControls->visible = T != nullptr;
    passengersPassengerPanel->visible = passengersPassengerControls->visible = candidate;
    // The cart's place and the plus sign appear for a unit that is able to pull, even with no cart
    // attached; the place is then just empty.
    const bool pulls = T && T->canDragCarts();
    passengersCartPicBG->visible = passengersCartPic->visible = passengersPlusSign->visible = pulls;

    const Caravan* c = player();
    // The same test as the one that fills the carrier list, so the note replaces the lists exactly
    // when that list would have nothing to offer.
    const bool anyCarrier =
        c && std::any_of(c->Transport.begin(), c->Transport.end(), [](const auto& u) { return isCarrier(*u); });
    for (rt::DisplayObject* o : std::initializer_list<rt::DisplayObject*>{
             passengersTransportList.get(), passengersPassengersList.get(), passengersLines.get(),
             passengersTransportNameFrame.get(), passengersPassengerNameFrame.get()})
        o->visible = anyCarrier;
    passengersNoTransportText->visible = !anyCarrier;
    // The tutorial waits until the menu is really on view, as this method also runs while the page
    // is being built.
    if (visible && anyCarrier && GD) GD->displayTutorial(passengersTutorial);

    // The cells go whatever is selected: a carrier that left takes its riders' cells along.
    for (const PassengerCell& cell : passengersTransportPassengers) passengersTransportArea->removeContent(cell.disp);
    // Emptied after the loop above, which needs each cell's disp to take it out of the area.
    passengersTransportPassengers.clear();
    if (T) {
        passengersTransportPic->addChild(T->picture());
        std::string name = rt::toUpper(T->name());
        if (T->cart) {
            passengersCartPic->addChild(T->cart->picture());
            name += " + " + rt::toUpper(T->cart->name());
        }
        passengersTransportName->setText(name);
        // Seats and weight are given as used/total, with the cart counted in the total: 3 seats
        // taken out of 8 read as 3/8.
        passengersTransportPassengersText->setText(upper(899) + ": " +
                                                   rt::numberToString(T->passengerSpacesOccupied()) + "/" +
                                                   rt::numberToString(T->maxPassengersWithCart()));
        passengersTransportCapacityText->setText(upper(903) + ": " + whole(T->passengersWeight()) + "/" +
                                                 whole(T->capacityWithCart()));
        // Cells are added in the order of Passengers and none is skipped, even without a picture.
        // clickOnPassenger and passengersHoverStep turn a cell's index straight into a passenger's
        // index.
        for (std::size_t i = 0; i < T->Passengers.size(); ++i) {
            const Rider& rider = T->Passengers[i];
            PassengerCell cell;
            cell.disp = std::make_shared<rt::Container>();
            cell.disp->buttonMode = true;
            // The picture and the number inside take no mouse events of their own, so the whole
            // cell acts as one button.
            cell.disp->mouseChildren = false;
            cell.BG = cell.disp->make<rt::Container>();
            cell.BG->make<ImportedBitmap>("GenericBackground.png");
            cell.BG->scaleX = cell.BG->scaleY = cellBGScale;
            cell.BG->filters = {std::make_shared<rt::DropShadowFilter>(2, 45, 0x000000, 0.5, 3, 3)};
            cell.outerPortrait = cell.disp->make<rt::Container>();
            cell.outerPortrait->scaleX = cell.outerPortrait->scaleY = cellPortraitScale;
            // The assignment in the condition is meant: the portrait is kept and added only if
            // there is one. Otherwise the cell shows its background and number alone.
            if ((cell.portrait = pictureOf(rider))) cell.outerPortrait->addChild(cell.portrait);
            // The number of seats this rider takes, in a strip 15 high that ends at the cell's
            // lower right corner.
            cell.num = std::make_shared<EngineText>(rt::numberToString(rider.passengerSpaces()), 0xFFFFFF, 10, "right",
                                                    0, seatSize - 15, seatSize, 15);
            cell.disp->addChild(cell.num);
            cell.disp->addEventListener(rt::events::CLICK, [this](rt::Event& e) { clickOnPassenger(&e); });
            // Cells fill row by row. Were seatColumns 4, rider 5 would get column 5 % 4 = 1 and
            // row floor(5 / 4) = 1. The hover step undoes this sum, so a change of pitch or margin
            // has to reach both.
            const double x = double(i % seatColumns) * seatPitchX + seatMargin;
            const double y = std::floor(double(i) / seatColumns) * seatPitchY + seatMargin;
            passengersTransportArea->addContent(cell.disp, x, y, seatSize, seatSize, true);
            passengersTransportPassengers.push_back(std::move(cell));
        }
    }
    // Comes after all cells are removed and added, and also runs without a carrier, so that the
    // scroll range shrinks with an emptied area.
    passengersTransportArea->updateSize();
    if (candidate) updatePassengerCandidate(*T);
    updateBottomLine();
}

// Fills the candidate's panel and decides whether it may be seated in T. The candidate must not be
// empty: without a person the unit is dereferenced untested, and updatePassengers calls this only
// when one of them is set.
void CaravanMenu::updatePassengerCandidate(const TransportUnit& T) {
    const PassengerCandidate& P = passengersSelectedPassenger;
    const Rider rider = riderOf(P);
    if (auto picture = pictureOf(rider)) passengersPassengerPic->addChild(picture);
    passengersPassengerName->setText(rt::toUpper(nameOf(rider)));
    double health = 0, maxHealth = 0, speed = 0, capacity = 0;
    std::string passengers;
    // These starting values are those of a person; the branch for units overwrites them.
    bool cart = false, personOrAnimal = true;
    if (P.person) {
        health = P.person->HP();
        maxHealth = P.person->maxHP();
        speed = P.person->speed();
        capacity = P.person->capacity();
        passengers = upper(193);
    } else {
        const TransportUnit& U = *P.unit;
        health = U.health();
        maxHealth = U.maxHealth();
        speed = U.speed();
        capacity = U.capacity();
        cart = U.category() == TransportCategory::cart;
        personOrAnimal = U.category() == TransportCategory::animal;
        passengers = rt::numberToString(U.passengerSpacesOccupied()) + "/" + rt::numberToString(U.maxPassengers());
    }
    // A cart doesn't move by itself, so its speed shows the same text that stands for a person's
    // seats.
    passengersPassengerSpeed.value->setText(cart ? upper(193) : decimals(speed, 1));
    passengersPassengerCapacity.value->setText(whole(capacity));
    passengersPassengerPassengers.value->setText(passengers);
    passengersPassengerHealthText->setText(
        (personOrAnimal ? upper(50, 0, healthCaption) : rt::toUpper(Texts::abbreviation(1153))) + ": " + whole(health) +
        "/" + whole(maxHealth));
    drawFramedBar(*passengersPassengerHealthFrame, *passengersPassengerHealthBar, figuresX, healthFrameY, 160, 20, 150,
                  share(health, maxHealth));
    passengersPassengerWeightText->setText(upper(996) + ": " + whole(rider.weight()));
    passengersPassengerSpaces.value->setText(rt::numberToString(rider.passengerSpaces()));

    // The first matching reason wins, and 0 means the candidate fits. An exact fit is allowed:
    // with 6 seats and 4 taken, a rider needing 2 passes, while one needing 3 gets 1188. Weight
    // works alike: 50 passes when 200 can be carried and 150 is aboard, 51 does not.
    int reason = 0;
    if (P.unit.get() == &T) reason = 1189;
    else if (rider.passengerSpaces() > T.maxPassengersWithCart() - T.passengerSpacesOccupied()) reason = 1188;
    else if (rider.weight() > T.capacityWithCart() - T.passengersWeight()) reason = 1020;
    passengersPassengerCantSeatText->setText(reason ? upper(reason) : "");
    passengersPassengerSeatButton->visible = reason == 0;
}

// Seats the candidate in the carrier. Room and weight are not measured again here: the button that
// calls this is hidden when updatePassengerCandidate finds a reason.
void CaravanMenu::seatPassanger() {
    // Both selections are copied, since refilling the list at the end can replace them through its
    // handler while this method is still running.
    const std::shared_ptr<TransportUnit> T = passengersSelectedTransport;
    const PassengerCandidate P = passengersSelectedPassenger;
    if (!T || !P || P.unit == T) return;
    // A unit gives up its own riders before it becomes a rider, so that no passengers sit inside a
    // passenger.
    if (P.unit) P.unit->removeAllPassengers();
    const Rider rider = riderOf(P);
    // The link has two ends, the rider's reference to its carrier and the carrier's Passengers.
    // Both must be set before the refill, which leaves out whoever is marked as riding.
    rider.setPassengerIn(T.get());
    T->Passengers.push_back(rider);
    setPassengersPassengersList();
}

void CaravanMenu::clickOnPassenger(rt::Event* event) {
    sound("SFXClick");
    TransportUnit* T = passengersSelectedTransport.get();
    if (!T || !event) return;
    // The cells are rebuilt below, the clicked one among them: keep them until the click ends.
    const std::vector<PassengerCell> cells = passengersTransportPassengers;
    // Compares with currentTarget, the object the listener was put on, which is the cell's own
    // container.
    const auto found = std::find_if(cells.begin(), cells.end(), [event](const PassengerCell& cell) {
        return cell.disp.get() == event->currentTarget;
    });
    // The cell's index is the passenger's index. The bounds test after it covers both a click on
    // no known cell and a list of riders that has become shorter.
    const auto i = std::size_t(found - cells.begin());
    if (found == cells.end() || i >= T->Passengers.size()) return;
    T->removePassenger(T->Passengers[i]);
    setPassengersPassengersList();
}

// Turns out all riders of the selected carrier; the refill then offers the freed ones as
// candidates again.
void CaravanMenu::passengersClear() {
    if (!passengersSelectedTransport) return;
    passengersSelectedTransport->removeAllPassengers();
    setPassengersPassengersList();
}

// Adds the tooltip lines for the rider under the pointer to L. If the pointer is over no occupied
// cell, L stays as it was, which the caller can take as no tooltip.
void CaravanMenu::passengersHoverStep(std::vector<TooltipLine>& L, double pointerX, double pointerY) const {
    const TransportUnit* T = passengersSelectedTransport.get();
    if (!T || !passengersTransportArea) return;
    // Written as a negated condition so that a coordinate that is not a number also leaves here;
    // the two tests below are built the same way.
    if (!(pointerX >= seatAreaX && pointerX <= 540 && pointerY >= seatAreaY && pointerY <= seatAreaY + seatAreaHeight))
        return;
    // Measured in the scrolled content rather than in the window, so the scroll position is
    // already accounted for.
    const rt::Point p = passengersTransportArea->Content->globalToLocal({pointerX, pointerY});
    const double cx = p.x - seatMargin, cy = p.y - seatMargin;
    const double column = std::floor(cx / seatPitchX), row = std::floor(cy / seatPitchY);
    // Rejects the gaps between cells as well. Were the pitch 50 and the size 44, a cx of 147 would
    // give column 2 with 47 left over, which is beyond the cell.
    if (!(column >= 0 && column < seatColumns && cx - column * seatPitchX <= seatSize)) return;
    if (!(row >= 0 && cy - row * seatPitchY <= seatSize)) return;
    // The reverse of the placing in updatePassengers. The cast is sound because row and column
    // were both found to be zero or more.
    const auto i = std::size_t(row * seatColumns + column);
    if (i >= T->Passengers.size()) return;
    const Rider& r = T->Passengers[i];

    std::vector<std::pair<int, std::string>> fields;
    const int category = r.unit ? r.unit->category() : 0;
    // A rider is either a person or a unit, so without a person the unit is taken as present.
    const double health = r.person ? r.person->HP() : r.unit->health();
    const double maxHealth = r.person ? r.person->maxHP() : r.unit->maxHealth();
    fields.emplace_back(r.person || category == TransportCategory::animal ? 50 : 1153,
                        whole(health) + "/" + whole(maxHealth));
    // Carts get no speed row, and people get no seats row further down, so the number of rows
    // varies and the layout below counts them.
    if (category != TransportCategory::cart)
        fields.emplace_back(6, MathFunctions::NumberFormat(r.person ? r.person->speed() : r.unit->speed(), 1, true));
    fields.emplace_back(1155, whole(r.person ? r.person->capacity() : r.unit->capacity()));
    if (r.unit) fields.emplace_back(899, whole(r.unit->maxPassengers()));
    fields.emplace_back(1186, whole(r.passengerSpaces()));
    fields.emplace_back(996, whole(r.weight()));

    // The width is that of the widest label and value together, measured with throwaway texts in
    // the font size used below, plus 15 to keep them apart. With 60 and 40 that gives 115, but a
    // name 120 wide would raise it to 130.
    double W = 0;
    for (const auto& [label, value] : fields)
        W = std::max(W, EngineText(upper(label), 0, 12, "left").textWidth() +
                            EngineText(value, 0, 12, "right").textWidth());
    W += 15;
    // Wide enough for the name and the hint too, which would otherwise be cut.
    const std::string name = rt::toUpper(nameOf(r)), hint = upper(1091);
    W = std::max(
        {W, EngineText(name, 0, 14, "center").textWidth() + 10, EngineText(hint, 0, 12, "center").textWidth() + 10});
    L.push_back({name, 5, 14, "center", W, 20});
    // Label and value share one y and one width and differ in alignment. Five rows stand at y 25
    // to 85, and the hint follows at 30 + 15 * 5 = 105, 5 below the end of the last row.
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const double y = 25 + 15 * double(k);
        L.push_back({upper(fields[k].first), y, 12, "left", W, 15});
        L.push_back({fields[k].second, y, 12, "right", W, 15});
    }
    L.push_back({hint, 30 + 15 * double(fields.size()), 12, "center", W, 20});
}

// Takes the page down. The null tests let it run for a page that was never built. Each control is
// told to remove itself before its pointer is dropped, and the emptied list pointers make the two
// list setters return at once from then on.
void CaravanMenu::removePassengers() {
    if (passengersTransportList) passengersTransportList->remove();
    if (passengersPassengersList) passengersPassengersList->remove();
    if (passengersTransportArea) passengersTransportArea->remove();
    for (const auto& b : {passengersTransportNoPassengersButton, passengersPassengerSeatButton})
        if (b) b->remove();
    passengersTransportPassengers.clear();
    passengersTransportList.reset();
    passengersPassengersList.reset();
    passengersTransportArea.reset();
    // Lets go of the selected carrier and candidate, which the menu would otherwise keep alive.
    passengersSelectedTransport.reset();
    passengersSelectedPassenger = {};
}

} // namespace q2
