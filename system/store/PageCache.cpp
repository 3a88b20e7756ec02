/*
 * Each shard pairs a map from page key to data with a list of keys in order of use, and a map
 * entry holds the iterator of its own list node, so both must change together under the shard's
 * lock. Find and Put move a key to the front of the list, and eviction takes from the back. Pages
 * go out as shared pointers, so one that is evicted or replaced stays valid for a reader still
 * holding it.
 */
#include "PageCache.h"

namespace {

// Holds the lock of every shard, taken in the shards' order (Find and Put take one only).
template <class Shards>
class AllShardsLock {
public:
    // The fixed order keeps two threads that both take all the locks from deadlocking.
    explicit AllShardsLock(Shards& shards) : m_shards(shards)
    {
        for (auto& shard : m_shards)
            shard.lock.lock();
    }
    ~AllShardsLock()
    {
        for (auto it = m_shards.rbegin(); it != m_shards.rend(); ++it)
            it->lock.unlock();
    }
    AllShardsLock(const AllShardsLock&) = delete;
    AllShardsLock& operator=(const AllShardsLock&) = delete;

private:
    Shards& m_shards;
};

}   // namespace

PagePtr PageCache::Find(uint32_t file, uint32_t page)
{
    uint64_t key = Key(file, page);
    Shard& shard = ShardOf(key);
    std::lock_guard<std::mutex> lock(shard.lock);
    auto it = shard.pages.find(key);
    if (it == shard.pages.end())
        return nullptr;
    // Splicing relinks the node without copying it, so the iterator kept in the entry stays valid.
    if (it->second.use != shard.uses.begin())
        shard.uses.splice(shard.uses.begin(), shard.uses, it->second.use);
    return it->second.data;
}

void PageCache::Put(uint32_t file, uint32_t page, PagePtr data)
{
    uint64_t key = Key(file, page);
    Shard& shard = ShardOf(key);
    std::lock_guard<std::mutex> lock(shard.lock);
    auto it = shard.pages.find(key);
    if (it != shard.pages.end()) {
        it->second.data = std::move(data);
        if (it->second.use != shard.uses.begin())
            shard.uses.splice(shard.uses.begin(), shard.uses, it->second.use);
        return;
    }
    // Room is made before inserting: with a capacity of 512 and 512 pages held, one leaves and the
    // new page makes 512 again.
    while (shard.pages.size() >= shard.capacity && !shard.uses.empty()) {
        shard.pages.erase(shard.uses.back());
        shard.uses.pop_back();
    }
    shard.uses.push_front(key);
    shard.pages.emplace(key, Entry{std::move(data), shard.uses.begin()});
}

// The caller must hold the shard's lock.
void PageCache::TrimLocked(Shard& shard)
{
    while (shard.pages.size() > shard.capacity && !shard.uses.empty()) {
        shard.pages.erase(shard.uses.back());
        shard.uses.pop_back();
    }
}

void PageCache::Clear()
{
    AllShardsLock<decltype(m_shards)> lock(m_shards);
    for (Shard& shard : m_shards) {
        shard.pages.clear();
        shard.uses.clear();
    }
}

void PageCache::SetCapacity(size_t pages)
{
    if (pages < 16)
        pages = 16;
    // Asking for 100 pages gives 131 / 32 = 4 per shard, 128 in all.
    size_t each = (pages + ShardCount - 1) / ShardCount;
    for (Shard& shard : m_shards) {
        std::lock_guard<std::mutex> lock(shard.lock);
        shard.capacity = each;
        TrimLocked(shard);
    }
}

size_t PageCache::Size()
{
    // Shards are counted one after another, so the sum may mix different moments while other
    // threads work.
    size_t size = 0;
    for (Shard& shard : m_shards) {
        std::lock_guard<std::mutex> lock(shard.lock);
        size += shard.pages.size();
    }
    return size;
}

void PageCache::Drop(uint32_t file, uint32_t page)
{
    uint64_t key = Key(file, page);
    Shard& shard = ShardOf(key);
    std::lock_guard<std::mutex> lock(shard.lock);
    auto it = shard.pages.find(key);
    if (it == shard.pages.end())
        return;
    // The list node goes first because its iterator is stored in the map entry.
    shard.uses.erase(it->second.use);
    shard.pages.erase(it);
}

void PageCache::DropFile(uint32_t file)
{
    AllShardsLock<decltype(m_shards)> lock(m_shards);
    for (Shard& shard : m_shards) {
        for (auto it = shard.uses.begin(); it != shard.uses.end();) {
            // The key's upper 32 bits are the file number.
            if ((*it >> 32) == file) {
                shard.pages.erase(*it);
                it = shard.uses.erase(it);
            } else {
                ++it;
            }
        }
    }
}
