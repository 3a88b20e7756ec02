#include "PalmRecordSync.h"

#include "ConduitStrings.h"
#include "ConduitTexts.h"
#include "OmbraKalender.h"
#include "PalmLinks.h"
#include "PalmRecordFamily.h"
#include "PalmSyncApi.h"

#include <cstdio>

namespace {

// One record of the handheld pass with the steps the decision tables are made of.
class RecordStep {
public:
    // Keeps references only, so the run, the family and the record must outlive the step. The link
    // text is built once and serves every lookup.
    RecordStep(PalmSyncContext& run, PalmRecordFamily& family, const PalmRawRecord& record)
        : m_run(run), m_family(family), m_record(record), m_text(PalmLinkText(run.partnerId, record.recordId))
    {
    }

    int Run();

private:
    void Row(PalmSyncRow row) { m_run.lastRow = row; }
    void Deleted();
    void Archived();
    void Other();

    // delete R: not found counts as deleted.
    void DeleteRecord()
    {
        // The call takes a descriptor it may change, and m_record is const, so it gets a copy.
        PalmRawRecord r = m_record;
        long rc = SyncDeleteRec(&r);
        if (rc != PalmSyncOk && rc != PalmSyncErrNotFound)
            Fail(PalmLogDeleteError);
    }
    void Fail(int activity)
    {
        ConduitLog(IDS_WRITE_ERROR, activity);
        m_run.ok = false;
    }
    int NewFromRecord(int type) { return m_family.NewFromRecord(m_run, m_record, type); }
    int Update(OmbraObject& o, int k, int type) { return m_family.UpdateFromRecord(m_run, o, k, m_record, type); }
    // write O over R: from R as read or from an empty record.
    void WriteOver(bool fromEmpty, int activity, int16_t category)
    {
        PalmRawRecord out;
        // An object that cannot be packed leaves the record and the link alone and does not clear
        // the run flag, so the pass goes on.
        if (!m_family.PackObject(*m_o, m_k, fromEmpty ? nullptr : &m_record, out))
            return;
        // The write must hit the record that was read, also when packing began from an empty one,
        // so handle and id are taken from m_record.
        out.dbHandle = m_record.dbHandle;
        out.recordId = m_record.recordId;
        out.category = category;
        if (SyncWriteRec(&out) != PalmSyncOk) {
            Fail(activity);
            return;
        }
        auto copy = m_o->GetCopy();
        // The link is saved from the record just written, not from the one read, and only after
        // the write succeeded.
        m_family.SaveLink(m_run, out, *m_o, m_family.PairedType(), 0, m_k, copy.get(), 0);
    }
    int Unlink()
    {
        auto copy = m_o->GetCopy();
        return DeleteLink(m_run.partnerId, *m_o, m_run.engine, m_family.LinkKind(m_k), copy.get(), 0);
    }
    void TakeBoth(int type)
    {
        // The new object takes over the same link text, so it is made only once the old object has
        // let go of it.
        if (Unlink())
            NewFromRecord(type);
    }
    void Claim()
    {
        // The copy is taken before the calendar is added, so SaveLink gets the object's earlier
        // state beside the new one.
        auto copy = m_o->GetCopy();
        m_o->GetIdList().AddId(m_run.kalId);
        m_family.SaveLink(m_run, m_record, *m_o, m_family.PairedType(), 1, m_k, copy.get(), 1);
    }
    bool InCalendar() const { return m_o->GetIdList().IsIdIn(m_run.kalId); }
    int DesktopChanged() const
    {
        OmbraObject::ExternalRef link;
        // With no stored link there is nothing to compare against, and the object counts as
        // changed. In Deleted this means that an object in the calendar is written back rather
        // than deleted.
        if (!m_o->GetExternalRef(m_text.c_str(), m_family.PairedType(), link))
            return 1;
        return IsChangedSinceSync(*m_o, link);
    }
    int HandheldChanged() const { return m_family.HandheldChanged(m_run, m_o->GetId(), m_record); }
    int Same() const { return m_family.Same(m_run, m_record, *m_o, m_k); }

