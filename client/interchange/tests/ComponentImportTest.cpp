// The component import through a calendar engine: identity by UID with the revision checks,
// the reminder, the calendar and confirmation state, and storing, deleting and connection
// saving with the distribution. The engine is MemoryImportEngine.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "KalImportTexts.h"
#include "KalImportVCal.h"
#include "KalOwnUid.h"
#include "LocaleText.h"
#include "MemoryImportEngine.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "OmbraWiederkehrend.h"

#if __has_include("../../../system/calendar/KalExportUid.h")
#include "../../../system/calendar/KalExportUid.h"
static_assert(std::string_view(OwnUidSuffix) == std::string_view(KalImportOwnUidSuffix),
              "the writer and the reader mark own UIDs alike");
#endif

namespace {

// The UID that this system's writer gives an object.
std::string OwnUid(int32_t objectId, int32_t kalId, const char* uniqueId)
{
    return "T" + std::to_string(objectId) + "K" + std::to_string(kalId) + "P" + uniqueId + KalImportOwnUidSuffix;
}

const char* const kNewer = "The existing object is newer than the one from the import. The object has been ignored!";
const char* const kChangedHere = "The object has been changed in Tidora! The changes will not be imported!";

std::string Lines(std::initializer_list<std::string> lines)
{
    std::string s;
    for (const std::string& line : lines)
        s += line + "\r\n";
    return s;
}

std::string Calendar(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + body + "END:VCALENDAR\r\n";
}

std::string Component(const char* name, const std::string& uid, const std::string& body)
{
    return std::string("BEGIN:") + name + "\r\nUID:" + uid + "\r\n" + body + "END:" + name + "\r\n";
}

// An appointment on 4 March 2024 from 10:00 to 11:00 with the summary Meeting.
std::string Meeting(const std::string& uid, const std::string& more = "")
{
    return Component("VEVENT", uid,
                     Lines({"SUMMARY:Meeting", "DTSTART:20240304T100000", "DTEND:20240304T110000"}) + more);
}

std::string MeetingSummary()
{
    return std::string("Concerning the appointment/event 'Meeting' from the ") +
           LocaleDatumText(XDatum(4, 3, 2024)).GetS() + " " + LocaleZeitText(XTime(10, 0)).GetS() + ": ";
}

class TestReader : public KalImportVCal {
public:
    TestReader(KalImportEngine* engine, int32_t kal) : KalImportVCal(engine, kal) {}
    int refuse = 0;
    int saveWithoutEngine = 0;   // the SaveObject hook accepts without storing (a subclass's rule)
    int RefuseDeletedObjects() override { return refuse; }
    int SaveObject(OmbraObject& object, KalObjectType kind) override
    {
        return saveWithoutEngine ? 1 : KalImportVCal::SaveObject(object, kind);
    }
};

struct Store {
    MemoryImportEngine engine;
    std::string result;
    std::string warnings;

    Store()
    {
        engine.AddCalendar(1);
        engine.AddCalendar(2);
    }

    // Imports the file into the store; setup may change the reader's flags.
    void Import(const std::string& data, const std::function<void(TestReader&)>& setup = {}, int32_t importKal = 1)
    {
        TestReader reader(&engine, importKal);
        if (setup)
            setup(reader);
        result = reader.ImportData(data.data(), data.size()).GetS();
        warnings = reader.warnings.GetS();
    }

    // A stored appointment on 4 March 2024 in calendar 1 with change sequence number 2 and the
    // last-modified stamp 1 March 2024 10:00:00; its id.
    int32_t PutAppointment(const char* text = "Old", int32_t id = 0)
    {
        OmbraTermin a;
        if (id)
            a.SetId(id, 0);
        a.SetText(text);
        a.SetDatum(XDatum(4, 3, 2024));
        a.SetVon(XTime(8, 0));
        a.SetBis(XTime(9, 0));
        a.GetIdList().AddId(1);
        a.SetSeqNoChange(2);
        a.SetLastModified(XDatum(1, 3, 2024), XTime(10, 0));
        return engine.Put(a);
    }

