#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/fake_host.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/display/Container.h"
#include "world_driver.h"

namespace q2::testing {
namespace {

int count(const GameData& game, int role) {
    int n = 0;
    for (const auto& c : game.Caravans)
        if (c && c->active && c->specialPurpose == role) ++n;
    return n;
}

// The war around town 53 played on the world tick of a new story game: the attackers gather
// at town 5, march on town 53, the pirates join, the defence rises, and every loss is booked.
TEST(StoryWarRun, TheAttackOnTownFiftyThreeRunsItsPhasesToTheEnd) {
    rt::Random::reseed(53);
    rt::SeededRandom::setSeed(53);
    FakeHost host{"story_war_run"};
    auto node = std::make_shared<rt::Container>();
    GameData game(node, &host, GameData::SavedArgument{}, true, 1, nullptr);
    game.setMode(GameData::travelMode);
    Qavrelin2MainStory& s = *game.Story;
    // The player waits far away, out of the war's path.
    Caravan& you = *game.Caravans.front();
    you.moving = false;
    s.piratesWillAttack = true;
    game.storyInterface.executeMajorEvent(77);
    ASSERT_EQ(s.qubbaAttackPhase, 1);
    ASSERT_EQ(count(game, 17), 4);

    WorldDriver driver(game);
    driver.tend = true; // the player keeps alive meanwhile
    bool sawPhase2 = false, sawDefence = false;
    for (int day = 0; day < 40 && !s.qubbaCapturedTheFederation && !s.federationCapturedQubba && !s.bothSidesDestroyed;
         ++day) {
        ASSERT_TRUE(driver.day()) << driver.failure;
        sawPhase2 = sawPhase2 || s.qubbaAttackPhase == 2;
        if (s.federationStartedDefehse && !sawDefence) {
            sawDefence = true;
            // The defence rose when an attacker came within 200 of the town.
            EXPECT_EQ(count(game, 18), 5);
            const Town& target = *game.Towns[53];
            bool near = false;
            for (const auto& c : game.Caravans)
                if (c && c->active && c->specialPurpose == 17)
                    near = near || std::hypot(c->x - target.x(), c->y - target.y()) < 200 + 50;
            EXPECT_TRUE(near);
        }
        // The defenders fall one a day, as battles the player fights would take them; the map
        // books each loss, and with the last the attackers are sent on into the town.
        if (sawDefence)
            for (const auto& c : game.Caravans)
                if (c && c->active && c->specialPurpose == 18) {
                    c->active = false;
                    break;
                }
    }
    EXPECT_TRUE(sawPhase2);
    EXPECT_TRUE(s.piratesReleased);
    EXPECT_TRUE(sawDefence);
    EXPECT_TRUE(s.sentQubbaTroopsToAusz);
    EXPECT_FALSE(s.sentFederationTroopsToQubba);
    EXPECT_TRUE(s.qubbaCapturedTheFederation) << "after " << driver.days.size() << " days: " << count(game, 17)
                                              << " attackers, " << count(game, 18) << " defenders";
    game.remove();
}

} // namespace
} // namespace q2::testing
