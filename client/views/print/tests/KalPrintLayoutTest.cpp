// The measures of the list printouts: line height, symbol size and the pages of the blocks.
#include "KalPrintLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(KalListPrintMetrics, LineHeightAndSymbolSizeKeepTheirBounds)
{
    struct Case {
        int H, lines, h, s;
    };
    const Case cases[] = {
        {3487, 1, 68, 64},                                               // few lines: a fiftieth of (H - 20), less one
        {3487, 3, 68, 64},    {3487, 100, 33, 16},                       // (3467 / 100) - 1; s = 31 / 16 x 16
        {3487, 200, 16, 8},   {3487, 340, 9, 8},   {3487, 1000, 3, 5},   // raised to 4, less one; s lowered to h + 2
        {3487, 100000, 3, 5}, {1020, 10, 19, 16},   // (1000 / 10) = 100, upper bound 20, less one: 19 > 18
        {1020, 0, 19, 16},                          // no lines at all counts as one
        {70, 1, 0, 2},                              // (50 / 50) - 1 = 0
        {30, 1, -1, 1},                             // a page too small: s = h + 2
        {10, 1, -1, 1},
    };
    for (const Case& c : cases) {
        const KalListPrintMetrics m = KalListPrintMetricsFor(c.H, c.lines);
        EXPECT_EQ(m.lineHeight, c.h) << c.H << " " << c.lines;
        EXPECT_EQ(m.symbolSize, c.s) << c.H << " " << c.lines;
    }
}

TEST(KalPrintBlocks, AListThatFitsTakesOnePageBelowTheHeading)
{
    const int H = 3487;
    const std::vector<int> lines = {1, 3, 1, 2};
    const KalListPrintMetrics m = KalListPrintMetricsFor(H, 1 + 7);
    const auto places = KalPlacePrintBlocks(lines, m.lineHeight, H);
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0].top, m.lineHeight + 11);
    EXPECT_EQ(places[1].top, places[0].bottom + 1);
    EXPECT_EQ(places[1].bottom - places[1].top, 3 * m.lineHeight);
    EXPECT_EQ(KalPrintPageCount(places), 1);
    EXPECT_EQ(KalPrintPageCount({}), 1);
    // Every list that fits at a line height of 4 or more stays on one page.
    for (int n : {1, 10, 50, 200, 400, 600, 860}) {
        const KalListPrintMetrics fit = KalListPrintMetricsFor(H, n + 1);
        const auto one = KalPlacePrintBlocks(std::vector<int>(size_t(n), 1), fit.lineHeight, H);
        EXPECT_EQ(KalPrintPageCount(one), 1) << n;
        EXPECT_LE(one.back().bottom, H - 10) << n;
    }
}

TEST(KalPrintBlocks, BlocksBelowThePageGoOnFurtherPages)
{
    const int H = 3487;
    const std::vector<int> lines(2000, 1);
    const KalListPrintMetrics m = KalListPrintMetricsFor(H, 2001);
    ASSERT_EQ(m.lineHeight, 3);
    const auto places = KalPlacePrintBlocks(lines, m.lineHeight, H);
    const int perPage = (H - 10 - (3 + 11)) / 4 + 1;   // 4 pixels a block, the last needs 3
    EXPECT_EQ(places[size_t(perPage - 1)].page, 0);
    EXPECT_EQ(places[size_t(perPage)].page, 1);
    EXPECT_EQ(places[size_t(perPage)].top, 14);
    EXPECT_EQ(KalPrintPageCount(places), (2000 + perPage - 1) / perPage);
    for (const auto& p : places)
        EXPECT_LE(p.bottom, H - 10);
}

TEST(KalPrintBlocks, ABlockTallerThanAPageStandsAlone)
{
    const auto places = KalPlacePrintBlocks({1, 200, 1}, 10, 500);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].page, 0);
    EXPECT_EQ(places[1].page, 1);
    EXPECT_EQ(places[1].top, 21);
    EXPECT_EQ(places[2].page, 2);
}

}   // namespace
