/*
 * Records drawing calls as commands and turns them into painted shapes only when a result is asked
 * for. Each recording call appends to the command list and raises the revision; the next query or
 * render sees the difference and replays the whole list through the compiler, which produces an
 * ordered list of fill and stroke items with their boxes. Rendering, hit testing, bounds and the
 * mask outline all read that same compiled list, so they agree on what was drawn. Items hold shape
 * coordinates; the Cairo transform is applied when they are painted.
 */
#include "platform/display/Graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/display/BitmapData.h"
#include "platform/display/RenderContext.h"
#include "platform/display/RenderUtil.h"

namespace rt {

// One struct serves every kind of command. The meaning of v depends on kind: a fill keeps its
// alpha in v[0], a line style its thickness in v[0] and alpha in v[1], a curve its control point
// and then its end point.
struct Graphics::Command {
    enum Kind {
        Clear,
        Fill,
        Gradient,
        BitmapFill,
        EndFill,
        Line,
        Wind,
        Move,
        LineTo,
        Curve,
        RectCmd,
        RoundRect,
        Ellipse
    } kind;
    double v[6] = {0, 0, 0, 0, 0, 0};
    std::uint32_t rgb = 0;
    GradientType gradient = GradientType::Linear;
    std::vector<std::uint32_t> colors;
    std::vector<double> alphas, ratios;
    Matrix matrix;
    std::shared_ptr<BitmapData> bitmap;
    bool repeat = true, smooth = false, windowPixels = false;
    LineScaleMode scaleMode = LineScaleMode::Normal;
    Winding winding = Winding::EvenOdd;
};

namespace {

struct PathOp {
    enum Kind { Move, Line, Cubic, Close } kind;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

// Bounding box that knows whether it holds anything, so a flat line or a single point still counts
// as content, which a Rect with zero width or height does not.
struct Box {
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    void add(double x, double y) {
        if (!any) {
            l = r = x;
            t = b = y;
            any = true;
            return;
        }
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
    }
    void add(const Box& o) {
        if (!o.any) return;
        // Two opposite corners are enough to cover the other box.
        add(o.l, o.t);
        add(o.r, o.b);
    }
    Box grown(double m) const {
        Box g = *this;
        // An empty box stays empty; growing its zeros would invent an area around the origin.
        if (any) {
            g.l -= m;
            g.t -= m;
            g.r += m;
            g.b += m;
        }
        return g;
    }
    // All four edges are inside, unlike Rect::contains, so a point exactly on a horizontal line
    // with a zero-height box passes.
    bool contains(double x, double y) const { return any && x >= l && x <= r && y >= t && y <= b; }
};

// Exact extent of a quadratic curve: its ends and the turning point on each axis.
void addQuadBounds(Box& box, double x0, double y0, double cx, double cy, double x1, double y1) {
    box.add(x0, y0);
    box.add(x1, y1);
    // Finds where the curve turns on one axis by setting its derivative to zero. For 0, 10, 0 the
    // denominator is -20 and t is 0.5, where the curve reaches 5, not the control point's 10. A
    // zero denominator means the axis runs evenly, so the ends already bound it, and a t outside
    // 0..1 lies off the drawn piece.
    auto extreme = [](double p0, double c, double p1, double& t) {
        double den = p0 - 2 * c + p1;
        if (den == 0) return false;
        t = (p0 - c) / den;
        return t > 0 && t < 1;
    };
    double t;
    if (extreme(x0, cx, x1, t))
        box.add((1 - t) * (1 - t) * x0 + 2 * (1 - t) * t * cx + t * t * x1,
                (1 - t) * (1 - t) * y0 + 2 * (1 - t) * t * cy + t * t * y1);
    if (extreme(y0, cy, y1, t))
        box.add((1 - t) * (1 - t) * x0 + 2 * (1 - t) * t * cx + t * t * x1,
                (1 - t) * (1 - t) * y0 + 2 * (1 - t) * t * cy + t * t * y1);
}

struct FillStyle {
    enum Kind { Solid, Gradient, Bitmap } kind = Solid;
    std::uint32_t rgb = 0;
    double alpha = 1;
    GradientType gradient = GradientType::Linear;
    std::vector<std::uint32_t> colors;
    std::vector<double> alphas, ratios;
    Matrix matrix;
    std::shared_ptr<BitmapData> bitmap;
    bool repeat = true, smooth = false, windowPixels = false;
};

struct LineStyle {
    double thickness = 0;
    std::uint32_t rgb = 0;
    double alpha = 1;
    LineScaleMode scaleMode = LineScaleMode::Normal;
};

} // namespace

// Result of one compilation. The items are in painting order, and the outer box includes half of
// each stroke's thickness while the item boxes leave it out.
struct GraphicsCompiled {
    struct Item {
        bool fill = true;
        FillStyle fillStyle;
        Winding winding = Winding::EvenOdd;
        LineStyle line;
        std::vector<PathOp> path;
        Box box; // without the stroke's half thickness
        // Mutable because rendering sees the item as const yet fills this cache for bitmap fills
        // whose colours are changed. It lives as long as the item, so a recompile starts with a
        // new one.
        mutable detail::TintCache tint;
    };
    std::vector<std::shared_ptr<Item>> items;
    Box box;
    std::uint64_t revision = ~0ull;
};

namespace {

constexpr double kappa = 0.5522847498307936; // cubic quarter-ellipse handle length

// Replays the commands as a small state machine. Every segment goes to the open fill and to the
// current stroke at the same time, each with its own path and box. Strokes drawn while a fill is
// open wait in pendingStrokes_ until that fill is emitted, so they are painted on top of it.
class Compiler {
public:
    explicit Compiler(GraphicsCompiled& out) : out_(out) {}

