#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "Data/Presets.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "groups_fixture.h"
#include "platform/core/SeededRandom.h"

namespace q2::testing {

// The groups' phases of the world tick on a bare game: the player's caravan at index 0 and
// groups placed by hand. link() leaves the nearby lists and distances as the sub-steps would.
class GroupBehaviourTest : public GroupsTest {
protected:
    std::shared_ptr<Caravan> you;

    void SetUp() override {
        GroupsTest::SetUp();
        you = std::make_shared<Caravan>(0, nullptr, &game);
        you->category = 0;
        you->moving = false;
        game.Caravans.push_back(you);
        game.gameSpeed = 1;
        rt::Random::reseed(11);
        rt::SeededRandom::setSeed(4711);
    }
    void TearDown() override {
        rt::SeededRandom::clearInjectedDraws();
        GroupsTest::TearDown();
    }

    // A group of fixed figures that sees everything within 1000 units (500 of a standing one).
    std::shared_ptr<Caravan> at(int type, double x, double y, double power = 100, double speed = 5) {
        auto c = group(type);
        fix(*c, power, 50, speed);
        c->staticModeSight = 1;
        c->staticModeNoticeability = 1000;
        c->x = x;
        c->y = y;
        c->moving = false;
        c->aggressive = false;
        return c;
    }

    // Every active caravan near every other (the player's caravan only when asked), with the
    // distances of this moment.
    void link(bool withPlayer = false) {
        auto& all = game.Caravans;
        map->betweenCaravans.assign(all.size(), {});
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i]->nearbyCaravans.clear();
            if (!all[i]->active || (i == 0 && !withPlayer)) continue;
            for (std::size_t j = 0; j < all.size(); ++j) {
                if (j == i || !all[j]->active || (j == 0 && !withPlayer)) continue;
                all[i]->nearbyCaravans.push_back(all[j].get());
                map->betweenCaravans[i].push_back(
                    MathFunctions::CalcDistance(all[i]->x, all[i]->y, all[j]->x, all[j]->y));
            }
        }
    }

    // A town of the presets at a point of the map, registered in its square.
    Town& town(int number, double x, double y) {
        TownPreset preset = Presets::tables().Towns().at(number);
        preset.x = x;
        preset.y = y;
        if (game.Towns.size() <= std::size_t(number)) game.Towns.resize(std::size_t(number) + 1);
        game.Towns[std::size_t(number)] = std::make_shared<Town>(number, &game, preset);
        game.setSquareValue(int(std::floor(x / game.squareSize)), int(std::floor(y / game.squareSize)), "town", number);
        return *game.Towns[std::size_t(number)];
    }

    static double degrees(double radians) { return radians * MathFunctions::Rad2Deg; }
    static double radians(double degrees) { return degrees / MathFunctions::Rad2Deg; }
};

} // namespace q2::testing
