// The month navigator's geometry and key moves.
#include "KalMonthSheets.h"

#include <gtest/gtest.h>

namespace {

// Month keys keep the day number and cut it to the length of the target month: 31 January plus one
// month gives 28 February in 2006 and 29 February in the leap year 2008. The last row's key 0x41
// moves nothing, and the answer is a default XDatum, not the starting date.
TEST(KalNavigatorMove, KeysMoveByDayWeekAndMonthWithTheMonthEndClamp)
{
    struct Case {
        XDatum from;
        int key;
        XDatum to;
    };
    const Case cases[] = {
        {XDatum(31, 1, 2006), KalNavPageDown, XDatum(28, 2, 2006)},
        {XDatum(31, 1, 2008), KalNavPageDown, XDatum(29, 2, 2008)},
        {XDatum(31, 3, 2006), KalNavPageUp, XDatum(28, 2, 2006)},
        {XDatum(15, 12, 2006), KalNavPageDown, XDatum(15, 1, 2007)},
        {XDatum(15, 1, 2006), KalNavPageUp, XDatum(15, 12, 2005)},
        {XDatum(1, 3, 2006), KalNavLeft, XDatum(28, 2, 2006)},
        {XDatum(28, 2, 2006), KalNavRight, XDatum(1, 3, 2006)},
        {XDatum(3, 3, 2006), KalNavUp, XDatum(24, 2, 2006)},
        {XDatum(28, 12, 2006), KalNavDown, XDatum(4, 1, 2007)},
        {XDatum(28, 12, 2006), 0x41, XDatum()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KalNavigatorMove(c.from, c.key), c.to) << c.from.GetValue() << " key " << c.key;
}

TEST(KalMonthSheets, SheetsFitTheWindowAndCellsLieWhereThePaintPutsThem)
{
    KalMonthSheets sheets;
    // Three sheets take 618 of the 650 pixels and two take 362 of the 400, so a further sheet that
    // would be cut off is not counted.
    sheets.Measure(10, 650, 400);   // sheets of 206 x 181
    EXPECT_EQ(sheets.SheetWidth(), 206);
    EXPECT_EQ(sheets.Columns(), 3);
    EXPECT_EQ(sheets.Rows(), 2);
    // A window smaller than one sheet still gets one column and one row.
    sheets.Measure(10, 100, 100);
    EXPECT_EQ(sheets.Columns(), 1);
    EXPECT_EQ(sheets.Rows(), 1);

    sheets.Measure(10, 650, 400);
    sheets.SetFirst(2, 2006);
    // March 2006 is sheet 1; its sheet begins on Monday 27 February, so 1 March is column 2.
    EXPECT_EQ(KalMonthSheets::FirstShownDay(3, 2006), XDatum(27, 2, 2006));
    int x = 0, y = 0;
    sheets.SheetOrigin(1, x, y);
    EXPECT_EQ(x, 211);
    EXPECT_EQ(y, 5);
    // Sheets run row by row: with three columns, sheet 4 is column 1 of row 1, so x is 5 + 206 and
    // y is 5 + 181.
    sheets.SheetOrigin(4, x, y);
    EXPECT_EQ(x, 211);
    EXPECT_EQ(y, 186);
    EXPECT_EQ(sheets.CellOf(XDatum(1, 3, 2006)), (KalSheetRect{211 + 60, 49, 211 + 80, 71}));
    // Cells are 20 wide at a pitch of 30 and 22 high. 31 March lies 32 days after 27 February,
    // which is 4 weeks and 4 days, hence 4 * 30 across and 4 * 22 down.
    EXPECT_EQ(sheets.CellOf(XDatum(31, 3, 2006)), (KalSheetRect{211 + 120, 49 + 88, 211 + 140, 49 + 110}));
    // January lies before the first sheet and August after the sixth, which is July; both give the
    // empty rectangle.
    EXPECT_EQ(sheets.CellOf(XDatum(1, 1, 2006)), KalSheetRect{});   // not shown
    EXPECT_EQ(sheets.CellOf(XDatum(1, 8, 2006)), KalSheetRect{});
}

TEST(KalMonthSheets, PressesHitDaysOfNeighbouringMonthsAndTheArrowsOfTheFirstSheetOnly)
{
    KalMonthSheets sheets;
    sheets.Measure(10, 650, 400);
    sheets.SetFirst(2, 2006);
    EXPECT_EQ(sheets.HitTest(7, 10).kind, KalSheetHitPrevious);
    EXPECT_EQ(sheets.HitTest(5 + 206 - 10, 10).kind, KalSheetHitNext);
    EXPECT_EQ(sheets.HitTest(211 + 2, 10).kind, KalSheetHitNone);   // the second sheet's title
    EXPECT_EQ(sheets.HitTest(211 + 200, 10).kind, KalSheetHitNone);
    // The first cell of the March sheet is Monday 27 February.
    KalSheetHit hit = sheets.HitTest(211 + 3, 49 + 3);
    EXPECT_EQ(hit.kind, KalSheetHitDay);
    EXPECT_EQ(hit.date, XDatum(27, 2, 2006));
    // x is 205, the pixel just right of the last cell, which still counts as column 6. The
    // February sheet begins on Monday 30 January, and row 5, column 6 is 41 days later: 12 March.
    hit = sheets.HitTest(5 + 6 * 30 + 20, 49 + 5 * 22 + 21);   // the gap after the last column
    EXPECT_EQ(hit.date, XDatum(12, 3, 2006));
    EXPECT_EQ(sheets.HitTest(5 + 6 * 30 + 21, 49).kind, KalSheetHitNone);   // the strip between sheets
    EXPECT_EQ(sheets.HitTest(5 + 50, 5 + 30).kind, KalSheetHitNone);        // the weekday line
}

TEST(KalMonthSheets, TheSelectedMonthComesIntoViewAtEitherEnd)
{
    KalMonthSheets sheets;
    sheets.Measure(10, 650, 400);   // six months
    sheets.SetFirst(2, 2006);
    EXPECT_EQ(sheets.ShowMonthOf(XDatum(31, 7, 2006)), 0);
    // The view moves no further than needed: August enters as the sixth month, so the first goes
    // from February to March. The answer is 1 when the view moved and 0 when the month was already
    // shown.
    EXPECT_EQ(sheets.ShowMonthOf(XDatum(1, 8, 2006)), 1);
    EXPECT_EQ(sheets.FirstMonth(), 3);
    EXPECT_EQ(sheets.ShowMonthOf(XDatum(5, 11, 2005)), 1);
    EXPECT_EQ(sheets.FirstMonth(), 11);
    EXPECT_EQ(sheets.FirstYear(), 2005);
    // November 2005 plus two months carries into January 2006, and one back returns to December
    // 2005.
    sheets.ShiftFirst(2);
    EXPECT_EQ(sheets.FirstMonth(), 1);
    EXPECT_EQ(sheets.FirstYear(), 2006);
    sheets.ShiftFirst(-1);
    EXPECT_EQ(sheets.FirstMonth(), 12);
    EXPECT_EQ(sheets.FirstYear(), 2005);
}

}   // namespace
