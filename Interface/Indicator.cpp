/*
 * Shows a number on seven-segment digits by switching the visibility of parts built beforehand.
 * The constructor makes eight hidden segments per digit, from library pictures or from the corner
 * table through drawSegment(), so the display is blank until setValue() is called. setValue()
 * turns the number into a string of digits without a point, keeps the count of decimals in d, and
 * then lights the segments from the right end of the string.
 */
#include "Interface/Indicator.h"

#include "Interface/ImportedBitmap.h"
#include "platform/text/TextUtil.h"

#include <cmath>
#include <string>

namespace q2 {

namespace {

// A polygon vertex in the unscaled units of segmentCorners.
struct Corner {
    double x, y;
};

// In digit units: the box is 100 by 200, segments 20 thick, ending 7 short of the corners.
const std::array<std::vector<Corner>, 9> segmentCorners = {{
    {},
    {{7, 0}, {93, 0}, {73, 20}, {27, 20}},
    {{0, 7}, {0, 93}, {20, 73}, {20, 27}},
    {{100, 7}, {100, 93}, {80, 73}, {80, 27}},
    {{7, 100}, {27, 90}, {73, 90}, {93, 100}, {73, 110}, {27, 110}},
    {{0, 107}, {0, 193}, {20, 173}, {20, 117}},
    {{100, 107}, {100, 193}, {80, 173}, {80, 117}},
    {{7, 200}, {93, 200}, {73, 180}, {27, 180}},
    // the point sits past the lower right corner, between this digit and the next
    {{110, 210}, {150, 210}, {150, 150}},
}};

// Segment 3 gives "IndicatorSegment3.png".
std::string segmentPicture(int segment) { return "IndicatorSegment" + std::to_string(segment) + ".png"; }

} // namespace

const std::array<std::vector<int>, 10> Indicator::DigitSegments = {{
    {1, 2, 3, 5, 6, 7},
    {3, 6},
    {1, 3, 4, 5, 7},
    {1, 3, 4, 6, 7},
    {2, 3, 4, 6},
    {1, 2, 4, 6, 7},
    {1, 2, 4, 5, 6, 7},
    {1, 3, 6},
    {1, 2, 3, 4, 5, 6, 7},
    {1, 2, 3, 4, 6, 7},
}};

Indicator::Indicator(int digits, bool bitmapMode, std::optional<unsigned> segmentColor,
                     std::optional<unsigned> backgroundColor, double digitWidth, double digitHeight, double spacing) {
    const int n = digits > 0 ? digits : 0;
    Digits.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        Digit& digit = Digits[std::size_t(i)];
        digit.Display = make<rt::Container>();
        // With three digits and a spacing of 15, digit 2 stands at 0, digit 1 at 15 and digit 0 at
        // 30.
        digit.Display->x = (n - 1 - i) * spacing;
        digit.Display->y = 0;

        if (bitmapMode) {
            if (backgroundColor) digit.BG = std::make_shared<ImportedBitmap>("IndicatorBase.png");
            for (int k = 1; k <= 8; ++k) digit.Segments[k] = std::make_shared<ImportedBitmap>(segmentPicture(k));
        } else {
            if (backgroundColor) {
                auto unlit = std::make_shared<rt::Shape>();
                // The unlit digit is the eight segment shapes in the background colour, merged
                // into one shape that stays visible.
                for (int k = 1; k <= 8; ++k) drawSegment(unlit->graphics, k, *backgroundColor);
                digit.BG = unlit;
            }
            for (int k = 1; k <= 8; ++k) {
                auto segment = std::make_shared<rt::Shape>();
                drawSegment(segment->graphics, k, segmentColor.value_or(0x000000));
                digit.Segments[k] = segment;
            }
            // without a size the digit keeps the geometry's own box
            if (digitWidth > 0) digit.Display->scaleX = digitWidth / 100;
            // Absent sizes are NaN, which fails the test just as zero does. A height of 50 gives a
            // scale of 0.25.
            if (digitHeight > 0) digit.Display->scaleY = digitHeight / 200;
        }

        // Added first, so that lit segments cover the unlit ones.
        if (digit.BG) digit.Display->addChild(digit.BG);
        for (int k = 1; k <= 8; ++k) {
            digit.Segments[k]->visible = false;
            digit.Display->addChild(digit.Segments[k]);
        }
    }
}

// The segment must be 1 to 8: entry 0 of the table is empty and has no first corner to start from.
void Indicator::drawSegment(rt::Graphics& graphics, int segment, unsigned color) {
    const std::vector<Corner>& corners = segmentCorners[std::size_t(segment)];
    graphics.beginFill(color);
    graphics.moveTo(corners.front().x, corners.front().y);
    for (std::size_t c = 1; c < corners.size(); ++c) graphics.lineTo(corners[c].x, corners[c].y);
    graphics.lineTo(corners.front().x, corners.front().y);
    graphics.endFill();
}

void Indicator::setValue(double value, int decimals, bool trim) {
    int d = decimals > 0 ? decimals : 0;
    // Rounding happens on the scaled number: 3.14159 with two decimals becomes floor(314.659) =
    // 314, so the string is "314" and d is 2.
    std::string t = rt::numberToString(std::floor(value * std::pow(10.0, d) + 0.5));
    // Leading zeros go after a minus sign, so -0.05 reads as -0.05 and not as "0-5".
    std::size_t sign = !t.empty() && t[0] == '-' ? 1 : 0;
    // Pads to at least one digit before the point: 0.05 with two decimals goes from "5" to "005".
    if (t.size() - sign < std::size_t(d) + 1) t.insert(sign, std::size_t(d) + 1 - (t.size() - sign), '0');

    if (trim) {
        // Each zero dropped takes one decimal with it: "1200" with d = 2 ends as "12" with d = 0.
        // Zeros of the whole part stay, since d stops the loop.
        while (t.size() > 1 && t.back() == '0' && d > 0) {
            t.pop_back();
            --d;
        }
        const int n = int(Digits.size());
        if (int(t.size()) > n) {
            // On three digits, 12.345 arrives as "12345" with d = 3. Its two whole digits leave
            // room for one decimal, so "123" with d = 1 shows 12.3. When the whole part fills or
            // exceeds the row, the decimals go entirely, and a longer number shows its lowest
            // digits.
            const int integerDigits = int(t.size()) - d;
            if (integerDigits < n) {
                t.resize(std::size_t(n)); // cut, not rounded: the last decimals just go
                d = n - integerDigits;
            } else {
                t.resize(std::size_t(integerDigits));
                d = 0;
            }
        }
    }

    // laid out from the right; what lies beyond the text's left end stays dark
    for (std::size_t i = 0; i < Digits.size(); ++i) {
        Digit& digit = Digits[i];
        for (int k = 1; k <= 7; ++k) digit.Segments[k]->visible = false;
        if (i < t.size()) {
            const char c = t[t.size() - 1 - i];
            if (c >= '0' && c <= '9')
                for (int k : DigitSegments[std::size_t(c - '0')]) digit.Segments[k]->visible = true;
        }
        // The point belongs to the digit left of it: for "314" with d = 2 it is lit on digit 2,
        // the 3. With d = 0 no point shows.
        digit.Segments[8]->visible = i != 0 && int(i) == d;
    }
}

} // namespace q2
