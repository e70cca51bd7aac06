/*
 * Keeps an ordered list of children and moves display objects in and out of it. The list, each
 * child's parent pointer and the revision counters have to change together. Adding attaches the
 * child first and then sends its event; removing sends the event first and detaches afterwards.
 * Listeners may alter the tree in between, so positions are looked up again after they run.
 * Content calls go to the object's own graphics.
 */
#include "platform/display/Container.h"

#include <algorithm>

#include "platform/display/Stage.h"
#include "platform/display/TreeInternal.h"

namespace rt {

namespace {
void dispatchToSubtree(DisplayObject& root, const char* type, bool onlyWhileOnStage, bool wantOnStage) {
    // Strong references are gathered first, so listeners can rearrange the tree without disturbing
    // this loop.
    std::vector<DisplayObjectPtr> all;
    detail::collectSubtree(root, all);
    for (auto& o : all) {
        // An earlier listener may have taken this object off the stage again, in which case it
        // gets no event.
        if (onlyWhileOnStage && o->onStage() != wantOnStage) continue;
        Event e(type);
        o->dispatchEvent(e);
    }
}
} // namespace

Container::Container() = default;

Container::~Container() {
    // Children can outlive the container through other owners and must not keep a pointer to it.
    for (auto& c : children_) c->setParent(nullptr);
}

DisplayObjectPtr Container::addChild(DisplayObjectPtr child) { return addChildAt(std::move(child), numChildren()); }

DisplayObjectPtr Container::addChildAt(DisplayObjectPtr child, int index) {
    if (!child || child.get() == this) return nullptr;
    // Adding an ancestor would close a loop, and walks up the parent chain would never end.
    if (auto* asContainer = dynamic_cast<Container*>(child.get()); asContainer && asContainer->contains(this))
        return nullptr;
    if (child->parent() == this) {
        // A child already here is only reordered and gets no stage events.
        setChildIndex(child, std::min(index, numChildren() - 1));
        return child;
    }
    if (child->parent()) child->parent()->removeChild(child);
    if (child->parent()) return nullptr; // a removal listener put it somewhere else
    // Clamped only now, because removal listeners may have changed the number of children.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, child);
    child->setParent(this);
    childrenChanged();
    if (onStage()) dispatchToSubtree(*child, events::ADDED_TO_STAGE, true, true);
    return child;
}

DisplayObjectPtr Container::removeChild(const DisplayObjectPtr& child) { return removeChild(child.get()); }

DisplayObjectPtr Container::removeChild(DisplayObject* child) {
    int i = getChildIndex(child);
    if (i < 0) return nullptr;
    // Holds the child through the listeners and the erase, since the caller may have passed only a
    // raw pointer.
    DisplayObjectPtr keep = children_[i];
    if (Stage* s = stage()) {
        if (s->focus() && (s->focus() == child ||
                           (dynamic_cast<Container*>(child) && static_cast<Container*>(child)->contains(s->focus()))))
            s->setFocus(nullptr);
        // Listeners still see the object on the stage, as the runtime does.
        dispatchToSubtree(*child, events::REMOVED_FROM_STAGE, false, false);
        // Listeners may have shifted the children, so the old index no longer counts.
        i = getChildIndex(child);
        if (i < 0) return keep; // a listener removed it already
    }
    children_.erase(children_.begin() + i);
    child->setParent(nullptr);
    childrenChanged();
    return keep;
}

DisplayObjectPtr Container::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) return nullptr;
    return removeChild(children_[index].get());
}

void Container::removeChildren() {
    while (!children_.empty()) {
        auto last = children_.back();
        removeChild(last.get());
        if (!children_.empty() && children_.back() == last) children_.pop_back(); // never loop forever
    }
}

bool Container::contains(const DisplayObject* obj) const {
    // Walks up from obj, so the cost is its depth and not the size of this subtree; null yields
    // false.
    for (const DisplayObject* o = obj; o; o = o->parent())
        if (o == this) return true;
    return false;
}

DisplayObjectPtr Container::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[index];
}

DisplayObjectPtr Container::getChildByName(const std::string& n) const {
    for (auto& c : children_)
        if (c->name == n) return c;
    return nullptr;
}

int Container::getChildIndex(const DisplayObject* child) const {
    for (int i = 0; i < numChildren(); ++i)
        if (children_[i].get() == child) return i;
    return -1;
}

void Container::setChildIndex(const DisplayObjectPtr& child, int index) {
    int i = getChildIndex(child.get());
    if (i < 0) return;
    index = std::clamp(index, 0, numChildren() - 1);
    if (i == index) return;
    DisplayObjectPtr keep = children_[i];
    children_.erase(children_.begin() + i);
    // The index is the final position, counted after the erase: moving A to 2 in A, B, C gives B,
    // C, A.
    children_.insert(children_.begin() + index, keep);
    childrenChanged();
}

void Container::swapChildren(const DisplayObjectPtr& a, const DisplayObjectPtr& b) {
    int i = getChildIndex(a.get()), j = getChildIndex(b.get());
    if (i < 0 || j < 0) return;
    std::swap(children_[i], children_[j]);
    childrenChanged();
}

// Own drawing only; detail::boundsIn adds the children.
Rect Container::contentBounds() const { return graphics.bounds(); }
bool Container::hitContent(Point local) const { return graphics.hit(local); }
void Container::renderContent(RenderContext& ctx) const { graphics.render(ctx); }
std::uint64_t Container::contentVersion() const { return graphics.version(); }

Rect Shape::contentBounds() const { return graphics.bounds(); }
bool Shape::hitContent(Point local) const { return graphics.hit(local); }
void Shape::renderContent(RenderContext& ctx) const { graphics.render(ctx); }
std::uint64_t Shape::contentVersion() const { return graphics.version(); }

} // namespace rt
