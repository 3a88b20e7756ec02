/*
 * Checks the week printout's measures and texts as plain numbers and strings, so no printer or
 * window is needed. Most tests run a table of cases through one function and attach the case's
 * name or input to a failure. Expected measures are often written as the arithmetic that leads to
 * them, which shows the divisions rounding down. A change to a rule in the planner therefore means
 * working the affected rows out again.
 */
#include "KalWeekPrintLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Sets the four options that the cases vary most. The others keep the struct's defaults, among
// them one page each way and events printed, and tests change those on the returned copy.
KalWeekPrintOptions Options(int first, int last, int oneLine = 1, int eventRows = 2)
{
    KalWeekPrintOptions o;
    o.firstMinute = first;
    o.lastMinute = last;
    o.oneLine = oneLine;
    o.eventRows = eventRows;
    return o;
}

TEST(KalWeekPrintLayoutTest, TimesRoundOutToFullHoursAndTheMeasuresFollowTheRules)
{
    struct Case {
        const char* name;
        KalWeekPrintOptions options;
        int W, H, n, mpr;
        int first, last, slots, rows, h, D, K, s, font;
    };
    KalWeekPrintOptions twoDown = Options(480, 1080);
    twoDown.pagesDown = 2;
    KalWeekPrintOptions noEvents = Options(480, 1080);
    // eventRows is still 2 here, so the 22 rows expected below show that the number is ignored
    // when events are not printed.
    noEvents.printEvents = 0;
    const Case cases[] = {
        // 20 slots + 2 events + 2 = 24 rows; 5600 / 24 = 233 capped at 5580 / 50 = 111.
        {"08:30-17:10 prints 08:00-18:00", Options(510, 1030), 4000, 5600, 2, 30, 480, 1080, 20, 24, 111,
         (4000 - 222) / 7, (4000 - 222) / 7 / 2, 96, 111 - 2 * 37},
        // Two lines: 48 rows; 3000 / 48 = 62 capped at 2980 / 50 = 59; D = (2000 - 118) / 3.
        {"two lines", Options(480, 1080, 0), 2000, 3000, 3, 30, 480, 1080, 20, 48, 59, 627, 209, 48, 59 - 2 * 19},
        // 60 minutes per row, small page: h = 700 / 14 = 50 capped at 680 / 50 = 13; s = 8.
        {"small rows", Options(480, 1080), 900, 700, 1, 60, 480, 1080, 10, 14, 13, (900 - 26) / 7, (900 - 26) / 7, 8,
         13 - 2 * 4},
        // Pages down widen the cap: 2 x 5600 / 24 = 466, cap 5580 x 2 / 50 = 223.
        {"two pages down", twoDown, 4000, 5600, 2, 30, 480, 1080, 20, 24, 223, (4000 - 446) / 7, (4000 - 446) / 7 / 2,
         208, 223 - 2 * 74},
        {"no events", noEvents, 4000, 5600, 2, 30, 480, 1080, 20, 22, 111, (4000 - 222) / 7, (4000 - 222) / 7 / 2, 96,
         37},
        // No shown calendar: the days print without calendar columns.
        {"no calendar", Options(480, 1080), 4000, 5600, 0, 30, 480, 1080, 20, 24, 111, (4000 - 222) / 7, 0, 96, 37},
    };
    for (const Case& c : cases) {
        const KalWeekPrintPlan p = KalPlanWeekPrint(c.W, c.H, c.options, c.n, c.mpr);
        // A refused plan holds default measures, so the test stops here instead of reporting every
        // one of them as wrong.
        ASSERT_EQ(p.refusal, KalWeekPrintRefusal::None) << c.name;
        EXPECT_EQ(p.firstMinute, c.first) << c.name;
        EXPECT_EQ(p.lastMinute, c.last) << c.name;
        EXPECT_EQ(p.slots, c.slots) << c.name;
        EXPECT_EQ(p.rows, c.rows) << c.name;
        EXPECT_EQ(p.h, c.h) << c.name;
        EXPECT_EQ(p.timeWidth, 2 * c.h) << c.name;
        EXPECT_EQ(p.dayWidth, c.D) << c.name;
        EXPECT_EQ(p.kalWidth, c.K) << c.name;
        EXPECT_EQ(p.symbolSize, c.s) << c.name;
        EXPECT_EQ(p.fontHeight, c.font) << c.name;
    }
}

