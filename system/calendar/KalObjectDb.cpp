/*
 * Stores appointments, events and tasks as one object row plus part rows for calendars, external
 * references and a reminder, and builds the objects again from them. The object row is the
 * directory of its parts: it holds the counts of calendars and references and a reminder flag, and
 * the parts are reached by object id and position, so counts and part rows must change together.
 * Writers therefore do all their steps in one transaction and commit last, while readers take the
 * row first and its parts after it. An id may stand in any of the three object tables, which is
 * why lookups and removals go through them all. The Load, Save and delete members of the object
 * classes at the end rest on the same functions.
 */
#include "KalObjectDb.h"

#include "FileManager.h"
#include "KalObjectFactory.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalSpan.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace O = KalObjectField;

namespace {

// The order in which an id is looked up when its table is not known. FindObjectRow and ReadMany
// rely on there being exactly three entries.
const long ObjectTables[] = {KalTable::Appointment, KalTable::Event, KalTable::Task};

// The notes of NoteNew: (file set instance, id) of ids that no row holds.
struct NewIds {
    // When this many notes are held, NoteNew drops them all before adding the next. A dropped id
    // is then answered by TakeNew like one that was never noted.
    static constexpr size_t Most = 4096;
    std::mutex lock;
    std::unordered_set<uint64_t> keys;
    std::atomic<size_t> count{0};   // keys.size(), read without the lock
};

// A local static is built on first use, and the language guards that against several threads
// arriving at once.
NewIds& TheNewIds()
{
    static NewIds notes;
    return notes;
}

// Puts the instance above bit 32 and the id below it, so equal ids of two file sets stay apart:
// instance 3 with id 7 gives 12884901895. The cast to uint32_t keeps a negative id from spreading
// its sign over the instance.
uint64_t NewIdKey(FileSet* fs, int32_t id)
{
    return (fs->GetInstance() << 32) | uint32_t(id);
}

// The object table serves as the family, so kinds that share a table count as related. 0 means the
// kind has no table.
int Family(const OmbraObject& o)
{
    return int(KalSchema::ObjectTableOf(o.GetKalObjectType()));
}

// Joins the addresses with line feeds into one text, without one at the end. ReadReminder splits
// at the same character, so it must not occur inside an address.
std::string Emails(const OmbraErinnerung& e)
{
    std::string s;
    String a;
    for (int i = 0; e.GetEMail(i, a); ++i) {
        if (i)
            s += '\n';
        s.append(a.GetS(), size_t(a.Length()));
    }
    return s;
}

// ---- object row

void WriteRow(KalRow& r, const OmbraObject& o)
{
    // Sets the columns that come from the object's own fields; the part counts, the reminder flag
    // and the note are left to WriteObject. FillFromRow reads the same columns back, so a new
    // stored field has to be added in both.
    const int32_t kind = o.GetKalObjectType();
    r.Set(O::Kind, kind);
    r.Set(O::Private, o.GetPrivate());
    r.Set(O::Mnr, o.GetMnr());
    r.Set(O::Fendral, o.GetFendral());
    r.Set(O::SeqNoChange, o.GetSeqNoChange());
    r.SetDate(O::LastModDatum, o.GetLastModifiedDate());
    r.SetTime(O::LastModZeit, o.GetLastModifiedTime());
    r.Set(O::StatusImport, o.GetStatusImport());
    r.Set(O::SummaryMarks, o.GetSummaryMarks());
    r.Set(O::Carried1, o.GetCarriedValue1());
    r.Set(O::Carried2, o.GetCarriedValue2());
    // Not every family has these fields. The row may be an existing one that is being overwritten,
    // so they are zeroed first and the branches below set those that apply.
    r.Set(O::Von, 0);
    r.Set(O::Bis, 0);
    r.Set(O::Gelesen, 0);
    r.Set(O::Prioritaet, 0);
    r.Set(O::AlarmBis, 0);
    if (auto* t = dynamic_cast<const OmbraTermin*>(&o)) {
        // A recurring appointment is stored without a date, because its date belongs to one
        // occurrence and not to the series. FillFromRow leaves the date alone in that case and
        // AlignInstance can supply it.
        r.SetDate(O::Datum1, o.IsWiederkehrend() ? XDatum() : t->GetDatum());
        r.Set(O::Datum2, 0);
        r.SetTime(O::Von, t->GetVon());
        r.SetTime(O::Bis, t->GetBis());
        r.Set(O::Typ, t->GetTyp());
        // Naming the class turns off virtual dispatch, so the plain member's value is stored and
        // not what an override in a derived class would answer. The events and tasks below do the
        // same, and FillFromRow sets the value back in the same way.
        r.Set(O::Erledigt, t->OmbraTermin::GetErledigt());
        r.SetDate(O::LastErledigtWied, t->GetLastErledigtWied());
        r.Set(O::Gelesen, t->GetGelesen());
        r.SetText(O::Text, t->GetText().GetS());
    } else if (auto* e = dynamic_cast<const OmbraEreignis*>(&o)) {
        r.SetDate(O::Datum1, e->GetVon());
        r.SetDate(O::Datum2, e->GetBis());
        r.Set(O::Typ, e->GetTyp());
        r.Set(O::Erledigt, e->OmbraEreignis::GetErledigt());
        r.SetDate(O::LastErledigtWied, e->GetLastErledigtWied());
        r.SetText(O::Text, e->GetText().GetS());
    } else if (auto* a = dynamic_cast<const OmbraAufgabe*>(&o)) {
        r.SetDate(O::Datum1, a->GetVon());
        r.SetDate(O::Datum2, a->GetBis());
        r.Set(O::Typ, a->GetTyp());
        r.Set(O::Erledigt, a->OmbraAufgabe::GetErledigt());
        r.SetDate(O::LastErledigtWied, a->GetLastErledigtWied());
        r.Set(O::Prioritaet, a->GetPrioritaet());
        r.Set(O::AlarmBis, a->GetAlarmBis());
        r.SetText(O::Text, a->GetText().GetS());
    }
    const OmbraWiederkehrend* w = o.GetWiederkehrend();
    // An object without recurrence writes zeros and empty dates, which also wipes the rule of a
    // formerly recurring object when its row is reused.
    r.Set(O::TypW, w ? w->GetTypW() : 0);
    r.Set(O::ParamW0, w ? w->GetParamW(0) : 0);
    r.Set(O::ParamW1, w ? w->GetParamW(1) : 0);
    r.Set(O::ParamW2, w ? w->GetParamW(2) : 0);
    r.SetDate(O::BeginW, w ? w->GetBeginW() : XDatum());
    r.SetDate(O::EndW, w ? w->GetEndW() : XDatum());
    r.Set(O::MaxZahlW, w ? w->GetMaxZahlW() : 0);
    // These four columns are worked out anew from the object at each write. FillFromRow does not
    // read them, so code that changes a row by another way must keep them in step itself.
    KalSpan span = KalSpan::Of(o);
    r.Set(O::SpanClass, span.cls);
    r.Set(O::SpanKey, int32_t(span.key));
    r.Set(O::SpanLast, int32_t(span.last));
    r.Set(O::PendingEnd, int32_t(KalPendingEnd(o)));
}

// Fills a newly created object from its row, the counterpart of WriteRow. The object must already
// be of the kind stored in the row, because its class decides which columns are read.
void FillFromRow(const KalRow& r, OmbraObject& o, int32_t id)
{
    o.SetId(id, 0);
    o.SetPrivate(r.Long(O::Private));
    o.SetMnr(r.Long(O::Mnr), r.Long(O::Fendral));
    o.SetSeqNoChange(r.Long(O::SeqNoChange));
    o.SetLastModified(r.Date(O::LastModDatum), r.Time(O::LastModZeit));
    o.SetStatusImport(r.Long(O::StatusImport));
    o.SetSummaryMarks(r.Long(O::SummaryMarks));
    // SetCarriedValue1 keeps its argument minus one.
    o.SetCarriedValue1(int32_t(uint32_t(r.Long(O::Carried1)) + 1u));
    o.SetCarriedValue2(r.Long(O::Carried2));
    String text(r.Text(O::Text).c_str());
    if (auto* t = dynamic_cast<OmbraTermin*>(&o)) {
        if (!o.IsWiederkehrend())
            t->SetDatum(r.Date(O::Datum1));
        t->SetVon(r.Time(O::Von));
        t->SetBis(r.Time(O::Bis));
        t->SetTyp(int16_t(r.Long(O::Typ)));
        t->OmbraTermin::SetErledigt(r.Long(O::Erledigt));
        t->SetLastErledigtWied(r.Date(O::LastErledigtWied));
        t->SetGelesen(int16_t(r.Long(O::Gelesen)));
        t->SetText(text);
    } else if (auto* e = dynamic_cast<OmbraEreignis*>(&o)) {
        e->SetVon(r.Date(O::Datum1));
        e->SetBis(r.Date(O::Datum2));
        e->SetTyp(int16_t(r.Long(O::Typ)));
        e->OmbraEreignis::SetErledigt(r.Long(O::Erledigt));
        e->SetLastErledigtWied(r.Date(O::LastErledigtWied));
        e->SetText(text);
    } else if (auto* a = dynamic_cast<OmbraAufgabe*>(&o)) {
        a->SetVon(r.Date(O::Datum1));
        a->SetBis(r.Date(O::Datum2));
        a->SetTyp(r.Long(O::Typ));
        a->OmbraAufgabe::SetErledigt(r.Long(O::Erledigt));
        a->SetLastErledigtWied(r.Date(O::LastErledigtWied));
        a->SetPrioritaet(r.Long(O::Prioritaet));
        a->SetAlarmBis(r.Long(O::AlarmBis));
        a->SetText(text);
    }
    if (OmbraWiederkehrend* w = o.GetWiederkehrend()) {
        w->SetTypW(r.Long(O::TypW));
        w->SetParamW(0, r.Long(O::ParamW0));
        w->SetParamW(1, r.Long(O::ParamW1));
        w->SetParamW(2, r.Long(O::ParamW2));
        w->SetBeginW(r.Date(O::BeginW));
        w->SetEndW(r.Date(O::EndW));
        w->SetMaxZahlW(r.Long(O::MaxZahlW));
        // The recurrence has no row of its own here; both of its ids are the id of the object.
        w->SetIdW(id);
        w->SetObjectIdW(id);
    }
}

// ---- parts

KalKey PartKey(int32_t id, int pos)
{
    // The position takes 16 bits of the key, which is where the limit of 32767 in WriteObject and
    // MoveRefsToDeleted comes from.
    KalKey k;
    k.Long(id).Int(int16_t(pos));
    return k;
}

// Replaces the list with the calendars at positions 0 to count - 1, in that order. A failed read
// returns at once and leaves the list partly filled, so callers must not use it after an error.
int ReadCalendars(FileSet* fs, int32_t id, int count, OmbraBenIdList& list)
{
    namespace C = KalObjectCalendarField;
    list.ClearList();
    for (int pos = 0; pos < count; ++pos) {
        KalKey k = PartKey(id, pos);
        KalRow r = KalRow::ByKey(fs, KalTable::ObjectCalendar, k.Data());
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        // A position without a row is passed over and does not count as an error; the list just
        // becomes shorter than count.
        if (r.IsNew())
            continue;
        int32_t kal = r.Long(C::KalId);
        if (list.AddId(kal) == 0)
            list.SetAsk(kal, r.Long(C::Ask), r.Long(C::AskLogin));
    }
    return 0;
}

// Adds to the references the object already has and does not clear them first, so the object
// should be a new one. The table is a parameter, but the rows must be keyed by id and position.
int ReadRefs(FileSet* fs, long table, int32_t id, int count, OmbraObject& o)
{
    namespace R = KalRefField;
    for (int pos = 0; pos < count; ++pos) {
        KalKey k = PartKey(id, pos);
        KalRow r = KalRow::ByKey(fs, table, k.Data());
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        if (r.IsNew())
            continue;
        OmbraObject::ExternalRef ref;
        ref.SetText(r.Text(R::Text).c_str());
        ref.Kind = r.Long(R::Kind);
        ref.Datum = r.Date(R::Datum);
        ref.Zeit = r.Time(R::Zeit);
        ref.SeqNo = r.Long(R::SeqNo);
        o.AddExternalRef(ref);
    }
    return 0;
}

// Gives 0 when read, -1 when there is no reminder row, or an error code. The reminder passed in is
// touched only once a row has been found.
int ReadReminder(FileSet* fs, int32_t id, OmbraErinnerung& e)
{
    namespace R = KalReminderField;
    KalKey k;
    k.Long(id);
    KalRow r = KalRow::ByKey(fs, KalTable::Reminder, k.Data());
    if (!r)
        return KalErrorCode(FileManagerError::ReadFailed);
    if (r.IsNew())
        return -1;
    // Starting from an empty reminder matters because AddEMail appends: OmbraErinnerung::Load
    // passes itself, and its old addresses would otherwise stay in the list.
    e = OmbraErinnerung();
    e.SetDatum(r.Date(R::Datum));
    e.SetZeit(r.Time(R::Zeit));
    e.SetTyp(r.Long(R::Typ));
    e.SetParam(r.Long(R::Param));
    e.SetMode(r.Long(R::Mode));
    e.SetValid(r.Long(R::Valid));
    e.SetZeitEntered(r.Time(R::ZeitEntered));
    e.SetDontShowDialog(r.Long(R::DontShowDialog));
    std::string mails = r.Text(R::EMails);
    size_t start = 0;
    // Empty pieces are skipped: for "a", two line feeds and "b", start goes 0, 2, 3 and 5, and
    // only the pieces at 0 and 3 are added.
    while (start < mails.size()) {
        size_t end = mails.find('\n', start);
        if (end == std::string::npos)
            end = mails.size();
        if (end > start)
            e.AddEMail(mails.substr(start, end - start).c_str());
        start = end + 1;
    }
    e.SetId(id);
    e.SetObjectId(id);
    return 0;
}

// With fresh set, the row is made by KalRow::New and no stored one is looked up; that is right
// only when the id has no reminder row yet. Otherwise an existing row is overwritten or a new one
// filled.
int WriteReminder(FileSet* fs, int32_t id, int32_t kind, const OmbraErinnerung& e, bool fresh = false)
{
    namespace R = KalReminderField;
    KalKey k;
    k.Long(id);
    KalRow r = fresh ? KalRow::New(fs, KalTable::Reminder, k.Data()) : KalRow::ByKey(fs, KalTable::Reminder, k.Data());
    if (!r)
        return KalErrorCode(FileManagerError::ReadFailed);
    r.Set(R::ObjectKind, kind);
    r.SetDate(R::Datum, e.GetDatum());
    r.SetTime(R::Zeit, e.GetZeit());
    r.Set(R::Typ, e.GetTyp());
    r.Set(R::Param, e.GetParam());
    r.Set(R::Mode, e.GetMode());
    r.Set(R::Valid, e.GetValid());
    r.SetTime(R::ZeitEntered, e.GetZeitEntered());
    r.Set(R::DontShowDialog, e.GetDontShowDialog());
    int rc = r.SetMemo(R::EMails, Emails(e));
    return rc ? rc : r.Save();
}

int DeleteReminder(FileSet* fs, int32_t id)
{
    KalKey k;
    k.Long(id);
    KalRow r = KalRow::ByKey(fs, KalTable::Reminder, k.Data());
    if (!r)
        return KalErrorCode(FileManagerError::ReadFailed);
    return r.Delete();
}

// Deletes positions from up to, but not including, to. With from at or above to nothing happens,
// so WriteObject can pass the new and the old count without comparing them: 3 and 5 delete
// positions 3 and 4, 5 and 3 delete none.
int DeleteParts(FileSet* fs, long table, int32_t id, int from, int to)
{
    for (int pos = from; pos < to; ++pos) {
        KalKey k = PartKey(id, pos);
        KalRow r = KalRow::ByKey(fs, table, k.Data());
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        int rc = r.Delete();
        if (rc)
            return rc;
    }
    return 0;
}

int WriteRef(KalRow& r, const OmbraObject::ExternalRef& ref, int32_t objectKind)
{
    namespace R = KalRefField;
    // strnlen stops at the size of the field, so a text that fills it without a closing zero is
    // not read beyond its end.
    r.SetText(R::Text, std::string(ref.Text, strnlen(ref.Text, sizeof ref.Text)));
    r.SetDate(R::Datum, ref.Datum);
    r.SetTime(R::Zeit, ref.Zeit);
    r.Set(R::SeqNo, ref.SeqNo);
    r.Set(R::Kind, ref.Kind);
    r.Set(R::ObjectKind, objectKind);
    return r.Save();
}

// Moves an object's live references (table 44) to the references left behind (table 25).
int MoveRefsToDeleted(FileSet* fs, int32_t id, int count, int32_t objectKind)
{
    // Only copies; RemoveFrom deletes the live rows afterwards and must therefore call this first.
    if (count <= 0)
        return 0;
    TBed cond(KalRefField::ObjectId, TBed::Equal, long(id));
    KalSelect old(fs, KalTable::ExternalRef, &cond);
    if (!old)
        return KalErrorCode(FileManagerError::ReadFailed);
    // References may already have been left behind under this id. New ones go after the highest
    // position in use: with 0, 1 and 4 present, next becomes 5 and none of them is overwritten.
    int next = 0;
    for (long i = 0; i < old.Count(); ++i) {
        KalRow r = old.Row(i);
        if (r)
            next = std::max(next, int(r.Long(KalRefField::Position)) + 1);
    }
    // The appointment is only a container, as ReadRefs needs an object to put the references in;
    // it is never stored.
    OmbraTermin holder;
    int rc = ReadRefs(fs, KalTable::ObjectRef, id, count, holder);
    if (rc)
        return rc;
    OmbraObject::ExternalRef ref;
    for (int i = 0; holder.GetExternalRef(i, ref); ++i) {
        // Positions above 32767 do not fit the key. The remaining references are then not copied,
        // and the function still returns 0.
        if (next > 32767)
            break;
        KalKey k = PartKey(id, next++);
        KalRow r = KalRow::ByKey(fs, KalTable::ExternalRef, k.Data());
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        if ((rc = WriteRef(r, ref, objectKind)) != 0)
            return rc;
    }
    return 0;
}

// Removes an object and its parts from one object table. A table that does not hold the id gives
// 0, so callers can run this over all tables without knowing the right one.
int RemoveFrom(FileSet* fs, long table, int32_t id, int moveRefs)
{
    KalKey k;
    k.Long(id);
    KalRow row = KalRow::ByKey(fs, table, k.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    if (row.IsNew())
        return 0;
    // The parts can be found only through these values, so they are read before anything is
    // deleted, and the object row itself goes last.
    int calendars = row.Long(O::CalendarCount);
    int refs = row.Long(O::RefCount);
    int32_t kind = row.Long(O::Kind);
    int rc = 0;
    if (moveRefs)
        rc = MoveRefsToDeleted(fs, id, refs, kind);
    if (rc == 0)
        rc = DeleteParts(fs, KalTable::ObjectCalendar, id, 0, calendars);
    if (rc == 0)
        rc = DeleteParts(fs, KalTable::ObjectRef, id, 0, refs);
    if (rc == 0 && row.Long(O::HasReminder))
        rc = DeleteReminder(fs, id);
    if (rc == 0)
        rc = row.Delete();
    return rc;
}

}   // namespace

namespace KalObjectDb {

// Two kinds without a table both give 0 and would compare equal, hence the separate test for 0.
int SameFamily(const OmbraObject& a, const OmbraObject& b)
{
    return Family(a) != 0 && Family(a) == Family(b);
}

// Gives the table that holds the id, 0 when none does or the arguments name nothing, and -1 when a
// read fails. Callers need to tell 0 from -1, since a failed read does not show that the object is
// absent.
long FindTable(FileSet* fs, int32_t id)
{
    if (!fs || id <= 0)
        return 0;
    KalKey k;
    k.Long(id);
    for (long table : ObjectTables) {
        KalRow r = KalRow::ByKey(fs, table, k.Data());
        if (!r)
            return -1;
        if (!r.IsNew())
            return table;
    }
    return 0;
}

// Builds the object from the row alone, without calendars, references, reminder or note; ReadParts
// adds those. The result is null for no row, a new row or a kind the factory does not create.
std::unique_ptr<OmbraObject> ReadRowOnly(Table* table)
{
    if (!table || table->isnew())
        return nullptr;
    KalRow r(nullptr, table);
    int32_t kind = r.Long(O::Kind);
    int32_t id = r.Long(O::Id);
    std::unique_ptr<OmbraObject> o = KalObjectFactory::Create(kind);
    if (o)
        FillFromRow(r, *o, id);
    return o;
}

// Completes an object that ReadRowOnly made from the same row. It stops at the first error, and
// the object is then incomplete and should be dropped.
int ReadParts(FileSet* fs, Table* table, OmbraObject& o)
{
    KalRow r(nullptr, table);
    int32_t id = r.Long(O::Id);
    int rc = ReadCalendars(fs, id, r.Long(O::CalendarCount), o.GetIdList());
    if (rc == 0)
        rc = ReadRefs(fs, KalTable::ObjectRef, id, r.Long(O::RefCount), o);
    if (rc == 0 && r.Long(O::HasReminder)) {
        OmbraErinnerung e;
        // The answer -1 means the flag is set but the row is absent. The object is then read as
        // one without a reminder, so -1 does not reach the caller, for whom it would mean that the
        // object itself does not exist.
        rc = ReadReminder(fs, id, e);
        if (rc == 0)
            o.GetErinnerung() = e;
        else if (rc == -1)
            rc = 0;
    }
    if (rc == 0) {
        std::string note = r.Text(O::Notiz);
        o.SetNotiz(note.c_str());
    }
    return rc;
}

// Collects the keys of all part rows that ReadParts will ask for and hands them over in one
// request per table. It reports no error; the later reads by key do that. The key vectors must
// live until the requests are done, because only pointers to their bytes are passed.
void PrefetchParts(FileSet* fs, const std::vector<Table*>& rows)
{
    std::vector<KalKey> calendars, refs, reminders;
    size_t nCalendars = 0, nRefs = 0;
    for (Table* t : rows) {
        KalRow r(nullptr, t);
        // A negative count would become a huge number as size_t, so it is taken as 0; the loops
        // below add no key for it either.
        nCalendars += size_t(std::max<int32_t>(0, r.Long(O::CalendarCount)));
        nRefs += size_t(std::max<int32_t>(0, r.Long(O::RefCount)));
    }
    // Reserved first: the keys' bytes must not move while their addresses are handed on.
    calendars.reserve(nCalendars);
    refs.reserve(nRefs);
    reminders.reserve(rows.size());
    for (Table* t : rows) {
        KalRow r(nullptr, t);
        const int32_t id = r.Long(O::Id);
        for (int pos = 0; pos < r.Long(O::CalendarCount); ++pos)
            calendars.push_back(PartKey(id, pos));
        for (int pos = 0; pos < r.Long(O::RefCount); ++pos)
            refs.push_back(PartKey(id, pos));
        if (r.Long(O::HasReminder)) {
            KalKey k;
            k.Long(id);
            reminders.push_back(k);
        }
    }
    auto ask = [fs](long table, const std::vector<KalKey>& keys) {
        std::vector<const char*> p;
        p.reserve(keys.size());
        for (const KalKey& k : keys)
            p.push_back(static_cast<const char*>(k.Data()));
        KalPrefetchKeys(fs, table, p);
    };
    ask(KalTable::ObjectCalendar, calendars);
    ask(KalTable::ObjectRef, refs);
    ask(KalTable::Reminder, reminders);
}

// The row of an object id in the object tables, the table named first (0: none named): null
// when a read fails, new when no table holds the id.
static KalRow FindObjectRow(FileSet* fs, const void* key, long first)
{
    // With the event table named first, the order is event, appointment, task: its second
    // appearance is skipped in the loop, and so is the first slot when it is 0.
    const long order[4] = {first, ObjectTables[0], ObjectTables[1], ObjectTables[2]};
    KalRow r;
    for (int t = 0; t < 4; ++t) {
        if (!order[t] || (t > 0 && order[t] == first))
            continue;
        r = KalRow::ByKey(fs, order[t], key);
        // A failed read ends the search at once; going on could report an existing object as
        // absent.
        if (!r || !r.IsNew())
            return r;
    }
    return r;
}

// Builds the whole object from a row the caller already holds. Null always comes with a code other
// than 0 in rc; a missing or new row is reported as damaged, just like an unknown kind, so callers
// check for the row first.
std::unique_ptr<OmbraObject> ReadRow(FileSet* fs, Table* table, int* rc)
{
    int dummy;
    int& code = rc ? *rc : dummy;
    code = 0;
    std::unique_ptr<OmbraObject> o = ReadRowOnly(table);
    if (!o) {
        code = KalFail(FileManagerError::Damaged, "an object row holds no object kind");
        return nullptr;
    }
    // Readers here open their transaction with 1, writers with 0. Read and ReadMany already have
    // one open when they call this, so transactions must be able to nest.
    KalTransaction tx(1);
    if ((code = tx.Begun()) != 0)
        return nullptr;
    if ((code = ReadParts(fs, table, *o)) != 0)
        return nullptr;
    tx.Commit();
    return o;
}

// Sets rc to 0 with an object, to -1 when no table holds the id or the arguments name nothing, and
// to an error code otherwise. OmbraObject::Load depends on -1 meaning just that. kind is 0 unless
// an object is returned.
std::unique_ptr<OmbraObject> Read(FileSet* fs, int32_t id, int32_t* kind, int* rc)
{
    int dummy;
    int& code = rc ? *rc : dummy;
    code = -1;
    if (kind)
        *kind = 0;
    if (!fs || id <= 0)
        return nullptr;
    KalTransaction tx(1);
    if (tx.Begun() != 0) {
        code = tx.Begun();
        return nullptr;
    }
    KalKey k;
    k.Long(id);
    KalRow r = FindObjectRow(fs, k.Data(), 0);
    if (!r) {
        code = KalErrorCode(FileManagerError::ReadFailed);
        return nullptr;
    }
    if (r.IsNew()) {
        tx.Commit();
        code = -1;
        return nullptr;
    }
    std::unique_ptr<OmbraObject> o = ReadRow(fs, r.Get(), &code);
    if (!o)
        return nullptr;
    if (kind)
        *kind = o->GetKalObjectType();
    tx.Commit();
    return o;
}

// out gets one entry per id in the order of ids, null where the id is not above 0 or is not
// stored; repeated ids each get their own object. kinds are hints for the table to try first, may
// be shorter than ids and may be wrong. On an error out is left empty, as the objects are gathered
// in all until the commit.
int ReadMany(FileSet* fs, const std::vector<int32_t>& ids, const std::vector<int32_t>& kinds,
             std::vector<std::unique_ptr<OmbraObject>>& out)
{
    out.clear();
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the objects");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    // Limits how many rows and keys are held at a time: 600 ids are read as 0 to 255, 256 to 511
    // and 512 to 599.
    constexpr size_t Window = 256;
    std::vector<std::unique_ptr<OmbraObject>> all;
    all.reserve(ids.size());
    for (size_t from = 0; from < ids.size(); from += Window) {
        const size_t to = std::min(ids.size(), from + Window);
        // Created at full size, because asked keeps pointers to the bytes of these keys and
        // growing the vector would move them.
        std::vector<KalKey> keys(to - from);
        std::vector<long> first(to - from, 0);
        std::vector<const char*> asked[3];
        for (size_t i = from; i < to; ++i) {
            keys[i - from].Long(ids[i]);
            if (ids[i] <= 0)
                continue;
            // A hint limits the request to one table; without one the id is asked for in all
            // three. A wrong hint costs only the early request, since FindObjectRow still goes on
            // to the other tables.
            first[i - from] = i < kinds.size() ? KalSchema::ObjectTableOf(kinds[i]) : 0;
            for (int t = 0; t < 3; ++t)
                if (!first[i - from] || first[i - from] == ObjectTables[t])
                    asked[t].push_back(static_cast<const char*>(keys[i - from].Data()));
        }
        for (int t = 0; t < 3; ++t)
            KalPrefetchKeys(fs, ObjectTables[t], asked[t]);
        // Each id's row as Read finds it: the object table that holds it (the named one first).
        std::vector<KalRow> rows(to - from);
        std::vector<Table*> found;
        for (size_t i = from; i < to; ++i) {
            if (ids[i] <= 0)
                continue;
            KalRow r = FindObjectRow(fs, keys[i - from].Data(), first[i - from]);
            if (!r)
                return KalErrorCode(FileManagerError::ReadFailed);
            if (r.IsNew())
                continue;
            // The row is moved to its place first and its table pointer taken from there, so that
            // the row behind each pointer in found lives until the window is finished.
            rows[i - from] = std::move(r);
            found.push_back(rows[i - from].Get());
        }
        PrefetchParts(fs, found);
        for (size_t i = from; i < to; ++i) {
            std::unique_ptr<OmbraObject> o;
            // Ids that were skipped above left an empty KalRow here and get their null entry,
            // which keeps out in step with ids.
            if (rows[i - from]) {
                int code = 0;
                o = ReadRow(fs, rows[i - from].Get(), &code);
                if (!o)
                    return code ? code : KalErrorCode(FileManagerError::ReadFailed);
            }
            all.push_back(std::move(o));
        }
    }
    tx.Commit();
    out = std::move(all);
    return 0;
}

// fresh: no object of the id is stored (the caller's Read in the same transaction found none),
// so there is no old row and there are no old parts to look up, move or delete.
static int WriteObject(FileSet* fs, const OmbraObject& o, bool fresh)
{
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the object");
    const int32_t id = o.GetId();
    const int32_t kind = o.GetKalObjectType();
    const long table = KalSchema::ObjectTableOf(kind);
    if (id <= 0 || table == 0)
        return KalFail(FileManagerError::InvalidArgument, "an object needs an id above 0 and a known kind");
    if (o.GetLinkedKalId() != 0)
        return KalFail(FileManagerError::InvalidArgument,
                       "an object of a linked calendar is stored by its installation");
    // Checked before anything is written, because the positions of the parts must fit the 16 bits
    // in PartKey.
    if (o.GetIdList().GetCount() > 32767 || o.GetExternalRefCount() > 32767)
        return KalFail(FileManagerError::InvalidArgument, "too many calendars or references");
    TakeNew(fs, id);   // the id is written now: no note of it stays
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    int rc;
    // If the object's kind has changed to one of another table, its old row and parts are removed
    // there, so an id stands in one table only. The references are not moved to those left behind,
    // as they are written again below.
    if (!fresh)
        for (long other : ObjectTables)
            if (other != table && (rc = RemoveFrom(fs, other, id, 0)) != 0)
                return rc;
    KalKey k;
    k.Long(id);
    KalRow row = fresh ? KalRow::New(fs, table, k.Data()) : KalRow::ByKey(fs, table, k.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    // The old counts have to be read before the row gets the new ones; without them the surplus
    // part rows could no longer be found.
    const int oldCalendars = row.IsNew() ? 0 : row.Long(O::CalendarCount);
    const int oldRefs = row.IsNew() ? 0 : row.Long(O::RefCount);
    const int hadReminder = row.IsNew() ? 0 : row.Long(O::HasReminder);
    // A reminder equal to a newly made one counts as none and gets no row.
    const int hasReminder = o.GetErinnerung().Differs(OmbraErinnerung()) ? 1 : 0;
    const OmbraBenIdList& list = o.GetIdList();
    WriteRow(row, o);
    row.Set(O::CalendarCount, list.GetCount());
    row.Set(O::RefCount, o.GetExternalRefCount());
    row.Set(O::HasReminder, hasReminder);
    const char* note = o.GetNotiz();
    if ((rc = row.SetMemo(O::Notiz, note ? std::string(note, size_t(o.GetNotizLength())) : std::string())) != 0)
        return rc;
    if ((rc = row.Save()) != 0)
        return rc;

    namespace C = KalObjectCalendarField;
    for (int pos = 0; pos < list.GetCount(); ++pos) {
        const OmbraBenIdList::Entry& e = list.GetEntry(pos);
        KalKey pk = PartKey(id, pos);
        KalRow r = fresh ? KalRow::New(fs, KalTable::ObjectCalendar, pk.Data())
                         : KalRow::ByKey(fs, KalTable::ObjectCalendar, pk.Data());
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        // A calendar row that already holds the same values is not saved again. The kind is
        // compared too, since it is stored in each part row and may change while the calendars
        // stay the same.
        if (!r.IsNew() && r.Long(C::KalId) == e.id && r.Long(C::Ask) == e.ask && r.Long(C::AskLogin) == e.askLogin &&
            r.Long(C::ObjectKind) == kind)
            continue;
        r.Set(C::KalId, e.id);
        r.Set(C::Ask, e.ask);
        r.Set(C::AskLogin, e.askLogin);
        r.Set(C::ObjectKind, kind);
        if ((rc = r.Save()) != 0)
            return rc;
    }
    if ((rc = DeleteParts(fs, KalTable::ObjectCalendar, id, list.GetCount(), oldCalendars)) != 0)
        return rc;

    OmbraObject::ExternalRef ref;
    int pos = 0;
    for (; o.GetExternalRef(pos, ref); ++pos) {
        KalKey pk = PartKey(id, pos);
        KalRow r =
            fresh ? KalRow::New(fs, KalTable::ObjectRef, pk.Data()) : KalRow::ByKey(fs, KalTable::ObjectRef, pk.Data());
        if (!r)
            return KalErrorCode(FileManagerError::ReadFailed);
        if ((rc = WriteRef(r, ref, kind)) != 0)
            return rc;
    }
    // After the loop pos is the number of references written. With four stored before and two now,
    // positions 2 and 3 are deleted.
    if ((rc = DeleteParts(fs, KalTable::ObjectRef, id, pos, oldRefs)) != 0)
        return rc;

    // Without a reminder now, a row is deleted only if the old object row said there was one.
    if (hasReminder)
        rc = WriteReminder(fs, id, kind, o.GetErinnerung(), fresh);
    else if (hadReminder)
        rc = DeleteReminder(fs, id);
    if (rc)
        return rc;
    return tx.Commit();
}

int Write(FileSet* fs, const OmbraObject& o)
{
    return WriteObject(fs, o, false);
}

// Remembers that no row holds the id, for one later TakeNew. Arguments that name no object are
// ignored.
void NoteNew(FileSet* fs, int32_t id)
{
    if (!fs || id <= 0)
        return;
    NewIds& notes = TheNewIds();
    std::lock_guard<std::mutex> lock(notes.lock);
    if (notes.keys.size() >= NewIds::Most)
        notes.keys.clear();
    notes.keys.insert(NewIdKey(fs, id));
    notes.count.store(notes.keys.size(), std::memory_order_relaxed);
}

// Tells whether the id was noted and removes the note, so a second call gives false. WriteObject
// takes the note itself; a caller that wants the answer to choose between Write and WriteNew has
// to ask before writing.
bool TakeNew(FileSet* fs, int32_t id)
{
    NewIds& notes = TheNewIds();
    // Lets the common case without notes leave without taking the lock; when there are some, the
    // set under the lock decides.
    if (!fs || notes.count.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(notes.lock);
    const bool had = notes.keys.erase(NewIdKey(fs, id)) > 0;
    notes.count.store(notes.keys.size(), std::memory_order_relaxed);
    return had;
}

int WriteNew(FileSet* fs, const OmbraObject& o)
{
    return WriteObject(fs, o, true);
}

int Remove(FileSet* fs, int32_t id, int moveRefs)
{
    if (!fs || id <= 0)
        return KalFail(FileManagerError::InvalidArgument, "no object to delete");
    TakeNew(fs, id);   // the id is written now: no note of it stays
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    // The kind of the object is not known here, so each table is tried. An id that is stored
    // nowhere passes through and counts as removed.
    for (long table : ObjectTables) {
        int rc = RemoveFrom(fs, table, id, moveRefs);
        if (rc)
            return rc;
    }
    return tx.Commit();
}

// Copies a loaded object into an existing one, which keeps its own class. The static casts hold
// because SameFamily has been checked. Only the plain part is copied by the named CopyFrom; the
// recurrence follows separately and is left out when the target has none.
int Assign(OmbraObject& target, const OmbraObject& loaded)
{
    if (!SameFamily(target, loaded))
        return -1;
    if (auto* t = dynamic_cast<OmbraTermin*>(&target))
        t->OmbraTermin::CopyFrom(static_cast<const OmbraTermin&>(loaded));
    else if (auto* e = dynamic_cast<OmbraEreignis*>(&target))
        e->OmbraEreignis::CopyFrom(static_cast<const OmbraEreignis&>(loaded));
    else if (auto* a = dynamic_cast<OmbraAufgabe*>(&target))
        a->OmbraAufgabe::CopyFrom(static_cast<const OmbraAufgabe&>(loaded));
    if (OmbraWiederkehrend* w = target.GetWiederkehrend()) {
        if (const OmbraWiederkehrend* lw = loaded.GetWiederkehrend()) {
            w->CopyFrom(*lw);
        } else {
            // The target can recur but the loaded object does not. Copying the recurrence of an
            // empty object of the target's kind clears the rule it had before.
            std::unique_ptr<OmbraObject> empty = KalObjectFactory::Create(target.GetKalObjectType());
            w->CopyFrom(*empty->GetWiederkehrend());
        }
    }
    return 0;
}

// Carries over what tells one occurrence from its series, as the stored row has no such date.
// Without it, a recurring appointment that was read again would have lost the day it stood for.
void AlignInstance(OmbraObject& loaded, const OmbraObject& reference)
{
    OmbraWiederkehrend* w = loaded.GetWiederkehrend();
    const OmbraWiederkehrend* rw = reference.GetWiederkehrend();
    if (w && rw && rw->GetSetDatumW().IsValid())
        w->SetDatumW(rw->GetSetDatumW(), 1);
    if (loaded.IsWiederkehrend()) {
        auto* t = dynamic_cast<OmbraTermin*>(&loaded);
        auto* rt = dynamic_cast<const OmbraTermin*>(&reference);
        if (t && rt)
            t->SetDatum(rt->GetDatum());
    }
}

}   // namespace KalObjectDb

// ---- the object classes' persistence members

int OmbraObject::Load(FileSet* fs, int32_t id)
{
    int rc = 0;
    std::unique_ptr<OmbraObject> loaded = KalObjectDb::Read(fs, id, nullptr, &rc);
    if (!loaded) {
        // An object that is no longer stored ends up in no calendar, while its other fields stay
        // as they were. After any other error the object is not touched.
        if (rc == -1)
            GetIdList().ClearList();
        return rc;
    }
    if (KalObjectDb::Assign(*this, *loaded) != 0)
        return KalFail(FileManagerError::InvalidArgument, "the stored object is of another family");
    return 0;
}

int OmbraObject::Load(FileSet* fs, Table* row)
{
    int rc = 0;
    std::unique_ptr<OmbraObject> loaded = KalObjectDb::ReadRow(fs, row, &rc);
    if (!loaded)
        return rc ? rc : -1;
    if (KalObjectDb::Assign(*this, *loaded) != 0)
        return KalFail(FileManagerError::InvalidArgument, "the stored object is of another family");
    return 0;
}

int OmbraObject::Save(FileSet* fs) const
{
    return KalObjectDb::Write(fs, *this);
}

int OmbraObject::DeleteDb(FileSet* fs) const
{
    // The 1 keeps the external references: they are copied to the table of those left behind
    // before the live ones are deleted.
    return KalObjectDb::Remove(fs, GetId(), 1);
}

int OmbraObject::LoadNotiz(FileSet* fs)
{
    if (!fs)
        return KalFail(FileManagerError::InvalidArgument, "no file set for the object");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    // Looks only in the table of this object's own kind, unlike Load. Without a row there the
    // result is -1 and the note stays unchanged.
    long table = KalSchema::ObjectTableOf(GetKalObjectType());
    KalKey k;
    k.Long(GetId());
    KalRow r = KalRow::ByKey(fs, table, k.Data());
    if (!r)
        return KalErrorCode(FileManagerError::ReadFailed);
    if (r.IsNew())
        return -1;
    std::string note = r.Text(O::Notiz);
    SetNotiz(note.c_str());
    return tx.Commit();
}

int OmbraErinnerung::Load(FileSet* fs, int32_t id)
{
    if (!fs || id <= 0)
        return KalFail(FileManagerError::InvalidArgument, "no reminder to load");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    // A missing reminder passes on as -1, which callers must tell apart from an error code.
    int rc = ReadReminder(fs, id, *this);
    if (rc)
        return rc;
    return tx.Commit();
}

int OmbraErinnerung::Save(FileSet* fs) const
{
    const int32_t id = GetObjectId();
    if (!fs || id <= 0)
        return KalFail(FileManagerError::InvalidArgument, "a reminder needs the id of its object");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    // A reminder is found through its object's row, so the object has to be stored before its
    // reminder can be.
    long table = KalObjectDb::FindTable(fs, id);
    if (table <= 0)
        return table < 0 ? KalErrorCode(FileManagerError::ReadFailed)
                         : KalFail(FileManagerError::InvalidArgument, "the reminder's object is not stored");
    KalKey k;
    k.Long(id);
    KalRow row = KalRow::ByKey(fs, table, k.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    int rc = WriteReminder(fs, id, row.Long(O::Kind), *this);
    if (rc)
        return rc;
    // Without this flag ReadParts would not look for the reminder and RemoveFrom would leave its
    // row behind. The row is saved only when the flag changes.
    if (!row.Long(O::HasReminder)) {
        row.Set(O::HasReminder, 1);
        if ((rc = row.Save()) != 0)
            return rc;
    }
    return tx.Commit();
}

int OmbraBenIdList::LoadFromParentId(FileSet* fs, int32_t objectId)
{
    // Cleared before the checks, so old calendars do not survive a refused call.
    ClearList();
    if (!fs || objectId <= 0)
        return KalFail(FileManagerError::InvalidArgument, "no object for a calendar list");
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return tx.Begun();
    long table = KalObjectDb::FindTable(fs, objectId);
    if (table < 0)
        return KalErrorCode(FileManagerError::ReadFailed);
    // An object that is not stored is no error here: the list stays empty and the result is that
    // of the commit.
    if (table == 0)
        return tx.Commit();
    KalKey k;
    k.Long(objectId);
    KalRow row = KalRow::ByKey(fs, table, k.Data());
    if (!row)
        return KalErrorCode(FileManagerError::ReadFailed);
    int rc = ReadCalendars(fs, objectId, row.Long(O::CalendarCount), *this);
    if (rc)
        return rc;
    return tx.Commit();
}
