// The client interface's eleven reads.
#include "ApiCalendarView.h"
#include "ApiCompression.h"
#include "ApiFrame.h"
#include "ClientInterface.h"
#include "FormValues.h"
#include "KalRechtMask.h"
#include "KalSearch.h"

#include <cstdio>

namespace {

// The view bits: a login with none of them on a calendar may not see it at all.
constexpr int32_t kAnyViewRight =
    KalRechtViewTermin | KalRechtViewEreignis | KalRechtViewAufgabe | KalRechtViewEmptyTermin;

}   // namespace

int ClientInterface::GetUnique(ApiFrame& f)
{
    if (!f.TakeEngine())
        return 0;
    String unique = f.Engine().GetKalUniqueId();
    std::string text(unique.GetS(), size_t(unique.Length()));
    return f.Send200(text.data(), text.size());
}

int ClientInterface::GetKals(ApiFrame& f)
{
    if (!f.TakeEngine())
        return 0;
    ApiBytes body;
    // Linked entries are skipped; if nothing remains, the client still gets a 200, with an empty
    // body.
    for (OmbraBenutzer* k = f.Engine().GetBenutzer(); k; k = k->GetNext())
        if (!k->IsLinked())
            ApiAppendKalListRecord(body, k->GetId(), k->GetText().GetS());
    return f.Send200(body.data(), body.size());
}

int ClientInterface::GetKalId(ApiFrame& f)
{
    if (!f.HasValue("Kal"))
        return f.PlainNotFound();
    if (!f.TakeEngine())
        return 0;
    OmbraBenutzer* k = f.KalByName(f.Value("Kal"));
    if (!k)
        return f.PlainNotFound();
    char text[16];
    // The id goes out as decimal text, not as the binary number GetKalRight sends. The longest
    // 32-bit value, -2147483648, needs 11 characters and the terminator, so 16 bytes suffice.
    int n = std::snprintf(text, sizeof text, "%ld", long(k->GetId()));
    return f.Send200(text, size_t(n));
}

int ClientInterface::GetKalRight(ApiFrame& f)
{
    // On failure the 403 page has already been sent, so 1 keeps the connection open. A failed
    // TakeEngine returns 0 instead, which closes it.
    if (!f.RequireLogin())
        return 1;
    if (!f.HasValue("Kal"))
        return f.PlainNotFound();
    if (!f.TakeEngine())
        return 0;
    // Here "Kal" carries the calendar's number, while the other reads look it up by name.
    OmbraBenutzer* k = f.KalById(ParseDecimal(f.Value("Kal")));
    if (!k)
        return f.PlainNotFound();
    f.SetLogin();
    ApiBytes body;
    ApiPutInt32(body, f.Login().login->GetKalRecht(k->GetId()));
    return f.Send200(body.data(), body.size());
}

int ClientInterface::GetAz(ApiFrame& f)
{
    if (!f.RequireLogin())
        return 1;
    if (!f.HasValue("Kal"))
        return f.PlainNotFound();
    if (!f.TakeEngine())
        return 0;
    OmbraBenutzer* k = f.KalByName(f.Value("Kal"));
    // Only for a calendar the login may see something of.
    const SessionLogin& login = *f.Login().login;
    // One view bit is enough, and an admin passes without the mask test. An unknown calendar and
    // one the login may see nothing of get the same 404.
    if (!k || (!login.GetAdmin() && (login.GetKalRecht(k->GetId()) & kAnyViewRight) == 0))
        return f.PlainNotFound();
    // The load has to come before the size is asked: the buffer is allocated with exactly that
    // size and then filled through a bare pointer.
    k->LoadArbeitszeit(f.Engine().GetFileSet());
    ApiBytes body(size_t(k->GetArbeitszeitStreamSize()));
    k->FillArbeitszeitStream(body.data());
    return f.Send200(body.data(), body.size());
}

