#include "IsoEngine/town/TownMode.h"

#include "IsoEngine/game/GameData.h"
#include "platform/serial/Value.h"

namespace q2 {

namespace {
constexpr int townMapPage = 1;
// The extension whose rename control follows the town shown.
constexpr int renameExtension = 5;
} // namespace

TownMode::TownMode(GameData* game, int town, int page) : GD(game), town(town), currScreen(page) {
    setScreen(currScreen);
    updateBottomLine();
}

void TownMode::setScreen(std::optional<int> page) {
    if (page) currScreen = *page;
    if (currScreen == townMapPage) updateTownScreen();
}

void TownMode::updateTownScreen() {
    // Extensions place their controls on the screen shown: one still being built, held or
    // torn down is not it.
    if (!GD || GD->currentScreenContainer.get() != this) return;
    GameData::executeDLCFunction(renameExtension, "updateChangeNameButton", rt::Value(town));
}

} // namespace q2
