// SyncPartnerManager: the reconciliation of one object, the operation list's transfer and the
// save reports (rules in SyncPartnerManager.h).
#include <cstdlib>
#include <cstring>

#include "ChangeListText.h"
#include "FileManager.h"
#include "KalObjectLine.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "SyncPartnerManager.h"

namespace {

// Marks the external references that belong to the synchronisation. Adding, finding and deleting
// all use it, so references of other kinds on the same object are left alone.
constexpr int32_t RefKind = 7;

// Choice returns this as its error text, so an abort travels up the same way as a real error.
const char AbortByUser[] = "Abort by user";

// Builds the reference text that FindReference takes apart again: prefix "abc#" and id 42 give
// "abc#42".
String IdText(const String& prefix, int32_t id)
{
    String s(prefix);
    s.ZAdd(long(id));
    return s;
}

// The stamp (date, time, change number) describes the counterpart at the last synchronisation;
// IsChanged later compares against it.
void AddReference(OmbraObject* target, const String& prefix, int32_t id, XDatum date, XTime time, int32_t seq)
{
    OmbraObject::ExternalRef ref;
    ref.SetText(IdText(prefix, id));
    ref.Kind = RefKind;
    ref.Datum = date;
    ref.Zeit = time;
    ref.SeqNo = seq;
    target->AddExternalRef(ref);
}

// An object without any calendar counts as deleted or not yet stored throughout this code, and so
// does a null pointer.
int HasCalendar(const OmbraObject* o)
{
    return o && o->GetIdList().GetCount() > 0;
}

// The local version is the later one (ties of date and time go to the greater or equal number).
int LocalIsLater(const OmbraObject* local, const OmbraObject* remote)
{
    // The date decides first, then the time, then the change number; a full tie goes to the local
    // side.
    if (local->GetLastModifiedDate() != remote->GetLastModifiedDate())
        return local->GetLastModifiedDate() > remote->GetLastModifiedDate();
    if (local->GetLastModifiedTime().GetValue() != remote->GetLastModifiedTime().GetValue())
        return remote->GetLastModifiedTime() < local->GetLastModifiedTime();
    return local->GetSeqNoChange() >= remote->GetSeqNoChange();
}

}   // namespace

// ---- pieces -----------------------------------------------------------------------------------------

std::unique_ptr<OmbraObject> SyncPartnerManager::NewObjectOfKind(int kind)
{
    switch (kind) {
    case KalObjectTermin: return std::make_unique<OmbraTermin>();
    case KalObjectTerminW: return std::make_unique<OmbraTerminW>();
    case KalObjectAufgabe: return std::make_unique<OmbraAufgabe>();
    case KalObjectAufgabeW: return std::make_unique<OmbraAufgabeW>();
    case KalObjectEreignis: return std::make_unique<OmbraEreignis>();
    case KalObjectEreignisW: return std::make_unique<OmbraEreignisW>();
    default: return nullptr;
    }
}

// Takes the first reference of the right kind and prefix. Callers test Id: 0 means that there is
// no usable reference.
SyncReference SyncPartnerManager::FindReference(const OmbraObject* object, const String& prefix)
{
    SyncReference result;
    if (!object)
        return result;
    size_t n = size_t(prefix.Length());
    OmbraObject::ExternalRef ref;
    for (int i = 0; object->GetExternalRef(i, ref); ++i) {
        // The prefix ends in "#", so the comparison cannot confuse two calendars whose ids begin
        // alike: "abc#" does not match "abcd#5".
        if (ref.Kind != RefKind || std::strncmp(ref.Text, prefix.GetS(), n) != 0)
            continue;
        const char* digits = ref.Text + n;
        char* end = nullptr;
        long long v = std::strtoll(digits, &end, 10);
        // A text without digits, a value of 0 or below and one beyond 32 bits all give Id 0.
        // strtoll returns its limit on overflow, which fails the same range test.
        result.Id = (end != digits && v > 0 && v <= INT32_MAX) ? int32_t(v) : 0;
        result.Datum = ref.Datum;
        result.Zeit = ref.Zeit;
        result.SeqNo = ref.SeqNo;
        return result;
    }
    return result;
}

// A higher change number or a later date and time is enough. With a stamp of number 4 at 10:00, an
// object with number 4 at 10:05 on the same day is changed; one with number 3 at 10:00 is not.
int SyncPartnerManager::IsChanged(const OmbraObject* object, const SyncReference& stamp)
{
    if (object->GetSeqNoChange() > stamp.SeqNo)
        return 1;
    if (object->GetLastModifiedDate() > stamp.Datum)
        return 1;
    return object->GetLastModifiedDate() == stamp.Datum && stamp.Zeit < object->GetLastModifiedTime();
}

