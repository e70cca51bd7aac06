/*
 * Builds and runs the menu page that sets what a ration group of the caravan eats, drinks and gets
 * as medicine. buildGroups creates the parts, and the click handlers then change either the
 * selected tab or that group's GroupSettings in the player's caravan. They finish by calling
 * groupsUpdateSelected, which reads the caravan again and redraws the texts, switches and tabs, so
 * the display keeps no settings of its own. groupsSelected counts tabs from 0 while groupSettings
 * is indexed from 1, and the code adds 1 wherever it passes from one to the other. removeGroups
 * empties the lists, after which a refresh does nothing.
 */
#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Switch.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr unsigned darkLettering = 0x282420;
constexpr double tabLeft = 10, tabTop = 10, tabPitchX = 210, tabPitchY = 40, tabLabelSize = 13;
constexpr double headLineY = 94, peopleY = 100, switchLineY = 126, frameTop = 154;
constexpr double leftX = 20, rightX = 345, pageRight = 640, middleX = 330;
constexpr double lineSize = 12, smallSize = 11, switchScale = 0.75, rowButtonScale = 0.75;
// Follow mode.
constexpr double followBoxY = 170, followBoxWidth = 200, followLinesY = 210, followLineStep = 24;
// Own settings: the food column.
constexpr double rationsY = 166, valueX = 205, valueWidth = 60, foodstuffsTitleY = 192, headerY = 212;
// The table ends at 230 + 192 = 422, which leaves the consumption line at 436 clear below it.
constexpr double tableY = 230, tableWidth = 310, tableHeight = 192, rowHeight = 20, consumptionY = 436;
// Column positions count from the table's left edge. The headings lie outside the scroll area and
// add tableX to them, while the row parts lie inside it and use them as they are. Names take 4 to
// 104, stock 108 to 164 and consumption 168 to 224.
constexpr double nameX = 4, nameWidth = 100, stockX = 108, stockWidth = 56, usedX = 168, usedWidth = 56;
constexpr double minusX = 230, shareX = 244, shareWidth = 34, plusX = 282, tableBar = 10;
// Own settings: the water and medicine column.
constexpr double waterConsumptionY = 192, medicineTitleY = 226, medicineRowY = 254, medicineRowStep = 36;
constexpr double switchX = 480, switchStep = 36;

std::string upper(const std::string& text) { return rt::toUpper(text); }

// Amounts of the table: three decimals at most.
std::string threeDecimals(double x) {
    // Rounds by adding a half and cutting: 1.23456 becomes 1235.06, then 1235, then 1.235. NaN and
    // infinity are shown as "0".
    return std::isfinite(x) ? rt::numberToString(std::floor(x * 1000 + 0.5) / 1000) : "0";
}

// The last group gathers five categories of people, 6 to 10; another number stands for the one
// category of the same number. The result is what the caravan's head count and consumption totals
// are asked for.
std::vector<int> groupCategories(int group) {
    return group == CaravanMenu::rationGroupCount ? std::vector<int>{6, 7, 8, 9, 10} : std::vector<int>{group};
}

// The field starts empty. buildGroups sets fixed captions once, and groupsUpdateSelected fills the
// changing ones through the returned pointer. Without a width, NAN is handed on to the EngineText.
std::shared_ptr<EngineText> addText(rt::Container& into, double size, const std::string& align, double x, double y,
                                    double width = NAN, unsigned colour = 0xFFFFFF) {
    auto field = std::make_shared<EngineText>("", colour, size, align, x, y, width);
    into.addChild(field);
    return field;
}

std::shared_ptr<Button> addButton(rt::Container& into, const std::string& label, double x, double y,
                                  std::function<void()> action, double scale = 1) {
    auto b = std::make_shared<Button>(7, std::move(action), label);
    b->x = x;
    b->y = y;
    b->scaleX = b->scaleY = scale;
    into.addChild(b);
    return b;
}

