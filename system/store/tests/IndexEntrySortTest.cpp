// Index entries come out in memcmp order whatever their size, with many equal leading bytes
// (a secondary index's few keys) and with none.
#include "IndexEntrySort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Both tests fill flat byte arrays with seeded pseudo-random entries, sort a copy of them as
// strings with std::sort, and expect the in-place sort to leave the same sequence. The copy has to
// be taken before that sort runs.
std::vector<uint8_t> RandomEntries(uint32_t size, size_t count, int distinctLeading, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> v(size * count);
    // Only the first two bytes are limited: distinctLeading 3 gives at most 9 leading pairs, and 1
    // makes both bytes zero, so later bytes decide the order.
    for (size_t i = 0; i < count; ++i)
        for (uint32_t b = 0; b < size; ++b)
            v[i * size + b] = uint8_t(b < 2 ? random() % unsigned(distinctLeading) : random());
    return v;
}

std::vector<std::string> AsStrings(const std::vector<uint8_t>& v, uint32_t size)
{
    std::vector<std::string> out;
    // std::string compares chars as unsigned bytes, which matches memcmp, and the explicit length
    // keeps zero bytes inside an entry.
    for (size_t at = 0; at < v.size(); at += size)
        out.emplace_back(reinterpret_cast<const char*>(v.data() + at), size);
    return out;
}

}   // namespace

TEST(IndexEntrySortTest, EveryEntrySizeSortsAsMemcmp)
{
    struct Case {
        uint32_t size;
        size_t count;
        int distinctLeading;
    };
    const Case cases[] = {{1, 1000, 256}, {3, 5000, 3},    {6, 30000, 4}, {8, 30000, 256}, {8, 2, 1},
                          {9, 4000, 2},   {12, 5000, 256}, {16, 3000, 1}, {17, 3000, 2},   {40, 2000, 3}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        std::vector<uint8_t> v = RandomEntries(c.size, c.count, c.distinctLeading, seed++);
        std::vector<std::string> want = AsStrings(v, c.size);
        std::sort(want.begin(), want.end());
        IndexEntrySort::Sort(v, c.size);
        EXPECT_EQ(AsStrings(v, c.size), want) << "entry size " << c.size << ", " << c.count << " entries";
    }
}

TEST(IndexEntrySortTest, SeveralArraysSortTogether)
{
    std::vector<uint8_t> a = RandomEntries(8, 50000, 5, 11), b = RandomEntries(6, 40000, 2, 12),
                         c = RandomEntries(24, 100, 3, 13), empty;
    std::vector<std::vector<std::string>> want = {AsStrings(a, 8), AsStrings(b, 6), AsStrings(c, 24)};
    for (auto& w : want)
        std::sort(w.begin(), w.end());
    // Each array pairs with the entry size at the same position, the null one with 0. want has no
    // slot for null, so c, fourth here, is checked against want[2].
    std::vector<std::vector<uint8_t>*> arrays = {&a, nullptr, &b, &c, &empty};
    IndexEntrySort::SortAll(arrays, {8, 0, 6, 24, 8});
    EXPECT_EQ(AsStrings(a, 8), want[0]);
    EXPECT_EQ(AsStrings(b, 6), want[1]);
    EXPECT_EQ(AsStrings(c, 24), want[2]);
    EXPECT_TRUE(empty.empty());
}
