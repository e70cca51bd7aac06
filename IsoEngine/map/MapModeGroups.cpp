/*
 * Keeps story caravans in their places beside the player, switches off caravans left far behind,
 * takes inactive ones out and brings random groups in around the view. The methods share
 * GD->Caravans, whose first entry is the player. Removal has two stages: despawnFar clears the
 * active flag, and destroyInactive takes flagged caravans out of the list in a walk of its own.
 * When the player's own caravan is the inactive one, destroyInactive switches to game over and
 * returns false. A new group gets its place and heading relative to the player before its first
 * update.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "Data/Categories.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/StoryTriggers.h"
#include "platform/core/Random.h"

namespace q2 {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int gameOverText = 2723;
constexpr int escortPurpose = 8, marchPurpose = 10, escortedPurpose = 12;
constexpr double escortOffset = 50;
constexpr double marchRelease = 500;
constexpr int marchArrivedEvent = 48;
constexpr double despawnDistance = 400;
constexpr int townSearchRadius = 3; // squares each way: 7 x 7
// However the chances add up, a frame brings no more groups than this.
constexpr int maxGroupsPerFrame = 8;
// The figure drawn on for one group type in one frame is its chance / 25 * game speed * speed
// factor * difficulty * time multiplier. A chance of 0.5 at game speed 1 with the player standing
// gives 0.5 / 25 * 0.9 = 0.018 before the time multiplier, and 0.0198 at difficulty 2.
constexpr double spawnDivisor = 25, spawnSpeedBase = 0.9, spawnSpeedDivisor = 40, hardFactor = 1.1;
// Just outside the 650 x 495 view centred on the player's caravan.
constexpr double bandLeft = 325, bandWidth = 670, bandTop = 248, bandHeight = 495, bandY = 257, bandX = 340;

double distance(const Caravan& a, double x, double y) { return MathFunctions::CalcDistance(a.x, a.y, x, y); }

// Keeps the old direction when no bearing comes out, since a NaN stored here would spread into
// positions computed from it.
void headFor(Caravan& c, double x, double y) {
    const double heading = MathFunctions::CalcRevYAngle(c.x, c.y, x, y);
    if (!std::isnan(heading)) c.direction = heading;
}

// Top 0, right 1, bottom 2, left 3: ahead of a player faster than the group, any side otherwise.
int spawnSide(const Caravan& player, const Caravan& group) {
    if (!player.moving) return int(MathFunctions::random(0, 3));
    // fmod keeps the sign of the direction, so a negative angle is lifted into 0 to 2 pi, the
    // range the quadrant tests below expect.
    double h = std::fmod(player.direction, 2 * pi);
    if (h < 0) h += 2 * pi;
    // The direction is split into its sideways and vertical parts, so two sides at most get a
    // weight. With 0 as up and pi / 2 as right, a player heading right gives side 1 a weight of 1
    // and the top practically 0.
    std::vector<double> weights(4, 0);
    (h > 0 && h <= pi ? weights[1] : weights[3]) = std::abs(std::sin(h));
    (h > pi / 2 && h <= 3 * pi / 2 ? weights[2] : weights[0]) = std::abs(std::cos(h));
    const double r = player.speed() / group.speed();
    // A standing group (r infinite) sees only the player's own direction; no speeds, all sides.
    if (!std::isinf(r)) {
        const double ratio = std::isnan(r) ? 0 : r;
        // Blends even weights with the directional ones. At half the group's speed, a player
        // heading right gets 0.5 + 1 * 0.5 = 1 for the right and 0.5 for the other three, or 0.4
        // against 0.2 once divided by the total of 2.5. From a ratio of 1 upwards the even share
        // is gone and the direction alone counts.
        for (double& w : weights) w = std::max(1 - ratio, 0.0) + w * ratio;
    }
    double total = 0;
    for (const double w : weights) total += w;
    for (double& w : weights) w /= total;
    if (const auto side = MathFunctions::probabilityRandom(weights)) return *side;
    // The rounded weights fell just short of the draw: the last side with any weight.
    for (int side = 3; side > 0; --side)
        if (weights[std::size_t(side)] > 0) return side;
    return 0;
}

} // namespace

// Escort posts lie a quarter turn to either side of the player's direction: the first active
// escort in list order takes the right, later ones the left. Marching groups head for their guard
// position until one of them comes within 500, and that one releases the whole march.
void MapMode::escortsAndMarch() {
    if (!GD || !GD->Story || GD->Caravans.empty()) return;
    GameData& game = *GD;
    const std::shared_ptr<Qavrelin2MainStory> story = game.Story;
    const std::shared_ptr<Caravan> you = game.Caravans.front();
    const bool escorting = story->startedSuppressRebelionOperation && !story->gotCloseToMikaze && you;
    bool firstEscort = true;
    for (std::size_t i = 0; i < game.Caravans.size(); ++i) {
        Caravan* c = game.Caravans[i].get();
        if (!c || !c->active || c == you.get()) continue;
        if (escorting && c->specialPurpose == escortPurpose) {
            // With the player heading up (direction 0), the right-hand post is sin(pi / 2) * 50 =
            // 50 across and practically 0 down, at (x + 50, y).
            const double side = firstEscort ? pi / 2 : -pi / 2;
            firstEscort = false;
            const double x = you->x + std::sin(you->direction + side) * escortOffset;
            const double y = you->y - std::cos(you->direction + side) * escortOffset;
            // An escort within mapSpeed() of its post halts there; kept moving, it could overshoot
            // and turn back again and again.
            c->moving = distance(*c, x, y) > c->mapSpeed();
            if (c->moving) headFor(*c, x, y);
        }
        if (!story->janubiStartedDefense && c->specialPurpose == marchPurpose && c->guardPosition) {
            const PointRecord post = *c->guardPosition;
            if (distance(*c, post.x, post.y) > marchRelease) {
                headFor(*c, post.x, post.y);
                continue;
            }
            // Reached by the first marcher within 500 of its post. Clearing the posts of all
            // marchers, its own included, makes the guardPosition test above fail for the rest of
            // this loop and on later frames, so the arrival is queued once and not once per
            // marcher.
            game.storyInterface.queueEvent(marchArrivedEvent);
            for (const auto& other : game.Caravans) {
                if (!other || other->specialPurpose != marchPurpose) continue;
                other->guardPosition.reset();
                other->concentrated = false;
            }
        }
    }
}

void MapMode::despawnFar() {
    if (!GD || GD->Caravans.empty() || !GD->Caravans.front()) return;
    const std::vector<std::shared_ptr<Caravan>>& caravans = GD->Caravans;
    const Caravan& you = *caravans.front();
    // The flag is cleared on the whole list and then set from the player's own nearby list, so
    // marks from an earlier call do not linger.
    for (const auto& c : caravans)
        if (c) c->inNearby = false;
    for (Caravan* c : you.nearbyCaravans)
        if (c) c->inNearby = true;
    for (const auto& c : caravans) {
        if (!c || c.get() == &you || c->category == CaravanCategory::route) continue;
        // Random groups outside the nearby list, and caravans with the escorted purpose whether
        // nearby or not, go inactive past 400. A distance of exactly 400, or one that is NaN,
        // fails the comparison and the caravan stays.
        const bool loose =
            (c->category == CaravanCategory::randomGroup && !c->inNearby) || c->specialPurpose == escortedPurpose;
        if (loose && distance(*c, you.x, you.y) > despawnDistance) c->active = false;
    }
    // Nearby caravans past 400 have identified and menCountPhase reset whatever their category.
    // Random groups among them go inactive as well; the loop above passed them by because they
    // were marked inNearby.
    for (Caravan* c : you.nearbyCaravans) {
        if (!c || !(distance(*c, you.x, you.y) > despawnDistance)) continue;
        c->identified = false;
        c->menCountPhase = 0;
        if (c->category == CaravanCategory::randomGroup) c->active = false;
    }
}

bool MapMode::destroyInactive() {
    if (!GD) return true;
    std::vector<std::shared_ptr<Caravan>>& caravans = GD->Caravans;
    for (std::size_t i = 0; i < caravans.size();) {
        // The copied pointer keeps the caravan alive through storyOnDestroyed and destroyCaravan,
        // and can still be compared below after the list has let go of it.
        const std::shared_ptr<Caravan> c = caravans[i];
        if (!c || c->active) {
            ++i;
            continue;
        }
        // The player is looked at first, so game over is set before any other caravan is
        // destroyed, and the player's caravan itself stays in the list.
        if (i == 0) {
            GD->setMode(GameData::gameOverMode, gameOverText);
            stopped = true;
            return false;
        }
        storyOnDestroyed(*c);
        destroyCaravan(c);
        // The next one has moved into this place, unless the story moved the list about.
        if (i < caravans.size() && caravans[i] == c) ++i;
    }
    return true;
}

void MapMode::randomGroups() {
    if (!GD || !(GD->gameSpeed > 0) || GD->keepDialogues || GD->Caravans.empty()) return;
    GameData& game = *GD;
    // A copy of the pointer, because push_back below can move the vector's storage and leave a
    // reference into it dangling.
    const std::shared_ptr<Caravan> you = game.Caravans.front();
    if (!you || !you->active) return;
    // floor and not a bare cast: a position just left of 0 belongs to square -1, while a cast
    // would cut it to 0 and merge the two squares on either side of the origin.
    const int sx = int(std::floor(you->x / game.squareSize)), sy = int(std::floor(you->y / game.squareSize));
    const std::map<int, double> chances = game.getSquareGroupProbabilities(sx, sy);
    const double speedFactor = spawnSpeedBase + (you->moving ? you->speed() / spawnSpeedDivisor : 0);
    const double difficultyFactor = game.difficulty == 2 ? hardFactor : 1;
    const double factionRows = double(Presets::tables().FactionRelations.size());
    int made = 0;
    for (const auto& [type, p] : chances) {
        // A chance from a damaged save that is no probability brings nobody.
        if (!(p > 0 && p <= 1) || !Presets::caravanType(type)) continue;
        const int count = MathFunctions::ProbabilityRandom(p / spawnDivisor * game.gameSpeed * speedFactor *
                                                           difficultyFactor * GameData::mapModeTimeMultiplier);
        for (int n = 0; n < count; ++n) {
            // Leaves both loops. The map is walked in ascending order of type, so when the cap is
            // hit it is the higher types that go without in this frame.
            if (made == maxGroupsPerFrame) return;
            ++made;
            auto group = std::make_shared<Caravan>(type, mapSymbols, &game);
            game.Caravans.push_back(group);
            game.equipRandomCaravan(*group);
            const double faction = Presets::caravanType(type)->faction;
            // Volunteers and mercenaries take the faction of the caravan type unless that is NaN.
            // The others draw a row from 1 up, which needs at least two rows for 1 to rows - 1 to
            // be a range.
            for (const auto& person : group->People) {
                const bool crew =
                    person->category == PersonCategory::volunteer || person->category == PersonCategory::mercenary;
                if (crew && !std::isnan(faction)) person->faction = int(faction);
                else if (!crew && factionRows >= 2) person->faction = int(MathFunctions::random(1, factionRows - 1));
            }

            const int side = spawnSide(*you, *group);
            const double u = rt::Random::real();
            // The group appears on a line just beyond the chosen edge, at the fraction u along it.
            // For a player at (1000, 1000) and u = 0.5, the top gives x = 1000 - 325 + 335 = 1010
            // and y = 743, and the right gives x = 1340 and y = 1000 - 248 + 247.5 = 999.5.
            switch (side) {
            case 0: group->x = you->x - bandLeft + bandWidth * u, group->y = you->y - bandY; break;
            case 1: group->x = you->x + bandX, group->y = you->y - bandTop + bandHeight * u; break;
            case 2: group->x = you->x - bandLeft + bandWidth * u, group->y = you->y + bandY; break;
            default: group->x = you->x - bandX, group->y = you->y - bandTop + bandHeight * u; break;
            }

            if (type == travellersType) {
                std::vector<int> towns;
                for (int x = sx - townSearchRadius; x <= sx + townSearchRadius; ++x)
                    for (int y = sy - townSearchRadius; y <= sy + townSearchRadius; ++y)
                        for (const int t : game.getSquareTowns(x, y)) {
                            const Town* town = storytriggers::townAt(game, t);
                            if (town && town->active && !town->constantPopulation() && !town->preset().storyOnly)
                                towns.push_back(t);
                        }
                // With no town at all the group keeps the heading it has.
                if (towns.empty()) {
                    game.directCaravanToNearestTown(*group);
                } else {
                    // With two or more candidates, about half the groups start in one of them
                    // instead of at the edge. That town then leaves the list so that it cannot be
                    // the destination too. Its position is read first, as erase invalidates the
                    // iterator.
                    if (towns.size() > 1 && rt::Random::real() < 0.5) {
                        const auto at =
                            towns.begin() + std::ptrdiff_t(MathFunctions::random(0, double(towns.size()) - 1));
                        group->x = game.Towns[std::size_t(*at)]->x();
                        group->y = game.Towns[std::size_t(*at)]->y();
                        towns.erase(at);
                    }
                    game.directCaravanToTown(*group,
                                             towns[std::size_t(MathFunctions::random(0, double(towns.size()) - 1))]);
                }
            } else {
                // A random heading at most a quarter turn to either side of the player's own,
                // brought into 0 to 2 pi.
                double heading = std::fmod(you->direction - pi / 2 + pi * rt::Random::real(), 2 * pi);
                if (heading < 0) heading += 2 * pi;
                group->direction = heading;
            }

            group->category = CaravanCategory::randomGroup;
            group->hunt = false;
            group->staticMode = true;
            // Comes last, when position, heading, category and flags are all in place.
            group->update();
        }
    }
}

} // namespace q2
