#pragma once
// PlatformMemory: large blocks of memory for the page copies of long transactions. Where the
// system can back a block with huge pages (Linux: transparent huge pages on request), it does:
// a transaction that changes many thousand pages otherwise pays one page fault per 4 KB of
// fresh memory, which on a virtual machine costs more than writing the page.
#include <cstddef>

namespace PlatformMemory {

constexpr size_t BlockSize = 2 * 1024 * 1024;

// A block of BlockSize bytes, aligned to BlockSize where the system allows, fresh from the
// system and so all zeros. Null when the system has no memory left.
void* AllocateBlock();
void FreeBlock(void* block);
// Makes a block's memory present, so that its first use takes no page fault (the system clears
// fresh memory on the first touch; BlockReserve has that done ahead, on a thread of its own).
// The block stays all zeros.
void TouchBlock(void* block);

}   // namespace PlatformMemory
