/*
 * Places caravans on the battle field and checks where people, animals and carts come to stand.
 * Most tests fill the caravans first, enter the battle, and then read squares back from the field.
 * One shared spacing check gathers the squares of units and tall obstacles, then holds each person
 * against them, against the field's edge and against the other people. Two tests need no battle
 * screen: one adds a group straight to a bare field, the other tries the projection between map
 * and screen.
 */
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "IsoEngine/battle/battle_fixture.h"

namespace q2 {
namespace {

using testing::BattleScreen;

constexpr int horse = 1, wagon = 8; // an animal that pulls carts, and a cart; 1 x 2 squares each

class BattlePlacement : public BattleScreen {
protected:
    std::shared_ptr<TransportUnit> addUnit(Caravan& c, int type) {
        auto unit = std::make_shared<TransportUnit>(type);
        unit->setHealth(unit->maxHealth());
        c.addTransport(unit);
        return unit;
    }
    // The link is made from both ends, by plain addresses that keep neither unit alive, so the
    // caravan that was given the units has to outlast it.
    static void hook(TransportUnit& animal, TransportUnit& cart) {
        animal.cart = &cart;
        cart.attachedTo = &animal;
    }
    // Squares a unit covers, its anchor the largest corner.
    static std::set<std::pair<int, int>> footprint(const TransportUnit& u) {
        std::set<std::pair<int, int>> out;
        // A unit 2 wide with its anchor at x 10 starts at 10 - 2 + 1 = 9 and covers columns 9 and
        // 10.
        for (int x = int(u.squareX) - u.width() + 1; x <= u.squareX; ++x)
            for (int y = int(u.squareY) - u.height() + 1; y <= u.squareY; ++y) out.insert({x, y});
        return out;
    }
    // Everything that blocks placement but the people themselves.
    static std::set<std::pair<int, int>> blockers(const BattleField& f) {
        std::set<std::pair<int, int>> out;
        for (const auto& u : f.Transport)
            for (const auto& sq : footprint(*u)) out.insert(sq);
        for (const auto& o : f.obstacles) {
            const ObstacleType* t = Obstacle::row(o.type);
            // Elevation 1 or less does not block, and a type without a table row is passed over.
            // Fill squares are offsets: an obstacle at (10, 10) with a fill of (1, 0) blocks (11,
            // 10).
            if (t && t->elevation > 1)
                for (const auto& fill : t->fillSquares) out.insert({int(o.x + fill.x), int(o.y + fill.y)});
        }
        return out;
    }
    static void checkSpacing(const BattleField& f) {
        const auto blocked = blockers(f);
        for (std::size_t i = 0; i < f.Characters.size(); ++i) {
            const Character& p = *f.Characters[i];
            SCOPED_TRACE(p.name);
            EXPECT_TRUE(p.squareX >= 1 && p.squareY >= 1 && p.squareX <= f.gridWidth - 2 &&
                        p.squareY <= f.gridHeight - 2)
                << "on the outer ring at " << p.squareX << ", " << p.squareY;
            // The person's own square is tried with its eight neighbours, so even touching a unit
            // or tall obstacle at a corner fails.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    EXPECT_FALSE(blocked.count({int(p.squareX) + dx, int(p.squareY) + dy}))
                        << "by a unit or obstacle at " << p.squareX << ", " << p.squareY;
            // Starting at i + 1 compares each pair once. The larger axis distance must be at least
            // 2: (5, 5) and (6, 6) give 1 and fail, (5, 5) and (7, 5) give 2 and pass.
            for (std::size_t j = i + 1; j < f.Characters.size(); ++j) {
                const Character& q = *f.Characters[j];
                EXPECT_GT(std::max(std::abs(p.squareX - q.squareX), std::abs(p.squareY - q.squareY)), 1)
                    << "neighbours at " << p.squareX << ", " << p.squareY;
            }
        }
    }
};

TEST_F(BattlePlacement, RandomSetUpsKeepEveryoneApartAndOffTheEdge) {
    // The remainders vary the groups from seed to seed. Seed 7 adds two people and one loose
    // animal to the player, and gives the enemy 4 + 0 people and three animals, the first and
    // third with carts.
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        rebuild([](GameData&) {});
        // Reseeded after the rebuild, so random numbers drawn while the game is built cannot shift
        // the set-up below.
        rt::Random::reseed(std::uint64_t(seed));
        for (int i = 0; i < seed % 5; ++i) addPersonTo(*player);
        for (int i = 0; i < seed % 3; ++i) addUnit(*player, horse);
        auto enemy = caravanAt(1000 + 50 * std::sin(seed), 1000 + 50 * std::cos(seed), 4 + seed % 7);
        for (int i = 0; i < seed % 4; ++i) {
            auto animal = addUnit(*enemy, horse);
            if (i % 2 == 0) hook(*animal, *addUnit(*enemy, wagon));
        }
        BattleMode* battle = enter({enemy});
        ASSERT_TRUE(battle);
        const BattleField& f = *battle->BF;
        // The spacing check alone would still pass if somebody had been left off the field.
        EXPECT_EQ(f.Characters.size(), player->People.size() + enemy->People.size());
        checkSpacing(f);
        for (std::size_t i = 1; i < f.ActList.size(); ++i) EXPECT_GE(f.ActList[i - 1]->maxAP(), f.ActList[i]->maxAP());
    }
}

TEST_F(BattlePlacement, OnlyThirtyLooseUnitsGoOnTheFieldAndAHookedCartDoesNotCount) {
    auto enemy = caravanAt(1000, 800, 2);
    for (int i = 0; i < 31; ++i) addUnit(*enemy, horse);
    auto puller = enemy->Transport[0];
    auto cart = addUnit(*enemy, wagon);
    hook(*puller, *cart);
    auto settings = std::make_shared<BattleSettings>();
    settings->fieldWidth = settings->fieldHeight = 120;
    BattleMode* battle = enter({enemy}, settings, std::make_shared<std::vector<ObstaclePlacement>>());
    ASSERT_TRUE(battle);
    const BattleField& f = *battle->BF;
    EXPECT_EQ(f.Transport.size(), 31u); // thirty units and the cart behind the first
    EXPECT_EQ(f.Transport[1], cart);
    // Animals hold indexes 0 to 30 and the cart 31. The last animal is the one over the limit, and
    // NaN shows that it got no square.
    EXPECT_TRUE(std::isnan(enemy->Transport[30]->squareX));
    checkSpacing(f);
}

TEST_F(BattlePlacement, AHookedCartStandsRightBehindItsAnimal) {
    struct Case {
        double ex, ey, heading;
        int facing;
    };
    // North of the middle the convoy runs east-west; east of it, north-south.
    const Case cases[] = {{1000, 800, 0, 1}, {1000, 800, 4, 3}, {1200, 1000, 0, 0}, {1200, 1000, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ex) + " heading " + std::to_string(c.heading));
        rebuild([](GameData&) {});
        auto enemy = caravanAt(c.ex, c.ey, 1);
        enemy->direction = c.heading;
        auto animal = addUnit(*enemy, horse);
        auto cart = addUnit(*enemy, wagon);
        hook(*animal, *cart);
        BattleMode* battle = enter({enemy}, nullptr, std::make_shared<std::vector<ObstaclePlacement>>());
        ASSERT_TRUE(battle);
        EXPECT_EQ(animal->direction, c.facing);
        EXPECT_EQ(cart->direction, c.facing);
        ASSERT_EQ(battle->BF->Transport.size(), 2u);
        // Behind: one step against the facing from the animal's rear edge.
        const PointRecord step = BattleField::directions[std::size_t(c.facing)];
        const auto a = footprint(*animal), k = footprint(*cart);
        // Without this, a cart lying on top of its animal could also pass the touching test below.
        for (const auto& [x, y] : k) EXPECT_FALSE(a.count({x, y}));
        bool touches = false;
        // Each cart square is moved one step along the facing and looked up in the animal's
        // footprint; one hit is enough. With a step of (1, 0), a cart square at (8, 5) counts if
        // the animal covers (9, 5).
        for (const auto& [x, y] : k) touches |= a.count({x + int(step.x), y + int(step.y)}) > 0;
        EXPECT_TRUE(touches);
        EXPECT_EQ(animal->frame, 30);
        EXPECT_EQ(cart->frame, 1);
        EXPECT_EQ(battle->BF->ObstaclesMap[std::size_t(cart->squareX)][std::size_t(cart->squareY)].unit, cart.get());
    }
}

