#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "platform/core/Random.h"

namespace q2::testing {
namespace {

// The missions of character 32 played through his shipped menu: ask for work (the kind drawn
// by the conversation), carry it out on the map, report back, and take the next.
class MissionDesk : public Chapter {
protected:
    static constexpr int desk = 1996;
    void SetUp() override {
        Chapter::SetUp();
        story().askedHovaldAboutJob = true;
        rt::Random::reseed(32); // the towns drawn are the same on every run
        game->mapMode->enterTownCall = [](int) {};
    }
    void TearDown() override {
        rt::Random::clearInjectedDraws();
        Chapter::TearDown();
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
    openAt(32, desk);
    EXPECT_TRUE(offers("Have you a task"));
    EXPECT_FALSE(offers("The task is done"));
    EXPECT_FALSE(offers("The task went wrong"));

    // Kind 5: medicine for town 1.
    nextKind(5);
    say("Have you a task");
    say("I'll take it.");
    EXPECT_EQ(driver->entry(), 2056);
    EXPECT_EQ(story().qgMissionInProgress, 5);
    const double town1 = story().qgMissionTown1, owed = story().qgMissionAmount;
    EXPECT_EQ(line(), townName(town1) + " has run out of medicine. The crates are on your wagon; deliver them.");
    EXPECT_TRUE(accepted(44));
    EXPECT_EQ(carried(63), owed);
    say("I'm on my way.");
    EXPECT_TRUE(driver->ended());

    // While it runs the desk has no other work.
    openAt(32, desk);
    EXPECT_FALSE(offers("Have you a task"));
    EXPECT_FALSE(offers("The task is done"));
    say("Nothing today.");

    game->Time = 1000 + 7200;
    arriveAt(town1);
    EXPECT_TRUE(story().qgMissionCompleted) << "town " << town1;
    EXPECT_EQ(carried(63), 0);

    const double money = player->money;
    openAt(32, desk);
    EXPECT_FALSE(offers("The task went wrong"));
    say("The task is done");
    EXPECT_EQ(driver->entry(), 2060);
    const double reward = story().qgMissionCashReward;
    EXPECT_GE(reward, 5000);
    EXPECT_EQ(player->money, money + reward);
    EXPECT_NE(line().find("€"), std::string::npos);
    EXPECT_TRUE(driver->save("mission_desk_pay.png"));
    EXPECT_FALSE(accepted(44));
    EXPECT_EQ(story().qgMissionInProgress, 0);

    // Straight on to the next one: kind 1, two towns.
    say("Is there another task?");
    EXPECT_EQ(driver->entry(), 2051);
    nextKind(1);
    say("I'll take it.");
    EXPECT_EQ(driver->entry(), 2052);
    EXPECT_EQ(line(), "People in " + townName(story().qgMissionTown1) + " want to move to " +
                          townName(story().qgMissionTown2) +
                          ", and the road is too dangerous to walk alone. Take them there, every one of them.");
    say("I'll bring them.");

    // The people lost on the way: the failure is the report offered.
    arriveAt(story().qgMissionTown1);
    EXPECT_EQ(story().qgMissionStage, 2);
    for (const auto& p : std::vector(player->People))
        if (p->specialPurpose == 16) player->removePerson(p.get(), false);
    game->setFactionRelations(0, 18, 0);
    openAt(32, desk);
    EXPECT_FALSE(offers("The task is done"));
    say("The task went wrong");
    EXPECT_EQ(driver->entry(), 2061);
    EXPECT_EQ(game->getFactionRelations(0, 18), -30);
    EXPECT_EQ(reputation(6), -10);
    EXPECT_FALSE(accepted(40));
    EXPECT_FALSE(failed(40));
    EXPECT_TRUE(offers("Give me another chance."));
    say("I understand.");
    openAt(32, desk);
    EXPECT_TRUE(offers("Have you a task"));
}

} // namespace
} // namespace q2::testing
