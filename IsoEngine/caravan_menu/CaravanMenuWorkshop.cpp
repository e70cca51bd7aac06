/*
 * Lists the workshop's recipes as rows and carries out the production the player confirms.
 * buildWorkshop creates the scroll area, and updateWorkshop fills it from the recipe table, the
 * player's cargo and skills, and the runs already made today. A click passes through
 * clickOnWorkshopItem, a quantity pad when more than one run may be chosen, and produceItem, whose
 * approval handler changes the cargo and rebuilds the list. Rows are addressed by their position
 * in workshopItems, so an index holds only until the next rebuild.
 */
#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double barWidth = 10, pictureBox = 80, pictureScale = 0.32, textX = 100, textRight = 600;
constexpr double nameY = 8, requirementsY = 40, chipStep = 20, chipHeight = 17, dailyY = 76;
constexpr double nameSize = 14, chipSize = 11, lineSize = 12;
constexpr unsigned metFill = 0x707070, unmetFill = 0x303030, chipOutline = 0xB0B0B0;

std::string upper(const std::string& text) { return rt::toUpper(text); }
std::string amountText(double x) { return MathFunctions::NumberFormat(x, 3, true); }

// Ties a recipe's skill string to its caption number and to the Caravan method that yields the
// value, so showing and testing a skill share one lookup.
struct SkillCaption {
    const char* skill;
    int text;
    double (Caravan::*value)() const;
};
constexpr std::array<SkillCaption, 6> skillCaptions{{
    {"doctor", 1556, &Caravan::doctorSkill},
    {"veterinary", 1557, &Caravan::veterinarySkill},
    {"mechanic", 1558, &Caravan::mechanicSkill},
    {"hunting", 1559, &Caravan::huntingSkill},
    {"collecting", 1560, &Caravan::collectingSkill},
    {"smuggling", 1561, &Caravan::smugglingSkill},
}};

// Needs an exact match. For an unknown skill the caller gets null, shows the raw string and has no
// value to compare.
const SkillCaption* skillCaption(const std::string& skill) {
    for (const SkillCaption& s : skillCaptions)
        if (skill == s.skill) return &s;
    return nullptr;
}

std::string itemName(int type) { return upper(Item(type, 1).name()); }

struct Chip {
    std::string text;
    bool met;
};

// Chips from the right edge leftward; a chip that would run past the line's start opens a
// new line 20 px lower, and only the first line leaves room for the label.
void layChips(rt::Container& panel, const std::vector<Chip>& chips, double labelEnd) {
    double right = textRight, y = requirementsY, lineStart = labelEnd;
    for (const Chip& chip : chips) {
        auto text = std::make_shared<EngineText>(chip.text, 0xFFFFFF, chipSize, "left", 0, 0);
        const double width = text->textWidth() + 10;
        // The second test keeps a chip wider than a whole line from wrapping again when it is
        // already first on its line; it is simply drawn past the start.
        if (right - width < lineStart && right < textRight) {
            right = textRight;
            y += chipStep;
            lineStart = textX;
        }
        auto shape = panel.make<rt::Shape>();
        shape->graphics.lineStyle(1, chipOutline);
        shape->graphics.beginFill(chip.met ? metFill : unmetFill);
        shape->graphics.drawRect(right - width, y, width, chipHeight);
        shape->graphics.endFill();
        text->x = right - width + 4;
        text->y = y;
        panel.addChild(text);
        // Leaves a gap of 4: a chip 60 wide at the right edge covers 540 to 600, and the next one
        // ends at 536.
        right -= width + 4;
    }
}

} // namespace

// The workshop page must already exist in categoriesNormal, as it is dereferenced unchecked. The
// area has to be assigned before updateWorkshop, which returns at once without it.
void CaravanMenu::buildWorkshop() {
    rt::Container& controls = *categoriesNormal[workshopPage];
    workshopBackground = controls.make<rt::Container>();
    rt::Graphics& g = workshopBackground->graphics;
    g.beginFill(0x000000, 0.6);
    g.drawRect(workshopX, workshopY, workshopWidth, workshopHeight);
    g.endFill();
    drawConcaveRect(g, workshopX - 1, workshopY - 1, workshopWidth + 2, workshopHeight + 2);
    workshopArea = std::make_shared<ScrollableArea>(workshopWidth, workshopHeight, workshopWidth, workshopHeight, true,
                                                    false, false, 3, barWidth);
    workshopArea->x = workshopX;
    workshopArea->y = workshopY;
    controls.addChild(workshopArea);
    updateWorkshop();
}

