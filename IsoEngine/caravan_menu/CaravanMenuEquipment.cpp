/*
 * Runs the equipment page of the caravan menu, where the player moves items between the caravan's
 * cargo and a person's slots and inventory. buildEquipment lays out the widgets and creates the
 * lists last, since their callbacks use the rest. Choosing a person leads to
 * updateEquipmentPerson, which redraws slots, counts, resistances and figures from the Character.
 * Actions change the Character first and then redraw from it, and refresh the cargo list where
 * items went back. Slot numbers tie the parts together: 2 and 5 are the weapons, each followed by
 * its two attachments, and inventorySlot is the inventory strip.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/List.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Event.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// Where the slots stand: the portrait at the top left of the middle column, the armour
// beside it, each weapon below with its attachments beside it, the inventory on the right.
struct SlotBox {
    double x, y, width, height;
};
// The position in this table is the slot number used throughout the page: 2 to 4 are the first
// weapon and its attachments, 5 to 7 the same for the second.
constexpr std::array<SlotBox, CaravanMenu::equipmentSlotCount> slotBoxes{{
    {205, 84, 50, 50},
    {260, 84, 50, 50},
    {95, 138, 100, 78},
    {205, 166, 50, 50},
    {260, 166, 50, 50},
    {95, 222, 100, 78},
    {205, 250, 50, 50},
    {260, 250, 50, 50},
    {380, 226, 180, 75},
}};
constexpr double listLength = 450, listTop = 10, peopleListX = 10, itemsListX = 575, listWidth = 75;
constexpr double portraitX = 95, portraitY = 12, portraitScale = 0.4;
constexpr double panelX = 205, panelWidth = 160;
constexpr double dataX = 380, dataY = 12, dataWidth = 180, dataHeight = 110, dataRow = 15;
constexpr double buttonsY = 128, buttonStep = 27, inventoryTitleY = 210;
constexpr double separatorY = 308;
constexpr double ammoTitleSize = 10, ammoTextSize = 10, countSize = 12, dataSize = 10;
constexpr double smallPictureScale = 0.2, weaponPictureScale = 0.4;
constexpr int inventoryTitle = 1090, swapText = 1094, clearEquipmentText = 1093, clearInventoryText = 1092,
              removeInfo = 1215, ammoTitle = 1075, noAmmo = 193, moneyName = 20, sameCaliber = 1023, loadText = 903,
              kgUnit = 12, apText = 1095, backHint = 1091, chooseHint = 1073, takeOffHint = 1074;

std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }
std::string rounded(double x) { return rt::numberToString(std::floor((std::isfinite(x) ? x : 0) + 0.5)); }
// 12.34 gives 12.3 and 7.25 gives 7.3; NaN and infinity give 0.
std::string oneDecimal(double x) { return rt::numberToString(std::floor((std::isfinite(x) ? x : 0) * 10 + 0.5) / 10); }

// Takes the shared pointer out of a list entry, or null if the entry holds another type, so the
// selection methods receive null instead of an exception.
template <class T>
std::shared_ptr<T> held(const ListObject& object) {
    const auto* p = std::get_if<std::shared_ptr<T>>(&object.value);
    return p ? *p : nullptr;
}

// Drawn from 0, 0 because the slot's container already stands at the box's x and y; just the size
// of the box is used.
rt::ShapePtr filledRect(rt::Container& into, const SlotBox& b, unsigned colour, double alpha) {
    auto shape = into.make<rt::Shape>();
    shape->graphics.beginFill(colour, alpha);
    shape->graphics.drawRect(0, 0, b.width, b.height);
    shape->graphics.endFill();
    return shape;
}

// A battery outline, crossed out.
rt::ContainerPtr batterySymbol() {
    // Drawn around its own origin, so that placing it at a slot's centre centres the picture.
    auto symbol = std::make_shared<rt::Container>();
    rt::Graphics& g = symbol->graphics;
    g.lineStyle(2, 0xF1E2C0, 0.9);
    g.drawRect(-12, -7, 22, 14);
    g.beginFill(0xF1E2C0, 0.9);
    g.drawRect(10, -3, 3, 6);
    g.endFill();
    g.lineStyle(3, 0xC03020);
    g.moveTo(-16, 11);
    g.lineTo(16, -11);
    symbol->scaleX = symbol->scaleY = 0.75;
    // It lies over an attachment slot, whose clicks would otherwise end at the symbol.
    symbol->mouseEnabled = symbol->mouseChildren = false;
    return symbol;
}

std::shared_ptr<EngineText> addText(rt::Container& into, double size, const std::string& align, double x, double y,
                                    double width = NAN) {
    auto field = std::make_shared<EngineText>("", 0xFFFFFF, size, align, x, y, width);
    into.addChild(field);
    return field;
}

} // namespace

// Builds slots, ammunition rows, person panel, item panel and finally the lists, then starts with
// nobody selected, which hides the person's part of the page.
void CaravanMenu::buildEquipment() {
    rt::Container& text = *categoriesMask[equipmentPage];
    rt::Container& controls = *categoriesNormal[equipmentPage];

    for (int k = 0; k < equipmentSlotCount; ++k) {
        const SlotBox& b = slotBoxes[std::size_t(k)];
        EquipmentSlotEntry& slot = equipmentSlots[std::size_t(k)];
        slot.pic = controls.make<rt::Container>();
        slot.pic->x = b.x;
        slot.pic->y = b.y;
        // The two backgrounds become children 0 and 1 of the slot. updateEquipmentPerson inserts
        // the item's picture at index 2, above them and below the ammunition icon and count, so
        // another child added here first would upset that.
        slot.unselectedBG = filledRect(*slot.pic, b, 0x000000, 0.35);
        slot.selectedBG = filledRect(*slot.pic, b, 0xF1E2C0, 0.25);
        slot.selectedBG->visible = false;
        drawConcaveRect(slot.pic->graphics, 0, 0, b.width, b.height);
        // With the children out of play, clicks arrive at the slot itself, where the listeners
        // are.
        slot.pic->mouseChildren = false;
        slot.pic->doubleClickEnabled = true;
        // Weapon slots alone carry a count and an ammunition icon. The icon's x is left to
        // updateEquipmentPerson, as it depends on the width of the count.
        if (k == 2 || k == 5) {
            slot.ammoIcon = List::librarySymbol("filtericonammo");
            slot.ammoIcon->scaleX = slot.ammoIcon->scaleY = 0.4;
            slot.ammoIcon->y = b.height - 10;
            slot.pic->addChild(slot.ammoIcon);
            slot.infoText =
                std::make_shared<EngineText>("", 0xFFFFFF, countSize, "right", 0, b.height - 20, b.width - 3);
            slot.pic->addChild(slot.infoText);
        }
        if (k == inventorySlot) continue; // the inventory strip takes the pointer there
        // The slot number is captured by value, since the handler runs after the loop variable is
        // gone.
        listeners_.emplace_back(slot.pic.get(), slot.pic->addEventListener(rt::events::CLICK, [this, k](rt::Event&) {
            clickOnEquipmentSlot(k);
        }));
        listeners_.emplace_back(slot.pic.get(),
                                slot.pic->addEventListener(rt::events::DOUBLE_CLICK,
                                                           [this, k](rt::Event&) { doubleClickOnEquipmentSlot(k); }));
    }
    // Symbol 2 * w + k belongs to attachment k of weapon w: the second weapon's first attachment
    // is symbol 2, which stands on slot 6. updateEquipmentPerson uses the same formula.
    constexpr std::array<int, 4> batterySlots{3, 4, 6, 7};
    for (std::size_t k = 0; k < batterySlots.size(); ++k) {
        const SlotBox& b = slotBoxes[std::size_t(batterySlots[k])];
        attachmentBatterySymbols[k] = batterySymbol();
        attachmentBatterySymbols[k]->x = b.x + b.width / 2;
        attachmentBatterySymbols[k]->y = b.y + b.height / 2;
        attachmentBatterySymbols[k]->visible = false;
        controls.addChild(attachmentBatterySymbols[k]);
    }

    // Default ammunition of each weapon, beside its slot and above its attachments.
    for (std::size_t w = 0; w < 2; ++w) {
        const SlotBox& weapon = slotBoxes[w == 0 ? 2 : 5];
        defaultAmmoTitles[w] = addText(text, ammoTitleSize, "left", panelX, weapon.y);
        defaultAmmoTitles[w]->setText(upper(ammoTitle) + ":");
        defaultAmmoFrames[w] = controls.make<rt::Shape>();
        drawConcaveRect(defaultAmmoFrames[w]->graphics, panelX + 18, weapon.y + 13, 69, 14);
        defaultAmmoTexts[w] = addText(controls, ammoTextSize, "center", panelX + 18, weapon.y + 12, 69);
        for (std::size_t side = 0; side < 2; ++side) {
            // Packs weapon and direction into one number from 0 to 3, which pressDefaultAmmoArrow
            // takes apart again; the second weapon's right arrow is 2 * 1 + 1 = 3.
            const int button = int(2 * w + side);
            auto arrow = std::make_shared<Button>(
                7, [this, button] { pressDefaultAmmoArrow(button); }, side == 0 ? "<" : ">");
            arrow->x = panelX + (side == 0 ? 0 : 90);
            arrow->y = weapon.y + 13;
            controls.addChild(arrow);
            defaultAmmoButtons[std::size_t(button)] = arrow;
        }
    }

    // The person panel.
    equipmentPersonPic = controls.make<rt::Container>();
    equipmentPersonPic->x = portraitX;
    equipmentPersonPic->y = portraitY;
    // The background has to be child 0, as updateEquipmentPerson treats whatever follows it as the
    // portrait.
    equipmentPersonPic->make<ImportedBitmap>("GenericBackground.png");
    equipmentPersonPic->filters = {std::make_shared<rt::DropShadowFilter>(3, 45, 0x000000, 0.6, 5, 5, 1, 2)};
    equipmentPersonName = addText(text, 14, "left", panelX, 12, panelWidth);
    equipmentPersonLoad = addText(text, 11, "left", panelX, 32, panelWidth);
    // The x of the three armour texts is provisional; they are centred once their widths are
    // known. Their y is final, and the symbols take their height from it.
    equipmentArmorInfo1 = addText(text, 12, "left", 0, 50);
    equipmentArmorInfo2 = addText(text, 12, "left", 0, 50);
    equipmentArmorInfo3 = addText(text, 12, "left", 0, 66);
    equipmentArmorSymbol1 = List::librarySymbol("filtericonshield");
    equipmentArmorSymbol2 = List::librarySymbol("filtericonfire");
    equipmentArmorSymbol3 = List::librarySymbol("filtericonexplosion");
    for (const auto& symbol : {equipmentArmorSymbol1, equipmentArmorSymbol2, equipmentArmorSymbol3}) {
        symbol->scaleX = symbol->scaleY = 0.35;
        symbol->mouseEnabled = symbol->mouseChildren = false;
        controls.addChild(symbol);
    }
    equipmentPersonData = sunkenScrollBox(controls, equipmentPersonDataFrame, dataX, dataY, dataWidth, dataHeight, 10);

    constexpr std::array<int, 3> buttonTexts{swapText, clearEquipmentText, clearInventoryText};
    // Matched by index with buttonTexts above, so both arrays must be reordered together.
    const std::array<std::function<void()>, 3> buttonActions{[this] { swapWeapons(); }, [this] { clearEquipment(); },
                                                             [this] { clearInventory(); }};
    for (std::size_t k = 0; k < buttonTexts.size(); ++k) {
        auto button = std::make_shared<Button>(5, buttonActions[k], upper(buttonTexts[k]));
        // The offset centres a width of 144 in the data column: 380 + (180 - 144) / 2 = 398.
        button->x = dataX + (dataWidth - 144) / 2;
        button->y = buttonsY + buttonStep * double(k);
        controls.addChild(button);
        equipmentButtons[k] = button;
    }
    equipmentInventoryTitle = addText(text, 12, "left", dataX, inventoryTitleY);
    equipmentInventoryTitle->setText(upper(inventoryTitle) + ":");

    equipmentLines = text.make<rt::Shape>();
    equipmentLines->graphics.lineStyle(1, 0xFFFFFF);
    equipmentLines->graphics.moveTo(portraitX - 5, separatorY);
    equipmentLines->graphics.lineTo(itemsListX - 10, separatorY);

    buildEquipmentItemPanel(text, controls);

    // The lists come last: each reports its first selection at once.
    const SlotBox& inventory = slotBoxes[inventorySlot];
    // Choosing a stack here does not mark it but opens the number pad for putting it back, through
    // selectEquipmentList.
    equipmentList = std::make_shared<List>(
        List::Objects{}, inventory.width, false, std::vector<std::string>{"ammo", "firstaid"},
        std::vector<std::string>{"weapons", "attachments", "armor", "food", "devices", "tools", "miscellaneous"},
        [this](const ListObject& o) { selectEquipmentList(held<Item>(o)); }, inventory.height, true, true, true, false,
        0x585450, 0xFFFFFF, 5, 0.2, std::vector<int>{Character::chargedBattery});
    equipmentList->x = inventory.x;
    equipmentList->y = inventory.y;
    controls.addChild(equipmentList);

    equipmentPeopleList = std::make_shared<List>(
        List::Objects{}, listLength, true, std::vector<std::string>{"volunteers", "mercenaries"},
        std::vector<std::string>{"prisoners", "slaves", "other"},
        [this](const ListObject& o) { selectEquipmentPerson(held<Character>(o)); }, listWidth);
    equipmentPeopleList->x = peopleListX;
    equipmentPeopleList->y = listTop;
    controls.addChild(equipmentPeopleList);

    equipmentItemsList = std::make_shared<List>(
        List::Objects{}, listLength, true,
        std::vector<std::string>{"weapons", "ammo", "armor", "attachments", "firstaid"},
        std::vector<std::string>{"market", "food", "devices", "tools", "miscellaneous", "liquids", "liquidscontainers"},
        [this](const ListObject& o) { selectEquipmentItem(held<Item>(o)); }, listWidth, false, false, false, false,
        0x585450, 0xFFFFFF, 5, 0.2, std::vector<int>{Character::chargedBattery});
    equipmentItemsList->onDoubleClick = [this](const ListObject&) { doubleClickEquipmentItem(); };
    equipmentItemsList->x = itemsListX;
    equipmentItemsList->y = listTop;
    controls.addChild(equipmentItemsList);
    // The lists start empty, so this puts the page into the state without a person, with the panel
    // hidden.
    selectEquipmentPerson(nullptr);
}

// Draws a dark sunken box and lays a scroll area inside it, 2 units in from each side: a box of
// 180 by 110 at 380, 12 holds an area of 176 by 106 at 382, 14. The frame is handed back through
// the reference so that the caller can hide it together with the area.
std::shared_ptr<ScrollableArea> CaravanMenu::sunkenScrollBox(rt::Container& into, rt::ShapePtr& frame, double x,
                                                             double y, double width, double height, double barWidth) {
    frame = into.make<rt::Shape>();
    frame->graphics.beginFill(0x000000, 0.35);
    frame->graphics.drawRect(x, y, width, height);
    frame->graphics.endFill();
    drawConcaveRect(frame->graphics, x, y, width, height);
    auto area = std::make_shared<ScrollableArea>(width - 4, height - 4, NAN, NAN, true, false, true, 1, barWidth);
    area->x = x + 2;
    area->y = y + 2;
    into.addChild(area);
    return area;
}

// Reloads both lists from the caravan, with empty ones when there is none. Does nothing while the
// lists do not exist, which includes the time after removeEquipment.
void CaravanMenu::showEquipmentPage() {
    const Caravan* c = player();
    if (!equipmentItemsList || !equipmentPeopleList) return;
    equipmentItemsList->update(c ? List::objects(c->Cargo) : List::Objects{});
    equipmentPeopleList->update(c ? List::objects(c->People) : List::Objects{});
}

// Null is allowed and hides the person's panel. The item panel is updated afterwards as well, once
// the new person is in place.
void CaravanMenu::selectEquipmentPerson(std::shared_ptr<Character> person) {
    selectedEquipmentPerson = std::move(person);
    updateEquipmentPerson();
    updateEquipmentItem();
}

void CaravanMenu::selectEquipmentItem(std::shared_ptr<Item> item) {
    selectedEquipmentItem = std::move(item);
    updateEquipmentItem();
}

void CaravanMenu::doubleClickEquipmentItem() {
    // The visibility of the equip button is the one test of whether the item can be put on, so a
    // double click does what a press on that button would.
    if (equipButton && equipButton->visible) equipItem();
}

// Ignores slots that take no choice. The highlight is drawn last, so it shows the slot that is
// selected after checkIfSelectedIsPossible has run.
void CaravanMenu::clickOnEquipmentSlot(int slot) {
    if (!slotTakesClicks(slot)) return;
    selectedEquipmentSlot = slot;
    checkIfSelectedIsPossible();
    updateSlots();
}

// Takes the item off the slot. clearEquipment calls it for one slot after another with silent set,
// so that the click sound is not repeated each time.
void CaravanMenu::doubleClickOnEquipmentSlot(int slot, bool silent) {
    if (!silent) sound("SFXClick");
    Character* p = selectedEquipmentPerson.get();
    const SlotItemData D = getSlotItemData(slot);
    // Sub-category 0 stands for an empty slot; the inventory strip and numbers out of range are
    // refused too.
    if (!p || slot < 0 || slot >= inventorySlot || D.subCategory == 0) return;
    emptySlot(slot);
    finishEquipping();
    cursorControl();
}

// Shows exactly one of the two backgrounds in each slot, according to selectedEquipmentSlot. Slots
// without a picture container, as removeEquipment leaves them, are passed over.
void CaravanMenu::updateSlots() {
    for (int k = 0; k < equipmentSlotCount; ++k) {
        const EquipmentSlotEntry& slot = equipmentSlots[std::size_t(k)];
        if (!slot.pic) continue;
        const bool chosen = selectedEquipmentSlot == k;
        slot.selectedBG->visible = chosen;
        slot.unselectedBG->visible = !chosen;
    }
}

namespace {

// The count line of a weapon slot and whether its ammunition symbol shows.
std::pair<std::string, bool> countLine(const Character& p, int w, const Caravan* caravan) {
    // Weapon number 0 means an empty hand and is not looked up in the table.
    const WeaponData* weapon =
        p.weapons[std::size_t(w)] != 0 ? WeaponsData::Weapons[p.weapons[std::size_t(w)]] : nullptr;
    const WeaponType* kind = weapon ? WeaponsData::WeaponTypes[weapon->type] : nullptr;
    // No weapon, or one without a type entry, gives an empty line and no icon.
    if (!kind) return {"", false};
    if (kind->category == WeaponCategory::thrown)
        return {"x" + std::to_string(p.grenadeAmounts[std::size_t(w)]), false};
    // Past the thrown weapons, which carry their own count, this range covers the kinds that draw
    // on ammunition; anything outside it shows nothing.
    if (kind->category < WeaponCategory::firearm || kind->category > WeaponCategory::flamethrower) return {"", false};
    // When both weapons share one kind of ammunition, the second shows a note instead of the same
    // total, which could be read as a separate supply.
    if (w == 1 && p.weapons[0] != 0) {
        const WeaponData* first = WeaponsData::Weapons[p.weapons[0]];
        if (first && first->ammo == weapon->ammo) return {upper(sameCaliber), true};
    }
    // A weapon of this calibre fires the caravan's money, so the purse is shown in whole units,
    // 349.9 as 349, and 0 without a caravan.
    if (weapon->ammo == Character::moneyCaliber)
        return {rt::numberToString(caravan ? std::floor(caravan->money) : 0), true};
    // Adds up the matching stacks whatever their variation: stacks of 30 and 12 show 42.
    double rounds = 0;
    for (const auto& stack : p.equipment) {
        const CatalogueRow row = stack->itemData();
        if (row.ammo && row.ammo->type == weapon->ammo) rounds += stack->amount();
    }
    return {rt::numberToString(rounds), true};
}

} // namespace

// Redraws everything that depends on the selected person, and is called after each change to
// weapons or inventory. It reads from the Character alone, so the change has to be made first.
void CaravanMenu::updateEquipmentPerson() {
    updateBottomLine();
    Character* p = selectedEquipmentPerson.get();
    const bool shown = p != nullptr;
    // Collected so that one flag shows or hides the whole panel; entries that are null are
    // skipped.
    std::vector<rt::DisplayObject*> panel{
        equipmentPersonPic.get(),    equipmentPersonName.get(),      equipmentPersonLoad.get(),
        equipmentArmorInfo1.get(),   equipmentArmorInfo2.get(),      equipmentArmorInfo3.get(),
        equipmentArmorSymbol1.get(), equipmentArmorSymbol2.get(),    equipmentArmorSymbol3.get(),
        equipmentPersonData.get(),   equipmentPersonDataFrame.get(), equipmentInventoryTitle.get(),
        equipmentList.get()};
    for (const auto& slot : equipmentSlots) panel.push_back(slot.pic.get());
    for (std::size_t w = 0; w < 2; ++w)
        for (rt::DisplayObject* o : {static_cast<rt::DisplayObject*>(defaultAmmoTitles[w].get()),
                                     static_cast<rt::DisplayObject*>(defaultAmmoFrames[w].get()),
                                     static_cast<rt::DisplayObject*>(defaultAmmoTexts[w].get())})
            panel.push_back(o);
    for (const auto& b : defaultAmmoButtons) panel.push_back(b.get());
    for (const auto& b : equipmentButtons) panel.push_back(b.get());
    for (rt::DisplayObject* o : panel)
        if (o) o->visible = shown;
    if (!p) {
        // The battery symbols are not in the panel list, because with a person present each
        // depends on its own attachment. Without a person they must be hidden here, as the code
        // below is not reached.
        for (const auto& symbol : attachmentBatterySymbols)
            if (symbol) symbol->visible = false;
        checkIfSelectedIsPossible();
        return;
    }

    // The portrait above its background: the pixels the person keeps, drawn anew only for
    // another person.
    const rt::BitmapDataPtr pixels = p->keptPortraitPixels();
    // The portrait, once drawn, is child 1 over the background; comparing the pixel pointer tells
    // whether it already belongs to this person.
    const auto* onShow = equipmentPersonPic->numChildren() > 1
                             ? dynamic_cast<const rt::Bitmap*>(equipmentPersonPic->getChildAt(1).get())
                             : nullptr;
    if (!onShow || onShow->bitmapData != pixels) {
        while (equipmentPersonPic->numChildren() > 1) equipmentPersonPic->removeChildAt(1);
        auto bitmap = equipmentPersonPic->make<rt::Bitmap>(pixels, true);
        bitmap->scaleX = bitmap->scaleY = portraitScale;
    }

    for (int k = 0; k < inventorySlot; ++k) {
        EquipmentSlotEntry& slot = equipmentSlots[std::size_t(k)];
        // The old picture goes before the slot is examined, so a slot that has become empty does
        // not keep it.
        if (slot.innerPic) slot.pic->removeChild(slot.innerPic);
        slot.innerPic.reset();
        const SlotItemData D = getSlotItemData(k);
        if (D.subCategory == 0) continue;
        const SlotBox& b = slotBoxes[std::size_t(k)];
        if (D.weaponSlot) {
            auto bitmap = std::make_shared<rt::Bitmap>(
                rt::Library::shared().pictureOrFallback("weaponIcon" + std::to_string(D.subCategory) + ".png"), true);
            bitmap->scaleX = bitmap->scaleY = weaponPictureScale;
            // Centres a picture taken to be 250 high: scaled by 0.4 it is 100, and in a box of 78
            // it starts at -11, reaching 11 units past the top and the bottom.
            bitmap->y = (b.height - 250 * weaponPictureScale) / 2;
            slot.innerPic = bitmap;
        } else if (const auto type = Item::itemNumFromCatSubCat(D.category, D.subCategory)) {
            slot.innerPic = Item(*type).picture();
            if (slot.innerPic) slot.innerPic->scaleX = slot.innerPic->scaleY = smallPictureScale;
        }
        if (slot.innerPic) slot.pic->addChildAt(slot.innerPic, 2); // above both backgrounds
    }

    equipmentPersonName->setText(rt::toUpper(p->name));
    equipmentPersonLoad->setText(upper(loadText) + ": " + oneDecimal(p->equipmentWeight()) + "/" +
                                 oneDecimal(p->capacity()) + " " + Texts::fetch(kgUnit));

    for (int w = 0; w < 2; ++w) {
        EquipmentSlotEntry& slot = equipmentSlots[std::size_t(w == 0 ? 2 : 5)];
        // The binding holds the text and the icon's flag; the text is set first because the icon
        // is placed to the left of it, by its measured width. For a count 20 wide the icon stands
        // at 100 - 3 - 20 - 10 = 67.
        const auto [line, symbol] = countLine(*p, w, player());
        slot.infoText->setText(line);
        slot.ammoIcon->visible = symbol;
        slot.ammoIcon->x = slotBoxes[std::size_t(w == 0 ? 2 : 5)].width - 3 - slot.infoText->textWidth() - 10;
    }

    // The armour line: armour and fire resistance centred together, explosions below.
    equipmentArmorInfo1->setText(oneDecimal(p->armor()));
    equipmentArmorInfo2->setText(oneDecimal(p->fireResistance()));
    equipmentArmorInfo3->setText(oneDecimal(p->explosionResistance()));
    constexpr double symbolRoom = 18, pairGap = 12;
    const double w1 = equipmentArmorInfo1->textWidth(), w2 = equipmentArmorInfo2->textWidth();
    // With both texts 20 wide the line measures 36 + 40 + 12 = 88 and starts at 205 + 36 = 241;
    // the first text is then at 259 and the second at 309.
    double x = panelX + (panelWidth - (2 * symbolRoom + w1 + w2 + pairGap)) / 2;
    equipmentArmorSymbol1->x = x + symbolRoom / 2 - 2;
    equipmentArmorInfo1->x = x + symbolRoom;
    x += symbolRoom + w1 + pairGap;
    equipmentArmorSymbol2->x = x + symbolRoom / 2 - 2;
    equipmentArmorInfo2->x = x + symbolRoom;
    const double w3 = equipmentArmorInfo3->textWidth();
    x = panelX + (panelWidth - (symbolRoom + w3)) / 2;
    equipmentArmorSymbol3->x = x + symbolRoom / 2 - 2;
    equipmentArmorInfo3->x = x + symbolRoom;
    equipmentArmorSymbol1->y = equipmentArmorSymbol2->y = equipmentArmorInfo1->y + 10;
    equipmentArmorSymbol3->y = equipmentArmorInfo3->y + 10;

    equipmentList->update(List::objects(p->equipment));

    // The figure box.
    std::vector<DescriptionEntry> rows{
        {upper(944), rounded(p->physical()), "", false},
        {upper(945), rounded(p->agility()), "", false},
        {upper(946), rounded(p->accuracy()), "", false},
        {upper(947), rounded(p->intelligence()), "", true},
        {upper(50), rounded(p->HP()) + "/" + rounded(p->maxHP()), "", false},
        {upper(200), rounded(p->morale()) + "%", "", false},
        {Texts::fetch(apText, 0, 3), rounded(p->maxAP()), "", true},
    };
    for (const SkillEntry& skill : Character::skillsList) {
        // A skill without an accessor becomes NaN, which rounded prints as 0.
        const double value = skill.skillOf ? (p->*skill.skillOf)() : NAN;
        rows.push_back({rt::toUpper(Texts::fetch(skill.name, 1, 19)),
                        rounded(skill.skill == "painThreshold" ? value * 100 : value), "", false});
    }
    // The box is emptied and filled again on each call, as its texts are new objects every time.
    equipmentPersonData->clearAll(false);
    double y = 3;
    // Narrower than the box by 20, which keeps the right-aligned values clear of the scroll bar.
    const double width = dataWidth - 20;
    for (const DescriptionEntry& row : rows) {
        equipmentPersonData->addContent(std::make_shared<EngineText>(row.name, 0xF1E2C0, dataSize, "left", 3, y), NAN,
                                        NAN, NAN, NAN, true);
        equipmentPersonData->addContent(
            std::make_shared<EngineText>(row.value, 0xF1E2C0, dataSize, "right", 3, y, width), NAN, NAN, NAN, NAN,
            true);
        // Rows are 15 apart, or 20 after a row marked skipLine, which separates the groups.
        y += dataRow + (row.skipLine ? 5 : 0);
    }
    equipmentPersonData->updateSize();

    const AttachmentsBatteryStatus power = p->attachmentsBatteryStatus();
    for (std::size_t w = 0; w < 2; ++w)
        for (std::size_t k = 0; k < 2; ++k)
            attachmentBatterySymbols[2 * w + k]->visible = k < power[w].size() && !power[w][k];

    // The slot check comes before updateSlots, so that the highlight follows its result.
    updateAmmoNames();
    checkIfSelectedIsPossible();
    updateSlots();
}

// Writes the default ammunition beside each weapon. The no-ammunition text is the starting value
// and stays if nothing is chosen or the chosen item has no ammunition data.
void CaravanMenu::updateAmmoNames() {
    Character* p = selectedEquipmentPerson.get();
    if (!p) return;
    for (int w = 0; w < 2; ++w) {
        // Has to precede the read of selectedAmmo, so that the text reflects the refreshed choice
        // and not an earlier one.
        p->updateSelectedAmmo(w);
        const int chosen = p->selectedAmmo[std::size_t(w)];
        const WeaponData* weapon =
            p->weapons[std::size_t(w)] != 0 ? WeaponsData::Weapons[p->weapons[std::size_t(w)]] : nullptr;
        std::string line = Texts::fetch(noAmmo);
        // Money has no variation to print, so its general name is used instead.
        if (chosen != 0 && weapon && weapon->ammo == Character::moneyCaliber) line = upper(moneyName);
        else if (chosen != 0)
            if (const AmmoData* row = Item(chosen).itemData().ammo) line = upper(row->variation);
        defaultAmmoTexts[std::size_t(w)]->setText(line);
    }
}

void CaravanMenu::pressDefaultAmmoArrow(int button) {
    if (!selectedEquipmentPerson || button < 0 || button > 3) return;
    // Button 3 gives a step of 1 for weapon 1, and button 0 a step of -1 for weapon 0.
    selectedEquipmentPerson->changeSelectedAmmo(button % 2 == 0 ? -1 : 1, button / 2);
    updateAmmoNames();
}

void CaravanMenu::selectEquipmentList(std::shared_ptr<Item> item) {
    if (!item || !calculator) return;
    // Kept in a member because the pad answers later. The parameter is empty after the move, so
    // the code below reads the member.
    itemForRemoval = std::move(item);
    // Rounds loaded in a magazine stay with the person.
    openEquipmentPad(itemForRemoval->amount() - itemForRemoval->inUse, 1, removeInfo,
                     [this](double count) { removeItemFromEquipment(count); });
}

// Called by the pad with the number chosen. The item must still be set, and both the person's
// panel and the cargo list are refreshed, since the stack moves from one to the other.
void CaravanMenu::removeItemFromEquipment(double count) {
    if (!selectedEquipmentPerson || !itemForRemoval) return;
    selectedEquipmentPerson->reduceItemFromEquipment(itemForRemoval->type, count, false, true);
    updateEquipmentPerson();
    if (equipmentItemsList) equipmentItemsList->update();
}

// Exchanges the two hands completely: the weapon, the count of thrown pieces and the attachments
// travel together.
void CaravanMenu::swapWeapons() {
    Character* p = selectedEquipmentPerson.get();
    if (!p) return;
    std::swap(p->weapons[0], p->weapons[1]);
    std::swap(p->grenadeAmounts[0], p->grenadeAmounts[1]);
    // The lists may be shorter than two entries. Padding with 0, an empty place, makes the indexed
    // swap below valid: {5} and {} become {5, 0} and {0, 0}, then change places.
    for (auto& list : p->attachments)
        if (list.size() < std::size_t(Character::maxAttachments)) list.resize(Character::maxAttachments, 0);
    for (std::size_t k = 0; k < 2; ++k) std::swap(p->attachments[0][k], p->attachments[1][k]);
    updateEquipmentPerson();
}

void CaravanMenu::clearEquipment() {
    if (!selectedEquipmentPerson) return;
    // Goes through the slots before the inventory strip, so the person's carried stacks are left
    // to clearInventory.
    for (int slot = 0; slot < inventorySlot; ++slot) doubleClickOnEquipmentSlot(slot, true);
    updateEquipmentPerson();
    if (equipmentItemsList) equipmentItemsList->update();
}

void CaravanMenu::clearInventory() {
    Character* p = selectedEquipmentPerson.get();
    if (!p) return;
    const auto stacks = p->equipment; // the person's list shrinks as stacks go back
    for (const auto& stack : stacks) {
        const int c = stack->category();
        // Rounds loaded in a magazine stay with the person.
        const double free = stack->amount() - stack->inUse;
        // Goods and ammunition go back, stacks of other categories stay. Of 30 rounds with 12 in
        // use, 18 are returned; a stack entirely in use is skipped.
        if ((c == ItemCategory::goods || c == ItemCategory::ammo) && free > 0)
            p->reduceItemFromEquipment(stack->type, free, false, true);
    }
    updateEquipmentPerson();
    if (equipmentItemsList) equipmentItemsList->update();
}

// Takes the widgets down and forgets person and items. Each pointer is tested, so a page that was
// not built is no problem, and the cleared lists make a later showEquipmentPage return at once.
void CaravanMenu::removeEquipment() {
    for (const auto& list : {equipmentPeopleList, equipmentItemsList, equipmentList})
        if (list) list->remove();
    for (const auto& area : {equipmentPersonData, equipmentDescriptionArea})
        if (area) area->remove();
    for (const auto& b : defaultAmmoButtons)
        if (b) b->remove();
    for (const auto& b : equipmentButtons)
        if (b) b->remove();
    if (equipButton) equipButton->remove();
    equipmentPeopleList.reset();
    equipmentItemsList.reset();
    equipmentList.reset();
    equipmentPersonData.reset();
    equipmentDescriptionArea.reset();
    equipButton.reset();
    // Empties the slot entries, which updateSlots recognises by the missing pic.
    equipmentSlots = {};
    selectedEquipmentPerson.reset();
    selectedEquipmentItem.reset();
    itemForRemoval.reset();
}

// --- tooltip ----------------------------------------------------------------------------

namespace {

constexpr double tipSize = 12, tipRow = 15;

// Measures with tipSize, the size the tooltip lines are pushed with; a different size would make
// the box too narrow or too wide.
double widthOf(const std::string& text) { return EngineText(text, 0, tipSize, "left").textWidth(); }

} // namespace

// Appends the tooltip for the slot or inventory card under the pointer. It returns false just when
// no person is selected; true does not mean that lines were added, as a pointer over nothing also
// gives true.
bool CaravanMenu::equipmentHoverStep(std::vector<TooltipLine>& L) {
    if (!selectedEquipmentPerson) return false;
    const rt::Stage* s = stage();
    if (!s) return true;
    const double px = s->pointerX(), py = s->pointerY();
    int over = -1;
    // Stops at the first slot that contains the pointer. Bounds are taken relative to the stage,
    // like the pointer's coordinates.
    for (int k = 0; k < equipmentSlotCount && over < 0; ++k)
        if (equipmentSlots[std::size_t(k)].pic->getBounds(s).contains(px, py)) over = k;
    if (over < 0) return true;

    std::vector<InfoPair> rows;
    if (over == inventorySlot) {
        const rt::Rect box = equipmentSlots[inventorySlot].pic->getBounds(s);
        if (!(px > box.x + 20 && py < box.y + 65)) return true;
        for (const ListEntry& card : equipmentList->finalList)
            if (card.pic->getBounds(s).contains(px, py))
                if (const Item* stack = card.item.item()) rows = stack->getInfoPairs();
    } else {
        // A slot stores numbers and not an Item, so a temporary one with amount 1 is made to
        // supply the rows.
        const SlotItemData D = getSlotItemData(over);
        if (D.subCategory != 0)
            if (const auto type = Item::itemNumFromCatSubCat(D.category, D.subCategory))
                rows = Item(*type, 1).getInfoPairs();
    }
    if (rows.empty()) return true;

    std::vector<std::string> hints;
    if (over == inventorySlot) hints.push_back(upper(backHint));
    else {
        // The hint to choose is given for a slot that can be chosen and is not chosen yet; the
        // hint to take off follows for every slot outside the inventory.
        if (slotTakesClicks(over) && selectedEquipmentSlot != over) hints.push_back(upper(chooseHint));
        hints.push_back(upper(takeOffHint));
    }
    // The box is as wide as its widest unwrapped line: a pair counts both texts plus 15 between
    // them, so 60 and 40 need 115. Multiline rows are left out because they are wrapped to this
    // width afterwards.
    double W = 0;
    for (const InfoPair& row : rows)
        if (!row.value.empty()) W = std::max(W, widthOf(row.name + ":") + widthOf(row.value) + 15);
        else if (!row.multiline) W = std::max(W, widthOf(row.name));
    for (const std::string& hint : hints) W = std::max(W, widthOf(hint));

    auto line = [&](const std::string& text, double y, const std::string& align) {
        L.push_back({text, y, tipSize, align, W, tipRow});
    };
    double y = 3;
    for (const InfoPair& row : rows) {
        // Sets these two rows off from what comes before; the matching gap after the name and the
        // weight is added at the end of the loop.
        if (row.key == "modesTitle" || row.key == "description") y += 10;
        if (!row.value.empty()) {
            line(row.name + ":", y, "left");
            line(row.value, y, "right");
            y += tipRow;
        } else if (!row.multiline) {
            line(row.name, y, "center");
            y += tipRow;
        } else {
            // Wrapped by words at the box's width, one line each.
            std::string current;
            std::size_t start = 0;
            const std::string& t = row.name;
            // The test includes t.size() so that a text ending in a space reads one last empty
            // word there; start then moves past the end and the loop stops.
            while (start <= t.size()) {
                // Without a further space find returns npos, which min turns into the end of the
                // text.
                const std::size_t end = std::min(t.find(' ', start), t.size());
                const std::string word = t.substr(start, end - start);
                const std::string tried = current.empty() ? word : current + " " + word;
                // If "one two" fits but "one two three" does not, the first is written and "three"
                // begins the next line. A single word wider than W is not split: with current
                // empty it is accepted as it is.
                if (!current.empty() && widthOf(tried) > W) {
                    line(current, y, "center");
                    y += tipRow;
                    current = word;
                } else {
                    current = tried;
                }
                start = end + 1;
            }
            // The loop writes a line when the next word overflows, so the last one is still
            // pending here.
            if (!current.empty()) {
                line(current, y, "center");
                y += tipRow;
            }
        }
        if (row.key == "name" || row.key == "weight") y += 10;
    }
    y += 10;
    for (const std::string& hint : hints) {
        line(hint, y, "center");
        y += tipRow;
    }
    return true;
}

} // namespace q2
