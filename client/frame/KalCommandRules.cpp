/*
 * Maps commands and window state to plain results: a date, a reload pair, an object kind, a pane
 * list or a search number. The functions share no state, and only KalFillNewObject changes
 * something, the object passed in. For a new object the kind comes from the command, the filling
 * follows the object's own kind, and the panes to reload follow from kind and display mode.
 */
#include "KalCommandRules.h"

#include "KalCommandIds.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

namespace {

XDatum StepMonth(XDatum date, int delta)
{
    int day = date.GetDay(), month = date.GetMonth() + delta, year = date.GetYear();
    // Only one year is carried, which is enough for the steps of 1 and -1 used here.
    if (month > 12)
        month = 1, ++year;
    if (month < 1)
        month = 12, --year;
    // Month and year must be settled first, since February's length depends on the year: 31
    // January 2024 plus one month tries 31 and 30, then stops at 29. The lowered day is not
    // remembered, so stepping back gives 29 January.
    while (day > XDatum::GetDaysOfMonth(month, year))
        --day;
    return XDatum(day, month, year);
}

}   // namespace

XDatum KalStepDate(XDatum date, int command)
{
    switch (command) {
    case IDM_NEXT_DAY: return date + 1;
    case IDM_PREV_DAY: return date - 1;
    case IDM_NEXT_WEEK: return date + 7;
    case IDM_PREV_WEEK: return date - 7;
    case IDM_NEXT_MONTH: return StepMonth(date, 1);
    case IDM_PREV_MONTH: return StepMonth(date, -1);
    default: return date;
    }
}

KalReload KalReloadAfterSheet(int32_t r)
{
    return r < 0 ? KalReload{1, 0} : KalReload{0, r > 0 ? r : 0};
}

KalReload KalReloadAfterShowToggle(bool nowShown, bool linked, int32_t kalId)
{
    return {0, nowShown && linked ? kalId : 0};
}

KalObjectType KalKindOfNewObjectCommand(int command)
{
    switch (command) {
    case IDM_NEW_APPOINTMENT: return KalObjectTermin;
    case IDM_NEW_EVENT: return KalObjectEreignis;
    case IDM_NEW_TASK: return KalObjectAufgabe;
    case IDM_NEW_RECURRING_APPOINTMENT: return KalObjectTerminW;
    case IDM_NEW_RECURRING_EVENT: return KalObjectEreignisW;
    case IDM_NEW_RECURRING_TASK: return KalObjectAufgabeW;
    default: return KalObjectType(0);
    }
}

void KalFillNewObject(OmbraObject& object, XDatum current, const KalPaneSelection& selection)
{
    KalObjectType kind = object.GetKalObjectType();
    if (kind == KalObjectTermin || kind == KalObjectTerminW) {
        // The cast is unchecked; the kind test above is what justifies it, for single and
        // recurring appointments alike.
        auto& appointment = static_cast<OmbraTermin&>(object);
        if (kind == KalObjectTermin)
            appointment.SetDatum(current);
        // Only the start decides: a selection starting at 00:00 counts as none, and then its end
        // is ignored too.
        bool selected = selection.von.GetValue() != 0;
        appointment.SetVon(selected ? selection.von : XTime(8, 0));
        appointment.SetBis(selected ? selection.bis : XTime(9, 0));
    } else if (kind == KalObjectEreignis) {
        auto& event = static_cast<OmbraEreignis&>(object);
        event.SetVon(current);
        event.SetBis(current);
    }
    // Reached by every kind; a recurring event or task gets its start day only here, as the
    // branches above pass it by.
    if (OmbraWiederkehrend* series = object.GetWiederkehrend()) {
        series->SetBeginW(current);
        series->SetTypW(0);
        series->SetParamW(0, 1);
    }
    if (selection.kalId != 0) {
        object.GetIdList().ClearList();
        object.GetIdList().AddId(selection.kalId);
    }
}

KalPaneList KalPanesAfterNewObject(KalObjectType kind, int displayMode)
{
    KalPaneList list;
    // There is no bounds check, and the list has room for two roles, so no kind may add a third.
    auto add = [&](KalPaneRole role) { list.roles[list.count++] = role; };
    switch (kind) {
    case KalObjectAufgabe: add(displayMode == 3 ? KalPaneRole::TaskView : KalPaneRole::TaskPane); break;
    case KalObjectAufgabeW:
        add(KalPaneRole::DisplayModePane);
        add(KalPaneRole::TaskPane);
        break;
    default:
        add(KalPaneRole::DisplayModePane);
        add(KalPaneRole::MonthNavigatorMarks);
        break;
    }
    return list;
}

int KalConfirmationSearchOf(int command)
{
    if (command < IDM_CONFSEARCH_APPOINTMENT_OPEN || command > IDM_CONFSEARCH_TASK_DENIED_USER)
        return 0;
    // Relies on the twelve ids being consecutive: 40019 gives 1 and 40030 gives 12, which leaves 0
    // free for no search.
    return command - (IDM_CONFSEARCH_APPOINTMENT_OPEN - 1);
}
