// The component runtime in the Windows build: the desktop's own, behind the stand-in's names.
// The stand-in's header comes first: the Windows headers define some of its names as macros.
#include "ComRuntime.h"
#include "StandInFaults.h"

#include <objbase.h>
#include <windows.h>

namespace wince {

HRESULT CoInitializeEx(void* reserved, uint32_t model)
{
    const HRESULT hr = StandInFaults::Check("CoInitializeEx");
    if (hr < 0)
        return hr;
    return static_cast<HRESULT>(::CoInitializeEx(reserved, static_cast<DWORD>(model)));
}

void CoUninitialize()
{
    StandInFaults::Check("CoUninitialize");
    ::CoUninitialize();
}

void GetCurrentFileTime(FILETIME* time)
{
    if (time == nullptr)
        return;
    ::FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    time->dwLowDateTime = now.dwLowDateTime;
    time->dwHighDateTime = now.dwHighDateTime;
}

}   // namespace wince
