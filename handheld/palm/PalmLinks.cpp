/*
 * Ties calendar objects to handheld records and remembers what both sides looked like when they
 * were last synchronised. Saving a link removes the object's old links with the partner, adds one
 * that carries the object's sequence number and stamp, saves the object and then replaces the
 * stored fingerprint. A later run compares the object with its link to see a desktop change, and
 * the record's fresh fingerprint with the stored one to see a handheld change. Link texts, table
 * conditions and fingerprint keys all start from the partner id, so several handhelds can share
 * one object.
 */
#include "PalmLinks.h"

#include "ConduitSave.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "OmbraKalender.h"
#include "PalmDatebookRecord.h"
#include "PalmToDoRecord.h"
#include "XDateTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace F = KalRefField;
constexpr int FingerprintPiece = 200;

enum FingerprintField : short { FpObjectId = 1, FpPiece = 2, FpPartner = 3, FpText = 4 };

// The long columns are signed, so a partner id from 0x80000000 up turns negative. The key, the
// condition and the row check all convert here and therefore agree; 0xFFFFFFFF is -1 in each.
int32_t AsLong(uint32_t v)
{
    return static_cast<int32_t>(v);
}

// The fingerprint rows of (partner, object), by piece number.
std::map<int, KalRow> FingerprintRows(FileSet* fs, int32_t objectId, uint32_t partnerId, const KalSelect& sel)
{
    // The map sorts by piece number, so the readers get the pieces in order whatever order the
    // select delivers.
    std::map<int, KalRow> rows;
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        // Both ids are compared again on the row itself; a row that the select returns but that
        // belongs to another object or partner is neither read nor deleted.
        if (r && !r.IsNew() && r.Long(FpObjectId) == objectId && r.Long(FpPartner) == AsLong(partnerId))
            rows.emplace(r.Long(FpPiece), std::move(r));
    }
    return rows;
}

std::unique_ptr<TBed> FingerprintCondition(int32_t objectId, uint32_t partnerId)
{
    return std::make_unique<TBed>(new TBed(FpPartner, TBed::Equal, long(AsLong(partnerId))), TBed::And,
                                  new TBed(FpObjectId, TBed::Equal, long(objectId)));
}

// Deletes the fingerprint rows; inside the caller's sub-transaction.
int DeleteFingerprintRows(FileSet* fs, int32_t objectId, uint32_t partnerId)
{
    auto cond = FingerprintCondition(objectId, partnerId);
    KalSelect sel(fs, KalTable::HandheldFingerprint, cond.get());
    if (!sel)
        return KalErrorCode(-1);
    // Stops at the first row that cannot be deleted and hands its error code up; WriteFingerprint
    // then leaves without committing.
    for (auto& [piece, row] : FingerprintRows(fs, objectId, partnerId, sel))
        if (int rc = row.Delete())
            return rc;
    return 0;
}

// The loop needs the four link types to stay consecutive (3 to 6). It takes paired and archived
// links alike, which keeps the object at one link per partner when a record moves from one state
// to the other.
void DeleteLinks(OmbraObject& object, uint32_t partnerId)
{
    const std::string prefix = PalmPartnerPrefix(partnerId);
    for (int type = PalmLinkDatebook; type <= PalmLinkToDoArchived; ++type)
        object.DeleteExternalRefsPrefix(prefix.c_str(), type);
}

// The private mark comes from the record's attributes and not from its bytes, so it has to be
// passed to Unpack separately to take part in the fingerprint.
std::string DatebookFingerprintOf(const PalmRawRecord& record)
{
    PalmDatebookRecord r;
    r.Unpack(record.data, record.recordSize, (record.attributes & PalmRecPrivate) != 0);
    return r.Fingerprint();
}

std::string ToDoFingerprintOf(const PalmRawRecord& record)
{
    PalmToDoRecord r;
    r.Unpack(record.data, record.recordSize);
    return r.Fingerprint();
}

// Common end of SaveDatebookLink and SaveToDoLink. With sequence number 7 and newChange set,
// object and link both get 8; without it both stay at 7. Either way they agree, so
// IsChangedSinceSync sees no change until somebody edits the object. A 0 can also mean that the
// object was saved but its fingerprint was not.
int SaveLink(const std::string& fingerprint, uint32_t recordId, uint32_t partnerId, OmbraObject& object, int type,
             OmbraKalender& engine, int newChange, int kind, OmbraObject* copy, int flag)
{
    int32_t seqNo = object.GetSeqNoChange();
    DeleteLinks(object, partnerId);
    if (newChange)
        ++seqNo;
    object.SetSeqNoChange(seqNo);
    OmbraObject::ExternalRef link;
    link.SetText(PalmLinkText(partnerId, recordId).c_str());
    link.Kind = type;
    link.SeqNo = seqNo;
    if (newChange) {
        XDateTime now;
        now.SetCurrent();
        now.CutMS();
        object.SetLastModified(now.GetDatum(), now.GetTime());
    }
    // Read only after the block above, so the link holds the same stamp as the object, whether
    // that is the new one or the old one.
    link.Datum = object.GetLastModifiedDate();
    link.Zeit = object.GetLastModifiedTime();
    object.AddExternalRef(link);
    // The object goes first: a failed save leaves the stored fingerprint as it was, and the id
    // that keys the new fingerprint is read after the save.
    if (!SaveObjectByType(kind, copy, &object, engine, flag))
        return 0;
    return WriteFingerprint(engine.GetFileSet(), object.GetId(), partnerId, fingerprint) == 0 ? 1 : 0;
}

}   // namespace

