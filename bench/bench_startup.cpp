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
#include "Interface/EngineText.h"
#include "platform/core/Paths.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "platform/media/Library.h"
#include "platform/media/Sound.h"
#include "shell/Preloader.h"
#include "shell/Qavrelin2.h"

namespace {

constexpr double frameMs = 1000.0 / rt::frameRate;
int language = q2::Texts::english; // of the run being measured

// One start: a fresh library over the cache folder, texts read again, frames until ready.
double startToReady(const std::string& cacheDir) {
    auto start = bench::Clock::now();
    rt::Library::setShared(std::make_shared<rt::Library>(rt::resourceRoot() + "/assets", cacheDir));
    q2::Texts::unload();
    q2::Texts::language = language;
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

// startup_ready and title_build in the current language; `suffix` names the figures.
void startAndTitle(const std::string& cache, const char* suffix) {
    startToReady(cache); // fills the disk cache, as the first start does
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) runs.push_back(startToReady(cache));
    std::printf("startup_ready%s: %.1f ms\n", suffix, bench::median(runs));

    rt::Stage stage;
    auto main = std::make_shared<q2::Qavrelin2>();
    stage.addChild(main);
    rt::Headless runner(stage);
    q2::Texts::language = language; // the shell took the config store's (none here)
    main->setScreen(2); // the pictures are drawn once, as the preloader has done by now
    runner.step();
    std::printf("title_build%s: %.2f ms\n", suffix, bench::medianMs(9, [&] {
                    main->setScreen(2);
                    runner.renderNow();
                }));
    main->remove();
}

} // namespace

int main() {
    auto data = std::filesystem::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));
    rt::setDataDir(data.string());
    const std::string cache = (data / "cache" / "art").string();
    startAndTitle(cache, "");

    // The Chinese face is registered on the first Chinese text, not at start.
    auto first = bench::Clock::now();
    q2::EngineText chinese("\u5546\u968a\u5728\u6c99\u6f20\u88e1\u8d70\u4e86\u4e09\u5929");
    const double width = chinese.textWidth();
    std::printf("chinese_first_text: %.1f ms (%.0f px)\n", bench::msSince(first), width);
    language = 19;
    startAndTitle(cache, "_chinese");
    language = q2::Texts::english;
    q2::Texts::language = q2::Texts::english;

    rt::Library::setShared(nullptr);
    rt::Sound::shutdown();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    rt::setDataDir("");
    return 0;
}
