// What the game's art costs: one portrait's layers drawn from the SVGs, the same read back
// from the disk cache, and the background warm-up going through all the art.
#include "BenchTiming.h"

#include "platform/core/Paths.h"
#include "platform/media/Library.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One person's portrait, back to front.
const std::vector<std::string> portraitLayers = {
    "CPBackHair2", "CPShoulders1", "CPShirt1", "CPHead1",  "CPEars1", "CPEyeSockets1",
    "CPEyes1",     "CPEyebrows1",  "CPNose1",  "CPMouth1", "CPHair1", "CPBeard1",
};

std::string assetsDir() { return (fs::path(rt::resourceRoot()) / "assets").string(); }

double drawPortrait(const std::string& cache) {
    rt::Library lib(assetsDir(), cache);
    const bench::Clock::time_point start = bench::Clock::now();
    for (const std::string& layer : portraitLayers)
        if (!lib.picture(layer)) std::fprintf(stderr, "bench_library: no picture %s\n", layer.c_str());
    return bench::msSince(start);
}

} // namespace

int main() {
    fs::path temp = fs::temp_directory_path() / ("q2-bench-library-" + std::to_string(::getpid()));
    std::string cache = (temp / "cache" / "art").string();
    const int runs = 5;

    std::vector<double> cold, cached;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(temp);
        cold.push_back(drawPortrait(cache));
    }
    for (int i = 0; i < runs; ++i) cached.push_back(drawPortrait(cache));
    std::printf("library_cold_portrait: %.1f ms\n", bench::median(cold));
    std::printf("library_cached_portrait: %.2f ms\n", bench::median(cached));

    // Once only: it draws every picture the game has.
    fs::remove_all(temp);
    {
        rt::Library lib(assetsDir(), cache);
        const bench::Clock::time_point start = bench::Clock::now();
        lib.prewarm();
        while (lib.prewarming()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        double total = bench::msSince(start);
        std::printf("library_prewarm_all: %.0f ms\n", total);
        std::fflush(stdout);
        std::fprintf(stderr, "bench_library: %zu pictures drawn\n", lib.rasterised());
    }
    fs::remove_all(temp);
    return 0;
}