// Stricter than a negated IsChanged: an object that is older than the stamp also counts as
// different here.
int SyncPartnerManager::IsSameStamp(const SyncReference& stamp, const OmbraObject* object)
{
    return object->GetSeqNoChange() == stamp.SeqNo && object->GetLastModifiedDate() == stamp.Datum &&
           object->GetLastModifiedTime().GetValue() == stamp.Zeit.GetValue();
}

// Decides whether a local object takes part at all: one paired calendar is enough.
int SyncPartnerManager::IsInPairs(const OmbraObject* local, const SyncCalendarPairs& pairs)
{
    for (const SyncCalendarPair& p : pairs)
        if (local->GetIdList().IsIdIn(p.LocalKal))
            return 1;
    return 0;
}

// Brings the target's paired calendars in line with the source and leaves the others alone. With
// pairs 1-10 and 2-20, a remote object in 20 turns a local list of 1 and 5 into 2 and 5. A null
// source removes all paired calendars. The result tells whether the list changed, which
// RemoveLocally relies on.
int SyncPartnerManager::MapRemoteToLocal(OmbraObject* target, const OmbraObject* source, const SyncCalendarPairs& pairs)
{
    int changed = 0;
    for (const SyncCalendarPair& p : pairs) {
        OmbraBenIdList& list = target->GetIdList();
        if (source && source->GetIdList().IsIdIn(p.RemoteKal)) {
            if (!list.IsIdIn(p.LocalKal)) {
                list.AddId(p.LocalKal);
                changed = 1;
            }
        } else if (list.IsIdIn(p.LocalKal)) {
            list.RemoveId(p.LocalKal);
            changed = 1;
        }
    }
    return changed;
}

// The mirror of MapRemoteToLocal: here the local object is the model, and only the remote
// calendars named in the pairs are added or removed.
int SyncPartnerManager::MapLocalToRemote(const OmbraObject* source, OmbraObject* target, const SyncCalendarPairs& pairs)
{
    int changed = 0;
    for (const SyncCalendarPair& p : pairs) {
        OmbraBenIdList& list = target->GetIdList();
        if (source && source->GetIdList().IsIdIn(p.LocalKal)) {
            if (!list.IsIdIn(p.RemoteKal)) {
                list.AddId(p.RemoteKal);
                changed = 1;
            }
        } else if (list.IsIdIn(p.RemoteKal)) {
            list.RemoveId(p.RemoteKal);
            changed = 1;
        }
    }
    return changed;
}

// Replaces the target's reference to the source. A source that is null or has no calendar leaves
// the target without one, which is how a link is dissolved.
void SyncPartnerManager::SetLocalReference(OmbraObject* target, const OmbraObject* source, const String& prefix)
{
    target->DeleteExternalRefsPrefix(prefix.GetS(), RefKind);
    if (!HasCalendar(source))
        return;
    AddReference(target, prefix, source->GetId(), source->GetLastModifiedDate(), source->GetLastModifiedTime(),
                 source->GetSeqNoChange());
    // The target also takes over the source's stamp. Both objects then carry the same stamp as the
    // reference, so the next run finds neither of them changed.
    target->SetLastModified(source->GetLastModifiedDate(), source->GetLastModifiedTime());
    target->SetSeqNoChange(source->GetSeqNoChange());
}

// Same work in the other direction: the remote object gets a reference under this calendar's own
// prefix, by which a later run finds the local object again.
void SyncPartnerManager::SetRemoteReference(const OmbraObject* source, OmbraObject* target)
{
    SetLocalReference(target, source, LocalPrefix());
}

String SyncPartnerManager::LocalPrefix()
{
    String p = m_engine->GetKalUniqueId();
    p.Add("#");
    return p;
}

// Writes the reference into a freshly read copy of the stored object, not into the caller's
// object, which may be out of date. Reading, checking and saving happen under one table lock.
void SyncPartnerManager::UpdateLocalReference(int32_t id, int32_t seqNo, const OmbraObject* source,
                                              const String& prefix, int pending, int32_t pendingId)
{
    FileSet* fs = m_engine->GetFileSet();
    m_engine->LockTables(0);
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> stored = m_engine->GetObjectById(id, &kind);
    // If the object was changed since the caller read it, its number differs and the old reference
    // stays, so the next run still sees that change. A negative seqNo skips this check.
    if (stored && HasCalendar(stored.get()) && (seqNo < 0 || stored->GetSeqNoChange() == seqNo)) {
        // A pending reference names the counterpart's id but has an empty stamp; SyncLocalObject
        // recognises it in the next run.
        if (pending) {
            stored->DeleteExternalRefsPrefix(prefix.GetS(), RefKind);
            AddReference(stored.get(), prefix, pendingId, XDatum(), XTime(), 0);
        } else {
            SetLocalReference(stored.get(), source, prefix);
        }
        stored->Save(fs);
    }
    m_engine->UnLockTables();
}

