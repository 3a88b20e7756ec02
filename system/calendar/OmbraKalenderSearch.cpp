// OmbraKalender: the search over the calendars (StartSearch, WeiterSuchen, GetMaxSearchCount).
// The rules are in KalSearch.h (objects) and KalFreeTime.h (free time).
#include "OmbraKalender.h"

#include "FileManager.h"
#include "KalFreeTime.h"
#include "KalObjectDb.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalSearch.h"
#include "KalSpan.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

namespace O = KalObjectField;

unsigned char Fold(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    // Latin-1 capitals (but the multiplication sign) fold onto their small letters.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    return c;
}

// 1 when needle (folded) is a part of hay; an empty needle is a part of everything.
int Contains(const char* hay, size_t hayLen, const std::string& needle)
{
    if (needle.empty())
        return 1;
    if (!hay || hayLen < needle.size())
        return 0;
    for (size_t i = 0; i + needle.size() <= hayLen; ++i) {
        size_t j = 0;
        while (j < needle.size() &&
               Fold(static_cast<unsigned char>(hay[i + j])) == static_cast<unsigned char>(needle[j]))
            ++j;
        if (j == needle.size())
            return 1;
    }
    return 0;
}

std::string Folded(const String& s)
{
    std::string out(s.GetS(), size_t(s.Length()));
    for (auto& c : out)
        c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    return out;
}

struct Fields {
    String text;
    int typ = 0;
    int done = 0;
};

Fields FieldsOf(const OmbraObject& o)
{
    Fields f;
    if (auto* t = dynamic_cast<const OmbraTermin*>(&o)) {
        f.text = t->GetText();
        f.typ = t->GetTyp();
        f.done = t->GetErledigt();
    } else if (auto* e = dynamic_cast<const OmbraEreignis*>(&o)) {
        f.text = e->GetText();
        f.typ = e->GetTyp();
        f.done = e->GetErledigt();
    } else if (auto* a = dynamic_cast<const OmbraAufgabe*>(&o)) {
        f.text = a->GetText();
        f.typ = a->GetTyp();
        f.done = a->GetErledigt();
    }
    return f;
}

XDatum LastDoneOf(const OmbraObject& o)
{
    if (auto* t = dynamic_cast<const OmbraTermin*>(&o))
        return t->GetLastErledigtWied();
    if (auto* e = dynamic_cast<const OmbraEreignis*>(&o))
        return e->GetLastErledigtWied();
    if (auto* a = dynamic_cast<const OmbraAufgabe*>(&o))
        return a->GetLastErledigtWied();
    return XDatum();
}

// The search's criteria, prepared once per run.
struct Criteria {
    const OmbraKalender& k;
    const KalSearch& s;
    std::string text, note;
    int ask = 0;   // bits 1 open, 2 accepted, 4 denied

    Criteria(const OmbraKalender& engine, const KalSearch& search) : k(engine), s(search)
    {
        text = Folded(s.Text);
        note = Folded(s.NotizText);
        ask = (s.AskOpen ? 1 : 0) | (s.AskAccepted ? 2 : 0) | (s.AskDenied ? 4 : 0);
    }

    // The criteria that the row alone decides (before the parts are read).
    int RowMatches(const OmbraObject& o) const
    {
        if (s.Privat != -1 && (o.GetPrivate() ? 1 : 0) != s.Privat)
            return 0;
        Fields f = FieldsOf(o);
        if (s.Typ != -1 && f.typ != s.Typ)
            return 0;
        return Contains(f.text.GetS(), size_t(f.text.Length()), text);
    }

    int SeesIn(const OmbraObject& o, int32_t kalId) const
    {
        if (!k.GetAktLogin())
            return 0;
        KalRechtBits bits = KalRechtBits::Of(o.GetKalObjectType());
        int32_t mask = k.GetKalRecht(kalId);
        if (!k.IsAdmin() && !(mask & bits.view))
            return 0;
        if (o.GetPrivate() && !(mask & bits.priv))
            return 0;
        return 1;
    }

