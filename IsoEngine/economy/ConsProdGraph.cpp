/*
 * Draws one product's daily production and consumption as two lines over a chosen period, beside a
 * list of products to pick from. The points are expected newest first: the front of data is the
 * newest time, the back the oldest. New data or a new period goes through update, which rebuilds
 * the list, then updateSelected, which settles the selection, then updateGraph; a click on a row
 * enters at updateSelected. Drawing starts with drawScales, which leaves in plot the frame that
 * the lines and axes are placed by. After remove, update still stores what it is given but draws
 * nothing.
 */
#include "IsoEngine/economy/ConsProdGraph.h"

#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/KitSettings.h"
#include "Interface/MathFunctions.h"
#include "Interface/RepeatedGraphics.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double day = 86400;
constexpr double hour = 3600;
constexpr double bottomStrip = 30; // the legend's strip along the bottom
constexpr double scrollbarWidth = 15;

// An item missing from the list counts as 0, so a product that is used but not made still gets a
// line, flat on the base. If an item stood twice in one list, the first entry alone would count.
double amountIn(const std::vector<ItemAmount>& list, int item) {
    for (const auto& entry : list)
        if (entry.item == item) return entry.amount;
    return 0;
}

// A one-pixel line on whole pixels stays sharp.
double crisp(double v) { return std::floor(v) + 0.5; }

std::shared_ptr<EngineText> caption(int textId, double size) {
    return std::make_shared<EngineText>(rt::toUpper(Texts::fetch(textId)), ConsProdGraph::borderColor, size, "left");
}

void playClick() {
    if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
}

} // namespace

// The newest time falls on the right edge and newest - span on the left one. The span must be
// above 0; update sees to that by turning away data whose front is not newer than its back.
double ConsProdGraph::Frame::x(double time) const { return left + (time - newest + span) * width / span; }

// Pixels count downward, so the top rate lands on 0 and a rate of 0 on baseLine: with a base line
// at 300 and a top of 60, a rate of 15 gives 300 - 75 = 225. When nothing was made or used in the
// period, top is 0 and the line lies flat on the base instead of dividing by zero.
double ConsProdGraph::Frame::y(double rate) const { return top > 0 ? baseLine - rate * baseLine / top : baseLine; }

// The widths in the initialiser list are worked out from the parameters, not from the members of
// the same name, so the members' order does not matter. The product list is 200 wide on graphs
// wider than 500; below that it gives way first, down to 150: 480 leaves it 180, 400 leaves it
// 150.
ConsProdGraph::ConsProdGraph(double totalWidth, double totalHeight, const std::vector<HistoryPoint>* data,
                             std::optional<bool> players, bool periodSelectorEnabled)
    : totalWidth(totalWidth), totalHeight(totalHeight), periodSelectorEnabled(periodSelectorEnabled),
      productsAreaWidth(totalWidth > 500 ? 200 : std::max(150.0, totalWidth - 300)),
      productsAreaHeight(periodSelectorEnabled ? totalHeight - 30 : totalHeight) {
    if (data) this->data = *data;
    this->players = players;
    graph = make<rt::Shape>();
    labels = make<rt::Container>();
    const double plotAreaWidth = totalWidth - productsAreaWidth - 20;
    noDataText = make<EngineText>(rt::toUpper(Texts::fetch(5957)), borderColor, 14, "center", 0, 0, plotAreaWidth);
    noDataText->centreGlyphsOn((totalHeight - bottomStrip) / 2);
    buildProductFrame();
    if (periodSelectorEnabled) buildPeriodStrip();
    buildLegend();
    balanceText = make<EngineText>("", borderColor, 10, "right", 0, 0, plotAreaWidth);
    balanceText->centreGlyphsOn(totalHeight - bottomStrip / 2);
    // Must stay last: it runs the whole update, which uses the list, the note and the balance text
    // created above.
    updatePeriod();
}

ConsProdGraph::~ConsProdGraph() = default;

