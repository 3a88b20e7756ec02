#pragma once
// The stand-in's own controls: not part of the Sync Manager a conduit sees. The HotSync driver
// program and the tests use them to choose the handheld (a folder, PalmDevice.h), to make calls
// fail and to read the HotSync log back.
//
//   PalmStandInOpenDevice(folder)     loads the handheld from the folder; 0 or -1
//   PalmStandInCloseDevice()          writes it back and forgets it; 0 or -1
//   PalmStandInArmFault(call, skip, result)
//                                     the call of that name (e.g. "SyncWriteRec") fails once with
//                                     result after `skip` further successful ones
//   PalmStandInDisconnectAfter(calls) the connection ends after that many further Sync Manager
//                                     calls: every later call fails with PalmSyncErrLostConnection
//                                     (what was written before stays on the handheld)
//   PalmStandInClearFaults()          disarms everything and resets the call counts
//   PalmStandInCallCount(call)        how often the call was made since the last clear
// The Sync Manager writes the handheld's files at SyncCloseDB, SyncUnRegisterConduit, when the
// connection ends and at PalmStandInCloseDevice.
//
// HotSync log (PalmHotSyncLog.cpp):
//   PalmStandInLogToFile(path)        every later entry is also appended to that file as one
//                                     line: the activity code, a tab, the text
//   PalmStandInLogClear()             forgets the entries kept in memory
//   PalmStandInLogCount()             the entries kept
//   PalmStandInLogEntry(i, text, size, activity)  entry i: its text (cut to size - 1) and code
#include "PalmSyncTypes.h"

#if defined(_WIN32) && defined(PALM_SYNC_BUILDING)
#define PALM_STANDIN_API __declspec(dllexport)
#else
#define PALM_STANDIN_API
#endif
#if defined(_WIN32) && defined(PALM_LOG_BUILDING)
#define PALM_STANDIN_LOG_API __declspec(dllexport)
#else
#define PALM_STANDIN_LOG_API
#endif

extern "C" {
PALM_STANDIN_API long PalmStandInOpenDevice(const char* folder);
PALM_STANDIN_API long PalmStandInCloseDevice();
PALM_STANDIN_API void PalmStandInArmFault(const char* call, int skip, long result);
PALM_STANDIN_API void PalmStandInDisconnectAfter(int calls);
PALM_STANDIN_API void PalmStandInClearFaults();
PALM_STANDIN_API long PalmStandInCallCount(const char* call);

PALM_STANDIN_LOG_API void PalmStandInLogToFile(const char* path);
PALM_STANDIN_LOG_API void PalmStandInLogClear();
PALM_STANDIN_LOG_API long PalmStandInLogCount();
PALM_STANDIN_LOG_API long PalmStandInLogEntry(long index, char* text, long size, int* activity);
}

class PalmDevice;
// The handheld loaded by PalmStandInOpenDevice, for tests linked with the stand-in in-process;
// null when none is open.
PalmDevice* PalmStandInDevice();
