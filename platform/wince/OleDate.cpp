/*
 * Converts between OLE day counts and system time records: each direction rejects bad input first,
 * leaves the calendar arithmetic to OleDateParts.h and writes its result only on success.
 */
#include "OleDate.h"

#include "OleDateParts.h"

#include <cmath>
#include <cstdint>

namespace wince {

namespace {

constexpr DATE MinDate = -657434.0;   // 0100-01-01 00:00
constexpr DATE MaxDate = 2958466.0;   // 10000-01-01 00:00, excluded

}   // namespace

HRESULT OleDateToSystemTime(DATE date, SYSTEMTIME* time)
{
    if (time == nullptr || !std::isfinite(date) || date < MinDate || date >= MaxDate)
        return E_INVALIDARG;
    OleDateParts parts;
    // The year is checked again because rounding to the second can carry a time just before
    // MaxDate into year 10000.
    if (!SplitOleDate(date, parts) || parts.date.year < 100 || parts.date.year > 9999)
        return E_INVALIDARG;
    const int seconds = parts.secondsOfDay;
    SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(parts.date.year);
    st.wMonth = static_cast<uint16_t>(parts.date.month);
    st.wDay = static_cast<uint16_t>(parts.date.day);
    // The parts count from Monday as 0, so Sunday, 6, becomes (6 + 1) % 7 = 0.
    st.wDayOfWeek = static_cast<uint16_t>((parts.dayOfWeek + 1) % 7);   // Sunday 0
    st.wHour = static_cast<uint16_t>(seconds / 3600);
    st.wMinute = static_cast<uint16_t>(seconds / 60 % 60);
    st.wSecond = static_cast<uint16_t>(seconds % 60);
    st.wMilliseconds = 0;
    *time = st;
    return S_OK;
}

HRESULT SystemTimeToOleDate(const SYSTEMTIME* time, DATE* date)
{
    if (time == nullptr || date == nullptr)
        return E_INVALIDARG;
    const SYSTEMTIME& t = *time;
    // The month test must come before DaysInMonth, which thus gets only months 1 to 12.
    if (t.wYear < 100 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > CalendarDays::DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999)
        return E_INVALIDARG;
    *date = MakeOleDate(t.wYear, t.wMonth, t.wDay,
                        t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0);
    return S_OK;
}

}   // namespace wince
