// The three exports: start and shutdown, object-type information, notifications with their
// trace lines, and the bounded trace file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ComRuntime.h"
#include "StandInFaults.h"
#include "TdppcModule.h"
#include "TdppcTestSupport.h"
#include "TdppcTrace.h"

using namespace wince;

namespace {

// Builds the records for the exports and reads back what they traced. The records are filled with
// marker values first, so that a test can tell a field the provider wrote from one it left alone.
class ModuleTest : public TdppcTest {
protected:
    // The capacity counts characters, not bytes. The field is cleared first and at most capacity -
    // 1 characters are copied, so it always ends in a zero.
    static void Name(WCHAR* field, size_t capacity, const char16_t* name)
    {
        std::memset(field, 0, capacity * sizeof(WCHAR));
        for (size_t i = 0; i + 1 < capacity && name[i] != 0; ++i)
            field[i] = name[i];
    }
    static ReplObjTypeInfo Info(const char16_t* type)
    {
        ReplObjTypeInfo info;
        // Every byte starts as 0xCC. An untouched number then reads 0xCCCCCCCC and an untouched
        // character 0xCCCC, values the tests look for after a refused call. Size and type have to
        // be set after this.
        std::memset(&info, 0xCC, sizeof(info));
        info.Size = ReplObjTypeInfoSize;
        Name(info.ObjectType, ReplObjTypeNameLength, type);
        return info;
    }
    static ReplNotification Notification(const char16_t* type, uint32_t flags, CEOID oid = 0,
                                         const char16_t* directory = u"")
    {
        ReplNotification n;
        std::memset(&n, 0, sizeof(n));
        n.Size = sizeof(n);
        Name(n.ObjectType, ReplObjTypeNameLength, type);
        n.Flags = flags;
        n.ObjectId = oid;
        Name(n.DirectoryName, ReplDirectoryNameLength, directory);
        // 99 is a count none of these tests expects from a report, so a 99 afterwards means the
        // provider did not write the field. Ids starts as null from the memset.
        n.ChangedCount = 99;
        n.DeletedCount = 99;
        return n;
    }
    // The trace lines written since the last call, joined by '|'.
    std::string TraceLines()
    {
        const std::string all = ReadWholeFile(tracePath);
        // When the file has been started afresh it can be shorter than what was already seen;
        // substr would throw for a start beyond the end, and std::min makes it an empty result
        // instead.
        std::string lines = all.substr(std::min(seen, all.size()));
        seen = all.size();
        std::string joined;
        size_t at = 0;
        while (at < lines.size()) {
            const size_t end = lines.find("\r\n", at);
            // A last line without its line end is marked and not dropped, so that the comparison
            // with the expected lines fails.
            if (end == std::string::npos) {
                joined += "<unterminated>";
                break;
            }
            if (!joined.empty())
                joined += "|";
            joined += lines.substr(at, end - at);
            at = end + 2;
        }
        return joined;
    }
    // The tests want Pocket Outlook running, not the handler, which is released on return while
    // the session stays open. The assertion only leaves this function; the calling test goes on.
    void Start()
    {
        ComRef<IReplObjHandler> h = Handler(TdppcAppointmentType);
        ASSERT_TRUE(h);
    }

    // The size of the trace file at the last call of TraceLines(). Each call moves it on, so a
    // test has to call TraceLines() after every step whose lines it does not want to see later.
    size_t seen = 0;
};

}   // namespace

