#pragma once

#include <string>
#include <vector>

namespace q2 {
class GameData;
}

namespace q2::testing {

// Runs a game's world the way the program does, without a stage or a render: every frame
// calls the travel map's frame handler directly. It plays a player who only watches: open
// map dialogues are closed, a screen that took over (a town, a battle, a conversation, the
// caravan menu) is left for the map at once, a tutorial overlay is dismissed and the speed
// is set back whenever something paused the game.
//
// Days count from the clock when the driver was made: day n ends once the clock has moved
// n * 86400 s past it. A day that takes more than `frameBudget` frames ends the run with a
// failure that says where the game was stuck, so a frozen world never hangs a test.
class WorldDriver {
public:
    explicit WorldDriver(GameData& game, double speed = 3);

    // What the watching player does before a frame: back to the map, dialogues closed,
    // tutorial dismissed, speed set. frame() does it first; a bench that times the handler
    // alone calls it itself.
    void takeBackTheMap();
    // One frame; false (with `failure` set) when the game is over or has no map.
    bool frame();
    // Frames up to the end of the next day, whose summary goes onto `days`; false when the
    // run must stop (see `failure`).
    bool day();
    // Up to `count` days; stops at the first that fails.
    bool run(int count);

    // The player's part at the end of a day: water, containers and food topped up to a few
    // days of a lone traveller's needs and, when its caravan stands (a town screen stops
    // it), off to the next active town in number order. A long run so meets the world
    // instead of ending in a death of thirst or standing in the first town.
    void tendPlayer();

    // Time, the player's position, money and cargo, and the same folded over every caravan:
    // two games that ran alike write the same line.
    static std::string summary(const GameData& game);

    std::vector<std::string> days; // one summary per finished day, in order
    std::string failure; // why the run stopped; empty while it has not
    int frameBudget; // frames one day may take
    bool tend = false; // tendPlayer at the end of every day
    long long frames = 0;
    int dialoguesClosed = 0;
    int screensLeft = 0; // times another screen was left for the map

private:
    bool fail(const std::string& why);
    std::string where() const;

    GameData& game_;
    double speed_;
    double start_;
    int lastTown_ = -1; // of the tour
};

} // namespace q2::testing