// ---- the object of the local scan ---------------------------------------------------------------

String SyncPartnerManager::SyncLocalObject(int kind, OmbraObject* local, RemoteCalendar* connection, int32_t options,
                                           const SyncCalendarPairs& pairs, String& warnings, int requestMode)
{
    // The remote calendar's id is part of the prefix, so an object can hold references to several
    // partners side by side.
    String prefix = connection->GetUniqueId();
    prefix.Add("#");
    Context c{connection, options, prefix, &pairs, &warnings};
    SyncReference ref = FindReference(local, prefix);
    // No reference means the object was not synchronised with this partner before. It is created
    // there only if the options allow it and it lies in a paired calendar; a request pass skips
    // it.
    if (!ref.Id) {
        if ((options & SyncCreateRemote) && !requestMode && IsInPairs(local, pairs))
            return CreateRemote(kind, local, c);
        return "";
    }
    // In the request pass the referenced id is only announced to the connection; nothing is
    // compared or written.
    if (requestMode)
        return connection->AddObjectRequest(kind, ref.Id);

    int localChanged = IsChanged(local, ref);
    std::unique_ptr<OmbraObject> remote;
    // Three outcomes follow: an object, no object with missing still set (it is gone), or no
    // object with missing 0 (it exists but cannot be read). Only the second may be treated as a
    // deletion.
    int missing = 1;
    String error = connection->GetObjectById(kind, ref.Id, remote, local, missing, warnings);
    if (error.Length())
        return error;

    if (ref.IsPending()) {
        // The counterpart of an interrupted creation: a pair when it names this object back.
        if (remote && FindReference(remote.get(), LocalPrefix()).Id == local->GetId()) {
            // The pending reference has no stamp to compare with, so the remote object's own stamp
            // is used. If the local object is newer, it is copied again; otherwise only the
            // reference has to be completed.
            SyncReference stamp;
            stamp.Id = remote->GetId();
            stamp.Datum = remote->GetLastModifiedDate();
            stamp.Zeit = remote->GetLastModifiedTime();
            stamp.SeqNo = remote->GetSeqNoChange();
            if (IsChanged(local, stamp))
                return CopyLocalToRemote(kind, local, remote.get(), c);
            UpdateLocalReference(local->GetId(), local->GetSeqNoChange(), remote.get(), prefix);
            return "";
        }
        if (!remote && !missing)
            return "";   // it exists but may not be seen: the connection has warned
        // The counterpart was not stored or does not name this object, so the creation is started
        // again.
        if ((options & SyncCreateRemote) && IsInPairs(local, pairs))
            return CreateRemote(kind, local, c);
        return "";
    }

    if (remote) {
        SyncReference back = FindReference(remote.get(), LocalPrefix());
        int32_t backId = back.Id;
        // The remote object names another local object. If local 12 refers to remote 90 but 90
        // refers back to 7, then 90 belongs to 7 and 12 gets a counterpart of its own. Without
        // SyncCreateRemote the comparison below goes on with 90.
        if (backId != local->GetId() && backId != 0 && (options & SyncCreateRemote)) {
            if (IsInPairs(local, pairs))
                return CreateRemote(kind, local, c);
            return "";
        }
        int remoteChanged = IsChanged(remote.get(), ref);
        // Each side's reference records the last synchronisation; a run that ended between the
        // two writes leaves one record behind. A change counts only against both records.
        int backStale = backId == 0 || !IsSameStamp(back, local);
        // Comparing for equality also finds a record that is ahead of or behind its object, not
        // just a newer object.
        int refStale = !IsSameStamp(ref, remote.get());
        // Say the last run wrote the remote side with number 6 but ended before the local
        // reference, which still says 5. Both objects have 6 and look changed against 5; against
        // the back reference, which says 6, neither is. So no conflict arises and only the local
        // reference is renewed.
        if (backId == local->GetId()) {
            localChanged = localChanged && IsChanged(local, back);
            remoteChanged = remoteChanged && IsChanged(remote.get(), back);
        }
        // A stale back reference takes precedence, because writing the remote object renews the
        // local reference as well; the reverse does not hold.
        if (!localChanged && !remoteChanged)
            return Merge(kind, local, remote.get(), c,
                         backStale  ? MergeWriteRemote
                         : refStale ? MergeLocalReference
                                    : 0);
        if (localChanged && !remoteChanged)
            return CopyLocalToRemote(kind, local, remote.get(), c);
        if (!localChanged && remoteChanged)
            return CopyRemoteToLocal(kind, local, remote.get(), c);
        int32_t choice = 0;
        // Both sides changed since the last synchronisation. The tests below run in a fixed order,
        // so with several bits set doubling comes before local and local before remote. With none
        // set the pair stays as it is.
        error = Choice(kind, local, remote.get(), options, choice);
        if (error.Length())
            return error;
        if (choice & SyncConflictDouble)
            return Double(kind, local, remote.get(), c);
        if (choice & SyncConflictLocal)
            return CopyLocalToRemote(kind, local, remote.get(), c);
        if (choice & SyncConflictRemote)
            return CopyRemoteToLocal(kind, local, remote.get(), c);
        return "";
    }
    if (!missing)
        return "";   // it exists but may not be seen: the connection has warned
    // The counterpart is gone and the local object is untouched since, so the deletion is carried
    // over.
    if (!localChanged)
        return RemoveLocally(kind, local, c);
    int32_t choice = 0;
    error = Choice(kind, local, nullptr, options, choice);
    if (error.Length())
        return error;
    // A deleted side has no stamp, so Choice cannot settle the last-change rule here. It is tested
    // directly: the change to the surviving local object wins over the deletion.
    if (((choice & (SyncConflictDouble | SyncConflictLocal)) || (options & SyncConflictLastChange)) &&
        (options & SyncCreateRemote))
        return CreateRemote(kind, local, c);
    if (choice & SyncConflictRemote)
        return RemoveLocally(kind, local, c);
    return "";
}

