#include "../FuzzTarget.h"

#include "Data/CatalogueLoader.h"
#include "Data/TransportTypeTable.h"

#include <array>

namespace {

constexpr std::array<const char*, 8> tables = {"items.json",   "goods.json", "armor.json",    "weapon_types.json",
                                               "weapons.json", "ammo.json",  "calibers.json", "attachments.json"};

// The input stands for every catalogue file at once, so a kept reproducer of any one table
// replays as that table whatever its name; the transport table reads it too.
void catalogue(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    for (const char* table : tables) fuzz::writeFile(dir + "/" + table, input);
    q2::CatalogueLoader::load(dir);
    q2::CatalogueLoader::usedTextIds();
    fuzz::writeFile(dir + "/transport_types.json", input);
    q2::TransportTypeTable::load(dir + "/transport_types.json");
}

} // namespace

Q2_FUZZ_TARGET("catalogue", catalogue);
