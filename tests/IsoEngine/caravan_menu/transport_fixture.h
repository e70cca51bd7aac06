#pragma once

#include <memory>

#include "Data/Categories.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "caravan_menu_fixture.h"

namespace q2::testing {

// The caravan menu with units made to order: an animal of a given age, gender and weight,
// or a cart or vehicle of a type, in perfect health.
class TransportMenuScreen : public CaravanMenuScreen {
protected:
    std::shared_ptr<TransportUnit> addAnimal(int type, double ageDays, int gender) {
        auto unit = std::make_shared<TransportUnit>(type);
        unit->age = ageDays;
        unit->maxAge = 5000;
        unit->gender = gender;
        unit->pregnant = false;
        unit->remainingLactation = 0;
        unit->hunger = unit->thirst = 0;
        unit->setIdealWeight(unit->row().weight);
        unit->weight = unit->idealWeight();
        unit->setMaxHealth(unit->row().maxHealth);
        unit->setHealth(unit->maxHealth());
        player->addTransport(unit);
        return unit;
    }
    std::shared_ptr<TransportUnit> addUnit(int type) {
        auto unit = std::make_shared<TransportUnit>(type);
        unit->setHealth(unit->maxHealth());
        player->addTransport(unit);
        return unit;
    }
    static void seat(TransportUnit& carrier, const Rider& rider) {
        rider.setPassengerIn(&carrier);
        carrier.Passengers.push_back(rider);
    }
    static void hook(TransportUnit& animal, TransportUnit& cart) {
        animal.cart = &cart;
        cart.attachedTo = &animal;
    }
};

} // namespace q2::testing
