#pragma once
// Loading and unloading of libraries by name, for MemVerwalt and the framework's maintenance
// libraries. Windows loads DLLs. The native build has no libraries of its own on the disk:
// there a program that links a library's code registers it under its name (RegisterBuiltin),
// and Load finds only such libraries; MemVerwalt only counts uses (Supported answers 0).
namespace DynamicLibrary {
int Supported();
// The library's handle, or null when it cannot be found or loaded.
void* Load(const char* name);
void Unload(void* handle);
// The address of an export of a loaded library, or null.
void* Symbol(void* handle, const char* name);

// Native build: a library linked into the program, found by Load under its name (compared
// without regard to case). lookup answers an export's address by name (null: none). A second
// registration of a name replaces the first; a null lookup removes it.
using SymbolLookup = void* (*)(const char* name);
void RegisterBuiltin(const char* name, SymbolLookup lookup);
}   // namespace DynamicLibrary
