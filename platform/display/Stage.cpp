/*
 * Turns raw pointer, key and text input into events dispatched through a display tree, and paints
 * that tree into a bitmap, repainting just the regions that differ from the previous frame.
 * Pointer handlers store the position, let updateOver hit test and record what lies under the
 * pointer, and then dispatch to that recorded target. Listeners may change the tree during a
 * dispatch, so targets are kept as weak references between calls and as strong ones where a
 * handler still needs them afterwards. Painting compares the frame's pieces with those retained
 * from the last one, merges the differing bounds into a few rectangles and redraws each under its
 * own clip.
 */
#include "platform/display/Stage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/display/RenderUtil.h"
#include "platform/display/Renderer.h"
#include "platform/display/TreeInternal.h"

namespace rt {

namespace {

// The most recently constructed stage. Destroying it leaves nullptr here, and an older stage that
// is still alive does not become current again.
Stage* currentStage = nullptr;
// Holds raw pointers, which is sound because the constructor adds each stage and the destructor
// removes it.
std::vector<Stage*>& liveStages() {
    static std::vector<Stage*> stages;
    return stages;
}

// Has three outcomes: a miss, a hit with its target, and a hit whose target is still to be chosen
// by a container further up.
struct Hit {
    bool hit = false;
    DisplayObject* target = nullptr; // nullptr with hit: an ancestor container takes it
};

// Finds the pointer target under a point: the topmost interactive, mouse-enabled object;
// hits on shapes and bitmaps go to the nearest mouse-enabled container above them.
Hit findTarget(const DisplayObject& o, Point local, Point stagePoint) {
    // The mask is tested in stage space because it may sit elsewhere in the tree. A point outside
    // it misses the object together with its subtree.
    if (o.getMask() && !detail::maskHits(*o.getMask(), stagePoint)) return {};
    auto* self = const_cast<DisplayObject*>(&o);
    if (auto* c = dynamic_cast<const Container*>(&o)) {
        // With mouseChildren off the container answers for its whole subtree. If it is
        // mouse-disabled too, it reports a miss, so siblings beneath can still be hit; with
        // mouseChildren on, a disabled container that is hit still blocks them.
        if (!c->mouseChildren) {
            if (!c->mouseEnabled) return {};
            return detail::subtreeHit(o, local, stagePoint) ? Hit{true, self} : Hit{};
        }
        auto& kids = c->children();
        // Walks from the last child to the first so that the topmost one is tried first.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            const DisplayObject& ch = **it;
            if (!ch.visible || ch.isMask) continue;
            Matrix m = ch.localMatrix();
            // A collapsed child, for example one scaled to zero, has no inverse to bring the point
            // into its space.
            if (!m.invertible()) continue;
            Hit h = findTarget(ch, m.inverted().apply(local), stagePoint);
            if (!h.hit) continue;
            if (h.target) return h;
            // The child was hit but cannot be a target, so this container takes the hit or passes
            // it up. Either way the siblings beneath are not tried.
            return {true, c->mouseEnabled ? self : nullptr};
        }
        if (c->hitContent(local)) return {true, c->mouseEnabled ? self : nullptr};
        return {};
    }
    // A mouse-disabled interactive object lets the point through to what lies behind it, whereas
    // plain content, handled below, blocks it and leaves the target to an ancestor.
    if (o.interactive()) {
        if (!o.mouseEnabled) return {};
        return o.hitContent(local) ? Hit{true, self} : Hit{};
    }
    return o.hitContent(local) ? Hit{true, nullptr} : Hit{};
}

// A pointer target that may be the stage itself (which is not always held by a shared_ptr).
struct TargetRef {
    // Stays true after the referenced object dies, so get() returning nullptr while this is set
    // means the target has gone, not that there was none.
    bool set = false;
    bool isStage = false;
    std::weak_ptr<DisplayObject> obj;
    void assign(DisplayObject* t, Stage* stage) {
        set = t != nullptr;
        isStage = t == stage;
        obj = isStage || !t ? std::weak_ptr<DisplayObject>() : std::weak_ptr<DisplayObject>(detail::strongRef(t));
    }
    DisplayObject* get(Stage* stage) const {
        if (!set) return nullptr;
        if (isStage) return stage;
        // The temporary strong reference ends with this statement, so the raw pointer is good only
        // while something else owns the object.
        return obj.lock().get();
    }
    void reset() { *this = {}; }
};

// The right and bottom edges are exclusive: x equal to stageWidth is already outside.
bool insideStage(double x, double y) { return x >= 0 && y >= 0 && x < stageWidth && y < stageHeight; }

} // namespace

