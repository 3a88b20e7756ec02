// Sorting of index entries: fixed-size byte strings in the order of memcmp, as an index keeps
// them (normalized key, then the encoded record number). An index rebuild sorts every entry of
// a table at once, so this is where a rebuild spends most of its time.
#pragma once

#include <cstdint>
#include <vector>

namespace IndexEntrySort {

// Sorts the entries (each entrySize bytes, entries.size() a multiple of it) in place.
void Sort(std::vector<uint8_t>& entries, uint32_t entrySize);

// Sorts several arrays of entries at once, each on a thread of its own when there is enough to
// do; sizes[i] is the entry size of arrays[i].
void SortAll(std::vector<std::vector<uint8_t>*>& arrays, const std::vector<uint32_t>& sizes);

}   // namespace IndexEntrySort
