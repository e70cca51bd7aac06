/*
 * Drives a travel-map world frame by frame until a number of game days has passed, and writes one
 * line of totals for each finished day. run() calls day(), day() calls frame() until the clock
 * reaches that day's end, and frame() clears the map before it runs the map's own handler. A
 * failure at any level goes through fail(), which stores the reason and returns false, and each
 * caller passes that false straight up. The stored failure then blocks later frames, so a driver
 * that has failed stays stopped.
 */
#include "world_driver.h"

#include <cmath>
#include <numbers>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/text/TextUtil.h"

namespace q2::testing {

namespace {

constexpr double secondsADay = 86400;
constexpr double secondsPerSpeedStep = 60.0 * GameData::mapModeTimeMultiplier; // a frame at speed 1
constexpr int water = 1, liquidsContainer = 65, jerky = 67;

std::string num(double value) { return rt::numberToString(value); }

// Adds the amounts of all item types together and skips empty slots, so swapping one type for the
// same amount of another leaves the sum unchanged.
double cargoAmount(const std::vector<std::shared_ptr<Item>>& stacks) {
    double sum = 0;
    for (const auto& stack : stacks)
        if (stack) sum += stack->_amount;
    return sum;
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string clockText(const GameData& game) {
    const GameDate d = game.makeDate();
    return std::to_string(d.Year) + "-" + std::to_string(d.Month) + "-" + std::to_string(d.Day) + " " +
           twoDigits(d.Hour) + ":" + twoDigits(d.Minute);
}

} // namespace

// Speed 0 would divide by zero, so it counts as one frame a day and gives a budget of 4 frames.
WorldDriver::WorldDriver(GameData& game, double speed) : game_(game), speed_(speed), start_(game.Time) {
    // Four times the frames a day takes when every frame runs through.
    const double framesADay = speed > 0 ? std::ceil(secondsADay / (secondsPerSpeedStep * speed)) : 1;
    frameBudget = int(4 * framesADay);
}

// Returns false so that callers can write `return fail(...)`; where() is read at this moment,
// while the game still stands where it stopped.
bool WorldDriver::fail(const std::string& why) {
    failure = why + " (" + where() + ")";
    return false;
}

std::string WorldDriver::where() const {
    // `days` holds finished days only, hence the + 1 for the one in progress, while `frames`
    // counts over the whole run.
    std::string out = "day " + std::to_string(days.size() + 1) + ", frame " + std::to_string(frames) + ", clock " +
                      clockText(game_) + ", mode " + std::to_string(game_.mode) + ", speed " + num(game_.gameSpeed);
    if (game_.mapMode) {
        const MapMode& map = *game_.mapMode;
        out += ", " + std::to_string(map.dialoguesOpen.size()) + " dialogues open";
        if (!map.openDialoguesData.empty()) out += " (newest " + std::to_string(map.openDialoguesData.back().num) + ")";
        if (map.stopped) out += ", map stopped";
    }
    if (game_.tutorialOn) out += ", tutorial up";
    if (!game_.Caravans.empty() && game_.Caravans[0]) {
        const Caravan& player = *game_.Caravans[0];
        out += ", player at " + num(player.x) + "," + num(player.y) + (player.moving ? " moving" : " standing") +
               (player.active ? "" : " inactive");
    }
    return out;
}

void WorldDriver::takeBackTheMap() {
    // A finished game keeps its mode, so that frame() can still see and report it.
    if (!game_.mapMode || game_.mode == GameData::gameOverMode) return;
    if (game_.mode != GameData::travelMode) {
        game_.setMode(GameData::travelMode);
        ++screensLeft;
    }
    MapMode& map = *game_.mapMode;
    // Ends only because each closeDialogue() shortens the list.
    while (!map.dialoguesOpen.empty()) {
        map.closeDialogue();
        ++dialoguesClosed;
    }
    if (game_.tutorialOn) game_.tutorialProceed();
    game_.gameSpeed = speed_;
}

bool WorldDriver::frame() {
    if (!failure.empty()) return false;
    if (!game_.mapMode) return fail("the game has no map");
    if (game_.mode == GameData::gameOverMode) return fail("the game is over");
    takeBackTheMap();
    game_.mapMode->frameHandler();
    ++frames;
    // Checked again because the handler itself can end the game; by now the frame has been
    // counted.
    if (game_.mode == GameData::gameOverMode) return fail("the game ended");
    // A NaN or infinite clock would make `Time < end` false in day() and pass for a finished day.
    if (!std::isfinite(game_.Time)) return fail("the clock is not a number");
    return true;
}

bool WorldDriver::day() {
    // Measured from the start and not from the last day's end, so a frame that overshoots midnight
    // does not shift the later days: day 2 ends at start + 172800 s.
    const double end = start_ + secondsADay * double(days.size() + 1);
    for (int n = 0; game_.Time < end; ++n) {
        if (n == frameBudget) return fail("the day did not end within " + std::to_string(frameBudget) + " frames");
        if (!frame()) return false;
    }
    // Before the summary, so the day's line already includes what was topped up.
    if (tend) tendPlayer();
    days.push_back(summary(game_));
    return true;
}

bool WorldDriver::run(int count) {
    for (int i = 0; i < count; ++i)
        if (!day()) return false;
    return true;
}

void WorldDriver::tendPlayer() {
    if (game_.Caravans.empty() || !game_.Caravans[0]) return;
    Caravan& player = *game_.Caravans[0];
    for (auto [type, target] : {std::pair{liquidsContainer, 3.0}, std::pair{water, 6.0}, std::pair{jerky, 12.0}}) {
        // Only the shortfall is added: with 2 water against a target of 6, 4 more come in.
        const double have = MapMode::cargoStock(player, type);
        if (have < target) player.addCargo(type, target - have);
    }
    if (player.moving) return;
    const int towns = int(game_.Towns.size());
    for (int step = 1; step <= towns; ++step) {
        // With lastTown_ 2 and 5 towns the order is 3, 4, 0, 1, 2; from the initial -1 it begins
        // at 0. Without towns the loop never runs, so nothing is divided by zero.
        const int n = (lastTown_ + step) % towns;
        const Town* town = game_.Towns[std::size_t(n)].get();
        if (!town || !town->active || n == player.overTown) continue;
        lastTown_ = n;
        // Headings are 0 north and clockwise, y growing downward.
        player.direction = std::atan2(town->x() - player.x, player.y - town->y());
        // atan2 gives negative angles for the western half: due west is -pi/2 and becomes 3 pi/2.
        if (player.direction < 0) player.direction += 2 * std::numbers::pi;
        player.moving = true;
        return;
    }
}

// Sums hide changes that cancel out, such as one caravan 1 unit further east and another 1 unit
// further west, so equal lines do not prove equal worlds.
std::string WorldDriver::summary(const GameData& game) {
    std::string out = clockText(game) + " (" + num(game.Time) + ")";
    int active = 0;
    double xs = 0, ys = 0, money = 0, cargo = 0;
    for (const auto& caravan : game.Caravans) {
        if (!caravan || !caravan->active) continue;
        ++active;
        xs += caravan->x;
        ys += caravan->y;
        money += caravan->money;
        cargo += cargoAmount(caravan->Cargo);
    }
    if (!game.Caravans.empty() && game.Caravans[0]) {
        const Caravan& player = *game.Caravans[0];
        out += " | player " + num(player.x) + "," + num(player.y) + " money " + num(player.money) + " cargo " +
               num(cargoAmount(player.Cargo));
    }
    out += " | " + std::to_string(active) + " of " + std::to_string(game.Caravans.size()) + " caravans active: x " +
           num(xs) + " y " + num(ys) + " money " + num(money) + " cargo " + num(cargo);
    double townMoney = 0, townStock = 0, population = 0;
    // Inactive towns count as well, unlike inactive caravans above.
    for (const auto& town : game.Towns) {
        if (!town) continue;
        townMoney += town->money;
        townStock += cargoAmount(town->stock);
        population += town->population;
    }
    out += " | towns: money " + num(townMoney) + " stock " + num(townStock) + " people " + num(population);
    return out;
}

} // namespace q2::testing
