// XDateTime: date and time as one moment, arithmetic and time zones.
#include "XDateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Writes a moment as fixed-width text, so one comparison covers all seven parts and a failure
// prints both moments readably.
std::string Show(const XDateTime& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.GetYear(), t.GetMonth(), t.GetDay(),
                  t.GetHour(), t.GetMinute(), t.GetSecond(), t.GetMs());
    return buf;
}

}   // namespace

TEST(XDateTimeSet, SevenNumbersAreChecked)
{
    // Hour 24 is accepted only with minutes, seconds and milliseconds all 0; one millisecond more
    // is refused. The date must exist, so 29 February passes for 2024 and fails for 2023.
    struct Case {
        int d, mo, y, h, mi, s, ms;
        int result;
    } cases[] = {
        {15, 6, 2024, 12, 30, 45, 500, 0}, {2, 1, 1900, 0, 0, 0, 0, 0},     {31, 12, 9999, 23, 59, 59, 999, 0},
        {29, 2, 2024, 0, 0, 0, 0, 0},      {15, 6, 2024, 24, 0, 0, 0, 0},   // the end of the day
        {1, 1, 1900, 12, 0, 0, 0, -1},                                      // no day number
        {29, 2, 2023, 0, 0, 0, 0, -1},     {31, 4, 2024, 0, 0, 0, 0, -1},   {0, 4, 2024, 0, 0, 0, 0, -1},
        {1, 13, 2024, 0, 0, 0, 0, -1},     {1, 0, 2024, 0, 0, 0, 0, -1},    {1, 1, 10000, 0, 0, 0, 0, -1},
        {1, 1, 1899, 0, 0, 0, 0, -1},      {1, 1, 2024, 24, 0, 0, 1, -1},   {1, 1, 2024, 24, 1, 0, 0, -1},
        {1, 1, 2024, 25, 0, 0, 0, -1},     {1, 1, 2024, -1, 0, 0, 0, -1},   {1, 1, 2024, 0, 60, 0, 0, -1},
        {1, 1, 2024, 0, 0, 60, 0, -1},     {1, 1, 2024, 0, 0, 0, 1000, -1}, {1, 1, 2024, 0, 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        // Starts from a valid moment, so the check below proves that a refused Set makes the
        // object invalid instead of keeping the old value.
        XDateTime t(5, 5, 2005, 5, 5);
        int r = t.Set(c.d, c.mo, c.y, c.h, c.mi, c.s, c.ms);
        EXPECT_EQ(r, c.result) << c.d << "." << c.mo << "." << c.y << " " << c.h << ":" << c.mi << ":" << c.s << "."
                               << c.ms;
        EXPECT_EQ(t.IsValid(), c.result == 0 ? 1 : 0);
        if (c.result == 0) {
            EXPECT_EQ(t.GetDay(), c.d);
            EXPECT_EQ(t.GetMonth(), c.mo);
            EXPECT_EQ(t.GetYear(), c.y);
            EXPECT_EQ(t.GetTime().GetValue(), XTime(c.h, c.mi, c.s, c.ms).GetValue());
        }
    }
}

TEST(XDateTimeSet, PartsAndValidity)
{
    XDateTime empty;
    EXPECT_FALSE(empty.IsValid());
    XDateTime t(XDatum(1, 3, 2024), XTime(8, 15));
    EXPECT_TRUE(t.IsValid());
    EXPECT_EQ(t.GetDatum(), XDatum(1, 3, 2024));
    EXPECT_EQ(t.GetTime(), XTime(8, 15));
    t.SetTime(XTime());
    EXPECT_FALSE(t.IsValid());   // a date without a time is no moment
    XTime beyond;
    // EndOfDay itself still counts as a time of day, namely 24:00; the next value doesn't.
    beyond.SetValue(XTime::EndOfDay + 1);
    t.SetTime(beyond);
    EXPECT_FALSE(t.IsValid());
    // The time is good again, but now the date is empty. Both parts must be valid together.
    t.SetTime(XTime(9, 0));
    t.SetDatum(XDatum());
    EXPECT_FALSE(t.IsValid());
    t.Set(XDatum(2, 3, 2024), XTime(10, 0));
    EXPECT_EQ(Show(t), "2024-03-02 10:00:00.000");
    t.Clear();
    EXPECT_FALSE(t.IsValid());
}

TEST(XDateTimeAdd, CrossesDayMonthAndYearBothWays)
{
    // The large steps lie just inside the range of int32_t: 2147483000 ms are 24 days, 20:31:23.
    // From 15 June 12:00 that leads to 9 July 12:00 and on to 10 July 08:31:23. The February rows
    // cross the month end in a leap year and in a common year.
    struct Case {
        XDateTime start;
        int32_t ms;
        const char* expected;
    } cases[] = {
        {XDateTime(31, 12, 2023, 23, 59, 59, 999), 1, "2024-01-01 00:00:00.000"},
        {XDateTime(1, 1, 2024, 0, 0, 0, 0), -1, "2023-12-31 23:59:59.999"},
        {XDateTime(28, 2, 2024, 22, 0), 3 * 3600000, "2024-02-29 01:00:00.000"},
        {XDateTime(28, 2, 2023, 22, 0), 3 * 3600000, "2023-03-01 01:00:00.000"},
        {XDateTime(1, 3, 2024, 1, 0), -2 * 3600000, "2024-02-29 23:00:00.000"},
        {XDateTime(30, 4, 2024, 12, 0), 86400000, "2024-05-01 12:00:00.000"},
        {XDateTime(15, 6, 2024, 12, 0), 2147483000, "2024-07-10 08:31:23.000"},
        {XDateTime(15, 6, 2024, 12, 0), -2147483000, "2024-05-21 15:28:37.000"},
        {XDateTime(15, 6, 2024, 12, 0), 0, "2024-06-15 12:00:00.000"},
        {XDateTime(15, 6, 2024, 24, 0), 0, "2024-06-16 00:00:00.000"},   // 24:00 normalised
        {XDateTime(15, 6, 2024, 24, 0), -1, "2024-06-15 23:59:59.999"},
        {XDateTime(2, 1, 1900, 0, 0, 0, 5), -5, "1900-01-02 00:00:00.000"},
    };
    for (const auto& c : cases) {
        XDateTime t = c.start;
        EXPECT_EQ(t.Add(c.ms), 0) << Show(c.start) << " + " << c.ms;
        EXPECT_EQ(Show(t), c.expected) << Show(c.start) << " + " << c.ms;
        // After a successful Add the time lies below 24:00, even when 0 was added to a moment at
        // 24:00.
        EXPECT_LT(t.GetTime().GetValue(), XTime::EndOfDay);
    }
}

TEST(XDateTimeAdd, FailuresLeaveTheValueUnchanged)
{
    XDateTime first(2, 1, 1900, 0, 0, 0, 5);
    // The start is 5 ms into the first day, so taking away 5 still works and 6 is one too many.
    EXPECT_EQ(first.Add(-6), -1);   // before the first day that has a number
    EXPECT_EQ(Show(first), "1900-01-02 00:00:00.005");
    XDateTime none;
    EXPECT_EQ(none.Add(1000), -1);
    EXPECT_FALSE(none.IsValid());
    XDateTime top(XDatum(), XTime(12, 0));
    XDatum last;
    // Puts the date at the largest day number. Twelve hours from noon would need the next number,
    // which doesn't fit in 32 bits and would wrap to 0.
    last.SetValue(UINT32_MAX);
    top.SetDatum(last);
    ASSERT_TRUE(top.IsValid());
    EXPECT_EQ(top.Add(12 * 3600000), -1);
    EXPECT_EQ(top.GetDatum().GetValue(), UINT32_MAX);
}

TEST(XDateTimeAdd, LongDurationInSteps)
{
    // A duration in seconds beyond the 32-bit millisecond range, added in steps.
    XDateTime t(1, 1, 2024, 0, 0);
    int64_t d = 40LL * 86400;   // 40 days
    // 2147483 is the largest number of whole seconds whose milliseconds fit in int32_t. The 40
    // days are 3456000 seconds: one full step leaves 1308517, which the last call adds.
    while (d > 2147483) {
        ASSERT_EQ(t.Add(2147483000), 0);
        d -= 2147483;
    }
    ASSERT_EQ(t.Add(int32_t(d * 1000)), 0);
    EXPECT_EQ(Show(t), "2024-02-10 00:00:00.000");
}

TEST(XDateTimeCompare, OrderOfMoments)
{
    XDateTime a(15, 6, 2024, 12, 0);
    XDateTime b(15, 6, 2024, 12, 0, 0, 1);
    XDateTime c(16, 6, 2024, 0, 0);
    XDateTime endOfDay(15, 6, 2024, 24, 0);
    XDateTime none;
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < c);
    EXPECT_TRUE(c > a);
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(a != b);
    // Comparison goes by the moment and not by the stored parts, so 24:00 equals 0:00 of the next
    // day although the dates differ.
    EXPECT_TRUE(endOfDay == c);   // the same moment
    EXPECT_NE(endOfDay.GetDatum(), c.GetDatum());
    // An empty value sorts before every moment used here, and two empty values are equal.
    EXPECT_TRUE(none < a);
    EXPECT_TRUE(none == XDateTime());
    EXPECT_EQ(c.DiffMs(a), 12 * 3600000);
    EXPECT_EQ(a.DiffMs(c), -12 * 3600000);
    // The difference to an empty value is 0, so a result of 0 alone doesn't prove that two moments
    // are equal.
    EXPECT_EQ(a.DiffMs(none), 0);
}