void ConsProdGraph::buildProductFrame() {
    const double left = totalWidth - productsAreaWidth;
    auto frame = make<rt::Shape>();
    frame->graphics.lineStyle(1, borderColor);
    frame->graphics.drawRect(left + 0.5, 0.5, productsAreaWidth - 1, productsAreaHeight - 1);
    const double inner = productsAreaWidth - 2, innerHeight = productsAreaHeight - 2;
    // The frame's one-pixel line stays visible because the list is set 1 pixel inside it on each
    // side. The content width leaves out the scrollbar; update works out the real row width once
    // it knows whether the bar is needed.
    productList = std::make_shared<ScrollableArea>(inner - scrollbarWidth, innerHeight, inner, innerHeight, true, false,
                                                   true, 1, scrollbarWidth, 0xF1E2C0, borderColor);
    productList->x = left + 1;
    productList->y = 1;
    addChild(productList);
}

void ConsProdGraph::buildPeriodStrip() {
    const double left = totalWidth - productsAreaWidth;
    const double top = productsAreaHeight + 5, middle = top + stripHeight / 2;
    // Both arrows share this builder and differ in shape and direction. The callback holds a bare
    // this, so the buttons must not outlive the graph; remove() takes them down explicitly.
    auto arrow = [&](int shape, int direction) {
        auto button = make<Button>(
            7, [this, direction] { pressChangePeriod(direction); },
            ButtonLabel(std::make_shared<RepeatedGraphics>(shape, borderColor)));
        button->y = middle - 7.5;
        return button;
    };
    leftArrow = arrow(1, -1);
    leftArrow->x = left;
    rightArrow = arrow(2, 1);
    rightArrow->x = totalWidth - 15;
    periodText = make<EngineText>("", borderColor, 10, "center", left + 15, 0, productsAreaWidth - 30);
    periodText->centreGlyphsOn(middle);
}

// Each caption is placed from the measured width of the one before, so longer words in another
// language push the second box to the right instead of running into it.
void ConsProdGraph::buildLegend() {
    const double middle = totalHeight - bottomStrip / 2;
    auto boxes = make<rt::Shape>();
    double x = 0;
    for (auto [colour, textId] : {std::pair{productionColor, 921}, std::pair{consumptionColor, 922}}) {
        boxes->graphics.beginFill(colour);
        boxes->graphics.drawRect(x, middle - 5, 10, 10);
        boxes->graphics.endFill();
        auto text = caption(textId, 10);
        text->x = x + 13;
        text->centreGlyphsOn(middle);
        addChild(text);
        x = text->x + text->width() + 12;
    }
}

int ConsProdGraph::periodTextId(int period) {
    switch (period) {
    case 1: return 5925;
    case 2: return 5926;
    default: return 5956;
    }
}

// Steps round in a ring: back from period 1 leads to maxPeriods, and on from maxPeriods leads to
// 1.
void ConsProdGraph::pressChangePeriod(int direction) {
    selectedPeriod += direction < 0 ? -1 : 1;
    if (selectedPeriod < 1) selectedPeriod = maxPeriods;
    if (selectedPeriod > maxPeriods) selectedPeriod = 1;
    updatePeriod();
}

void ConsProdGraph::updatePeriod() {
    // There is no period text when the selector is switched off, yet the graph still has to be
    // drawn.
    if (periodText) periodText->setText(rt::toUpper(Texts::fetch(periodTextId(selectedPeriod))));
    update();
}

// A null newData or an unset newPlayers keeps what was there, so a change of period can call this
// without arguments. The data is copied, so the caller's vector need not live on.
void ConsProdGraph::update(const std::vector<HistoryPoint>* newData, std::optional<bool> newPlayers) {
    if (newData) data = *newData;
    if (newPlayers) players = newPlayers;
    if (!productList) return; // removed
    clearProducts();
    // Points that all share one time give no rate and no time axis.
    if (!data || data->size() < 2 || !(data->front().time > data->back().time)) return emptyData();
    const std::vector<int> items = collectProducts();
    if (items.empty()) return emptyData();
    // Settled before any row is built, because each row fixes its background, its centred name and
    // its highlight bar to one width. Without a bar the rows take its 15 pixels as well.
    const bool needsBar = double(items.size()) * rowHeight + ScrollableArea::bottomMargin > productList->maxHeight;
    const double rowWidth = productList->maxWidth - (needsBar ? scrollbarWidth : 0);
    for (int item : items) addProductRow(item, rowWidth);
    productList->updateSize();
    updateSelected();
}