    void run(const std::vector<std::shared_ptr<Graphics::Command>>& cmds) {
        for (auto& c : cmds) step(*c);
        // A fill or stroke still open at the end of the list is emitted as if it had been ended.
        flushFill();
        for (auto& it : out_.items) {
            // Half of a stroke lies on each side of its path. A hairline has thickness 0 and adds
            // nothing here.
            double half = it->fill ? 0 : it->line.thickness / 2;
            out_.box.add(it->box.grown(half));
        }
    }

private:
    GraphicsCompiled& out_;
    bool fillOn_ = false, lineOn_ = false;
    FillStyle fill_;
    LineStyle line_;
    Winding winding_ = Winding::EvenOdd;
    // Both paths run in parallel but are cut at different moments: a new line style ends only the
    // stroke path, while a new fill ends both.
    std::vector<PathOp> fillPath_, strokePath_;
    Box fillBox_, strokeBox_;
    // Set by real segments only, so a stroke path holding nothing but moves makes no item.
    bool strokeDrawn_ = false;
    std::vector<std::shared_ptr<GraphicsCompiled::Item>> pendingStrokes_;
    // Pen position. It carries on across fills and line styles, and moves even when neither is
    // active.
    double px_ = 0, py_ = 0;

    // Emits the stroke gathered so far and starts a new one at the pen. It has to run before line_
    // or lineOn_ changes, because the item takes the style that is current now.
    void flushStroke() {
        if (lineOn_ && strokeDrawn_) {
            auto it = std::make_shared<GraphicsCompiled::Item>();
            it->fill = false;
            it->line = line_;
            it->path = std::move(strokePath_);
            it->box = strokeBox_;
            (fillOn_ ? pendingStrokes_ : out_.items).push_back(it);
        }
        // The path may just have been moved from, so it is cleared to a known state before use.
        strokePath_.clear();
        strokeBox_ = {};
        strokeDrawn_ = false;
        // Without this move, a lineTo right after a style change would have no start point.
        strokePath_.push_back({PathOp::Move, px_, py_});
    }

    // Ends the current fill: the stroke is flushed first, while fillOn_ still sends it to the
    // pending list, then the fill is emitted and the pending strokes after it. fillOn_ is left as
    // it was, so the caller decides whether filling goes on.
    void flushFill() {
        flushStroke();
        if (fillOn_ && fillBox_.any) {
            auto it = std::make_shared<GraphicsCompiled::Item>();
            it->fill = true;
            it->fillStyle = fill_;
            // The winding is read when the fill ends, so setWinding called anywhere before that
            // applies to the whole fill, and it stays for later fills.
            it->winding = winding_;
            it->path = std::move(fillPath_);
            it->box = fillBox_;
            out_.items.push_back(it);
        }
        for (auto& s : pendingStrokes_) out_.items.push_back(s);
        pendingStrokes_.clear();
        fillPath_.clear();
        fillBox_ = {};
    }