TEST_F(BattlePlacement, OnAFieldThatIsNotSquareEachAxisHasItsOwnBorder) {
    struct Case {
        double width, height;
    };
    for (const Case c : {Case{70, 50}, Case{50, 70}}) {
        SCOPED_TRACE(c.width);
        rebuild([](GameData&) {});
        for (int i = 0; i < 30; ++i) addPersonTo(*player);
        auto enemy = caravanAt(1000, 1200, 30); // the player comes from the north
        auto settings = std::make_shared<BattleSettings>();
        settings->fieldWidth = c.width;
        settings->fieldHeight = c.height;
        BattleMode* battle = enter({enemy}, settings, std::make_shared<std::vector<ObstaclePlacement>>());
        ASSERT_TRUE(battle);
        for (const auto& p : battle->BF->Characters) {
            EXPECT_GE(p->squareY, 1);
            EXPECT_LE(p->squareY, c.height - 2);
            EXPECT_LE(p->squareX, c.width - 2);
        }
        checkSpacing(*battle->BF);
    }
}

TEST_F(BattlePlacement, EveryoneFacesTheMiddleAndTheMiddleSquareFacesSouth) {
    auto field = std::make_shared<BattleField>(640, 445, 50, 50, std::make_shared<std::vector<ObstaclePlacement>>());
    auto c = std::make_shared<Caravan>(1, nullptr, game.get());
    for (int i = 0; i < 12; ++i) addPersonTo(*c);
    field->addGroup(c, 1, {25, 25});
    EXPECT_EQ(c->People[0]->squareX, 25);
    EXPECT_EQ(c->People[0]->direction, 2);
    for (const auto& p : c->People) {
        const double dx = p->squareX - 25, dy = p->squareY - 25;
        // Facings are 0 north, 1 east, 2 south, 3 west. The longer axis decides and a tie goes to
        // y: someone at (28, 24) has dx 3, dy -1 and faces west, while (27, 23) ties and faces
        // south. On the middle square both are 0, which also ends at 2.
        const int expected = std::abs(dx) > std::abs(dy) ? (dx > 0 ? 3 : 1) : (dy > 0 ? 0 : 2);
        EXPECT_EQ(p->direction, expected) << p->squareX << ", " << p->squareY;
        EXPECT_EQ(p->x, (p->squareX + 0.5) * 32);
        EXPECT_EQ(p->currFrame, 1);
        EXPECT_EQ(p->animationPhase, 0);
    }
}