// ---- the object of the remote scan --------------------------------------------------------------

String SyncPartnerManager::SyncRemoteObject(int kind, OmbraObject* remote, RemoteCalendar* connection, int32_t options,
                                            const SyncCalendarPairs& pairs, String& warnings)
{
    String prefix = connection->GetUniqueId();
    prefix.Add("#");
    Context c{connection, options, prefix, &pairs, &warnings};
    // The remote object's reference to this calendar leads to its local object. Without one the
    // object is new here and is created if the options allow it.
    SyncReference back = FindReference(remote, LocalPrefix());
    if (!back.Id) {
        if (options & SyncCreateLocal)
            return CreateLocal(kind, remote, c);
        return "";
    }
    // The stored object of whatever kind it is now (a single object may have become a
    // recurring one); a failure of the store ends the run and is never taken for a deletion.
    FileManager::ClearError();
    std::unique_ptr<OmbraObject> local = m_engine->GetObjectById(back.Id);
    if (!local) {
        // Works only because the error state was cleared before the read; an older error would
        // otherwise look like a failure of this one.
        if (FileManager::HasError())
            return "The local object could not be read.";
        // An empty object takes the place of the one that was not found, so that a missing object
        // and a stored one without calendars go the same way below.
        local = NewObjectOfKind(kind);
        if (!local)
            return "";
    }
    if (!HasCalendar(local.get())) {
        // The local object was deleted and the remote one not changed since, so the deletion is
        // carried to the remote side.
        if (!IsChanged(remote, back))
            return RemoveRemote(kind, remote, c);
        int32_t choice = 0;
        String error = Choice(kind, nullptr, remote, options, choice);
        if (error.Length())
            return error;
        // The mirror of the rule in SyncLocalObject: here the surviving remote object counts as
        // the last change, and it is created again locally.
        if (((choice & (SyncConflictDouble | SyncConflictRemote)) || (options & SyncConflictLastChange)) &&
            (options & SyncCreateLocal))
            return CreateLocal(kind, remote, c);
        if (choice & SyncConflictLocal)
            return RemoveRemote(kind, remote, c);
        return "";
    }
    // Both objects name each other, so the pair is complete; comparing it is the task of
    // SyncLocalObject.
    if (FindReference(local.get(), prefix).Id == remote->GetId())
        return "";
    // The local object exists but is linked to a different remote object or to none, so this
    // remote object gets a local object of its own.
    if (options & SyncCreateLocal)
        return CreateLocal(kind, remote, c);
    return "";
}

