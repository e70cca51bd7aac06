#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IsoEngine/entities/figures/FigureGeometry.h"

namespace rt {
class BitmapData;
class Shape;
} // namespace rt

namespace q2::figures {

enum Channel { Red, Green, Blue };

std::uint32_t channelColor(Channel c, double level);

// A fill: a colour, or a ramp from a lit to a shaded colour across the shape.
struct Fill {
    std::uint32_t lit = 0, shaded = 0;
    Fill(std::uint32_t c) : lit(c), shaded(c) {} // a plain colour is a fill, without a ramp
    Fill(std::uint32_t a, std::uint32_t b) : lit(a), shaded(b) {}
};

// A channel at a level, ramping to a darker level of the same channel away from the light.
Fill shade(Channel c, double level);
constexpr double lit = 236, mid = 200, dark = 158;

std::vector<P2> hull(std::vector<P2> pts);

// Draws the shapes of one picture, seen from one of the four directions.
class FigurePainter {
public:
    explicit FigurePainter(int direction);
    // A picture of another size, for art drawn straight in picture pixels.
    FigurePainter(int direction, int width, int height);

    View view;

    // The light comes from the upper left: a ramp runs along `across` (towards the shade)
    // over the width `span` around `centre`.
    void polygon(const std::vector<P2>& pts, Fill fill, double outline = 0.7, double alpha = 1, P2 centre = {},
                 P2 across = {1, 1}, double span = 0);
    // A limb: a tapered round-ended rod between two points of the figure.
    void rod(V3 a, V3 b, double ra, double rb, Fill fill, double outline = 0.7);
    // A flat band across a limb between two of its points.
    void band(V3 a, V3 b, double halfWidth, Fill fill);
    void disc(V3 c, double radius, Fill fill, double outline = 0.7);
    // The outline of a body made of points of the figure.
    void blob(const std::vector<V3>& pts, Fill fill, double outline = 0.7);
    void dot(V3 c, double radius, Fill fill);
    void line(V3 a, V3 b, double width, Fill fill, double alpha = 1);

    std::shared_ptr<rt::BitmapData> finish();

private:
    std::shared_ptr<rt::Shape> shape;
    int width = 100, height = 100;
};

} // namespace q2::figures
