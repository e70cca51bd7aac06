#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/game/GameOverScreen.h"
#include "IsoEngine/map/world_driver.h"
#include "IsoEngine/story/chapter_run_fixture.h"
#include "platform/core/Paths.h"

namespace q2::testing {
namespace {

constexpr int enoughTravelFrames = 400;
constexpr double offTheTown = 30;

nlohmann::json readRoute(const std::string& name) {
    std::ifstream in(rt::resourceRoot() + "/tests/fixtures/story_routes/" + name + ".json");
    EXPECT_TRUE(in) << "no route " << name;
    return in ? nlohmann::json::parse(in) : nlohmann::json::object();
}

// The story played to each of its endings. A route is a list of steps read from its file; a
// route that starts `from` another plays on the game the other saved (the game's own save),
// so the shared road is walked once and each ending loads it.
class StoryRunEndings : public ChapterRun {
protected:
    void SetUp() override {
        ChapterRun::SetUp();
        startOnTheMap();
    }

    // Plays the route, first loading what it starts from (playing that first when no test has).
    void play(const std::string& name) {
        const nlohmann::json route = readRoute(name);
        if (route.contains("from")) {
            const std::string from = route["from"];
            if (!saves().count(from)) play(from);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(saves().count(from)) << from << " saved nothing";
            load(saves()[from]);
            if (HasFatalFailure()) return;
        }
        int n = 0;
        for (const auto& step : route["steps"]) {
            SCOPED_TRACE(name + " step " + std::to_string(n++) + ": " + step.dump());
            try {
                perform(step);
            } catch (const std::exception& e) {
                FAIL() << "the route's step is malformed: " << e.what();
            }
            if (HasFatalFailure()) return;
        }
        // A road that went wrong is not kept for the endings after it.
        if (route.contains("saveAs") && !HasFailure()) {
            const std::vector<std::uint8_t> bytes = game->generateSave();
            ASSERT_FALSE(bytes.empty());
            saves()[route["saveAs"].get<std::string>()] = bytes;
        }
    }

    // The games saved at the forks of the road, kept for the tests that follow.
    static std::map<std::string, std::vector<std::uint8_t>>& saves() {
        static std::map<std::string, std::vector<std::uint8_t>> kept;
        return kept;
    }

    // As the shell loads a save: an empty game, the stages, the screens, then the map.
    void load(const std::vector<std::uint8_t>& bytes) {
        driver.reset();
        game->remove();
        game = std::make_unique<GameData>(node, &host, 1);
        ASSERT_TRUE(game->load(bytes)) << game->loadError;
        game->finishInitialization();
        game->setMode(GameData::travelMode);
        driver = std::make_unique<ConversationDriver>(*game, stage, runner);
    }

    void perform(const nlohmann::json& step) {
        const std::string what = step["do"];
        if (what == "travel") return travel(step["town"], step.value("popUp", 0));
        if (what == "talk") return talk(step);
        if (what == "wait") return wait(step["days"], step.value("until", 0));
        if (what == "place") return place(step["location"]);
        if (what == "approve") return step.value("all", false) ? approveAll() : approve();
        if (what == "set") return set(step);
        if (what == "check") return check(step);
        FAIL() << "unknown step " << what;
    }

    // Set down off the town on the map and driven there by the map's own frames; with `popUp`,
    // the town's pop-up meets the caravan on arrival and is left open.
    void travel(int number, int popUp) {
        game->setMode(GameData::travelMode);
        ASSERT_EQ(game->mode, GameData::travelMode);
        Caravan& you = *game->Caravans.front();
        you.recentlyInteractedTowns.clear();
        const Town& town = *game->Towns.at(number);
        you.x = town.x() + offTheTown;
        you.y = town.y();
        game->directCaravanToTown(you, number);
        if (popUp) {
            for (int n = 0; n < enoughTravelFrames && !popUpOpen(popUp); ++n) runner.step();
            ASSERT_TRUE(popUpOpen(popUp)) << "no pop-up " << popUp << " at " << number;
            return;
        }
        for (int n = 0; n < enoughTravelFrames && game->mode != GameData::townMode; ++n) runner.step();
        ASSERT_EQ(game->mode, GameData::townMode)
            << "not arrived at " << number << ": at " << you.x - town.x() << ", " << you.y - town.y()
            << (you.moving ? " moving" : " standing") << ", pop-ups " << game->mapMode->openDialoguesData.size()
            << (game->mapMode->openDialoguesData.empty() ? 0 : game->mapMode->openDialoguesData.back().num);
        ASSERT_EQ(this->town()->town, number);
    }

