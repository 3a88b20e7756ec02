#include "PlatformMemory.h"

#include <windows.h>

namespace PlatformMemory {

// Large pages need a privilege that programs do not have; committed memory is zero-filled on
// first touch per 4 KB page.
void* AllocateBlock()
{
    return VirtualAlloc(nullptr, BlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void TouchBlock(void* block)
{
    volatile unsigned char* bytes = static_cast<unsigned char*>(block);
    for (size_t offset = 0; offset < BlockSize; offset += 4096)
        bytes[offset] = 0;
}

void FreeBlock(void* block)
{
    if (block)
        VirtualFree(block, 0, MEM_RELEASE);
}

}   // namespace PlatformMemory
