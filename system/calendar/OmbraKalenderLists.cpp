// OmbraKalender: the day lists (appointments, events, tasks) through the span index, and the
// visibility and display rules (the rules are in OmbraKalender.h, the index in KalSpan.h).
#include "OmbraKalender.h"

#include "FileManager.h"
#include "KalObjectDb.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalSpan.h"

#include <algorithm>
#include <set>

namespace {

namespace O = KalObjectField;

// The done mark of an object as listed (a recurring object's current occurrence).
int DoneOf(const OmbraObject* o)
{
    if (auto* t = dynamic_cast<const OmbraTermin*>(o))
        return t->GetErledigt();
    if (auto* e = dynamic_cast<const OmbraEreignis*>(o))
        return e->GetErledigt();
    if (auto* a = dynamic_cast<const OmbraAufgabe*>(o))
        return a->GetErledigt();
    return 0;
}

// At least one day, so that DueOf, which adds the length minus one, cannot land before the
// occurrence's first day.
int64_t OccurrenceDays(const OmbraWiederkehrend* w)
{
    int64_t days = w->GetOccurrenceDays();
    return days > 0 ? days : 1;
}

// Calls f(row) for every row of the table whose span may cover the day: one index range per
// span class. Stops with the first error (returned).
template <class F>
int ForEachCandidate(FileSet* fs, long table, uint32_t day, F f)
{
    // Relies on the class numbers running from 0 through the bounded classes and OpenEnd, with
    // OpenStart as the highest.
    for (int cls = 0; cls <= KalSpan::OpenStart; ++cls) {
        TBed* key;
        if (cls <= KalSpan::MaxBounded) {
            // A bounded span of class cls starts at most 2^cls - 1 days before a day it covers.
            // For cls 3 and day 100 the reach is 7, so keys 93 to 100 are read. For day 5 the
            // subtraction would wrap below zero, so the range starts at 1.
            uint32_t reach = (uint32_t(1) << cls) - 1;
            uint32_t low = day > reach ? day - reach : 1;
            key = new TBed(new TBed(O::SpanKey, TBed::GreaterEqual, long(low)), TBed::And,
                           new TBed(O::SpanKey, TBed::LessEqual, long(day)));
        } else if (cls == KalSpan::OpenEnd) {
            key = new TBed(O::SpanKey, TBed::LessEqual, long(day));
        } else {
            // A span without a start has 0 as its first day, so its key can only bound the other
            // end and must not lie before the day.
            key = new TBed(O::SpanKey, TBed::GreaterEqual, long(day));
        }
        std::unique_ptr<TBed> cond(new TBed(new TBed(O::SpanClass, TBed::Equal, long(cls)), TBed::And, key));
        KalSelect sel(fs, table, cond.get());
        if (!sel)
            return KalErrorCode(FileManagerError::ReadFailed);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (!r)
                return KalErrorCode(FileManagerError::ReadFailed);
            if (r.IsNew())
                continue;
            KalSpan span;
            span.cls = cls;
            span.key = uint32_t(r.Long(O::SpanKey));
            span.first = cls == KalSpan::OpenStart ? 0 : span.key;
            span.last = uint32_t(r.Long(O::SpanLast));
            // The key range is only a coarse filter; the stored last day decides. A class 3 row
            // with key 93 and last day 95 is read for day 100 but dropped here. Open-ended rows
            // with key 0 pass whatever Covers says, leaving the decision to f.
            if (!span.Covers(day) && !(cls == KalSpan::OpenEnd && span.key == 0))
                continue;
            int rc = f(r);
            if (rc)
                return rc;
        }
    }
    return 0;
}

// Reads the row as an object positioned on the day (recurring: the occurrence covering it);
// null when it does not cover the day.
std::unique_ptr<OmbraObject> ObjectOnDay(FileSet* fs, KalRow& r, XDatum day, int* rc)
{
    *rc = 0;
    std::unique_ptr<OmbraObject> o = KalObjectDb::ReadRowOnly(r.Get());
    if (!o) {
        *rc = KalFail(FileManagerError::Damaged, "an object row holds no object kind");
        return nullptr;
    }
    if (OmbraWiederkehrend* w = o->GetWiederkehrend()) {
        // Null with *rc still 0 means the series has no occurrence on this day, which is not an
        // error. Callers must therefore check the code and not just the pointer.
        if (!w->SetDatumW(day, 1))
            return nullptr;
        // The appointment takes over the occurrence's first day as its own date. GetTermine
        // compares that date with the listed day, so an occurrence that began earlier is left out
        // there.
        if (auto* t = dynamic_cast<OmbraTermin*>(o.get()))
            t->SetDatum(w->GetSetDatumW());
    }
    // The parts are read last, so a recurring row without an occurrence on the day costs no
    // further reads.
    if ((*rc = KalObjectDb::ReadParts(fs, r.Get(), *o)) != 0)
        return nullptr;
    return o;
}

