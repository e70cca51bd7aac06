/*
 * Checks how enslaving and freeing people moves entry 7 of the story's specific reputations. Each
 * case builds a fresh game with one player caravan, sets the starting value, makes one call and
 * compares the result exactly.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {
namespace {

// The worked example of the slavery reputation step by step, then further cases.
TEST(SlaveryReputation, EnslavingRaisesAndFreeingLowersIt) {
    struct Case {
        double start;
        bool enslave; // else free
        double enslavedAgo; // game seconds before freeing; NaN: never stamped
        bool anotherSlave;
        double after;
    };
    // NaN stands for a person without an enslavement time; subtracting it from the game time below
    // gives NaN again.
    const double never = Character::NaN;
    // Enslaving lifts a negative value to 0 and then adds 5, so -3 becomes 5. Freeing the last
    // slave costs 7 within 10800 seconds and 1 from then on: 0 gives -7 at 10799 but -1 at 10800.
    // With another slave left the cost is 2 or nothing, so 3 becomes 1 and 1 stays 1. A missing
    // time counts as long ago.
    const Case cases[] = {
        {0, true, never, false, 5},   {5, false, 3600, false, -2},  {5, false, 20000, false, 4},
        {-3, true, never, false, 5},  {1, false, 20000, true, 1},   {1, false, 20000, false, 0},
        {0, false, 10799, false, -7}, {0, false, 10800, false, -1}, {10, false, 20000, false, 9},
        {10, false, 3600, false, 3},  {3, false, 3600, false, -4},  {3, false, 3600, true, 1},
        {0, false, never, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + (c.enslave ? " enslaved" : " freed ") + std::to_string(c.enslavedAgo));
        GameData game;
        game.Story = std::make_shared<Qavrelin2MainStory>();
        auto player = std::make_shared<Caravan>(0, nullptr, &game);
        game.Caravans.push_back(player);
        CharacterSettings s;
        s.category = PersonCategory::slave;
        auto person = std::make_shared<Character>(s);
        player->addPerson(person);
        // The second slave stays in the caravan, so the freed person is not the last one.
        if (c.anotherSlave) player->addPerson(std::make_shared<Character>(s));
        game.Story->specificReputations[7] = c.start;
        if (c.enslave) {
            game.enslaveAPerson(person.get());
            EXPECT_EQ(person->enslavedAt, game.Time);
        } else {
            person->enslavedAt = game.Time - c.enslavedAgo;
            game.freeASlave(*person);
        }
        EXPECT_EQ(game.Story->specificReputations[7], c.after);
    }
}

TEST(SlaveryReputation, EnslavingWithoutAPersonStillCounts) {
    GameData game;
    game.Story = std::make_shared<Qavrelin2MainStory>();
    // Without a person there is nobody to stamp, yet each call adds 5.
    game.enslaveAPerson();
    game.enslaveAPerson();
    EXPECT_EQ(game.Story->specificReputations[7], 10);
}

} // namespace
} // namespace q2
