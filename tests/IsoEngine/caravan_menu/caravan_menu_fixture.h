#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/fake_host.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace q2::testing {

// The caravan menu on a stage of its own: a game with its persistent screens and a player's
// caravan led by one volunteer, the travel map shown first (the menu is left back to it), live
// caravan figures, and the effects the menu plays written down. Pages of the menu reuse it.
class CaravanMenuScreen : public ::testing::Test {
protected:
    void SetUp() override {
        soundsWere = GameData::soundFXOn;
        GameData::soundFXOn = true;
        stage.addChild(node);
        build();
    }
    void TearDown() override {
        game->remove();
        GameData::soundFXOn = soundsWere;
    }

    // `before` runs on the game before its screens are built.
    template <class Before = void (*)(GameData&)>
    void build(Before before = [](GameData&) {}) {
        game = std::make_unique<GameData>();
        game->screenNode = node;
        game->parent = &host;
        game->Story = std::make_shared<Qavrelin2MainStory>();
        player = std::make_shared<Caravan>(0, nullptr, game.get());
        leader = addPerson(PersonCategory::volunteer);
        game->Caravans.push_back(player);
        before(*game);
        game->finishInitialization();
        game->setMode(GameData::travelMode);
        menu = game->caravanMenu;
        menu->playSound = [this](const std::string& name) { sounds.push_back(name); };
    }
    void rebuild(void (*before)(GameData&)) {
        game->remove();
        sounds.clear();
        build(before);
    }

    std::shared_ptr<Character> addPerson(int category, double salary = Character::NaN) {
        CharacterSettings settings;
        settings.category = category;
        auto person = std::make_shared<Character>(settings);
        person->category = category;
        person->salary = salary;
        player->addPerson(person);
        return person;
    }

    // Game mode 3, then one frame; the caravan's figures stay live for the tests.
    void open(std::optional<int> page = std::nullopt) {
        if (page) game->setMode(GameData::caravanMenuMode, *page);
        else game->setMode(GameData::caravanMenuMode);
        player->staticMode = false;
        runner.step();
    }
    // A press and release through the stage, as the player clicks.
    void clickAt(double x, double y) {
        stage.pointerMove(x, y);
        stage.pointerDown(x, y);
        stage.pointerUp(x, y);
    }
    void clickTab(int tab) {
        clickAt(CaravanMenu::tabX + CaravanMenu::tabWidth / 2,
                CaravanMenu::tabTops[std::size_t(tab)] + CaravanMenu::tabHeight / 2);
    }
    // The centre of a display object on the stage.
    rt::Point centreOf(const rt::DisplayObject& object) const {
        const rt::Rect box = object.getBounds(&stage);
        return {box.x + box.width / 2, box.y + box.height / 2};
    }
    void clickOn(const rt::DisplayObject& object) {
        const rt::Point p = centreOf(object);
        clickAt(p.x, p.y);
    }

    static std::string outPath(const std::string& name) {
        const auto dir = std::filesystem::path(Q2_TEST_OUT) / "caravan_menu";
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

    bool soundsWere = false;
    std::vector<std::string> sounds;
    FakeHost host{std::string("caravan_menu_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    rt::Stage stage;
    rt::Headless runner{stage};
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::unique_ptr<GameData> game;
    std::shared_ptr<Caravan> player;
    std::shared_ptr<Character> leader;
    std::shared_ptr<CaravanMenu> menu;
};

} // namespace q2::testing
