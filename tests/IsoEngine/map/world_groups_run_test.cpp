#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/fake_host.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Stage.h"

namespace q2 {
namespace {

using testing::FakeHost;

constexpr int seed = 4242;
constexpr int runFrames = 3000;
constexpr int subStepsPhase = 7, behaviourPhase = 13, despawnPhase = 15, spawnPhase = 22;

// A new free-play world run frame by frame through the map's frame handler: the player drives
// a wide circle past the first towns while bands of hostile factions spawn around it, fight
// each other, go home beaten, travel to towns and fall behind. Meetings with the player are
// waved off and a town entered is left at once, so the world keeps running.
class WorldGroupsRun : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Random::reseed(seed);
        rt::SeededRandom::setSeed(seed);
        stage.addChild(node);
        game = std::make_unique<GameData>(node, &host, GameData::SavedArgument{}, false, 2, nullptr);
        game->seed = seed;
        for (const auto& [a, b] : {std::pair{1, 2}, {2, 3}, {3, 4}, {1, 4}, {2, 22}})
            game->setFactionRelations(a, b, -60);
        you = game->Caravans.front();
        const int sx = int(std::floor(you->x / game->squareSize)), sy = int(std::floor(you->y / game->squareSize));
        for (const int type : {1, 2, 3, 4, MapMode::travellersType})
            for (int x = sx - 8; x <= sx + 8; ++x)
                for (int y = sy - 8; y <= sy + 8; ++y) game->setSquareValue(x, y, "group", type, 0.3);
        game->interactWithFriendlyCaravans = false;
        game->gameSpeed = 3;
        you->moving = true;
        game->setMode(GameData::travelMode);
        map = game->mapMode;
        map->phaseSpy = [this](int phase) {
            settle();
            lastPhase = phase;
            if (phase == subStepsPhase) beforeSubSteps = caravans();
            if (phase > subStepsPhase) subStepsDone = true;
            if (phase == spawnPhase) beforeSpawns = caravans();
            return true;
        };
    }
    void TearDown() override {
        map->phaseSpy = {};
        game->remove();
    }

    std::set<const Caravan*> caravans() const {
        std::set<const Caravan*> out;
        for (const auto& c : game->Caravans) out.insert(c.get());
        return out;
    }

    // The caravans that went inactive since the last look, put down to the phase that ran.
    void settle() {
        std::set<const Caravan*> now;
        for (const auto& c : game->Caravans)
            if (c->active) now.insert(c.get());
        for (const Caravan* c : active)
            if (!now.count(c)) ++endedIn[lastPhase];
        active = std::move(now);
    }

    // One frame; false once the world could not go on.
    bool frame() {
        // The player's people are kept well: the run is about the others.
        for (const auto& person : you->People) {
            person->hunger = person->thirst = 0;
            person->setWeight(person->idealWeight);
            person->setHP(person->maxHP());
        }
        you->moving = true;
        beforeSubSteps.clear();
        beforeSpawns.clear();
        subStepsDone = false;
        stage.dispatchFrame();
        settle();
        lastPhase = 0;
        if (!map->dialoguesOpen.empty()) {
            ++meetings;
            map->closeAllDialogues();
        }
        // The daily reminder to save is read and put away.
        if (game->tutorialOn) game->tutorialProceed();
        if (game->mode == GameData::townMode) {
            ++townsEntered;
            game->setMode(GameData::travelMode);
        }
        you->direction += 0.002 * game->gameSpeed;
        return game->mode == GameData::travelMode;
    }

