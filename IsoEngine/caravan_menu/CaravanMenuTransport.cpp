/*
 * Runs the menu page that shows one transport unit of the caravan in detail and lets the player
 * act on it. The list's selection goes to selectTransport, which stores it, and updateTransport
 * repaints the picture, the table and the block for the unit's category. Filling and renaming
 * change the unit and repaint directly. Abandoning and slaughtering first ask through the shared
 * confirm dialogue, then change the caravan and refill the list. The build has to come first, as
 * updateTransport expects the display objects to exist.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/List.h"
#include "Interface/MathFunctions.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/caravan_menu/TransportPageParts.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

using namespace transportPage;

// The picture with the unit's name, health and its category's block on the left, the
// figures table and the abandon button in the middle, the list on the right.
constexpr double listX = 548, listY = 10, listLength = 450, listWidth = 100;
// The picture's x and width also set the width of the name, the health bar and the category's
// block beneath it.
constexpr double pictureX = 15, pictureY = 12, pictureSize = 250;
constexpr double nameY = 276, nameFrameHeight = 40, healthY = 312, healthFrameY = 330, barFrameHeight = 20;
constexpr double blockY = 356, blockStep = 18, blockButtonY = 412, blockButtonStep = 30;
// Row r stands at 10 + 20 * r, so row 19, the highest that is filled by number, ends at 410, clear
// of the abandon button at 430.
constexpr double tableX = 285, tableY = 10, tableWidth = 250, rowStep = 20, abandonY = 430;
// Two frames of 120 set 130 apart span 250, just the picture's width. The bar is 10 shorter than
// its frame, as the wider bars are too.
constexpr double buttonWidth = 206, carColumn = 130, carFrameWidth = 120, carBarLength = 110;
constexpr double symbolAlpha = 0.35, symbolScale = 0.75;
// The item that slaughtering adds to the cargo for the animal's skin.
constexpr int skinsItem = 78;
// The order is tied to the array of conditions in fillTransportBlocks, where entry k decides
// whether mark k shows. The mark after these five has no library symbol and is drawn in
// buildTransport.
constexpr std::array<const char*, 5> symbolNames{"InterfaceIconMale", "InterfaceIconFemale", "InterfaceIconBaby",
                                                 "InterfaceIconYoung", "InterfaceIconOld"};

// Returns the first character of a text in upper case. Texts are UTF-8, so a character may be
// several bytes long, and cutting after one byte could split it. An empty text gives an empty
// result.
std::string firstLetter(int id) {
    const std::string text = Texts::fetch(id);
    // Starts after the lead byte and moves on over continuation bytes, which have the form
    // 10xxxxxx. For the bytes C3 A9 the second one matches, so both are kept.
    std::size_t end = text.empty() ? 0 : 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return rt::toUpper(text.substr(0, end));
}

} // namespace

int CaravanMenu::nearestFive(double price) { return int(std::floor(price / 5 + 0.5)) * 5; }

// Creates the page's objects once, texts in the mask layer and controls in the normal one. It ends
// by selecting nothing, which runs updateTransport, so everything that method touches has to be
// made before that point.
void CaravanMenu::buildTransport() {
    rt::Container& text = *categoriesMask[transportPage];
    rt::Container& controls = *categoriesNormal[transportPage];

    transportPicBG =
        addPictureHolder(controls, "GenericBackgroundLarge.png", pictureX, pictureY, 1, transportPicHolder);
    // The marks in a row along the picture's top, faint over it.
    for (std::size_t k = 0; k < transportPicSymbols.size(); ++k) {
        rt::ContainerPtr mark;
        if (k < symbolNames.size()) {
            // Named marks come from the symbol library; the remaining one is a plain white disc 16
            // across.
            mark = List::librarySymbol(symbolNames[k]);
        } else {
            mark = std::make_shared<rt::Container>();
            mark->graphics.beginFill(0xFFFFFF);
            mark->graphics.drawCircle(8, 8, 8);
            mark->graphics.endFill();
        }
        mark->alpha = symbolAlpha;
        mark->scaleX = mark->scaleY = symbolScale;
        // The marks lie over the picture and must not catch the mouse.
        mark->mouseEnabled = mark->mouseChildren = false;
        controls.addChild(mark);
        transportPicSymbols[k] = mark;
    }

    // Left empty here, because its width follows the name; updateTransport draws it for each unit.
    transportNameFrame = text.make<rt::Shape>();
    transportName = addField(text, 16, "center", pictureX, nameY, pictureSize);
    transportHealthText = addField(text, 12, "left", pictureX, healthY);
    transportHealthFrame = text.make<rt::Shape>();
    transportHealthBar = text.make<rt::Shape>();

    // Each row is a pair of fields at the same y, the title to the left and the value to the
    // right. The rows are never moved; a category just chooses which of them to fill.
    for (std::size_t r = 0; r < transportTextLines.size(); ++r) {
        const double y = tableY + rowStep * double(r);
        transportTextLines[r] = {addField(text, 12, "left", tableX, y),
                                 addField(text, 12, "right", tableX, y, tableWidth)};
    }
    // These two lines lie over rows 10 and 11 of the table, which is possible because the table
    // leaves those rows empty for an animal.
    animalPregnancyLine1 = addField(text, 12, "center", tableX, tableY + 10 * rowStep, tableWidth);
    animalPregnancyLine2 = addField(text, 12, "center", tableX, tableY + 11 * rowStep, tableWidth);
    // Lies over row 5, which the table leaves free for a wind-powered vehicle, as its fuel figures
    // are skipped.
    transportWindPoweredText = addField(text, 12, "center", tableX, tableY + 5 * rowStep, tableWidth);
    transportWindPoweredText->setText(upper(6379));

    // The action is a member function pointer and is captured by value, since the button is
    // clicked long after this helper has gone.
    auto button = [&](rt::Container& into, int style, int caption, double x, double y, void (CaravanMenu::*action)()) {
        auto b = std::make_shared<Button>(
            style, [this, action] { (this->*action)(); }, upper(caption));
        b->x = x;
        b->y = y;
        into.addChild(b);
        return b;
    };
    // Centres the buttons under the picture: 15 + (250 - 206) / 2 = 37.
    const double buttonX = pictureX + (pictureSize - buttonWidth) / 2;

    // The animal, cart and car blocks share one area under the picture. updateTransport shows the
    // block of the unit's category, and each block's text and controls containers must be switched
    // together.
    transportAnimalBlock = text.make<rt::Container>();
    transportAnimalControls = controls.make<rt::Container>();
    // Unpacks the pair into two separate members, which the caller passes in by reference.
    auto pair = [&](int caption, double y, std::shared_ptr<EngineText>& title, std::shared_ptr<EngineText>& value) {
        const FigurePair p = addPair(*transportAnimalBlock, caption, 0, pictureX, y, pictureSize);
        title = p.title;
        value = p.value;
    };
    pair(1166, blockY, transportAnimalAgeTitle, transportAnimalAgeValue);
    pair(1169, blockY + blockStep, transportAnimalMeatTitle, transportAnimalMeatValue);
    pair(1174, blockY + 2 * blockStep, transportAnimalSkinTitle, transportAnimalSkinValue);
    transportAnimalSlaughterButton =
        button(*transportAnimalControls, 2, 1170, buttonX, blockButtonY, &CaravanMenu::slaughterAnimal);
    transportAnimalRenameButton =
        button(*transportAnimalControls, 2, 1180, buttonX, blockButtonY + blockButtonStep, &CaravanMenu::renameAnimal);

    transportCartBlock = text.make<rt::Container>();
    transportCartControls = controls.make<rt::Container>();
    transportCartLubricantText = addField(*transportCartBlock, 12, "left", pictureX, blockY);
    transportCartLubricantFrame = transportCartBlock->make<rt::Shape>();
    transportCartLubricantBar = transportCartBlock->make<rt::Shape>();
    // Carts and cars have a button each for this, both leading to fillLubricant, which works on
    // whatever unit is selected.
    transportCartLubricantButton =
        button(*transportCartControls, 2, 1178, buttonX, blockButtonY, &CaravanMenu::fillLubricant);

    transportCarBlock = text.make<rt::Container>();
    transportCarControls = controls.make<rt::Container>();
    transportCarWaterText = addField(*transportCarBlock, 12, "left", pictureX, blockY);
    transportCarLubricantText = addField(*transportCarBlock, 12, "left", pictureX + carColumn, blockY);
    transportCarFrames = transportCarBlock->make<rt::Shape>();
    transportCarWaterBar = transportCarBlock->make<rt::Shape>();
    transportCarLubricantBar = transportCarBlock->make<rt::Shape>();
    transportCarWaterButton =
        button(*transportCarControls, 9, 1179, pictureX - 3, blockButtonY, &CaravanMenu::fillWater);
    transportCarLubricantButton =
        button(*transportCarControls, 9, 1179, pictureX + carColumn - 3, blockButtonY, &CaravanMenu::fillLubricant);

    transportAbandonButton =
        button(controls, 2, 1163, tableX + (tableWidth - buttonWidth) / 2, abandonY, &CaravanMenu::abandonTransport);

    const Caravan* c = player();
    // The first person decides the form of the note, or 0 if there is none; it is settled once, at
    // building.
    const int leaderGender = c && !c->People.empty() ? c->People.front()->gender : 0;
    transportNoTransportText = addNote(text, Texts::fetch(6854, leaderGender));

    transportList =
        std::make_shared<List>(List::Objects{}, listLength, true, std::vector<std::string>{"animals", "carts", "cars"},
                               std::vector<std::string>{}, nullptr, listWidth);
    transportList->x = listX;
    transportList->y = listY;
    controls.addChild(transportList);
    // Only now: the list reports its selection as soon as it is built.
    transportList->onSelect = [this](const ListObject& o) {
        // An item that holds no unit selects null, which blanks the page.
        const auto* unit = std::get_if<std::shared_ptr<TransportUnit>>(&o.value);
        selectTransport(unit ? *unit : nullptr);
    };
    // Puts the freshly built page into its empty state, whatever the list may have reported before
    // the handler was attached.
    selectTransport(nullptr);
}

// Builds the pop-up in which an animal's name is typed. It is made ahead of use, and renameAnimal
// merely fills and shows it.
void CaravanMenu::buildTransportChangeNameWindow() {
    TransportChangeNameWindow& w = transportChangeNameWindow;
    w.display = menuWindow();
    constexpr double panelX = 190, panelY = 148, panelWidth = 500, panelHeight = 200;
    constexpr double fieldX = 50, fieldY = 82, fieldWidth = 400, fieldHeight = 20;
    w.D = std::make_shared<Dialogue>(panelWidth, panelHeight);
    w.D->x = panelX;
    w.D->y = panelY;
    w.display->addChild(w.D);
    w.titleText = std::make_shared<EngineText>(upper(1182) + ":", 0xFFFFFF, 16, "center", 0, 30, panelWidth);
    w.D->addToMask(w.titleText);
    w.textFrame = w.D->make<rt::Shape>();
    w.textFrame->graphics.beginFill(0xB0A8A0);
    w.textFrame->graphics.drawRect(fieldX, fieldY, fieldWidth, fieldHeight);
    w.textFrame->graphics.endFill();
    drawConcaveRect(w.textFrame->graphics, fieldX, fieldY, fieldWidth, fieldHeight);
    w.textLine = std::make_shared<EngineText>("", 0x403830, 14, "center", fieldX, fieldY, fieldWidth, fieldHeight);
    // An input field needs all three settings: typing allowed, text selectable so that the old
    // name can be marked, and a limit on the length.
    w.textLine->setType(rt::TextFieldType::Input);
    w.textLine->setSelectable(true);
    w.textLine->setMaxChars(renameLength);
    w.D->addChild(w.textLine);
    auto button = [&](int caption, double x, std::function<void()> click) {
        auto b = std::make_shared<Button>(2, std::move(click), upper(caption));
        b->x = x;
        b->y = 140;
        w.D->addChild(b);
        return b;
    };
    // The two buttons mirror each other: confirm starts 32 from the left edge, cancel at 500 - 32
    // - 206 = 262 and so ends 32 from the right.
    w.confirmButton = button(1181, 32, [this] { confirmRename(); });
    // Closes the window without touching the unit. The focus is dropped as well, or key presses
    // would still go to the hidden field.
    w.cancelButton = button(634, panelWidth - 32 - buttonWidth, [this] {
        transportChangeNameWindow.display->visible = false;
        if (rt::Stage* s = stage()) s->setFocus(nullptr);
    });
    addPopUp(transportChangeNameWindowRank, w.display);
}

// Call this after units join or leave. Without a caravan the list is emptied, and without a list,
// before building or after removal, nothing happens.
void CaravanMenu::setTransportList() {
    if (!transportList) return;
    const Caravan* c = player();
    transportList->update(c ? List::objects(c->Transport) : List::Objects{});
}

// Null means no unit. Holding a shared pointer keeps the unit valid while it is on view, even once
// the caravan has dropped it.
void CaravanMenu::selectTransport(std::shared_ptr<TransportUnit> unit) {
    selectedTransport = std::move(unit);
    updateTransport();
}

// Repaints the page for the selected unit, or blanks it when there is none. It first settles what
// is visible, then fills the common parts, and hands the table and the category's block to the two
// fill methods.
void CaravanMenu::updateTransport() {
    updateBottomLine();
    // The bottom line above is refreshed even when the page has not been built; the rest needs the
    // page's objects.
    if (!transportPicHolder) return;
    transportPicHolder->removeChildren();
    transportPicFG.reset();

    const TransportUnit* T = selectedTransport.get();
    const Caravan* c = player();
    const bool anyTransport = c && !c->Transport.empty();
    // With no unit the category is 0, which must match none of the three kinds, so that all blocks
    // and marks are hidden.
    const int category = T ? T->category() : 0;
    for (const auto& mark : transportPicSymbols) mark->visible = category == TransportCategory::animal;
    transportAnimalBlock->visible = transportAnimalControls->visible = category == TransportCategory::animal;
    transportCartBlock->visible = transportCartControls->visible = category == TransportCategory::cart;
    transportCarBlock->visible = transportCarControls->visible = category == TransportCategory::vehicle;
    // This shows the wind note for any unit for now; fillTransportBlocks corrects it further down.
    for (rt::DisplayObject* o : std::initializer_list<rt::DisplayObject*>{
             transportName.get(), transportPicBG.get(), transportNameFrame.get(), transportHealthText.get(),
             transportHealthFrame.get(), transportHealthBar.get(), transportAbandonButton.get(),
             transportWindPoweredText.get()})
        o->visible = T != nullptr;
    transportList->visible = anyTransport;
    transportNoTransportText->visible = !anyTransport;
    // Shown only while the menu is on view and there is something to explain, as the method also
    // runs during building.
    if (visible && anyTransport && GD) GD->displayTutorial(transportTutorial);

    for (const TransportTextLine& row : transportTextLines) row.title->visible = row.value->visible = T != nullptr;
    // The pregnancy lines belong to none of the groups hidden above, so they are emptied by hand
    // before leaving.
    if (!T) {
        animalPregnancyLine1->setText("");
        animalPregnancyLine2->setText("");
        return;
    }

    transportPicFG = T->picture();
    transportPicHolder->addChild(transportPicFG);
    transportName->setText(rt::toUpper(T->name()));
    // The frame follows the name, up to the picture's width, plus 20. A name 100 wide gives a
    // frame of 120 at x 15 + (250 - 120) / 2 = 80.
    const double nameWidth = std::min(transportName->textWidth(), pictureSize) + 20;
    rt::Graphics& frame = transportNameFrame->graphics;
    // Drawing adds to what is there, so without clearing, the frames of earlier names would
    // remain.
    frame.clear();
    frame.lineStyle(1, 0xFFFFFF);
    frame.drawRect(pictureX + (pictureSize - nameWidth) / 2,
                   nameY + transportName->textHeight() / 2 + 2 - nameFrameHeight / 2, nameWidth, nameFrameHeight);
    const int healthCaption = category == TransportCategory::animal ? 50 : 1153;
    transportHealthText->setText(upper(healthCaption, 0, 24) + ": " + whole(T->health()) + "/" + whole(T->maxHealth()));
    drawFramedBar(*transportHealthFrame, *transportHealthBar, pictureX, healthFrameY, pictureSize, barFrameHeight,
                  pictureSize - 10, share(T->health(), T->maxHealth()));
    // Each category fills different rows, so the leftovers of the last unit must go before the
    // table is filled.
    for (const TransportTextLine& row : transportTextLines) {
        row.title->setText("");
        row.value->setText("");
    }
    fillTransportTable(*T);
    fillTransportBlocks(*T);
}

// Writes the figures into fixed rows for each category and leaves gaps between groups. It never
// blanks a row itself, but relies on updateTransport having emptied them all.
void CaravanMenu::fillTransportTable(const TransportUnit& T) {
    auto row = [this](std::size_t r, const std::string& title, const std::string& value) {
        transportTextLines[r].title->setText(title);
        transportTextLines[r].value->setText(value);
    };
    auto captioned = [&row](std::size_t r, int caption, const std::string& value) {
        row(r, upper(caption) + ":", value);
    };
    const std::string price = MathFunctions::NumberFormat(nearestFive(T.price()), 0);
    // For a wind-powered unit speed is treated as a factor and shown in percent: 1.2 reads as
    // 120%.
    const std::string speed = T.windPowered() ? whole(T.speed() * 100) + "%" : whole(T.speed());
    // Adding a half before the floor rounds halves upward, so 120.5 becomes 121.
    captioned(0, 1155, MathFunctions::NumberFormat(std::floor(T.capacity() + 0.5), 0));
    captioned(1, 899, rt::numberToString(T.maxPassengers()));
    switch (T.category()) {
    case TransportCategory::animal: {
        captioned(3, 6, speed);
        // In the first age period an animal is shown with milk alone; in the others forage and
        // water take rows 5 and 6.
        if (T.agePeriod() == 1) {
            captioned(5, 1173, decimals(T.milkConsumption(), 1));
        } else {
            captioned(5, 1156, decimals(T.forageConsumption(), 1));
            captioned(6, 1137, decimals(T.waterConsumption(), 1));
        }
        captioned(8, 996, decimals(T.weight, 1));
        captioned(14, 1157, price);
        captioned(16, 1158, upper(T.cart ? 918 : 919));
        // The products end at the last row, their title just above them.
        const std::vector<ItemAmount> products = T.produces();
        // At most two products are shown, because the title and the products are counted back from
        // the end of the table. Were there 20 rows, two products would take rows 18 and 19 with
        // the title in 17, and no product would put the title in row 19 with a text beside it.
        const std::size_t n = std::min<std::size_t>(products.size(), 2);
        row(transportRows - 1 - n, upper(1160) + ":", n == 0 ? upper(949) : "");
        for (std::size_t i = 0; i < n; ++i)
            row(transportRows - n + i, rt::toUpper(Item(products[i].item, 1).name()), decimals(products[i].amount, 1));
        break;
    }
    case TransportCategory::cart:
        captioned(3, 1161, decimals(T.multiplication(), 1));
        captioned(5, 996, decimals(T.weight, 1));
        captioned(7, 1004, rt::numberToString(T.armor()));
        captioned(8, 1014, rt::numberToString(T.fireResistance()));
        captioned(9, 1015, rt::numberToString(T.explosionResistance()));
        // The mirror of the animal's row 16: there the question is whether it pulls a cart, here
        // whether something pulls this one.
        captioned(17, 1159, upper(T.attachedTo ? 918 : 919));
        captioned(19, 1157, price);
        break;
    case TransportCategory::vehicle:
        captioned(3, 6, speed);
        // Without fuel there is nothing to list here, and row 5 must stay empty because the wind
        // note lies over it.
        if (!T.windPowered()) {
            captioned(5, 1162, rt::numberToString(T.fuelConsumption()));
            captioned(6, 1237, decimals(T.fuelTank(), 1));
        }
        captioned(8, 996, decimals(T.weight, 1));
        captioned(10, 1004, rt::numberToString(T.armor()));
        captioned(11, 1014, rt::numberToString(T.fireResistance()));
        captioned(12, 1015, rt::numberToString(T.explosionResistance()));
        captioned(19, 1157, price);
        break;
    default: break;
    }
}

// Fills the block under the picture, the marks and the notes laid over the table. Whether the
// block itself is visible has already been settled by updateTransport.
void CaravanMenu::fillTransportBlocks(const TransportUnit& T) {
    const int category = T.category();
    if (category == TransportCategory::animal) {
        // Age is cut into months of 30 and years of 12 months. An age of 400 gives 13 whole
        // months, shown as 1 year and 1 month. An age that is not finite counts as 0.
        const double months = std::floor((std::isfinite(T.age) ? T.age : 0) / 30);
        transportAnimalAgeValue->setText(rt::numberToString(std::floor(months / 12)) + firstLetter(1168) + " " +
                                         rt::numberToString(std::fmod(months, 12)) + firstLetter(1167));
        transportAnimalMeatValue->setText(decimals(T.meatAmount(), 1) + " " + Texts::fetch(12));
        transportAnimalSkinValue->setText(decimals(T.skinAmount(), 1) + " " + Texts::fetch(1175));
        const int period = T.agePeriod();
        // Must keep the order in which buildTransport made the marks. Period 3 has no entry, so an
        // animal of that age shows no age mark.
        const std::array<bool, transportSymbolCount> shown{T.gender == 1, T.gender == 2, period == 1,
                                                           period == 2,   period == 4,   T.pregnant};
        // Shown marks close up from the picture's left edge.
        double x = pictureX + 8;
        for (std::size_t k = 0; k < shown.size(); ++k) {
            rt::Container& mark = *transportPicSymbols[k];
            mark.visible = shown[k];
            if (!shown[k]) continue;
            // The bounds are in the mark's own unscaled coordinates, and its drawing need not
            // begin at 0. With box.x 4 and width 20 at scale 0.75, the mark goes to 23 - 3 = 20,
            // its visible edge falls on 23, and the next mark starts at 23 + 15 + 6 = 44.
            const rt::Rect box = mark.getBounds(&mark);
            mark.x = x - box.x * symbolScale;
            mark.y = pictureY + 8 - box.y * symbolScale;
            x += box.width * symbolScale + 6;
        }
        animalPregnancyLine1->setText(T.pregnant ? upper(3509) : "");
        // Counts whole sevens of the remaining time, so 20 left reads as 2 and anything below 7 as
        // 0.
        animalPregnancyLine2->setText(
            T.pregnant ? upper(3510) + ": " + rt::numberToString(std::floor(T.remainingPregnancy / 7)) : "");
    } else {
        // Needed when the selection moves from a pregnant animal to another kind of unit, as the
        // lines are not part of the animal block.
        animalPregnancyLine1->setText("");
        animalPregnancyLine2->setText("");
    }
    transportWindPoweredText->visible = T.windPowered();

    if (category == TransportCategory::cart) {
        transportCartLubricantText->setText(upper(1177) + ": " + decimals(T.lubricantLevel, 2) + "/" +
                                            decimals(T.maxLubricant(), 2));
        // Frame and bar start 20 below the caption, in the same place as those of the cars, whose
        // block is hidden at this time.
        drawFramedBar(*transportCartLubricantFrame, *transportCartLubricantBar, pictureX, blockY + 20, pictureSize,
                      barFrameHeight, pictureSize - 10, share(T.lubricantLevel, T.maxLubricant()));
    }
    if (category == TransportCategory::vehicle) {
        transportCarWaterText->setText(upper(14, 1, 4) + ": " + decimals(T.waterLevel, 1) + "/" +
                                       decimals(T.maxWater(), 1));
        transportCarLubricantText->setText(upper(1177, 1, 4) + ": " + decimals(T.lubricantLevel, 1) + "/" +
                                           decimals(T.maxLubricant(), 1));
        // Both frames on one shape; the water bar only for a unit with a radiator.
        rt::Graphics& frames = transportCarFrames->graphics;
        // The shape is cleared once and then takes both frames; clearing between them would wipe
        // the first.
        frames.clear();
        drawFrame(frames, pictureX, blockY + 20, carFrameWidth, barFrameHeight);
        drawFrame(frames, pictureX + carColumn, blockY + 20, carFrameWidth, barFrameHeight);
        // The capacity is tested before the share is taken, so a unit that holds no water gets an
        // empty bar and no division by zero can arise.
        drawBar(*transportCarWaterBar, pictureX, blockY + 20, carFrameWidth, barFrameHeight, carBarLength,
                T.maxWater() > 0 ? share(T.waterLevel, T.maxWater()) : 0);
        drawBar(*transportCarLubricantBar, pictureX + carColumn, blockY + 20, carFrameWidth, barFrameHeight,
                carBarLength, share(T.lubricantLevel, T.maxLubricant()));
    }
}

// The caravan does the filling, and this method only passes on the unit and repaints. The repaint
// also happens when there was nothing to fill.
void CaravanMenu::fillLubricant() {
    if (Caravan* c = player(); c && selectedTransport) c->fillLubricant(*selectedTransport);
    updateTransport();
}

void CaravanMenu::fillWater() {
    if (Caravan* c = player(); c && selectedTransport) c->fillWater(*selectedTransport);
    updateTransport();
}

// Opens the naming window with the current name in it. Nothing happens without a selected unit or
// before the window is built.
void CaravanMenu::renameAnimal() {
    TransportChangeNameWindow& w = transportChangeNameWindow;
    if (!selectedTransport || !w.display) return;
    w.textLine->setText(selectedTransport->name());
    w.display->visible = true;
    // The focus is set once the window is visible. The stage is tested because a menu that is not
    // on display has none.
    if (rt::Stage* s = stage()) s->setFocus(w.textLine.get());
    // The whole name is marked, so that typing replaces it at once.
    w.textLine->setSelection(0, w.textLine->length());
}

void CaravanMenu::confirmRename() {
    TransportChangeNameWindow& w = transportChangeNameWindow;
    // The text is stored as typed, an empty one included. It has to be set before the repaint
    // below, which reads the name again.
    if (selectedTransport) selectedTransport->givenName = w.textLine->text();
    w.display->visible = false;
    if (rt::Stage* s = stage()) s->setFocus(nullptr);
    updateTransport();
}

// Asks before the unit is given up. Nothing changes until the player approves, and text and action
// are both in place before the dialogue is shown.
void CaravanMenu::abandonTransport() {
    if (!selectedTransport || !ConfirmDialogue) return;
    ConfirmDialogue->setText(
        rt::toUpper(Texts::replace(Texts::fetch(1164), "@transportname@", selectedTransport->name())));
    // The unit is captured by value, so approval acts on the one named in the question, even if
    // the selection changes meanwhile, and keeps it alive until then. The dialogue is shared, so
    // setting the action replaces the one before it.
    ConfirmDialogue->onApprove = [this, unit = selectedTransport] {
        if (Caravan* c = player()) c->removeTransport(unit);
        setTransportList();
    };
    ConfirmDialogue->visible = true;
}

// Works like abandonTransport, but turns the animal into cargo first.
void CaravanMenu::slaughterAnimal() {
    if (!selectedTransport || !ConfirmDialogue) return;
    ConfirmDialogue->setText(
        rt::toUpper(Texts::replace(Texts::fetch(1171), "@animalname@", selectedTransport->name())));
    ConfirmDialogue->onApprove = [this, unit = selectedTransport] {
        Caravan* c = player();
        if (!c) return;
        // Meat that is no item in the catalogue gives none, rather than a stack nothing can read.
        if (Item::getDataFromType(unit->meat())) c->addCargo(unit->meat(), unit->meatAmount());
        c->addCargo(skinsItem, unit->skinAmount());
        c->removeTransport(unit);
        setTransportList();
    };
    ConfirmDialogue->visible = true;
}

// Takes the page and the naming window down; the null tests allow for parts that were never built.
// Controls remove themselves first, and their pointers are dropped afterwards.
void CaravanMenu::removeTransportPage() {
    if (transportList) transportList->remove();
    for (const auto& b : {transportAnimalSlaughterButton, transportAnimalRenameButton, transportCartLubricantButton,
                          transportCarWaterButton, transportCarLubricantButton, transportAbandonButton,
                          transportChangeNameWindow.confirmButton, transportChangeNameWindow.cancelButton})
        if (b) b->remove();
    if (transportChangeNameWindow.D) transportChangeNameWindow.D->remove();
    // Resetting the whole struct also clears its display pointer, which makes renameAnimal return
    // early from here on.
    transportChangeNameWindow = {};
    // With the list gone setTransportList does nothing, and dropping the selection releases the
    // unit.
    transportList.reset();
    selectedTransport.reset();
    transportPicFG.reset();
}

} // namespace q2
