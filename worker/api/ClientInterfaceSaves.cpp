// The client interface's single saves and deletes, and the batch.
#include "ApiCalendarView.h"
#include "ApiCompression.h"
#include "ApiFrame.h"
#include "ClientInterface.h"
#include "DataBase.h"
#include "HtmlHelpers.h"
#include "KalExportUid.h"
#include "SaveWithReport.h"
#include "TransManager.h"

namespace {

// What the external reference of a new appointment makes of it (steps of the single save).
struct UidOutcome {
    bool refused = false;                  // plain 404
    int32_t newId = 0;                     // the id a new object takes instead of a fresh one
    std::unique_ptr<OmbraObject> stored;   // the stored appointment the new copy overwrites
};

bool SameKind(int32_t storedKind, const OmbraObject& next)
{
    return (storedKind == KalObjectTermin && !next.IsWiederkehrend()) ||
           (storedKind == KalObjectTerminW && next.IsWiederkehrend());
}

UidOutcome ResolveUid(OmbraKalender& engine, OmbraObject& next)
{
    UidOutcome out;
    OmbraObject::ExternalRef ref;
    if (!next.GetExternalRef("", 1, ref))
        return out;
    std::string text = ref.Text;
    String unique = engine.GetKalUniqueId();
    int32_t objectId = 0, kalId = 0;
    int32_t kind = 0;
    if (ReadOwnUid(text.c_str(), unique.GetS(), &objectId, &kalId)) {
        if (objectId == 0 || kalId == 0) {
            out.refused = true;
            return out;
        }
        out.stored = engine.GetObjectById(objectId, &kind);
        if (!out.stored) {
            // Ours, deleted meanwhile: it comes back under its old id, without the reference.
            next.DeleteExternalRef(text.c_str(), 1);
            out.newId = objectId;
            return out;
        }
    } else {
        out.stored = engine.GetObjectByExtRef(text.c_str(), 1, &kind);
        if (!out.stored)
            return out;
    }
    if (!SameKind(kind, next)) {
        out.stored.reset();
        out.refused = true;
        return out;
    }
    next.SetId(out.stored->GetId(), 0);
    return out;
}

// A new object's id: the one given, or the next free one; the change sequence number starts
// anew (the client resets it too when it learns an id).
void GiveNewId(OmbraKalender& engine, OmbraObject& object, int32_t id)
{
    object.SetId(id != 0 ? id : engine.GetNextId(1), 0);
    object.SetSeqNoChange(0);
}

}   // namespace

int ClientInterface::SaveSingle(ApiFrame& f, int32_t family)
{
    if (!f.RequireLogin())
        return 1;
    bool direct = f.Has("Direct");
    if (!direct && !f.HasValue("Kal"))
        return f.PlainNotFound();
    ApiSaveFlags flags;
    const unsigned char* cursor = f.Body();
    int32_t remaining = f.BodyLength();
    if (ApiReadSaveFlags(cursor, remaining, flags) != ApiFlagsRead::Ok)
        return f.PlainNotFound();
    cursor += 3;
    remaining -= 3;
    std::unique_ptr<OmbraObject> previous, next;
    if (flags.hasPrevious && !(previous = ApiReadObject(cursor, remaining, f.Version(), family)))
        return f.PlainNotFound();
    if (flags.hasNew && !(next = ApiReadObject(cursor, remaining, f.Version(), family)))
        return f.PlainNotFound();
    if (!f.TakeEngine())
        return 0;
    f.SetLogin();
    OmbraKalender& engine = f.Engine();
    OmbraBenutzer* k = nullptr;
    if (!direct && !(k = f.KalByName(f.Value("Kal"))))
        return f.PlainNotFound();
    if (!previous && !next)
        return f.Send200(nullptr, 0);

    String report;
    int result = 0;
    int32_t newId = 0;
    bool previousFromStore = false;
    if (!previous && next->GetId() == 0) {
        UidOutcome uid;
        if (family == KalObjectTermin) {
            uid = ResolveUid(engine, *next);
            if (uid.refused)
                return f.PlainNotFound();
        }
        if (uid.stored) {
            previous = std::move(uid.stored);
            previousFromStore = true;
        } else {
            engine.LockTables(0);
            GiveNewId(engine, *next, uid.newId);
            engine.UnLockTables();
            newId = next->GetId();
            if (k) {
                const OmbraBenIdList& list = next->GetIdList();
                int32_t state = list.GetCount() > 0 ? list.GetEntry(0).ask : 0;
                int32_t login = state != 0 ? f.Login().login->GetId() : 0;
                next->GetIdList().ClearList();
                next->GetIdList().AddId(k->GetId());
                next->GetIdList().SetAsk(k->GetId(), state, login);
            }
            result = SaveObjectWithReport(engine, next->GetKalObjectType(), nullptr, next.get(), report, 1);
        }
    }
    if (newId == 0) {
        // Reload, compare and save in one changing transaction: a second client saving the
        // same object waits for it and then finds the object changed (409).
        engine.LockTables(0);
        if (previous && !previousFromStore)
            previous->SetSummaryMarks(0);
        std::unique_ptr<OmbraObject> stored = (previous ? *previous : *next).GetCopy();
        stored->Load(engine.GetFileSet(), stored->GetId());
        if (k) {
            if (previous && !previousFromStore)
                RebuildPreviousList(*previous, *stored, k->GetId());
            if (next) {
                RebuildNewList(*next, *stored, k->GetId(), f.Login().login->GetId());
            } else if (!(previous->GetIdList().GetCount() == 1 && previous->GetIdList().IsIdIn(k->GetId()))) {
                next = previous->GetCopy();   // only taken out of K
                next->GetIdList().RemoveId(k->GetId());
            }
        }
        if (previous && !flags.noCheck && previous->Compare(*stored) != 0) {
            engine.UnLockTables();
            return f.Send(ApiAnswer409(f.Extra()));
        }
        stored.reset();
        int32_t kind = (next ? *next : *previous).GetKalObjectType();
        result = SaveObjectWithReport(engine, kind, previous.get(), next.get(), report, 0);
        if (result != 1 && DataBase::TM)
            DataBase::TM->abortsubtransaction();
        engine.UnLockTables();
    }
    if (result != 1) {
        std::string text(report.GetS(), size_t(report.Length()));
        return f.Send(ApiAnswer404Report(text, f.Request().IsHttp11(), f.Extra()));
    }
    if (newId > 0) {
        ApiBytes body;
        ApiPutInt32(body, newId);
        return f.Send200(body.data(), body.size());
    }
    return f.Send200(nullptr, 0);
}

