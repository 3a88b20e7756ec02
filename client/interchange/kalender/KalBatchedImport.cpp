// KalBatchedImport: the import in batches of transactions (the rules are in the header).
#include "KalBatchedImport.h"

#include <string>
#include <utility>
#include <vector>

#include "DataBase.h"
#include "OmbraKalender.h"
#include "TransManager.h"

const char* const KalTextBatchNotStored =
    "The database could not store the imported objects. The import has been stopped; the objects "
    "stored before are kept.";

// The engine seam between the reader and `inner`: every call is handed on; the storing calls
// (CreateObject takes an id from the counter, SaveObject, DeleteObject, DistObject queues
// mails) are noted for the open batch so that the batch can be stored again.
class KalBatchedImport::Batches : public KalImportEngine {
public:
    Batches(KalBatchedImport& owner, KalImportEngine& inner, OmbraKalender& engine)
        : m_owner(owner), m_inner(inner), m_engine(engine)
    {
    }

    // The start of an import: batches are used unless the thread is inside a sub-transaction.
    void Start()
    {
        m_use = !(DataBase::TM && DataBase::TM->GetSubtransactionDepth() > 0);
        m_failed = false;
        m_object = 0;
        m_calls.clear();
    }

    // Before a component: the batch that is due is committed, a batch is opened when none is.
    // False when the import has to stop (a batch was not stored).
    bool NextObject()
    {
        if (m_failed)
            return false;
        ++m_object;
        if (!m_use)
            return true;
        if (m_open &&
            (m_components >= m_owner.batchObjects || std::chrono::steady_clock::now() - m_started >= m_owner.batchTime))
            Commit();
        if (!m_failed && !m_open)
            Open();
        if (m_open)
            ++m_components;
        return !m_failed;
    }

    // The end of an import: the open batch is committed. False when it was not stored.
    bool Finish()
    {
        if (m_open)
            Commit();
        m_calls.clear();
        return !m_failed;
    }

    bool Failed() const { return m_failed; }

    // --- the storing calls ----------------------------------------------------------------------
    std::unique_ptr<OmbraObject> CreateObject(KalObjectType kind) override
    {
        std::unique_ptr<OmbraObject> object = m_inner.CreateObject(kind);
        if (m_open && object)
            Note(Call::Create, kind, nullptr, object->GetId());
        return object;
    }

    int SaveObject(KalObjectType kind, OmbraObject& object) override
    {
        if (!m_open)
            return m_inner.SaveObject(kind, object);
        std::unique_ptr<OmbraObject> before = object.GetCopy();
        const int result = m_inner.SaveObject(kind, object);
        if (result) {
            Note(Call::Save, kind, std::move(before), object.GetId());
            return result;
        }
        Repeat();
        return result;
    }

    int DeleteObject(KalObjectType kind, OmbraObject& object) override
    {
        if (!m_open)
            return m_inner.DeleteObject(kind, object);
        std::unique_ptr<OmbraObject> copy = object.GetCopy();
        const int result = m_inner.DeleteObject(kind, object);
        if (result) {
            Note(Call::Delete, kind, std::move(copy), object.GetId());
            return result;
        }
        Repeat();
        return result;
    }

    int DistObject(KalObjectType kind, const OmbraObject* deleted, const OmbraObject* changed, const char* distFrom,
                   std::vector<KalDistFailure>& failures) override
    {
        const int result = m_inner.DistObject(kind, deleted, changed, distFrom, failures);
        if (m_open) {
            const OmbraObject* which = deleted ? deleted : changed;
            Call& call = Note(Call::Dist, kind, which ? which->GetCopy() : nullptr, 0);
            call.deleted = deleted != nullptr;
            call.hasFrom = distFrom != nullptr;
            call.from = distFrom ? distFrom : "";
        }
        return result;
    }

