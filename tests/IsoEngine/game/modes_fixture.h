#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "fake_host.h"
#include "platform/display/Container.h"

namespace q2::testing {

// A game with its persistent screens and a player's caravan of one, but no world: what the
// screen switches need and nothing more.
class ModesGame : public ::testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<GameData>();
        game->screenNode = node;
        game->parent = &host;
        game->Story = std::make_shared<Qavrelin2MainStory>();
        game->finishInitialization();
        player = addCaravan(0);
        // The towns of the shipped presets, so any town can be entered.
        for (const auto& [number, preset] : Presets::tables().Towns()) {
            if (game->Towns.size() <= std::size_t(number)) game->Towns.resize(std::size_t(number) + 1);
            game->Towns[std::size_t(number)] = std::make_shared<Town>(number, game.get(), preset);
        }
    }
    void TearDown() override {
        game->remove();
        GameData::loadedDLC.clear();
    }

    // A fresh game for the next case of a table.
    void reset() {
        ModesGame::TearDown();
        ModesGame::SetUp();
    }

    std::shared_ptr<Caravan> addCaravan(int type, int people = 1) {
        auto caravan = std::make_shared<Caravan>(type, nullptr, game.get());
        for (int i = 0; i < people; ++i) caravan->addPerson(std::make_shared<Character>(CharacterSettings{}));
        game->Caravans.push_back(caravan);
        return caravan;
    }

    FakeHost host{std::string("modes_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<GameData> game;
    std::shared_ptr<Caravan> player;
};

} // namespace q2::testing