// Moves ownership to the derived type. With a null or differently typed object the result is null,
// and o still destroys what it holds; release comes only after the cast has succeeded.
template <class T>
std::unique_ptr<T> As(std::unique_ptr<OmbraObject> o)
{
    T* p = dynamic_cast<T*>(o.get());
    if (!p)
        return nullptr;
    o.release();
    return std::unique_ptr<T>(p);
}

XDatum FirstDayOf(const OmbraEreignis& e)
{
    if (const OmbraWiederkehrend* w = e.GetWiederkehrend())
        return w->GetSetDatumW();
    return e.GetVon();
}

// The due day of a task as listed (an occurrence's last day); 0 for none.
uint32_t DueOf(const OmbraAufgabe& a)
{
    if (const OmbraWiederkehrend* w = a.GetWiederkehrend()) {
        XDatum d = w->GetSetDatumW();
        // The last day counts as part of the occurrence: one that starts on day 100 and lasts 3
        // days is due on 102.
        return d.IsValid() ? uint32_t(d.GetValue() + OccurrenceDays(w) - 1) : 0;
    }
    return a.GetBis().IsValid() ? a.GetBis().GetValue() : 0;
}

}   // namespace

// ---- lists ----------------------------------------------------------------------------------------

KalTerminList OmbraKalender::GetTermine(XDatum date)
{
    KalTerminList out;
    // An invalid date stands for the calendar's current day, m_datum; if that is invalid too, the
    // list stays empty.
    if (!date.IsValid())
        date = m_datum;
    if (!m_fs || !date.IsValid())
        return out;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return out;
    int rc = ForEachCandidate(m_fs, KalTable::Appointment, date.GetValue(), [&](KalRow& r) {
        int code = 0;
        auto t = As<OmbraTermin>(ObjectOnDay(m_fs, r, date, &code));
        if (t && t->GetDatum() == date)
            out.push_back(std::move(t));
        // Passed on even when t is null, since that is how a read failure is told apart from a row
        // that is simply not on this day.
        return code;
    });
    // A failed scan discards what was collected and returns before Commit, so callers get a
    // complete list or an empty one, never a partial one.
    if (rc) {
        out.clear();
        return out;
    }
    tx.Commit();
    // Ordered by start, with the id as tie-breaker so that equal starts keep the same order on
    // each call.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a->GetVon().GetValue() != b->GetVon().GetValue())
            return a->GetVon().GetValue() < b->GetVon().GetValue();
        return a->GetId() < b->GetId();
    });
    return out;
}

// Unlike GetTermine, there is no test against the first day, so an event over several days is
// listed on each day it covers. Sorting by first day puts events already running ahead of those
// starting on this day.
KalEreignisList OmbraKalender::GetEreignisse(XDatum date)
{
    KalEreignisList out;
    if (!date.IsValid())
        date = m_datum;
    if (!m_fs || !date.IsValid())
        return out;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return out;
    int rc = ForEachCandidate(m_fs, KalTable::Event, date.GetValue(), [&](KalRow& r) {
        int code = 0;
        auto e = As<OmbraEreignis>(ObjectOnDay(m_fs, r, date, &code));
        if (e)
            out.push_back(std::move(e));
        return code;
    });
    if (rc) {
        out.clear();
        return out;
    }
    tx.Commit();
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        XDatum fa = FirstDayOf(*a), fb = FirstDayOf(*b);
        if (fa != fb)
            return fa < fb;
        return a->GetId() < b->GetId();
    });
    return out;
}

