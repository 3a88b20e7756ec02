// The stand-in Sync Manager: the calls of PalmSyncApi.h over the handheld of PalmDevice.h.
#include "PalmDevice.h"
#include "PalmStandIn.h"
#include "PalmSyncApi.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Holds the database's name rather than a pointer to it, so DatabaseOf looks the database up again
// on each call. The cursor belongs to the handle: two handles on one database walk its modified
// records independently.
struct OpenDatabase {
    std::string name;
    uint8_t mode = 0;
    size_t modifiedCursor = 0;   // the next index SyncReadNextModifiedRec looks at
};

// One armed failure, keyed by call name in SyncState::faults. Arming the same name again replaces
// it, so a call has at most one pending.
struct Fault {
    int skip = 0;
    long result = PalmSyncErrGeneral;
};

// The extern "C" functions below hold the lock for their whole run. Two rules let them use the
// device without a null check: registered is true only while a device is loaded, and open has
// entries only while registered is true. Whoever drops the device must therefore also reset both.
struct SyncState {
    std::recursive_mutex lock;
    std::unique_ptr<PalmDevice> device;
    bool registered = false;
    std::map<PalmDbHandle, OpenDatabase> open;
    std::map<std::string, Fault> faults;
    std::map<std::string, long> calls;
    int disconnectAfter = -1;   // -1: no disconnection armed
    bool disconnected = false;
};

SyncState& State()
{
    static SyncState state;
    return state;
}

// Counts the call and answers the fault due for it (0 when it goes through).
long Enter(SyncState& s, const char* call)
{
    // Counted before the checks, so calls that fail here are included in the count.
    ++s.calls[call];
    if (s.disconnected)
        return PalmSyncErrLostConnection;
    // With disconnectAfter 1, the next call lowers it to 0 and goes on; the one after that saves
    // the device and fails. Later calls stop at the disconnected test above, so this save happens
    // once per disconnection.
    if (s.disconnectAfter >= 0) {
        if (s.disconnectAfter == 0) {
            s.disconnected = true;
            if (s.device)
                s.device->Save();
            return PalmSyncErrLostConnection;
        }
        --s.disconnectAfter;
    }
    auto it = s.faults.find(call);
    if (it != s.faults.end()) {
        // The fault is erased as it fires, so it fails a single call. With skip 1 the first call
        // passes, the second fails and the third passes again. The result is copied first because
        // erase invalidates the iterator.
        if (it->second.skip == 0) {
            long result = it->second.result;
            s.faults.erase(it);
            return result;
        }
        --it->second.skip;
    }
    return PalmSyncOk;
}

// The pointer refers into a std::map, so opening further databases leaves it valid; closing this
// handle, or clearing the map, ends it.
OpenDatabase* OpenOf(SyncState& s, PalmDbHandle handle)
{
    auto it = s.open.find(handle);
    return it == s.open.end() ? nullptr : &it->second;
}

// Goes from the handle to the open entry, then by name to the device's database. A non-null result
// implies that OpenOf finds the handle too, which is why callers test only this one before using
// the open entry.
PalmDeviceDatabase* DatabaseOf(SyncState& s, PalmDbHandle handle)
{
    OpenDatabase* open = OpenOf(s, handle);
    if (!open || !s.device)
        return nullptr;
    auto it = s.device->databases.find(open->name);
    return it == s.device->databases.end() ? nullptr : &it->second;
}

bool Visible(const OpenDatabase& open, const PalmDeviceRecord& r)
{
    return (open.mode & PalmOpenShowSecret) || !(r.attributes & PalmRecPrivate);
}

// Both checks come before the first assignment, so a refused read leaves the descriptor as the
// caller set it, recordSize included. An empty record needs no buffer: null data with bufferSize 0
// succeeds.
long CopyOut(const PalmDeviceRecord& r, uint16_t index, PalmRawRecord* record)
{
    if (r.bytes.size() > record->bufferSize || (!record->data && !r.bytes.empty()))
        return PalmSyncErrBadArgument;
    record->recordId = r.id;
    record->recordIndex = index;
    record->attributes = r.attributes;
    record->category = r.category;
    record->recordSize = uint32_t(r.bytes.size());
    if (!r.bytes.empty())
        std::memcpy(record->data, r.bytes.data(), r.bytes.size());
    return PalmSyncOk;
}

}   // namespace

PalmDevice* PalmStandInDevice()
{
    return State().device.get();
}

// Loads into a separate object first, so a failed load leaves the current device, its handles and
// the registration untouched. Success invalidates all earlier handles and ends a disconnection,
// but armed faults, call counts and a pending countdown remain until PalmStandInClearFaults.
extern "C" long PalmStandInOpenDevice(const char* folder)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    auto device = std::make_unique<PalmDevice>(folder ? folder : "");
    std::string error;
    if (device->Load(error) != 0)
        return -1;
    s.device = std::move(device);
    s.open.clear();
    s.registered = false;
    s.disconnected = false;
    return 0;
}

