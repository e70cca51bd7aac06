#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "IsoEngine/economy/Industry.h"
#include "save_fixture.h"

namespace q2 {
namespace {

using rt::Value;
using testing::pack;
using testing::unpack;

class OlderSaves : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(CatalogueLoader::reload().empty());
        host = new testing::FakeHost("save_migrations");
        rt::Random::reseed(3);
        rt::SeededRandom::setSeed(3);
        auto game = std::make_unique<GameData>(nullptr, host);
        testing::playSomeOf(*game);
        // Town 7's first works of type 18 is not for sale, so its fix shows.
        for (const auto& industry : game->Towns[7]->industries)
            if (industry->type == 18) industry->forSale = false;
        record = unpack(game->generateSave());
    }
    static void TearDownTestSuite() { delete host; }

    static std::unique_ptr<GameData> loadedWith(const std::function<void(Value&)>& change) {
        Value copy = record.clone();
        change(copy);
        auto game = std::make_unique<GameData>(nullptr, host, 1);
        EXPECT_TRUE(game->load(pack(copy))) << game->loadError;
        return game;
    }
    static std::unique_ptr<GameData> loadedAtBuild(std::optional<int> build) {
        return loadedWith([build](Value& r) {
            r.set("missingRoutes", Value::array());
            if (build) r.set("build", *build);
            else r.erase("build");
        });
    }

    static inline testing::FakeHost* host = nullptr;
    static inline Value record;
};

bool hasRoute(const GameData& game, int route) {
    return std::count(game.missingRoutes.begin(), game.missingRoutes.end(), route) > 0;
}

bool firstWorksOfType18ForSale(const GameData& game) {
    for (const auto& industry : game.Towns[7]->industries)
        if (industry->type == 18) return industry->forSale;
    return true;
}

// Each fix runs exactly for the saves below its bound; ours (and one without a build number)
// get none.
TEST_F(OlderSaves, EachFixRunsOnlyBelowItsBuild) {
    struct Fix {
        const char* name;
        int lastBuildFixed;
        std::function<bool(const GameData&)> applied;
    };
    const Fix fixes[] = {
        {"shop renamed", 110, [](const GameData& g) { return g.Towns[12]->locations[7].name == 5878; }},
        {"first routes queued", 127,
         [](const GameData& g) { return hasRoute(g, Presets::tables().caravanRoutes.begin()->first); }},
        {"route 28 queued", 146, [](const GameData& g) { return hasRoute(g, 28); }},
        {"every caravan deflected", 160,
         [](const GameData& g) {
             return std::all_of(g.Caravans.begin(), g.Caravans.end(), [](const auto& c) { return c->deflected; });
         }},
        {"works for sale", 177, firstWorksOfType18ForSale},
    };
    for (const Fix& fix : fixes) {
        SCOPED_TRACE(fix.name);
        EXPECT_TRUE(fix.applied(*loadedAtBuild(fix.lastBuildFixed)));
        EXPECT_FALSE(fix.applied(*loadedAtBuild(fix.lastBuildFixed + 1)));
        EXPECT_FALSE(fix.applied(*loadedAtBuild(std::nullopt)));
    }
}

TEST_F(OlderSaves, AbsentValuesAreFilledRatherThanRefused) {
    const auto game = loadedWith([](Value& r) {
        for (const char* key : {"foodAveragePrice", "averageGDPperCapita", "monthlyCounter", "musicOn"}) r.erase(key);
        r.get("Story").set("boltsToBring", -3);
        Value towns = r.get("Towns");
        towns.set(std::size_t(34), Value());
    });
    EXPECT_GT(GameData::foodAveragePrice, 0);
    EXPECT_EQ(GameData::averageGDPperCapita, 400);
    EXPECT_EQ(game->monthlyCounter, 0);
    EXPECT_FALSE(GameData::musicOn);
    EXPECT_EQ(game->Story->boltsToBring, 0);
    EXPECT_FALSE(game->Towns[34]->active);
    EXPECT_TRUE(game->displayedTutorials.at(34));
}

TEST_F(OlderSaves, AnOlderCaravanKeyIsRead) {
    const auto game = loadedWith([](Value& r) {
        Value caravan = r.get("Caravans").at(2);
        caravan.erase("aggressive");
        caravan.set("agressive", true);
    });
    EXPECT_TRUE(game->Caravans[2]->aggressive);
}

// A save started with an extension that is not loaded now loses only what that extension
// brought, and says so once.
TEST_F(OlderSaves, ContentOfAMissingExtensionIsStripped) {
    const auto game = loadedWith([](Value& r) {
        Value on = Value::object();
        on.set("7", true);
        r.set("initiatedDLC", on);
        Value cargo = r.get("Caravans").at(0).get("Cargo");
        Value foreign = cargo.at(0).clone();
        foreign.set("type", 60000);
        cargo.push(foreign);
        Value towns = r.get("Towns");
        towns.set(std::size_t(4000), towns.at(15));
        r.get("Story").set("acceptedQuests", Value::array({99999}));
    });
    EXPECT_TRUE(game->displayDLCIncompatibilityWarning);
    EXPECT_TRUE(game->removedDLC.at(7));
    EXPECT_FALSE(game->Caravans[0]->findCargo(60000));
    EXPECT_LT(game->Towns.size(), 4000u);
    EXPECT_TRUE(game->Story->acceptedQuests.empty());

    // Stripped once: the next load of that game keeps the warning off.
    GameData again(nullptr, host, 1);
    ASSERT_TRUE(again.load(game->generateSave())) << again.loadError;
    EXPECT_FALSE(again.displayDLCIncompatibilityWarning);
}

} // namespace
} // namespace q2
