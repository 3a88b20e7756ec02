#include "DynamicLibrary.h"

namespace DynamicLibrary {
int Supported() { return 0; }
void* Load(const char*) { return nullptr; }
void Unload(void*) {}
} // namespace DynamicLibrary
