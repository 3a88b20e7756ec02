/*
 * Checks the arithmetic behind the day view on plain numbers, without a window: column layout of
 * overlapping appointments, column widths, scroll ranges, the band of day events, the time grid,
 * hit testing and time labels. The expected pixels share one geometry: columns start 50 pixels
 * from the left, and the grid starts 44 pixels plus the band's height from the top. A fake text
 * measure stands in where heights would depend on a font.
 */
#include "KalDayLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One layout and its expected result. The three int vectors run parallel to spans: entry i belongs
// to spans[i]. A spanEnd is exclusive, so column 0 with spanEnd 1 covers one column.
struct ColumnCase {
    const char* name;
    std::vector<KalMinuteSpan> spans;
    std::vector<int> columns, spanEnds, counts;
};

TEST(KalDayLayoutTest, OverlappingAppointmentsTakeFirstFreeColumnsAndWidenToTheirNeighbours)
{
    // In the chain, 540-600 takes column 0 and 570-630 overlaps it, so it takes column 1. 600-660
    // starts just as the first ends and gets column 0 again. The first and third never meet, but
    // the second links them into one cluster, so the column count is 2 for each of them.
    const std::vector<ColumnCase> cases = {
        {"chain of three", {{540, 600}, {570, 630}, {600, 660}}, {0, 1, 0}, {1, 2, 1}, {2, 2, 2}},
        {"long one with two short", {{540, 720}, {570, 600}, {630, 660}}, {0, 1, 1}, {1, 2, 2}, {2, 2, 2}},
        {"touching ones are two clusters", {{540, 600}, {600, 660}}, {0, 0}, {1, 1}, {1, 1}},
        // The third does not overlap the second: it widens over both columns.
        {"widening to the cluster end", {{540, 600}, {540, 570}, {580, 600}}, {0, 1, 1}, {1, 2, 2}, {2, 2, 2}},
        {"three at once", {{540, 600}, {540, 600}, {540, 600}}, {0, 1, 2}, {1, 2, 3}, {3, 3, 3}},
    };
    for (const ColumnCase& c : cases) {
        auto boxes = KalLayoutColumns(c.spans, 0, 150);
        // Must stop the test on a mismatch, because the loop indexes the expected vectors by box.
        ASSERT_EQ(boxes.size(), c.spans.size()) << c.name;
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].column, c.columns[i]) << c.name << " #" << i;
            EXPECT_EQ(boxes[i].spanEnd, c.spanEnds[i]) << c.name << " #" << i;
            EXPECT_EQ(boxes[i].columns, c.counts[i]) << c.name << " #" << i;
        }
    }
}

TEST(KalDayLayoutTest, PixelsOfTwoColumnsInA150PixelColumn)
{
    auto boxes = KalLayoutColumns({{540, 600}, {570, 630}}, 200, 150);
    // w = (150 - 18) / 2 = 66
    EXPECT_EQ(boxes[0].left, 210);
    // The box starts 10 pixels inside the column at 200 and is 66 wide: 210 to 276. A gap of 3
    // follows, so the next runs from 279 to 345.
    EXPECT_EQ(boxes[0].right, 276);
    EXPECT_EQ(boxes[1].left, 279);
    EXPECT_EQ(boxes[1].right, 345);
    auto single = KalLayoutColumns({{540, 600}}, 50, 150);
    EXPECT_EQ(single[0].left, 60);
    EXPECT_EQ(single[0].right, 60 + 135);   // w = 135: left + (w + 3) - 3
}

TEST(KalDayLayoutTest, ANarrowColumnGivesEmptyBoxesNotNegativeOnes)
{
    // Three columns do not fit into 20 pixels, so the width is held at 0 while the gaps of 3 still
    // count: the left edges are 60, 63 and 66.
    auto boxes = KalLayoutColumns({{540, 600}, {540, 600}, {540, 600}}, 50, 20);
    for (const auto& box : boxes)
        EXPECT_EQ(box.left, box.right) << box.column;
    EXPECT_EQ(boxes[0].left, 60);
    EXPECT_EQ(boxes[2].left, 66);
    EXPECT_EQ(boxes[2].right, 66);
}

