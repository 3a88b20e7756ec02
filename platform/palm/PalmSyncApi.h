#pragma once
// The Sync Manager's calls as a conduit makes them. Every call runs on the thread that the
// HotSync manager called the conduit on. Results are PalmSyncResult codes (0 success).
//
//   SyncRegisterConduit / SyncUnRegisterConduit   bracket a conduit's session
//   SyncReadUserID                                the handheld user's identification
//   SyncOpenDB(name, card, out handle, mode)      opens a database of the handheld
//   SyncCloseDB(handle)
//   SyncReadRecordByIndex(record)                 the record at record.recordIndex
//   SyncResetRecordIndex(handle)                  restarts SyncReadNextModifiedRec
//   SyncReadNextModifiedRec(record)               the next record modified, deleted or archived
//                                                 on the handheld; PalmSyncErrNotFound at the end
//   SyncReadRecordById(record)                    the record of record.recordId
//   SyncWriteRec(record)                          adds (id 0: the new id comes back) or replaces
//   SyncDeleteRec(record)                         deletes the record of record.recordId
//   SyncResetSyncFlags(handle)                    clears the modified marks of the database
//   SyncYieldCycles(n)                            gives the HotSync manager time
// A record read into a buffer smaller than the record gives PalmSyncErrBadArgument.
#include "PalmSyncTypes.h"

// Callers link either the stand-in's import library (Windows) or its static library; plain
// declarations serve both (the import library brings the stubs).
#if defined(_WIN32) && defined(PALM_SYNC_BUILDING)
#define PALM_SYNC_API __declspec(dllexport)
#else
#define PALM_SYNC_API
#endif

extern "C" {
PALM_SYNC_API long SyncRegisterConduit(PalmConduitHandle* handle);
PALM_SYNC_API long SyncUnRegisterConduit(PalmConduitHandle handle);
PALM_SYNC_API long SyncReadUserID(PalmUserInfo* user);
PALM_SYNC_API long SyncOpenDB(const char* name, int card, PalmDbHandle* handle, uint8_t mode);
PALM_SYNC_API long SyncCloseDB(PalmDbHandle handle);
PALM_SYNC_API long SyncReadRecordByIndex(PalmRawRecord* record);
PALM_SYNC_API long SyncResetRecordIndex(PalmDbHandle handle);
PALM_SYNC_API long SyncReadNextModifiedRec(PalmRawRecord* record);
PALM_SYNC_API long SyncReadRecordById(PalmRawRecord* record);
PALM_SYNC_API long SyncWriteRec(PalmRawRecord* record);
PALM_SYNC_API long SyncDeleteRec(PalmRawRecord* record);
PALM_SYNC_API long SyncResetSyncFlags(PalmDbHandle handle);
PALM_SYNC_API long SyncYieldCycles(uint16_t maxMiliSecs);
}
