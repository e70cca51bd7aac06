/*
 * Builds and refreshes the town screen's statistics page, which shows one of three views at a
 * time: a table of production and consumption, or one of two graphs. buildStats makes the widgets
 * and has to run before updateStats, which writes to them without checking for null. updateStats
 * reads the current town and refills the texts, the table and both graphs, while a click only
 * changes statsScreen and lets updateStatsPage switch visibility. Views, buttons, plates and
 * frames are parallel arrays, and statsScreen is the index into them.
 */
#include "IsoEngine/town/TownMode.h"

#include <cmath>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/economy/ConsProdGraph.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"
#include "shell/CutOut.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr int populationCaption = 1411, wealthCaption = 1412;
constexpr std::array<int, 3> buttonCaptions = {6808, 6809, 1292};
constexpr std::array<int, 4> headTexts = {1358, 921, 922, 1415};
constexpr double buttonWidth = 200, buttonHeight = 20;
constexpr double firstRowY = 70, secondRowY = 96;
// The first two buttons flank the population line in the upper row. The third sits below the
// first, so hiding it leaves the other two where they are.
constexpr std::array<double, 3> buttonX = {20, 440, 20};
constexpr std::array<double, 3> buttonY = {firstRowY, firstRowY, secondRowY};
constexpr double tableX = 20, headY = 124, tableY = 142, tableWidth = 620, tableHeight = 320;
constexpr double chartX = 15, chartY = 128, chartWidth = 630, chartHeight = 320;
constexpr double rowStep = 20, firstRow = 10;
constexpr std::size_t nameLength = 19;
// Columns of the table: the name at the left, the figures right-aligned in theirs.
constexpr std::array<double, 4> columnX = {5, 250, 370, 490};
// The figure columns end at 360, 480 and 600, which leaves 20 of the table's width of 620 free at
// the right.
constexpr std::array<double, 4> columnWidth = {240, 110, 110, 110};
constexpr unsigned tableColour = screenParts::parchment;

// Headings and rows are both made here, so a figure always lines up with its heading.
std::shared_ptr<EngineText> cell(const std::string& text, std::size_t column, double y, const std::string& style) {
    return std::make_shared<EngineText>(text, tableColour, 12, column == 0 ? "left" : "right", columnX[column], y,
                                        columnWidth[column], NAN, false, false, "", style);
}

// The text cut to a number of characters, counted in characters rather than bytes.
std::string cutText(const std::string& text, std::size_t length) {
    // UTF-8 continuation bytes are skipped, so the cut falls only in front of a whole character.
    // With length 2, "aéb" reaches the b with count 2 and returns the first three bytes; a text of
    // exactly the given length comes back unchanged.
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == length) return text.substr(0, i);
    return text;
}

} // namespace

std::string TownMode::statsFigure(double value) {
    // Only an exact zero becomes a dash; a tiny amount is still formatted as a number.
    if (value == 0) return "-";
    return MathFunctions::NumberFormat(value, 1, true);
}

std::string TownMode::statsBalance(double production, double consumption) {
    const std::string shown = MathFunctions::NumberFormat(production - consumption, 1, true);
    // A balance too small to show is even, with no sign either way.
    if (shown == "0" || shown == "-0") return "0";
    // Only a surplus has its sign added here. Production 5 against consumption 3 puts a plus
    // before the formatted 2, while a deficit stays as NumberFormat gives it.
    return production > consumption ? "+" + shown : shown;
}

void TownMode::buildStats() {
    TownLayer& page = screens[2];
    populationText = std::make_shared<EngineText>("", 0xFFFFFF, 15, "center", 0, firstRowY - 2, pageWidth, NAN, false,
                                                  false, "", "bold");
    wealthText = std::make_shared<EngineText>("", 0xFFFFFF, 15, "center", 0, secondRowY - 2, pageWidth, NAN, false,
                                              false, "", "bold");
    // On the page's panel the lines and buttons are windows onto the town behind it.
    page.cuts->addChild(populationText);
    page.cuts->addChild(wealthText);
    for (std::size_t i = 0; i < statsButtons.size(); ++i) {
        statsPlates[i] = CutOut::plate(buttonWidth, buttonHeight, screenParts::upper(buttonCaptions[i]), 12, 0xFFFFFF);
        statsPlates[i]->x = buttonX[i];
        statsPlates[i]->y = buttonY[i];
        page.cuts->addChild(statsPlates[i]);
        // The frame is drawn 3 outside the button on each side, 206 by 26 in all. updateStatsPage
        // shows it for the selected view only, so it works as the selection mark.
        auto frame = page.content->make<rt::Container>();
        frame->graphics.lineStyle(2, screenParts::parchment, 0.8);
        frame->graphics.drawRect(buttonX[i] - 3, buttonY[i] - 3, buttonWidth + 6, buttonHeight + 6);
        statsButtonFrames[i] = frame;
        // The index is captured by value, so each button keeps its own. It also captures this, so
        // the button must not be clicked once this object is gone.
        statsButtons[i] = CutOut::hitArea(buttonX[i], buttonY[i], buttonWidth, buttonHeight,
                                          [this, i] { clickOnStatsButton(int(i)); });
        page.content->addChild(statsButtons[i]);
    }
    // This fills view 0, which is why the loop below starts at 1.
    buildStatsTable();

    // The two graphs differ in the fourth argument, false and true, and updateStats passes the
    // same values again to their update calls.
    recentDataGraph = std::make_shared<ConsProdGraph>(chartWidth, chartHeight, nullptr, false, false);
    playersGraph = std::make_shared<ConsProdGraph>(chartWidth, chartHeight, nullptr, true, false);
    for (std::size_t i = 1; i < statsViews.size(); ++i) {
        statsViews[i] = page.content->make<rt::Container>();
        statsViews[i]->x = chartX;
        statsViews[i]->y = chartY;
        statsViews[i]->addChild(i == 1 ? recentDataGraph : playersGraph);
    }
}

