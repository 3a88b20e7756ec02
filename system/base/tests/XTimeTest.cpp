// XTime: milliseconds since midnight plus one.
#include "XTime.h"

#include "XDatum.h"

#include <gtest/gtest.h>

#include <cstring>

// The stored value is the milliseconds since midnight plus one, which leaves 0 free for no time.
// 12:30:15.250 is 45015250 ms and is stored as 45015251. 24:00 is accepted as a time of its own
// and splits back into hour 24.
TEST(XTimeValue, SetAndSplit)
{
    struct Case {
        int h, m, s, ms;
        int32_t value;
    } cases[] = {
        {0, 0, 0, 0, 1},      {23, 59, 59, 999, 86400000}, {24, 0, 0, 0, XTime::EndOfDay}, {12, 30, 15, 250, 45015251},
        {0, 0, 0, 999, 1000}, {1, 0, 0, 0, 3600001},
    };
    for (const auto& c : cases) {
        XTime t(c.h, c.m, c.s, c.ms);
        EXPECT_EQ(t.GetValue(), c.value);
        int h, m, s, ms;
        t.Get(&h, &m, &s, &ms);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(ms, c.ms);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.m);
        EXPECT_EQ(t.GetSecond(), c.s);
        EXPECT_EQ(t.GetMs(), c.ms);
    }
    // No range check: 90 minutes is 1:30.
    EXPECT_EQ(XTime(0, 90).GetValue(), XTime(1, 30).GetValue());
}

// Splitting first takes off the one, so value 0 becomes -1 ms. Division truncates toward zero,
// which leaves hours, minutes and seconds at 0 and the remainder -1 in the milliseconds.
TEST(XTimeValue, NoTimeSplitsBySignedDivision)
{
    int h = 9, m = 9, s = 9, ms = 9;
    XTime::SplitValue(0, &h, &m, &s, &ms);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(ms, -1);
    XTime::SplitValue(0, nullptr, nullptr, nullptr, nullptr);   // null pointers are skipped
    XTime none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetMs(), -1);
    // A negative value splits with negative parts, without overflow at the bottom end.
    XTime::SplitValue(INT32_MIN, &h, &m, &s, &ms);
    // The sum is formed in 64 bits because INT32_MIN - 1 does not fit into 32.
    EXPECT_EQ(int64_t(h) * 3600000 + m * 60000 + s * 1000 + ms, int64_t(INT32_MIN) - 1);
}

// Rounds down to the full second while keeping the added one: 1000 means 999 ms and becomes 1, and
// 1001 is already a full second. Zero and negative values stay as they are.
TEST(XTimeValue, CutMS)
{
    struct Case {
        int32_t before, after;
    } cases[] = {
        {0, 0},
        {1, 1},
        {1000, 1},
        {1001, 1001},
        {1002, 1001},
        {86400000, 86399001},
        {XTime::EndOfDay, XTime::EndOfDay},
        {-5, -5},
    };
    for (const auto& c : cases) {
        XTime t;
        t.SetValue(c.before);
        t.CutMS();
        EXPECT_EQ(t.GetValue(), c.after) << c.before;
    }
}

// Order follows the stored value, so no time (0) sorts before midnight (1).
TEST(XTimeValue, Comparison)
{
    EXPECT_TRUE(XTime(8, 0) < XTime(8, 0, 0, 1));
    EXPECT_TRUE(XTime() < XTime(0, 0));
    EXPECT_TRUE(XTime(24, 0) > XTime(23, 59, 59, 999));
    EXPECT_TRUE(XTime(10, 5) == XTime(10, 5, 0, 0));
}

TEST(XTimeSystemTime, RecordsCarryOnlyTheTime)
{
    XSystemTime rec;
    std::memset(&rec, 0xAB, sizeof rec);
    XTime(13, 45, 30, 125).GetSystemTime(&rec);
    EXPECT_EQ(rec.wYear, 0);
    EXPECT_EQ(rec.wMonth, 0);
    EXPECT_EQ(rec.wDayOfWeek, 0);
    EXPECT_EQ(rec.wDay, 0);
    EXPECT_EQ(rec.wHour, 13);
    EXPECT_EQ(rec.wMinute, 45);
    EXPECT_EQ(rec.wSecond, 30);
    EXPECT_EQ(rec.wMilliseconds, 125);

    // The date part of the record must be ignored when the time is read back.
    rec.wYear = 2025;
    XTime back;
    back.SetSystemTime(&rec);
    EXPECT_EQ(back, XTime(13, 45, 30, 125));

    std::memset(&rec, 0xAB, sizeof rec);
    XTime().GetSystemTime(&rec);   // no time: the record stays cleared
    EXPECT_EQ(rec.wHour, 0);
    EXPECT_EQ(rec.wMilliseconds, 0);
}

// The upper limit is 23:59:59.999, so the current time is never given as 24:00.
TEST(XTimeLocal, NowLiesWithinTheDay)
{
    XTime now;
    now.SetCurrent();
    EXPECT_GE(now.GetValue(), 1);
    EXPECT_LE(now.GetValue(), 86400000);
}
