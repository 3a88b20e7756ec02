// The measures, columns and pages of the result list's printout.
#include <gtest/gtest.h>

#include <algorithm>

#include "ResultPrintLayout.h"
#include "ResultRows.h"

TEST(ResultPrintLayout, MeasuresFollowTheNumberOfHits)
{
    // The columns are usable height, hits, line height, margin, font height and icon size. In each
    // row the font height is the line height less two margins, for example 94 - 2 * 15 = 64.
    struct Case {
        int a, hits, l, p, f, b;
    } cases[] = {
        {6580, 1, 130, 21, 88, 128},
        {6580, 200, 94, 15, 64, 80},
        {700, 300, 10, 1, 8, 8},
    };
    for (const Case& c : cases) {
        // The function takes the full page height, of which 20 are not usable, and a row count
        // that includes the header row.
        ResultPrintMetrics m = ResultPrintMetricsFor(c.a + 20, c.hits + 1);
        EXPECT_EQ(m.usableHeight, c.a);
        EXPECT_EQ(m.lineHeight, c.l) << c.a << "/" << c.hits;
        EXPECT_EQ(m.margin, c.p) << c.a << "/" << c.hits;
        EXPECT_EQ(m.fontHeight, c.f) << c.a << "/" << c.hits;
        EXPECT_EQ(m.iconSize, c.b) << c.a << "/" << c.hits;
    }
}

TEST(ResultPrintLayout, TwoHundredSingleLineHitsFill67RowsAPage)
{
    ResultPrintMetrics m = ResultPrintMetricsFor(6600, 201);
    std::vector<ResultPrintPlace> places = ResultPrintPlaces(std::vector<int>(200, 1), m);
    ASSERT_EQ(places.size(), 200u);
    // Hits start below the title row at 2 * 94 + 10 = 198. The 67th ends at 198 + 67 * 94 = 6496,
    // below 6580, while a 68th would end at 6590. So 200 hits split into 67, 67 and 66.
    EXPECT_EQ(places[0].top, 198);
    EXPECT_EQ(places[66].page, 0);
    EXPECT_EQ(places[67].page, 1);
    EXPECT_EQ(places[67].top, 198);
    EXPECT_EQ(places[199].page, 2);
    EXPECT_EQ(ResultPrintPageCount(places), 3);
    for (const ResultPrintPlace& p : places)
        EXPECT_LT(p.bottom, m.usableHeight);
}

TEST(ResultPrintLayout, AThreeLineHitMovesToTheNextPageAndAnOverTallOneIsCut)
{
    ResultPrintMetrics m = ResultPrintMetricsFor(6600, 201);   // L 94, rows from 198
    std::vector<int> lines(66, 1);
    lines.push_back(3);     // bottom 198 + 66 * 94 + 282 >= A
    lines.push_back(100);   // taller than a page
    lines.push_back(1);
    std::vector<ResultPrintPlace> places = ResultPrintPlaces(lines, m);
    // The hit would end at 198 + 6204 + 282 = 6684, beyond 6580, so it moves as a whole instead of
    // being split between pages.
    EXPECT_EQ(places[66].page, 1);
    EXPECT_EQ(places[66].top, 198);
    EXPECT_EQ(places[66].bottom, 198 + 3 * 94);
    EXPECT_EQ(places[67].page, 2);
    EXPECT_EQ(places[67].top, 198);
    // 100 lines need 9400, more than any page has, so the hit is cut at the usable height. That
    // fills the page, and the next hit starts another.
    EXPECT_EQ(places[67].bottom, m.usableHeight);
    EXPECT_EQ(places[68].page, 3);
    EXPECT_EQ(ResultPrintPageCount(places), 4);
    // A CR LF pair ends one line, not two, and an empty text still takes one line so that its row
    // has a height.
    EXPECT_EQ(ResultTextLines("a\r\nb\r\nc"), 3);
    EXPECT_EQ(ResultTextLines(""), 1);
}

TEST(ResultPrintLayout, NoHitsGiveNoPage)
{
    // A row count of 1 is the header row alone.
    ResultPrintMetrics m = ResultPrintMetricsFor(6600, 1);
    EXPECT_EQ(ResultPrintPageCount(ResultPrintPlaces({}, m)), 0);
}

TEST(ResultPrintLayout, ColumnsByTheAverageCharacterWidth)
{
    ResultPrintColumns a = ResultPrintColumnsFor(kResultAppointments, 10, 80);
    // With a character width of 10, the date cell starts at 20 and is 15 characters wide: 20 + 150
    // + 10 puts the separator at 180, and another 10 starts the next cell at 190. The two time
    // cells are 8 characters wide.
    EXPECT_EQ(a.cellX, (std::vector<int>{20, 190, 290}));
    EXPECT_EQ(a.separators, (std::vector<int>{180, 280, 380}));
    EXPECT_EQ(a.textX, 390);
    // Only task lists have a tick; -1 marks its absence.
    EXPECT_EQ(a.tickX, -1);
    ResultPrintColumns e = ResultPrintColumnsFor(kResultEvents, 10, 80);
    EXPECT_EQ(e.separators, (std::vector<int>{180, 280}));
    EXPECT_EQ(e.textX, 290);
    ResultPrintColumns t = ResultPrintColumnsFor(kResultTasks, 10, 80);
    EXPECT_EQ(t.separators, (std::vector<int>{80, 350}));
    EXPECT_EQ(t.cellX[1], 90);
    EXPECT_EQ(t.textX, 360);
    // The tick is centred in a cell of five characters: 20 + 50 / 2 - 80 / 2 = 5.
    EXPECT_EQ(t.tickX, 20 + 25 - 40);
    EXPECT_TRUE(ResultPrintColumnsFor(10, 10, 80).titleIds.empty());
}

TEST(ResultPrintLayout, EveryHitTallerThanAPageGetsAPageOfItsOwn)
{
    ResultPrintMetrics m = ResultPrintMetricsFor(720, 4);   // A = 700, L = 13, rows from 36
    // 60 lines of 13 need 780, but only 664 remain below 36. The first hit must stay on page 0
    // although it does not fit, or an empty page would come first. The one-line hit finds page 1
    // full and moves on.
    std::vector<ResultPrintPlace> places = ResultPrintPlaces({60, 60, 1, 60}, m);
    ASSERT_EQ(places.size(), 4u);
    const int pages[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(places[i].page, pages[i]) << i;
        EXPECT_EQ(places[i].top, 2 * m.lineHeight + 10) << i;
        // A cut hit may end exactly at the usable height, so equality is allowed here.
        EXPECT_LE(places[i].bottom, m.usableHeight) << i;
    }
    EXPECT_EQ(ResultPrintPageCount(places), 4);
}
