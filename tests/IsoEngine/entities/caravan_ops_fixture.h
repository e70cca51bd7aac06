#pragma once

#include <memory>

#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "caravan_fixtures.h"
#include "character_fixtures.h"

namespace q2::testing {

// A caravan of the tests' own game (wind still, settings at their defaults) and helpers
// that add people and units to it.
class CaravanOpsTest : public CaravanTest {
protected:
    GameData game;
    std::unique_ptr<Caravan> caravan;

    void SetUp() override {
        CaravanTest::SetUp();
        caravan = std::make_unique<Caravan>(0, nullptr, &game);
        caravan->category = 5;
        caravan->hunt = false;
    }

    Character& addPerson(int category, CharacterSettings s = plainSettings()) {
        s.category = category;
        auto p = std::make_shared<Character>(s);
        Character& ref = *p;
        caravan->addPerson(std::move(p));
        return ref;
    }

    // A unit at full health, its weight the type's own.
    TransportUnit& addUnit(int type) {
        auto u = std::make_shared<TransportUnit>(type);
        if (u->category() == 1) {
            u->age = u->row().maturity + 1; // grown up, far from old age
            u->maxAge = u->age * 2;
            u->setIdealWeight(u->row().weight);
        }
        u->weight = u->row().weight;
        u->setMaxHealth(u->row().maxHealth);
        u->setHealth(u->maxHealth());
        TransportUnit& ref = *u;
        caravan->Transport.push_back(std::move(u));
        return ref;
    }

    static void seat(TransportUnit& carrier, Rider rider) {
        carrier.Passengers.push_back(rider);
        rider.setPassengerIn(&carrier);
    }
};

} // namespace q2::testing
