#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Interface/Counter.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/Indicator.h"
#include "platform/core/Random.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

using q2::Counter;
using q2::Indicator;

namespace {

std::string outPath(const std::string& name) {
    std::filesystem::create_directories(Q2_TEST_OUT);
    return std::string(Q2_TEST_OUT) + "/" + name;
}

int brightness(std::uint32_t p) { return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3; }

template <class T>
std::shared_ptr<T> place(rt::Stage& stage, std::shared_ptr<T> obj, double x, double y) {
    obj->x = x;
    obj->y = y;
    stage.addChild(obj);
    return obj;
}

void caption(rt::Stage& stage, const std::string& text, double x, double y) {
    stage.addChild(std::make_shared<q2::EngineText>(text, 0xF1E2C0, 12, "left", x, y));
}

// The displays as the travel map and the battle screen use them, on a panel.
TEST(IndicatorLook, DisplaysOnAPanel) {
    rt::Random::reseed(1); // the counters' noise, so the picture is the same every run
    rt::Stage stage;
    rt::Headless runner(stage);
    stage.addChild(std::make_shared<q2::ImportedBitmap>("InterfaceBackground.png"));

    caption(stage, "Cargo and capacity (t), bitmap digits", 40, 30);
    // the map sets its bitmap digits in a dark window of its own
    auto window = std::make_shared<rt::Shape>();
    window->graphics.beginFill(0x120A06);
    window->graphics.drawRoundRect(36, 52, 144, 28, 6);
    window->graphics.drawRoundRect(216, 52, 144, 28, 6);
    window->graphics.endFill();
    stage.addChild(window);
    auto cargo = place(stage, std::make_shared<Indicator>(9, true, std::nullopt, 0x000000), 40, 55);
    cargo->setValue(1234.56, 2, true);
    auto capacity = place(stage, std::make_shared<Indicator>(9, true, std::nullopt, 0x000000), 220, 55);
    capacity->setValue(2500, 2, true);

    caption(stage, "Health, morale, action points: drawn 5 x 10 px", 40, 100);
    const double values[] = {87, 45, 12};
    for (int i = 0; i < 3; ++i) {
        auto ind =
            place(stage, std::make_shared<Indicator>(3, false, 0xFFB040, 0x3A2A18, 5, 10, 7), 40 + 40.0 * i, 125);
        ind->setValue(values[i]);
    }

    caption(stage, "Water, food, money: 12-wheel counters", 40, 160);
    auto water = place(stage, std::make_shared<Counter>(12), 40, 185);
    auto money = place(stage, std::make_shared<Counter>(12), 200, 185);
    caption(stage, "Ammunition and first-aid kits", 40, 215);
    auto loaded = place(stage, std::make_shared<Counter>(3), 40, 240);
    auto reserve = place(stage, std::make_shared<Counter>(3), 90, 240);
    auto kits = place(stage, std::make_shared<Counter>(2), 140, 240);
    water->setCounter(48250);
    money->setCounter(1907365);
    loaded->setCounter(30);
    reserve->setCounter(240);
    kits->setCounter(3);
    runner.step(35); // every wheel has arrived
    money->setCounter(1907368);
    runner.step(3); // the money's units wheel mid-roll
    ASSERT_TRUE(runner.save(outPath("indicator_displays.png")));

    // a lit bitmap segment stands out from the unlit base; the 4 of 1234.5 lights its middle
    const int digitLeft = 40 + 15 * 7; // second digit from the right
    EXPECT_GT(brightness(runner.pixel(digitLeft + 6, 65)), brightness(runner.pixel(40 + 6, 65)) + 40);
    // a counter window shows a light digit over darker noise
    int light = 0;
    for (int x = 40 + 116; x < 40 + 126; ++x)
        for (int y = 185; y < 196; ++y) light += brightness(runner.pixel(x, y)) > 150;
    EXPECT_GT(light, 3);

    for (auto c : {water, money, loaded, reserve, kits}) c->remove();
}

} // namespace
