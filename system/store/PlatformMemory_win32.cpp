#include "PlatformMemory.h"

#include <windows.h>

namespace PlatformMemory {

// Large pages need a privilege that programs do not have; committed memory is zero-filled on
// first touch per 4 KB page.
void* AllocateBlock()
{
    return VirtualAlloc(nullptr, BlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeBlock(void* block)
{
    if (block)
        VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace PlatformMemory
