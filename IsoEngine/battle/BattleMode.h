#pragma once

#include <memory>
#include <vector>

#include "IsoEngine/game/BattleSettings.h"
#include "IsoEngine/game/ObstaclePlacement.h"
#include "platform/display/Container.h"

namespace q2 {

class Caravan;
class GameData;

// The battle screen. For now an empty screen of the game holding the sides it was given;
// the field, the fighters and the turns come with the battle.
class BattleMode : public rt::Container {
public:
    using CaravanList = std::vector<std::shared_ptr<Caravan>>;

    BattleMode(GameData* game, CaravanList allies, CaravanList opponents, CaravanList neutral,
               std::shared_ptr<const BattleSettings> settings,
               std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles)
        : GD(game), allies(std::move(allies)), opponents(std::move(opponents)), neutral(std::move(neutral)),
          settings(std::move(settings)), obstacles(std::move(obstacles)) {}

    GameData* GD; // never owns
    CaravanList allies;
    CaravanList opponents;
    CaravanList neutral;
    std::shared_ptr<const BattleSettings> settings;
    std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles;

    void remove() {
        removeChildren();
        allies.clear();
        opponents.clear();
        neutral.clear();
        settings.reset();
        obstacles.reset();
        GD = nullptr;
    }
};

} // namespace q2