int ClientInterface::MultiOperation(ApiFrame& f)
{
    if (!f.RequireLogin())
        return 1;
    // Held until the last record is stored (the answer goes after); taken before the engine,
    // as the reads take it.
    std::unique_lock<std::shared_mutex> batch(m_batches);
    // A client that went before its batch began would never learn what the batch did, and
    // its next run may already be reading: the batch is left undone, as if never sent (that
    // run does its work again). One that goes later finds the batch carried out to its end.
    if (f.Connection().IsPeerGone())
        return 0;
    if (!f.TakeEngine())
        return 0;
    f.SetLogin();
    OmbraKalender& engine = f.Engine();
    bool compressed = f.Has("Encrypted");
    ApiBytes inflated;
    const unsigned char* cursor = f.Body();
    int32_t remaining = f.BodyLength();
    if (compressed && cursor) {
        if (InflateBuffer(cursor, size_t(remaining), inflated) != ApiInflateOk)
            return f.PlainNotFound();
        cursor = inflated.data();
        remaining = int32_t(inflated.size());
    }
    std::unique_ptr<char[]> results;
    int capacity = 0, length = 0;
    MultiOperationRecord record;
    while (cursor && remaining >= ApiMultiOperationHeadSize &&
           ApiReadMultiOperation(cursor, remaining, f.Version(), record)) {
        OmbraObject* a = record.previous.get();
        OmbraObject* b = record.next.get();
        if (a && (a->GetId() == 0 || a->GetIdList().GetCount() == 0)) {
            record.previous.reset();
            a = nullptr;
        }
        if (b && b->GetId() == 0)
            GiveNewId(engine, *b, 0);
        bool consistent =
            (!b || b->GetKalObjectType() == record.kind) && (!a || a->GetKalObjectType() == record.kind) && (a || b) &&
            !(record.operation == ApiOperationSave && !b) && !(record.operation == ApiOperationDelete && (!a || b));
        if (!consistent)
            break;
        String report;
        int result = SaveObjectWithReport(engine, record.kind, a, b, report, 1);
        unsigned char head[ApiMultiResultHeadSize];
        ApiMultiResultHead(head, result, b ? b->GetId() : a->GetId(), report.Length());
        if (AppendBytes(head, ApiMultiResultHeadSize, results, capacity, length) != 0 ||
            AppendBytes(report.GetS(), report.Length(), results, capacity, length) != 0)
            break;
        record.previous.reset();
        record.next.reset();
    }
    batch.unlock();
    inflated = ApiBytes();
    f.GiveBackEngine();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(results.get());
    if (compressed) {
        ApiBytes packed;
        DeflateBuffer(bytes, size_t(length), packed);
        return f.Send200(packed.data(), packed.size());
    }
    return f.Send200(bytes, size_t(length));
}
