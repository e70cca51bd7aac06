// Full screen, the sound switches and the web pages the shell may open.

#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "Interface/Button.h"
#include "IsoEngine/game/GameData.h"
#include "shell/IntroVideo.h"
#include "shell_fixture.h"

namespace {

// Checks full screen, the sound switches and the way web addresses leave the shell. Clicks and
// keys go through the headless stage at fixed coordinates, so the tests depend on the layout of
// the title screen. Addresses normally end in the fixture's recording opener, and the tests
// compare that list; two tests use the real desktop opener instead, with PATH pointed at a folder
// that has no opener or a scripted one. PATH, the data folder and the link table belong to the
// whole process, so tests that change them set them back.
class ShellDisplay : public shellfx::ShellRun {
protected:
    // Searches depth first in child order, the root included, and returns the first button met, or
    // null if there is none.
    static const q2::Button* findButton(const rt::DisplayObject& root) {
        if (auto* b = dynamic_cast<const q2::Button*>(&root)) return b;
        if (auto* c = dynamic_cast<const rt::Container*>(&root))
            for (const auto& child : c->children())
                if (auto* b = findButton(*child)) return b;
        return nullptr;
    }
};

TEST_F(ShellDisplay, OneF12PressSwitchesOnceOnEveryScreen) {
    start();
    int changes = 0;
    stage.addEventListener(rt::events::FULL_SCREEN, [&](rt::Event&) { ++changes; });
    for (int n : {0, 1, 2, 5, 6, 7, 9, 10, 11}) {
        main->setScreen(n);
        // Full screen carries over from one screen to the next, so each pass compares with the
        // state it found rather than with a fixed value.
        bool before = stage.fullScreen;
        // Cleared after setScreen() so that the count covers the key press alone.
        changes = 0;
        h.key(rt::keys::F12);
        EXPECT_NE(stage.fullScreen, before) << "screen " << n;
        EXPECT_EQ(changes, 1) << "screen " << n;
        h.key(rt::keys::ESCAPE);
        EXPECT_NE(stage.fullScreen, before) << "Escape does nothing, screen " << n;
        EXPECT_EQ(screen(), n);
    }
}

TEST_F(ShellDisplay, TheIconFollowsAChangeThePlatformMadeByItself) {
    start();
    main->setScreen(2);
    for (bool full : {true, false, true}) {
        // Sets the state and sends the event by hand, with no key or click, so the icons can only
        // follow by listening to the event.
        stage.fullScreen = full;
        rt::Event changed(rt::events::FULL_SCREEN);
        stage.dispatchEvent(changed);
        EXPECT_EQ(main->fullScreenOff->visible, full);
        EXPECT_EQ(main->fullScreenOn->visible, !full);
    }
    h.click(855, 97); // the icon itself switches too
    // The loop ended in full screen, so one click has to leave it.
    EXPECT_FALSE(stage.fullScreen);
    EXPECT_TRUE(main->fullScreenOn->visible);
}

TEST_F(ShellDisplay, SoundSwitchesFlipAtOnceAndShowTheirCrosses) {
    start();
    main->setScreen(2);
    h.click(855, 25);
    EXPECT_FALSE(q2::GameData::soundFXOn);
    EXPECT_TRUE(main->switchSFXCross->visible);
    h.click(855, 61);
    EXPECT_FALSE(q2::Qavrelin2::musicOn);
    EXPECT_TRUE(main->switchMusicCross->visible);
    // Entering the title again must take the crosses from the flags, which are both off at this
    // point.
    main->setScreen(2);
    EXPECT_TRUE(main->switchSFXCross->visible) << "a new title shows the state in force";
    h.click(855, 25);
    h.click(855, 61);
    EXPECT_TRUE(q2::GameData::soundFXOn);
    EXPECT_TRUE(q2::Qavrelin2::musicOn);
    EXPECT_FALSE(main->switchSFXCross->visible);
    EXPECT_FALSE(main->switchMusicCross->visible);
}

TEST_F(ShellDisplay, OnlyTheSettingsAddressesReachTheOpener) {
    start();
    const std::string guides = q2::WebLinks::address("guides"), site = q2::WebLinks::address("gameSite"),
                      maker = q2::WebLinks::address("makerSite");
    // Makes sure a real address was loaded; otherwise the comparison at the end could match empty
    // strings with each other.
    ASSERT_EQ(guides.rfind("https://", 0), 0u);
    for (int i : {4, 5, 6}) {
        main->setScreen(2);
        // The entries are 38 pixels apart, so 4, 5 and 6 are hit at y 291, 329 and 367.
        h.click(175, 64 + 60 + i * 38 + 15);
    }
    main->setScreen(11);
    h.click(440, 250);
    EXPECT_EQ(screen(), 11) << "a click on the clip does not skip it";
    // Links in some text elsewhere: only one of the game's own pages gets through.
    for (const auto& a : {std::string("https://elsewhere.example.net/x"), std::string("file:///etc/passwd"), site}) {
        auto field = std::make_shared<rt::TextField>();
        field->setHtmlText("<a href=\"" + a + "\">FOLLOW ME</a>");
        stage.addChild(field);
        h.click(12, 8);
        // The next field is clicked at the same point, so this one has to be gone by then.
        stage.removeChild(field);
    }
    // The title entries give guides, site and maker, the click on the clip gives site, and of the
    // three text links only the last one adds another site.
    EXPECT_EQ(opened, (std::vector<std::string>{guides, site, maker, site, site}));
}

// With no opener on the system a link says so, with the address, instead of doing nothing.
TEST_F(ShellDisplay, ALinkWithNoOpenerTellsThePlayerWhereThePageIs) {
    // Copied into a string at once, because the pointer from getenv() may not survive the setenv()
    // below.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder is never created, so a search along PATH finds no program at all.
    setenv("PATH", (dir / "no-programs").c_str(), 1);
    // Replaces the recorder that the fixture's constructor installed, so the real lookup runs and
    // fails.
    q2::WebLinks::opener = q2::WebLinks::desktopOpener;
    start();
    const std::string notice = q2::Texts::fetch(9509);
    // findText() matches by prefix, and an empty prefix would match the first text field it met.
    ASSERT_FALSE(notice.empty());
    struct Case {
        const char* what;
        std::string address;
        std::function<void()> follow;
    };
    const Case cases[] = {
        {"the title's guides button", q2::WebLinks::address("guides"),
         [&] {
             main->setScreen(2);
             h.click(175, 64 + 60 + 4 * 38 + 15);
         }},
        {"a link in a text", q2::WebLinks::address("gameSite"),
         [&] {
             auto field = std::make_shared<rt::TextField>();
             field->setHtmlText("<a href=\"" + q2::WebLinks::address("gameSite") + "\">FOLLOW ME</a>");
             stage.addChild(field);
             h.click(12, 8);
             stage.removeChild(field);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.follow();
        h.step();
        rt::TextField* message = findText(*main, notice);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), notice + "\n" + c.address);
        EXPECT_TRUE(shows(notice));
        // Climbs from the text until the grandparent is the main object. That holder contains the
        // whole message box, its button included.
        rt::DisplayObject* box = message;
        while (box->parent() && box->parent()->parent() != main.get()) box = box->parent();
        const q2::Button* ok = findButton(*box); // the box's one button
        ASSERT_TRUE(ok);
        // Bounds are taken in stage coordinates, so the middle of the button can be clicked
        // wherever the box was placed.
        const rt::Rect at = ok->getBounds(&stage);
        h.click(at.x + at.width / 2, at.y + at.height / 2);
        // The box must be gone before the next case, or its notice could be taken for the new one.
        EXPECT_FALSE(shows(notice));
    }
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(ShellDisplay, ABadLinksFileOpensNothing) {
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"plain http",
         R"({"gameSite": "http://a.example/", "guides": "https://a.example/g", "makerSite": "https://m.example/", "shop": "https://a.example/s", "instructions": "https://a.example/i"})"},
        {"unknown key",
         R"({"gameSite": "https://a.example/", "guides": "https://a.example/g", "makerSite": "https://m.example/", "shop": "https://a.example/s", "instructions": "https://a.example/i", "other": "https://x.example/"})"},
        {"missing key", R"({"gameSite": "https://a.example/", "guides": "https://a.example/g"})"},
        {"a blank inside",
         R"({"gameSite": "https://a.example/ --x", "guides": "https://a.example/g", "makerSite": "https://m.example/", "shop": "https://a.example/s", "instructions": "https://a.example/i"})"},
        {"not JSON", "{gameSite"},
    };
    for (const auto& c : cases) {
        auto file = dir / "links.json";
        // The temporary stream closes at the end of the statement, so the text is fully written
        // before load() reads it.
        std::ofstream(file, std::ios::trunc) << c.text;
        EXPECT_FALSE(q2::WebLinks::load(file.string()).empty()) << c.what;
        // In the first four cases the guides entry itself is well formed, yet it must not open:
        // one bad entry refuses the whole file.
        EXPECT_FALSE(q2::WebLinks::open("guides")) << c.what;
    }
    EXPECT_TRUE(opened.empty());
    // Loads the proper table again for the tests that follow; an empty result means no error.
    EXPECT_TRUE(q2::WebLinks::load(q2::WebLinks::defaultPath()).empty());
}

} // namespace

namespace {

// The desktop's opener gets the address as its one argument, with no shell between.
TEST(WebLinksOpener, StartsTheOpenerWithTheAddressAsItsOneArgument) {
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(Q2_TEST_OUT) / "shell" / "fake-opener";
    // A seen.txt left by an earlier run would end the wait below before the opener had done
    // anything.
    fs::remove_all(bin);
    fs::create_directories(bin);
    const fs::path seen = bin / "seen.txt";
    {
        std::ofstream script(bin / "xdg-open");
        // Writes the argument count, a bar and the first argument. The text goes to a .part file
        // that is then renamed, so the waiting loop cannot see a half-written result.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " << seen.string() << ".part\nmv " << seen.string()
               << ".part " << seen.string() << "\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    rt::setDataDir(bin.string()); // where the missing opener is logged
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The fake folder comes first so that its xdg-open wins; the system folders stay because the
    // script needs mv.
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    // A shell would run the touch, end the command at the semicolon and split at the blank. Passed
    // straight on, the address arrives whole, as one argument, and no file appears.
    const std::string address = "https://a.example/?q=$(touch " + (bin / "pwned").string() + ");b c";
    EXPECT_TRUE(q2::WebLinks::desktopOpener(address));
    // Waits at most 500 times 10 ms, about five seconds, and stops as soon as the file exists.
    for (int i = 0; i < 500 && !fs::exists(seen); ++i) usleep(10000); // the opener runs detached
    std::ifstream in(seen);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "1|" + address);
    EXPECT_FALSE(fs::exists(bin / "pwned"));

    setenv("PATH", (bin / "nothing-here").c_str(), 1);
    EXPECT_FALSE(q2::WebLinks::desktopOpener(address)) << "a missing opener is reported";
    setenv("PATH", oldPath.c_str(), 1);
    rt::setDataDir("");
}

} // namespace
