// XDatum: day numbers, their inverse, weeks and names.
#include "XDatum.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Civil date from a count of days since 1970-01-01 (proleptic Gregorian, era arithmetic);
// written independently of the day-number code under test.
void CivilFromDays(int64_t z, int* d, int* m, int* y)
{
    // Moves the origin to 1 March of year 0, which puts the leap day at the end of a computed
    // year. For z = 0 the steps below give era 4, yoe 369, doy 306 and mp 10, hence 1 January
    // 1970.
    z += 719468;
    // C++ division truncates toward zero, so negative values are lowered first to get the floor: z
    // = -1 gives era -1, not 0. This keeps doe within 0..146096.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // The terms take out the leap days seen so far in the era, so that dividing by 365 gives a
    // year of 0..399 even on the last day of a leap year.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t yy = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Counts months from March, using the 153 days of a five-month group. Values 10 and 11 are
    // January and February, which belong to the next civil year; the last line adds that year.
    int64_t mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yy + (*m <= 2));
}

// 70 years of 365 days plus the 17 leap days from 1904 to 1968. Adding a day number to this
// constant gives the argument for CivilFromDays.
constexpr int64_t kDay1900 = -25567;   // 1900-01-01 counted from 1970-01-01

}   // namespace

// Value 0 stands both for 1 January 1900 and for no date. A day outside its month carries over, so
// 31 February 2001 equals 3 March 2001 (36951) and day 0 of March is 28 February (36948). A month
// outside 1..12 is not carried and gives 0.
TEST(XDatumSet, KnownValues)
{
    struct Case {
        int d, m, y;
        uint32_t value;
    } cases[] = {
        {1, 1, 1900, 0},     {2, 1, 1900, 1},     {31, 12, 1900, 364},
        {1, 1, 1901, 365},   {1, 1, 2000, 36524}, {1, 1, 2002, 37255},
        {31, 12, 1899, 0},   {15, 6, 1850, 0},    {1, 1, 1, 0},
        {0, 1, 1900, 0},     {-5, 1, 1900, 0},    {29, 2, 2000, 36583},
        {1, 3, 1900, 59},    {29, 2, 1900, 59},   {31, 2, 2001, 36951},
        {3, 3, 2001, 36951}, {0, 3, 2001, 36948}, {1, 13, 2000, 0},
        {1, 0, 2000, 0},     {1, -1, 2000, 0},    {31, 12, 2401, 146096 + 37255},
    };
    for (const auto& c : cases) {
        XDatum x(c.d, c.m, c.y);
        EXPECT_EQ(x.GetValue(), c.value) << c.d << "." << c.m << "." << c.y;
        // Validity is nothing more than a nonzero value, so 1 January 1900 is expected to be
        // invalid too.
        EXPECT_EQ(x.IsValid(), c.value != 0 ? 1 : 0);
    }
    // 29 February 2000 is a real date and comes back as itself.
    XDatum leap(29, 2, 2000);
    EXPECT_EQ(leap.GetDay(), 29);
    EXPECT_EQ(leap.GetMonth(), 2);
    EXPECT_EQ(leap.GetYear(), 2000);
    // Absurd years give no date rather than a wrapped number.
    EXPECT_EQ(XDatum(1, 1, 2000000000).GetValue(), 0u);
}

// The pairs sit on both sides of a year change, where an error of one day shows as a wrong year.
// The last two do the same one 400-year cycle (146097 days) after 2002.
TEST(XDatumSplit, EdgeValues)
{
    struct Case {
        uint32_t value;
        int d, m, y;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 2, 1, 1900},
        {364, 31, 12, 1900},
        {365, 1, 1, 1901},
        {729, 31, 12, 1901},
        {730, 1, 1, 1902},
        {37254, 31, 12, 2001},
        {37255, 1, 1, 2002},
        {146096 + 37255, 31, 12, 2401},
        {146097 + 37255, 1, 1, 2402},
    };
    for (const auto& c : cases) {
        // Starting at -1 proves that the outputs are written even for value 0, which must give
        // three zeros.
        int d = -1, m = -1, y = -1;
        XDatum::SplitValue(c.value, &d, &m, &y);
        EXPECT_EQ(d, c.d) << c.value;
        EXPECT_EQ(m, c.m) << c.value;
        EXPECT_EQ(y, c.y) << c.value;
    }
    int y = 0;
    XDatum::SplitValue(36524, nullptr, nullptr, &y);   // null pointers are skipped
    EXPECT_EQ(y, 2000);
}

