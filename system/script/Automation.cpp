/*
 * Turns OLE day counts into fixed-width date text and back, leaving the day arithmetic to
 * SplitOleDate and MakeOleDate and checking the ranges here.
 */
#include "Automation.h"

#include "EvalContext.h"
#include "OleDateParts.h"

#include <cmath>
#include <cstdio>


namespace {

constexpr double MaxOleDays = 2958465.0;   // 9999-12-31

}   // namespace

std::string OleDateToText(double oleDate)
{
    // NaN compares false with everything, so the range test alone would let it through.
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > MaxOleDays + 1)
        return std::string();
    OleDateParts parts;
    if (!SplitOleDate(oleDate, parts))
        return std::string();
    // 3725 seconds print as 01:02:05.
    const int seconds = parts.secondsOfDay;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04lld %02d:%02d:%02d", parts.date.day, parts.date.month,
                  static_cast<long long>(parts.date.year), seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

int OleDateFromText(const std::string& text, double& oleDate)
{
    int day, month, year, hour, minute, second;
    if (EvalContext::ParseDateTimeText(text, day, month, year, hour, minute, second) != 0)
        return -1;
    // oleDate is written after these checks, so a refused text leaves the caller's value alone.
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > CalendarDays::DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return -1;
    oleDate = MakeOleDate(year, month, day, hour * 3600.0 + minute * 60.0 + second);
    return 0;
}

#ifndef _WIN32
std::shared_ptr<AutomationProvider> CreateDefaultAutomationProvider()
{
    return nullptr;
}
#endif