struct Stage::State {
    bool inside = false;
    TargetRef over;
    std::vector<std::weak_ptr<DisplayObject>> overChain; // innermost first, the stage left out
    TargetRef press;
    TargetRef lastClick;
    // Makes the time since the last click infinite at first, so it cannot fall within
    // doubleClickMs.
    double lastClickTime = -std::numeric_limits<double>::infinity();
    bool alt = false;
};

Stage::Stage() : state_(std::make_unique<State>()), retained_(std::make_unique<Retained>()) {
    currentStage = this;
    liveStages().push_back(this);
}

Stage::~Stage() {
    if (currentStage == this) currentStage = nullptr;
    std::erase(liveStages(), this);
    focus_ = nullptr;
}

Stage* Stage::current() { return currentStage; }

// Focus is a raw pointer and has to be dropped before its object goes away. No FOCUS_OUT is sent
// here.
void Stage::forget(const DisplayObject* obj) {
    if (focus_ == obj) focus_ = nullptr;
}

void Stage::forgetEverywhere(const DisplayObject* obj) {
    for (Stage* s : liveStages()) s->forget(obj);
}

// Returns nullptr both for a miss and for a hit on the stage itself; updateOver turns that back
// into the stage when the pointer is inside.
DisplayObject* Stage::hitTarget(double x, double y) const {
    Matrix m = localMatrix();
    if (!m.invertible()) return nullptr;
    Hit h = findTarget(*this, m.inverted().apply({x, y}), {x, y});
    return h.target == this ? nullptr : h.target;
}

namespace {

MouseEvent makeMouse(const char* type, bool bubbles, const Stage& s, bool shift, bool ctrl, bool alt) {
    MouseEvent e(type, bubbles);
    e.stageX = s.pointerX();
    e.stageY = s.pointerY();
    e.buttonDown = s.pointerButtonDown();
    e.shiftKey = shift;
    e.ctrlKey = ctrl;
    e.altKey = alt;
    return e;
}

} // namespace

// Re-evaluates what lies under the pointer and sends out/over and roll events for changes.
void Stage::updateOver() {
    Stage& stage = *this;
    State& st = *state_;
    // Copied once, so the events of one update agree on the modifiers even if a listener causes a
    // key event in between.
    bool shift = shift_, ctrl = ctrl_, alt = st.alt;
    DisplayObject* t = nullptr;
    if (st.inside) {
        t = stage.hitTarget(stage.pointerX(), stage.pointerY());
        if (!t) t = &stage;
    }
    DisplayObject* old = st.over.get(&stage);
    // When both are nullptr but a target was recorded, that target has been destroyed. The update
    // then goes on, so its surviving ancestors still get their ROLL_OUT and the stale record is
    // cleared.
    if (t == old && (t != nullptr || !st.over.set)) return;

    // Strong references keep both chains alive while listeners take objects out of the tree.
    std::vector<DisplayObjectPtr> newChain, oldChain;
    for (DisplayObject* o = t; o && o != &stage; o = o->parent())
        if (auto s = detail::strongRef(o)) newChain.push_back(s);
    for (auto& w : st.overChain)
        if (auto s = w.lock()) oldChain.push_back(s);
    DisplayObjectPtr keepOld = detail::strongRef(old);

    // Recorded before anything is dispatched, so a listener that re-enters this method compares
    // against the new target and does not send the same changes again.
    st.over.assign(t, &stage);
    st.overChain.clear();
    for (auto& s : newChain) st.overChain.push_back(s);

    // Containers in both chains get no roll events. Moving from child a to child b of container p
    // gives the chains {a, p} and {b, p}: a gets ROLL_OUT, b gets ROLL_OVER and p gets neither.
    std::unordered_set<const DisplayObject*> inNew, inOld;
    for (auto& s : newChain) inNew.insert(s.get());
    for (auto& s : oldChain) inOld.insert(s.get());

    if (old && old != &stage) {
        MouseEvent e = makeMouse(events::MOUSE_OUT, true, stage, shift, ctrl, alt);
        e.relatedObject = t;
        old->dispatchEvent(e);
    }
    for (auto& o : oldChain)
        if (!inNew.count(o.get())) {
            MouseEvent e = makeMouse(events::ROLL_OUT, false, stage, shift, ctrl, alt);
            e.relatedObject = t;
            o->dispatchEvent(e);
        }
    // The chain is stored innermost first, so the reverse walk enters from the outermost container
    // inwards, mirroring the roll-outs above.
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
        if (!inOld.count(it->get())) {
            MouseEvent e = makeMouse(events::ROLL_OVER, false, stage, shift, ctrl, alt);
            e.relatedObject = old;
            (*it)->dispatchEvent(e);
        }
    if (t && t != &stage) {
        MouseEvent e = makeMouse(events::MOUSE_OVER, true, stage, shift, ctrl, alt);
        e.relatedObject = old;
        t->dispatchEvent(e);
    }
}