KalAufgabeList OmbraKalender::GetAufgaben(XDatum date, int showOverdue)
{
    KalAufgabeList out;
    if (!date.IsValid())
        date = m_datum;
    if (!m_fs || !date.IsValid())
        return out;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return out;
    // Ids already listed for the day. The overdue pass below can meet the same task again and must
    // not add it twice.
    std::set<int32_t> seen;
    int rc = ForEachCandidate(m_fs, KalTable::Task, date.GetValue(), [&](KalRow& r) {
        int code = 0;
        auto a = As<OmbraAufgabe>(ObjectOnDay(m_fs, r, date, &code));
        if (a) {
            seen.insert(a->GetId());
            out.push_back(std::move(a));
        }
        return code;
    });
    if (rc == 0 && showOverdue) {
        // Selects tasks whose pending end lies before the listed day: for day 100 an end of 99
        // matches, 100 does not, and 0 is left out.
        TBed* cond = new TBed(new TBed(O::PendingEnd, TBed::Greater, long(0)), TBed::And,
                              new TBed(O::PendingEnd, TBed::Less, date));
        std::unique_ptr<TBed> own(cond);
        KalSelect sel(m_fs, KalTable::Task, cond);
        if (!sel)
            rc = KalErrorCode(FileManagerError::ReadFailed);
        // rc is part of the condition because a failed select above only sets it and does not
        // return.
        for (long i = 0; rc == 0 && i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (!r) {
                rc = KalErrorCode(FileManagerError::ReadFailed);
                break;
            }
            if (r.IsNew() || seen.count(r.Long(O::Id)))
                continue;
            auto a = As<OmbraAufgabe>(KalObjectDb::ReadRowOnly(r.Get()));
            if (!a) {
                rc = KalFail(FileManagerError::Damaged, "an object row holds no object kind");
                break;
            }
            if (OmbraWiederkehrend* w = a->GetWiederkehrend()) {
                // An overdue series is placed on its first occurrence after the last one done, not
                // on the listed day: if day 50 was done, the search starts at 51. A series with no
                // further occurrence is skipped without an error.
                XDatum done = a->GetLastErledigtWied();
                XDatum next = w->GetNextDatumW(done.IsValid() ? done + 1 : XDatum());
                if (!next.IsValid() || !w->SetDatumW(next, 0))
                    continue;
            }
            if ((rc = KalObjectDb::ReadParts(m_fs, r.Get(), *a)) != 0)
                break;
            seen.insert(a->GetId());
            out.push_back(std::move(a));
        }
    }
    if (rc) {
        out.clear();
        return out;
    }
    tx.Commit();
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        uint32_t da = DueOf(*a), db = DueOf(*b);
        if (da != db) {
            // Tasks without a due day go to the end. With da 0 and db 5 this gives false, with da
            // 5 and db 0 true.
            if (da == 0 || db == 0)
                return db == 0;
            return da < db;
        }
        return a->GetId() < b->GetId();
    });
    return out;
}

// The list passed in and the unnamed arguments are ignored; the day is read afresh, as in the two
// update methods below.
KalTerminList OmbraKalender::UpdateTermine(KalTerminList, int, int, int32_t, XDatum date)
{
    return GetTermine(date.IsValid() ? date : m_datum);
}

KalEreignisList OmbraKalender::UpdateEreignisse(KalEreignisList, int, int, int32_t, XDatum date)
{
    return GetEreignisse(date.IsValid() ? date : m_datum);
}

KalAufgabeList OmbraKalender::UpdateAufgaben(KalAufgabeList, int, int, int32_t, int showOverdue)
{
    // There is no date parameter here, so the tasks are always those of m_datum.
    return GetAufgaben(m_datum, showOverdue);
}

// ---- visibility and display -------------------------------------------------------------------------

int OmbraKalender::ViewIn(int32_t kalId, int32_t viewBit) const
{
    if (!m_login)
        return 0;
    // viewBit may combine several rights, and one of them is enough. An admin login passes without
    // any.
    return m_login->GetAdmin() || (GetKalRecht(kalId) & viewBit) ? 1 : 0;
}

int OmbraKalender::SeeIn(const OmbraObject* o, int32_t kalId) const
{
    if (!m_login || !o)
        return 0;
    const KalRechtBits bits = KalRechtBits::Of(o->GetKalObjectType());
    if (!ViewIn(kalId, bits.view))
        return 0;
    // Private objects need a second right on the same calendar. The admin exception in ViewIn does
    // not extend to this test, which looks only at what GetKalRecht returns.
    if (o->GetPrivate() && !(GetKalRecht(kalId) & bits.priv))
        return 0;
    return 1;
}

