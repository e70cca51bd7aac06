#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Container.h"
#include "world_driver.h"

namespace q2::testing {
namespace {

constexpr double worldSeed = 4242;
constexpr std::uint64_t unseededSeed = 77;
constexpr int days = 60;

struct Copy {
    std::vector<std::string> days;
    std::string failure;
    std::vector<std::uint8_t> save;
};

// A story game built from the shipped presets with both random sources fixed, as save bytes.
std::vector<std::uint8_t> presetSave() {
    rt::Random::reseed(unseededSeed);
    rt::SeededRandom::setSeed(worldSeed);
    GameData built(std::make_shared<rt::Container>(), nullptr, {}, true);
    built.seed = worldSeed;
    WorldDriver(built).tendPlayer();
    auto bytes = built.generateSave();
    built.remove();
    return bytes;
}

// The save loaded into a game of its own and run for `days` days at speed 3. The unseeded
// source is reseeded alike for each copy: the save cannot carry it.
Copy runCopy(const std::vector<std::uint8_t>& bytes) {
    rt::Random::reseed(unseededSeed + 1);
    GameData game(std::make_shared<rt::Container>(), nullptr, 1);
    Copy out;
    if (!game.load(bytes)) {
        out.failure = "the save did not load: " + game.loadError;
        return out;
    }
    game.finishInitialization();
    WorldDriver driver(game);
    driver.tend = true;
    driver.run(days);
    out.days = driver.days;
    out.failure = driver.failure;
    out.save = game.generateSave();
    game.remove();
    return out;
}

TEST(WorldDeterminism, TwoCopiesOfASavedGameRunSixtyDaysAlike) {
    const auto bytes = presetSave();
    ASSERT_FALSE(bytes.empty());

    const Copy a = runCopy(bytes);
    const Copy b = runCopy(bytes);
    for (std::size_t d = 0; d < std::min(a.days.size(), b.days.size()); ++d)
        ASSERT_EQ(a.days[d], b.days[d]) << "the copies first differ on day " << d + 1;
    ASSERT_EQ(a.failure, "") << "first copy";
    ASSERT_EQ(b.failure, "") << "second copy";
    ASSERT_EQ(a.days.size(), std::size_t(days));
    ASSERT_EQ(b.days.size(), std::size_t(days));
    ASSERT_FALSE(a.save.empty());
    EXPECT_TRUE(a.save == b.save) << "every day's summary matched, yet the saves differ";
}

} // namespace
} // namespace q2::testing
