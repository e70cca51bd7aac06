/*
 * Builds, fills and tears down the cargo page of the caravan menu, where a list of item stacks
 * sits beside a detailed view of the selected one. buildCargo creates the widgets, setCargoList
 * loads the player's stacks into the list, and a click in the list passes through cargoSelectItem
 * to updateCargo, which redraws everything from cargoSelected. The throw-away and on/off actions
 * ask for an amount through the shared calculator when more than one unit is at stake, change the
 * stack or caravan, then reload the list. removeCargo detaches the widgets before dropping the
 * pointers to them.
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
#include "Interface/MathFunctions.h"
#include "Interface/OtherFunctions.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Filters.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// The list on the right; the picture and its five lines on the left; the name, figures,
// warning and information box in the middle column.
constexpr double listX = 575, listTop = 10, listLength = 450, listWidth = 75;
constexpr double pictureX = 15, pictureY = 12, pictureSize = 250;
// The first line starts 10 below the picture (12 + 250 + 10 = 272). Five lines of 20 end at 372,
// just above the buttons at 378, so a sixth line would run into them.
constexpr double linesY = 272, lineStep = 20, buttonsY = 378, buttonStep = 31, buttonWidth = 206;
constexpr double columnX = 285, columnWidth = 270, nameY = 14, nameFrameHeight = 40;
constexpr double figuresY = 62, figureStep = 22, seePricesY = 130, warningCentre = 200, warningHeight = 100;
constexpr double infoTitleY = 252, infoX = 290, infoY = 274, infoWidth = 250, infoHeight = 160;
// The lines must fit the scrolled box: 5 + 240 = 245, inside infoWidth of 250.
constexpr double descX = 5, descWidth = 240, descHeight = 20, descSize = 14, descAlpha = 0.8;
// A name may have 25 characters; a longer one is cut to 24 so that the added dot brings it back to
// 25. descLength is the character budget of one information line.
constexpr int nameLength = 25, nameShown = 24, descLength = 28;
// Text ids of the unit names, to be passed to Texts::fetch, not quantities.
constexpr int kgUnit = 12, litreUnit = 11;

std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }
// Rounds to the nearest thousandth by shifting, adding a half and flooring: 1.23456 becomes
// 1235.06, then 1235, then 1.235. NaN and infinity are shown as 0.
std::string threeDecimals(double x) {
    return rt::numberToString(std::floor((std::isfinite(x) ? x : 0) * 1000 + 0.5) / 1000);
}

// Counts UTF-8 characters, not bytes: continuation bytes have the top bits 10 and are skipped, so
// a two-byte accented letter counts once.
int characters(const std::string& s) {
    return int(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
// The first n characters of a UTF-8 text.
std::string firstCharacters(const std::string& s, int n) {
    std::size_t end = 0;
    // Each round takes one lead byte and then all its continuation bytes, so the cut never falls
    // inside a character. An n of zero or less gives an empty text, and a large n gives the whole
    // text.
    for (int k = 0; k < n && end < s.size(); ++k) {
        ++end;
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    }
    return s.substr(0, end);
}

// Returns a text id for the category line, or 0 for a category without a caption, which
// updateCargo turns into an empty line. Goods leave the switch and are told apart by their flags
// below.
int cargoCategoryCaption(const Item& S) {
    switch (S.category()) {
    case ItemCategory::weapon: return 194;
    case ItemCategory::ammo: return 298;
    case ItemCategory::attachment: return 1072;
    case ItemCategory::armor: return 926;
    case ItemCategory::goods: break;
    default: return 0;
    }
    const GoodsType* g = S.itemData().goods;
    if (!g) return 1200;
    // The first matching flag wins, so the order matters: goods flagged as both firstAidKit and
    // food get 197, not 15. Goods with no flag set, or no goods record, fall back to 1200.
    if (g->firstAidKit) return 197;
    if (g->food) return 15;
    if (g->liquid) return 1197;
    if (g->liquidsContainer) return 1198;
    if (g->device) return 1199;
    return 1200;
}

} // namespace

// Creates the widgets empty; updateCargo fills them later. Texts go into the categoriesMask
// container and pictures, buttons and the list into categoriesNormal, so both entries for
// cargoPage must exist before this runs.
void CaravanMenu::buildCargo() {
    rt::Container& text = *categoriesMask[cargoPage];
    rt::Container& controls = *categoriesNormal[cargoPage];
    auto field = [&](double size, const std::string& align, double x, double y, double width = NAN) {
        auto f = std::make_shared<EngineText>("", 0xFFFFFF, size, align, x, y, width);
        text.addChild(f);
        return f;
    };

    cargoPicBG = controls.make<rt::Container>();
    cargoPicBG->make<ImportedBitmap>("GenericBackgroundLarge.png");
    cargoPicBG->x = pictureX;
    cargoPicBG->y = pictureY;
    cargoPicBG->filters = {std::make_shared<rt::DropShadowFilter>(3, 45, 0x000000, 0.6, 5, 5, 1, 2)};
    // The item picture has its own container over the background, so updateCargo can empty it
    // without losing the background.
    cargoPic = controls.make<rt::Container>();
    cargoPic->x = pictureX;
    cargoPic->y = pictureY;
    cargoPic->mouseEnabled = cargoPic->mouseChildren = false;

    cargoNameFrame = text.make<rt::Shape>();
    cargoName = field(16, "center", columnX, nameY, columnWidth);
    // Title and value share one row and one column: the title is aligned to the left edge, the
    // value to the right edge 270 further on. Row 2, for example, lies at 62 + 2 * 22 = 106.
    auto figure = [&](int caption, std::size_t row, std::shared_ptr<EngineText>& title,
                      std::shared_ptr<EngineText>& value) {
        const double y = figuresY + figureStep * double(row);
        title = field(14, "left", columnX, y);
        title->setText(upper(caption) + ":");
        value = field(14, "right", columnX, y, columnWidth);
    };
    figure(1190, 0, weightPerUnitTitle, weightPerUnitValue);
    figure(1191, 1, totalWeightTitle, totalWeightValue);
    figure(1192, 2, pricePerUnitTitle, pricePerUnitValue);
    warningText =
        std::make_shared<EngineText>("", 0xFFFFFF, 12, "center", columnX, warningCentre, columnWidth, NAN, true, true);
    text.addChild(warningText);
    additionalInfoText = field(14, "left", infoX, infoTitleY);
    additionalInfoText->setText(upper(1194) + ":");
    additionalInfoFrame = controls.make<rt::Shape>();
    additionalInfoFrame->graphics.beginFill(0x000000, 0.35);
    // The backing is 2 units larger than the scroll area on each side, hence the offset of 2 and
    // the extra 4 in width and height.
    additionalInfoFrame->graphics.drawRect(infoX - 2, infoY - 2, infoWidth + 4, infoHeight + 4);
    additionalInfoFrame->graphics.endFill();
    drawConcaveRect(additionalInfoFrame->graphics, infoX - 2, infoY - 2, infoWidth + 4, infoHeight + 4);
    cargoInfoArea = std::make_shared<ScrollableArea>(infoWidth, infoHeight, NAN, NAN, true, false, true, 3, 10);
    cargoInfoArea->x = infoX;
    cargoInfoArea->y = infoY;
    controls.addChild(cargoInfoArea);

    cargoCategoryText = field(14, "center", pictureX, linesY, pictureSize);
    cargoAvailableVolumeText = field(14, "center", pictureX, linesY + lineStep, pictureSize);
    availableAmountText = field(14, "center", pictureX, linesY + 2 * lineStep, pictureSize);
    inUseText = field(14, "center", pictureX, linesY + 3 * lineStep, pictureSize);
    cargoNotInUseText = field(14, "center", pictureX, linesY + 4 * lineStep, pictureSize);

    // The click handlers below capture this as a raw pointer, so the buttons must not call them
    // after the menu is gone.
    auto button = [&](int caption, double x, double y, Button::Function click) {
        auto b = std::make_shared<Button>(2, std::move(click), upper(caption));
        b->x = x;
        b->y = y;
        controls.addChild(b);
        return b;
    };
    // Centres the buttons under the picture: 15 + (250 - 206) / 2 = 37.
    const double buttonX = pictureX + (pictureSize - buttonWidth) / 2;
    seePricesButton =
        button(6807, columnX + (columnWidth - buttonWidth) / 2, seePricesY, [this] { seePricesForCargoItem(); });
    // This button and the next three share one position; updateCargo decides by the kind of item
    // which of them are shown.
    cargoRemoveFromUseButton = button(1203, buttonX, buttonsY, [this] { cargoRemoveFromUse(); });
    cargoReadButton = button(1986, buttonX, buttonsY, [this] { cargoRead(); });
    cargoDeviceOnOffButton = button(1243, buttonX, buttonsY, [this] { cargoSwitchOnOff(); });
    cargoManageContainersButton = button(1216, buttonX, buttonsY, [this] { openManageContainers(); });
    cargoThrowAwayButton = button(1201, buttonX, buttonsY + buttonStep, [this] { cargoThrowAway(); });
    cargoWeightChartButton = button(1202, buttonX, buttonsY + 2 * buttonStep, [this] { cargoWeightChart(); });

    cargoList = std::make_shared<List>(
        List::Objects{}, listLength, true,
        std::vector<std::string>{"market", "food", "liquids", "liquidscontainers", "devices", "miscellaneous",
                                 "weapons", "ammo", "attachments", "armor", "firstaid", "tools"},
        std::vector<std::string>{},
        [this](const ListObject& o) {
            // The list can carry other kinds of value; anything that is not an item stack counts
            // as no selection and blanks the page.
            const auto* stack = std::get_if<std::shared_ptr<Item>>(&o.value);
            cargoSelectItem(stack ? *stack : nullptr);
        },
        listWidth, false, false, false, true);
    cargoList->x = listX;
    cargoList->y = listTop;
    controls.addChild(cargoList);
}

// Does nothing while there is no list, so it can be called before the page is built. Without a
// player caravan the list is emptied rather than left with old stacks.
void CaravanMenu::setCargoList() {
    if (!cargoList) return;
    const Caravan* c = player();
    cargoList->update(c ? List::objects(c->Cargo) : List::Objects{});
}

// A null item is valid and hides the detail view.
void CaravanMenu::cargoSelectItem(std::shared_ptr<Item> item) {
    cargoSelected = std::move(item);
    updateCargo();
}

void CaravanMenu::updateCargo() {
    // Done before the check below, so the bottom line is refreshed even when the cargo page has
    // not been built.
    updateBottomLine();
    if (!cargoPic) return;
    cargoPic->removeChildren();
    cargoPicInside.reset();
    cargoInfoArea->clearAll(false);
    // These must be empty before fillCargoInfo runs, because it tests them to find out whether a
    // line has already been placed.
    cargoInfoTitles.clear();
    cargoInfoValues.clear();

    const Item* S = cargoSelected.get();
    // Sets a common visibility first; the lines further down then hide what does not suit the
    // item. Setting it later would undo those choices.
    for (rt::DisplayObject* o : std::initializer_list<rt::DisplayObject*>{cargoName.get(),
                                                                          cargoNameFrame.get(),
                                                                          weightPerUnitTitle.get(),
                                                                          weightPerUnitValue.get(),
                                                                          totalWeightTitle.get(),
                                                                          totalWeightValue.get(),
                                                                          pricePerUnitTitle.get(),
                                                                          pricePerUnitValue.get(),
                                                                          seePricesButton.get(),
                                                                          warningText.get(),
                                                                          additionalInfoText.get(),
                                                                          additionalInfoFrame.get(),
                                                                          cargoInfoArea.get(),
                                                                          cargoCategoryText.get(),
                                                                          cargoAvailableVolumeText.get(),
                                                                          availableAmountText.get(),
                                                                          inUseText.get(),
                                                                          cargoNotInUseText.get(),
                                                                          cargoRemoveFromUseButton.get(),
                                                                          cargoReadButton.get(),
                                                                          cargoDeviceOnOffButton.get(),
                                                                          cargoManageContainersButton.get(),
                                                                          cargoThrowAwayButton.get(),
                                                                          cargoWeightChartButton.get()})
        o->visible = S != nullptr;
    if (!S) {
        cargoInfoArea->updateSize();
        return;
    }

    // The assignment inside the condition is intended: the picture is kept in cargoPicInside and
    // added only if the item has one.
    if ((cargoPicInside = S->picture())) cargoPic->addChild(cargoPicInside);
    std::string name = rt::toUpper(S->name());
    if (characters(name) > nameLength) name = firstCharacters(name, nameShown) + ".";
    cargoName->setText(name);
    // The frame follows the text with 10 to spare on each side. A text 100 wide gives a frame of
    // 120 starting at 285 + (270 - 120) / 2 = 360; the cap on the text width limits the frame to
    // 290.
    const double frameWidth = std::min(cargoName->textWidth(), columnWidth) + 20;
    rt::Graphics& frame = cargoNameFrame->graphics;
    // The same shape is redrawn for each selection, so the previous frame has to be erased.
    frame.clear();
    frame.lineStyle(1, 0xFFFFFF);
    frame.drawRect(columnX + (columnWidth - frameWidth) / 2,
                   nameY + cargoName->textHeight() / 2 + 2 - nameFrameHeight / 2, frameWidth, nameFrameHeight);

    const CatalogueRow row = S->itemData();
    const GoodsType* g = row.goods;
    // The goods record is null for some items, so each flag tests g first and comes out false
    // without it.
    const bool liquid = g && g->liquid, container = g && g->liquidsContainer, device = g && g->device;
    // Only the part not in use may be thrown away: 10 units with 3 in use leave 7 free. The button
    // is hidden when nothing is free.
    const double amount = S->amount(), free = amount - S->inUse;
    cargoThrowAwayButton->visible = free > 0;
    cargoReadButton->visible = g && (g->book || g->map);
    // Containers, liquids and devices in use are left out here because they have their own
    // buttons, shown by the next two lines.
    cargoRemoveFromUseButton->visible = S->inUse > 0 && !container && !liquid && !device;
    cargoManageContainersButton->visible = container || liquid;
    cargoDeviceOnOffButton->visible = device;

    availableAmountText->setText(upper(1236) + ": " + rt::numberToString(amount));
    inUseText->setText(upper(1195) + ": " + rt::numberToString(S->inUse));
    weightPerUnitValue->setText(threeDecimals(S->weightPerUnit()) + " " + upper(kgUnit));
    totalWeightValue->setText(threeDecimals(S->totalWeight()) + " " + upper(kgUnit));

    // A finite averagePrice is shown under caption 6806. Otherwise the caption returns to 1192 and
    // the global price is used, or 0 without game data. The title is set each time because the
    // previous item may have changed it.
    const bool paid = std::isfinite(S->averagePrice);
    pricePerUnitTitle->setText(upper(paid ? 6806 : 1192) + ":");
    const double price = paid ? S->averagePrice : GD ? GD->globalItemPrice(S->type) : 0;
    pricePerUnitValue->setText(MathFunctions::NumberFormat(price, 2));

    seePricesButton->visible = GD && std::any_of(GD->knownPrices.begin(), GD->knownPrices.end(),
                                                 [S](const KnownPrice& k) { return k.item == S->type; });

    int warning = 0;
    const Caravan* c = player();
    if (device && c) {
        const auto& needs = S->consumption();
        // Looks for a needed item type of which the caravan holds no stack at all; the quantity
        // held is not compared.
        const bool lacking = std::any_of(needs.begin(), needs.end(), [c](const ItemAmount& need) {
            return std::none_of(c->Cargo.begin(), c->Cargo.end(),
                                [&need](const std::shared_ptr<Item>& stack) { return stack->type == need.item; });
        });
        if (lacking) warning = 1249;
        // Tested last so that an electricity shortage replaces the missing-supplies warning; a
        // single message is shown. Consumption equal to production gives no warning.
        if (S->electricityConsumption() > 0) {
            const CaravanConsProd cp = c->getConsumptionProduction(true);
            if (cp.electricityConsumption > cp.electricityProduction) warning = 4591;
        }
    }
    warningText->setText(warning ? upper(warning) : "");
    // Centres the warning on y 200, which needs the text set first because the height depends on
    // it. A height of 60 gives 200 - 30 = 170; the cap of 100 keeps the top from rising above 150.
    warningText->y = warningCentre - std::min(warningText->textHeight(), warningHeight) / 2;

    cargoNotInUseText->setText(upper(1232) + ": " + threeDecimals(free));
    cargoAvailableVolumeText->visible = liquid;
    if (liquid && c)
        cargoAvailableVolumeText->setText(upper(1239) + ": " + threeDecimals(c->maxLiquidAmount(S->type) + amount) +
                                          Texts::fetch(litreUnit));
    fillCargoInfo(*S);
    const int caption = cargoCategoryCaption(*S);
    cargoCategoryText->setText(caption ? upper(caption) : "");
    // Comes after fillCargoInfo so that the scroll area is measured with its new lines in place.
    cargoInfoArea->updateSize();
}

// Lays out the item's information pairs from top to bottom, with y as the running position. A pair
// with a value becomes a left and a right text on one row, a multiline pair becomes several
// left-aligned rows, and any other becomes a centred heading.
void CaravanMenu::fillCargoInfo(const Item& S) {
    double y = 5;
    // Captures y by reference, so each call places its text at the current height; the caller
    // moves y on afterwards.
    auto line = [&](const std::string& words, const std::string& align) {
        auto f = std::make_shared<EngineText>(words, 0xFFFFFF, descSize, align, descX, y, descWidth, descHeight);
        f->alpha = descAlpha;
        cargoInfoArea->addContent(f, NAN, NAN, NAN, NAN, true);
        return f;
    };
    const bool weapon = S.category() == ItemCategory::weapon;
    for (const InfoPair& pair : S.getInfoPairs()) {
        const std::string& key = pair.key;
        // The name and weight already appear elsewhere on the page, and the type line is kept for
        // weapons alone.
        if (key == "name" || key == "weight" || key == "blank" || (key == "type" && !weapon)) continue;
        // Avoids an empty gap at the top of the box: a production title or description gets extra
        // space only below an earlier line. The modes title gets it regardless.
        const bool anyLine = !cargoInfoTitles.empty() || !cargoInfoValues.empty();
        if (key == "modesTitle" || ((key == "productionTitle" || key == "description") && anyLine)) y += 10;
        if (!pair.value.empty()) {
            // The value is kept whole and the title gives way, so that both fit in 28 characters:
            // a value of 6 leaves 22 for the title, and a value of 28 or more leaves none.
            cargoInfoTitles.push_back(
                line(firstCharacters(pair.name, std::max(0, descLength - characters(pair.value))), "left"));
            cargoInfoValues.push_back(line(pair.value, "right"));
            // Advances once for the pair, since title and value stand on the same row.
            y += descHeight;
        } else if (pair.multiline) {
            for (const std::string& part : OtherFunctions::breakToLines(pair.name, descLength)) {
                cargoInfoTitles.push_back(line(part, "left"));
                y += descHeight;
            }
        } else {
            cargoInfoTitles.push_back(line(firstCharacters(pair.name, descLength), "center"));
            y += descHeight;
        }
        if (key == "type" || key == "modesTitle" || key == "productionTitlePart2" || key == "consumptionTitlePart2")
            y += 10;
    }
}

// Decides how much to discard and leaves the confirmation and the removal to doThrowAway. Units in
// use are never offered.
void CaravanMenu::cargoThrowAway() {
    const Item* S = cargoSelected.get();
    if (!S) return;
    const double free = S->amount() - S->inUse;
    if (free <= 0) return;
    // With one unit or less there is nothing to choose, so a remainder of 0.4 is offered whole.
    // Without a calculator the entire free amount is offered.
    if (free <= 1 || !calculator) {
        doThrowAway(free);
        return;
    }
    // Divisible goods can go in tenths, others from one unit up. Since free is above 1 here, the
    // starting value of 1 always lies within the range.
    calculator->min = S->divisible() ? 0.1 : 1;
    calculator->max = free;
    calculator->visible = true;
    calculator->setValue(1);
    calculator->info->setText(upper(1212));
    // The calculator is shared with cargoSwitchOnOff, so the limits, the text and this handler
    // must all be set anew on each use.
    calculator->onDone = [this](double amount) { doThrowAway(amount); };
}

void CaravanMenu::doThrowAway(double amount) {
    if (!cargoSelected || !ConfirmDialogue) return;
    std::string message = Texts::replace(Texts::fetch(1213), "@itemname@", cargoSelected->name());
    message = Texts::replace(message, "@number@", MathFunctions::NumberFormat(amount, 1, true));
    ConfirmDialogue->setText(rt::toUpper(message));
    // The type is copied into the handler, so selecting another stack while the question is open
    // does not change what is removed. The caravan is looked up again on approval, as it may be
    // gone by then.
    const int type = cargoSelected->type;
    ConfirmDialogue->onApprove = [this, type, amount] {
        Caravan* c = player();
        if (!c) return;
        c->reduceCargo(type, amount);
        // Reloads the list, since the reduction may have changed or used up a stack.
        setCargoList();
    };
    ConfirmDialogue->visible = true;
}

void CaravanMenu::cargoSwitchOnOff() {
    Item* S = cargoSelected.get();
    if (!S) return;
    // A single device simply flips between 0 and 1 in use. For any other amount the calculator
    // asks how many should run, from 0 up to the whole stack, starting at the present number.
    if (S->amount() == 1) {
        S->inUse = S->inUse > 0 ? 0 : 1;
    } else if (calculator) {
        calculator->min = 0;
        calculator->max = S->amount();
        calculator->visible = true;
        calculator->setValue(S->inUse);
        calculator->info->setText(upper(1244));
        // The handler holds its own shared pointer, so the stack stays alive and the answer
        // reaches the right one even if the selection changes meanwhile.
        const std::shared_ptr<Item> stack = cargoSelected;
        calculator->onDone = [this, stack](double running) {
            stack->inUse = running;
            setCargoList();
        };
    }
    // Shows the flipped state at once. On the calculator path nothing has changed yet, and the
    // handler above reloads the list when the answer comes.
    setCargoList();
}

// Each widget gets remove() while its pointer is still held, and the pointers are dropped
// afterwards. The null checks let this run when some dialogues were never opened.
void CaravanMenu::removeCargo() {
    if (cargoList) cargoList->remove();
    if (cargoInfoArea) cargoInfoArea->remove();
    for (const auto& b :
         {seePricesButton, cargoRemoveFromUseButton, cargoReadButton, cargoDeviceOnOffButton,
          cargoManageContainersButton, cargoThrowAwayButton, cargoWeightChartButton, withdrawFromUse.doneButton,
          withdrawFromUse.withdrawAllButton, readDialogue.closeButton, weightChartDialogue.closeButton})
        if (b) b->remove();
    // The owner rows live inside withdrawFromUse, so their buttons must be removed before that
    // structure is reset below.
    for (const CargoOwner& row : withdrawFromUse.owners)
        for (const auto& b : {row.withdrawSomeButton, row.withdrawAllButton})
            if (b) b->remove();
    for (const auto& area : {withdrawFromUse.listArea, readDialogue.readArea})
        if (area) area->remove();
    for (const auto& panel : {withdrawFromUse.D, readDialogue.D, weightChartDialogue.d})
        if (panel) panel->remove();
    cargoList.reset();
    cargoInfoArea.reset();
    cargoSelected.reset();
    cargoPicInside.reset();
    cargoInfoTitles.clear();
    cargoInfoValues.clear();
    // Assigning empty structures releases whatever the three dialogues still hold, including the
    // owner rows.
    withdrawFromUse = {};
    readDialogue = {};
    weightChartDialogue = {};
}

} // namespace q2
