#include "Automation.h"

#include "EvalContext.h"

#include <cmath>
#include <cstdio>

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

constexpr int64_t OleEpochFrom1970 = -25569;   // 1899-12-30
constexpr double MaxOleDays = 2958465.0;        // 9999-12-31

} // namespace

std::string OleDateToText(double oleDate)
{
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > MaxOleDays + 1)
        return std::string();
    double whole = std::trunc(oleDate);
    int64_t days = static_cast<int64_t>(whole);
    double fraction = std::fabs(oleDate - whole);
    int64_t seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        // A time that rounds to midnight belongs to the next day, also before 1899-12-30.
        days += 1;
        seconds = 0;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days + OleEpochFrom1970, y, m, d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04lld %02d:%02d:%02d", d, m, static_cast<long long>(y),
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buf;
}

int OleDateFromText(const std::string& text, double& oleDate)
{
    int day, month, year, hour, minute, second;
    if (EvalContext::ParseDateTimeText(text, day, month, year, hour, minute, second) != 0)
        return -1;
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 100 || month < 1 || month > 12 || day < 1 ||
        day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 || minute > 59 || second > 59)
        return -1;
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - OleEpochFrom1970;
    double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    oleDate = days >= 0 ? double(days) + fraction : double(days) - fraction;
    return 0;
}

#ifndef _WIN32
std::shared_ptr<AutomationProvider> CreateDefaultAutomationProvider()
{
    return nullptr;
}
#endif
