// What our art costs to draw: every shipped SVG at the size the game asks for (the slowest
// one and all of them once), the procedural textures, and the game's first frame from an
// empty and from a warm data directory.
#include "IsoEngine/battle/Obstacle.h"
#include "IsoEngine/battle/art/BattleArt.h"
#include "platform/core/Paths.h"
#include "platform/media/Library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the whole process, librsvg's helper threads included: what a picture costs
// the machine, which the load of other work moves far less than the wall clock.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The game run headless for one frame, start to exit; -1 when it cannot be run.
double firstFrame(const std::string& game, const std::string& dataDir) {
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(game.c_str(), game.c_str(), "--headless", "--frames", "1", "--data-dir", dataDir.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return msSince(start);
}

} // namespace

// bench_art --svgs [paths...] prints every SVG's time and CPU time (the fastest of five
// runs: the least that other work on a shared machine added) beside the library's estimate,
// slowest first, and stops there. RAYON_NUM_THREADS=1 gives what one thread spends.
int main(int argc, char** argv) {
    const bool listOnly = argc > 1 && std::string(argv[1]) == "--svgs";
    const fs::path assets = fs::path(rt::resourceRoot()) / "assets";
    rt::Library library(assets.string(), "");

    std::vector<fs::path> files;
    for (int i = 2; listOnly && i < argc; ++i) files.emplace_back(argv[i]);
    if (files.empty())
        for (const auto& e : fs::recursive_directory_iterator(assets / "art"))
            if (e.path().extension() == ".svg") files.push_back(e.path());
    std::sort(files.begin(), files.end());

    const int runs = listOnly ? 5 : 3;
    double all = 0, slowest = 0;
    std::string slowestFile;
    std::vector<std::pair<double, std::string>> times;
    std::vector<std::tuple<double, double, double, std::string>> fastest;
    for (const fs::path& file : files) {
        const std::string bytes = bytesOf(file);
        const rt::SymbolSize size = library.size(file.stem().string());
        std::vector<double> t, cpu;
        for (int i = 0; i < runs; ++i) {
            std::string error;
            auto start = Clock::now();
            const double cpuStart = cpuMs();
            if (!rt::Library::drawSvg(bytes, size, error))
                std::fprintf(stderr, "bench_art: %s: %s\n", file.c_str(), error.c_str());
            t.push_back(msSince(start));
            cpu.push_back(cpuMs() - cpuStart);
        }
        double ms = median(t);
        all += ms;
        times.emplace_back(ms, file.filename().string());
        fastest.emplace_back(*std::min_element(t.begin(), t.end()), *std::min_element(cpu.begin(), cpu.end()),
                             rt::Library::svgCostMs(bytes, size), file.filename().string());
    }
    if (listOnly) {
        std::sort(fastest.rbegin(), fastest.rend());
        for (const auto& [ms, cpuUsed, model, name] : fastest)
            std::printf("%6.1f ms %6.1f ms CPU %6.1f ms model %s\n", ms, cpuUsed, model, name.c_str());
        return 0;
    }
    std::sort(times.rbegin(), times.rend());
    if (!times.empty()) slowest = times.front().first, slowestFile = times.front().second;
    for (std::size_t i = 0; i < std::min<std::size_t>(5, times.size()); ++i)
        std::fprintf(stderr, "bench_art: %6.1f ms %s\n", times[i].first, times[i].second.c_str());
    std::printf("art_slowest_svg: %.1f ms (%s)\n", slowest, slowestFile.c_str());
    std::printf("art_all_svgs: %.0f ms (%zu files)\n", all, files.size());

    std::vector<double> textures;
    for (int i = 0; i < runs; ++i) {
        rt::Library fresh(assets.string(), "");
        auto start = Clock::now();
        for (const char* name : {"InterfaceBackground.png", "InterfaceForeground.png"})
            if (!fresh.picture(name)) std::fprintf(stderr, "bench_art: no picture %s\n", name);
        textures.push_back(msSince(start));
    }
    std::printf("art_panel_textures: %.1f ms\n", median(textures));

    // The battle's painted pictures, cold (painted anew each run, not from the cache): every
    // obstacle with its shadow, as a field's start-up meets them, and one beast's pose.
    std::vector<double> obstacles, pose;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        for (const auto& [type, row] : q2::Obstacle::Data())
            for (const char* atlas : {"Obstacle", "ObstacleShadow"})
                if (!q2::BattleArt::paint(atlas, type, 0, 1))
                    std::fprintf(stderr, "bench_art: no %s %d\n", atlas, type);
        obstacles.push_back(msSince(start));
        start = Clock::now();
        for (const char* atlas : {"Transport", "TransportShadow"})
            if (!q2::BattleArt::paint(atlas, 9, 2, 20)) std::fprintf(stderr, "bench_art: no %s pose\n", atlas);
        pose.push_back(msSince(start));
    }
    std::printf("battle_art_obstacles: %.1f ms (%zu types with shadows)\n", median(obstacles),
                q2::Obstacle::Data().size());
    std::printf("battle_art_transport_pose: %.2f ms\n", median(pose));

    // The game sits beside this bench in the build folder.
    const std::string game = (fs::path(argc > 0 ? argv[0] : ".").parent_path() / "qavrelin2").string();
    fs::path temp = fs::temp_directory_path() / ("q2-bench-art-" + std::to_string(::getpid()));
    std::vector<double> cold, warm;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(temp);
        fs::create_directories(temp);
        cold.push_back(firstFrame(game, temp.string()));
        warm.push_back(firstFrame(game, temp.string()));
    }
    fs::remove_all(temp);
    if (*std::min_element(cold.begin(), cold.end()) < 0 || *std::min_element(warm.begin(), warm.end()) < 0) {
        std::fprintf(stderr, "bench_art: cannot run %s\n", game.c_str());
        return 1;
    }
    std::printf("startup_first_frame_cold: %.0f ms\n", median(cold));
    std::printf("startup_first_frame_warm: %.0f ms\n", median(warm));
    return 0;
}
