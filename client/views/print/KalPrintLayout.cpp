/*
 * Derives line height and symbol size from the page height, and stacks blocks of lines down the
 * pages without splitting a block.
 */
#include "KalPrintLayout.h"

KalListPrintMetrics KalListPrintMetricsFor(int printableHeight, int totalLines)
{
    const int usable = printableHeight - 20;
    int h = totalLines > 0 ? usable / totalLines : usable;
    if (h < 4)
        h = 4;
    // This cap comes after the minimum of 4 and overrides it: a usable height of 150 gives 3, then
    // 2.
    if (h > usable / 50)
        h = usable / 50;
    h -= 1;
    // A height of 40 gives 32.
    int s = h <= 18 ? 8 : (h - 2) / 16 * 16;
    if (s > h + 2)
        s = h + 2;
    if (s < 0)
        s = 0;
    return {h, s};
}

std::vector<KalPrintBlockPlace> KalPlacePrintBlocks(const std::vector<int>& blockLines, int lineHeight,
                                                    int printableHeight)
{
    std::vector<KalPrintBlockPlace> places;
    places.reserve(blockLines.size());
    const int firstTop = lineHeight + 11;
    const int limit = printableHeight - 10;
    int page = 0;
    int top = firstTop;
    for (int lines : blockLines) {
        const int height = (lines > 0 ? lines : 1) * lineHeight;
        // A block too tall for a page stays at the top of one.
        if (top + height > limit && top != firstTop) {
            ++page;
            top = firstTop;
        }
        places.push_back({page, top, top + height});
        top += height + 1;
    }
    return places;
}

int KalPrintPageCount(const std::vector<KalPrintBlockPlace>& places)
{
    return places.empty() ? 1 : places.back().page + 1;
}
