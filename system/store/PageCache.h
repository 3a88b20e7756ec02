#pragma once
// PageCache: the pages (4096 bytes) of a data folder's files that this process has read,
// shared by all its threads. Pages are immutable once cached; a commit replaces them.
// Least recently used pages leave the cache when it is full.
//
// Every read of a page asks the cache first, so the cache is split into shards by the page's
// key, each with its own lock, map and use list: threads reading different pages rarely wait
// for each other. Each shard holds its part of the capacity and drops its own least recently
// used page; Clear and DropFile hold every shard's lock at once, so no reader sees the cache
// half cleared.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

using Page = std::array<uint8_t, 4096>;
using PagePtr = std::shared_ptr<const Page>;

class PageCache {
public:
    static constexpr size_t ShardCount = 32;

    explicit PageCache(size_t capacityPages = 16384) { SetCapacity(capacityPages); }

    PagePtr Find(uint32_t file, uint32_t page);
    void Put(uint32_t file, uint32_t page, PagePtr data);
    void Clear();
    void DropFile(uint32_t file);
    void Drop(uint32_t file, uint32_t page);
    // At least 16 pages in all; each shard holds its share, rounded up.
    void SetCapacity(size_t pages);
    size_t Size();

private:
    static uint64_t Key(uint32_t file, uint32_t page) { return (uint64_t(file) << 32) | page; }
    struct Entry {
        PagePtr data;
        std::list<uint64_t>::iterator use;
    };
    // Padded to a cache line of its own so that the shards' locks do not share one.
    struct alignas(64) Shard {
        std::mutex lock;
        size_t capacity = 1;
        std::unordered_map<uint64_t, Entry> pages;
        std::list<uint64_t> uses;   // most recent first
    };
    Shard& ShardOf(uint64_t key)
    {
        // The multiplication spreads neighbouring pages and files over the shards.
        return m_shards[size_t((key * 0x9E3779B97F4A7C15ull) >> 59) % ShardCount];
    }
    static void TrimLocked(Shard& shard);

    std::array<Shard, ShardCount> m_shards;
};
