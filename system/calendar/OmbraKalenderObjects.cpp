// OmbraKalender: creating, loading, checked saving and deleting of calendar objects, and the
// rights tests that the save applies (the rules are in OmbraKalender.h).
#include "OmbraKalender.h"

#include "DataBase.h"
#include "FileManager.h"
#include "KalObjectDb.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalSpan.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Now, in whole seconds, as the last-modified stamp keeps it.
void Now(XDatum& date, XTime& time)
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // The C library counts months from 0 and years from 1900: March 2024 arrives as tm_mon 2 and
    // tm_year 124 and becomes 3 and 2024.
    date = XDatum(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    time = XTime(local.tm_hour, local.tm_min, local.tm_sec);
}

// The points of Compare that make a save a change of the object's content.
constexpr int32_t ContentMask = KalChangeAll & ~(KalChangeExternalRefs | KalChangeState);

// The calendar lists compare equal for a conflict test when every entry of the copy the
// caller started from stands unchanged in the stored list (a calendar view of an object
// carries only some of its calendars).
bool CopyListHolds(const OmbraBenIdList& stored, const OmbraBenIdList& copy)
{
    for (int i = 0; i < copy.GetCount(); ++i) {
        const OmbraBenIdList::Entry& e = copy.GetEntry(i);
        // The ask mark and its login must match too, not only the calendar. Stored calendars that
        // the copy lacks are ignored: a copy with 3 and 5 holds against a stored list with 3, 5
        // and 8.
        if (!stored.IsIdIn(e.id) || stored.GetAsk(e.id) != e.ask || stored.GetAskLogin(e.id) != e.askLogin)
            return false;
    }
    // An empty copy passes the loop without a test, so it holds only against a stored list that is
    // empty as well.
    return copy.GetCount() > 0 || stored.GetCount() == 0;
}

}   // namespace

// ---- creating ---------------------------------------------------------------------------------

void OmbraKalender::FillNew(OmbraObject& o)
{
    // The id is drawn at creation, so an object that is never saved still uses one up. The id is
    // also noted as new, which lets ReadForStore skip the search for a row at the first save.
    const int32_t id = NextId(m_fs, 1);
    o.SetId(id, 0);
    KalObjectDb::NoteNew(m_fs, id);
    if (m_akt)
        o.GetIdList().AddId(m_akt->GetId());
}

std::unique_ptr<OmbraTermin> OmbraKalender::CreateTermin()
{
    auto t = std::make_unique<OmbraTermin>();
    FillNew(*t);
    t->SetDatum(m_datum);
    t->SetVon(XTime(9, 0));
    t->SetBis(XTime(10, 0));
    return t;
}

std::unique_ptr<OmbraTerminW> OmbraKalender::CreateTerminW()
{
    auto t = std::make_unique<OmbraTerminW>();
    FillNew(*t);
    t->SetTypW(0);
    t->SetParamW(0, 1);
    t->SetBeginW(m_datum);
    t->SetVon(XTime(9, 0));
    t->SetBis(XTime(10, 0));
    // The result of SetDatumW decides whether the object also gets m_datum as its own date. The
    // recurring event and task below ignore that result.
    if (t->SetDatumW(m_datum, 0))
        t->SetDatum(m_datum);
    return t;
}

std::unique_ptr<OmbraEreignis> OmbraKalender::CreateEreignis()
{
    auto e = std::make_unique<OmbraEreignis>();
    FillNew(*e);
    e->SetVon(m_datum);
    e->SetBis(m_datum);
    return e;
}

std::unique_ptr<OmbraEreignisW> OmbraKalender::CreateEreignisW()
{
    auto e = std::make_unique<OmbraEreignisW>();
    FillNew(*e);
    e->SetTypW(0);
    e->SetParamW(0, 1);
    e->SetBeginW(m_datum);
    // The end gets the raw value 1, not a calendar day; CreateEreignis stores m_datum in the same
    // place, so the two ends must not be read alike.
    XDatum one;
    one.SetValue(1);
    e->SetBis(one);
    e->SetDatumW(m_datum, 0);
    return e;
}

