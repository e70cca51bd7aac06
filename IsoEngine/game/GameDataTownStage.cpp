#include <memory>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

void GameData::runTownStage(bool forceTownUpdate) {
    if (!(gameSpeed > 0)) return;
    const int minutes = int(gameSpeed * mapModeTimeMultiplier);
    // By index, holding the town: a story event that a cycle sets off may change the list.
    for (std::size_t i = 0; i < Towns.size(); ++i) {
        const std::shared_ptr<Town> town = Towns[i];
        // A town that stops cycling keeps its counter where it stood.
        if (!town || !town->active || !town->GD) continue;
        town->cycleCounter += minutes;
        if (forceTownUpdate) town->cycleCounter += townCycleLength;
        while (town->cycleCounter >= townCycleLength) town->runCycle();
    }
}

} // namespace q2
