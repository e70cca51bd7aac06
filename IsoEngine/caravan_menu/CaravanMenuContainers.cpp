/*
 * Runs the window in which a caravan's liquid containers are shared out among the liquids it
 * carries, kept free or withdrawn from use. Opening it copies the container lists and the cargo's
 * inUse flags, and moves then act directly on the caravan, with the window redrawn after each one.
 * The hover step records what lies under the pointer, the press handler turns that record into a
 * drag or a question, and the release handler carries the move out, so the hover step has to run
 * before the other two can act. Approving first settles liquid that no longer fits, while
 * cancelling puts the copies back.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/ItemTypes.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double panelWidth = 590, panelHeight = 480;
constexpr double panelX = (rt::stageWidth - panelWidth) / 2, panelY = 7; // centred, on a whole pixel
constexpr double liquidsX = 10, liquidsY = 10, liquidsWidth = 560, liquidsHeight = 250, liquidsBar = 10;
constexpr double rowHeight = 80, rowTop = 10, rowWidth = 550;
constexpr double stripX = 200, stripWidth = 360, stripHeight = 50, stripBar = 8;
// The hover step repeats these positions as literals: 330 and 410 lie 60 below the two row tops,
// and 260 is liquidsY plus liquidsHeight. Moving a row here means changing those numbers too.
constexpr double availableY = 270, prohibitedY = 350;
constexpr double lightX = 20, lightWidth = 550, lightHeight = 70, lightAlpha = 0.15;
// Cell n starts at 10 + 40n and is 30 wide, which leaves a gap of 10. generateContainersList
// places cells by these values and cellAt reads them back, so both must use the same ones.
constexpr double cellStep = 40, cellSize = 30, cellTop = 10, cellPictureScale = 0.12;
constexpr double gaugeWidth = 100, gaugeHeight = 8;
constexpr unsigned gaugeFit = 0x827EA8, gaugeExcess = 0xD68B1A;
constexpr double buttonWidth = 206, buttonsY = 436;
constexpr int availableCaption = 1217, withdrawnCaption = 1218, volumeCaption = 1219, countPrompt = 1220,
              withdrawQuestion = 1221, returnQuestion = 1222, cancelQuestion = 1223, spillIntro = 1224,
              spillLine = 1225, spillQuestion = 1226, dragHint = 1227, returnHint = 1228, okCaption = 1181,
              cancelCaption = 634, litres = 11;
// Passed as the count when a whole stock is to move, so that the caller need not look up how many
// containers there are.
constexpr double everything = std::numeric_limits<double>::infinity();

std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }
// Rounds half up to three decimals, so 1.23456 gives 1.235. A non-finite value is shown as 0.
std::string threeDecimals(double x) {
    return rt::numberToString(std::floor((std::isfinite(x) ? x : 0) * 1000 + 0.5) / 1000);
}
bool within(double v, double low, double high) { return v >= low && v <= high; }

// Replaces one occurrence and leaves the text unchanged if the mark is absent, so a translation
// without the mark still displays.
std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    if (const auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// Items that have no goods record count as not liquid.
bool isLiquid(const Item& stack) {
    const GoodsType* goods = stack.itemData().goods;
    return goods && goods->liquid;
}

// Looks up one container stack by list key and position, giving null for an absent key, an unset
// index or one past the end. Callers can therefore pass hover or drag state that has gone stale.
// The pointer leads into the caravan's own list, so copy what is needed from it before a move
// changes that list.
const LiquidsContainerEntry* entryAt(const Caravan* c, std::optional<int> key, std::optional<int> index) {
    if (!c || !key || !index || *index < 0) return nullptr;
    const auto list = c->liquidsContainers.find(*key);
    if (list == c->liquidsContainers.end() || *index >= int(list->second.size())) return nullptr;
    return &list->second[std::size_t(*index)];
}

// The cell under a point of the stage, by the strip's 40-pixel pitch; none between cells.
std::optional<int> cellAt(const ScrollableArea& strip, rt::Point global) {
    // Converting to the content's coordinates takes the strip's scroll position into account.
    const rt::Point p = strip.Content->globalToLocal(global);
    if (!within(p.y, cellTop, cellTop + cellSize) || p.x < cellTop) return std::nullopt;
    // For x = 45 the remainder is 35, more than 30, so the point is in the gap after cell 0. For x
    // = 52 the remainder is 2 and the division below gives cell 1. The result is not checked
    // against the number of cells; entryAt does that.
    if (std::fmod(p.x - cellTop, cellStep) > cellSize) return std::nullopt;
    return int(std::floor((p.x - cellTop) / cellStep));
}

std::shared_ptr<ScrollableArea> stripArea() {
    return std::make_shared<ScrollableArea>(stripWidth, stripHeight, NAN, NAN, false, true, true, 3, stripBar);
}

// The highlight starts hidden; the hover step shows it while a drag is over its row.
void drawLight(rt::Shape& light, double x, double y, double width, double height) {
    light.graphics.beginFill(0xFFFFFF, lightAlpha);
    light.graphics.drawRect(x, y, width, height);
    light.graphics.endFill();
    light.visible = false;
}

} // namespace

// The layer and its backdrop come with the menu; the panel on the first opening, since its
// texture draws from the shared unseeded source as the free dialog's does.
void CaravanMenu::buildManageContainers() {
    ManageContainers& m = manageContainers;
    m.disp = std::make_shared<rt::Container>();
    m.disp->visible = false;
    m.BG = menuWindow();
    m.BG->visible = true;
    m.disp->addChild(m.BG);
    addPopUp(manageContainersRank, m.disp);
}

namespace {

// Builds the fixed parts of the window: frames, the scrolling list, the two lower strips, buttons
// and the drag picture. The contents are filled in by updateManageContainers, which does nothing
// until this has set m.D.
void buildPanel(CaravanMenu& menu, CaravanMenu::ManageContainers& m) {
    m.D = std::make_shared<Dialogue>(panelWidth, panelHeight);
    m.D->x = panelX;
    m.D->y = panelY;
    m.disp->addChild(m.D);

    m.darkerBGs = m.D->make<rt::Shape>();
    rt::Graphics& dark = m.darkerBGs->graphics;
    dark.beginFill(0x000000, 0.2);
    dark.drawRect(liquidsX, liquidsY, liquidsWidth + liquidsBar, liquidsHeight);
    dark.drawRect(lightX, availableY - 5, lightWidth, lightHeight);
    dark.drawRect(lightX, prohibitedY - 5, lightWidth, lightHeight);
    dark.endFill();

    m.liquidsFrame = m.D->make<rt::Shape>();
    CaravanMenu::drawConcaveRect(m.liquidsFrame->graphics, liquidsX - 1, liquidsY - 1, liquidsWidth + liquidsBar + 2,
                                 liquidsHeight + 2);
    m.liquidsArea =
        std::make_shared<ScrollableArea>(liquidsWidth, liquidsHeight, NAN, NAN, true, false, true, 3, liquidsBar);
    m.liquidsArea->x = liquidsX;
    m.liquidsArea->y = liquidsY;
    m.D->addChild(m.liquidsArea);

    // Builds one lower row, handing its parts back through the reference parameters, so that the
    // free and the withdrawn rows share one layout.
    auto row = [&](double y, rt::ShapePtr& frame, std::shared_ptr<ScrollableArea>& area, rt::ShapePtr& light,
                   std::shared_ptr<EngineText>& label, int caption) {
        frame = m.D->make<rt::Shape>();
        CaravanMenu::drawConcaveRect(frame->graphics, stripX - 1, y - 1, stripWidth + 2, stripHeight + stripBar + 2);
        area = stripArea();
        area->x = stripX;
        area->y = y;
        m.D->addChild(area);
        light = m.D->make<rt::Shape>();
        // The light is added after the strip and so lies over it; it must not take mouse events
        // meant for the cells below.
        light->mouseEnabled = false;
        drawLight(*light, lightX, y - 5, lightWidth, lightHeight);
        label = std::make_shared<EngineText>(upper(caption) + ":", 0xFFFFFF, 14, "left", lightX + 10, y, 160, 50, true,
                                             true);
        m.D->addToMask(label);
    };
    row(availableY, m.availableFrame, m.availableArea, m.availableLight, m.availableText, availableCaption);
    row(prohibitedY, m.prohibitedFrame, m.prohibitedArea, m.prohibitedLight, m.withdrawnText, withdrawnCaption);

    m.maskLines = std::make_shared<rt::Shape>();
    m.maskLines->graphics.lineStyle(1, 0xFFFFFF);
    for (const double y : {availableY, prohibitedY})
        m.maskLines->graphics.drawRect(lightX, y - 5, lightWidth, lightHeight);
    m.D->addToMask(m.maskLines);

    m.OKButton = std::make_shared<Button>(
        2, [&menu] { menu.manageContainersApprove(); }, upper(okCaption));
    m.cancelButton = std::make_shared<Button>(
        2, [&menu] { menu.manageContainersCancel(); }, upper(cancelCaption));
    // The space left beside the buttons is 590 - 412 = 178. A third of it, about 59.3, goes to the
    // left, between and to the right of them.
    const double gap = panelWidth - 2 * buttonWidth;
    m.OKButton->x = gap / 3;
    m.cancelButton->x = panelWidth - gap / 3 - buttonWidth;
    m.OKButton->y = m.cancelButton->y = buttonsY;
    m.D->addChild(m.OKButton);
    m.D->addChild(m.cancelButton);

    // Added to the panel last, so the dragged picture is drawn over the strips and buttons. It
    // ignores the mouse because it follows the pointer and would otherwise sit between it and the
    // targets.
    m.dragSymbol = m.D->make<rt::Container>();
    m.dragSymbol->scaleX = m.dragSymbol->scaleY = cellPictureScale;
    m.dragSymbol->mouseEnabled = m.dragSymbol->mouseChildren = false;
    m.dragSymbol->visible = false;
}

} // namespace

// Takes the copies that cancelling restores, so it must do so before any move can be made. Without
// a caravan the copies are empty and the window opens with no rows.
void CaravanMenu::openManageContainers() {
    ManageContainers& m = manageContainers;
    if (!m.disp) return; // removed
    if (!m.D) buildPanel(*this, m);
    const Caravan* c = player();
    m.lcCopy = c ? c->liquidsContainers : decltype(m.lcCopy){};
    // One flag per cargo stack, in cargo order. Cancelling matches them up again by position.
    m.inUseCopy.clear();
    if (c)
        for (const auto& stack : c->Cargo) m.inUseCopy.push_back(stack->inUse);
    updateManageContainers();
    m.disp->visible = true;
    if (visible && GD) GD->displayTutorial(manageContainersTutorial);
    // Clears what an earlier session left behind; with changes false, cancelling closes without a
    // question.
    m.dragging = m.changes = false;
}

// Rebuilds the liquid rows and both lower strips from the caravan's present state. It runs on
// opening and after each move, so cells, rows and their indexes are replaced and nothing should
// hold on to them across a call.
void CaravanMenu::updateManageContainers() {
    ManageContainers& m = manageContainers;
    if (!m.D) return;
    // Each row owns a scrolling strip of its own, which is removed before the row that holds it is
    // dropped.
    for (const LiquidRow& row : m.liquids) row.containersArea->remove();
    m.liquids.clear();
    m.liquidsArea->clearAll();
    Caravan* c = player();
    if (c)
        for (const auto& stack : c->Cargo) {
            if (!isLiquid(*stack)) continue;
            LiquidRow row;
            row.type = stack->type;
            row.amount = stack->amount();
            row.name = stack->name();
            row.pic = stack->picture();
            // The call gives the room still left, which is negative when the liquid exceeds its
            // containers. An amount of 12 with room of -2 thus gives a capacity of 10.
            row.maxAmount = row.amount + c->maxLiquidAmountBeforeDistribution(row.type);

            row.disp = std::make_shared<rt::Container>();
            // The list's size before this row is added serves as its index, so rows start at 10,
            // 90, 170 and so on.
            row.disp->y = rowTop + rowHeight * double(m.liquids.size());
            row.light = row.disp->make<rt::Shape>();
            drawLight(*row.light, 0, -rowTop / 2, rowWidth, rowHeight);

            row.picBG = row.disp->make<rt::Container>();
            row.picBG->x = 10;
            auto back = row.picBG->make<ImportedBitmap>("GenericBackground.png");
            back->scaleX = back->scaleY = 0.6;
            row.picEnvelope = row.picBG->make<rt::Container>();
            if (row.pic) {
                row.pic->scaleX = row.pic->scaleY = 0.24;
                row.picEnvelope->addChild(row.pic);
            }

            constexpr double textX = 76, textWidth = 112;
            row.nameText =
                row.disp->make<EngineText>(rt::toUpper(row.name), 0xFFFFFF, 12, "center", textX, 0, textWidth);
            row.nameText->alpha = 0.8;
            row.amountText =
                row.disp->make<EngineText>(threeDecimals(row.amount) + " / " + threeDecimals(row.maxAmount), 0xFFFFFF,
                                           12, "center", textX, 20, textWidth);

            row.bar = row.disp->make<rt::Shape>();
            row.bar->x = textX + (textWidth - gaugeWidth) / 2;
            row.bar->y = 44;
            rt::Graphics& g = row.bar->graphics;
            // With too much liquid the full bar stands for the amount, split into what fits and
            // what does not: 12 against 10 gives about 83.3 pixels of the first colour and 16.7 of
            // the second. Zero capacity leaves the whole bar in the second colour.
            if (row.amount > row.maxAmount) {
                const double fit = row.maxAmount > 0 ? gaugeWidth * row.maxAmount / row.amount : 0;
                g.beginFill(gaugeFit);
                g.drawRect(0, 0, fit, gaugeHeight);
                g.endFill();
                g.beginFill(gaugeExcess);
                g.drawRect(fit, 0, gaugeWidth - fit, gaugeHeight);
                g.endFill();
                if (fit > 0) {
                    g.lineStyle(1, 0xFFFFFF);
                    g.drawRect(0, 0, fit, gaugeHeight);
                }
            } else {
                // Here the full width stands for the capacity, so 5 of 10 fills 50 pixels. The
                // test avoids dividing zero by zero when there is neither liquid nor capacity.
                const double fill = row.maxAmount > 0 ? gaugeWidth * row.amount / row.maxAmount : 0;
                g.beginFill(gaugeFit);
                g.drawRect(0, 0, fill, gaugeHeight);
                g.endFill();
                g.lineStyle(1, 0xFFFFFF);
                g.drawRect(0, 0, gaugeWidth, gaugeHeight);
            }

            // The strip lines up with the two lower rows, at panel x 200.
            const double stripInRow = stripX - liquidsX;
            row.containersFrame = row.disp->make<rt::Shape>();
            drawConcaveRect(row.containersFrame->graphics, stripInRow - 1, 0, stripWidth + 2,
                            stripHeight + stripBar + 2);
            row.containersArea = stripArea();
            row.containersArea->x = stripInRow;
            row.containersArea->y = 1;
            row.disp->addChild(row.containersArea);
            if (c->liquidsContainers.count(row.type)) {
                row.containers = generateContainersList(row.type);
                for (const ContainerCell& cell : row.containers)
                    row.containersArea->addContent(cell.disp, NAN, NAN, cellStep, cellStep, true);
                row.containersArea->updateSize();
            }

            row.bottomLine = row.disp->make<rt::Shape>();
            const double lineY = rowHeight - rowTop / 2 - 2;
            row.bottomLine->graphics.lineStyle(1, 0x000000, 0.4);
            row.bottomLine->graphics.moveTo(0, lineY);
            row.bottomLine->graphics.lineTo(rowWidth, lineY);
            row.bottomLine->graphics.lineStyle(1, 0xFFFFFF, 0.15);
            row.bottomLine->graphics.moveTo(0, lineY + 1);
            row.bottomLine->graphics.lineTo(rowWidth, lineY + 1);

            m.liquidsArea->addContent(row.disp, NAN, NAN, rowWidth, rowHeight, true);
            // The row is moved from here, so its display has to be added to the list before this
            // line.
            m.liquids.push_back(std::move(row));
        }
    m.liquidsArea->updateSize();

    auto refill = [this](ScrollableArea& area, std::vector<ContainerCell>& cells, int key) {
        area.clearAll();
        cells = generateContainersList(key);
        for (const ContainerCell& cell : cells) area.addContent(cell.disp, NAN, NAN, cellStep, cellStep, true);
        area.updateSize();
    };
    refill(*m.availableArea, m.availableContainers, availableKey);
    refill(*m.prohibitedArea, m.prohibitedContainers, prohibitedKey);
}

// Makes one cell per stack in the list under the key, which is either a liquid's type or one of
// the two special keys. Cells keep the list's order, so a cell's position is also the index that
// entryAt expects. A missing caravan or list gives no cells.
std::vector<CaravanMenu::ContainerCell> CaravanMenu::generateContainersList(int key) {
    std::vector<ContainerCell> cells;
    const Caravan* c = player();
    if (!c) return cells;
    const auto list = c->liquidsContainers.find(key);
    if (list == c->liquidsContainers.end()) return cells;
    for (const LiquidsContainerEntry& entry : list->second) {
        ContainerCell cell;
        cell.disp = std::make_shared<rt::Container>();
        cell.disp->x = cellTop + cellStep * double(cells.size());
        cell.disp->y = cellTop;
        cell.BG = cell.disp->make<rt::Shape>();
        cell.BG->graphics.lineStyle(1, 0x807870);
        cell.BG->graphics.beginFill(0x403C38);
        cell.BG->graphics.drawRect(0, 0, cellSize, cellSize);
        cell.BG->graphics.endFill();
        cell.picEnvelope = cell.disp->make<rt::Container>();
        if (auto picture = Item(entry.type).picture()) {
            picture->scaleX = picture->scaleY = cellPictureScale;
            cell.picEnvelope->addChild(picture);
        }
        // Rounds to a whole count, halves upward, and shows a non-finite amount as 0.
        const double count = std::floor((std::isfinite(entry.amount) ? entry.amount : 0) + 0.5);
        cell.num = cell.disp->make<EngineText>("x" + rt::numberToString(count), 0xFFFFFF, 9, "right", 0, cellSize - 14,
                                               cellSize, 14);
        cell.disp->buttonMode = true;
        // The picture and number inside do not take the press themselves, so the whole cell acts
        // as one button.
        cell.disp->mouseChildren = false;
        // The handler is not told which cell was pressed; it takes that from the last hover step.
        cell.disp->addEventListener(rt::events::MOUSE_DOWN, [this](rt::Event& e) { clickOnContainer(&e); });
        cells.push_back(std::move(cell));
    }
    return cells;
}

// Works out what the pointer is over and adds tooltip lines. During a drag it moves the picture
// and sets draggingOver for the release handler; otherwise it sets overType and overContainer for
// the press handler. While the number pad or a question is showing it returns early and leaves
// that state as it was.
void CaravanMenu::manageContainersHoverStep(std::vector<TooltipLine>& L) {
    ManageContainers& m = manageContainers;
    if (!m.D || !m.disp->visible || (calculator && calculator->visible) ||
        (ConfirmDialogue && ConfirmDialogue->visible))
        return;
    const rt::Stage* s = stage();
    if (!s) return;
    const rt::Point global{s->pointerX(), s->pointerY()};
    const rt::Point p = m.D->globalToLocal(global);

    m.dragSymbol->visible = m.dragging;
    for (const LiquidRow& row : m.liquids) row.light->visible = false;
    m.availableLight->visible = m.prohibitedLight->visible = false;
    m.draggingOver.reset();
    auto rowAt = [&]() -> LiquidRow* {
        // Content coordinates include scrolling, so y = 170 gives 170 / 80, rounded down to row 2.
        // Points above the first row or below the last give null.
        const double r = std::floor(m.liquidsArea->Content->globalToLocal(global).y / rowHeight);
        return r >= 0 && r < double(m.liquids.size()) ? &m.liquids[std::size_t(r)] : nullptr;
    };

    if (m.dragging) {
        // Subtracting the offset saved at the press keeps the picture under the same point of the
        // pointer instead of jumping to its corner.
        m.dragSymbol->x = p.x - m.mouseShiftX;
        m.dragSymbol->y = p.y - m.mouseShiftY;
        // The row the drag came from is not offered as a target, so dropping a container back
        // where it was does nothing.
        if (within(p.x, 20, 570) && within(p.y, availableY, 330) && m.dragFromType != availableKey) {
            m.availableLight->visible = true;
            m.draggingOver = availableKey;
        } else if (within(p.x, 20, 570) && within(p.y, prohibitedY, 410) && m.dragFromType != prohibitedKey) {
            m.prohibitedLight->visible = true;
            m.draggingOver = prohibitedKey;
        } else if (within(p.x, 10, 580) && within(p.y, 10, 260)) {
            if (LiquidRow* row = rowAt(); row && row->type != m.dragFromType) {
                row->light->visible = true;
                m.draggingOver = row->type;
            }
        }
        // The hover target and tooltip are left alone during a drag.
        return;
    }

    // Cleared first, so a press after the pointer has left the strips finds no target.
    m.overType.reset();
    m.overContainer.reset();
    if (!within(p.x, 200, 560)) return;
    if (within(p.y, 10, 260)) {
        if (const LiquidRow* row = rowAt()) {
            // Set for any point of the row within the strip's width, even between cells; the
            // entryAt call further down decides whether there is a container there.
            m.overType = row->type;
            m.overContainer = cellAt(*row->containersArea, global);
        }
    } else {
        const bool available = within(p.y, availableY, 330), prohibited = within(p.y, prohibitedY, 410);
        if (!available && !prohibited) return;
        const auto cell = cellAt(available ? *m.availableArea : *m.prohibitedArea, global);
        if (cell && entryAt(player(), available ? availableKey : prohibitedKey, *cell)) {
            m.overType = available ? availableKey : prohibitedKey;
            m.overContainer = cell;
        }
    }
    const LiquidsContainerEntry* entry = entryAt(player(), m.overType, m.overContainer);
    if (!entry) return;
    const Item item(entry->type, 1);
    const GoodsType* goods = item.itemData().goods;
    const double volume = goods && goods->volume > 0 ? goods->volume : 0;
    const std::array<std::string, 3> texts{
        rt::toUpper(item.name()), upper(volumeCaption) + ": " + rt::numberToString(volume) + Texts::fetch(litres),
        upper(m.overType == prohibitedKey ? returnHint : dragHint)};
    // All three lines get the width of the longest plus 20, which keeps the centred texts aligned
    // with one another. They are placed at heights 5, 30 and 55.
    double widest = 0;
    for (const std::string& text : texts) widest = std::max(widest, EngineText(text, 0, 12, "left").textWidth());
    for (std::size_t n = 0; n < texts.size(); ++n)
        L.push_back({texts[n], 5 + 25 * double(n), 12, "center", widest + 20});
}

// Starts a drag, except for a withdrawn container, where a press asks whether to return that type
// to the free ones. The source is stored as key and index, not as a pointer, and is looked up
// again on release.
void CaravanMenu::clickOnContainer(rt::Event* event) {
    ManageContainers& m = manageContainers;
    if (!m.overContainer || !m.overType) return;
    const LiquidsContainerEntry* entry = entryAt(player(), m.overType, m.overContainer);
    if (!entry) return;
    m.dragFromType = m.overType;
    m.dragFromContainer = m.overContainer;
    // Copied because the question may be answered later, when the entry could have moved.
    const int type = entry->type;
    if (*m.overType == prohibitedKey) {
        if (!ConfirmDialogue) return;
        ConfirmDialogue->setText(upper(returnQuestion));
        ConfirmDialogue->onApprove = [this, type] {
            if (Caravan* c = player()) c->moveLiquidsContainer(type, everything, prohibitedKey, availableKey);
            manageContainers.changes = true;
            updateManageContainers();
        };
        ConfirmDialogue->visible = true;
        return;
    }
    m.dragging = true;
    m.dragSymbol->removeChildren();
    m.dragSymbolInside = Item(type).picture();
    if (m.dragSymbolInside) m.dragSymbol->addChild(m.dragSymbolInside);
    const auto* mouse = dynamic_cast<const rt::MouseEvent*>(event);
    m.mouseShiftX = mouse ? mouse->localX : 0;
    m.mouseShiftY = mouse ? mouse->localY : 0;
}

// Ends a drag. Over a valid target, withdrawing asks for confirmation, a single container moves at
// once, and a larger stack opens the number pad. Anywhere else the drag is simply dropped, since
// the flags at the end are reset in every case.
void CaravanMenu::manageContainersRelease() {
    ManageContainers& m = manageContainers;
    if (!m.D) return;
    Caravan* c = player();
    const LiquidsContainerEntry* entry = entryAt(c, m.dragFromType, m.dragFromContainer);
    const bool up =
        m.disp->visible && !(calculator && calculator->visible) && !(ConfirmDialogue && ConfirmDialogue->visible);
    if (up && m.dragging && m.draggingOver && entry) {
        // Plain copies for the callbacks, which may run after the drag state has changed. They
        // also fetch the caravan again instead of keeping the pointer.
        const int type = entry->type, from = *m.dragFromType, to = *m.draggingOver;
        auto moved = [this] {
            manageContainers.changes = true;
            updateManageContainers();
        };
        if (to == prohibitedKey) {
            ConfirmDialogue->setText(upper(withdrawQuestion));
            ConfirmDialogue->onApprove = [this, type, moved] {
                Caravan* c = player();
                if (!c) return;
                // Withdrawing applies to a container type as a whole, so it is taken from every
                // liquid and from the free ones, not just from the row it was dragged from. The
                // keys are gathered first so that the moves do not alter the map while it is being
                // walked.
                std::vector<int> keys;
                for (const auto& [key, list] : c->liquidsContainers)
                    if (key != prohibitedKey) keys.push_back(key);
                for (const int key : keys) c->moveLiquidsContainer(type, everything, key, prohibitedKey);
                moved();
            };
            ConfirmDialogue->visible = true;
        } else if (entry->amount <= 1) {
            c->moveLiquidsContainer(type, 1, from, to);
            moved();
        } else {
            openEquipmentPad(entry->amount, 1, countPrompt, [this, type, from, to, moved](double count) {
                // The count is rounded down, so an entry of 2.7 moves 2 containers.
                if (Caravan* c = player()) c->moveLiquidsContainer(type, std::floor(count), from, to);
                moved();
            });
        }
    }
    m.dragging = false;
    m.dragSymbol->visible = false;
}

// Finds the liquids that exceed their containers and asks before spilling the surplus. With
// nothing to spill, or no dialogue to ask with, it closes straight away. If the question is not
// approved, the window stays open and the cargo is untouched.
void CaravanMenu::manageContainersApprove() {
    ManageContainers& m = manageContainers;
    Caravan* c = player();
    m.liquidsToSpill.clear();
    if (c)
        for (const auto& stack : c->Cargo) {
            if (!isLiquid(*stack)) continue;
            // Same sum as the row's capacity: amount 12 and room -2 give 10, so 2 are listed for
            // spilling.
            const double volume = stack->amount() + c->maxLiquidAmountBeforeDistribution(stack->type);
            if (stack->amount() > volume)
                m.liquidsToSpill.push_back(std::make_shared<Item>(stack->type, stack->amount() - volume));
        }
    // Shared by both ways out, and run after any spill so that the bottom line and cargo list are
    // refreshed from the final cargo.
    auto close = [this] {
        updateBottomLine();
        manageContainers.disp->visible = false;
        setCargoList();
    };
    if (m.liquidsToSpill.empty() || !ConfirmDialogue) return close();

    std::string lines;
    for (const auto& spill : m.liquidsToSpill) {
        std::string line =
            replaceFirst(Texts::fetch(spillLine), "@amount@", threeDecimals(spill->amount()) + Texts::fetch(litres));
        line = replaceFirst(line, "@liquidname@", spill->name());
        lines += (lines.empty() ? "" : "; ") + rt::toUpper(line);
    }
    ConfirmDialogue->setText(upper(spillIntro) + " " + lines + "." + "\r" + upper(spillQuestion));
    ConfirmDialogue->onApprove = [this, close] {
        // The list is kept in the window's state, so it is still there when the answer comes.
        if (Caravan* c = player())
            for (const auto& spill : manageContainers.liquidsToSpill) c->reduceCargo(spill->type, spill->amount());
        close();
    };
    ConfirmDialogue->visible = true;
}

// Closes at once when nothing was moved. Otherwise it asks first, and on approval restores the
// container lists and flags copied at opening.
void CaravanMenu::manageContainersCancel() {
    ManageContainers& m = manageContainers;
    if (!m.changes || !ConfirmDialogue) {
        m.disp->visible = false;
        return;
    }
    ConfirmDialogue->setText(upper(cancelQuestion));
    ConfirmDialogue->onApprove = [this] {
        ManageContainers& m = manageContainers;
        if (Caravan* c = player()) {
            c->liquidsContainers = m.lcCopy;
            // Both sizes limit the loop, so a cargo list whose length has changed since opening is
            // not read or written past its end.
            for (std::size_t i = 0; i < c->Cargo.size() && i < m.inUseCopy.size(); ++i)
                c->Cargo[i]->inUse = m.inUseCopy[i];
        }
        m.disp->visible = false;
    };
    ConfirmDialogue->visible = true;
}

// Takes the window apart, inner strips before the panel that holds them. Areas and buttons are
// tested because they stay null if the window was never opened.
void CaravanMenu::removeManageContainers() {
    ManageContainers& m = manageContainers;
    for (const LiquidRow& row : m.liquids) row.containersArea->remove();
    for (const auto& area : {m.liquidsArea, m.availableArea, m.prohibitedArea})
        if (area) area->remove();
    for (const auto& button : {m.OKButton, m.cancelButton})
        if (button) button->remove();
    if (m.D) m.D->remove();
    // The reset also empties disp and D, which is what makes opening, updating, hovering and
    // releasing return early from now on.
    m = ManageContainers{};
}

} // namespace q2
