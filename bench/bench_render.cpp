// Renders a busy stage (about 400 vector shapes and 150 bitmaps under nested transforms)
// and prints the median frame time at the stage's own size and at 1920x1080. Most fills are
// opaque and every third shape is outlined, as on the game's panels.
// Then the game's title screen, three ways: a still frame, one changing text line,
// and a frame where everything is painted afresh; the same still frame and changing line
// shown through the game's window (on whatever video driver SDL is given, the dummy one
// under `make bench`); and the time to the first frame of the executable, with an empty and
// with a warm data directory.

#include "BenchTiming.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/Paths.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/sdl/WindowScreen.h"
#include "platform/text/TextField.h"
#include "shell/Qavrelin2.h"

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

// Every scene below is timed from frame to frame: the stage renders into the same picture,
// as the window and the headless runner do. `whole` repaints all of it every frame, as if
// something else had written into the picture.
double medianFrameMs(rt::Stage& stage, int w, int h, int runs, const std::function<void(int)>& change = {},
                     bool whole = false) {
    rt::BitmapData target(w, h, true, 0xFF000000u);
    for (int i = 0; i < 5; ++i) stage.renderTo(target); // warm caches
    int frame = 0;
    return bench::medianMs(runs, [&] {
        if (change) change(frame++);
        if (whole) target.changed();
        stage.dispatchFrame();
        stage.renderTo(target);
    });
}

rt::TextField* findText(rt::DisplayObject& o, const std::string& prefix) {
    if (auto* t = dynamic_cast<rt::TextField*>(&o); t && t->text().rfind(prefix, 0) == 0) return t;
    if (auto* c = dynamic_cast<rt::Container*>(&o))
        for (auto& ch : c->children())
            if (auto* t = findText(*ch, prefix)) return t;
    return nullptr;
}

// A frame as the window loop shows it: the frame event, then render, upload and present.
void benchPresent(rt::Stage& stage, const std::function<void(int)>& line) {
    rt::ScreenOptions options;
    options.width = 1920;
    options.height = 1080;
    options.hidden = true;
    std::string error;
    auto screen = rt::WindowScreen::open(options, error);
    if (!screen) {
        std::printf("# no window: %s\n", error.c_str());
        return;
    }
    for (int i = 0; i < 5; ++i) screen->present(stage); // warm caches
    auto shown = [&](const std::function<void(int)>& change) {
        int frame = 0;
        return bench::medianMs(61, [&] {
            if (change) change(frame++);
            stage.dispatchFrame();
            screen->present(stage);
        });
    };
    std::printf("present_still_1080: %.3f ms\n", shown({}));
    std::printf("present_line_1080: %.3f ms\n", shown(line));
}

void benchOpeningScreen() {
    auto data = std::filesystem::temp_directory_path() / ("bench_render_" + std::to_string(getpid()));
    rt::setDataDir(data.string());
    rt::Stage stage;
    auto screen = std::make_shared<q2::Qavrelin2>();
    stage.addChild(screen);
    screen->setScreen(2);
    rt::TextField* version = findText(*screen, "version");
    auto line = [&](int frame) {
        if (version) version->setText("version " + std::to_string(frame % 2));
    };
    // Everything changes: the whole picture is painted afresh and a text of the screen changes.
    std::printf("screen_still_880: %.2f ms\n", medianFrameMs(stage, 880, 495, 61));
    std::printf("screen_line_880: %.2f ms\n", medianFrameMs(stage, 880, 495, 61, line));
    std::printf("screen_full_880: %.2f ms\n", medianFrameMs(stage, 880, 495, 31, line, true));
    std::printf("screen_still_1080: %.2f ms\n", medianFrameMs(stage, 1920, 1080, 61));
    std::printf("screen_line_1080: %.2f ms\n", medianFrameMs(stage, 1920, 1080, 61, line));
    std::printf("screen_full_1080: %.2f ms\n", medianFrameMs(stage, 1920, 1080, 31, line, true));
    benchPresent(stage, line);
    screen->remove();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    rt::setDataDir("");
}

// From starting the executable to its first frame written, as a scripted run does it.
void benchStartup() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = 0;
    auto dir = std::filesystem::path(self).parent_path();
    auto exe = dir / "qavrelin2";
    if (!std::filesystem::exists(exe)) return;
    auto data = std::filesystem::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));
    std::string cmd = exe.string() + " --headless --frames 1 --data-dir " + data.string() + " >/dev/null 2>&1";
    auto once = [&] {
        auto start = bench::Clock::now();
        if (std::system(cmd.c_str()) != 0) std::printf("# %s failed\n", exe.c_str());
        return bench::msSince(start);
    };
    std::vector<double> cold;
    for (int i = 0; i < 3; ++i) {
        std::filesystem::remove_all(data);
        cold.push_back(once());
    }
    std::printf("startup_first_frame_cold: %.1f ms\n", bench::median(cold));
    std::printf("startup_first_frame_warm: %.1f ms\n", bench::medianMs(5, once));
    std::filesystem::remove_all(data);
}

} // namespace

int main() {
    // These two scenes are painted whole every frame: what the renderer costs when everything changes.
    rt::Stage stage;
    buildScene(stage);
    std::printf("render_880x495: %.2f ms\n", medianFrameMs(stage, 880, 495, 61, {}, true));
    std::printf("render_1920x1080: %.2f ms\n", medianFrameMs(stage, 1920, 1080, 61, {}, true));
    rt::Stage filtered;
    buildFilteredScene(filtered);
    std::printf("render_filtered_880x495: %.2f ms\n", medianFrameMs(filtered, 880, 495, 61, {}, true));
    std::printf("render_filtered_1920x1080: %.2f ms\n", medianFrameMs(filtered, 1920, 1080, 61, {}, true));
    benchOpeningScreen();
    benchStartup();
    return 0;
}