std::unique_ptr<OmbraAufgabe> OmbraKalender::CreateAufgabe()
{
    auto a = std::make_unique<OmbraAufgabe>();
    FillNew(*a);
    a->SetVon(m_datum);
    a->SetBis(m_datum);
    return a;
}

std::unique_ptr<OmbraAufgabeW> OmbraKalender::CreateAufgabeW()
{
    auto a = std::make_unique<OmbraAufgabeW>();
    FillNew(*a);
    a->SetTypW(0);
    a->SetParamW(0, 1);
    a->SetBeginW(m_datum);
    XDatum one;
    one.SetValue(1);
    a->SetBis(one);
    a->SetDatumW(m_datum, 0);
    return a;
}

// Gives null for a kind outside the six, so the caller has to test the result.
std::unique_ptr<OmbraObject> OmbraKalender::CreateObject(int32_t kind)
{
    switch (kind) {
    case KalObjectTermin: return CreateTermin();
    case KalObjectTerminW: return CreateTerminW();
    case KalObjectEreignis: return CreateEreignis();
    case KalObjectEreignisW: return CreateEreignisW();
    case KalObjectAufgabe: return CreateAufgabe();
    case KalObjectAufgabeW: return CreateAufgabeW();
    default: return nullptr;
    }
}

// ---- loading ----------------------------------------------------------------------------------

std::unique_ptr<OmbraObject> OmbraKalender::GetObjectById(int32_t id, int32_t* kind)
{
    int rc = 0;
    // The read code is dropped here: a missing row and a failed read both reach the caller as
    // null.
    return KalObjectDb::Read(m_fs, id, kind, &rc);
}

int OmbraKalender::GetObjectsById(const std::vector<int32_t>& ids, const std::vector<int32_t>& kinds,
                                  std::vector<std::unique_ptr<OmbraObject>>& out)
{
    return KalObjectDb::ReadMany(m_fs, ids, kinds, out);
}

std::unique_ptr<OmbraObject> OmbraKalender::GetObjectByExtRef(const char* text, int32_t refKind, int32_t* kind)
{
    // Cleared before the first return, so a caller that finds nothing never keeps an old kind.
    if (kind)
        *kind = 0;
    if (!m_fs || !text || !*text || std::strlen(text) > size_t(OmbraObject::ExternalRef::MaxTextLength))
        return nullptr;
    // In this file, transactions opened with 1 enclose reads only, and those opened with 0 enclose
    // writes.
    KalTransaction tx(1);
    if (tx.Begun() != 0)
        return nullptr;
    TBed* cond = new TBed(new TBed(KalRefField::Kind, TBed::Equal, long(refKind)), TBed::And,
                          new TBed(KalRefField::Text, TBed::Equal, text));
    // Declared before the selection and so destroyed after it: the condition outlives the query
    // that uses it.
    std::unique_ptr<TBed> own(cond);
    KalSelect sel(m_fs, KalTable::ObjectRef, cond);
    int32_t best = 0;
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        // The text compares byte for byte (the condition's comparison ignores nothing, but a
        // stored text is 0-padded: test the whole text once more).
        if (r && !r.IsNew() && r.Text(KalRefField::Text) == text) {
            // Several objects can carry the same reference. The smallest id wins, so the result
            // does not depend on the row order: 42, 17 and 30 give 17.
            int32_t id = r.Long(KalRefField::ObjectId);
            if (best == 0 || id < best)
                best = id;
        }
    }
    if (best == 0)
        return nullptr;
    // Loaded inside the transaction of the lookup, before the commit.
    std::unique_ptr<OmbraObject> o = GetObjectById(best, kind);
    tx.Commit();
    return o;
}

// ---- saving and deleting ------------------------------------------------------------------------

std::unique_ptr<OmbraObject> OmbraKalender::ReadForStore(int32_t id, int& rc)
{
    // An id noted by FillNew has no row yet, so the read is saved. The code -1 with a null result
    // means "no row", and callers go on with an insert; null with another code is a failure and
    // ends the save.
    if (KalObjectDb::TakeNew(m_fs, id)) {
        rc = -1;
        return nullptr;
    }
    return KalObjectDb::Read(m_fs, id, nullptr, &rc);
}

