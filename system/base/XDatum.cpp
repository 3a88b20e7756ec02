// XDatum: a calendar date as one day number (see XDatum.h).
#include "XDatum.h"

#include "XDateTime.h"

#include <cstring>

const int XDatum::DaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month in a common year; Set adds the leap day from March on.
const int XDatum::DaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

namespace {

const char* const kMonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

const char* const kWeekDayNames[7] = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
};

}   // namespace

void XDatum::Set(int day, int month, int year)
{
    // Every early return below thus leaves "no date".
    m_value = 0;
    if (year < 1900 || (day == 1 && month == 1 && year == 1900))
        return;
    if (month < 1 || month > 12)
        return;   // not a date; the tables have no such month
    int64_t y = year;
    int64_t leapDays = 0;
    // Leap days in the years from 1900 up to the one before y. For 2000 that is 24 - 0 + 0, so 1
    // January 2000 is 36500 + 24 = 36524.
    if (y >= 1904)
        leapDays = (y - 1901) / 4 - (y - 1901) / 100 + (y - 1601) / 400;
    // An oversized day simply runs on: 31 February in a common year gives 31 + 31 - 1 = 61 days
    // into the year, the same as 3 March. The sum is 64 bits wide so that large years reach the
    // range check intact.
    int64_t v = 365 * (y - 1900) + leapDays + DaysBeforeMonth[month - 1] + ((IsLeapYear(year) && month >= 3) ? 1 : 0) +
                int64_t(day) - 1;
    if (v <= 0 || v > int64_t(UINT32_MAX))
        return;   // before 1900-01-02 (a day of 0 or less in January 1900) or out of range
    m_value = static_cast<uint32_t>(v);
}