    void startFill(const FillStyle& f) {
        flushFill();
        fillOn_ = true;
        fill_ = f;
        // The outline starts at the pen, so a fill begun in the middle of a path needs no moveTo.
        fillPath_.push_back({PathOp::Move, px_, py_});
    }

    void add(const PathOp& op, const Box& box) {
        if (fillOn_) {
            fillPath_.push_back(op);
            // Moves and closes leave the box alone, so a stray moveTo far away does not widen the
            // bounds.
            if (op.kind != PathOp::Move && op.kind != PathOp::Close) fillBox_.add(box);
        }
        if (lineOn_) {
            strokePath_.push_back(op);
            if (op.kind != PathOp::Move && op.kind != PathOp::Close) {
                strokeBox_.add(box);
                strokeDrawn_ = true;
            }
        }
    }

    void moveTo(double x, double y) {
        px_ = x;
        py_ = y;
        add({PathOp::Move, x, y}, {});
    }
    void lineTo(double x, double y) {
        Box b;
        // The segment starts at the old pen position, so the box and the operation are made before
        // the pen moves.
        b.add(px_, py_);
        b.add(x, y);
        add({PathOp::Line, x, y}, b);
        px_ = x;
        py_ = y;
    }
    void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        Box b; // used for ellipse pieces, whose handles lie on the bounding box
        b.add(px_, py_);
        b.add(x1, y1);
        b.add(x2, y2);
        b.add(x3, y3);
        add({PathOp::Cubic, x1, y1, x2, y2, x3, y3}, b);
        px_ = x3;
        py_ = y3;
    }
    // Does not touch the pen. That holds because each shape that closes here has already drawn
    // back to its start point.
    void close() { add({PathOp::Close}, {}); }

    // Starts at the rightmost point and makes four quarter curves, passing the cy + ry side first
    // and ending where it began.
    void ellipse(double cx, double cy, double rx, double ry) {
        double kx = rx * kappa, ky = ry * kappa;
        moveTo(cx + rx, cy);
        cubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
        cubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
        cubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
        cubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
        close();
    }

