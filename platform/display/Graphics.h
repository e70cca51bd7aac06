#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/display/Geometry.h"

namespace rt {

class BitmapData;
struct RenderContext;

enum class GradientType { Linear, Radial };
enum class Winding { EvenOdd, NonZero };
enum class LineScaleMode { Normal, None };

// Vector drawing recorded as commands and replayed by the renderer, like the
// runtime's drawing API. Fills of one beginFill..endFill use the even-odd rule by default.
class Graphics {
public:
    void clear();
    void beginFill(std::uint32_t rgb, double alpha = 1);
    // colors 0xRRGGBB, alphas 0..1, ratios 0..255; the matrix maps the unit gradient box
    // (-819.2..819.2 along x) into shape space, as the runtime's createGradientBox does.
    void beginGradientFill(GradientType type, std::vector<std::uint32_t> colors, std::vector<double> alphas,
                           std::vector<double> ratios, Matrix matrix = {});
    void beginBitmapFill(std::shared_ptr<BitmapData> bitmap, Matrix matrix = {}, bool repeat = true,
                         bool smooth = false);
    // A picture repeated in window pixels: each of its pixels covers one pixel of the window
    // whatever the stage's scale, so a fine dither stays fine and even in a large window.
    void beginWindowPixelFill(std::shared_ptr<BitmapData> tile);
    void endFill();
    // thickness NaN ends the line style; 0 is a hairline (1 device pixel at any scale).
    void lineStyle(double thickness = std::numeric_limits<double>::quiet_NaN(), std::uint32_t rgb = 0, double alpha = 1,
                   LineScaleMode scaleMode = LineScaleMode::Normal);
    void setWinding(Winding w);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double controlX, double controlY, double anchorX, double anchorY);
    void drawRect(double x, double y, double w, double h);
    void drawRoundRect(double x, double y, double w, double h, double ellipseWidth,
                       double ellipseHeight = std::numeric_limits<double>::quiet_NaN());
    void drawCircle(double x, double y, double radius);
    void drawEllipse(double x, double y, double w, double h);

    bool empty() const;
    // Bounds of everything drawn, half the line thickness included.
    Rect bounds() const;
    // Whether a point lies inside a filled area or on a stroke.
    bool hit(Point p) const;
    void render(RenderContext& ctx) const;
    // When everything drawn is one fill without strokes, adds its outline to ctx.cr's
    // path and tells its winding (masks use it as a plain clip). False otherwise.
    bool singleFillPath(RenderContext& ctx, Winding& winding) const;
    std::uint64_t revision() const { return revision_; }
    // Changes with the drawing and with the pixels of every picture it fills with (cached
    // renderings compare it).
    std::uint64_t version() const;

    struct Command; // defined by the implementation
    Graphics();
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

private:
    std::vector<std::shared_ptr<Command>> commands_;
    std::uint64_t revision_ = 0;
    // The commands turned into fill and stroke paths, rebuilt when the revision moves.
    mutable std::shared_ptr<struct GraphicsCompiled> compiled_;
    const GraphicsCompiled& compiled() const;
    friend struct GraphicsImpl;
};

} // namespace rt