TEST(XDateTimeCutMS, DropsOnlyTheMilliseconds)
{
    // With 999 ms, rounding would give second 46; the time must be cut to 45.
    XDateTime t(15, 6, 2024, 12, 30, 45, 999);
    t.CutMS();
    EXPECT_EQ(Show(t), "2024-06-15 12:30:45.000");
    XDateTime r(15, 6, 2024, 12, 30, 45);
    EXPECT_TRUE(t == r);
    XDateTime none;
    none.CutMS();
    EXPECT_FALSE(none.IsValid());
}

TEST(XDateTimeSystemTime, WholeRecord)
{
    XSystemTime rec{};
    XDateTime(17, 12, 2026, 9, 8, 7, 6).GetSystemTime(&rec);
    EXPECT_EQ(rec.wYear, 2026);
    EXPECT_EQ(rec.wMonth, 12);
    EXPECT_EQ(rec.wDay, 17);
    EXPECT_EQ(rec.wDayOfWeek, 4);   // Thursday, counted from Sunday 0
    EXPECT_EQ(rec.wHour, 9);
    EXPECT_EQ(rec.wMinute, 8);
    EXPECT_EQ(rec.wSecond, 7);
    EXPECT_EQ(rec.wMilliseconds, 6);
    XDateTime back;
    EXPECT_EQ(back.SetSystemTime(&rec), 0);
    EXPECT_EQ(Show(back), "2026-12-17 09:08:07.006");
    // The target holds a valid moment at this point, so the failing call must also clear its
    // validity.
    rec.wMonth = 13;
    EXPECT_EQ(back.SetSystemTime(&rec), -1);
    EXPECT_FALSE(back.IsValid());
}