    // At a place of the town; without `location`, the talk a pop-up has just opened.
    void talk(const nlohmann::json& step) {
        if (step.contains("location")) {
            talkAt(step["location"], step["character"], step["entry"]);
        } else {
            ASSERT_EQ(game->mode, GameData::conversationMode) << "no talk open";
            EXPECT_EQ(driver->screen()->character, step["character"].get<int>());
            EXPECT_EQ(driver->entry(), step["entry"].get<int>());
        }
        if (HasFatalFailure()) return;
        for (int response : step["answers"]) {
            const std::vector<int> offered = driver->offered();
            ASSERT_TRUE(driver->choose(response)) << "answer " << response << " not offered at " << driver->entry()
                                                  << "; offered: " << ::testing::PrintToString(offered);
            if (!driver->ended()) driver->frames(41); // past any fade
        }
        EXPECT_TRUE(driver->ended()) << "the talk goes on at " << driver->entry();
    }

    // Map days as the world driver runs them; with `until`, stops at that pop-up, left open.
    void wait(int days, int until) {
        WorldDriver world(*game);
        if (!until) {
            ASSERT_TRUE(world.run(days)) << world.failure << " " << gameOverText();
            return;
        }
        const double end = game->Time + days * 86400.0;
        while (game->Time < end && !popUpOpen(until))
            ASSERT_TRUE(world.frame()) << world.failure << " " << gameOverText();
        ASSERT_TRUE(popUpOpen(until)) << "no pop-up " << until;
    }

    // Uses a place of the town the caravan stands in (the bomb site).
    void place(int location) {
        ASSERT_TRUE(town());
        town()->clickOnLocationSign(location);
    }

    // Presses the newest map pop-up's button, as the player reads and closes it.
    void approve() {
        auto box = game->mapMode->newestBox();
        ASSERT_TRUE(box && box->approveButton);
        press(*box->approveButton, 10, 10);
    }

    // Back on the map, waits for its news boxes to come up, then reads and closes each of them.
    void approveAll() {
        game->setMode(GameData::travelMode);
        ASSERT_NE(framesUntilADialogue(), 0) << "no pop-up came";
        for (int n = 0; n < enoughFrames && !game->mapMode->openDialoguesData.empty(); ++n) approve();
        ASSERT_TRUE(game->mapMode->openDialoguesData.empty());
    }

    // The few story facts a route cannot reach in a test's time; each route names why.
    void set(const nlohmann::json& step) {
        for (const std::string flag : step.value("flags", nlohmann::json::array()))
            ASSERT_TRUE(game->Story->set(flag, true)) << flag;
        for (int number : step.value("discovered", nlohmann::json::array())) game->Towns.at(number)->discovered = true;
        for (const auto& at : step.value("visible", nlohmann::json::array()))
            game->Towns.at(at[0].get<int>())->locations.at(at[1].get<int>()).visible = true;
        const nlohmann::json starts = step.value("start", nlohmann::json::object());
        for (const auto& [character, entry] : starts.items())
            game->Story->dialogueDefaults[std::stoi(character)] = entry.get<double>();
        if (step.contains("quest")) game->storyInterface.acceptQuest(step["quest"]);
        if (step.contains("money")) game->Caravans[0]->money = step["money"];
        if (step.contains("event")) game->storyInterface.executeMajorEvent(step["event"]);
        if (step.contains("relation"))
            for (const auto& [faction, value] : step["relation"].items())
                game->setFactionRelations(0, std::stoi(faction), value.get<double>());
    }

    bool popUpOpen(int number) const {
        const auto& open = game->mapMode->openDialoguesData;
        return std::any_of(open.begin(), open.end(), [number](const auto& d) { return d.num == number; });
    }
    bool firedSinceLoad(int event) const {
        const auto& calls = game->storyInterface.recordedCalls();
        return std::any_of(calls.begin(), calls.end(), [event](const StoryCall& c) {
            return c.kind == StoryCall::Kind::MajorEvent && c.number == event;
        });
    }
    static bool holds(const std::vector<int>& list, int n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    }
    std::string gameOverText() const {
        const auto over = std::dynamic_pointer_cast<GameOverScreen>(game->currentScreenContainer);
        return over ? over->description->text() : std::string();
    }

