#pragma once
// KalReplObjHandler: the provider's object handler for one object type, which the handheld's
// synchronisation engine gets from InitObjType and drives through IReplObjHandler.
//
// The type "TDAppointment" works on the Pocket Outlook calendar (appointments and all-day
// events, KalObjectType 1, 2, 5, 6), "TDTask" on the task list (type 3); a handler made for
// any other name treats its items as tasks and accepts no packet. Each object travels as one
// KalObjectPacket of version 3 (KalObjectPacket.h).
//
// Operations and results:
//   QueryInterface  answers for the basic interface and IReplObjHandler (one reference
//                   added); E_NOINTERFACE with a null out pointer for every other interface.
//   AddRef/Release  the reference count, 1 after construction; at 0 the handler is deleted.
//   Setup           keeps the record as read setup (read flag set) or write setup; the engine
//                   keeps it alive until the next Setup or the end of the pass. S_OK.
//   Reset           frees the packet buffer of the record's direction. S_OK.
//   GetPacket       the packet of the read setup's object: ReplLastPacket with the buffer
//                   (owned by the handler until Reset, the next GetPacket or its deletion).
//   SetPacket       writes a packet into the write setup's object (a new item when its flags
//                   hold ReplSetupNewObject, else the item of its NewObjectId), saves it and
//                   stores the item's id in NewObjectId. S_OK.
//   DeleteObj       deletes the item of the record's object id; the result of Delete.
// Failures: E_UNEXPECTED without the Pocket Outlook application, for a packet this handler
// does not accept (shorter than its 8-byte head, a version outside 1..3, a type outside the
// handler's, a stream that does not read as exactly one object of the packet's type, a
// recurring task) and for GetPacket or SetPacket before Setup gave them a record;
// E_OBJECT_NOT_FOUND (0x80070002) for an object id that names no item of the handler's kind;
// E_POINTER for a null record or out pointer; E_OUTOFMEMORY when the packet cannot be made;
// any failing Pocket Outlook call's own result, passed on unchanged.
#include <cstdint>
#include <memory>
#include <vector>

#include "OmbraWiederkehrend.h"
#include "PocketOutlook.h"
#include "ReplRecords.h"
#include "XTime.h"

class KalReplObjHandler final : public wince::IReplObjHandler {
public:
    static constexpr int ObjTypeLength = 200;   // wide characters, with the terminator

    KalReplObjHandler() = default;
    KalReplObjHandler(const KalReplObjHandler&) = delete;
    KalReplObjHandler& operator=(const KalReplObjHandler&) = delete;

    wince::HRESULT QueryInterface(const wince::IID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    wince::HRESULT Setup(wince::REPLSETUP* setup) override;
    wince::HRESULT Reset(wince::REPLSETUP* setup) override;
    wince::HRESULT GetPacket(unsigned char** packet, uint32_t* size, uint32_t recommendedSize) override;
    wince::HRESULT SetPacket(const unsigned char* packet, uint32_t size) override;
    wince::HRESULT DeleteObj(wince::REPLSETUP* setup) override;

    // Copies the object-type name (at most 199 characters are kept).
    void SetObjType(const wince::WCHAR* name);
    const wince::WCHAR* GetObjType() const { return m_objType; }
    bool IsAppointmentType() const;

    // A recurrence pattern into a recurrence part and back (the rules are in the source).
    // Reading never fails: values that cannot be read keep their defaults. Writing stops at
    // the first failing call and returns its result (S_OK when all went through).
    static void ReadRecurrence(wince::IPoomApplication* app, wince::IPoomRecurrencePattern* pattern,
                               OmbraWiederkehrend& recurrence);
    static wince::HRESULT WriteRecurrence(wince::IPoomApplication* app, wince::IPoomRecurrencePattern* pattern,
                                          const OmbraWiederkehrend& recurrence, XTime startTime, XTime endTime,
                                          int32_t lengthMinutes);

private:
    ~KalReplObjHandler() = default;

    // The item of that id as the handler's kind: appointment or task (the other left null).
    wince::HRESULT FetchItem(wince::CEOID oid, wince::ComRef<wince::IPoomAppointment>& appointment,
                             wince::ComRef<wince::IPoomTask>& task) const;

    uint32_t m_refCount = 1;
    wince::WCHAR m_objType[ObjTypeLength] = {};
    wince::REPLSETUP* m_readSetup = nullptr;
    wince::REPLSETUP* m_writeSetup = nullptr;
    std::vector<unsigned char> m_readPacket;
    std::vector<unsigned char> m_writePacket;   // never filled: every packet is read in one piece
};
