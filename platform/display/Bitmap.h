#pragma once

#include <memory>

#include "platform/display/BitmapData.h"
#include "platform/display/DisplayObject.h"

namespace rt {

namespace detail {
class TintCache;
class SurveyCache;
struct PixelSurvey;
struct ScaledCopy;
} // namespace detail

// Shows a BitmapData; several bitmaps may view one picture. Hit by its rectangle.
class Bitmap : public DisplayObject {
public:
    explicit Bitmap(BitmapDataPtr data = nullptr, bool smoothing = false);
    ~Bitmap() override;
    BitmapDataPtr bitmapData;
    bool smoothing = false;

    Rect contentBounds() const override;
    bool hitContent(Point local) const override;
    void renderContent(RenderContext& ctx) const override;
    std::uint64_t contentVersion() const override;
    bool interactive() const override { return false; }
    // For the renderer: what the picture holds (nullptr without one).
    const detail::PixelSurvey* survey() const;
    // Smoothed copies of pictures made so far for drawing them scaled, on every bitmap.
    static std::uint64_t smoothedCopies();

private:
    mutable std::unique_ptr<detail::TintCache> tint_; // the picture through a colour transform
    mutable std::unique_ptr<detail::SurveyCache> survey_;
    mutable std::unique_ptr<detail::ScaledCopy> scaled_; // the picture smoothed to its size on screen
};

using BitmapPtr = std::shared_ptr<Bitmap>;

} // namespace rt
