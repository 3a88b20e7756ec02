#include "ConduitSession.h"

#include "ConduitSettings.h"
#include "ConduitStrings.h"
#include "ConduitTexts.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "OmbraKalender.h"
#include "PalmDesktopPass.h"
#include "PalmLinks.h"
#include "PalmRecordSync.h"
#include "PalmSyncApi.h"

namespace {

enum PartnerField : short { PartnerId = 1, PartnerKalId = 2 };

KalKey PartnerKey(uint32_t partnerId)
{
    KalKey key;
    // The key field is signed: an id from 0x80000000 up becomes negative, in the same way for
    // reading and writing, so the row is found again.
    key.Long(static_cast<int32_t>(partnerId));
    return key;
}

// Answers 0 when the transaction cannot begin or the partner has no row yet. That differs from a
// calendar's non-zero id, so the caller falls back to a slow run.
int32_t PartnerCalendar(OmbraKalender& engine, uint32_t partnerId)
{
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return 0;
    KalKey key = PartnerKey(partnerId);
    KalRow row = KalRow::ByKey(engine.GetFileSet(), KalTable::HandheldPartner, key.Data());
    int32_t kal = row && !row.IsNew() ? row.Long(PartnerKalId) : 0;
    tx.Commit();
    return kal;
}

int StorePartnerCalendar(OmbraKalender& engine, uint32_t partnerId, int32_t kalId)
{
    KalTransaction tx(0);
    if (int rc = tx.Begun())
        return rc;
    KalKey key = PartnerKey(partnerId);
    KalRow row = KalRow::ByKey(engine.GetFileSet(), KalTable::HandheldPartner, key.Data());
    if (!row)
        return KalErrorCode(-1);
    // A new row is not told apart from an existing one: Save writes either. The returns on an
    // error leave without Commit.
    row.Set(PartnerKalId, kalId);
    if (int rc = row.Save())
        return rc;
    return tx.Commit();
}

// The records of the open database into the run's list: every record (slow) or those modified
// on the handheld (fast). A failed read logs string 3 and clears the run flag.
void ReadRecords(PalmSyncContext& run, PalmRecordList& list, bool slow)
{
    // One buffer serves all reads, so what the list keeps has to be taken in Add, before the next
    // read overwrites it.
    std::vector<uint8_t> buffer(PalmMaxRecordSize);
    auto prepare = [&](PalmRawRecord& r) {
        r = PalmRawRecord();
        r.dbHandle = run.db;
        r.data = buffer.data();
        r.bufferSize = uint32_t(buffer.size());
    };
    PalmRawRecord record;
    // The fast read goes on from the Sync Manager's own position, which therefore has to be set
    // back to the start first.
    if (!slow && SyncResetRecordIndex(run.db) != PalmSyncOk) {
        ConduitLog(IDS_READ_ERROR, PalmLogMessage);
        run.ok = false;
        return;
    }
    for (uint32_t index = 0;; ++index) {
        prepare(record);
        long rc;
        if (slow) {
            // The record index has 16 bits: after 65535 the cast would give 0 and the reading
            // would start over.
            if (index > 0xFFFF)
                break;
            record.recordIndex = uint16_t(index);
            rc = SyncReadRecordByIndex(&record);
        } else {
            rc = SyncReadNextModifiedRec(&record);
        }
        // The normal end of the database in both ways of reading, not an error.
        if (rc == PalmSyncErrNotFound)
            break;
        if (rc != PalmSyncOk) {
            ConduitLog(IDS_READ_ERROR, PalmLogMessage);
            run.ok = false;
            break;
        }
        list.Add(record);
        SyncYieldCycles(1);
    }
}

using RecordFn = int (*)(PalmSyncContext&, const PalmRawRecord&);
using PassFn = void (*)(PalmSyncContext&);

// One database: open, read, the three passes, the modified marks, close. false when the
// database could not be opened.
bool SyncDatabase(PalmSyncContext& run, const char* name, bool slow, RecordFn record, PassFn desktop, int deletedType)
{
    PalmDbHandle db = 0;
    if (SyncOpenDB(name, 0, &db, PalmOpenRead | PalmOpenWrite | PalmOpenShowSecret) != PalmSyncOk)
        return false;
    run.db = db;
    PalmRecordList list;
    run.records = &list;
    ReadRecords(run, list, slow);
    // A record function that answers 0 stops the loop and, through the flag, the passes after it.
    for (size_t i = 0; i < list.Count() && run.ok; ++i) {
        if (!record(run, list.Get(i)))
            run.ok = false;
        SyncYieldCycles(1);
    }
    if (run.ok)
        desktop(run);
    if (run.ok)
        DeletedObjectPass(run, deletedType);
    // Last, because the marks are what a fast run reads by: after a failure they remain, and the
    // next run sees the same records again.
    if (run.ok && SyncResetSyncFlags(db) != PalmSyncOk)
        run.ok = false;
    SyncCloseDB(db);
    // The list is local to this call, so the context must not keep its address. The answer is true
    // even after a failed pass; run.ok tells of that.
    run.records = nullptr;
    return true;
}

}   // namespace

