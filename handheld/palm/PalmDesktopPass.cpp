/*
 * Carries the desktop's changes to the handheld. The object passes collect ids first and then take
 * the objects one at a time under the table lock, where the object's link to this partner decides
 * whether a record is created, rewritten, deleted or left alone. A further pass works from the
 * stored links themselves and deletes the records they name. The run context is shared by all of
 * them: a failed read, write or delete on the handheld clears run.ok, and the loops stop there.
 */
#include "PalmDesktopPass.h"

#include "ConduitSave.h"
#include "ConduitStrings.h"
#include "ConduitTexts.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "OmbraKalender.h"
#include "PalmLinks.h"
#include "PalmRecordFamily.h"
#include "PalmSyncApi.h"

#include <cstring>
#include <vector>

namespace {

// Collects the ids and ends its transaction before any object is handled, so the later writes do
// not run inside this selection. If the transaction cannot begin, the list is empty, just as for a
// table without matches.
std::vector<int32_t> ObjectIds(FileSet* fs, long table, TBed* condition)
{
    std::vector<int32_t> ids;
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return ids;
    KalSelect sel(fs, table, condition);
    ids.reserve(size_t(sel.Count()));
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (r && !r.IsNew())
            ids.push_back(r.Long(KalObjectField::Id));
    }
    tx.Commit();
    return ids;
}

class DesktopObject {
public:
    DesktopObject(PalmSyncContext& run, PalmRecordFamily& family) : m_run(run), m_family(family) {}

    void Handle(OmbraObject& o, int saveKind);

private:
    void Fail(int id, int activity)
    {
        ConduitLog(id, activity);
        m_run.ok = false;
    }
    // The object written to the handheld as record id (0: a new record), over base when given.
    void Write(OmbraObject& o, int mapKind, int saveKind, uint32_t id, const PalmRawRecord* base)
    {
        PalmRawRecord out;
        // An object that cannot be packed is passed over without clearing run.ok, so the pass goes
        // on with the next one.
        if (!m_family.PackObject(o, mapKind, base, out))
            return;
        out.dbHandle = m_run.db;
        out.recordId = id;
        out.category = 0;
        if (SyncWriteRec(&out) != PalmSyncOk) {
            Fail(IDS_WRITE_ERROR, PalmLogWriteError);
            return;
        }
        auto copy = o.GetCopy();
        // The link is saved after the write has succeeded, because for a new record the handheld
        // assigns the id that the link has to hold.
        m_family.SaveLink(m_run, out, o, m_family.PairedType(), 0, saveKind, copy.get(), 0);
    }

    PalmSyncContext& m_run;
    PalmRecordFamily& m_family;
};

// Decides what happens to one object. Without a link it is a candidate for a new record; with one,
// it matters whether it changed since the last sync and whether it is still in the synchronised
// calendar.
void DesktopObject::Handle(OmbraObject& o, int saveKind)
{
    const std::string prefix = PalmPartnerPrefix(m_run.partnerId);
    const OmbraObject::ExternalRef* link = nullptr;
    OmbraObject::ExternalRef ref, found;
    for (int i = 0; o.GetExternalRef(i, ref); ++i) {
        if (std::strncmp(ref.Text, prefix.c_str(), prefix.size()) != 0)
            continue;
        // An archived link ends the matter at once, even when a paired link was found before it.
        // Among paired links the first one counts.
        if (ref.Kind == m_family.ArchivedType())
            return;
        if (ref.Kind == m_family.PairedType() && !link) {
            found = ref;
            link = &found;
        }
    }
    // A recurring object is mapped with the kind one above its single kind, while saving and links
    // go on using the single kind.
    const int mapKind = m_family.IsDatebook() ? (o.IsWiederkehrend() ? saveKind + 1 : saveKind) : KalObjectAufgabe;
    const bool inCalendar = o.GetIdList().IsIdIn(m_run.kalId);
    const bool filtered = o.GetPrivate() && m_run.skipPrivate;
    if (!link) {
        if (inCalendar && !filtered && m_run.engine.CanSeeObject(&o))
            Write(o, mapKind, saveKind, 0, nullptr);
        return;
    }
    uint32_t x = 0;
    // A linked object that is now filtered out keeps its record on the handheld untouched. Records
    // found in run.records are skipped too; that list may be absent.
    if (filtered || !PalmRecordIdOfLink(link->Text, x) || (m_run.records && m_run.records->Find(x)))
        return;
    if (!IsChangedSinceSync(o, *link)) {
        // An unchanged object that still has its link but is missing from the calendar is put back
        // into it; nothing is sent to the handheld.
        if (!inCalendar) {
            auto copy = o.GetCopy();
            o.GetIdList().AddId(m_run.kalId);
            SaveObjectByType(saveKind, copy.get(), &o, m_run.engine, 1);
        }
        return;
    }
    if (inCalendar) {
        if (!m_run.engine.CanSeeObject(&o))
            return;
        PalmRawRecord read;
        read.dbHandle = m_run.db;
        read.recordId = x;
        read.data = m_run.readBuffer.data();
        read.bufferSize = uint32_t(m_run.readBuffer.size());
        // The present record is read first, as the base for the new one. If it is gone, the object
        // is written as a new record with id 0; if it is marked deleted, its id is reused without
        // a base.
        long rc = SyncReadRecordById(&read);
        if (rc == PalmSyncErrNotFound) {
            Write(o, mapKind, saveKind, 0, nullptr);
        } else if (rc != PalmSyncOk) {
            Fail(IDS_READ_BY_ID_ERROR, PalmLogReadError);
        } else {
            Write(o, mapKind, saveKind, x, (read.attributes & PalmRecDeleted) ? nullptr : &read);
        }
        return;
    }
    PalmRawRecord gone;
    gone.dbHandle = m_run.db;
    gone.recordId = x;
    long rc = SyncDeleteRec(&gone);
    // A record that is already gone counts as deleted. On any other error the function leaves
    // before the link is removed, so object and record stay connected.
    if (rc != PalmSyncOk && rc != PalmSyncErrNotFound) {
        Fail(IDS_WRITE_ERROR, PalmLogDeleteError);
        return;
    }
    auto copy = o.GetCopy();
    DeleteLink(m_run.partnerId, o, m_run.engine, saveKind, copy.get(), 0);
}

