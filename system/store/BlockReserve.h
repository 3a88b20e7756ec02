#pragma once
// BlockReserve: the blocks of PlatformMemory for the page copies of long transactions, made
// present ahead of their use.
//
// A transaction that changes tens of thousands of pages (an import of a whole calendar) takes
// a fresh block every 512 pages, and the system clears each block's memory on its first touch:
// on a virtual machine that costs about a millisecond a block, in the middle of the writing.
// The reserve keeps a few blocks that a thread of its own has already touched, and after each
// block taken it has the next one touched; a transaction that takes blocks faster than that
// gets fresh ones, as without the reserve. The thread starts with the first block taken (a
// process whose transactions stay small never starts it) and then waits for work; the blocks
// in the reserve (at most Stock) stay the process's until it ends.
#include <cstddef>

namespace BlockReserve {

constexpr size_t Stock = 2;

// A fresh block of PlatformMemory::BlockSize bytes, all zeros (free it with
// PlatformMemory::FreeBlock); null when the system has no memory left.
void* Take();

}   // namespace BlockReserve
