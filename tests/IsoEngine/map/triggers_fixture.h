/*
 * Builds a story world for a test and records what its map asks for instead of carrying it out.
 * fresh() makes the game, towns and player's caravan, then puts recording functions in the map's
 * call slots. A test adds groups and people, runs the map, and reads the recorded lists or the
 * story interface's queue and calls. All of it hangs on the one World, so nothing may be used
 * before fresh() has run.
 */
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/character_fixtures.h"
#include "IsoEngine/game/BattleSettings.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/ObstaclePlacement.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/Random.h"

namespace q2::testing {

// A story game with every preset town, the player's caravan, and spies on the map's seams:
// the towns entered, the dialogues opened (with a staged battle's group and set-up) and the
// mode switches asked for. `fresh()` starts over, so a table runs each case on a new world.
class TriggersTest : public ::testing::Test {
protected:
    // The game is declared before the map, which is built with its address and so must go first on
    // destruction. The three lists grow with each call, while the offered fields hold only what
    // the latest dialogue brought, null included.
    struct World {
        GameData game;
        std::shared_ptr<MapMode> map = std::make_shared<MapMode>(&game);
        std::shared_ptr<Caravan> you;
        std::vector<int> entered;
        std::vector<int> dialogues;
        std::vector<std::pair<int, int>> modes;
        std::shared_ptr<Caravan> offered;
        std::shared_ptr<const BattleSettings> offeredSettings;
        std::shared_ptr<const std::vector<ObstaclePlacement>> offeredObstacles;
    };
    // Replaced by each fresh(), so references taken earlier through game(), map() or you() are no
    // longer valid after it.
    std::unique_ptr<World> w;

    void SetUp() override { fresh(); }
    void TearDown() override { rt::Random::clearInjectedDraws(); }

    void fresh() {
        rt::Random::clearInjectedDraws();
        w = std::make_unique<World>();
        GameData& g = w->game;
        g.Story = std::make_shared<Qavrelin2MainStory>();
        g.storyMode = true;
        for (const auto& [number, preset] : Presets::tables().Towns()) {
            // Towns are indexed by preset number, so the list grows to fit: number 5 in a list of
            // 3 makes it 6 long, with empty entries until their own presets come.
            if (g.Towns.size() <= std::size_t(number)) g.Towns.resize(number + 1);
            g.Towns[number] = std::make_shared<Town>(number, &g, preset);
        }
        // group() files every caravan under category 1, so the player's has to be changed
        // afterwards.
        w->you = group(0);
        w->you->category = 0;
        // The recorders keep a plain pointer because the World owns the map that owns them; a map
        // kept alive beyond its World must not make these calls.
        World* world = w.get();
        w->map->enterTownCall = [world](int town) { world->entered.push_back(town); };
        w->map->openDialogueCall = [world](int num, std::shared_ptr<Caravan> group,
                                           std::shared_ptr<const BattleSettings> settings,
                                           std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles) {
            world->dialogues.push_back(num);
            world->offered = std::move(group);
            world->offeredSettings = std::move(settings);
            world->offeredObstacles = std::move(obstacles);
        };
        w->map->setModeCall = [world](int mode, int character) { world->modes.emplace_back(mode, character); };
    }

    GameData& game() { return w->game; }
    MapMode& map() { return *w->map; }
    Caravan& you() { return *w->you; }
    Qavrelin2MainStory& story() { return *w->game.Story; }
    Town& town(int t) { return *w->game.Towns.at(t); }

    std::shared_ptr<Caravan> group(int type) {
        auto caravan = std::make_shared<Caravan>(type, w->map->mapSymbols, &w->game);
        caravan->category = 1;
        w->game.Caravans.push_back(caravan);
        return caravan;
    }

    static std::shared_ptr<Character> addPerson(Caravan& c, int category = PersonCategory::mercenary, int purpose = 0) {
        CharacterSettings s = plainSettings();
        s.category = category;
        auto p = std::make_shared<Character>(s);
        // Set before the person joins, so the caravan's addPerson already sees the purpose.
        p->specialPurpose = purpose;
        c.addPerson(p);
        return p;
    }

    // A copy in queue order; the events stay queued.
    std::vector<int> queued() const {
        return {w->game.storyInterface.eventsToExecute.begin(), w->game.storyInterface.eventsToExecute.end()};
    }

    // The recorded calls of one kind, by number.
    std::vector<int> calls(StoryCall::Kind kind) const {
        std::vector<int> out;
        for (const StoryCall& call : w->game.storyInterface.recordedCalls())
            if (call.kind == kind) out.push_back(call.number);
        return out;
    }
};

} // namespace q2::testing
