// OLE dates to and from system time records.
#include <gtest/gtest.h>

#include <limits>

#include "OleDate.h"

using namespace wince;

namespace {

// Fills the fields without checking them, so that impossible dates can be built as well. The day
// of the week stays 0.
SYSTEMTIME Record(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(mo);
    t.wDay = static_cast<uint16_t>(d);
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(mi);
    t.wSecond = static_cast<uint16_t>(s);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

struct DateCase {
    DATE date;
    int y, mo, d, h, mi, s, dayOfWeek;
};

}   // namespace

TEST(OleDate, KnownDatesBothWays)
{
    // Below zero the day part counts backwards but the fraction still counts forwards: -1.25 is
    // one day before 1899-12-30, at a quarter of the day, so 1899-12-29 06:00.
    const DateCase cases[] = {
        {0.0, 1899, 12, 30, 0, 0, 0, 6},    {1.0, 1899, 12, 31, 0, 0, 0, 0},
        {367.0, 1901, 1, 1, 0, 0, 0, 2},    {45356.75, 2024, 3, 5, 18, 0, 0, 2},
        {949998.0, 4501, 1, 1, 0, 0, 0, 6}, {-1.25, 1899, 12, 29, 6, 0, 0, 5},
        {-657434.0, 100, 1, 1, 0, 0, 0, 5}, {2958465.0 + 86399.0 / 86400.0, 9999, 12, 31, 23, 59, 59, 5},
    };
    for (const DateCase& c : cases) {
        SYSTEMTIME t{};
        ASSERT_EQ(OleDateToSystemTime(c.date, &t), S_OK) << c.date;
        EXPECT_EQ(t.wYear, c.y) << c.date;
        EXPECT_EQ(t.wMonth, c.mo) << c.date;
        EXPECT_EQ(t.wDay, c.d) << c.date;
        EXPECT_EQ(t.wHour, c.h) << c.date;
        EXPECT_EQ(t.wMinute, c.mi) << c.date;
        EXPECT_EQ(t.wSecond, c.s) << c.date;
        EXPECT_EQ(t.wMilliseconds, 0) << c.date;
        EXPECT_EQ(t.wDayOfWeek, c.dayOfWeek) << c.date;

        // This record carries day of the week 0 whatever the date, so the way back must work from
        // year, month and day alone.
        SYSTEMTIME back = Record(c.y, c.mo, c.d, c.h, c.mi, c.s);
        DATE date = 0;
        ASSERT_EQ(SystemTimeToOleDate(&back, &date), S_OK) << c.date;
        // The tolerance of 1e-9 days is about 0.09 milliseconds.
        EXPECT_NEAR(date, c.date, 1e-9) << c.date;
    }
}

TEST(OleDate, RoundsToTheSecondAcrossMidnight)
{
    SYSTEMTIME t{};
    // 0.4 seconds past midnight rounds down to second 0; the next case rounds up and has to carry
    // into the day.
    ASSERT_EQ(OleDateToSystemTime(10.0 + 0.4 / 86400.0, &t), S_OK);
    EXPECT_EQ(t.wSecond, 0);
    ASSERT_EQ(OleDateToSystemTime(10.0 + 86399.6 / 86400.0, &t), S_OK);
    EXPECT_EQ(t.wDay, 10);   // 1900-01-09 23:59:59.6 is 1900-01-10 00:00:00
    EXPECT_EQ(t.wMonth, 1);
    EXPECT_EQ(t.wHour, 0);
}

TEST(OleDate, RefusesValuesOutsideTheRecordOrTheRange)
{
    const SYSTEMTIME bad[] = {
        Record(2024, 3, 5, 24),   // hour 24: the end of a day is the next day's 00:00
        Record(2024, 2, 30),      // no such day
        Record(2023, 2, 29),    Record(2024, 13, 1), Record(2024, 0, 1),         Record(2024, 1, 0),
        Record(99, 12, 31),     Record(10000, 1, 1), Record(2024, 1, 1, 23, 60), Record(2024, 1, 1, 23, 59, 60),
        Record(0, 0, 0),   // what a day number of 0 gives
    };
    for (const SYSTEMTIME& t : bad) {
        // The start value shows that a refused record leaves the output alone.
        DATE date = 123.0;
        SYSTEMTIME copy = t;
        EXPECT_EQ(SystemTimeToOleDate(&copy, &date), E_INVALIDARG)
            << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour;
        EXPECT_EQ(date, 123.0);
    }
    // The last millisecond of a leap day is still a valid record.
    SYSTEMTIME leap = Record(2024, 2, 29, 23, 59, 59, 999);
    DATE date = 0;
    EXPECT_EQ(SystemTimeToOleDate(&leap, &date), S_OK);

    SYSTEMTIME t = Record(1, 1, 1);
    // The first two values lie one day outside either end of the range. NaN compares false with
    // every bound, so a check that only looks for too small or too large would let it through.
    for (DATE d : {-657435.0, 2958466.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(OleDateToSystemTime(d, &t), E_INVALIDARG) << d;
    // The year set before the loop is still there, so none of the refused dates wrote to the
    // record.
    EXPECT_EQ(t.wYear, 1);
    EXPECT_EQ(OleDateToSystemTime(1.0, nullptr), E_INVALIDARG);
    EXPECT_EQ(SystemTimeToOleDate(nullptr, &date), E_INVALIDARG);
}