    // The grid holds the world's caravans that took part in a sub-step, each once and in its
    // own cell, and nothing else; nobody refers to a caravan outside the world, each distance
    // row still matches its nearby list, and nobody active stands nowhere.
    void expectWorldAndGridAgree() {
        const std::set<const Caravan*> world = caravans();
        std::map<const Caravan*, int> listed;
        for (const auto& [sx, column] : game->Squares)
            for (const auto& [sy, cell] : column)
                for (const auto& c : cell.Caravans) {
                    ASSERT_TRUE(world.count(c.get())) << "a caravan out of the world in cell " << sx << ", " << sy;
                    ASSERT_EQ(c->squareX, sx);
                    ASSERT_EQ(c->squareY, sy);
                    ASSERT_EQ(c->prevSquareX, sx);
                    ASSERT_EQ(c->prevSquareY, sy);
                    ++listed[c.get()];
                }
        for (std::size_t i = 0; i < game->Caravans.size(); ++i) {
            const std::shared_ptr<Caravan>& c = game->Caravans[i];
            if (!std::isnan(c->prevSquareX)) {
                ASSERT_EQ(listed[c.get()], 1) << "type " << c->type << " at " << c->x << ", " << c->y;
            }
            // Every group that was in the world when the sub-steps ran to their end is on the
            // grid; those made later enter it with the next frame.
            const bool stepped =
                subStepsDone && beforeSubSteps.count(c.get()) && (beforeSpawns.empty() || beforeSpawns.count(c.get()));
            if (stepped && c->active && c->category != CaravanCategory::route) {
                ASSERT_FALSE(std::isnan(c->prevSquareX)) << "type " << c->type << " at " << c->x << ", " << c->y;
            }
            if (c->active) {
                ASSERT_TRUE(std::isfinite(c->x) && std::isfinite(c->y)) << "type " << c->type;
            }
            for (const Caravan* o : c->nearbyCaravans) ASSERT_TRUE(world.count(o));
            // The distance rows moved with the caravans the frame removed.
            if (i < map->betweenCaravans.size() && c->active && c->category != CaravanCategory::route) {
                ASSERT_EQ(map->betweenCaravans[i].size(), c->nearbyCaravans.size()) << "row " << i;
            }
            for (const Caravan* o : c->recentlyInteractedCaravans) ASSERT_TRUE(world.count(o));
        }
    }

    FakeHost host{"world_groups_run"};
    rt::Stage stage;
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<GameData> game;
    std::shared_ptr<MapMode> map;
    std::shared_ptr<Caravan> you;
    std::set<const Caravan*> active, beforeSubSteps, beforeSpawns;
    bool subStepsDone = false;
    std::map<int, int> endedIn; // phase -> caravans that went inactive in it
    int lastPhase = 0;
    int meetings = 0, townsEntered = 0;
};

TEST_F(WorldGroupsRun, BandsFightRetreatDissolveAndFallBehindWhileTheGridKeepsUp) {
    for (int n = 0; n < runFrames; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(frame()) << "mode " << game->mode;
        expectWorldAndGridAgree();
        if (HasFatalFailure()) return;
        // Now and then the newest band heads home beaten, as a battle with the player leaves it.
        if (n % 50 == 0 && game->Caravans.size() > 1) {
            Caravan& beaten = *game->Caravans.back();
            if (beaten.category == CaravanCategory::randomGroup) {
                beaten.category = CaravanCategory::retreating;
                game->directCaravanToNearestTown(beaten);
            }
        }
    }
    RecordProperty("battles", endedIn[subStepsPhase]);
    RecordProperty("dissolutions", endedIn[behaviourPhase]);
    RecordProperty("despawns", endedIn[despawnPhase]);
    RecordProperty("meetings", meetings);
    RecordProperty("towns", townsEntered);
    EXPECT_GT(endedIn[subStepsPhase], 0) << "no battle";
    EXPECT_GT(endedIn[behaviourPhase], 0) << "no dissolution";
    EXPECT_GT(endedIn[despawnPhase], 0) << "no despawn";
    for (const auto& [phase, count] : endedIn)
        EXPECT_TRUE(phase == subStepsPhase || phase == behaviourPhase || phase == despawnPhase)
            << count << " caravans ended in phase " << phase;
}

} // namespace
} // namespace q2
