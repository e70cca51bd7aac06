// Blend-mode layers take shortcuts where the result is known (one tone under Screen or
// Multiply, transparent borders): the pixels must stay those of the mode's formula.

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/Blend.h"
#include "tests/platform/display_fixtures.h"

namespace {

using rt::BlendMode;
using testfx::nearPixel;

// The shift binds tighter than the mask. For 0xC0FF8020 and a shift of 8 this gives 0x80, the
// green.
int ch(std::uint32_t p, int shift) { return int(p >> shift & 0xFF); }

// Opaque, every pixel different: what the layers are blended onto.
std::shared_ptr<rt::BitmapData> ground() {
    // At 120 by 80 the channels reach at most 238, 237 and 198, so none spills into its neighbour.
    // Red follows x and green follows y, which makes the pixels differ.
    auto bd = std::make_shared<rt::BitmapData>(120, 80, false, 0xFF000000u);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) bd->setPixel32(x, y, 0xFF000000u | (x * 2) << 16 | (y * 3) << 8 | (x + y));
    return bd;
}

// Premultiplied source channel s (alpha sa) onto an opaque destination channel d.
using Formula = std::function<int(int s, int sa, int d)>;
// With s and sa both 0 this returns d, so it also describes a fully transparent layer.
const Formula normal = [](int s, int sa, int d) { return s + d * (255 - sa) / 255; };
// Alpha isn't needed, as s is already scaled by it: a transparent pixel has s = 0 and leaves d.
const Formula screen = [](int s, int, int d) { return s + d - s * d / 255; };
// Under white, s equals sa and the two terms add back to about d. Under black, s is 0 and what
// remains is d darkened by the alpha.
const Formula multiply = [](int s, int sa, int d) { return d * (255 - sa) / 255 + s * d / 255; };
// For an opaque source this is the distance between the channels: s = 100 and d = 40 give 140 - 2
// * 10200 / 255 = 60.
const Formula difference = [](int s, int sa, int d) { return s + d - 2 * std::min(s * 255, d * sa) / 255; };

