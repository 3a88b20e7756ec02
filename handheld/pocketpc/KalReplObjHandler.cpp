/*
 * Moves single calendar or task items between Pocket Outlook and byte packets for a replication
 * engine. Setup stores the engine's record for one direction; GetPacket then fetches that record's
 * item, maps it to an object and encodes it, while SetPacket finds or adds an item, decodes the
 * packet into an object, maps it onto the item and saves. The type name set beforehand picks the
 * appointment or the task branch. TdppcModule supplies the shared application object and the
 * mapping texts, and the packet and delete calls refuse to run without that application.
 */
#include "KalReplObjHandler.h"

#include <new>
#include <string_view>

#include "KalObjectPacket.h"
#include "KalObjectStream.h"
#include "PocketOutlookMapping.h"
#include "TdppcModule.h"

using namespace wince;

namespace {

// Runs an operation so that no exception leaves the handler.
template <class Body>
HRESULT Guarded(Body body)
{
    // Running out of memory has its own handler so that the engine can tell it from other
    // exceptions, which all become E_UNEXPECTED.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

bool AcceptsType(bool appointmentHandler, bool taskHandler, int32_t type)
{
    // Both flags come from the type name; with neither set, every type is refused, so a handler
    // with an unknown name writes nothing.
    if (taskHandler)
        return type == KalObjectAufgabe;
    if (appointmentHandler)
        return type == KalObjectTermin || type == KalObjectTerminW || type == KalObjectEreignis ||
               type == KalObjectEreignisW;
    return false;
}

}   // namespace

// ---- basic slots

HRESULT KalReplObjHandler::QueryInterface(const IID& iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IReplObjHandler) {
        *object = static_cast<IReplObjHandler*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t KalReplObjHandler::AddRef()
{
    return ++m_refCount;
}

uint32_t KalReplObjHandler::Release()
{
    // The count is copied to a local because the members are gone once delete has run, while the
    // return value is still needed.
    const uint32_t left = --m_refCount;
    if (left == 0)
        delete this;
    return left;
}

void KalReplObjHandler::SetObjType(const WCHAR* name)
{
    int i = 0;
    // The test on i + 1 keeps the last slot for the terminator: a name of 250 characters is cut to
    // 199. A null name ends the loop at once and leaves an empty type.
    for (; name != nullptr && i + 1 < ObjTypeLength && name[i] != 0; ++i)
        m_objType[i] = name[i];
    m_objType[i] = 0;
}

bool KalReplObjHandler::IsAppointmentType() const
{
    // Compares the text up to the terminator, case included. An empty or unknown name gives false,
    // which FetchItem and the folder choice in SetPacket treat as a task.
    return std::u16string_view(m_objType) == TdppcAppointmentType;
}

// ---- pass control

HRESULT KalReplObjHandler::Setup(REPLSETUP* setup)
{
    if (setup == nullptr)
        return E_POINTER;
    // Only the pointer is kept, because GetPacket reads ObjectId from the record and SetPacket
    // writes NewObjectId back into it. Setting one direction leaves the other as it was.
    if (setup->ReadFlag)
        m_readSetup = setup;
    else
        m_writeSetup = setup;
    return S_OK;
}

HRESULT KalReplObjHandler::Reset(REPLSETUP* setup)
{
    if (setup == nullptr)
        return E_POINTER;
    // Swapping with an empty temporary gives the memory back, which clear() need not do. A pointer
    // handed out by GetPacket is invalid after this, while the stored setup stays in place.
    if (setup->ReadFlag)
        std::vector<unsigned char>().swap(m_readPacket);
    else
        std::vector<unsigned char>().swap(m_writePacket);
    return S_OK;
}

HRESULT KalReplObjHandler::FetchItem(CEOID oid, ComRef<IPoomAppointment>& appointment, ComRef<IPoomTask>& task) const
{
    // The application pointer is used without a null test, so callers check App() first, as
    // GetPacket and DeleteObj do.
    IPoomApplication* app = TdppcModule::Instance().App();
    ComRef<IUnknown> item;
    if (FAILED(app->GetItemFromOid(oid, item.Out())) || !item)
        return E_OBJECT_NOT_FOUND;
    // On success exactly one of the two references is filled, which lets callers choose their
    // branch by testing appointment. An item of the wrong kind fails in As and is reported like a
    // missing one.
    const HRESULT hr = IsAppointmentType() ? item.As(IID_IPoomAppointment, appointment) : item.As(IID_IPoomTask, task);
    return FAILED(hr) ? E_OBJECT_NOT_FOUND : S_OK;
}

// ---- packets

HRESULT KalReplObjHandler::GetPacket(unsigned char** packet, uint32_t* size, uint32_t recommendedSize)
{
    (void)recommendedSize;   // every object travels in one packet
    return Guarded([&]() -> HRESULT {
        TdppcModule& module = TdppcModule::Instance();
        if (module.App() == nullptr)
            return E_UNEXPECTED;
        if (packet == nullptr || size == nullptr)
            return E_POINTER;
        *packet = nullptr;
        *size = 0;
        if (m_readSetup == nullptr)
            return E_UNEXPECTED;

        ComRef<IPoomAppointment> appointment;
        ComRef<IPoomTask> task;
        HRESULT hr = FetchItem(m_readSetup->ObjectId, appointment, task);
        if (FAILED(hr))
            return hr;
        const PocketOutlookMapping mapping(module.App(), module.Texts());
        std::unique_ptr<OmbraObject> object;
        hr = appointment ? mapping.AppointmentToObject(appointment.Get(), object)
                         : mapping.TaskToObject(task.Get(), object);
        if (FAILED(hr))
            return hr;

        // The packet is built in a local and swapped in only when complete, so a failed encoding
        // leaves the buffer of the previous call untouched.
        std::vector<unsigned char> built;
        if (KalObjectPacket::Encode(*object, KalStreamVersionCurrent, built) != KalPacketOk ||
            built.size() > UINT32_MAX)
            return E_OUTOFMEMORY;
        m_readPacket.swap(built);
        *packet = m_readPacket.data();
        *size = static_cast<uint32_t>(m_readPacket.size());
        return ReplLastPacket;
    });
}

HRESULT KalReplObjHandler::SetPacket(const unsigned char* packet, uint32_t size)
{
    return Guarded([&]() -> HRESULT {
        TdppcModule& module = TdppcModule::Instance();
        IPoomApplication* app = module.App();
        if (app == nullptr || m_writeSetup == nullptr)
            return E_UNEXPECTED;
        const bool appointmentHandler = IsAppointmentType();
        const bool taskHandler = std::u16string_view(m_objType) == TdppcTaskType;

        // The item to write: a new one in the type's folder, or the one named by the setup.
        ComRef<IPoomFolder> folder;
        ComRef<IPoomItems> items;
        ComRef<IUnknown> item;
        HRESULT hr = S_OK;
        // Each step runs only if the one before succeeded, and a success that delivers no pointer
        // is turned into E_POINTER, so no null folder, list or item is used further down.
        if (m_writeSetup->Flags & ReplSetupNewObject) {
            hr = app->GetDefaultFolder(appointmentHandler ? PoomFolderCalendar : PoomFolderTasks, folder.Out());
            if (SUCCEEDED(hr) && !folder)
                hr = E_POINTER;
            if (SUCCEEDED(hr))
                hr = folder->get_Items(items.Out());
            if (SUCCEEDED(hr) && !items)
                hr = E_POINTER;
            if (SUCCEEDED(hr))
                hr = items->Add(item.Out());
            if (SUCCEEDED(hr) && !item)
                hr = E_POINTER;
            if (FAILED(hr))
                return hr;
        } else if (FAILED(app->GetItemFromOid(m_writeSetup->NewObjectId, item.Out())) || !item) {
            return E_OBJECT_NOT_FOUND;
        }

        // The packet: its head must be there before anything of it is read.
        if (packet == nullptr || size < KalObjectPacket::HeadSize)
            return E_UNEXPECTED;
        // The item is already at hand here, but a packet refused by the following checks returns
        // before Save is reached.
        std::unique_ptr<OmbraObject> object;
        if (KalObjectPacket::Decode(packet, size, object) != KalPacketOk)
            return E_UNEXPECTED;
        if (!AcceptsType(appointmentHandler, taskHandler, object->GetKalObjectType()))
            return E_UNEXPECTED;

        const PocketOutlookMapping mapping(app, module.Texts());
        CEOID oid = 0;
        if (appointmentHandler) {
            ComRef<IPoomAppointment> appointment;
            if (FAILED(item.As(IID_IPoomAppointment, appointment)))
                return E_OBJECT_NOT_FOUND;
            hr = mapping.ObjectToAppointment(*object, appointment.Get());
            if (SUCCEEDED(hr))
                hr = appointment->Save();
            if (SUCCEEDED(hr))
                hr = appointment->get_Oid(&oid);
        } else {
            ComRef<IPoomTask> task;
            if (FAILED(item.As(IID_IPoomTask, task)))
                return E_OBJECT_NOT_FOUND;
            hr = mapping.ObjectToTask(*object, task.Get());
            if (SUCCEEDED(hr))
                hr = task->Save();
            if (SUCCEEDED(hr))
                hr = task->get_Oid(&oid);
        }
        if (FAILED(hr))
            return hr;
        // Reached only after both Save and get_Oid succeeded; on failure the record keeps the id
        // it had.
        m_writeSetup->NewObjectId = oid;
        return S_OK;
    });
}

HRESULT KalReplObjHandler::DeleteObj(REPLSETUP* setup)
{
    return Guarded([&]() -> HRESULT {
        if (TdppcModule::Instance().App() == nullptr)
            return E_UNEXPECTED;
        if (setup == nullptr)
            return E_POINTER;
        ComRef<IPoomAppointment> appointment;
        ComRef<IPoomTask> task;
        // Works from the record passed in, not from those Setup stored, and takes ObjectId where
        // SetPacket uses NewObjectId.
        const HRESULT hr = FetchItem(setup->ObjectId, appointment, task);
        if (FAILED(hr))
            return hr;
        return appointment ? appointment->Delete() : task->Delete();
    });
}
