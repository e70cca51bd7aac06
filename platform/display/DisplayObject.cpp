/*
 * Implements what display objects share: placement, bounds, hit tests, masks, event dispatch and
 * change counters. Matrices are worked out on demand by walking up the parent chain, while bounds
 * and hits recurse down through the detail functions, applying masks on the way. A change raises
 * revision counters from the object up to its root. Objects listening for ENTER_FRAME are also
 * kept in one shared registry of raw pointers, which the destructor must clear.
 */
#include "platform/display/DisplayObject.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/display/TreeInternal.h"

namespace rt {

// --- colour transforms ------------------------------------------------------------

bool ColorTransform::isIdentity() const {
    return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && alphaMultiplier == 1 &&
           redOffset == 0 && greenOffset == 0 && blueOffset == 0 && alphaOffset == 0;
}

ColorTransform ColorTransform::concat(const ColorTransform& in) const {
    ColorTransform r;
    r.redMultiplier = redMultiplier * in.redMultiplier;
    r.greenMultiplier = greenMultiplier * in.greenMultiplier;
    r.blueMultiplier = blueMultiplier * in.blueMultiplier;
    r.alphaMultiplier = alphaMultiplier * in.alphaMultiplier;
    // Follows from m * (in.m * c + in.o) + o. If the inner transform is 0.5 and 10 and this one 2
    // and 5, the result is 1 and 25: a channel of 100 becomes 60 and then 125, the same as 100 +
    // 25.
    r.redOffset = redMultiplier * in.redOffset + redOffset;
    r.greenOffset = greenMultiplier * in.greenOffset + greenOffset;
    r.blueOffset = blueMultiplier * in.blueOffset + blueOffset;
    r.alphaOffset = alphaMultiplier * in.alphaOffset + alphaOffset;
    return r;
}

void ColorTransform::setColor(unsigned rgb) {
    // Alpha keeps its multiplier and offset, so the silhouette retains its transparency.
    redMultiplier = greenMultiplier = blueMultiplier = 0;
    redOffset = (rgb >> 16) & 0xFF;
    greenOffset = (rgb >> 8) & 0xFF;
    blueOffset = rgb & 0xFF;
}

// --- the frame-event registry -----------------------------------------------------

namespace {
// The vector keeps the order of registration and the set answers membership quickly; both must
// hold the same objects.
struct FrameRegistry {
    std::vector<DisplayObject*> order;
    std::unordered_set<const DisplayObject*> members;
    void add(DisplayObject* o) {
        if (members.insert(o).second) order.push_back(o);
    }
    void remove(const DisplayObject* o) {
        // The set is asked first, so destroying an object that never listened skips the linear
        // search.
        if (members.erase(o)) std::erase(order, o);
    }
};
FrameRegistry& frameRegistry() {
    static FrameRegistry r;
    return r;
}
} // namespace

namespace detail {

// Returns a copy, so the registry may change while the caller walks it. An object in the copy may
// have died since; isFrameListener compares only the address and can be asked first.
std::vector<DisplayObject*> frameListeners() { return frameRegistry().order; }
bool isFrameListener(const DisplayObject* o) { return frameRegistry().members.count(o) != 0; }

DisplayObjectPtr strongRef(const DisplayObject* o) {
    // Yields null for an object no shared_ptr owns, or one already being destroyed.
    return o ? std::const_pointer_cast<DisplayObject>(o->weak_from_this().lock()) : nullptr;
}

void collectSubtree(DisplayObject& o, std::vector<DisplayObjectPtr>& out) {
    // Parents come before their descendants, and siblings in list order.
    if (auto s = strongRef(&o)) out.push_back(s);
    if (auto* c = dynamic_cast<Container*>(&o))
        for (auto& ch : c->children()) collectSubtree(*ch, out);
}

bool subtreeHit(const DisplayObject& o, Point local, Point stagePoint) {
    // A miss on the mask rules out the whole subtree. The point is passed in stage space because
    // the mask may sit elsewhere in the tree.
    if (o.getMask() && !maskHits(*o.getMask(), stagePoint)) return false;
    if (o.hitContent(local)) return true;
    if (auto* c = dynamic_cast<const Container*>(&o)) {
        auto& kids = c->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            const DisplayObject& ch = **it;
            if (!ch.visible || ch.isMask) continue;
            Matrix m = ch.localMatrix();
            // A child scaled to 0 has no inverse and no area to hit.
            if (!m.invertible()) continue;
            if (subtreeHit(ch, m.inverted().apply(local), stagePoint)) return true;
        }
    }
    return false;
}

bool maskHits(const DisplayObject& mask, Point stagePoint) {
    // The mask's own visible and isMask flags are not looked at here; subtreeHit tests them only
    // on children.
    Matrix m = mask.concatenatedMatrix();
    if (!m.invertible()) return false;
    return subtreeHit(mask, m.inverted().apply(stagePoint), stagePoint);
}

namespace {
// One positive side is enough, so a straight horizontal or vertical line still counts.
bool hasExtent(const Rect& r) { return r.width > 0 || r.height > 0; }
} // namespace

// toTarget maps this object's space to the target's; targetInverse maps stage space there and is
// needed to place masks, which have their own parents.
Rect boundsIn(const DisplayObject& o, const Matrix& toTarget, const Matrix& targetInverse) {
    BoundsAccumulator acc;
    Rect own = o.contentBounds();
    if (hasExtent(own)) acc.add(toTarget.applyRect(own));
    if (auto* c = dynamic_cast<const Container*>(&o))
        for (auto& ch : c->children()) {
            Rect r = boundsIn(*ch, toTarget.concat(ch->localMatrix()), targetInverse);
            if (hasExtent(r)) acc.add(r);
        }
    if (!acc.any) return {};
    Rect result = acc.rect();
    if (auto& m = o.getMask()) {
        Rect mr = boundsIn(*m, targetInverse.concat(m->concatenatedMatrix()), targetInverse);
        // Cuts the bounds down to the overlap with the mask's box: content from 0 to 100 and a
        // mask from 60 to 140 leave x = 60, width 40.
        double l = std::max(result.x, mr.x), t = std::max(result.y, mr.y);
        double r = std::min(result.right(), mr.right()), b = std::min(result.bottom(), mr.bottom());
        if (r < l || b < t) return {};
        result = {l, t, r - l, b - t};
    }
    return result;
}

} // namespace detail