// The listeners carry row positions, so they go together with the rows; one left behind could pick
// whatever product later stands at that position. The selection itself is kept, which lets
// updateSelected find the same product in the rebuilt list.
void ConsProdGraph::clearProducts() {
    for (auto& p : products) {
        p.row->removeEventListener(p.clickListener);
        p.row->removeChildren();
    }
    products.clear();
    if (productList) productList->clearAll(true);
}

void ConsProdGraph::addProductRow(int item, double width) {
    const std::string name = rt::toUpper(Item(item).name());
    ProductRow p;
    p.item = item;
    p.row = std::make_shared<rt::Container>();
    p.row->graphics.beginFill(0xFFFFFF, 0); // the whole row takes the click
    p.row->graphics.drawRect(0, 0, width, rowHeight);
    p.row->graphics.endFill();
    p.row->buttonMode = true;
    // The row itself, not the text inside it, receives the pointer, so the click listener and the
    // button cursor work over its full width.
    p.row->mouseChildren = false;

    auto text = std::make_shared<EngineText>(name, borderColor, 12, "center", 0, 0, width);
    text->centreGlyphsOn(rowHeight / 2);
    // Not above the row's top: the list measures its content from there.
    text->y = std::max(text->y, 0.0);
    p.normal = std::make_shared<rt::Container>();
    p.normal->addChild(text);

    // The highlighted twin: the name cut out of a bar, so the ground shows through it.
    p.highlighted = std::make_shared<rt::Container>();
    p.highlighted->graphics.beginFill(borderColor);
    p.highlighted->graphics.drawRect(0, 0, width, rowHeight);
    p.highlighted->graphics.endFill();
    // Placed at the y of the normal text after its correction, so the name does not jump when the
    // row changes between its two looks.
    auto hole = std::make_shared<EngineText>(name, borderColor, 12, "center", 0, text->y, width);
    hole->blendMode = rt::BlendMode::Erase;
    p.highlighted->addChild(hole);
    p.highlighted->visible = false;

    p.row->addChild(p.normal);
    p.row->addChild(p.highlighted);
    // Taken before the row is pushed, so it equals the row's index in products and also gives its
    // place in the list. It holds only as long as products is not reordered or partly erased;
    // update always rebuilds all of it.
    const int slot = int(products.size());
    p.clickListener = p.row->addEventListener(rt::events::CLICK, [this, slot](rt::Event&) { clickProduct(slot); });
    productList->addContent(p.row, 0, slot * rowHeight, width, rowHeight, true);
    products.push_back(std::move(p));
}

// Leaves selectedItem and selectedItemSlot alone, so the choice comes back once there is data to
// show again.
void ConsProdGraph::emptyData() {
    if (!graph) return; // removed
    graph->graphics.clear();
    labels->removeChildren();
    noDataText->visible = true;
    balanceText->setText("");
}

void ConsProdGraph::clickProduct(int slot) {
    if (slot < 0 || slot >= int(products.size())) return;
    playClick();
    selectedItem = products[std::size_t(slot)].item;
    updateSelected();
}

// Writes the row actually shown back into both selection fields. When the chosen product has gone,
// its replacement thus becomes the new choice, and the old product is not picked again if it
// returns later.
void ConsProdGraph::updateSelected() {
    if (products.empty()) return;
    noDataText->visible = false;
    const int slot = chooseRow();
    showRow(slot);
    selectedItem = products[std::size_t(slot)].item;
    selectedItemSlot = slot;
    updateGraph();
}

void ConsProdGraph::showRow(int slot) {
    for (int i = 0; i < int(products.size()); ++i) {
        products[std::size_t(i)].normal->visible = i != slot;
        products[std::size_t(i)].highlighted->visible = i == slot;
    }
}