int XDatum::IsLeapYear(int year)
{
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

int XDatum::GetDaysOfMonth(int month, int year)
{
    if (month < 1 || month > 12)
        return 0;
    // The table holds 28 for February, so leap years are handled here.
    if (month == 2)
        return IsLeapYear(year) ? 29 : 28;
    return DaysPerMonth[month - 1];
}

// Finds the year first, then walks the months with the rest. For 36583, u is 35853, q is 24 and r
// is 789; that gives year 1902 + 96 + 2 = 2000 and day of the year 59, which is 29 February. Each
// output pointer may be null.
void XDatum::SplitValue(uint32_t value, int* day, int* month, int* year)
{
    if (value == 0) {
        if (day)
            *day = 0;
        if (month)
            *month = 0;
        if (year)
            *year = 0;
        return;
    }
    int y;
    uint32_t r;   // day of the year, 0 for 1 January
    if (value < 365) {
        y = 1900;
        r = value;
    } else if (value < 730) {
        y = 1901;
        r = value - 365;
    } else if (value < 37255) {
        // From 1902 to 2001 each block of four years has 1461 days, its third year being the leap
        // year (1904, 1908 and so on); 2000 fits the pattern too.
        uint32_t u = value - 730;
        uint32_t q = u / 1461;
        r = u % 1461;
        if (r < 1095) {
            y = 1902 + 4 * int(q) + int(r / 365);
            r = r % 365;
        } else {
            // Only the leap year's last day and the fourth year get here. Dividing by 365 would
            // put 31 December into the next year.
            y = 1904 + 4 * int(q);
            r = r - 730;
            if (r >= 366) {
                y += 1;
                r = r - 366;
            }
        }
    } else {
        uint32_t u = value - 37255;   // from 2002-01-01
        y = 2002 + 400 * int(u / 146097);
        r = u % 146097;
        // The fourth century of a cycle has one day more than 36524, because its year 2400 is a
        // leap year. Dividing would give a fifth century for that day, so three centuries (109572
        // days) are taken off by hand.
        if (r == 146096) {   // the last day of a 400-year cycle
            y += 300;
            r -= 109572;
        } else {
            y += 100 * int(r / 36524);
            r = r % 36524;
        }
        y += 4 * int(r / 1461);
        r = r % 1461;
        int third = y + 2;   // the third year of this four-year block
        // The third year can be a common one, as 2100 is; then plain division by 365 is right for
        // the whole block.
        if (r >= 1095 && IsLeapYear(third)) {
            y += 2;
            r -= 730;
            if (r >= 366) {
                y += 1;
                r -= 366;
            }
        } else {
            y += int(r / 365);
            r = r % 365;
        }
    }
    int m = 1;
    // December is not tested: whatever is left at m = 12 belongs to it.
    for (; m < 12; ++m) {
        uint32_t len = uint32_t(GetDaysOfMonth(m, y));
        if (r < len)
            break;
        r -= len;
    }
    if (day)
        *day = int(r) + 1;
    if (month)
        *month = m;
    if (year)
        *year = y;
}

int XDatum::GetDay() const
{
    int d;
    SplitValue(m_value, &d, nullptr, nullptr);
    return d;
}

int XDatum::GetMonth() const
{
    int m;
    SplitValue(m_value, nullptr, &m, nullptr);
    return m;
}

int XDatum::GetYear() const
{
    int y;
    SplitValue(m_value, nullptr, nullptr, &y);
    return y;
}

void XDatum::SetLocal()
{
    XDateTime now;
    now.SetCurrent();
    *this = now.GetDatum();
}

void XDatum::GetSystemTime(XSystemTime* record) const
{
    if (!record)
        return;
    // Clears the whole record, so time fields written earlier are lost and the day of week stays
    // 0.
    std::memset(record, 0, sizeof *record);
    int d, m, y;
    SplitValue(m_value, &d, &m, &y);
    record->wYear = static_cast<uint16_t>(y);
    record->wMonth = static_cast<uint16_t>(m);
    record->wDay = static_cast<uint16_t>(d);
}

void XDatum::SetSystemTime(const XSystemTime* record)
{
    if (!record) {
        m_value = 0;
        return;
    }
    // Set's rules apply: a cleared record gives no date, and a day past the month's end runs into
    // the next.
    Set(record->wDay, record->wMonth, record->wYear);
}

int XDatum::GetDayOfWeek() const
{
    if (m_value == 0)
        return -1;
    // 36524 % 7 is 5, so 1 January 2000 was a Saturday.
    return int(m_value % 7);   // 1 January 1900 (day number 0) was a Monday
}

int XDatum::GetWeekOfYear() const
{
    return GetWeekOfYear(nullptr);
}

int XDatum::GetWeekOfYear(int* yearOffset) const
{
    if (yearOffset)
        *yearOffset = 0;
    if (m_value == 0)
        return 0;
    // The week belongs to the year of its Thursday; it is that Thursday's week of that year.
    uint64_t thursday = uint64_t(m_value) - m_value % 7 + 3;
    if (thursday > UINT32_MAX)
        thursday -= 7;   // the very last representable days: count from the week before
    int isoYear;
    SplitValue(static_cast<uint32_t>(thursday), nullptr, nullptr, &isoYear);
    XDatum jan1(1, 1, isoYear);   // 1 January 1900 is day number 0 as well
    // For 1 January 2000 the Thursday is 36522, in 1999, whose 1 January is 36159: 363 / 7 + 1 =
    // week 52, with year offset -1.
    int week = int((thursday - jan1.m_value) / 7) + 1;
    if (thursday != uint64_t(m_value) - m_value % 7 + 3)
        week += 1;
    if (yearOffset)
        *yearOffset = isoYear - GetYear();
    return week;
}

const char* XDatum::GetMonthName(int month)
{
    // Month 0, which GetMonth gives for no date, ends here too.
    if (month < 1 || month > 12)
        return "";
    return kMonthNames[month - 1];
}

const char* XDatum::GetWeekDayName(int dayOfWeek)
{
    if (dayOfWeek < 0 || dayOfWeek > 6)
        return "";
    return kWeekDayNames[dayOfWeek];
}