    // The criteria of the parts (calendars, rights, marks, note) and the done mark as listed.
    int PartsMatch(const OmbraObject& o) const
    {
        if (s.Erledigt != -1 && (FieldsOf(o).done ? 1 : 0) != s.Erledigt)
            return 0;
        if (s.Notiz == 0 && o.HasNotiz())
            return 0;
        if (s.Notiz == 1 && (!o.HasNotiz() || !Contains(o.GetNotiz(), size_t(o.GetNotizLength()), note)))
            return 0;
        const OmbraBenIdList& list = o.GetIdList();
        int seen = 0, marked = 0;
        for (int i = 0; i < list.GetCount(); ++i) {
            const auto& e = list.GetEntry(i);
            if (!s.Kals.IsIdIn(e.id) || !SeesIn(o, e.id))
                continue;
            seen = 1;
            int bit = e.ask == 1 ? 1 : e.ask == 2 ? 2 : e.ask == 3 ? 4 : 0;
            if ((bit & ask) && (s.AskLogin == 0 || e.askLogin == s.AskLogin))
                marked = 1;
        }
        return seen && (ask == 0 || marked);
    }
};

struct Hit {
    uint32_t day = 0;   // 0: a task without any date (last)
    int32_t time = 0;
    int32_t id = 0;
    std::unique_ptr<OmbraObject> object;
};

bool Before(const Hit& a, const Hit& b)
{
    uint32_t da = a.day ? a.day : std::numeric_limits<uint32_t>::max();
    uint32_t db = b.day ? b.day : std::numeric_limits<uint32_t>::max();
    if (da != db)
        return da < db;
    if (a.time != b.time)
        return a.time < b.time;
    return a.id < b.id;
}

// Positions a recurring object on its first occurrence that ends on or after from and meets
// the completion criterion; 0 when there is none.
int PlaceSeries(OmbraObject& o, OmbraWiederkehrend& w, XDatum from, int erledigt)
{
    int64_t len = w.GetOccurrenceDays();
    if (len < 1)
        len = 1;
    XDatum probe = from;
    if (from.GetValue() > uint32_t(len))
        probe = from - int(len - 1);
    for (int round = 0; round < 2; ++round) {
        XDatum occ = w.GetNextDatumW(probe);
        if (!occ.IsValid() || !w.SetDatumW(occ, 0))
            return 0;
        if (auto* t = dynamic_cast<OmbraTermin*>(&o))
            t->SetDatum(occ);
        int done = FieldsOf(o).done ? 1 : 0;
        if (erledigt == -1 || done == erledigt)
            return 1;
        // Occurrences up to the last done day are done, those after it open: an open one
        // can only follow the done ones; a done one cannot follow an open one.
        if (erledigt == 1)
            return 0;
        XDatum lastDone = LastDoneOf(o);
        if (!lastDone.IsValid() || lastDone + 1 <= probe)
            return 0;
        probe = lastDone + 1;
    }
    return 0;
}

// The day and time an object is found at from the date on; 0 when it lies wholly before it.
int PlaceObject(OmbraObject& o, XDatum from, int erledigt, Hit& h)
{
    h.id = o.GetId();
    if (OmbraWiederkehrend* w = o.GetWiederkehrend()) {
        if (!PlaceSeries(o, *w, from, erledigt))
            return 0;
        h.day = w->GetSetDatumW().GetValue();
        if (auto* t = dynamic_cast<OmbraTermin*>(&o))
            h.time = t->GetVon().GetValue();
        return 1;
    }
    if (auto* t = dynamic_cast<OmbraTermin*>(&o)) {
        if (!t->GetDatum().IsValid() || t->GetDatum() < from)
            return 0;
        h.day = t->GetDatum().GetValue();
        h.time = t->GetVon().GetValue();
        return 1;
    }
    XDatum von, bis;
    if (auto* e = dynamic_cast<OmbraEreignis*>(&o)) {
        von = e->GetVon();
        bis = e->GetBis();
        if (!von.IsValid() && !bis.IsValid())
            return 0;   // an event without a day is on no day
    } else if (auto* a = dynamic_cast<OmbraAufgabe*>(&o)) {
        von = a->GetVon();
        bis = a->GetBis();
        if (!von.IsValid() && !bis.IsValid()) {
            h.day = 0;   // a task without any date: always, last
            return 1;
        }
        if (!bis.IsValid()) {
            h.day = von.GetValue();   // no due day: open
            return 1;
        }
    } else {
        return 0;
    }
    XDatum last = bis.IsValid() && (!von.IsValid() || bis >= von) ? bis : von;
    if (last < from)
        return 0;
    h.day = (von.IsValid() ? von : bis).GetValue();
    return 1;
}

long TableOf(int32_t what)
{
    switch (what) {
    case 0: return KalTable::Appointment;
    case 1: return KalTable::Event;
    case 2: return KalTable::Task;
    default: return 0;
    }
}

