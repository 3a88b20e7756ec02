/*
 * Walks through the occurrences of a series, either to count them or to store a single object for
 * each through the caller's hooks. Both walks start at GetBeginW, ask GetNextDatumW for the next
 * date and then move on by the length of one occurrence. They must advance alike, or the count
 * would not match the singles made. Expand gathers the answers of the saves in an Outcome and
 * touches the series itself only at the end.
 */
#include "MultipleEntries.h"

#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"

namespace MultipleEntries {

namespace {

KalObjectType SingleKind(KalObjectType kind)
{
    switch (kind) {
    case KalObjectTerminW: return KalObjectTermin;
    case KalObjectEreignisW: return KalObjectEreignis;
    case KalObjectAufgabeW: return KalObjectAufgabe;
    default: return kind;
    }
}

// Held to 1 to 366 before the narrowing to int: 0 gives 1, 400 gives 366. At least 1 is needed for
// the walks to move past the occurrence just found.
int Length(const OmbraWiederkehrend& recurrence)
{
    const int64_t days = recurrence.GetOccurrenceDays();
    return days < 1 ? 1 : days > 366 ? 366 : int(days);
}

// The single made from the series for the occurrence at date; false for an unknown kind.
bool FillSingle(const OmbraObject& series, OmbraObject& single, XDatum date, int length)
{
    // Kept aside because the single must have its own id after CopyFrom; the SetId calls below put
    // it back.
    const int32_t id = single.GetId();
    switch (series.GetKalObjectType()) {
    case KalObjectTerminW: {
        // The static_casts check nothing, so hooks.create must return the class that belongs to
        // SingleKind of the series.
        auto& termin = static_cast<OmbraTermin&>(single);
        termin.CopyFrom(static_cast<const OmbraTermin&>(static_cast<const OmbraTerminW&>(series)));
        termin.SetId(id, 0);
        termin.SetDatum(date);
        break;
    }
    case KalObjectEreignisW: {
        auto& event = static_cast<OmbraEreignis&>(single);
        event.CopyFrom(static_cast<const OmbraEreignis&>(static_cast<const OmbraEreignisW&>(series)));
        event.SetId(id, 0);
        event.SetVon(date);
        // The last day is inclusive: 3 days from the 10th end on the 12th.
        event.SetBis(date + (length - 1));
        break;
    }
    case KalObjectAufgabeW: {
        auto& task = static_cast<OmbraAufgabe&>(single);
        task.CopyFrom(static_cast<const OmbraAufgabe&>(static_cast<const OmbraAufgabeW&>(series)));
        task.SetId(id, 0);
        task.SetVon(date);
        task.SetBis(date + (length - 1));
        break;
    }
    default: return false;
    }
    single.ClearExtRef();
    single.ClearStatus();
    // Comes after the dates are set, since the reminder is computed from the single's own base
    // date and time.
    OmbraErinnerung& reminder = single.GetErinnerung();
    if (reminder.GetValid())
        reminder.CalculateDatum(single.GetBaseDate(), single.GetBaseTime());
    return true;
}

}   // namespace

int32_t CombineExternal(int32_t sofar, int32_t next)
{
    // 0 then 5 gives 5, a further 0 or 5 leaves it, 7 makes it -1, and -1 stays whatever follows.
    if (next == 0 || next == sofar)
        return sofar;
    return sofar == 0 ? next : -1;
}

int CountOccurrences(const OmbraObject& series, int limit)
{
    const OmbraWiederkehrend* recurrence = series.GetWiederkehrend();
    if (!recurrence)
        return 0;
    const int length = Length(*recurrence);
    int count = 0;
    XDatum o = recurrence->GetBeginW();
    if (!o.IsValid())
        return 0;
    // The <= lets the count reach limit + 1: with a limit of 500 the walk stops at 501, which
    // tells too many from exactly 500.
    while (count <= limit) {
        o = recurrence->GetNextDatumW(o);
        if (!o.IsValid())
            break;
        ++count;
        o += length;
    }
    return count;
}

Outcome Expand(const OmbraObject& series, OmbraObject* previous, const Hooks& hooks, int limit)
{
    Outcome outcome;
    const OmbraWiederkehrend* recurrence = series.GetWiederkehrend();
    if (!recurrence)
        return outcome;
    const int length = Length(*recurrence);
    const KalObjectType kind = SingleKind(series.GetKalObjectType());
    XDatum o = recurrence->GetBeginW();
    bool ended = !o.IsValid();
    int steps = 0;
    while (!ended) {
        o = recurrence->GetNextDatumW(o);
        if (!o.IsValid()) {
            ended = true;
            break;
        }
        // Tested only once a further occurrence is known, so a series with exactly limit
        // occurrences still counts as ended, not bounded.
        if (steps >= limit) {
            outcome.bounded = true;
            break;
        }
        std::unique_ptr<OmbraObject> single = hooks.create(kind);
        if (!single || !FillSingle(series, *single, o, length)) {
            outcome.cancelled = true;
            break;
        }
        int32_t external = 0;
        const int saved = hooks.save(nullptr, single.get(), &external);
        outcome.changedExternal = CombineExternal(outcome.changedExternal, external);
        if (saved == -1) {
            outcome.cancelled = true;
            break;
        }
        // steps counts the saves that were not cancelled, made only those with a positive answer.
        // The bound and the deletion go by steps.
        ++steps;
        if (saved > 0)
            ++outcome.made;
        o += length;
    }
    // ended is true only when the walk ran out of dates, so a cancelled or bounded run keeps the
    // series.
    if (ended && previous && steps > 0) {
        int32_t external = 0;
        const int deleted = hooks.save(previous, nullptr, &external);
        outcome.changedExternal = CombineExternal(outcome.changedExternal, external);
        outcome.seriesDeleted = deleted != -1;
    }
    return outcome;
}

}   // namespace MultipleEntries