// The device is forgotten whatever Save returns; the result only reports how the save went.
// Handles and registration go with it, which keeps the rules of SyncState.
extern "C" long PalmStandInCloseDevice()
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!s.device)
        return -1;
    int rc = s.device->Save();
    s.device.reset();
    s.open.clear();
    s.registered = false;
    return rc;
}

extern "C" void PalmStandInArmFault(const char* call, int skip, long result)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // A negative skip counts as 0, so the very next call of that name fails.
    s.faults[call ? call : ""] = Fault{skip < 0 ? 0 : skip, result};
}

extern "C" void PalmStandInDisconnectAfter(int calls)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.disconnectAfter = calls < 0 ? -1 : calls;
}

extern "C" void PalmStandInClearFaults()
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.faults.clear();
    s.calls.clear();
    s.disconnectAfter = -1;
    s.disconnected = false;
}

extern "C" long PalmStandInCallCount(const char* call)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    auto it = s.calls.find(call ? call : "");
    return it == s.calls.end() ? 0 : it->second;
}

extern "C" long SyncRegisterConduit(PalmConduitHandle* handle)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncRegisterConduit"))
        return rc;
    if (!handle)
        return PalmSyncErrBadArgument;
    // This check is what ties registered to a loaded device; SyncReadUserID and SyncOpenDB rely on
    // it when they use the device directly.
    if (!s.device)
        return PalmSyncErrGeneral;
    s.registered = true;
    *handle = 1;
    return PalmSyncOk;
}

extern "C" long SyncUnRegisterConduit(PalmConduitHandle)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncUnRegisterConduit"))
        return rc;
    if (!s.registered)
        return PalmSyncErrNotOpen;
    s.registered = false;
    // Databases the conduit left open are closed here, before saving, so their handles are invalid
    // even when the save fails.
    s.open.clear();
    if (s.device && s.device->Save() != 0)
        return PalmSyncErrGeneral;
    return PalmSyncOk;
}

extern "C" long SyncReadUserID(PalmUserInfo* user)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncReadUserID"))
        return rc;
    if (!user)
        return PalmSyncErrBadArgument;
    if (!s.registered)
        return PalmSyncErrNotOpen;
    *user = PalmUserInfo{};
    user->userId = s.device->userId;
    // The struct was zeroed just before and at most 63 of the 64 bytes are copied, so a longer
    // name is cut and still ends in a 0.
    std::strncpy(user->userName, s.device->userName.c_str(), sizeof user->userName - 1);
    return PalmSyncOk;
}

extern "C" long SyncOpenDB(const char* name, int card, PalmDbHandle* handle, uint8_t mode)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncOpenDB"))
        return rc;
    if (!name || !handle || card != 0)
        return PalmSyncErrBadArgument;
    if (!s.registered)
        return PalmSyncErrNotOpen;
    if (!s.device->databases.count(name))
        return PalmSyncErrNoDatabase;
    // Takes the lowest free handle, starting at 1 so that 0 is not handed out here. With 1 and 2
    // open and 1 closed, the next open gets 1 again.
    PalmDbHandle h = 1;
    while (s.open.count(h))
        ++h;
    s.open[h] = OpenDatabase{name, mode, 0};
    *handle = h;
    return PalmSyncOk;
}

extern "C" long SyncCloseDB(PalmDbHandle handle)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncCloseDB"))
        return rc;
    // The handle is gone before the save, so after a failed save a second SyncCloseDB gives
    // PalmSyncErrNotOpen instead of trying again.
    if (!s.open.erase(handle))
        return PalmSyncErrNotOpen;
    return s.device->Save() == 0 ? PalmSyncOk : PalmSyncErrGeneral;
}

// With PalmOpenShowSecret the index is the position in the database. Otherwise private records are
// passed over and don't count: if the third of four records is the private one, index 2 gives the
// fourth, and the descriptor gets back 2.
extern "C" long SyncReadRecordByIndex(PalmRawRecord* record)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncReadRecordByIndex"))
        return rc;
    if (!record)
        return PalmSyncErrBadArgument;
    OpenDatabase* open = OpenOf(s, record->dbHandle);
    PalmDeviceDatabase* db = DatabaseOf(s, record->dbHandle);
    if (!db)
        return PalmSyncErrNotOpen;
    if (open->mode & PalmOpenShowSecret) {
        if (record->recordIndex >= db->records.size())
            return PalmSyncErrNotFound;
        return CopyOut(db->records[record->recordIndex], record->recordIndex, record);
    }
    // Without private records the index counts the records this connection may see.
    uint16_t seen = 0;
    for (const auto& r : db->records) {
        if (!Visible(*open, r))
            continue;
        if (seen == record->recordIndex)
            return CopyOut(r, seen, record);
        ++seen;
    }
    return PalmSyncErrNotFound;
}