// Checks both directions against CivilFromDays: SplitValue must give the expected date, and
// building an XDatum from that date must give the same number back.
TEST(XDatumSplit, EveryDayFrom1900To9999RoundTrips)
{
    XDatum last(31, 12, 9999);
    // Stops the test here if the end date is invalid, because its value would be 0 and the loop
    // below would pass without checking a day.
    ASSERT_TRUE(last.IsValid());
    int failures = 0;
    for (uint32_t v = 1; v <= last.GetValue(); ++v) {
        int ed, em, ey;
        CivilFromDays(kDay1900 + v, &ed, &em, &ey);
        int d, m, y;
        XDatum::SplitValue(v, &d, &m, &y);
        uint32_t back = XDatum(ed, em, ey).GetValue();
        // The increment runs on every mismatch, but only the first ten are reported; the final
        // check still sees the full count.
        if ((d != ed || m != em || y != ey || back != v) && ++failures <= 10)
            ADD_FAILURE() << "value " << v << ": split " << d << "." << m << "." << y << ", expected " << ed << "."
                          << em << "." << ey << ", Set gives " << back;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(last.GetYear(), 9999);
}

TEST(XDatumSplit, FarBeyond9999StillMatchesTheCalendar)
{
    // Every 400-year cycle boundary and a spread of values up to the 32-bit limit.
    for (uint64_t v = 37255 + 146096; v <= UINT32_MAX; v += 146097) {
        // Tests the days around the end of a cycle, at first 30 and 31 December 2401 and 1 January
        // 2402. The 64-bit loop variable can step past UINT32_MAX and end the loop; a 32-bit one
        // would wrap.
        for (int64_t delta : {-1, 0, 1}) {
            uint32_t x = uint32_t(v + delta);
            int ed, em, ey, d, m, y;
            CivilFromDays(kDay1900 + x, &ed, &em, &ey);
            XDatum::SplitValue(x, &d, &m, &y);
            ASSERT_TRUE(d == ed && m == em && y == ey) << x;
        }
    }
    // The largest value is not on a cycle boundary, so the loop does not reach it.
    int ed, em, ey, d, m, y;
    CivilFromDays(kDay1900 + int64_t(UINT32_MAX), &ed, &em, &ey);
    XDatum::SplitValue(UINT32_MAX, &d, &m, &y);
    EXPECT_TRUE(d == ed && m == em && y == ey);
}

TEST(XDatumCalendar, LeapYearsAndMonthLengths)
{
    struct Case {
        int year, leap;
    } years[] = {{1900, 0}, {1904, 1}, {2000, 1}, {2023, 0}, {2024, 1}, {2100, 0}, {2400, 1}};
    for (const auto& c : years) {
        EXPECT_EQ(XDatum::IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(XDatum::GetDaysOfMonth(2, c.year), c.leap ? 29 : 28) << c.year;
    }
    // February holds 0 as a filler and is skipped below, since its length depends on the year and
    // is checked above.
    const int lengths[12] = {31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        if (m != 2) {
            EXPECT_EQ(XDatum::GetDaysOfMonth(m, 2023), lengths[m - 1]) << m;
        }
    }
    EXPECT_EQ(XDatum::GetDaysOfMonth(0, 2023), 0);
    EXPECT_EQ(XDatum::GetDaysOfMonth(13, 2023), 0);
}

// The addition has to cross 29 February 2024: 28 February plus 2 is 1 March. Differences are
// signed although the day numbers are unsigned, so a - b must be -2 rather than a huge number.
TEST(XDatumCalendar, ArithmeticAndComparison)
{
    XDatum a(28, 2, 2024);
    XDatum b = a + 2;
    EXPECT_EQ(b.GetDay(), 1);
    EXPECT_EQ(b.GetMonth(), 3);
    EXPECT_EQ(b - a, 2);
    EXPECT_EQ(a - b, -2);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(XDatum() < a);   // no date sorts first
    b -= 2;
    EXPECT_TRUE(a == b);
}

// Weekdays run from 0 for Monday to 6 for Sunday. The year offset leads from the calendar year to
// the year that owns the week: 1 January 2027 lies in week 53 of 2026, so it is -1.
TEST(XDatumWeek, DayOfWeekAndIsoWeekOfKnownDates)
{
    struct Case {
        int d, m, y;
        int dayOfWeek, week, yearOffset;
    } cases[] = {
        {2, 1, 1900, 1, 1, 0},   // a Tuesday; 1 January 1900 was a Monday
        {7, 1, 1900, 6, 1, 0},    {8, 1, 1900, 0, 2, 0},   {1, 1, 2026, 3, 1, 0},     // Thursday, week 1
        {28, 12, 2026, 0, 53, 0}, {1, 1, 2027, 4, 53, -1},                            // Friday, week 53 of 2026
        {3, 1, 2027, 6, 53, -1},  {4, 1, 2027, 0, 1, 0},   {30, 12, 2024, 0, 1, 1},   // Monday, week 1 of 2025
        {29, 12, 2025, 0, 1, 1},  {1, 1, 2021, 4, 53, -1}, {31, 12, 2020, 3, 53, 0}, {1, 1, 2024, 0, 1, 0},
        {31, 12, 2023, 6, 52, 0}, {1, 1, 2023, 6, 52, -1}, {17, 12, 2026, 3, 51, 0},
    };
    for (const auto& c : cases) {
        XDatum x(c.d, c.m, c.y);
        // 99 is no possible result, so the check also fails if the offset is left unwritten.
        int offset = 99;
        EXPECT_EQ(x.GetDayOfWeek(), c.dayOfWeek) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(x.GetWeekOfYear(&offset), c.week) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(offset, c.yearOffset) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(x.GetWeekOfYear(), c.week);
    }
    XDatum none;
    int offset = 99;
    EXPECT_EQ(none.GetDayOfWeek(), -1);
    EXPECT_EQ(none.GetWeekOfYear(&offset), 0);
    EXPECT_EQ(offset, 0);
}

TEST(XDatumWeek, IsoWeeksAreConsistentOverTheWholeRange)
{
    // Week numbers step by one each Monday, restart at 1 exactly when the Thursday of the
    // week enters a new year, and a year has 53 weeks exactly when it starts on a Thursday,
    // or on a Wednesday in a leap year.
    int prevWeek = 1, prevIsoYear = 1900;   // 1900-01-01 was the Monday of week 1
    int failures = 0;
    XDatum last(31, 12, 9999);
    // Day number 0 was a Monday, so the multiples of 7 are the Mondays.
    for (uint32_t v = 7; v <= last.GetValue(); v += 7) {   // the Mondays from 1900-01-08
        XDatum monday;
        monday.SetValue(v);
        int offset;
        int week = monday.GetWeekOfYear(&offset);
        int isoYear = monday.GetYear() + offset;
        bool ok = true;
        if (isoYear == prevIsoYear + 1) {
            XDatum jan1(1, 1, prevIsoYear);
            // 1 January 1900 has value 0 and counts as no date, for which GetDayOfWeek returns -1;
            // its weekday is therefore supplied by hand.
            int jan1Dow = prevIsoYear == 1900 ? 0 : jan1.GetDayOfWeek();
            int expectedLast = (jan1Dow == 3 || (jan1Dow == 2 && XDatum::IsLeapYear(prevIsoYear))) ? 53 : 52;
            ok = week == 1 && prevWeek == expectedLast;
        } else {
            ok = isoYear == prevIsoYear && week == prevWeek + 1;
        }
        XDatum thursday = monday + 3;
        // The Thursday decides which year owns the week, so its calendar year must equal the
        // computed one.
        ok = ok && thursday.GetYear() == isoYear;
        for (int i = 1; i < 7 && ok; ++i) {   // the other days share the week
            int o;
            XDatum day = monday + i;
            ok = day.GetWeekOfYear(&o) == week && day.GetYear() + o == isoYear && day.GetDayOfWeek() == i;
        }
        if (!ok && ++failures <= 10)
            ADD_FAILURE() << "Monday " << monday.GetDay() << "." << monday.GetMonth() << "." << monday.GetYear()
                          << ": week " << week << " of " << isoYear << " after " << prevWeek << " of " << prevIsoYear;
        // Taken from the computed result even after a mismatch, so one wrong week can make the
        // following one fail as well.
        prevWeek = week;
        prevIsoYear = isoYear;
    }
    EXPECT_EQ(failures, 0);
}

// Month names are indexed from 1, weekday names from 0. The forms without an argument take the
// index from the object's own date.
TEST(XDatumNames, EnglishNames)
{
    EXPECT_STREQ(XDatum::GetMonthName(1), "January");
    EXPECT_STREQ(XDatum::GetMonthName(12), "December");
    EXPECT_STREQ(XDatum::GetMonthName(0), "");
    EXPECT_STREQ(XDatum::GetMonthName(13), "");
    EXPECT_STREQ(XDatum::GetWeekDayName(0), "Monday");
    EXPECT_STREQ(XDatum::GetWeekDayName(6), "Sunday");
    EXPECT_STREQ(XDatum::GetWeekDayName(-1), "");
    EXPECT_STREQ(XDatum::GetWeekDayName(7), "");
    XDatum d(17, 12, 2026);
    EXPECT_STREQ(d.GetMonthName(), "December");
    EXPECT_STREQ(d.GetWeekDayName(), "Thursday");
    EXPECT_STREQ(XDatum().GetWeekDayName(), "");
}

TEST(XDatumSystemTime, RecordsCarryOnlyTheDate)
{
    XSystemTime rec;
    // Fills the record with a nonzero pattern, so that a field GetSystemTime leaves alone cannot
    // pass for a cleared one.
    std::memset(&rec, 0xAB, sizeof rec);
    XDatum(24, 12, 2025).GetSystemTime(&rec);
    EXPECT_EQ(rec.wYear, 2025);
    EXPECT_EQ(rec.wMonth, 12);
    EXPECT_EQ(rec.wDay, 24);
    // 24 December 2025 is a Wednesday, so the 0 shows that the weekday is cleared and not
    // computed.
    EXPECT_EQ(rec.wDayOfWeek, 0);
    EXPECT_EQ(rec.wHour, 0);
    EXPECT_EQ(rec.wMinute, 0);
    EXPECT_EQ(rec.wSecond, 0);
    EXPECT_EQ(rec.wMilliseconds, 0);

    // A time of day in the record must not influence the date read from it.
    rec.wHour = 13;
    XDatum back;
    back.SetSystemTime(&rec);
    EXPECT_EQ(back, XDatum(24, 12, 2025));

    XSystemTime cleared{};
    back.SetSystemTime(&cleared);   // month 0: no date
    EXPECT_FALSE(back.IsValid());
    // The record still holds 24 December 2025 here, so the zeros must come from this call.
    XDatum().GetSystemTime(&rec);
    EXPECT_EQ(rec.wYear, 0);
    EXPECT_EQ(rec.wMonth, 0);
    EXPECT_EQ(rec.wDay, 0);
}

// Depends on the clock of the machine: the test fails where it is set before 2024.
TEST(XDatumLocal, TodayIsAPlausibleDate)
{
    XDatum today;
    today.SetLocal();
    EXPECT_TRUE(today.IsValid());
    EXPECT_GE(today.GetYear(), 2024);
    EXPECT_LE(today.GetYear(), 2200);
}