TEST(KalDayLayoutTest, ColumnWidthsDefaultTo150AndNeverFallBelow30)
{
    KalColumnWidths widths;
    EXPECT_EQ(widths.Get(7), 150);
    widths.Set(7, 10);
    EXPECT_EQ(widths.Get(7), 30);
    widths.Set(8, 200);
    widths.Set(7, 90);
    EXPECT_EQ(widths.Get(7), 90);
    // Setting calendar 7 again replaces its entry in place: there are still two entries, and 8
    // stays in front.
    ASSERT_EQ(widths.All().size(), 2u);
    EXPECT_EQ(widths.All()[0].first, 8);   // a new width goes to the head
}

TEST(KalDayLayoutTest, ScrollRanges)
{
    // 48 rows of 20 pixels in 600 pixels with a band of 22: (960 - 534) / 20 + 1 = 22 rows.
    KalScrollRange range = KalVerticalScrollRange(30, 20, 600, 22, 0);
    EXPECT_EQ(range.maximum, 22);
    // 22 rows of 30 minutes: the grid can scroll down to 11:00.
    EXPECT_EQ(range.maxScrollMinute, 660);
    // 2000 - 66 leaves 1934 pixels, more than the 960 of the whole day, so there is nothing to
    // scroll.
    EXPECT_EQ(KalVerticalScrollRange(30, 20, 2000, 22, 0).maximum, 0);
    EXPECT_EQ(KalVerticalScrollRange(30, 20, 2000, 22, 5).maximum, 5);   // raised to the position
    EXPECT_EQ(KalVerticalScrollRange(30, 20, 30, 22, 0).maximum, 0);     // nothing available
    // 400 - 50 leaves 350 pixels, room for two columns of 150; the other two can be scrolled away.
    EXPECT_EQ(KalHorizontalScrollMaximum({150, 150, 150, 150}, 400, 0), 2);
    EXPECT_EQ(KalHorizontalScrollMaximum({150, 150, 150, 150}, 400, 3), 3);
    EXPECT_EQ(KalHorizontalScrollMaximum({150, 150}, 1000, 0), 0);
    EXPECT_EQ(KalHorizontalScrollMaximum({150, 150}, 100, 0), 1);   // none fits: one less
    EXPECT_EQ(KalHorizontalScrollMaximum({}, 100, 0), 0);
}

// Gives fixed heights so that the band's sums can be worked out by hand: 16 for the measuring
// text, otherwise 12 per line, or 15 per line for texts of more than 20 characters.
struct LengthMeasure : KalTextMeasure {
    int TextHeight(const std::string& text) override
    {
        int lines = 1;
        for (char c : text)
            lines += c == '\n';
        return text == kBandMeasureText ? 16 : (text.size() > 20 ? 15 : 12) * lines;
    }
};

TEST(KalDayLayoutTest, BandRowsAreAtLeastTheMeasuringTextHighAndEndWithTheEmptyRow)
{
    LengthMeasure measure;
    KalBand empty = KalLayoutBand({}, measure);
    ASSERT_EQ(empty.RowCount(), 1);
    EXPECT_EQ(empty.height, 18);   // m + 2
    KalBand band = KalLayoutBand({{5, "Holiday"}, {6, "two\nlines"}}, measure);
    ASSERT_EQ(band.RowCount(), 3);
    // "Holiday" measures 12 and is raised to the 16 of the measuring text; the two lines below
    // measure 24 and keep it.
    EXPECT_EQ(band.rows[0].height, 16);
    EXPECT_EQ(band.rows[1].height, 24);
    EXPECT_EQ(band.rows[2].eventId, 0);
    // Each row adds 2 pixels to its text height, which makes 62 in all.
    EXPECT_EQ(band.height, 18 + 26 + 18);
    EXPECT_EQ(band.RowTop(2, 22), 22 + 18 + 26);
    EXPECT_EQ(band.RowAt(22, 22), 0);
    EXPECT_EQ(band.RowAt(22 + 18, 22), 1);
    // The band covers y 22 to 83: its last pixel still hits the empty row, the next one hits
    // nothing.
    EXPECT_EQ(band.RowAt(22 + band.height - 1, 22), 2);
    EXPECT_EQ(band.RowAt(22 + band.height, 22), -1);
    EXPECT_EQ(band.RowAt(21, 22), -1);
}