    // --- everything else is handed on -------------------------------------------------------------
    int SaveObjectWithAll(KalObjectType kind, OmbraObject& object, int& stored) override
    {
        return m_inner.SaveObjectWithAll(kind, object, stored);
    }
    int GetCalendarEMail(int32_t calendarId, int index, String& address) override
    {
        return m_inner.GetCalendarEMail(calendarId, index, address);
    }
    String GetUniqueId() override { return m_inner.GetUniqueId(); }
    int GetCalendar(int32_t calendarId, KalImportCalendar& calendar) override
    {
        return m_inner.GetCalendar(calendarId, calendar);
    }
    void GetCalendars(std::vector<KalImportCalendar>& calendars) override { m_inner.GetCalendars(calendars); }
    String ConnectionGetExternalUniqueId(int32_t calendarId) override
    {
        return m_inner.ConnectionGetExternalUniqueId(calendarId);
    }
    int32_t ConnectionGetExternalKalId(int32_t calendarId) override
    {
        return m_inner.ConnectionGetExternalKalId(calendarId);
    }
    std::unique_ptr<OmbraObject> ConnectionGetExternalObject(int32_t objectId, int32_t calendarId,
                                                             KalObjectType& kind) override
    {
        return m_inner.ConnectionGetExternalObject(objectId, calendarId, kind);
    }
    std::unique_ptr<OmbraObject> GetObjectById(int32_t objectId, KalObjectType& kind) override
    {
        return m_inner.GetObjectById(objectId, kind);
    }
    std::unique_ptr<OmbraObject> GetObjectByExtRef(const char* text, int32_t refKind, KalObjectType& kind) override
    {
        return m_inner.GetObjectByExtRef(text, refKind, kind);
    }
    std::unique_ptr<OmbraObject> RecreateObject(KalObjectType kind, int32_t objectId) override
    {
        return m_inner.RecreateObject(kind, objectId);
    }
    void GetTermine(XDatum date, std::vector<std::unique_ptr<OmbraObject>>& appointments) override
    {
        m_inner.GetTermine(date, appointments);
    }
    // A linked calendar's object is saved on the other installation at once; nothing of it is
    // in the batch.
    int ConnectionSaveObject(KalObjectType kind, const OmbraObject* oldCopy, OmbraObject* object) override
    {
        return m_inner.ConnectionSaveObject(kind, oldCopy, object);
    }
    String GetConnectionErrorString(int32_t calendarId) override
    {
        return m_inner.GetConnectionErrorString(calendarId);
    }

private:
    struct Call {
        enum Kind { Create, Save, Delete, Dist };
        Kind what = Create;
        size_t object = 0;   // the number of the component it belongs to
        KalObjectType kind = KalObjectTermin;
        std::unique_ptr<OmbraObject> copy;   // as handed to the engine (Save, Delete, Dist)
        int32_t id = 0;                      // the object's id after the call (Create, Save)
        bool deleted = false;                // Dist: the copy is the deleted object
        bool hasFrom = false;                // Dist: the sender
        std::string from;
    };

    Call& Note(Call::Kind what, KalObjectType kind, std::unique_ptr<OmbraObject> copy, int32_t id)
    {
        Call call;
        call.what = what;
        call.object = m_object;
        call.kind = kind;
        call.copy = std::move(copy);
        call.id = id;
        m_calls.push_back(std::move(call));
        return m_calls.back();
    }

    void Open()
    {
        m_open = m_engine.LockTables(0) == 0;
        if (!m_open) {
            // No transaction to be had: every object is stored in its own, as without batches.
            m_use = false;
            return;
        }
        m_started = std::chrono::steady_clock::now();
        m_components = 0;
        m_calls.clear();
    }

    void Commit()
    {
        m_open = false;
        m_calls.clear();
        if (m_engine.UnLockTables() == 0)
            ++m_owner.batchesCommitted;
        else
            m_failed = true;
    }

