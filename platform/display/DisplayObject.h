#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/EventDispatcher.h"
#include "platform/display/Geometry.h"

namespace rt {

class Container;
class Stage;
class BitmapData;
struct RenderContext; // internal to the renderer (holds the Cairo state)
struct Filter;

enum class BlendMode {
    Normal,
    Layer,
    Multiply,
    Screen,
    Lighten,
    Darken,
    Difference,
    Add,
    Subtract,
    Invert,
    Alpha,
    Erase,
    Overlay,
    Hardlight
};

// Per-channel multiplier and offset (offsets in 0..255 units), applied to rendered pixels.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

    bool isIdentity() const;
    // The result of applying `inner` first and then this.
    ColorTransform concat(const ColorTransform& inner) const;
    // Sets the multipliers to 0 and the offsets to the colour: a silhouette in 0xRRGGBB.
    void setColor(unsigned rgb);
};

// Base of everything on the stage. Held by std::shared_ptr; the parent owns its children.
class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    ~DisplayObject() override;

    // --- placement -----------------------------------------------------------
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0; // degrees, clockwise
    double alpha = 1;
    bool visible = true;
    std::string name;

    // --- input ---------------------------------------------------------------
    bool mouseEnabled = true;
    // Takes double clicks: the second of two quick clicks on it arrives as DOUBLE_CLICK
    // instead of a second CLICK. Off, every click is a CLICK.
    bool doubleClickEnabled = false;
    bool buttonMode = false; // together with useHandCursor shows the hand cursor
    bool useHandCursor = true;

    // --- looks ---------------------------------------------------------------
    BlendMode blendMode = BlendMode::Normal;
    ColorTransform colorTransform;
    std::vector<std::shared_ptr<Filter>> filters; // replaced as a whole; call invalidate() after editing
    bool cacheAsBitmap = false;

    // Clips drawing and pointer hits to the mask's painted area. The mask is drawn in its
    // own place in the tree (usually as a sibling) and is not shown itself.
    void setMask(std::shared_ptr<DisplayObject> mask);
    const std::shared_ptr<DisplayObject>& getMask() const { return mask_; }

    // --- tree ----------------------------------------------------------------
    Container* parent() const { return parent_; }
    Stage* stage() const;
    bool onStage() const { return stage() != nullptr; }
    // Detaches this object from its parent (no-op when it has none).
    void removeFromParent();

    // --- geometry --------------------------------------------------------------
    double width() const; // of the visual bounds in the parent's space
    double height() const;
    virtual void setWidth(double w); // through scaleX, as the runtime does (text fields resize their box)
    virtual void setHeight(double h);
    Matrix localMatrix() const; // own space -> parent space
    Matrix concatenatedMatrix() const; // own space -> stage space
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;
    // Visual bounds of this object and its children (strokes included) in the space of
    // `targetSpace` (nullptr: own space).
    Rect getBounds(const DisplayObject* targetSpace) const;
    // Pointer position in this object's space.
    double mouseX() const;
    double mouseY() const;
    // Whether the stage point lies on this object's painted area (or bounds when !shapeFlag).
    bool hitTestPoint(double stageX, double stageY, bool shapeFlag = true) const;

    // --- for the renderer and subclasses ---------------------------------------------
    // Own content bounds in own space (no children).
    virtual Rect contentBounds() const { return {}; }
    // Whether a point in own space hits the own content (no children).
    virtual bool hitContent(Point /*local*/) const { return false; }
    // Draws own content (no children) in own space.
    virtual void renderContent(RenderContext& /*ctx*/) const {}
    // Whether pointer events can target this object. Shapes and bitmaps are not
    // interactive: their hits go to the nearest container above them.
    virtual bool interactive() const { return true; }
    // Changes whenever the own content's look changes (cached renderings compare it);
    // content that cannot report this calls invalidate() instead.
    virtual std::uint64_t contentVersion() const { return 0; }
    // Marks cached renderings of this object and its ancestors as stale; the object and its
    // subtree are painted again in the next frame.
    void invalidate();
    std::uint64_t revision() const { return revision_; }
    // Counts invalidate() calls on this object itself, not on its descendants: what it and
    // its subtree look like may have changed in a way nothing else reports.
    std::uint64_t ownRevision() const { return ownRevision_; }
    // Unique to this object for the whole run (an address may be reused after it dies).
    std::uint64_t serial() const { return serial_; }

    // Dispatches an event at this object: its own listeners, then (when the event
    // bubbles) each ancestor's. The objects involved are kept alive until it returns.
    void dispatchEvent(Event& event);

protected:
    friend class Container;
    void listenersChanged(const std::string& type) override;
    // Like invalidate(), for a change the renderer sees by itself (children added, removed
    // or reordered): cached layers of ancestors go stale, the subtree is not repainted whole.
    void childrenChanged();
    virtual void setParent(Container* p);

private:
    Container* parent_ = nullptr;
    std::shared_ptr<DisplayObject> mask_;
    std::uint64_t revision_ = 0, ownRevision_ = 0;
    std::uint64_t serial_;

public:
    // Renderer-private cache slot (the offscreen layer this object is drawn through).
    std::shared_ptr<void> renderCache;
    bool isMask = false; // set while this object serves as some object's mask
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

} // namespace rt
