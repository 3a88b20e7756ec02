/*
 * Passes the library calls straight to the Windows loader, so a handle is the HMODULE itself;
 * registering a built-in library has no effect here.
 */
#include "DynamicLibrary.h"

#include <windows.h>

namespace DynamicLibrary {
int Supported()
{
    return 1;
}
void* Load(const char* name)
{
    return name ? reinterpret_cast<void*>(LoadLibraryA(name)) : nullptr;
}
void Unload(void* handle)
{
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
}
void* Symbol(void* handle, const char* name)
{
    if (!handle || !name)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}
void RegisterBuiltin(const char*, SymbolLookup) {}
}   // namespace DynamicLibrary
