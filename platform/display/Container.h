#pragma once

#include <memory>
#include <vector>

#include "platform/display/DisplayObject.h"
#include "platform/display/Graphics.h"

namespace rt {

// A display object with children and its own vector drawing below them (the runtime's Sprite).
class Container : public DisplayObject {
public:
    Container();
    ~Container() override;

    Graphics graphics;
    bool mouseChildren = true; // false: the container itself is the target of pointer events

    // Adding a child that has a parent moves it. Returns the child.
    DisplayObjectPtr addChild(DisplayObjectPtr child);
    DisplayObjectPtr addChildAt(DisplayObjectPtr child, int index);
    DisplayObjectPtr removeChild(const DisplayObjectPtr& child);
    DisplayObjectPtr removeChild(DisplayObject* child);
    DisplayObjectPtr removeChildAt(int index);
    void removeChildren();
    bool contains(const DisplayObject* obj) const; // itself or a descendant
    DisplayObjectPtr getChildAt(int index) const;
    DisplayObjectPtr getChildByName(const std::string& name) const;
    int getChildIndex(const DisplayObject* child) const; // -1 when not a child
    void setChildIndex(const DisplayObjectPtr& child, int index);
    void swapChildren(const DisplayObjectPtr& a, const DisplayObjectPtr& b);
    int numChildren() const { return static_cast<int>(children_.size()); }
    const std::vector<DisplayObjectPtr>& children() const { return children_; }

    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        auto obj = std::make_shared<T>(std::forward<Args>(args)...);
        addChild(obj);
        return obj;
    }

    Rect contentBounds() const override;
    bool hitContent(Point local) const override;
    void renderContent(RenderContext& ctx) const override;
    std::uint64_t contentVersion() const override;

private:
    std::vector<DisplayObjectPtr> children_;
};

using ContainerPtr = std::shared_ptr<Container>;

// A display object with only vector drawing.
class Shape : public DisplayObject {
public:
    Graphics graphics;
    Rect contentBounds() const override;
    bool hitContent(Point local) const override;
    void renderContent(RenderContext& ctx) const override;
    std::uint64_t contentVersion() const override;
    bool interactive() const override { return false; }
};

using ShapePtr = std::shared_ptr<Shape>;

} // namespace rt
