#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "platform/core/Random.h"

namespace q2::testing {
namespace {

// The missions of character 32 played through a fixture desk: ask for work (the kind drawn
// by the conversation), carry it out on the map, report back, and take the next.
class MissionDesk : public Chapter {
protected:
    void SetUp() override {
        Chapter::SetUp();
        loadFixtureChapter("missions");
        rt::Random::reseed(32); // the towns drawn are the same on every run
        game->mapMode->enterTownCall = [](int) {};
    }
    void TearDown() override {
        rt::Random::clearInjectedDraws();
        Chapter::TearDown();
        unloadFixtureChapter();
    }
    // The conversation's draw of the kind: MathFunctions.random(1, 8) gives this one.
    void nextKind(int kind) { rt::Random::injectDraws({(kind - 1 + 0.5) / 8}); }
    void arriveAt(double town) {
        game->mapMode->playerArrival(int(town), false);
        game->storyInterface.executeQueuedEvents(10);
    }
    std::string townName(double t) { return townNumber(int(t)).name(); }
};

TEST_F(MissionDesk, AcceptCarryOutReportAndTakeTheNext) {
    game->Time = 1000;
    openAt(32, 2050);
    EXPECT_TRUE(offers("Have you any work"));
    EXPECT_FALSE(offers("The job is done"));
    EXPECT_FALSE(offers("It went wrong"));

    // Kind 5: medicine for town 1.
    nextKind(5);
    say("Have you any work");
    EXPECT_EQ(driver->entry(), 2056);
    EXPECT_EQ(story().qgMissionInProgress, 5);
    const double town1 = story().qgMissionTown1, owed = story().qgMissionAmount;
    EXPECT_EQ(line(), "Carry this medicine to " + townName(town1) + ".");
    EXPECT_TRUE(accepted(44));
    EXPECT_EQ(carried(63), owed);
    say("I am on my way");
    EXPECT_TRUE(driver->ended());

    // While it runs the desk has no other work.
    openAt(32, 2050);
    EXPECT_FALSE(offers("Have you any work"));
    EXPECT_FALSE(offers("The job is done"));
    say("Nothing for now");

    game->Time = 1000 + 7200;
    arriveAt(town1);
    EXPECT_TRUE(story().qgMissionCompleted) << "town " << town1;
    EXPECT_EQ(carried(63), 0);

    const double money = player->money;
    openAt(32, 2050);
    EXPECT_FALSE(offers("It went wrong"));
    say("The job is done");
    EXPECT_EQ(driver->entry(), 2060);
    const double reward = story().qgMissionCashReward;
    EXPECT_GE(reward, 5000);
    EXPECT_EQ(player->money, money + reward);
    EXPECT_NE(line().find("€"), std::string::npos);
    EXPECT_TRUE(driver->save("mission_desk_pay.png"));
    EXPECT_FALSE(accepted(44));
    EXPECT_EQ(story().qgMissionInProgress, 0);

    // Straight back to the desk for the next one: kind 1, two towns.
    say("Thank you");
    EXPECT_EQ(driver->entry(), 2050);
    nextKind(1);
    say("Have you any work");
    EXPECT_EQ(driver->entry(), 2052);
    EXPECT_EQ(line(), "Bring the people waiting in " + townName(story().qgMissionTown1) + " to " +
                          townName(story().qgMissionTown2) + ".");
    say("I am on my way");

    // The people lost on the way: the failure is the report offered.
    arriveAt(story().qgMissionTown1);
    EXPECT_EQ(story().qgMissionStage, 2);
    for (const auto& p : std::vector(player->People))
        if (p->specialPurpose == 16) player->removePerson(p.get(), false);
    game->setFactionRelations(0, 18, 0);
    openAt(32, 2050);
    EXPECT_FALSE(offers("The job is done"));
    say("It went wrong");
    EXPECT_EQ(driver->entry(), 2061);
    EXPECT_EQ(game->getFactionRelations(0, 18), -30);
    EXPECT_EQ(reputation(6), -10);
    EXPECT_FALSE(accepted(40));
    EXPECT_FALSE(failed(40));
    say("I understand");
    EXPECT_TRUE(offers("Have you any work"));
}

} // namespace
} // namespace q2::testing
