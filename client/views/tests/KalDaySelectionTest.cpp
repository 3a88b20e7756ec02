/*
 * Checks the selection in the day view as plain state: a kind (a calendar column counted from 1,
 * or the band), first and last row, and a start and end quarter that narrow the outer rows.
 * KalSelectRange turns minutes into rows and quarters, StartMinute and EndMinute turn them back,
 * and the key functions move or stretch the selection. Those return false when nothing changed.
 */
#include "KalDaySelection.h"

#include <gtest/gtest.h>

namespace {

TEST(KalDaySelectionTest, RangeMinutesTruncateOnceAtTheEnd)
{
    KalDaySelection s;
    s.SelectRow(1, 18);
    s.last = 19;
    s.startQuarter = 1;
    s.endQuarter = 3;
    EXPECT_EQ(s.StartMinute(30), 547);   // 09:07
    // Row 19 starts at 570 and three quarters of 30 are 22.5, so 592.5 becomes 592.
    EXPECT_EQ(s.EndMinute(30), 592);     // 09:52
    s.startQuarter = s.endQuarter = 0;
    EXPECT_EQ(s.StartMinute(30), 540);
    // End quarter 0 means the whole last row, not an empty one: (19 + 1) * 30 = 600.
    EXPECT_EQ(s.EndMinute(30), 600);
    s.first = s.last = 47;
    EXPECT_EQ(s.EndMinute(30), 1440);
    // Minute 1440 has no clock time of its own; it maps to EndOfDay and back without turning into
    // 00:00.
    XTime end = KalMinuteTime(1440);
    EXPECT_EQ(end.GetValue(), XTime::EndOfDay);
    EXPECT_EQ(KalTimeMinute(end), 1440);
    EXPECT_EQ(KalTimeMinute(XTime(9, 7)), 547);
    EXPECT_EQ(KalTimeMinute(XTime()), 0);
}

TEST(KalDaySelectionTest, SelectRangeFindsRowsAndQuarters)
{
    struct Case {
        int from, to, mpr;
        int first, last, sq, eq;
    };
    // An end on a row border belongs to the row before it: 10:00 gives last row 19, not 20.
    // Quarters are cut down: 09:20 lies 20 minutes into row 18, and 20 * 4 / 30 = 2.
    const Case cases[] = {
        {540, 600, 30, 18, 19, 0, 0},     // 09:00-10:00
        {550, 560, 30, 18, 18, 1, 2},     // 09:10-09:20
        {550, 550, 30, 18, 18, 1, 2},     // one point: the end one quarter after the start
        {1410, 1440, 30, 47, 47, 0, 0},   // to 24:00
        {555, 585, 30, 18, 19, 2, 2},     // 09:15-09:45
        {547, 592, 30, 18, 19, 0, 2},     // 7 minutes are less than a quarter of 30
        {600, 540, 30, 20, 20, 0, 0},     // backwards: one row
    };
    for (const Case& c : cases) {
        KalDaySelection s;
        KalSelectRange(s, 2, c.from, c.to, c.mpr);
        EXPECT_EQ(s.kind, 2);
        EXPECT_EQ(s.first, c.first) << c.from << "-" << c.to;
        EXPECT_EQ(s.last, c.last) << c.from << "-" << c.to;
        EXPECT_EQ(s.startQuarter, c.sq) << c.from << "-" << c.to;
        EXPECT_EQ(s.endQuarter, c.eq) << c.from << "-" << c.to;
    }
}

TEST(KalDaySelectionTest, CtrlQuarterKeys)
{
    KalDaySelection s;
    s.SelectRow(1, 18);
    EXPECT_TRUE(KalApplyQuarterKey(s, '2'));
    EXPECT_TRUE(KalApplyQuarterKey(s, '6'));
    EXPECT_EQ(s.startQuarter, 2);
    // Keys 2 and 6 both name quarter 2, which would leave the range empty within one row, so the
    // end moves on to 3.
    EXPECT_EQ(s.endQuarter, 3);
    s.SelectRow(1, 18);
    KalApplyQuarterKey(s, '3');
    KalApplyQuarterKey(s, '7');
    EXPECT_EQ(s.startQuarter, 3);
    // With start and end both at 3 the end would move to 4, which is written as 0.
    EXPECT_EQ(s.endQuarter, 0);   // the full row
    s.SelectRow(1, 18);
    s.last = 19;
    KalApplyQuarterKey(s, '3');
    KalApplyQuarterKey(s, '5');
    EXPECT_EQ(s.endQuarter, 1);   // two rows: no correction
    KalApplyQuarterKey(s, '4');
    // Key 4 sets the start back to the row's beginning, key 5 above set the end to its first
    // quarter.
    EXPECT_EQ(s.startQuarter, 0);
    EXPECT_FALSE(KalApplyQuarterKey(s, '9'));
    // Band rows have no quarters, so a quarter key is refused there.
    s.SelectBandRow(0);
    EXPECT_FALSE(KalApplyQuarterKey(s, '1'));
}

TEST(KalDaySelectionTest, KeyboardMovesInTime)
{
    EXPECT_EQ(KalShiftDownDelta(1380, 1425, 30), 15);   // 23:00-23:45 -> 23:15-24:00
    EXPECT_EQ(KalShiftDownDelta(1320, 1380, 30), 30);   // 22:00-23:00 -> 22:30-23:30
    EXPECT_EQ(KalShiftDownDelta(1380, 1440, 30), 0);
    EXPECT_EQ(KalShiftUpDelta(10, 30), 10);   // 00:10 moves ten minutes
    EXPECT_EQ(KalShiftUpDelta(0, 30), 0);     // 00:00 stays
    EXPECT_EQ(KalShiftUpDelta(540, 30), 30);
    // 23:45 plus 30 minutes would pass midnight; the end stops at 1440.
    EXPECT_EQ(KalAltDownEnd(1425, 30), 1440);
    EXPECT_EQ(KalAltDownEnd(600, 30), 630);
    EXPECT_EQ(KalAltUpEnd(540, 570, 30), -1);   // 09:00-09:30 changes nothing
    EXPECT_EQ(KalAltUpEnd(540, 600, 30), 570);
    // Taking 30 minutes off 00:20 would end before the start; -1 says that nothing changes.
    EXPECT_EQ(KalAltUpEnd(0, 20, 30), -1);
}

TEST(KalDaySelectionTest, DateMovesClampToTheMonthEnd)
{
    struct Case {
        XDatum from;
        int key;
        XDatum to;
    };
    const Case cases[] = {
        {XDatum(31, 1, 2027), KalDayKey::PageDown, XDatum(28, 2, 2027)},
        {XDatum(31, 1, 2028), KalDayKey::PageDown, XDatum(29, 2, 2028)},
        {XDatum(15, 12, 2026), KalDayKey::PageDown, XDatum(15, 1, 2027)},
        {XDatum(31, 3, 2027), KalDayKey::PageUp, XDatum(28, 2, 2027)},
        {XDatum(10, 1, 2027), KalDayKey::PageUp, XDatum(10, 12, 2026)},
        {XDatum(1, 1, 2027), KalDayKey::Left, XDatum(31, 12, 2026)},
        {XDatum(31, 12, 2026), KalDayKey::Right, XDatum(1, 1, 2027)},
        {XDatum(3, 3, 2027), KalDayKey::Up, XDatum(24, 2, 2027)},
        {XDatum(25, 2, 2027), KalDayKey::Down, XDatum(4, 3, 2027)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KalDateMoveTarget(c.from, c.key).GetValue(), c.to.GetValue()) << c.key;
    // A key that moves no date yields an invalid date, not the unchanged one.
    EXPECT_FALSE(KalDateMoveTarget(XDatum(1, 1, 2027), 'A').IsValid());
}

TEST(KalDaySelectionTest, ArrowKeysOnBandAndRanges)
{
    KalDaySelection s;
    s.SelectBandRow(0);
    EXPECT_FALSE(KalMoveBandSelection(s, KalDayKey::Up, 3));
    EXPECT_TRUE(KalMoveBandSelection(s, KalDayKey::PageDown, 3));
    EXPECT_EQ(s.first, 2);
    EXPECT_FALSE(KalMoveBandSelection(s, KalDayKey::Down, 3));
    EXPECT_FALSE(KalMoveBandSelection(s, KalDayKey::Left, 3));

    s.SelectRow(1, 46);
    s.endQuarter = 2;
    EXPECT_TRUE(KalMoveRangeSelection(s, KalDayKey::PageDown, 48, 2));
    EXPECT_EQ(s.first, 47);
    // Moving drops the end quarter, so the new selection is a whole row.
    EXPECT_EQ(s.endQuarter, 0);
    EXPECT_FALSE(KalMoveRangeSelection(s, KalDayKey::Down, 48, 2));
    EXPECT_FALSE(KalMoveRangeSelection(s, KalDayKey::Left, 48, 2));   // the first column
    EXPECT_TRUE(KalMoveRangeSelection(s, KalDayKey::Right, 48, 2));
    // Right moves to the next column at the same time, since kind holds the column number.
    EXPECT_EQ(s.kind, 2);
    EXPECT_FALSE(KalMoveRangeSelection(s, KalDayKey::Right, 48, 2));   // the last column
    s.SelectRow(1, 5);
    EXPECT_TRUE(KalMoveRangeSelection(s, KalDayKey::PageUp, 48, 2));
    EXPECT_EQ(s.first, 0);

    s.SelectRow(1, 18);
    // Stretching moves only the last row, which cannot go above the first.
    EXPECT_FALSE(KalStretchRangeSelection(s, KalDayKey::Up, 48));
    EXPECT_TRUE(KalStretchRangeSelection(s, KalDayKey::Down, 48));
    EXPECT_EQ(s.last, 19);
    EXPECT_TRUE(KalStretchRangeSelection(s, KalDayKey::Up, 48));
    EXPECT_EQ(s.last, 18);
}

}   // namespace
