#pragma once

#include <string>

namespace q2 {

class EngineText;
class GameData;

// The one status line of the town panels and the caravan menu: the player caravan's load at
// the left, its money centred in the gap, the game date at the right.
struct StatusLine {
    static constexpr int loadText = 903, moneyText = 20, kgText = 12;

    std::string capacity, money, date;

    // Zeros for a game without a player's caravan.
    static StatusLine of(const GameData& game);
    // The x of the money text: centred in the free space between the other two texts of a
    // line that starts at x and is width wide.
    static double moneyX(double x, double width, double capacityWidth, double dateWidth, double moneyWidth);
    // Writes the three fields of a line that starts at x and is width wide, and places the
    // money between the others; the capacity field stands left-aligned at its start and the
    // date right-aligned at its end.
    static void write(const GameData& game, EngineText& capacity, EngineText& money, EngineText& date, double x,
                      double width);
};

} // namespace q2
