#include "../FuzzTarget.h"

#include "Data/Presets.h"

namespace {

void presets(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/caravan_types.json", input);
    q2::Presets::load(dir);
    q2::Presets::caravanType(0);
}

} // namespace

Q2_FUZZ_TARGET("presets", presets);