// Writes the object and renews its change stamps where needed. The argument row is the stored
// version or null; looked tells that the caller has already searched for this id. It opens no
// transaction: both callers hold one and commit after it.
int OmbraKalender::StoreWithStamps(OmbraObject& o, const OmbraObject* row, bool looked)
{
    if (o.GetId() <= 0) {
        // The id drawn here was never searched for, so the object must take the full Write below
        // and not WriteNew.
        looked = false;
        int32_t id = NextId(m_fs, 1);
        if (id <= 0)
            return KalErrorCode(FileManagerError::WriteFailed);
        o.SetId(id, 0);
    }
    XDatum date;
    XTime time;
    if (row) {
        // AlignInstance changes its first argument, so a copy is aligned and the caller's row
        // stays as it was read.
        std::unique_ptr<OmbraObject> aligned = row->GetCopy();
        KalObjectDb::AlignInstance(*aligned, o);
        int32_t mask = aligned->Compare(o) & ContentMask;
        // New stamps are given only when the content differs and the object still carries the
        // stored stamps. With a stored number of 4, an edited object that also has 4 gets 6 and
        // the current time; one that arrives with 7 keeps its own number and time. A change of
        // external references or state alone renews nothing.
        if (mask && o.GetSeqNoChange() == row->GetSeqNoChange() &&
            o.GetLastModifiedDate() == row->GetLastModifiedDate() &&
            o.GetLastModifiedTime().GetValue() == row->GetLastModifiedTime().GetValue()) {
            Now(date, time);
            o.SetSeqNoChange(row->GetSeqNoChange() + 2);
            o.SetLastModified(date, time);
        }
    } else if (!o.GetLastModifiedDate().IsValid()) {
        // Without a stored row, a valid date that came with the object is kept, and the sequence
        // number is left alone.
        Now(date, time);
        o.SetLastModified(date, time);
    }
    // An object that the caller's read found nowhere needs no search for its old row and parts.
    return looked && !row ? KalObjectDb::WriteNew(m_fs, o) : KalObjectDb::Write(m_fs, o);
}

// The plain save: it tests neither rights nor conflicts and sends no mail; SaveObjectWithAll does
// these. Returns 0 or an error code, and a failed step returns before the commit.
int OmbraKalender::SaveObject(OmbraObject* object)
{
    if (!m_fs || !object)
        return KalFail(FileManagerError::InvalidArgument, "no object to save");
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    int rc = 0;
    std::unique_ptr<OmbraObject> row;
    const bool looked = object->GetId() > 0;
    if (looked) {
        row = ReadForStore(object->GetId(), rc);
        if (!row && rc != -1)
            return rc;
    }
    if ((rc = StoreWithStamps(*object, row.get(), looked)) != 0)
        return rc;
    return tx.Commit();
}

int OmbraKalender::DeleteObject(const OmbraObject* object)
{
    if (!m_fs || !object)
        return KalFail(FileManagerError::InvalidArgument, "no object to delete");
    // An object without an id was never stored, so there is nothing to remove and the call
    // succeeds.
    if (object->GetId() <= 0)
        return 0;
    return KalObjectDb::Remove(m_fs, object->GetId(), 1);
}

// Returns the points in which the object differs from its stored row. A null object or a row that
// cannot be had counts as changed in everything.
int32_t OmbraKalender::ObjectChanged(const OmbraObject* object)
{
    if (!object)
        return KalChangeAll;
    int rc = 0;
    std::unique_ptr<OmbraObject> row = KalObjectDb::Read(m_fs, object->GetId(), nullptr, &rc);
    if (!row)
        return KalChangeAll;
    KalObjectDb::AlignInstance(*row, *object);
    int32_t mask = row->Compare(*object);
    // Equal content with a higher stored number, say 6 against 4, still means that the row was
    // saved since; it is reported as a change of state.
    if (mask == 0 && row->GetSeqNoChange() > object->GetSeqNoChange())
        mask = KalChangeState;
    return mask;
}

// ---- rights -------------------------------------------------------------------------------------