// --- DisplayObject ------------------------------------------------------------------

DisplayObject::DisplayObject() {
    // Counting starts at 1, so no object gets serial 0, and the atomic keeps numbers distinct
    // across threads.
    static std::atomic<std::uint64_t> next{1};
    serial_ = next++;
}

DisplayObject::~DisplayObject() {
    // The registry and the stages refer to this object without owning it, so they must let go
    // before its memory does.
    frameRegistry().remove(this);
    Stage::forgetEverywhere(this);
    if (mask_) mask_->isMask = false;
}

void DisplayObject::setMask(std::shared_ptr<DisplayObject> mask) {
    // An object cannot mask itself or its own ancestor: bounds and hits would chase each
    // other forever, and an object holding itself would never be freed.
    if (auto* c = dynamic_cast<Container*>(mask.get()); mask.get() == this || (c && c->contains(this))) mask = nullptr;
    // The old flag is cleared before the new one is set; the other way round, setting the same
    // mask again would leave it unmarked.
    if (mask_) mask_->isMask = false;
    mask_ = std::move(mask);
    if (mask_) mask_->isMask = true;
    invalidate();
}

Stage* DisplayObject::stage() const {
    const DisplayObject* o = this;
    while (o->parent_) o = o->parent_;
    // Only the topmost ancestor can be the stage; a detached tree yields null.
    return dynamic_cast<Stage*>(const_cast<DisplayObject*>(o));
}

void DisplayObject::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

Matrix DisplayObject::localMatrix() const { return Matrix::compose(x, y, scaleX, scaleY, rotation); }

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = localMatrix();
    // Each parent's matrix goes on the left, so the child's own transform applies first.
    for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localMatrix().concat(m);
    return m;
}

Point DisplayObject::localToGlobal(Point p) const { return concatenatedMatrix().apply(p); }

Point DisplayObject::globalToLocal(Point p) const { return concatenatedMatrix().inverted().apply(p); }

Rect DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    Matrix inv = targetSpace ? targetSpace->concatenatedMatrix().inverted() : concatenatedMatrix().inverted();
    // For its own space the object uses an exact identity, avoiding the rounding of a matrix times
    // its inverse.
    Matrix to = targetSpace && targetSpace != this ? inv.concat(concatenatedMatrix()) : Matrix{};
    return detail::boundsIn(*this, to, inv);
}

