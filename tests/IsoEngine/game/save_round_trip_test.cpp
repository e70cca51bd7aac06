/*
 * Plays one seeded game for the whole suite, saves it once, and checks what comes back when fresh
 * games load those bytes. The shared save is kept both as packed bytes, which the loader reads,
 * and as an unpacked record, which the tests look into to see how objects were written. Each test
 * loads a copy of its own and compares it with the played game or with the record, so the shared
 * pair must stay unchanged from test to test.
 */
#include <cmath>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "save_fixture.h"

namespace q2 {
namespace {

using testing::firstDifference;
using testing::unpack;

class SaveRoundTrip : public ::testing::Test {
protected:
    // The catalogue is loaded before any game is built, and both random generators are seeded
    // before play begins, so the played game can be repeated from run to run. The bytes and the
    // record come from a single generateSave call and therefore describe the same moment.
    static void SetUpTestSuite() {
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        host = new testing::FakeHost("save_round_trip");
        rt::Random::reseed(5);
        rt::SeededRandom::setSeed(5);
        game = new GameData(nullptr, host);
        game->seed = 5;
        testing::playSomeOf(*game);
        bytes = game->generateSave();
        record = unpack(bytes);
    }
    // The game goes first because it was built with a pointer to the host.
    static void TearDownTestSuite() {
        delete game;
        delete host;
    }

    // A fresh game loaded from the played one, at once or stage by stage.
    static std::unique_ptr<GameData> loaded(bool staged) {
        auto copy = std::make_unique<GameData>(nullptr, host, 1);
        if (staged) {
            // The seven stages run in ascending order on the same copy. A failing stage prints its
            // loadError, but the loop goes on because EXPECT does not stop the test.
            for (int stage = 0; stage <= 6; ++stage) EXPECT_TRUE(copy->load(bytes, stage)) << copy->loadError;
        } else {
            EXPECT_TRUE(copy->load(bytes)) << copy->loadError;
        }
        return copy;
    }

