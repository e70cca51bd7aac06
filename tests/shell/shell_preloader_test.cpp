// The preloader's status line and bar, and its hand-over to the main object.

#include "Interface/EngineText.h"
#include "shell/Preloader.h"
#include "shell_fixture.h"

namespace {

// Checks the preloader from its progress display to the moment it gives way to the main object.
// make() puts a preloader on the stage with a factory for a main object whose sessions only
// record. One test sets the share done by hand and reads text and pixels; the other steps frames
// until the preloader is ready, then clicks.
class ShellPreloader : public shellfx::ShellRun {
protected:
    std::shared_ptr<q2::Preloader> preloader;
    void make() {
        preloader = std::make_shared<q2::Preloader>([this] {
            return std::make_shared<q2::Qavrelin2>(
                [this](const rt::ContainerPtr& node, q2::GameHost&, bool saved, const q2::NewGameChoices&) {
                    return std::make_unique<shellfx::RecordedSession>(node, saved, -1, gameCalls);
                });
        });
        stage.addChild(preloader);
    }
    // Runs before the base fixture is torn down, and also when an assertion ends a test early.
    ~ShellPreloader() override {
        if (preloader) preloader->remove();
    }
};

// Judges by the red channel alone: above 160 of 255 counts as filled.
bool lit(std::uint32_t argb) { return ((argb >> 16) & 0xFF) > 0xA0; }

TEST_F(ShellPreloader, StatusLineAndBarFollowTheShareDone) {
    make();
    struct Case {
        double f;
        const char* text;
    } cases[] = {{0, "0% Loaded"},
                 {0.5, "50% Loaded"},
                 {0.994, "99% Loaded"},
                 {0.995, "Initializing. Please Wait."},
                 {1, "Initializing. Please Wait."}};
    const int y = int(q2::Preloader::barY + q2::Preloader::barHeight / 2);
    // The text changes at 0.995, where rounding would give 100%; 0.994 still reads 99%.
    for (const auto& c : cases) {
        preloader->showProgress(c.f);
        h.renderNow();
        EXPECT_EQ(preloader->status().text(), c.text) << c.f;
        // Pixels two either side of the fill's end are sampled, clear of its edge. At 0 nothing is
        // filled to the left, and at 1 the right side lies outside the bar.
        int end = int(q2::Preloader::barX + q2::Preloader::barWidth * c.f);
        if (c.f > 0) {
            EXPECT_TRUE(lit(h.pixel(end - 2, y))) << c.f;
        }
        if (c.f < 1) {
            EXPECT_FALSE(lit(h.pixel(end + 2, y))) << c.f;
        }
    }
}

TEST_F(ShellPreloader, MakesTheMainObjectHiddenThenProceedsToTheClip) {
    make();
    // The limit of 100 frames turns a preloader that is never ready into a failed assertion
    // instead of an endless loop.
    for (int i = 0; i < 100 && !preloader->ready(); ++i) h.step();
    ASSERT_TRUE(preloader->ready());
    EXPECT_EQ(preloader->status().text(), "Ready to play");
    ASSERT_NE(preloader->main(), nullptr);
    EXPECT_FALSE(preloader->main()->visible);
    EXPECT_EQ(preloader->main()->screenNumber(), 0);
    EXPECT_TRUE(preloader->main()->fullScreenAllowed) << "it stands on the stage";
    h.click(365 + 75, q2::Preloader::barY - 80 + 12);
    EXPECT_TRUE(preloader->main()->visible);
    EXPECT_EQ(preloader->main()->screenNumber(), 11);
    EXPECT_FALSE(preloader->ready());
}

} // namespace
