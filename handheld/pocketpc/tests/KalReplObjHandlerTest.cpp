// The object handler: its interface, its packets byte for byte, and what it refuses.
#include <gtest/gtest.h>

#include "KalObjectPacket.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "StandInFaults.h"
#include "TdppcModule.h"
#include "TdppcTestSupport.h"

using namespace wince;

namespace {

// Adds nothing to TdppcTest; the separate name groups these tests in a suite of their own.
class HandlerTest : public TdppcTest {};

// An interface id no one implements.
constexpr IID IID_Other = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};

}   // namespace

// The ComRef holds one reference, so a successful query raises the count to 2 and the Release
// after it must answer 1. Another number would mean that the query forgot its reference or took
// one too many.
TEST_F(HandlerTest, QueryInterfaceAnswersForTheInterfacesItImplements)
{
    ComRef<IReplObjHandler> h = Handler(TdppcAppointmentType);
    void* object = nullptr;
    ASSERT_EQ(h->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(h.Get()));
    EXPECT_EQ(h->Release(), 1u);   // the reference that QueryInterface added
    ASSERT_EQ(h->QueryInterface(IID_IReplObjHandler, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(h.Get()));
    EXPECT_EQ(h->Release(), 1u);

    // The pointer starts as a non-null value so that the check below proves a refused query
    // overwrites it with null.
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(h->QueryInterface(IID_Other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(h->QueryInterface(IID_IPoomTask, &object), E_NOINTERFACE);
    EXPECT_EQ(h->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    EXPECT_EQ(h->AddRef(), 2u);
    EXPECT_EQ(h->Release(), 1u);
}

// Each item is put into the store, read through the handler of its type and compared as a whole
// with a stored packet, so a change to the layout or to one mapped value fails here.
// ReplLastPacket shows that the item fits in a single packet.
TEST_F(HandlerTest, PacketsOfItemsAreByteExact)
{
    PoomAppointmentData meeting;
    meeting.Subject = u"Meeting";
    meeting.Body = u"Room 4";
    meeting.Location = u"HQ";
    meeting.Start = Ole(2024, 3, 5, 10);
    meeting.End = Ole(2024, 3, 5, 11, 30);
    meeting.Sensitivity = PoomSensitivityPrivate;
    meeting.ReminderSet = VARIANT_TRUE;
    meeting.ReminderMinutesBeforeStart = 15;

    PoomAppointmentData birthday;
    birthday.Subject = u"Birthday";
    birthday.AllDayEvent = VARIANT_TRUE;
    birthday.Start = Ole(2024, 5, 12);
    // The end of an all-day item is exclusive: 00:00 on 13 May closes an item that covers 12 May
    // alone.
    birthday.End = Ole(2024, 5, 13);
    birthday.ReminderSet = VARIANT_TRUE;
    // 1440 minutes are 24 x 60, one whole day before the start.
    birthday.ReminderMinutesBeforeStart = 1440;
    birthday.IsRecurring = true;
    birthday.Pattern.RecurrenceType = PoomRecursYearly;
    // The pattern states day and month separately from the dates, so they have to agree with the
    // 12 May of Start and PatternStartDate.
    birthday.Pattern.DayOfMonth = 12;
    birthday.Pattern.MonthOfYear = 5;
    birthday.Pattern.PatternStartDate = Ole(2024, 5, 12);

    PoomTaskData rent;
    rent.Subject = u"Pay rent";
    rent.Body = u"Bank";
    rent.Importance = PoomImportanceHigh;
    rent.Complete = VARIANT_TRUE;
    rent.StartDate = Ole(2024, 3, 1);
    rent.DueDate = Ole(2024, 3, 5);
    rent.ReminderSet = VARIANT_TRUE;
    // A task's reminder is a point in time, here 09:00 on the day before it is due, where an
    // appointment counts minutes before its start.
    rent.ReminderTime = Ole(2024, 3, 4, 9);

    ComRef<IReplObjHandler> appointments = Handler(TdppcAppointmentType);
    ComRef<IReplObjHandler> tasks = Handler(TdppcTaskType);
    Bytes packet;
    ASSERT_EQ(GetPacket(appointments.Get(), PoomStore::Instance().AddAppointment(meeting), packet), ReplLastPacket);
    EXPECT_EQ(packet, LoadPocketGolden("appointment_packet"));
    ASSERT_EQ(GetPacket(appointments.Get(), PoomStore::Instance().AddAppointment(birthday), packet), ReplLastPacket);
    EXPECT_EQ(packet, LoadPocketGolden("recurring_event_packet"));
    ASSERT_EQ(GetPacket(tasks.Get(), PoomStore::Instance().AddTask(rent), packet), ReplLastPacket);
    EXPECT_EQ(packet, LoadPocketGolden("task_packet"));
}

// Reads the same stored packets in the other direction. A plain round trip would miss a mistake
// made alike in writing and reading; fixed bytes on both sides do not.
TEST_F(HandlerTest, GoldenPacketsWriteTheItemsTheyCameFrom)
{
    ComRef<IReplObjHandler> appointments = Handler(TdppcAppointmentType);
    ComRef<IReplObjHandler> tasks = Handler(TdppcTaskType);
    CEOID oid = 0;
    ASSERT_EQ(SetPacket(appointments.Get(), LoadPocketGolden("appointment_packet"), true, 0, &oid), S_OK);
    PoomAppointmentData a = Appointment(oid);
    EXPECT_EQ(a.Subject, u"Meeting");
    // The item behind this packet also had the location HQ, yet the body comes back as the bare
    // text with nothing of the location attached.
    EXPECT_EQ(a.Body, u"Room 4");
    EXPECT_EQ(a.Start, Ole(2024, 3, 5, 10));
    EXPECT_EQ(a.End, Ole(2024, 3, 5, 11, 30));
    EXPECT_EQ(a.ReminderMinutesBeforeStart, 15);
    ASSERT_EQ(SetPacket(tasks.Get(), LoadPocketGolden("task_packet"), true, 0, &oid), S_OK);
    const PoomTaskData t = Task(oid);
    EXPECT_EQ(t.Subject, u"Pay rent");
    EXPECT_EQ(t.Importance, PoomImportanceHigh);
    EXPECT_EQ(t.Complete, VARIANT_TRUE);
    EXPECT_EQ(t.ReminderTime, Ole(2024, 3, 4, 9));
    // The recurring item goes through the same handler as the single one; the type in the packet
    // tells them apart, not the handler's name.
    ASSERT_EQ(SetPacket(appointments.Get(), LoadPocketGolden("recurring_event_packet"), true, 0, &oid), S_OK);
    a = Appointment(oid);
    EXPECT_EQ(a.Start, Ole(2024, 5, 12));
    EXPECT_EQ(a.End, Ole(2024, 5, 13));
    EXPECT_EQ(a.Pattern.RecurrenceType, PoomRecursYearly);
    EXPECT_EQ(a.Pattern.DayOfMonth, 12);
    EXPECT_EQ(a.Pattern.MonthOfYear, 5);
}

// Most cases alter one thing in a packet that is otherwise good, so the refusal can be put down to
// that change. Each must give E_UNEXPECTED, a zero id and an unchanged store.
TEST_F(HandlerTest, SetPacketRefusesWhatItCannotTake)
{
    ComRef<IReplObjHandler> appointments = Handler(TdppcAppointmentType);
    ComRef<IReplObjHandler> tasks = Handler(TdppcTaskType);
    // A handler is handed out for an unknown name too; the refusal comes only when a packet is
    // written through it.
    ComRef<IReplObjHandler> other = Handler(u"TDContact");

    OmbraTermin termin;
    termin.SetDatum(Day(2024, 3, 5));
    const Bytes good = PacketOf(termin);
    OmbraAufgabe aufgabe;
    OmbraAufgabeW aufgabeW;

    // Swaps the 8 bytes of version and type for others and keeps the stream behind them.
    // withHead(4, 1, good) thus differs from good in its version alone. The packet must have at
    // least 8 bytes.
    auto withHead = [](int32_t version, int32_t type, const Bytes& packet) {
        Bytes b = PacketHead(version, type);
        b.insert(b.end(), packet.begin() + 8, packet.end());
        return b;
    };
    // The handler pointers are borrowed from the ComRefs above, which outlive the table; the
    // packets are copies.
    struct Case {
        const char* what;
        IReplObjHandler* handler;
        Bytes packet;
    };
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes cutShort(good.begin(), good.end() - 1);
    // The lengths 0, 4 and 7 end inside the 8-byte head, and 8 leaves a head without a stream.
    // Then come versions and types outside the accepted ones, valid packets given to the wrong
    // handler, and streams one byte too short or too long.
    const Case cases[] = {
        {"no bytes", appointments.Get(), Bytes()},
        {"4 bytes", appointments.Get(), Bytes(good.begin(), good.begin() + 4)},
        {"7 bytes", appointments.Get(), Bytes(good.begin(), good.begin() + 7)},
        {"head only", appointments.Get(), Bytes(good.begin(), good.begin() + 8)},
        {"version 4", appointments.Get(), withHead(4, 1, good)},
        {"version 0", appointments.Get(), withHead(0, 1, good)},
        {"type 0", appointments.Get(), withHead(3, 0, good)},
        {"type 7", appointments.Get(), withHead(3, 7, good)},
        {"type 4", tasks.Get(), PacketOf(aufgabeW)},
        {"type 4 to appointments", appointments.Get(), PacketOf(aufgabeW)},
        {"type 2 with an appointment's stream", appointments.Get(), withHead(3, 2, good)},
        {"a task to the appointments", appointments.Get(), PacketOf(aufgabe)},
        {"an appointment to the tasks", tasks.Get(), good},
        {"any packet to another type", other.Get(), PacketOf(aufgabe)},
        {"cut one byte short", appointments.Get(), cutShort},
        {"a byte behind the stream", appointments.Get(), trailing},
    };
    for (const Case& c : cases) {
        // 77 is a value that a refusal has to replace by 0; starting from 0 would hide an id left
        // untouched.
        CEOID oid = 77;
        EXPECT_EQ(SetPacket(c.handler, c.packet, true, 0, &oid), E_UNEXPECTED) << c.what;
        EXPECT_EQ(oid, 0u) << c.what;
    }
    // A refused packet must not leave a half-made item behind. The counts have to be taken before
    // the accepted writes further down, which add items.
    EXPECT_EQ(PoomStore::Instance().Count(PoomKind::Appointment), 0u);
    EXPECT_EQ(PoomStore::Instance().Count(PoomKind::Task), 0u);

    // A null packet pointer with a length is refused as well.
    REPLSETUP setup{sizeof(REPLSETUP), FALSE, ReplSetupNewObject, 0, 0};
    // The setup must succeed first: without one, SetPacket also answers E_UNEXPECTED and the null
    // pointer would not be what is tested.
    ASSERT_EQ(appointments->Setup(&setup), S_OK);
    EXPECT_EQ(appointments->SetPacket(nullptr, 200), E_UNEXPECTED);

    // Older versions are read: version 1 without the private mark, 2 without the priority.
    termin.SetPrivate(1);
    CEOID oid = 0;
    ASSERT_EQ(SetPacket(appointments.Get(), PacketOf(termin, 1), true, 0, &oid), S_OK);
    // The mark was set on the object but is not part of a version 1 packet, so the item gets the
    // normal sensitivity.
    EXPECT_EQ(Appointment(oid).Sensitivity, PoomSensitivityNormal);
    // Priority 10 would become high importance if it were carried. Version 2 leaves it out, the
    // priority stays at its default, and the task arrives with normal importance.
    aufgabe.SetPrioritaet(10);
    ASSERT_EQ(SetPacket(tasks.Get(), PacketOf(aufgabe, 2), true, 0, &oid), S_OK);
    EXPECT_EQ(Task(oid).Importance, PoomImportanceNormal);
}

TEST_F(HandlerTest, WithoutSetupOrPocketOutlookNothingHappens)
{
    ComRef<IReplObjHandler> h = Handler(TdppcAppointmentType);
    // Both outputs start with values other than null and 0, to prove that a failed GetPacket
    // clears them and leaves the caller no stale pointer or length.
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    uint32_t size = 5;
    EXPECT_EQ(h->GetPacket(&data, &size, 0), E_UNEXPECTED);   // no read setup yet
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    OmbraTermin t;
    const Bytes packet = PacketOf(t);
    EXPECT_EQ(h->SetPacket(packet.data(), static_cast<uint32_t>(packet.size())), E_UNEXPECTED);   // no write setup
    EXPECT_EQ(h->Setup(nullptr), E_POINTER);
    EXPECT_EQ(h->Reset(nullptr), E_POINTER);
    EXPECT_EQ(h->DeleteObj(nullptr), E_POINTER);

    const CEOID oid = PoomStore::Instance().AddAppointment(PoomAppointmentData());
    // The handler keeps working from this record after Setup, so it has to stay alive for as long
    // as the handler may read it.
    REPLSETUP read{sizeof(REPLSETUP), TRUE, 0, oid, 0};
    ASSERT_EQ(h->Setup(&read), S_OK);
    // With a valid read setup in place, the null output pointer is the one reason left for
    // failing.
    EXPECT_EQ(h->GetPacket(nullptr, &size, 0), E_POINTER);

    // After the shutdown call the handler has no Pocket Outlook.
    ASSERT_EQ(InitObjType(nullptr, nullptr, 0), TRUE);
    // The handler outlives the shutdown because the test still holds a reference, and its read
    // setup still stands; what it lacks now is the application object.
    EXPECT_EQ(h->GetPacket(&data, &size, 0), E_UNEXPECTED);
    REPLSETUP write{sizeof(REPLSETUP), FALSE, ReplSetupNewObject, 0, 0};
    // Setup succeeds even now, as it does not need Pocket Outlook; the calls that touch items do.
    ASSERT_EQ(h->Setup(&write), S_OK);
    EXPECT_EQ(h->SetPacket(packet.data(), static_cast<uint32_t>(packet.size())), E_UNEXPECTED);
    // DeleteObj takes the id from the record it is given, here the one used for reading, and the
    // item must survive the failure.
    EXPECT_EQ(h->DeleteObj(&read), E_UNEXPECTED);
    EXPECT_TRUE(PoomStore::Instance().Contains(oid));
}

// Reads two tasks through one handler with a single Setup. The packet's memory belongs to the
// handler, so the test frees nothing and decodes each packet before it asks for the next.
TEST_F(HandlerTest, GetPacketKeepsOneBufferUntilReset)
{
    ComRef<IReplObjHandler> h = Handler(TdppcTaskType);
    PoomTaskData t;
    t.Subject = u"one";
    const CEOID first = PoomStore::Instance().AddTask(t);
    t.Subject = u"second";
    const CEOID second = PoomStore::Instance().AddTask(t);

    REPLSETUP read{sizeof(REPLSETUP), TRUE, 0, first, 0};
    ASSERT_EQ(h->Setup(&read), S_OK);
    unsigned char* data = nullptr;
    uint32_t size = 0;
    // A limit of 1 byte could not even hold the head, yet the whole task arrives as one last
    // packet.
    ASSERT_EQ(h->GetPacket(&data, &size, 1), ReplLastPacket);   // the recommended size is ignored
    std::unique_ptr<OmbraObject> object;
    ASSERT_EQ(KalObjectPacket::Decode(data, size, object), KalPacketOk);
    // The cast to a reference throws when the decoded object is of another class, so a wrong type
    // fails the test instead of giving a null pointer.
    EXPECT_STREQ(dynamic_cast<OmbraAufgabe&>(*object).GetText().GetS(), "one");

    read.ObjectId = second;   // the engine changes its record; the handler reads it anew
    ASSERT_EQ(h->GetPacket(&data, &size, 0), ReplLastPacket);
    ASSERT_EQ(KalObjectPacket::Decode(data, size, object), KalPacketOk);
    EXPECT_STREQ(dynamic_cast<OmbraAufgabe&>(*object).GetText().GetS(), "second");

    read.ObjectId = 0x7FFFFFF0;
    EXPECT_EQ(h->GetPacket(&data, &size, 0), E_OBJECT_NOT_FOUND);
    // This id does exist in the store, unlike the one before; an item of the other kind is
    // answered just like a missing one.
    const CEOID appointment = PoomStore::Instance().AddAppointment(PoomAppointmentData());
    read.ObjectId = appointment;   // not an item of the task handler's kind
    EXPECT_EQ(h->GetPacket(&data, &size, 0), E_OBJECT_NOT_FOUND);
    // Reset succeeds although the last two reads failed.
    EXPECT_EQ(h->Reset(&read), S_OK);
}

TEST_F(HandlerTest, DeleteObjDeletesTheItemOfItsKind)
{
    ComRef<IReplObjHandler> appointments = Handler(TdppcAppointmentType);
    ComRef<IReplObjHandler> tasks = Handler(TdppcTaskType);
    const CEOID appointment = PoomStore::Instance().AddAppointment(PoomAppointmentData());
    const CEOID task = PoomStore::Instance().AddTask(PoomTaskData());

    REPLSETUP setup{sizeof(REPLSETUP), FALSE, 0, task, 0};
    // The wrong handler has to try while the task still exists; after the deletion, "not found"
    // would say nothing about the kind.
    EXPECT_EQ(appointments->DeleteObj(&setup), E_OBJECT_NOT_FOUND);
    EXPECT_TRUE(PoomStore::Instance().Contains(task));
    EXPECT_EQ(tasks->DeleteObj(&setup), S_OK);
    EXPECT_FALSE(PoomStore::Instance().Contains(task));
    // Deleting twice is reported as not found, not passed over as a success.
    EXPECT_EQ(tasks->DeleteObj(&setup), E_OBJECT_NOT_FOUND);

    setup.ObjectId = appointment;
    // The armed fault strikes one Delete only: the first call returns its code and keeps the item,
    // and the same call repeated succeeds.
    StandInFaults::Arm("Appointment.Delete", E_ACCESSDENIED);
    EXPECT_EQ(appointments->DeleteObj(&setup), E_ACCESSDENIED);   // Delete's own result
    EXPECT_TRUE(PoomStore::Instance().Contains(appointment));
    EXPECT_EQ(appointments->DeleteObj(&setup), S_OK);
    EXPECT_FALSE(PoomStore::Instance().Contains(appointment));
}
