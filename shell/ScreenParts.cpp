/*
 * Small helpers that build or place display objects for the shell's screens; they keep no state of
 * their own.
 */
#include "shell/ScreenParts.h"

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2::screenParts {

std::string upper(int id, int maxLength) { return rt::toUpper(Texts::fetch(id, 0, maxLength)); }

rt::ShapePtr foreground(double x, double y, double width, double height, double darkness) {
    auto fg = std::make_shared<rt::Shape>();
    fg->graphics.beginBitmapFill(rt::Library::shared().pictureOrFallback("InterfaceForeground.png"));
    fg->graphics.drawRect(x, y, width, height);
    fg->graphics.endFill();
    // Scales the three colours alike and leaves alpha alone: at 0.32 a channel of 200 becomes 64.
    fg->colorTransform.redMultiplier = fg->colorTransform.greenMultiplier = fg->colorTransform.blueMultiplier =
        darkness;
    return fg;
}

std::shared_ptr<EngineText> line(rt::Container& into, const std::string& text, double size, double x, double y,
                                 const std::string& align, double width, unsigned colour) {
    auto t = std::make_shared<EngineText>(text, colour, size, align, x, y, width, NAN, false, false, "", "bold");
    into.addChild(t);
    return t;
}

void alignWithStage(rt::DisplayObject& child) {
    // A parent at (150, 90) on the stage puts the child at (-150, -90), which is the stage's
    // origin as long as the parent is neither scaled nor rotated. Call it after the child has been
    // added; without a parent the child goes to (0, 0).
    rt::Point origin = child.parent() ? child.parent()->localToGlobal({0, 0}) : rt::Point{0, 0};
    child.x = -origin.x;
    child.y = -origin.y;
}

} // namespace q2::screenParts
