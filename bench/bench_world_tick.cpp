// The world tick at top speed: the preset world with every route caravan on its road and 30
// random groups within 400 units of the moving player's caravan. After 120 frames to settle,
// the median of 3600 frames of the map's whole frame handler at speed 3, with no render.
#include "BenchTiming.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/world_driver.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Container.h"

using namespace q2;
using std::numbers::pi;

namespace {

constexpr int groups = 30;
constexpr double groupRange = 400;
constexpr int settleFrames = 120, timedFrames = 3600;
constexpr int framesADay = 120; // at speed 3

void addEveryRouteCaravan(GameData& game) {
    game.missingRoutes.clear();
    for (const auto& [number, route] : Presets::tables().caravanRoutes) game.createCaravanOnRoute(number);
}

// Types as the world spawns them: those with a chance somewhere on the map.
std::vector<int> randomGroupTypes() {
    std::vector<int> types;
    for (const RandomGroupPreset& area : Presets::tables().RandomGroups) types.push_back(area.type);
    return types;
}

// Its fighters take the type's faction, the prisoners and slaves any other.
void takeFactions(Caravan& group) {
    const double faction = group.faction();
    const double others = double(Presets::tables().FactionRelations.size()) - 1;
    for (const auto& person : group.People) {
        const bool fighter =
            person->category == PersonCategory::volunteer || person->category == PersonCategory::mercenary;
        if (fighter && std::isfinite(faction)) person->faction = int(faction);
        else if (!fighter && others >= 1) person->faction = 1 + int(rt::Random::real() * others);
    }
}

// Groups set up as the random-group phase leaves them, spread over the disc around the
// player and heading within a quarter turn of the player's course.
void addRandomGroups(GameData& game) {
    const std::vector<int> types = randomGroupTypes();
    if (types.empty()) return;
    const Caravan& player = *game.Caravans.at(0);
    for (int i = 0; i < groups; ++i) {
        auto group = std::make_shared<Caravan>(types[std::size_t(i) % types.size()], game.mapMode->mapSymbols, &game);
        game.Caravans.push_back(group);
        game.equipRandomCaravan(*group);
        takeFactions(*group);
        const double angle = 2 * pi * rt::Random::real();
        const double distance = groupRange * std::sqrt(rt::Random::real()) * 0.95;
        group->x = player.x + std::sin(angle) * distance;
        group->y = player.y - std::cos(angle) * distance;
        group->direction = std::fmod(player.direction - pi / 2 + pi * rt::Random::real() + 2 * pi, 2 * pi);
        group->moving = true;
        group->category = CaravanCategory::randomGroup;
        group->hunt = false;
        group->staticMode = true;
        group->update();
    }
}

} // namespace

int main() {
    rt::Random::reseed(1);
    rt::SeededRandom::setSeed(1);
    GameData game(std::make_shared<rt::Container>(), nullptr);
    game.seed = 1;
    q2::testing::WorldDriver driver(game);
    game.Caravans.at(0)->moving = true;
    driver.tendPlayer();
    addEveryRouteCaravan(game);
    addRandomGroups(game);

    MapMode& map = *game.mapMode;
    std::vector<double> samples;
    for (int frame = 0; frame < settleFrames + timedFrames; ++frame) {
        if (frame % framesADay == 0) driver.tendPlayer();
        driver.takeBackTheMap();
        const bench::Clock::time_point start = bench::Clock::now();
        map.frameHandler();
        if (frame >= settleFrames) samples.push_back(bench::msSince(start));
        if (game.mode == GameData::gameOverMode) {
            std::fprintf(stderr, "the game ended at frame %d\n", frame);
            return 1;
        }
    }
    std::size_t active = 0;
    for (const auto& caravan : game.Caravans) active += caravan && caravan->active;
    std::printf("world_tick_top_speed: %.3f ms (%zu caravans at the end)\n", bench::median(samples), active);
    return 0;
}
