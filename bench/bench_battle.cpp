// Setting up a large battle: the battle screen on a 100 x 100 field with random obstacles,
// two caravans of 40 people and 30 units each, armed from their cargo. The set-up runs once,
// inside the frame that switches to the battle.
#include "BenchTiming.h"

#include <cstdio>
#include <memory>

#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"

namespace {

using namespace q2;

std::shared_ptr<Caravan> band(GameData& game, double x, double y) {
    auto c = std::make_shared<Caravan>(1, nullptr, &game);
    c->x = x;
    c->y = y;
    for (int i = 0; i < 40; ++i) {
        CharacterSettings s;
        s.category = 1 + i % 2;
        auto p = std::make_shared<Character>(s);
        p->setHP(p->maxHP());
        c->addPerson(p);
    }
    for (int i = 0; i < 30; ++i) c->addTransport(1 + i % 12);
    for (int t = 2; t <= 61; ++t) c->addCargo(t, 20, false, true);
    c->distributeWeapons();
    c->distributeAmmo();
    c->distributeArmor();
    c->distributeTransport();
    return c;
}

} // namespace

int main() {
    rt::Random::reseed(63);
    GameData game;
    auto player = band(game, 1000, 1000), enemy = band(game, 1000, 800);
    game.Caravans = {player, enemy};
    auto settings = std::make_shared<BattleSettings>();
    settings->fieldWidth = settings->fieldHeight = 100;
    const double ms = bench::medianMs(9, [&] {
        auto battle =
            std::make_shared<BattleMode>(&game, BattleMode::CaravanList{player}, BattleMode::CaravanList{enemy},
                                         BattleMode::CaravanList{}, settings, nullptr);
        battle->remove();
    });
    std::printf("battle_setup: %.2f ms\n", ms);
    return 0;
}