TEST_F(ModuleTest, InitObjTypeStartsPocketOutlookOnceAndShutsItDown)
{
    EXPECT_EQ(TdppcModule::Instance().App(), nullptr);
    ComRef<IReplObjHandler> a;
    ComRef<IReplObjHandler> b;
    ASSERT_EQ(InitObjType(TdppcAppointmentType, a.Out(), 0), TRUE);
    ASSERT_EQ(InitObjType(u"anything at all", b.Out(), 2), TRUE);   // any name gets a handler
    EXPECT_NE(a.Get(), b.Get());
    // Two handlers were made, but each start call ran once: the second InitObjType found the
    // session open and used it.
    EXPECT_EQ(StandInFaults::Calls("CoInitializeEx"), 1);
    EXPECT_EQ(StandInFaults::Calls("CoCreateInstance"), 1);
    EXPECT_EQ(StandInFaults::Calls("Application.Logon"), 1);
    EXPECT_NE(TdppcModule::Instance().App(), nullptr);
    EXPECT_EQ(std::u16string(static_cast<KalReplObjHandler*>(a.Get())->GetObjType()), u"TDAppointment");

    // A null name means shutdown. Both a and b still hold their handlers here, so the session ends
    // without waiting for their release.
    ASSERT_EQ(InitObjType(nullptr, nullptr, 0), TRUE);
    EXPECT_EQ(TdppcModule::Instance().App(), nullptr);
    EXPECT_EQ(StandInFaults::Calls("Application.Logoff"), 1);
    EXPECT_EQ(StandInFaults::Calls("CoUninitialize"), 1);
    ASSERT_EQ(InitObjType(nullptr, nullptr, 0), TRUE);   // a second shutdown has nothing to end
    EXPECT_EQ(StandInFaults::Calls("CoUninitialize"), 1);

    // A later call with a name starts again.
    ComRef<IReplObjHandler> c;
    ASSERT_EQ(InitObjType(TdppcTaskType, c.Out(), 0), TRUE);
    // The counter has run since the beginning of the test: one start above and one here make 2.
    EXPECT_EQ(StandInFaults::Calls("CoInitializeEx"), 2);
    EXPECT_NE(TdppcModule::Instance().App(), nullptr);

    // A name that is too long is cut to 199 characters.
    std::u16string longName(300, u'x');
    ComRef<IReplObjHandler> d;
    ASSERT_EQ(InitObjType(longName.c_str(), d.Out(), 0), TRUE);
    EXPECT_EQ(std::u16string(static_cast<KalReplObjHandler*>(d.Get())->GetObjType()), longName.substr(0, 199));
    // Without a place for the handler the call fails, even though the session is already running.
    EXPECT_EQ(InitObjType(TdppcTaskType, nullptr, 0), FALSE);
}

TEST_F(ModuleTest, AFailedStartIsUndone)
{
    struct Case {
        const char* call;
        int uninitialized;   // CoUninitialize calls: only after a successful CoInitializeEx
    };
    // The later the step that fails, the more there is to undo. When CoInitializeEx itself fails
    // nothing was opened, hence 0; the other two steps come after it and need one CoUninitialize.
    const Case cases[] = {{"CoInitializeEx", 0}, {"CoCreateInstance", 1}, {"Application.Logon", 1}};
    for (const Case& c : cases) {
        // This has to reset the call counts as well as the faults. Otherwise the third case would
        // see the CoUninitialize of the second and count 2.
        StandInFaults::Clear();
        StandInFaults::Arm(c.call, E_FAIL);
        // An impossible pointer, so that the null found afterwards must have been written by
        // InitObjType. It is never dereferenced.
        IReplObjHandler* h = reinterpret_cast<IReplObjHandler*>(1);
        EXPECT_EQ(InitObjType(TdppcAppointmentType, &h, 0), FALSE) << c.call;
        EXPECT_EQ(h, nullptr) << c.call;
        EXPECT_EQ(TdppcModule::Instance().App(), nullptr) << c.call;
        EXPECT_EQ(StandInFaults::Calls("CoUninitialize"), c.uninitialized) << c.call;
    }
    // No Clear() comes between the Logon fault and this call, so the test also relies on an armed
    // fault being spent by the one call it hits.
    ComRef<IReplObjHandler> h;
    EXPECT_EQ(InitObjType(TdppcAppointmentType, h.Out(), 0), TRUE);   // the next try works
}