// Looks for the same product first, then for the same position, then takes the first row. With row
// 4 chosen and its product gone from a new list of three, the position is clamped to 2, the last
// row.
int ConsProdGraph::chooseRow() const {
    const int count = int(products.size());
    if (selectedItem)
        for (int i = 0; i < count; ++i)
            if (products[std::size_t(i)].item == *selectedItem) return i;
    if (selectedItemSlot) return std::clamp(*selectedItemSlot, 0, std::max(count - 1, 0));
    return 0;
}

void ConsProdGraph::updateGraph() {
    if (!data || data->size() < 2 || !selectedItem) return;
    graph->graphics.clear();
    labels->removeChildren();
    // Has to come before the lines: it sets plot, and linePoints turns times and rates into pixels
    // with it.
    drawScales();
    drawLine(linePoints(true, plot), productionColor, 0.8);
    drawLine(linePoints(false, plot), consumptionColor, 0.6);

    // The axes are drawn after the lines, so they stay unbroken where a line runs along the base.
    auto& g = graph->graphics;
    g.lineStyle(1, borderColor);
    g.moveTo(0, crisp(plot.baseLine));
    g.lineTo(plot.left + plot.width, crisp(plot.baseLine));
    g.moveTo(crisp(plot.left), 0);
    // Down to the base line only: further down it would strike through the first date.
    g.lineTo(crisp(plot.left), plot.baseLine);

    balanceText->setText(rt::toUpper(Texts::fetch(5958)) + ": " + balanceFormat(balance()));
}

// Works in the order the sizes depend on each other: the top rate gives the value labels, their
// widest text the left margin and plot width, that width the date step, and the widest date the
// base line. Only then can the labels be placed, so the texts are made first and positioned at the
// end.
void ConsProdGraph::drawScales() {
    Frame f;
    f.newest = data->front().time;
    f.span = periodSpan();
    f.top = topValue();

    const std::vector<double> values = valueLabels(f.top);
    std::vector<std::shared_ptr<EngineText>> valueTexts;
    double widestValue = 0;
    for (double v : values) {
        auto t =
            std::make_shared<EngineText>(rt::numberToString(std::floor(v * 100 + 0.5) / 100), borderColor, 10, "left");
        widestValue = std::max(widestValue, t->width());
        valueTexts.push_back(t);
    }
    widestValue = std::ceil(widestValue);
    f.left = widestValue + 5;
    // The label width cancels out, so the right edge stays put: in a graph 600 wide with a 200
    // list and labels 24 wide, left is 29 and width 351, ending at 380, which is 20 short of the
    // list.
    f.width = totalWidth - productsAreaWidth - widestValue - 25;

    // The same limit as in dateStep: hourly ticks need clock times, since dates would read alike
    // on nearly all of them.
    const bool hours = f.span < day;
    const std::vector<double> times = dateLabelTimes(f.newest, f.span, dateStep(f.span, f.width));
    std::vector<std::shared_ptr<EngineText>> dateTexts;
    std::vector<double> dateWidths;
    double widestDate = 0;
    for (double t : times) {
        auto text = std::make_shared<EngineText>(dateLabel(t, hours), borderColor, 8, "left");
        dateWidths.push_back(text->width());
        widestDate = std::max(widestDate, text->width());
        dateTexts.push_back(text);
    }
    // Dates start 3 pixels below the base line, so the longest ends 32 above the bottom, just
    // clear of the 30-pixel legend strip.
    f.baseLine = totalHeight - std::ceil(widestDate) - 35;
    plot = f;

    auto& g = graph->graphics;
    g.lineStyle(1, borderColor, 0.2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double y = f.y(values[i]);
        valueTexts[i]->x = widestValue - valueTexts[i]->width();
        valueTexts[i]->centreGlyphsOn(y);
        labels->addChild(valueTexts[i]);
        g.moveTo(f.left, crisp(y));
        g.lineTo(f.left + f.width, crisp(y));
    }
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double x = f.x(times[i]);
        auto& text = dateTexts[i];
        // Turned to read upward, the label's line runs along x: centre its glyphs on the tick.
        text->centreGlyphsOn(0);
        const double glyphMiddle = -text->y;
        text->rotation = -90;
        text->x = x - glyphMiddle;
        // Turned by -90 degrees, the text runs upward from its origin, so the origin goes down by
        // the text's own width. All dates thus end level, 3 pixels under the base line, whatever
        // their length.
        text->y = f.baseLine + 3 + dateWidths[i];
        labels->addChild(text);
        g.moveTo(crisp(x), 0);
        g.lineTo(crisp(x), f.baseLine);
    }
}

