// Start-up as the player meets it: from the program's first object to "Ready to play" with
// the art cache on disk already filled (a second start), frames paced at 30 per second as
// the window paces them; then building the title screen and rendering its first frame.

#include "BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Data/Texts.h"
#include "platform/core/Paths.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "platform/media/Library.h"
#include "platform/media/Sound.h"
#include "shell/Preloader.h"
#include "shell/Qavrelin2.h"

namespace {

constexpr double frameMs = 1000.0 / rt::frameRate;

// One start: a fresh library over the cache folder, texts read again, frames until ready.
double startToReady(const std::string& cacheDir) {
    auto start = bench::Clock::now();
    rt::Library::setShared(std::make_shared<rt::Library>(rt::resourceRoot() + "/assets", cacheDir));
    q2::Texts::unload();
    rt::Stage stage;
    auto preloader = std::make_shared<q2::Preloader>();
    stage.addChild(preloader);
    rt::Headless runner(stage);
    double total = bench::msSince(start);
    for (int frame = 0; frame < 300 && !preloader->ready(); ++frame) {
        auto begin = bench::Clock::now();
        runner.step();
        total += std::max(bench::msSince(begin), frameMs); // a quick frame still waits for the next beat
    }
    if (!preloader->ready()) std::printf("# the preloader never got ready\n");
    preloader->remove();
    return total;
}

} // namespace

int main() {
    auto data = std::filesystem::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));
    rt::setDataDir(data.string());
    const std::string cache = (data / "cache" / "art").string();
    startToReady(cache); // fills the disk cache, as the first start does
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) runs.push_back(startToReady(cache));
    std::printf("startup_ready: %.1f ms\n", bench::median(runs));

    rt::Stage stage;
    auto main = std::make_shared<q2::Qavrelin2>();
    stage.addChild(main);
    rt::Headless runner(stage);
    main->setScreen(2); // the pictures are drawn once, as the preloader has done by now
    runner.step();
    std::printf("title_build: %.2f ms\n", bench::medianMs(9, [&] {
                    main->setScreen(2);
                    runner.renderNow();
                }));
    main->remove();
    rt::Library::setShared(nullptr);
    rt::Sound::shutdown();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    rt::setDataDir("");
    return 0;
}