// A caption and its value in a sunken box with "-" before and "+" after it.
void rationsLine(rt::Container& text, rt::Container& controls, double x, double y, int caption,
                 std::shared_ptr<EngineText>& title, std::shared_ptr<EngineText>& value, std::shared_ptr<Button>& minus,
                 std::shared_ptr<Button>& plus, std::function<void(double)> change) {
    title = addText(text, lineSize, "left", x, y);
    title->setText(upper(Texts::fetch(caption)) + ":");
    // The box goes in before the value, so that the value is drawn over it.
    auto frame = controls.make<rt::Shape>();
    CaravanMenu::drawConcaveRect(frame->graphics, x + valueX, y, valueWidth, 18);
    value = addText(controls, lineSize, "center", x + valueX, y, valueWidth);
    // Each button keeps its own copy of change and passes it one signed step. Limits are not
    // checked here; the function behind change clamps the result.
    minus = addButton(controls, "-", x + valueX - 20, y + 2, [change] { change(-CaravanMenu::rationsStep); });
    plus = addButton(controls, "+", x + valueX + valueWidth + 5, y + 2, [change] { change(CaravanMenu::rationsStep); });
}

} // namespace

// Takes the group number counted from 1, so the first tab asks for group 1 and gets text 905.
// Groups 1 to 4 use texts 905 to 908, group 5 uses 1124 and higher numbers 1122.
std::string CaravanMenu::getGroupName(int group) {
    const int text = group <= 4 ? 904 + group : group == 5 ? 1124 : 1122;
    return Texts::fetch(text, 1, groupNameLength);
}

