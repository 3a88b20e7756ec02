// OmbraKalender: the reminder lists (rules in OmbraKalender.h). A day's list reads the
// reminders stored for the day through the index on their date, and every recurring object
// with a relative reminder, whose occurrences decide on which days it falls due.
#include "OmbraKalender.h"

#include "FileManager.h"
#include "KalObjectDb.h"
#include "KalRows.h"
#include "KalSchema.h"

#include <algorithm>
#include <cmath>

namespace {

namespace R = KalReminderField;

int IsRecurringKind(int32_t kind)
{
    return kind == KalObjectTerminW || kind == KalObjectAufgabeW || kind == KalObjectEreignisW;
}

// The reference day and time of an occurrence beginning on day: what its reminder counts from.
void ReferenceOf(const OmbraObject& o, XDatum day, XDatum& date, XTime& time)
{
    date = day;
    time = XTime();
    if (auto* a = dynamic_cast<const OmbraTermin*>(&o)) {
        time = a->GetVon();
    } else if (auto* t = dynamic_cast<const OmbraAufgabe*>(&o)) {
        const OmbraWiederkehrend* w = o.GetWiederkehrend();
        if (t->GetAlarmBis() && w) {
            int64_t days = w->GetOccurrenceDays();
            date = day + int(days > 0 ? days - 1 : 0);
        }
    }
}

// How many days the reminder lies before its reference at least and at most (negative:
// after it), with a day to spare on each side for the time of day.
void OffsetRange(const OmbraErinnerung& e, int64_t& low, int64_t& high)
{
    const double p = e.GetParam();
    double a = 0, b = 0;
    switch (e.GetMode()) {
    case 1: a = b = p / 24.0; break;
    case 2: a = b = p; break;
    case 3: a = b = 7.0 * p; break;
    case 4:
        a = 28.0 * p;
        b = 31.0 * p;
        break;
    default: a = b = p / 1440.0; break;
    }
    if (a > b)
        std::swap(a, b);
    low = int64_t(std::floor(a)) - 1;
    high = int64_t(std::ceil(b)) + 1;
}

constexpr int64_t FirstDay = 1;           // day numbers below are no dates
constexpr int64_t LastDay = 0x7FFFFFFF;   // kept from overflowing

XDatum ClampDay(int64_t v)
{
    XDatum d;
    d.SetValue(uint32_t(std::clamp<int64_t>(v, FirstDay, LastDay)));
    return d;
}

// Appends the entries of one recurring object with a relative reminder that fall on day.
void AddOccurrences(const OmbraObject& stored, int32_t kind, XDatum day, KalReminderList& list)
{
    std::unique_ptr<OmbraObject> o = stored.GetCopy();
    OmbraWiederkehrend* w = o->GetWiederkehrend();
    if (!w)
        return;
    const OmbraErinnerung& e = o->GetErinnerung();
    int64_t low = 0, high = 0;
    OffsetRange(e, low, high);
    // reminder = reference - offset, so reference in [day + low, day + high]; the occurrence
    // begins up to its length before the reference (a task reminded from its end).
    const int64_t length = std::max<int64_t>(1, w->GetOccurrenceDays());
    const int64_t lastStart = int64_t(day.GetValue()) + high;
    XDatum start = w->GetNextDatumW(ClampDay(int64_t(day.GetValue()) + low - length));
    // Each step is one occurrence; a month-based window holds a few hundred at most for a daily
    // series, and the bound keeps a faulty parameter from running long.
    for (int steps = 0; start.IsValid() && int64_t(start.GetValue()) <= lastStart && steps < 20000; ++steps) {
        XDatum refDate;
        XTime refTime;
        if (w->SetDatumW(start, 0)) {
            ReferenceOf(*o, start, refDate, refTime);
            OmbraErinnerung copy;
            copy.CopyFrom(e);
            if (copy.CalculateDatum(refDate, refTime) == 0 && copy.GetDatum() == day) {
                KalReminderEntry entry;
                entry.reminder = copy;
                entry.kind = kind;
                entry.occurrence = start;
                entry.kals.CopyFrom(o->GetIdList());
                list.push_back(std::move(entry));
            }
        }
        start = w->GetNextDatumW(start + 1);
    }
}

}   // namespace

