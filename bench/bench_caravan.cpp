// Caravan upkeep timing on a large band: 40 people, 30 units and 150 cargo stacks. The
// travel map refreshes every caravan's cache after its cycles, and the sharing-out runs
// whenever crew, cargo or transport change.
#include "BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"

namespace {

using namespace q2;

std::unique_ptr<Caravan> bigCaravan(GameData& game) {
    auto c = std::make_unique<Caravan>(3, nullptr, &game);
    c->category = 5;
    for (int i = 0; i < 40; ++i) {
        CharacterSettings s;
        s.category = 1 + i % 5;
        c->addPerson(std::make_shared<Character>(s));
    }
    for (int i = 0; i < 30; ++i) c->addTransport(1 + i % 15);
    // Weapons, rounds, attachments and armour first, so the sharing-out has work to do.
    std::vector<int> types;
    for (int t = 2; t <= 61; ++t) types.push_back(t);
    for (int t = 1; t < Item::Items.size() && types.size() < 150; ++t)
        if (Item::Items.has(t) && std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    for (int t : types) c->addCargo(t, 20, false, true);
    return c;
}

} // namespace

int main() {
    GameData game;
    auto c = bigCaravan(game);
    std::printf("caravan_stacks: %zu stacks\n", c->Cargo.size());
    c->staticMode = true;
    const double update = bench::medianMs(201, [&] { c->update(); });
    c->staticMode = false;
    const double share = bench::medianMs(51, [&] {
        c->distributeWeapons();
        c->distributeAmmo();
        c->distributeArmor();
        c->distributeTransport(true, true);
        c->distributePassengers(true, true);
    });
    std::printf("caravan_update: %.4f ms\n", update);
    std::printf("caravan_share_out: %.4f ms\n", share);
    return 0;
}
