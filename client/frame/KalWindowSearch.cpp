// KalWindow: the search that steps from hit to hit, and the search for free time.
#include "KalWindow.h"

#include "ClientTexts.h"
#include "KalCommandIds.h"
#include "KalWinWindow.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"
#include "ResString.h"

#include <cstdio>

namespace {

// The day a hit stands on: a recurring object's occurrence, else its own day.
XDatum OccurrenceOr(const OmbraObject& hit, XDatum own)
{
    const OmbraWiederkehrend* series = hit.GetWiederkehrend();
    return series ? series->GetSetDatumW() : own;
}

bool IsAppointment(const OmbraObject& o)
{
    return o.GetKalObjectType() == KalObjectTermin || o.GetKalObjectType() == KalObjectTerminW;
}
bool IsEvent(const OmbraObject& o)
{
    return o.GetKalObjectType() == KalObjectEreignis || o.GetKalObjectType() == KalObjectEreignisW;
}
bool IsTask(const OmbraObject& o)
{
    return o.GetKalObjectType() == KalObjectAufgabe || o.GetKalObjectType() == KalObjectAufgabeW;
}

}   // namespace

void KalWindow::BeginSearch()
{
    m_search.Zone = s_holidayCountry;
    m_search.Bundesland = s_holidayState;
    m_kalender.StartSearch(m_search);
    if (!m_searchToList)
        SearchNext();
}

// A free-time search asks after every step that found nothing whether to go on, with the days
// looked at so far; any answer but Yes ends it. Any other search takes one step.
std::unique_ptr<OmbraObject> KalWindow::SearchNext()
{
    KalBusyScope busy(*this);
    HINSTANCE instance = Instance();
    if (m_search.What == 10) {
        long days = 0;
        for (;;) {
            std::unique_ptr<OmbraObject> hit = m_kalender.WeiterSuchen(m_search);
            if (hit) {
                ShowFreeTime(std::move(hit));
                return nullptr;
            }
            days += m_search.DaysPerStep;
            char text[256] = {};
            std::snprintf(text, sizeof text, LoadResString(instance, IDS_FREE_TIME_NONE).c_str(), int(days));
            int answer = MessageBoxA(m_hwnd, text, LoadResString(instance, IDS_FREE_TIME_CAPTION).c_str(),
                                     MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer != IDYES || busy.Gone())
                return nullptr;
        }
    }
    std::unique_ptr<OmbraObject> hit = m_kalender.WeiterSuchen(m_search);
    if (!hit) {
        if (!m_searchToList)
            MessageBoxA(m_hwnd, LoadResString(instance, IDS_SEARCH_NOTHING).c_str(),
                        LoadResString(instance, IDS_SEARCH_FINISHED).c_str(), MB_ICONINFORMATION);
        return nullptr;
    }
    if (m_searchToList)
        return hit;
    ShowHit(std::move(hit));
    return nullptr;
}

void KalWindow::ShowFreeTime(std::unique_ptr<OmbraObject> hit)
{
    if (!IsAppointment(*hit))
        return;
    auto& slot = static_cast<OmbraTermin&>(*hit);
    if (m_settings.displayMode == 3)
        ExecuteCommand(IDM_DAYVIEW);
    if (!m_hwnd)
        return;
    SetDatum(slot.GetDatum());
    FocusModePane();
    if (KalDayPane* pane = GetDayModePane())
        pane->SelectRange(slot.GetIdList()[0], slot.GetVon(), slot.GetBis());
}

// A hit by the kind searched: appointments (0, 3) and events (1) are selected by the pane of
// the display mode on their day (the day view replaces the task view), tasks (2) by the task
// view or the task pane, the date moved to the task's span when it lies outside it.
void KalWindow::ShowHit(std::unique_ptr<OmbraObject> hit)
{
    int what = m_search.What;
    int32_t id = hit->GetId(), link = hit->GetLinkedKalId();
    if ((what == 0 || what == 3) && IsAppointment(*hit)) {
        if (m_settings.displayMode == 3)
            ExecuteCommand(IDM_DAYVIEW);
        if (!m_hwnd)
            return;
        SetDatum(OccurrenceOr(*hit, static_cast<OmbraTermin&>(*hit).GetDatum()));
        FocusModePane();
        if (KalDayPane* pane = GetDayModePane())
            pane->ShowById(id, link);
    } else if (what == 1 && IsEvent(*hit)) {
        if (m_settings.displayMode == 3)
            ExecuteCommand(IDM_DAYVIEW);
        if (!m_hwnd)
            return;
        SetDatum(OccurrenceOr(*hit, static_cast<OmbraEreignis&>(*hit).GetVon()));
        FocusModePane();
        if (KalDayPane* pane = GetDayModePane())
            pane->ShowEreignisById(id, link);
    } else if (what == 2 && IsTask(*hit)) {
        auto& task = static_cast<OmbraAufgabe&>(*hit);
        XDatum shown = m_kalender.GetDatum();
        if (task.GetWiederkehrend())
            SetDatum(task.GetWiederkehrend()->GetSetDatumW());
        else if (task.GetVon().IsValid() && task.GetVon() > shown)
            SetDatum(task.GetVon());
        else if (task.GetBis().IsValid() && task.GetBis() < shown)
            SetDatum(task.GetBis());
        KalObjectPane* pane = m_settings.displayMode == 3 ? m_taskView : m_taskPane;
        if (pane) {
            if (pane->GetWindow())
                SetFocus(pane->GetWindow());
            pane->ShowById(id, link);
        }
    }
}
