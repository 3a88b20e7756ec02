/*
 * Sets up a calendar store and a simulated handheld side by side for each test and offers short
 * ways to change either side and look at the result. Desktop helpers save through one logged-in
 * engine; handheld helpers change the open device's records directly. To try single records, a
 * test calls Open, which reads a database into a list and creates a run context, then SyncRecord,
 * which passes one listed record to the conduit, then Close. The list is a snapshot, so handheld
 * edits must come before Open to be seen.
 */
#include "PalmSyncTestSupport.h"

#include "KalRows.h"
#include "PalmLinks.h"

#include <gtest/gtest.h>

void PalmSyncFixture::SetUp()
{
    KalFixture::SetUp();
    if (HasFatalFailure())
        return;
    engine = Engine();
    ASSERT_EQ(engine->Login("admin", AdminPassword), 1);
    otherKal = AddCalendar(*engine, "Elsewhere");
    // The login came before the new calendar was added, so the engine's calendars are loaded
    // afresh.
    engine->LoadBenutzerKal();
    handheld = ScratchFolder("palm");
    PalmDevice device(handheld);
    device.userId = Partner;
    device.userName = "Anna";
    device.databases["DatebookDB"];
    device.databases["ToDoDB"];
    ASSERT_EQ(device.Save(), 0);
    ASSERT_EQ(PalmStandInOpenDevice(handheld.c_str()), 0);
    PalmStandInClearFaults();
    PalmStandInLogClear();
}

void PalmSyncFixture::TearDown()
{
    // An open run still holds a database handle, so it is closed before the device, and the device
    // before its folder is removed.
    if (m_run)
        Close();
    PalmStandInCloseDevice();
    PalmStandInClearFaults();
    RemoveFolder(handheld);
    engine.reset();
    KalFixture::TearDown();
}

// The returned context lives until the next Open or Close. A slow run reads all records by index,
// a fast one only those marked as modified.
PalmSyncContext& PalmSyncFixture::Open(const char* database, bool slow, bool skipPrivate)
{
    if (m_run)
        Close();
    EXPECT_EQ(SyncRegisterConduit(&m_conduit), 0);
    m_run = std::make_unique<PalmSyncContext>(*engine, firstKal, Partner, skipPrivate);
    EXPECT_EQ(SyncOpenDB(database, 0, &m_run->db, 0xD0), 0);
    m_todo = std::string(database) == "ToDoDB";
    m_list.Clear();
    // The search for modified records goes on from a position kept with the database, so it is set
    // to the start first.
    if (!slow)
        SyncResetRecordIndex(m_run->db);
    for (uint16_t i = 0;; ++i) {
        PalmRawRecord r;
        r.dbHandle = m_run->db;
        r.recordIndex = i;
        // All reads share this buffer, so a record has to be added to the list before the next
        // read overwrites it.
        r.data = m_buffer.data();
        r.bufferSize = uint32_t(m_buffer.size());
        // Any result other than 0 ends the list, be it the end of the database or an error.
        if ((slow ? SyncReadRecordByIndex(&r) : SyncReadNextModifiedRec(&r)) != 0)
            break;
        m_list.Add(r);
    }
    m_run->records = &m_list;
    return *m_run;
}

// Needs an open run. The context goes last because it holds the handle to close.
void PalmSyncFixture::Close()
{
    SyncCloseDB(m_run->db);
    SyncUnRegisterConduit(m_conduit);
    m_run.reset();
}

// Works only on records that the last Open has read. Others, such as an unmodified record after a
// fast Open, fail the test and give -1.
int PalmSyncFixture::SyncRecord(uint32_t recordId)
{
    const PalmRawRecord* r = m_list.Find(recordId);
    EXPECT_NE(r, nullptr) << "record " << recordId << " was not read";
    if (!r)
        return -1;
    return m_todo ? SyncToDoRecord(*m_run, *r) : SyncDatebookRecord(*m_run, *r);
}

int32_t PalmSyncFixture::AddAppointment(const char* text, XDatum date, XTime from, XTime to, int32_t kal)
{
    auto t = engine->CreateTermin();
    t->GetIdList().ClearList();
    t->GetIdList().AddId(kal ? kal : firstKal);
    t->SetText(text);
    t->SetDatum(date);
    t->SetVon(from);
    t->SetBis(to);
    std::vector<KalSaveProblem> problems;
    // The null marks a new object. EXPECT is used because a failing ASSERT cannot leave a function
    // that returns a value. The id is read only after the save.
    EXPECT_EQ(engine->SaveObjectWithAll(1, nullptr, t.get(), 0, 1, 1, 0, problems), 1);
    return t->GetId();
}

