#include "IndexEntrySort.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace IndexEntrySort {
namespace {

// The first eight bytes of an entry as a number whose order is the bytes' memcmp order.
uint64_t PrefixOf(const uint8_t* entry, uint32_t size)
{
    uint64_t v = 0;
    const uint32_t n = size < 8 ? size : 8;
    for (uint32_t i = 0; i < n; ++i)
        v |= uint64_t(entry[i]) << (56 - 8 * i);
    return v;
}

void PutPrefix(uint64_t v, uint8_t* entry, uint32_t size)
{
    const uint32_t n = size < 8 ? size : 8;
    for (uint32_t i = 0; i < n; ++i)
        entry[i] = uint8_t(v >> (56 - 8 * i));
}

// Entries of at most 16 bytes: sorted as pairs of numbers, without touching the array again.
void SortShort(std::vector<uint8_t>& entries, uint32_t size, size_t n)
{
    struct Pair {
        uint64_t high, low;
        bool operator<(const Pair& o) const { return high != o.high ? high < o.high : low < o.low; }
    };
    std::vector<Pair> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = entries.data() + i * size;
        keys[i].high = PrefixOf(e, size);
        keys[i].low = size > 8 ? PrefixOf(e + 8, size - 8) : 0;
    }
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < n; ++i) {
        uint8_t* e = entries.data() + i * size;
        PutPrefix(keys[i].high, e, size);
        if (size > 8)
            PutPrefix(keys[i].low, e + 8, size - 8);
    }
}

// Entries of at most 8 bytes: a least-significant-digit radix sort of them as numbers, a byte
// a pass, skipping the bytes in which all entries agree (the record numbers' high bytes).
void SortPacked(std::vector<uint8_t>& entries, uint32_t size, size_t n)
{
    std::vector<uint64_t> keys(n), other(n);
    for (size_t i = 0; i < n; ++i)
        keys[i] = PrefixOf(entries.data() + i * size, size);
    size_t counts[8][256] = {};
    for (uint64_t k : keys)
        for (uint32_t b = 0; b < size; ++b)
            ++counts[b][(k >> (56 - 8 * b)) & 0xFF];
    for (int b = int(size) - 1; b >= 0; --b) {
        size_t* count = counts[b];
        const int shift = 56 - 8 * b;
        if (count[(keys[0] >> shift) & 0xFF] == n)
            continue;
        size_t at = 0;
        for (int d = 0; d < 256; ++d) {
            size_t c = count[d];
            count[d] = at;
            at += c;
        }
        for (uint64_t k : keys)
            other[count[(k >> shift) & 0xFF]++] = k;
        keys.swap(other);
    }
    for (size_t i = 0; i < n; ++i)
        PutPrefix(keys[i], entries.data() + i * size, size);
}

// Longer entries: sorted by their first eight bytes held beside the position, the rest compared
// only where those are equal; then the array is put in that order.
void SortLong(std::vector<uint8_t>& entries, uint32_t size, size_t n)
{
    struct Ref {
        uint64_t prefix;
        uint32_t at;
    };
    std::vector<Ref> refs(n);
    const uint8_t* base = entries.data();
    for (size_t i = 0; i < n; ++i)
        refs[i] = {PrefixOf(base + i * size, size), uint32_t(i)};
    std::sort(refs.begin(), refs.end(), [base, size](const Ref& a, const Ref& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return std::memcmp(base + size_t(a.at) * size + 8, base + size_t(b.at) * size + 8, size - 8) < 0;
    });
    std::vector<uint8_t> sorted(entries.size());
    for (size_t i = 0; i < n; ++i)
        std::memcpy(sorted.data() + i * size, base + size_t(refs[i].at) * size, size);
    entries.swap(sorted);
}

// Below this many entries a thread costs more than the sort.
constexpr size_t ThreadedEntries = 20000;

}   // namespace

void Sort(std::vector<uint8_t>& entries, uint32_t entrySize)
{
    if (entrySize == 0)
        return;
    const size_t n = entries.size() / entrySize;
    if (n < 2)
        return;
    if (entrySize <= 8)
        SortPacked(entries, entrySize, n);
    else if (entrySize <= 16)
        SortShort(entries, entrySize, n);
    else
        SortLong(entries, entrySize, n);
}

void SortAll(std::vector<std::vector<uint8_t>*>& arrays, const std::vector<uint32_t>& sizes)
{
    std::vector<std::thread> threads;
    size_t last = arrays.size();
    for (size_t i = 0; i < arrays.size(); ++i) {
        if (!arrays[i])
            continue;
        // The largest array is sorted on the calling thread, after the others have started.
        if (last == arrays.size() || arrays[i]->size() > arrays[last]->size())
            last = i;
    }
    for (size_t i = 0; i < arrays.size(); ++i) {
        if (!arrays[i] || i == last)
            continue;
        if (sizes[i] && arrays[i]->size() / sizes[i] >= ThreadedEntries) {
            try {
                threads.emplace_back([a = arrays[i], s = sizes[i]] { Sort(*a, s); });
                continue;
            } catch (...) {
                // No thread to be had: sorted here instead.
            }
        }
        Sort(*arrays[i], sizes[i]);
    }
    if (last != arrays.size())
        Sort(*arrays[last], sizes[last]);
    for (std::thread& t : threads)
        t.join();
}

}   // namespace IndexEntrySort
