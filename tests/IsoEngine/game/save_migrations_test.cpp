/*
 * Turns one fixed-seed save into saves of older builds and checks which repairs loading applies to
 * them. Each test clones the shared record, rewrites its build number and the values a repair
 * looks at, loads the packed result and examines the game. Most repairs are tried on both sides of
 * their last build, so a bound moved by one shows up. The remaining tests cover repairs that
 * depend on the story, missing or renamed values, content of an extension that is not loaded, and
 * that saving a repaired game does not bring the repair back.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/game/StoryRecorder.h"
#include "save_fixture.h"

namespace q2 {
namespace {

using rt::Value;
using testing::pack;
using testing::unpack;

// The played world is kept only as a record, since each test packs its own changed copy. The seeds
// are set before the world is made because the tests refer to towns 7, 12, 15 and 34 and to
// caravan 2 by number.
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

    // Clones the record first, as a change would otherwise reach it through the shared handles and
    // carry over into the next test. A refused load is reported here, but the game is returned all
    // the same, so the caller's checks run too.
    static std::unique_ptr<GameData> loadedWith(const std::function<void(Value&)>& change) {
        Value copy = record.clone();
        change(copy);
        auto game = std::make_unique<GameData>(nullptr, host, 1);
        EXPECT_TRUE(game->load(pack(copy))) << game->loadError;
        return game;
    }
    // The queue is emptied so that a route found after loading can only have been put there by a
    // repair. With no build given the key is erased, which is a different case from a low number:
    // the fixes bound by build don't run for it.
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

// With no works of type 18 the answer is true, so the checks that expect an unrepaired town fail
// instead of passing on a town that has nothing to repair.
bool firstWorksOfType18ForSale(const GameData& game) {
    for (const auto& industry : game.Towns[7]->industries)
        if (industry->type == 18) return industry->forSale;
    return true;
}

// Each fix runs exactly for the saves below its bound; ours (and one without a build number)
// get none.
TEST_F(OlderSaves, EachFixRunsOnlyBelowItsBuild) {
    // lastBuildFixed is inclusive: the shop is renamed in a save of build 110 and left alone in
    // one of 111.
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
    // Three loads for each fix: at its last build, one above it, and without a build. The same
    // check must hold only for the first, which also shows that the played world doesn't meet it
    // by itself.
    for (const Fix& fix : fixes) {
        SCOPED_TRACE(fix.name);
        EXPECT_TRUE(fix.applied(*loadedAtBuild(fix.lastBuildFixed)));
        EXPECT_FALSE(fix.applied(*loadedAtBuild(fix.lastBuildFixed + 1)));
        EXPECT_FALSE(fix.applied(*loadedAtBuild(std::nullopt)));
    }
}

// A save names the build that wrote it, not the one it was loaded from: a game repaired on
// loading and saved again is not repaired a second time, so what the player has done since
// (the queued routes sent out, the works sold) stands.
TEST_F(OlderSaves, ARepairedGameSavedAgainIsNotRepairedTwice) {
    // Build 127 is low enough for both repairs looked at here: the first routes are queued up to
    // 127 and the works put up for sale up to 177. The two assertions make sure there is something
    // to undo.
    const auto old = loadedAtBuild(127);
    ASSERT_FALSE(old->missingRoutes.empty());
    ASSERT_TRUE(firstWorksOfType18ForSale(*old));
    old->missingRoutes.clear();
    for (const auto& industry : old->Towns[7]->industries)
        if (industry->type == 18) industry->forSale = false;

    // If the save still named build 127, the load below would queue the routes and offer the works
    // again, undoing the changes just made.
    const std::vector<std::uint8_t> saved = old->generateSave();
    EXPECT_EQ(unpack(saved).getNumber("build"), GameData::saveBuild);
    GameData again(nullptr, host, 1);
    ASSERT_TRUE(again.load(saved)) << again.loadError;
    EXPECT_TRUE(again.missingRoutes.empty());
    EXPECT_FALSE(firstWorksOfType18ForSale(again));
}

// Compares the whole call, argument included: an event that ran with true is not found when asked
// for without an argument. Repairs that act by running a story event are recognised through the
// recorded calls this way.
bool ranEvent(const GameData& game, int event, const StoryArgument& argument = {}) {
    const StoryCall call{StoryCall::Kind::MajorEvent, event, argument};
    const auto& calls = game.storyInterface.recordedCalls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

void setStory(Value& record, const char* member, const Value& value) { record.get("Story").set(member, value); }

// A caravan of the save given a story purpose, standing guard and still.
void giveCaravanPurpose(Value& record, std::size_t c, double purpose) {
    // The guard position and the stopped state are there to be undone: guardsMoving below is true
    // only once the position is gone and the caravan moves. The purpose number ties the caravan to
    // a repair, 9 for the guards sent off and 13 for the group that keeps the rebel mission open.
    Value caravan = record.get("Caravans").at(c);
    caravan.set("specialPurpose", purpose);
    Value guard = Value::object();
    guard.set("x", 10);
    guard.set("y", 20);
    caravan.set("guardPosition", guard);
    caravan.set("moving", false);
}

// The repairs that read the story: each case loads a save of the given build with its
// story changed, and whether the repair showed.
TEST_F(OlderSaves, StoryRepairsRunForTheirBuildAndStory) {
    // expected lets a case state that a repair must not run. Most repairs therefore appear at
    // least twice, with a build above their bound or a story that doesn't call for them.
    struct Case {
        const char* name;
        std::optional<int> build;
        std::function<void(Value&)> change;
        std::function<bool(const GameData&)> repaired;
        bool expected;
    };
    // Both values are needed: the case "rebel mission not begun" sets only the first and expects
    // no event 64.
    const auto rebelMission = [](Value& r) {
        setStory(r, "laMissionInProgress", 3);
        setStory(r, "startedWorkingwithNora", true);
    };
    const auto closedRebelMission = [](const GameData& g) { return ranEvent(g, 64); };
    const auto almanac = [](Value& r) {
        setStory(r, "askedPimAboutAlmanac", true);
        setStory(r, "lookingForNauticalAlmanac", true);
    };
    const auto stoppedLooking = [](const GameData& g) { return !g.Story->lookingForNauticalAlmanac; };
    const auto babyKnown = [](const GameData& g) { return g.Story->knowWhatHappenedToEmiliasBaby; };
    const auto quest24 = [](Value& r) { setStory(r, "acceptedQuests", Value::array({24})); };
    // count() is asked before at(), which would throw when the repair has not set default 26, as
    // in the case without the quest.
    const auto quest24UnderWay = [](const GameData& g) {
        return g.Story->jacobsQuestInProgress && g.Story->dialogueDefaults.count(26) &&
               g.Story->dialogueDefaults.at(26) == 1138;
    };
    const auto defence = [](Value& r) { setStory(r, "federationStartedDefehse", true); };
    const auto siegeRestarted = [](const GameData& g) { return ranEvent(g, 80, true); };
    const auto winchesterDone = [](Value& r) { setStory(r, "doneWithTheWinchester", true); };
    const auto route29 = [](const GameData& g) { return hasRoute(g, 29); };
    const auto policeBeaten = [](Value& r) {
        setStory(r, "mikazePoliceDefeated", true);
        giveCaravanPurpose(r, 2, 9);
    };
    // Looks at caravan 2, the one policeBeaten changes. Both halves must hold, so a repair that
    // cleared the guard position but left the caravan standing would not pass.
    const auto guardsMoving = [](const GameData& g) { return !g.Caravans[2]->guardPosition && g.Caravans[2]->moving; };
    const auto ozrinDelivered = [](Value& r) {
        Value defaults = Value::object();
        defaults.set("15", 641);
        setStory(r, "dialogueDefaults", defaults);
        setStory(r, "broughtOzrinToKivi", true);
    };
    // ozrinDelivered saves default 15 as 641, and the repair turns it into 604. In the newer build
    // the entry is still there with 641, so at() finds it in both cases.
    const auto default15Moved = [](const GameData& g) { return g.Story->dialogueDefaults.at(15) == 604; };
    // The rebel mission and quest 24 are also repaired in a save without a build, unlike the fixes
    // in the test above, so those two are tried both ways. Pairs such as 110 and 111 or 126 and
    // 127 pin the last build a repair runs for.
    const Case cases[] = {
        {"rebel mission closed", 205, rebelMission, closedRebelMission, true},
        {"rebel mission closed without a build", std::nullopt, rebelMission, closedRebelMission, true},
        {"rebel mission with the police group still about", 205,
         [&](Value& r) {
             rebelMission(r);
             giveCaravanPurpose(r, 2, 13);
         },
         closedRebelMission, false},
        {"rebel mission whose rebels came back", 205,
         [&](Value& r) {
             rebelMission(r);
             setStory(r, "rebelsReturned", true);
         },
         closedRebelMission, false},
        {"rebel mission not begun", 205, [](Value& r) { setStory(r, "laMissionInProgress", 3); }, closedRebelMission,
         false},
        {"almanac search dropped", 110, almanac, stoppedLooking, true},
        {"almanac search kept", 111, almanac, stoppedLooking, false},
        {"baby's fate known", 118, [](Value&) {}, babyKnown, true},
        {"baby's fate not yet known", 119, [](Value&) {}, babyKnown, false},
        {"quest 24 under way", 205, quest24, quest24UnderWay, true},
        {"quest 24 under way without a build", std::nullopt, quest24, quest24UnderWay, true},
        {"no quest 24", 205, [](Value&) {}, quest24UnderWay, false},
        {"siege restarted", 126, defence, siegeRestarted, true},
        {"siege already decided", 126,
         [&](Value& r) {
             defence(r);
             setStory(r, "qubbaCapturedTheFederation", true);
         },
         siegeRestarted, false},
        {"siege of a newer build", 127, defence, siegeRestarted, false},
        {"route 29 queued", 146, winchesterDone, route29, true},
        {"route 29 not earned", 146, [](Value&) {}, route29, false},
        {"route 29 of a newer build", 147, winchesterDone, route29, false},
        {"guards sent off", 151, policeBeaten, guardsMoving, true},
        {"guards of a newer build", 152, policeBeaten, guardsMoving, false},
        {"guards while the police stand", 151, [](Value& r) { giveCaravanPurpose(r, 2, 9); }, guardsMoving, false},
        {"conversation moved on", 176, ozrinDelivered, default15Moved, true},
        {"conversation of a newer build", 177, ozrinDelivered, default15Moved, false},
    };
    // The routes and the build are set first and the case's own change comes last, so it has the
    // final say over the record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto game = loadedWith([&](Value& r) {
            r.set("missingRoutes", Value::array());
            if (c.build) r.set("build", *c.build);
            else r.erase("build");
            c.change(r);
        });
        EXPECT_EQ(c.repaired(*game), c.expected);
    }
}

// The static values may still hold what an earlier game left, so the exact 400 shows that loading
// sets a default. A negative count of bolts becomes 0. The hole put in place of town 34 loads as
// an inactive town, with its tutorial marked as shown.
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

// The newer key is erased, so the value can only come from the old spelling with a single "g".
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
    // The save says it was started with extension 7, which is what turns the warning on here; the
    // same kind of foreign cargo, town and quest without that entry is dropped silently. Town 4000
    // is a second handle to town 15, so only its place in the list is unknown.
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
    // The stripped game is saved and read back: if it still named the missing extension, the
    // player would be warned on every load.
    ASSERT_TRUE(again.load(game->generateSave())) << again.loadError;
    EXPECT_FALSE(again.displayDLCIncompatibilityWarning);
}

} // namespace
} // namespace q2
