/*
 * Shows how the cargo's weight divides among item groups, as a tilted pie with a colour legend in
 * a dialogue window. cargoWeightChart has showWeightChart build the window on first use and make
 * it visible, then redrawWeightChart replaces the pie and legend from the player's present cargo.
 * The pie is drawn flat as masked discs, squashed into a bitmap and laid over darkened copies that
 * give it thickness. weightChartDialogue holds the window and the current chart between calls, so
 * a redraw does nothing until the window has been built.
 */
#include <cmath>
#include <numbers>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// r is both the radius and the centre coordinate, so the flat disc spans 0 to 300 each way.
// Squashed, the face is 210 high, which leaves room for 20 of depth in a 300 by 300 bitmap.
constexpr double panelWidth = 400, panelHeight = 450, r = 150, squash = 0.7, depth = 20;
// fanStep and fanReach depend on each other: a chord between points 0.5 radians apart at 1.5 r
// comes no nearer the centre than about 1.45 r, still outside the rim.
constexpr double fanStep = 0.5, fanReach = 1.5, legendY = 270, chartY = 20, buttonWidth = 206;
constexpr unsigned emptyDisc = 0x585450; // the disc under the slices, seen alone when nothing weighs
constexpr int stackLegend = 1209, kgUnit = 12, legendLength = 12;

rt::Point onPie(double angle, double distance) {
    return {r + distance * std::sin(angle), r - distance * std::cos(angle)};
}

// A full disc in one colour, shown only inside the fan from `from` to `to` (clockwise from
// the top); the fan reaches past the rim so its straight edges never cut the disc.
void addSlice(rt::Container& pie, unsigned colour, double alpha, double from, double to) {
    auto disc = pie.make<rt::Shape>();
    disc->graphics.beginFill(colour, alpha);
    disc->graphics.drawCircle(r, r, r);
    disc->graphics.endFill();
    auto fan = pie.make<rt::Shape>();
    rt::Graphics& g = fan->graphics;
    g.beginFill(0xFFFFFF);
    g.moveTo(r, r);
    // Stops short of `to`, so the exact end point is added afterwards: a fan from 0 to 1.2 gets
    // points at 0, 0.5, 1.0 and then 1.2.
    for (double a = from; a < to; a += fanStep) {
        const rt::Point p = onPie(a, fanReach * r);
        g.lineTo(p.x, p.y);
    }
    const rt::Point end = onPie(to, fanReach * r);
    g.lineTo(end.x, end.y);
    g.lineTo(r, r);
    g.endFill();
    disc->setMask(fan);
}

} // namespace

// Stacks with no category, or one outside the chart's range, are left out, so the sum can be below
// the caravan's total. Without a player every group is zero.
std::array<double, CaravanMenu::cargoChartGroups> CaravanMenu::cargoGroupWeights() const {
    std::array<double, cargoChartGroups> W{};
    if (const Caravan* c = player())
        for (const auto& stack : c->Cargo) {
            const auto g = stack->filterCategory();
            if (g && *g >= 0 && *g < cargoChartGroups) W[std::size_t(*g)] += stack->totalWeight();
        }
    return W;
}

void CaravanMenu::showWeightChart() {
    WeightChartDialogue& w = weightChartDialogue;
    if (!w.disp) return;
    if (!w.d) {
        w.BG = menuWindow();
        w.BG->visible = true;
        w.disp->addChild(w.BG);
        w.d = std::make_shared<Dialogue>(panelWidth, panelHeight);
        w.d->x = (rt::stageWidth - panelWidth) / 2;
        w.d->y = std::floor((rt::stageHeight - panelHeight) / 2);
        w.disp->addChild(w.d);
        // Closing only hides the container; the dialogue stays built for the next showWeightChart.
        w.closeButton = std::make_shared<Button>(
            2, [this] { weightChartDialogue.disp->visible = false; }, rt::toUpper(Texts::fetch(902)));
        w.closeButton->x = (panelWidth - buttonWidth) / 2;
        w.closeButton->y = panelHeight - 40;
        w.d->addChild(w.closeButton);
    }
    w.disp->visible = true;
}

void CaravanMenu::cargoWeightChart() {
    showWeightChart();
    redrawWeightChart(cargoSelected.get());
}

