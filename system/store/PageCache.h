#pragma once
// PageCache: the pages (4096 bytes) of a data folder's files that this process has read,
// shared by all its threads. Pages are immutable once cached; a commit replaces them.
// Least recently used pages leave the cache when it is full.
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
    explicit PageCache(size_t capacityPages = 16384) : m_capacity(capacityPages) {}

    PagePtr Find(uint32_t file, uint32_t page);
    void Put(uint32_t file, uint32_t page, PagePtr data);
    void Clear();
    void DropFile(uint32_t file);
    void Drop(uint32_t file, uint32_t page);
    void SetCapacity(size_t pages);
    size_t Size();

private:
    static uint64_t Key(uint32_t file, uint32_t page) { return (uint64_t(file) << 32) | page; }
    struct Entry {
        PagePtr data;
        std::list<uint64_t>::iterator use;
    };
    std::mutex m_lock;
    size_t m_capacity;
    std::unordered_map<uint64_t, Entry> m_pages;
    std::list<uint64_t> m_uses;   // most recent first
};
