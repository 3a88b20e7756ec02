// A host for tdppc.dll, as the handheld's synchronisation engine would be one: it loads the
// library with LoadLibrary, looks up its three exports and runs a synchronisation pass against
// the Pocket Outlook stand-in inside the library. Exit code 0 when every step behaved.
//
// The stand-in's headers come before the Windows headers, which define some of their names
// as macros; below, those names (S_OK, TRUE, E_UNEXPECTED) are the Windows macros of the
// same values.
#include "KalObjectPacket.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "ReplRecords.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Only Expect() raises this; main() turns it into the exit code at its end. The early returns in
// main() give 1 without it.
int failures = 0;

// A failed check is printed and counted, but the run goes on. Where later steps would use a
// missing pointer, main() has to test for it again and return by itself.
void Expect(bool condition, const char* what)
{
    std::printf("%s %s\n", condition ? "ok  " : "FAIL", what);
    if (!condition)
        ++failures;
}

// N comes from the array, so the field's own size bounds the copy. At most N - 1 characters are
// copied into the cleared field, which leaves a closing zero even when the name is cut.
template <size_t N>
void Name(wince::WCHAR (&field)[N], const char16_t* name)
{
    std::memset(field, 0, sizeof(field));
    for (size_t i = 0; i + 1 < N && name[i] != 0; ++i)
        field[i] = name[i];
}

// The host encodes with KalObjectPacket in its own process. These bytes serve both as the input
// for the library and as the expected output when it is read back.
Bytes Packet(const OmbraObject& object)
{
    Bytes packet;
    KalObjectPacket::Encode(object, 3, packet);
    return packet;
}

// Sends one packet as a new object. The id comes out of the same setup record that was passed to
// Setup(), so the record has to live until SetPacket() has returned. After a refused packet only
// the result counts, and the callers ignore the id.
wince::CEOID Write(wince::IReplObjHandler* h, const Bytes& packet, long* result)
{
    wince::REPLSETUP setup{sizeof(wince::REPLSETUP), FALSE, wince::ReplSetupNewObject, 0, 0};
    h->Setup(&setup);
    *result = h->SetPacket(packet.data(), static_cast<uint32_t>(packet.size()));
    return setup.NewObjectId;
}

// Fetches one object by its id. Any result other than ReplLastPacket yields an empty vector, which
// can't equal a sent packet, so the comparison in main() fails too.
Bytes Read(wince::IReplObjHandler* h, wince::CEOID oid, long* result)
{
    wince::REPLSETUP setup{sizeof(wince::REPLSETUP), TRUE, 0, oid, 0};
    h->Setup(&setup);
    unsigned char* data = nullptr;
    uint32_t size = 0;
    *result = h->GetPacket(&data, &size, 0);
    Bytes packet;
    if (*result == wince::ReplLastPacket)
        packet.assign(data, data + size);
    // The packet was copied first because data points to memory this function does not own; after
    // Reset() it is not touched any more.
    h->Reset(&setup);
    return packet;
}

// An export by name; void (*)() is the type through which any function pointer may pass.
template <class Proc>
Proc Export(HMODULE library, const char* name)
{
    // GetProcAddress gives null for a name that is not exported, and the casts keep it null, so
    // main() can test the result like any pointer.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The return value and the count are handed back separately. In "Count(...) == 2 && ok" the call
// on the left finishes before ok is read, so the order of the two operands matters.
uint32_t Count(wince::GetObjTypeInfoProc getInfo, const char16_t* type, BOOL* ok)
{
    wince::ReplObjTypeInfo info{};
    info.Size = wince::ReplObjTypeInfoSize;
    Name(info.ObjectType, type);
    *ok = getInfo(&info);
    return info.ObjectCount;
}

}   // namespace

