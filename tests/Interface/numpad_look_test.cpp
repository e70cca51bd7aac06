#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

using q2::Calculator;

namespace {

std::string outPath(const std::string& name) {
    std::filesystem::create_directories(Q2_TEST_OUT);
    return std::string(Q2_TEST_OUT) + "/" + name;
}

int red(std::uint32_t p) { return int(p >> 16 & 0xFF); }
int green(std::uint32_t p) { return int(p >> 8 & 0xFF); }

// The pad over a screen, as the trade window opens it for an amount.
TEST(NumpadLook, PadOverAScreen) {
    rt::Stage stage;
    rt::Headless runner(stage);
    auto ground = std::make_shared<q2::ImportedBitmap>("InterfaceBackground.png");
    stage.addChild(ground);
    auto screenText = std::make_shared<q2::EngineText>("THE SCREEN BELOW", 0xFFFFFF, 30, "left", 40, 400);
    stage.addChild(screenText);

    auto pad = std::make_shared<Calculator>();
    stage.addChild(pad);
    pad->min = 1;
    pad->max = 340;
    pad->visible = true;
    pad->setValue(125.5);
    pad->info->setText("HOW MANY TO BUY?");
    pad->leftSideText->setText("Dates\n\nIn stock: 340 kg\nYou carry: 1 120 kg of 1 500 kg");
    pad->rightSideText->setText("Price per kg: 4 €\n\nTotal: 502 €");
    runner.renderNow();
    ASSERT_TRUE(runner.save(outPath("numpad_pad.png")));

    // the veil darkens the screen below; the lamp is dark while the value fits
    EXPECT_LT(red(runner.pixel(60, 410)), 110);
    const std::uint32_t lampDark = runner.pixel(322, 190);
    // the digits glow red through the glass: a lit segment is bright, its halo reddish
    bool lit = false;
    for (int x = 314; x < 570 && !lit; ++x)
        for (int y = 78; y < 94 && !lit; ++y) lit = red(runner.pixel(x, y)) > 200 && green(runner.pixel(x, y)) > 150;
    EXPECT_TRUE(lit);

    pad->max = 100;
    pad->setValue(125.5); // over the maximum now: the lamp lights
    runner.renderNow();
    ASSERT_TRUE(runner.save(outPath("numpad_pad_out_of_range.png")));
    const std::uint32_t lampLit = runner.pixel(322, 190);
    EXPECT_GT(red(lampLit), red(lampDark) + 60);
    pad->remove();
}

} // namespace