// ---- decisions --------------------------------------------------------------------------------------

String SyncPartnerManager::Choice(int kind, const OmbraObject* local, const OmbraObject* remote, int32_t options,
                                  int32_t& choice)
{
    // The choice starts as the full options, so callers test single conflict bits in it and must
    // not compare it as a whole.
    choice = options;
    // Asking takes precedence over every other conflict bit. An answer of 0 means abort and
    // becomes an error text.
    if (options & SyncConflictAsk) {
        choice = AskConflict(kind, local, remote);
        if (!choice)
            return AbortByUser;
        return "";
    }
    // Needs both stamps, so it applies only when neither side is deleted. The bit is added to
    // those already set; a set SyncConflictDouble still comes first at the caller.
    if (local && remote && (options & SyncConflictLastChange))
        choice |= LocalIsLater(local, remote) ? SyncConflictLocal : SyncConflictRemote;
    return "";
}

// An answer given for all conflicts is kept in m_conflictForAll and returned without asking again.
// Without a user interface the result is 0, which Choice turns into an abort.
int SyncPartnerManager::AskConflict(int kind, const OmbraObject* local, const OmbraObject* remote)
{
    if (m_conflictForAll)
        return m_conflictForAll;
    if (!m_ui)
        return 0;
    int forAll = 0;
    int answer = m_ui->AskConflict(kind, local, remote, m_lastChoice, forAll);
    if (answer && forAll)
        m_conflictForAll = answer;
    return answer;
}

// Keeps both versions. If local 12 and remote 90 conflict, the local version is saved under a new
// id, say 31, and gets a new counterpart; then 12 takes over the content of 90. The copy has to be
// stored first, because the last step overwrites the local version.
String SyncPartnerManager::Double(int kind, OmbraObject* local, OmbraObject* remote, Context& c)
{
    std::unique_ptr<OmbraObject> fresh = m_engine->CreateObject(kind);
    if (!fresh)
        return "";
    std::unique_ptr<OmbraObject> copy = local->GetCopy();
    // The freshly created object only supplies the id; the content comes from the copy of the
    // local version.
    copy->SetId(fresh->GetId(), 0);
    fresh.reset();
    int ok = 1;
    String error = SaveLocal(kind, nullptr, copy.get(), c, ok);
    // With ok 0 the error text is empty, since SaveLocal has put the problems into the warnings;
    // the original pair then stays as it was.
    if (error.Length() || !ok)
        return error;
    error = CreateRemote(kind, copy.get(), c);
    if (error.Length())
        return error;
    return CopyRemoteToLocal(kind, local, remote, c);
}

// Called when neither side counts as changed, yet the calendars may differ, for instance after a
// pair was added. Differences are joined, not removed: a calendar found only remotely is added
// locally, and one found only locally is carried over by the copy to the remote side.
String SyncPartnerManager::Merge(int kind, OmbraObject* local, OmbraObject* remote, Context& c, int force)
{
    // The object is altered in place below, while SaveLocal needs its earlier state as the stored
    // one.
    std::unique_ptr<OmbraObject> before = local->GetCopy();
    int touched = 0;
    for (const SyncCalendarPair& p : *c.pairs) {
        int remoteIn = remote->GetIdList().IsIdIn(p.RemoteKal);
        int localIn = local->GetIdList().IsIdIn(p.LocalKal);
        if (remoteIn && !localIn) {
            local->GetIdList().AddId(p.LocalKal);
            touched = 1;
        } else if (localIn && !remoteIn) {
            touched = 1;
        }
    }
    if (!touched && force == MergeLocalReference) {
        // Only this side's reference is behind: it takes the counterpart's stamp.
        UpdateLocalReference(local->GetId(), local->GetSeqNoChange(), remote, c.prefix);
        return "";
    }
    // Calendars and references agree, so nothing is written; this is the usual end for an
    // unchanged pair.
    if (!touched && !force)
        return "";
    if (touched) {
        int ok = 1;
        String error = SaveLocal(kind, before.get(), local, c, ok);
        if (error.Length() || !ok)
            return error;
    }
    // Also reached without a calendar difference when the back reference is stale: the copy writes
    // the remote object with a new reference.
    return CopyLocalToRemote(kind, local, remote, c);
}