// Builds both layouts of the page, the one for a group that follows another and the one for a
// group with its own settings; groupsUpdateSelected later shows at most one of them. Both
// containers of rationGroupsPage must exist already, as they are dereferenced at once. Values stay
// blank until the closing call fills them.
void CaravanMenu::buildGroups() {
    rt::Container& text = *categoriesMask[rationGroupsPage];
    rt::Container& controls = *categoriesNormal[rationGroupsPage];

    for (int tab = 0; tab < rationGroupCount; ++tab) {
        // Three tabs to a row: tab 4 has column 1 and row 1, so it stands at x = 10 + 210 = 220
        // and y = 10 + 40 = 50.
        const double x = tabLeft + tabPitchX * (tab % 3), y = tabTop + tabPitchY * (tab / 3);
        auto body = controls.make<rt::Container>();
        body->make<ImportedBitmap>("CaravanMenuCategoryButton.png");
        body->x = x;
        body->y = y;
        body->buttonMode = true;
        // The picture inside must not become the pointer's target, so that the body as a whole
        // acts as the button.
        body->mouseChildren = false;
        // tab is captured by value, so the listener keeps the index of its own tab after the loop
        // has moved on.
        listeners_.emplace_back(
            body.get(), body->addEventListener(rt::events::CLICK, [this, tab](rt::Event&) { groupSelectEvent(tab); }));
        groupSelectBodies.push_back(body);
        auto shine = controls.make<rt::Container>();
        shine->make<ImportedBitmap>("CaravanMenuCategoryButtonShine.png");
        shine->x = x;
        shine->y = y;
        // The shine lies over the tab and must not catch the pointer. The name added after it is
        // switched off for the same reason.
        shine->mouseEnabled = shine->mouseChildren = false;
        groupSelectShining.push_back(shine);
        auto name = std::make_shared<EngineText>(upper(getGroupName(tab + 1)), darkLettering, tabLabelSize, "center", x,
                                                 0, tabWidth);
        // The y of 0 given above is only a start; this call sets the height at which the letters
        // sit in the middle of the tab.
        name->centreGlyphsOn(y + tabHeight / 2);
        name->mouseEnabled = false;
        controls.addChild(name);
        groupNameTexts.push_back(name);
    }
    groupsLines = controls.make<rt::Shape>();
    rt::Graphics& lines = groupsLines->graphics;
    lines.lineStyle(1, 0xFFFFFF, 0.5);
    lines.moveTo(leftX - 10, headLineY);
    lines.lineTo(pageRight, headLineY);
    lines.lineStyle();

    groupsTotalPeopleText = addText(text, lineSize, "left", leftX, peopleY);
    currentGroupMoraleText = addText(text, lineSize, "right", leftX, peopleY, pageRight - leftX);
    groupsSameAsOtherText = addText(text, lineSize, "left", 0, switchLineY);
    groupsSameAsOtherText->setText(upper(Texts::fetch(1132)));
    // The same handler is given for both callbacks, because it flips the stored flag whichever way
    // the switch moved. What the switch shows is set from that flag by groupsUpdateSelected.
    auto flip = [this](Switch&) { groupsSwitchSameAsOther(); };
    groupsSameAsOtherSwitch = std::make_shared<Switch>(1, false, flip, flip);
    groupsSameAsOtherSwitch->scaleX = groupsSameAsOtherSwitch->scaleY = switchScale;
    // The caption and the switch centred together as one line.
    const double switchWidth = 40 * switchScale, width = groupsSameAsOtherText->textWidth() + 8 + switchWidth;
    // The caption's text must be set before this point, since its measured width decides both
    // positions. A caption 100 wide gives 100 + 8 + 30 = 138 in all, so it starts at 330 - 69 =
    // 261 and the switch at 369.
    groupsSameAsOtherText->x = middleX - width / 2;
    groupsSameAsOtherSwitch->x = groupsSameAsOtherText->x + groupsSameAsOtherText->textWidth() + 8;
    groupsSameAsOtherSwitch->y = switchLineY + 1;
    controls.addChild(groupsSameAsOtherSwitch);

    // Follow mode: the followed group between two arrows, and what the group consumes.
    groupsFollowText = text.make<rt::Container>();
    groupsFollowControls = controls.make<rt::Container>();
    groupsSameAsOtherFrame = groupsFollowControls->make<rt::Shape>();
    // The box runs from 230 to 430, with the arrows outside it at 208 and 437.
    drawConcaveRect(groupsSameAsOtherFrame->graphics, middleX - followBoxWidth / 2, followBoxY, followBoxWidth, 20);
    groupsSameAsOtherGroupName = addText(*groupsFollowControls, lineSize, "center", middleX - followBoxWidth / 2,
                                         followBoxY + 1, followBoxWidth);
    groupsPrevSameAsOtherButton = addButton(*groupsFollowControls, "<", middleX - followBoxWidth / 2 - 22,
                                            followBoxY + 3, [this] { groupsSameAsOtherIndexSwitch(-1); });
    groupsNextSameAsOtherButton = addButton(*groupsFollowControls, ">", middleX + followBoxWidth / 2 + 7,
                                            followBoxY + 3, [this] { groupsSameAsOtherIndexSwitch(1); });
    groupsSameAsAnotherFoodConsumption =
        addText(*groupsFollowText, lineSize, "center", leftX, followLinesY, pageRight - leftX);
    groupsSameAsAnotherWaterConsumption =
        addText(*groupsFollowText, lineSize, "center", leftX, followLinesY + followLineStep, pageRight - leftX);
    groupsSameAsAnotherMedicineConsumption =
        addText(*groupsFollowText, lineSize, "center", leftX, followLinesY + 2 * followLineStep, pageRight - leftX);

    // Own settings: food on the left, water and medicine on the right.
    groupsOwnText = text.make<rt::Container>();
    // Texts and controls of a layout sit in two different containers, so groupsUpdateSelected has
    // to switch the visibility of both together.
    groupsOwnControls = controls.make<rt::Container>();
    rt::Container& words = *groupsOwnText;
    rt::Container& parts = *groupsOwnControls;
    groupsFrame = parts.make<rt::Shape>();
    rt::Graphics& frame = groupsFrame->graphics;
    frame.lineStyle(1, 0xFFFFFF, 0.5);
    frame.moveTo(leftX - 10, frameTop);
    frame.lineTo(pageRight, frameTop);
    frame.moveTo(middleX + 5, frameTop);
    frame.lineTo(middleX + 5, rt::stageHeight - 33);
    frame.lineStyle();

    // rationsLine fills the four members passed by reference; groupsUpdateSelected and
    // removeGroups use them later.
    rationsLine(words, parts, leftX - 10, rationsY, 1133, groupsFoodRationsTitle, groupsFoodRationsText,
                groupsFoodRationsMinusButton, groupsFoodRationsPlusButton,
                [this](double change) { groupsChangeFoodRations(change); });
    groupsFoodstuffsText = addText(words, lineSize, "left", leftX - 10, foodstuffsTitleY);
    groupsFoodstuffsText->setText(upper(Texts::fetch(1134)) + ":");
    const double tableX = leftX - 10;
    groupsFoodstuffsHeaderAvailable = addText(words, smallSize, "center", tableX + stockX, headerY, stockWidth);
    groupsFoodstuffsHeaderAvailable->setText(upper(Texts::fetch(920, 1, 5)));
    groupsFoodstuuffsHeaderConsumed = addText(words, smallSize, "center", tableX + usedX, headerY, usedWidth);
    groupsFoodstuuffsHeaderConsumed->setText(upper(Texts::fetch(922, 1, 5)));
    groupsFoodstuuffsHeaderPercent = addText(words, smallSize, "center", tableX + minusX, headerY, plusX + 12 - minusX);
    groupsFoodstuuffsHeaderPercent->setText(upper(Texts::fetch(1146, 1, 6)));
    groupsFoodstuffsArea =
        sunkenScrollBox(parts, groupsFoodstuffsFrame, tableX, tableY, tableWidth, tableHeight, tableBar);
    // Group 1 decides which foodstuffs get a row, and the rows stay the same whichever tab is
    // chosen. Other groups' shares are looked up by foodstuff number. Without a caravan, or with
    // nothing stored beyond entry 0, the table has no rows.
    const GroupSettings* first = nullptr;
    if (const Caravan* c = player(); c && c->groupSettings.size() > 1) first = &c->groupSettings[1];
    double y = 2;
    if (first) {
        for (const auto& [foodstuff, share] : first->foodstuffs) {
            (void)share;
            FoodstuffRow row;
            row.foodstuff = foodstuff;
            // Taken before the row is appended, so it equals the row's final position. The buttons
            // capture this number and not a reference, because the vector may move its rows as it
            // grows.
            const int index = int(groupsFoodstuffs.size());
            const auto type = Item::itemNumFromCatSubCat(1, foodstuff);
            // A foodstuff without an item type or goods data still gets its row, only with an
            // empty name.
            const GoodsType* goods = type ? Item::getDataFromType(*type).goods : nullptr;
            row.Name = std::make_shared<EngineText>(goods ? upper(Texts::fetch(goods->name, 1, foodNameLength)) : "",
                                                    0xFFFFFF, smallSize, "left", nameX, y, nameWidth);
            row.availableText = std::make_shared<EngineText>("", 0xFFFFFF, smallSize, "right", stockX, y, stockWidth);
            row.consumedText = std::make_shared<EngineText>("", 0xFFFFFF, smallSize, "right", usedX, y, usedWidth);
            row.Frame = std::make_shared<rt::Shape>();
            drawConcaveRect(row.Frame->graphics, shareX, y + 1, shareWidth, 15);
            row.percentText = std::make_shared<EngineText>("", 0xFFFFFF, smallSize, "center", shareX, y, shareWidth);
            row.minusButton = std::make_shared<Button>(
                7, [this, index] { changeFoodstuffRelPart(index, -1); }, "-");
            row.plusButton = std::make_shared<Button>(
                7, [this, index] { changeFoodstuffRelPart(index, 1); }, "+");
            row.minusButton->scaleX = row.minusButton->scaleY = rowButtonScale;
            row.plusButton->scaleX = row.plusButton->scaleY = rowButtonScale;
            row.minusButton->x = minusX;
            row.plusButton->x = plusX;
            row.minusButton->y = row.plusButton->y = y + 3;
            // Frame stands before percentText in this list, so the share is drawn over its box.
            for (const rt::DisplayObjectPtr& part :
                 std::initializer_list<rt::DisplayObjectPtr>{row.Name, row.availableText, row.consumedText, row.Frame,
                                                             row.percentText, row.minusButton, row.plusButton})
                groupsFoodstuffsArea->addContent(part, NAN, NAN, NAN, NAN, true);
            groupsFoodstuffs.push_back(std::move(row));
            y += rowHeight;
        }
    }
    // The column rules run the table's height at least.
    auto rules = std::make_shared<rt::Shape>();
    rules->graphics.lineStyle(1, 0xFFFFFF, 0.3);
    // The rules fall in the gaps between the columns, at 106 and 166.
    for (const double x : {stockX - 2, usedX - 2}) {
        rules->graphics.moveTo(x, 0);
        // Nine rows bring y to 2 + 9 * 20 = 182, so the rules keep the table's 192; ten rows make
        // it 202 and the rules follow.
        rules->graphics.lineTo(x, std::max(y, tableHeight));
    }
    rules->graphics.lineStyle();
    groupsFoodstuffsArea->addContent(rules, NAN, NAN, NAN, NAN, true);
    groupsFoodstuffsArea->updateSize();
    groupsFoodConsumption = addText(words, lineSize, "left", leftX - 10, consumptionY);

    rationsLine(words, parts, rightX, rationsY, 1136, groupsWaterRationsTitle, groupsWaterRationsText,
                groupsWaterRationsMinusButton, groupsWaterRationsPlusButton,
                [this](double change) { groupsChangeWaterRations(change); });
    groupsWaterConsumption = addText(words, lineSize, "left", rightX, waterConsumptionY);
    groupsMedicineDistributionTitle = addText(words, lineSize, "left", rightX, medicineTitleY);
    groupsMedicineDistributionTitle->setText(upper(Texts::fetch(1152)) + ":");
    for (int level = 1; level <= woundLevels; ++level) {
        // Rows are stored under the wound level itself, which starts at 1, so entry 0 keeps its
        // null pointers. Loops over the whole array have to test for that, as removeGroups does.
        MedicineRow& row = groupsMedicineDistribution[std::size_t(level)];
        const double rowY = medicineRowY + medicineRowStep * (level - 1);
        // DO stays at x 0, so the switches inside it use page positions: dose 2 stands at 480 + 2
        // * 36 = 552. The name goes to the other container and therefore needs the full rowY.
        row.DO = parts.make<rt::Container>();
        row.DO->y = rowY;
        row.Name = addText(words, lineSize, "left", rightX, rowY + 4);
        row.Name->setText(upper(Texts::fetch(954 + level)));
        for (int dose = 0; dose < doseLevels; ++dose) {
            // Both directions of the switch report the same press. Pressing the dose already
            // chosen stores it again, and the refresh turns its switch back on.
            auto press = [this, level, dose](Switch&) { groupsPressMedicineDistributionSwitch(level, dose); };
            auto s = std::make_shared<Switch>(2, false, press, press);
            s->x = switchX + switchStep * dose;
            row.DO->addChild(s);
            row.switches[std::size_t(dose)] = s;
            auto sign = std::make_shared<rt::Container>();
            // The number lies on top of the switch and would take its clicks if the pointer could
            // hit it.
            sign->mouseEnabled = sign->mouseChildren = false;
            sign->x = s->x;
            row.switchSigns[std::size_t(dose)] = addText(*sign, lineSize, "center", 0, 2, 23, darkLettering);
            row.switchSigns[std::size_t(dose)]->setText(std::to_string(dose));
            row.DO->addChild(sign);
            row.switchSignContainers[std::size_t(dose)] = sign;
        }
    }
    groupsMedicineConsumption = addText(words, lineSize, "left", rightX, consumptionY);
    groupsUpdateSelected();
}

