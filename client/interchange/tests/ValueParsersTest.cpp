// The value parsers: durations, dates and date-times (with UTC turned into local time),
// weekday lists and leading numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "ICalValueParsers.h"
#include "TimeZoneScope.h"

namespace {

// Each text runs through ParseDuration and must yield the exact number of seconds, so the table
// also fixes what happens to incomplete or oversized input. A number without its unit gives 0, and
// values beyond 32 bits clamp to INT32_MAX or INT32_MIN instead of wrapping round.
TEST(ValueParsersTest, Durations)
{
    struct Case {
        const char* text;
        int32_t seconds;
    };
    // Units add up in whatever order they come: "PT5M10S1H" is 300 + 10 + 3600 = 3910. A leading
    // minus applies to the whole sum, so "-PT15M" is -900.
    const std::vector<Case> cases = {
        {"PT1H30M", 5400},
        {"-P1D", -86400},
        {"+P1D", 86400},
        {"P2W", 2 * 604800},
        {"P1DT12H", 86400 + 12 * 3600},
        {"PT15", 0},   // a number without its unit
        {"P", 0},
        {"P1H", 1},   // hours without the T count as seconds
        {"1H", 0},    // no P
        {"", 0},
        {" \t-PT15M", -900},
        {"PT", 0},
        {"PT5M10S1H", 310 + 3600},   // units repeat and come in any order
        {"PT1M1M", 120},
        {"P1DT", 86400},
        {"PT1H ", 0},        // a blank after the unit is not a unit
        {"P1W2D", 604800},   // nothing is read after W
        {"P99999999999W", INT32_MAX},
        {"-P99999999999W", INT32_MIN},
        {"PT99999999999999999999999S", INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDuration(c.text), c.seconds) << c.text;
    // A null text counts like an empty one.
    EXPECT_EQ(ParseDuration(nullptr), 0);
}

TEST(ValueParsersTest, DatesAndLocalTimes)
{
    // The defaults let a row for a rejected text stop after its 0, since its date fields are not
    // compared.
    struct Case {
        const char* text;
        int valid;
        int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    };
    // Eight digits make a date and whatever follows is ignored, unless it is a T. After a T six
    // digits must follow: "20240301T1015" is rejected as a whole and does not fall back to the
    // plain date.
    const std::vector<Case> cases = {
        {"20240301", 1, 1, 3, 2024, 0, 0, 0},
        {"20240301T101530", 1, 1, 3, 2024, 10, 15, 30},
        {"20240301T101530-anything", 1, 1, 3, 2024, 10, 15, 30},
        {"20240301X", 1, 1, 3, 2024, 0, 0, 0},
        {"2024-03-01", 0},
        {"20240301T1015", 0},
        {"20240301T", 0},
        {"2024030", 0},
        {"20241301", 0},   // month 13
        {"20240230", 0},   // 30 February
        {"20240301T250000", 0},
        {"20240301T240000", 1, 1, 3, 2024, 24, 0, 0},   // the end of the day
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XDateTime dt = ParseDateTime(c.text);
        // Both sides are compared as truth values, so any nonzero answer of IsValid counts as
        // valid.
        EXPECT_EQ(dt.IsValid() != 0, c.valid != 0);
        if (!c.valid || !dt.IsValid())
            continue;
        EXPECT_EQ(dt.GetDay(), c.day);
        EXPECT_EQ(dt.GetMonth(), c.month);
        EXPECT_EQ(dt.GetYear(), c.year);
        EXPECT_EQ(dt.GetHour(), c.hour);
        EXPECT_EQ(dt.GetMinute(), c.minute);
        EXPECT_EQ(dt.GetSecond(), c.second);
        EXPECT_EQ(dt.GetMs(), 0);
    }
}

TEST(ValueParsersTest, UtcIsTurnedIntoLocalTimeOfThatMoment)
{
    // Whatever the machine's zone: the same as converting the UTC value with the zone rules.
    for (const char* text : {"20240115T233000Z", "20240715T233000Z", "19650101T120000Z"}) {
        SCOPED_TRACE(text);
        XDateTime expected;
        // The first 15 characters leave out the Z, so "20240115T233000Z" is read as a plain
        // 23:30:00 with no conversion. The test then does the conversion itself.
        XDateTime utc = ParseDateTime(std::string(text).substr(0, 15).c_str());
        expected = utc;
        // A nonzero result means that the first conversion failed; the overload that takes the
        // time zone then does it. The 1965 text covers a moment before 1970.
        if (expected.ToLocal() != 0)
            expected.ToLocal(XDateTime::GetTimezone());
        EXPECT_TRUE(ParseDateTime(text) == expected);
    }
}

TEST(ValueParsersTest, UtcInSummerAndWinterGetTheirOwnOffsets)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Windows C library applies its own daylight rules to TZ";
#else
    // The rule sets one hour ahead of UTC in winter and two from the last Sunday of March to the
    // last Sunday of October. It must be in force before the first parse, and the old zone returns
    // when the test ends.
    TimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    XDateTime winter = ParseDateTime("20240115T233000Z");
    XDateTime summer = ParseDateTime("20240715T233000Z");
    // 23:30 UTC plus one hour is 00:30 of the next day; the July value gets two hours and becomes
    // 01:30. An offset taken from today's date would fail one of the two.
    EXPECT_TRUE(winter == XDateTime(16, 1, 2024, 0, 30, 0));
    EXPECT_TRUE(summer == XDateTime(16, 7, 2024, 1, 30, 0));
#endif
}

TEST(ValueParsersTest, WeekdayLists)
{
    struct Case {
        const char* list;
        int weekday;
        int found;
        int32_t ordinal;
    };
    // Weekdays count from 0 for MO to 6 for SU. In "1MO,-1FR" weekday 4 is found with ordinal -1;
    // a code without a number gives ordinal 0.
    const std::vector<Case> cases = {
        {"1MO,-1FR", 4, 1, -1},    {"1MO,-1FR", 0, 1, 1},
        {"1MO,-1FR", 6, 0, 99},    {"MO,XX,FR", 4, 0, 99},   // the unknown code stops the search
        {"MO,XX,FR", 0, 1, 0},     {"MO,", 1, 0, 99},        // a comma with nothing behind it
        {"MO,", 0, 1, 0},          {" +2 TU , 3WE", 2, 1, 3},
        {" +2 TU , 3WE", 1, 1, 2}, {"mo", 0, 0, 99},   // codes are upper case
        {"MO;TU", 1, 0, 99},       {"", 0, 0, 99},
        {"M", 0, 0, 99},           {"99999999999SU", 6, 1, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // 99 is a marker no row expects from a hit: when the weekday is not found, the ordinal
        // must still hold it.
        int32_t ordinal = 99;
        EXPECT_EQ(FindByDay(c.list, c.weekday, &ordinal), c.found);
        EXPECT_EQ(ordinal, c.ordinal);
    }
    int32_t ordinal = 5;
    EXPECT_EQ(FindByDay(nullptr, 0, &ordinal), 0);
}

TEST(ValueParsersTest, LeadingNumbers)
{
    // The sign must stand directly before the digits, so "- 5" gives 0, while blanks before the
    // sign are skipped.
    EXPECT_EQ(LeadingNumber("42abc"), 42);
    EXPECT_EQ(LeadingNumber("  -7"), -7);
    EXPECT_EQ(LeadingNumber("+3"), 3);
    EXPECT_EQ(LeadingNumber("x1"), 0);
    EXPECT_EQ(LeadingNumber(""), 0);
    EXPECT_EQ(LeadingNumber("- 5"), 0);
    EXPECT_EQ(LeadingNumber("99999999999999"), INT32_MAX);
    EXPECT_EQ(LeadingNumber("-99999999999999"), INT32_MIN);
    EXPECT_EQ(LeadingNumber(nullptr), 0);
}

TEST(ValueParsersTest, AddingLongDurations)
{
    XDateTime start(1, 3, 2024, 10, 0, 0);
    XDateTime end = start;
    EXPECT_EQ(AddSeconds(end, 30 * 86400), 0);
    EXPECT_TRUE(end == XDateTime(31, 3, 2024, 10, 0, 0));
    end = start;
    // 2024 is a leap year, so two days back from 1 March pass 29 February and end on the 28th.
    EXPECT_EQ(AddSeconds(end, -2 * 86400), 0);
    EXPECT_TRUE(end == XDateTime(28, 2, 2024, 10, 0, 0));
    end = start;
    EXPECT_EQ(AddSeconds(end, INT32_MAX), 0);   // about 68 years, in many steps
    EXPECT_EQ(end.GetYear(), 2092);
}

}   // namespace