// Takes the object out of the paired calendars only. An object in calendars 1 and 5 with only 1
// paired stays in 5 and loses its reference; if no calendar is left, SaveLocal treats the save as
// a deletion.
String SyncPartnerManager::RemoveLocally(int kind, OmbraObject* local, Context& c)
{
    std::unique_ptr<OmbraObject> stored = local->GetCopy();
    // No paired calendar was removed, so there is nothing to save.
    if (!MapRemoteToLocal(local, nullptr, *c.pairs))
        return "";
    SetLocalReference(local, nullptr, c.prefix);
    int ok = 1;
    return SaveLocal(kind, stored.get(), local, c, ok);
}

// The counterpart of RemoveLocally. The copy is taken before the calendars are removed, because
// deleting needs the object as it was stored.
String SyncPartnerManager::RemoveRemote(int kind, OmbraObject* remote, Context& c)
{
    std::unique_ptr<OmbraObject> stored = remote->GetCopy();
    if (!MapLocalToRemote(nullptr, remote, *c.pairs))
        return "";
    SetRemoteReference(nullptr, remote);
    int ok = 1;
    return SaveRemote(kind, stored.get(), remote, c, ok);
}

// ---- carrying out -----------------------------------------------------------------------------------

String SyncPartnerManager::CreateRemote(int kind, OmbraObject* local, Context& c)
{
    std::unique_ptr<OmbraObject> object;
    String error = c.connection->CreateObject(kind, object, *c.warnings);
    // The connection may return no object without an error; that ends this object quietly and the
    // run goes on.
    if (error.Length() || !object)
        return error;
    return CopyLocalToRemote(kind, local, object.get(), c);
}

String SyncPartnerManager::CreateLocal(int kind, OmbraObject* remote, Context& c)
{
    std::unique_ptr<OmbraObject> object = m_engine->CreateObject(kind);
    if (!object)
        return "";
    // The empty list makes CopyRemoteToLocal save the object as new, and leaves it with just the
    // calendars that the pairs assign.
    object->GetIdList().ClearList();
    return CopyRemoteToLocal(kind, object.get(), remote, c);
}

String SyncPartnerManager::CopyLocalToRemote(int kind, OmbraObject* local, OmbraObject* remote, Context& c)
{
    int ok = 1;
    // Taken before CopyObject overwrites the remote object; saving and deleting both need the
    // former state.
    std::unique_ptr<OmbraObject> stored = remote->GetCopy();
    String error = c.connection->CopyObject(kind, remote, local, ok, *c.warnings);
    if (error.Length() || !ok)
        return error;
    // The calendars must be mapped before the test below: it is the mapped list that decides
    // between saving and deleting the counterpart.
    MapLocalToRemote(local, remote, *c.pairs);
    SetRemoteReference(local, remote);
    int batch = c.connection->CanMultiOperation();
    // The local object has left all paired calendars and no other remote calendar remains, so the
    // counterpart is to be deleted, provided the options allow it.
    if (!HasCalendar(remote)) {
        if (!(c.options & SyncDeleteRemote))
            return "";
        if (batch) {
            // In batch mode the work is only queued. The local object goes along as the third
            // entry, so that ExecuteOperations can update its reference once the operation is
            // done.
            m_operations->Add(kind, SyncOperationList::Delete, stored.get(), nullptr, local);
            return "";
        }
        error = c.connection->DeleteObject(kind, stored.get(), ok, *c.warnings);
        // The null source removes the reference, and -1 does so even if the local object has
        // changed in the meantime.
        if (!error.Length() && ok)
            UpdateLocalReference(local->GetId(), -1, nullptr, c.prefix);
        return error;
    }
    if (batch) {
        m_operations->Add(kind, SyncOperationList::Save, stored.get(), remote, local);
        return "";
    }
    // New means without an id or without calendars before the copy; only then could an interrupted
    // save leave a counterpart that nothing refers to.
    int isNew = stored->GetId() == 0 || !HasCalendar(stored.get());
    if (isNew && remote->GetId() != 0 && local->GetId() != 0) {
        // Before the new counterpart is stored: the reference to it without a stamp.
        UpdateLocalReference(local->GetId(), local->GetSeqNoChange(), nullptr, c.prefix, 1, remote->GetId());
    }
    error = c.connection->SaveObject(kind, stored.get(), remote, ok, *c.warnings);
    // Replaces the pending or old reference with one that carries the stamp, but only after the
    // remote side has confirmed the save.
    if (!error.Length() && ok)
        UpdateLocalReference(local->GetId(), local->GetSeqNoChange(), remote, c.prefix);
    return error;
}

