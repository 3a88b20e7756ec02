#pragma once
// The types of the handheld's Sync Manager as a conduit sees them: handles, the raw-record
// descriptor, the user's identification, the sync properties handed to OpenConduit, the
// attribute bits, the open modes and the result codes. Our own declarations, written from what
// the conduit calls; the Sync Manager behind them is the stand-in of this folder.
#include <cstdint>

typedef uint8_t PalmDbHandle;         // an open database of the handheld
typedef uint32_t PalmConduitHandle;   // a registered conduit

// Results of the Sync Manager calls: 0 success, otherwise one of these.
enum PalmSyncResult : long {
    PalmSyncOk = 0,
    PalmSyncErrGeneral = 0x4001,          // the call failed (stand-in: an injected fault)
    PalmSyncErrNotOpen = 0x4002,          // no such open database, or the conduit is not registered
    PalmSyncErrNotFound = 0x4003,         // no such record (or no further one)
    PalmSyncErrLostConnection = 0x4004,   // the connection to the handheld has ended
    PalmSyncErrBadArgument = 0x4005,      // a null pointer, a buffer too small, a record too large
    PalmSyncErrNoDatabase = 0x4006,       // the database does not exist on the handheld
};

// Attribute bits of a record as the descriptor carries them.
enum PalmRecordAttribute : uint8_t {
    PalmRecDeleted = 0x80,    // deleted on the handheld (the desktop is to delete it too)
    PalmRecModified = 0x40,   // changed on the handheld since the last synchronisation
    PalmRecPrivate = 0x10,    // a private record
    PalmRecArchived = 0x08,   // deleted on the handheld with "save archive copy on the desktop"
};

// Open modes of SyncOpenDB (combined by OR).
enum PalmOpenMode : uint8_t {
    PalmOpenRead = 0x80,
    PalmOpenWrite = 0x40,
    PalmOpenExclusive = 0x20,
    PalmOpenShowSecret = 0x10,   // private records are read too
};

// The largest record the handheld keeps.
constexpr uint32_t PalmMaxRecordSize = 65535;

// The raw-record descriptor: every record travels in one. For a read the caller sets the
// database handle, the buffer (size in bufferSize) and the index or id to read; the Sync
// Manager fills id, index, attributes, category and recordSize and copies the bytes. For a
// write the caller sets handle, id (0 adds a new record, whose id comes back here), attributes,
// category, the bytes and recordSize.
struct PalmRawRecord {
    PalmDbHandle dbHandle = 0;
    uint32_t recordId = 0;
    uint16_t recordIndex = 0;
    uint8_t attributes = 0;
    int16_t category = 0;
    uint32_t recordSize = 0;
    uint32_t bufferSize = 0;
    uint8_t* data = nullptr;
};

// The handheld user's identification.
struct PalmUserInfo {
    uint32_t userId = 0;
    char userName[64] = {};
    uint32_t lastSyncPc = 0;
};

// The sync properties the HotSync manager hands to OpenConduit. A conduit reads only the first
// field; the others describe the session.
enum PalmSyncType : int32_t {
    PalmSyncFast = 0,     // only the records modified on the handheld
    PalmSyncSlow = 1,     // every record
    PalmSyncHhToPc = 2,   // the handheld overwrites the desktop
    PalmSyncPcToHh = 3,   // the desktop overwrites the handheld
};

struct PalmSyncProperties {
    int32_t syncType = PalmSyncFast;
    char userName[64] = {};
    char pathName[260] = {};    // the user's folder on the desktop
    char localName[260] = {};   // the conduit's desktop file name
    char remoteName[32] = {};   // the handheld database the conduit is registered for
    uint32_t creatorId = 0;
};

// Activity codes of the HotSync log.
enum PalmLogActivity : int {
    PalmLogReadError = 8,       // a record could not be read
    PalmLogWriteError = 9,      // a record could not be written
    PalmLogArchiveError = 11,   // a record could not be written back or archived
    PalmLogDeleteError = 12,    // a record could not be deleted
    PalmLogMessage = 17,        // a message of the conduit
};
