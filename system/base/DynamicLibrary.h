#pragma once
// Loading and unloading of libraries by name, for MemVerwalt. Windows loads DLLs; the
// native build has no libraries of its own to load and only counts uses.
namespace DynamicLibrary {
int Supported();
void* Load(const char* name);
void Unload(void* handle);
} // namespace DynamicLibrary
