#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/character_fixtures.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"

namespace q2::testing {

// A game with a story record, its travel map and groups built from the entity model. A
// group's figures can be fixed through its static-mode cache, so a test states the strength,
// morale and speed it means instead of outfitting people for them.
class GroupsTest : public ::testing::Test {
protected:
    GameData game;
    std::shared_ptr<MapMode> map = std::make_shared<MapMode>(&game);

    void SetUp() override { game.Story = std::make_shared<Qavrelin2MainStory>(); }
    void TearDown() override { rt::Random::clearInjectedDraws(); }

    Qavrelin2MainStory& story() { return *game.Story; }

    // A group of the caravan type (its faction is the type's), in the world list.
    std::shared_ptr<Caravan> group(int type = 1) {
        auto caravan = std::make_shared<Caravan>(type, map->mapSymbols, &game);
        caravan->category = 1;
        game.Caravans.push_back(caravan);
        return caravan;
    }

    // Figures served as given until the caravan's next update.
    static void fix(Caravan& c, double power, double morale, double speed) {
        c.staticMode = true;
        c.staticModeHasWindPowered = false;
        c.staticModeVisualWarPower = power;
        c.staticModeActualWarPower = power;
        c.staticModeMorale = morale;
        c.staticModeSpeed = speed;
    }

    static std::shared_ptr<Character> addPerson(Caravan& c, int category = 2, int purpose = 0) {
        CharacterSettings s = plainSettings();
        s.category = category;
        auto p = std::make_shared<Character>(s);
        p->specialPurpose = purpose;
        p->setHP(p->maxHP());
        c.addPerson(p);
        return p;
    }

    std::vector<int> events() const {
        std::vector<int> out;
        for (const StoryCall& call : game.storyInterface.recordedCalls())
            if (call.kind == StoryCall::Kind::MajorEvent) out.push_back(call.number);
        return out;
    }
};

} // namespace q2::testing