    PalmSyncContext& m_run;
    PalmRecordFamily& m_family;
    const PalmRawRecord& m_record;
    const std::string m_text;
    std::unique_ptr<OmbraObject> m_o;
    int m_k = 0;
};

// Both early exits come before LockTables, so they need no unlocking. The lookup and the whole
// decision run under the lock, and the row methods return normally to reach the one unlock below.
int RecordStep::Run()
{
    m_run.lastRow = PalmRowNone;
    if (m_family.IsDatebook() && m_run.skipPrivate && (m_record.attributes & PalmRecPrivate))
        return 1;
    // A record the conduit cannot read is left as it is, on both sides.
    if (!(m_record.attributes & PalmRecDeleted) && !m_family.Readable(m_record)) {
        char line[300];
        std::snprintf(line, sizeof line, ConduitText(IDS_MALFORMED_RECORD).c_str(), (unsigned long)m_record.recordId);
        ConduitLogText(line, PalmLogReadError);
        return 1;
    }
    m_run.engine.LockTables(0);
    int32_t kind = 0;
    m_o = m_run.engine.GetObjectByExtRef(m_text.c_str(), m_family.PairedType(), &kind);
    m_k = kind;
    // Deleted is tested first, so a record with both the deleted and the archived bit is handled
    // as deleted.
    if (m_record.attributes & PalmRecDeleted)
        Deleted();
    else if (m_record.attributes & PalmRecArchived)
        Archived();
    else
        Other();
    m_run.engine.UnLockTables();
    m_o.reset();
    return m_run.ok ? 1 : 0;
}

void RecordStep::Deleted()
{
    if (!m_o) {
        Row(PalmRowD1);
        DropDeletedRef(m_run.engine, m_run.partnerId, m_record.recordId);
        DeleteRecord();
    } else if (!InCalendar()) {
        Row(PalmRowD4);
        Unlink();
        DeleteRecord();
    } else if (DesktopChanged()) {
        Row(PalmRowD2);
        // Run does not check whether a deleted record can be read, so its content is no base for
        // packing. The category is passed on here, while the other rows that write over a record
        // pass 0.
        WriteOver(true, PalmLogArchiveError, m_record.category);
    } else {
        Row(PalmRowD3);
        DeleteDesktopObject(m_run.engine, *m_o, m_family.LinkKind(m_k), m_run.partnerId);
        DeleteRecord();
    }
}

// The handheld record is deleted after a successful save wherever its content has to reach the
// desktop first. If the save fails, the record stays and its content is not lost.
void RecordStep::Archived()
{
    const int archived = m_family.ArchivedType();
    if (!m_o) {
        int32_t deletedObject = 0;
        // There is no live object here, so a reference that is still found belongs to a deleted
        // one. It is dropped before the new object takes the same text.
        if (FindExternalRef(m_run.engine, m_text.c_str(), &deletedObject)) {
            Row(PalmRowA6);
            DropDeletedRef(m_run.engine, m_run.partnerId, m_record.recordId);
            if (NewFromRecord(archived))
                DeleteRecord();
            return;
        }
        std::unique_ptr<OmbraObject> holder = m_run.engine.GetObjectByExtRef(m_text.c_str(), archived);
        if (holder) {
            Row(PalmRowA7);
            DeleteRecord();
            return;
        }
        Row(PalmRowA8);
        if (NewFromRecord(archived))
            DeleteRecord();
        return;
    }
    const int desktop = DesktopChanged();
    const int handheld = HandheldChanged();
    if (desktop && handheld) {
        if (Same()) {
            Row(PalmRowA1);
            auto copy = m_o->GetCopy();
            m_o->GetIdList().AddId(m_run.kalId);
            int saved = m_family.SaveLink(m_run, m_record, *m_o, archived, 1, m_k, copy.get(), 1);
            // A ToDo record goes only when its content is safe on the desktop.
            if (saved || m_family.IsDatebook())
                DeleteRecord();
        } else {
            Row(PalmRowA2);
            if (Unlink()) {
                NewFromRecord(archived);
                // The record stays on the handheld as it was, no longer archived.
                PalmRawRecord back = m_record;
                back.attributes = m_family.IsDatebook() ? (m_record.attributes & PalmRecPrivate) : 0;
                if (SyncWriteRec(&back) != PalmSyncOk)
                    Fail(PalmLogWriteError);
            }
        }
    } else if (desktop) {
        if (InCalendar()) {
            Row(PalmRowA3);
            WriteOver(false, PalmLogWriteError, 0);
        } else {
            Row(PalmRowA4);
            if (Unlink() && NewFromRecord(archived))
                DeleteRecord();
        }
    } else {
        // This branch also takes a record that did not change either, because the link still has
        // to turn from the paired into the archived type.
        Row(PalmRowA5);
        if (Update(*m_o, m_k, archived))
            DeleteRecord();
    }
}

void RecordStep::Other()
{
    const int paired = m_family.PairedType();
    if (!m_o) {
        int32_t deletedObject = 0;
        if (FindExternalRef(m_run.engine, m_text.c_str(), &deletedObject)) {
            // The deleted object's id is passed directly, since the HandheldChanged member reads
            // the id from m_o, which is null here.
            if (m_family.HandheldChanged(m_run, deletedObject, m_record)) {
                Row(PalmRowM11);
                DropDeletedRef(m_run.engine, m_run.partnerId, m_record.recordId);
                NewFromRecord(paired);
            } else {
                Row(PalmRowM12);
                DropDeletedRef(m_run.engine, m_run.partnerId, m_record.recordId);
                DeleteRecord();
            }
            return;
        }
        int32_t kind4 = 0;
        std::unique_ptr<OmbraObject> o4 =
            m_run.engine.GetObjectByExtRef(m_text.c_str(), m_family.ArchivedType(), &kind4);
        if (o4) {
            Row(PalmRowM13);
            // The archived type is kept, so the object does not become a paired one just because
            // its record is still on the handheld.
            Update(*o4, kind4, m_family.ArchivedType());
            return;
        }
        Row(PalmRowM14);
        NewFromRecord(paired);
        return;
    }
    const int handheld = HandheldChanged();
    const int desktop = DesktopChanged();
    if (InCalendar()) {
        if (handheld && desktop) {
            if (Same()) {
                Row(PalmRowM1);
                auto copy = m_o->GetCopy();
                // Both sides already agree, so only the link is saved anew; without that both
                // would count as changed again in the next run.
                m_family.SaveLink(m_run, m_record, *m_o, paired, 0, m_k, copy.get(), 0);
            } else {
                Row(PalmRowM2);
                TakeBoth(paired);
            }
        } else if (handheld) {
            Row(PalmRowM3);
            Update(*m_o, m_k, paired);
        } else if (desktop) {
            Row(PalmRowM4);
            WriteOver(false, PalmLogArchiveError, 0);
        } else {
            Row(PalmRowM5);
        }
        return;
    }
    if (handheld && desktop) {
        Row(PalmRowM6);
        TakeBoth(paired);
    } else if (handheld) {
        if (Same()) {
            Row(PalmRowM7);
            Claim();
        } else {
            Row(PalmRowM8);
            TakeBoth(paired);
        }
    } else if (!desktop) {
        Row(PalmRowM9);
        Claim();
    } else {
        // Only the link and the handheld record go; the object stays on the desktop.
        Row(PalmRowM10);
        Unlink();
        DeleteRecord();
    }
}

}   // namespace

int SyncDatebookRecord(PalmSyncContext& run, const PalmRawRecord& record)
{
    // The family owns the bytes PackObject fills in, so it has to live until Run has returned.
    auto family = PalmRecordFamily::Datebook();
    return RecordStep(run, *family, record).Run();
}

int SyncToDoRecord(PalmSyncContext& run, const PalmRawRecord& record)
{
    auto family = PalmRecordFamily::ToDo();
    return RecordStep(run, *family, record).Run();
}
