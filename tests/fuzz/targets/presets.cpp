#include "../FuzzTarget.h"

#include "Data/Presets.h"

namespace {

// The input stands for every preset file, so a kept reproducer of any one replays as that file.
void presets(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    for (const char* file :
         {"caravan_types.json", "towns.json", "routes.json", "factions.json", "start.json", "random_groups.json"})
        fuzz::writeFile(dir + "/" + file, input);
    q2::Presets::load(dir);
    q2::Presets::caravanType(0);
}

} // namespace

Q2_FUZZ_TARGET("presets", presets);
