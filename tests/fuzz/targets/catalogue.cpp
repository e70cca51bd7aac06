#include "../FuzzTarget.h"

#include "Data/CatalogueLoader.h"

#include <array>

namespace {

constexpr std::array<const char*, 8> tables = {"items.json",   "goods.json", "armor.json",    "weapon_types.json",
                                               "weapons.json", "ammo.json",  "calibers.json", "attachments.json"};

// The first byte picks the catalogue file, the rest is its text; the other files are absent.
void catalogue(fuzz::Bytes input) {
    if (input.empty()) return;
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/" + tables[input[0] % tables.size()], input.subspan(1));
    q2::CatalogueLoader::load(dir);
    q2::CatalogueLoader::usedTextIds();
}

} // namespace

Q2_FUZZ_TARGET("catalogue", catalogue);
