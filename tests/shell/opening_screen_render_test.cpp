// The opening screen as the player uses it: each frame, painted only where it changed, must
// match the same frame painted whole.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Random.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "platform/media/Sound.h"
#include "shell/PlaceholderScreen.h"

namespace {

// The frame painted whole, from nothing: no offscreen layer kept from earlier frames.
rt::BitmapDataPtr paintedWhole(rt::Stage& stage, int w, int h) {
    std::function<void(rt::DisplayObject&)> drop = [&](rt::DisplayObject& o) {
        o.renderCache.reset();
        if (auto* c = dynamic_cast<rt::Container*>(&o))
            for (auto& ch : c->children()) drop(*ch);
    };
    drop(stage);
    return stage.render(w, h);
}

int differing(const rt::BitmapData& a, const rt::BitmapData& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.getPixel32(x, y) != b.getPixel32(x, y);
    return n;
}

TEST(OpeningScreenRender, EveryFrameOfAPlayMatchesAWholeRepaint) {
    rt::Random::reseed(5);
    rt::Stage stage;
    auto screen = std::make_shared<q2::PlaceholderScreen>();
    stage.addChild(screen);
    rt::Headless runner(stage, 1000, 600); // a fraction of a pixel per stage pixel
    runner.step(2);
    struct Act {
        const char* what;
        double x, y;
    };
    const Act acts[] = {{"one more skin", 611, 100},  {"buy ten skins", 470, 172}, {"hire guards off", 667, 133},
                        {"march by night", 676, 164}, {"rest", 450, 236},          {"set out", 700, 450}};
    for (const Act& a : acts) {
        runner.click(a.x, a.y);
        runner.step(3); // switches and buttons animate over a few frames
        auto whole = paintedWhole(stage, 1000, 600);
        int bad = differing(runner.frame(), *whole);
        if (bad) {
            runner.save(std::string(Q2_TEST_OUT) + "/opening_screen_incremental.png");
            whole->savePNG(std::string(Q2_TEST_OUT) + "/opening_screen_whole.png");
        }
        ASSERT_EQ(bad, 0) << "after: " << a.what;
    }
    runner.save(std::string(Q2_TEST_OUT) + "/opening_screen_played.png");
    screen->remove();
    rt::Sound::shutdown(); // the clicks played sounds, as the executable does at its end
}

} // namespace