// Object search over the kind's table: every row once.
int RunObjects(OmbraKalender& k, KalSearch& s, std::vector<Hit>& hits)
{
    FileSet* fs = k.GetFileSet();
    long table = TableOf(s.What);
    if (!fs || !table)
        return 0;
    Criteria c(k, s);
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    KalSelect sel(fs, table, nullptr);
    if (!sel)
        return KalErrorCode(FileManagerError::ReadFailed);
    s.ProgressMax = int32_t(sel.Count());
    uint32_t from = s.From.GetValue();
    // In windows of rows: the rows of a window and then the parts of the rows that pass are
    // asked for ahead (a store over the network sends them in a few round trips).
    constexpr long Window = 256;
    struct Candidate {
        KalRow row;
        std::unique_ptr<OmbraObject> object;
        Hit hit;
    };
    for (long start = 0; start < sel.Count(); start += Window) {
        const long end = std::min(sel.Count(), start + Window);
        sel.Prefetch(start, end);
        std::vector<Candidate> candidates;
        for (long i = start; i < end; ++i) {
            ++s.Progress;
            KalRow r = sel.Row(i);
            if (!r)
                return KalErrorCode(FileManagerError::ReadFailed);
            if (r.IsNew())
                continue;
            // The span decides first: an object that ends before the start is never read.
            int cls = r.Long(O::SpanClass);
            uint32_t last = uint32_t(r.Long(O::SpanLast));
            if (cls == KalSpan::None)
                continue;
            if (cls <= KalSpan::MaxBounded && last && last < from)
                continue;
            if (cls == KalSpan::OpenStart && uint32_t(r.Long(O::SpanKey)) < from)
                continue;
            std::unique_ptr<OmbraObject> o = KalObjectDb::ReadRowOnly(r.Get());
            if (!o || !c.RowMatches(*o))
                continue;
            Hit h;
            if (!PlaceObject(*o, s.From, s.Erledigt, h))
                continue;
            candidates.push_back(Candidate{std::move(r), std::move(o), std::move(h)});
        }
        std::vector<Table*> rows;
        rows.reserve(candidates.size());
        for (const Candidate& cand : candidates)
            rows.push_back(cand.row.Get());
        KalObjectDb::PrefetchParts(fs, rows);
        for (Candidate& cand : candidates) {
            int rc = KalObjectDb::ReadParts(fs, cand.row.Get(), *cand.object);
            if (rc)
                return rc;
            if (!c.PartsMatch(*cand.object))
                continue;
            cand.hit.object = std::move(cand.object);
            hits.push_back(std::move(cand.hit));
        }
    }
    tx.Commit();
    return 0;
}

int32_t Minutes(XTime t, int roundUp)
{
    if (!t.IsValid())
        return 0;
    if (t.GetValue() >= XTime::EndOfDay)
        return 1440;
    int32_t ms = t.GetValue() - 1;
    return roundUp ? (ms + 59999) / 60000 : ms / 60000;
}

// Overlapping appointments: day by day, every appointment that meets the criteria and
// overlaps another one of a searched calendar.
int RunOverlaps(OmbraKalender& k, KalSearch& s, std::vector<Hit>& hits)
{
    Criteria c(k, s);
    int days = s.OverlapDays > 0 ? s.OverlapDays : 365;
    s.ProgressMax = days;
    for (int i = 0; i < days; ++i, ++s.Progress) {
        XDatum d = s.From + i;
        KalTerminList list = k.GetTermine(d);
        struct Span {
            int32_t a, b;
        };
        std::vector<Span> spans(list.size());
        for (size_t j = 0; j < list.size(); ++j) {
            const OmbraTermin& t = *list[j];
            int32_t a = t.GetVon().IsValid() ? Minutes(t.GetVon(), 0) : 0;
            int32_t b = t.GetBis().IsValid() ? Minutes(t.GetBis(), 1) : 1440;
            if (b <= a)
                b = a + 1;   // a moment still takes its minute
            spans[j] = {a, b};
        }
        std::vector<char> found(list.size(), 0);
        for (size_t j = 0; j < list.size(); ++j) {
            OmbraTermin& t = *list[j];
            if (!c.RowMatches(t) || !c.PartsMatch(t))
                continue;
            int overlaps = 0;
            for (size_t m = 0; m < list.size() && !overlaps; ++m) {
                if (m == j || spans[m].a >= spans[j].b || spans[j].a >= spans[m].b)
                    continue;
                const OmbraBenIdList& mine = t.GetIdList();
                for (int e = 0; e < mine.GetCount() && !overlaps; ++e) {
                    int32_t kal = mine.GetEntry(e).id;
                    overlaps = s.Kals.IsIdIn(kal) && list[m]->GetIdList().IsIdIn(kal);
                }
            }
            found[j] = char(overlaps);
        }
        // The hits leave the day's list only when every pair has been compared.
        for (size_t j = 0; j < list.size(); ++j) {
            if (!found[j])
                continue;
            const OmbraTermin& t = *list[j];
            Hit h;
            h.day = d.GetValue();
            h.time = t.GetVon().GetValue();
            h.id = t.GetId();
            h.object = std::move(list[j]);
            hits.push_back(std::move(h));
        }
    }
    return 0;
}

