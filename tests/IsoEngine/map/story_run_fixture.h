#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/fake_host.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace q2::testing {

// A new story game as the shell starts it, played through the screens and the map's frames:
// the opening screen's button, the map's boxes pressed where the player would press them.
class StoryRun : public ::testing::Test {
protected:
    static constexpr int enoughFrames = 5;

    void SetUp() override {
        rt::setClock([this] { return now; });
        rt::Random::reseed(39);
        rt::SeededRandom::setSeed(39);
        stage.addChild(node);
        game = std::make_unique<GameData>(node, &host, GameData::SavedArgument{}, true, 1, nullptr);
        game->setMode(GameData::storyIntroMode);
    }
    void TearDown() override {
        game->remove();
        rt::setClock({});
    }

    void press(const rt::DisplayObject& target, double x = 10, double y = 10) {
        runner.step();
        const rt::Point at = target.localToGlobal({x, y});
        now += 1000;
        runner.click(at.x, at.y);
    }
    // Frames until a dialogue is up; its number, 0 when none came.
    int framesUntilADialogue() {
        for (int n = 0; n < enoughFrames && game->mapMode->openDialoguesData.empty(); ++n) runner.step();
        return game->mapMode->openDialoguesData.empty() ? 0 : game->mapMode->openDialoguesData.back().num;
    }
    void setDownBy(int town) {
        Caravan& you = *game->Caravans.front();
        you.x = game->Towns.at(town)->x() + 10;
        you.y = game->Towns.at(town)->y();
        you.moving = false;
    }

    double now = 10000;
    FakeHost host{std::string("story_run_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    rt::Stage stage;
    rt::Headless runner{stage};
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<GameData> game;
};

} // namespace q2::testing
