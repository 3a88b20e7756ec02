#pragma once
// KalPrintLayout: the measures of the client's list printouts, without a device.
//
// A list printout sets a heading line and below it one block per entry, each as many line
// heights tall as the entry's text has lines (OmbraObject::GetNumberOfLines). All divisions
// round toward zero.
//
// Line height h for a printable height H and a total of n lines (heading included):
// (H - 20) / n, raised to 4 when smaller, then lowered to (H - 20) / 50 when larger (the upper
// bound wins), then less 1. Symbol size s: 8 when h <= 18, else (h - 2) / 16 x 16; lowered to
// h + 2 when larger, 0 when negative.
//
// Pages: the heading is framed from y = 10 to h + 10 and the first block begins at h + 11; a
// block is n x h tall and the next begins one pixel below it. A block that would reach below
// H - 10 begins a new page (whose heading is repeated), unless it is the first block of its
// page: a block taller than a page stands alone and is cut at the page's end. With the line
// height above, every list that fits at h >= 4 takes one page.
#include <vector>

struct KalListPrintMetrics {
    int lineHeight = 0;
    int symbolSize = 0;
};

KalListPrintMetrics KalListPrintMetricsFor(int printableHeight, int totalLines);

struct KalPrintBlockPlace {
    int page = 0;   // 0 = the first page
    int top = 0;
    int bottom = 0;   // top + lines x h
};

std::vector<KalPrintBlockPlace> KalPlacePrintBlocks(const std::vector<int>& blockLines, int lineHeight,
                                                    int printableHeight);
// The pages the places fill (1 for an empty list: the heading is printed).
int KalPrintPageCount(const std::vector<KalPrintBlockPlace>& places);
