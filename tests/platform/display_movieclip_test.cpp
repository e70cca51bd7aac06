/*
 * Steps MovieClip through its frames, either by stage frame events or by direct jumps, and watches
 * frame scripts to see which frames were entered. Frames count from 1.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"

namespace rt {
namespace {

TEST(MovieClipTimeline, PlaysOneFramePerFrameEventAndWrapsToTheFirst) {
    Stage stage;
    auto clip = std::make_shared<MovieClip>(3);
    std::vector<int> entered;
    for (int f = 1; f <= 3; ++f) clip->addFrameScript(f, [&entered, f] { entered.push_back(f); });

    stage.dispatchFrame();
    EXPECT_TRUE(entered.empty()) << "a still clip stays put";
    clip->play();
    for (int i = 0; i < 4; ++i) stage.dispatchFrame();
    // Starting on frame 1, four events enter 2 and 3, wrap to 1 and go on to 2.
    EXPECT_EQ(entered, (std::vector<int>{2, 3, 1, 2}));
    EXPECT_EQ(clip->currentFrame(), 2);

    clip->stop();
    stage.dispatchFrame();
    EXPECT_EQ(clip->currentFrame(), 2);
    EXPECT_FALSE(clip->isPlaying());
}

TEST(MovieClipTimeline, GotoRunsTheFrameScriptAndHoldsToTheTimeline) {
    auto clip = std::make_shared<MovieClip>(5);
    int stops = 0;
    // The first frame's script stops the clip, as a resting frame does.
    clip->addFrameScript(1, [&] {
        clip->stop();
        ++stops;
    });
    clip->gotoAndPlay(9);
    // Frame 9 of 5 is held to the last frame, and -2 below to the first.
    EXPECT_EQ(clip->currentFrame(), 5);
    EXPECT_TRUE(clip->isPlaying());
    clip->gotoAndPlay(-2);
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_FALSE(clip->isPlaying()) << "its script ran on entering";
    EXPECT_EQ(stops, 1);

    clip->addFrameScript(1, {});
    clip->gotoAndStop(1);
    EXPECT_EQ(stops, 1) << "an empty script clears the frame's";
    EXPECT_EQ(MovieClip(0).totalFrames(), 1);
}

TEST(MovieClipTimeline, AClipDroppedWhilePlayingLeavesTheFrameLoop) {
    Stage stage;
    int ticks = 0;
    {
        auto clip = std::make_shared<MovieClip>(2);
        clip->addFrameScript(2, [&] { ++ticks; });
        clip->play();
        stage.dispatchFrame();
    }
    // A two-frame clip left in the loop would go to 1 and then back to 2, so it takes two more
    // frames to expose a second tick.
    stage.dispatchFrame();
    stage.dispatchFrame();
    EXPECT_EQ(ticks, 1);
}

} // namespace
} // namespace rt
