#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/modes_fixture.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2::testing {

// A game with every preset town, a player's caravan of one and the story engine installed
// behind its story interface; refused input is caught in `logged`.
class StoryGame : public ModesGame {
protected:
    void SetUp() override {
        ModesGame::SetUp();
        game->storyMode = true;
        engine = StoryEngine::install(*game);
        StoryEngine::log = [this](const std::string& line) { logged.push_back(line); };
    }
    void TearDown() override {
        StoryEngine::log = nullptr;
        engine.reset();
        ModesGame::TearDown();
    }
    // A fresh game for the next case of a table.
    void reset() {
        StoryGame::TearDown();
        StoryGame::SetUp();
    }
    Qavrelin2MainStory& story() { return *game->Story; }
    Town& townNumber(int n) { return *game->Towns.at(std::size_t(n)); }
    // A town of the given people, all of them out of work.
    Town& peopled(int n, double people) {
        Town& t = townNumber(n);
        t.population = people;
        t.unemployed = people;
        return t;
    }
    StoryInterface& interface() { return game->storyInterface; }

    std::shared_ptr<StoryEngine> engine; // the one installed
    std::vector<std::string> logged;
};

} // namespace q2::testing