struct Case {
    const char* name;
    BlendMode mode;
    std::function<std::uint32_t(int x, int y)> pixel; // of the layer, 0xAARRGGBB
    Formula formula;
    bool group; // the layer as a container's cached child, not a bare bitmap
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The colour is one tone throughout while the alpha runs through many values, so a shortcut for a
// single tone still has to treat pixels differently.
std::uint32_t whiteAt(int x, int y) { return std::uint32_t((x * 5 + y * 3) % 256) << 24 | 0xFFFFFF; }
std::uint32_t blackAt(int x, int y) { return std::uint32_t((x * 7 + y) % 256) << 24; }
// White everywhere but one warm pixel: no longer one tone.
std::uint32_t nearlyWhite(int x, int y) { return x == 30 && y == 20 ? 0xC0FF8020u : whiteAt(x, y); }
// Every colour and alpha.
std::uint32_t colourful(int x, int y) {
    // The alpha runs from 40 to 238, so no pixel is fully transparent or fully opaque.
    return std::uint32_t(40 + x + y) << 24 | std::uint32_t(x * 2) << 16 | std::uint32_t(255 - y * 3) << 8 |
           (x * y & 0xFF);
}
// Only a corner painted, the rest transparent.
std::uint32_t corner(int x, int y) { return x > 90 && y > 60 ? 0xFF30C060u : 0; }

// White under Multiply and black under Screen should leave the ground nearly as it is. The
// transparent layer is checked against the normal formula, which yields the ground for it.
const Case cases[] = {
    {"white_screen", BlendMode::Screen, whiteAt, screen, false},
    {"black_multiply", BlendMode::Multiply, blackAt, multiply, false},
    {"white_multiply", BlendMode::Multiply, whiteAt, multiply, false},
    {"black_screen", BlendMode::Screen, blackAt, screen, false},
    {"mixed_screen", BlendMode::Screen, nearlyWhite, screen, false},
    {"white_screen_group", BlendMode::Screen, whiteAt, screen, true},
    {"black_multiply_group", BlendMode::Multiply, blackAt, multiply, true},
    {"colourful_screen", BlendMode::Screen, colourful, screen, false},
    {"colourful_multiply", BlendMode::Multiply, colourful, multiply, true},
    {"corner_difference", BlendMode::Difference, corner, difference, true},
    {"transparent_screen", BlendMode::Screen, [](int, int) { return 0u; }, normal, false},
};

class BlendShortcut : public ::testing::TestWithParam<Case> {};

TEST_P(BlendShortcut, PixelsFollowTheModesFormula) {
    const Case& c = GetParam();
    rt::Stage stage;
    stage.addChild(std::make_shared<rt::Bitmap>(ground()));
    auto layerPixels = std::make_shared<rt::BitmapData>(120, 80, true, 0);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) layerPixels->setPixel32(x, y, c.pixel(x, y));
    auto layer = std::make_shared<rt::Bitmap>(layerPixels);
    // The mode goes on whichever object is composited: the cached container for a group, or else
    // the bitmap itself. The layer inside the group keeps its default mode.
    if (c.group) {
        auto box = stage.make<rt::Container>();
        box->addChild(layer);
        box->blendMode = c.mode;
        box->cacheAsBitmap = true;
    } else {
        layer->blendMode = c.mode;
        stage.addChild(layer);
    }
    // Rendered at the stage's own size, so stage and image coordinates agree and pixels can be
    // compared one to one.
    auto img = stage.render(rt::stageWidth, rt::stageHeight);
    auto base = ground();
    int wrong = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            // The layer's colour premultiplied, as the renderer holds it.
            std::uint32_t p = c.pixel(x, y);
            int sa = ch(p, 24);
            std::uint32_t d = base->getPixel32(x, y), expected = 0xFF000000u;
            for (int shift : {16, 8, 0}) {
                // Adding 127 rounds to the nearest level: a channel of 100 under alpha 101 gives
                // 10227 / 255 = 40, where plain division would give 39.
                int s = (ch(p, shift) * sa + 127) / 255;
                expected |= std::uint32_t(std::clamp(c.formula(s, sa, ch(d, shift)), 0, 255)) << shift;
            }
            if (!nearPixel(img->getPixel32(x, y), expected, 2)) {
                // Counts each wrong pixel but describes the first three, so a broken mode doesn't
                // print up to 9600 messages.
                if (++wrong <= 3)
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": "
                                  << nearPixel(img->getPixel32(x, y), expected, 2).message();
            }
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Layers, BlendShortcut, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Outside a layer's painted corner the ground stays exactly as it was, in every mode.
TEST(BlendShortcut, TransparentBordersLeaveTheGroundAlone) {
    for (BlendMode mode : {BlendMode::Screen, BlendMode::Multiply, BlendMode::Difference, BlendMode::Add,
                           BlendMode::Subtract, BlendMode::Invert, BlendMode::Erase}) {
        rt::Stage stage;
        stage.addChild(std::make_shared<rt::Bitmap>(ground()));
        auto layerPixels = std::make_shared<rt::BitmapData>(120, 80, true, 0);
        // Ends exactly at the layer's right and lower edges (91 + 29 = 120, 61 + 19 = 80), the
        // same area corner() paints.
        layerPixels->fillRect({91, 61, 29, 19}, 0xFF30C060u);
        auto layer = stage.make<rt::Bitmap>(layerPixels);
        layer->blendMode = mode;
        auto img = stage.render(rt::stageWidth, rt::stageHeight);
        auto base = ground();
        // Samples every seventh pixel left of and above the painted corner. The comparison is
        // exact, without the tolerance of the formula test, because nothing was drawn there.
        for (int y = 0; y < 60; y += 7)
            for (int x = 0; x < 90; x += 7) ASSERT_EQ(img->getPixel32(x, y), base->getPixel32(x, y)) << int(mode);
    }
}

// Our loops for the modes Cairo composites slowly give Cairo's own pixels, within 2 levels,
// over opaque and partly transparent backdrops and at a layer alpha.
TEST(BlendLoops, MatchCairosOperators) {
    constexpr int w = 64, h = 64;
    // The row functions take premultiplied pixels, so layers and backdrops are converted first,
    // with the same rounding as above.
    auto premultiplied = [](std::uint32_t p) {
        int a = ch(p, 24);
        std::uint32_t out = std::uint32_t(a) << 24;
        for (int shift : {16, 8, 0}) out |= std::uint32_t((ch(p, shift) * a + 127) / 255) << shift;
        return out;
    };
    using Pattern = std::function<std::uint32_t(int x, int y)>;
    struct Pair {
        const char* name;
        Pattern layer, backdrop;
    };
    // Coordinates stay below 64, so four times any of them is at most 252 and fits its channel.
    const Pattern opaqueGround = [](int x, int y) { return 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | (x ^ y) * 4; };
    const Pattern hazyGround = [](int x, int y) {
        return std::uint32_t((x * 3 + y * 5) % 256) << 24 | (255 - x * 4) << 16 | (y * 2) << 8 | 0x80;
    };
    const Pattern every = [](int x, int y) {
        return std::uint32_t((x * 11 + y * 7) % 256) << 24 | (y * 4) << 16 | (255 - x * 3) << 8 | (x * y & 0xFF);
    };
    const Pattern opaque = [](int x, int y) { return 0xFF000000u | (255 - y * 4) << 16 | (x * 4) << 8 | 0x40; };
    // Partial and opaque layers meet opaque, partly transparent and empty backdrops, since the
    // result's alpha depends on both sides.
    const Pair pairs[] = {
        {"partial_on_opaque", every, opaqueGround},
        {"opaque_on_hazy", opaque, hazyGround},
        {"partial_on_hazy", every, hazyGround},
        {"hazy_on_transparent", hazyGround, [](int, int) { return 0u; }},
    };
    for (BlendMode mode :
         {BlendMode::Overlay, BlendMode::Hardlight, BlendMode::Lighten, BlendMode::Darken, BlendMode::Difference})
        for (const Pair& pair : pairs)
            for (int k : {255, 140}) {
                std::vector<std::uint32_t> src(w * h), ours(w * h), cairo(w * h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        src[y * w + x] = premultiplied(pair.layer(x, y));
                        // Both buffers start from the same backdrop, so any difference afterwards
                        // comes from the blending.
                        ours[y * w + x] = cairo[y * w + x] = premultiplied(pair.backdrop(x, y));
                    }
                // ours is passed in both places, so the result replaces the backdrop, as it does
                // in the single buffer of the Cairo call. k is 255 for a full layer and 140 for
                // one at about 55 percent.
                rt::detail::blendRows(mode, src.data(), w, ours.data(), w, ours.data(), w, w, h, k);
                rt::detail::blendRowsByCairo(mode, src.data(), w, cairo.data(), w, w, h, k);
                int wrong = 0;
                // The mismatch is tested first and then counted, so wrong goes on rising after the
                // third message. The index splits back into a position: 130 is x 2, y 2.
                for (int i = 0; i < w * h; ++i)
                    if (!nearPixel(ours[i], cairo[i], 2) && ++wrong <= 3)
                        ADD_FAILURE() << int(mode) << " " << pair.name << " k=" << k << " at " << i % w << "," << i / w
                                      << ": " << nearPixel(ours[i], cairo[i], 2).message();
                EXPECT_EQ(wrong, 0) << int(mode) << " " << pair.name << " k=" << k;
            }
}

} // namespace