TEST_F(BattlePlacement, PrisonersAndSlavesAreNeutralAndCountOnlyInTheirOwnGroup) {
    CharacterSettings prisoner;
    prisoner.category = PersonCategory::prisoner;
    auto captive = addPersonTo(*player, prisoner);
    auto enemy = caravanAt(1000, 900, 2);
    CharacterSettings slave;
    slave.category = PersonCategory::slave;
    auto chained = addPersonTo(*enemy, slave);
    BattleMode* battle = enter({enemy});
    ASSERT_TRUE(battle);
    const BattleField& f = *battle->BF;
    EXPECT_EQ(captive->band, 3);
    EXPECT_EQ(chained->band, 3);
    // The player's two are the leader and the captive; the enemy's two leave out the chained one.
    EXPECT_EQ(f.yourPeople, 2);
    EXPECT_EQ(f.enemies, 2);
    EXPECT_EQ(f.allies, 0);
    // Pixels lie one further on each axis than squares, so square (4, 7) is read at (5, 8). The
    // captive has the neutral band but the colour of the player's group.
    EXPECT_EQ(f.miniMapBitmap->getPixel32(int(captive->squareX) + 1, int(captive->squareY) + 1),
              BattleField::miniMapYourGroupColor);
    EXPECT_EQ(f.miniMapBitmap->getPixel32(int(chained->squareX) + 1, int(chained->squareY) + 1),
              BattleField::miniMapNeutralColor);
    EXPECT_EQ(f.miniMapBitmap->getPixel32(int(enemy->People[0]->squareX) + 1, int(enemy->People[0]->squareY) + 1),
              BattleField::miniMapEnemyColor);
}

TEST_F(BattlePlacement, TheProjectionGoesBothWays) {
    BattleField f;
    const PointRecord p = f.map2Screen(320, 96);
    // Across goes by the difference, 320 - 96 = 224, which gives about 158.39; down goes by the
    // sum, 320 + 96 = 416, which gives about 168.85.
    EXPECT_NEAR(p.x, 0.70711 * 224, 1e-3);
    EXPECT_NEAR(p.y, 0.40588 * 416, 1e-3);
    const PointRecord back = f.screen2Map(p.x, p.y);
    EXPECT_NEAR(back.x, 320, 1e-9);
    EXPECT_NEAR(back.y, 96, 1e-9);
}

} // namespace
} // namespace q2