// Builds the new local version from the remote content and the local identity: id, calendars,
// external references and the SetMnr values come from the local object. It is saved first; the
// remote object is then written back with its reference to it.
String SyncPartnerManager::CopyRemoteToLocal(int kind, OmbraObject* local, OmbraObject* remote, Context& c)
{
    std::unique_ptr<OmbraObject> neu = remote->GetCopy();
    neu->SetId(local->GetId(), 0);
    // Starting from the local list keeps calendars outside the pairs and keeps remote calendar ids
    // out of the local object.
    neu->GetIdList().CopyFrom(local->GetIdList());
    // The remote object's references, among them the one back to this object, must not end up in
    // the local copy. The local ones, including those to other partners, are put in their place.
    neu->ClearExtRef();
    OmbraObject::ExternalRef ref;
    for (int i = 0; local->GetExternalRef(i, ref); ++i)
        neu->AddExternalRef(ref);
    neu->SetMnr(local->GetMnr(), local->GetFendral());
    neu->ClearStatus();
    MapRemoteToLocal(neu.get(), remote, *c.pairs);
    SetLocalReference(neu.get(), remote, c.prefix);
    // Kept as the stored state, because SetRemoteReference changes the remote object below.
    std::unique_ptr<OmbraObject> stored = remote->GetCopy();
    int ok = 1;
    // A local object that is not stored yet (no calendar: made for this copy) is saved as new.
    String error = SaveLocal(kind, HasCalendar(local) ? local : nullptr, neu.get(), c, ok);
    if (error.Length() || !ok)
        return error;
    // The engine moves the stamp on when the copy happened to carry the stored object's number
    // and stamp; the other side then takes the new stamp and the reference follows it.
    int moved = neu->GetSeqNoChange() != remote->GetSeqNoChange() ||
                neu->GetLastModifiedDate() != remote->GetLastModifiedDate() ||
                neu->GetLastModifiedTime().GetValue() != remote->GetLastModifiedTime().GetValue();
    // Uses the stamp after the local save. If the remote number was 8 and the engine moved the
    // local one to 9, the remote object now gets 9 while the local reference still says 8, which
    // is why it is updated after the remote save.
    SetRemoteReference(neu.get(), remote);
    if (c.connection->CanMultiOperation()) {
        // The third entry is given only when the stamp moved; otherwise the reference saved with
        // the object is already right.
        m_operations->Add(kind, SyncOperationList::Save, stored.get(), remote, moved ? neu.get() : nullptr);
        return "";
    }
    error = c.connection->SaveObject(kind, stored.get(), remote, ok, *c.warnings);
    if (!error.Length() && ok && moved)
        UpdateLocalReference(neu->GetId(), neu->GetSeqNoChange(), remote, c.prefix);
    return error;
}

// Reports through ok and the warnings and returns an empty text on every path, so a local object
// that cannot be saved does not end the run. Callers must test ok before they touch the remote
// side.
String SyncPartnerManager::SaveLocal(int kind, OmbraObject* stored, OmbraObject* neu, Context& c, int& ok)
{
    ok = 1;
    std::vector<KalSaveProblem> problems;
    int deleting = !HasCalendar(neu);
    int rc = 0;
    if (deleting) {
        // A deletion that the options forbid is skipped with ok left at 1.
        if (!(c.options & SyncDeleteLocal))
            return "";
        rc = m_engine->SaveObjectWithAll(kind, stored ? stored : neu, nullptr, 1, 1, 1, 1, problems);
    } else {
        rc = m_engine->SaveObjectWithAll(kind, stored, neu, 1, 1, 1, 1, problems);
    }
    // Any listed problem sets ok to 0, even if the engine's result is not 0.
    if (!problems.empty() || !rc) {
        ok = 0;
        AppendSyncSaveReport(*c.warnings, *m_engine, kind, neu, deleting, problems, 1);
    }
    return "";
}

String SyncPartnerManager::SaveRemote(int kind, OmbraObject* stored, OmbraObject* neu, Context& c, int& ok)
{
    ok = 1;
    // The former state counts only if it has an id and a calendar; otherwise the connection is
    // told that nothing was stored before.
    OmbraObject* old = (stored && stored->GetId() != 0 && HasCalendar(stored)) ? stored : nullptr;
    int batch = c.connection->CanMultiOperation();
    if (!HasCalendar(neu)) {
        if (!(c.options & SyncDeleteRemote))
            return "";
        if (batch) {
            // No third entry here: no local object's reference has to follow this operation.
            m_operations->Add(kind, SyncOperationList::Delete, old, nullptr, nullptr);
            return "";
        }
        return c.connection->DeleteObject(kind, old ? old : stored, ok, *c.warnings);
    }
    if (batch) {
        m_operations->Add(kind, SyncOperationList::Save, old, neu, nullptr);
        return "";
    }
    return c.connection->SaveObject(kind, old, neu, ok, *c.warnings);
}

