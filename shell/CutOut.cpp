/*
 * Builds plates whose lettering is a hole, and transparent areas that take clicks. caption()
 * depends on the child order that plate() sets up: ground first, text second.
 */
#include "shell/CutOut.h"

#include "Interface/EngineText.h"
#include "platform/display/DisplayObject.h"
#include "platform/display/Event.h"

namespace q2 {

rt::ContainerPtr CutOut::plate(double width, double height, const std::string& caption, double size, unsigned colour,
                               const std::string& align, double inset) {
    auto plate = std::make_shared<rt::Container>();
    // Layer composes the plate on its own first, so the erasing text cuts the ground and not what
    // lies beneath.
    plate->blendMode = rt::BlendMode::Layer;
    auto ground = plate->make<rt::Shape>();
    ground->graphics.beginFill(colour);
    ground->graphics.drawRect(0, 0, width, height);
    ground->graphics.endFill();
    // The inset counts on both sides: width 200 with inset 10 leaves 180 for the text.
    auto text = std::make_shared<EngineText>(caption, 0xFFFFFF, size, align, inset, 0, width - 2 * inset, NAN, false,
                                             false, "", "bold");
    text->centreGlyphsOn(height / 2);
    text->blendMode = rt::BlendMode::Erase;
    plate->addChild(text);
    plate->mouseChildren = false;
    return plate;
}

std::shared_ptr<EngineText> CutOut::caption(const rt::Container& plate) {
    // Gives null when the second child is not an EngineText.
    return std::dynamic_pointer_cast<EngineText>(plate.getChildAt(1));
}

rt::ContainerPtr CutOut::hitArea(double x, double y, double width, double height, std::function<void()> click) {
    auto hit = std::make_shared<rt::Container>();
    // The zero-alpha fill gives the container an area to hit without showing anything.
    hit->graphics.beginFill(0x000000, 0);
    hit->graphics.drawRect(0, 0, width, height);
    hit->graphics.endFill();
    hit->x = x;
    hit->y = y;
    hit->buttonMode = true;
    hit->addEventListener(rt::events::CLICK, [click](rt::Event&) { click(); });
    return hit;
}

} // namespace q2
