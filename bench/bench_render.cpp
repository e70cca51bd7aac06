// Renders a busy stage (about 400 vector shapes and 150 bitmaps under nested transforms)
// and prints the median frame time at the stage's own size and at 1920x1080. Most fills are
// opaque and every third shape is outlined, as on the game's panels.

#include "BenchTiming.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"

namespace {

std::shared_ptr<rt::BitmapData> makeIcon(int seed) {
    auto bd = std::make_shared<rt::BitmapData>(40, 40, true, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            double dx = x - 19.5, dy = y - 19.5;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d < 19)
                bd->setPixel32(x, y, 0xFF000000u | ((seed * 40 + x * 3) & 0xFF) << 16 | (y * 5 & 0xFF) << 8 | 0x40);
        }
    return bd;
}

void buildScene(rt::Stage& stage) {
    std::vector<std::shared_ptr<rt::BitmapData>> icons;
    for (int i = 0; i < 6; ++i) icons.push_back(makeIcon(i));
    int shapes = 0, bitmaps = 0;
    for (int group = 0; group < 20; ++group) {
        auto outer = stage.make<rt::Container>();
        outer->x = 40 + (group % 5) * 180;
        outer->y = 40 + (group / 5) * 115;
        outer->rotation = group % 4 == 0 ? group * 7 % 30 - 15 : 0; // every fourth group turned
        auto inner = outer->make<rt::Container>();
        inner->scaleX = inner->scaleY = 0.8 + (group % 3) * 0.1;
        for (int k = 0; k < 20; ++k, ++shapes) {
            auto s = inner->make<rt::Shape>();
            auto& g = s->graphics;
            if (k % 3 == 0) g.lineStyle(k % 2 ? 1 : 0, 0x231710);
            g.beginFill(0xD8B57A ^ (k * 0x050301), k % 4 == 3 ? 0.7 : 1.0);
            switch (k % 4) {
            case 0: g.drawRect(0, 0, 30, 18); break;
            case 1: g.drawCircle(10, 10, 12); break;
            case 2: g.drawRoundRect(0, 0, 36, 20, 8); break;
            default:
                g.moveTo(0, 0);
                g.curveTo(20, -15, 40, 0);
                g.lineTo(20, 20);
                break;
            }
            s->x = (k % 5) * 30;
            s->y = (k / 5) * 22;
        }
        for (int k = 0; k < 8 && bitmaps < 150; ++k, ++bitmaps) {
            auto b = std::make_shared<rt::Bitmap>(icons[(group + k) % icons.size()], k % 2 == 0);
            b->x = 10 + k * 18;
            b->y = 60 + (k % 2) * 10;
            b->scaleX = b->scaleY = 0.5;
            inner->addChild(b);
        }
    }
    std::printf("# scene: %d shapes, %d bitmaps\n", shapes, bitmaps);
}

// Panels with a soft shadow and glowing labels, still from frame to frame, as a menu shows.
void buildFilteredScene(rt::Stage& stage) {
    auto shadow = std::make_shared<rt::DropShadowFilter>(4, 45, 0x000000, 0.6, 8, 8, 1, 2);
    auto glow = std::make_shared<rt::GlowFilter>(0xFFD070, 0.8, 6, 6, 2, 2);
    for (int p = 0; p < 12; ++p) {
        auto panel = stage.make<rt::Container>();
        panel->x = 20 + (p % 4) * 215;
        panel->y = 20 + (p / 4) * 160;
        panel->graphics.beginFill(0x5A4632);
        panel->graphics.drawRoundRect(0, 0, 190, 140, 12);
        panel->filters = {shadow};
        for (int k = 0; k < 3; ++k) {
            auto label = panel->make<rt::Shape>();
            label->graphics.beginFill(0xF1E2C0);
            label->graphics.drawRoundRect(0, 0, 150, 22, 6);
            label->x = 20;
            label->y = 15 + k * 40;
            label->filters = {glow};
        }
    }
}

double medianFrameMs(rt::Stage& stage, int w, int h, int runs) {
    rt::BitmapData target(w, h, true, 0xFF000000u);
    for (int i = 0; i < 5; ++i) stage.renderTo(target); // warm caches
    return bench::medianMs(runs, [&] {
        stage.dispatchFrame();
        stage.renderTo(target);
    });
}

} // namespace

int main() {
    rt::Stage stage;
    buildScene(stage);
    std::printf("render_880x495: %.2f ms\n", medianFrameMs(stage, 880, 495, 61));
    std::printf("render_1920x1080: %.2f ms\n", medianFrameMs(stage, 1920, 1080, 61));
    rt::Stage filtered;
    buildFilteredScene(filtered);
    std::printf("render_filtered_880x495: %.2f ms\n", medianFrameMs(filtered, 880, 495, 61));
    std::printf("render_filtered_1920x1080: %.2f ms\n", medianFrameMs(filtered, 1920, 1080, 61));
    return 0;
}
