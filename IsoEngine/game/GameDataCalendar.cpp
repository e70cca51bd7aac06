#include <algorithm>
#include <cmath>
#include <string>

#include "Data/Texts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/text/TextField.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double day = 86400;
// Years 2 to 5, 6 to 9, ... have the same 1461 days.
constexpr double fourYears = (3 * 365 + 366) * day;
// A clock read from a damaged save may hold anything; beyond this it reads as this.
constexpr double latestClock = 366 * day + 1e8 * fourYears;

bool leapYear(int year) { return year % 4 == 0; }

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

} // namespace

GameDate GameData::staticMakeDate(double seconds) {
    GameDate date;
    seconds = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, latestClock);
    // Year 1 is a leap year although 1 is not divisible by 4: the calendar starts that way.
    double yearLength = 366 * day;
    if (seconds >= yearLength) {
        seconds -= yearLength;
        const double cycles = std::floor(seconds / fourYears);
        seconds -= cycles * fourYears;
        date.Year = 2 + 4 * int(cycles);
        yearLength = 365 * day;
    }
    while (seconds >= yearLength) {
        seconds -= yearLength;
        ++date.Year;
        yearLength = (leapYear(date.Year) ? 366 : 365) * day;
    }
    const int monthDays[] = {31, leapYear(date.Year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The 366th day of year 1 has no month of its own and stays the 32nd of December.
    while (date.Month < 12 && seconds >= monthDays[date.Month - 1] * day) {
        seconds -= monthDays[date.Month - 1] * day;
        ++date.Month;
    }
    const double days = std::floor(seconds / day);
    seconds -= days * day;
    date.Day = int(days) + 1;
    date.Hour = int(std::floor(seconds / 3600));
    seconds -= date.Hour * 3600.0;
    date.Minute = int(std::floor(seconds / 60));
    date.Second = seconds - date.Minute * 60.0;

    date.Day2d = twoDigits(date.Day);
    date.Year2d = twoDigits(date.Year % 100);
    date.Hour2d = twoDigits(date.Hour);
    date.Minute2d = twoDigits(date.Minute);
    date.AmPm = date.Hour < 12 ? "AM" : "PM";
    date.MonthName = Texts::fetch(36 + date.Month);
    date.ShortMonthName = rt::toUpper(Texts::fetch(36 + date.Month, 0, 3));
    return date;
}

void GameData::addArrayToArray(std::vector<ItemAmount>& list, const std::vector<ItemAmount>& other) {
    // A copy first when `other` is the list itself.
    if (&list == &other) {
        const std::vector<ItemAmount> entries = other;
        for (const auto& entry : entries) addItemToArray(list, entry);
        return;
    }
    for (const auto& entry : other) addItemToArray(list, entry);
}

void GameData::makeLineFit(rt::TextField& field, std::optional<double> width) {
    const double target = width.value_or(field.width());
    const double needed = field.textWidth() + 5;
    if (needed <= target) return;
    field.setWidth(needed);
    field.scaleX = target / needed;
}

} // namespace q2
