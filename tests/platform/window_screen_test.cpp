// The window draws the stage at the size the window really has, after every resize and in
// full screen under an X server with no window manager, and shows only what changed: a still
// stage costs the window system nothing, and what the window shows is always the frame.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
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

// Where what the window shows differs from the frame, or "" when it is the frame.
std::string shownFaults(const WindowScreen& screen) {
    const auto shown = screen.shown();
    const BitmapData* frame = screen.frame();
    if (!shown || !frame) return "nothing to compare";
    if (shown->width() != frame->width() || shown->height() != frame->height()) return "the sizes differ";
    long wrong = 0;
    int firstX = 0, firstY = 0;
    for (int y = 0; y < frame->height(); ++y)
        for (int x = 0; x < frame->width(); ++x)
            if (shown->getPixel(x, y) != frame->getPixel(x, y) && wrong++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (wrong == 0) return "";
    return std::to_string(wrong) + " pixels differ, the first at (" + std::to_string(firstX) + "," +
           std::to_string(firstY) + ")";
}

// A small mark on the stage that a test moves to change a few pixels.
std::shared_ptr<Shape> addMark(Stage& stage) {
    auto mark = stage.make<Shape>();
    mark->graphics.beginFill(0xF0C020);
    mark->graphics.drawRect(0, 0, 30, 12);
    mark->x = 100;
    mark->y = 100;
    return mark;
}

std::unique_ptr<WindowScreen> hiddenScreen(std::string& error) {
    ScreenOptions options;
    options.hidden = true;
    return WindowScreen::open(options, error);
}

} // namespace

TEST(WindowScreen, EveryResizeIsDrawnAtTheNewSizeLetterboxed) {
    std::string error;
    auto screen = hiddenScreen(error);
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
        EXPECT_EQ(shownFaults(*screen), "");
    }
}

TEST(WindowScreen, ShowsAFrameOnlyWhenSomethingChangedOrTheWindowLostIt) {
    std::string error;
    auto screen = hiddenScreen(error);
    ASSERT_TRUE(screen) << error;
    Stage stage;
    stage.backgroundColor = stageColor;
    auto mark = addMark(stage);
    ASSERT_TRUE(screen->present(stage));
    ASSERT_EQ(screen->shows(), 1);
    struct Case {
        const char* what;
        std::function<void()> happen;
        long shows;
    };
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"the mark moves", [&] { mark->x += 40; }, 1},
        {"the mark turns colour",
         [&] { mark->graphics.clear(), mark->graphics.beginFill(0x20A040), mark->graphics.drawRect(0, 0, 30, 12); }, 1},
        {"the window is exposed", [&] { screen->invalidate(); }, 1},
        {"the window is resized", [&] { screen->resize(1000, 560); }, 1},
        {"nothing again", [] {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.happen();
        const long before = screen->shows();
        for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(screen->present(stage));
        EXPECT_EQ(screen->shows() - before, c.shows);
        EXPECT_EQ(shownFaults(*screen), "");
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
    bool fullScreen = false, windowedAgain = true;
    PixelSize drawable, frame, windowed, resized;
    char letterbox[256] = {};
    char shown[128] = {};
    char shownAfterChange[128] = {};
    char resizedLetterbox[256] = {};
};

template <std::size_t N>
void keep(char (&to)[N], const std::string& what) {
    std::snprintf(to, N, "%s", what.c_str());
}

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
    Stage& stage = colouredStage();
    auto mark = addMark(stage);
    // No window manager answers the request: the window covers the desktop by itself.
    for (int frame = 0; frame <= WindowScreen::refusalFrames + 1; ++frame) screen->present(stage);
    run.fullScreen = screen->fullScreen();
    run.drawable = screen->drawableSize();
    if (!screen->frame()) return run;
    run.frame = {screen->frame()->width(), screen->frame()->height()};
    keep(run.letterbox, letterboxFaults(*screen->frame()));
    keep(run.shown, shownFaults(*screen));
    mark->x += 200;
    screen->present(stage);
    keep(run.shownAfterChange, shownFaults(*screen));
    // F12 again: the window it was.
    screen->setFullScreen(false);
    for (int frame = 0; frame < 3; ++frame) screen->present(stage);
    run.windowedAgain = !screen->fullScreen();
    run.windowed = screen->drawableSize();
    screen->resize(900, 300);
    for (int frame = 0; frame < 3 && !screen->present(stage); ++frame) {}
    run.resized = {screen->frame()->width(), screen->frame()->height()};
    keep(run.resizedLetterbox, letterboxFaults(*screen->frame()));
    return run;
}

} // namespace

TEST(WindowScreen, FullScreenWithNoWindowManagerCoversTheDesktop) {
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

    EXPECT_TRUE(run.fullScreen);
    EXPECT_EQ(run.drawable, (PixelSize{1280, 720}));
    EXPECT_EQ(run.frame, (PixelSize{1280, 720}));
    EXPECT_STREQ(run.letterbox, "");
    EXPECT_STREQ(run.shown, "");
    EXPECT_STREQ(run.shownAfterChange, "");
    EXPECT_TRUE(run.windowedAgain);
    EXPECT_EQ(run.windowed, (PixelSize{700, 400}));
    EXPECT_EQ(run.resized, (PixelSize{900, 300}));
    EXPECT_STREQ(run.resizedLetterbox, "");
}