int Run(OmbraKalender& k, KalSearch& s)
{
    s.ClearPending();
    s.Progress = 0;
    s.ProgressMax = 0;
    s.DaysSearched = 0;
    if (!s.From.IsValid())
        s.From.SetLocal();
    if (s.What == 10) {
        s.ProgressMax = s.DaysPerStep > 0 ? s.DaysPerStep : 30;
        return 0;
    }
    if (s.Invalid || !k.GetAktLogin())
        return 0;
    std::vector<Hit> hits;
    int rc = 0;
    if (s.What >= 0 && s.What <= 2)
        rc = RunObjects(k, s, hits);
    else if (s.What == 3)
        rc = RunOverlaps(k, s, hits);
    if (rc)
        return rc;
    std::stable_sort(hits.begin(), hits.end(), Before);
    s.Pending.reserve(hits.size());
    for (auto& h : hits)
        s.Pending.push_back(std::move(h.object));
    std::reverse(s.Pending.begin(), s.Pending.end());   // the next hit at the back
    return 0;
}

void MoveTo(KalSearch& s, const OmbraObject& hit)
{
    s.FromPos = hit.GetId();
    if (const OmbraWiederkehrend* w = hit.GetWiederkehrend()) {
        s.From = w->GetSetDatumW();
    } else if (auto* t = dynamic_cast<const OmbraTermin*>(&hit)) {
        s.From = t->GetDatum();
    } else if (auto* e = dynamic_cast<const OmbraEreignis*>(&hit)) {
        if (e->GetVon().IsValid())
            s.From = e->GetVon();
    } else if (auto* a = dynamic_cast<const OmbraAufgabe*>(&hit)) {
        if (a->GetVon().IsValid())
            s.From = a->GetVon();
        else if (a->GetBis().IsValid())
            s.From = a->GetBis();
    }
    auto* t = dynamic_cast<const OmbraTermin*>(&hit);
    s.FromTime = t ? t->GetVon() : XTime();
}

}   // namespace

// ---- search ---------------------------------------------------------------------------------------

int OmbraKalender::StartSearch(KalSearch& search)
{
    if (search.Ende) {
        search.ClearPending();
        search.Progress = search.ProgressMax = 0;
        search.Ende = 0;
        return 0;
    }
    if (search.What == 10) {
        search.FromTime = XTime();
        search.FromPos = 0;
    }
    int rc = Run(*this, search);
    if (rc == 0 && search.What != 10 && search.ProgressMax == 0)
        search.ProgressMax = 1;   // started, even over an empty table
    return rc;
}

long OmbraKalender::GetMaxSearchCount(KalSearch& search)
{
    return search.ProgressMax;
}

std::unique_ptr<OmbraObject> OmbraKalender::WeiterSuchen(KalSearch& search)
{
    if (search.Progress == 0 && search.ProgressMax == 0 && search.Pending.empty()) {
        if (Run(*this, search) != 0)
            return nullptr;
        if (search.What != 10 && search.ProgressMax == 0)
            search.ProgressMax = 1;
    }
    if (search.What == 10) {
        if (search.Invalid)
            return nullptr;
        std::unique_ptr<OmbraTermin> slot = KalFindFreeTime(*this, search);
        return std::unique_ptr<OmbraObject>(slot.release());
    }
    if (search.Pending.empty())
        return nullptr;
    std::unique_ptr<OmbraObject> hit = std::move(search.Pending.back());
    search.Pending.pop_back();
    MoveTo(search, *hit);
    return hit;
}