int OmbraKalender::GetErinnerungByDay(XDatum date, KalReminderList& list)
{
    list.clear();
    if (!m_fs || !date.IsValid())
        return KalFail(FileManagerError::InvalidArgument, "GetErinnerungByDay needs a date");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    // The stored moments of the day.
    std::vector<std::pair<int32_t, int32_t>> single;   // object id, kind
    {
        std::unique_ptr<TBed> cond(new TBed(R::Datum, TBed::Equal, long(date.GetValue())));
        KalSelect sel(m_fs, KalTable::Reminder, cond.get());
        if (!sel)
            return KalErrorCode(FileManagerError::ReadFailed);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (!r)
                return KalErrorCode(FileManagerError::ReadFailed);
            if (r.IsNew() || !r.Long(R::Valid) || r.Date(R::Datum) != date)
                continue;
            const int32_t kind = r.Long(R::ObjectKind);
            if (IsRecurringKind(kind) && r.Long(R::Typ) == 0)
                continue;   // its occurrences decide, below
            single.emplace_back(r.Long(R::ObjectId), kind);
        }
    }
    for (const auto& [id, kind] : single) {
        KalReminderEntry entry;
        int rc = entry.reminder.Load(m_fs, id);
        if (rc == -1)
            continue;
        if (rc != 0)
            return rc;
        if ((rc = entry.kals.LoadFromParentId(m_fs, id)) != 0)
            return rc;
        entry.kind = kind;
        list.push_back(std::move(entry));
    }
    // The recurring objects with a relative reminder.
    std::vector<int32_t> series;
    std::vector<int32_t> unplaced;   // single objects whose relative reminder was never computed
    {
        KalSelect sel(m_fs, KalTable::Reminder, nullptr);
        if (!sel)
            return KalErrorCode(FileManagerError::ReadFailed);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (!r)
                return KalErrorCode(FileManagerError::ReadFailed);
            if (r.IsNew() || !r.Long(R::Valid) || r.Long(R::Typ) != 0)
                continue;
            if (IsRecurringKind(r.Long(R::ObjectKind)))
                series.push_back(r.Long(R::ObjectId));
            else if (!r.Date(R::Datum).IsValid())
                unplaced.push_back(r.Long(R::ObjectId));
        }
    }
    for (int32_t id : series) {
        int32_t kind = 0;
        int rc = 0;
        std::unique_ptr<OmbraObject> o = KalObjectDb::Read(m_fs, id, &kind, &rc);
        if (!o) {
            if (rc == -1)
                continue;
            return rc ? rc : KalErrorCode(FileManagerError::ReadFailed);
        }
        AddOccurrences(*o, kind, date, list);
    }
    for (int32_t id : unplaced) {
        int32_t kind = 0;
        int rc = 0;
        std::unique_ptr<OmbraObject> o = KalObjectDb::Read(m_fs, id, &kind, &rc);
        if (!o) {
            if (rc == -1)
                continue;
            return rc ? rc : KalErrorCode(FileManagerError::ReadFailed);
        }
        XDatum refDate = o->GetBaseDate();
        if (auto* t = dynamic_cast<const OmbraAufgabe*>(o.get()); t && t->GetAlarmBis() && t->GetBis().IsValid())
            refDate = t->GetBis();
        KalReminderEntry entry;
        entry.reminder.CopyFrom(o->GetErinnerung());
        if (entry.reminder.CalculateDatum(refDate, o->GetBaseTime()) != 0 || entry.reminder.GetDatum() != date)
            continue;
        entry.kind = kind;
        entry.kals.CopyFrom(o->GetIdList());
        list.push_back(std::move(entry));
    }
    std::stable_sort(list.begin(), list.end(), [](const KalReminderEntry& a, const KalReminderEntry& b) {
        if (a.reminder.GetZeit().GetValue() != b.reminder.GetZeit().GetValue())
            return a.reminder.GetZeit().GetValue() < b.reminder.GetZeit().GetValue();
        if (a.reminder.GetObjectId() != b.reminder.GetObjectId())
            return a.reminder.GetObjectId() < b.reminder.GetObjectId();
        return a.occurrence < b.occurrence;
    });
    int rc = tx.Commit();
    if (rc)
        list.clear();
    return rc;
}

int OmbraKalender::GetErinnerungen(XDatum fromDate, XTime fromTime, XDatum nowDate, XTime nowTime,
                                   KalReminderList& list, int32_t kalId)
{
    list.clear();
    if (!m_fs || !fromDate.IsValid() || !nowDate.IsValid())
        return KalFail(FileManagerError::InvalidArgument, "GetErinnerungen needs two dates");
    if (nowDate - fromDate > MaxReminderDays)
        return KalFail(FileManagerError::InvalidArgument, "the reminder window is too long");
    if (!m_login)
        return 0;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    for (XDatum day = fromDate; day <= nowDate; day += 1) {
        KalReminderList dayList;
        int rc = GetErinnerungByDay(day, dayList);
        if (rc) {
            list.clear();
            return rc;
        }
        for (KalReminderEntry& entry : dayList) {
            if (!entry.reminder.IsDue(fromDate, fromTime, nowDate, nowTime))
                continue;
            if (kalId != 0 && !entry.kals.IsIdIn(kalId))
                continue;
            int readRc = 0;
            std::unique_ptr<OmbraObject> o = KalObjectDb::Read(m_fs, entry.reminder.GetObjectId(), nullptr, &readRc);
            if (!o) {
                if (readRc == -1)
                    continue;
                list.clear();
                return readRc ? readRc : KalErrorCode(FileManagerError::ReadFailed);
            }
            if (OmbraWiederkehrend* w = o->GetWiederkehrend(); w && entry.occurrence.IsValid())
                w->SetDatumW(entry.occurrence, 0);
            if (CanSeeObject(o.get()))
                list.push_back(std::move(entry));
        }
    }
    int rc = tx.Commit();
    if (rc)
        list.clear();
    return rc;
}
