#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/entities/caravan_fixtures.h"
#include "IsoEngine/entities/character_fixtures.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "platform/text/TextUtil.h"

namespace q2::testing {

constexpr int camel = 1; // animal, one seat, pulls carts
constexpr int horse = 7; // animal, one seat, pulls carts
constexpr int wagon = 12; // cart of six seats
constexpr int plainGoods = 911; // 2 kg a unit
constexpr int oil = 912; // a liquid, 1 kg a litre
constexpr int heavyLoose = 922, heavyWhole = 923; // 3 kg a unit, divisible or not
constexpr int fuelType = 64;
constexpr int cashType = TradeWindow::cashItem;
constexpr int meatType = TradeWindow::humanMeatItem;

// A game with the player's caravan (a leader and whatever a test adds), a met caravan, a town
// with one shop, and a storage list; the barter window on a headless stage.
class BarterTest : public CaravanTest {
protected:
    void SetUp() override {
        CaravanTest::SetUp();
        GoodsType g;
        g.name = 1;
        g.weight = 2;
        g.price = 10;
        add(plainGoods, g);
        g.weight = 1;
        add(fuelType, g);
        add(cashType, g);
        add(meatType, g);
        g.weight = 3;
        g.divisible = true;
        add(heavyLoose, g);
        g.divisible = false;
        add(heavyWhole, g);
        g.weight = 1;
        g.liquid = true;
        g.divisible = true;
        add(oil, g);

        you = std::make_shared<Caravan>(0, nullptr, &game);
        you->money = 1000;
        leader = addPerson(*you, PersonCategory::volunteer);
        game.Caravans.push_back(you);
        met = std::make_shared<Caravan>(1, nullptr, &game);
        met->money = 500;
        met->People.clear();
        met->Cargo.clear();
        met->Transport.clear();
        addPerson(*met, PersonCategory::mercenary);
        game.Caravans.push_back(met);
        town = std::make_shared<Town>(9999, &game);
        town->locations.emplace_back();
        town->locations[0].name = 1395;
        town->locations[0].money = 300;
        town->money = 2000;
        game.Towns.push_back(town);
        stage.addChild(node);
    }
    void TearDown() override {
        if (window) window->remove();
        window.reset();
        CaravanTest::TearDown();
    }

    std::shared_ptr<Character> addPerson(Caravan& c, int category) {
        CharacterSettings s = plainSettings();
        s.category = category;
        auto p = std::make_shared<Character>(s);
        p->name = "P" + std::to_string(++people);
        c.addPerson(p);
        return p;
    }
    std::shared_ptr<TransportUnit> addUnit(Caravan& c, int type) {
        auto u = std::make_shared<TransportUnit>(type);
        if (u->category() == TransportCategory::animal) {
            u->age = u->row().maturity + 1;
            u->maxAge = u->age * 2;
            u->setIdealWeight(u->row().weight);
        }
        u->weight = u->row().weight;
        u->setMaxHealth(u->row().maxHealth);
        u->setHealth(u->maxHealth());
        u->givenName = "U" + std::to_string(++units);
        c.Transport.push_back(u);
        return u;
    }
    static void hook(TransportUnit& animal, TransportUnit& cart) {
        animal.cart = &cart;
        cart.attachedTo = &animal;
    }
    static void seat(TransportUnit& carrier, Rider r) {
        carrier.Passengers.push_back(r);
        r.setPassengerIn(&carrier);
    }

    // A window built as its openers build it.
    TradeWindow& open(TradePartner partner, TownLocation* shop = nullptr, std::optional<int> shopType = {},
                      bool free = false, std::optional<std::vector<std::string>> blocked = {},
                      const std::string& name = "", std::optional<double> limit = {}) {
        if (window) window->remove();
        window = std::make_shared<TradeWindow>(&game);
        node->addChild(window);
        window->setPartner(std::move(partner), nullptr, shop, shopType, free, std::move(blocked), name, limit);
        return *window;
    }
    TradeWindow& openShop(int type = 3) { return open(TradePartner(town), &town->locations[0], type); }
    TradeWindow& openStorage(double limit = 100) {
        return open(TradePartner(&town->playersStorage), nullptr, {}, true,
                    std::vector<std::string>{"animals", "slaves"}, "STORAGE", limit);
    }

    // The element of a side's offer that is that stack type, unit or person.
    ListObject offered(int side, int itemType) const {
        for (const ListObject& o : window->partners[std::size_t(side)].array)
            if (o.item() && o.item()->type == itemType) return o;
        return {};
    }
    ListObject offered(int side, const void* identity) const {
        for (const ListObject& o : window->partners[std::size_t(side)].array)
            if (o.identity() == identity) return o;
        return {};
    }
    double offeredAmount(int side, int itemType) const {
        const ListObject o = offered(side, itemType);
        return o ? o.item()->_amount : 0;
    }

    // Everything a caravan holds, with every link, in an order of its own: equal texts mean
    // the same state whatever order the lists came back in.
    std::string state(const Caravan& c) const {
        std::vector<std::string> rows;
        for (const auto& s : c.Cargo) {
            std::ostringstream o;
            o << "cargo " << s->type << " " << s->_amount << " paid " << s->averagePrice;
            // Which containers hold a liquid is the caravan's own arrangement.
            const GoodsType* goods = s->itemData().goods;
            if (!goods || !goods->liquidsContainer) o << " in use " << s->inUse;
            rows.push_back(o.str());
        }
        for (const auto& u : c.Transport) {
            std::ostringstream o;
            o << "unit " << label(u.get()) << " cart " << label(u->cart) << " on " << label(u->attachedTo) << " in "
              << label(u->passengerIn) << " mother " << label(u->mother) << " riders";
            for (const Rider& r : u->Passengers) o << " " << (r.person ? r.person->name : label(r.unit));
            rows.push_back(o.str());
        }
        for (const auto& p : c.People) rows.push_back("person " + p->name + " in " + label(p->passengerIn));
        std::sort(rows.begin(), rows.end());
        std::string all;
        for (const std::string& r : rows) all += r + "\n";
        return all;
    }
    static std::string label(const TransportUnit* u) { return u ? u->givenName.value_or("?") : "-"; }

    // Presses a display object (a pad key, a box's button) at its centre through the stage.
    void clickOn(const rt::DisplayObject& object) {
        const rt::Rect box = object.getBounds(&stage);
        runner.click(box.x + box.width / 2, box.y + box.height / 2);
    }
    // The number pad's value typed in, then its OK key pressed.
    void padOk(double value) {
        window->calculator->setValue(value);
        clickOn(*window->calculator->buttons[padOkKey]);
    }
    static constexpr std::size_t padOkKey = 21;

    static std::string outPath(const std::string& name) {
        const auto dir = std::filesystem::path(Q2_TEST_OUT) / "town";
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

    GameData game;
    std::shared_ptr<Caravan> you, met;
    std::shared_ptr<Character> leader;
    std::shared_ptr<Town> town;
    int people = 0, units = 0;
    rt::Stage stage;
    rt::Headless runner{stage};
    std::shared_ptr<rt::Container> node = std::make_shared<rt::Container>();
    std::shared_ptr<TradeWindow> window;
};

} // namespace q2::testing
