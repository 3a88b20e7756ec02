/*
 * Gives the synchronisation one interface for two kinds of handheld record, so that the same steps
 * can serve appointments and events as well as tasks. Records coming in are unpacked, turned into
 * a desktop object and saved together with their link; objects going out are packed into a record,
 * and their link is saved by a separate call. Both classes leave link and fingerprint work to the
 * PalmLinks functions and differ in the record class, the link types and the object kind they pass
 * on.
 */
#include "PalmRecordFamily.h"

#include "ConduitStrings.h"
#include "ConduitTexts.h"
#include "OmbraKalender.h"
#include "PalmDatebookRecord.h"
#include "PalmLinks.h"
#include "PalmToDoRecord.h"

namespace {

bool IsPrivateRecord(const PalmRawRecord& r)
{
    return (r.attributes & PalmRecPrivate) != 0;
}

// Anything that is not an appointment or an event is cast to a task, so no other type of object
// may be passed in.
std::string TextOf(const OmbraObject& o)
{
    switch (o.GetKalObjectType()) {
    case KalObjectTermin:
    case KalObjectTerminW: return static_cast<const OmbraTermin&>(o).GetText().GetS();
    case KalObjectEreignis:
    case KalObjectEreignisW: return static_cast<const OmbraEreignis&>(o).GetText().GetS();
    default: return static_cast<const OmbraAufgabe&>(o).GetText().GetS();
    }
}

// The log lines of an object that cannot become a record.
bool Packed(int result, const OmbraObject& object)
{
    if (result == PalmPackOk)
        return true;
    // Writes two lines, the reason and then the object's text, so that the user can tell which
    // entry was left out.
    ConduitLog(result == PalmPackTooLarge ? IDS_TOO_LARGE : IDS_OUT_OF_RANGE, PalmLogMessage);
    ConduitLogText(TextOf(object), PalmLogMessage);
    return false;
}

// Serves appointments and events together, which is why the object kind k is passed through
// instead of being fixed as it is for tasks.
class DatebookFamily : public PalmRecordFamily {
public:
    int PairedType() const override { return PalmLinkDatebook; }
    int ArchivedType() const override { return PalmLinkDatebookArchived; }
    bool IsDatebook() const override { return true; }
    int LinkKind(int k) const override { return k; }

    int Readable(const PalmRawRecord& record) const override
    {
        PalmDatebookRecord r;
        return r.Unpack(record.data, record.recordSize, IsPrivateRecord(record)) == 0;
    }

    int HandheldChanged(PalmSyncContext& run, int32_t objectId, const PalmRawRecord& record) const override
    {
        return IsPalmRecordChanged(objectId, run.partnerId, record, run.engine);
    }

    int Same(PalmSyncContext& run, const PalmRawRecord& record, const OmbraObject& object, int k) const override
    {
        return RecordMatchesObject(run.engine, record, object, k);
    }

    int NewFromRecord(PalmSyncContext& run, const PalmRawRecord& record, int type) const override
    {
        PalmDatebookRecord r;
        if (r.Unpack(record.data, record.recordSize, IsPrivateRecord(record)) != 0)
            return 0;
        // Owns the object that ToObject creates, while n only points to it; it must therefore live
        // until the link is saved.
        std::unique_ptr<OmbraObject> made;
        int kind = 0;
        OmbraObject* n = r.ToObject(nullptr, 0, made, kind, run.engine, run.kalId);
        if (!n)
            return 0;
        // No stored copy is passed because the object is new. The link counts as a change, so the
        // sequence number goes up by one.
        return SaveDatebookLink(record, run.partnerId, *n, type, run.engine, 1, kind, nullptr, 1);
    }

    int UpdateFromRecord(PalmSyncContext& run, OmbraObject& object, int k, const PalmRawRecord& record,
                         int type) const override
    {
        PalmDatebookRecord r;
        if (r.Unpack(record.data, record.recordSize, IsPrivateRecord(record)) != 0)
            return 0;
        // Must be taken before ToObject, which may write into the object itself; the save needs
        // the state from before.
        std::unique_ptr<OmbraObject> copy = object.GetCopy();
        std::unique_ptr<OmbraObject> made;
        int kind = 0;
        OmbraObject* n = r.ToObject(&object, k, made, kind, run.engine, run.kalId);
        if (!n)
            return 0;
        // ToObject answers either the given object, which is saved against its copy, or a
        // different one, which is saved as new without a copy.
        int saved = SaveDatebookLink(record, run.partnerId, *n, type, run.engine, 1, kind,
                                     n == &object ? copy.get() : nullptr, 1);
        // The old object goes only after its replacement is saved, so a failed save does not lose
        // the entry on the desktop. Its own reference and fingerprint for this partner go with it,
        // which keeps the next run from taking this for a deletion by the user.
        if (saved && n != &object)
            DeleteDesktopObject(run.engine, *copy, k, run.partnerId);
        return saved;
    }

