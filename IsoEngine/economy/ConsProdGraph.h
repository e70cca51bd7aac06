#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IsoEngine/entities/HistoryPoint.h"
#include "platform/display/Container.h"
#include "platform/display/Geometry.h"

namespace q2 {

class Button;
class EngineText;
class ScrollableArea;

// How much a town or a caravan made and used of one product per day over a period, drawn
// from its log, with the list of every product in the log beside the plot. The figures
// (products, selection, scales, label steps, balance) are worked out apart from the
// drawing, so they can be checked without pixels.
class ConsProdGraph : public rt::Container {
public:
    static constexpr unsigned borderColor = 0x563E24; // frame and texts
    static constexpr unsigned productionColor = 0x2C2294;
    static constexpr unsigned consumptionColor = 0xC00000;
    static constexpr int maxPeriods = 3;
    static constexpr double rowHeight = 20;
    static constexpr double stripHeight = 20; // the period strip under the product list

    // One row of the product list: the item, its plain and its highlighted look.
    struct ProductRow {
        int item = 0;
        rt::ContainerPtr row, normal, highlighted;
        rt::ListenerId clickListener = 0;
    };

    // Where the plot lies and what it spans: time runs from newest - span at the left edge
    // to newest at the right one, daily rates from 0 on the base line to top at y 0.
    struct Frame {
        double newest = 0, span = 0, top = 0;
        double left = 0, width = 0, baseLine = 0;
        double x(double time) const;
        double y(double rate) const; // the base line while top is 0
    };

    // data null or players unset leave the field unset.
    explicit ConsProdGraph(double totalWidth = 620, double totalHeight = 250,
                           const std::vector<HistoryPoint>* data = nullptr, std::optional<bool> players = std::nullopt,
                           bool periodSelectorEnabled = true);
    ~ConsProdGraph() override;

    double totalWidth, totalHeight;
    bool periodSelectorEnabled;
    double productsAreaWidth, productsAreaHeight;
    int selectedPeriod = 1;
    // A copy of the log, newest first: the chart shows new points once it is given them.
    std::optional<std::vector<HistoryPoint>> data;
    std::optional<bool> players; // true: the player's own figures of the log
    std::vector<ProductRow> products;
    std::optional<int> selectedItem, selectedItemSlot;
    Frame plot; // as last drawn

    std::shared_ptr<ScrollableArea> productList;
    std::shared_ptr<Button> leftArrow, rightArrow;
    std::shared_ptr<EngineText> periodText, noDataText, balanceText;
    rt::ShapePtr graph; // grid, axes and lines
    rt::ContainerPtr labels; // value and date labels

    // A given argument replaces its field; then the product list is built again and drawn.
    void update(const std::vector<HistoryPoint>* data = nullptr, std::optional<bool> players = std::nullopt);
    void remove();

    void pressChangePeriod(int direction); // -1 the left arrow, +1 the right one
    void updatePeriod();
    void emptyData();
    void clickProduct(int slot);
    void updateSelected();
    void updateGraph();

    // --- the figures ---------------------------------------------------------------

    static int periodTextId(int period);
    // The span of the selected period in game seconds.
    double periodSpan() const;
    // Turns an amount of one point's period into a daily rate: 86400 over the mean step.
    double dailyFactor() const;
    // Item types with an amount above 0, newest point first, production before consumption.
    std::vector<int> collectProducts() const;
    // The row to draw: the selected item's, else the old row number held within the list,
    // else the first row.
    int chooseRow() const;
    // The largest daily rate of the drawn item among the points of the period.
    double topValue() const;
    // The line through the points of the period, newest first, ending on the left edge when
    // the log reaches further back.
    std::vector<rt::Point> linePoints(bool production, const Frame& frame) const;
    // Made minus used of the drawn item over the period, in raw amounts.
    double balance() const;

    static double valueStep(double top);
    static std::vector<double> valueLabels(double top);
    // Seconds between date labels: whole days spaced about 20 pixels apart, or one hour
    // for a period shorter than a day.
    static double dateStep(double span, double plotWidth);
    static std::vector<double> dateLabelTimes(double newest, double span, double step);
    static std::string dateLabel(double time, bool hours);
    // "+1,235", "+12.3", "-0.25": fewer decimals the larger the figure, trailing zeros dropped.
    static std::string balanceFormat(double value);

private:
    void buildProductFrame();
    void buildPeriodStrip();
    void buildLegend();
    void clearProducts();
    void addProductRow(int item, double width);
    void showRow(int slot);
    // Value labels and their grid, then the date labels; sets the plot frame.
    void drawScales();
    void drawLine(const std::vector<rt::Point>& points, unsigned colour, double alpha);
    const std::vector<ItemAmount>& made(const HistoryPoint& point) const;
    const std::vector<ItemAmount>& used(const HistoryPoint& point) const;
};

} // namespace q2
