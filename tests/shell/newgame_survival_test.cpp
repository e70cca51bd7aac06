// A newcomer's first trip: a new game of either mode, the nearest town in sight from the
// start, and a walk straight to it at top speed through the travel screen's real frames.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "shell/CharacterSetupScreen.h"
#include "shell_fixture.h"

namespace {

constexpr int keyTopSpeed = 51;
// A day at top speed is 120 frames; the first town must be reached well within one.
constexpr int frameCap = 120;

struct Start {
    const char* what;
    int mode;
    double accuracy; // the hero's, the sight's one attribute
};

class NewGameSurvival : public shellfx::ShellRun {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(q2::CatalogueLoader::reload().empty()); }

    q2::GameData& newGame(const Start& start) {
        main = std::make_shared<q2::Qavrelin2>();
        stage.addChild(main);
        main->setScreen(6);
        main->charSetupScreen->theCharacter->baseAccuracy = start.accuracy;
        main->setToMode = start.mode;
        main->setScreen(7);
        main->setScreen(8);
        h.step(2);
        q2::GameData& game = *main->GD->game();
        if (game.mode == q2::GameData::storyIntroMode) game.setMode(q2::GameData::travelMode);
        return game;
    }
    static int nearestTown(const q2::GameData& game) {
        const q2::Caravan& you = *game.Caravans[0];
        int best = -1;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (std::size_t t = 0; t < game.Towns.size(); ++t) {
            const auto& town = game.Towns[t];
            if (!town || !town->active) continue;
            const double d = std::hypot(town->x() - you.x, town->y() - you.y);
            if (d < bestDistance) bestDistance = d, best = int(t);
        }
        return best;
    }
};

TEST_F(NewGameSurvival, TheNearestTownIsInSightAndReachedWithWaterToSpare) {
    const Start starts[] = {
        {"story, default hero", 1, 5},
        {"story, poorest sight", 1, 1},
        {"free play, default hero", 2, 5},
        {"free play, poorest sight", 2, 1},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        q2::GameData& game = newGame(start);
        q2::Caravan& you = *game.Caravans[0];
        const int target = nearestTown(game);
        ASSERT_GE(target, 0);
        // The first game opens with the tutorial's windows: read and closed one by one.
        h.step();
        for (int n = 0; n < 20 && game.tutorialOn; ++n) {
            game.tutorialProceed();
            h.step();
        }
        ASSERT_FALSE(game.tutorialOn);
        // In sight: on the travel map now, and so on the route planner's chart.
        EXPECT_TRUE(game.Towns[std::size_t(target)]->discovered) << "town " << target;
        const rt::ContainerPtr& symbol = game.mapMode->townSymbols.at(target);
        ASSERT_TRUE(symbol->visible) << "town " << target;

        const rt::Point at = symbol->localToGlobal({0, 0});
        // The pointer rests on the town for a frame, which aims the heading, then presses.
        h.move(at.x, at.y);
        h.step();
        h.click(at.x, at.y);
        h.key(keyTopSpeed);
        ASSERT_EQ(game.gameSpeed, game.tripleSpeed);
        const double water = you.water();
        int frames = 0;
        while (!(you.overTown == target) && game.mode == q2::GameData::travelMode && frames++ < frameCap) h.step();

        EXPECT_EQ(you.overTown, target) << "after " << frames << " frames, at " << you.x << "," << you.y;
        EXPECT_NE(game.mode, q2::GameData::gameOverMode);
        ASSERT_FALSE(you.People.empty());
        EXPECT_GT(you.People[0]->HP(), 0);
        // Most of the water is still in the skins: days of walking in hand.
        EXPECT_GT(you.water(), water / 2);
        stop();
    }
}

} // namespace
