// Text page drawing and the display filters, in milliseconds (medians).
#include "BenchTiming.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/BitmapData.h"
#include "platform/display/Container.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

namespace {

// A page of 40 wrapped fields, as a caravan log or a conversation fills the stage.
std::shared_ptr<rt::Container> makePage(int seed) {
    auto page = std::make_shared<rt::Container>();
    rt::TextFormat fmt;
    fmt.size = 11;
    fmt.color = 0xF1E2C0;
    for (int i = 0; i < 40; ++i) {
        auto f = std::make_shared<rt::TextField>();
        f->setDefaultTextFormat(fmt);
        f->setWidth(420);
        f->setMultiline(true);
        f->setWordWrap(true);
        f->setAutoSize(rt::TextFieldAutoSize::Left);
        // Two columns 440 apart and 20 rows 24 apart: field 39 lands at x 440, y 456.
        f->x = (i % 2) * 440;
        f->y = (i / 2) * 24;
        // The day number is unique across seeds, so no two pages share a line: seed 0 gives days 0
        // to 39, seed 1 days 40 to 79.
        f->setText("Day " + std::to_string(seed * 40 + i) +
                   ": the caravan crossed the salt flats and traded water for dates at the well.");
        page->addChild(f);
    }
    return page;
}

// Mixes opaque, half-transparent and empty pixels. At (0, 0) the sum is 0, so opaque; at (9, 0) it
// is 63 in an odd 8-pixel cell, so half-transparent; at (0, 20) it is 60 in an even cell, so
// empty.
void fillPattern(rt::BitmapData& bmp) {
    for (int y = 0; y < bmp.height(); ++y)
        for (int x = 0; x < bmp.width(); ++x)
            bmp.setPixel32(x, y,
                           ((x * 7 + y * 3) % 97 < 60) ? 0xFFB9843Fu : (((x / 8 + y / 8) & 1) ? 0x805A3621u : 0u));
}

} // namespace

int main() {
    rt::BitmapData target(rt::stageWidth, rt::stageHeight, true, 0);
    int seed = 0;
    // Building the page is timed along with its first draw, and the rising seed gives every run
    // new text.
    double cold = bench::medianMs(15, [&] {
        auto page = makePage(seed++);
        target.draw(*page);
    });
    auto page = makePage(1000);
    // This untimed draw takes the first-draw cost, so the timed ones below only repeat an
    // unchanged page.
    target.draw(*page);
    double cached = bench::medianMs(50, [&] { target.draw(*page); });
    std::printf("text_page_cold: %.3f ms\n", cold);
    std::printf("text_page_cached: %.3f ms\n", cached);

    rt::BitmapData src(rt::stageWidth, rt::stageHeight, true, 0);
    rt::BitmapData dst(rt::stageWidth, rt::stageHeight, true, 0);
    fillPattern(src);
    rt::BlurFilter blur(8, 8, 3);
    rt::GlowFilter glow(0xFF2020, 1, 15, 20, 8, 3);
    rt::DropShadowFilter shadow(4, 45, 0x000000, 0.8, 6, 6, 1, 2);
    // The three colour rows are equal, which gives grey, and the last keeps alpha: 0xB9843F
    // becomes 55.5 + 79.2 + 6.3 = 141 in each channel.
    rt::ColorMatrixFilter matrix({0.3, 0.6, 0.1, 0, 0, 0.3, 0.6, 0.1, 0, 0, 0.3, 0.6, 0.1, 0, 0, 0, 0, 0, 1, 0});
    struct Named {
        const char* name;
        const rt::Filter* filter;
    };
    for (Named n : {Named{"filter_blur", &blur}, Named{"filter_glow", &glow}, Named{"filter_dropshadow", &shadow},
                    Named{"filter_colormatrix", &matrix}})
        std::printf("%s: %.3f ms\n", n.name, bench::medianMs(11, [&] { n.filter->apply(src, dst, 1.0); }));
    return 0;
}