    void step(const Graphics::Command& c) {
        using C = Graphics::Command;
        switch (c.kind) {
        // Does nothing, as Graphics::clear empties the command list instead of recording a
        // command.
        case C::Clear: break;
        case C::Fill: {
            FillStyle f;
            f.rgb = c.rgb;
            f.alpha = c.v[0];
            startFill(f);
            break;
        }
        case C::Gradient: {
            FillStyle f;
            f.kind = FillStyle::Gradient;
            f.gradient = c.gradient;
            f.colors = c.colors;
            f.alphas = c.alphas;
            f.ratios = c.ratios;
            f.matrix = c.matrix;
            startFill(f);
            break;
        }
        case C::BitmapFill: {
            FillStyle f;
            f.kind = FillStyle::Bitmap;
            f.bitmap = c.bitmap;
            f.matrix = c.matrix;
            f.repeat = c.repeat;
            f.smooth = c.smooth;
            f.windowPixels = c.windowPixels;
            // A null bitmap ends the open fill and leaves filling off. No item is made with one,
            // which matters because renderFill dereferences the bitmap without a check.
            if (f.bitmap) startFill(f);
            else {
                flushFill();
                fillOn_ = false;
            }
            break;
        }
        case C::EndFill:
            flushFill();
            fillOn_ = false;
            break;
        case C::Line:
            // Segments drawn so far keep the old style. Changing the style twice inside one fill
            // can therefore give several strokes, all painted after that fill.
            flushStroke();
            lineOn_ = !std::isnan(c.v[0]);
            // A negative thickness becomes 0 and so a hairline; NaN also becomes 0 here, but
            // lineOn_ is then off.
            line_ = {std::max(0.0, c.v[0]), c.rgb, c.v[1], c.scaleMode};
            break;
        case C::Wind: winding_ = c.winding; break;
        case C::Move: moveTo(c.v[0], c.v[1]); break;
        case C::LineTo: lineTo(c.v[0], c.v[1]); break;
        case C::Curve: {
            double x0 = px_, y0 = py_, cx = c.v[0], cy = c.v[1], x1 = c.v[2], y1 = c.v[3];
            // The box comes from the original quadratic, which is tighter than one around the
            // cubic's handles.
            Box b;
            addQuadBounds(b, x0, y0, cx, cy, x1, y1);
            // Writes the quadratic as an equal cubic, each handle two thirds of the way from its
            // end to the control point. From (0,0) by (30,0) to (30,30) the handles are (20,0) and
            // (30,10).
            add({PathOp::Cubic, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x1 + 2.0 / 3 * (cx - x1),
                 y1 + 2.0 / 3 * (cy - y1), x1, y1},
                b);
            px_ = x1;
            py_ = y1;
            break;
        }
        case C::RectCmd: {
            double x = c.v[0], y = c.v[1], w = c.v[2], h = c.v[3];
            moveTo(x, y);
            lineTo(x + w, y);
            lineTo(x + w, y + h);
            lineTo(x, y + h);
            lineTo(x, y);
            close();
            break;
        }
        case C::RoundRect: {
            double x = c.v[0], y = c.v[1], w = c.v[2], h = c.v[3];
            // The corner values are full ellipse sizes, so they are halved, then capped at half
            // the side: a corner width of 40 on a side of 10 gives a radius of 5. A NaN height
            // takes the corner width.
            double rx = std::min(std::abs(c.v[4]) / 2, std::abs(w) / 2);
            double ry = std::min(std::abs(std::isnan(c.v[5]) ? c.v[4] : c.v[5]) / 2, std::abs(h) / 2);
            // Written as a negated test so that a NaN radius also falls back to a plain rectangle,
            // drawn by one nested step.
            if (!(rx > 0) || !(ry > 0)) {
                Graphics::Command r;
                r.kind = C::RectCmd;
                std::copy(c.v, c.v + 4, r.v);
                step(r);
                break;
            }
            double kx = rx * kappa, ky = ry * kappa;
            double r = x + w, b = y + h;
            // Starts after the first corner and alternates edges and corner curves, so the last
            // curve ends on the starting point.
            moveTo(x + rx, y);
            lineTo(r - rx, y);
            cubicTo(r - rx + kx, y, r, y + ry - ky, r, y + ry);
            lineTo(r, b - ry);
            cubicTo(r, b - ry + ky, r - rx + kx, b, r - rx, b);
            lineTo(x + rx, b);
            cubicTo(x + rx - kx, b, x, b - ry + ky, x, b - ry);
            lineTo(x, y + ry);
            cubicTo(x, y + ry - ky, x + rx - kx, y, x + rx, y);
            close();
            break;
        }
        case C::Ellipse: ellipse(c.v[0], c.v[1], c.v[2], c.v[3]); break;
        }
    }
};

// Adds to the path already in the context and uses its current transform; callers that want a
// fresh path call cairo_new_path first.
void buildPath(cairo_t* cr, const std::vector<PathOp>& path) {
    for (auto& op : path) {
        switch (op.kind) {
        case PathOp::Move: cairo_move_to(cr, op.x1, op.y1); break;
        case PathOp::Line: cairo_line_to(cr, op.x1, op.y1); break;
        case PathOp::Cubic: cairo_curve_to(cr, op.x1, op.y1, op.x2, op.y2, op.x3, op.y3); break;
        case PathOp::Close: cairo_close_path(cr); break;
        }
    }
}

// One tiny surface and context made on first use and shared by all hit tests. Cairo's inside tests
// ignore the surface size, so one pixel is enough. The path and stroke settings persist between
// uses, so each user has to set what it needs.
cairo_t* scratchContext() {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

void setFillRule(cairo_t* cr, Winding w) {
    cairo_set_fill_rule(cr, w == Winding::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

// Cairo builds a round pen with a vertex per fraction of a pixel of its radius, so a
// stroke a million miles wide takes seconds; nothing visible changes beyond this width.
constexpr double maxLineWidth = 1e5;

double boundedWidth(double w) { return w > 0 ? std::min(w, maxLineWidth) : 0; } // NaN gives 0

// A pattern matrix Cairo takes: a non-finite one would put the context into an error state.
bool usableMatrix(const Matrix& m) {
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!std::isfinite(v)) return false;
    // Finite entries are not enough: a product may overflow, or a tiny determinant may have an
    // infinite reciprocal, and the inverse would then not be finite.
    const double det = m.a * m.d - m.b * m.c;
    return std::isfinite(det) && det != 0 && std::isfinite(1 / det);
}

// Device width of a stroke. A stroke is drawn to be seen: however far it is scaled down,
// it keeps at least one device pixel, as the hairline does.
double deviceLineWidth(const LineStyle& line, const cairo_matrix_t& m, double deviceScale) {
    if (line.thickness == 0) return 1;
    // The square root of the determinant's size is the average scale. Under a stretch of 2 by 8 it
    // is 4, so thickness 3 gives 12 pixels. With scale mode None only the device scale counts.
    const double scale =
        line.scaleMode == LineScaleMode::None ? deviceScale : std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
    return std::max(1.0, boundedWidth(line.thickness * scale));
}

// The one snapping rule for strokes: under a transform without rotation or skew, a stroke of
// a whole device width has its points moved to the nearest place where it covers whole
// pixels (pixel centres for an odd width, pixel edges for an even one), so a line drawn on
// whole or half coordinates alike is one crisp row of pixels. Curve handles move with
// their end points, which keeps curves smooth. Other widths and transforms are not moved.
struct StrokeSnap {
    bool on = false;
    double offset = 0; // 0.5 for pixel centres, 0 for pixel edges

    StrokeSnap(const cairo_matrix_t& m, double width) {
        // The second case is a quarter turn, where the axes swap but lines stay horizontal or
        // vertical.
        const bool axisAligned = (m.xy == 0 && m.yx == 0) || (m.xx == 0 && m.yy == 0);
        const double whole = std::round(width);
        // Nearly whole widths snap too: 1.2 is treated as 1, while 1.3 is left unsnapped.
        on = axisAligned && std::abs(width - whole) < 0.25;
        offset = std::fmod(whole, 2) == 1 ? 0.5 : 0;
    }
    // For width 1 both 10 and 10.5 become 10.5, a pixel centre; for width 2, 10.4 becomes 10 and
    // 10.5 becomes 11, pixel edges.
    double operator()(double v) const { return on ? std::floor(v + 0.5 - offset) + offset : v; }
};

// The stroke's path in device space, snapped.
void buildDevicePath(cairo_t* cr, const std::vector<PathOp>& path, const cairo_matrix_t& m, const StrokeSnap& snap) {
    double dx = 0, dy = 0; // how far the last end point moved
    auto place = [&](double x, double y, double& outX, double& outY) {
        cairo_matrix_transform_point(&m, &x, &y);
        outX = snap(x);
        outY = snap(y);
        dx = outX - x;
        dy = outY - y;
    };
    // Shifts a handle by the last end point's movement instead of snapping it. The order in the
    // cubic case below depends on this: the first handle must be placed before place() replaces dx
    // and dy.
    auto handle = [&](double x, double y, double& outX, double& outY) {
        cairo_matrix_transform_point(&m, &x, &y);
        outX = x + dx;
        outY = y + dy;
    };
    for (const PathOp& op : path) {
        double x, y;
        switch (op.kind) {
        case PathOp::Move:
            place(op.x1, op.y1, x, y);
            cairo_move_to(cr, x, y);
            break;
        case PathOp::Line:
            place(op.x1, op.y1, x, y);
            cairo_line_to(cr, x, y);
            break;
        case PathOp::Cubic: {
            double x1, y1, x2, y2;
            handle(op.x1, op.y1, x1, y1); // with the start point
            place(op.x3, op.y3, x, y);
            handle(op.x2, op.y2, x2, y2); // with the end point
            cairo_curve_to(cr, x1, y1, x2, y2, x, y);
            break;
        }
        case PathOp::Close: cairo_close_path(cr); break;
        }
    }
}

void renderStroke(RenderContext& ctx, const GraphicsCompiled::Item& it) {
    cairo_t* cr = ctx.cr;
    cairo_matrix_t m;
    // Read before the identity is set below, since both the width and the path still need the real
    // transform.
    cairo_get_matrix(cr, &m);
    const double w = deviceLineWidth(it.line, m, ctx.deviceScale);
    cairo_save(cr);
    // With the identity matrix the pen is measured in device pixels and stays round even when the
    // drawing is stretched unevenly.
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    buildDevicePath(cr, it.path, m, StrokeSnap(m, w));
    cairo_set_line_width(cr, w);
    // On lines this thin round ends and corners look the same as square ones, and square
    // ones let Cairo stroke straight lines as plain boxes, many times faster.
    bool thin = w <= 2.5;
    cairo_set_line_cap(cr, thin ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, thin ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    ctx.setSourceColor(it.line.rgb, it.line.alpha);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Paints one fill in shape coordinates under the context's current transform. Solid colours and
// gradients go through the context's colour change here; bitmaps use either a tinted surface or an
// alpha at painting time.
void renderFill(RenderContext& ctx, const GraphicsCompiled::Item& it) {
    cairo_t* cr = ctx.cr;
    const FillStyle& f = it.fillStyle;
    cairo_new_path(cr);
    buildPath(cr, it.path);
    setFillRule(cr, it.winding);
    if (f.kind == FillStyle::Solid) {
        ctx.setSourceColor(f.rgb, f.alpha);
        cairo_fill(cr);
        return;
    }
    if (f.kind == FillStyle::Gradient) {
        cairo_pattern_t* p = f.gradient == GradientType::Linear ? cairo_pattern_create_linear(-819.2, 0, 819.2, 0)
                                                                : cairo_pattern_create_radial(0, 0, 0, 0, 0, 819.2);
        for (std::size_t i = 0; i < f.colors.size(); ++i) {
            // Short lists are completed: a missing alpha is opaque, and missing ratios are spread
            // evenly, so three colours get 0, 127.5 and 255.
            double a = i < f.alphas.size() ? f.alphas[i] : 1;
            double ratio =
                i < f.ratios.size() ? f.ratios[i] : (f.colors.size() > 1 ? 255.0 * i / (f.colors.size() - 1) : 0);
            double r, g, b, al;
            ctx.transformColor(f.colors[i], a, r, g, b, al);
            // Cairo takes offsets from 0 to 1, so the ratio is divided by 255 and clamped; a NaN
            // ratio becomes 0.
            cairo_pattern_add_color_stop_rgba(p, ratio > 0 ? std::min(ratio / 255.0, 1.0) : 0.0, r, g, b, al);
        }
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        // Cairo's pattern matrix leads from shape space to the pattern, the opposite of the fill
        // matrix, hence the inverse. An unusable matrix is replaced by the identity, so the
        // gradient still paints.
        Matrix inv = usableMatrix(f.matrix) ? f.matrix.inverted() : Matrix{};
        cairo_matrix_t cm = detail::toCairo(inv);
        cairo_pattern_set_matrix(p, &cm);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        return;
    }
    // Bitmap fill.
    if (!usableMatrix(f.matrix)) {
        // Nothing is painted, and the path built above is dropped so that it does not leak into
        // later drawing.
        cairo_new_path(cr);
        return;
    }
    // Set only when surfaceFor supplied the surface, which is released at the end; the tinted one
    // stays with the item's cache.
    cairo_surface_t* own = nullptr;
    cairo_surface_t* src;
    double alpha = 1;
    if (detail::changesColor(ctx.color)) {
        src = it.tint.get(*f.bitmap, ctx.color);
    } else {
        own = src = detail::surfaceFor(*f.bitmap);
        alpha = ctx.color.alphaMultiplier > 0 ? std::min(ctx.color.alphaMultiplier, 1.0) : 0.0; // NaN gives 0
    }
    cairo_pattern_t* p = cairo_pattern_create_for_surface(src);
    cairo_pattern_set_extend(p, f.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    // Nearest sampling is kept for window pixels, and for other bitmaps only at device scale 1
    // with neither smoothing flag set.
    bool smooth = !f.windowPixels && (f.smooth || ctx.smoothing || ctx.deviceScale != 1);
    cairo_pattern_set_filter(p, smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_matrix_t cm;
    // Pattern space is the target's pixel space: the current transform itself.
    if (f.windowPixels) cairo_get_matrix(cr, &cm);
    else cm = detail::toCairo(f.matrix.inverted());
    cairo_pattern_set_matrix(p, &cm);
    cairo_set_source(cr, p);
    if (alpha >= 1) {
        cairo_fill(cr);
    } else {
        // cairo_fill takes no extra alpha, so the path becomes a clip and the pattern is painted
        // through it. The save and restore keep that clip from limiting later items.
        cairo_save(cr);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
    cairo_pattern_destroy(p);
    if (own) cairo_surface_destroy(own);
}

} // namespace

Graphics::Graphics() = default;
Graphics::~Graphics() = default;

void Graphics::clear() {
    commands_.clear();
    // The revision keeps rising instead of going back to 0, so a result compiled before the clear
    // can't be taken for current.
    ++revision_;
}

namespace {
// Fills v from the start and leaves the rest 0. There is no bounds check, so the list may hold at
// most six values, as many as drawRoundRect passes.
std::shared_ptr<Graphics::Command> cmd(Graphics::Command::Kind k, std::initializer_list<double> v = {}) {
    auto c = std::make_shared<Graphics::Command>();
    c->kind = k;
    int i = 0;
    for (double d : v) c->v[i++] = d;
    return c;
}
} // namespace

void Graphics::beginFill(std::uint32_t rgb, double alpha) {
    auto c = cmd(Command::Fill, {alpha});
    // Drops anything above the 24 colour bits, so 0xFF112233 is kept as 0x112233; opacity comes
    // from alpha alone.
    c->rgb = rgb & 0xFFFFFF;
    commands_.push_back(c);
    ++revision_;
}

void Graphics::beginGradientFill(GradientType type, std::vector<std::uint32_t> colors, std::vector<double> alphas,
                                 std::vector<double> ratios, Matrix matrix) {
    auto c = cmd(Command::Gradient);
    c->gradient = type;
    c->colors = std::move(colors);
    c->alphas = std::move(alphas);
    c->ratios = std::move(ratios);
    c->matrix = matrix;
    commands_.push_back(c);
    ++revision_;
}

void Graphics::beginBitmapFill(std::shared_ptr<BitmapData> bitmap, Matrix matrix, bool repeat, bool smooth) {
    auto c = cmd(Command::BitmapFill);
    c->bitmap = std::move(bitmap);
    c->matrix = matrix;
    c->repeat = repeat;
    c->smooth = smooth;
    commands_.push_back(c);
    ++revision_;
}

void Graphics::beginWindowPixelFill(std::shared_ptr<BitmapData> tile) {
    beginBitmapFill(std::move(tile));
    // Marks the command that beginBitmapFill has just appended, so that call has to leave its
    // command last in the list.
    commands_.back()->windowPixels = true;
}

void Graphics::endFill() {
    commands_.push_back(cmd(Command::EndFill));
    ++revision_;
}

void Graphics::lineStyle(double thickness, std::uint32_t rgb, double alpha, LineScaleMode scaleMode) {
    auto c = cmd(Command::Line, {thickness, alpha});
    c->rgb = rgb & 0xFFFFFF;
    c->scaleMode = scaleMode;
    commands_.push_back(c);
    ++revision_;
}

void Graphics::setWinding(Winding w) {
    auto c = cmd(Command::Wind);
    c->winding = w;
    commands_.push_back(c);
    ++revision_;
}

void Graphics::moveTo(double x, double y) {
    commands_.push_back(cmd(Command::Move, {x, y}));
    ++revision_;
}

void Graphics::lineTo(double x, double y) {
    commands_.push_back(cmd(Command::LineTo, {x, y}));
    ++revision_;
}

void Graphics::curveTo(double cx, double cy, double ax, double ay) {
    commands_.push_back(cmd(Command::Curve, {cx, cy, ax, ay}));
    ++revision_;
}

void Graphics::drawRect(double x, double y, double w, double h) {
    commands_.push_back(cmd(Command::RectCmd, {x, y, w, h}));
    ++revision_;
}

void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, double eh) {
    commands_.push_back(cmd(Command::RoundRect, {x, y, w, h, ew, eh}));
    ++revision_;
}

void Graphics::drawCircle(double x, double y, double r) {
    commands_.push_back(cmd(Command::Ellipse, {x, y, r, r}));
    ++revision_;
}

void Graphics::drawEllipse(double x, double y, double w, double h) {
    // Turns corner and size into centre and radii: 10, 20, 40, 30 gives centre (30, 35) with radii
    // 20 and 15.
    commands_.push_back(cmd(Command::Ellipse, {x + w / 2, y + h / 2, w / 2, h / 2}));
    ++revision_;
}

// Rebuilds everything when the revision has moved and otherwise returns the kept result. The
// reference belongs to compiled_, so it must not be held across a drawing change followed by
// another query.
const GraphicsCompiled& Graphics::compiled() const {
    if (!compiled_ || compiled_->revision != revision_) {
        auto c = std::make_shared<GraphicsCompiled>();
        Compiler(*c).run(commands_);
        c->revision = revision_;
        compiled_ = c;
    }
    return *compiled_;
}

// Starts from the revision and mixes in the serial and revision of each filled bitmap, so
// repainting a bitmap changes the value though no command was added. Without bitmap fills it
// equals the revision.
std::uint64_t Graphics::version() const {
    std::uint64_t v = revision_;
    for (auto& c : commands_)
        if (c->kind == Command::BitmapFill && c->bitmap)
            v = (v ^ (c->bitmap->serial() * 0x9E3779B97F4A7C15ull + c->bitmap->revision())) * 0xBF58476D1CE4E5B9ull;
    return v;
}

// Judged by the compiled items, not the commands: moves alone, or lines drawn with neither fill
// nor line style, still count as empty, while a fully transparent fill does not.
bool Graphics::empty() const { return compiled().items.empty(); }

Rect Graphics::bounds() const {
    const Box& b = compiled().box;
    if (!b.any) return {};
    return {b.l, b.t, b.r - b.l, b.b - b.t};
}

// Tests a point in shape coordinates, first against the boxes and then exactly with Cairo. Any
// matching item is enough, and alpha plays no part, so a transparent fill is hit as well.
bool Graphics::hit(Point p) const {
    const GraphicsCompiled& c = compiled();
    if (!c.box.contains(p.x, p.y)) return false;
    cairo_t* cr = scratchContext();
    for (auto& it : c.items) {
        // Matches the least width of 1 used in the stroke test below, so the box check does not
        // reject points that test would accept.
        double half = it->fill ? 0 : std::max(it->line.thickness, 1.0) / 2;
        if (!it->box.grown(half).contains(p.x, p.y)) continue;
        cairo_new_path(cr);
        buildPath(cr, it->path);
        bool in;
        if (it->fill) {
            setFillRule(cr, it->winding);
            in = cairo_in_fill(cr, p.x, p.y);
        } else {
            cairo_set_line_width(cr, std::max(boundedWidth(it->line.thickness), 1.0));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            in = cairo_in_stroke(cr, p.x, p.y);
        }
        // Leaves the shared scratch context without a path, whether or not the point was inside.
        cairo_new_path(cr);
        if (in) return true;
    }
    return false;
}

void Graphics::render(RenderContext& ctx) const {
    for (auto& it : compiled().items) {
        if (it->fill) renderFill(ctx, *it);
        else renderStroke(ctx, *it);
    }
}

// Leaves the context's existing path in place and adds to it, and does not set the fill rule, so
// the caller applies the returned winding. On false, neither the path nor winding is changed.
bool Graphics::singleFillPath(RenderContext& ctx, Winding& winding) const {
    const GraphicsCompiled& c = compiled();
    if (c.items.size() != 1 || !c.items[0]->fill) return false;
    buildPath(ctx.cr, c.items[0]->path);
    winding = c.items[0]->winding;
    return true;
}

} // namespace rt
