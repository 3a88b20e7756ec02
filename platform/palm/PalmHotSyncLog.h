#pragma once
// The HotSync log: what a conduit reports for the user to read after a HotSync.
// LogAddEntry(text, activity, timestamp): appends one entry with its activity code
// (PalmLogActivity); a timestamp flag of 1 puts the time in front of the text.
#include "PalmSyncTypes.h"

#ifdef _WIN32
#define PALM_LOG_API __declspec(dllimport)
#ifdef PALM_LOG_BUILDING
#undef PALM_LOG_API
#define PALM_LOG_API __declspec(dllexport)
#endif
#else
#define PALM_LOG_API
#endif

extern "C" {
PALM_LOG_API long LogAddEntry(const char* text, int activity, int timestamp);
}
