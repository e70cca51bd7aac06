#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/character_fixtures.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"

namespace q2::testing {

// A game with the player's caravan and the map that runs its upkeep. frame() steps one
// running frame the way the world tick does: the player's vehicle wear, every caravan's
// pass in order (stopping where the leader died), then the clock.
class UpkeepTest : public ::testing::Test {
protected:
    GameData game;
    std::shared_ptr<MapMode> map = std::make_shared<MapMode>(&game);
    std::shared_ptr<Caravan> player = std::make_shared<Caravan>(0, nullptr, &game);

    void SetUp() override {
        player->category = 0;
        player->Cargo.clear();
        player->People.clear();
        player->Transport.clear();
        game.Caravans.push_back(player);
        game.gameSpeed = 3;
        rt::Random::reseed(7);
    }
    void TearDown() override { rt::Random::clearInjectedDraws(); }

    // False when the leader died: the frame stopped there.
    bool frame() {
        if (!game.Caravans.empty() && game.Caravans.front()->active) map->vehicleWear(*game.Caravans.front());
        for (std::size_t i = 0; i < game.Caravans.size(); ++i)
            if (!map->caravanPass(*game.Caravans[i])) return false;
        game.Time += game.gameSpeed * GameData::mapModeTimeMultiplier * 60;
        return true;
    }

    // Figures served as given until the caravan's next update.
    static void fix(Caravan& c, double speed, double collecting = 0, double hunting = 0) {
        c.staticMode = true;
        c.staticModeHasWindPowered = false;
        c.staticModeElectricOverload = false;
        c.staticModeSpeed = speed;
        c.staticModeCollectingSkill = collecting;
        c.staticModeHuntingSkill = hunting;
        c.staticModeDoctorSkill = 0;
        c.staticModeVeterinarySkill = 0;
        c.staticModeMechanicSkill = 0;
    }

    static std::shared_ptr<Character> addPerson(Caravan& c, int category = 1) {
        CharacterSettings s = plainSettings();
        s.category = category;
        auto p = std::make_shared<Character>(s);
        p->setHP(p->maxHP());
        p->cycleCounter = 0;
        c.addPerson(p);
        return p;
    }

    static double stock(const Caravan& c, int type) { return MapMode::cargoStock(c, type); }
};

} // namespace q2::testing