// Runs the operations queued in batch mode and then does for each finished one what the single
// mode does right after its save or delete.
String SyncPartnerManager::ExecuteOperations(RemoteCalendar* connection, int32_t, String& warnings)
{
    String prefix = connection->GetUniqueId();
    prefix.Add("#");
    SyncOperationList& list = *m_operations;
    String error = connection->MultiOperation(list, warnings);
    // The loop runs even after an error, so operations completed before the failure still get
    // their references; the error is returned afterwards.
    for (int i = 0; i < list.GetCount(); ++i) {
        OmbraObject* third = list.GetThird(i);
        if (!list.IsDone(i) || !third)
            continue;
        // A finished deletion passes a null source and removes the reference; a save passes the
        // stored remote object, whose stamp goes into it.
        const OmbraObject* source = list.GetOperation(i) == SyncOperationList::Delete ? nullptr : list.GetObjectB(i);
        UpdateLocalReference(third->GetId(), third->GetSeqNoChange(), source, prefix);
    }
    return error;
}

// ---- texts ------------------------------------------------------------------------------------------

void AppendSyncSaveReport(String& warnings, OmbraKalender& engine, int kind, const OmbraObject* object, int deleting,
                          const std::vector<KalSaveProblem>& problems, int local)
{
    // The report is appended to the warnings, so the entries of several objects follow one another
    // in one text. Each has the object's two lines first and then one entry per problem.
    warnings.Add(deleting ? "Errors occured during deleting the following object:"
                          : "Errors occured during saving the following object:");
    warnings.Add("\r\n ");
    warnings.Add(ObjectLine(kind, object, 0));
    warnings.Add("\r\n ");
    warnings.Add(ObjectLine(kind, object, 1));
    warnings.Add("\r\nErrors:\r\n");
    for (const KalSaveProblem& p : problems) {
        OmbraBenutzer* cal = engine.GetBenutzer(p.kalId);
        // A calendar that the engine does not find leaves the name empty, and the entry is written
        // all the same.
        String name = cal ? cal->GetText() : String();
        switch (p.code) {
        case KalSaveProblem::Changed:
            warnings.Add(local ? " The local object has been changed during the synchronisation."
                               : " The external object has been changed during the synchronisation.");
            warnings.Add(
                "\r\n (The object will be ignored, but it may also happen, that the object will be doubled)\r\n");
            break;
        case KalSaveProblem::NoRights:
        case KalSaveProblem::NeedsAsk:
            warnings.Add(" Not enough rights for the following calendar:  ");
            warnings.Add(name);
            warnings.Add("\r\n");
            break;
        case KalSaveProblem::NoRightsOriginal: warnings.Add(" Not enough rights.\r\n"); break;
        case KalSaveProblem::NoRightsRemove:
            warnings.Add(" Not enough rihts to remove the object from the following calendar: ");
            warnings.Add(name);
            warnings.Add("\r\n");
            break;
        case KalSaveProblem::NoPrivateRights:
            warnings.Add(" No rights on private objects for calendar: ");
            warnings.Add(name);
            warnings.Add("\r\n");
            break;
        case KalSaveProblem::MailFailed: {
            String address;
            if (cal)
                cal->GetEMail(p.extra, address);
            warnings.Add(" Couldn't sent mail for object to: ");
            warnings.Add(address);
            warnings.Add("\r\n");
            break;
        }
        // Codes without a text add nothing, so the report can end after its "Errors:" line.
        default: break;
        }
    }
}

// Fills the three texts for a conflict. Either object may be null, which stands for a deleted
// side.
void SyncConflictTexts(int kind, const OmbraObject* local, const OmbraObject* remote, String& localText,
                       String& remoteText, String& difference)
{
    auto side = [kind](const OmbraObject* o) {
        if (!o)
            return String("Deleted");
        String s = ObjectLine(kind, o, 0);
        s.Add("\r\n");
        s.Add(ObjectLine(kind, o, 1));
        return s;
    };
    localText = side(local);
    remoteText = side(remote);
    difference.Clear();
    // A comparison needs both objects; without one of them the difference is the deletion itself.
    // The bits 0x20, 0x200 and 0x400 are masked out, so differences of these sorts do not appear
    // in the list.
    if (local && remote)
        ChangeListText(difference, local->Compare(*remote) & ~int32_t(0x20 | 0x200 | 0x400));
    else
        difference = "Deleted";
}