// S is the stack to highlight; null draws the groups alone.
void CaravanMenu::redrawWeightChart(const Item* S) {
    WeightChartDialogue& w = weightChartDialogue;
    if (!w.d) return;
    // The previous pictures must leave the dialogue first, or each redraw would pile another chart
    // on top.
    if (w.chart) w.chart->removeFromParent();
    if (w.legend) w.legend->removeFromParent();
    const std::array<double, cargoChartGroups> W = cargoGroupWeights();
    const Caravan* c = player();
    const double T = c ? c->totalCargo() : 0;

    rt::Container pie;
    addSlice(pie, emptyDisc, 1, 0, 2 * std::numbers::pi);
    std::array<double, cargoChartGroups> middle{};
    double angle = 0;
    for (int g = 0; g < cargoChartGroups; ++g) {
        // A group of 25 in a total of 100 spans a quarter turn. Weight in T that belongs to no
        // group leaves a gap where the empty disc shows. The T test keeps an empty cargo from
        // dividing by zero.
        const double span = T > 0 ? W[std::size_t(g)] / T * 2 * std::numbers::pi : 0;
        middle[std::size_t(g)] = angle + span / 2;
        if (span > 0) addSlice(pie, weightChartColours[std::size_t(g)], 1, angle, angle + span);
        angle += span;
    }
    const auto group = S ? S->filterCategory() : std::nullopt;
    if (S && T > 0 && group && *group >= 0 && *group < cargoChartGroups) {
        // The highlight is centred in its group's slice: a stack of 10 in a total of 100 reaches
        // 18 degrees to each side, 36 in all.
        const double m = middle[std::size_t(*group)], half = S->totalWeight() / T * std::numbers::pi;
        if (half > 0) addSlice(pie, 0xFFFFFF, 0.5, m - half, m + half);
    }

    // The tilted top face, then its darkened copies stacked under it for the disc's edge.
    const int size = int(2 * r);
    auto top = std::make_shared<rt::BitmapData>(size, size, true, 0);
    top->draw(pie, rt::Matrix::scaling(1, squash));
    rt::Container shaded;
    shaded.addChild(std::make_shared<rt::Bitmap>(top, true));
    auto shade = shaded.make<rt::Shape>();
    shade->graphics.beginGradientFill(rt::GradientType::Linear, {0x888888, 0xFFFFFF, 0x000000, 0x222222},
                                      {0.3, 0.2, 0.6, 0.5}, {0, 32, 248, 255},
                                      rt::Matrix::gradientBox(2 * r, 2 * r * squash));
    shade->graphics.drawEllipse(0, 0, 2 * r, 2 * r * squash);
    shade->graphics.endFill();
    auto dark = std::make_shared<rt::BitmapData>(size, size, true, 0);
    dark->draw(shaded);
    auto image = std::make_shared<rt::BitmapData>(size, size, true, 0);
    // Works upward from the lowest copy, each covering the one before. The source loses as many
    // rows as it is shifted, so offset 20 copies 280 rows and still ends at the bitmap's bottom.
    for (int offset = int(depth); offset >= 1; --offset)
        image->copyPixels(*dark, {0, 0, double(size), double(size) - offset}, {0, double(offset)}, true);
    // The undarkened face goes last, at no offset, to cover the copies and leave only their lower
    // edge visible.
    image->copyPixels(*top, {0, 0, double(size), double(size)}, {0, 0}, true);
    auto chart = std::make_shared<rt::Bitmap>(image, true);
    chart->x = panelWidth / 2 - r;
    chart->y = chartY;
    chart->filters = {std::make_shared<rt::DropShadowFilter>(4, 45, 0x000000, 0.3, 4, 4)};
    w.d->addChild(chart);
    w.chart = chart;

    struct Entry {
        unsigned colour;
        int caption;
        double kg;
    };
    std::vector<Entry> entries;
    for (int g = 0; g < cargoChartGroups; ++g)
        if (W[std::size_t(g)] > 0)
            entries.push_back(
                {weightChartColours[std::size_t(g)], weightChartTexts[std::size_t(g)], W[std::size_t(g)]});
    // The selected stack also counts in its group's line, so the legend's figures can add up to
    // more than the cargo.
    if (S && S->totalWeight() > 0) entries.push_back({0xFFFFFF, stackLegend, S->totalWeight()});
    auto legend = std::make_shared<rt::Container>();
    legend->y = legendY;
    legend->mouseEnabled = legend->mouseChildren = false;
    const int n = int(entries.size());
    // More than six entries split into two columns, the left taking the odd one: 7 gives 4 and 3.
    const int h = n > 6 ? (n + 1) / 2 : n;
    for (int k = 0; k < n; ++k) {
        const bool right = n > 6 && k >= h;
        const double x = n > 6 ? (right ? 240 : 40) : 150;
        // Centres the rows around 60: three rows start at 30, 50 and 70, six run from 0 to 100.
        const double y = 60 - 10 * h + 20 * (k % h);
        const Entry& e = entries[std::size_t(k)];
        rt::Graphics& g = legend->graphics;
        g.lineStyle(0, 0x000000);
        g.beginFill(e.colour);
        g.drawRect(x - 30, y + 3, 20, 15);
        g.endFill();
        g.lineStyle();
        const std::string line = rt::toUpper(Texts::fetch(e.caption, 0, legendLength)) + ": " +
                                 rt::numberToString(std::floor(e.kg + 0.5)) + " " + rt::toUpper(Texts::fetch(kgUnit));
        legend->addChild(std::make_shared<EngineText>(line, 0xFFFFFF, 12, "left", x, y + 1));
    }
    w.d->addChild(legend);
    w.legend = legend;
}

} // namespace q2
