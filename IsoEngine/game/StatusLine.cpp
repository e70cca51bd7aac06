/*
 * Turns the game's state into the three texts of one status line and places the money text between
 * the other two. The texts are built first, from the player's caravan and the game date, and then
 * written into the caller's fields, of which only the money field is moved.
 */
#include "IsoEngine/game/StatusLine.h"

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }

} // namespace

StatusLine StatusLine::of(const GameData& game) {
    const Caravan* player = game.Caravans.empty() ? nullptr : game.Caravans[0].get();
    const double load = player ? player->totalCargo() : 0;
    const double room = player ? player->maxCargo() : 0;
    const double cash = player ? player->money : 0;
    const GameDate d = game.makeDate();
    StatusLine line;
    line.capacity = upper(loadText) + ": " + MathFunctions::NumberFormat(load, 0) + "/" +
                    MathFunctions::NumberFormat(room, 0) + " " + upper(kgText);
    line.money = upper(moneyText) + ": " + MathFunctions::NumberFormat(cash, 2);
    line.date = d.Day2d + "-" + d.ShortMonthName + "-" + d.Year2d + " " + d.Hour2d + ":" + d.Minute2d;
    return line;
}

// Starts at the middle of the gap and steps back half the money's own width: x 10, width 800,
// capacity 200, date 100 and money 60 give 10 + 200 + 250 - 30 = 430.
double StatusLine::moneyX(double x, double width, double capacityWidth, double dateWidth, double moneyWidth) {
    return x + capacityWidth + (width - capacityWidth - dateWidth) / 2 - moneyWidth / 2;
}

void StatusLine::write(const GameData& game, EngineText& capacity, EngineText& money, EngineText& date, double x,
                       double width) {
    const StatusLine line = of(game);
    capacity.setText(line.capacity);
    money.setText(line.money);
    date.setText(line.date);
    // The widths are read after setText, as they must be those of the new texts.
    money.x = moneyX(x, width, capacity.textWidth(), date.textWidth(), money.textWidth());
}

} // namespace q2