void ConsProdGraph::drawLine(const std::vector<rt::Point>& points, unsigned colour, double alpha) {
    if (points.empty()) return;
    auto& g = graph->graphics;
    g.lineStyle(2, colour, alpha);
    g.moveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) g.lineTo(points[i].x, points[i].y);
}

const std::vector<ItemAmount>& ConsProdGraph::made(const HistoryPoint& point) const {
    return players.value_or(false) ? point.playersProduction : point.production;
}

const std::vector<ItemAmount>& ConsProdGraph::used(const HistoryPoint& point) const {
    return players.value_or(false) ? point.playersConsumption : point.consumption;
}

double ConsProdGraph::periodSpan() const {
    switch (selectedPeriod) {
    case 1: return 30 * day;
    case 2: return 182.5 * day;
    default: return data && !data->empty() ? data->front().time - data->back().time : 0;
    }
}

// Turns the amount of one point into a daily rate, using the average distance between points. Five
// points over two days lie 43200 seconds apart, so the factor is 2 and an amount of 3 is drawn as
// 6 a day. Unevenly spaced points all get this same factor.
double ConsProdGraph::dailyFactor() const {
    if (!data || data->size() < 2) return 0;
    const double step = (data->front().time - data->back().time) / double(data->size() - 1);
    return step > 0 ? day / step : 0;
}

// Lists products in order of first appearance, the newest point first and production before
// consumption. The whole history is searched, not just the chosen period, so the rows stay the
// same when the period changes.
std::vector<int> ConsProdGraph::collectProducts() const {
    std::vector<int> items;
    if (!data) return items;
    auto collect = [&](const std::vector<ItemAmount>& list) {
        for (const auto& entry : list)
            if (entry.amount > 0 && std::find(items.begin(), items.end(), entry.item) == items.end())
                items.push_back(entry.item);
    };
    for (const auto& point : *data) {
        collect(made(point));
        collect(used(point));
    }
    return items;
}

double ConsProdGraph::topValue() const {
    if (!data || data->empty() || !selectedItem) return 0;
    const double newest = data->front().time, span = periodSpan(), factor = dailyFactor();
    double top = 0;
    for (const auto& point : *data) {
        if (!(newest - point.time <= span)) continue;
        top = std::max(
            {top, amountIn(made(point), *selectedItem) * factor, amountIn(used(point), *selectedItem) * factor});
    }
    return top;
}

// Runs from the newest point leftward and relies on that order: the first point older than the
// period ends the line.
std::vector<rt::Point> ConsProdGraph::linePoints(bool production, const Frame& frame) const {
    std::vector<rt::Point> points;
    if (!data || !selectedItem) return points;
    const double factor = dailyFactor();
    for (const auto& point : *data) {
        const double amount = amountIn(production ? made(point) : used(point), *selectedItem);
        const rt::Point p{frame.x(point.time), frame.y(amount * factor)};
        if (frame.newest - point.time <= frame.span || points.empty()) {
            points.push_back(p);
            continue;
        }
        // The first point before the period: cut the segment to it at the left edge.
        const rt::Point last = points.back();
        // Straight-line interpolation at the left edge. With the edge at 29, the last point at
        // (40, 100) and the older one at (18, 60), the cut lies halfway, at y = 80. The divisor is
        // not 0, because the last point is inside the period and this one outside it.
        points.push_back({frame.left, last.y + (frame.left - last.x) * (p.y - last.y) / (p.x - last.x)});
        break;
    }
    return points;
}

