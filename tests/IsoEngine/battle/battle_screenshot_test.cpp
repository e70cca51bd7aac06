// The battle screen as the player sees it, rendered headless into test-out/battle: the wait
// screen, a field with a convoy and obstacles, and a fight with fire, blood, a grenade and
// an explosion, each also at 1920 x 1080.
#include <cmath>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BloodDrop.h"
#include "IsoEngine/battle/battle_board_fixture.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"

namespace q2::testing {
namespace {

// The board fixture for its sound switch; the battles here run through the game's own screen.
class BattleScreenshot : public BattleBoard {
protected:
    // A 50 x 50 field: the player's convoy in the south, a band in the north, rocks, walls, a
    // hut and ground scrub between them.
    BattleField& convoyField() {
        for (int i = 0; i < 4; ++i) addPersonTo(*player);
        for (int type : {1, 1, 3, 5}) player->addTransport(type);
        player->distributeTransport();
        auto them = caravanAt(1000, 800, 5);
        auto settings = std::make_shared<BattleSettings>();
        settings->fieldWidth = settings->fieldHeight = 50;
        auto layout = std::make_shared<std::vector<ObstaclePlacement>>(std::vector<ObstaclePlacement>{{31, 24, 24},
                                                                                                      {20, 18, 30},
                                                                                                      {23, 30, 20},
                                                                                                      {24, 16, 20},
                                                                                                      {10, 28, 28},
                                                                                                      {12, 22, 34},
                                                                                                      {22, 32, 30},
                                                                                                      {2, 26, 32},
                                                                                                      {4, 20, 26},
                                                                                                      {7, 31, 25},
                                                                                                      {9, 18, 23},
                                                                                                      {33, 33, 34},
                                                                                                      {35, 14, 27},
                                                                                                      {1, 27, 20}});
        BattleMode* battle = enter({them}, settings, layout);
        EXPECT_NE(battle, nullptr);
        BattleField& f = *battle->BF;
        f.autoCenter = false;
        for (int i = 0; i < 30 && f.preRendering; ++i) runner.step();
        EXPECT_FALSE(f.preRendering);
        return f;
    }
    void look(BattleField& f, double x, double y) {
        f.centerViewOn(x, y, true);
        runner.step();
    }
};

TEST_F(BattleScreenshot, TheWaitScreenCoversTheFieldUntilItIsDrawn) {
    auto them = caravanAt(1000, 800, 3);
    BattleMode* battle = enter({them});
    ASSERT_NE(battle, nullptr);
    runner.step(2); // the second frame builds the layers behind the wait screen
    BattleField& f = *battle->BF;
    ASSERT_TRUE(f.preRendering);
    EXPECT_EQ(f.getChildIndex(f.waitScreen.get()), f.numChildren() - 1);
    shoot("render_wait_screen");
}

TEST_F(BattleScreenshot, AConvoyAndObstaclesOnAFiftySquareField) {
    BattleField& f = convoyField();
    look(f, 26 * 32, 30 * 32);
    runner.step(3);
    shoot("render_convoy_field");
}

TEST_F(BattleScreenshot, BurningPeopleBloodAGrenadeAndAnExplosion) {
    BattleField& f = convoyField();
    runner.step(2);
    ASSERT_GE(f.Characters.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) f.Characters[i]->burning = 10;
    Character& bleeder = *f.Characters[3];
    bleeder.bleeding = 40;
    // a pool where a wounded man stood a while, and drops round it
    for (int k = 0; k < 400; ++k)
        for (int n = 0; n < 3; ++n) f.stainGround(bleeder.x + 9 * std::sin(k * 0.7), bleeder.y + 7 * std::cos(k * 1.1));
    for (int k = 0; k < 80; ++k) f.stainGround(bleeder.x + 30 * std::sin(k), bleeder.y + 24 * std::cos(k * 1.3));
    Projectile grenade;
    grenade.x = f.Characters[0]->x + 60;
    grenade.y = f.Characters[0]->y - 40;
    grenade.z = 30;
    grenade.frame = 4;
    grenade.counter = 1000;
    f.flyingGrenades.push_back(grenade);
    f.createExplosion(f.Characters[0]->x - 90, f.Characters[0]->y + 60, 10, 0);
    f.cameraShakePower = 0;
    look(f, f.Characters[0]->x, f.Characters[0]->y);
    runner.step(6);
    f.cameraShakePower = f.cameraShift = 0;
    f.centerViewOn(f.Characters[0]->x, f.Characters[0]->y, true);
    runner.step();
    shoot("render_fire_blood_blast");
}

} // namespace
} // namespace q2::testing