int32_t PalmSyncFixture::AddTask(const char* text, XDatum due)
{
    auto t = engine->CreateAufgabe();
    t->GetIdList().ClearList();
    t->GetIdList().AddId(firstKal);
    t->SetText(text);
    t->SetVon(XDatum());
    t->SetBis(due);
    std::vector<KalSaveProblem> problems;
    EXPECT_EQ(engine->SaveObjectWithAll(3, nullptr, t.get(), 0, 1, 1, 0, problems), 1);
    return t->GetId();
}

std::unique_ptr<OmbraObject> PalmSyncFixture::Object(int32_t id, int32_t* kind)
{
    return engine->GetObjectById(id, kind);
}

namespace {

void SetText(OmbraObject& o, const char* text)
{
    switch (o.GetKalObjectType()) {
    case KalObjectTermin:
    case KalObjectTerminW: static_cast<OmbraTermin&>(o).SetText(text); break;
    case KalObjectEreignis:
    case KalObjectEreignisW: static_cast<OmbraEreignis&>(o).SetText(text); break;
    // Every type not named above is cast to a task, so a further object type would need its own
    // case here and in TextOf.
    default: static_cast<OmbraAufgabe&>(o).SetText(text); break;
    }
}

}   // namespace

void PalmSyncFixture::EditText(int32_t id, const char* text)
{
    int32_t kind = 0;
    auto o = Object(id, &kind);
    ASSERT_NE(o, nullptr);
    // Copied before the change, so that the save can compare the old state with the new one.
    auto copy = o->GetCopy();
    SetText(*o, text);
    std::vector<KalSaveProblem> problems;
    ASSERT_EQ(engine->SaveObjectWithAll(kind, copy.get(), o.get(), 0, 1, 1, 0, problems), 1);
}

// The object survives in the other calendar, so this tests an entry that has left the synchronised
// calendar without being deleted.
void PalmSyncFixture::LeaveCalendar(int32_t id)
{
    int32_t kind = 0;
    auto o = Object(id, &kind);
    ASSERT_NE(o, nullptr);
    auto copy = o->GetCopy();
    o->GetIdList().RemoveId(firstKal);
    o->GetIdList().AddId(otherKal);
    std::vector<KalSaveProblem> problems;
    ASSERT_EQ(engine->SaveObjectWithAll(kind, copy.get(), o.get(), 0, 1, 1, 0, problems), 1);
}

void PalmSyncFixture::RefreshLink(int32_t id, int type)
{
    auto o = Object(id);
    ASSERT_NE(o, nullptr);
    OmbraObject::ExternalRef ref;
    for (int i = 0; o->GetExternalRef(i, ref); ++i)
        if (ref.Kind == type)
            break;
    // If no link matches, the loop ends with another link or none in ref, and this check stops the
    // helper.
    ASSERT_EQ(ref.Kind, type);
    // Brings the link up to the object's present state, as if it had just been synchronised.
    ref.SeqNo = o->GetSeqNoChange();
    ref.Datum = o->GetLastModifiedDate();
    ref.Zeit = o->GetLastModifiedTime();
    o->ChangeExternalRef(ref);
    ASSERT_EQ(engine->SaveObject(o.get()), 0);
}

void PalmSyncFixture::RetypeLink(int32_t id, int from, int to)
{
    auto o = Object(id);
    ASSERT_NE(o, nullptr);
    OmbraObject::ExternalRef ref;
    for (int i = 0; o->GetExternalRef(i, ref); ++i)
        if (ref.Kind == from)
            break;
    ASSERT_EQ(ref.Kind, from);
    // The old link is removed under its old kind before ref is changed. Its text and other values
    // carry over.
    o->DeleteExternalRef(ref.Text, from);
    ref.Kind = to;
    o->AddExternalRef(ref);
    ASSERT_EQ(engine->SaveObject(o.get()), 0);
}

void PalmSyncFixture::DeleteObject(int32_t id)
{
    auto o = Object(id);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(engine->DeleteObject(o.get()), 0);
}

std::vector<int32_t> PalmSyncFixture::AllObjects()
{
    std::vector<int32_t> ids;
    for (long table : {4L, 5L, 6L}) {
        KalSelect sel(fs, table, nullptr);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow row = sel.Row(i);
            if (row && !row.IsNew())
                ids.push_back(row.Long(1));
        }
    }
    return ids;
}