// A total over the period, not a daily rate: the points' own amounts are summed without
// dailyFactor.
double ConsProdGraph::balance() const {
    if (!data || data->empty() || !selectedItem) return 0;
    const double newest = data->front().time, span = periodSpan();
    double sum = 0;
    for (const auto& point : *data)
        if (newest - point.time <= span)
            sum += amountIn(made(point), *selectedItem) - amountIn(used(point), *selectedItem);
    return sum;
}

// Picks a power of ten that gives at most about ten labels. A top of 250 has steps of 100 and two
// labels, exactly 100 has steps of 10 and ten labels, and 25000 goes from 1000 to 10000 and has
// two.
double ConsProdGraph::valueStep(double top) {
    if (top > 1000) {
        // Above the thousands the steps go on by tens, so no more than ten labels stand.
        double step = 1000;
        while (top / step > 10) step *= 10;
        return step;
    }
    if (top > 100) return 100;
    if (top > 10) return 10;
    if (top > 1) return 1;
    if (top >= 0.1) return 0.1;
    return 0.01;
}

std::vector<double> ConsProdGraph::valueLabels(double top) {
    std::vector<double> values;
    if (!(top > 0) || !std::isfinite(top)) return values;
    const double step = valueStep(top);
    // A hair of slack, so a top of 0.3 keeps its label at 3 x 0.1.
    for (int k = 1; k * step <= top * (1 + 1e-9); ++k) values.push_back(k * step);
    return values;
}

double ConsProdGraph::dateStep(double span, double plotWidth) {
    if (span < day) return hour;
    // Allows one label per 20 pixels and rounds up to whole days: 30 days across 351 pixels have
    // room for 17.55 labels, 1.71 days each, so every second day is marked. The lower bound of 20
    // keeps the divisor at 1 or more on a very narrow plot.
    const double slots = std::max(plotWidth, 20.0) / 20;
    return std::ceil(span / slots / day) * day;
}

std::vector<double> ConsProdGraph::dateLabelTimes(double newest, double span, double step) {
    std::vector<double> times;
    if (!(step > 0) || !(span > 0)) return times;
    // Ticks are multiples of the step counted from time 0, not from the newest point, so they keep
    // their dates as new points arrive. With the newest at day 10.5, a span of 5 days and a step
    // of 2, k starts at 3 and the ticks are days 6, 8 and 10. A step of 0 would loop forever,
    // hence the check above.
    for (double k = std::ceil((newest - span) / step); k * step <= newest; ++k) times.push_back(k * step);
    return times;
}

std::string ConsProdGraph::dateLabel(double time, bool hours) {
    const GameDate d = GameData::staticMakeDate(time);
    if (hours) return std::to_string(d.Hour) + ":" + d.Minute2d;
    return std::to_string(d.Day) + "-" + d.ShortMonthName + "-" + d.Year2d;
}

std::string ConsProdGraph::balanceFormat(double value) {
    const double size = std::fabs(value);
    // Smaller figures get more decimals: above 100 none, above 10 one, above 1 two, otherwise
    // three. The limits are exclusive, so exactly 100 still counts as one-decimal.
    const int decimals = size > 100 ? 0 : size > 10 ? 1 : size > 1 ? 2 : 3;
    std::string text = MathFunctions::NumberFormat(value, decimals, true);
    // A figure that rounds to nothing has no sign.
    if (text == "-0") return "0";
    return value > 0 && text != "0" ? "+" + text : text;
}

// The rows are cleared while the list still exists, since clearProducts empties it too. The null
// pointers left behind are what update and emptyData test for, and a second call finds nothing
// left to do.
void ConsProdGraph::remove() {
    if (leftArrow) leftArrow->remove();
    if (rightArrow) rightArrow->remove();
    leftArrow.reset();
    rightArrow.reset();
    clearProducts();
    if (productList) productList->remove();
    productList.reset();
    data.reset();
    removeChildren();
    graph.reset();
    labels.reset();
    periodText.reset();
    noDataText.reset();
    balanceText.reset();
}

} // namespace q2
