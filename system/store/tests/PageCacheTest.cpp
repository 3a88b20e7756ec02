// The page cache that every read of the store goes through: what it keeps, what it drops and
// that threads reading and replacing pages at once each get a whole page of the right one.
#include "PageCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A page whose bytes name its file, page and version.
PagePtr MakePage(uint32_t file, uint32_t page, uint8_t version = 0)
{
    auto data = std::make_shared<Page>();
    data->fill(uint8_t(file * 31 + page * 7 + version));
    (*data)[0] = uint8_t(file);
    (*data)[1] = uint8_t(page);
    (*data)[2] = version;
    return data;
}

bool Whole(const Page& data)
{
    for (size_t i = 3; i < data.size(); ++i)
        if (data[i] != data[3])
            return false;
    return true;
}

}   // namespace

TEST(PageCacheTest, KeepsWhatFitsAndDropsTheLeastRecentlyUsedOfAFullCache)
{
    const size_t capacity = PageCache::ShardCount * 4;
    PageCache cache(capacity);
    for (uint32_t p = 0; p < capacity / 2; ++p)
        cache.Put(1, p, MakePage(1, p));
    for (uint32_t p = 0; p < capacity / 2; ++p) {
        PagePtr found = cache.Find(1, p);
        ASSERT_TRUE(found) << "page " << p;
        EXPECT_EQ((*found)[1], uint8_t(p));
    }
    EXPECT_EQ(cache.Size(), capacity / 2);
    EXPECT_FALSE(cache.Find(2, 0));
    EXPECT_FALSE(cache.Find(1, uint32_t(capacity)));

    // Many more pages than fit: the cache stays within its capacity and the pages just used
    // are still there.
    for (uint32_t p = 0; p < capacity * 8; ++p)
        cache.Put(3, p, MakePage(3, p));
    EXPECT_LE(cache.Size(), capacity);
    EXPECT_GE(cache.Size(), capacity / 2);
    EXPECT_TRUE(cache.Find(3, uint32_t(capacity * 8 - 1)));
    EXPECT_FALSE(cache.Find(3, 0));

    // A smaller capacity drops pages at once.
    cache.SetCapacity(16);
    EXPECT_LE(cache.Size(), PageCache::ShardCount);
}

TEST(PageCacheTest, PutReplacesAPageAndDropFileAndClearForgetOnlyWhatTheyName)
{
    PageCache cache(4096);
    for (uint32_t f = 1; f <= 3; ++f)
        for (uint32_t p = 0; p < 50; ++p)
            cache.Put(f, p, MakePage(f, p));
    cache.Put(2, 7, MakePage(2, 7, 9));
    EXPECT_EQ((*cache.Find(2, 7))[2], 9);
    EXPECT_EQ(cache.Size(), 150u);

    cache.DropFile(2);
    EXPECT_EQ(cache.Size(), 100u);
    for (uint32_t p = 0; p < 50; ++p) {
        EXPECT_FALSE(cache.Find(2, p));
        EXPECT_TRUE(cache.Find(1, p));
        EXPECT_TRUE(cache.Find(3, p));
    }
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_FALSE(cache.Find(1, 0));
}

// Readers and writers of one cache at once (run under the sanitizers): every page found is a
// whole page of the file and page asked for, and the cache stays within its capacity.
TEST(PageCacheTest, ThreadsFindAndReplacePagesAtOnce)
{
    const size_t capacity = 256;
    PageCache cache(capacity);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < 4000; ++i) {
                uint32_t file = 1 + (i + uint32_t(t)) % 3, page = (i * 13 + uint32_t(t)) % 400;
                if (t % 2 == 0 && i % 3 == 0)
                    cache.Put(file, page, MakePage(file, page, uint8_t(t)));
                if (PagePtr found = cache.Find(file, page))
                    if ((*found)[0] != file || (*found)[1] != uint8_t(page) || !Whole(*found))
                        ++wrong;
                if (t == 1 && i % 1000 == 999)
                    cache.DropFile(2);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(cache.Size(), capacity);
}
