// Screens as the player sees them, rendered headless and saved as test-out/shell-*.png, with
// checks at the pixels that carry meaning.

#include <functional>

#include "platform/display/Geometry.h"
#include "platform/serial/Sha256.h"
#include "shell/IntroVideo.h"
#include "shell/LoadSaveDialogue.h"
#include "shell/Preloader.h"
#include "shell_fixture.h"

namespace {

using shellfx::outPath;

int luminance(std::uint32_t argb) { return ((argb >> 16 & 0xFF) * 3 + (argb >> 8 & 0xFF) * 6 + (argb & 0xFF)) / 10; }

class ShellScreens : public shellfx::ShellRun {
protected:
    // The frame painted whole, from nothing: no offscreen layer kept from earlier frames.
    rt::BitmapDataPtr paintedWhole(int w, int h) {
        std::function<void(rt::DisplayObject&)> drop = [&](rt::DisplayObject& o) {
            o.renderCache.reset();
            if (auto* c = dynamic_cast<rt::Container*>(&o))
                for (auto& ch : c->children()) drop(*ch);
        };
        drop(stage);
        return stage.render(w, h);
    }
};

TEST_F(ShellScreens, PreloaderAtFortyPercentAndReady) {
    auto preloader = std::make_shared<q2::Preloader>();
    stage.addChild(preloader);
    preloader->showProgress(0.4);
    h.renderNow();
    h.save(outPath("shell-preloader-40.png"));
    for (int i = 0; i < 100 && !preloader->ready(); ++i) h.step();
    h.save(outPath("shell-preloader-ready.png"));
    EXPECT_TRUE(preloader->ready());
    preloader->remove();
}

TEST_F(ShellScreens, TitleCaptionsStandInTheBrassAndTheCrossShows) {
    start();
    main->setScreen(2);
    h.click(855, 25); // sound effects off
    h.step();
    h.save(outPath("shell-title-sound-off.png"));
    // The caption of the first entry is cut out of its window: its letters show the dark
    // brass, the window around them the lit picture.
    auto* caption = findText(*main, "NEW GAME");
    ASSERT_NE(caption, nullptr);
    rt::Rect ink = caption->inkBounds();
    rt::Point topLeft = caption->localToGlobal({ink.x, ink.y});
    int darkest = 255;
    for (int y = int(topLeft.y); y < int(topLeft.y + ink.height); ++y)
        for (int x = int(topLeft.x); x < int(topLeft.x + ink.width); ++x)
            darkest = std::min(darkest, luminance(h.pixel(x, y)));
    int window = luminance(h.pixel(int(topLeft.x) - 8, int(topLeft.y + ink.height / 2)));
    EXPECT_LT(darkest + 30, window) << "letters " << darkest << ", window " << window;
    // The red cross over the sound icon.
    std::uint32_t mark = h.pixel(860, 30);
    EXPECT_GT(int(mark >> 16 & 0xFF), int(mark >> 8 & 0xFF) + 60) << std::hex << mark;
}

TEST_F(ShellScreens, TitleFramesMatchAWholeRepaintAsThePlayerUsesIt) {
    start();
    main->setScreen(2);
    h.step(2);
    struct Act {
        const char* what;
        double x, y;
        bool click;
    } acts[] = {{"over the first entry", 175, 139, false},
                {"over the last entry", 175, 405, false},
                {"sound off", 855, 25, true},
                {"music off", 855, 61, true},
                {"load dialogue", 175, 177, true}};
    for (const auto& a : acts) {
        if (a.click) h.click(a.x, a.y);
        else h.move(a.x, a.y);
        h.step(2);
        auto whole = paintedWhole(880, 495);
        int bad = 0;
        for (int y = 0; y < 495; ++y)
            for (int x = 0; x < 880; ++x) bad += h.frame().getPixel32(x, y) != whole->getPixel32(x, y);
        EXPECT_EQ(bad, 0) << "after: " << a.what;
    }
}

TEST_F(ShellScreens, EachScreenSavedToLookAt) {
    start();
    struct Shot {
        const char* file;
        std::function<void()> go;
    } shots[] = {
        {"shell-language-all.png",
         [&] {
             main->setScreen(1);
             h.click(27, 469);
         }},
        {"shell-intro-text.png", [&] { main->setScreen(9); }},
        {"shell-credits.png",
         [&] {
             main->setScreen(10);
             h.step(300);
         }},
        {"shell-clip-100.png",
         [&] {
             main->setScreen(11);
             main->intro->gotoFrame(100);
             main->intro->stop();
         }},
        {"shell-world-stand-in.png", [&] { main->setScreen(4); }},
        {"shell-load-failed.png",
         [&] {
             main->loadData = rt::Bytes{1, 2, 3};
             main->setScreen(5);
             h.step();
         }},
        {"shell-loading.png",
         [&] {
             main->loadData = rt::Bytes{};
             main->setScreen(5);
             h.renderNow();
         }},
    };
    for (auto& s : shots) {
        s.go();
        if (main->screenNumber() != 5) h.step();
        h.save(outPath(s.file));
    }
    EXPECT_EQ(main->buttonsArray.size(), 0u);
}

// The clip's camels are solid silhouettes, as on the title picture: where the hump lies over
// the body there is ink, not a hole.
TEST_F(ShellScreens, TheClipsCamelsAreSolid) {
    start();
    main->setScreen(11);
    main->intro->gotoFrame(100);
    main->intro->stop();
    h.step();
    const double lead = -60 + 100 * 1.4, feet = 214; // the first camel at frame 100, in the clip
    for (int i = 0; i < 4; ++i) {
        const double x = lead - 30 * i;
        for (rt::Point p : {rt::Point{x - 1, feet - 16.5}, rt::Point{x + 4, feet - 13}, rt::Point{x + 12, feet - 15}}) {
            const rt::Point at = main->intro->localToGlobal(p);
            EXPECT_LT(luminance(h.pixel(int(at.x), int(at.y))), 60)
                << "camel " << i << " at " << p.x - x << "," << p.y - feet;
        }
    }
}

// Every pointer listener on the shell's screens sits where the stage can deliver to it; hidden
// panels count too (the colour picker, the load list and its file panel).
TEST_F(ShellScreens, EveryPointerListenerCanBeReached) {
    start();
    ASSERT_TRUE(q2::saveslots::write(main->savedData(), 1, "a journey", 1, {1}).ok);
    for (int n : {1, 2, 6, 7, 9, 10, 11}) {
        main->setScreen(n);
        h.step();
        std::string unreachable;
        for (const std::string& path : rt::Headless::unreachableListeners(stage)) unreachable += "\n  " + path;
        EXPECT_EQ(unreachable, "") << "screen " << n;
    }
}

} // namespace