void Stage::pointerMove(double x, double y) {
    pointerX_ = x;
    pointerY_ = y;
    if (!insideStage(x, y)) {
        if (state_->inside) pointerLeave();
        return;
    }
    state_->inside = true;
    updateOver();
    // Read again after updateOver, since its listeners may have destroyed the target; the move is
    // then dropped.
    DisplayObject* t = state_->over.get(this);
    if (!t) return;
    MouseEvent e = makeMouse(events::MOUSE_MOVE, true, *this, shift_, ctrl_, state_->alt);
    t->dispatchEvent(e);
}

void Stage::pointerDown(double x, double y) {
    pointerX_ = x;
    pointerY_ = y;
    if (!insideStage(x, y)) return;
    state_->inside = true;
    updateOver();
    // Set after updateOver, so over and out events caused by this press still report the button as
    // up, while MOUSE_DOWN reports it as down.
    buttonDown_ = true;
    DisplayObject* t = state_->over.get(this);
    if (!t) t = this;
    state_->press.assign(t, this);
    MouseEvent e = makeMouse(events::MOUSE_DOWN, true, *this, shift_, ctrl_, state_->alt);
    t->dispatchEvent(e);
}

void Stage::pointerUp(double x, double y) {
    pointerX_ = x;
    pointerY_ = y;
    buttonDown_ = false;
    // Taken out of the state before any dispatch, so a press is used up by one release, wherever
    // that release lands.
    TargetRef press = state_->press;
    state_->press.reset();
    // A release outside the stage is delivered to the stage itself.
    DisplayObject* t = this;
    if (insideStage(x, y)) {
        state_->inside = true;
        updateOver();
        if (DisplayObject* o = state_->over.get(this)) t = o;
    } else if (state_->inside) {
        pointerLeave();
    }
    // Keeps the target alive across the MOUSE_UP dispatch, because it is compared and dispatched
    // to again below.
    DisplayObjectPtr keep = detail::strongRef(t);
    MouseEvent up = makeMouse(events::MOUSE_UP, true, *this, shift_, ctrl_, state_->alt);
    t->dispatchEvent(up);
    // A click needs press and release on the same object. The position is tested again because a
    // release outside has the stage as target, which would match a press on the bare stage.
    if (!press.set || press.get(this) != t || !insideStage(x, y)) return;
    const double now = clock();
    const bool secondOfPair = state_->lastClick.get(this) == t && now - state_->lastClickTime <= doubleClickMs;
    // Resetting lastClick here makes a third quick click start a new pair, so four quick clicks
    // give click, double click, click, double click. Without doubleClickEnabled each one is a
    // plain click.
    if (secondOfPair && t->doubleClickEnabled) {
        // The second click of the pair is the double click and nothing else, so what the
        // first click did is not done twice before the double click's own action.
        state_->lastClick.reset();
        MouseEvent dbl = makeMouse(events::DOUBLE_CLICK, true, *this, shift_, ctrl_, state_->alt);
        t->dispatchEvent(dbl);
        return;
    }
    state_->lastClick.assign(t, this);
    state_->lastClickTime = now;
    MouseEvent click = makeMouse(events::CLICK, true, *this, shift_, ctrl_, state_->alt);
    t->dispatchEvent(click);
}

void Stage::pointerLeave() {
    // Cleared first, so updateOver finds no target and sends the outs for the old one. The stage
    // is left out of the chains, so its own ROLL_OUT is sent separately below.
    state_->inside = false;
    updateOver();
    Event leave(events::MOUSE_LEAVE);
    dispatchEvent(leave);
    MouseEvent out = makeMouse(events::ROLL_OUT, false, *this, shift_, ctrl_, state_->alt);
    dispatchEvent(out);
}

