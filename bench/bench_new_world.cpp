// A new game: the world built from the shipped presets, prices derived, screens made.
#include "BenchTiming.h"

#include <cstdio>
#include <memory>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Container.h"

using namespace q2;

int main() {
    CatalogueLoader::reload();
    Presets::tables();
    Texts::fetch(1);
    std::size_t towns = 0;
    const double ms = bench::medianMs(7, [&] {
        GameData game(std::make_shared<rt::Container>(), nullptr);
        towns = game.Towns.size();
    });
    if (towns == 0) return 1;
    std::printf("new_world: %.1f ms\n", ms);
    return 0;
}