    // A milestone: flags, quests, start entries, relations, what is on screen.
    void check(const nlohmann::json& step) {
        Qavrelin2MainStory& s = *game->Story;
        for (const std::string flag : step.value("flags", nlohmann::json::array()))
            EXPECT_TRUE(s.get(flag).asBool()) << flag;
        for (int event : step.value("events", nlohmann::json::array()))
            EXPECT_TRUE(firedSinceLoad(event)) << "event " << event;
        for (int quest : step.value("accepted", nlohmann::json::array()))
            EXPECT_TRUE(holds(s.acceptedQuests, quest)) << "accepted " << quest;
        for (int quest : step.value("completed", nlohmann::json::array()))
            EXPECT_TRUE(holds(s.completedQuests, quest)) << "completed " << quest;
        for (int quest : step.value("failed", nlohmann::json::array()))
            EXPECT_TRUE(holds(s.failedQuests, quest)) << "failed " << quest;
        const nlohmann::json starts = step.value("start", nlohmann::json::object());
        const nlohmann::json relations = step.value("relation", nlohmann::json::object());
        for (const auto& [character, entry] : starts.items())
            EXPECT_EQ(s.dialogueDefaults[std::stoi(character)], entry.get<double>()) << "start of " << character;
        const nlohmann::json least = step.value("relationAtLeast", nlohmann::json::object());
        for (const auto& [faction, value] : relations.items())
            EXPECT_EQ(game->getFactionRelations(0, std::stoi(faction)), value.get<double>()) << "faction " << faction;
        for (const auto& [faction, value] : least.items())
            EXPECT_GE(game->getFactionRelations(0, std::stoi(faction)), value.get<double>()) << "faction " << faction;
        for (const auto& at : step.value("visible", nlohmann::json::array()))
            EXPECT_TRUE(game->Towns.at(at[0].get<int>())->locations.at(at[1].get<int>()).visible) << at.dump();
        const nlohmann::json active = step.value("townActive", nlohmann::json::object());
        for (const auto& [number, on] : active.items())
            EXPECT_EQ(game->Towns.at(std::stoi(number))->active, on.get<bool>()) << "town " << number;
        for (int type : step.value("carried", nlohmann::json::array()))
            EXPECT_TRUE(game->Caravans[0]->findCargo(type)) << "item " << type;
        if (step.contains("popUp")) {
            EXPECT_TRUE(popUpOpen(step["popUp"])) << "pop-up " << step["popUp"];
        }
        if (step.contains("mode")) {
            const std::string mode = step["mode"];
            const std::map<std::string, int> modes = {
                {"travel", GameData::travelMode}, {"town", GameData::townMode}, {"gameOver", GameData::gameOverMode}};
            ASSERT_TRUE(modes.count(mode)) << "no mode " << mode;
            EXPECT_EQ(game->mode, modes.at(mode)) << mode;
        }
        const int gender = game->Caravans[0]->People[0]->gender;
        if (step.contains("gameOverText")) {
            EXPECT_EQ(gameOverText(), Texts::fetch(step["gameOverText"], gender));
        }
        // The epilogue of a career: the common opening, then the verdict's own text.
        if (step.contains("verdict")) {
            EXPECT_EQ(gameOverText(), Texts::fetch(6678, gender) + " " + Texts::fetch(step["verdict"], gender));
        }
    }
};

// Each ending from the road the story shares with the others; the five together within the
// run's few minutes.
TEST_F(StoryRunEndings, TheBunker) { play("bunker"); }
TEST_F(StoryRunEndings, TownFive) { play("town5"); }
TEST_F(StoryRunEndings, ThePoliticalCareer) { play("politics"); }
TEST_F(StoryRunEndings, TheBomb) { play("bomb"); }
TEST_F(StoryRunEndings, TheBombTooClose) { play("bomb_too_close"); }

} // namespace
} // namespace q2::testing