TEST_F(ModuleTest, GetObjTypeInfo)
{
    ReplObjTypeInfo info = Info(TdppcAppointmentType);
    EXPECT_EQ(GetObjTypeInfo(&info), FALSE);   // no Pocket Outlook yet, but the store name is given
    EXPECT_EQ(std::u16string(info.StoreName), u"\\Tidora");
    EXPECT_EQ(info.ObjectCount, 0xCCCCCCCCu);

    Start();
    // The size must match exactly: one byte fewer, one byte more and zero are all refused, and
    // before any field is written.
    for (uint32_t size : {383u, 385u, 0u}) {
        ReplObjTypeInfo wrong = Info(TdppcAppointmentType);
        wrong.Size = size;
        EXPECT_EQ(GetObjTypeInfo(&wrong), FALSE) << size;
        EXPECT_EQ(wrong.StoreName[0], 0xCCCC) << size;   // untouched
    }
    EXPECT_EQ(GetObjTypeInfo(nullptr), FALSE);

    for (int i = 0; i < 3; ++i)
        PoomStore::Instance().AddAppointment(PoomAppointmentData());
    PoomStore::Instance().AddTask(PoomTaskData());
    // Taken before the call, so the time reported must not be earlier. The comparison allows
    // equality because the clock need not move between the two readings.
    FILETIME before{};
    GetCurrentFileTime(&before);
    info = Info(TdppcAppointmentType);
    ASSERT_EQ(GetObjTypeInfo(&info), TRUE);
    EXPECT_EQ(std::u16string(info.StoreName), u"\\Tidora");
    EXPECT_EQ(info.ObjectCount, 3u);
    // The total is 500 for each item whatever it contains: 1500 for three appointments and 500 for
    // one task.
    EXPECT_EQ(info.TotalSize, 1500u);
    // A FILETIME is split into two 32-bit halves; they are joined into one number so that a plain
    // comparison gives the right order.
    const uint64_t stamp = (uint64_t(info.LastModified.dwHighDateTime) << 32) | info.LastModified.dwLowDateTime;
    EXPECT_GE(stamp, (uint64_t(before.dwHighDateTime) << 32) | before.dwLowDateTime);

    info = Info(TdppcTaskType);
    ASSERT_EQ(GetObjTypeInfo(&info), TRUE);
    EXPECT_EQ(info.ObjectCount, 1u);
    EXPECT_EQ(info.TotalSize, 500u);

    info = Info(u"TDContact");
    EXPECT_EQ(GetObjTypeInfo(&info), FALSE);
    // The type is known and the session runs, but counting fails. The count must then keep its
    // marker and not become 0, which would look like an empty folder.
    StandInFaults::Arm("Items.get_Count", E_FAIL);
    info = Info(TdppcTaskType);
    EXPECT_EQ(GetObjTypeInfo(&info), FALSE);
    EXPECT_EQ(info.ObjectCount, 0xCCCCCCCCu);
}

TEST_F(ModuleTest, SingleObjectNotifications)
{
    // The store takes items before any session exists, so the refusal below is due to the missing
    // session and not to a missing item.
    const CEOID appointment = PoomStore::Instance().AddAppointment(PoomAppointmentData());
    const CEOID task = PoomStore::Instance().AddTask(PoomTaskData());

    ReplNotification n = Notification(TdppcAppointmentType, ReplNotifyChanged | ReplNotifyRecord, appointment);
    EXPECT_EQ(ObjectNotify(&n), FALSE);   // no Pocket Outlook yet
    EXPECT_EQ(TraceLines(), "OC1");
    EXPECT_EQ(n.ChangedCount, 99u);
    Start();

    struct Case {
        const char* what;
        ReplNotification record;
        BOOL result;
        const char* trace;
        uint32_t changed, deleted;
    };
    // The last trace number shows how far a change got. Without the record flag it stops at OC2,
    // with an unknown id at OC3 and with another type at OC4. An appointment goes on to OC5 and
    // OC6, a task to OC7 and OC8; an id of the wrong kind stops at the first of its pair.
    // Deletions write no lines, and they succeed only while the item is still there.
    const Case cases[] = {
        {"changed appointment", Notification(TdppcAppointmentType, ReplNotifyChanged | ReplNotifyRecord, appointment),
         TRUE, "OC1|OC2|OC3|OC4|OC5|OC6", 1, 0},
        {"changed task", Notification(TdppcTaskType, ReplNotifyChanged | ReplNotifyRecord, task), TRUE,
         "OC1|OC2|OC3|OC4|OC7|OC8", 1, 0},
        {"a task as appointment", Notification(TdppcAppointmentType, ReplNotifyChanged | ReplNotifyRecord, task), FALSE,
         "OC1|OC2|OC3|OC4|OC5", 99, 99},
        {"an appointment as task", Notification(TdppcTaskType, ReplNotifyChanged | ReplNotifyRecord, appointment),
         FALSE, "OC1|OC2|OC3|OC4|OC7", 99, 99},
        {"another type", Notification(u"TDContact", ReplNotifyChanged | ReplNotifyRecord, task), FALSE,
         "OC1|OC2|OC3|OC4", 99, 99},
        {"not a record", Notification(TdppcTaskType, ReplNotifyChanged, task), FALSE, "OC1|OC2", 99, 99},
        {"no such item", Notification(TdppcTaskType, ReplNotifyChanged | ReplNotifyRecord, 0x7FFFFFF0), FALSE,
         "OC1|OC2|OC3", 99, 99},
        {"deleted task (still there)", Notification(TdppcTaskType, ReplNotifyDeleted | ReplNotifyRecord, task), TRUE,
         "", 0, 1},
        {"deleted and gone", Notification(TdppcTaskType, ReplNotifyDeleted | ReplNotifyRecord, 0x7FFFFFF0), FALSE, "",
         99, 99},
        {"deleted, not a record", Notification(TdppcAppointmentType, ReplNotifyDeleted, appointment), FALSE, "", 99,
         99},
        {"clear change",
         Notification(TdppcTaskType, ReplNotifyClearChange | ReplNotifyRecord | ReplNotifyDirectory, task), FALSE, "",
         99, 99},
        {"nothing", Notification(TdppcTaskType, 0, task), FALSE, "", 99, 99},
    };
    // Each case is copied, because ObjectNotify writes its counts and ids into the record and the
    // table is const.
    for (Case c : cases) {
        EXPECT_EQ(ObjectNotify(&c.record), c.result) << c.what;
        EXPECT_EQ(TraceLines(), c.trace) << c.what;
        EXPECT_EQ(c.record.ChangedCount, c.changed) << c.what;
        EXPECT_EQ(c.record.DeletedCount, c.deleted) << c.what;
        if (c.result) {
            ASSERT_NE(c.record.Ids, nullptr) << c.what;
            EXPECT_EQ(c.record.Ids[0], c.record.ObjectId) << c.what;
        } else {
            EXPECT_EQ(c.record.Ids, nullptr) << c.what;
        }
    }

    // A record too short for the fields the provider fills is refused before anything else.
    n = Notification(TdppcTaskType, ReplNotifyChanged | ReplNotifyRecord, task);
    n.Size = ReplNotificationMinSize - 1;
    EXPECT_EQ(ObjectNotify(&n), FALSE);
    EXPECT_EQ(TraceLines(), "");
    EXPECT_EQ(n.ChangedCount, 99u);
    // The limit itself is accepted: the minimum size passes and one byte less does not.
    n.Size = ReplNotificationMinSize;
    EXPECT_EQ(ObjectNotify(&n), TRUE);
    EXPECT_EQ(ObjectNotify(nullptr), FALSE);
}