int32_t PalmSyncFixture::LinkedObject(uint32_t recordId, int type)
{
    auto o = engine->GetObjectByExtRef(PalmLinkText(Partner, recordId).c_str(), type);
    return o ? o->GetId() : 0;
}

std::string PalmSyncFixture::TextOf(int32_t id)
{
    auto o = Object(id);
    // A readable text in place of a null access, so a comparison shows what is missing.
    if (!o)
        return "<deleted>";
    switch (o->GetKalObjectType()) {
    case KalObjectTermin:
    case KalObjectTerminW: return static_cast<OmbraTermin&>(*o).GetText().GetS();
    case KalObjectEreignis:
    case KalObjectEreignisW: return static_cast<OmbraEreignis&>(*o).GetText().GetS();
    default: return static_cast<OmbraAufgabe&>(*o).GetText().GetS();
    }
}

uint32_t PalmSyncFixture::AddDatebookRecord(const char* text, XDatum date, XTime from, XTime to, uint8_t attributes)
{
    PalmDatebookRecord r;
    r.description = text;
    r.date = date;
    r.start = from;
    r.end = to;
    PalmRawRecord d;
    EXPECT_EQ(r.Pack(d), PalmPackOk);
    // The packed bytes are copied, and the attributes are stored exactly as passed.
    return Datebook().Add(std::vector<uint8_t>(d.data, d.data + d.recordSize), attributes);
}

uint32_t PalmSyncFixture::AddToDoRecord(const char* text, XDatum due, uint8_t attributes)
{
    PalmToDoRecord r;
    r.description = text;
    r.dueDate = due;
    PalmRawRecord d;
    EXPECT_EQ(r.Pack(d), PalmPackOk);
    return ToDo().Add(std::vector<uint8_t>(d.data, d.data + d.recordSize), attributes);
}

void PalmSyncFixture::EditDatebookRecord(uint32_t id, const char* text, uint8_t attributes)
{
    PalmDeviceRecord* stored = Datebook().Find(id);
    ASSERT_NE(stored, nullptr);
    // Starting from the stored record keeps its date and times. Marks are only added, so a private
    // record stays private.
    PalmDatebookRecord r = DatebookRecord(id);
    r.description = text;
    PalmRawRecord d;
    ASSERT_EQ(r.Pack(d), PalmPackOk);
    stored->bytes.assign(d.data, d.data + d.recordSize);
    stored->attributes |= PalmRecModified | attributes;
}

void PalmSyncFixture::EditToDoRecord(uint32_t id, const char* text, uint8_t attributes)
{
    PalmDeviceRecord* stored = ToDo().Find(id);
    ASSERT_NE(stored, nullptr);
    PalmToDoRecord r = ToDoRecord(id);
    r.description = text;
    PalmRawRecord d;
    ASSERT_EQ(r.Pack(d), PalmPackOk);
    stored->bytes.assign(d.data, d.data + d.recordSize);
    // As with the Datebook, the new marks join the old ones: passing PalmRecArchived leaves the
    // record both modified and archived.
    stored->attributes |= PalmRecModified | attributes;
}

PalmDatebookRecord PalmSyncFixture::DatebookRecord(uint32_t id)
{
    PalmDatebookRecord r;
    PalmDeviceRecord* stored = Datebook().Find(id);
    EXPECT_NE(stored, nullptr);
    if (stored) {
        // The private mark comes from the record's attributes, as it is not part of the packed
        // bytes. A missing record fails the test and gives an empty one.
        EXPECT_EQ(r.Unpack(stored->bytes.data(), stored->bytes.size(), stored->attributes & PalmRecPrivate), 0);
    }
    return r;
}

PalmToDoRecord PalmSyncFixture::ToDoRecord(uint32_t id)
{
    PalmToDoRecord r;
    PalmDeviceRecord* stored = ToDo().Find(id);
    EXPECT_NE(stored, nullptr);
    if (stored) {
        EXPECT_EQ(r.Unpack(stored->bytes.data(), stored->bytes.size()), 0);
    }
    return r;
}

std::vector<std::string> PalmSyncFixture::Log()
{
    std::vector<std::string> lines;
    char text[1000];
    for (long i = 0; PalmStandInLogEntry(i, text, sizeof text, nullptr) == 0; ++i)
        lines.push_back(text);
    return lines;
}
