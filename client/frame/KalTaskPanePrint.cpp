// The task pane's printout: the shown tasks as the pane shows them, on the calendar engine's
// current date.
#include "DateTimeTexts.h"
#include "KalTaskPane.h"
#include "KalTaskPaneTexts.h"
#include "KalTaskPrintout.h"
#include "KalWindow.h"
#include "ResString.h"

std::unique_ptr<KalPrintout> KalTaskPane::MakePrintout()
{
    const XDatum date = m_kalender->GetDatum();
    std::string heading = FormatResString(Module(), IDS_TASK_PRINT_HEADING, {GetLongDatumText(date).GetS()});
    const String holiday =
        m_kalender->GetFeierTagName(date, KalWindow::GetHolidayCountry(), KalWindow::GetHolidayState());
    if (holiday.Length() > 0)
        heading += std::string(" (") + holiday.GetS() + ")";
    std::vector<KalTaskPrintEntry> entries;
    // Runs over the task rows only: three tasks give rows 1 to 3, leaving out the header row and
    // the empty row 4. TaskOfRow can therefore be used without a null check.
    for (int row = 1; row <= m_rows.Count(); ++row) {
        const OmbraAufgabe* task = m_rows.TaskOfRow(row);
        KalTaskPrintEntry e;
        e.text = task->GetText().GetS();
        e.lines = task->GetNumberOfLines();
        e.done = task->GetErledigt();
        // Only the display value 1 turns a completed task grey; with other values it keeps the
        // calendar engine's colour.
        e.colour =
            e.done && m_options.erledigtDisplay == 1 ? RGB(128, 128, 128) : COLORREF(m_kalender->GetColorAufgabe(task));
        e.overdue = m_options.showOverdue && m_kalender->IsDue(task);
        // Asks for the large, unselected pictures, so a row selected on the screen prints like the
        // others.
        e.symbols = KalTaskSymbols(*task, m_options, TaskKal(*task), 1, 0);
        entries.push_back(std::move(e));
    }
    return std::make_unique<KalTaskPrintout>(std::move(heading), std::move(entries), Module());
}

void KalTaskPane::Print()
{
    std::unique_ptr<KalPrintout> printout = MakePrintout();
    // Lives to the end of the method and so covers both the dialog and the printing.
    KalRefreshHold hold(m_delegate);
    KalPrintRun(m_window, *printout, Module());
}
