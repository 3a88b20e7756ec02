// The task view's printout: every task of the view's list that belongs to the current grid's
// calendar (completed ones too, whether the grid shows them or not), on the calendar engine's
// current date, on as many pages as the tasks fill.
#include <memory>

#include "KalTaskListPrint.h"
#include "KalTaskPane.h"
#include "KalTaskPrintout.h"
#include "KalTaskView.h"
#include "KalTaskViewTexts.h"
#include "KalWindow.h"
#include "OmbraBenutzer.h"
#include "ResString.h"

std::unique_ptr<KalPrintout> KalTaskView::MakePrintout()
{
    const XDatum date = m_kalender->GetDatum();
    const OmbraBenutzer* kal = KalOf(m_current);
    const int32_t kalId = kal ? kal->GetId() : 0;
    const String holiday =
        m_kalender->GetFeierTagName(date, KalWindow::GetHolidayCountry(), KalWindow::GetHolidayState());
    std::string title = KalTaskListPrintTitle(date.GetWeekDayName(), date.GetDay(), date.GetMonthName(), date.GetYear(),
                                              kal ? kal->GetText().GetS() : "", holiday.GetS());
    std::vector<KalTaskPrintEntry> entries;
    for (const auto& task : m_list) {
        if (!kalId || !task->GetIdList().IsIdIn(kalId))
            continue;
        KalTaskPrintEntry e;
        e.text = task->GetText().GetS();
        e.lines = task->GetNumberOfLines();
        e.done = task->GetErledigt();
        e.colour = RGB(255, 255, 255);
        e.overdue = m_options.showOverdue && m_kalender->IsDue(task.get());
        e.symbols = KalTaskSymbols(*task, m_options, m_kalender->GetBenutzerAufgabe(task.get()), 1, 0);
        entries.push_back(std::move(e));
    }
    return std::make_unique<KalTaskPrintout>(std::move(title), std::move(entries), Module());
}

void KalTaskView::Print()
{
    std::unique_ptr<KalPrintout> printout = MakePrintout();
    KalRefreshHold hold(m_delegate);
    KalPrintJob job;
    job.documentName = "Qu-Kalender";
    job.waitCaption = LoadResString(Module(), IDS_TASKVIEW_PRINT_WAIT_CAPTION);
    job.waitMessage = LoadResString(Module(), IDS_TASKVIEW_PRINT_WAIT_MESSAGE);
    KalPrintRun(m_window, *printout, job);
}
