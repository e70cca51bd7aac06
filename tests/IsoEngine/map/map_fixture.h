#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/fake_host.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Clock.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace q2::testing {

// The travel screen on a stage of its own: a game with its persistent screens, a player's
// caravan of one at (1000, 1000), the map shown, a wall clock the test sets and the effects
// it plays written down.
class MapScreen : public ::testing::Test {
protected:
    void SetUp() override {
        rt::setClock([this] { return now; });
        soundsWere = GameData::soundFXOn;
        GameData::soundFXOn = true;
        stage.addChild(node);
        build();
    }
    void TearDown() override {
        game->remove();
        rt::setClock({});
        GameData::soundFXOn = soundsWere;
    }

    // `before` runs on the empty game before its screens are built.
    template <class Before = void (*)(GameData&)>
    void build(Before before = [](GameData&) {}) {
        game = std::make_unique<GameData>();
        game->screenNode = node;
        game->parent = &host;
        game->Story = std::make_shared<Qavrelin2MainStory>();
        player = std::make_shared<Caravan>(0, nullptr, game.get());
        // A volunteer: the frames run the upkeep, and a mercenary's pay day would open a box.
        CharacterSettings leader;
        leader.category = PersonCategory::volunteer;
        player->addPerson(std::make_shared<Character>(leader));
        player->x = player->y = 1000;
        player->moving = false;
        game->Caravans.push_back(player);
        before(*game);
        game->finishInitialization();
        game->setMode(GameData::travelMode);
        // Live figures: the tests change the cargo and read it back at once.
        player->staticMode = false;
        map = game->mapMode;
        map->playSound = [this](const std::string& name) { sounds.push_back(name); };
    }
    void rebuild(void (*before)(GameData&)) {
        game->remove();
        sounds.clear();
        build(before);
    }

    // A town of the presets, built at a point of the map.
    Town& addTown(int number, double x, double y) {
        TownPreset preset = Presets::tables().Towns().at(number);
        preset.x = x;
        preset.y = y;
        if (game->Towns.size() <= std::size_t(number)) game->Towns.resize(std::size_t(number) + 1);
        game->Towns[std::size_t(number)] = std::make_shared<Town>(number, game.get(), preset);
        return *game->Towns[std::size_t(number)];
    }

    // Pointer to a point, one frame so the screen works out its zone.
    void hover(double x, double y) {
        runner.move(x, y);
        runner.step();
    }

    static std::string outPath(const std::string& name) {
        const auto dir = std::filesystem::path(Q2_TEST_OUT) / "map";
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

    double now = 10000;
    bool soundsWere = false;
    std::vector<std::string> sounds;
    FakeHost host{std::string("map_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    rt::Stage stage;
    rt::Headless runner{stage};
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<GameData> game;
    std::shared_ptr<Caravan> player;
    std::shared_ptr<MapMode> map;
};

} // namespace q2::testing