    const OmbraTermin* Appointment(int32_t id) const { return dynamic_cast<const OmbraTermin*>(engine.Find(id)); }
};

// --- Identity and revision checks ------------------------------------------------------------

enum IdentityForm { OwnIdentity, LinkedIdentity, ReferenceIdentity };

// The revision table is the same for own objects, objects of linked calendars and objects known
// by their external reference (whose stored reference does not refuse the import first).
TEST(ComponentImportTest, RevisionChecksOfEveryIdentity)
{
    struct Case {
        const char* label;
        std::string lines;
        int warnIgnored;
        int accepted;
        const char* warning;   // "" none
    };
    const std::vector<Case> cases = {
        {"no sequence", "", 1, 1, ""},
        {"older", Lines({"SEQUENCE:1"}), 1, 0, kNewer},
        {"older, not reported", Lines({"SEQUENCE:1"}), 0, 0, ""},
        {"same sequence, changed here", Lines({"SEQUENCE:2", "LAST-MODIFIED:20240301T090000"}), 0, 0, kChangedHere},
        {"the same", Lines({"SEQUENCE:2", "LAST-MODIFIED:20240301T100000"}), 1, 0, kNewer},
        {"the same, not reported", Lines({"SEQUENCE:2", "LAST-MODIFIED:20240301T100000"}), 0, 0, ""},
        {"same sequence, no stamp", Lines({"SEQUENCE:2"}), 1, 1, ""},
        {"same sequence, later stamp", Lines({"SEQUENCE:2", "LAST-MODIFIED:20240301T100001"}), 1, 1, ""},
        {"higher sequence, changed here", Lines({"SEQUENCE:3", "LAST-MODIFIED:20240301T090000"}), 0, 0, kChangedHere},
        {"higher sequence", Lines({"SEQUENCE:3", "LAST-MODIFIED:20240302T080000"}), 1, 1, ""},
        {"sequence -1 is none", Lines({"SEQUENCE:-1", "LAST-MODIFIED:20240201T000000"}), 1, 1, ""},
    };
    for (IdentityForm form : {OwnIdentity, LinkedIdentity, ReferenceIdentity}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " / form " + std::to_string(int(form)));
            Store s;
            std::string uid;
            MemoryImportEngine::LinkedCalendar* linked = nullptr;
            int32_t id = 0;
            if (form == LinkedIdentity) {
                linked = &s.engine.AddLinkedCalendar(7, "REMOTE99", 42);
                OmbraTermin a;
                a.SetText("Old");
                a.SetDatum(XDatum(4, 3, 2024));
                a.GetIdList().AddId(42);
                a.SetSeqNoChange(2);
                a.SetLastModified(XDatum(1, 3, 2024), XTime(10, 0));
                linked->objects[500] = a.GetCopy();
                uid = OwnUid(500, 42, "REMOTE99");
            } else {
                id = s.PutAppointment();
                uid = form == OwnIdentity ? OwnUid(id, 1, "A1B2C3D4") : "ref-1@example.org";
                if (form == ReferenceIdentity) {
                    OmbraObject::ExternalRef ref;
                    ref.SetText(uid.c_str());
                    ref.Kind = 1;
                    s.engine.objects[id]->ChangeExternalRef(ref);
                }
            }
            s.Import(Calendar(Meeting(uid, c.lines)), [&](TestReader& r) { r.warnIgnored = c.warnIgnored; });
            EXPECT_EQ(s.result, "");
            EXPECT_EQ(s.warnings, *c.warning ? MeetingSummary() + "\r\n" + c.warning : std::string());
            const OmbraObject* after = form == LinkedIdentity ? linked->objects[500].get() : s.engine.Find(id);
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(std::string(static_cast<const OmbraTermin*>(after)->GetText().GetS()),
                      c.accepted ? "Meeting" : "Old");
            EXPECT_EQ(s.engine.objects.size(), form == LinkedIdentity ? 0u : 1u);   // updated in place, none added
        }
    }
}

TEST(ComponentImportTest, ReferenceChecksComeFirst)
{
    struct Case {
        const char* label;
        std::string lines;
        int warnIgnored;
        int accepted;
        const char* warning;
    };
    // The stored reference: sequence 5, seen at 5 March 2024 12:00; the object itself has
    // sequence 2 (the object's own table is only reached after these two checks).
    const std::vector<Case> cases = {
        {"sequence below the reference", Lines({"SEQUENCE:4"}), 1, 0, kNewer},
        {"sequence below, not reported", Lines({"SEQUENCE:4"}), 0, 0, ""},
        {"stamp before the reference", Lines({"LAST-MODIFIED:20240305T115959"}), 1, 0, kNewer},
        {"no sequence, later stamp", Lines({"LAST-MODIFIED:20240305T120000"}), 1, 1, ""},
        {"sequence of the reference", Lines({"SEQUENCE:5", "LAST-MODIFIED:20240306T000000"}), 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Store s;
        int32_t id = s.PutAppointment();
        OmbraObject::ExternalRef ref;
        ref.SetText("abc");
        ref.Kind = 1;
        ref.SeqNo = 5;
        ref.Datum = XDatum(5, 3, 2024);
        ref.Zeit = XTime(12, 0);
        s.engine.objects[id]->ChangeExternalRef(ref);
        s.Import(Calendar(Meeting("abc", c.lines)), [&](TestReader& r) { r.warnIgnored = c.warnIgnored; });
        EXPECT_EQ(s.warnings, *c.warning ? MeetingSummary() + "\r\n" + c.warning : std::string());
        EXPECT_EQ(std::string(s.Appointment(id)->GetText().GetS()), c.accepted ? "Meeting" : "Old");
    }
}

TEST(ComponentImportTest, OwnObjectsByTheirUid)
{
    // Found: filled in place, in the calendar that the UID names, with the file's stamps.
    {
        Store s;
        int32_t id = s.PutAppointment();
        s.Import(Calendar(Meeting(OwnUid(id, 2, "A1B2C3D4"), Lines({"SEQUENCE:4", "DTSTAMP:20240302T101010"}))));
        EXPECT_EQ(s.result, "");
        const OmbraTermin* a = s.Appointment(id);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->GetText().GetS(), "Meeting");
        EXPECT_EQ(a->GetIdList().GetCount(), 2);
        EXPECT_TRUE(a->GetIdList().IsIdIn(1) && a->GetIdList().IsIdIn(2));
        EXPECT_EQ(a->GetSeqNoChange(), 4);
        EXPECT_TRUE(a->GetLastModifiedDate() == XDatum(2, 3, 2024));
        EXPECT_TRUE(a->GetLastModifiedTime() == XTime(10, 10, 10));
        EXPECT_EQ(a->GetExternalRefCount(), 0);
        EXPECT_EQ(a->GetStatusImport(), 0);
    }
    // Deleted here: made again under its old id, in the calendar of the UID.
    {
        Store s;
        s.Import(Calendar(Meeting(OwnUid(77, 2, "A1B2C3D4"))));
        EXPECT_EQ(s.result, "");
        ASSERT_NE(s.Appointment(77), nullptr);
        EXPECT_EQ(s.Appointment(77)->GetIdList().GetCount(), 1);
        EXPECT_EQ(s.Appointment(77)->GetIdList()[0], 2);
        EXPECT_EQ(s.Appointment(77)->GetSeqNoChange(), 0);
    }
    // A calendar id that names no calendar of this installation (none, or a linked one): the
    // calendar comes from the reader.
    for (int32_t kal : {9, 7}) {
        Store s;
        s.engine.AddLinkedCalendar(7, "REMOTE99", 42);
        s.Import(Calendar(Meeting(OwnUid(77, kal, "A1B2C3D4"))), {}, 2);
        ASSERT_NE(s.Appointment(77), nullptr);
        EXPECT_EQ(s.Appointment(77)->GetIdList()[0], 2);
        EXPECT_EQ(s.Appointment(77)->GetIdList().GetCount(), 1);
    }
    // Not starting with T: no object id; made again as a new object.
    {
        Store s;
        s.Import(Calendar(Meeting("X5K1PA1B2C3D4" + std::string(KalImportOwnUidSuffix))));
        ASSERT_EQ(s.engine.objects.size(), 1u);
        EXPECT_EQ(s.engine.objects.begin()->first, 1001);
        EXPECT_EQ(s.engine.objects.begin()->second->GetExternalRefCount(), 0);
    }
}