extern "C" long SyncResetRecordIndex(PalmDbHandle handle)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncResetRecordIndex"))
        return rc;
    OpenDatabase* open = OpenOf(s, handle);
    if (!open)
        return PalmSyncErrNotOpen;
    open->modifiedCursor = 0;
    return PalmSyncOk;
}

extern "C" long SyncReadNextModifiedRec(PalmRawRecord* record)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncReadNextModifiedRec"))
        return rc;
    if (!record)
        return PalmSyncErrBadArgument;
    OpenDatabase* open = OpenOf(s, record->dbHandle);
    PalmDeviceDatabase* db = DatabaseOf(s, record->dbHandle);
    if (!db)
        return PalmSyncErrNotOpen;
    const uint8_t changed = PalmRecModified | PalmRecDeleted | PalmRecArchived;
    while (open->modifiedCursor < db->records.size()) {
        // The cursor moves past each record looked at, matching or not, so the next call continues
        // behind it. At the end it stays there, and further calls give PalmSyncErrNotFound until
        // SyncResetRecordIndex.
        size_t i = open->modifiedCursor++;
        const PalmDeviceRecord& r = db->records[i];
        if ((r.attributes & changed) && Visible(*open, r)) {
            long rc = CopyOut(r, uint16_t(i), record);
            // Steps back when the copy was refused, so that the caller can repeat the call with a
            // larger buffer and get this same record instead of losing it.
            if (rc != PalmSyncOk)
                --open->modifiedCursor;
            return rc;
        }
    }
    return PalmSyncErrNotFound;
}

extern "C" long SyncReadRecordById(PalmRawRecord* record)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncReadRecordById"))
        return rc;
    if (!record)
        return PalmSyncErrBadArgument;
    PalmDeviceDatabase* db = DatabaseOf(s, record->dbHandle);
    if (!db)
        return PalmSyncErrNotOpen;
    for (size_t i = 0; i < db->records.size(); ++i)
        if (db->records[i].id == record->recordId)
            return CopyOut(db->records[i], uint16_t(i), record);
    return PalmSyncErrNotFound;
}

extern "C" long SyncWriteRec(PalmRawRecord* record)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncWriteRec"))
        return rc;
    // A length of 0 with null data is accepted and writes an empty record; the size limit itself,
    // 65535, is still allowed.
    if (!record || record->recordSize > PalmMaxRecordSize || (record->recordSize && !record->data))
        return PalmSyncErrBadArgument;
    PalmDeviceDatabase* db = DatabaseOf(s, record->dbHandle);
    if (!db)
        return PalmSyncErrNotOpen;
    if (!(OpenOf(s, record->dbHandle)->mode & PalmOpenWrite))
        return PalmSyncErrGeneral;
    std::vector<uint8_t> bytes(record->data, record->data + record->recordSize);
    // A record the desktop writes is in step with the desktop: no modified, deleted or archived
    // mark; only the private bit is taken from the descriptor.
    uint8_t attributes = record->attributes & PalmRecPrivate;
    // Id 0 goes straight to Add. A nonzero id that the database doesn't hold is also added, with
    // that id handed to Add rather than refused as not found. The id returned by Add goes back
    // into the descriptor, so the caller can address the new record.
    PalmDeviceRecord* existing = record->recordId ? db->Find(record->recordId) : nullptr;
    if (existing) {
        existing->bytes = std::move(bytes);
        existing->attributes = attributes;
        existing->category = uint8_t(record->category);
    } else {
        record->recordId = db->Add(bytes, attributes, record->recordId, uint8_t(record->category));
    }
    return PalmSyncOk;
}

extern "C" long SyncDeleteRec(PalmRawRecord* record)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncDeleteRec"))
        return rc;
    if (!record)
        return PalmSyncErrBadArgument;
    PalmDeviceDatabase* db = DatabaseOf(s, record->dbHandle);
    if (!db)
        return PalmSyncErrNotOpen;
    return db->Remove(record->recordId) ? PalmSyncOk : PalmSyncErrNotFound;
}

// Clears only the modified bit. Records marked deleted or archived keep those marks, and
// SyncReadNextModifiedRec goes on returning them until they are removed or rewritten.
extern "C" long SyncResetSyncFlags(PalmDbHandle handle)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (long rc = Enter(s, "SyncResetSyncFlags"))
        return rc;
    PalmDeviceDatabase* db = DatabaseOf(s, handle);
    if (!db)
        return PalmSyncErrNotOpen;
    for (auto& r : db->records)
        r.attributes &= uint8_t(~PalmRecModified);
    return PalmSyncOk;
}

extern "C" long SyncYieldCycles(uint16_t)
{
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Counts itself instead of going through Enter, so yielding neither uses up a disconnection
    // countdown nor sets off a fault.
    ++s.calls["SyncYieldCycles"];
    return s.disconnected ? PalmSyncErrLostConnection : PalmSyncOk;
}