// Redraws the page for the selected group from the caravan's present data. It is not a pure
// display step: for a following group it rebuilds the list of groups that may be followed, and it
// can write a new anotherGroup into the caravan.
void CaravanMenu::groupsUpdateSelected() {
    if (groupSelectBodies.empty()) return; // removed
    updateBottomLine();
    // The clamp protects the indexing below but leaves groupsSelected itself unchanged. Tab 2, for
    // example, becomes group 3.
    const int g = std::clamp(groupsSelected, 0, rationGroupCount - 1) + 1;
    for (int tab = 0; tab < rationGroupCount; ++tab) {
        groupSelectShining[std::size_t(tab)]->visible = tab == g - 1;
        // The selected tab stops taking the pointer, so it cannot be clicked again until another
        // one is chosen.
        groupSelectBodies[std::size_t(tab)]->mouseEnabled = tab != g - 1;
    }
    Caravan* c = player();
    const std::vector<int> categories = groupCategories(g);
    currentGroupPeople = c ? c->getPeopleByGroup(categories) : std::vector<std::shared_ptr<Character>>{};
    groupsTotalPeopleText->setText(upper(Texts::fetch(1131)) + ": " + std::to_string(currentGroupPeople.size()));
    std::string morale = upper(Texts::fetch(193));
    // An empty group keeps the fixed text 193, which also avoids dividing by zero. Otherwise the
    // mean is rounded with halves going up: 50 and 61 give 55.5, shown as 56.
    if (!currentGroupPeople.empty()) {
        double sum = 0;
        for (const auto& person : currentGroupPeople) sum += person->morale();
        morale = rt::numberToString(std::floor(sum / double(currentGroupPeople.size()) + 0.5));
    }
    currentGroupMoraleText->setText(upper(Texts::fetch(910)) + ": " + morale);

    // Null without a caravan or when it holds too few settings; both layouts are then hidden. When
    // follows is true, S and c are both set, so the branches below use them without another test.
    GroupSettings* S = c && std::size_t(g) < c->groupSettings.size() ? &c->groupSettings[std::size_t(g)] : nullptr;
    const bool follows = S && S->sameAsAnother;
    groupsFollowText->visible = groupsFollowControls->visible = follows;
    groupsOwnText->visible = groupsOwnControls->visible = S && !follows;

    const auto perDay = "/" + upper(Texts::fetch(941));
    // The three consumption lines are put together before the branch because both layouts show
    // them, each in its own fields.
    const std::string food = upper(Texts::fetch(1135, 1, consumptionCaptionLength)) + ": " +
                             MathFunctions::NumberFormat(c ? c->totalFoodConsumption(categories) : 0, 0) + " " +
                             Texts::fetch(939) + perDay;
    // Water keeps one decimal: 12.34 becomes 123.9 after the half is added, then 123, then 12.3.
    // Medicine below is rounded to whole units.
    const std::string water =
        upper(Texts::fetch(1137, 1, consumptionCaptionLength)) + ": " +
        rt::numberToString(std::floor((c ? c->totalWaterConsumption(categories) : 0) * 10 + 0.5) / 10) + " " +
        Texts::fetch(11) + perDay;
    const std::string medicine =
        upper(Texts::fetch(1139, 1, consumptionCaptionLength)) + ": " +
        rt::numberToString(std::floor((c ? c->totalMedicineConsumption(categories) : 0) + 0.5)) + " " +
        Texts::fetch(13) + perDay;

    if (follows) {
        // Groups whose chain of followed groups comes back to g would close a loop. Only the
        // links of groups that follow count: a group with its own settings ends the chain.
        groupsAvailableSameAsOtherOptions.clear();
        groupsSameAsOtherIndex = 0;
        bool found = false;
        for (int other = 1; other <= rationGroupCount; ++other) {
            if (other == g) continue;
            // Say g is 1, group 3 follows 2 and 2 follows 1. From 3 the walk goes to 2, finds that
            // it points to 1, and sets loops; starting at 2 it finds the same at once, so neither
            // is offered. If 2 has its own settings instead, both walks end there and both are
            // offered.
            bool loops = false, ends = false;
            int at = other;
            // A damaged save may hold a loop of its own; a walk that never ends is refused too.
            for (std::size_t steps = 0; steps <= c->groupSettings.size(); ++steps) {
                // A number outside the stored settings gives null and ends the chain, just as a
                // group with its own settings does.
                const GroupSettings* s =
                    at >= 0 && std::size_t(at) < c->groupSettings.size() ? &c->groupSettings[std::size_t(at)] : nullptr;
                if (!s || !s->sameAsAnother) {
                    ends = true;
                    break;
                }
                if (s->anotherGroup == g) {
                    loops = true;
                    break;
                }
                at = s->anotherGroup;
            }
            if (loops || !ends) continue;
            // Remembers where the group now followed stands in the list, so that the arrows step
            // on from there.
            if (S->anotherGroup == other) {
                groupsSameAsOtherIndex = int(groupsAvailableSameAsOtherOptions.size());
                found = true;
            }
            groupsAvailableSameAsOtherOptions.push_back(other);
        }
        // The stored choice is no longer allowed, perhaps because that group has come to follow
        // this one. The first allowed group replaces it in the caravan itself; with no allowed
        // group the old number stays.
        if (!found && !groupsAvailableSameAsOtherOptions.empty()) {
            groupsSameAsOtherIndex = 0;
            S->anotherGroup = groupsAvailableSameAsOtherOptions.front();
        }
        // getGroupName has a text for numbers outside the range too, so such a number is caught
        // here and shown as blank.
        const bool named = S->anotherGroup >= 1 && S->anotherGroup <= rationGroupCount;
        groupsSameAsOtherGroupName->setText(named ? upper(getGroupName(S->anotherGroup)) : "");
        groupsSameAsAnotherFoodConsumption->setText(food);
        groupsSameAsAnotherWaterConsumption->setText(water);
        groupsSameAsAnotherMedicineConsumption->setText(medicine);
    } else if (S) {
        groupsFoodRationsText->setText(rt::numberToString(S->foodRations) + "%");
        groupsWaterRationsText->setText(rt::numberToString(S->waterRations) + "%");
        // Asked for once, before the rows. The call takes no categories, so the consumed column
        // does not depend on the selected group.
        const std::vector<FoodstuffPortion> eaten = c->getConsumedFoodstuffs();
        for (FoodstuffRow& row : groupsFoodstuffs) {
            // find is used and not the index operator, so that looking at a group does not add
            // entries to its settings. A missing share is shown as 0.
            const auto share = S->foodstuffs.find(row.foodstuff);
            row.percentText->setText(std::to_string(share == S->foodstuffs.end() ? 0 : share->second));
            // Category 1 is also the one buildGroups uses to find the row's item type. The first
            // matching cargo item supplies the amount.
            const auto stack = std::find_if(c->Cargo.begin(), c->Cargo.end(), [&row](const std::shared_ptr<Item>& s) {
                return s->category() == 1 && s->subCategory() == row.foodstuff;
            });
            row.availableText->setText(stack == c->Cargo.end() ? "0" : threeDecimals((*stack)->amount()));
            const auto portion = std::find_if(eaten.begin(), eaten.end(),
                                              [&row](const FoodstuffPortion& p) { return p.item == row.foodstuff; });
            row.consumedText->setText(portion == eaten.end() ? "0" : threeDecimals(portion->amount));
        }
        // Makes each row act as a set of radio buttons: only the switch whose number equals the
        // stored dose is on, however the switches were pressed.
        for (int level = 1; level <= woundLevels; ++level)
            for (int dose = 0; dose < doseLevels; ++dose)
                groupsMedicineDistribution[std::size_t(level)].switches[std::size_t(dose)]->setState(
                    S->medicineUse[std::size_t(level)] == dose);
        groupsFoodConsumption->setText(food);
        groupsWaterConsumption->setText(water);
        groupsMedicineConsumption->setText(medicine);
    }
    // Also puts the switch back when groupsSwitchSameAsOther has refused a change.
    groupsSameAsOtherSwitch->setState(follows);
}