TEST(KalDayLayoutTest, FrameGeometry)
{
    // Rows of 30 minutes and 20 pixels, a band 22 high, scrolled to 08:00.
    KalDayFrame frame{30, 20, 22, 480};
    EXPECT_EQ(frame.RowsPerDay(), 48);
    EXPECT_EQ(frame.GridTop(), 66);
    // The y of midnight, which lies above the window once the grid is scrolled: 66 - 320 = -254.
    EXPECT_EQ(frame.Origin(), 66 - 16 * 20);
    EXPECT_EQ(frame.RowTop(16), 66);
    // Multiplies before dividing: 20 * 550 / 30 = 366, while 550 / 30 first would lose the ten
    // minutes and give 360.
    EXPECT_EQ(frame.MinuteY(550), 66 - 320 + 20 * 550 / 30);
    EXPECT_EQ(frame.RowAt(66), 16);
    EXPECT_EQ(frame.RowAt(85), 16);
    EXPECT_EQ(frame.RowAt(86), 17);
    EXPECT_EQ(frame.MinuteAt(86), 510);
}

TEST(KalDayLayoutTest, ColumnUnderTheMouse)
{
    std::vector<int32_t> widths = {150, 100};
    EXPECT_EQ(KalColumnAt(widths, 49), -1);
    EXPECT_EQ(KalColumnAt(widths, 50), 0);
    EXPECT_EQ(KalColumnAt(widths, 200), 0);   // the right edge belongs to the column
    EXPECT_EQ(KalColumnAt(widths, 201), 1);
    EXPECT_EQ(KalColumnAt(widths, 300), 1);
    EXPECT_EQ(KalColumnAt(widths, 301), -1);
    // The left edge of the second column is 200, although a click at 200 still hits the first.
    EXPECT_EQ(KalColumnLeft(widths, 1), 200);
}

TEST(KalDayLayoutTest, TimeLabels)
{
    struct Case {
        int minute, mpr;
        bool twelve;
        KalTimeLabel::Kind kind;
        const char *left, *right;
        bool fill;
    };
    // Rows of 45 or 60 minutes carry the full time. Shorter rows split it: the full hour shows
    // hour and minutes, the rows between only minutes. With the twelve-hour clock just midnight
    // and noon show AM or PM; 13:00 reads 01:00. In rows of 15 minutes the left part is filled
    // from the half hour on, not at quarter past.
    const Case cases[] = {
        {0, 60, false, KalTimeLabel::Full, "00:00", "", false},
        {0, 60, true, KalTimeLabel::Full, "12 AM", "", false},
        {720, 60, true, KalTimeLabel::Full, "12 PM", "", false},
        {780, 60, true, KalTimeLabel::Full, "01:00", "", false},
        {810, 45, false, KalTimeLabel::Full, "13:30", "", false},
        {540, 30, false, KalTimeLabel::Hour, "09", "00", false},
        {0, 30, true, KalTimeLabel::Hour, "12", "AM", false},
        {720, 30, true, KalTimeLabel::Hour, "12", "PM", false},
        {900, 30, true, KalTimeLabel::Hour, "03", "00", false},
        {570, 30, false, KalTimeLabel::Minutes, "", "30", false},
        {555, 15, false, KalTimeLabel::Minutes, "", "15", false},
        {570, 15, false, KalTimeLabel::Minutes, "", "30", true},
        {585, 15, false, KalTimeLabel::Minutes, "", "45", true},
    };
    for (const Case& c : cases) {
        KalTimeLabel label = KalTimeLabelFor(c.minute, c.mpr, c.twelve);
        EXPECT_EQ(label.kind, c.kind) << c.minute << "/" << c.mpr;
        EXPECT_EQ(label.left, c.left) << c.minute << "/" << c.mpr;
        EXPECT_EQ(label.right, c.right) << c.minute << "/" << c.mpr;
        EXPECT_EQ(label.fillLeft, c.fill) << c.minute << "/" << c.mpr;
    }
}

}   // namespace
