/*
 * Tests the chart of what is produced and consumed: its product list, period selector, balance,
 * lines and axis labels. A test builds a log of HistoryPoints, newest first, hands it to a
 * ConsProdGraph and reads the chart's fields after clicks, period changes or update(). The list
 * comes from the items named in the log, the chosen row and period decide which amounts are drawn
 * and summed, and the lines show those amounts as rates per day. Number and date formats are
 * checked through static functions without a stage, and the last tests render pictures.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Scrollbar.h"
#include "Interface/widgets_fixture.h"
#include "IsoEngine/economy/ConsProdGraph.h"

namespace q2 {
namespace {

constexpr double day = 86400;
// 16496400 seconds after year80, which is 190 days and 22:20 hours. Year 80 is a leap year, so day
// 190 counted from 0 is 9 July.
constexpr double gameStart = 2509568400; // 9 July of year 80, 22:20
constexpr double year80 = 2493072000;
constexpr int water = 1, grubs = 45, beans = 66, mushrooms = 67;

HistoryPoint point(double time, std::vector<ItemAmount> made, std::vector<ItemAmount> used = {}) {
    HistoryPoint p;
    p.time = time;
    p.production = std::move(made);
    p.consumption = std::move(used);
    return p;
}

// A log that names the given items, newest first, one point a day.
std::vector<HistoryPoint> listing(const std::vector<int>& items) {
    // Both points share this list, so the order of items is also the order of the rows. Amounts of
    // 5 and a day between the points are enough for the chart to leave its empty state.
    std::vector<ItemAmount> made;
    for (int item : items) made.push_back({item, 5});
    return {point(gameStart, made), point(gameStart - day, made)};
}

class ChartTest : public widgetsfx::WidgetStage {
protected:
    // Reloads the catalogue once per suite, including the suites derived from this class. The
    // tests count on reload() returning an empty result.
    static void SetUpTestSuite() { ASSERT_TRUE(CatalogueLoader::reload().empty()); }

    std::shared_ptr<ConsProdGraph> chart;

    // Several tests pass a temporary log and go on using the chart after this call, so they rely
    // on the chart keeping its own copy. Another call replaces the pointer but leaves the old
    // chart on the stage, so loops remove it first.
    void build(const std::vector<HistoryPoint>& data, double w = 620, double h = 250, bool selector = true) {
        chart = std::make_shared<ConsProdGraph>(w, h, &data, std::nullopt, selector);
        stage.addChild(chart);
    }
    // Returns -1 when no row is highlighted. It goes through the whole list instead of stopping at
    // the first hit, so that a second highlighted row is reported.
    int highlightedRow() const {
        int found = -1;
        for (int i = 0; i < int(chart->products.size()); ++i)
            if (chart->products[std::size_t(i)].highlighted->visible) {
                EXPECT_EQ(found, -1) << "two rows highlighted";
                found = i;
            }
        return found;
    }
    // Rows are 20 high and the click aims at the middle, so slot 1 is hit 30 below the top of the
    // list. Scrolling is not taken into account, so the row must be visible in an unscrolled list.
    void clickRow(int slot) {
        h.click(chart->x + chart->productList->x + 30, chart->y + chart->productList->y + slot * 20 + 10);
    }
    void clickButton(const Button& b) { h.click(chart->x + b.x + 7.5, chart->y + b.y + 7.5); }
};

// The sign is chosen after rounding, which is why -0.0004 becomes a bare 0. Trailing zeros are
// dropped, so 1 is shown as +1. Halves go towards the larger number: 1234.5 gives 1,235 but
// -1234.5 gives -1,234.
TEST(ChartBalance, FewerDecimalsTheLargerTheFigure) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1234.5, "+1,235"},
        {12.345, "+12.3"},
        {2.5, "+2.5"},
        {-0.25, "-0.25"},
        {100, "+100"},
        {1, "+1"},
        {0.0625, "+0.063"},
        {-1234.5, "-1,234"}, // halves go up
        {-1234567.8, "-1,234,568"},
        {0, "0"},
        {-0.0004, "0"}, // nothing left to sign
    };
    for (const auto& c : cases) EXPECT_EQ(ConsProdGraph::balanceFormat(c.value), c.text) << c.value;
}

TEST_F(ChartTest, BalanceCountsRawAmountsOfThePeriodOnly) {
    build({point(gameStart, {{water, 1000}}, {{water, 100}}), point(gameStart - 10 * day, {{water, 334.5}}),
           point(gameStart - 40 * day, {{water, 99999}})});
    // 1000 + 334.5 - 100 = 1234.5, rounded up; the point 40 days back lies outside the 30 days.
    // The whole record adds its 99999 and reaches 101233.5.
    EXPECT_EQ(chart->balanceText->text(), "BALANCE: +1,235");
    chart->pressChangePeriod(-1); // the whole record
    EXPECT_EQ(chart->balanceText->text(), "BALANCE: +101,234");
}

// The chart needs points at two different times and some amount above 0. A lone point or equal
// times leave no span to draw over.
TEST_F(ChartTest, TooLittleDataShowsTheEmptyState) {
    struct Case {
        const char* what;
        std::vector<HistoryPoint> data;
    };
    const std::vector<Case> cases = {
        {"no points", {}},
        {"one point, however full", {point(gameStart, {{water, 500}, {grubs, 40}}, {{water, 300}})}},
        {"nothing above 0", {point(gameStart, {{water, 0}}, {{grubs, -3}}), point(gameStart - day, {})}},
        {"all at one time", {point(gameStart, {{water, 5}}), point(gameStart, {{water, 5}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a filled chart, so the checks below also show that update() clears
        // the rows, lines, labels and balance of the previous log.
        build(listing({water, grubs}));
        ASSERT_FALSE(chart->noDataText->visible);
        chart->update(&c.data);
        EXPECT_TRUE(chart->noDataText->visible);
        EXPECT_EQ(chart->noDataText->text(), "NOT ENOUGH DATA YET");
        EXPECT_TRUE(chart->products.empty());
        EXPECT_TRUE(chart->productList->contentList.empty());
        EXPECT_TRUE(chart->graph->graphics.empty());
        EXPECT_EQ(chart->labels->numChildren(), 0);
        EXPECT_EQ(chart->balanceText->text(), "");
        chart->remove();
        stage.removeChild(chart);
    }
    // Unset data is the empty state too.
    chart = std::make_shared<ConsProdGraph>();
    EXPECT_TRUE(chart->noDataText->visible);
}

TEST_F(ChartTest, ProductsInOrderOfFirstAppearance) {
    build({point(gameStart, {{beans, 0}, {grubs, 2}}, {{water, 9}}),
           point(gameStart - day, {{mushrooms, 1}, {grubs, 4}}, {{beans, 3}})});
    std::vector<int> items;
    for (const auto& p : chart->products) items.push_back(p.item);
    // Within a point production is read before consumption, and amounts of 0 are passed over.
    // Beans therefore do not count at their first mention with 0 and come last, through the 3
    // consumed in the older point.
    EXPECT_EQ(items, (std::vector<int>{grubs, water, mushrooms, beans}));
    // The player's own pair is a list of its own.
    auto data = *chart->data;
    data[1].playersConsumption = {{water, 1}};
    // With true the chart reads the players' lists, where water is the sole entry, and ignores the
    // four products above.
    chart->update(&data, true);
    ASSERT_EQ(chart->products.size(), 1u);
    EXPECT_EQ(chart->products[0].item, water);
}

// The choice follows the item first and the row number second. If the item is gone, the same row
// is taken, or the last one when the list is too short: row 3 of four becomes row 0 when one row
// is left.
TEST_F(ChartTest, DrawnItemIsKeptOrItsRowNumberHeld) {
    struct Case {
        const char* what;
        std::vector<int> before;
        int clicked;
        std::vector<int> after;
        int row;
        int item;
    };
    const std::vector<Case> cases = {
        {"still listed, moved up", {water, grubs, beans}, 1, {grubs, beans}, 0, grubs},
        {"gone, same row number", {water, grubs, beans}, 1, {water, beans, mushrooms}, 1, beans},
        {"gone, list shorter", {water, grubs, beans}, 2, {water, grubs}, 1, grubs},
        {"gone, one row left", {water, grubs, beans, mushrooms}, 3, {beans}, 0, beans},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(listing(c.before));
        EXPECT_EQ(highlightedRow(), 0); // the first row when none was chosen
        clickRow(c.clicked);
        EXPECT_EQ(highlightedRow(), c.clicked);
        EXPECT_EQ(chart->selectedItem, c.before[std::size_t(c.clicked)]);
        const auto next = listing(c.after);
        chart->update(&next);
        EXPECT_EQ(highlightedRow(), c.row);
        EXPECT_EQ(chart->selectedItemSlot, c.row);
        EXPECT_EQ(chart->selectedItem, c.item);
        chart->remove();
        stage.removeChild(chart);
    }
}

TEST_F(ChartTest, PeriodArrowsWrapAround) {
    build(listing({water}));
    struct Step {
        bool left;
        int period;
        const char* text;
    };
    // Periods are numbered 1 to 3. Left from 1 wraps to 3 and right from 3 wraps to 1, so the
    // steps end where they began.
    const Step steps[] = {
        {true, 3, "WHOLE RECORD"},    {true, 2, "LAST HALF YEAR"}, {true, 1, "LAST 30 DAYS"},
        {false, 2, "LAST HALF YEAR"}, {false, 3, "WHOLE RECORD"},  {false, 1, "LAST 30 DAYS"},
    };
    EXPECT_EQ(chart->periodText->text(), "LAST 30 DAYS");
    for (const auto& s : steps) {
        clickButton(s.left ? *chart->leftArrow : *chart->rightArrow);
        EXPECT_EQ(chart->selectedPeriod, s.period);
        EXPECT_EQ(chart->periodText->text(), s.text);
    }
    EXPECT_DOUBLE_EQ(chart->periodSpan(), 30 * day);
    chart->pressChangePeriod(1);
    EXPECT_DOUBLE_EQ(chart->periodSpan(), 182.5 * day);
    chart->pressChangePeriod(1);
    // The whole record spans from the oldest to the newest point, here the two points of
    // listing(), one day apart.
    EXPECT_DOUBLE_EQ(chart->periodSpan(), day); // the whole log
}

// Amounts that grow by one per point back in time: the rate at any moment is known, so
// the cut at the left edge can be checked against it.
class ChartLineTest : public ChartTest {
protected:
    // 30 days hold 102.86 steps, so the left edge falls between points 102 and 103 and the line
    // has to be interpolated there.
    static constexpr double step = 7 * 3600; // 30 days is no whole number of steps
    static constexpr int count = 240; // 70 days
    static double made(int i) { return 10 + i; }
    static double used(int i) { return 4 + 0.5 * i; }
    void SetUp() override {
        std::vector<HistoryPoint> data;
        for (int i = 0; i < count; ++i)
            data.push_back(point(gameStart - i * step, {{water, made(i)}}, {{water, used(i)}}));
        build(data);
    }
};

TEST_F(ChartLineTest, ALogLongerThanThePeriodEndsOnTheLeftEdge) {
    const auto& f = chart->plot;
    // Turns the amount of one 7-hour step into a rate per day: 24/7, about 3.43.
    const double factor = day / step;
    const int inside = int(std::floor(30 * day / step)); // the oldest point within 30 days
    // The top comes from recorded points within the period, not from the interpolated edge. Point
    // 102 made 112, which gives 112 * 24/7 = 384 a day.
    EXPECT_DOUBLE_EQ(chart->topValue(), made(inside) * factor);
    EXPECT_DOUBLE_EQ(f.top, made(inside) * factor);
    for (bool production : {true, false}) {
        SCOPED_TRACE(production ? "production" : "consumption");
        const auto line = chart->linePoints(production, f);
        // Points 0 to 102 make 103, and the cut at the left edge adds one more. The points run
        // from the newest at the right to the oldest at the left.
        ASSERT_EQ(line.size(), std::size_t(inside) + 2);
        EXPECT_DOUBLE_EQ(line.front().x, f.left + f.width);
        EXPECT_GT(line[line.size() - 2].x, f.left);
        EXPECT_EQ(line.back().x, f.left);
        // Amounts are linear in time, so the value at the edge is known without the chart: 10 +
        // 102.86 = 112.86 made and 4 + 51.43 = 55.43 used.
        const double atEdge = production ? made(0) + 30 * day / step : used(0) + 0.5 * 30 * day / step;
        EXPECT_NEAR(line.back().y, f.y(atEdge * factor), 1e-9);
    }
}

TEST_F(ChartLineTest, TheWholeRecordReachesTheEdgeAtItsOldestPoint) {
    chart->pressChangePeriod(-1);
    const auto& f = chart->plot;
    EXPECT_DOUBLE_EQ(f.span, (count - 1) * step);
    const auto line = chart->linePoints(true, f);
    // With the whole record the oldest point lies exactly on the edge, so no interpolated point is
    // added: 240 points give 240 places on the line.
    ASSERT_EQ(line.size(), std::size_t(count));
    EXPECT_EQ(line.back().x, f.left);
    EXPECT_DOUBLE_EQ(line.back().y, f.y(made(count - 1) * day / step));
    EXPECT_NEAR(line.back().y, 0, 1e-9); // the oldest point is the largest
}

TEST_F(ChartTest, AProductOnlyOlderThanThePeriodLiesOnTheBaseLine) {
    build({point(gameStart, {{water, 3}}), point(gameStart - 40 * day, {{grubs, 8}})});
    chart->clickProduct(1);
    ASSERT_EQ(chart->selectedItem, grubs);
    // No grubs fall within the 30 days, so the top is 0. Scaling by it would divide by 0 and give
    // NaN or infinity, hence the check for a finite y below.
    EXPECT_EQ(chart->plot.top, 0);
    const auto line = chart->linePoints(true, chart->plot);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].y, chart->plot.baseLine);
    EXPECT_EQ(line[1].x, chart->plot.left);
    EXPECT_TRUE(std::isfinite(line[1].y));
    EXPECT_EQ(chart->balanceText->text(), "BALANCE: 0");
}

TEST_F(ChartTest, RemoveLeavesNothingBehind) {
    build(listing({water, grubs}));
    chart->remove();
    EXPECT_EQ(chart->numChildren(), 0);
    EXPECT_FALSE(chart->data);
    EXPECT_TRUE(chart->products.empty());
    EXPECT_EQ(chart->productList, nullptr);
    EXPECT_EQ(chart->leftArrow, nullptr);
    // Late calls from a screen that still holds the chart do nothing.
    const auto more = listing({beans});
    // The chart has lost its list and buttons by now, so these calls must return before they touch
    // them. The new log must not bring rows back either.
    chart->update(&more);
    chart->pressChangePeriod(1);
    chart->clickProduct(0);
    EXPECT_TRUE(chart->products.empty());
}

TEST(ChartScales, StepsOfValuesAndDates) {
    struct ValueCase {
        double top, step;
    };
    // The step is the largest power of ten below the top: 1500 gives 1000, and 1000 itself gives
    // 100. The exception held here is 0.1, which gives 0.1.
    const ValueCase values[] = {{1500, 1000}, {1000, 100}, {150, 100},   {100, 10},    {15, 10},      {1.5, 1},
                                {1, 0.1},     {0.1, 0.1},  {0.09, 0.01}, {9999, 1000}, {25000, 10000}};
    for (const auto& c : values) EXPECT_DOUBLE_EQ(ConsProdGraph::valueStep(c.top), c.step) << c.top;
    const std::vector<double> tenths = ConsProdGraph::valueLabels(0.3);
    // Three steps of 0.1 come to slightly more than 0.3 in doubles, so a strict comparison with
    // the top would lose the third label.
    ASSERT_EQ(tenths.size(), 3u);
    EXPECT_NEAR(tenths.back(), 0.3, 1e-12);
    EXPECT_TRUE(ConsProdGraph::valueLabels(0).empty());

    // The step is the span divided by the labels that fit, rounded up to whole days: 30 / 18 =
    // 1.67 gives 2, and 182.5 / 18 = 10.1 gives 11. Spans under a day use whole hours instead: 12
    // / 18 gives 1.
    EXPECT_DOUBLE_EQ(ConsProdGraph::dateStep(30 * day, 360), 2 * day); // 18 labels of room
    EXPECT_DOUBLE_EQ(ConsProdGraph::dateStep(182.5 * day, 360), 11 * day);
    EXPECT_DOUBLE_EQ(ConsProdGraph::dateStep(day, 360), day);
    EXPECT_DOUBLE_EQ(ConsProdGraph::dateStep(0.5 * day, 360), 3600);
    const auto times = ConsProdGraph::dateLabelTimes(year80 + 10 * day + 5, 4 * day, day);
    // The first argument is the right end and the second the span, so the range starts at day 6
    // plus 5 seconds. Midnight of day 6 falls just before it, and the first label is day 7.
    EXPECT_EQ(times, (std::vector<double>{year80 + 7 * day, year80 + 8 * day, year80 + 9 * day, year80 + 10 * day}));

    // January and a leap February take 60 days, so day 63 counted from 0 is 4 March.
    EXPECT_EQ(ConsProdGraph::dateLabel(year80 + 63 * day + 7 * 3600, false), "4-MAR-80");
    EXPECT_EQ(ConsProdGraph::dateLabel(year80 + 63 * day + 7 * 3600 + 5 * 60, true), "7:05");
}

// A town's log: two points a day over three months, newest at the start of a game.
std::vector<HistoryPoint> townLog(int items, bool players = false) {
    // There are 14 kinds, so items must not exceed 14 or the loop reads past the array.
    const int kinds[] = {water, grubs, beans, mushrooms, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77};
    std::vector<HistoryPoint> log;
    for (int i = 0; i < 180; ++i) {
        HistoryPoint p;
        p.time = gameStart - i * 43200.0;
        for (int k = 0; k < items; ++k) {
            // Later items get smaller amounts, from 400 for the first down to about 29 for the
            // fourteenth. The sine and cosine terms shift with k, so the products do not share one
            // curve.
            const double base = 400.0 / (k + 1);
            std::vector<ItemAmount>& made = players ? p.playersProduction : p.production;
            std::vector<ItemAmount>& used = players ? p.playersConsumption : p.consumption;
            made.push_back({kinds[k], base * (1 + 0.3 * std::sin(i * 0.21 + k))});
            // The last term grows with age, so consumption tends to be higher in the older part of
            // the log.
            used.push_back({kinds[k], base * (0.8 + 0.25 * std::cos(i * 0.13 + 2 * k)) + 2 * i / (k + 1.0)});
        }
        log.push_back(std::move(p));
    }
    return log;
}

class ChartLookTest : public ChartTest {
protected:
    static constexpr unsigned ground = 0xF1E2C0;
    void SetUp() override { stage.backgroundColor = ground; }
    // Of the highlighted row: the bar's own colour and the ground through the name.
    void expectCutOutRow(int slot) {
        // Pixels are read from the last drawn frame, so the stage must be drawn again after the
        // click that moved the highlight.
        h.renderNow();
        const double left = chart->x + chart->productList->x, top = chart->y + chart->productList->y + slot * 20;
        int bar = 0, through = 0;
        for (int y = int(top) + 2; y < int(top) + 18; ++y)
            for (int x = int(left) + 2; x < int(left) + 180; ++x) {
                const unsigned p = h.pixel(x, y) & 0xFFFFFF;
                bar += p == ConsProdGraph::borderColor;
                // Tests the green channel alone. The ground has 0xE2 there, so smoothed edge
                // pixels still count when most of their colour is ground.
                through += ((p >> 8) & 0xFF) > 0xC8; // mostly the ground's light sand
            }
        EXPECT_GT(bar, 1000);
        EXPECT_GT(through, 30);
    }
};

TEST_F(ChartLookTest, TownChartWithoutSelector) {
    const auto log = townLog(6);
    build(log, 630, 320, false);
    chart->x = 125;
    chart->y = 80;
    EXPECT_EQ(chart->periodText, nullptr);
    // Without the selector the product list takes the full height of the chart.
    EXPECT_EQ(chart->productsAreaHeight, 320);
    clickRow(1);
    expectCutOutRow(1);
    // The newest production rate sits at the right end of the plot.
    const auto& f = chart->plot;
    EXPECT_DOUBLE_EQ(f.left + f.width, 630 - 200 - 20);
    ASSERT_TRUE(h.save(widgetsfx::outPath("consprod_graph_630x320.png")));
    widgetsfx::saveZoom(stage, "consprod_graph_630x320_list.png", {540, 70, 240, 80});
    widgetsfx::saveZoom(stage, "consprod_graph_630x320_dates.png", {110, 300, 200, 100});
}

TEST_F(ChartLookTest, CaravanLogWithSelectorAndScrollingList) {
    const auto log = townLog(14, true);
    // Built directly because build() passes no value for the fourth argument. townLog filled just
    // the players' lists, so finding 14 products below shows that true made the chart read them.
    chart = std::make_shared<ConsProdGraph>(620, 180, &log, true, true);
    chart->x = 130;
    chart->y = 150;
    stage.addChild(chart);
    EXPECT_EQ(chart->products.size(), 14u);
    // 14 rows of 20 need 280, more than the 180 the whole chart has.
    EXPECT_TRUE(chart->productList->verticalScrollbar->visible);
    clickRow(2);
    expectCutOutRow(2);
    clickButton(*chart->rightArrow);
    EXPECT_EQ(chart->selectedPeriod, 2);
    h.renderNow();
    ASSERT_TRUE(h.save(widgetsfx::outPath("consprod_graph_620x180.png")));
    widgetsfx::saveZoom(stage, "consprod_graph_620x180_strip.png", {540, 260, 220, 70});
}

} // namespace
} // namespace q2
