#include "OleDate.h"

#include <cmath>
#include <cstdint>

namespace wince {

namespace {

constexpr int64_t DaysFrom1970To1899_12_30 = -25569;
constexpr DATE MinDate = -657434.0;   // 0100-01-01 00:00
constexpr DATE MaxDate = 2958466.0;   // 10000-01-01 00:00, excluded

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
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

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

} // namespace

HRESULT OleDateToSystemTime(DATE date, SYSTEMTIME* time)
{
    if (time == nullptr || !std::isfinite(date) || date < MinDate || date >= MaxDate)
        return E_INVALIDARG;
    const double wholePart = std::trunc(date);
    int64_t day = static_cast<int64_t>(wholePart);
    int64_t seconds = std::llround(std::fabs(date - wholePart) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(day + DaysFrom1970To1899_12_30, y, m, d);
    if (y < 100 || y > 9999)
        return E_INVALIDARG;
    SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(m);
    st.wDay = static_cast<uint16_t>(d);
    st.wDayOfWeek = static_cast<uint16_t>(((day % 7) + 7 + 6) % 7);   // 1899-12-30 was a Saturday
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
    if (t.wYear < 100 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysIn(t.wMonth, t.wYear) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999)
        return E_INVALIDARG;
    const int64_t day = DaysFromCivil(t.wYear, t.wMonth, t.wDay) - DaysFrom1970To1899_12_30;
    const double fraction = (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0) / 86400.0;
    *date = day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
    return S_OK;
}

} // namespace wince