TEST(ComponentImportTest, RefusedDeletedObjects)
{
    const std::string file = Calendar(Component("VTODO", OwnUid(77, 1, "A1B2C3D4"), Lines({"SUMMARY:Report"})) +
                                      Component("VTODO", "next", Lines({"SUMMARY:Next"})));
    // Ends the import of the file: the next component is not read.
    Store refused;
    refused.Import(file, [](TestReader& r) { r.refuse = 1; });
    EXPECT_EQ(refused.result, "Concerning the task 'Report': A already deleted object can not be imported!");
    EXPECT_TRUE(refused.engine.objects.empty());
    // Without warnRefused it is skipped silently.
    Store silent;
    silent.Import(file, [](TestReader& r) {
        r.refuse = 1;
        r.warnRefused = 0;
    });
    EXPECT_EQ(silent.result, "");
    EXPECT_EQ(silent.warnings, "");
    EXPECT_EQ(silent.engine.objects.size(), 1u);
    // In delete mode an object that is not there is ignored without a word.
    Store deleting;
    deleting.Import(file, [](TestReader& r) { r.deleteMode = 1; });
    EXPECT_EQ(deleting.result, "");
    EXPECT_EQ(deleting.warnings, "");
    EXPECT_TRUE(deleting.engine.objects.empty());
    EXPECT_TRUE(deleting.engine.log.empty());
}

TEST(ComponentImportTest, LinkedCalendarsAndForeignUids)
{
    Store s;
    MemoryImportEngine::LinkedCalendar& hidden = s.engine.AddLinkedCalendar(7, "REMOTE99", 42);
    s.engine.calendars.back().show = 0;
    OmbraTermin a;
    a.SetDatum(XDatum(4, 3, 2024));
    hidden.objects[500] = a.GetCopy();
    // A calendar that is not shown is no candidate; nor is an object the other side lacks, nor
    // another calendar number: each of these UIDs becomes an external reference.
    for (const std::string& uid :
         {OwnUid(500, 42, "REMOTE99"), OwnUid(501, 42, "OTHER"), OwnUid(500, 43, "REMOTE99")}) {
        SCOPED_TRACE(uid);
        s.Import(Calendar(Meeting(uid)));
        EXPECT_EQ(s.result, "");
        KalObjectType kind;
        std::unique_ptr<OmbraObject> found = s.engine.GetObjectByExtRef(uid.c_str(), 1, kind);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetLinkedKalId(), 0);
    }
    EXPECT_EQ(s.engine.objects.size(), 3u);
    for (const std::string& line : s.engine.log)
        EXPECT_EQ(line.find("connection"), std::string::npos);
}

TEST(ComponentImportTest, NewObjectsByExternalReference)
{
    Store s;
    s.engine.defaultCalendar = 9;   // the engine's default calendar of a new object is removed
    s.Import(
        Calendar(Meeting("ext-1", Lines({"SEQUENCE:3", "LAST-MODIFIED:20240301T101010", "DTSTAMP:20240302T000000"})) +
                 Component("VTODO", "ext-2", Lines({"SUMMARY:Report", "DTSTAMP:20240302T080000"}))),
        {}, 2);
    EXPECT_EQ(s.result, "");
    ASSERT_EQ(s.engine.objects.size(), 2u);
    EXPECT_EQ(DescribeStore(s.engine), "stored 1001: appointment\n"
                                       "  text: Meeting\n"
                                       "  when: 2024-03-04 10:00:00 to 11:00:00\n"
                                       "  marks: done 0, done until -, type 0, private 0\n"
                                       "  calendars: 2 (ask 0)\n"
                                       "  revision: sequence 3, modified 2024-03-01 10:10:10, imported 1\n"
                                       "  reference: kind 1 ext-1, sequence 3, 2024-03-01 10:10:10\n"
                                       "stored 1002: task\n"
                                       "  text: Report\n"
                                       "  when: - to -\n"
                                       "  marks: done 0, done until -, type 0, priority 0, alarm at due 0, private 0\n"
                                       "  calendars: 2 (ask 0)\n"
                                       "  revision: sequence 0, modified 2024-03-02 08:00:00, imported 1\n"
                                       "  reference: kind 1 ext-2, sequence 0, 2024-03-02 08:00:00\n");

    // Without markImported the import status stays 0.
    Store unmarked;
    unmarked.Import(Calendar(Meeting("ext-1")), [](TestReader& r) { r.markImported = 0; });
    ASSERT_EQ(unmarked.engine.objects.size(), 1u);
    EXPECT_EQ(unmarked.engine.objects.begin()->second->GetStatusImport(), 0);
    EXPECT_EQ(unmarked.engine.objects.begin()->second->GetExternalRefCount(), 1);
}

