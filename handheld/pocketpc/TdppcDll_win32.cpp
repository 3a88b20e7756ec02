// The entry point of tdppc.dll.
//
// At process attach it keeps the module handle. On the desktop, where "\tidora.log" would
// land in the root of the current drive, a host may name another trace file in the
// environment variable TDPPC_TRACE_FILE before it loads the library.
#include "TdppcHooks.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH];
        const DWORD n = GetEnvironmentVariableA("TDPPC_TRACE_FILE", path, sizeof(path));
        TdppcAttach(instance, n > 0 && n < sizeof(path) ? path : nullptr);
    }
    return TRUE;
}
