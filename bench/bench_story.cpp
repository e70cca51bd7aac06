// A story event's squads: six squads of 15, each equipped by its caravan type, supplied, set
// in a ring round their town and sent on, taken from a town of 105 people; the rebel squads
// of event 44; the 25 freed companions of event 86 joining the player; and a mission of town
// 5 accepted with its stranded group of 25.
#include "BenchTiming.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/story/StoryEngine.h"
#include "platform/core/Random.h"
#include "platform/display/Container.h"

namespace {

constexpr int homeTown = 20, targetTown = 17, squads = 6, people = 15, runs = 21;

// The armed caravan type with the most weapons to hand out, so the figure is a heavy event's.
int armedType() {
    int best = 1;
    std::size_t most = 0;
    for (const auto& [type, row] : q2::Presets::CaravanTypes())
        if (type > 0 && row.weapons.size() > most) {
            most = row.weapons.size();
            best = type;
        }
    return best;
}

} // namespace

int main() {
    q2::CatalogueLoader::reload();
    q2::GameData game(std::make_shared<rt::Container>(), nullptr, q2::GameData::SavedArgument{}, true);
    q2::StoryEngine engine(game);
    q2::SquadOrder order;
    order.caravanType = armedType();
    order.fromTown = homeTown;
    order.count = squads;
    order.people = people;
    order.role = 3;
    order.fearless = true;
    order.supplies = {{{80, 10}}, 100, 83};
    order.formation = {q2::SquadFormation::Kind::ring, -1, 100, false, false};
    order.destination = targetTown;
    q2::Town& home = *game.Towns.at(homeTown);
    const std::size_t worldSize = game.Caravans.size();
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        home.population = home.unemployed = squads * people + 15;
        const bench::Clock::time_point start = bench::Clock::now();
        engine.spawnSquads(order);
        samples.push_back(bench::msSince(start));
        for (std::size_t c = worldSize; c < game.Caravans.size(); ++c) game.Caravans[c]->remove();
        game.Caravans.resize(worldSize);
    }
    std::printf("story_event_squads: %.3f ms\n", bench::median(samples));

    // Event 44: the five rebel squads at town 40, the third built by hand round the five people.
    samples.clear();
    for (int i = 0; i < runs; ++i) {
        game.Towns.at(40)->population = 1000;
        const bench::Clock::time_point start = bench::Clock::now();
        engine.executeMajorEvent(44);
        samples.push_back(bench::msSince(start));
        for (std::size_t c = worldSize; c < game.Caravans.size(); ++c) game.Caravans[c]->remove();
        game.Caravans.resize(worldSize);
    }
    std::printf("story_event_44: %.3f ms\n", bench::median(samples));

    // The freed people: all 25 companions built and joining the player's caravan.
    auto player = std::make_shared<q2::Caravan>(0, nullptr, &game);
    game.Caravans.insert(game.Caravans.begin(), player);
    samples.clear();
    std::size_t joined = 0;
    for (int i = 0; i < runs; ++i) {
        const bench::Clock::time_point start = bench::Clock::now();
        engine.executeMajorEvent(86, true);
        samples.push_back(bench::msSince(start));
        joined = player->People.size();
        player->People.clear();
    }
    std::printf("story_event_86: %.3f ms\n", bench::median(samples));
    std::printf("story_event_86_people: %zu people\n", joined);

    // A mission of town 5 accepted (event 91, kind 4): the town pool, the stranded group of 25
    // made and placed between its two towns.
    if (!game.Story) game.Story = std::make_shared<q2::Qavrelin2MainStory>();
    samples.clear();
    std::size_t stranded = 0;
    for (int i = 0; i < runs; ++i) {
        game.Story->qgMissionInProgress = 4;
        game.Story->acceptedQuests.clear();
        // The first town of the pool, its last, and the most people the kind draws.
        rt::Random::injectDraws({0, 0.9999, 0.9999});
        const std::size_t before = game.Caravans.size();
        const bench::Clock::time_point start = bench::Clock::now();
        engine.executeMajorEvent(91, 4);
        samples.push_back(bench::msSince(start));
        rt::Random::clearInjectedDraws();
        stranded = game.Caravans.size() > before ? game.Caravans.back()->People.size() : 0;
        for (std::size_t c = before; c < game.Caravans.size(); ++c) game.Caravans[c]->remove();
        game.Caravans.resize(before);
    }
    std::printf("mission_accept: %.3f ms\n", bench::median(samples));
    std::printf("mission_accept_people: %zu people\n", stranded);
    game.remove();
    return 0;
}
