// The window draws the stage at the size the window really has: after every resize, and when
// a full screen is asked for and not granted (as under an X server with no window manager).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display/Stage.h"
#include "platform/sdl/WindowScreen.h"

using namespace rt;

namespace {

constexpr std::uint32_t stageColor = 0x3366CC;

// The stage fills the frame's letterbox rectangle exactly; the bars around it are black.
void expectLetterbox(const BitmapData& frame) {
    const Matrix fit = Stage::fitTransform(frame.width(), frame.height());
    const Rect area = fit.applyRect({0, 0, double(stageWidth), double(stageHeight)});
    const int left = int(std::floor(area.x + 0.5)), top = int(std::floor(area.y + 0.5));
    const int right = left + int(std::floor(area.width + 0.5)), bottom = top + int(std::floor(area.height + 0.5));
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    EXPECT_EQ(frame.getPixel(midX, midY), stageColor);
    EXPECT_EQ(frame.getPixel(left, midY), stageColor);
    EXPECT_EQ(frame.getPixel(right - 1, midY), stageColor);
    EXPECT_EQ(frame.getPixel(midX, top), stageColor);
    EXPECT_EQ(frame.getPixel(midX, bottom - 1), stageColor);
    if (left > 0) {
        EXPECT_EQ(frame.getPixel(left - 1, midY), 0u);
    }
    if (right < frame.width()) {
        EXPECT_EQ(frame.getPixel(right, midY), 0u);
    }
    if (top > 0) {
        EXPECT_EQ(frame.getPixel(midX, top - 1), 0u);
    }
    if (bottom < frame.height()) {
        EXPECT_EQ(frame.getPixel(midX, bottom), 0u);
    }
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
        expectLetterbox(*screen->frame());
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

} // namespace

TEST(WindowScreen, FullScreenRefusedByAnXServerIsDrawnAtTheWindowsRealSize) {
    BareXServer server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb to run a bare X server";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ScreenOptions options;
    options.width = 700;
    options.height = 400;
    options.fullScreen = true;
    std::string error;
    auto screen = WindowScreen::open(options, error);
    unsetenv("SDL_VIDEODRIVER");
    if (!screen) GTEST_SKIP() << "no window on the bare X server: " << error;

    // No window manager grants the full screen: the window keeps the size it was made with.
    for (int frame = 0; frame <= WindowScreen::refusalFrames + 1; ++frame) screen->present(colouredStage());
    EXPECT_FALSE(screen->fullScreen());
    EXPECT_EQ(screen->drawableSize(), (PixelSize{700, 400}));
    ASSERT_TRUE(screen->present(colouredStage()));
    ASSERT_TRUE(screen->frame());
    EXPECT_EQ(screen->frame()->width(), 700);
    EXPECT_EQ(screen->frame()->height(), 400);
    expectLetterbox(*screen->frame());

    screen->resize(900, 300);
    for (int frame = 0; frame < 3 && !screen->present(colouredStage()); ++frame) {}
    EXPECT_EQ(screen->frame()->width(), 900);
    expectLetterbox(*screen->frame());
}
