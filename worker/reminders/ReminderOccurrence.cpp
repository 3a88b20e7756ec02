// The occurrence a reminder belongs to (see ReminderOccurrence.h).
#include "ReminderOccurrence.h"

#include "KalObjectType.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

namespace {

// Finds the occurrence behind a reminder by working forwards: for each candidate day it asks the
// series for an occurrence, calculates the reminder that would follow from it and compares that
// with the real reminder's date. ReminderObjectDate uses this search for the recurring kinds and
// reads the other dates from the object directly. The limit of 3000 days covers a little over
// eight years.
constexpr int SearchDays = 3000;

}   // namespace

ReminderOccurrence FindReminderOccurrence(const OmbraErinnerung& reminder, OmbraObject& object)
{
    ReminderOccurrence result;
    // Set first, so that every return without a match still hands out usable dates.
    result.start = result.end = reminder.GetDatum();
    OmbraWiederkehrend* series = object.GetWiederkehrend();
    const int kind = object.GetKalObjectType();
    if (!series || !reminder.GetDatum().IsValid())
        return result;
    // At least 1, or the end would fall before the start.
    const int64_t length = series->GetOccurrenceDays() > 0 ? series->GetOccurrenceDays() : 1;
    XDatum day = reminder.GetDatum();
    for (int i = 0; i < SearchDays; ++i, day += 1) {
        // CalculateDatum changes the reminder it is called on, so each day works on a new copy.
        // For a reminder on 10 May with two days' notice, the match comes when day reaches 12 May.
        OmbraErinnerung copy;
        copy.CopyFrom(reminder);
        if (kind == KalObjectTerminW) {
            if (!series->SetDatumW(day, 0))
                continue;
            copy.CalculateDatum(day, static_cast<OmbraTermin&>(object).GetVon());
            if (copy.GetDatum() == reminder.GetDatum()) {
                result = {true, day, day};
                return result;
            }
        } else if (kind == KalObjectAufgabeW || kind == KalObjectEreignisW) {
            if (!series->SetDatumW(day, 1))
                continue;
            // The start is read back from the series instead of taken from day. With a length of
            // 3, a start on the 10th ends on the 12th.
            const XDatum start = series->GetSetDatumW();
            const XDatum end = start + int(length - 1);
            const bool byEnd = kind == KalObjectAufgabeW && static_cast<OmbraAufgabe&>(object).GetAlarmBis();
            copy.CalculateDatum(byEnd ? end : start, XTime());
            if (copy.GetDatum() == reminder.GetDatum()) {
                result = {true, start, end};
                return result;
            }
        } else {
            // Other kinds have no occurrence rule here, so the search ends on its first turn.
            return result;
        }
    }
    return result;
}

XDatum ReminderObjectDate(const OmbraErinnerung& reminder, OmbraObject* object)
{
    if (!object)
        return XDatum();
    switch (object->GetKalObjectType()) {
    case KalObjectTermin: return static_cast<OmbraTermin*>(object)->GetDatum();
    case KalObjectAufgabe: {
        auto* t = static_cast<OmbraAufgabe*>(object);
        if (t->GetBis().IsValid())
            return t->GetBis();
        if (t->GetVon().IsValid())
            return t->GetVon();
        return reminder.GetDatum();
    }
    case KalObjectEreignis: return static_cast<OmbraEreignis*>(object)->GetVon();
    case KalObjectTerminW:
    case KalObjectEreignisW: return FindReminderOccurrence(reminder, *object).start;
    case KalObjectAufgabeW: {
        const ReminderOccurrence o = FindReminderOccurrence(reminder, *object);
        // Without a match both dates are the reminder's, so either choice gives the same result.
        return static_cast<OmbraAufgabe*>(object)->GetAlarmBis() ? o.end : o.start;
    }
    default: return reminder.GetDatum();
    }
}