void TownMode::buildStatsTable() {
    TownLayer& page = screens[2];
    statsViews[0] = page.content->make<rt::Container>();
    // Only x is set, so headY and tableY count from the top of the page, unlike in the chart
    // views, which are moved in both directions.
    statsViews[0]->x = tableX;
    for (std::size_t c = 0; c < headTexts.size(); ++c)
        statsViews[0]->addChild(cell(screenParts::upper(headTexts[c]), c, headY, "bold"));
    statsTable = std::make_shared<ScrollableArea>(tableWidth, tableHeight, tableWidth, tableHeight, true, false, true,
                                                  1, 15, 0xD8B57A, 0x5A3621);
    statsTable->y = tableY;
    statsViews[0]->addChild(statsTable);
}

void TownMode::updateStats() {
    Town* place = townObject();
    // Without a town or game data the page keeps what it showed last.
    if (!place || !GD) return;
    populationText->setText(screenParts::upper(populationCaption) + ": " +
                            rt::numberToString(std::max(0.0, place->population)));
    // A wealth that is NaN or infinite is shown as 0.
    const double wealth = std::isfinite(place->GDPperCapita) ? place->GDPperCapita : 0;
    wealthText->setText(screenParts::upper(wealthCaption) + ": " + MathFunctions::NumberFormat(wealth, 2));
    const bool ownsIndustries = !place->playersIndustries.empty();
    // Plate and hit area are separate objects and have to be hidden together, or an invisible
    // button would still take clicks.
    statsPlates[2]->visible = statsButtons[2]->visible = ownsIndustries;
    // A player without industries here would otherwise be left on a view whose button is hidden.
    // This has to come before updateStatsPage, which applies the choice.
    if (!ownsIndustries && statsScreen == 2) statsScreen = 0;
    updateStatsPage();

    const ConsProdSummary& summary = place->getConsumptionProduction();
    statsTable->clearAll();
    // y runs on through both loops, so the single products follow directly below the last
    // category: rows at 10, 30, 50 and so on.
    double y = firstRow;
    for (const auto& [category, figures] : summary.categoryProducts) {
        const auto id = GameData::itemCategoryNames.find(category);
        // A category without a caption of its own is shown by its key.
        const std::string name = id == GameData::itemCategoryNames.end() ? category : Texts::fetch(id->second, 1);
        addStatsRow(y, name, figures.production, figures.consumption);
        y += rowStep;
    }
    for (const auto& product : summary.productsList) {
        addStatsRow(y, Item(product.item).name(), product.production, product.consumption);
        y += rowStep;
    }
    // The size is updated after the last row is in, so that it covers the new content.
    statsTable->updateSize();
    recentDataGraph->update(&place->historicalData, false);
    playersGraph->update(&place->historicalData, true);
}

void TownMode::addStatsRow(double y, const std::string& name, double production, double consumption) {
    auto row = std::make_shared<rt::Container>();
    // The name is cut before it is put in upper case, so the limit counts the characters of the
    // original name.
    row->addChild(cell(rt::toUpper(cutText(name, nameLength)), 0, 0, "regular"));
    row->addChild(cell(statsFigure(production), 1, 0, "regular"));
    row->addChild(cell(statsFigure(consumption), 2, 0, "regular"));
    row->addChild(cell(statsBalance(production, consumption), 3, 0, "regular"));
    // The cells sit at 0 inside the row; the row as a whole is moved to y.
    statsTable->addContent(row, 0, y, NAN, NAN, true);
}

void TownMode::updateStatsPage() {
    for (std::size_t i = 0; i < statsViews.size(); ++i) {
        const bool selected = int(i) == statsScreen;
        // The null checks let this run before buildStats has filled the arrays.
        if (statsViews[i]) statsViews[i]->visible = selected;
        if (statsButtonFrames[i]) statsButtonFrames[i]->visible = selected;
    }
}

void TownMode::clickOnStatsButton(int index) {
    if (GameData::soundFXOn) rt::Sound::play("SFXClick");
    // No figures are read again here: updateStats fills all the views, hidden ones included, so
    // switching only changes what is visible.
    statsScreen = index;
    updateStatsPage();
}

} // namespace q2