// Rebuilds every row from scratch, so it must run again whenever cargo, skills or today's counts
// change. With no caravan or game data the list is left empty.
void CaravanMenu::updateWorkshop() {
    if (!workshopArea) return;
    // The click handlers capture this menu, so they are taken off before the rows are let go.
    for (const WorkshopItem& row : workshopItems) row.DO->removeEventListeners(rt::events::CLICK);
    workshopItems.clear();
    workshopArea->clearAll();
    const Caravan* c = player();
    if (!c || !GD) {
        workshopArea->updateSize();
        return;
    }
    for (const auto& [number, recipe] : GameData::workshopRecipes) {
        WorkshopItem row;
        row.outcome = recipe.outcome;
        row.outcomeAmount = recipe.outcomeAmount;
        row.originalInd = number;
        auto panel = std::make_shared<rt::Container>();
        // This pointer is also the row's identity: clickOnWorkshopItem compares it with the
        // event's currentTarget.
        row.DO = panel;
        rt::Graphics& back = panel->graphics;
        back.beginFill(0x000000, 0.35);
        back.drawRect(0, 0, workshopRowWidth, workshopRowHeight);
        back.endFill();
        row.lightBG = panel->make<rt::Shape>();
        row.lightBG->graphics.beginFill(0xFFFFFF, 0.12);
        row.lightBG->graphics.drawRect(0, 0, workshopRowWidth, workshopRowHeight);
        row.lightBG->graphics.endFill();
        row.lightBG->visible = false;
        auto frame = panel->make<rt::Shape>();
        drawConcaveRect(frame->graphics, 0, 0, workshopRowWidth, workshopRowHeight);
        drawConcaveRect(frame->graphics, 10, 10, pictureBox, pictureBox);
        auto picture = panel->make<rt::Container>();
        picture->x = picture->y = 10;
        if (auto image = Item(recipe.outcome, 1).picture()) {
            image->scaleX = image->scaleY = pictureScale;
            picture->addChild(image);
        }
        std::string name = itemName(recipe.outcome);
        if (recipe.outcomeAmount != 1) name += " X " + rt::numberToString(recipe.outcomeAmount);
        panel->addChild(std::make_shared<EngineText>(name, 0xFFFFFF, nameSize, "left", textX, nameY));
        auto label = std::make_shared<EngineText>(upper(Texts::fetch(1555)) + ": ", 0xFFFFFF, lineSize, "left", textX,
                                                  requirementsY);
        panel->addChild(label);

        std::vector<Chip> chips;
        for (const WorkshopRecipe::Material& m : recipe.requiredMaterials) {
            const Item* stack = c->findCargo(m.type);
            bool met = false;
            if (stack) {
                // The stored amount, not the shown one: 0.76 reads 0.8 but holds no run of 0.8.
                const double runs = std::floor((stack->_amount - stack->inUse) / m.amount);
                // Amounts in use are not available: 7 stored with 2 in use, at 2 per run, gives
                // floor(2.5) = 2 runs. The scarcest material sets maxAmount. A missing one does
                // not lower it, but its unmet chip blocks the row.
                met = runs > 0;
                row.maxAmount = std::min(row.maxAmount, runs);
            }
            chips.push_back({itemName(m.type) + " x " + rt::numberToString(m.amount), met});
        }
        for (const int tool : recipe.requiredTools) {
            const GoodsType* goods = Item::getDataFromType(tool).goods;
            // A device counts only if at least one is working; any other tool just has to be in
            // the cargo.
            const bool met = goods && goods->device ? c->devicesWorking(tool) > 0 : c->findCargo(tool) != nullptr;
            chips.push_back({itemName(tool), met});
        }
        // Ends as the smallest value-to-minimum ratio among the skills that are met, so the
        // weakest of them sets the daily rate.
        double ratio = std::numeric_limits<double>::infinity();
        for (const WorkshopRecipe::Skill& s : recipe.requiredSkills) {
            const SkillCaption* caption = skillCaption(s.skill);
            // NAN fails the comparison with the minimum, so an unknown skill with a positive
            // minimum stays unmet.
            const double value = caption ? (c->*caption->value)() : NAN;
            bool met = false;
            if (!(s.min > 0)) {
                // No minimum to divide by: anybody meets it, at the plain rate.
                met = true;
                ratio = std::min(ratio, 1.0);
            } else if (value >= s.min) {
                met = true;
                ratio = std::min(ratio, value / s.min);
            }
            chips.push_back(
                {upper(caption ? Texts::fetch(caption->text) : s.skill) + ": " + rt::numberToString(s.min), met});
        }
        for (const Chip& chip : chips)
            if (!chip.met) row.canProduce = false;
        layChips(*panel, chips, textX + label->textWidth());

        // Still infinite when the recipe asks for no skill or none is met; the plain daily rate is
        // shown then.
        if (!std::isfinite(ratio)) ratio = 1;
        // Rounds to the nearest whole run: a skill of 6 against a minimum of 4 gives 1.5, and at 3
        // runs per day 4.5 becomes 5.
        row.runsPerDay = std::floor(ratio * recipe.perDay + 0.5);
        // producedToday is indexed by recipe number and grows only when something is made, so a
        // number past its end means no runs yet.
        const double made =
            number >= 0 && std::size_t(number) < GD->producedToday.size() ? GD->producedToday[std::size_t(number)] : 0;
        const double left = row.runsPerDay - made;
        if (!(left > 0)) row.canProduce = false;
        row.maxAmount = std::min(row.maxAmount, left);
        // A liquid outcome is cut to the free container room, so runs beyond it would only
        // waste their materials.
        const GoodsType* outcomeGoods = Item::getDataFromType(recipe.outcome).goods;
        if (outcomeGoods && outcomeGoods->liquid && recipe.outcomeAmount > 0) {
            // Counts whole runs: room for 25 at 10 per run allows 2. Room for less than one run
            // blocks the row, which none of the earlier tests would catch.
            row.maxAmount =
                std::min(row.maxAmount, std::floor(c->maxLiquidAmount(recipe.outcome) / recipe.outcomeAmount));
            if (!(row.maxAmount >= 1)) row.canProduce = false;
        }

        panel->addChild(std::make_shared<EngineText>(
            upper(Texts::replace(Texts::fetch(2864), "@number@", rt::numberToString(row.runsPerDay))), 0xFFFFFF,
            lineSize, "left", textX, dailyY));
        const std::string produce =
            row.canProduce ? Texts::replace(Texts::fetch(1562), "@number@", rt::numberToString(row.maxAmount))
                           : Texts::fetch(1563);
        panel->addChild(std::make_shared<EngineText>(upper(produce), 0xFFFFFF, lineSize, "right", textX, nameY + 2,
                                                     textRight - textX));
        if (row.canProduce) {
            panel->buttonMode = true;
            panel->mouseChildren = false;
            panel->addEventListener(rt::events::CLICK, [this](rt::Event& e) { clickOnWorkshopItem(&e); });
        } else {
            // Added after the row's other children so that it dims them all. Such a row gets no
            // click listener.
            auto veil = panel->make<rt::Shape>();
            veil->graphics.beginFill(0x000000, 0.3);
            veil->graphics.drawRect(0, 0, workshopRowWidth, workshopRowHeight);
            veil->graphics.endFill();
        }
        workshopItems.push_back(std::move(row));
    }
    // Moves the producible rows to the front while both halves keep recipe order. It must precede
    // the placing below, where the index decides the height; reordering does not upset clicks,
    // since they match by pointer.
    std::stable_partition(workshopItems.begin(), workshopItems.end(),
                          [](const WorkshopItem& row) { return row.canProduce; });
    for (std::size_t k = 0; k < workshopItems.size(); ++k)
        workshopArea->addContent(workshopItems[k].DO, 10, 10 + workshopRowPitch * double(k), NAN, NAN, true);
    workshopArea->updateSize();
}