TEST(ComponentImportTest, ImportingAFileTwiceChangesNothing)
{
    const std::string file = Calendar(
        Meeting("a@example.org", Lines({"SEQUENCE:0", "LAST-MODIFIED:20240301T101010"})) +
        Component("VTODO", "b@example.org", Lines({"SUMMARY:Report", "SEQUENCE:1", "LAST-MODIFIED:20240301T101010"})) +
        Component("VEVENT", "c@example.org",
                  Lines({"SUMMARY:Fair", "DTSTART;VALUE=DATE:20240308", "SEQUENCE:0", "DTSTAMP:20240301T101010"})));
    Store s;
    s.Import(file);
    EXPECT_EQ(s.result, "");
    EXPECT_EQ(s.warnings, "");
    const std::string first = DescribeStore(s.engine);
    const size_t saves = s.engine.log.size();
    s.Import(file);
    EXPECT_EQ(s.result, "");
    // The event has no LAST-MODIFIED: its revision equals the stored one by the sequence alone
    // and is taken again (the same data).
    EXPECT_EQ(s.warnings, MeetingSummary() + "\r\n" + kNewer + "\r\nConcerning the task 'Report': \r\n" + kNewer);
    EXPECT_EQ(DescribeStore(s.engine), first);
    EXPECT_EQ(s.engine.log.size(), saves + 2);   // the event's save and distribution
}

TEST(ComponentImportTest, LongUidsAreCutToTheRoomOfAReference)
{
    const std::string uid(300, 'u');
    Store s;
    s.Import(Calendar(Meeting(uid, Lines({"SEQUENCE:1", "LAST-MODIFIED:20240301T101010"}))));
    ASSERT_EQ(s.engine.objects.size(), 1u);
    OmbraObject::ExternalRef ref;
    ASSERT_TRUE(s.engine.objects.begin()->second->GetExternalRef(0, ref));
    EXPECT_EQ(std::string(ref.Text), uid.substr(0, 255));
    // The same UID finds the same object again.
    s.Import(Calendar(Meeting(uid, Lines({"SEQUENCE:2", "LAST-MODIFIED:20240302T101010", "SUMMARY:Again"}))));
    EXPECT_EQ(s.engine.objects.size(), 1u);
    EXPECT_STREQ(static_cast<const OmbraTermin*>(s.engine.objects.begin()->second.get())->GetText().GetS(),
                 "MeetingAgain");
}

TEST(ComponentImportTest, AnotherKindIsIgnored)
{
    Store s;
    OmbraAufgabe task;
    task.SetText("Task");
    OmbraObject::ExternalRef ref;
    ref.SetText("x");
    ref.Kind = 1;
    task.ChangeExternalRef(ref);
    s.engine.Put(task);
    s.Import(Calendar(Meeting("x")));
    EXPECT_EQ(s.result, "");
    EXPECT_EQ(s.warnings, MeetingSummary() + "\r\nThe imported object type does not fit to the existing object type. "
                                             "The object has been ignored!");
    EXPECT_EQ(s.engine.objects.size(), 1u);
    EXPECT_TRUE(s.engine.log.empty());
}

// --- Reminders ---------------------------------------------------------------------------------

