/*
 * Checks the texts of the status line and where its money text is placed. StatusLine::of builds
 * the three strings from the game, and write puts them into text fields and positions the money
 * between the other two.
 */
#include <gtest/gtest.h>

#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/StatusLine.h"

namespace q2 {
namespace {

TEST(StatusLine, LoadMoneyAndDateAsTheTownPanelsAndTheCaravanMenuShowThem) {
    GameData game;
    EXPECT_EQ(StatusLine::of(game).capacity, "CARGO: 0/0 KG"); // no caravan yet
    auto player = std::make_shared<Caravan>(0, nullptr, &game);
    game.Caravans.push_back(player);
    player->money = 1234567.5;
    player->addCargo(1, 0); // nothing is added for no amount
    const StatusLine line = StatusLine::of(game);
    EXPECT_EQ(line.capacity, "CARGO: 0/" + MathFunctions::NumberFormat(player->maxCargo(), 0) + " KG");
    EXPECT_EQ(line.money, "CASH: 1,234,567.50");
    const GameDate d = game.makeDate();
    EXPECT_EQ(line.date, d.Day2d + "-" + d.ShortMonthName + "-" + d.Year2d + " " + d.Hour2d + ":" + d.Minute2d);
    // Two-digit day, year, hour and minute, a three-letter month and four separators make 15
    // characters.
    EXPECT_EQ(line.date.size(), 15u);
}

TEST(StatusLine, TheMoneyStandsCentredInTheGapBetweenTheOtherTwo) {
    struct Case {
        double x, width, capacity, date, money, moneyX;
    };
    // The money is centred in the gap left by the other two: x + capacity + (width - capacity -
    // date) / 2 - money / 2. In the last case the gap is 40 wide and starts at 310, so its middle
    // is 330 and money 80 wide starts at 290.
    const Case cases[] = {
        {10, 640, 200, 140, 100, 10 + 200 + 150 - 50},
        {0, 400, 100, 100, 200, 100},
        {10, 640, 300, 300, 80, 290}, // a gap narrower than the money overlaps both evenly
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StatusLine::moneyX(c.x, c.width, c.capacity, c.date, c.money), c.moneyX) << c.capacity;

    GameData game;
    EngineText capacity, money, date("", 0xFFFFFF, 14, "right", 10, 0, 640);
    StatusLine::write(game, capacity, money, date, 10, 640);
    EXPECT_EQ(money.text(), "CASH: 0.00");
    // The expected place uses the widths measured after write, since they depend on the texts it
    // has just set.
    EXPECT_DOUBLE_EQ(money.x, StatusLine::moneyX(10, 640, capacity.textWidth(), date.textWidth(), money.textWidth()));
}

} // namespace
} // namespace q2
