#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Data/Categories.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/map/StoryTriggers.h"
#include "platform/core/Random.h"

namespace q2 {

using storytriggers::townAt;

namespace {

constexpr double NaN = MapMode::NaN;
constexpr double arrivalRadius = 25; // closer than this stands over the town
constexpr double contactRadius = 16; // this close or closer is a meeting
constexpr double waterAtTown = 40; // what a group takes in at each town it reaches
constexpr double windChange = 0.002; // per sub-step
constexpr double calmShare = 0.75; // of new winds, the ones below 20
constexpr int hostileMeeting = 2, friendlyMeeting = 3;
constexpr double eventGroup = 20; // a special purpose that meets the player through the story
constexpr int eventGroupMeeting = 98;
constexpr double routeContactSquares = 2;
constexpr double purposeSix = 6;
constexpr int purposeSixHideout = 34; // counts for purpose 6 even while inactive
// Cells beyond this are no place on the map; it leaves room for the neighbours of a cell.
constexpr double farthestCell = 1e9;

bool cellOf(double position, double squareSize, int& cell) {
    const double c = std::floor(position / squareSize);
    if (!(std::abs(c) <= farthestCell)) return false;
    cell = int(c);
    return true;
}

bool isCell(double n) { return std::abs(n) <= farthestCell; }

bool standsOverTown(const Caravan& caravan) { return !std::isnan(caravan.overTown); }

template <class List, class T>
bool holds(const List& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void markMet(Caravan& a, Caravan& b) {
    if (!holds(a.recentlyInteractedCaravans, &b)) a.recentlyInteractedCaravans.push_back(&b);
    if (!holds(b.recentlyInteractedCaravans, &a)) b.recentlyInteractedCaravans.push_back(&a);
}

std::shared_ptr<Caravan> held(const GameData& game, const Caravan& caravan) {
    for (const auto& c : game.Caravans)
        if (c.get() == &caravan) return c;
    return nullptr;
}

// A caravan nobody can place (loaded or scripted there) leaves the world instead of
// spreading its position into every distance it is part of.
void strand(GameData& game, const std::shared_ptr<Caravan>& caravan) {
    Caravan& c = *caravan;
    c.active = false;
    if (isCell(c.prevSquareX) && isCell(c.prevSquareY))
        game.setSquareValue(int(c.prevSquareX), int(c.prevSquareY), "removecaravan", caravan);
    c.squareX = c.squareY = c.prevSquareX = c.prevSquareY = NaN;
    c.nearbyCaravans.clear();
    c.nearbyTowns.clear();
}

// Pass 1: the step on the heading, then the caravan's cell of the grid.
void moveOnGrid(GameData& game, const std::shared_ptr<Caravan>& caravan, bool moves) {
    Caravan& c = *caravan;
    if (moves && c.moving) {
        const double step = c.mapSpeed() * c.distanceMultiplier;
        const double dx = std::sin(c.direction) * step, dy = -std::cos(c.direction) * step;
        // An unset speed or heading keeps the caravan where it is.
        if (std::isfinite(dx) && std::isfinite(dy)) {
            c.x += dx;
            c.y += dy;
        }
    }
    int sx = 0, sy = 0;
    if (!cellOf(c.x, game.squareSize, sx) || !cellOf(c.y, game.squareSize, sy)) {
        strand(game, caravan);
        return;
    }
    c.squareX = sx;
    c.squareY = sy;
    if (sx == c.prevSquareX && sy == c.prevSquareY) return;
    if (isCell(c.prevSquareX) && isCell(c.prevSquareY))
        game.setSquareValue(int(c.prevSquareX), int(c.prevSquareY), "removecaravan", caravan);
    game.setSquareValue(sx, sy, "addcaravan", caravan);
    c.prevSquareX = sx;
    c.prevSquareY = sy;
}

// Pass 2: what stands in the nine cells around the caravan's.
void gatherNearby(const GameData& game, Caravan& c) {
    c.nearbyCaravans.clear();
    c.nearbyTowns.clear();
    const int sx = int(c.squareX), sy = int(c.squareY);
    for (int x = sx - 1; x <= sx + 1; ++x)
        for (int y = sy - 1; y <= sy + 1; ++y) {
            for (const auto& other : game.getSquareCaravans(x, y))
                if (other && other.get() != &c) c.nearbyCaravans.push_back(other.get());
            const auto& towns = game.getSquareTowns(x, y);
            c.nearbyTowns.insert(c.nearbyTowns.end(), towns.begin(), towns.end());
        }
}

// Categories 6 to 9 are people travelling along only until the next town that takes people in.
void travellersLeave(Caravan& c, Town& town) {
    const std::vector<std::shared_ptr<Character>> people = c.People;
    for (const auto& person : people) {
        const int category = person ? person->category : 0;
        if (category < PersonCategory::leavingVolunteer || category > PersonCategory::leavingSlave) continue;
        if (category == PersonCategory::leavingMercenary) {
            person->salary = person->minSalary;
            town.people.push_back(person);
        } else {
            town.unemployed += 1;
        }
        person->category = PersonCategory::mercenary;
        town.population += 1;
        c.removePerson(person.get());
    }
}

void changeWind(GameData& game) {
    if (!(rt::Random::real() < windChange)) return;
    game.windDirection = rt::Random::real() * MathFunctions::dblPI;
    const double w = std::sqrt(rt::Random::real());
    game.windStrength = rt::Random::real() < calmShare ? 20 - 20 * w : 20 + 40 * w;
}

// The player's caravan and o within contact range, not met lately: they meet unless either
// stands over a town, when the meeting waits until both have left it.
void meetPlayer(MapMode& map, Caravan& o, double distance) {
    GameData& game = *map.GD;
    Caravan& you = *game.Caravans.front();
    if (standsOverTown(you) || standsOverTown(o)) return;
    // Marked first: the story may take o out of the world, and with it every mark of it.
    markMet(you, o);
    if (o.specialPurpose == eventGroup) {
        game.storyInterface.executeMajorEvent(eventGroupMeeting, &o);
        return;
    }
    game.consumeFromLastPoint(o);
    MapMode::DialogueArgs args;
    args.group = held(game, o);
    if (map.checkBehavior(o, you, distance) > 0) map.openDialogue(hostileMeeting, {}, args);
    else if (game.interactWithFriendlyCaravans) map.openDialogue(friendlyMeeting, {}, args);
}

bool takesPart(const std::shared_ptr<Caravan>& c) { return c && c->active && c->category != CaravanCategory::route; }

// One sub-step over the caravans as they stood at its start, so a caravan the story removes
// on the way lives until the step is done.
class SubStep {
public:
    SubStep(MapMode& map, GameData& game) : map_(map), game_(game), caravans_(game.Caravans) {}

    // False when the player's caravan went into a town or the story ended the frame.
    bool run(bool moves) {
        const std::size_t n = caravans_.size();
        map_.betweenCaravans.assign(n, {});
        map_.caravansToTowns.assign(n, {});
        for (const auto& c : caravans_)
            if (takesPart(c)) moveOnGrid(game_, c, moves);
        for (std::size_t i = 0; i < n; ++i) {
            if (!takesPart(caravans_[i])) continue;
            Caravan& c = *caravans_[i];
            gatherNearby(game_, c);
            map_.betweenCaravans[i].assign(c.nearbyCaravans.size(), NaN);
            map_.caravansToTowns[i].assign(c.nearbyTowns.size(), NaN);
            index_[&c] = i;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!takesPart(caravans_[i])) continue;
            measure(i);
            if (!arrivals(i)) return false;
            contacts(i);
        }
        changeWind(game_);
        return true;
    }

private:
    std::vector<double>* row(std::size_t i) {
        return i < map_.betweenCaravans.size() ? &map_.betweenCaravans[i] : nullptr;
    }

    // Each pair once: the distance goes into both rows.
    void measure(std::size_t i) {
        Caravan& c = *caravans_[i];
        for (std::size_t j = 0; j < c.nearbyCaravans.size(); ++j) {
            std::vector<double>* mine = row(i);
            if (!mine || j >= mine->size() || !std::isnan((*mine)[j])) continue;
            Caravan& other = *c.nearbyCaravans[j];
            const double d = MathFunctions::CalcDistance(c.x, c.y, other.x, other.y);
            (*mine)[j] = d;
            const auto k = index_.find(&other);
            std::vector<double>* theirs = k == index_.end() ? nullptr : row(k->second);
            if (!theirs) continue;
            const auto at = std::find(other.nearbyCaravans.begin(), other.nearbyCaravans.end(), &c);
            const auto back = std::size_t(at - other.nearbyCaravans.begin());
            if (back < theirs->size()) (*theirs)[back] = d;
        }
    }

    bool counts(const Caravan& c, int t, const Town* town) const {
        return town && (town->active || (c.specialPurpose == purposeSix && t == purposeSixHideout));
    }

    bool arrivals(std::size_t i) {
        Caravan& c = *caravans_[i];
        const bool players = i == 0;
        c.overTown = NaN;
        for (std::size_t j = 0; j < c.nearbyTowns.size(); ++j) {
            const int t = c.nearbyTowns[j];
            Town* town = townAt(game_, t);
            if (!counts(c, t, town)) continue;
            const double d = MathFunctions::CalcDistance(c.x, c.y, town->x(), town->y());
            if (i < map_.caravansToTowns.size() && j < map_.caravansToTowns[i].size()) map_.caravansToTowns[i][j] = d;
            if (!(d < arrivalRadius)) continue;
            c.overTown = t;
            if (holds(c.recentlyInteractedTowns, t)) continue;
            // An encounter opened earlier in this frame comes first: the town stays unmarked
            // and is entered once the dialogues are closed.
            if (players && !map_.dialoguesOpen.empty()) continue;
            if (!players && c.category != CaravanCategory::storyGoingHome) c.addCargo(ItemType::water, waterAtTown);
            map_.purposeSixArrival(c, t);
            if (!town->constantPopulation()) travellersLeave(c, *town);
            c.recentlyInteractedTowns.push_back(t);
            if (!players) continue;
            switch (map_.playerArrival(t, GameData::dlcDeniesTown(t))) {
            case MapMode::ArrivalOutcome::enter: map_.enterTown(t); return false;
            case MapMode::ArrivalOutcome::end: return false;
            case MapMode::ArrivalOutcome::nextTown: break;
            }
        }
        return true;
    }

    void contacts(std::size_t i) {
        Caravan& c = *caravans_[i];
        Caravan* you = game_.Caravans.empty() ? nullptr : game_.Caravans.front().get();
        for (std::size_t j = 0; j < c.nearbyCaravans.size(); ++j) {
            const std::vector<double>* mine = row(i);
            // A group beaten earlier in the step, on either side, meets nobody.
            if (!c.active || !mine || j >= mine->size()) return;
            Caravan& other = *c.nearbyCaravans[j];
            const double d = (*mine)[j];
            if (!other.active || !(d <= contactRadius) || holds(c.recentlyInteractedCaravans, &other)) continue;
            if (&c != you && &other != you) {
                map_.offScreenContact(c, other, d);
                markMet(c, other);
            } else {
                meetPlayer(map_, &c == you ? other : c, d);
            }
        }
    }

    MapMode& map_;
    GameData& game_;
    const std::vector<std::shared_ptr<Caravan>> caravans_;
    std::unordered_map<const Caravan*, std::size_t> index_;
};

} // namespace

bool MapMode::subSteps() {
    if (!GD) return true;
    const double speed = tickSpeed(GD->gameSpeed);
    // The first frame after the map is shown settles arrivals and meetings even when paused.
    const int steps = speed > 0 ? int(speed) : justInitiated ? 1 : 0;
    const bool moves = speed > 0 && !GD->keepDialogues;
    for (int s = 0; s < steps; ++s)
        if (!SubStep(*this, *GD).run(moves)) return false;
    return true;
}

bool MapMode::hasDistances(std::size_t i) const {
    if (!GD || i >= GD->Caravans.size() || i >= betweenCaravans.size() || !GD->Caravans[i]) return false;
    const Caravan& c = *GD->Caravans[i];
    return c.active && (c.category != CaravanCategory::route || !c.nearbyCaravans.empty());
}

void MapMode::routeCaravans() {
    if (!GD || GD->Caravans.empty() || !GD->Caravans.front()) return;
    GameData& game = *GD;
    const double speed = tickSpeed(game.gameSpeed);
    const bool moves = speed > 0 && !game.keepDialogues;
    const std::vector<std::shared_ptr<Caravan>> caravans = game.Caravans;
    Caravan& you = *caravans.front();
    for (std::size_t r = 1; r < caravans.size(); ++r) {
        if (!caravans[r] || !caravans[r]->active || caravans[r]->category != CaravanCategory::route) continue;
        Caravan& c = *caravans[r];
        if (c.moving && moves && std::isfinite(c.moveX) && std::isfinite(c.moveY)) {
            c.x += c.moveX * speed;
            c.y += c.moveY * speed;
            c.stepsLeft -= speed;
        }
        int sx = 0, sy = 0;
        if (!cellOf(c.x, game.squareSize, sx) || !cellOf(c.y, game.squareSize, sy)) {
            strand(game, caravans[r]);
            continue;
        }
        c.squareX = sx;
        c.squareY = sy;
        if (c.stepsLeft <= 0) game.arriveAtRoutePoint(c);
        c.nearbyCaravans.clear();
        if (!you.active || !(std::abs(c.squareX - you.squareX) <= routeContactSquares) ||
            !(std::abs(c.squareY - you.squareY) <= routeContactSquares))
            continue;
        c.nearbyCaravans.push_back(&you);
        you.nearbyCaravans.push_back(&c);
        const double d = MathFunctions::CalcDistance(c.x, c.y, you.x, you.y);
        if (betweenCaravans.size() <= r) betweenCaravans.resize(r + 1);
        betweenCaravans[r] = {d};
        std::vector<double>& mine = betweenCaravans.front();
        mine.resize(you.nearbyCaravans.size() - 1, NaN);
        mine.push_back(d);
        if (d <= contactRadius && !holds(c.recentlyInteractedCaravans, &you) &&
            !holds(you.recentlyInteractedCaravans, &c))
            meetPlayer(*this, c, d);
    }
}

} // namespace q2