double DisplayObject::width() const {
    Matrix inv = parent_ ? parent_->concatenatedMatrix().inverted() : Matrix{};
    return detail::boundsIn(*this, localMatrix(), inv).width;
}

double DisplayObject::height() const {
    Matrix inv = parent_ ? parent_->concatenatedMatrix().inverted() : Matrix{};
    return detail::boundsIn(*this, localMatrix(), inv).height;
}

void DisplayObject::setWidth(double w) {
    double own = getBounds(this).width;
    // Written as a negation so that NaN is refused too; without a width there is no scale to
    // derive and scaleX stays.
    if (!(own > 0)) return;
    // The width is measured unscaled, and a mirrored object stays mirrored: an own width of 50,
    // scaleX of -3 and w = 100 give -2.
    scaleX = (scaleX < 0 ? -1 : 1) * w / own;
}

void DisplayObject::setHeight(double h) {
    double own = getBounds(this).height;
    if (!(own > 0)) return;
    scaleY = (scaleY < 0 ? -1 : 1) * h / own;
}

double DisplayObject::mouseX() const {
    const Stage* s = stage();
    // Off the stage, the pointer of the current stage is used; with no stage at all the answer is
    // 0.
    if (!s) s = Stage::current();
    return s ? globalToLocal({s->pointerX(), s->pointerY()}).x : 0;
}

double DisplayObject::mouseY() const {
    const Stage* s = stage();
    if (!s) s = Stage::current();
    return s ? globalToLocal({s->pointerX(), s->pointerY()}).y : 0;
}

bool DisplayObject::hitTestPoint(double stageX, double stageY, bool shapeFlag) const {
    Matrix m = concatenatedMatrix();
    if (!shapeFlag) {
        // This is the upright box around the transformed bounds, so for a rotated object it
        // reaches beyond the bounds themselves.
        Rect b = m.applyRect(getBounds(this));
        return stageX >= b.x && stageY >= b.y && stageX <= b.right() && stageY <= b.bottom();
    }
    if (!m.invertible()) return false;
    return detail::subtreeHit(*this, m.inverted().apply({stageX, stageY}), {stageX, stageY});
}

void DisplayObject::invalidate() {
    // Only this object's own count rises here; childrenChanged then raises revision_ on it and its
    // ancestors.
    ++ownRevision_;
    childrenChanged();
}

void DisplayObject::childrenChanged() {
    for (DisplayObject* o = this; o; o = o->parent_) ++o->revision_;
}

void DisplayObject::dispatchEvent(Event& event) {
    // Hold the target and its ancestors so a listener that removes any of them (or the
    // whole screen) never destroys an object whose listener is still running.
    std::vector<DisplayObject*> chain;
    std::vector<DisplayObjectPtr> keep;
    // The path is fixed before the first listener runs, so moving objects meanwhile does not
    // change who receives the event.
    for (DisplayObject* o = this; o; o = o->parent_) {
        chain.push_back(o);
        if (auto s = detail::strongRef(o)) keep.push_back(std::move(s));
        if (!event.bubbles) break;
    }
    event.target = this;
    auto* mouse = dynamic_cast<MouseEvent*>(&event);
    for (DisplayObject* o : chain) {
        event.currentTarget = o;
        if (mouse) {
            // Local coordinates are worked out afresh for each receiver, as listeners expect them
            // in currentTarget's space.
            Point l = o->globalToLocal({mouse->stageX, mouse->stageY});
            mouse->localX = l.x;
            mouse->localY = l.y;
        }
        o->runListeners(event);
        // Checked between objects, so ancestors further up are not reached once propagation stops.
        if (event.propagationStopped) break;
    }
}

void DisplayObject::listenersChanged(const std::string& type) {
    if (type != events::ENTER_FRAME) return;
    // Asks what is left instead of what changed, so it suits both adding and removing; a repeated
    // add has no effect.
    if (hasEventListener(events::ENTER_FRAME)) frameRegistry().add(this);
    else frameRegistry().remove(this);
}

void DisplayObject::setParent(Container* p) { parent_ = p; }

} // namespace rt
