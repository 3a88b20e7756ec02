#pragma once
// The HotSync log: what a conduit reports for the user to read after a HotSync.
// LogAddEntry(text, activity, timestamp): appends one entry with its activity code
// (PalmLogActivity); a timestamp flag of 1 puts the time in front of the text.
#include "PalmSyncTypes.h"

// Callers link either the stand-in's import library (Windows) or its static library; plain
// declarations serve both (the import library brings the stubs).
#if defined(_WIN32) && defined(PALM_LOG_BUILDING)
#define PALM_LOG_API __declspec(dllexport)
#else
#define PALM_LOG_API
#endif

extern "C" {
PALM_LOG_API long LogAddEntry(const char* text, int activity, int timestamp);
}