TEST(KalWeekPrintLayoutTest, BlocksRowsAndTilesOfTheDrawing)
{
    // Two lines with the Sunday option: Monday to Friday and Sunday.
    EXPECT_EQ(KalWeekPrintBlocks(0, 1), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 6}}));
    EXPECT_EQ(KalWeekPrintBlocks(0, 0), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(KalWeekPrintBlocks(1, 1), (std::vector<std::vector<int>>{{0, 1, 2, 3, 4, 5, 6}}));

    KalWeekPrintOptions o = Options(480, 1080, 0);
    o.pagesAcross = 2;
    // Two blocks of 24 rows give 3000 / 48 = 62, capped at 2980 / 50 = 59, so h is 59 in all the
    // checks below.
    const KalWeekPrintPlan p = KalPlanWeekPrint(2000, 3000, o, 2, 30);
    ASSERT_EQ(p.Pages(), 2);
    // The two sheets show the left and the right half of the one drawing.
    EXPECT_EQ(p.OriginX(0), 0);
    EXPECT_EQ(p.OriginX(1), -2000);
    // Both sheets lie side by side: 1 / 2 pages across is 0, so the second one is not moved down.
    EXPECT_EQ(p.OriginY(1), 0);
    EXPECT_EQ(p.dayWidth, (4000 - 2 * p.h) / 3);
    // D is (4000 - 118) / 3 = 1294, so the middle day runs from 1412 to 2706 and is cut by the
    // sheet edge at 2000.
    EXPECT_LT(p.DayLeft(1), 2000);
    EXPECT_GT(p.DayLeft(2) + p.dayWidth, 2000);
    // Rows: header, 2 event rows, names, then the slots; block 1 below all rows of block 0.
    EXPECT_EQ(p.EventRowTop(0, 0), p.h);
    EXPECT_EQ(p.NameRowTop(0), 3 * p.h);
    EXPECT_EQ(p.SlotTop(0, 0), 4 * p.h);
    EXPECT_EQ(p.BlockTop(1), 24 * p.h);
    EXPECT_EQ(p.MinuteY(1, 540), p.SlotTop(1, 0) + 2 * p.h);
    // 555 is 75 minutes after 480, which is two and a half rows. MinuteY multiplies by h before
    // dividing, so the half row is kept: 75 * 59 / 30 = 147.
    EXPECT_EQ(p.MinuteY(0, 555), p.SlotTop(0, 0) + 75 * p.h / 30);
    EXPECT_TRUE(p.OnRowBoundary(600));
    // 615 is 135 minutes after the start, which leaves 15 over after four rows of 30.
    EXPECT_FALSE(p.OnRowBoundary(615));
}

