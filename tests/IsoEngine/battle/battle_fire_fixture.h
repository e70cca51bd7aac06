#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/CharacterSettings.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/core/Random.h"
#include "platform/media/Sound.h"

namespace q2::testing {

// A bare battle field for lines of fire: people, obstacles and units are put straight onto
// its grids, as the start-up would leave them.
class FireField : public ::testing::Test {
protected:
    static constexpr double sq = 32;
    static constexpr int rifle = 21, shotgun = 22, pistol = 20, crossbow = 24;

    void SetUp() override {
        rt::Random::reseed(65);
        field = std::make_shared<BattleField>(800, 600, 40, 40, std::make_shared<std::vector<ObstaclePlacement>>());
    }
    void TearDown() override {
        field->remove();
        rt::Random::clearInjectedDraws();
        rt::Sound::shutdown(); // the hits' sounds were made into the device's chunks
    }

    static double centre(double square) { return (square + 0.5) * sq; }

    // A person standing in a square, facing a grid direction.
    Character& stand(int sx, int sy, int direction = 0) {
        CharacterSettings s;
        s.category = PersonCategory::mercenary;
        auto p = std::make_shared<Character>(s);
        p->setHP(p->maxHP());
        p->squareX = sx;
        p->squareY = sy;
        p->x = centre(sx);
        p->y = centre(sy);
        p->direction = direction;
        field->CharactersMap[std::size_t(sx)][std::size_t(sy)] = p.get();
        field->Characters.push_back(p);
        return *p;
    }
    // Gives a person a weapon in hand with rounds of an Ammo row loaded.
    static void arm(Character& p, int weapon, int ammoRow = 0, double rounds = 10) {
        p.weapons[0] = weapon;
        p.currSlot = 0;
        p.currModes[0] = 0;
        if (ammoRow) p.loadedAmmo[0] = std::make_shared<Item>(*Item::itemNumFromCatSubCat(3, ammoRow), rounds);
    }
    Obstacle& place(int type, int sx, int sy) {
        auto o = std::make_shared<Obstacle>(type, sx, sy);
        for (const PointRecord& f : Obstacle::row(type)->fillSquares)
            field->ObstaclesMap[std::size_t(sx + f.x)][std::size_t(sy + f.y)].obstacle = o.get();
        field->Obstacles.push_back(o);
        return *o;
    }
    // A unit anchored at a square; its footprint reaches towards smaller x and y.
    TransportUnit& park(int type, int sx, int sy, int direction = 0, bool dead = false) {
        auto u = std::make_shared<TransportUnit>(type);
        u->direction = direction;
        u->setHealth(dead ? 0 : u->maxHealth());
        u->squareX = sx;
        u->squareY = sy;
        u->x = centre(sx);
        u->y = centre(sy);
        for (int x = sx - u->width() + 1; x <= sx; ++x)
            for (int y = sy - u->height() + 1; y <= sy; ++y)
                field->ObstaclesMap[std::size_t(x)][std::size_t(y)].unit = u.get();
        field->Transport.push_back(u);
        return *u;
    }

    std::shared_ptr<BattleField> field;
};

} // namespace q2::testing