    bool PackObject(const OmbraObject& object, int k, const PalmRawRecord* base, PalmRawRecord& out) override
    {
        m_record = PalmDatebookRecord();
        // Starting from the handheld's record keeps whatever FromObject does not set. When the
        // base cannot be read, a fresh record replaces it, so that no half-read fields get into
        // the result.
        if (base && m_record.Unpack(base->data, base->recordSize, IsPrivateRecord(*base)) != 0)
            m_record = PalmDatebookRecord();
        m_record.FromObject(object, k);
        return Packed(m_record.Pack(out), object);
    }

    int SaveLink(PalmSyncContext& run, const PalmRawRecord& record, OmbraObject& object, int type, int newChange, int k,
                 OmbraObject* copy, int flag) const override
    {
        return SaveDatebookLink(record, run.partnerId, object, type, run.engine, newChange, k, copy, flag);
    }

private:
    // Keeps the record of the last PackObject call; the next call starts it afresh.
    PalmDatebookRecord m_record;
};

// Tasks have a single object kind, so the kind arguments are ignored and KalObjectAufgabe is used.
// The casts to OmbraAufgabe are unchecked and rely on callers passing only tasks.
class ToDoFamily : public PalmRecordFamily {
public:
    int PairedType() const override { return PalmLinkToDo; }
    int ArchivedType() const override { return PalmLinkToDoArchived; }
    bool IsDatebook() const override { return false; }
    int LinkKind(int) const override { return KalObjectAufgabe; }

    int Readable(const PalmRawRecord& record) const override
    {
        PalmToDoRecord r;
        return r.Unpack(record.data, record.recordSize) == 0;
    }

    int HandheldChanged(PalmSyncContext& run, int32_t objectId, const PalmRawRecord& record) const override
    {
        return IsToDoRecordChanged(objectId, run.partnerId, record, run.engine);
    }

    int Same(PalmSyncContext& run, const PalmRawRecord& record, const OmbraObject& object, int) const override
    {
        return ToDoRecordMatchesTask(run.engine, record, static_cast<const OmbraAufgabe&>(object));
    }

    int NewFromRecord(PalmSyncContext& run, const PalmRawRecord& record, int type) const override
    {
        PalmToDoRecord r;
        if (r.Unpack(record.data, record.recordSize) != 0)
            return 0;
        std::unique_ptr<OmbraAufgabe> task = run.engine.CreateAufgabe();
        // The id list is emptied before ToAufgabe receives the calendar id, so nothing that a new
        // task starts with remains in it.
        task->GetIdList().ClearList();
        r.ToAufgabe(*task, run.kalId);
        return SaveToDoLink(record, run.partnerId, *task, type, run.engine, 1, nullptr, 1);
    }

    int UpdateFromRecord(PalmSyncContext& run, OmbraObject& object, int, const PalmRawRecord& record,
                         int type) const override
    {
        PalmToDoRecord r;
        if (r.Unpack(record.data, record.recordSize) != 0)
            return 0;
        // Taken before ToAufgabe overwrites the task. A task is always changed in place, so there
        // is no replacement and no old object to delete as there is for the Datebook.
        std::unique_ptr<OmbraObject> copy = object.GetCopy();
        r.ToAufgabe(static_cast<OmbraAufgabe&>(object), run.kalId);
        return SaveToDoLink(record, run.partnerId, object, type, run.engine, 1, copy.get(), 1);
    }

    bool PackObject(const OmbraObject& object, int, const PalmRawRecord* base, PalmRawRecord& out) override
    {
        m_record = PalmToDoRecord();
        // As for the Datebook, a base that cannot be read is dropped entirely and the task alone
        // fills the record.
        if (base && m_record.Unpack(base->data, base->recordSize) != 0)
            m_record = PalmToDoRecord();
        m_record.FromAufgabe(static_cast<const OmbraAufgabe&>(object));
        return Packed(m_record.Pack(out), object);
    }

    int SaveLink(PalmSyncContext& run, const PalmRawRecord& record, OmbraObject& object, int type, int newChange, int,
                 OmbraObject* copy, int flag) const override
    {
        return SaveToDoLink(record, run.partnerId, object, type, run.engine, newChange, copy, flag);
    }

private:
    PalmToDoRecord m_record;
};

}   // namespace

// The two factories are the only way to the classes from outside, since those are local to this
// source; callers work through the base class alone.
std::unique_ptr<PalmRecordFamily> PalmRecordFamily::Datebook()
{
    return std::make_unique<DatebookFamily>();
}

std::unique_ptr<PalmRecordFamily> PalmRecordFamily::ToDo()
{
    return std::make_unique<ToDoFamily>();
}
