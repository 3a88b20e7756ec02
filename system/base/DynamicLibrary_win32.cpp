#include "DynamicLibrary.h"

#include <windows.h>

namespace DynamicLibrary {
int Supported() { return 1; }
void* Load(const char* name) { return reinterpret_cast<void*>(LoadLibraryA(name)); }
void Unload(void* handle) { FreeLibrary(reinterpret_cast<HMODULE>(handle)); }
} // namespace DynamicLibrary