// The hyphen belongs to the prefix: partner 1a gives "1a-", which does not match a link "1ab-5" of
// partner 1ab. Eight digits, hyphen and zero byte need 10 of the 16 characters.
std::string PalmPartnerPrefix(uint32_t partnerId)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lx-", (unsigned long)partnerId);
    return text;
}

std::string PalmLinkText(uint32_t partnerId, uint32_t recordId)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lx-%lx", (unsigned long)partnerId, (unsigned long)recordId);
    return text;
}

// Takes lower-case digits only, as PalmLinkText writes them, and stops at the first other
// character. "1a-2f" gives 2 * 16 + 15 = 47. A value above 32 bits, such as "1a-100000000", is
// refused, and recordId is left untouched whenever the answer is false.
bool PalmRecordIdOfLink(const char* text, uint32_t& recordId)
{
    const char* p = text ? std::strchr(text, '-') : nullptr;
    if (!p)
        return false;
    ++p;
    uint64_t v = 0;
    int digits = 0;
    for (; *p; ++p, ++digits) {
        int d = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10 : -1;
        if (d < 0)
            break;
        v = (v << 4) | uint64_t(d);
        if (v > 0xFFFFFFFFu)
            return false;
    }
    if (digits == 0)
        return false;
    recordId = uint32_t(v);
    return true;
}

// The object id is set to 0 first, so it is defined when nothing is found; pass null to ask only
// whether the row exists. A transaction that cannot begin also answers 0.
int FindExternalRef(OmbraKalender& engine, const char* text, int32_t* objectId)
{
    if (objectId)
        *objectId = 0;
    FileSet* fs = engine.GetFileSet();
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return 0;
    TBed cond(F::Text, TBed::Equal, text);
    KalSelect sel(fs, KalTable::ExternalRef, &cond);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (r && !r.IsNew() && r.Text(F::Text) == text) {
            if (objectId)
                *objectId = r.Long(F::ObjectId);
            tx.Commit();
            return 1;
        }
    }
    tx.Commit();
    return 0;
}

// Any difference in the sequence number counts, but a stamp counts only when it is later than the
// link's. With a link of 5 March 10:00, an object stamped 5 March 10:01 is changed and one stamped
// 4 March 23:00 is not.
int IsChangedSinceSync(const OmbraObject& object, const OmbraObject::ExternalRef& link)
{
    if (object.GetSeqNoChange() != link.SeqNo)
        return 1;
    if (object.GetLastModifiedDate() > link.Datum)
        return 1;
    return object.GetLastModifiedDate() == link.Datum && object.GetLastModifiedTime() > link.Zeit;
}

// An empty text means either that no pieces are stored or that the transaction could not begin.
std::string ReadFingerprint(FileSet* fs, int32_t objectId, uint32_t partnerId)
{
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return "";
    auto cond = FingerprintCondition(objectId, partnerId);
    KalSelect sel(fs, KalTable::HandheldFingerprint, cond.get());
    std::string text;
    for (auto& [piece, row] : FingerprintRows(fs, objectId, partnerId, sel))
        text += row.Text(FpText);
    tx.Commit();
    return text;
}

int WriteFingerprint(FileSet* fs, int32_t objectId, uint32_t partnerId, const std::string& fingerprint)
{
    KalTransaction tx(0);
    if (int rc = tx.Begun())
        return rc;
    if (int rc = DeleteFingerprintRows(fs, objectId, partnerId))
        return rc;
    // 450 characters become pieces 0, 1 and 2 of 200, 200 and 50. The old rows had to go first,
    // since a shorter text would otherwise keep the tail of the longer one.
    for (size_t at = 0, piece = 0; at < fingerprint.size(); at += FingerprintPiece, ++piece) {
        KalKey key;
        // The key parts follow the order object id, piece, partner, with the piece as a 16-bit
        // value between two long ones.
        key.Long(objectId).Int(int16_t(piece)).Long(AsLong(partnerId));
        KalRow row = KalRow::ByKey(fs, KalTable::HandheldFingerprint, key.Data());
        if (!row)
            return KalErrorCode(-1);
        row.SetText(FpText, fingerprint.substr(at, FingerprintPiece));
        if (int rc = row.Save())
            return rc;
    }
    return tx.Commit();
}

