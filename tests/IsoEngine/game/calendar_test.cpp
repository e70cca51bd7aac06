/*
 * Checks how GameData turns a count of seconds on the game clock into a date, its padded text
 * fields and its month names, then checks two helpers that merge item lists and squeeze a line of
 * text. The date tests go through the static conversion, which needs no game; one test builds a
 * game to show that its own clock is the default input. Expected values are written out by hand,
 * so the tests do not repeat the conversion's arithmetic.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/text/TextField.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

constexpr double day = 86400;

TEST(GameCalendar, DatesOfTheGameClock) {
    struct Case {
        double seconds;
        int year, month, day, hour, minute;
        double second;
    };
    // Year 80 starts after 79 * 365 days plus 20 leap days (year 1 and years 4 to 76 in steps of
    // four): 28855 days * 86400 = 2493072000. Year 100 starts after 99 * 365 + 25 = 36160 days,
    // which gives 3124224000.
    const double year80 = 2493072000;
    const double year100 = 3124224000;
    const Case cases[] = {
        {0, 1, 1, 1, 0, 0, 0},
        {31622400 - 1, 1, 12, 32, 23, 59, 59}, // year 1 has 366 days; its last one is named freely
        {31622400, 2, 1, 1, 0, 0, 0},
        {2509568400, 80, 7, 9, 22, 20, 0}, // a new game's start
        {2509568400.5, 80, 7, 9, 22, 20, 0.5},
        {year80, 80, 1, 1, 0, 0, 0},
        {year80 + 58 * day, 80, 2, 28, 0, 0, 0},
        {year80 + 59 * day, 80, 2, 29, 0, 0, 0}, // year 80 is a leap year
        {year80 + 60 * day, 80, 3, 1, 0, 0, 0},
        {2524694399, 80, 12, 31, 23, 59, 59},
        {2524694400, 81, 1, 1, 0, 0, 0},
        {2524694400 + 59 * day, 81, 3, 1, 0, 0, 0}, // and 81 is not
        {year100 + 59 * day, 100, 2, 29, 0, 0, 0}, // no century rule
        {year100 + 365 * day, 100, 12, 31, 0, 0, 0},
        {year100 + 366 * day, 101, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const GameDate d = GameData::staticMakeDate(c.seconds);
        SCOPED_TRACE(std::to_string(c.seconds));
        EXPECT_EQ(d.Year, c.year);
        EXPECT_EQ(d.Month, c.month);
        EXPECT_EQ(d.Day, c.day);
        EXPECT_EQ(d.Hour, c.hour);
        EXPECT_EQ(d.Minute, c.minute);
        EXPECT_DOUBLE_EQ(d.Second, c.second);
    }
}

TEST(GameCalendar, PaddedFieldsAndNames) {
    const GameDate start = GameData::staticMakeDate(2509568400);
    EXPECT_EQ(start.Day2d, "09");
    EXPECT_EQ(start.Year2d, "80");
    EXPECT_EQ(start.Hour2d, "22");
    EXPECT_EQ(start.Minute2d, "20");
    EXPECT_EQ(start.AmPm, "PM");
    EXPECT_EQ(start.MonthName, Texts::fetch(43));
    EXPECT_EQ(start.MonthName, "July");
    EXPECT_EQ(start.ShortMonthName, "JUL");

    // The hour text stays on the 24-hour clock beside AM or PM, so midnight is 00 AM and noon 12
    // PM. The short year keeps the last two digits: 100 gives 00 and 109 gives 09.
    struct Case {
        double seconds;
        std::string day2d, year2d, hour2d, minute2d, amPm;
    };
    const Case cases[] = {
        {0, "01", "01", "00", "00", "AM"},
        {252547200 + 11 * 3600 + 59 * 60, "01", "09", "11", "59", "AM"}, // year 9
        {3124224000 + 12 * 3600 + 5 * 60, "01", "00", "12", "05", "PM"}, // year 100
        {3124224000 + (3 * 366 + 6 * 365 + 31) * day, "01", "09", "00", "00", "AM"}, // 1 Feb 109
    };
    for (const auto& c : cases) {
        const GameDate d = GameData::staticMakeDate(c.seconds);
        SCOPED_TRACE(std::to_string(c.seconds));
        EXPECT_EQ(d.Day2d, c.day2d);
        EXPECT_EQ(d.Year2d, c.year2d);
        EXPECT_EQ(d.Hour2d, c.hour2d);
        EXPECT_EQ(d.Minute2d, c.minute2d);
        EXPECT_EQ(d.AmPm, c.amPm);
    }
}

TEST(GameCalendar, EveryMonthHasItsOwnName) {
    const std::vector<std::string> names{"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // Starts at 1 January of year 80 and steps by whole months, so February needs 29 days here; a
    // wrong length would shift every later month's start.
    double seconds = 2493072000;
    const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        const GameDate d = GameData::staticMakeDate(seconds);
        EXPECT_EQ(d.Month, month);
        EXPECT_EQ(d.MonthName, names[month - 1]);
        EXPECT_EQ(d.ShortMonthName, rt::toUpper(names[month - 1].substr(0, 3)));
        seconds += days[month - 1] * day;
    }
}

TEST(GameCalendar, MakeDateReadsTheGameClockUnlessGivenATime) {
    GameData game;
    game.Time = 2524694400;
    EXPECT_EQ(game.makeDate().Year, 81);
    // Zero is a time in its own right and must not be taken for a missing argument, even though
    // the clock stands in year 81.
    EXPECT_EQ(game.makeDate(0).Year, 1);
}

// NaN and negative times fall back to year 1. At 1e300 the length of a year is lost in rounding,
// so a loop subtracting one year at a time would never end.
TEST(GameCalendar, ABrokenClockStillGivesADate) {
    EXPECT_EQ(GameData::staticMakeDate(std::nan("")).Year, 1);
    EXPECT_EQ(GameData::staticMakeDate(-5).Year, 1);
    EXPECT_GT(GameData::staticMakeDate(1e300).Year, 100000000); // returns at all
}

TEST(GameListHelpers, AddArrayToArrayMergesInOrder) {
    std::vector<ItemAmount> list{{1, 2}, {64, 1}};
    // Item 1 falls to 2 - 2 = 0 and keeps its entry. Item 62 is new, so its first amount is
    // appended and the second is added to that entry: 3 + 1 = 4.
    GameData::addArrayToArray(list, {{64, 0.5}, {62, 3}, {1, -2}, {62, 1}});
    EXPECT_EQ(list, (std::vector<ItemAmount>{{1, 0}, {64, 1.5}, {62, 4}}));

    GameData::addArrayToArray(list, list); // into itself: every amount doubles
    EXPECT_EQ(list, (std::vector<ItemAmount>{{1, 0}, {64, 3}, {62, 8}}));
}

TEST(GameListHelpers, MakeLineFitSqueezesOnlyATextThatDoesNotFit) {
    rt::TextField field;
    field.setText("A rather long line of text for a narrow box");
    field.setWidth(field.textWidth() + 5);
    GameData::makeLineFit(field);
    EXPECT_EQ(field.scaleX, 1); // fits with 5 to spare

    // The 5 is the margin the helper keeps beside the text. The scale is the box width over this
    // sum, so the squeezed field ends up exactly 100 wide.
    const double needed = field.textWidth() + 5;
    field.setWidth(100);
    GameData::makeLineFit(field);
    EXPECT_DOUBLE_EQ(field.width(), 100);
    EXPECT_DOUBLE_EQ(field.scaleX, 100 / needed);

    rt::TextField other;
    other.setText("Short");
    other.setWidth(300);
    // The explicit limit of 20 takes precedence over the field's own width of 300.
    GameData::makeLineFit(other, 20);
    EXPECT_DOUBLE_EQ(other.width(), 20);
}

} // namespace
} // namespace q2
