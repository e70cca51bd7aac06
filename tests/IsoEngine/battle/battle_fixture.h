#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/YesNoDialogue.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/entities/CharacterSettings.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/map/map_fixture.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/core/Random.h"
#include "platform/display/Bitmap.h"
#include "platform/media/Sound.h"

namespace q2::testing {

// The travel map's game with battles started on it: caravans are built in code, armed
// from their cargo, and the battle screen is entered through the game's own mode switch.
class BattleScreen : public MapScreen {
protected:
    // Random layouts draw from the unseeded source: repeatable runs.
    void SetUp() override {
        rt::Random::reseed(63);
        MapScreen::SetUp();
    }
    void TearDown() override {
        MapScreen::TearDown();
        rt::Random::clearInjectedDraws();
        rt::Sound::shutdown(); // the battle's sounds were made into the device's chunks
    }

    static constexpr int rifle = 21, grenade = 27, knife = 1;

    std::shared_ptr<Caravan> caravanAt(double x, double y, int people = 3, int type = 1) {
        auto c = std::make_shared<Caravan>(type, map->mapSymbols, game.get());
        c->x = x;
        c->y = y;
        for (int i = 0; i < people; ++i) addPersonTo(*c);
        game->Caravans.push_back(c);
        return c;
    }
    std::shared_ptr<Character> addPersonTo(Caravan& c, CharacterSettings s = {}) {
        if (!s.category) s.category = PersonCategory::mercenary;
        auto p = std::make_shared<Character>(s);
        p->setHP(p->maxHP());
        c.addPerson(p);
        return p;
    }
    // Leaves the spoils as a player who takes nothing does: out, and yes to giving it all back.
    static void leaveLoot(BattleMode& battle) {
        const auto window = battle.tradeWindow;
        if (!window || !window->visible) return;
        window->exit();
        if (window->ConfirmDialogue->visible) window->ConfirmDialogue->onApprove();
    }
    static int weaponItem(int weapon) { return *Item::itemNumFromCatSubCat(2, weapon); }
    // The item of the rifle's rounds (calibre 2).
    static int rifleRounds() { return *Item::itemNumFromCatSubCat(3, 4); }
    // Hands a person a weapon in a slot and rounds to carry, both from the caravan's cargo.
    static void hand(Character& person, int weapon, int slot = 0, int ammoItem = 0, double rounds = 0) {
        Caravan& c = *person.caravan;
        c.addCargo(weaponItem(weapon), 1, true);
        person.addItemToEquipment(Item(weaponItem(weapon), 1), true);
        person.weapons[std::size_t(slot)] = weapon;
        if (ammoItem && rounds > 0) {
            c.addCargo(ammoItem, rounds, true);
            person.addItemToEquipment(Item(ammoItem, rounds));
        }
    }
    BattleMode* enter(const std::vector<std::shared_ptr<Caravan>>& opponents,
                      std::shared_ptr<BattleSettings> settings = nullptr,
                      std::shared_ptr<std::vector<ObstaclePlacement>> obstacles = nullptr,
                      std::vector<std::shared_ptr<Caravan>> neutral = {}) {
        game->setMode(GameData::battleMode, CaravanList{player}, CaravanList(opponents), CaravanList(neutral),
                      std::shared_ptr<const BattleSettings>(settings),
                      std::shared_ptr<const std::vector<ObstaclePlacement>>(obstacles));
        return screen();
    }
    BattleMode* screen() { return dynamic_cast<BattleMode*>(game->currentScreenContainer.get()); }

    static std::string battleOut(const std::string& name) {
        const auto dir = std::filesystem::path(Q2_TEST_OUT) / "battle";
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }
    // The stage as shown, saved at the game's size and again in a 1920 x 1080 window.
    void shoot(const std::string& name) {
        runner.renderNow();
        runner.save(battleOut(name + ".png"));
        rt::Headless big(runner.stage(), 1920, 1080);
        big.renderNow();
        big.save(battleOut(name + "_1080.png"));
    }
    // The minimap four times as large, on a dark ground, as the HUD will frame it.
    void saveMiniMap(BattleField& field, const std::string& name) {
        rt::Stage s;
        auto ground = std::make_shared<rt::Container>();
        ground->graphics.beginFill(0x202020);
        ground->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
        ground->graphics.endFill();
        s.addChild(ground);
        auto picture = std::make_shared<rt::Bitmap>(field.miniMapBitmap);
        picture->scaleX = picture->scaleY = 4;
        picture->x = picture->y = 10;
        s.addChild(picture);
        auto shown = field.interfaceData.miniMap;
        shown->x = 560;
        shown->y = 60;
        shown->scaleX = shown->scaleY = 2;
        s.addChild(shown);
        s.render()->savePNG(battleOut(name));
        s.removeChild(shown);
    }
};

} // namespace q2::testing
