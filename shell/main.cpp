/*
 * Reads the command line, then runs the game in a window or for a fixed number of frames without
 * one. Options are applied as they are met, before the stage and the preloader exist, so both
 * start with the final settings. Both ways of running share the same clean-up at the end. The exit
 * status is 2 for a bad option and 1 for an exception or an unwritable screenshot.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/core/Paths.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "platform/media/Library.h"
#include "platform/media/Sound.h"
#include "platform/sdl/Window.h"
#include "shell/DLCServiceSettings.h"
#include "shell/Preloader.h"
#include "shell/Qavrelin2.h"
#include "shell/WebLinks.h"

namespace {

const char* usage = "usage: qavrelin2 [options]\n"
                    "  --windowed          run in a window instead of full screen (F12 toggles)\n"
                    "  --scale N           window size as N times the 880x495 stage\n"
                    "  --data-dir DIR      where saves and settings live\n"
                    "  --extension-service URL   the extension service's https address\n"
                    "  --extension-ca FILE       certificates to trust for that service\n"
                    "  --headless          run without a window (the preloader proceeds by itself)\n"
                    "  --frames N          with --headless: frames to run (default 1)\n"
                    "  --screenshot FILE   with --headless: write the last frame as PNG\n"
                    "  --help, --version\n";

// The whole text must be a number: "12x" stops at the x and "" has no digits, so both fail. A sign
// is accepted, which is why callers check the range themselves.
bool wholeNumber(const char* s, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return end && *end == 0 && end != s;
}

} // namespace

static int runGame(int argc, char** argv) {
    rt::WindowOptions window;
    bool headless = false;
    long frames = 1, scale = 0;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value but stands last matches none of the branches and ends in
        // the usage message.
        bool hasValue = i + 1 < argc;
        // Help and version return at once, so options after them are not looked at, while a bad
        // option before them still gives status 2.
        if (a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("qavrelin2 %s (build %d)\n", q2::Qavrelin2::version, q2::Qavrelin2::build);
            return 0;
        }
        if (a == "--windowed") window.windowed = true;
        else if (a == "--headless") headless = true;
        else if (a == "--scale" && hasValue && wholeNumber(argv[++i], scale) && scale > 0) window.scale = int(scale);
        else if (a == "--frames" && hasValue && wholeNumber(argv[++i], frames) && frames >= 0) {
        } else if (a == "--data-dir" && hasValue) rt::setDataDir(argv[++i]);
        else if (a == "--screenshot" && hasValue) screenshot = argv[++i];
        else if (a == "--extension-service" && hasValue) q2::DLCServiceSettings::current().address = argv[++i];
        else if (a == "--extension-ca" && hasValue) q2::DLCServiceSettings::current().caFile = argv[++i];
        else {
            std::fprintf(stderr, "qavrelin2: bad option '%s'\n%s", a.c_str(), usage);
            return 2;
        }
    }

    rt::Stage stage;
    // Scripted headless runs draw only what they show; a player's first screens want the art ready.
    if (!headless) rt::Library::shared().prewarm();
    auto preloader = std::make_shared<q2::Preloader>();
    stage.addChild(preloader);
    int status = 0;
    if (headless) {
        // Nobody is there to click PROCEED or to look at a browser.
        q2::WebLinks::opener = [](const std::string& address) {
            std::fprintf(stderr, "qavrelin2: would open %s\n", address.c_str());
            return true;
        };
        // Without --scale the picture has the stage's own size; --scale 2 turns 880x495 into
        // 1760x990.
        int s = window.scale > 0 ? window.scale : 1;
        rt::Headless runner(stage, rt::stageWidth * s, rt::stageHeight * s);
        for (long f = 0; f < frames; ++f) {
            runner.step();
            // Asked after every step, since loading may need several frames. With too few frames
            // the run ends while still in the preloader.
            if (preloader->ready()) preloader->proceed();
        }
        if (!screenshot.empty()) {
            std::error_code ec;
            // A bare file name has an empty parent and needs no folder. An error in creating one
            // is not reported here, as the save that follows fails and reports it.
            auto dir = std::filesystem::path(screenshot).parent_path();
            if (!dir.empty()) std::filesystem::create_directories(dir, ec);
            if (!runner.save(screenshot)) {
                std::fprintf(stderr, "qavrelin2: cannot write %s\n", screenshot.c_str());
                status = 1;
            }
        }
    } else {
        status = rt::Window::run(stage, window);
    }
    // The preloader goes first, while the library and sound it may use are still up. Prewarming is
    // stopped only where it was started.
    preloader->remove();
    if (!headless) rt::Library::shared().stopPrewarm();
    rt::Sound::shutdown();
    return status;
}

// Damaged shipped content is refused by throwing from the loader that finds it; the player
// is told what is broken instead of seeing an abort.
int main(int argc, char** argv) {
    try {
        return runGame(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qavrelin2: %s\n", e.what());
        return 1;
    }
}