TEST(XDateTimeClock, LocalAndUtcNowDifferByTheZoneOffset)
{
    XDateTime local, utc;
    // The clock is read twice, so the two values lie slightly apart; the checks below allow five
    // seconds for this.
    utc.SetCurrentUtc();
    local.SetCurrent();
    int zone = XDateTime::GetTimezone();
    ASSERT_TRUE(local.IsValid());
    ASSERT_TRUE(utc.IsValid());
    EXPECT_GE(local.GetYear(), 2024);
    // The zone is in minutes and positive where local time is ahead of UTC. The cast makes the
    // multiplication 64 bits wide.
    int64_t diff = local.DiffMs(utc) - int64_t(zone) * 60000;
    EXPECT_LT(diff > 0 ? diff : -diff, 5000) << "zone " << zone;
    // Converting the UTC moment must agree with the local clock, which ties ToLocal to the same
    // offset.
    XDateTime converted = utc;
    ASSERT_EQ(converted.ToLocal(), 0);
    int64_t d2 = local.DiffMs(converted);
    EXPECT_LT(d2 > 0 ? d2 : -d2, 5000);
}

TEST(XDateTimeZone, FixedOffsets)
{
    XDateTime t(31, 12, 2024, 23, 30, 0, 250);
    // The offset in minutes is added by ToLocal and subtracted by ToUtc, so ToUtc(-300) below
    // moves the time five hours forward, into the next day.
    EXPECT_EQ(t.ToLocal(60), 0);
    EXPECT_EQ(Show(t), "2025-01-01 00:30:00.250");
    EXPECT_EQ(t.ToUtc(60), 0);
    EXPECT_EQ(Show(t), "2024-12-31 23:30:00.250");
    EXPECT_EQ(t.ToUtc(-300), 0);
    EXPECT_EQ(Show(t), "2025-01-01 04:30:00.250");
    // 40000 minutes are 2400000000 ms, more than int32_t holds. The call fails and the moment
    // stays as it was.
    EXPECT_EQ(t.ToLocal(40000), -1);
    EXPECT_EQ(Show(t), "2025-01-01 04:30:00.250");
}