    static inline testing::FakeHost* host = nullptr;
    static inline GameData* game = nullptr;
    static inline std::vector<std::uint8_t> bytes;
    static inline rt::Value record;
};

TEST_F(SaveRoundTrip, EverySavedFieldComesBackStagedAndAtOnce) {
    for (bool staged : {false, true}) {
        const auto copy = loaded(staged);
        // Saving the loaded copy again turns the comparison into one between two records, so a
        // field lost in either direction shows up. An empty string from firstDifference means that
        // the records agree.
        const rt::Value again = copy->saveRecord();
        EXPECT_EQ(firstDifference(record, again), "") << (staged ? "staged" : "at once");
    }
}

TEST_F(SaveRoundTrip, SharedLinksKeepTheirShape) {
    const auto copy = loaded(false);
    const Caravan& player = *copy->Caravans[0];
    ASSERT_EQ(player.People.size(), 2u);
    ASSERT_EQ(player.Transport.size(), 3u);
    TransportUnit* animal = player.Transport[0].get();
    TransportUnit* cart = player.Transport[1].get();
    TransportUnit* calf = player.Transport[2].get();
    // These links are compared by address inside the loaded copy. A loader that built a second,
    // equal cart for the link would pass a comparison of values but fail here.
    EXPECT_EQ(animal->cart, cart);
    EXPECT_EQ(cart->attachedTo, animal);
    EXPECT_EQ(calf->mother, animal);
    ASSERT_EQ(cart->Passengers.size(), 2u);
    EXPECT_EQ(cart->Passengers[0].person, player.People[0].get());
    EXPECT_EQ(cart->Passengers[1].person, player.People[1].get());
    for (const auto& person : player.People) {
        EXPECT_EQ(person->passengerIn, cart);
        EXPECT_EQ(person->caravan, &player);
    }
    EXPECT_EQ(copy->Caravans[2]->recentlyInteractedCaravans, std::vector<Caravan*>{copy->Caravans[0].get()});
    const auto& stored = copy->Towns[21]->playersStorage.back();
    // The storage entry is a variant, so the held type is asserted first; std::get would throw on
    // another alternative.
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<TransportUnit>>(stored));
    EXPECT_EQ(std::get<std::shared_ptr<TransportUnit>>(stored)->type, testing::cartType);
}

TEST_F(SaveRoundTrip, AmountsComeBackAsStoredNotAsRead) {
    const auto copy = loaded(false);
    // The comparison is exact and reads the stored field itself, so a loader or saver that rounded
    // the amount would fail.
    EXPECT_EQ(copy->Towns[15]->stock[0]->_amount, 17.26);
    EXPECT_EQ(copy->Caravans[0]->money, 1234.5678);
    ASSERT_TRUE(copy->Caravans[0]->findCargo(1));
    EXPECT_EQ(copy->Caravans[0]->findCargo(1)->_amount, game->Caravans[0]->findCargo(1)->_amount);
}

// A generated group nobody touched is only its stream position; one that was fought, and a
// crewman whose state changed, are written in full so the change survives.
TEST_F(SaveRoundTrip, OnlyUntouchedGeneratedObjectsAreWrittenAsStreamPositions) {
    const rt::Value caravans = record.get("Caravans");
    const rt::Value untouched = caravans.at(1);
    EXPECT_TRUE(untouched.has("randomPointer"));
    EXPECT_FALSE(untouched.has("People") || untouched.has("Transport") || untouched.has("Cargo"));
    const rt::Value fought = caravans.at(2);
    EXPECT_FALSE(fought.has("randomPointer"));
    EXPECT_EQ(fought.get("People").size(), 3u);

    const auto copy = loaded(false);
    EXPECT_EQ(copy->Caravans[2]->People[0]->_HP, 1);
    const Caravan& route = *copy->Caravans.back();
    EXPECT_EQ(route.People[0]->hunger, 250);
    EXPECT_EQ(route.Transport[0]->weight, game->Caravans.back()->Transport[0]->weight);
    // In the record a caravan's Transport holds indexes into the top-level Transport list, not the
    // units themselves, so each unit has to be looked up there. Of this caravan's first two units,
    // one is written in full and the other as a stream position.
    const rt::Value routeUnits = caravans.at(caravans.size() - 1).get("Transport");
    const rt::Value transport = record.get("Transport");
    EXPECT_FALSE(transport.at(std::size_t(routeUnits.at(0).asInt())).has("randomPointer"));
    EXPECT_TRUE(transport.at(std::size_t(routeUnits.at(1).asInt())).has("randomPointer"));
    EXPECT_EQ(copy->Caravans[1]->People.size(), game->Caravans[1]->People.size());
    // The untouched group was saved without its people, so equal names show that the stream
    // position generates the same crew again.
    for (std::size_t i = 0; i < copy->Caravans[1]->People.size(); ++i)
        EXPECT_EQ(copy->Caravans[1]->People[i]->name, game->Caravans[1]->People[i]->name);
}

TEST_F(SaveRoundTrip, TheGridKeepsItsChancesButNoLists) {
    const rt::Value squares = record.get("Squares");
    // This flag keeps the test from passing on a grid whose cells have no chances at all.
    bool sawChance = false;
    for (const auto& [sx, column] : squares.members())
        for (const auto& [sy, cell] : column.members()) {
            EXPECT_TRUE(cell.get("Towns").isNull());
            EXPECT_TRUE(cell.get("Caravans").isNull());
            sawChance = sawChance || cell.get("GroupProbabilities").size() > 0;
        }
    EXPECT_TRUE(sawChance);
    const auto copy = loaded(false);
    EXPECT_EQ(copy->getSquareGroupProbabilities(3, 3), game->getSquareGroupProbabilities(3, 3));
    for (const auto& [n, preset] : Presets::tables().Towns()) {
        // A cell index is the coordinate divided by 500 and rounded down, so a town at x 1250 lies
        // in column 2. The count must be exactly one: zero means the rebuilt grid missed the town,
        // two that it was entered twice.
        const auto& cell = copy->getSquareTowns(int(std::floor(preset.x / 500)), int(std::floor(preset.y / 500)));
        EXPECT_EQ(std::count(cell.begin(), cell.end(), n), 1) << n;
    }
}

// Rebuilt crewmen of a generated caravan get their kit dealt out again, but the player's own
// people keep what the player gave them.
TEST_F(SaveRoundTrip, ThePlayersLoadoutsAreNeverDealtOutAgain) {
    // The record is shared by the whole suite, so the edits go into a clone. Values got from the
    // clone act as handles into it, which is why setting entries of people and second also changes
    // what is packed below.
    rt::Value changed = record.clone();
    rt::Value people = changed.get("People");
    rt::Value leader = people.at(0);
    const rt::Value keep = leader.get("equipment");
    // The leader is replaced by a bare stream position with his links kept, so loading has to
    // rebuild a member of the player's own caravan, the situation in which kit might be dealt out
    // again.
    rt::Value generated = rt::Value::object();
    generated.set("randomPointer", 12);
    generated.set("equipment", keep);
    generated.set("loadedAmmo", leader.get("loadedAmmo"));
    generated.set("passengerIn", leader.get("passengerIn"));
    people.set(std::size_t(0), generated);
    // The search starts at the last table entry and walks down past empty ones, stopping at 1 at
    // the latest.
    int weapon = WeaponsData::Weapons.size() - 1; // one the table knows, or loading drops it
    while (weapon > 1 && !WeaponsData::Weapons[weapon]) --weapon;
    rt::Value second = people.at(1);
    second.set("weapons", rt::Value::array({weapon, 0}));

    GameData copy(nullptr, host, 1);
    ASSERT_TRUE(copy.load(testing::pack(changed))) << copy.loadError;
    // The second person was saved in full with this weapon in the first slot. Dealing out kit to
    // the caravan after the leader is rebuilt would overwrite it.
    EXPECT_EQ(copy.Caravans[0]->People[1]->weapons[0], weapon);
}

} // namespace
} // namespace q2
