/*
 * Turns points of the figure's space into flat shaded shapes on one vector canvas and renders that
 * canvas to a bitmap at the end. The calls that take figure points project them through the view;
 * rod, band, disc and blob then build an outline for polygon, while dot and line draw straight on
 * the canvas. A later call paints over an earlier one, so the caller must work from back to front.
 * Shapes added after finish do not reach the bitmap it returned.
 */
#include "IsoEngine/entities/figures/FigurePainter.h"

#include <algorithm>

#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"

namespace q2::figures {

// The level is clamped before the cast and then loses its fraction, so a channel cannot spill into
// its neighbour: 236 * 0.66 = 155.76 becomes 155.
std::uint32_t channelColor(Channel c, double level) {
    const auto v = std::uint32_t(std::clamp(level, 0.0, 255.0));
    switch (c) {
    case Red: return v << 16;
    case Green: return v << 8;
    default: return v;
    }
}

Fill shade(Channel c, double level) { return {channelColor(c, level), channelColor(c, level * 0.66)}; }

// Andrew's monotone chain; shapes here are few points, so the plain sort is fine.
std::vector<P2> hull(std::vector<P2> pts) {
    if (pts.size() < 3) return pts;
    std::sort(pts.begin(), pts.end(), [](P2 a, P2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto turn = [](P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<P2> h(pts.size() * 2);
    std::size_t k = 0;
    for (const P2& p : pts) {
        while (k >= 2 && turn(h[k - 2], h[k - 1], p) <= 0) --k;
        h[k++] = p;
    }
    // The way back starts at the last point but one, as the loop lowers i before its body runs; t
    // keeps the pops from eating into the finished first chain.
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    // The way back ends on the starting point again, so the last entry is cut.
    h.resize(k - 1);
    return h;
}

FigurePainter::FigurePainter(int direction) : view(direction), shape(std::make_shared<rt::Shape>()) {}

FigurePainter::FigurePainter(int direction, int width, int height) : FigurePainter(direction) {
    this->width = width;
    this->height = height;
}

void FigurePainter::polygon(const std::vector<P2>& pts, Fill fill, double outline, double alpha, P2 centre, P2 across,
                            double span) {
    if (pts.size() < 3) return;
    auto& g = shape->graphics;
    if (outline > 0) g.lineStyle(outline, 0x000000, 0.7);
    else g.lineStyle();
    if (fill.lit == fill.shaded || span <= 0) {
        g.beginFill(fill.lit, alpha);
    } else {
        const double angle = std::atan2(across.y, across.x);
        // The first 90 of the 255 steps stay lit, about 35 percent of the span, and the rest ramps
        // down to the shaded colour.
        g.beginGradientFill(rt::GradientType::Linear, {fill.lit, fill.lit, fill.shaded}, {alpha, alpha, alpha},
                            {0, 90, 255},
                            rt::Matrix::gradientBox(span, span, angle, centre.x - span / 2, centre.y - span / 2));
    }
    g.moveTo(pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i) g.lineTo(pts[i].x, pts[i].y);
    g.lineTo(pts[0].x, pts[0].y);
    g.endFill();
}

void FigurePainter::rod(V3 a, V3 b, double ra, double rb, Fill fill, double outline) {
    const P2 p = view.at(a), q = view.at(b);
    std::vector<P2> pts;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double base = std::atan2(dy, dx);
    constexpr int steps = 6;
    // Half a circle round the end that points away from b, then the matching half round b; the
    // hull joins the two with straight sides.
    for (int i = 0; i <= steps; ++i) {
        const double t = base + std::numbers::pi / 2 + std::numbers::pi * i / steps;
        pts.push_back({p.x + ra * std::cos(t), p.y + ra * std::sin(t)});
    }
    for (int i = 0; i <= steps; ++i) {
        const double t = base - std::numbers::pi / 2 + std::numbers::pi * i / steps;
        pts.push_back({q.x + rb * std::cos(t), q.y + rb * std::sin(t)});
    }
    // shade across the rod, on the side away from the light
    P2 n{-dy, dx};
    // The normal is turned to point right or down on the screen: a rod going straight up by 10 has
    // dy = -10 and n = (10, 0), which is kept, while one going straight down gets (-10, 0) and is
    // flipped.
    if (n.x + n.y < 0) n = {-n.x, -n.y};
    const double r = std::max(ra, rb);
    polygon(hull(pts), fill, outline, 1, {(p.x + q.x) / 2, (p.y + q.y) / 2}, n, 2 * r + 0.5);
}

void FigurePainter::band(V3 a, V3 b, double halfWidth, Fill fill) {
    const P2 p = view.at(a), q = view.at(b);
    const double dx = q.x - p.x, dy = q.y - p.y, l = std::max(std::hypot(dx, dy), 1e-6);
    const P2 n{-dy / l * halfWidth, dx / l * halfWidth};
    // No span is passed, so polygon fills with the lit colour alone.
    polygon({{p.x + n.x, p.y + n.y}, {q.x + n.x, q.y + n.y}, {q.x - n.x, q.y - n.y}, {p.x - n.x, p.y - n.y}}, fill,
            0.4);
}

void FigurePainter::disc(V3 c, double radius, Fill fill, double outline) {
    const P2 p = view.at(c);
    std::vector<P2> pts;
    for (int i = 0; i < 20; ++i) {
        const double t = 2 * std::numbers::pi * i / 20;
        pts.push_back({p.x + radius * std::cos(t), p.y + radius * std::sin(t)});
    }
    polygon(pts, fill, outline, 1, p, {1, 1}, 2 * radius + 0.5);
}

void FigurePainter::blob(const std::vector<V3>& pts, Fill fill, double outline) {
    std::vector<P2> flat;
    flat.reserve(pts.size());
    for (const V3& p : pts) flat.push_back(view.at(p));
    // The hull fills in any dent, and the order in which the points were given does not matter.
    flat = hull(flat);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const P2& p : flat)
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    polygon(flat, fill, outline, 1, {(x0 + x1) / 2, (y0 + y1) / 2}, {1, 1}, std::max(x1 - x0, y1 - y0) + 0.5);
}

void FigurePainter::dot(V3 c, double radius, Fill fill) {
    const P2 p = view.at(c);
    auto& g = shape->graphics;
    g.lineStyle();
    g.beginFill(fill.lit);
    g.drawCircle(p.x, p.y, radius);
    g.endFill();
}

void FigurePainter::line(V3 a, V3 b, double width, Fill fill, double alpha) {
    const P2 p = view.at(a), q = view.at(b);
    auto& g = shape->graphics;
    g.lineStyle(width, fill.lit, alpha);
    g.moveTo(p.x, p.y);
    g.lineTo(q.x, q.y);
    g.lineStyle();
}

std::shared_ptr<rt::BitmapData> FigurePainter::finish() {
    auto picture = std::make_shared<rt::BitmapData>(width, height, true, 0);
    picture->draw(*shape);
    return picture;
}

} // namespace q2::figures
