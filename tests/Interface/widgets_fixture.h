#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Interface/KitSettings.h"
#include "platform/core/Clock.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace widgetsfx {

// A stage driven headless, sounds off and the wall clock in the test's hands.
class WidgetStage : public ::testing::Test {
protected:
    rt::Stage stage;
    rt::Headless h{stage};
    double now = 1000;

    WidgetStage() {
        q2::KitSettings::soundFXOn = false;
        rt::setClock([this] { return now; });
    }
    ~WidgetStage() override {
        stage.removeChildren();
        rt::setClock({});
        q2::KitSettings::soundFXOn = true;
    }
};

inline std::string outPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(Q2_TEST_OUT);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / name).string();
}

// A part of the stage at three times the size, for looking at edges and marks closely.
inline void saveZoom(const rt::Stage& stage, const std::string& name, rt::Rect part) {
    constexpr int k = 3;
    auto big = stage.render(rt::stageWidth * k, rt::stageHeight * k);
    rt::BitmapData crop(int(part.width) * k, int(part.height) * k);
    crop.copyPixels(*big, {part.x * k, part.y * k, part.width * k, part.height * k}, {0, 0});
    ASSERT_TRUE(crop.savePNG(outPath(name)));
}

} // namespace widgetsfx