TEST(KalWeekPrintLayoutTest, RefusedOptions)
{
    struct Case {
        const char* name;
        int across, down, eventRows, mpr;
        KalWeekPrintRefusal refusal;
    };
    // Each refused case breaks a single rule and keeps the other values valid, so the result does
    // not depend on the order of the checks. The case with the most pages shows that the limit
    // itself is still allowed in both directions.
    const Case cases[] = {
        {"minutes per row 0", 1, 1, 2, 0, KalWeekPrintRefusal::MinutesPerRow},
        {"no pages across", 0, 1, 2, 30, KalWeekPrintRefusal::Pages},
        {"negative pages down", 1, -3, 2, 30, KalWeekPrintRefusal::Pages},
        {"too many pages across", kKalWeekPrintMaxPages + 1, 1, 2, 30, KalWeekPrintRefusal::Pages},
        {"the most pages", kKalWeekPrintMaxPages, kKalWeekPrintMaxPages, 2, 30, KalWeekPrintRefusal::None},
        {"negative event rows", 1, 1, -1, 30, KalWeekPrintRefusal::EventRows},
    };
    for (const Case& c : cases) {
        KalWeekPrintOptions o = Options(480, 1080);
        o.pagesAcross = c.across;
        o.pagesDown = c.down;
        o.eventRows = c.eventRows;
        EXPECT_EQ(KalPlanWeekPrint(4000, 5600, o, 2, c.mpr).refusal, c.refusal) << c.name;
    }
}

TEST(KalWeekPrintLayoutTest, TimeLabelsHeadersEventRowsAndSymbols)
{
    struct Label {
        int minute, mpr;
        bool twelve;
        KalWeekPrintLabel label;
    };
    // The expected values stand in the order left text, bold, right text. The rows of 60 minutes
    // take the single-label form; those of 30 and 15 take the split form, so 30 itself belongs to
    // the split side.
    const Label labels[] = {
        {480, 60, false, {"08:00", false, ""}}, {780, 60, true, {"01:00", false, ""}},
        {720, 60, true, {"12 PM", false, ""}},  {0, 60, true, {"12 AM", false, ""}},
        {540, 30, false, {"09", true, "00"}},   {570, 30, false, {"", false, "30"}},
        {720, 15, true, {"12", true, "PM"}},    {0, 15, true, {"12", true, "AM"}},
        {900, 30, true, {"03", true, "00"}},
    };
    // The comparison covers all three fields, so a wrong bold flag fails as well as a wrong text.
    for (const Label& l : labels)
        EXPECT_EQ(KalWeekPrintTimeLabel(l.minute, l.mpr, l.twelve), l.label) << l.minute << "/" << l.mpr;

    EXPECT_EQ(KalWeekPrintDayHeader(3, 4, "Monday", ""), "03.04. Monday");
    EXPECT_EQ(KalWeekPrintDayHeader(25, 12, "Friday", "Christmas"), "25.12. Friday Christmas");

    EXPECT_EQ(KalWeekPrintEventRows(5, 2).shown, 2);
    EXPECT_TRUE(KalWeekPrintEventRows(5, 2).more);
    EXPECT_FALSE(KalWeekPrintEventRows(2, 2).more);
    EXPECT_FALSE(KalWeekPrintEventRows(3, 0).more);

    EXPECT_EQ(KalWeekPrintSymbolColumns(5, 100, 30), 2);   // 3 rows: 2 columns
    EXPECT_EQ(KalWeekPrintSymbolColumns(5, 10, 30), 5);    // at least one row
    EXPECT_EQ(KalWeekPrintSymbolColumns(0, 100, 30), 0);
}

TEST(KalWeekPrintLayoutTest, DialogNumbersAreReadWholeAndWithinTheirBounds)
{
    struct Case {
        const char* text;
        bool ok;
        long value;
    };
    // The bounds are 1 to 10, so "0" and "11" are well-formed numbers refused only for their
    // range. The number of twenty digits does not fit a long long and tests the overflow path.
    const Case cases[] = {
        {"2", true, 2},
        {" 10 ", true, 10},
        {"+3", true, 3},
        {"0", false, 0},
        {"11", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"2x", false, 0},
        {"x2", false, 0},
        {"+", false, 0},
        {"99999999999999999999", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        // -7 lies outside the bounds and can never be a result, so finding it unchanged after a
        // refusal proves that value was not written.
        long value = -7;
        EXPECT_EQ(KalReadPrintNumber(c.text, 1, kKalWeekPrintMaxPages, value), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, -7) << c.text;
    }
}

}   // namespace