    // Drops the open batch, without a trace of the object whose save or delete failed, and
    // stores the objects before it again in a new batch.
    void Repeat()
    {
        std::vector<Call> calls = std::move(m_calls);
        m_calls.clear();
        DataBase::TM->abortsubtransaction();
        m_engine.UnLockTables();   // its work is dropped: nothing left to end
        m_open = false;
        const size_t components = m_components;
        const auto started = m_started;
        Open();
        if (!m_open) {
            m_failed = true;
            return;
        }
        // The batch goes on counting as it did, the failed object included.
        m_components = components;
        m_started = started;
        ++m_owner.batchesRepeated;
        bool same = true;
        for (Call& call : calls) {
            if (call.object >= m_object)
                break;   // the failed object's calls are the last ones
            if (!Again(call)) {
                same = false;
                break;
            }
        }
        if (!same) {
            DataBase::TM->abortsubtransaction();
            m_engine.UnLockTables();
            m_open = false;
            m_failed = true;
            m_calls.clear();
            return;
        }
    }

    // One noted call once more; false when it does not give what it gave.
    bool Again(Call& call)
    {
        switch (call.what) {
        case Call::Create: {
            std::unique_ptr<OmbraObject> object = m_inner.CreateObject(call.kind);
            const bool same = object && object->GetId() == call.id;
            const int32_t id = call.id;
            Note(Call::Create, call.kind, nullptr, id);
            return same;
        }
        case Call::Save: {
            std::unique_ptr<OmbraObject> object = call.copy->GetCopy();
            if (!m_inner.SaveObject(call.kind, *object) || object->GetId() != call.id)
                return false;
            Note(Call::Save, call.kind, std::move(call.copy), call.id);
            return true;
        }
        case Call::Delete: {
            std::unique_ptr<OmbraObject> object = call.copy->GetCopy();
            if (!m_inner.DeleteObject(call.kind, *object))
                return false;
            Note(Call::Delete, call.kind, std::move(call.copy), call.id);
            return true;
        }
        case Call::Dist: {
            // Its failures were reported when it ran first.
            std::vector<KalDistFailure> failures;
            const OmbraObject* object = call.copy.get();
            m_inner.DistObject(call.kind, call.deleted ? object : nullptr, call.deleted ? nullptr : object,
                               call.hasFrom ? call.from.c_str() : nullptr, failures);
            Call& again = Note(Call::Dist, call.kind, std::move(call.copy), 0);
            again.deleted = call.deleted;
            again.hasFrom = call.hasFrom;
            again.from = std::move(call.from);
            return true;
        }
        }
        return false;
    }

    KalBatchedImport& m_owner;
    KalImportEngine& m_inner;
    OmbraKalender& m_engine;
    bool m_use = false;        // this import stores in batches
    bool m_open = false;       // a batch is open (LockTables 0 held)
    bool m_failed = false;     // a batch was not stored: the import stops
    size_t m_object = 0;       // the number of the current component
    size_t m_components = 0;   // components in the open batch
    std::chrono::steady_clock::time_point m_started;
    std::vector<Call> m_calls;   // the storing calls of the open batch
};

KalBatchedImport::KalBatchedImport(KalImportEngine& inner, OmbraKalender& engine, int32_t importKal)
    : KalImportVCal(nullptr, importKal), m_batches(std::make_unique<Batches>(*this, inner, engine))
{
    kalender = m_batches.get();
}

KalBatchedImport::~KalBatchedImport() = default;

String KalBatchedImport::RunImport()
{
    batchesCommitted = 0;
    batchesRepeated = 0;
    m_batches->Start();
    // However the walk ends, what it stored stays: the open batch is committed.
    struct Finish {
        Batches& batches;
        bool done = false;
        ~Finish()
        {
            if (!done)
                batches.Finish();
        }
    } finish{*m_batches};
    String result = KalImportVCal::RunImport();
    finish.done = true;
    if (!m_batches->Finish()) {
        // A batch was lost: the store's error, after the reader's error that ended the import.
        std::string text = result.GetS() ? result.GetS() : "";
        if (text.find(KalTextBatchNotStored) == std::string::npos)
            text += (text.empty() ? "" : "\r\n") + std::string(KalTextBatchNotStored);
        result = String(text.c_str());
    }
    return result;
}

String KalBatchedImport::ImportObject(ComponentProperties& properties)
{
    if (!m_batches->NextObject())
        return String(KalTextBatchNotStored);
    String result = KalImportVCal::ImportObject(properties);
    if (result.Length() == 0 && m_batches->Failed())
        return String(KalTextBatchNotStored);
    return result;
}
