// The window draws the stage at the size the window really has: after every resize, and when
// a full screen is asked for and not granted (as under an X server with no window manager).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display/Stage.h"
#include "platform/sdl/WindowScreen.h"

using namespace rt;

namespace {

constexpr std::uint32_t stageColor = 0x3366CC;

// The stage fills the frame's letterbox rectangle exactly and the bars around it are black;
// what differs, or "" when all is as it should be.
std::string letterboxFaults(const BitmapData& frame) {
    const Matrix fit = Stage::fitTransform(frame.width(), frame.height());
    const Rect area = fit.applyRect({0, 0, double(stageWidth), double(stageHeight)});
    const int left = int(std::floor(area.x + 0.5)), top = int(std::floor(area.y + 0.5));
    const int right = left + int(std::floor(area.width + 0.5)), bottom = top + int(std::floor(area.height + 0.5));
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    struct Probe {
        int x, y;
        bool inside;
    };
    const Probe probes[] = {{midX, midY, true},   {left, midY, true},       {right - 1, midY, true},
                            {midX, top, true},    {midX, bottom - 1, true}, {left - 1, midY, false},
                            {right, midY, false}, {midX, top - 1, false},   {midX, bottom, false}};
    std::string faults;
    for (const Probe& p : probes) {
        if (p.x < 0 || p.y < 0 || p.x >= frame.width() || p.y >= frame.height()) continue;
        const std::uint32_t want = p.inside ? stageColor : 0u;
        if (frame.getPixel(p.x, p.y) == want) continue;
        char fault[64];
        std::snprintf(fault, sizeof fault, "(%d,%d) is not %s ", p.x, p.y, p.inside ? "stage" : "bar");
        faults += fault;
    }
    return faults;
}

Stage& colouredStage() {
    static Stage stage;
    stage.backgroundColor = stageColor;
    return stage;
}

} // namespace

TEST(WindowScreen, EveryResizeIsDrawnAtTheNewSizeLetterboxed) {
    ScreenOptions options;
    options.hidden = true;
    std::string error;
    auto screen = WindowScreen::open(options, error);
    ASSERT_TRUE(screen) << error;
    const PixelSize sizes[] = {{880, 495}, {1000, 300}, {500, 600}, {1761, 990}, {640, 360}};
    for (const PixelSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        screen->resize(size.width, size.height);
        ASSERT_TRUE(screen->present(colouredStage()));
        EXPECT_EQ(screen->drawableSize(), size);
        ASSERT_TRUE(screen->frame());
        EXPECT_EQ(screen->frame()->width(), size.width);
        EXPECT_EQ(screen->frame()->height(), size.height);
        EXPECT_EQ(letterboxFaults(*screen->frame()), "");
    }
}

namespace {

// A bare X server of our own, on a display it picks itself; skipped where there is none.
class BareXServer {
public:
    BareXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        char buffer[16] = {};
        ssize_t got = 0, n = 0;
        while (got < ssize_t(sizeof buffer - 1) && (n = read(fds[0], buffer + got, sizeof buffer - 1 - got)) > 0) {
            got += n;
            if (buffer[got - 1] == '\n') break;
        }
        close(fds[0]);
        if (got > 0 && buffer[got - 1] == '\n') {
            buffer[got - 1] = '\0';
            display_ = std::string(":") + buffer;
        }
    }
    ~BareXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// What the bare X server run saw, handed from the child process that ran it.
struct XRun {
    bool opened = false;
    bool fullScreen = true;
    PixelSize drawable, frame, resizedFrame;
    char letterbox[256] = {};
    char resizedLetterbox[256] = {};
};

// Runs in a child process: SDL loads the X and D-Bus libraries itself and keeps a D-Bus
// connection for the life of the process, which the leak checker would take for ours.
XRun runOnBareX(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    XRun run;
    ScreenOptions options;
    options.width = 700;
    options.height = 400;
    options.fullScreen = true;
    std::string error;
    auto screen = WindowScreen::open(options, error);
    if (!screen) return run;
    run.opened = true;
    // No window manager grants the full screen: the window keeps the size it was made with.
    for (int frame = 0; frame <= WindowScreen::refusalFrames + 1; ++frame) screen->present(colouredStage());
    run.fullScreen = screen->fullScreen();
    run.drawable = screen->drawableSize();
    if (!screen->present(colouredStage()) || !screen->frame()) return run;
    run.frame = {screen->frame()->width(), screen->frame()->height()};
    std::snprintf(run.letterbox, sizeof run.letterbox, "%s", letterboxFaults(*screen->frame()).c_str());
    screen->resize(900, 300);
    for (int frame = 0; frame < 3 && !screen->present(colouredStage()); ++frame) {}
    run.resizedFrame = {screen->frame()->width(), screen->frame()->height()};
    std::snprintf(run.resizedLetterbox, sizeof run.resizedLetterbox, "%s", letterboxFaults(*screen->frame()).c_str());
    return run;
}

} // namespace

TEST(WindowScreen, FullScreenRefusedByAnXServerIsDrawnAtTheWindowsRealSize) {
    BareXServer server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb to run a bare X server";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        const XRun run = runOnBareX(server.display());
        const ssize_t written = write(fds[1], &run, sizeof run);
        _exit(written == ssize_t(sizeof run) ? 0 : 1);
    }
    close(fds[1]);
    XRun run;
    const ssize_t got = read(fds[0], &run, sizeof run);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window run crashed";
    ASSERT_EQ(got, ssize_t(sizeof run));
    if (!run.opened) GTEST_SKIP() << "no window on the bare X server";

    EXPECT_FALSE(run.fullScreen);
    EXPECT_EQ(run.drawable, (PixelSize{700, 400}));
    EXPECT_EQ(run.frame, (PixelSize{700, 400}));
    EXPECT_STREQ(run.letterbox, "");
    EXPECT_EQ(run.resizedFrame, (PixelSize{900, 300}));
    EXPECT_STREQ(run.resizedLetterbox, "");
}
