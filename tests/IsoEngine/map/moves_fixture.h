#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/character_fixtures.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"

namespace q2::testing {

// What a caravan of the world tick is made of when a test states it: speed in km/h, the
// sight and noticeability that decide who sees whom, strength and morale for meetings.
struct Figures {
    double speed = 6;
    double sight = 1;
    double noticeability = 1000;
    double power = 100;
    double morale = 50;
};

// Served as given until the caravan's next update.
inline void fix(Caravan& c, const Figures& f) {
    c.staticMode = true;
    c.staticModeHasWindPowered = false;
    c.staticModeSpeed = f.speed;
    c.staticModeSight = f.sight;
    c.staticModeNoticeability = f.noticeability;
    c.staticModeVisualWarPower = f.power;
    c.staticModeActualWarPower = f.power;
    c.staticModeMorale = f.morale;
}

// A town of the presets at a point of the map, entered in the squares grid as the world
// builder enters it.
inline Town& placeTown(GameData& game, int number, double x, double y, bool constantPopulation = false) {
    TownPreset preset = Presets::tables().Towns().at(number);
    preset.x = x;
    preset.y = y;
    preset.constantPopulation = constantPopulation;
    if (game.Towns.size() <= std::size_t(number)) game.Towns.resize(std::size_t(number) + 1);
    game.Towns[std::size_t(number)] = std::make_shared<Town>(number, &game, preset);
    game.setSquareValue(int(std::floor(x / game.squareSize)), int(std::floor(y / game.squareSize)), "town", number);
    return *game.Towns[std::size_t(number)];
}

// A game with the player's caravan standing in the middle of a grid cell and a map whose
// world phases the test runs itself, in the tick's order (the rest of the tick is not run).
class MovesTest : public ::testing::Test {
protected:
    static constexpr double centre = 1250; // of cell (2, 2)
    static constexpr int waterDrum = 169; // holds the water a group is given at a town

    GameData game;
    std::shared_ptr<MapMode> map = std::make_shared<MapMode>(&game);
    std::shared_ptr<Caravan> you = std::make_shared<Caravan>(0, nullptr, &game);

    void SetUp() override {
        game.Story = std::make_shared<Qavrelin2MainStory>();
        you->category = CaravanCategory::player;
        you->x = you->y = centre;
        you->moving = false;
        you->addPerson(std::make_shared<Character>(plainSettings()));
        fix(*you, {});
        game.Caravans.push_back(you);
        game.gameSpeed = 1;
        map->justInitiated = false;
        rt::Random::reseed(11);
    }
    void TearDown() override { rt::Random::clearInjectedDraws(); }

    // A group of `people` standing at a point.
    std::shared_ptr<Caravan> group(double x, double y, int people = 1, const Figures& f = {}, int type = 1) {
        auto c = std::make_shared<Caravan>(type, map->mapSymbols, &game);
        c->category = CaravanCategory::randomGroup;
        c->x = x;
        c->y = y;
        c->moving = false;
        for (int n = 0; n < people; ++n) addPerson(*c);
        c->addCargo(waterDrum, 1);
        fix(*c, f);
        game.Caravans.push_back(c);
        return c;
    }

    // A route caravan standing at a point, far from its next route point.
    std::shared_ptr<Caravan> routeCaravan(double x, double y) {
        auto c = group(x, y);
        c->category = CaravanCategory::route;
        c->stepsLeft = 1000;
        return c;
    }

    static std::shared_ptr<Character> addPerson(Caravan& c, int category = PersonCategory::mercenary) {
        CharacterSettings s = plainSettings();
        s.category = category;
        auto p = std::make_shared<Character>(s);
        c.addPerson(p);
        return p;
    }

    // This file's phases of one frame: sub-steps, discovery, route caravans, what the player
    // sees, symbols and release. False when the sub-steps ended the frame.
    bool frame() {
        if (!map->subSteps()) return false;
        map->discoverTowns();
        map->routeCaravans();
        for (std::size_t i = 0; i < game.Caravans.size(); ++i)
            if (map->hasDistances(i)) map->visibility(i);
        map->placeSymbolsAndRelease();
        return true;
    }

    // Encounter dialogues opened since the last call, which closes them.
    int meetings() {
        const int n = int(map->dialoguesOpen.size());
        map->closeAllDialogues();
        return n;
    }

    // The distance caravan a keeps to caravan b in its row; NaN when b is not nearby.
    double rowDistance(std::size_t a, const Caravan& b) const {
        const auto& nearby = game.Caravans.at(a)->nearbyCaravans;
        for (std::size_t j = 0; j < nearby.size(); ++j)
            if (nearby[j] == &b) return j < map->betweenCaravans.at(a).size() ? map->betweenCaravans[a][j] : NAN;
        return NAN;
    }

    static bool met(const Caravan& a, const Caravan& b) {
        for (const Caravan* c : a.recentlyInteractedCaravans)
            if (c == &b) return true;
        return false;
    }

    static double water(const Caravan& c) { return MapMode::cargoStock(c, ItemType::water); }
};

} // namespace q2::testing