TEST_F(ModuleTest, FullReports)
{
    Start();
    // Recurring tasks go between and after the plain ones, and an appointment among them. A report
    // that kept them, or mixed the two kinds, would have a wrong count or wrong ids.
    PoomTaskData recurring;
    recurring.IsRecurring = true;
    const CEOID t1 = PoomStore::Instance().AddTask(PoomTaskData());
    PoomStore::Instance().AddTask(recurring);
    const CEOID t3 = PoomStore::Instance().AddTask(PoomTaskData());
    const CEOID a1 = PoomStore::Instance().AddAppointment(PoomAppointmentData());
    PoomStore::Instance().AddTask(recurring);

    ReplNotification n = Notification(TdppcTaskType, ReplNotifyDirectory, 0, u"\\Tidora");
    ASSERT_EQ(ObjectNotify(&n), TRUE);
    EXPECT_EQ(TraceLines(), "OC9|OC10|OC13");
    EXPECT_EQ(n.ChangedCount, 2u);   // the recurring tasks are left out
    EXPECT_EQ(n.DeletedCount, 0u);
    ASSERT_NE(n.Ids, nullptr);
    EXPECT_EQ(n.Ids[0], t1);
    EXPECT_EQ(n.Ids[1], t3);

    n = Notification(TdppcAppointmentType, ReplNotifyDirectory, 0, u"\\Tidora");
    ASSERT_EQ(ObjectNotify(&n), TRUE);
    EXPECT_EQ(n.ChangedCount, 1u);
    ASSERT_NE(n.Ids, nullptr);
    EXPECT_EQ(n.Ids[0], a1);

    PoomStore::Instance().Clear();
    n = Notification(TdppcAppointmentType, ReplNotifyDirectory, 0, u"\\Tidora");
    ASSERT_EQ(ObjectNotify(&n), TRUE);   // an empty folder: count 0 and no array
    EXPECT_EQ(n.ChangedCount, 0u);
    EXPECT_EQ(n.Ids, nullptr);
    // Discards the lines of the two reports above, so that the next comparison sees only its own.
    TraceLines();

    // A wrong directory name ends the report at OC9, before the type is looked at; an unknown type
    // in the right directory gets as far as OC10.
    n = Notification(TdppcAppointmentType, ReplNotifyDirectory, 0, u"\\Other");
    EXPECT_EQ(ObjectNotify(&n), FALSE);
    EXPECT_EQ(TraceLines(), "OC9");
    n = Notification(u"TDContact", ReplNotifyDirectory, 0, u"\\Tidora");
    EXPECT_EQ(ObjectNotify(&n), FALSE);
    EXPECT_EQ(TraceLines(), "OC9|OC10");
}

