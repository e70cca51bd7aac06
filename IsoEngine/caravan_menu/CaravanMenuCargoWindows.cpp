/*
 * Runs two pop-up panels that act on the item in cargoSelected: one takes units back from the
 * people who hold them, the other opens a map or a book. Hidden layers are made with the menu,
 * while a panel's contents are built on first opening and then reused. The withdrawal list is
 * rebuilt from the caravan's people on opening and after a row's withdrawal, and its row buttons
 * are matched to people through withdrawFromUse.owners. Closing that panel refreshes the cargo
 * list. Maps skip the reading panel and report through the shared message dialogue.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// The list's 440 px plus a 15 px margin on both sides make up the panel's 470 px; the literal 15s
// used when the panel is built rely on that sum.
constexpr double withdrawWidth = 470, withdrawHeight = 370, rowHeight = 70, listWidth = 440, listHeight = 270;
constexpr double readWidth = 600, readHeight = 450, readBGWidth = 560, readBGHeight = 360, readAreaWidth = 550,
                 pageWidth = 530;
constexpr double buttonWidth = 206, smallButtonWidth = 146;
constexpr unsigned ink = 0x201810;

std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }
// Rounds by adding a half before flooring: 1.23456 becomes 1234.56, then 1235.06, then 1235, and
// is shown as 1.235. NaN and infinity are shown as 0.
std::string threeDecimals(double x) {
    return rt::numberToString(std::floor((std::isfinite(x) ? x : 0) * 1000 + 0.5) / 1000);
}

// The 50 % black layer over the stage with a centred panel on it; the window stays hidden.
std::shared_ptr<Dialogue> centredPanel(rt::Container& disp, rt::ContainerPtr& BG, double width, double height) {
    // BG is an output: the caller's member receives the dark layer. That layer is added before the
    // panel so the panel draws above it, and flooring the position keeps the panel on whole pixels
    // when the spare space is odd.
    BG = CaravanMenu::menuWindow();
    BG->visible = true;
    disp.addChild(BG);
    auto panel = std::make_shared<Dialogue>(width, height);
    panel->x = std::floor((rt::stageWidth - width) / 2);
    panel->y = std::floor((rt::stageHeight - height) / 2);
    disp.addChild(panel);
    return panel;
}

std::shared_ptr<Button> panelButton(Dialogue& panel, int style, int caption, double x, double y,
                                    std::function<void()> click) {
    auto b = std::make_shared<Button>(style, std::move(click), upper(caption));
    b->x = x;
    b->y = y;
    panel.addChild(b);
    return b;
}

// Decides whether the people's equipment is searched at all. The range test is inclusive and
// depends on the order of the ItemCategory values, so a category inserted between weapon and armor
// would be let in too. Charged batteries are matched by type, and first aid kits by their goods
// data, which may be null.
bool heldByOwners(const Item& S) {
    const int c = S.category();
    if (c >= ItemCategory::weapon && c <= ItemCategory::armor) return true;
    if (S.type == Character::chargedBattery) return true;
    const GoodsType* g = S.itemData().goods;
    return g && g->firstAidKit;
}

// Only these two categories give items back on request. The list uses this to choose between
// buttons and a note, and the withdrawal for everybody checks it again because its rows include
// the others.
bool commandable(const Character& person) {
    return person.category == PersonCategory::volunteer || person.category == PersonCategory::mercenary;
}

// What a person can give back: rounds loaded in a saved magazine stay with the weapon.
double withdrawable(const Character& person, int type) {
    // Takes the first stack of the type and ignores later ones. A stack of 30 with 12 in use
    // yields 18; if more is in use than the stack holds the result is 0, as it is when the person
    // has no such stack.
    for (const auto& stack : person.equipment)
        if (stack->type == type) return std::max(0.0, stack->amount() - stack->inUse);
    return 0;
}

} // namespace

// Only the layers are made with the menu: the panels' textures draw from the shared unseeded
// source, which a new world's towns take from after the menu is built.
void CaravanMenu::buildCargoWindows() {
    // The loop goes over pointers to the members, so each new container lands in the member itself
    // and not in a copy. The layers must exist before addPopUp registers them.
    for (rt::ContainerPtr* disp : {&withdrawFromUse.disp, &weightChartDialogue.disp, &readDialogue.disp}) {
        *disp = std::make_shared<rt::Container>();
        (*disp)->visible = false;
    }
    addPopUp(withdrawFromUseRank, withdrawFromUse.disp);
    addPopUp(weightChartDialogueRank, weightChartDialogue.disp);
    addPopUp(readDialogueRank, readDialogue.disp);
}

// Opens the withdrawal panel. A null D means it has not been built yet; later openings skip the
// construction and only refresh the contents.
void CaravanMenu::cargoRemoveFromUse() {
    WithdrawFromUse& w = withdrawFromUse;
    if (!w.disp) return;
    if (!w.D) {
        w.D = centredPanel(*w.disp, w.BG, withdrawWidth, withdrawHeight);
        w.darkerArea = w.D->make<rt::Shape>();
        w.darkerArea->graphics.beginFill(0x000000, 0.2);
        w.darkerArea->graphics.drawRect(15, 15, listWidth, listHeight);
        w.darkerArea->graphics.endFill();
        w.listFrame = w.D->make<rt::Shape>();
        drawConcaveRect(w.listFrame->graphics, 15, 15, listWidth, listHeight);
        w.listArea = std::make_shared<ScrollableArea>(listWidth, listHeight, NAN, NAN, true, false, true, 3, 10);
        w.listArea->x = w.listArea->y = 15;
        w.D->addChild(w.listArea);
        w.nameText = std::make_shared<EngineText>("", 0xFFFFFF, 14, "center", 15, 292, listWidth);
        w.inUseText = std::make_shared<EngineText>("", 0xFFFFFF, 12, "center", 15, 312, listWidth);
        w.D->addToMask(w.nameText);
        w.D->addToMask(w.inUseText);
        // A row's withdrawal refreshes this panel alone, so the cargo list behind it is brought up
        // to date here, on closing.
        w.doneButton = panelButton(*w.D, 2, 1229, 22, 334, [this] {
            withdrawFromUse.disp->visible = false;
            setCargoList();
        });
        w.withdrawAllButton =
            panelButton(*w.D, 2, 1230, withdrawWidth - 22 - buttonWidth, 334, [this] { withdrawAllGlobal(); });
    }
    // Refreshing before the layer is shown keeps the previous item's name and rows from appearing.
    updateWithdrawFromUse();
    w.disp->visible = true;
    if (visible && GD) GD->displayTutorial(withdrawTutorial);
}

// Rebuilds the name, the total in use and the whole list from current data, so it can be called
// again after a change. Without a built panel or a selected item it leaves everything as it was.
void CaravanMenu::updateWithdrawFromUse() {
    WithdrawFromUse& w = withdrawFromUse;
    const Item* S = cargoSelected.get();
    if (!w.D || !S) return;
    w.nameText->setText(rt::toUpper(S->name()));
    w.inUseText->setText(upper(1195) + ": " + threeDecimals(S->inUse));
    // The old buttons are removed while owners still holds them, since clearing the vector drops
    // these pointers. Rows of people who cannot be commanded have null buttons, hence the test.
    for (const CargoOwner& row : w.owners)
        for (const auto& b : {row.withdrawSomeButton, row.withdrawAllButton})
            if (b) b->remove();
    w.listArea->clearAll(false);
    w.owners.clear();
    const Caravan* c = player();
    if (c && heldByOwners(*S))
        for (const auto& person : c->People) {
            // A person gets one row at most, for the first stack of the type, and none if that
            // stack is empty. The amount shown is the full stack, including units that cannot be
            // withdrawn at the moment.
            const auto stack = std::find_if(person->equipment.begin(), person->equipment.end(),
                                            [S](const std::shared_ptr<Item>& e) { return e->type == S->type; });
            if (stack != person->equipment.end() && (*stack)->amount() > 0)
                w.owners.push_back({person, (*stack)->amount(), nullptr, nullptr});
        }
    // The rows are complete before this loop starts, because row is a reference into the vector
    // and a later push_back could leave it dangling.
    for (std::size_t k = 0; k < w.owners.size(); ++k) {
        CargoOwner& row = w.owners[k];
        auto line = std::make_shared<rt::Container>();
        line->y = rowHeight * double(k);
        auto portrait = line->make<ImportedBitmap>("GenericBackground.png");
        portrait->scaleX = portrait->scaleY = 0.5;
        portrait->x = 8;
        portrait->y = 10;
        if (auto picture = row.owner->picture()) {
            picture->scaleX = picture->scaleY = 0.2;
            picture->x = 8;
            picture->y = 10;
            line->addChild(picture);
        }
        line->addChild(std::make_shared<EngineText>(rt::toUpper(row.owner->name), 0xFFFFFF, 14, "left", 68, 12));
        line->addChild(
            std::make_shared<EngineText>(upper(1195) + ": " + threeDecimals(row.amount), 0xFFFFFF, 12, "left", 68, 34));
        // 440 - 20 - 146 puts the controls at x = 274, leaving 20 px free at the right edge of the
        // list.
        const double controlsX = listWidth - 20 - smallButtonWidth;
        if (commandable(*row.owner)) {
            // The handler receives the button itself and finds its row by comparing addresses, so
            // the button must also be stored in the row.
            row.withdrawSomeButton = std::make_shared<Button>(
                6, [this](Button& b) { withdrawSome(b); }, upper(1233));
            row.withdrawAllButton = std::make_shared<Button>(
                6, [this](Button& b) { withdrawAll(b); }, upper(1230));
            row.withdrawSomeButton->x = row.withdrawAllButton->x = controlsX;
            row.withdrawSomeButton->y = 6;
            row.withdrawAllButton->y = 38;
            line->addChild(row.withdrawSomeButton);
            line->addChild(row.withdrawAllButton);
        } else {
            line->addChild(std::make_shared<EngineText>(upper(2215), 0xFFFFFF, 12, "center", controlsX, 14,
                                                        smallButtonWidth, NAN, true, true));
        }
        // A dark line at 69 and a light one at 70 form a groove on the border between this row and
        // the next, which starts at y = 70.
        rt::Graphics& g = line->graphics;
        g.lineStyle(1, 0x000000, 0.5);
        g.moveTo(5, rowHeight - 1);
        g.lineTo(listWidth - 15, rowHeight - 1);
        g.lineStyle(1, 0xFFFFFF, 0.25);
        g.moveTo(5, rowHeight);
        g.lineTo(listWidth - 15, rowHeight);
        g.lineStyle();
        w.listArea->addContent(line, NAN, NAN, NAN, NAN, true);
    }
    w.listArea->updateSize();
}

// Asks for a count through the shared calculator and withdraws it when the calculator reports
// back. A button that belongs to no current row is ignored.
void CaravanMenu::withdrawSome(const Button& button) {
    const auto row = std::find_if(withdrawFromUse.owners.begin(), withdrawFromUse.owners.end(),
                                  [&button](const CargoOwner& o) { return o.withdrawSomeButton.get() == &button; });
    if (row == withdrawFromUse.owners.end() || !cargoSelected || !calculator) return;
    // Person and type are copied because the callback runs later, when the row may have been
    // rebuilt or another item selected. The shared pointer also keeps the person alive until then.
    const std::shared_ptr<Character> person = row->owner;
    const int type = cargoSelected->type;
    calculator->min = 1;
    calculator->max = withdrawable(*person, type);
    calculator->visible = true;
    calculator->setValue(1);
    calculator->info->setText(upper(1215));
    calculator->onDone = [this, person, type](double count) {
        // The limit is worked out again at this moment: if 5 were entered but only 3 can still be
        // given back, 3 are taken.
        person->unequip(type, std::min(count, withdrawable(*person, type)));
        updateWithdrawFromUse();
    };
}

// Takes everything this person can give back at once, without a question. The refresh clears
// owners, so row must not be used after it.
void CaravanMenu::withdrawAll(const Button& button) {
    const auto row = std::find_if(withdrawFromUse.owners.begin(), withdrawFromUse.owners.end(),
                                  [&button](const CargoOwner& o) { return o.withdrawAllButton.get() == &button; });
    if (row == withdrawFromUse.owners.end() || !cargoSelected) return;
    const int type = cargoSelected->type;
    row->owner->unequip(type, withdrawable(*row->owner, type));
    updateWithdrawFromUse();
}

void CaravanMenu::withdrawAllGlobal() {
    if (!ConfirmDialogue || !cargoSelected) return;
    ConfirmDialogue->setText(upper(1234));
    // The type is fixed when the question is asked, whereas the rows and their amounts are read on
    // approval. Nothing is withdrawn unless onApprove runs.
    const int type = cargoSelected->type;
    ConfirmDialogue->onApprove = [this, type] {
        for (const CargoOwner& row : withdrawFromUse.owners)
            if (commandable(*row.owner)) row.owner->unequip(type, withdrawable(*row.owner, type));
        if (withdrawFromUse.disp) withdrawFromUse.disp->visible = false;
        setCargoList();
    };
    ConfirmDialogue->visible = true;
}

// Handles maps first and returns, so goods flagged as both map and book act as a map. Goods that
// are neither do nothing.
void CaravanMenu::cargoRead() {
    const Item* S = cargoSelected.get();
    if (!S || !GD) return;
    const GoodsType* g = S->itemData().goods;
    if (!g) return;
    if (g->map) {
        std::vector<std::string> found;
        for (const int number : g->towns) {
            // Town numbers come from item data, so those out of range or pointing at an empty slot
            // are skipped before the reference is taken.
            if (number < 0 || std::size_t(number) >= GD->Towns.size() || !GD->Towns[std::size_t(number)]) continue;
            Town& town = *GD->Towns[std::size_t(number)];
            // The flag is tested before it is set, so a town listed twice on the map is named
            // once, and reading the same map again names none.
            if (!town.discovered) found.push_back(town.name());
            town.discovered = true;
        }
        // This text stays when no town was new; otherwise it is replaced by the other text and the
        // names, joined as "A, B, C" with no comma before the first.
        std::string message = Texts::fetch(4221);
        if (!found.empty()) {
            message = Texts::fetch(4220) + ": ";
            for (std::size_t k = 0; k < found.size(); ++k) message += (k ? ", " : "") + found[k];
        }
        if (messageDialogue) {
            messageDialogue->setText(rt::toUpper(message));
            messageDialogue->visible = true;
        }
        return;
    }
    if (!g->book || !readDialogue.disp) return;
    ReadDialogue& r = readDialogue;
    if (!r.D) {
        r.D = centredPanel(*r.disp, r.BG, readWidth, readHeight);
        r.nameText = std::make_shared<EngineText>("", 0xFFFFFF, 18, "center", 20, 10, readWidth - 40);
        r.D->addToMask(r.nameText);
        r.readAreaBG = r.D->make<rt::Container>();
        r.readAreaBG->x = 20;
        r.readAreaBG->y = 42;
        auto paper = r.readAreaBG->make<ImportedBitmap>("TownBG.jpg");
        auto clip = r.readAreaBG->make<rt::Shape>();
        clip->graphics.beginFill(0xFFFFFF);
        clip->graphics.drawRect(0, 0, readBGWidth, readBGHeight);
        clip->graphics.endFill();
        // The mask cuts the picture to the 560 by 360 page area, whatever its own size.
        paper->setMask(clip);
        // Our town picture is busy; a parchment wash over it keeps the dark pages readable.
        auto wash = r.readAreaBG->make<rt::Shape>();
        wash->graphics.beginFill(0xF1E2C0, 0.8);
        wash->graphics.drawRect(0, 0, readBGWidth, readBGHeight);
        wash->graphics.endFill();
        r.readAreaBG->filters = {std::make_shared<rt::DropShadowFilter>(3, 45, 0x000000, 0.6, 5, 5, 1, 2)};
        r.readArea = std::make_shared<ScrollableArea>(readAreaWidth, readBGHeight, NAN, NAN, true, false, true, 3, 10);
        r.readArea->x = 25;
        r.readArea->y = 42;
        r.D->addChild(r.readArea);
        r.closeButton = panelButton(*r.D, 2, 902, (readWidth - buttonWidth) / 2, readHeight - 40,
                                    [this] { readDialogue.disp->visible = false; });
    }
    r.nameText->setText(rt::toUpper(S->name()));
    r.readArea->clearAll(false);
    // y is a running offset measured from laid-out text: a first page 100 px high starts at 10 and
    // the next at 10 + 100 + 20 = 130. The field takes 10 of those 20 px as extra height, leaving
    // a 10 px gap.
    double y = 10;
    for (const BookPage& page : g->texts) {
        auto field =
            std::make_shared<EngineText>(Texts::fetch(page.text), ink, 14, page.align == "center" ? "center" : "left",
                                         10, y, pageWidth, NAN, true, true);
        field->setHeight(field->textHeight() + 10);
        r.readArea->addContent(field, NAN, NAN, NAN, NAN, true);
        y += field->textHeight() + 20;
    }
    r.readArea->updateSize();
    r.disp->visible = true;
    // Opening the book is what counts as reading it, and only in story mode. The flags are set
    // here and not cleared on closing.
    if (GD->storyMode && GD->Story) {
        if (S->type == 105) GD->Story->readDoctrineBook = true;
        if (S->type == 106) GD->Story->readCaseBook = true;
        if (S->type == 107) GD->Story->readLetterBook = true;
    }
}

} // namespace q2