// Every object of the ids (of the wanted kinds) through the family's desktop rules.
void Pass(PalmSyncContext& run, PalmRecordFamily& family, const std::vector<int32_t>& ids, int saveKind)
{
    DesktopObject step(run, family);
    for (size_t i = 0; i < ids.size() && run.ok; ++i) {
        // Gives HotSync time to keep the connection to the handheld alive during a long pass.
        SyncYieldCycles(1);
        // Every object is handled under the changing table lock: the pass writes links.
        run.engine.LockTables(0);
        int32_t kind = 0;
        std::unique_ptr<OmbraObject> o = run.engine.GetObjectById(ids[i], &kind);
        // The object may have vanished since its id was collected, hence the null test. The to-do
        // pass also insists on the plain task kind.
        if (o && KalSchema::ObjectTableOf(kind) == KalSchema::ObjectTableOf(saveKind) &&
            (family.IsDatebook() || kind == KalObjectAufgabe))
            step.Handle(*o, saveKind);
        run.engine.UnLockTables();
    }
}

}   // namespace

void DatebookDesktopPass(PalmSyncContext& run)
{
    auto family = PalmRecordFamily::Datebook();
    FileSet* fs = run.engine.GetFileSet();
    Pass(run, *family, ObjectIds(fs, KalTable::Appointment, nullptr), KalObjectTermin);
    if (run.ok)
        Pass(run, *family, ObjectIds(fs, KalTable::Event, nullptr), KalObjectEreignis);
}

void ToDoDesktopPass(PalmSyncContext& run)
{
    auto family = PalmRecordFamily::ToDo();
    // Field 2 of a task is its first day, 1 for a recurring task: comparison 8 (not equal)
    // selects the tasks that do not recur.
    TBed single(KalObjectField::Datum1, TBed::NotEqual, 1L);
    Pass(run, *family, ObjectIds(run.engine.GetFileSet(), KalTable::Task, &single), KalObjectAufgabe);
}

// Works from the link table instead of the objects: every link of this partner with the given kind
// has its record deleted and is then removed itself.
void DeletedObjectPass(PalmSyncContext& run, int type)
{
    namespace F = KalRefField;
    // A copy of what is needed from a link row, so that no row is used after the transaction has
    // ended.
    struct Left {
        int32_t objectId;
        int16_t position;
        std::string text;
    };
    FileSet* fs = run.engine.GetFileSet();
    const std::string prefix = PalmPartnerPrefix(run.partnerId);
    std::vector<Left> refs;
    {
        KalTransaction tx(1);
        if (tx.Begun() != 0)
            return;
        TBed cond(new TBed(F::Kind, TBed::Equal, long(type)), TBed::And,
                  new TBed(F::Text, TBed::BeginsWith, prefix.c_str()));
        KalSelect sel(fs, KalTable::ExternalRef, &cond);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (r && !r.IsNew())
                refs.push_back({r.Long(F::ObjectId), int16_t(r.Long(F::Position)), r.Text(F::Text)});
        }
        tx.Commit();
    }
    for (const auto& ref : refs) {
        if (!run.ok)
            break;
        uint32_t recordId = 0;
        if (!PalmRecordIdOfLink(ref.text.c_str(), recordId))
            continue;
        PalmRawRecord gone;
        gone.dbHandle = run.db;
        gone.recordId = recordId;
        // The handheld comes first: if this fails, the link is still there to name the record.
        long rc = SyncDeleteRec(&gone);
        if (rc != PalmSyncOk && rc != PalmSyncErrNotFound) {
            ConduitLog(IDS_WRITE_ERROR, PalmLogDeleteError);
            run.ok = false;
            break;
        }
        run.engine.LockTables(0);
        KalKey key;
        key.Long(ref.objectId).Int(ref.position);
        // The row is looked up again by object id and position, since it was read before the lock
        // was taken and may be gone by now.
        KalRow row = KalRow::ByKey(fs, KalTable::ExternalRef, key.Data());
        if (row && !row.IsNew())
            row.Delete();
        WriteFingerprint(fs, ref.objectId, run.partnerId, "");
        run.engine.UnLockTables();
    }
}