// A null event matches no row, as every row has a panel, and the click is dropped.
void CaravanMenu::clickOnWorkshopItem(rt::Event* event) {
    const rt::DisplayObject* target = event ? event->currentTarget : nullptr;
    const auto found = std::find_if(workshopItems.begin(), workshopItems.end(),
                                    [target](const WorkshopItem& row) { return row.DO.get() == target; });
    if (found == workshopItems.end()) return;
    const int ind = int(found - workshopItems.begin());
    // With exactly one run possible there is nothing to choose, so the quantity pad is skipped.
    if (found->maxAmount == 1) {
        produceItem(ind, 1);
        return;
    }
    openEquipmentPad(found->maxAmount, 1, 1580, [this, ind](double runs) { produceItem(ind, runs); });
}

// Only fills in and shows the question; cargo and counts stay untouched until onApprove runs.
// amount is in runs, total in units of the outcome: 3 runs at 2 each make 6.
void CaravanMenu::produceItem(int ind, double amount) {
    if (ind < 0 || ind >= int(workshopItems.size()) || !ConfirmDialogue) return;
    const WorkshopItem& row = workshopItems[std::size_t(ind)];
    const auto recipe = GameData::workshopRecipes.find(row.originalInd);
    if (recipe == GameData::workshopRecipes.end()) return;
    const double total = amount * row.outcomeAmount;
    std::string product = Item(row.outcome, 1).name();
    if (total != 1) product += " X " + amountText(total);
    std::string materials;
    for (const WorkshopRecipe::Material& m : recipe->second.requiredMaterials) {
        if (!materials.empty()) materials += ", ";
        materials += itemName(m.type) + " X " + amountText(m.amount * amount);
    }
    ConfirmDialogue->setText(upper(Texts::replace(Texts::fetch(1564), "@item@", product)) + "\n\n" + materials +
                             "\n\n" + upper(Texts::fetch(1565)));
    ConfirmDialogue->altVar = std::pair<int, double>(ind, amount);
    // Copied out because row refers into workshopItems, which a rebuild clears before the answer
    // may come. The recipe is likewise looked up again by number inside the handler.
    const int number = row.originalInd, outcome = row.outcome;
    ConfirmDialogue->onApprove = [this, number, outcome, total, amount] {
        Caravan* c = player();
        const auto found = GameData::workshopRecipes.find(number);
        if (!c || !GD || found == GameData::workshopRecipes.end()) return;
        // The outcome goes in before the materials leave, the same state of the cargo in which
        // updateWorkshop measured the room for liquids.
        c->addCargo(outcome, total);
        for (const WorkshopRecipe::Material& m : found->second.requiredMaterials)
            c->reduceCargo(m.type, m.amount * amount);
        if (number >= 0) {
            // Grows with zeros just far enough for this recipe: number 5 needs a size of 6.
            if (GD->producedToday.size() <= std::size_t(number)) GD->producedToday.resize(std::size_t(number) + 1, 0);
            // Counts runs, not units, to match runsPerDay: 3 runs of a recipe yielding 2 add 3.
            GD->producedToday[std::size_t(number)] += amount;
        }
        // Refreshes the limits after the change. Indexes handed out earlier no longer fit the list
        // from here on.
        updateWorkshop();
    };
    ConfirmDialogue->onCancel = [] {};
    ConfirmDialogue->visible = true;
}

