/*
 * Fires story events 87 to 90 and 107 to 109 one by one in a prepared game and checks what they
 * leave in story flags, quests, towns, cargo and caravans. The class below adds builders and
 * readers for that state, while approveNewest() answers an event's pop-up so that the checks after
 * it see the outcome. Tests with several situations call reset() before setting up the next one
 * and look their towns up again afterwards. Events 107 and 108 share one game, since the second
 * uses up cargo the first brought.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameOverScreen.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/story_events_fixture.h"

namespace q2::testing {
namespace {

class StoryEvents87to109 : public StoryEvents {
protected:
    // The person is added to the caravan before role and category are set, so addPerson() runs
    // while both still have the values from empty settings.
    std::shared_ptr<Character> joinAs(int role, int category = PersonCategory::storyCharacter) {
        auto person = std::make_shared<Character>(CharacterSettings{});
        player->addPerson(person);
        person->specialPurpose = role;
        person->category = category;
        return person;
    }
    int peopleOfRole(int role) {
        int n = 0;
        for (const auto& p : player->People)
            if (p->specialPurpose == role) ++n;
        return n;
    }
    // A type that is not aboard counts as 0, so callers can compare amounts without testing for a
    // null stack.
    double cargo(int type) {
        const Item* stack = player->findCargo(type);
        return stack ? stack->amount() : 0;
    }
    // Keeps the order in which the records are listed, so comparing with a one-element vector also
    // fails when an extra pop-up is open.
    std::vector<int> popUps() {
        std::vector<int> numbers;
        for (const auto& record : game->mapMode->openDialoguesData) numbers.push_back(record.num);
        return numbers;
    }
    // Gives one worker count per matching industry: {21} means exactly one industry with 21
    // workers, and an empty result means there is none. Null slots are skipped.
    std::vector<double> industriesOf(int town, int type) {
        std::vector<double> workers;
        for (const auto& i : townNumber(town).industries)
            if (i && i->type == type) workers.push_back(i->employees);
        return workers;
    }
    // Returns an empty string when another screen is showing, so a missing game over fails the
    // text comparison instead of dereferencing null.
    std::string gameOverText() {
        const auto over = std::dynamic_pointer_cast<GameOverScreen>(game->currentScreenContainer);
        return over ? over->description->text() : std::string();
    }
    // Needs at least one open dialogue, because back() on an empty list is undefined. The ASSERT
    // leaves only this helper, so the calling test goes on to its own checks.
    void approveNewest() {
        auto box = std::dynamic_pointer_cast<YesNoDialogue>(game->mapMode->dialoguesOpen.back());
        ASSERT_TRUE(box && box->onApprove);
        box->onApprove();
    }
};

TEST_F(StoryEvents87to109, TheFallOfTown5EndsItAndLeavesThePopUpToJudgeWhoWasNear) {
    townNumber(5).active = true;
    // Quest 25 must be on the list beforehand, or its absence after the event would prove nothing.
    story().acceptedQuests = {25};
    fire(87);
    EXPECT_TRUE(story().madeQubbaInactive);
    EXPECT_TRUE(story().federationAttackStarted);
    EXPECT_TRUE(story().federationCapturedQubba); // by event 82 too
    EXPECT_FALSE(townNumber(5).active);
    EXPECT_FALSE(has(story().acceptedQuests, 25)); // event 82 ran
    // Event 82 ran without its own pop-up: only 32 is open.
    EXPECT_EQ(popUps(), std::vector<int>{32});
}

TEST_F(StoryEvents87to109, FreedPeopleAtTown15BuildIndustriesByHowManyArrived) {
    struct Row {
        int ofRole14;
        bool leader;
        std::vector<double> type9, type24;
        bool questDone;
    };
    // The type 9 industry gets 21 workers whether 1 or 25 people arrive. The type 24 one gets half
    // the arrivals, so 2 give 1 worker, but a single arrival founds none. With no arrivals nothing
    // is built and quest 38 fails.
    const Row rows[] = {
        {24, true, {21}, {13}, true}, // 25 arrive: half is 12.5, rounded up
        {2, false, {21}, {1}, true},
        {0, true, {21}, {}, true},
        {0, false, {}, {}, false},
    };
    for (const Row& row : rows) {
        const int arriving = row.ofRole14 + (row.leader ? 1 : 0);
        SCOPED_TRACE(arriving);
        reset();
        // Taken after reset(), so that it refers to the town of the current row's game.
        Town& bunker = townNumber(15);
        bunker.industries.clear();
        bunker.locations.at(3).visible = false;
        bunker.population = 40;
        story().takingYourMenToBunker = true;
        story().acceptedQuests = {38};
        for (int i = 0; i < row.ofRole14; ++i) joinAs(14);
        if (row.leader) joinAs(15, PersonCategory::prisoner);
        joinAs(0, PersonCategory::volunteer); // an ordinary crew member stays
        engine->equipScriptedPerson(*player, *player->People.back(), 20, 1, true, std::nullopt);
        // Index 0 is the starting person, so index 1 is the first to join in this row. In the last
        // row that would be the volunteer, who stays, hence the condition.
        if (arriving > 0) engine->equipScriptedPerson(*player, *player->People[1], 22, 1, true, 21);
        fire(88);
        EXPECT_TRUE(story().tookYourPeopleToBunker);
        EXPECT_FALSE(story().takingYourMenToBunker);
        EXPECT_EQ(peopleOfRole(14) + peopleOfRole(15), 0);
        // The starting person and the volunteer remain in each row, however many left.
        EXPECT_EQ(player->People.size(), 2u);
        if (arriving > 0) {
            EXPECT_EQ(cargo(22), 1); // their kit stays aboard
        }
        EXPECT_EQ(bunker.population, 40 + arriving);
        EXPECT_EQ(industriesOf(15, 9), row.type9);
        EXPECT_EQ(industriesOf(15, 24), row.type24);
        for (const auto& i : bunker.industries) EXPECT_FALSE(i->forSale);
        EXPECT_EQ(completed(38), row.questDone);
        EXPECT_EQ(failed(38), !row.questDone);
        // Location 3 was hidden during set-up, so finding it visible shows that the event opened
        // it, which happens only when the role 15 person arrives.
        EXPECT_EQ(visible(15, 3), row.leader);
        EXPECT_EQ(startPoint(1), row.leader ? 2023 : -1);
        EXPECT_EQ(story().bunkerExtinctionPhase, 1);
    }
}

TEST_F(StoryEvents87to109, FreedPeopleAtTown5LeaveTheRole15OneInTheCaravan) {
    townNumber(5).population = 100;
    story().takingYourMenToQubba = true;
    for (int i = 0; i < 3; ++i) joinAs(14);
    // Unlike event 88, this one neither moves nor counts the role 15 person: four are aboard,
    // three leave, and 100 becomes 103.
    joinAs(15);
    fire(89);
    EXPECT_TRUE(story().tookYourPeopleToQubba);
    EXPECT_FALSE(story().takingYourMenToQubba);
    EXPECT_EQ(peopleOfRole(14), 0);
    EXPECT_EQ(peopleOfRole(15), 1);
    EXPECT_EQ(townNumber(5).population, 103);
}

TEST_F(StoryEvents87to109, ADeliveryIntoATownLeftBelowNoneEndsAtNone) {
    townNumber(5).population = -10; // an old loss taken past zero
    joinAs(14);
    fire(89);
    // One arrival would bring -10 only to -9, so the result has to be raised to 0 rather than left
    // as a plain sum.
    EXPECT_EQ(townNumber(5).population, 0);
}

TEST_F(StoryEvents87to109, TheVerdictIsTheFirstRuleThatHolds) {
    struct Row {
        std::string name;
        double intelligence, reputation1, reputation2, relation18;
        int verdict;
    };
    // The order of the rules matters. Intelligence 3 is also below the 5 that gives 6682, yet it
    // must give 6679, so the lower limit is tested first. The fourth and fifth rows reach the same
    // text by different routes, one by intelligence and one by the relation.
    const Row rows[] = {
        {"intelligence 3 whatever else", 3, 50, 50, 900, 6679},
        {"reputation 2 at 4", 8, 50, 4, 900, 6680},
        {"reputation 1 at 1, faction 18 at 600", 8, 1, 10, 600, 6681},
        {"intelligence 5", 5, 50, 10, 900, 6682},
        {"relation 499 with honour", 8, 5, 10, 499, 6682},
        {"otherwise", 8, 5, 10, 700, 6683},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        game->setMode(1);
        player->People.front()->baseIntelligence = row.intelligence;
        story().specificReputations[1] = row.reputation1;
        story().specificReputations[2] = row.reputation2;
        game->setFactionRelations(0, 18, row.relation18);
        fire(90);
        EXPECT_EQ(game->mode, GameData::gameOverMode);
        const int gender = player->People.front()->gender;
        // The screen joins text 6678 and the verdict with one space, both fetched for the player's
        // gender.
        EXPECT_EQ(gameOverText(), Texts::fetch(6678, gender) + " " + Texts::fetch(row.verdict, gender));
    }
}

TEST_F(StoryEvents87to109, TheBombComesWithFuelAsFarAsTheCaravanCanHoldIt) {
    fire(107);
    ASSERT_FALSE(player->Transport.empty());
    EXPECT_EQ(player->Transport.back()->type, 13);
    EXPECT_EQ(cargo(169), 3);
    EXPECT_EQ(cargo(208), 1);
    EXPECT_EQ(cargo(206), 1);
    // As much of the 974 litres as the three drums and the vehicle's tank hold.
    const double room = player->maxLiquidAmountBeforeDistribution(ItemType::fuel) + cargo(ItemType::fuel);
    // Here 208 is litres per drum, not the item type 208 checked above. Three drums make 624, a
    // lower bound that stops the next check from passing with hardly any room.
    EXPECT_GE(room, 3 * 208);
    EXPECT_EQ(cargo(ItemType::fuel), std::min(974.0, room));
    EXPECT_TRUE(has(story().acceptedQuests, 48));
    EXPECT_TRUE(visible(5, 8));

    // Set, it is stamped and leaves the cargo.
    game->Time = 5000;
    fire(108);
    EXPECT_TRUE(story().bombSet);
    EXPECT_EQ(story().bombSetAt, 5000);
    EXPECT_EQ(cargo(208), 0);
}

TEST_F(StoryEvents87to109, TheBombGoesOffAndTheWorldTurnsAwayFromTown5) {
    story().acceptedQuests = {48};
    // Both relations start from 0, so the -300 and 300 expected below do not depend on the new
    // game's values.
    game->setFactionRelations(17, 18, 0);
    game->setFactionRelations(0, 17, 0);
    game->createCaravanOnRoute(0); // its route starts at town 5
    game->createCaravanOnRoute(2); // never comes near it
    // Both caravans are picked out before the event fires, while they are still the last two in
    // the list, in the order they were created.
    const auto touching = game->Caravans[game->Caravans.size() - 2];
    const auto elsewhere = game->Caravans.back();
    fire(109);
    EXPECT_TRUE(story().bombExploded);
    EXPECT_TRUE(completed(48));
    EXPECT_EQ(startPoint(31), 2082);
    EXPECT_TRUE(story().federationCapturedQubba); // event 82
    EXPECT_EQ(game->getFactionRelations(17, 18), -300);
    EXPECT_EQ(game->getFactionRelations(0, 17), 300);
    EXPECT_FALSE(townNumber(5).active);
    EXPECT_EQ(touching->category, CaravanCategory::storyGoingHome);
    // Checked first because a NaN destination differs from 5 and would slip through the next
    // comparison.
    ASSERT_TRUE(std::isfinite(touching->nowGoingToTown));
    EXPECT_NE(touching->nowGoingToTown, 5);
    EXPECT_EQ(elsewhere->category, CaravanCategory::route);
    EXPECT_EQ(popUps(), std::vector<int>{47});
}

TEST_F(StoryEvents87to109, TheBlastTakesWhatIsNearTown5OrTheGameWithThePlayerInIt) {
    const Town& doomed = townNumber(5);
    // Beyond 100: the groups near the town are gone, the player goes on.
    player->x = doomed.x() + 150;
    player->y = doomed.y();
    const auto near = addCaravan(1);
    near->x = doomed.x() + 60;
    near->y = doomed.y();
    fire(109);
    // The losses are looked at only after the pop-up is approved. The caravan at distance 60 is
    // gone, while the player at 150 is outside the limit of 100.
    approveNewest();
    EXPECT_FALSE(near->active);
    EXPECT_TRUE(player->active);
    EXPECT_NE(game->mode, GameData::gameOverMode);

    reset();
    game->setMode(1);
    // The town is looked up again because the reference above belongs to the game before reset().
    // At distance 50 the player is now within the blast.
    player->x = townNumber(5).x() + 50;
    player->y = townNumber(5).y();
    fire(109);
    approveNewest();
    EXPECT_EQ(game->mode, GameData::gameOverMode);
}

} // namespace
} // namespace q2::testing
