/*
 * Checks which story events and changes follow from switching the game between the map, battles
 * and towns. The tests put caravans with a special purpose on the map, start a battle or a visit
 * through setMode, and read the effects from the recorded story calls, the story's fields and the
 * caravans. Story mode is switched on in SetUp, and a test that calls reset has to switch it on
 * again and return to the map before going on.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/map/MapMode.h"
#include "modes_fixture.h"

namespace q2 {
namespace {

using Kind = StoryCall::Kind;

class StoryHooks : public testing::ModesGame {
protected:
    void SetUp() override {
        ModesGame::SetUp();
        game->storyMode = true;
        game->setMode(1);
    }

    // Keeps just the numbers of major events, in the order they were recorded, so other story
    // calls do not disturb the comparisons.
    std::vector<int> events() const {
        std::vector<int> out;
        for (const StoryCall& call : game->storyInterface.recordedCalls())
            if (call.kind == Kind::MajorEvent) out.push_back(call.number);
        return out;
    }

    // Puts an aggressive caravan with the given purpose on the map. NaN stands for no purpose,
    // which is why the tests check for it with isnan rather than by equality.
    std::shared_ptr<Caravan> group(double purpose) {
        auto caravan = addCaravan(3);
        caravan->specialPurpose = purpose;
        caravan->aggressive = true;
        return caravan;
    }

    void fight(const CaravanList& opponents) { game->setMode(2, CaravanList{player}, opponents); }

    // Grows the list when needed so that the town sits at its own number; slots added below it
    // stay null.
    void addTown(int n) {
        if (n >= int(game->Towns.size())) game->Towns.resize(std::size_t(n) + 1);
        game->Towns[std::size_t(n)] = std::make_shared<Town>(n, game.get(), Presets::tables().Towns().at(n));
    }
};

TEST_F(StoryHooks, TwoOpponentsOfOnePurposeTriggerTheClosingEventOnceAtTheSecond) {
    struct Case {
        double purpose;
        int event;
    };
    const Case cases[] = {{3, 8}, {9, 45}, {13, 64}, {10, 49}, {11, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.purpose);
        reset();
        game->storyMode = true;
        game->setMode(1);
        auto first = group(c.purpose), second = group(c.purpose);
        fight({first, second});
        const std::vector<int> fired = events();
        // Only the event in question is counted, since other events may fire in the same battle.
        // One firing for two opponents shows that the first left the event waiting for the second.
        EXPECT_EQ(std::count(fired.begin(), fired.end(), c.event), 1);
        // The purpose is gone for good, whatever the battle brings.
        EXPECT_TRUE(std::isnan(first->specialPurpose));
        EXPECT_TRUE(std::isnan(second->specialPurpose));
    }
}

TEST_F(StoryHooks, AGroupOfThePurposeLeftOnTheMapHoldsTheClosingEventBack) {
    auto met = group(9);
    // Same purpose, not part of the battle: while this group remains on the map, the purpose is
    // not finished and nothing fires.
    group(9); // still out there
    fight({met});
    EXPECT_TRUE(events().empty());

    reset();
    game->storyMode = true;
    // With this mission state the last group of purpose 9 brings event 63 in place of the 45
    // expected in the table above.
    game->Story->laMissionInProgress = 3;
    game->setMode(1);
    fight({group(9)});
    EXPECT_EQ(events(), std::vector<int>{63});
}

TEST_F(StoryHooks, ThePurposeFiveEventWaitsForTheLastOtherGroup) {
    auto a = group(5), b = group(5);
    fight({a});
    EXPECT_TRUE(events().empty());
    // An inactive group no longer counts as remaining. The second battle can use the same opponent
    // because this rule left its purpose at 5 after the first.
    b->active = false;
    game->setMode(1);
    fight({a});
    EXPECT_EQ(events(), std::vector<int>{19});
    EXPECT_EQ(a->specialPurpose, 5); // this rule leaves the purpose alone
}

// The anger comes once: fighting Drekar's own or anyone while faction 2 is hostile.
TEST_F(StoryHooks, CharacterNineTurnsAgainstThePlayerTheFirstTimeHisSideIsFought) {
    struct Case {
        double purpose;
        double relationWithFactionTwo;
        bool angry; // before the battle
        bool turns;
    };
    // A relation of -11 turns him and -10 does not, so the limit lies strictly below -10. Purposes
    // 1 and 3 turn him even at a relation of 0, and once he is angry neither way works again.
    const Case cases[] = {
        {1, 0, false, true},
        {3, 0, false, true},
        {Caravan::NaN, -11, false, true},
        {Caravan::NaN, -10, false, false},
        {1, 0, true, false},
        {Caravan::NaN, -30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.purpose) + " " + std::to_string(c.relationWithFactionTwo));
        reset();
        game->storyMode = true;
        // Each row holds relations to factions of lower number only, so the case's value is the
        // first entry of row 2.
        game->factionRelations = {{}, {0}, {c.relationWithFactionTwo, 0}};
        Qavrelin2MainStory& story = *game->Story;
        story.fafnirIsMadAtYou = c.angry;
        story.bailedByFafnir = true;
        story.characterRelations[9] = 10;
        game->setMode(1);
        fight({group(c.purpose)});
        // Turning takes 50 points off, from 10 to -40.
        EXPECT_EQ(story.characterRelations[9], c.turns ? -40 : 10);
        // The key is looked up with count first because indexing the map would create the entry.
        EXPECT_EQ(story.dialogueDefaults.count(9) > 0, c.turns);
        if (c.turns) {
            EXPECT_EQ(story.dialogueDefaults[9], 500);
        }
        EXPECT_EQ(story.bailedByFafnir, !c.turns);
        EXPECT_EQ(story.fafnirIsMadAtYou, c.angry || c.turns);
        // Only opponents of other purposes read, and so reveal, faction 2.
        EXPECT_EQ(game->revealedFactions[2], std::isnan(c.purpose));
    }
}

TEST_F(StoryHooks, AStoryGameChargesThreePointsPerPeacefulOpponent) {
    auto peaceful = group(Caravan::NaN);
    peaceful->aggressive = false;
    fight({peaceful, group(Caravan::NaN)});
    // Only one of the two opponents is peaceful, so the charge is 3 and not 6.
    EXPECT_EQ(game->Story->specificReputations[5], -3);
}

TEST_F(StoryHooks, ARouteCaravanMetInBattleQueuesItsRouteOnlyInAStoryGame) {
    for (bool story : {true, false}) {
        SCOPED_TRACE(story);
        reset();
        game->storyMode = story;
        game->setMode(1);
        auto trader = group(Caravan::NaN);
        trader->category = CaravanCategory::route;
        trader->route = 4;
        fight({trader});
        // In a story game the met caravan stops being a route caravan and its route 4 is noted as
        // missing. In free play both stay as they were.
        EXPECT_EQ(trader->category, story ? CaravanCategory::randomGroup : CaravanCategory::route);
        EXPECT_EQ(game->missingRoutes, story ? std::vector<int>{4} : std::vector<int>{});
    }
}

TEST_F(StoryHooks, FreePlayRunsNoHook) {
    // SetUp has already switched story mode on, so it is turned off here. The flags and the town
    // below would set off hooks in a story game, which gives the empty results their meaning.
    game->storyMode = false;
    addTown(15);
    player->overTown = 15;
    game->Story->reginsMenDefeated = true;
    game->Story->foundOutAboutTheBunker = true;
    for (double purpose : {1.0, 2.0, 3.0, 6.0, 9.0, 15.0, 19.0, 22.0}) {
        fight({group(purpose)});
        game->setMode(1);
    }
    game->setMode(4, 15, 1);
    game->setMode(1);
    EXPECT_TRUE(game->storyInterface.recordedCalls().empty());
    EXPECT_FALSE(game->Story->exitedBunker);
    EXPECT_TRUE(game->mapMode->openDialoguesData.empty());
}

TEST_F(StoryHooks, TheBunkerCaravanIsMadeExactlyOnceNorthOfTheTownHeadingSouth) {
    addTown(15);
    player->overTown = 15;
    const std::size_t before = game->Caravans.size();
    // The second visit repeats the same steps, and the caravan count afterwards shows that the
    // first one used up the occasion.
    for (int visit = 0; visit < 2; ++visit) {
        game->setMode(4, 15, 1);
        game->setMode(1);
    }
    ASSERT_EQ(game->Caravans.size(), before + 1);
    const Caravan& made = *game->Caravans.back();
    EXPECT_EQ(made.type, 6);
    EXPECT_EQ(made.People.size(), 2u);
    EXPECT_EQ(made.x, game->Towns[15]->x());
    // y grows towards the south, so 300 less is north of the town, and a direction of pi points
    // back down to it.
    EXPECT_EQ(made.y, game->Towns[15]->y() - 300);
    EXPECT_DOUBLE_EQ(made.direction, std::numbers::pi);
    EXPECT_TRUE(game->Story->exitedBunker);
}

TEST_F(StoryHooks, ReturningToTheMapMovesTheDialogueDefaultsAndAsksAboutTheBaby) {
    Qavrelin2MainStory& story = *game->Story;
    // Default 164 of character 1 is one that moves on, to 471, while 239 of character 2 has to
    // stay as it is.
    story.dialogueDefaults[1] = 164;
    story.dialogueDefaults[2] = 239;
    story.foundOutAboutTheBunker = true;
    player->overTown = 20;
    story.accompanyedByThum = true;
    // Mode 7 is entered with 3 and left for the map, and the single recorded call completes quest
    // 3.
    game->setMode(7, 3);
    game->setMode(1);
    EXPECT_EQ(story.dialogueDefaults[1], 471);
    EXPECT_EQ(story.dialogueDefaults[2], 239);
    EXPECT_TRUE(story.decidedWhatToDoWithTheBaby);
    EXPECT_EQ(game->mapMode->openDialoguesData, (std::vector<OpenDialogueRecord>{{22, {}}}));
    EXPECT_EQ(game->storyInterface.recordedCalls(), (std::vector<StoryCall>{{Kind::CompleteQuest, 3, {}}}));
}

TEST_F(StoryHooks, LeavingABattleRunsEvent72WhileTheTown68BandIsBeatenAndStillAlong) {
    game->Story->reginsMenDefeated = true;
    // The opponent has no purpose of its own, so the one event recorded comes from the flag set
    // above.
    fight({group(Caravan::NaN)});
    game->setMode(1);
    EXPECT_EQ(events(), std::vector<int>{72});
}

} // namespace
} // namespace q2
