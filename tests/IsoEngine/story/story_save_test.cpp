/*
 * Fills a game with accepted, completed and failed quests and with story squads, saves it to bytes
 * and loads those into a second game. The two are compared first as whole save records, where an
 * empty difference means equal, then on the quests and squads by hand. A quest accepted in the
 * loaded copy at the end shows that its story still reacts.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "IsoEngine/game/save_fixture.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2::testing {
namespace {

// What the story leaves in the world, squads, roles and quests, comes back from a save.
TEST(StorySave, SquadsRolesAndQuestsLoadBackEqual) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    FakeHost host("story_save");
    rt::SeededRandom::setSeed(7);
    GameData game(nullptr, &host, GameData::SavedArgument{}, true);
    game.seed = 7;
    for (int quest : {1, 3, 5, 41}) game.storyInterface.acceptQuest(quest);
    game.storyInterface.completeQuest(5);
    game.storyInterface.failQuest(1);
    StoryEngine engine(game);
    SquadOrder order;
    order.caravanType = generatedType();
    order.fromTown = 20;
    order.count = 3;
    order.people = 4;
    order.role = 10;
    order.keepDistance = true;
    order.supplies = {{{65, 10}}, 8, 83};
    order.formation = {SquadFormation::Kind::ring, -1, 100, false, true};
    engine.spawnSquads(order);
    engine.createNariziansSquad();
    // What every loaded game gets anyway, so a round trip changes nothing else.
    game.displayedTutorials[34] = true;
    game.Story->specificReputations[0] = 0;
    game.Towns[2]->locations[1].visible = false;

    const std::vector<std::uint8_t> bytes = game.generateSave();
    ASSERT_FALSE(bytes.empty());
    GameData copy(nullptr, &host, 1);
    ASSERT_TRUE(copy.load(bytes)) << copy.loadError;
    EXPECT_EQ(firstDifference(unpack(bytes), copy.saveRecord()), "");

    // Of 1, 3, 5 and 41, completing 5 and failing 1 leaves two, and the list holds the one
    // accepted last in front.
    EXPECT_EQ(copy.Story->acceptedQuests, (std::vector<int>{41, 3}));
    EXPECT_EQ(copy.Story->completedQuests, std::vector<int>{5});
    EXPECT_EQ(copy.Story->failedQuests, std::vector<int>{1});
    ASSERT_EQ(copy.Caravans.size(), game.Caravans.size());
    // The Narizians squad was created last and sits at the back, so the place before it belongs to
    // the last of the three ordered squads, whose role was 10.
    const Caravan& guard = *copy.Caravans[copy.Caravans.size() - 2];
    EXPECT_EQ(guard.specialPurpose, 10);
    EXPECT_EQ(guard.category, CaravanCategory::storyMission);
    EXPECT_TRUE(guard.guardPosition && guard.looseGuard && guard.keepDistance && guard.staticMode);
    EXPECT_EQ(copy.Caravans.back()->specialPurpose, 6);
    EXPECT_EQ(copy.Caravans.back()->People.size(), 13u);
    EXPECT_EQ(copy.Caravans[0]->People.back()->specialPurpose, 1);
    // A loaded game runs the story too.
    copy.storyInterface.acceptQuest(2);
    EXPECT_TRUE(copy.Story->acceptedEmiliasQuest);
}

} // namespace
} // namespace q2::testing