int32_t ConduitCalendarId(OmbraKalender& engine, int32_t stored)
{
    if (engine.GetBenutzer(stored))
        return stored;
    const OmbraBenutzer* first = engine.GetBenutzer();
    return first ? first->GetId() : 0;
}

long RunConduitSession(OmbraKalender& engine, long platz, const PalmSyncProperties* properties)
{
    const ConduitSettings settings = ConduitSettings::Load(engine, platz);
    const int32_t kalId = ConduitCalendarId(engine, settings.kalId);
    const OmbraBenutzer* calendar = engine.GetBenutzer(kalId);
    // Checked again after the fallback to the first calendar, which may be missing or belong to
    // another server.
    if (!calendar || calendar->GetServerName().Length() > 0) {
        ConduitLog(IDS_CALENDAR_CONFIG, PalmLogMessage);
        return ConduitBadCalendar;
    }
    // Without a name the login without name and password: the engine has one only when an
    // administrator made a login of the empty name with the empty password.
    if (settings.userName.empty())
        engine.Login(nullptr, nullptr);
    else
        engine.Login(settings.userName.c_str(), settings.password.c_str());
    if (!engine.IsLoggedIn()) {
        ConduitLog(IDS_NO_USERNAME, PalmLogMessage);
        return ConduitLoginFailed;
    }

    PalmConduitHandle conduit = 0;
    if (SyncRegisterConduit(&conduit) != PalmSyncOk)
        return ConduitNoConnection;
    PalmUserInfo user;
    if (SyncReadUserID(&user) != PalmSyncOk) {
        SyncUnRegisterConduit(conduit);
        return ConduitNoConnection;
    }
    const uint32_t partnerId = user.userId;
    // Missing properties or a sync type other than fast mean a slow run; the partner check below
    // can only turn fast into slow.
    bool slow = !properties || properties->syncType != PalmSyncFast;
    if (PartnerCalendar(engine, partnerId) != kalId)
        slow = true;

    PalmSyncContext run(engine, kalId, partnerId, settings.skipPrivate);
    long result = ConduitOk;
    if (!SyncDatabase(run, "DatebookDB", slow, &SyncDatebookRecord, &DatebookDesktopPass, PalmLinkDatebook)) {
        run.ok = false;
        result = ConduitNoDatebook;
    } else if (run.ok) {
        if (!SyncDatabase(run, "ToDoDB", slow, &SyncToDoRecord, &ToDoDesktopPass, PalmLinkToDo))
            result = ConduitNoToDo;
        else if (run.ok && StorePartnerCalendar(engine, partnerId, kalId) != 0)
            run.ok = false;
    }
    SyncUnRegisterConduit(conduit);
    // Only an otherwise good result becomes ConduitIncomplete; a database that could not be opened
    // keeps its own code.
    if (result == ConduitOk && !run.ok)
        result = ConduitIncomplete;
    return result;
}
