#pragma once

#include "platform/display/BitmapData.h"
#include "platform/display/DisplayObject.h"

namespace rt {

// Shows a BitmapData; several bitmaps may view one picture. Hit by its rectangle.
class Bitmap : public DisplayObject {
public:
    explicit Bitmap(BitmapDataPtr data = nullptr, bool smoothing = false);
    BitmapDataPtr bitmapData;
    bool smoothing = false;

    Rect contentBounds() const override;
    bool hitContent(Point local) const override;
    void renderContent(RenderContext& ctx) const override;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

} // namespace rt
