/*
 * Turns a calendar object into the interval of days it covers and the (class, key) pair it is
 * indexed by. Of takes the dates that fit the object's type and hands them to Range, which sets
 * class and key; Covers then tests one day exactly. KalPendingEnd works apart from the spans and
 * yields the last day of a task's first open occurrence.
 */
#include "KalSpan.h"

#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

KalSpan KalSpan::Range(uint32_t first, uint32_t last)
{
    KalSpan s;
    s.first = first;
    s.last = last;
    if (first == 0 && last == 0) {
        s.cls = OpenEnd;
        s.key = 0;
        return s;
    }
    if (first == 0) {
        s.cls = OpenStart;
        s.key = last;
        return s;
    }
    if (last == 0) {
        s.cls = OpenEnd;
        s.key = first;
        return s;
    }
    // Both ends are set from here on. An end before the start becomes the start, so the
    // subtraction below cannot wrap.
    if (last < first)
        s.last = last = first;
    uint64_t length = uint64_t(last) - first + 1;
    int k = 0;
    // Finds the smallest k with 2^k >= length: 1 day gives 0, 5 days give 3, 8192 days give 13.
    // 8193 days give 14, above MaxBounded, and are filed as OpenEnd although last stays set.
    while ((uint64_t(1) << k) < length)
        ++k;
    s.key = first;
    s.cls = k <= MaxBounded ? k : OpenEnd;
    return s;
}

int KalSpan::Covers(uint32_t day) const
{
    if (cls == None || day == 0)
        return 0;
    if (first != 0 && day < first)
        return 0;
    if (last != 0 && day > last)
        return 0;
    return 1;
}

KalSpan KalSpan::Of(const OmbraObject& o)
{
    KalSpan none;
    // Asked before the type tests, because a recurring task would also match its own type below.
    if (const OmbraWiederkehrend* w = o.GetWiederkehrend()) {
        XDatum first = w->GetNextDatumW(XDatum());
        if (!first.IsValid())
            return none;
        XDatum last = w->GetLastDatumW();
        if (!last.IsValid())
            return Range(first.GetValue(), 0);
        int64_t days = w->GetOccurrenceDays();
        // A last occurrence starting at value 1000 and lasting 3 days ends at 1002. The 64-bit sum
        // is capped so that it cannot wrap.
        uint64_t end = uint64_t(last.GetValue()) + uint64_t(days > 0 ? days : 1) - 1;
        return Range(first.GetValue(), uint32_t(end > 0xFFFFFFF0u ? 0xFFFFFFF0u : end));
    }
    if (auto* t = dynamic_cast<const OmbraTermin*>(&o)) {
        XDatum d = t->GetDatum();
        return d.IsValid() ? Range(d.GetValue(), d.GetValue()) : none;
    }
    if (auto* e = dynamic_cast<const OmbraEreignis*>(&o)) {
        XDatum von = e->GetVon(), bis = e->GetBis();
        if (!von.IsValid())
            return none;
        return Range(von.GetValue(), bis.IsValid() && bis > von ? bis.GetValue() : von.GetValue());
    }
    if (auto* a = dynamic_cast<const OmbraAufgabe*>(&o)) {
        XDatum von = a->GetVon(), bis = a->GetBis();
        uint32_t f = von.IsValid() ? von.GetValue() : 0;
        uint32_t l = bis.IsValid() ? bis.GetValue() : 0;
        if (f && l && l < f)
            l = f;
        return Range(f, l);
    }
    return none;
}

uint32_t KalPendingEnd(const OmbraObject& o)
{
    auto* a = dynamic_cast<const OmbraAufgabe*>(&o);
    if (!a)
        return 0;
    if (const OmbraWiederkehrend* w = o.GetWiederkehrend()) {
        XDatum done = a->GetLastErledigtWied();
        // Starting one day after the done date skips the occurrence that is already done.
        XDatum next = w->GetNextDatumW(done.IsValid() ? done + 1 : XDatum());
        if (!next.IsValid())
            return 0;
        int64_t days = w->GetOccurrenceDays();
        return uint32_t(int64_t(next.GetValue()) + (days > 0 ? days : 1) - 1);
    }
    if (a->OmbraAufgabe::GetErledigt() != 0 || !a->GetBis().IsValid())
        return 0;
    return a->GetBis().GetValue();
}
