#include "../FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/game/GameData.h"

namespace {

// A save the loader takes must save again and load again: otherwise the player's next save
// of the game would be lost.
void saveGame(fuzz::Bytes input) {
    static const bool catalogue = q2::CatalogueLoader::reload().empty();
    if (!catalogue) std::abort();
    const std::vector<std::uint8_t> bytes(input.begin(), input.end());
    q2::GameData game;
    if (!game.load(bytes)) return;
    const std::vector<std::uint8_t> again = game.generateSave();
    q2::GameData reloaded;
    if (!reloaded.load(again)) {
        std::fprintf(stderr, "fuzz save_game: a loaded save does not load again: %s\n", reloaded.loadError.c_str());
        std::abort();
    }
}

} // namespace

Q2_FUZZ_TARGET("save_game", saveGame);
