#pragma once
// The platform's component runtime as the handheld provider calls it.
//
// CoInitializeEx and CoUninitialize start and end the component runtime for the calling
// thread: in the Windows build they are the desktop's own; natively there is no runtime and
// they only count (StandInFaults::Calls). Both pass StandInFaults::Check first, so a test can
// make the start fail.
//
// CoCreateInstance makes in-process objects of the classes this stand-in knows: only the
// Pocket Outlook application (PocketOutlook.h). Another class gives REGDB_E_CLASSNOTREG, a
// context without the in-process server CLASS_E_CLASSNOTAVAILABLE, an outer object
// CLASS_E_NOAGGREGATION, and *object is null then. The Pocket Outlook model is this
// stand-in's own in both builds, never a registered server.
//
// GetCurrentFileTime is the current time (UTC) as a file time.
#include <cstdint>

#include "ComBase.h"
#include "WinCeTypes.h"

namespace wince {

constexpr uint32_t COINIT_MULTITHREADED = 0x0;
constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;

HRESULT CoInitializeEx(void* reserved, uint32_t model);
void CoUninitialize();
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** object);
void GetCurrentFileTime(FILETIME* time);

}   // namespace wince
