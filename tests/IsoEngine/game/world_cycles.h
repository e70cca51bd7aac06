#pragma once

#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"

namespace q2::testing {

// Runs the world tick's town stage alone, one frame per half day of game time: a frame of 180
// speed steps is one whole cycle of every town. A new game's first frame forces its cycles.
inline void runTownCycles(GameData& game, int frames) {
    game.gameSpeed = double(GameData::townCycleLength) / GameData::mapModeTimeMultiplier;
    for (int frame = 0; frame < frames; ++frame) {
        game.Time += GameData::townCycleLength * 60;
        game.runTownStage(game.mapMode && game.mapMode->forceTownUpdate);
        if (game.mapMode) game.mapMode->forceTownUpdate = false;
    }
}

} // namespace q2::testing
