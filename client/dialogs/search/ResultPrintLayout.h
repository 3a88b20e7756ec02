#pragma once
// The printout of the search result list, without a device: its measures, its columns and
// where each hit goes. Portable; ResultListPrint draws it. All values are printer pixels, all
// divisions round toward zero.
//
// Measures for a usable height A (the printable height less 20) and N grid rows (the header
// row included): q = A / N, raised to 4, lowered to A / 50 (the upper bound wins); the line
// height L = q - 1, raised to A / 70; the inner margin P = L / 6; the font height F = L - 2P;
// the icon size B = 8 when L <= 18, else (L - 2) / 16 x 16, lowered to L + 2, at least 0.
//
// Pages: "Page: n" at (10, 10), the title row framed from y = L + 10 to 2L + 10, the first hit
// at 2L + 10. A hit is as many lines tall as its text has lines (1 + its carriage returns);
// when its bottom reaches A it begins the next page. A hit that reaches A even as the first
// of its page is printed alone on that page, cut at A, so that every page holds at least one
// hit and the printout ends. No hits: no page.
//
// Columns for the average character width a of the title font (x0 = 20; a separator is a
// vertical line; the text column starts 10 right of the last separator):
//   appointments, overlapping   date x0 | s1 = x0 + 15a + 10 | begin s1 + 10 |
//                               s2 = begin + 8a + 10 | end s2 + 10 | s3 = end + 8a + 10
//   events                      date x0 | s1 = x0 + 15a + 10 | days s1 + 10 | s2 = days + 8a + 10
//   tasks                       tick centred at x0 + 5a / 2 | s1 = x0 + 5a + 10 |
//                               range s1 + 10 | s2 = range + 25a + 10
#include <string>
#include <vector>

struct ResultPrintMetrics {
    int usableHeight = 0;   // A
    int lineHeight = 0;     // L
    int margin = 0;         // P
    int fontHeight = 0;     // F
    int iconSize = 0;       // B
};

ResultPrintMetrics ResultPrintMetricsFor(int printableHeight, int gridRows);

struct ResultPrintColumns {
    std::vector<int> cellX;   // x of each shown cell before the text column; -1: the tick
    std::vector<int> separators;
    std::vector<int> titleIds;   // string resources, one per shown column (0: the tick)
    int textX = 0;
    int tickX = -1;   // left edge of the tick (tasks), else -1
};

// Empty (no cells, textX 0) for a kind without a printout.
ResultPrintColumns ResultPrintColumnsFor(int searchFor, int averageCharWidth, int iconSize);

struct ResultPrintPlace {
    int page = 0;   // 0 = the first page
    int top = 0;
    int bottom = 0;   // cut at A for a hit taller than a page
};

// The place of each hit, from its number of text lines.
std::vector<ResultPrintPlace> ResultPrintPlaces(const std::vector<int>& hitLines, const ResultPrintMetrics& metrics);
int ResultPrintPageCount(const std::vector<ResultPrintPlace>& places);

// The number of lines of a cell's text: 1 plus its carriage returns.
int ResultTextLines(const std::string& text);
