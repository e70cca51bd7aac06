#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"

namespace rt {
namespace {

// The first device column at or right of `from` in the row whose pixel is mostly blue.
int firstBlue(const BitmapData& frame, int row, int from) {
    for (int x = from; x < frame.width(); ++x) {
        const std::uint32_t p = frame.getPixel(x, row);
        if ((p & 0xFF) > ((p >> 16) & 0xFF)) return x;
    }
    return -1;
}

// A smoothed picture in a window larger than the stage, moved by fractions of a pixel as a
// scrolling map moves it: it lies where it is put, to within a device pixel, every step.
TEST(ScaledBitmapMove, AMovedPictureLiesWhereItIsPut) {
    Stage stage;
    auto picture = std::make_shared<BitmapData>(40, 20, false, 0xFFFF0000u);
    picture->fillRect({20, 0, 20, 20}, 0xFF0000FFu);
    auto bitmap = std::make_shared<Bitmap>(picture, true);
    bitmap->y = 100;
    stage.addChild(bitmap);
    BitmapData frame(1920, 1080, true, 0xFF000000u);
    const double scale = 1080.0 / stageHeight;
    const double left = (1920 - stageWidth * scale) / 2;
    const int row = int((100 + 10) * scale);
    const std::uint64_t copies = Bitmap::smoothedCopies();
    for (double x : {100.3, 101.1, 163.77, 90.5, 90.52}) {
        bitmap->x = x;
        stage.renderTo(frame);
        const double edge = left + (x + 20) * scale;
        const int found = firstBlue(frame, row, int(left + x * scale));
        EXPECT_NEAR(found, edge, 1.5) << "at x " << x;
    }
    EXPECT_EQ(Bitmap::smoothedCopies() - copies, 1u) << "moving alone smooths the picture once";
    bitmap->scaleX = 1.5;
    stage.renderTo(frame);
    EXPECT_EQ(Bitmap::smoothedCopies() - copies, 2u) << "a new size smooths it anew";
}

} // namespace
} // namespace rt