int OmbraKalender::IsToShowTermin(const OmbraTermin* a, const OmbraBenutzer* cal, int showDone) const
{
    if (!a || !cal || !m_login || !a->GetIdList().IsIdIn(cal->GetId()))
        return 0;
    if (DoneOf(a) && !showDone)
        return 0;
    // Either view right is enough and the private mark is not looked at, so an appointment may be
    // shown here while IsToShowTerminDetail still refuses its details.
    return ViewIn(cal->GetId(), KalRechtViewTermin | KalRechtViewEmptyTermin);
}

int OmbraKalender::IsToShowTerminDetail(const OmbraTermin* a) const
{
    return CanSeeObject(a);
}

int OmbraKalender::CanSeeEreignis(const OmbraEreignis* e) const
{
    return CanSeeObject(e);
}

int OmbraKalender::CanSeeAufgabe(const OmbraAufgabe* t) const
{
    return CanSeeObject(t);
}

// One calendar of the object that lets the login see it is enough. Whether that calendar is
// switched on for display plays no part; the IsToShow methods for events and tasks add that.
int OmbraKalender::CanSeeObject(const OmbraObject* o) const
{
    if (!o)
        return 0;
    const OmbraBenIdList& list = o->GetIdList();
    for (int i = 0; i < list.GetCount(); ++i)
        if (SeeIn(o, list[i]))
            return 1;
    return 0;
}

int OmbraKalender::IsToShowEreignis(const OmbraEreignis* e, int showDone) const
{
    if (!e || (DoneOf(e) && !showDone))
        return 0;
    const OmbraBenIdList& list = e->GetIdList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const OmbraBenutzer* cal = GetBenutzer(list[i]);
        // Both conditions must hold for the same calendar: being displayed through one and visible
        // through another does not count.
        if (cal && cal->GetShow() && SeeIn(e, list[i]))
            return 1;
    }
    return 0;
}

int OmbraKalender::IsToShowAufgabe(const OmbraAufgabe* t, int showDone) const
{
    if (!t || (DoneOf(t) && !showDone))
        return 0;
    const OmbraBenIdList& list = t->GetIdList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const OmbraBenutzer* cal = GetBenutzer(list[i]);
        if (cal && cal->GetShow() && SeeIn(t, list[i]))
            return 1;
    }
    return 0;
}

// Asks about one given calendar, so its display switch is not consulted, unlike in the overload
// above.
int OmbraKalender::IsToShowAufgabe(const OmbraAufgabe* t, const OmbraBenutzer* cal, int showDone) const
{
    if (!t || !cal || (DoneOf(t) && !showDone) || !t->GetIdList().IsIdIn(cal->GetId()))
        return 0;
    return SeeIn(t, cal->GetId());
}

int32_t OmbraKalender::ShownCalendarOf(const OmbraObject* o) const
{
    if (!o)
        return 0;
    const OmbraBenIdList& list = o->GetIdList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const OmbraBenutzer* cal = GetBenutzer(list[i]);
        if (cal && cal->GetShow() && SeeIn(o, list[i]))
            return list[i];
    }
    // If no calendar is both displayed and visible, the first one in the list that still exists is
    // used, so a hidden object still gets a calendar and a colour. The result is 0 only when none
    // exists.
    for (int i = 0; i < list.GetCount(); ++i)
        if (GetBenutzer(list[i]))
            return list[i];
    return 0;
}

int32_t OmbraKalender::ColourOf(const OmbraObject* o) const
{
    const OmbraBenutzer* cal = GetBenutzer(ShownCalendarOf(o));
    return cal ? cal->GetFarbe() : 0xFFFFFF;
}

int OmbraKalender::IsDue(const OmbraAufgabe* t) const
{
    if (!t || DoneOf(t))
        return 0;
    uint32_t end = 0;
    if (const OmbraWiederkehrend* w = t->GetWiederkehrend())
        end = w->GetSetDatumW().IsValid() ? DueOf(*t) : KalPendingEnd(*t);
    else
        end = DueOf(*t);
    // The comparison is strict and uses m_datum, not the day being listed: a task ending on day
    // 100 is not due on 100 but is on 101. An end of 0 means no due day and never counts.
    return end != 0 && end < m_datum.GetValue() ? 1 : 0;
}