TEST(XDateTimeZone, RoundTripThroughLocalTime)
{
    // Whatever the machine's zone: UTC to local and back gives the moment again, except in
    // the hour that occurs twice locally, which this set of moments avoids by using minute 7
    // of hours that are never switched at.
    const XDateTime moments[] = {
        XDateTime(15, 1, 2024, 12, 7, 30, 123), XDateTime(15, 7, 2024, 12, 7, 30, 123),
        XDateTime(31, 12, 2024, 23, 7, 0, 0),   XDateTime(1, 1, 2025, 0, 7, 0, 0),
        XDateTime(29, 2, 2028, 18, 7, 0, 999),  XDateTime(1, 6, 2037, 9, 7, 0, 0),
        XDateTime(1, 6, 2999, 9, 7, 0, 0),
    };
    for (const auto& m : moments) {
        XDateTime t = m;
        ASSERT_EQ(t.ToLocal(), 0) << Show(m);
        int64_t shift = t.DiffMs(m);
        // The zone may be any, so only general properties are checked: the shift is made of whole
        // minutes and is at most 14 hours.
        EXPECT_EQ(shift % 60000, 0) << Show(m);
        EXPECT_LE(shift > 0 ? shift : -shift, 14 * 3600000LL) << Show(m);
        ASSERT_EQ(t.ToUtc(), 0) << Show(m);
        EXPECT_EQ(Show(t), Show(m));
    }
    XDateTime none;
    // Without a valid moment both conversions fail.
    EXPECT_EQ(none.ToLocal(), -1);
    EXPECT_EQ(none.ToUtc(), -1);
}

#ifndef _WIN32
namespace {

// Runs the test body with TZ set to Central European time, restoring the old zone after.
class BerlinZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        // Keeps "not set" apart from "set to an empty text", because the two are restored
        // differently.
        m_hadTz = old != nullptr;
        if (old)
            m_oldTz = old;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library take up the changed variable; TearDown needs the same call after
        // restoring it.
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

}   // namespace

TEST_F(BerlinZone, UtcToLocalFollowsDaylightSavingTime)
{
    // Summer time starts on 31 March 2024 at 01:00 UTC, so local time jumps from 01:59:59.999 to
    // 03:00. It ends on 27 October at 01:00 UTC, where 02:59:59 is followed by 02:00 again. In
    // 1965 Berlin had no summer time, so June is only one hour ahead.
    struct Case {
        XDateTime utc;
        const char* local;
    } cases[] = {
        {XDateTime(15, 1, 2024, 12, 0, 0, 500), "2024-01-15 13:00:00.500"},
        {XDateTime(15, 7, 2024, 12, 0), "2024-07-15 14:00:00.000"},
        {XDateTime(31, 3, 2024, 0, 59, 59, 999), "2024-03-31 01:59:59.999"},
        {XDateTime(31, 3, 2024, 1, 0), "2024-03-31 03:00:00.000"},
        {XDateTime(27, 10, 2024, 0, 59, 59), "2024-10-27 02:59:59.000"},
        {XDateTime(27, 10, 2024, 1, 0), "2024-10-27 02:00:00.000"},
        {XDateTime(31, 12, 2024, 23, 30), "2025-01-01 00:30:00.000"},
        {XDateTime(31, 12, 2024, 24, 0), "2025-01-01 01:00:00.000"},
        {XDateTime(1, 6, 1965, 12, 0), "1965-06-01 13:00:00.000"},
    };
    for (const auto& c : cases) {
        XDateTime t = c.utc;
        ASSERT_EQ(t.ToLocal(), 0) << Show(c.utc);
        EXPECT_EQ(Show(t), c.local) << Show(c.utc);
    }
}

TEST_F(BerlinZone, LocalToUtcFollowsDaylightSavingTime)
{
    // No row uses a local time that is skipped or occurs twice. 03:00 on 31 March is the first
    // time after the jump and belongs to 01:00 UTC. A local time of 24:00 is converted as midnight
    // of the next day.
    struct Case {
        XDateTime local;
        const char* utc;
    } cases[] = {
        {XDateTime(15, 1, 2024, 13, 0, 0, 500), "2024-01-15 12:00:00.500"},
        {XDateTime(15, 7, 2024, 14, 0), "2024-07-15 12:00:00.000"},
        {XDateTime(1, 1, 2025, 0, 30), "2024-12-31 23:30:00.000"},
        {XDateTime(31, 12, 2024, 24, 0), "2024-12-31 23:00:00.000"},
        {XDateTime(31, 3, 2024, 3, 0), "2024-03-31 01:00:00.000"},
    };
    for (const auto& c : cases) {
        XDateTime t = c.local;
        ASSERT_EQ(t.ToUtc(), 0) << Show(c.local);
        EXPECT_EQ(Show(t), c.utc) << Show(c.local);
    }
}

TEST_F(BerlinZone, OffsetNowIsOneOrTwoHours)
{
    int zone = XDateTime::GetTimezone();
    // The result depends on the day the test runs: 60 minutes in winter, 120 in summer.
    EXPECT_TRUE(zone == 60 || zone == 120) << zone;
}
#endif
