// Fuzz target for the handheld provider's SetPacket: every packet that the desktop end sends
// is outside input. The first byte chooses the handler (bit 0: tasks, else appointments) and
// whether the packet makes a new item or changes an existing one (bit 1); the rest is the
// packet.
//
// A packet that is taken must leave an item that reads back as a packet of the handler's
// kind. Written and read again and again, the packet must settle within a few rounds: the
// mapping may change an object once (an appointment without length becomes an event, an
// event's reminder is rounded to whole days and then named in its largest unit), but it must
// never go on changing it (as a note that grew by a line break at every round would).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KalObjectPacket.h"
#include "PoomStore.h"
#include "TdppcModule.h"

using namespace wince;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

IReplObjHandler* HandlerFor(bool tasks)
{
    static IReplObjHandler* const handlers[2] = {
        [] {
            TdppcModule::Instance().SetTracePath("");
            IReplObjHandler* h = nullptr;
            Check(InitObjType(TdppcAppointmentType, &h, 0) == TRUE);
            return h;
        }(),
        [] {
            IReplObjHandler* h = nullptr;
            Check(InitObjType(TdppcTaskType, &h, 0) == TRUE);
            return h;
        }(),
    };
    return handlers[tasks ? 1 : 0];
}

HRESULT Write(IReplObjHandler* h, const unsigned char* data, size_t size, bool newObject, CEOID target, CEOID& written)
{
    REPLSETUP setup{sizeof(REPLSETUP), FALSE, newObject ? ReplSetupNewObject : 0u, 0, target};
    Check(h->Setup(&setup) == S_OK);
    const HRESULT hr = h->SetPacket(data, static_cast<uint32_t>(size));
    written = setup.NewObjectId;
    return hr;
}

std::vector<unsigned char> Read(IReplObjHandler* h, CEOID oid)
{
    REPLSETUP setup{sizeof(REPLSETUP), TRUE, 0, oid, 0};
    Check(h->Setup(&setup) == S_OK);
    unsigned char* data = nullptr;
    uint32_t size = 0;
    Check(h->GetPacket(&data, &size, 0) == ReplLastPacket);
    std::vector<unsigned char> packet(data, data + size);
    Check(h->Reset(&setup) == S_OK);
    return packet;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool tasks = (data[0] & 1) != 0;
    const bool newObject = (data[0] & 2) != 0;
    IReplObjHandler* h = HandlerFor(tasks);

    PoomStore& store = PoomStore::Instance();
    store.Clear();
    const CEOID existing = tasks ? store.AddTask(PoomTaskData()) : store.AddAppointment(PoomAppointmentData());

    // An exact copy, so that any read behind the packet is a read behind the allocation.
    const std::vector<unsigned char> packet(data + 1, data + size);
    CEOID written = 0;
    const HRESULT hr = Write(h, packet.data(), packet.size(), newObject, existing, written);
    if (hr != S_OK) {
        Check(FAILED(hr));
        Check(written == existing);   // the setup's id is left as it was
        Check(store.Count(PoomKind::Appointment) + store.Count(PoomKind::Task) == 1);
        return 0;
    }
    PoomKind kind;
    Check(store.KindOf(written, kind) && (kind == PoomKind::Task) == tasks);
    Check(newObject ? written != existing : written == existing);

    const std::vector<unsigned char> first = Read(h, written);
    std::unique_ptr<OmbraObject> object;
    Check(KalObjectPacket::Decode(first.data(), first.size(), object) == KalPacketOk);
    const int32_t type = object->GetKalObjectType();
    Check(tasks ? type == KalObjectAufgabe : (type == 1 || type == 2 || type == 5 || type == 6));

    std::vector<unsigned char> previous = first;
    for (int round = 0;; ++round) {
        Check(round < 4);
        CEOID next = 0;
        const HRESULT again = Write(h, previous.data(), previous.size(), true, 0, next);
        // The platform's dates end with 9999-12-31: a series on that day that became an
        // all-day series cannot be written with its end on the day after.
        if (again == E_INVALIDARG)
            break;
        Check(again == S_OK);
        std::vector<unsigned char> current = Read(h, next);
        if (current == previous)
            break;
        previous.swap(current);
    }
    return 0;
}
