/*
 * Creates caravans for story missions, places them around a town and later sends them home or
 * dissolves them. spawnSquads drives the creation: it equips each squad, loads it, has formSquad
 * give it a direction or a post, and enters it in the game's list. The role written to
 * specialPurpose is how caravansOfRole and sendRoleHome find the squads afterwards.
 */
#include <cmath>
#include <numbers>

#include "Data/Categories.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/StoryEngine.h"

namespace q2 {

namespace {

constexpr double rowSpacing = 100; // map units between guards of a row, and from the town

// Places squad i of n, with i from 0 to n - 1. Fan and ring divide by n, so n must be above zero;
// spawnSquads sees to that by refusing an order without squads. Fan and row do nothing when the
// target town is unknown.
void form(Caravan& squad, const SquadFormation& formation, const Town& home, const Town* target, int i, int n) {
    using Kind = SquadFormation::Kind;
    constexpr double pi = std::numbers::pi;
    switch (formation.kind) {
    case Kind::none: break;
    case Kind::fan:
        // Spreads the squads over a quarter turn around the line to the target. With n = 4 the
        // offsets are -45, -22.5, 0 and 22.5 degrees.
        if (target)
            squad.direction =
                MathFunctions::CalcRevYAngle(home.x(), home.y(), target->x(), target->y()) - pi / 4 + i * (pi / 2) / n;
        break;
    case Kind::ring: {
        // Bearing 0 points toward smaller y. With n = 4 and radius 50 the posts lie at (0, -50),
        // (50, 0), (0, 50) and (-50, 0) from the town.
        const double bearing = i * 2 * pi / n;
        squad.direction = bearing;
        squad.guardPosition = PointRecord{home.x() + formation.radius * std::sin(bearing),
                                          home.y() - formation.radius * std::cos(bearing)};
        break;
    }
    case Kind::row:
        // Centres the row on the target: three squads stand at -100, 0 and 100 in x, two at -50
        // and 50.
        if (target)
            squad.guardPosition = PointRecord{target->x() - (n - 1) / 2.0 * rowSpacing + i * rowSpacing,
                                              target->y() + (formation.south ? rowSpacing : -rowSpacing)};
        break;
    }
    if (squad.guardPosition) squad.looseGuard = formation.looseGuard;
}

} // namespace

std::vector<std::shared_ptr<Caravan>> StoryEngine::spawnSquads(const SquadOrder& order) const {
    std::vector<std::shared_ptr<Caravan>> spawned;
    const Town* home = town(order.fromTown);
    if (!home || order.count <= 0) return spawned;
    for (int i = 0; i < order.count; ++i) {
        auto squad =
            std::make_shared<Caravan>(order.caravanType, game_.mapMode ? game_.mapMode->mapSymbols : nullptr, &game_);
        squad->x = home->x();
        squad->y = home->y();
        // People come first: the next step takes as many from the town as the squad received.
        game_.equipRandomCaravan(*squad, order.people);
        if (!order.keepsTownPeople) takePeople(order.fromTown, double(squad->People.size()), order.onlyPopulation);
        supply(*squad, order.supplies);
        squad->fearless = order.fearless;
        squad->keepDistance = order.keepDistance;
        squad->concentrated = order.concentrated;
        squad->category = CaravanCategory::storyMission;
        squad->specialPurpose = order.role;
        formSquad(*squad, order.formation, order.fromTown, i, order.count);
        if (order.destination) game_.directCaravanToTown(*squad, *order.destination);
        squad->staticMode = true;
        squad->update();
        game_.Caravans.push_back(squad);
        spawned.push_back(squad);
    }
    return spawned;
}

void StoryEngine::formSquad(Caravan& squad, const SquadFormation& formation, int fromTown, int i, int n) const {
    const Town* home = town(fromTown);
    if (!home) return;
    // A negative formation town means the squads form up around the town they start from.
    form(squad, formation, *home, town(formation.town < 0 ? fromTown : formation.town), i, n);
}

void StoryEngine::supply(Caravan& caravan, const SquadSupplies& supplies) const {
    for (const auto& [type, count] : supplies.containers) caravan.addCargo(type, count);
    caravan.addCargo(ItemType::water, supplies.water);
    // Food must be loaded last, as it takes exactly the room left. With maxCargo 500 and 320
    // already loaded, 180 go in.
    if (supplies.food > 0) caravan.addCargo(supplies.food, caravan.maxCargo() - caravan.totalCargo());
}

std::vector<std::shared_ptr<Caravan>> StoryEngine::caravansOfRole(int role) const {
    std::vector<std::shared_ptr<Caravan>> found;
    for (const auto& caravan : game_.Caravans)
        if (caravan && caravan->specialPurpose == role) found.push_back(caravan);
    return found;
}

void StoryEngine::sendRoleHome(int role, int home) const {
    for (const auto& caravan : caravansOfRole(role)) {
        caravan->category = CaravanCategory::storyGoingHome;
        caravan->guardPosition.reset();
        caravan->moving = true;
        game_.directCaravanToTown(*caravan, home);
    }
}

// Frees a single caravan from its post as sendRoleHome does, but leaves its category unchanged.
void StoryEngine::release(Caravan& caravan, int destination) const {
    caravan.guardPosition.reset();
    caravan.moving = true;
    game_.directCaravanToTown(caravan, destination);
}

void StoryEngine::disband(Caravan& caravan, std::optional<int> joinTown) const {
    caravan.active = false;
    // NaN equals no number, so caravansOfRole no longer finds this caravan.
    caravan.specialPurpose = Caravan::NaN;
    if (joinTown) addPeople(*joinTown, double(caravan.People.size()));
}

} // namespace q2