TEST_F(ModuleTest, EveryFailureOfAFullReportHasItsTraceLine)
{
    Start();
    // One item of each kind is needed. With empty folders the calls on single items would not be
    // made, and their faults would not strike.
    PoomTaskData plain;
    PoomStore::Instance().AddTask(plain);
    PoomStore::Instance().AddAppointment(PoomAppointmentData());
    struct Case {
        const char* call;
        const char16_t* type;
        const char* trace;
    };
    // The folder fault has a number for each kind, OC11 for appointments and OC12 for tasks. Once
    // OC13 is written the folder was obtained, and the number after it names the call that failed.
    const Case cases[] = {
        {"Application.GetDefaultFolder", TdppcAppointmentType, "OC9|OC10|OC11"},
        {"Application.GetDefaultFolder", TdppcTaskType, "OC9|OC10|OC12"},
        {"Folder.get_Items", TdppcTaskType, "OC9|OC10|OC13|OC14"},
        {"Items.get_Count", TdppcTaskType, "OC9|OC10|OC13|OC16"},
        {"Items.Item", TdppcTaskType, "OC9|OC10|OC13|OC17"},
        {"Appointment.get_Oid", TdppcAppointmentType, "OC9|OC10|OC13|OC18"},
        {"Task.get_IsRecurring", TdppcTaskType, "OC9|OC10|OC13|OC19"},
        {"Task.get_Oid", TdppcTaskType, "OC9|OC10|OC13|OC20"},
    };
    for (const Case& c : cases) {
        StandInFaults::Arm(c.call, E_FAIL);
        ReplNotification n = Notification(c.type, ReplNotifyDirectory, 0, u"\\Tidora");
        EXPECT_EQ(ObjectNotify(&n), FALSE) << c.call;
        EXPECT_EQ(TraceLines(), c.trace) << c.call;
        EXPECT_EQ(n.Ids, nullptr) << c.call;
        // Takes away whatever is still armed, so that a fault cannot strike in the next case and
        // produce its trace line there.
        StandInFaults::Clear();
    }
    // Without Pocket Outlook a full report stops after the store's name.
    ASSERT_EQ(InitObjType(nullptr, nullptr, 0), TRUE);
    ReplNotification n = Notification(TdppcTaskType, ReplNotifyDirectory, 0, u"\\Tidora");
    EXPECT_EQ(ObjectNotify(&n), FALSE);
    EXPECT_EQ(TraceLines(), "OC9|OC10");
}

TEST_F(ModuleTest, TheTraceFileIsStartedAfreshWhenItHasReachedItsLimit)
{
    Start();
    const CEOID task = PoomStore::Instance().AddTask(PoomTaskData());
    ReplNotification n = Notification(TdppcTaskType, ReplNotifyChanged | ReplNotifyRecord, task);

    {
        // The stream replaces the old content and closes at the end of the block, so all bytes are
        // in the file before the provider opens it.
        std::ofstream fill(tracePath, std::ios::binary);
        fill << std::string(TdppcTrace::LimitBytes - 1, 'x');
    }
    ASSERT_EQ(ObjectNotify(&n), TRUE);   // below the limit: appended
    const std::string six = "OC1\r\nOC2\r\nOC3\r\nOC4\r\nOC7\r\nOC8\r\n";
    // The first line already takes the file past the limit, yet all six lines stay in it. The size
    // is thus judged once for a notification and not before each line. Six lines of 5 bytes make
    // 30, so the file ends at the limit plus 29.
    EXPECT_EQ(std::filesystem::file_size(tracePath), uintmax_t(TdppcTrace::LimitBytes - 1) + six.size());

    ASSERT_EQ(ObjectNotify(&n), TRUE);   // at or above the limit: a fresh file
    EXPECT_EQ(ReadWholeFile(tracePath), six);

    // Many notifications never let the file grow much beyond the limit.
    for (int i = 0; i < 3000; ++i)
        ObjectNotify(&n);
    // A notification that starts one byte below the limit adds 30 bytes at most, so the limit plus
    // one set of lines is never exceeded.
    EXPECT_LE(std::filesystem::file_size(tracePath), uintmax_t(TdppcTrace::LimitBytes) + six.size());

    // A trace file that cannot be opened changes nothing else.
    TdppcModule::Instance().SetTracePath((std::filesystem::path(tracePath) / "no" / "such" / "folder.log").string());
    // The new path uses the existing trace file as if it were a folder, so opening it must fail.
    // The marker is set again to show that the notification still writes its count.
    n.ChangedCount = 99;
    EXPECT_EQ(ObjectNotify(&n), TRUE);
    EXPECT_EQ(n.ChangedCount, 1u);
}
