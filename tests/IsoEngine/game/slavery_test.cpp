#include <memory>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {
namespace {

TEST(Slavery, EnslavingRaisesAndFreeingLowersTheSlaveryReputation) {
    struct Case {
        double start;
        double enslavedAgo; // game seconds; NaN: never stamped
        bool anotherSlave;
        double afterFreeing;
    };
    const double never = Character::NaN;
    const Case cases[] = {
        {10, 20000, false, 9}, {10, 3600, false, 3}, {3, 3600, false, -4}, {3, 3600, true, 1}, {0, never, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        GameData game;
        game.Story = std::make_shared<Qavrelin2MainStory>();
        auto player = std::make_shared<Caravan>(0, nullptr, &game);
        game.Caravans.push_back(player);
        CharacterSettings s;
        s.category = PersonCategory::slave;
        auto freed = std::make_shared<Character>(s);
        player->addPerson(freed);
        if (c.anotherSlave) player->addPerson(std::make_shared<Character>(s));
        freed->enslavedAt = game.Time - c.enslavedAgo;
        game.Story->specificReputations[7] = c.start;
        game.freeASlave(*freed);
        EXPECT_EQ(game.Story->specificReputations[7], c.afterFreeing);
    }
    GameData game;
    game.Story = std::make_shared<Qavrelin2MainStory>();
    Character person;
    game.Story->specificReputations[7] = -3;
    game.enslaveAPerson(&person);
    EXPECT_EQ(game.Story->specificReputations[7], 5);
    EXPECT_EQ(person.enslavedAt, game.Time);
    game.enslaveAPerson();
    EXPECT_EQ(game.Story->specificReputations[7], 10);
}

} // namespace
} // namespace q2