// Works in three steps: collect the day's visible objects, cut each down to what this calendar may
// show while adding up the sizes, then write them all into one buffer.
int ClientInterface::GetDayObjects(ApiFrame& f, AddUrl url)
{
    if (!f.RequireLogin())
        return 1;
    XDatum date;
    if (!f.HasValue("Date") || !ParseDate(f.Value("Date"), date) || !f.HasValue("Kal"))
        return f.PlainNotFound();
    if (!f.TakeEngine())
        return 0;
    OmbraBenutzer* k = f.KalByName(f.Value("Kal"));
    if (!k)
        return f.PlainNotFound();
    // The visibility checks below are given no login, so it has to be set on the engine before the
    // first of them.
    f.SetLogin();
    OmbraKalender& engine = f.Engine();
    int32_t kal = k->GetId();
    // Holds bare pointers into the three lists below, which own the objects. The lists are
    // declared outside the branches so that they live until the last loop has written the answer.
    std::vector<std::pair<OmbraObject*, int>> sent;   // object, reduced form
    KalTerminList termine;
    KalEreignisList ereignisse;
    KalAufgabeList aufgaben;
    if (url == AddUrl::TidoraGetTermine) {
        termine = engine.GetTermine(date);
        // The calendar is passed into the check here, whereas events and tasks are matched against
        // their id list. An appointment shown without its details is marked 1, for the reduced
        // form.
        for (auto& t : termine)
            if (engine.IsToShowTermin(t.get(), k, 1))
                sent.emplace_back(t.get(), engine.IsToShowTerminDetail(t.get()) ? 0 : 1);
    } else if (url == AddUrl::TidoraGetEreignisse) {
        ereignisse = engine.GetEreignisse(date);
        for (auto& e : ereignisse)
            if (engine.CanSeeEreignis(e.get()) && e->GetIdList().IsIdIn(kal))
                sent.emplace_back(e.get(), 0);
    } else {
        // Only the first character counts: "1" and "10" both give 1, while "0" or a missing value
        // gives 0. The date is set on the engine first because GetAufgaben takes none.
        const char* einc = f.Value("EINC");
        engine.SetDatum(date);
        aufgaben = engine.GetAufgaben(einc && einc[0] == '1' ? 1 : 0);
        for (auto& a : aufgaben)
            if (engine.CanSeeAufgabe(a.get()) && a->GetIdList().IsIdIn(kal))
                sent.emplace_back(a.get(), 0);
    }
    int64_t total = 0;
    for (auto& [object, reduced] : sent) {
        // The object is changed before its size is taken, so the reserved total matches what the
        // second loop writes.
        MakeCalendarView(*object, kal);
        if (reduced) {
            // The short form leaves out the appointment's texts; the note and the reminder's
            // addresses in its head are details too, which a busy-only login never gets.
            object->SetNotiz(nullptr);
            object->GetErinnerung().DeleteAllEMails();
        }
        total += object->GetStreamSize(reduced, f.Version());
    }
    ApiBytes body;
    body.reserve(size_t(total));
    for (auto& [object, reduced] : sent)
        ApiAppendObject(body, *object, f.Version(), reduced);
    return f.Send200(body.data(), body.size());
}

int ClientInterface::GetObject(ApiFrame& f)
{
    if (!f.RequireLogin())
        return 1;
    // Only the presence of "Direct" matters, not its value. With it no calendar is needed, and the
    // object is sent without being cut to a calendar's view.
    bool direct = f.Has("Direct");
    if ((!direct && !f.HasValue("Kal")) || !f.HasValue("Id"))
        return f.PlainNotFound();
    if (!f.TakeEngine())
        return 0;
    OmbraBenutzer* k = nullptr;
    if (!direct && !(k = f.KalByName(f.Value("Kal"))))
        return f.PlainNotFound();
    f.SetLogin();
    std::unique_ptr<OmbraObject> object = f.Engine().GetObjectById(ParseDecimal(f.Value("Id")));
    // An object outside the named calendar is treated like a missing one. This comes before the
    // rights check, so it does not count as refused.
    if (object && k && !object->GetIdList().IsIdIn(k->GetId()))
        object.reset();
    bool refused = false;
    if (object && !f.Engine().CanSeeObject(object.get())) {
        object.reset();
        refused = true;
    }
    ApiBytes body;
    if (object) {
        if (k)
            MakeCalendarView(*object, k->GetId());
        ApiAppendObject(body, *object, f.Version());
    }
    // A direct request can tell the cases apart: 201 with an empty body means the object exists
    // but is hidden, 200 with an empty body that there is none. Through a calendar both give an
    // empty 200.
    int status = direct && refused ? 201 : 200;
    return f.Send(ApiHeadObject(status, long(body.size()), f.Extra()), body.data(), body.size());
}