namespace {

// A refused module shows on the title's overlay until its close button is pressed.
TEST_F(ShellScreens, ADisabledExtensionShowsOnTheTitleUntilClosed) {
    start();
    main->setScreen(2);
    const std::string text = R"({"format": 1, "id": 3, "name": "Camel bells", "version": "2", "build": 205,
        "tables": {}, "script": "function onSetMode(m) error('the bells are cracked') end"})";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ASSERT_EQ(main->extensions->loadFromBytes(bytes, rt::sha256Hex(bytes)), "");
    for (const q2::DLCContent& module : q2::GameData::loadedDLC) module.onSetMode(1);
    h.step();
    h.save(outPath("shell-title-extension-error.png"));
    EXPECT_TRUE(shows("Extension problem"));
    rt::TextField* message = findText(*main, "package \"Camel bells\" (3): onSetMode failed");
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->text().find("the bells are cracked"), std::string::npos) << message->text();
    // The cover darkens the title around the message.
    EXPECT_LT(luminance(h.pixel(60, 60)), 128);
    rt::TextField* close = findText(*message->parent(), "OK");
    ASSERT_NE(close, nullptr);
    const rt::Rect box = close->getBounds(&stage);
    h.click(box.x + box.width / 2, box.y + box.height / 2);
    h.step();
    EXPECT_FALSE(shows("package \"Camel bells\" (3)"));
}

} // namespace
