#pragma once
// KalTaskPrintout: the printout of the task pane's list. Win32 only.
//
// A heading "Tasks for the <long date>" (with the holiday's name in parentheses on a holiday)
// framed across the page, then one block per task, as many line heights tall as its text has
// lines: a check column (five average characters of the heading font wide, the check mark
// bitmap for a completed task), the task's symbols (16-pixel pictures stretched to the symbol
// size) and its text, on the task's colour (grey for a completed task shown grey, the overdue
// pattern for an overdue task). The measures are KalPrintLayout's; a task that would reach
// below the page begins a new page under the same heading.
#include <string>
#include <vector>

#include "KalPrintLayout.h"
#include "KalPrintRun.h"
#include "KalTaskRows.h"

struct KalTaskPrintEntry {
    std::string text;
    int lines = 1;
    int done = 0;
    COLORREF colour = RGB(255, 255, 255);
    int overdue = 0;                     // drawn on the overdue pattern
    std::vector<KalSymbolIds> symbols;   // the large set, in drawing order
};

class KalTaskPrintout : public KalPrintout {
public:
    KalTaskPrintout(std::string heading, std::vector<KalTaskPrintEntry> entries, HINSTANCE module);

    int Prepare(HDC dc, int width, int height) override;
    void PrintPage(HDC dc, int page, int width, int height) override;

    const KalListPrintMetrics& Metrics() const { return m_metrics; }
    const std::vector<KalPrintBlockPlace>& Places() const { return m_places; }

private:
    std::string m_heading;
    std::vector<KalTaskPrintEntry> m_entries;
    HINSTANCE m_module;
    KalListPrintMetrics m_metrics;
    std::vector<KalPrintBlockPlace> m_places;
};
