/*
 * Runs the hooks of the loaded modules at fixed points of the game. Start-up hooks run once per
 * module id, recorded in initiatedDLC, while the event hooks run on each call. Empty hooks are
 * skipped.
 */
#include "IsoEngine/game/GameData.h"

namespace q2 {

// Hooks may load or remove modules (a named function asks the shell to): walk a copy.
void GameData::executeDLCOnInit() {
    const std::vector<DLCContent> modules = loadedDLC;
    for (const DLCContent& module : modules) {
        // The mark is set after the hook returns, so a hook that throws leaves its module
        // uninitiated.
        if (initiatedDLC[module.id]) continue;
        if (module.onGameInit) module.onGameInit();
        initiatedDLC[module.id] = true;
    }
}

void GameData::executeDLCFunction(int id, const std::string& name, const std::optional<rt::Value>& argument) {
    const std::vector<DLCContent> modules = loadedDLC;
    for (const DLCContent& module : modules)
        if (module.id == id && module.callFunction) module.callFunction(name, argument);
}

bool GameData::dlcDeniesTown(int town) {
    const std::vector<DLCContent> modules = loadedDLC;
    bool denied = false;
    for (const DLCContent& module : modules)
        if (module.onOverTown && module.onOverTown(town)) denied = true;
    // One refusal is enough, yet the remaining hooks still run.
    return denied;
}

void GameData::dlcMissionCaravanEntersTown(Caravan& caravan) {
    const std::vector<DLCContent> modules = loadedDLC;
    for (const DLCContent& module : modules)
        if (module.onMissionCaravanEntersTown) module.onMissionCaravanEntersTown(caravan);
}

} // namespace q2
