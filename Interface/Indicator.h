#pragma once

#include "platform/display/Container.h"

#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace q2 {

// A row of seven-segment digits, each with its own decimal point; digit 0 is the units
// digit on the right. Drawn as vector shapes in given colours, or built from the library's
// IndicatorBase and IndicatorSegment1..8 pictures.
class Indicator : public rt::Container {
public:
    // Segments are numbered 1 top, 2 upper left, 3 upper right, 4 middle, 5 lower left,
    // 6 lower right, 7 bottom, 8 decimal point.
    struct Digit {
        rt::ContainerPtr Display;
        std::array<rt::DisplayObjectPtr, 9> Segments; // [1]..[8]; [0] stays empty
        rt::DisplayObjectPtr BG; // null when the digit has no background
    };

    // The segments lit for each digit 0 to 9.
    static const std::array<std::vector<int>, 10> DigitSegments;

    std::vector<Digit> Digits;

    // Drawn mode takes the segment colour (black when none is given) and the digit box
    // in px (the geometry's own 100 by 200 when not given). In bitmap mode the background
    // colour is only a flag that shows IndicatorBase.
    explicit Indicator(int digits = 3, bool bitmapMode = true, std::optional<unsigned> segmentColor = std::nullopt,
                       std::optional<unsigned> backgroundColor = std::nullopt,
                       double digitWidth = std::numeric_limits<double>::quiet_NaN(),
                       double digitHeight = std::numeric_limits<double>::quiet_NaN(), double spacing = 15);

    // Shows the value rounded to `decimals` places; with trim, trailing decimal zeros go
    // and decimals are dropped until the number fits the display.
    void setValue(double value, int decimals = 0, bool trim = false);

private:
    static void drawSegment(rt::Graphics& graphics, int segment, unsigned color);
};

} // namespace q2
