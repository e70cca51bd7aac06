#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "fake_host.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"
#include "world_cycles.h"

namespace q2::testing {

inline constexpr int animalType = 9;
inline constexpr int cartType = 10;
// A caravan type that outfitting fills with a crew.
inline int generatedType() {
    for (const auto& [type, row] : Presets::CaravanTypes())
        if (type > 0 && row.averagePeopleNum >= 2) return type;
    return 1;
}

// The first path where two saved values differ, for a readable failure.
inline std::string firstDifference(const rt::Value& a, const rt::Value& b, const std::string& path = "") {
    if (a == b) return {};
    if (a.isObject() && b.isObject()) {
        for (const auto& key : a.keys())
            if (auto d = firstDifference(a.get(key), b.get(key), path + "." + key); !d.empty()) return d;
        for (const auto& key : b.keys())
            if (!a.has(key)) return path + "." + key + " (only after)";
    }
    if (a.isArray() && b.isArray()) {
        if (a.elements().size() != b.elements().size())
            return path + " (length " + std::to_string(a.elements().size()) + " vs " +
                   std::to_string(b.elements().size()) + ")";
        for (std::size_t i = 0; i < a.elements().size(); ++i)
            if (auto d = firstDifference(a.elements()[i], b.elements()[i], path + "[" + std::to_string(i) + "]");
                !d.empty())
                return d;
    }
    return path.empty() ? "(top)" : path;
}

inline std::vector<std::uint8_t> pack(const rt::Value& record) {
    const auto amf = rt::encodeAmf3(record);
    EXPECT_TRUE(amf) << amf.error;
    const auto z = rt::zlibCompress(amf.value);
    EXPECT_TRUE(z) << z.error;
    return z.value;
}

inline rt::Value unpack(const std::vector<std::uint8_t>& bytes) {
    const auto raw = rt::zlibUncompress(bytes);
    EXPECT_TRUE(raw) << raw.error;
    const auto record = rt::decodeAmf3(raw.value);
    EXPECT_TRUE(record) << record.error;
    return record.value;
}

// A world with a little history: town cycles, trades at odd amounts, a generated group left as it was
// made and another one fought, a route caravan on its way with a changed crewman, two people
// on one cart behind its animal, a calf with its mother and a vehicle in storage.
inline void playSomeOf(GameData& game) {
    runTownCycles(game, 4);
    game.gameSpeed = 1;
    Caravan& player = *game.Caravans[0];
    player.addCargo(1, 12.34, false, true);
    player.money = 1234.5678;
    game.Towns[15]->stock[0]->_amount = 17.26;
    game.Time += 3 * 86400;

    auto hand = std::make_shared<Character>();
    player.addPerson(hand);
    auto animal = std::make_shared<TransportUnit>(animalType);
    auto cart = std::make_shared<TransportUnit>(cartType);
    auto calf = std::make_shared<TransportUnit>(animalType);
    calf->mother = animal.get();
    animal->cart = cart.get();
    cart->attachedTo = animal.get();
    for (Character* rider : {player.People[0].get(), hand.get()}) {
        cart->Passengers.push_back(Rider(rider));
        rider->passengerIn = cart.get();
    }
    for (const auto& unit : {animal, cart, calf}) player.Transport.push_back(unit);

    auto untouched = std::make_shared<Caravan>(generatedType(), nullptr, &game);
    untouched->category = CaravanCategory::randomGroup;
    game.Caravans.push_back(untouched);
    game.equipRandomCaravan(*untouched);
    auto fought = std::make_shared<Caravan>(generatedType(), nullptr, &game);
    fought->category = CaravanCategory::randomGroup;
    game.Caravans.push_back(fought);
    game.equipRandomCaravan(*fought, 3);
    fought->People[0]->_HP = 1;
    fought->recentlyInteractedCaravans.push_back(&player);

    const auto& routes = Presets::tables().caravanRoutes;
    game.createCaravanOnRoute(routes.begin()->first);
    Caravan& route = *game.Caravans.back();
    route.x += 40;
    route.People[0]->hunger = 250;
    route.Transport[0]->weight += 5;
    game.directCaravanToTown(
        route, Presets::tables().caravanRoutes.at(int(route.route)).points.at(std::size_t(route.routePoint)).town);

    game.Towns[21]->playersStorage.emplace_back(std::make_shared<TransportUnit>(cartType));

    // What every loaded game gets anyway, so a round trip changes nothing.
    game.displayedTutorials[34] = true;
    game.Story->specificReputations[0] = 0;
    game.Towns[2]->locations[1].visible = false;
}

} // namespace q2::testing
