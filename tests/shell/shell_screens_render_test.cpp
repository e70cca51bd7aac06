// Screens as the player sees them, rendered headless and saved under test-out/shell-*.png.

#include <functional>

#include "shell/IntroVideo.h"
#include "shell/Preloader.h"
#include "shell_fixture.h"

namespace {

using shellfx::outPath;

class ShellScreens : public shellfx::ShellRun {};

TEST_F(ShellScreens, SaveEachScreen) {
    start();
    struct Shot {
        const char* file;
        std::function<void()> go;
    } shots[] = {
        {"shell-language.png", [&] { main->setScreen(1); }},
        {"shell-intro-text.png", [&] { main->setScreen(9); }},
        {"shell-title.png", [&] { main->setScreen(2); }},
        {"shell-credits.png",
         [&] {
             main->setScreen(10);
             h.step(200);
         }},
        {"shell-clip.png",
         [&] {
             main->setScreen(11);
             main->intro->gotoFrame(100);
             main->intro->stop();
         }},
    };
    for (auto& s : shots) {
        s.go();
        h.step();
        h.save(outPath(s.file));
    }
}

} // namespace
