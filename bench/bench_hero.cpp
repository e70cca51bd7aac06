// Hero creation as the player clicks through it: one refresh of the screen (colour boxes,
// portrait parts, stubble, the portrait drawn anew) after a step of a selector.

#include "BenchTiming.h"

#include <cstdio>
#include <memory>

#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "shell/CharacterSetupScreen.h"

int main() {
    rt::Stage stage;
    rt::Headless runner(stage);
    auto screen = std::make_shared<q2::CharacterSetupScreen>();
    stage.addChild(screen);
    runner.step(); // the portrait art drawn once, as on the screen's first frame
    int row = 0;
    double ms = bench::medianMs(31, [&] {
        screen->stepSelector(row, 1);
        row = (row + 1) % 14;
    });
    std::printf("hero_update: %.2f ms\n", ms);
    screen->remove();
    return 0;
}