int ClientInterface::GetObjects(ApiFrame& f)
{
    if (!f.RequireLogin())
        return 1;
    if (f.BodyLength() <= 0)
        return f.Forbidden();
    if (!f.TakeEngine())
        return 0;
    f.SetLogin();
    bool compressed = f.Has("Encrypted");
    ApiBytes inflated;
    // Points into the request body or, after unpacking, into `inflated`, which therefore has to
    // stay untouched until the loop is done.
    const unsigned char* ids = f.Body();
    size_t length = size_t(f.BodyLength());
    if (compressed) {
        if (InflateBuffer(ids, length, inflated) != ApiInflateOk)
            return f.PlainNotFound();
        ids = inflated.data();
        length = inflated.size();
    }
    // Only whole ids count: a body of 10 bytes gives 2 ids and the last 2 bytes are ignored. The
    // limit is checked before memory is reserved from n.
    size_t n = length / 4;
    if (n > size_t(ApiMaxObjectsPerRequest))
        return f.PlainNotFound();

    // Each entry is written as soon as its object is read and the object freed at once: one
    // object in memory at a time instead of a thousand, which keeps the read as fast as a
    // local one. The bytes are those of reading all first and writing them in order after.
    OmbraKalender& engine = f.Engine();
    const int version = f.Version();
    ApiBytes answer;
    answer.reserve(n * 192);
    // One lock spans all the reads. Nothing in the loop returns or breaks out, so the unlock after
    // it is reached; an early exit added here would have to unlock too.
    engine.LockTables(1);
    for (size_t i = 0; i < n; ++i) {
        const int32_t id = ApiGetInt32(ids + 4 * i);
        std::unique_ptr<OmbraObject> object = engine.GetObjectById(id);
        // Every id gets an entry in request order, a repeated id one each time. For a missing or
        // hidden object the entry is written with a null object and only the status tells which it
        // was.
        ApiObjectStatus status = ApiObjectMissing;
        if (object) {
            status = ApiObjectSent;
            if (!engine.CanSeeObject(object.get())) {
                object.reset();
                status = ApiObjectHidden;
            }
        }
        ApiAppendBatchEntry(answer, id, status, object.get(), version);
    }
    engine.UnLockTables();
    // Packing and sending need only `answer`, so the engine is given back and the unpacked ids are
    // freed before them.
    f.GiveBackEngine();
    inflated = ApiBytes();

    // The answer is packed exactly when the request was.
    if (compressed) {
        ApiBytes packed;
        DeflateBuffer(answer.data(), answer.size(), packed);
        return f.Send200(packed.data(), packed.size());
    }
    return f.Send200(answer.data(), answer.size());
}

int ClientInterface::Search(ApiFrame& f)
{
    if (!f.RequireLogin())
        return 1;
    bool direct = f.Has("Direct");
    if (!direct && !f.HasValue("Kal"))
        return f.PlainNotFound();
    if (!f.TakeEngine())
        return 0;
    OmbraBenutzer* k = nullptr;
    if (!direct && !(k = f.KalByName(f.Value("Kal"))))
        return f.PlainNotFound();
    KalSearch search(0, 0, 0);
    const unsigned char* cursor = f.Body();
    int32_t remaining = f.BodyLength();
    // A missing body, one that cannot be read as a search in the session's version, or a search
    // with What 10 gets the plain 404.
    if (!cursor || !search.ReadFromStream(cursor, remaining, f.Version()) || search.What == 10)
        return f.PlainNotFound();
    if (k) {
        // The calendar named in the request replaces whatever calendars the client put into the
        // search, so hits are looked for in that one alone.
        search.Kals.ClearList();
        search.Kals.AddId(k->GetId());
        search.ServerKalIds.ClearList();
    }
    f.SetLogin();
    OmbraKalender& engine = f.Engine();
    std::vector<std::unique_ptr<OmbraObject>> found;
    // A start that does not return 0 leaves `found` empty, and the client gets a 200 without
    // objects. Otherwise hits are taken until a null one ends the loop.
    if (engine.StartSearch(search) == 0)
        while (auto hit = engine.WeiterSuchen(search))
            found.push_back(std::move(hit));
    int64_t total = 0;
    for (auto& o : found) {
        // Only a search through a calendar cuts its hits to that calendar's view; this too happens
        // before the size is taken.
        if (k)
            MakeCalendarView(*o, k->GetId());
        total += o->GetStreamSize(0, f.Version());
    }
    ApiBytes body;
    body.reserve(size_t(total));
    for (auto& o : found)
        ApiAppendObject(body, *o, f.Version());
    return f.Send200(body.data(), body.size());
}