// Takes the tab number counted from 0 and ignores one out of range. The sound is played only when
// the selection really changes, but the page is refreshed either way.
void CaravanMenu::groupSelectEvent(int tab) {
    if (tab < 0 || tab >= rationGroupCount) return;
    if (tab != groupsSelected) sound("SFXMetallicClick");
    groupsSelected = tab;
    groupsUpdateSelected();
}

namespace {

// Turns the tab number into the settings index by adding 1 and returns null if there is no such
// entry. The pointer leads into the caravan's own list, so use it at once and do not keep it while
// that list may grow.
GroupSettings* selectedSettings(Caravan* c, int selected) {
    const auto g = std::size_t(selected + 1);
    return c && g < c->groupSettings.size() ? &c->groupSettings[g] : nullptr;
}

} // namespace

// Flips the flag first and then looks at the other groups. Going back to own settings stands;
// starting to follow stands only if at least one other group has its own, since otherwise no chain
// of followed groups would have an end.
void CaravanMenu::groupsSwitchSameAsOther() {
    Caravan* c = player();
    if (GroupSettings* S = selectedSettings(c, groupsSelected)) {
        S->sameAsAnother = !S->sameAsAnother;
        bool otherOwn = false;
        for (int other = 1; other <= rationGroupCount; ++other)
            if (other != groupsSelected + 1 && std::size_t(other) < c->groupSettings.size() &&
                !c->groupSettings[std::size_t(other)].sameAsAnother)
                otherOwn = true;
        // Somebody has to keep settings of their own.
        if (S->sameAsAnother && !otherOwn) S->sameAsAnother = false;
    }
    groupsUpdateSelected();
}