int OmbraKalender::HasPrivateRightsInAll(const OmbraObject* object, int32_t* kalId) const
{
    if (kalId)
        *kalId = 0;
    if (!object)
        return 0;
    const int32_t bit = KalRechtBits::Of(object->GetKalObjectType()).priv;
    const OmbraBenIdList& list = object->GetIdList();
    for (int i = 0; i < list.GetCount(); ++i) {
        // The first calendar without the right ends the test and is handed back in kalId. The
        // login is tested only here, so an object in no calendar passes even without one.
        if (!m_login || !(GetKalRecht(list[i]) & bit)) {
            if (kalId)
                *kalId = list[i];
            return 0;
        }
    }
    return 1;
}

int OmbraKalender::HasPrivateRightsAny(const OmbraObject* object, int32_t* kalId) const
{
    if (kalId)
        *kalId = 0;
    if (!object)
        return 0;
    const int32_t bit = KalRechtBits::Of(object->GetKalObjectType()).priv;
    const OmbraBenIdList& list = object->GetIdList();
    if (list.GetCount() == 0)
        return 1;
    for (int i = 0; i < list.GetCount(); ++i)
        if (m_login && (GetKalRecht(list[i]) & bit))
            return 1;
    // No calendar gives the right, so the first of the list stands for all of them in the caller's
    // message.
    if (kalId)
        *kalId = list[0];
    return 0;
}

// Collects the refusals instead of stopping at the first. A null row means a new object, a null
// neu a delete; with both null nothing is tested.
void OmbraKalender::CheckRights(const OmbraObject* row, const OmbraObject* neu,
                                std::vector<KalSaveProblem>& problems) const
{
    const OmbraObject* any = neu ? neu : row;
    if (!any)
        return;
    if (!m_login) {
        problems.push_back({KalSaveProblem::NoRightsOriginal, 0, 0});
        return;
    }
    const int32_t me = m_login->GetId();
    const KalRechtBits bits = KalRechtBits::Of(any->GetKalObjectType());
    // Reports each pair of code and calendar once. An object that is private in calendar 5 before
    // and after the change would otherwise be listed twice.
    auto add = [&problems](int32_t code, int32_t kal) {
        for (const KalSaveProblem& p : problems)
            if (p.code == code && p.kalId == kal)
                return;
        problems.push_back({code, kal, 0});
    };

    // Private objects: the private bit in every calendar the object is in, before and after.
    if ((neu && neu->GetPrivate()) || (row && row->GetPrivate())) {
        for (const OmbraObject* o : {row, neu}) {
            // Each version counts by its own private mark: when a public object turns private,
            // only the new list is tested.
            if (!o || !o->GetPrivate())
                continue;
            const OmbraBenIdList& list = o->GetIdList();
            for (int i = 0; i < list.GetCount(); ++i)
                if (!(GetKalRecht(list[i]) & bits.priv))
                    add(KalSaveProblem::NoPrivateRights, list[i]);
        }
    }
    // Administrators skip the remaining tests but not the private one, so this return must stay
    // below it.
    if (m_login->GetAdmin())
        return;

    const OmbraBenIdList empty;
    const OmbraBenIdList& before = row ? row->GetIdList() : empty;
    if (neu) {
        const OmbraBenIdList& after = neu->GetIdList();
        int32_t content = 0;
        if (row) {
            std::unique_ptr<OmbraObject> aligned = row->GetCopy();
            KalObjectDb::AlignInstance(*aligned, *neu);
            // Calendar changes are left out because the loop judges them one by one. For a new
            // object content stays 0, which has no effect: its list before is empty, and content
            // is read only for calendars found there.
            content = aligned->Compare(*neu) & ContentMask & ~KalChangeCalendars;
        }
        bool enters = false;
        for (int i = 0; i < after.GetCount(); ++i) {
            const int32_t kal = after[i];
            const int32_t r = GetKalRecht(kal);
            if (before.IsIdIn(kal)) {
                if (r & bits.change)
                    continue;
                const int32_t was = before.GetAsk(kal), wasLogin = before.GetAskLogin(kal);
                const int32_t now = after.GetAsk(kal), nowLogin = after.GetAskLogin(kal);
                const bool ownMark = wasLogin == me;
                // Without the change right, a login may still edit the object in a calendar where
                // its own mark 1 or 3 stays untouched.
                if (ownMark && (was == 1 || was == 3) && now == was && nowLogin == wasLogin)
                    continue;
                // An own mark 2 may go to 0 or 1. If it stays 2 while the content changes, the
                // calendar is refused.
                if (ownMark && was == 2 && (now == 0 || now == 1))
                    continue;
                // A calendar whose entry is unchanged is no obstacle when the content is unchanged
                // too, for instance when only another calendar is added.
                if (content == 0 && was == now && wasLogin == nowLogin)
                    continue;
                add(KalSaveProblem::NoRights, kal);
            } else {
                enters = true;
                if (r & bits.change)
                    continue;
                // The ask right alone is enough only if the new entry carries an ask mark; with
                // mark 0 the caller is told that one is needed.
                if (r & bits.ask)
                    after.GetAsk(kal) != 0 ? void() : add(KalSaveProblem::NeedsAsk, kal);
                else
                    add(KalSaveProblem::NoRights, kal);
            }
        }
        // An appointment that enters a new calendar: the login must see it where it is.
        if (enters && before.GetCount() > 0 && bits.view == KalRechtViewTermin) {
            // One visible calendar among the old ones is enough; if there is none, the first old
            // calendar is named.
            bool sees = false;
            for (int i = 0; i < before.GetCount() && !sees; ++i)
                sees = (GetKalRecht(before[i]) & KalRechtViewTermin) != 0;
            if (!sees)
                add(KalSaveProblem::NoRightsOriginal, before[0]);
        }
    }
    // Calendars the object leaves (all of them on a delete).
    for (int i = 0; i < before.GetCount(); ++i) {
        const int32_t kal = before[i];
        if (neu && neu->GetIdList().IsIdIn(kal))
            continue;
        if (GetKalRecht(kal) & bits.change)
            continue;
        // A login may take back an entry that still bears its own ask mark, even without the
        // change right.
        if (before.GetAskLogin(kal) == me && before.GetAsk(kal) != 0)
            continue;
        add(KalSaveProblem::NoRightsRemove, kal);
    }
}

