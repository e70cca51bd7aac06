/*
 * Passes scripted input and frames to a stage and keeps the picture it renders. Input calls go
 * straight to the stage without refreshing that picture, so their effect shows only after the next
 * step or renderNow. Reading the picture renders it only if nothing has been rendered yet.
 * Separately, a static check walks a display tree for pointer listeners that no event can reach.
 */
#include "platform/headless/Headless.h"

#include <typeinfo>

#include "platform/display/Container.h"
#include "platform/display/Event.h"
#include "platform/text/TextField.h"

namespace rt {

namespace {

// Every text field listens for presses, moves and clicks to select text and follow links; a
// field its owner switched off or covered is meant to be idle, so only other types count.
bool listensForPointer(const DisplayObject& o) {
    const bool text = dynamic_cast<const TextField*>(&o) != nullptr;
    for (const char* type : {events::MOUSE_UP, events::DOUBLE_CLICK, events::MOUSE_OVER, events::MOUSE_OUT,
                             events::ROLL_OVER, events::ROLL_OUT, events::MOUSE_WHEEL})
        if (o.hasEventListener(type)) return true;
    if (text) return false;
    for (const char* type : {events::MOUSE_DOWN, events::MOUSE_MOVE, events::CLICK})
        if (o.hasEventListener(type)) return true;
    return false;
}

// Whether a pointer event can be targeted at the object or at something inside it, by the
// same rules the stage's hit search follows.
bool receives(const DisplayObject& o) {
    auto* c = dynamic_cast<const Container*>(&o);
    if (!c) return o.interactive() && o.mouseEnabled;
    if (c->mouseEnabled) return true;
    // With mouseEnabled off, a container still counts if a descendant can be hit, because that
    // event bubbles up through it.
    if (!c->mouseChildren) return false;
    for (const auto& child : c->children())
        if (receives(*child)) return true;
    return false;
}

std::string typeName(const DisplayObject& o) {
    // The spelling is the compiler's own (mangled with GCC or Clang), so don't compare it with
    // class names.
    std::string name = typeid(o).name();
    if (!o.name.empty()) name += " '" + o.name + "'";
    return name;
}

void collectUnreachable(const DisplayObject& o, bool shut, const std::string& path, std::vector<std::string>& out) {
    const std::string here = path.empty() ? typeName(o) : path + " > " + typeName(o);
    // As mouseEnabled is required here, receives() fails only for a non-container that isn't
    // interactive; a container is listed only when shut.
    if (listensForPointer(o) && o.mouseEnabled && (shut || !receives(o))) out.push_back(here);
    auto* c = dynamic_cast<const Container*>(&o);
    if (!c) return;
    // Once set, shut holds for the whole subtree, whatever flags deeper containers carry.
    for (const auto& child : c->children()) collectUnreachable(*child, shut || !c->mouseChildren, here, out);
}

} // namespace

std::vector<std::string> Headless::unreachableListeners(const DisplayObject& root) {
    std::vector<std::string> out;
    collectUnreachable(root, false, "", out);
    return out;
}

// The stage is held by reference and must outlive this object.
Headless::Headless(Stage& stage, int width, int height) : stage_(stage), picture_(width, height, true, 0xFF000000u) {}

void Headless::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        // Listeners run before the render, so the picture includes their changes.
        stage_.dispatchFrame();
        renderNow();
    }
}

void Headless::renderNow() {
    stage_.renderTo(picture_);
    rendered_ = true;
}

void Headless::move(double x, double y) { stage_.pointerMove(x, y); }
void Headless::press(double x, double y) { stage_.pointerDown(x, y); }
void Headless::release(double x, double y) { stage_.pointerUp(x, y); }

void Headless::click(double x, double y) {
    stage_.pointerMove(x, y);
    stage_.pointerDown(x, y);
    stage_.pointerUp(x, y);
}

void Headless::leave() { stage_.pointerLeave(); }
// Two notches send 6, minus one sends -3.
void Headless::wheel(double x, double y, int notches) { stage_.wheel(x, y, notches * 3); }

void Headless::key(int keyCode, unsigned charCode, bool shift, bool ctrl, bool alt) {
    stage_.keyDown(keyCode, charCode, shift, ctrl, alt);
    stage_.keyUp(keyCode, charCode, shift, ctrl, alt);
}

void Headless::type(const std::string& utf8) { stage_.textInput(utf8); }

const BitmapData& Headless::frame() {
    if (!rendered_) renderNow();
    // Later renders overwrite this same picture; copy it to compare two frames.
    return picture_;
}

std::uint32_t Headless::pixel(int x, int y) { return frame().getPixel32(x, y); }

bool Headless::save(const std::string& pngPath) { return frame().savePNG(pngPath); }

} // namespace rt