// Moves through the list that the last refresh in follow mode left behind, and stores the group
// found there. An empty list changes nothing.
void CaravanMenu::groupsSameAsOtherIndexSwitch(int step) {
    GroupSettings* S = selectedSettings(player(), groupsSelected);
    const int count = int(groupsAvailableSameAsOtherOptions.size());
    if (S && count > 0) {
        // The remainder of a negative number is negative in C++, so count is added before the
        // second division. With three options, a step of -1 from 0 gives -1, then 2, the last one.
        groupsSameAsOtherIndex = ((groupsSameAsOtherIndex + step) % count + count) % count;
        S->anotherGroup = groupsAvailableSameAsOtherOptions[std::size_t(groupsSameAsOtherIndex)];
    }
    groupsUpdateSelected();
}

// Keeps the rations between 0 and rationsMax, so a step past either end stops at the limit. The
// water version below works the same way.
void CaravanMenu::groupsChangeFoodRations(double change) {
    if (GroupSettings* S = selectedSettings(player(), groupsSelected))
        S->foodRations = std::clamp(S->foodRations + change, 0.0, rationsMax);
    groupsUpdateSelected();
}

void CaravanMenu::groupsChangeWaterRations(double change) {
    if (GroupSettings* S = selectedSettings(player(), groupsSelected))
        S->waterRations = std::clamp(S->waterRations + change, 0.0, rationsMax);
    groupsUpdateSelected();
}

