/*
 * Turns a pasted object into the object to be saved. Each builder copies its source, moves the
 * copy to the target, renumbers it unless it was cut, and may then replace its calendar list. The
 * source stays unchanged because a cut is saved against it.
 */
#include "KalDayPaste.h"

#include <algorithm>

#include "KalDaySelection.h"
#include "KalObjectCopy.h"

namespace {

void OnlyCalendar(OmbraObject& object, int32_t kalId)
{
    OmbraBenIdList& list = object.GetIdList();
    while (list.GetCount() > 0)
        if (list.RemoveId(list[0]) != 0 && list.GetCount() > 0 && list[0] <= 0)
            break;
    list.AddId(kalId);
}

void Renumber(OmbraObject& object, int cut, int32_t newId)
{
    // A cut remains the same stored object, so it keeps its id, references and states.
    if (cut)
        return;
    object.ClearExtRef();
    object.ClearStatus();
    object.SetId(newId, 0);
}

}   // namespace

std::unique_ptr<OmbraTermin> KalPasteTermin(const OmbraTermin& pasted, int cut, const KalPasteTarget& target,
                                            int32_t newId)
{
    auto work = KalCopyOf(&pasted);
    if (!pasted.IsWiederkehrend())
        work->SetDatum(target.date);
    Renumber(*work, cut, newId);
    int start = KalTimeMinute(pasted.GetVon()), end = KalTimeMinute(pasted.GetBis());
    int from = target.targetMinute >= 0 ? target.targetMinute : start;
    // A start of 1410 (23:30) with 60 minutes ends at 1440, not 1470. An end before the start
    // counts as length 0.
    int to = std::min(from + std::max(0, end - start), 1440);
    work->SetVon(KalMinuteTime(from));
    work->SetBis(KalMinuteTime(to));
    if (target.kalId > 0)
        OnlyCalendar(*work, target.kalId);
    return work;
}

std::unique_ptr<OmbraEreignis> KalPasteEreignis(const OmbraEreignis& pasted, int cut, const KalPasteTarget& target,
                                                int32_t newId)
{
    auto work = KalCopyOf(&pasted);
    if (!pasted.IsWiederkehrend()) {
        // If either date is invalid, the event shrinks to the target day alone.
        int64_t days = pasted.GetVon().IsValid() && pasted.GetBis().IsValid() ? pasted.GetBis() - pasted.GetVon() : 0;
        work->SetVon(target.date);
        work->SetBis(target.date + int(days));
    }
    Renumber(*work, cut, newId);
    if (!target.bandRow && target.kalId > 0)
        OnlyCalendar(*work, target.kalId);
    return work;
}
