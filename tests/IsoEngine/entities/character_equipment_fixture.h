#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"

#include "character_fixtures.h"

namespace q2::testing {

// Shipped catalogue rows the equipment tests lean on.
enum EquipmentItem {
    pistolItem = 21, // Weapons row 20: kind 3, caliber 1, 8 rounds
    rifleItem = 22, // Weapons row 21: kind 4, caliber 2, 8 rounds
    grenadeItem = 28, // Weapons row 27: thrown, 0.4 kg
    fireBombItem = 61, // Weapons row 28: thrown, 0.8 kg
    pistolRoundsA = 29, // caliber 1
    pistolRoundsB = 30, // caliber 1
    pistolRoundsC = 31, // caliber 1
    rifleRounds = 32, // caliber 2
    smallKit = 42, // first-aid kits
    largeKit = 43,
    bodyArmourItem = 48, // Armor row 1, body
    helmetItem = 57, // Armor row 10, head
    pistolScopeItem = 193, // Attachments row 2
    rifleScopeItem = 214, // row 3
    laserItem = 216, // row 5
    batteryScopeItem = 220, // row 6, needs 4 batteries
    breadItem = 905, // a plain good of the fixture
};
enum EquipmentWeapon { pistolRow = 20, rifleRow = 21, grenadeRow = 27, fireBombRow = 28 };

// A caravan with one member, the plain person of character_fixtures.h. What the person
// carries is put into the cargo as in use, as the sharing-out does.
class EquipmentTest : public ::testing::Test {
protected:
    Caravan caravan{0};
    std::unique_ptr<Character> person;

    void SetUp() override {
        GoodsType bread;
        bread.name = 1;
        bread.weight = 1;
        bread.price = 1;
        Item::setGood(breadItem, bread);
        Item::setItem(breadItem, 1, breadItem);
        person = std::make_unique<Character>(plainSettings());
        person->caravan = &caravan;
    }
    void TearDown() override {
        person.reset();
        CatalogueLoader::reload();
    }

    // Hands units to the person; `spare` more stay free in the cargo.
    void give(int type, double amount, double spare = 0) {
        caravan.addCargo(type, amount, true);
        if (spare > 0) caravan.addCargo(type, spare);
        person->addItemToEquipment(Item(type, amount));
    }

    Item* carried(int type) const {
        for (const auto& s : person->equipment)
            if (s->type == type) return s.get();
        return nullptr;
    }
    double carriedAmount(int type) const {
        const Item* s = carried(type);
        return s ? s->amount() : 0;
    }
    double carriedInUse(int type) const {
        const Item* s = carried(type);
        return s ? s->inUse : 0;
    }
    double magazine(int slot) const {
        const auto& m = person->loadedAmmo[std::size_t(slot)];
        return m ? m->amount() : -1; // -1: no magazine at all
    }

    // The bookkeeping that must hold after every step: each cargo stack counts what the
    // person carries of it as in use, and each carried stack counts its loaded rounds.
    void expectInStep(const std::string& step) const {
        for (const auto& cargo : caravan.Cargo)
            EXPECT_EQ(cargo->inUse, carriedAmount(cargo->type)) << step << ": cargo " << cargo->type;
        for (const auto& stack : person->equipment) {
            EXPECT_NE(caravan.findCargo(stack->type), nullptr) << step << ": carried " << stack->type;
            double loaded = 0;
            for (const auto& m : person->loadedAmmo)
                if (m && m->type == stack->type) loaded += m->amount();
            EXPECT_EQ(stack->inUse, loaded) << step << ": rounds of " << stack->type << " in magazines";
            EXPECT_LE(stack->inUse, stack->amount()) << step << ": " << stack->type;
        }
    }
};

} // namespace q2::testing
