#include "PlatformMemory.h"

#include <cstdint>
#include <sys/mman.h>

namespace PlatformMemory {

void* AllocateBlock()
{
    // Twice the size, then the aligned block is kept and the rest given back: a huge page
    // needs an aligned block.
    const size_t span = 2 * BlockSize;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + BlockSize - 1) & ~uintptr_t(BlockSize - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const uintptr_t tail = start + span - (aligned + BlockSize))
        munmap(reinterpret_cast<void*>(aligned + BlockSize), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, BlockSize, MADV_HUGEPAGE);   // a request only; without it, normal pages
#endif
    return block;
}

void TouchBlock(void* block)
{
#ifdef MADV_POPULATE_WRITE
    if (madvise(block, BlockSize, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // Older kernels: a write to every page (a huge page is made whole by its first one).
    volatile unsigned char* bytes = static_cast<unsigned char*>(block);
    for (size_t offset = 0; offset < BlockSize; offset += 4096)
        bytes[offset] = 0;
}

void FreeBlock(void* block)
{
    if (block)
        munmap(block, BlockSize);
}

}   // namespace PlatformMemory
