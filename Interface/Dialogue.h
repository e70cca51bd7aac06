#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"

namespace q2 {

class ImportedBitmap;

// The panel every window is laid out on: a random window of the background texture with a
// bevelled edge, grooves engraved on request, and texts printed in the foreground texture
// through an alpha mask.
class Dialogue : public rt::Container {
public:
    Dialogue(double width, double height);

    double dialogueWidth, dialogueHeight;
    std::shared_ptr<ImportedBitmap> BG;
    rt::ShapePtr BGMask;
    rt::BitmapPtr highlights; // screen blend: light bevel and the light half of grooves
    rt::BitmapPtr shadows; // multiply blend: dark bevel and the dark half of grooves
    std::shared_ptr<ImportedBitmap> FG;
    rt::ContainerPtr FGMask; // what it holds shows in the foreground texture

    void addToMask(rt::DisplayObjectPtr object);
    // Ends NaN: the panel's edges.
    void drawHorizontalLine(double y, double fromX = 0, double toX = std::numeric_limits<double>::quiet_NaN());
    void drawVerticalLine(double x, double fromY = 0, double toY = std::numeric_limits<double>::quiet_NaN());
    // A sunken frame (or an embossed one).
    void drawRectangle(double x, double y, double width, double height, bool sunken = true);
    void remove();

private:
    // Pixels are replaced, never blended; writes outside the bitmaps are dropped.
    void light(double x, double y, std::uint32_t alpha);
    void dark(double x, double y, std::uint32_t alpha);
};

using DialoguePtr = std::shared_ptr<Dialogue>;

} // namespace q2