TEST(ComponentImportTest, Reminders)
{
    struct Case {
        std::string alarm;   // the VALARM's lines
        int valid;
        int fixed;
        int mode;
        int amount;
        XDatum due;
        XTime dueTime;
        const char* warning;
    };
    const XDatum day(4, 3, 2024);
    const std::vector<Case> cases = {
        {"TRIGGER:-PT15M", 1, 0, 0, 15, day, XTime(9, 45), ""},
        {"TRIGGER:-PT2H", 1, 0, 1, 2, day, XTime(8, 0), ""},
        {"TRIGGER:-P1D", 1, 0, 2, 1, XDatum(3, 3, 2024), XTime(0, 0), ""},
        {"TRIGGER:-P2W", 1, 0, 3, 2, XDatum(19, 2, 2024), XTime(0, 0), ""},
        {"TRIGGER:-P4W", 1, 0, 4, 1, XDatum(4, 2, 2024), XTime(0, 0), ""},
        {"TRIGGER:-PT90M", 1, 0, 0, 90, day, XTime(8, 30), ""},
        {"TRIGGER:PT0S", 1, 0, 4, 0, day, XTime(0, 0), ""},
        {"TRIGGER:-PT30S", 1, 0, 0, 0, day, XTime(10, 0), ""},
        {"TRIGGER:PT15M", 1, 0, 0, 15, day, XTime(9, 45), ""},              // after the start: taken as before
        {"TRIGGER;RELATED=END:-PT5M", 1, 0, 0, 5, day, XTime(9, 55), ""},   // RELATED counts for tasks only
        {"ACTION:AUDIO\r\nTRIGGER;VALUE=DATE-TIME:20240303T183000", 1, 1, 0, 0, XDatum(3, 3, 2024), XTime(18, 30), ""},
        {"TRIGGER;VALUE=DATE-TIME:tomorrow", 0, 0, 0, 0, XDatum(), XTime(),
         "In a reminder an invalid date/time value has been specified! The reminder has been ignored!"},
        {"ACTION:DISPLAY", 0, 0, 0, 0, XDatum(), XTime(),
         "A reminder without trigger has been specified! No reminder will be triggered!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alarm);
        Store s;
        s.Import(Calendar(Meeting("r", "BEGIN:VALARM\r\n" + c.alarm + "\r\nEND:VALARM\r\n")));
        EXPECT_EQ(s.result, "");
        EXPECT_EQ(s.warnings, *c.warning ? MeetingSummary() + "\r\n" + c.warning : std::string());
        const OmbraErinnerung& r = s.engine.Find(1001)->GetErinnerung();
        EXPECT_EQ(r.GetValid(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(r.GetTyp(), c.fixed);
        EXPECT_EQ(r.GetMode(), c.mode);
        EXPECT_EQ(r.GetParam(), c.amount);
        EXPECT_TRUE(r.GetDatum() == c.due) << r.GetDatum().GetValue();
        EXPECT_TRUE(r.GetZeit() == c.dueTime) << r.GetZeit().GetValue();
    }
}

TEST(ComponentImportTest, RemindersOfExistingObjectsTasksAndSeries)
{
    // An existing object loses its reminder without VALARM and keeps it with only an ACTION.
    for (int withAction : {0, 1}) {
        Store s;
        int32_t id = s.PutAppointment();
        OmbraErinnerung& r = s.engine.objects[id]->GetErinnerung();
        r.SetValid(1);
        r.SetParam(10);
        s.Import(Calendar(
            Meeting(OwnUid(id, 1, "A1B2C3D4"), withAction ? "BEGIN:VALARM\r\nACTION:DISPLAY\r\nEND:VALARM\r\n" : "")));
        EXPECT_EQ(s.Appointment(id)->GetErinnerung().GetValid(), withAction);
        EXPECT_EQ(s.Appointment(id)->GetErinnerung().GetParam(), 10);
    }
    // A task reminder relative to its due date.
    {
        Store s;
        s.Import(Calendar(Component(
            "VTODO", "t",
            Lines({"DTSTART:20240301", "DUE:20240305", "BEGIN:VALARM", "TRIGGER;RELATED=END:-P1D", "END:VALARM"}))));
        const OmbraAufgabe* t = dynamic_cast<const OmbraAufgabe*>(s.engine.Find(1001));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetAlarmBis(), 1);
        EXPECT_EQ(t->GetErinnerung().GetMode(), 2);
        EXPECT_EQ(s.warnings, "");
    }
    // A relative reminder of a task without any date has nothing to count from.
    {
        Store s;
        s.Import(Calendar(
            Component("VTODO", "t", Lines({"SUMMARY:Someday", "BEGIN:VALARM", "TRIGGER:-PT5M", "END:VALARM"}))));
        EXPECT_EQ(s.warnings, "Concerning the task 'Someday': \r\nNo base date has been specified for an reminder. "
                              "The reminder has been ignored!");
        EXPECT_EQ(s.engine.Find(1001)->GetErinnerung().GetValid(), 0);
    }
    // A series keeps its relative reminder without a due date: it counts from each occurrence.
    {
        Store s;
        s.Import(Calendar(Meeting("w", Lines({"RRULE:FREQ=WEEKLY", "BEGIN:VALARM", "TRIGGER:-PT10M", "END:VALARM"}))));
        EXPECT_EQ(s.warnings, "");
        const OmbraErinnerung& r = s.engine.Find(1001)->GetErinnerung();
        EXPECT_EQ(r.GetValid(), 1);
        EXPECT_EQ(r.GetParam(), 10);
        EXPECT_FALSE(r.GetDatum().IsValid());
    }
}

// --- Calendar and confirmation state ---------------------------------------------------------

TEST(ComponentImportTest, ConfirmationState)
{
    struct Case {
        const char* label;
        std::string lines;
        int askAlways;
        int32_t ask;
    };
    const std::vector<Case> cases = {
        {"none", "", 0, 0},
        {"tentative", Lines({"STATUS:TENTATIVE"}), 0, 1},
        {"confirmed", Lines({"STATUS:CONFIRMED"}), 0, 2},
        {"cancelled", Lines({"STATUS:CANCELLED"}), 0, 3},
        {"the own mark wins", Lines({"STATUS:TENTATIVE", "X-TIDORAASK:2"}), 0, 2},
        {"always asked", "", 1, 1},
        {"always asked, the file says", Lines({"X-TIDORAASK:3"}), 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Store s;
        s.Import(Calendar(Meeting("m", c.lines)), [&](TestReader& r) { r.askAlways = c.askAlways; });
        EXPECT_EQ(s.engine.Find(1001)->GetIdList().GetAsk(1), c.ask);
    }
}

TEST(ComponentImportTest, OverlappingAppointmentsAskForConfirmation)
{
    struct Case {
        const char* label;
        std::string file;
        int32_t storedCalendar;
        int32_t ask;
    };
    // Stored: 11:00 to 12:00 on 4 March 2024.
    auto at = [](const char* from, const char* to, const std::string& more = "") {
        return Calendar(
            Component("VEVENT", "n",
                      Lines({std::string("DTSTART:20240304T") + from, std::string("DTEND:20240304T") + to}) + more));
    };
    const std::vector<Case> cases = {
        {"touching", at("100000", "110000"), 1, 0},
        {"overlapping", at("103000", "113000"), 1, 1},
        {"inside", at("111500", "113000"), 1, 1},
        {"overlapping, another calendar", at("103000", "113000"), 2, 0},
        {"a series always", at("080000", "090000", Lines({"RRULE:FREQ=DAILY"})), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Store s;
        OmbraTermin other;
        other.SetDatum(XDatum(4, 3, 2024));
        other.SetVon(XTime(11, 0));
        other.SetBis(XTime(12, 0));
        other.GetIdList().AddId(c.storedCalendar);
        int32_t otherId = s.engine.Put(other);
        s.Import(c.file, [](TestReader& r) { r.askOnOverlap = 1; });
        EXPECT_EQ(s.result, "");
        EXPECT_EQ(s.engine.Find(otherId + 1)->GetIdList().GetAsk(1), c.ask);
    }
}

TEST(ComponentImportTest, CalendarOfTheObject)
{
    // No calendar from anywhere.
    {
        Store s;
        s.Import(Calendar(Component("VTODO", "t", Lines({"SUMMARY:Report"}))), {}, 0);
        EXPECT_EQ(
            s.warnings,
            "Concerning the task 'Report': \r\nCouldn't assign a calendar to the object. The object has been ignored!");
        EXPECT_TRUE(s.engine.objects.empty());
    }
    // An existing object in one calendar stays there, unless the reader always chooses.
    for (int always : {0, 1}) {
        Store s;
        int32_t id = s.PutAppointment();
        OmbraObject::ExternalRef ref;
        ref.SetText("m");
        ref.Kind = 1;
        s.engine.objects[id]->ChangeExternalRef(ref);
        s.Import(
            Calendar(Meeting("m", Lines({"STATUS:CONFIRMED"}))), [&](TestReader& r) { r.alwaysImportKal = always; }, 2);
        const OmbraBenIdList& list = s.Appointment(id)->GetIdList();
        EXPECT_EQ(list.GetCount(), always ? 2 : 1);
        EXPECT_EQ(list.GetAsk(always ? 2 : 1), 2);
    }
    // An existing object in two calendars needs the reader's calendar.
    {
        Store s;
        int32_t id = s.PutAppointment();
        s.engine.objects[id]->GetIdList().AddId(2);
        s.Import(Calendar(Meeting(OwnUid(id, 0, "A1B2C3D4"))), {}, 0);
        EXPECT_EQ(s.warnings,
                  MeetingSummary() + "\r\nCouldn't assign a calendar to the object. The object has been ignored!");
        EXPECT_STREQ(s.Appointment(id)->GetText().GetS(), "Old");
    }
}

// --- Storing -----------------------------------------------------------------------------------

TEST(ComponentImportTest, StoredOnceAndDistributedOnce)
{
    Store s;
    s.Import(Calendar(Meeting("m")), [](TestReader& r) { r.distFrom = "office@example.org"; });
    EXPECT_EQ(s.engine.log, (std::vector<std::string>{"save 1001", "dist 1001 from office@example.org"}));

    // A subclass whose hook only permits, or an engine whose check stores nothing: the
    // storing stage stores it.
    Store permitted;
    permitted.Import(Calendar(Meeting("m")), [](TestReader& r) { r.saveWithoutEngine = 1; });
    EXPECT_EQ(permitted.engine.log, (std::vector<std::string>{"save 1001", "dist 1001"}));
    Store checked;
    checked.engine.saveWithAllStores = 0;
    checked.Import(Calendar(Meeting("m")));
    EXPECT_EQ(checked.engine.log, (std::vector<std::string>{"save 1001", "dist 1001"}));

    // Refused by the hook.
    Store refused;
    refused.engine.refuseSaveWithAll = 1;
    refused.Import(Calendar(Meeting("m")));
    EXPECT_EQ(refused.warnings,
              MeetingSummary() + "\r\nRights for the imported objects are missing. The object has been ignored!");
    EXPECT_TRUE(refused.engine.objects.empty());

    // The engine fails to store: said so, and nothing is mailed.
    Store failing;
    failing.engine.failSave = 1;
    failing.Import(Calendar(Meeting("m")), [](TestReader& r) { r.saveWithoutEngine = 1; });
    EXPECT_EQ(failing.warnings, MeetingSummary() + "\r\n" + KalTextObjectNotSaved);
    EXPECT_EQ(failing.engine.log, (std::vector<std::string>{"save failed"}));
}

TEST(ComponentImportTest, DeleteModeDistributesFirst)
{
    Store s;
    int32_t id = s.PutAppointment();
    s.Import(Calendar(Meeting(OwnUid(id, 1, "A1B2C3D4"))), [](TestReader& r) {
        r.deleteMode = 1;
        r.saveWithoutEngine = 1;
    });
    EXPECT_EQ(s.result, "");
    EXPECT_EQ(s.engine.log,
              (std::vector<std::string>{"dist " + std::to_string(id) + " deleted", "delete " + std::to_string(id)}));
    EXPECT_TRUE(s.engine.objects.empty());
}

TEST(ComponentImportTest, ObjectsOfLinkedCalendarsAreSavedThere)
{
    struct Case {
        int saveResult;
        int deleteMode;
        std::string warnings;
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {1, 0, "", "connection save 500 in 7"},
        {1, 1, "", "connection delete 500 in 7"},
        {0, 0,
         "\r\nThe object has been ignored, because it couldn't have been saved on the external computer with this "
         "error:\r\n"
         "connection lost",
         "connection save 500 in 7"},
        {2, 0, "\r\nRights for the imported objects are missing. The object has been ignored!",
         "connection save 500 in 7"},
        {3, 0,
         "\r\nThe object has been changed on the external computer at the same time of the import. The object has been "
         "ignored! ",
         "connection save 500 in 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine + std::to_string(c.saveResult));
        Store s;
        MemoryImportEngine::LinkedCalendar& linked = s.engine.AddLinkedCalendar(7, "REMOTE99", 42);
        linked.saveResult = c.saveResult;
        linked.errorText = "connection lost";
        OmbraTermin a;
        a.SetDatum(XDatum(4, 3, 2024));
        a.GetIdList().AddId(42);
        linked.objects[500] = a.GetCopy();
        s.Import(Calendar(Meeting(OwnUid(500, 42, "REMOTE99"))), [&](TestReader& r) { r.deleteMode = c.deleteMode; });
        EXPECT_EQ(s.result, "");
        EXPECT_EQ(s.warnings, c.warnings.empty() ? std::string() : MeetingSummary() + c.warnings);
        EXPECT_EQ(s.engine.log, (std::vector<std::string>{c.logLine}));   // no local save, no distribution
        EXPECT_TRUE(s.engine.objects.empty());
    }
}

// --- Reading ahead ------------------------------------------------------------------------------

// What an import did: its result, warnings, version, the engine's log and the store.
struct ImportOutcome {
    std::string result;
    std::string warnings;
    int32_t version = 0;
    int32_t droppedWarnings = 0;
    std::vector<std::string> log;
    std::string store;
    size_t objects = 0;
    bool operator==(const ImportOutcome& o) const
    {
        return result == o.result && warnings == o.warnings && version == o.version &&
               droppedWarnings == o.droppedWarnings && log == o.log && store == o.store;
    }
};

std::ostream& operator<<(std::ostream& out, const ImportOutcome& o)
{
    return out << "result: " << o.result << "\nwarnings: " << o.warnings << "\nversion " << o.version << ", "
               << o.log.size() << " engine calls, dropped " << o.droppedWarnings << "\n"
               << o.store;
}

// Imports the bytes into a fresh store (passes times, so that later passes meet what the first
// stored), reading ahead on a second thread or not; setup may change the reader's options.
ImportOutcome ImportWith(bool readAhead, const std::string& data, int passes = 1,
                         const std::function<void(TestReader&)>& setup = {})
{
    MemoryImportEngine engine;
    engine.AddCalendar(1);
    engine.AddLinkedCalendar(7, "REMOTE99", 42);
    ImportOutcome outcome;
    for (int pass = 0; pass < passes; ++pass) {
        TestReader reader(&engine, 1);
        reader.readAhead = readAhead;
        reader.readAheadMinBytes = 1;
        if (setup)
            setup(reader);
        outcome.result += std::string(reader.ImportData(data.data(), data.size()).GetS()) + "|";
        outcome.warnings += std::string(reader.warnings.GetS()) + "|";
        outcome.version = reader.version;
        outcome.droppedWarnings += reader.droppedWarnings;
    }
    outcome.log = engine.log;
    outcome.store = DescribeStore(engine);
    outcome.objects = engine.objects.size();
    return outcome;
}

// Many appointments, one a day from 1 March 2024 on, each with a warning of its reading (RDATE)
// and, every third one, one of its import (the alarm's trigger is not understood).
std::string ManyMeetings(int count, const std::function<std::string(int)>& replace = {})
{
    std::string body;
    for (int i = 0; i < count; ++i) {
        if (replace && !replace(i).empty()) {
            body += replace(i);
            continue;
        }
        const std::string day = std::to_string(20240301 + (i % 28)) + "T";
        std::string more = "RDATE:20240401\r\n";
        if (i % 3 == 0)
            more += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:soon\r\nEND:VALARM\r\n";
        body += Component(
            "VEVENT", "many-" + std::to_string(i),
            Lines({"SUMMARY:Meeting " + std::to_string(i), "DTSTART:" + day + "100000", "DTEND:" + day + "110000"}) +
                more);
    }
    return Calendar(body);
}

// A large file read ahead gives what the one-thread import gives: the same warnings in the same
// order, the same objects, the same result, also when the import ends early while the reader is
// far ahead (an error of a component's import), when the reading ends in an error, and for an
// error of a component inside another one (its text in the outer component's summary).
// The rule of a series is mapped ahead for a begin on DTSTART's date; a series whose end lies
// before its start begins on the earlier date, and its rule is mapped from there (the day of the
// month, here), with each warning once.
TEST(ComponentImportTest, ASeriesEndingBeforeItStartsMapsItsRuleFromItsBegin)
{
    Store s;
    s.Import(Calendar(Component("VEVENT", "backwards",
                                Lines({"SUMMARY:Backwards", "DTSTART;VALUE=DATE:20270315", "DTEND;VALUE=DATE:20270310",
                                       "RRULE:FREQ=MONTHLY;INTERVAL=0;COUNT=3"}))));
    EXPECT_EQ(s.result, "");
    ASSERT_EQ(s.engine.objects.size(), 1u);
    OmbraWiederkehrend* series = s.engine.objects.begin()->second->GetWiederkehrend();
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->GetBeginW().GetValue(), XDatum(10, 3, 2027).GetValue());
    EXPECT_EQ(series->GetTypW(), 3);
    EXPECT_EQ(series->GetParamW(0), 10);
    EXPECT_EQ(series->GetParamW(1), 1);
    for (int id : {470, 364}) {
        const size_t at = s.warnings.find(KalImportText(id));
        EXPECT_NE(at, std::string::npos) << id;
        EXPECT_EQ(s.warnings.find(KalImportText(id), at + 1), std::string::npos) << id << " once";
    }
}

TEST(ComponentImportTest, ReadingAheadGivesWhatOneThreadGives)
{
    const std::string inner = Component("VEVENT", "inner", Lines({"SUMMARY:Inner"}));   // no DTSTART: 449
    struct Case {
        const char* name;
        std::string data;
        int passes;
        uint32_t maxComponents = 1000000;
    };
    const Case cases[] = {
        {"all good, twice (the second pass ignores the same objects)", ManyMeetings(3000), 2},
        {"an import error at the 700th component",
         ManyMeetings(3000,
                      [](int i) { return i == 700 ? Component("VEVENT", "bad", Lines({"SUMMARY:No start"})) : ""; }),
         1},
        {"an import error in the first component",
         ManyMeetings(500,
                      [](int i) {
                          return i == 0 ? Component("VTODO", "t", Lines({"DUE:x"})) + Component("VEVENT", "b", "") : "";
                      }),
         1},
        {"a reading error after 2000 components",
         ManyMeetings(2000).substr(0, ManyMeetings(2000).size() - 15) + "END:VTODO\r\n", 1},
        {"a component inside another one fails",
         ManyMeetings(100,
                      [&](int i) {
                          return i == 50 ? Component("VEVENT", "outer",
                                                     Lines({"SUMMARY:Outer", "DTSTART:20240304T100000"}) + inner)
                                         : "";
                      }),
         1},
        {"a component inside another one, both good",
         ManyMeetings(100,
                      [&](int i) {
                          return i == 50 ? Component("VEVENT", "outer",
                                                     Lines({"SUMMARY:Outer", "DTSTART:20240304T100000"}) +
                                                         Meeting("inner-good", "RDATE:20240401\r\n"))
                                         : "";
                      }),
         1},
        {"too many components", ManyMeetings(400), 1, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto setup = [&](TestReader& r) { r.limits.maxComponents = c.maxComponents; };
        const ImportOutcome one = ImportWith(false, c.data, c.passes, setup);
        const ImportOutcome ahead = ImportWith(true, c.data, c.passes, setup);
        EXPECT_EQ(ahead, one);
    }
    // The cases do what they say (the one-thread import is tested on its own elsewhere).
    EXPECT_EQ(ImportWith(true, cases[0].data).objects, 3000u);
    EXPECT_EQ(ImportWith(true, cases[1].data).objects, 700u);
    EXPECT_EQ(ImportWith(true, cases[2].data).objects, 0u);
    EXPECT_EQ(ImportWith(true, cases[3].data).objects, 2000u);
    EXPECT_NE(ImportWith(true, cases[4].data).result.find("Concerning the appointment/event 'Outer'"),
              std::string::npos);
}

// An exception out of the importing side (an engine's, say) leaves the import as it does with
// one thread: to the caller, with the reading thread stopped and joined first.
TEST(ComponentImportTest, AnExceptionOfTheImportingSideStopsTheReader)
{
    class ThrowingReader : public TestReader {
    public:
        using TestReader::TestReader;
        int imported = 0;
        String ImportObject(ComponentProperties& p) override
        {
            if (++imported == 500)
                throw 42;
            return TestReader::ImportObject(p);
        }
    };
    const std::string data = ManyMeetings(3000);
    for (int readAhead = 0; readAhead < 2; ++readAhead) {
        MemoryImportEngine engine;
        engine.AddCalendar(1);
        ThrowingReader reader(&engine, 1);
        reader.readAhead = readAhead;
        reader.readAheadMinBytes = 1;
        EXPECT_THROW(reader.ImportData(data.data(), data.size()), int);
        EXPECT_EQ(engine.objects.size(), 499u);
        // The reader is whole again: the next import runs.
        reader.imported = 1000;
        EXPECT_STREQ(reader.ImportData(data.data(), data.size()).GetS(), "");
    }
}

// The warnings text is full long before the end of a large file: the warnings left out are
// counted alike.
TEST(ComponentImportTest, ReadingAheadCutsTheWarningsAlike)
{
    const std::string data = ManyMeetings(4000);
    const ImportOutcome one = ImportWith(false, data);
    EXPECT_GT(one.droppedWarnings, 0);
    EXPECT_EQ(ImportWith(true, data), one);
}

// --- Damaged files ------------------------------------------------------------------------------

// The corpus files, damaged in many ways, go through the whole import into a store (twice, so
// that the revision checks meet the objects of the first round): every damage ends in a result
// text or in warnings, never in a crash or a read outside the input (the sanitizer build checks
// that). Each damaged file is imported once more reading ahead, which must give the same.
TEST(ComponentImportTest, DamagedFilesImportSafely)
{
    namespace fs = std::filesystem;
    const char alphabet[] = ":;=,\r\n -PTKZ0123456789\"\\";
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return n ? (seed >> 8) % n : 0;
    };
    for (const auto& entry : fs::directory_iterator(fs::path(TIDORA_TESTDATA) / "ical")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".ics" && ext != ".vcs"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string original = buffer.str();
        SCOPED_TRACE(entry.path().filename().string());
        for (int round = 0; round < 300; ++round) {
            std::string data = original;
            for (int change = 0, changes = 1 + int(next(4)); change < changes && !data.empty(); ++change) {
                const size_t at = next(uint32_t(data.size()));
                switch (next(4)) {
                case 0: data[at] = alphabet[next(sizeof alphabet - 1)]; break;
                case 1: data.insert(at, 1, alphabet[next(sizeof alphabet - 1)]); break;
                case 2: data.erase(at, 1 + next(40)); break;
                default: data.insert(at, data.substr(next(uint32_t(data.size())), 1 + next(80))); break;
                }
            }
            auto setup = [](TestReader& r) {
                r.askOnOverlap = 1;
                r.limits.maxComponents = 200;
            };
            const ImportOutcome one = ImportWith(false, data, 2, setup);
            EXPECT_LE(one.objects, 200u);
            EXPECT_EQ(ImportWith(true, data, 2, setup), one) << "round " << round;
        }
    }
}

}   // namespace
