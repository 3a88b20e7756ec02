// The entry point of dbmend.dll: it keeps the module handle, through which the library's texts
// are loaded from its string table.
#include "MendStrings.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        MendStrings::SetModule(instance);
    return TRUE;
}
