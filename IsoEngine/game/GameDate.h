#pragma once

#include <string>

namespace q2 {

// A moment of the game clock on the game's own calendar, as the screens write it.
struct GameDate {
    int Year = 1;
    int Month = 1; // 1 to 12
    int Day = 1; // of the month, from 1
    int Hour = 0; // 24-hour clock
    int Minute = 0;
    double Second = 0; // what is left below a minute
    // Two digits each, with a leading "0" below 10; the year modulo 100.
    std::string Day2d, Year2d, Hour2d, Minute2d;
    std::string AmPm; // "AM" before noon, else "PM"
    std::string MonthName; // in the current language
    std::string ShortMonthName; // its first three characters, upper-cased
};

} // namespace q2
