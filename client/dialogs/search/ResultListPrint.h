#pragma once
// The printout of the search result list (message 1912 of dialog 122): the grid's cells as
// they stand, laid out by ResultPrintLayout, drawn into any device context of a given size, so
// that a test can draw it into a metafile or memory DC. Win32 only.
//
// Each page: "Page: n" at (10, 10) and the framed title row in the bold title font ("Arial",
// height F, weight 700), then the hits of the page in the row font (weight 400): left, bottom
// and right edges, the cells before the text column on one line each, the separators, the tick
// of a completed task, the icons (stretched to B x B through a device-independent copy) and the
// text with its line breaks and tabs, clipped to the row.
#include <windows.h>

#include <string>
#include <vector>

#include "KalPrintRun.h"
#include "ResultPrintLayout.h"

class ResultListPrintout : public KalPrintout {
public:
    // Reads the grid's rows now; texts come from module's string table.
    ResultListPrintout(HWND grid, int searchFor, HINSTANCE module);

    int Prepare(HDC dc, int width, int height) override;
    void PrintPage(HDC dc, int page, int width, int height) override;

    int HitCount() const { return int(m_rows.size()); }
    const ResultPrintMetrics& Metrics() const { return m_metrics; }
    const std::vector<ResultPrintPlace>& Places() const { return m_places; }
    int AverageCharWidth() const { return m_averageWidth; }

private:
    HFONT MakeFont(int weight) const;

    struct Row {
        std::vector<std::string> cells;   // the shown cells
        std::string flags;
    };
    int m_searchFor;
    HINSTANCE m_module;
    std::vector<Row> m_rows;
    ResultPrintMetrics m_metrics;
    ResultPrintColumns m_columns;
    std::vector<ResultPrintPlace> m_places;
    int m_averageWidth = 0;
};

// Prints the list through the print run (printer dialog, wait window, device context, document
// "Calendar"): 1 printed, 0 cancelled or not printed.
int PrintResultList(HWND owner, HWND grid, int searchFor, HINSTANCE module);