// Meant to be called with the pointer's current position. While the confirmation or the calculator
// is open it returns first, so the highlight stays as it was.
void CaravanMenu::workshopHoverStep(double pointerX, double pointerY) {
    if ((ConfirmDialogue && ConfirmDialogue->visible) || (calculator && calculator->visible) || !workshopArea) return;
    for (const WorkshopItem& row : workshopItems) row.lightBG->visible = false;
    // Written as a negated range so that NAN coordinates also count as outside.
    if (!(pointerX >= 20 && pointerX <= 630 && pointerY >= 10 && pointerY <= 460)) return;
    // Converting into the content's own coordinates takes the scroll position into account.
    const double cy = workshopArea->Content->globalToLocal({pointerX, pointerY}).y;
    const double r = std::floor((cy - 10) / workshopRowPitch);
    // The floor alone would also accept the gap beneath a row, so the distance from the row's top
    // is checked against its height. The lower bound on r comes before the index is used.
    if (r >= 0 && cy - workshopRowPitch * r - 10 <= workshopRowHeight && r < double(workshopItems.size()) &&
        workshopItems[std::size_t(r)].canProduce)
        workshopItems[std::size_t(r)].lightBG->visible = true;
}

// Listeners come off while the rows still exist. With workshopArea reset, later calls to
// updateWorkshop and workshopHoverStep return early.
void CaravanMenu::removeWorkshop() {
    for (const WorkshopItem& row : workshopItems) row.DO->removeEventListeners(rt::events::CLICK);
    workshopItems.clear();
    if (workshopArea) workshopArea->remove();
    workshopArea.reset();
    workshopBackground.reset();
}

} // namespace q2
