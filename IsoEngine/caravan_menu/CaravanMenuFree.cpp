/*
 * Frees the selected crew member in the way the player picks from a dialogue. openFreeDialogue
 * shows the buttons that fit the place, the person's morale and the player's money, and the button
 * actions then change the person's category and the reputation. Leaving someone outside a town
 * turns them into a group of their own on the map, with or without a share of the cargo.
 * checkSlaverRep must run before the category is changed, since it acts only on someone who is
 * still a slave.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/ItemTypes.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/CaravanConsProd.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double panelSize = 400, panelX = (rt::stageWidth - panelSize) / 2, panelY = 47;
constexpr double buttonWidth = 206, buttonHeight = 26, buttonStep = 34, bottomMargin = 20, textMargin = 20;
// These numbers index the buttons, and the captions and the actions are listed in the same order,
// so a change to one needs the same change in the others.
constexpr int cancel = 0, travelAlong = 1, withSupplies = 2, withoutSupplies = 3, hire = 4, releaseInTown = 5;
constexpr std::array<int, 6> captions{634, 1278, 1279, 1280, 1272, 1281};
constexpr int freedGroupType = 5;

// The place of a column slot, from the bottom (slot 0, the cancel button) up.
double slotY(int slot) { return panelSize - bottomMargin - buttonHeight - buttonStep * slot; }

std::string upper(const std::string& text) { return rt::toUpper(text); }

// What the group's cargo takes of an item, moved from the player's: a liquid beyond the
// group's containers stays with the player.
void handOver(Caravan& from, Caravan& to, int type, double amount) {
    const Item* held = from.findCargo(type);
    const double give = std::min(amount, held ? held->amount() : 0);
    // Written as a negation so that an amount that is not a number is turned away too, along with
    // zero and negative ones.
    if (!(give > 0)) return;
    const Item* before = to.findCargo(type);
    // The old amount is copied before addCargo, which may change the very item that before points
    // to.
    const double had = before ? before->amount() : 0;
    to.addCargo(type, give);
    const Item* after = to.findCargo(type);
    // What was really taken is measured, not assumed: if 5 are offered and the group has room for
    // 3, the player loses 3 and keeps 2.
    const double taken = (after ? after->amount() : 0) - had;
    if (taken > 0) from.reduceCargo(type, taken);
}

} // namespace

// Only the hidden container and its dark sheet are made here, which fixes their place among the
// pop-ups. The sheet is switched on for good, since showing and hiding is done on the container.
void CaravanMenu::buildFreeDialogue() {
    FreeDialogue& f = freeDialogue;
    f.disp = std::make_shared<rt::Container>();
    f.disp->visible = false;
    f.BG = menuWindow();
    f.BG->visible = true;
    f.disp->addChild(f.BG);
    addPopUp(freeDialogueRank, f.disp);
}

// The panel is made on the first freeing: its texture draws from the shared unseeded source,
// and a new world's towns are built from what that source gives after the menu.
void CaravanMenu::buildFreeDialoguePanel() {
    // Must run only once, or a second panel would be stacked on the first; openFreeDialogue
    // ensures this by testing f.D.
    FreeDialogue& f = freeDialogue;
    f.D = std::make_shared<Dialogue>(panelSize, panelSize);
    f.D->x = panelX;
    f.D->y = panelY;
    f.disp->addChild(f.D);
    f.Text = std::make_shared<EngineText>("", 0xFFFFFF, 14, "center", textMargin, 0, panelSize - 2 * textMargin, NAN,
                                          true, true);
    f.Text->mouseEnabled = false;
    f.D->addChild(f.Text);
    const std::array<Button::Function, 6> actions{
        [this] { freeDialogue.disp->visible = false; },
        [this] {
            checkSlaverRep();
            // The value is added to the category instead of replacing it, so the result still
            // depends on what the person was before.
            if (selectedCrewMember) selectedCrewMember->category += PersonCategory::other;
            if (GD) GD->affectSpecificReputation(5, 2);
            updateCrewList();
            freeDialogue.disp->visible = false;
        },
        [this] { leavePersonWithSupplies(); },
        [this] { leavePersonWithoutSupplies(); },
        [this] {
            checkSlaverRep();
            Caravan* c = player();
            if (selectedCrewMember && c && GD) {
                selectedCrewMember->category = PersonCategory::mercenary;
                // The first wage is paid at once, using the salary worked out when the dialogue
                // was opened; the next falls due one pay period from now.
                c->money -= selectedCrewMember->salary;
                selectedCrewMember->payDay = GD->Time + payPeriod;
            }
            updateCrewList();
            if (GD) GD->affectSpecificReputation(5, 1);
            freeDialogue.disp->visible = false;
        },
        [this] {
            checkSlaverRep();
            if (GD) GD->affectSpecificReputation(5, 1);
            dismissPerson();
            freeDialogue.disp->visible = false;
        },
    };
    for (std::size_t k = 0; k < f.Buttons.size(); ++k) {
        f.Buttons[k] = std::make_shared<Button>(2, actions[k], upper(Texts::fetch(captions[k])));
        f.Buttons[k]->x = (panelSize - buttonWidth) / 2;
        f.D->addChild(f.Buttons[k]);
    }
    // Centres the message in the space above the highest visible button, so topMostButton must be
    // set first, and the height is read only after the text has changed. With the button at 320
    // and a text 100 high, y is 10 + 150 - 50 - 2 = 108.
    f.setText = [this](const std::string& message) {
        FreeDialogue& d = freeDialogue;
        d.Text->setText(message);
        d.Text->y = 10 + (d.topMostButton - 20) / 2 - d.Text->textHeight() / 2 - 2;
    };
}

void CaravanMenu::openFreeDialogue() {
    Caravan* c = player();
    if (!selectedCrewMember || !c || !GD) return;
    Character& P = *selectedCrewMember;
    FreeDialogue& f = freeDialogue;
    if (!f.D) buildFreeDialoguePanel();
    // In a town the only way to let someone go is to release them there; elsewhere the three other
    // ways are shown instead. The two sets never appear together, so releaseInTown and travelAlong
    // can share slot 1.
    const bool inTown = townTakingPeople() != nullptr;
    f.disp->visible = true;
    f.Buttons[cancel]->y = slotY(0);
    f.Buttons[cancel]->visible = true;
    for (const int k : {travelAlong, withSupplies, withoutSupplies}) f.Buttons[std::size_t(k)]->visible = !inTown;
    f.Buttons[releaseInTown]->visible = inTown;
    f.Buttons[travelAlong]->y = f.Buttons[releaseInTown]->y = slotY(1);
    f.Buttons[withSupplies]->y = slotY(2);
    f.Buttons[withoutSupplies]->y = slotY(3);

    // The salary has to be brought up to date with the morale before it is compared with the
    // player's money.
    P.recalculateSalary(P.morale());
    std::string message;
    if (inTown) {
        message = Texts::replace(Texts::fetch(1285, P.gender), "@name@", P.name);
        f.Buttons[hire]->y = slotY(2);
        f.topMostButton = slotY(1);
    } else {
        message = Texts::fetch(1282, P.gender);
        f.Buttons[hire]->y = slotY(4);
        f.topMostButton = slotY(3);
    }
    // Only prisoners and slaves can be hired from here, each with a morale threshold of their own.
    const bool willing = (P.category == PersonCategory::prisoner && P.morale() >= GameData::hirePrisonerMorale) ||
                         (P.category == PersonCategory::slave && P.morale() >= GameData::hireSlaveMorale);
    // The wage is tested twice because the second calculation can raise it: with 100 in hand, a
    // wage of 90 passes here, but if it then becomes 120 the offer is withdrawn.
    bool hiring = willing && P.salary <= c->money;
    if (hiring) {
        P.recalculateSalary(GD->getFactionRelations(P.faction, 0));
        // Only a wage that is still covered after the faction's say is offered.
        hiring = P.salary <= c->money;
    }
    f.Buttons[hire]->visible = hiring;
    if (hiring) {
        std::string offer = Texts::replace(Texts::fetch(1283, P.gender), "@name@", P.name);
        // The wage is shown rounded to whole units, 12.5 as 13, while the unrounded salary is what
        // gets paid.
        offer = Texts::replace(offer, "@money@", rt::numberToString(std::floor(P.salary + 0.5)) + "€");
        message += "\n\n" + offer;
        // The hire button sits above the others when shown, so the message has to be centred over
        // it.
        f.topMostButton = f.Buttons[hire]->y;
    }
    if (!inTown) message += "\n\n" + Texts::replace(Texts::fetch(1284, P.gender), "@name@", P.name);
    f.setText(upper(message));
}

void CaravanMenu::checkSlaverRep() {
    if (selectedCrewMember && selectedCrewMember->category == PersonCategory::slave && GD)
        GD->freeASlave(*selectedCrewMember);
}

void CaravanMenu::leavePersonWithSupplies() {
    Caravan* c = player();
    // A copy of the pointer keeps the person alive and at hand while they are moved from one
    // caravan to the other.
    const std::shared_ptr<Character> P = selectedCrewMember;
    if (!c || !P || !GD) return;
    // The person's share is worked out while they still belong to the player's caravan, before
    // createGroupFromPerson removes them.
    const std::vector<FoodstuffPortion> portions = c->getConsumedFoodstuffs(*P);
    const int index = createGroupFromPerson();
    checkSlaverRep();
    GD->affectSpecificReputation(5, 2);
    P->category = PersonCategory::volunteer;
    // The index is valid here, because createGroupFromPerson gives -1 only in cases already ruled
    // out above.
    Caravan& group = *GD->Caravans[std::size_t(index)];
    // Foodstuffs without an item number are skipped. Each portion is capped by what the player
    // holds, so a short supply is handed over as far as it goes.
    for (const FoodstuffPortion& portion : portions)
        if (const auto type = Item::itemNumFromCatSubCat(ItemCategory::goods, portion.item))
            handOver(*c, group, *type, portion.amount);
    handOver(*c, group, ItemType::water, P->waterConsumption());
    updateCrewList();
    freeDialogue.disp->visible = false;
}

// Costs reputation, where leaving supplies earns it; the freeing of a slave is still counted
// first.
void CaravanMenu::leavePersonWithoutSupplies() {
    if (!selectedCrewMember || !player() || !GD) return;
    checkSlaverRep();
    GD->affectSpecificReputation(5, -1);
    selectedCrewMember->category = PersonCategory::volunteer;
    createGroupFromPerson();
    updateCrewList();
    freeDialogue.disp->visible = false;
}

// Returns the new group's index in the game's caravan list, or -1 if there is no caravan, person
// or game. The group starts where the player stands and takes the person's name.
int CaravanMenu::createGroupFromPerson() {
    Caravan* c = player();
    const std::shared_ptr<Character> P = selectedCrewMember;
    if (!c || !P || !GD) return -1;
    // A former faction names a caravan type only when that type is a band of that faction
    // (type 9 belongs to faction 6, say); anyone else walks as the plain freed group.
    int type = freedGroupType;
    // The value is tested for being finite before it is cast, since converting NaN or infinity to
    // int is undefined.
    if (std::isfinite(P->oldFaction)) {
        const CaravanTypePreset* row = Presets::caravanType(int(P->oldFaction));
        if (row && row->faction == P->oldFaction) type = int(P->oldFaction);
    }
    auto group = std::make_shared<Caravan>(type, GD->mapMode ? GD->mapMode->mapSymbols : nullptr, GD);
    group->addPerson(P);
    group->x = c->x;
    group->y = c->y;
    c->recentlyInteractedCaravans.push_back(group.get());
    group->recentlyInteractedCaravans.push_back(c);
    group->name = P->name;
    group->category = CaravanCategory::retreating;
    group->moving = true;
    // The group must be in the list before it is directed to a town, because that call finds it by
    // index.
    GD->Caravans.push_back(group);
    const int index = int(GD->Caravans.size()) - 1;
    GD->directCaravanToNearestTown(index);
    // The person leaves the player's caravan last, after the group has taken them in, and the
    // local pointer keeps them alive throughout.
    c->removePerson(P.get());
    return index;
}

} // namespace q2