// row is the index captured in buildGroups, and it leads to the foodstuff number that is the key
// in the settings. The share stops at 0 and has no upper limit here.
void CaravanMenu::changeFoodstuffRelPart(int row, int change) {
    GroupSettings* S = selectedSettings(player(), groupsSelected);
    if (S && row >= 0 && row < int(groupsFoodstuffs.size())) {
        // The index operator adds the foodstuff with share 0 if this group has no entry yet, so a
        // first "+" makes it 1.
        int& share = S->foodstuffs[groupsFoodstuffs[std::size_t(row)].foodstuff];
        share = std::max(0, share + change);
    }
    groupsUpdateSelected();
}

// Stores the dose for one wound level. Levels count from 1 and doses from 0, hence the different
// lower bounds.
void CaravanMenu::groupsPressMedicineDistributionSwitch(int woundLevel, int dose) {
    GroupSettings* S = selectedSettings(player(), groupsSelected);
    if (S && woundLevel >= 1 && woundLevel <= woundLevels && dose >= 0 && dose < doseLevels)
        S->medicineUse[std::size_t(woundLevel)] = dose;
    groupsUpdateSelected();
}

// Calls remove on the scroll area, switches and buttons before the row lists that hold them are
// emptied. Row buttons need no null test, as buildGroups sets both before it appends a row.
void CaravanMenu::removeGroups() {
    if (groupsFoodstuffsArea) groupsFoodstuffsArea->remove();
    groupsFoodstuffsArea.reset();
    if (groupsSameAsOtherSwitch) groupsSameAsOtherSwitch->remove();
    for (const auto& b : {groupsPrevSameAsOtherButton, groupsNextSameAsOtherButton, groupsFoodRationsMinusButton,
                          groupsFoodRationsPlusButton, groupsWaterRationsMinusButton, groupsWaterRationsPlusButton})
        if (b) b->remove();
    for (const FoodstuffRow& row : groupsFoodstuffs)
        for (const auto& b : {row.minusButton, row.plusButton}) b->remove();
    for (const MedicineRow& row : groupsMedicineDistribution)
        for (const auto& s : row.switches)
            if (s) s->remove();
    groupsFoodstuffs.clear();
    groupsMedicineDistribution = {};
    // An empty groupSelectBodies is what groupsUpdateSelected tests for, so a late refresh returns
    // before it touches the parts.
    groupSelectBodies.clear();
    groupSelectShining.clear();
    groupNameTexts.clear();
    currentGroupPeople.clear();
}

} // namespace q2