// Checks, stores and mails one change: stored is the copy the caller started from, neu the new
// version or null for a delete. Returns 1 on success and 0 otherwise. Refusals by the conflict or
// rights test are added to problems; a failed read, write or commit gives 0 without an entry.
int OmbraKalender::SaveObjectWithAll(int32_t kind, OmbraObject* stored, OmbraObject* neu, int checkConflict,
                                     int checkRights, int store, int distribute, std::vector<KalSaveProblem>& problems)
{
    if (!m_fs || kind < KalObjectTermin || kind > KalObjectEreignisW || (!stored && !neu)) {
        KalFail(FileManagerError::InvalidArgument, "SaveObjectWithAll needs a kind 1 to 6 and an object");
        return 0;
    }
    // The caller's list may already hold entries, so the rights test looks only for growth beyond
    // this size.
    const size_t firstProblem = problems.size();
    // A new version without an id takes that of the stored copy, so it replaces that object
    // instead of becoming a second one.
    if (neu && neu->GetId() <= 0 && stored && stored->GetId() > 0)
        neu->SetId(stored->GetId(), 0);
    KalTransaction tx(store ? 0 : 1);
    if (tx.Begun() != 0)
        return 0;
    const int32_t id = neu ? neu->GetId() : stored->GetId();
    int rc = 0;
    std::unique_ptr<OmbraObject> row;
    // The stored row serves the checks and the store; without them it is not read.
    const bool needRow = store || checkRights || (checkConflict && stored && stored->GetId() > 0);
    if (id > 0 && needRow) {
        row = ReadForStore(id, rc);
        if (!row && rc != -1)
            return 0;
        if (row)
            KalObjectDb::AlignInstance(*row, neu ? *neu : *stored);
    }

    if (checkConflict && stored && stored->GetId() > 0) {
        if (!row) {
            // The row is gone. A change then has nothing to build on and counts as a conflict,
            // while a delete has already reached its goal.
            if (neu) {
                problems.push_back({KalSaveProblem::Changed, 0, 0});
                return 0;
            }
            tx.Commit();
            return 1;   // deleted meanwhile: nothing left to delete
        }
        // A second copy is needed: row is aligned to the new version, but this test compares with
        // the copy the caller started from.
        std::unique_ptr<OmbraObject> current = row->GetCopy();
        KalObjectDb::AlignInstance(*current, *stored);
        int32_t mask = current->Compare(*stored) & ~KalChangeState;
        // If the row is in calendars 3 and 5 and the caller's view knew only 3, unchanged, the
        // difference in the lists is no conflict.
        if ((mask & KalChangeCalendars) && CopyListHolds(current->GetIdList(), stored->GetIdList()))
            mask &= ~KalChangeCalendars;
        // A higher stored number is a conflict by itself, even when the compared content is equal.
        if (current->GetSeqNoChange() > stored->GetSeqNoChange() || mask != 0) {
            problems.push_back({KalSaveProblem::Changed, 0, 0});
            return 0;
        }
    }
    if (checkRights) {
        CheckRights(row.get(), neu, problems);
        if (problems.size() > firstProblem)
            return 0;
    }
    // With store off the call is a trial: the checks have run, nothing is written and no mail goes
    // out.
    if (!store) {
        tx.Commit();
        return 1;
    }
    int32_t mask = KalChangeAll;
    if (neu) {
        if (row) {
            // Compared before StoreWithStamps, which can give the new version other stamps.
            mask = row->Compare(*neu);
        }
        if ((rc = StoreWithStamps(*neu, row.get(), id > 0 && neu->GetId() == id)) != 0)
            return 0;
    } else if (row) {
        if ((rc = KalObjectDb::Remove(m_fs, row->GetId(), 1)) != 0)
            return 0;
    }
    // The commit comes before the mails, so partners hear only of changes that are really stored.
    if (tx.Commit() != 0)
        return 0;
    // A mail that fails adds to problems, but the result stays 1 because the change is already
    // stored. A caller that wants to know about mails must look at the list as well.
    if (distribute)
        Distribute(kind, row.get(), neu, mask, problems);
    return 1;
}

