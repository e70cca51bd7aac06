/*
 * Checks the state a single caravan keeps: its defaults, ration groups, map symbol, supplies, load
 * limit, people and saved record, and the loading of the caravan type presets. Supply and load
 * figures come live from cargo, people and transport, or from cached staticMode fields when that
 * mode is on. Saving goes through the variablesToSave table, whose entries both read and write a
 * field, so the tests can copy a whole caravan or feed one damaged field at a time. Presets are
 * shared by the whole program, so the test that loads bad ones has to load the shipped ones again
 * before it ends.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "caravan_fixtures.h"
#include "platform/display/Container.h"
#include "platform/text/TextField.h"

namespace q2 {
namespace {

using namespace q2::testing;

class CaravanRecord : public CaravanTest {};

// Writes the caravan through the same table that saving uses, so comparing two results compares
// every saved field at once.
rt::Value saved(const Caravan& c) { return rt::writeSaved(c, Caravan::variablesToSave); }

TEST_F(CaravanRecord, NewCaravanTakesItsTypeAndDefaults) {
    GameData game;
    game.Time = 2509570000;
    Caravan own(0);
    // No game was passed in, so the caravan picks up the existing GameData and takes its start of
    // consumption from that game's clock.
    EXPECT_EQ(own.GD, &game);
    EXPECT_EQ(own.lastConsumption, 2509570000);
    EXPECT_EQ(own.name, Texts::fetch(20000));
    EXPECT_EQ(own.faction(), 0);
    // An unset category is NaN, which is unequal even to itself, so it has to be tested with isnan
    // and not with a comparison.
    EXPECT_TRUE(std::isnan(own.category));
    EXPECT_EQ(own.mapSymbol, nullptr);
    EXPECT_TRUE(own.active && own.moving && own.hunt && own.milk && !own.collectForage);
    // The starting counter may be any whole number from 0 to 359, so only its form and range are
    // checked.
    EXPECT_EQ(own.cycleCounter, std::floor(own.cycleCounter));
    EXPECT_TRUE(own.cycleCounter >= 0 && own.cycleCounter <= 359);

    // A second game exists from here on, which shows that a game passed to the constructor wins
    // over whichever one the caravan would find for itself.
    GameData other;
    Caravan band(5, nullptr, &game);
    EXPECT_EQ(band.GD, &game);
    EXPECT_EQ(band.faction(), 5);
    EXPECT_TRUE(std::isnan(Caravan(77).faction())); // a type without a row
}

TEST_F(CaravanRecord, DefaultRationGroupsAllFollowGroupOne) {
    Caravan c(0);
    // Eleven entries let categories 1 to 10 serve directly as indexes; entry 0 is not looked at
    // here.
    ASSERT_EQ(c.groupSettings.size(), 11u);
    for (int category = 1; category <= 10; ++category) {
        // The lookup follows the chain of anotherGroup links to its end: group 4 points to 3, not
        // to 1, yet it still resolves to 1.
        EXPECT_EQ(c.getSettingsGroup(category), 1) << category;
        const GroupSettings& g = c.groupSettings[std::size_t(category)];
        EXPECT_EQ(g.foodRations, 100);
        EXPECT_EQ(g.waterRations, 100);
        EXPECT_EQ(g.medicineUse, (std::array<int, 5>{0, 0, 1, 2, 3}));
        EXPECT_EQ(g.sameAsAnother, category != 1);
    }
    EXPECT_EQ(c.groupSettings[4].anotherGroup, 3);
    EXPECT_EQ(c.groupSettings[8].anotherGroup, 6);
    // A share of 10 for every food, shipped or added, and nothing else.
    const auto& shares = c.groupSettings[1].foodstuffs;
    EXPECT_EQ(shares.at(5), 10);
    EXPECT_EQ(shares.at(mealA), 10);
    EXPECT_EQ(shares.count(1), 0u); // water is not a food
    EXPECT_EQ(shares.count(82), 0u); // nor, at first, human meat
    // Each group holds lists of its own.
    c.groupSettings[2].foodstuffs[mealA] = 3;
    EXPECT_EQ(c.groupSettings[3].foodstuffs[mealA], 10);
}

TEST_F(CaravanRecord, MapSymbolIsAHiddenRingWithTwoEmptyLabels) {
    auto layer = std::make_shared<rt::Container>();
    Caravan band(5, layer);
    ASSERT_NE(band.mapSymbol, nullptr);
    EXPECT_FALSE(band.mapSymbol->visible);
    EXPECT_EQ(band.mapSymbolParent, layer);
    // The constructor has already put the symbol on the layer; it is hidden, not left out.
    ASSERT_EQ(layer->numChildren(), 1);
    EXPECT_EQ(layer->getChildAt(0), band.mapSymbol);
    ASSERT_EQ(band.mapSymbol->numChildren(), 3);
    EXPECT_EQ(band.mapSymbol->getChildAt(0), band.mapSymbolRotatingPart);
    // A ring of radius 9 and a stroke 13.5 up, with or without half the line's width.
    const rt::Rect ring = band.mapSymbolRotatingPart->contentBounds();
    // The bounds leave 1.5 for the line itself: the top may lie between -15 and -13.5, and the
    // bottom between 9 and 10.5.
    EXPECT_TRUE(ring.y >= -15 && ring.y <= -13.5) << ring.y;
    EXPECT_TRUE(ring.y + ring.height >= 9 - 1e-9 && ring.y + ring.height <= 10.5) << ring.height;
    struct Label {
        std::shared_ptr<rt::TextField> field;
        double size, y;
    };
    for (const Label& l : {Label{band.mapSymbolText1, 10, 12}, Label{band.mapSymbolText2, 8, 22}}) {
        EXPECT_EQ(l.field->width(), 200);
        ASSERT_NE(l.field, nullptr);
        EXPECT_EQ(l.field->text(), "");
        // Half the width of 200 to the left, which centres the text under the symbol.
        EXPECT_EQ(l.field->x, -100);
        EXPECT_EQ(l.field->y, l.y);
        EXPECT_EQ(l.field->defaultTextFormat().size, l.size);
        EXPECT_EQ(l.field->defaultTextFormat().color, 0x444240u);
        EXPECT_EQ(l.field->defaultTextFormat().align, rt::TextFormatAlign::Center);
    }
    EXPECT_NE(Caravan(5).mapSymbol, nullptr); // built without a layer too
}

TEST_F(CaravanRecord, SuppliesReadTheCargoOrTheCacheInStaticMode) {
    Caravan c(5);
    c.addCargo(can20, 2);
    c.addCargo(1, 12.34);
    c.addCargo(62, 7);
    c.addCargo(63, 40);
    c.addCargo(mealA, 0.5);
    c.addCargo(174, 2); // human meat, 1800 kcal a kg
    // Water is reported to a tenth, so 12.34 reads as 12.3.
    EXPECT_DOUBLE_EQ(c.water(), 12.3);
    EXPECT_EQ(c.forage(), 7);
    EXPECT_EQ(c.meds(), 40);
    EXPECT_EQ(c.fuel(), 0);
    EXPECT_EQ(c.electricity(), 1);
    EXPECT_DOUBLE_EQ(c.food(), 0.5 * 3640);
    c.cannibal = true;
    // Human meat counts as food only for a cannibal caravan: 0.5 x 3640 = 1820 before, and 1820 +
    // 2 x 1800 = 5420 after.
    EXPECT_DOUBLE_EQ(c.food(), 0.5 * 3640 + 2 * 1800);
    // The terms follow the order in which the cargo was added: 9 for the two containers, 12.3 of
    // water, 7 of forage, 0.04 for forty units of medicine, then 0.5 and 2, which makes 30.84.
    // Water enters with its rounded figure.
    EXPECT_DOUBLE_EQ(c.totalCargo(), 2 * 4.5 + 12.3 + 7 + 0.04 + 0.5 + 2);

    c.staticMode = true;
    c.staticModeWater = 1;
    c.staticModeFood = 2;
    c.staticModeTotalCargo = 3;
    // The cargo is unchanged, so these values can only come from the cached fields.
    EXPECT_EQ(c.water(), 1);
    EXPECT_EQ(c.food(), 2);
    EXPECT_EQ(c.totalCargo(), 3);
    EXPECT_EQ(c.fuel(), 0); // never cached

    Caravan own(0);
    own.addCargo(42, 4);
    own.staticMode = true;
    own.staticModeTotalCargo = 99;
    EXPECT_EQ(own.totalCargo(), 4 * Item(42).weightPerUnit()); // the player's load is always live
}

TEST_F(CaravanRecord, MaxCargoCountsWalkersAndFreeUnitsLessTheirRiders) {
    Caravan c(5);
    auto walker = person(1);
    auto rider = person(2);
    auto prisoner = person(3);
    auto alongside = person(7);
    for (const auto& p : {walker, rider, prisoner, alongside}) c.addPerson(p);

    auto donkey = std::make_shared<TransportUnit>(1);
    donkey->age = 1000;
    donkey->maxAge = 10000;
    donkey->_maxHealth = donkey->_health = 150;
    donkey->_idealWeight = donkey->weight = 160; // carries 50 kg
    auto cart = std::make_shared<TransportUnit>(2);
    cart->_health = 200; // 150 kg, 40 kg, load factor 3
    // Both ends are plain pointers, so the shared pointers in this test must outlive every use of
    // the pair.
    donkey->cart = cart.get();
    cart->attachedTo = donkey.get();
    c.Transport = {donkey, cart};
    // The donkey and cart count as one carrier: 50 x 3 = 150, less the cart's own 40, leaves 110.
    // The prisoner and the person of category 7 add nothing.
    EXPECT_DOUBLE_EQ(c.maxCargo(), walker->capacity() + rider->capacity() + 110);

    donkey->Passengers.push_back(rider.get());
    rider->passengerIn = donkey.get();
    // A seated person stops counting as a walker and becomes load, so their capacity drops out of
    // the sum and their weight comes off the 110.
    EXPECT_DOUBLE_EQ(c.maxCargo(), walker->capacity() + 110 - rider->weight());

    // A unit riding on another carries nothing itself.
    auto truck = std::make_shared<TransportUnit>(15);
    auto hauler = std::make_shared<TransportUnit>(13);
    truck->_health = 400;
    hauler->_health = 2000;
    truck->passengerIn = hauler.get();
    hauler->Passengers.push_back(truck.get());
    c.Transport.push_back(truck);
    c.Transport.push_back(hauler);
    // The hauler brings 12000 and loses the 750 that the truck on it weighs. The truck's own
    // capacity is not added while it rides.
    EXPECT_DOUBLE_EQ(c.maxCargo(), walker->capacity() + 110 - rider->weight() + 12000 - 750);

    c.staticMode = true;
    c.staticModeMaxCargo = 5;
    EXPECT_EQ(c.maxCargo(), 5);
}

TEST_F(CaravanRecord, PeopleJoinAndLeaveWithOrWithoutTheirEquipment) {
    Caravan own(0);
    own.category = 0;
    auto leader = person(1);
    // The return value is the newcomer's index in People, here 0 for the first person.
    EXPECT_EQ(own.addPerson(leader), 0);
    EXPECT_TRUE(leader->wasInPlayersCaravan);
    EXPECT_EQ(leader->caravan, &own);
    Caravan band(5);
    auto stranger = person(2);
    band.addPerson(stranger);
    EXPECT_FALSE(stranger->wasInPlayersCaravan);

    // The two passes differ in who keeps the equipment: in the first it leaves with the person, in
    // the second it goes back to the caravan's stock.
    for (bool withEquipment : {true, false}) {
        Caravan c(5);
        auto p = person(2);
        c.addPerson(person(1));
        c.addPerson(p);
        c.addCargo(42, 5);
        c.addCargo(lathe, 1, true);
        // Equipment in a person's hands is still part of the cargo amount and is marked by inUse,
        // so the two units of type 42 given out below are among these five.
        c.findCargo(42)->inUse = 2;
        p->equipment = {std::make_shared<Item>(42, 2), std::make_shared<Item>(lathe, 1)};
        p->weapons = {3, 4};
        p->Jacket = 2;
        TransportUnit camel(9);
        // This camel is not in the caravan's Transport list, so the seat has to be cleared through
        // the person's own passengerIn link.
        camel.Passengers.push_back(p.get());
        p->passengerIn = &camel;

        // The first pass removes by index 1. The second tries an index out of range, which must
        // leave both people in place, and then removes by pointer.
        c.removePerson(withEquipment ? 1 : -5, withEquipment); // a bad index does nothing
        if (!withEquipment) {
            ASSERT_EQ(c.People.size(), 2u);
            c.removePerson(p.get());
        }
        ASSERT_EQ(c.People.size(), 1u);
        EXPECT_NE(c.People[0], p);
        EXPECT_TRUE(camel.Passengers.empty());
        EXPECT_EQ(p->passengerIn, nullptr);
        if (withEquipment) {
            // The two units in use leave with their owner, 5 - 2 = 3, and the mark falls to 0. The
            // single lathe goes as well, so its entry disappears.
            EXPECT_EQ(c.findCargo(42)->amount(), 3);
            EXPECT_EQ(c.findCargo(42)->inUse, 0);
            EXPECT_EQ(c.findCargo(lathe), nullptr);
            EXPECT_EQ(p->equipment.size(), 2u); // it leaves with them
        } else {
            // Nothing leaves the cargo here: the amount stays at 5 and the units merely stop being
            // in use. The person's weapon and clothing slots are emptied to match.
            EXPECT_EQ(c.findCargo(42)->amount(), 5);
            EXPECT_EQ(c.findCargo(42)->inUse, 0);
            EXPECT_EQ(c.findCargo(lathe)->inUse, 0);
            EXPECT_TRUE(p->equipment.empty());
            EXPECT_EQ(p->weapons, (std::array<int, 2>{0, 0}));
            EXPECT_EQ(p->Jacket, 0);
        }
        c.removePerson(p.get()); // no longer here: nothing happens
        EXPECT_EQ(c.People.size(), 1u);
    }
}

TEST_F(CaravanRecord, SavedFieldsRoundTrip) {
    const char* names[] = {"direction",
                           "moving",
                           "x",
                           "y",
                           "active",
                           "category",
                           "type",
                           "aggressive",
                           "name",
                           "identified",
                           "menCountPhase",
                           "slavers",
                           "money",
                           "cycleCounter",
                           "collectForage",
                           "hunt",
                           "milk",
                           "shear",
                           "autoFillLubricant",
                           "autoFillWater",
                           "groupSettings",
                           "liquidsContainers",
                           "zoneForageDevastation",
                           "zonePreyDevastation",
                           "historicalData",
                           "recentlyInteractedTowns",
                           "nowGoingToTown",
                           "specialPurpose",
                           "guardPosition",
                           "looseGuard",
                           "fearless",
                           "deflected",
                           "cannibal",
                           "route",
                           "routePoint",
                           "lastConsumption",
                           "chargingBatteries",
                           "keepDistance",
                           "concentrated"};
    // The order counts as well as the names, so a field that is renamed or moved in the table
    // fails here.
    for (std::size_t i = 0; i < 39; ++i) EXPECT_EQ(Caravan::variablesToSave[i].name, names[i]);

    Caravan c(5);
    c.direction = 1.25;
    c.moving = false;
    c.x = 1200.5;
    c.category = 4;
    c.name = "Dune riders";
    c.menCountPhase = 2;
    c.money = 1234.5;
    c.hunt = false;
    // Group 3 gets settings of its own, and group 4 still follows it. That is why the copy must
    // resolve group 4 to 3 and no longer to 1.
    c.groupSettings[3].sameAsAnother = false;
    c.groupSettings[3].foodRations = 60;
    c.groupSettings[3].medicineUse = {0, 1, 2, 3, 4};
    c.groupSettings[3].foodstuffs = {{5, 0}, {12, 7}};
    c.groupSettings[4].anotherGroup = 3;
    c.addCargo(can10, 3);
    c.addCargo(1, 15);
    c.moveLiquidsContainer(can10, 1, 0, -1);
    c.historicalData.push_back(HistoryPoint{2509568400, {{1, 3}}, {{62, 4.5}}, {}, {}});
    c.recentlyInteractedTowns = {4, 9};
    c.nowGoingToTown = 9;
    c.guardPosition = PointRecord{10, -20};
    c.cannibal = true;
    c.route = 2;
    c.chargingBatteries = {0, 720};
    c.concentrated = true;
    const rt::Value record = saved(c);
    EXPECT_TRUE(record.get("specialPurpose").isNull()); // unset travels as null

    Caravan copy(5);
    EXPECT_TRUE(rt::readSaved(copy, record, Caravan::variablesToSave).ok());
    // Whole records are compared because an unset number is null in them, while two NaN fields
    // would never compare equal.
    EXPECT_EQ(saved(copy), record);
    EXPECT_EQ(copy.groupSettings, c.groupSettings);
    EXPECT_EQ(copy.liquidsContainers, c.liquidsContainers);
    EXPECT_EQ(copy.getSettingsGroup(4), 3);
    // The null in the record turns back into NaN, so an unset purpose is still unset after
    // loading.
    EXPECT_TRUE(std::isnan(copy.specialPurpose));
    EXPECT_EQ(copy.guardPosition->y, -20);
    ASSERT_EQ(copy.historicalData.size(), 1u);
    EXPECT_EQ(copy.historicalData[0].consumption, (std::vector<ItemAmount>{{62, 4.5}}));
}

TEST_F(CaravanRecord, DamagedSavedFieldsAreRefusedAndChangeNothing) {
    Caravan c(5);
    // Returns a reference into the table itself, and throws for a name that is not there so that a
    // misspelt field cannot pass unnoticed.
    const auto field = [](std::string_view name) -> const rt::SavedField<Caravan>& {
        for (const auto& f : Caravan::variablesToSave)
            if (f.name == name) return f;
        throw std::logic_error("no field");
    };
    // Groups 2 and 3 following each other would never reach settings of their own.
    rt::Value groups = field("groupSettings").get(c);
    rt::Value two = groups.at(2);
    two.set("anotherGroup", 3);
    rt::Value three = groups.at(3);
    three.set("anotherGroup", 2);
    // Each link names a valid group, so it is the loop that gets refused: 2 leads to 3 and 3 back
    // to 2. The caravan keeps its old groups, and group 2 still resolves to 1.
    EXPECT_FALSE(field("groupSettings").set(c, groups));
    EXPECT_EQ(c.getSettingsGroup(2), 1);

    rt::Value badKey = rt::Value::object();
    badKey.set("water", rt::Value::array());
    EXPECT_FALSE(field("liquidsContainers").set(c, badKey));
    // Each value here has the wrong form for its field: a number for a text, a text for a flag, a
    // fraction for a whole number, and a list for a point. A refused value leaves the field as it
    // was.
    EXPECT_FALSE(field("name").set(c, rt::Value(5)));
    EXPECT_FALSE(field("moving").set(c, rt::Value("yes")));
    EXPECT_FALSE(field("type").set(c, rt::Value(2.5)));
    EXPECT_FALSE(field("guardPosition").set(c, rt::Value::array()));
    EXPECT_EQ(c.type, 5);
    EXPECT_TRUE(c.moving);

    // Even a cycle that reached the record by hand ends the walk.
    c.groupSettings[2].anotherGroup = 3;
    c.groupSettings[3].anotherGroup = 2;
    const int g = c.getSettingsGroup(2);
    // Either member of the loop is an acceptable answer; what matters is that the lookup returns
    // at all.
    EXPECT_TRUE(g == 2 || g == 3);
}

// Uses no fixture, since it loads the presets itself and checks the list of problems that loading
// returns.
TEST(CaravanTypes, ShippedPresetsLoadAndABadRowIsNamed) {
    EXPECT_TRUE(Presets::load(Presets::defaultDirectory()).empty());
    for (const auto& [type, row] : Presets::CaravanTypes()) EXPECT_TRUE(Texts::has(row.name)) << type;
    for (const CaravanSkillEntry& skill : Caravan::skillsList) EXPECT_TRUE(Texts::has(skill.name)) << skill.varName;

    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "caravan_presets_bad";
    std::filesystem::create_directories(dir);
    // Row 3 has a text where a flag belongs, row 4 has a key that is not known, and row 6 is valid
    // but names no faction. Row 0 is left out on purpose.
    std::ofstream(dir / "caravan_types.json") << R"({"rows": {
        "3": {"name": 20005, "aggressive": "sometimes", "slavers": false},
        "4": {"name": 20005, "aggressive": true, "slavers": false, "ships": 2},
        "6": {"name": 20005, "aggressive": true, "slavers": true}
    }})";
    const auto problems = Presets::load(dir.string());
    // The directory is deleted before the checks, so a failed assertion leaves nothing behind.
    std::filesystem::remove_all(dir);
    // The directory lacks the other preset files, and they are named too.
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    EXPECT_NE(all.find("caravan_types.json row 3: bad value for \"aggressive\""), std::string::npos) << all;
    EXPECT_NE(all.find("caravan_types.json row 4: unknown key \"ships\""), std::string::npos) << all;
    EXPECT_NE(all.find("caravan_types.json: row 0 (the player's caravan) is missing"), std::string::npos) << all;
    EXPECT_NE(all.find("towns.json: cannot be read"), std::string::npos) << all;
    // A bad row does not spoil its neighbours: row 6 is loaded, with NaN for the faction it lacks,
    // while row 3 is dropped entirely.
    ASSERT_NE(Presets::caravanType(6), nullptr);
    EXPECT_TRUE(std::isnan(Presets::caravanType(6)->faction));
    EXPECT_EQ(Presets::caravanType(3), nullptr);

    // The damaged set is now the one in force for the whole program; loading the shipped files
    // again keeps it from reaching tests that run later.
    EXPECT_TRUE(Presets::load(Presets::defaultDirectory()).empty());
    EXPECT_NE(Presets::caravanType(0), nullptr);
}

} // namespace
} // namespace q2
