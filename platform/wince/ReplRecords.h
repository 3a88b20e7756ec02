#pragma once
// The records and the object handler interface through which the handheld's synchronisation
// engine talks to a provider library, as this project's stand-in for the platform lays them
// out. Only the fields that the provider reads or writes have a meaning; the engine's own
// data in the notification record is kept as a reserved block that the provider never
// touches.
//
// The provider library exports three functions (ProviderExports below); the engine creates
// one object handler per object type through InitObjType and drives it through the
// IReplObjHandler slots in this order: the three basic slots, Setup, Reset, GetPacket,
// SetPacket, DeleteObj.
#include <cstddef>
#include <cstdint>

#include "ComBase.h"
#include "WinCeTypes.h"

namespace wince {

// Length of the object-type name fields of the records, in wide characters with the
// terminating 0.
constexpr int ReplObjTypeNameLength = 100;
constexpr int ReplStoreNameLength = 80;
constexpr int ReplDirectoryNameLength = 260;

// ---- setup record: handed to Setup, Reset and DeleteObj

constexpr uint32_t ReplSetupNewObject = 0x02;   // Flags: the packet to come makes a new object

struct REPLSETUP {
    uint32_t Size;       // size of the record
    BOOL ReadFlag;       // nonzero: a read setup (GetPacket); 0: a write setup (SetPacket)
    uint32_t Flags;      // ReplSetupNewObject
    CEOID ObjectId;      // the object to read (read setup) or to delete (DeleteObj)
    CEOID NewObjectId;   // write setup: in, the object to change when no new object is
                         // made; out, the id of the object written
};

// ---- notification record: handed to ObjectNotify

constexpr uint32_t ReplNotifyDirectory = 0x02;     // a report of every object of the store
constexpr uint32_t ReplNotifyRecord = 0x08;        // the notification concerns one record
constexpr uint32_t ReplNotifyChanged = 0x10;       // the record was changed or made
constexpr uint32_t ReplNotifyDeleted = 0x20;       // the record was deleted
constexpr uint32_t ReplNotifyClearChange = 0x40;   // the engine clears a change mark

struct ReplNotification {
    uint32_t Size;                                  // size of the record (at least ReplNotificationMinSize)
    WCHAR ObjectType[ReplObjTypeNameLength];        // the object type the notification is for
    uint32_t Flags;                                 // ReplNotify... bits
    uint32_t PartnerBit;                            // which partner asks (not used by the provider)
    CEOID ObjectId;                                 // the record concerned (record notifications)
    CEOID ParentId;                                 // its parent (not used by the provider)
    WCHAR DirectoryName[ReplDirectoryNameLength];   // the store reported (directory notifications)
    uint32_t ChangedCount;                          // out: ids of changed objects in Ids
    uint32_t DeletedCount;                          // out: ids of deleted objects behind them
    uint32_t EngineReserved[7];                     // the engine's own data
    CEOID* Ids;                                     // out: the ids, owned by the provider
};

// The smallest record the provider accepts: up to and with the id pointer. 780 bytes in the
// handheld's 32-bit layout; the 64-bit build's pointer makes it 784.
constexpr uint32_t ReplNotificationMinSize = static_cast<uint32_t>(offsetof(ReplNotification, Ids) + sizeof(CEOID*));
static_assert(sizeof(void*) != 4 || ReplNotificationMinSize == 780);
static_assert(sizeof(void*) != 8 || ReplNotificationMinSize == 784);

// ---- object-type information record: handed to GetObjTypeInfo

constexpr uint32_t ReplObjTypeInfoSize = 384;

struct ReplObjTypeInfo {
    uint32_t Size;                             // must be exactly ReplObjTypeInfoSize
    WCHAR ObjectType[ReplObjTypeNameLength];   // the object type asked about
    uint32_t Flags;                            // not used by the provider
    WCHAR StoreName[ReplStoreNameLength];      // out: the provider's store
    uint32_t ObjectCount;                      // out: number of objects
    uint32_t TotalSize;                        // out: estimated bytes of all objects
    FILETIME LastModified;                     // out: time of the last change
};
static_assert(sizeof(ReplObjTypeInfo) == ReplObjTypeInfoSize);

// ---- the object handler

// GetPacket's success for the last (here: only) packet of an object.
constexpr HRESULT ReplLastPacket = 0x00140001;

// The stand-in's id of the handler interface.
inline constexpr IID IID_IReplObjHandler = {
    0x472BCB27, 0xCB06, 0x4D59, {0xAD, 0x58, 0x45, 0x6D, 0xDF, 0xA6, 0x2C, 0x9F}};

struct IReplObjHandler : IUnknown {
    // Keeps the record as the read setup (read flag set) or the write setup.
    virtual HRESULT Setup(REPLSETUP* setup) = 0;
    // Ends a pass: frees the packet buffer of that direction.
    virtual HRESULT Reset(REPLSETUP* setup) = 0;
    // The packet of the read setup's object; the buffer stays the handler's.
    virtual HRESULT GetPacket(unsigned char** packet, uint32_t* size, uint32_t recommendedSize) = 0;
    // Writes a packet into the write setup's object.
    virtual HRESULT SetPacket(const unsigned char* packet, uint32_t size) = 0;
    // Deletes the object of the record's object id.
    virtual HRESULT DeleteObj(REPLSETUP* setup) = 0;

protected:
    ~IReplObjHandler() = default;
};

// The exports of a provider library, for hosts that look them up by name.
using InitObjTypeProc = BOOL (*)(const WCHAR* objectType, IReplObjHandler** handler, uint32_t partnerBit);
using ObjectNotifyProc = BOOL (*)(ReplNotification* notification);
using GetObjTypeInfoProc = BOOL (*)(ReplObjTypeInfo* info);

}   // namespace wince