// Removes the appointments, events and tasks whose last day lies before the date, in batches of up
// to 200. An error ends the run, and batches committed earlier stay deleted.
int OmbraKalender::DeleteOlderThan(XDatum date)
{
    if (!m_fs || !date.IsValid())
        return KalFail(FileManagerError::InvalidArgument, "DeleteOlderThan needs a date");
    for (long table : {long(KalTable::Appointment), long(KalTable::Event), long(KalTable::Task)}) {
        for (;;) {
            std::vector<int32_t> ids;
            {
                KalTransaction read(1);
                if (read.Begun() != 0)
                    return read.Begun();
                // Rows with a last day of 0 are left alone, and so are those that end on the date
                // itself.
                TBed* cond = new TBed(new TBed(KalObjectField::SpanLast, TBed::Greater, long(0)), TBed::And,
                                      new TBed(KalObjectField::SpanLast, TBed::Less, date));
                std::unique_ptr<TBed> own(cond);
                KalSelect sel(m_fs, table, cond);
                if (!sel)
                    return KalErrorCode(FileManagerError::ReadFailed);
                // The ids are gathered first and removed after the reading transaction has ended.
                // Each round selects afresh, so 450 matching rows take rounds of 200, 200 and 50,
                // and a fourth that finds none and moves on to the next table.
                for (long i = 0; i < sel.Count() && ids.size() < 200; ++i) {
                    KalRow r = sel.Row(i);
                    if (r && !r.IsNew())
                        ids.push_back(r.Long(KalObjectField::Id));
                }
                read.Commit();
            }
            if (ids.empty())
                break;
            KalTransaction tx(0);
            if (tx.Begun() != 0)
                return tx.Begun();
            for (int32_t id : ids) {
                int rc = KalObjectDb::Remove(m_fs, id, 1);
                // Leaves before the commit of this batch.
                if (rc)
                    return rc;
            }
            int rc = tx.Commit();
            if (rc)
                return rc;
        }
    }
    return 0;
}
