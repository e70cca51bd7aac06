/*
 * Builds and refreshes the overview page of the caravan menu: figures in three columns, a table of
 * supplies, a box of sharing buttons, four more buttons and a window of collective skills. The
 * build methods run first and lay out captions and mostly empty text fields, keeping handles to
 * the fields that change in maps keyed by name or in a vector kept in skill order. The update
 * methods then read the first caravan through player() and write formatted text into those fields.
 * Without a caravan they write zeros. Button clicks call actions on the caravan and finish with
 * updateData().
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/ItemTypes.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/CaravanConsProd.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"
#include "shell/SettingsWindow.h"

namespace q2 {

namespace {

constexpr double figureSize = 12, supplySize = 12, skillSize = 14;
constexpr double figureWidth = 200, figureRowHeight = 22;
// Columns are 220 apart and a figure is 200 wide, so a gap of 20 remains. The first column ends at
// 215, the next starts at 235, and the dividing line drawn at 225 falls midway.
constexpr std::array<double, 3> columnX{15, 235, 455};
// Six rows of 22 starting at 15 end at 147, just above the rule at 150. A seventh row would cross
// it.
constexpr double figuresTop = 15, figuresBottom = 150;
constexpr double suppliesTop = 162, supplyRowHeight = 20, suppliesBottom = 310;
constexpr std::array<double, 4> supplyColumnX{15, 150, 310, 470};
constexpr double boxX = 15, boxY = 320, boxWidth = 425, boxHeight = 140;
// 30 * 0.8 gives a button 24 wide and high on screen; the captions beside the buttons are placed
// from this scaled size.
constexpr double shareButtonScale = 0.8, shareButtonSize = 30 * shareButtonScale;
constexpr double skillsPanelX = 240, skillsPanelY = 47, skillsPanelSize = 400;
constexpr double skillsAreaWidth = 345, skillsAreaHeight = 320, skillRowHeight = 40;
// Ids of unit texts, passed to Texts::fetch by unit() and perDay().
constexpr int mealsUnit = 939, litreUnit = 11, kgUnit = 12, gramUnit = 13, wattUnit = 940, dayUnit = 941, kmUnit = 943;
// An item id, looked up in the production and consumption lists, not a text id like the constants
// above.
constexpr int meds = 63;

std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }

// A figure that is no number (the sight of nobody) reads 0.
double finite(double x) { return std::isfinite(x) ? x : 0; }
std::string whole(double x) { return MathFunctions::NumberFormat(finite(x), 0); }
std::string oneDecimal(double x) { return rt::numberToString(std::floor(finite(x) * 10 + 0.5) / 10); }

// Takes the first entry for the item and does not add up duplicates. An item missing from the list
// counts as 0, so callers need no check of their own.
double amountOf(const std::vector<ItemAmount>& list, int item) {
    const auto found = std::find_if(list.begin(), list.end(), [item](const ItemAmount& a) { return a.item == item; });
    return found != list.end() ? found->amount : 0;
}

// The leading space is part of the result, so callers append it straight to the number.
std::string unit(int id) { return " " + Texts::fetch(id); }
std::string perDay(int id) { return unit(id) + "/" + Texts::fetch(dayUnit); }

// The water carried inside the food of the cargo.
double waterInFoodCargo(const Caravan& c) {
    double water = 0;
    for (const auto& stack : c.Cargo) {
        // Stacks without goods data are skipped. The finite check keeps one food with no usable
        // water value from turning the whole sum into NaN. The value is used as a fraction of the
        // weight: 0.6 for 10 units of 0.5 each adds 3.
        const GoodsType* goods = stack->itemData().goods;
        if (goods && goods->food && std::isfinite(goods->waterPercentage))
            water += goods->waterPercentage * stack->amount() * stack->weightPerUnit();
    }
    return water;
}

using Getter = double (Caravan::*)() const;
// Maps a skill's name to the Caravan method that computes it. An unknown name gives nullptr, which
// callers must test before calling; updateCollectiveSkills() then shows 0.
Getter skillGetter(std::string_view name) {
    static const std::map<std::string_view, Getter> getters{
        {"doctorSkill", &Caravan::doctorSkill},         {"veterinarySkill", &Caravan::veterinarySkill},
        {"mechanicSkill", &Caravan::mechanicSkill},     {"huntingSkill", &Caravan::huntingSkill},
        {"collectingSkill", &Caravan::collectingSkill}, {"sight", &Caravan::sight},
        {"smugglingSkill", &Caravan::smugglingSkill},
    };
    const auto found = getters.find(name);
    return found != getters.end() ? found->second : nullptr;
}

// One line of the figures. The stem is the key under which the build step stores the two text
// fields and the update step finds them again.
struct FigureRow {
    const char* stem; // empty: a blank row
    int title;
};
constexpr std::array<std::array<FigureRow, 6>, 3> figureColumns{{
    {{{"totalMen", 904},
      {"volunteers", 905},
      {"mercenaries", 906},
      {"prisoners", 907},
      {"slaves", 908},
      {"other", 909}}},
    {{{"averageMorale", 910}, {"totalSalary", 911}, {"", 0}, {"animals", 912}, {"carts", 913}, {"cars", 914}}},
    {{{"maxCapacity", 26}, {"availableCapacity", 915}, {"", 0}, {"maxSpeed", 916}, {"moving", 4}, {"visibility", 917}}},
}};

struct SupplyName {
    const char* name;
    int title;
};
// The order here is the order of the table rows, and the names must match those passed to fill()
// in updateSupplies().
constexpr std::array<SupplyName, 6> supplyNames{
    {{"food", 15}, {"water", 14}, {"meds", 16}, {"forage", 17}, {"fuel", 18}, {"electricity", 19}}};

struct ShareOut {
    int caption;
    void (CaravanMenu::*action)();
};
// Laid out column by column: the first three entries go to the left half of the box, the last
// three to the right.
constexpr std::array<ShareOut, 6> shareOuts{{
    {924, &CaravanMenu::distributeWeaponsAndAmmoFunction},
    {925, &CaravanMenu::distributeAmmoOnlyFunction},
    {926, &CaravanMenu::distributeArmorFunction},
    {898, &CaravanMenu::distributeCartsFunction},
    {899, &CaravanMenu::distributePassengersFunction},
    {927, &CaravanMenu::distributeNoPassengersFunction},
}};

std::shared_ptr<EngineText> addText(rt::Container& into, const std::string& text, double size, const std::string& align,
                                    double x, double y, double width = NAN, unsigned colour = 0xFFFFFF) {
    auto field = std::make_shared<EngineText>(text, colour, size, align, x, y, width);
    into.addChild(field);
    return field;
}

} // namespace

// Both containers for overviewPage must exist already, as they are dereferenced at once. The
// skills window is built last, so it follows the buttons in the child order of controls.
void CaravanMenu::buildOverview() {
    rt::Container& text = *categoriesMask[overviewPage];
    rt::Container& controls = *categoriesNormal[overviewPage];
    buildOverviewFigures(text);
    buildSupplies(text);
    buildDistributeBox(text, controls);
    buildOverviewButtons(controls);
    buildSkillsWindow(controls);
}

void CaravanMenu::buildOverviewFigures(rt::Container& text) {
    for (std::size_t column = 0; column < figureColumns.size(); ++column)
        for (std::size_t row = 0; row < figureColumns[column].size(); ++row) {
            const FigureRow& figure = figureColumns[column][row];
            // A blank row makes no fields, but its index still counts towards y, which leaves the
            // visible gap.
            if (!*figure.stem) continue;
            const double x = columnX[column], y = figuresTop + figureRowHeight * double(row);
            // Title and value start at the same x, the value being aligned to the right edge of
            // the 200-wide cell. They could overlap, so updateOverviewValue() shortens the title
            // to fit.
            overviewFigures[figure.stem] = {addText(text, "", figureSize, "left", x, y),
                                            addText(text, "", figureSize, "right", x, y, figureWidth)};
        }
    auto rules = text.make<rt::Shape>();
    rules->graphics.lineStyle(1, 0xFFFFFF);
    for (const double x : {columnX[1] - 10, columnX[2] - 10}) {
        rules->graphics.moveTo(x, figuresTop - 5);
        rules->graphics.lineTo(x, figuresBottom);
    }
    rules->graphics.moveTo(columnX[0] - 5, figuresBottom);
    rules->graphics.lineTo(grooveX - 5, figuresBottom);
    rules->graphics.moveTo(columnX[0] - 5, suppliesBottom);
    rules->graphics.lineTo(grooveX - 5, suppliesBottom);
}

void CaravanMenu::buildSupplies(rt::Container& text) {
    const std::array<int, 3> heads{920, 921, 922};
    // Column 0 holds the supply names and has no heading, hence k + 1.
    for (std::size_t k = 0; k < heads.size(); ++k)
        addText(text, upper(heads[k]) + ":", supplySize, "left", supplyColumnX[k + 1], suppliesTop);
    for (std::size_t row = 0; row < supplyNames.size(); ++row) {
        // The headings take the first line, so food sits at 162 + 20 = 182 and electricity at 282.
        const double y = suppliesTop + supplyRowHeight * double(row + 1);
        supplies[supplyNames[row].name] = {
            addText(text, upper(supplyNames[row].title) + ":", supplySize, "left", supplyColumnX[0], y),
            addText(text, "", supplySize, "left", supplyColumnX[1], y),
            addText(text, "", supplySize, "left", supplyColumnX[2], y),
            addText(text, "", supplySize, "left", supplyColumnX[3], y),
        };
    }
}

void CaravanMenu::buildDistributeBox(rt::Container& text, rt::Container& controls) {
    auto frame = controls.make<rt::Shape>();
    drawConcaveRect(frame->graphics, boxX, boxY, boxWidth, boxHeight);
    addText(text, upper(923), figureSize, "center", boxX, boxY + 4, boxWidth);
    constexpr double columnWidth = boxWidth / 2, firstRow = boxY + 30, rowStep = 35, captionGap = 8;
    for (std::size_t k = 0; k < shareOuts.size(); ++k) {
        // Integer division picks the column and the remainder the row: k = 4 gives column 1, row
        // 1, so x = 25 + 212.5 = 237.5 and y = 350 + 35 = 385.
        const double x = boxX + 10 + columnWidth * double(k / 3), y = firstRow + rowStep * double(k % 3);
        // The member pointer is copied into the lambda, so the click does not depend on the loop
        // variable. The captured this means the menu must outlive its buttons.
        auto button = std::make_shared<Button>(1, [this, action = shareOuts[k].action] { (this->*action)(); });
        button->scaleX = button->scaleY = shareButtonScale;
        button->x = x;
        button->y = y;
        controls.addChild(button);
        distributeButtons.push_back(button);
        const double captionX = x + shareButtonSize + captionGap;
        auto caption = std::make_shared<EngineText>(upper(shareOuts[k].caption), 0xFFFFFF, figureSize, "left", captionX,
                                                    0, columnWidth - (captionX - x) - 10, NAN, true, true);
        // The height is known only once the caption has been built with its text and width, so it
        // is created at y 0 and then centred on the button. A text height of 20 gives y + 12 - 12,
        // level with the button's top.
        caption->y = y + shareButtonSize / 2 - (caption->textHeight() + 4) / 2; // 2-pixel gutters
        text.addChild(caption);
    }
}

void CaravanMenu::buildOverviewButtons(rt::Container& controls) {
    constexpr double x = 447, top = 325, step = 35;
    auto add = [&](int caption, std::size_t row, Button::Function click) {
        auto button = std::make_shared<Button>(2, std::move(click), upper(caption));
        button->x = x;
        button->y = top + step * double(row);
        controls.addChild(button);
        return button;
    };
    skillsButton = add(928, 0, [this] { seeSkillsFunction(); });
    settingsButton = add(36, 1, [this] {
        // Tested at click time, because building this page does not create the settings window.
        if (settingsWindow) settingsWindow->visible = true;
    });
    weightChartButton = add(1202, 2, [this] {
        showWeightChart();
        redrawWeightChart();
    });
    manageContainersButton = add(1216, 3, [this] { openManageContainers(); });
}

void CaravanMenu::buildSkillsWindow(rt::Container& controls) {
    skillsWindow = menuWindow();
    controls.addChild(skillsWindow);
    auto panel = std::make_shared<Dialogue>(skillsPanelSize, skillsPanelSize);
    panel->x = skillsPanelX;
    panel->y = skillsPanelY;
    skillsWindow->addChild(panel);
    constexpr double inner = 20, innerWidth = skillsPanelSize - 2 * inner, innerHeight = 335;
    auto dark = panel->make<rt::Shape>();
    dark->graphics.beginFill(0x000000, 0.35);
    dark->graphics.drawRect(inner, inner, innerWidth, innerHeight);
    dark->graphics.endFill();
    panel->drawRectangle(inner, inner, innerWidth, innerHeight);

    // The area of 345 by 320 is inset by 7 in the dark rectangle of 360 by 335, leaving 8 free on
    // the right and at the bottom.
    skillsScrollable = std::make_shared<ScrollableArea>(skillsAreaWidth, skillsAreaHeight, NAN, NAN, true, false, true);
    skillsScrollable->x = inner + 7;
    skillsScrollable->y = inner + 7;
    panel->addChild(skillsScrollable);
    for (std::size_t k = 0; k < Caravan::skillsList.size(); ++k) {
        const double y = 10 + skillRowHeight * double(k);
        auto caption =
            std::make_shared<EngineText>(upper(Caravan::skillsList[k].name), 0xF1E2C0, skillSize, "left", 10, y);
        auto value = std::make_shared<EngineText>("", 0xF1E2C0, skillSize, "right", 10, y, skillsAreaWidth - 30);
        skillsScrollable->addContent(caption, NAN, NAN, NAN, NAN, true);
        skillsScrollable->addContent(value, NAN, NAN, NAN, NAN, true);
        // Index k here must stay equal to the index in Caravan::skillsList, since
        // updateCollectiveSkills() pairs them by position. Building twice without clearing the
        // vector would leave the newer fields without updates.
        collectiveSkillValues.push_back(value);
    }
    // Called after the loop so that the size takes in all the rows.
    skillsScrollable->updateSize();

    auto close = std::make_shared<Button>(
        2, [this] { closeSkillsWindow(); }, upper(902));
    close->x = (skillsPanelSize - 206) / 2;
    close->y = inner + innerHeight + 10;
    panel->addChild(close);
    // Fills the value fields, created empty above, at once; this works without a caravan too.
    updateCollectiveSkills();
}

void CaravanMenu::updateCollectiveSkills() {
    const Caravan* c = player();
    for (std::size_t k = 0; k < collectiveSkillValues.size() && k < Caravan::skillsList.size(); ++k) {
        const CaravanSkillEntry& row = Caravan::skillsList[k];
        const Getter getter = skillGetter(row.varName);
        // The multiplier is applied before rounding, so a skill of 0.456 with a multiplier of 100
        // shows 46, not 0.
        const double value = c && getter ? (c->*getter)() * row.multiplier : 0;
        collectiveSkillValues[k]->setText(rt::numberToString(std::floor(finite(value) + 0.5)));
    }
}

// Writes one figure and cuts its title so that it does not run into the value. A stem with no
// fields is ignored.
void CaravanMenu::updateOverviewValue(std::string_view stem, const std::string& title, const std::string& value,
                                      double width) {
    const auto found = overviewFigures.find(stem);
    if (found == overviewFigures.end()) return;
    EngineText& titleField = *found->second.title;
    // The value has to be set before its width is measured, as the title gets only what is left: a
    // width of 200 and a value 40 wide leave 200 - 40 - 30 = 130.
    found->second.value->setText(value);
    const double room = width - found->second.value->textWidth() - 30;
    // Character boundaries of the title; the prefixes grow in width, so the first one to pass
    // the room is found by halving.
    std::vector<std::size_t> ends;
    // In UTF-8, bytes of the form 10xxxxxx continue a character. A position counts as an end only
    // if the next byte is not one of these, so a cut never splits a letter.
    for (std::size_t i = 1; i <= title.size(); ++i)
        if (i == title.size() || (static_cast<unsigned char>(title[i]) & 0xC0) != 0x80) ends.push_back(i);
    // Prefix k has k + 1 characters. Measuring writes the prefix into the visible field, so the
    // final setText() below is needed whatever the outcome.
    auto overflows = [&](std::size_t k) {
        titleField.setText(title.substr(0, ends[k]));
        return titleField.textWidth() > room;
    };
    std::string shown = title;
    // Tests the title without its last character; if that fits, the title is shown whole. Titles
    // of one character or none are never cut.
    if (ends.size() > 1 && overflows(ends.size() - 2)) {
        std::size_t low = 0, high = ends.size() - 2; // the first overflowing prefix lies in [low, high]
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (overflows(mid)) high = mid;
            else low = mid + 1;
        }
        // The prefix before the first overflowing one is the longest that fits. With ten ASCII
        // letters where seven are too wide, low and high go from 0, 8 to 5, 8, then 5, 6 and 6, 6;
        // ends[5] = 6 letters remain, followed by a dot. If even one letter is too wide, only the
        // dot is left.
        shown = title.substr(0, low > 0 ? ends[low - 1] : 0) + ".";
    }
    titleField.setText(shown + ":");
}

// Returns a pointer that the caller does not own, to the first caravan, or null when there is no
// game data or no caravan.
Caravan* CaravanMenu::player() const { return GD && !GD->Caravans.empty() ? GD->Caravans[0].get() : nullptr; }

void CaravanMenu::updateOverviewFigures() {
    if (!player()) {
        for (const auto& column : figureColumns)
            for (const FigureRow& row : column)
                if (*row.stem) updateOverviewValue(row.stem, upper(row.title), "0");
        return;
    }
    const Caravan& c = *player();
    auto people = [&c](auto which) { return double(std::count_if(c.People.begin(), c.People.end(), which)); };
    auto ofCategory = [&](int category) {
        return people([category](const auto& p) { return p->category == category; });
    };
    auto units = [&c](int category) {
        return double(std::count_if(c.Transport.begin(), c.Transport.end(),
                                    [category](const auto& u) { return u->category() == category; }));
    };
    double wages = 0;
    // Only mercenaries count towards wages, and finite() keeps a single unusable salary from
    // spoiling the sum.
    for (const auto& p : c.People)
        if (p->category == PersonCategory::mercenary) wages += finite(p->salary);
    // Relies on the numeric order of the categories: whatever lies outside the range from
    // volunteer to slave is counted here.
    const double others = people(
        [](const auto& p) { return p->category < PersonCategory::volunteer || p->category > PersonCategory::slave; });
    // Every stem in figureColumns that is not empty needs an entry here, because the lookup below
    // uses its result without testing for a miss. Available capacity is not clamped and turns
    // negative when the cargo exceeds the maximum.
    const std::vector<std::pair<const char*, std::string>> values{
        {"totalMen", whole(double(c.People.size()))},
        {"volunteers", whole(ofCategory(PersonCategory::volunteer))},
        {"mercenaries", whole(ofCategory(PersonCategory::mercenary))},
        {"prisoners", whole(ofCategory(PersonCategory::prisoner))},
        {"slaves", whole(ofCategory(PersonCategory::slave))},
        {"other", whole(others)},
        {"averageMorale", whole(c.morale())},
        {"totalSalary", whole(wages)},
        {"animals", whole(units(TransportCategory::animal))},
        {"carts", whole(units(TransportCategory::cart))},
        {"cars", whole(units(TransportCategory::vehicle))},
        {"maxCapacity", whole(c.maxCargo())},
        {"availableCapacity", whole(c.maxCargo() - c.totalCargo())},
        {"maxSpeed", oneDecimal(c.speed())},
        {"moving", upper(c.moving ? 918 : 919)},
        {"visibility", whole(c.noticeability())},
    };
    for (const auto& column : figureColumns)
        for (const FigureRow& row : column)
            if (*row.stem) {
                const auto value = std::find_if(values.begin(), values.end(), [&row](const auto& v) {
                    // Wrapping one side in string_view compares the characters; two const char*
                    // would compare addresses.
                    return std::string_view(v.first) == row.stem;
                });
                updateOverviewValue(row.stem, upper(row.title), value->second);
            }
}

void CaravanMenu::updateSupplies() {
    if (!player()) {
        for (const auto& [name, row] : supplies)
            for (const auto& cell : {row.available, row.produced, row.consumed}) cell->setText("0");
        return;
    }
    const Caravan& c = *player();
    // Computed once and shared by all rows, so they describe the same state.
    const CaravanConsProd P = c.getConsumptionProduction();
    auto produced = [&P](int item) { return whole(amountOf(P.production, item)); };
    auto consumed = [&P](int item) { return whole(amountOf(P.consumption, item)); };
    auto fill = [this](const char* name, const std::string& available, const std::string& made,
                       const std::string& used) {
        // at() throws for an unknown name, so buildSupplies() must have run before this is reached
        // with a caravan present.
        const SupplyRow& row = supplies.at(name);
        row.available->setText(available);
        row.produced->setText(made);
        row.consumed->setText(used);
    };
    fill("food", whole(c.food()) + unit(mealsUnit), whole(P.foodProduction) + perDay(mealsUnit),
         whole(P.foodConsumption) + perDay(mealsUnit));
    // Water reads as two parts, such as 120+8: the caravan's water first, then the water contained
    // in food. The two are not added up.
    fill("water", whole(c.water()) + "+" + whole(waterInFoodCargo(c)) + unit(litreUnit),
         produced(ItemType::water) + "+" + oneDecimal(P.waterInFood) + perDay(litreUnit),
         consumed(ItemType::water) + perDay(litreUnit));
    fill("meds", whole(c.meds()) + unit(gramUnit), produced(meds) + perDay(gramUnit),
         consumed(meds) + perDay(gramUnit));
    fill("forage", whole(c.forage()) + unit(kgUnit), produced(ItemType::forage) + perDay(kgUnit),
         consumed(ItemType::forage) + perDay(kgUnit));
    // Fuel use shows the daily amount and, after a plus sign, the amount per 100 units of
    // distance.
    fill("fuel", whole(c.fuel()) + unit(litreUnit), produced(ItemType::fuel) + perDay(litreUnit),
         consumed(ItemType::fuel) + perDay(litreUnit) + " + " + whole(P.fuelPer100Km) + unit(litreUnit) + "/100" +
             Texts::fetch(kmUnit));
    // The first column shows the balance of production and consumption instead of a stock, so it
    // can be negative. These cells use the plain unit, without the per-day suffix.
    fill("electricity", whole(P.electricityProduction - P.electricityConsumption) + unit(wattUnit),
         whole(P.electricityProduction) + unit(wattUnit), whole(P.electricityConsumption) + unit(wattUnit));
}

// Hands out weapons first and ammunition second; the next method runs the second step alone. Like
// the other sharing actions, it calls updateData() after the change, even when there is no
// caravan.
void CaravanMenu::distributeWeaponsAndAmmoFunction() {
    if (Caravan* c = player()) {
        c->distributeWeapons();
        c->distributeAmmo();
    }
    updateData();
}

void CaravanMenu::distributeAmmoOnlyFunction() {
    if (Caravan* c = player()) c->distributeAmmo();
    updateData();
}

void CaravanMenu::distributeArmorFunction() {
    if (Caravan* c = player()) c->distributeArmor();
    updateData();
}

void CaravanMenu::distributeCartsFunction() {
    if (Caravan* c = player()) c->distributeTransport();
    updateData();
}

void CaravanMenu::distributePassengersFunction() {
    if (Caravan* c = player()) c->distributePassengers();
    updateData();
}

void CaravanMenu::distributeNoPassengersFunction() {
    if (Caravan* c = player()) c->removeAllPassengers();
    updateData();
}

// Only shows the window. The numbers are those from the last updateCollectiveSkills() call.
void CaravanMenu::seeSkillsFunction() {
    if (skillsWindow) skillsWindow->visible = true;
}

// Hides the window but keeps it, so it can be shown again without rebuilding.
void CaravanMenu::closeSkillsWindow() {
    if (skillsWindow) skillsWindow->visible = false;
}

} // namespace q2