int main()
{
    char temp[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    // GetTempPathA returns a path that ends in a backslash, so the file name can follow directly.
    const std::string trace = std::string(temp, n) + "tdppc_host_trace.log";
    // A trace left by an earlier run would otherwise satisfy or spoil the check of the first lines
    // at the end. The variable is set before LoadLibrary so that it is in place whenever the
    // library looks for it.
    DeleteFileA(trace.c_str());
    SetEnvironmentVariableA("TDPPC_TRACE_FILE", trace.c_str());

    HMODULE library = LoadLibraryW(L"tdppc.dll");
    Expect(library != nullptr, "LoadLibrary tdppc.dll");
    if (library == nullptr)
        return 1;
    auto initObjType = Export<wince::InitObjTypeProc>(library, "InitObjType");
    auto objectNotify = Export<wince::ObjectNotifyProc>(library, "ObjectNotify");
    auto getObjTypeInfo = Export<wince::GetObjTypeInfoProc>(library, "GetObjTypeInfo");
    Expect(initObjType && objectNotify && getObjTypeInfo, "the three exports are there");
    if (!initObjType || !objectNotify || !getObjTypeInfo)
        return 1;

    BOOL ok = TRUE;
    Count(getObjTypeInfo, u"TDAppointment", &ok);
    Expect(!ok, "GetObjTypeInfo before InitObjType fails");

    wince::IReplObjHandler* appointments = nullptr;
    wince::IReplObjHandler* tasks = nullptr;
    Expect(initObjType(u"TDAppointment", &appointments, 1) && appointments, "InitObjType TDAppointment");
    Expect(initObjType(u"TDTask", &tasks, 1) && tasks, "InitObjType TDTask");
    if (!appointments || !tasks)
        return 1;
    // A successful QueryInterface adds a reference. Each Release() below gives one back, so that
    // the last Release() near the end can be expected to return 0.
    void* object = nullptr;
    Expect(appointments->QueryInterface(wince::IID_IReplObjHandler, &object) == S_OK && object == appointments,
           "QueryInterface for the handler interface");
    appointments->Release();
    Expect(appointments->QueryInterface(wince::IID_IUnknown, &object) == S_OK,
           "QueryInterface for the basic interface");
    appointments->Release();

    // The desktop sends an appointment, a recurring event and a task.
    OmbraTermin meeting;
    meeting.SetText(String("Meeting"));
    meeting.SetNotiz("Room 4");
    // XDatum takes day, month, year: this is 5 March 2024.
    meeting.SetDatum(XDatum(5, 3, 2024));
    meeting.SetVon(XTime(10, 0));
    meeting.SetBis(XTime(11, 30));
    meeting.SetPrivate(1);
    OmbraEreignisW birthday;
    birthday.SetText(String("Birthday"));
    XDatum oneDay;
    oneDay.SetValue(1);
    birthday.SetBis(oneDay);
    birthday.SetBeginW(XDatum(12, 5, 2024));
    birthday.SetTypW(5);
    // The parameters repeat the begin date of 12 May; the 4 fits May when months count from 0.
    birthday.SetParamW(0, 12);
    birthday.SetParamW(1, 4);
    OmbraAufgabe rent;
    rent.SetText(String("Pay rent"));
    rent.SetPrioritaet(10);
    rent.SetBis(XDatum(5, 3, 2024));
    const Bytes sent[3] = {Packet(meeting), Packet(birthday), Packet(rent)};

    long hr = 0;
    const wince::CEOID meetingId = Write(appointments, sent[0], &hr);
    Expect(hr == S_OK && meetingId != 0, "SetPacket of an appointment");
    const wince::CEOID birthdayId = Write(appointments, sent[1], &hr);
    Expect(hr == S_OK && birthdayId != 0, "SetPacket of a recurring event");
    const wince::CEOID rentId = Write(tasks, sent[2], &hr);
    Expect(hr == S_OK && rentId != 0, "SetPacket of a task");
    // Neither this packet nor the task sent to the appointments may leave anything in the store.
    // The counts of 2 and 1 below would show it.
    Write(appointments, Bytes(sent[0].begin(), sent[0].begin() + 4), &hr);
    Expect(hr == E_UNEXPECTED, "SetPacket of a packet shorter than its head is refused");
    Write(appointments, sent[2], &hr);
    Expect(hr == E_UNEXPECTED, "SetPacket of a task to the appointments is refused");

    Expect(Count(getObjTypeInfo, u"TDAppointment", &ok) == 2 && ok, "GetObjTypeInfo counts 2 appointments");
    Expect(Count(getObjTypeInfo, u"TDTask", &ok) == 1 && ok, "GetObjTypeInfo counts 1 task");

    wince::ReplNotification notification{};
    notification.Size = sizeof(notification);
    Name(notification.ObjectType, u"TDAppointment");
    Name(notification.DirectoryName, u"\\Tidora");
    notification.Flags = wince::ReplNotifyDirectory;
    // The ids are expected in the order of writing. The host only reads the array and does not
    // free it.
    Expect(objectNotify(&notification) && notification.ChangedCount == 2 && notification.Ids != nullptr &&
               notification.Ids[0] == meetingId && notification.Ids[1] == birthdayId,
           "ObjectNotify reports every appointment");
    // A fresh record, so that the count and ids of the report before cannot make this check pass.
    notification = wince::ReplNotification{};
    notification.Size = sizeof(notification);
    Name(notification.ObjectType, u"TDTask");
    notification.Flags = wince::ReplNotifyChanged | wince::ReplNotifyRecord;
    notification.ObjectId = rentId;
    Expect(objectNotify(&notification) && notification.ChangedCount == 1 && notification.Ids &&
               notification.Ids[0] == rentId,
           "ObjectNotify reports a changed task");

    Expect(Read(appointments, meetingId, &hr) == sent[0] && hr == wince::ReplLastPacket,
           "GetPacket gives the appointment back");
    Expect(Read(appointments, birthdayId, &hr) == sent[1], "GetPacket gives the recurring event back");
    Expect(Read(tasks, rentId, &hr) == sent[2], "GetPacket gives the task back");

    // Only the birthday is left after this, which is the one appointment counted here and again
    // after the restart.
    wince::REPLSETUP remove{sizeof(wince::REPLSETUP), FALSE, 0, meetingId, 0};
    Expect(appointments->DeleteObj(&remove) == S_OK, "DeleteObj");
    Expect(Count(getObjTypeInfo, u"TDAppointment", &ok) == 1, "one appointment left");

    Expect(appointments->Release() == 0 && tasks->Release() == 0, "the handlers go with their last reference");
    Expect(initObjType(nullptr, nullptr, 0), "InitObjType shutdown");
    Count(getObjTypeInfo, u"TDAppointment", &ok);
    Expect(!ok, "GetObjTypeInfo after the shutdown fails");
    // The shutdown ended the session, but the library stays loaded. The count must therefore still
    // be 1, neither 0 nor the 2 from before the deletion.
    wince::IReplObjHandler* again = nullptr;
    Expect(initObjType(u"TDTask", &again, 1) && again, "InitObjType starts again");
    Expect(Count(getObjTypeInfo, u"TDAppointment", &ok) == 1 && ok, "the store kept its items");
    if (again)
        again->Release();
    initObjType(nullptr, nullptr, 0);

    FILE* f = std::fopen(trace.c_str(), "rb");
    // One byte fewer than the array holds is read, so the text always ends in a zero and strncmp
    // stays inside it.
    char head[64] = {};
    const size_t got = f ? std::fread(head, 1, sizeof(head) - 1, f) : 0;
    if (f)
        std::fclose(f);
    // The four lines are 5 + 6 + 6 + 5 = 22 characters. The first three come from the report of
    // every appointment, and OC1 begins that of the changed task; nothing before those two may
    // have written a trace line.
    Expect(got > 0 && std::strncmp(head, "OC9\r\nOC10\r\nOC13\r\nOC1\r\n", 22) == 0,
           "the trace went to the file named by the host");

    // Comes last because the handlers' code lies in the library; both handlers and the one from
    // the restart have been released by now.
    FreeLibrary(library);
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
