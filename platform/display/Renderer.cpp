/*
 * Draws a display tree through Cairo and, separately, lists the device rectangles it would touch
 * with a signature for each. In drawing, drawObject either paints straight to the target through
 * drawInner or goes through drawGroup, which renders an offscreen layer, filters it, masks it and
 * composites it. Layers are kept in the object's renderCache under a hash of what they show, so a
 * change the hash does not see leaves the old picture standing. PieceCollector walks the tree by
 * the same visibility tests and shares the bounds and hashing helpers, so the two walks have to be
 * changed together.
 */
#include "platform/display/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Blend.h"
#include "platform/display/Container.h"
#include "platform/display/Filters.h"
#include "platform/display/RenderContext.h"
#include "platform/display/RenderUtil.h"

namespace rt::detail {

namespace {

// A rectangle of whole device pixels, ends exclusive. Intersecting two that do not meet can give
// negative sizes, so test empty() before using w() or h().
struct Region {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int w() const { return x1 - x0; }
    int h() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    Region intersect(const Region& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    Region grown(int l, int t, int r, int b) const { return {x0 - l, y0 - t, x1 + r, y1 + b}; }
};

Region outward(const Rect& r) {
    auto lo = [](double v) { return int(std::max(-1e8, std::floor(v))); };
    auto hi = [](double v) { return int(std::min(1e8, std::ceil(v))); };
    return {lo(r.x), lo(r.y), hi(r.right()), hi(r.bottom())};
}

// Under the identity matrix the extents come back in device pixels. Cairo takes a layer's device
// offset into account, so inside a layer they are in the same coordinates as on the main target.
Region clipRegion(cairo_t* cr) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    return outward({x1, y1, x2 - x1, y2 - y1});
}

// The object's alpha joins the multiplier only: alpha 0.5 with a multiplier of 0.8 gives 0.4, and
// the alpha offset stays as it was.
ColorTransform ownColor(const DisplayObject& o) {
    ColorTransform c = o.colorTransform;
    c.alphaMultiplier *= o.alpha;
    return c;
}

// A multiplier of 0 does not settle it, since a positive offset still paints; coverageColor is
// just such a transform.
bool invisible(const ColorTransform& c) { return !(c.alphaMultiplier > 0) && !(c.alphaOffset > 0); } // NaN alpha too

// A vector mask paints every covered pixel fully, whatever its alpha.
ColorTransform coverageColor() {
    ColorTransform c;
    c.alphaMultiplier = 0;
    c.alphaOffset = 255;
    return c;
}

// One side may be zero, so a flat line still counts.
bool hasExtent(const Rect& r) { return r.width > 0 || r.height > 0; }

// A transform Cairo accepts: one NaN or infinity would put the whole context into an error
// state and blank everything drawn after it in the frame.
bool drawable(const Matrix& m) {
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!std::isfinite(v)) return false;
    // A zero determinant means the matrix flattens everything onto a line or a point. Cairo cannot
    // invert it, and such an object covers no area anyway.
    double det = m.a * m.d - m.b * m.c;
    return std::isfinite(det) && det != 0;
}

bool finiteRect(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Whether an offscreen layer of this size can exist at all (see BitmapData's limits).
bool layerFits(const Region& r) { return BitmapData::sensibleSize(r.w(), r.h()); }

// How far each filter chain reaches beyond a device rectangle, in device pixels.
Rect growByFilters(const Rect& dev, const std::vector<std::shared_ptr<Filter>>& filters, double scale) {
    // Filters measure in stage pixels, so the rectangle is divided by the scale first and
    // multiplied back after. At scale 2 a filter that reaches 4 further on a side adds 8 device
    // pixels there. Each filter grows what the one before it left.
    Rect r{dev.x / scale, dev.y / scale, dev.width / scale, dev.height / scale};
    for (auto& f : filters)
        if (f) r = f->grow(r);
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

// Adds one box for the object's content and its visible descendants. Filters of the descendants
// are counted in, but those of `o` itself are left to the caller, and masks are ignored, so the
// box may be larger than what shows. If nothing has an extent, `out` is untouched.
void deviceBounds(const DisplayObject& o, const Matrix& m, double scale, BoundsAccumulator& out) {
    BoundsAccumulator mine;
    Rect own = o.contentBounds();
    if (hasExtent(own)) mine.add(m.applyRect(own));
    if (auto* c = dynamic_cast<const Container*>(&o))
        for (auto& ch : c->children()) {
            if (!ch->visible || ch->isMask) continue;
            Matrix cm = m.concat(ch->localMatrix());
            BoundsAccumulator sub;
            deviceBounds(*ch, cm, scale, sub);
            if (!sub.any) continue;
            Rect r = sub.rect();
            if (!ch->filters.empty()) r = growByFilters(r, ch->filters, scale);
            mine.add(r);
        }
    if (mine.any) out.add(mine.rect());
}

// --- cache signatures -------------------------------------------------------------------

struct Hasher {
    // A running hash for telling whether something changed. The earlier state takes part in each
    // step, so the order of the mix calls matters, and two signatures can be compared only if they
    // were built by the same sequence.
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    void mix(std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    // Mixes the bits, not the value: 0.0 and -0.0 hash differently, which costs a redraw at worst.
    void mix(double d) {
        std::uint64_t v;
        std::memcpy(&v, &d, sizeof v);
        mix(v);
    }
    void mix(const void* p) { mix(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    void mix(const ColorTransform& c) {
        for (double d : {c.redMultiplier, c.greenMultiplier, c.blueMultiplier, c.alphaMultiplier, c.redOffset,
                         c.greenOffset, c.blueOffset, c.alphaOffset})
            mix(d);
    }
    void mix(const Matrix& m) {
        for (double d : {m.a, m.b, m.c, m.d, m.tx, m.ty}) mix(d);
    }
};

// Filter settings take part in the signature, so a glow edited in place is redrawn even
// when nobody calls invalidate(). False for filters of a kind the renderer does not know.
bool mixFilter(Hasher& h, const Filter& f) {
    // Each kind starts with a number of its own, so that two kinds with equal settings do not hash
    // alike. Where a colour shares the word it sits above that number: a glow of 0xFF0000 mixes
    // 0xFF000002.
    if (auto* b = dynamic_cast<const BlurFilter*>(&f)) {
        h.mix(std::uint64_t(1));
        for (double d : {b->blurX, b->blurY}) h.mix(d);
        h.mix(std::uint64_t(std::int64_t(b->quality)));
    } else if (auto* g = dynamic_cast<const GlowFilter*>(&f)) {
        h.mix(std::uint64_t(2) | std::uint64_t(g->color) << 8);
        for (double d : {g->alpha, g->blurX, g->blurY, g->strength}) h.mix(d);
        h.mix(std::uint64_t(std::int64_t(g->quality)) << 2 | std::uint64_t(g->inner) << 1 | std::uint64_t(g->knockout));
    } else if (auto* s = dynamic_cast<const DropShadowFilter*>(&f)) {
        h.mix(std::uint64_t(3) | std::uint64_t(s->color) << 8);
        for (double d : {s->distance, s->angle, s->alpha, s->blurX, s->blurY, s->strength}) h.mix(d);
        h.mix(std::uint64_t(std::int64_t(s->quality)) << 3 | std::uint64_t(s->inner) << 2 |
              std::uint64_t(s->knockout) << 1 | std::uint64_t(s->hideObject));
    } else if (auto* m = dynamic_cast<const ColorMatrixFilter*>(&f)) {
        h.mix(std::uint64_t(4));
        for (double d : m->matrix) h.mix(d);
    } else {
        // Nothing has been mixed at this point, so the caller must deal with the unknown filter:
        // drawGroup gives up caching, while the collector mixes a fresh number.
        return false;
    }
    return true;
}

// Hashes the object and its whole subtree. Without `placement` the object's own position, colour,
// filters and mask are left out, so a caller that compares those by other means can keep a layer
// while they change. Children are always hashed with theirs.
void signature(const DisplayObject& o, bool placement, Hasher& h) {
    h.mix(o.serial());
    h.mix(o.revision());
    h.mix(o.contentVersion());
    if (placement) {
        for (double d : {o.x, o.y, o.scaleX, o.scaleY, o.rotation, o.alpha}) h.mix(d);
        h.mix(std::uint64_t(o.visible) | std::uint64_t(o.cacheAsBitmap) << 1 | std::uint64_t(o.blendMode) << 8);
        h.mix(o.colorTransform);
        h.mix(std::uint64_t(o.filters.size()));
        for (auto& f : o.filters)
            if (!f || !mixFilter(h, *f)) h.mix(static_cast<const void*>(f.get()));
        // A mask may hang anywhere in the tree, so its concatenated matrix is mixed too: moving
        // one of its ancestors changes what it covers.
        if (auto& m = o.getMask()) {
            h.mix(m->concatenatedMatrix());
            signature(*m, true, h);
        }
    }
    if (auto* c = dynamic_cast<const Container*>(&o)) {
        // The count marks where a list of children begins, so the same objects nested differently
        // do not give the same sequence.
        h.mix(std::uint64_t(c->numChildren()));
        for (auto& ch : c->children()) signature(*ch, true, h);
    }
}

// What drawGroup keeps in an object's renderCache. It is cast back from there without a check, so
// nothing of another type may be stored in that field. `region` follows the object when it moves
// by whole pixels, and the masked picture is placed relative to it so that it moves along.
struct CacheEntry {
    std::uint64_t signature = 0;
    Matrix m;
    double scale = 0;
    bool smoothing = false;
    Region region;
    std::shared_ptr<BitmapData> content;
    std::uint64_t maskKey = 0;
    std::shared_ptr<BitmapData> masked; // content through the mask of that key
    int maskedX = 0, maskedY = 0; // its corner from the region's
};

bool isWhole(double v) { return v == std::floor(v); }

// The content seen through the mask's alpha, into a new picture of the mask's size; the
// mask's corner lies at (dx, dy) in the content.
std::shared_ptr<BitmapData> throughMask(const BitmapData& content, int dx, int dy, const BitmapData& mask) {
    // There are no bounds checks: the mask's rectangle must lie wholly inside the content, which
    // drawGroup ensures by cutting it out of the content's region.
    int w = mask.width(), h = mask.height();
    auto out = std::make_shared<BitmapData>(w, h, true, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* px = content.data() + std::size_t(y + dy) * content.width() + dx;
        const std::uint32_t* mp = mask.data() + std::size_t(y) * w;
        std::uint32_t* o = out->data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            std::uint32_t k = mp[x] >> 24;
            // Where the mask is empty the pixel keeps the 0 that `out` was filled with.
            if (k) o[x] = scaleAlpha(px[x], int(k));
        }
    }
    return out;
}

// Lives for one drawing pass. The request is held by reference and must outlast it. culling_ is
// shared by the whole recursion: drawInner switches it off for a subtree and on again afterwards.
class Renderer {
public:
    explicit Renderer(const DrawRequest& r) : req_(r), culling_(r.cull) {}

    // The root's own matrix, colour and blend mode give way to those of the request, and its
    // filters, mask and caching are not used.
    void drawRoot(cairo_t* cr, const DisplayObject& root) {
        drawObject(cr, root, req_.base, req_.color, req_.blend, nullptr, nullptr, false);
    }

private:
    const DrawRequest& req_;
    bool culling_;

    // Children are reached only through their parent, so each early return here drops the whole
    // subtree.
    void drawChild(cairo_t* cr, const DisplayObject& ch, const Matrix& parentM, const ColorTransform& parentC) {
        if (!ch.visible || ch.isMask) return;
        Matrix m = parentM.concat(ch.localMatrix());
        if (!drawable(m)) return;
        ColorTransform c = parentC.concat(ownColor(ch));
        if (invisible(c)) return;
        drawObject(cr, ch, m, c, ch.blendMode, &ch.filters, ch.getMask().get(), ch.cacheAsBitmap);
    }

    void drawInner(cairo_t* cr, const DisplayObject& o, const Matrix& m, const ColorTransform& c) {
        cairo_matrix_t cm = toCairo(m);
        // This replaces the matrix instead of multiplying it, since m already leads all the way to
        // the device. Nothing is put back, because every object sets its own before painting.
        cairo_set_matrix(cr, &cm);
        RenderContext ctx{cr, req_.deviceScale, c, req_.smoothing};
        // The object's own content goes first, so its children lie on top of it.
        o.renderContent(ctx);
        auto* cont = dynamic_cast<const Container*>(&o);
        if (!cont) return;
        if (!culling_) {
            for (auto& ch : cont->children()) drawChild(cr, *ch, m, c);
            return;
        }
        // While a dirty rectangle is repainted, subtrees that cannot reach it are skipped;
        // one wholly inside it needs no test for its own children.
        Region clip = clipRegion(cr);
        for (auto& ch : cont->children()) {
            if (!ch->visible || ch->isMask) continue;
            Matrix km = m.concat(ch->localMatrix());
            if (!drawable(km)) continue;
            BoundsAccumulator b;
            deviceBounds(*ch, km, req_.deviceScale, b);
            if (!b.any) continue;
            Rect dev = b.rect();
            // The margin the pieces get: antialiasing, hairlines and miters.
            dev = growByFilters({dev.x - 3, dev.y - 3, dev.width + 6, dev.height + 6}, ch->filters, req_.deviceScale);
            // Without usable bounds the child cannot be tested, so it is drawn, with culling still
            // on for its children.
            if (!finiteRect(dev)) {
                drawChild(cr, *ch, m, c);
                continue;
            }
            Region r = outward(dev);
            if (r.intersect(clip).empty()) continue;
            // With a clip of 0 to 100 both ways, a child from 10 to 50 is drawn without further
            // tests, while one from 90 to 120 has its own children tested in turn.
            bool inside = r.x0 >= clip.x0 && r.y0 >= clip.y0 && r.x1 <= clip.x1 && r.y1 <= clip.y1;
            culling_ = !inside;
            drawChild(cr, *ch, m, c);
            // Culling was on when this loop was reached, so true is the value to restore.
            culling_ = true;
        }
    }

    // Alpha and Erase children work on the alpha of what lies beneath them. A layer for the parent
    // confines that to the parent's own picture instead of the whole target. Only direct children
    // are looked at, as deeper ones are handled when their own parent is drawn.
    static bool childrenNeedLayer(const DisplayObject& o) {
        auto* cont = dynamic_cast<const Container*>(&o);
        if (!cont) return false;
        for (auto& ch : cont->children())
            if (ch->visible && (ch->blendMode == BlendMode::Alpha || ch->blendMode == BlendMode::Erase)) return true;
        return false;
    }

    // A bitmap of white under Screen, or of black under Multiply, gives exactly the pixels of
    // Normal, and a fully transparent one changes nothing: no offscreen layer for those.
    // True when there is nothing to draw; may turn `blend` into Normal.
    static bool knownBlend(const DisplayObject& o, BlendMode& blend, const ColorTransform& c,
                           const std::vector<std::shared_ptr<Filter>>* filters, const DisplayObject* mask, bool cache) {
        if (blend != BlendMode::Screen && blend != BlendMode::Multiply) return false;
        // Any of these could change the pixels after the survey. A plain alpha multiplier could
        // not turn white or black into something else, so it is allowed.
        if ((filters && !filters->empty()) || mask || changesColor(c)) return false;
        auto* b = dynamic_cast<const Bitmap*>(&o);
        const PixelSurvey* s = b ? b->survey() : nullptr;
        if (!s) return false;
        if (!s->any) return !cache;
        if (blend == BlendMode::Screen ? s->white : s->black) blend = BlendMode::Normal;
        return false;
    }

    // A mask of one plain fill can clip directly, with no offscreen pass.
    bool clipWithMask(cairo_t* cr, const DisplayObject& mask) {
        const Graphics* g = nullptr;
        if (auto* s = dynamic_cast<const Shape*>(&mask)) g = &s->graphics;
        else if (auto* c = dynamic_cast<const Container*>(&mask); c && c->numChildren() == 0) g = &c->graphics;
        // A mask with a mask or filters of its own is more than a path and has to go through a
        // layer.
        if (!g || mask.getMask() || !mask.filters.empty()) return false;
        Matrix mm = req_.worldToDevice.concat(mask.concatenatedMatrix());
        if (!drawable(mm)) return false;
        cairo_matrix_t cm = toCairo(mm);
        // On success this save stays open, so that the clip lasts while the object is drawn, and
        // drawObject restores it at its end. On failure it is closed here.
        cairo_save(cr);
        cairo_set_matrix(cr, &cm);
        cairo_new_path(cr);
        RenderContext ctx{cr, req_.deviceScale, {}, false};
        Winding w;
        if (!g->singleFillPath(ctx, w)) {
            // Cairo does not keep the path in its saved state, so a half-built one would survive
            // the restore and join the next fill.
            cairo_new_path(cr);
            cairo_restore(cr);
            return false;
        }
        cairo_set_fill_rule(cr, w == Winding::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
        return true; // the caller restores
    }

    // Returns a picture of the region's size whose first pixel is the device pixel (r.x0, r.y0).
    // The region must be one that layerFits accepts.
    std::shared_ptr<BitmapData> renderLayer(const Region& r, const std::function<void(cairo_t*)>& paint) {
        auto bd = std::make_shared<BitmapData>(r.w(), r.h(), true, 0);
        cairo_surface_t* s = surfaceFor(*bd);
        // The offset lets `paint` use the same device matrices as on the main target: with r.x0 at
        // 100, device x 130 lands in column 30.
        cairo_surface_set_device_offset(s, -r.x0, -r.y0);
        cairo_t* cr = cairo_create(s);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
        cairo_set_tolerance(cr, 0.2);
        paint(cr);
        cairo_destroy(cr);
        // The pixels are read through `bd` from here on, so Cairo must have finished writing them.
        cairo_surface_flush(s);
        cairo_surface_destroy(s);
        return bd;
    }

    void drawObject(cairo_t* cr, const DisplayObject& o, const Matrix& m, const ColorTransform& c, BlendMode blend,
                    const std::vector<std::shared_ptr<Filter>>* filters, const DisplayObject* mask, bool cache) {
        if (knownBlend(o, blend, c, filters, mask, cache)) return;
        // The mask's own alpha counts only if both the object and the mask are cached as bitmaps.
        // Otherwise only the shape of the mask matters, and a clip may do.
        bool alphaMask = mask && cache && mask->cacheAsBitmap;
        bool clipped = mask && !alphaMask && clipWithMask(cr, *mask);
        bool hasFilters = filters && !filters->empty();
        bool special = blend != BlendMode::Normal && blend != BlendMode::Layer;
        // Layer mode composites like Normal. Its layer matters only when a colour or alpha has to
        // apply to the group as a whole rather than to each object in it.
        bool layer = blend == BlendMode::Layer && !c.isIdentity();
        bool group = special || layer || hasFilters || cache || (mask && !clipped) || childrenNeedLayer(o);
        if (!group) {
            if (o.renderCache) const_cast<DisplayObject&>(o).renderCache.reset(); // nothing left to cache
            drawInner(cr, o, m, c);
        } else {
            drawGroup(cr, o, m, c, blend, hasFilters ? filters : nullptr, clipped ? nullptr : mask, alphaMask);
        }
        // drawGroup may return early in many places, so the save left open by clipWithMask is
        // closed here, after both branches.
        if (clipped) cairo_restore(cr);
    }

    void drawGroup(cairo_t* cr, const DisplayObject& o, const Matrix& m, const ColorTransform& c, BlendMode blend,
                   const std::vector<std::shared_ptr<Filter>>* filters, const DisplayObject* mask, bool alphaMask) {
        BoundsAccumulator b;
        deviceBounds(o, m, req_.deviceScale, b);
        if (!b.any) return;
        Rect dev = b.rect();
        dev = {dev.x - 2, dev.y - 2, dev.width + 4, dev.height + 4}; // hairlines and antialiasing
        Rect grown = filters ? growByFilters(dev, *filters, req_.deviceScale) : dev;
        // No region can be made from such bounds, so nothing is drawn.
        if (!finiteRect(dev) || !finiteRect(grown)) return;
        Region full = outward(grown);
        Region clip = clipRegion(cr);
        auto reach = [](double d) { return int(std::clamp(std::ceil(d), 0.0, 1e8)); };
        // How far the filters carry pixels past the unfiltered bounds on each side.
        int reachL = reach(dev.x - grown.x), reachT = reach(dev.y - grown.y);
        int reachR = reach(grown.right() - dev.right()), reachB = reach(grown.bottom() - dev.bottom());
        // The sides are swapped on purpose: what a filter spreads to the right comes from the
        // left. If a shadow reaches 10 pixels to the right and the clip starts at 50, content from
        // 40 on is needed to get the pixels at 50 right.
        Region region = full.intersect(clip.grown(reachR, reachB, reachL, reachT));
        if (region.empty() || !layerFits(region)) return;

        auto paint = [&](const Region& r) {
            // The content is drawn with a neutral colour because composite applies c once to the
            // finished layer. Culling inside works against the layer's own extent, not the
            // repainted area, so a layer drawn in full is complete.
            auto content = renderLayer(r, [&](cairo_t* lcr) { drawInner(lcr, o, m, ColorTransform{}); });
            if (filters)
                for (auto& f : *filters) {
                    if (!f) continue;
                    auto out = std::make_shared<BitmapData>(content->width(), content->height(), true, 0);
                    f->apply(*content, *out, req_.deviceScale);
                    content = out;
                }
            return content;
        };

        // Every layer is kept like a cacheAsBitmap one: a glow, a blend or a mask is worked out
        // again only when something in its subtree or its settings changed, not on every frame.
        std::shared_ptr<BitmapData> content;
        CacheEntry* entry = nullptr;
        Hasher h;
        // Up to 4096 by 4096 pixels, which is 64 MiB at four bytes each, a layer is kept. A larger
        // one is drawn afresh each time, and then only where the clip needs it.
        bool cachable = layerFits(full) && double(full.w()) * full.h() <= 4096.0 * 4096.0;
        if (cachable) {
            // Blend mode, colour and mask stay out of this hash since they are applied after the
            // content is taken from the cache. A fade therefore reuses the same layer.
            signature(o, false, h);
            h.mix(filters ? std::uint64_t(filters->size()) : 0);
            if (filters)
                for (auto& f : *filters)
                    if (f && !mixFilter(h, *f)) cachable = false;
        }
        if (cachable) {
            entry = static_cast<CacheEntry*>(const_cast<DisplayObject&>(o).renderCache.get());
            // A move by whole pixels keeps the picture: tx going from 10.25 to 13.25 shifts it by
            // 3. Going to 12.5 would change the antialiasing, so the layer is drawn again.
            double dx = entry ? m.tx - entry->m.tx : 0, dy = entry ? m.ty - entry->m.ty : 0;
            bool hit = entry && entry->signature == h.h && entry->m.a == m.a && entry->m.b == m.b &&
                       entry->m.c == m.c && entry->m.d == m.d && isWhole(dx) && isWhole(dy) && std::abs(dx) < 1e8 &&
                       std::abs(dy) < 1e8 && entry->scale == req_.deviceScale && entry->smoothing == req_.smoothing;
            if (hit) {
                region = entry->region;
                region.x0 += int(dx);
                region.x1 += int(dx);
                region.y0 += int(dy);
                region.y1 += int(dy);
                // The entry is brought up to the new position, so the next frame measures its move
                // from here.
                entry->region = region;
                entry->m = m;
            } else if (double(region.w()) * region.h() * 2 < double(full.w()) * full.h()) {
                // Only a little of it is being repainted: that little is drawn afresh, and the
                // whole is cached again when a frame needs more of it.
                const_cast<DisplayObject&>(o).renderCache.reset();
                // The reset has freed what this pointed to.
                entry = nullptr;
                cachable = false;
            } else {
                // The whole object is drawn, not just the part in the clip, so that the entry can
                // serve any area repainted later.
                region = full;
                auto fresh = std::make_shared<CacheEntry>();
                fresh->signature = h.h;
                fresh->m = m;
                fresh->scale = req_.deviceScale;
                fresh->smoothing = req_.smoothing;
                fresh->region = region;
                fresh->content = paint(region);
                const_cast<DisplayObject&>(o).renderCache = fresh;
                entry = fresh.get();
            }
        }
        // Without an entry only the clipped region is drawn, and `region` still says where that
        // lies.
        content = entry ? entry->content : paint(region);

        // The mask cuts the content after the filters, so a glow is cut off by it as well.
        if (mask) {
            Matrix mm = req_.worldToDevice.concat(mask->concatenatedMatrix());
            // The masked picture is kept with the content while the mask, seen from the
            // content, is the same.
            std::uint64_t maskKey = 0;
            if (entry) {
                Hasher mh;
                signature(*mask, false, mh);
                mh.mix(std::uint64_t(alphaMask) | std::uint64_t(mask->cacheAsBitmap) << 1 |
                       std::uint64_t(blend == BlendMode::Alpha) << 2);
                mh.mix(ownColor(*mask));
                // The mask's position is taken relative to the object: when both move by 5 pixels
                // the key stays the same and the masked picture is reused.
                for (double d : {mm.a, mm.b, mm.c, mm.d, mm.tx - m.tx, mm.ty - m.ty}) mh.mix(d);
                for (auto& f : mask->filters)
                    if (f && !mixFilter(mh, *f)) entry = nullptr;
                maskKey = mh.h;
            }
            // Outside the mask's bounds nothing shows (in Alpha mode that clears the target).
            Region shown = region;
            if (blend != BlendMode::Alpha && drawable(mm)) {
                BoundsAccumulator mb;
                deviceBounds(*mask, mm, req_.deviceScale, mb);
                if (!mb.any) return;
                Rect md = mb.rect();
                md = {md.x - 2, md.y - 2, md.width + 4, md.height + 4};
                md = growByFilters(md, mask->filters, req_.deviceScale);
                // If the mask's bounds are not finite, the whole region is kept and the mask's
                // pixels decide.
                if (finiteRect(md)) shown = region.intersect(outward(md));
                if (shown.empty()) return;
            }
            if (entry && entry->masked && entry->maskKey == maskKey) {
                content = entry->masked;
                // maskedX and maskedY count from the corner of the region, which may have moved
                // since they were stored.
                int x0 = region.x0 + entry->maskedX, y0 = region.y0 + entry->maskedY;
                region = {x0, y0, x0 + content->width(), y0 + content->height()};
            } else {
                // A new mask while only a little is repainted: mask just that little.
                Region seen = shown.intersect(clip);
                // With a mask area of 300x100 and a visible part of 100x100, twice 10000 is less
                // than 30000, so only the visible part is masked.
                bool partial = double(seen.w()) * seen.h() * 2 < double(shown.w()) * shown.h();
                Region part = partial ? seen : shown;
                if (part.empty()) return;
                // An undrawable mask leaves this layer empty, so nothing of the object shows.
                auto maskPixels = renderLayer(part, [&](cairo_t* lcr) {
                    if (!drawable(mm)) return;
                    ColorTransform mc = alphaMask ? ownColor(*mask) : coverageColor();
                    // drawChild would skip an object that serves as a mask, so drawObject is
                    // called directly. A mask of the mask itself is not applied.
                    drawObject(lcr, *mask, mm, mc, BlendMode::Normal, &mask->filters, nullptr,
                               alphaMask && mask->cacheAsBitmap);
                });
                auto masked = throughMask(*content, part.x0 - region.x0, part.y0 - region.y0, *maskPixels);
                // A partial result must not be stored, as a later frame would take it for the
                // whole.
                if (entry && !partial) {
                    entry->masked = masked;
                    entry->maskKey = maskKey;
                    entry->maskedX = part.x0 - region.x0;
                    entry->maskedY = part.y0 - region.y0;
                }
                content = masked;
                region = part;
            }
        }
        composite(cr, content, region, c, blend);
    }

    void composite(cairo_t* cr, std::shared_ptr<BitmapData> content, const Region& r, const ColorTransform& c,
                   BlendMode blend) {
        double alpha = 1;
        if (changesColor(c)) {
            // The content may be the cached picture, which has to stay without the colour, so the
            // transform goes into a copy.
            content = content->clone();
            transformPixels(content->data(), std::size_t(content->width()) * content->height(), c);
        } else {
            alpha = c.alphaMultiplier > 0 ? std::min(c.alphaMultiplier, 1.0) : 0.0; // NaN gives 0
        }
        Region area = r;
        // Alpha mode is left out because there transparent pixels do change the target, so its
        // area must not be shrunk to the painted pixels.
        if (blend != BlendMode::Normal && blend != BlendMode::Layer && blend != BlendMode::Alpha) {
            // Transparent pixels leave the target as it is in every one of these modes.
            PixelSurvey sv = survey(*content);
            if (!sv.any) return;
            // The survey counts from the picture's corner, so the corner's device position is
            // added.
            area = {r.x0 + sv.x0, r.y0 + sv.y0, r.x0 + sv.x1, r.y0 + sv.y1};
            if ((blend == BlendMode::Screen && sv.white) || (blend == BlendMode::Multiply && sv.black))
                blend = BlendMode::Normal;
        }
        if (ownBlendLoop(blend)) {
            compositeByPixels(cr, *content, r, area, alpha, blend);
            return;
        }
        cairo_surface_t* s = surfaceFor(*content);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, s, r.x0, r.y0);
        cairo_set_operator(cr, cairoOperator(blend));
        cairo_new_path(cr);
        cairo_rectangle(cr, area.x0, area.y0, area.w(), area.h());
        // Clipping to the area, then painting, confines operators that also change the target
        // where the source is empty.
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
        cairo_surface_destroy(s);
    }

    // Blends straight into the target where the clip is made of whole-pixel rectangles (the
    // repainted areas); otherwise into a copy of what lies beneath, put back through the clip.
    void compositeByPixels(cairo_t* cr, const BitmapData& src, const Region& r, const Region& area, double alpha,
                           BlendMode blend) {
        cairo_surface_t* target = cairo_get_target(cr);
        // The target's memory is read and written directly below, so pending Cairo drawing has to
        // land first.
        cairo_surface_flush(target);
        double ox, oy;
        cairo_surface_get_device_offset(target, &ox, &oy);
        int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
        int stride = cairo_image_surface_get_stride(target);
        unsigned char* data = cairo_image_surface_get_data(target);
        // Cairo returns null here when the target is not an image surface, or is one already
        // finished.
        if (!data) return;
        int offX = int(ox), offY = int(oy);
        // From here px is in the target's own buffer coordinates. In a layer that starts at device
        // x 100 the offset is -100, so device x 130 is column 30.
        Region px = Region{area.x0 + offX, area.y0 + offY, area.x1 + offX, area.y1 + offY}.intersect({0, 0, tw, th});
        if (px.empty()) return;
        // The blend loops take alpha in 255 steps: 0.5 gives 127.5, rounded to 128.
        int k = int(std::lround(alpha * 255));
        int rowPixels = stride / 4;
        auto* pixels = reinterpret_cast<std::uint32_t*>(data);
        auto blendInto = [&](const Region& p, std::uint32_t* out, int outStride) {
            // p is in buffer coordinates, so the offset and then the layer's corner are taken off
            // to find the matching source pixel.
            const std::uint32_t* s = src.data() + std::size_t(p.y0 - offY - r.y0) * src.width() + (p.x0 - offX - r.x0);
            const std::uint32_t* d = pixels + std::size_t(p.y0) * rowPixels + p.x0;
            blendRows(blend, s, src.width(), d, rowPixels, out, outStride, p.w(), p.h(), k);
        };

        cairo_save(cr);
        cairo_identity_matrix(cr);
        // Cairo reports a failing status when the clip cannot be written as rectangles, for
        // example under a curved mask. The list must be destroyed in either case.
        cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
        bool whole = clips->status == CAIRO_STATUS_SUCCESS;
        for (int i = 0; whole && i < clips->num_rectangles; ++i) {
            const cairo_rectangle_t& c = clips->rectangles[i];
            whole = isWhole(c.x) && isWhole(c.y) && isWhole(c.width) && isWhole(c.height);
        }
        if (whole) {
            for (int i = 0; i < clips->num_rectangles; ++i) {
                const cairo_rectangle_t& c = clips->rectangles[i];
                Region p = px.intersect(outward({c.x + offX, c.y + offY, c.width, c.height}));
                // The output is the same memory as the backdrop, so each pixel is replaced by its
                // blended value in place.
                if (!p.empty()) blendInto(p, pixels + std::size_t(p.y0) * rowPixels + p.x0, rowPixels);
            }
            // Tells Cairo that the pixels changed behind its back, so that it does not go on using
            // anything it remembered of them.
            cairo_surface_mark_dirty(target);
        } else {
            BitmapData out(px.w(), px.h(), true, 0);
            blendInto(px, out.data(), out.width());
            cairo_surface_t* s = surfaceFor(out);
            cairo_set_source_surface(cr, s, px.x0 - offX, px.y0 - offY);
            // The copy already contains the backdrop, so it replaces the target instead of being
            // blended over it a second time. Along a soft clip edge Cairo mixes it with the old
            // pixels by coverage.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_new_path(cr);
            cairo_rectangle(cr, px.x0 - offX, px.y0 - offY, px.w(), px.h());
            cairo_fill(cr);
            cairo_surface_destroy(s);
        }
        cairo_rectangle_list_destroy(clips);
        cairo_restore(cr);
    }
};

} // namespace

namespace {

// Walks the tree in drawing order and records a piece for each content or filtered subtree that
// has bounds. Comparing two such lists by id and signature tells which rectangles need repainting.
class PieceCollector {
public:
    PieceCollector(const DrawRequest& r, std::vector<Piece>& out) : req_(r), out_(out) {}

    void collectRoot(const DisplayObject& root) {
        Hasher chain;
        // What affects the whole picture goes into the chain first, so a change of the base matrix
        // or of smoothing alters every signature.
        chain.mix(std::uint64_t(root.serial()));
        chain.mix(req_.base);
        chain.mix(req_.worldToDevice);
        chain.mix(std::uint64_t(req_.smoothing));
        walk(root, req_.base, req_.color, req_.blend, chain.h, 0, true);
        // Order matters where pieces overlap: a piece also changes when the one before it does.
        std::uint64_t before = 0;
        // If A, B becomes B, A, both get another predecessor and so another signature, although
        // neither object changed.
        for (auto& p : out_) {
            Hasher h;
            h.h = p.signature;
            h.mix(before);
            before = p.id;
            p.signature = h.h;
        }
    }

private:
    const DrawRequest& req_;
    std::vector<Piece>& out_;

    static PixelRect pixels(const Rect& r, int margin) {
        Region g = outward(r).grown(margin, margin, margin, margin);
        return {g.x0, g.y0, g.x1, g.y1};
    }

    // Device pixels the masks above the current object let through (none: no limit).
    bool limited_ = false;
    Region limit_;

    void add(std::uint64_t id, std::uint64_t sig, const Rect& bounds, bool turned) {
        if (!finiteRect(bounds)) return;
        // Room for antialiasing, hairlines and the miters of thin lines.
        PixelRect r = pixels(bounds, 3);
        if (limited_) {
            Region g = Region{r.x0, r.y0, r.x1, r.y1}.intersect(limit_);
            // A piece hidden entirely by a mask is still listed, with an empty rectangle, so it
            // keeps its place in the order.
            r = g.empty() ? PixelRect{} : PixelRect{g.x0, g.y0, g.x1, g.y1};
        }
        out_.push_back({id, sig, r, turned});
    }

    // Turned pictures are sampled by our own code, alike from any clip; everything else
    // turned goes through Cairo's edges.
    static bool rasterisedTurned(const DisplayObject& o, const Matrix& m, bool layered) {
        // Only b and c matter: scaled, mirrored or moved content stays upright. A layer counts as
        // turned even for a bitmap.
        if (m.b == 0 && m.c == 0) return false;
        return layered || !dynamic_cast<const Bitmap*>(&o);
    }

    // `owner` tells apart the pieces of a mask from those of the same objects drawn normally.
    // The root's own mask, filters and caching are not drawn (see renderTree).
    void walk(const DisplayObject& o, const Matrix& m, const ColorTransform& c, BlendMode blend, std::uint64_t chain,
              std::uint64_t owner, bool root = false) {
        // The chain carries what is set on the ancestors down to each piece. A change in a
        // parent's own settings therefore alters the signatures of all its descendants, while a
        // change in one child leaves its siblings' own hashes alone.
        Hasher ch;
        ch.h = chain;
        const DisplayObject* mask = root ? nullptr : o.getMask().get();
        bool cached = !root && o.cacheAsBitmap;
        ch.mix(std::uint64_t(blend) | std::uint64_t(cached) << 8 | std::uint64_t(mask && mask->cacheAsBitmap) << 9);
        if (mask) ch.mix(std::uint64_t(mask->serial()));
        ch.mix(o.ownRevision());
        Hasher ih;
        // An object drawn normally has owner 0 and goes by its serial. As part of a mask it gets a
        // hash of both, so the two uses do not share an id.
        ih.mix(owner);
        ih.mix(o.serial());
        std::uint64_t id = owner ? ih.h : o.serial();

        bool filtered = false;
        if (!root)
            for (auto& f : o.filters) filtered = filtered || f;
        // Nothing of a masked object shows outside its mask's bounds (but Alpha mode clears
        // the whole layer beneath it).
        bool outerLimited = limited_;
        Region outerLimit = limit_;
        Matrix mm = mask ? req_.worldToDevice.concat(mask->concatenatedMatrix()) : Matrix{};
        if (mask && blend != BlendMode::Alpha && drawable(mm)) {
            BoundsAccumulator mb;
            deviceBounds(*mask, mm, req_.deviceScale, mb);
            Rect md = mb.rect();
            md = growByFilters({md.x - 2, md.y - 2, md.width + 4, md.height + 4}, mask->filters, req_.deviceScale);
            if (finiteRect(md)) {
                Region r = outward(md);
                // Under nested masks only what all of them let through can show.
                limit_ = limited_ ? limit_.intersect(r) : r;
                limited_ = true;
            }
        }
        // A filter spreads any change over its surroundings, so the subtree becomes a single piece
        // hashed as a whole, and its children are not walked one by one.
        if (filtered) {
            Hasher h = ch;
            signature(o, false, h);
            for (auto& f : o.filters)
                if (f && !mixFilter(h, *f)) h.mix(++unknownFilters); // never the same twice
            h.mix(m);
            h.mix(c);
            BoundsAccumulator b;
            deviceBounds(o, m, req_.deviceScale, b);
            if (b.any) {
                Rect dev = b.rect();
                dev = {dev.x - 2, dev.y - 2, dev.width + 4, dev.height + 4};
                // Odd ids are for filtered subtrees and even ones for plain content: serial 7
                // gives 15 here and 14 below. Adding a filter thus removes one piece and adds
                // another.
                add(id * 2 + 1, h.h, growByFilters(dev, o.filters, req_.deviceScale), rasterisedTurned(o, m, true));
            }
        } else {
            Rect own = o.contentBounds();
            if (hasExtent(own)) {
                Hasher h = ch;
                // Only the object's own content is hashed, because its children get pieces of
                // their own.
                h.mix(o.contentVersion());
                h.mix(m);
                h.mix(c);
                add(id * 2, h.h, m.applyRect(own), rasterisedTurned(o, m, false));
            }
        }
        // The mask is walked as well, so that a change in its shape marks the area it uncovers or
        // hides. It is not limited by itself, hence the outer limit for the time of this walk.
        if (mask && drawable(mm)) {
            bool innerLimited = limited_;
            Region innerLimit = limit_;
            limited_ = outerLimited;
            limit_ = outerLimit;
            bool alphaMask = cached && mask->cacheAsBitmap;
            walk(*mask, mm, alphaMask ? ownColor(*mask) : coverageColor(), BlendMode::Normal, ch.h,
                 o.serial() * 0x2545F4914F6CDD1Dull + 1);
            limited_ = innerLimited;
            limit_ = innerLimit;
        }
        auto* cont = filtered ? nullptr : dynamic_cast<const Container*>(&o);
        if (cont)
            for (auto& kid : cont->children()) {
                if (!kid->visible || kid->isMask) continue;
                Matrix km = m.concat(kid->localMatrix());
                // These tests must agree with those of drawChild, or pieces would be listed for
                // things that are not drawn, or missed for things that are.
                if (!drawable(km)) continue;
                ColorTransform kc = c.concat(ownColor(*kid));
                if (invisible(kc)) continue;
                walk(*kid, km, kc, kid->blendMode, ch.h, owner);
            }
        limited_ = outerLimited;
        limit_ = outerLimit;
    }

    // Shared by all collectors, so a number from one pass does not come up again in the next. It
    // is a plain integer without locking, so two threads must not collect at once.
    static inline std::uint64_t unknownFilters = 0;
};

} // namespace

// The list is cleared before the test, so a root that cannot be drawn yields no pieces instead of
// those of an earlier call. renderTree draws nothing under the same test.
void collectPieces(const DisplayObject& root, const DrawRequest& req, std::vector<Piece>& out) {
    out.clear();
    if (!drawable(req.base) || invisible(req.color)) return;
    PieceCollector(req, out).collectRoot(root);
}

void renderTree(cairo_t* cr, const DisplayObject& root, const DrawRequest& req) {
    if (!drawable(req.base) || invisible(req.color)) return;
    // Edges get a 4x4 coverage grid, as the runtime's high quality does; Cairo's finer
    // default costs a third more time per frame for no visible gain.
    cairo_save(cr);
    // Set once here for the direct drawing. Layers have contexts of their own, so renderLayer
    // repeats both settings, and the values must match for both to get the same edges.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    cairo_set_tolerance(cr, 0.2); // curves flattened to a fifth of a pixel
    Renderer(req).drawRoot(cr, root);
    cairo_restore(cr);
}

} // namespace rt::detail