int IsPalmRecordChanged(int32_t objectId, uint32_t partnerId, const PalmRawRecord& record, OmbraKalender& engine)
{
    const std::string stored = ReadFingerprint(engine.GetFileSet(), objectId, partnerId);
    const std::string now = DatebookFingerprintOf(record);
    if (now == stored)
        return 0;
    // A fingerprint written before the private mark ended it is one character shorter.
    if (now.size() == stored.size() + 1 && now.compare(0, stored.size(), stored) == 0)
        return 0;
    return 1;
}

int IsToDoRecordChanged(int32_t objectId, uint32_t partnerId, const PalmRawRecord& record, OmbraKalender& engine)
{
    return ToDoFingerprintOf(record) != ReadFingerprint(engine.GetFileSet(), objectId, partnerId) ? 1 : 0;
}

// Compares the two sides directly, without the stored fingerprint: the object is turned into a
// record first, so that both fingerprints are built by the same code.
int RecordMatchesObject(OmbraKalender&, const PalmRawRecord& record, const OmbraObject& object, int kind)
{
    PalmDatebookRecord fromObject;
    fromObject.FromObject(object, kind);
    return fromObject.Fingerprint() == DatebookFingerprintOf(record) ? 1 : 0;
}

int ToDoRecordMatchesTask(OmbraKalender&, const PalmRawRecord& record, const OmbraAufgabe& task)
{
    PalmToDoRecord fromTask;
    fromTask.FromAufgabe(task);
    return fromTask.Fingerprint() == ToDoFingerprintOf(record) ? 1 : 0;
}

int SaveDatebookLink(const PalmRawRecord& record, uint32_t partnerId, OmbraObject& object, int type,
                     OmbraKalender& engine, int newChange, int kind, OmbraObject* copy, int flag)
{
    return SaveLink(DatebookFingerprintOf(record), record.recordId, partnerId, object, type, engine, newChange, kind,
                    copy, flag);
}

int SaveToDoLink(const PalmRawRecord& record, uint32_t partnerId, OmbraObject& object, int type, OmbraKalender& engine,
                 int newChange, OmbraObject* copy, int flag)
{
    return SaveLink(ToDoFingerprintOf(record), record.recordId, partnerId, object, type, engine, newChange,
                    KalObjectAufgabe, copy, flag);
}

// Sequence number and stamp are put back after the links are removed, so that unlinking does not
// look like an edit of the object.
int DeleteLink(uint32_t partnerId, OmbraObject& object, OmbraKalender& engine, int kind, OmbraObject* copy, int flag)
{
    const int32_t seqNo = object.GetSeqNoChange();
    const XDatum date = object.GetLastModifiedDate();
    const XTime time = object.GetLastModifiedTime();
    DeleteLinks(object, partnerId);
    object.SetSeqNoChange(seqNo);
    object.SetLastModified(date, time);
    if (!SaveObjectByType(kind, copy, &object, engine, flag))
        return 0;
    return WriteFingerprint(engine.GetFileSet(), object.GetId(), partnerId, "") == 0 ? 1 : 0;
}

// Passing the object as the stored copy and null as the new state makes the save a deletion. The
// table lock spans the deletion and the clean-up after it, and the result is that of the deletion
// alone.
int DeleteDesktopObject(OmbraKalender& engine, OmbraObject& object, int kind, uint32_t partnerId)
{
    engine.LockTables(0);
    int result = SaveObjectByType(kind, &object, nullptr, engine, 1);
    if (result) {
        FileSet* fs = engine.GetFileSet();
        const std::string prefix = PalmPartnerPrefix(partnerId);
        // Only this partner's references go. Those of other partners stay, so that their own runs
        // can still delete the record on their handhelds.
        TBed cond(new TBed(F::ObjectId, TBed::Equal, long(object.GetId())), TBed::And,
                  new TBed(F::Text, TBed::BeginsWith, prefix.c_str()));
        KalSelect sel(fs, KalTable::ExternalRef, &cond);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (r && !r.IsNew())
                r.Delete();
        }
        DeleteFingerprintRows(fs, object.GetId(), partnerId);
    }
    engine.UnLockTables();
    return result;
}

void DropDeletedRef(OmbraKalender& engine, uint32_t partnerId, uint32_t recordId)
{
    engine.LockTables(0);
    FileSet* fs = engine.GetFileSet();
    const std::string text = PalmLinkText(partnerId, recordId);
    TBed cond(F::Text, TBed::Equal, text.c_str());
    KalSelect sel(fs, KalTable::ExternalRef, &cond);
    // The fingerprints are keyed by object id, which only the reference row knows, so the ids are
    // collected before the rows are gone.
    std::vector<int32_t> objects;
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (r && !r.IsNew() && r.Text(F::Text) == text) {
            objects.push_back(r.Long(F::ObjectId));
            r.Delete();
        }
    }
    for (int32_t id : objects)
        DeleteFingerprintRows(fs, id, partnerId);
    engine.UnLockTables();
}