void Stage::deactivate() {
    Event e(events::DEACTIVATE);
    dispatchEvent(e);
}

bool Stage::pointerInside() const { return state_->inside; }

void Stage::wheel(double x, double y, int delta) {
    pointerX_ = x;
    pointerY_ = y;
    if (!insideStage(x, y)) return;
    state_->inside = true;
    updateOver();
    DisplayObject* t = state_->over.get(this);
    if (!t) t = this;
    MouseEvent e = makeMouse(events::MOUSE_WHEEL, true, *this, shift_, ctrl_, state_->alt);
    e.delta = delta;
    t->dispatchEvent(e);
}

namespace {
// A focused object that is no longer on this stage keeps the focus, but key and text events go to
// the stage instead.
DisplayObject* keyTarget(Stage& s) {
    DisplayObject* f = s.focus();
    return f && f->stage() == &s ? f : &s;
}
} // namespace

void Stage::sendKey(const char* type, int keyCode, unsigned charCode, bool shift, bool ctrl, bool alt) {
    // Stored because later pointer events take their modifier flags from the last key event.
    shift_ = shift;
    ctrl_ = ctrl;
    state_->alt = alt;
    KeyboardEvent e(type, true);
    e.keyCode = keyCode;
    e.charCode = charCode;
    e.shiftKey = shift;
    e.ctrlKey = ctrl;
    e.altKey = alt;
    keyTarget(*this)->dispatchEvent(e);
}

void Stage::keyDown(int keyCode, unsigned charCode, bool shift, bool ctrl, bool alt) {
    sendKey(events::KEY_DOWN, keyCode, charCode, shift, ctrl, alt);
}

void Stage::keyUp(int keyCode, unsigned charCode, bool shift, bool ctrl, bool alt) {
    sendKey(events::KEY_UP, keyCode, charCode, shift, ctrl, alt);
}

void Stage::textInput(const std::string& utf8) {
    if (utf8.empty()) return;
    TextEvent e(events::TEXT_INPUT, true);
    e.text = utf8;
    keyTarget(*this)->dispatchEvent(e);
}

void Stage::setFocus(DisplayObject* obj) {
    // Focusing the stage is the same as having no focus.
    if (obj == this) obj = nullptr;
    if (obj == focus_) return;
    DisplayObject* old = focus_;
    DisplayObjectPtr keepOld = detail::strongRef(old), keepNew = detail::strongRef(obj);
    // Changed before FOCUS_OUT goes out, so listeners already see the new focus.
    focus_ = obj;
    if (old) {
        Event e(events::FOCUS_OUT, true);
        old->dispatchEvent(e);
    }
    // A FOCUS_OUT listener may have moved or cleared the focus, and then obj must not be told that
    // it has it.
    if (obj && focus_ == obj) {
        Event e(events::FOCUS_IN, true);
        obj->dispatchEvent(e);
    }
}

bool Stage::handCursor() const {
    if (!state_->inside) return false;
    for (const DisplayObject* o = hitTarget(pointerX_, pointerY_); o; o = o->parent())
        if (o->buttonMode && o->useHandCursor) return true;
    return false;
}

void Stage::dispatchFrame() {
    ++frames_;
    // Strong references first: a listener may tear down any other listener's object.
    std::vector<std::pair<DisplayObject*, DisplayObjectPtr>> all;
    // Iterates over a copy, since listeners may register or unregister during the frame; those
    // added now wait for the next frame.
    for (DisplayObject* o : detail::frameListeners()) all.emplace_back(o, detail::strongRef(o));
    for (auto& [raw, keep] : all) {
        // Skips an object that an earlier listener in this same frame has unregistered.
        if (!detail::isFrameListener(raw)) continue;
        Event e(events::ENTER_FRAME);
        raw->dispatchEvent(e);
    }
    // Objects may have moved beneath a pointer that stayed still.
    if (state_->inside) updateOver();
}

// Scales the stage uniformly to fit and centres it on whole pixels. An 800 by 600 stage in a 1000
// by 600 target would get scale min(1.25, 1) = 1 and a left offset of 100.
Matrix Stage::fitTransform(int w, int h) {
    double s = std::min(double(w) / stageWidth, double(h) / stageHeight);
    if (!(s > 0)) s = 1;
    double ox = std::floor((w - stageWidth * s) / 2 + 0.5), oy = std::floor((h - stageHeight * s) / 2 + 0.5);
    return {s, 0, 0, s, ox, oy};
}

namespace {

using detail::PixelRect;

// An empty input would still stretch the result, so callers drop empty rectangles first.
PixelRect unite(const PixelRect& a, const PixelRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Disjoint inputs give crossed edges, which empty() reports.
PixelRect intersection(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

PixelRect clipTo(const PixelRect& r, int w, int h) {
    return {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, w), std::min(r.y1, h)};
}

bool contains(const PixelRect& outer, const PixelRect& r) {
    return r.x0 >= outer.x0 && r.y0 >= outer.y0 && r.x1 <= outer.x1 && r.y1 <= outer.y1;
}

// The empty test matters: two negative sides would multiply to a positive area.
double area(const PixelRect& r) { return r.empty() ? 0 : double(r.x1 - r.x0) * (r.y1 - r.y0); }

// Joins rectangles that overlap or lie close, so a few rectangles cover what changed
// without painting much that did not. A wide change (a scrolling view) takes in a small one
// beside it only when that adds little: otherwise the still pixels between them, a whole
// panel's height, would be painted again every frame.
std::vector<PixelRect> mergeAreas(std::vector<PixelRect> rs) {
    auto bounding = [](const std::vector<PixelRect>& v) {
        PixelRect all = v[0];
        for (auto& r : v) all = unite(all, r);
        return std::vector<PixelRect>{all};
    };
    // What lies inside a bigger change adds nothing (the caravans within a scrolling view).
    std::sort(rs.begin(), rs.end(), [](auto& a, auto& b) { return area(a) > area(b); });
    // Sorted largest first, a rectangle meets any bigger one that contains it already in the list.
    // Of two equal rectangles one stays.
    std::vector<PixelRect> kept;
    for (auto& r : rs) {
        bool inside = std::any_of(kept.begin(), kept.end(), [&](auto& k) { return contains(k, r); });
        if (!inside) kept.push_back(r);
    }
    rs = std::move(kept);
    if (rs.size() > 48) return bounding(rs); // many changes: one rectangle, found fast
    // Each merge restarts the scan, because the grown rectangle may now reach ones already passed.
    // It ends because every merge removes a rectangle.
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rs.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rs.size(); ++j) {
                PixelRect u = unite(rs[i], rs[j]);
                bool overlap = !intersection(rs[i], rs[j]).empty();
                double a = area(rs[i]), b = area(rs[j]);
                // Two 100 by 100 squares 10 pixels apart join: 21000 is within 20000 + 3000 +
                // 4096. A 600 by 600 view and a 20 by 20 mark 20 pixels to its right, level with
                // its top, stay apart: 384000 exceeds 364616.
                if (overlap || area(u) <= a + b + 0.3 * std::min(a, b) + 4096) {
                    rs[i] = u;
                    rs.erase(rs.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
            }
    }
    return rs.size() > 16 ? bounding(rs) : rs;
}

// Device pixels added on each side of a repaint. takeInTurned and renderTo must use the same
// value, or pieces would be judged against a different clip from the one drawn with.
constexpr int clipMargin = 2;

// A turned edge cut by a repaint's clip is rasterised from where the cut leaves it, a quarter
// pixel apart here and there, so the turned pieces a repaint (with its margin) would cut are
// repainted whole.
std::vector<PixelRect> takeInTurned(std::vector<PixelRect> areas, const std::vector<detail::Piece>& pieces, int w,
                                    int h) {
    for (bool grew = !areas.empty(); grew;) {
        grew = false;
        for (auto& a : areas) {
            const PixelRect reach{a.x0 - clipMargin, a.y0 - clipMargin, a.x1 + clipMargin, a.y1 + clipMargin};
            for (auto& p : pieces) {
                if (!p.turned) continue;
                const PixelRect b = clipTo(p.bounds, w, h);
                // Pieces wholly inside or wholly outside the reach are not cut. The reach is not
                // updated as the area grows; the next pass catches what the growth newly cuts.
                if (b.empty() || intersection(reach, b).empty() || contains(reach, b)) continue;
                a = unite(a, b);
                grew = true;
            }
        }
        // Merging can enlarge an area until it cuts another turned piece, so the loop runs again
        // until a pass changes nothing.
        if (grew) areas = mergeAreas(std::move(areas));
    }
    return areas;
}

// Calls `f(row, x0, x1)` for each span of `outer` that lies outside `inner`.
template <class F>
void forRing(const PixelRect& outer, const PixelRect& inner, F f) {
    // Expects inner to lie within outer. Spans are empty where the two share a side, so callbacks
    // have to skip those.
    for (int y = outer.y0; y < outer.y1; ++y) {
        if (y < inner.y0 || y >= inner.y1) {
            f(y, outer.x0, outer.x1);
        } else {
            f(y, outer.x0, inner.x0);
            f(y, inner.x1, outer.x1);
        }
    }
}

std::vector<std::uint32_t> saveRing(const BitmapData& bd, const PixelRect& outer, const PixelRect& inner) {
    std::vector<std::uint32_t> out;
    // The stride is in bytes, and a pixel takes four.
    const std::size_t stride = std::size_t(bd.stride()) / 4;
    forRing(outer, inner, [&](int y, int x0, int x1) {
        if (x1 <= x0) return;
        const std::uint32_t* row = bd.data() + std::size_t(y) * stride;
        out.insert(out.end(), row + x0, row + x1);
    });
    return out;
}

// Relies on forRing visiting spans in the same order as in saveRing, so it needs the same two
// rectangles. A 10 by 10 area with a margin of 2 all round has 14 * 14 - 100 = 96 saved pixels.
void restoreRing(BitmapData& bd, const PixelRect& outer, const PixelRect& inner,
                 const std::vector<std::uint32_t>& saved) {
    const std::size_t stride = std::size_t(bd.stride()) / 4;
    std::size_t at = 0;
    forRing(outer, inner, [&](int y, int x0, int x1) {
        if (x1 <= x0) return;
        std::copy_n(saved.begin() + std::ptrdiff_t(at), x1 - x0, bd.data() + std::size_t(y) * stride + x0);
        at += std::size_t(x1 - x0);
    });
}

} // namespace

// What the last renderTo left behind: which bitmap it painted and in what state, the pieces to
// compare with, and the areas it repainted.
struct Stage::Retained {
    std::uint64_t target = 0, revision = 0;
    int width = 0, height = 0;
    std::uint32_t background = 0;
    std::vector<detail::Piece> pieces; // by id
    Rect repainted;
    std::vector<Rect> areas;
};

void Stage::renderTo(BitmapData& target) const {
    detail::DrawRequest req;
    Matrix fit = fitTransform(target.width(), target.height());
    req.base = fit;
    Matrix own = localMatrix();
    // The request's base replaces the stage's own matrix, so that matrix is taken back out here.
    // One that cannot be inverted counts as identity.
    req.worldToDevice = fit.concat(own.invertible() ? own.inverted() : Matrix{});
    req.deviceScale = fit.a;
    req.color = colorTransform;
    req.color.alphaMultiplier *= alpha;

    // Only what changed since the last frame in this picture is painted again.
    std::vector<detail::Piece> pieces;
    detail::collectPieces(*this, req, pieces);
    Retained& ret = *retained_;
    const int w = target.width(), h = target.height();
    // The old pixels can be built on only if this is the same bitmap, at the revision the last
    // call left it, with the same size and background. Otherwise the whole target is repainted.
    bool keep = ret.target == target.serial() && ret.revision == target.revision() && ret.width == w &&
                ret.height == h && ret.background == backgroundColor;
    // Both frames' pieces by id, walked side by side.
    std::sort(pieces.begin(), pieces.end(), [](auto& a, auto& b) { return a.id < b.id; });
    std::vector<PixelRect> changed;
    if (!keep) {
        changed.push_back({0, 0, w, h});
    } else {
        auto& old = ret.pieces;
        std::size_t i = 0, j = 0;
        // With new ids 1, 3, 4 and old ids 1, 2, 3, piece 2 has gone and piece 4 is new, so their
        // bounds are repainted; 1 and 3 count only if their signatures differ.
        while (i < pieces.size() || j < old.size()) {
            if (j == old.size() || (i < pieces.size() && pieces[i].id < old[j].id)) {
                changed.push_back(pieces[i++].bounds);
            } else if (i == pieces.size() || old[j].id < pieces[i].id) {
                changed.push_back(old[j++].bounds);
            } else {
                if (pieces[i].signature != old[j].signature) {
                    // Both places are needed: the old one to uncover what was behind the piece,
                    // the new one to show it.
                    changed.push_back(pieces[i].bounds);
                    changed.push_back(old[j].bounds);
                }
                ++i;
                ++j;
            }
        }
    }
    std::vector<PixelRect> areas;
    for (auto& r : changed) {
        PixelRect c = clipTo(r, w, h);
        if (!c.empty()) areas.push_back(c);
    }
    areas = mergeAreas(std::move(areas));
    areas = takeInTurned(std::move(areas), pieces, w, h);

    ret.pieces = std::move(pieces);
    ret.repainted = {};
    ret.areas.clear();
    for (auto& a : areas) ret.areas.push_back({double(a.x0), double(a.y0), double(a.x1 - a.x0), double(a.y1 - a.y0)});
    // When nothing differs, the bitmap is left untouched and changed() is not called.
    if (!areas.empty()) {
        PixelRect all = areas[0];
        for (auto& a : areas) all = unite(all, a);
        ret.repainted = {double(all.x0), double(all.y0), double(all.x1 - all.x0), double(all.y1 - all.y0)};
        cairo_surface_t* surface = detail::surfaceFor(target);
        cairo_t* cr = cairo_create(surface);
        Rect stageArea = fit.applyRect({0, 0, double(stageWidth), double(stageHeight)});
        // Snapped to whole pixels so the clip to the stage has no partly covered edge.
        double ax = std::floor(stageArea.x + 0.5), ay = std::floor(stageArea.y + 0.5);
        double aw = std::floor(stageArea.width + 0.5), ah = std::floor(stageArea.height + 0.5);
        for (auto& area : areas) {
            // Cairo's rasteriser folds the coverage of edges beyond the clip into the clip's
            // outermost pixels, so a shape cut by a repaint edge came out a few levels apart
            // there: the clip reaches a little past the area and the pixels around it are
            // put back as they were.
            const PixelRect a =
                clipTo({area.x0 - clipMargin, area.y0 - clipMargin, area.x1 + clipMargin, area.y1 + clipMargin}, w, h);
            // Pending Cairo drawing has to reach memory before the pixels are read directly.
            cairo_surface_flush(surface);
            const std::vector<std::uint32_t> ring = saveRing(target, a, area);
            // Culling is pointless when the clip covers the whole target.
            req.cull = a.x0 > 0 || a.y0 > 0 || a.x1 < w || a.y1 < h;
            cairo_save(cr);
            cairo_rectangle(cr, a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
            cairo_clip(cr);
            if (ax > 0 || ay > 0 || aw < w || ah < h) { // the letterbox bars
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_paint(cr);
            }
            // Narrows the clip further, so content reaching beyond the stage does not paint over
            // the bars.
            cairo_rectangle(cr, ax, ay, aw, ah);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, ((backgroundColor >> 16) & 0xFF) / 255.0, ((backgroundColor >> 8) & 0xFF) / 255.0,
                                 (backgroundColor & 0xFF) / 255.0);
            cairo_paint(cr);
            detail::renderTree(cr, *this, req);
            cairo_restore(cr);
            // Direct writes need a flush before them and a mark_dirty after them, or Cairo may
            // work from stale pixels.
            cairo_surface_flush(surface);
            restoreRing(target, a, area, ring);
            cairo_surface_mark_dirty(surface);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        target.changed();
    }
    ret.target = target.serial();
    // Read after changed(), so this method's own painting is not taken for someone else's change
    // on the next call.
    ret.revision = target.revision();
    ret.width = w;
    ret.height = h;
    ret.background = backgroundColor;
}

Rect Stage::lastRepaint() const { return retained_->repainted; }
const std::vector<Rect>& Stage::lastRepaintAreas() const { return retained_->areas; }

// Overwrites the retained record too, so the next renderTo into a bitmap with another serial
// paints everything.
BitmapDataPtr Stage::render(int width, int height) const {
    auto bd = std::make_shared<BitmapData>(width, height, true, 0xFF000000u);
    renderTo(*bd);
    return bd;
}

void Stage::setFullScreen(bool on) {
    bool before = fullScreen;
    // The callback is expected to update fullScreen itself. The event goes out only if the value
    // has changed by the time it returns.
    if (onFullScreenRequest) onFullScreenRequest(on);
    else fullScreen = on;
    if (fullScreen != before) {
        Event e(events::FULL_SCREEN);
        dispatchEvent(e);
    }
}

} // namespace rt
