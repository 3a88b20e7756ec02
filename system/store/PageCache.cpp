#include "PageCache.h"

PagePtr PageCache::Find(uint32_t file, uint32_t page)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_pages.find(Key(file, page));
    if (it == m_pages.end())
        return nullptr;
    if (it->second.use != m_uses.begin())
        m_uses.splice(m_uses.begin(), m_uses, it->second.use);
    return it->second.data;
}

void PageCache::Put(uint32_t file, uint32_t page, PagePtr data)
{
    std::lock_guard<std::mutex> lock(m_lock);
    uint64_t key = Key(file, page);
    auto it = m_pages.find(key);
    if (it != m_pages.end()) {
        it->second.data = std::move(data);
        if (it->second.use != m_uses.begin())
            m_uses.splice(m_uses.begin(), m_uses, it->second.use);
        return;
    }
    while (m_pages.size() >= m_capacity && !m_uses.empty()) {
        m_pages.erase(m_uses.back());
        m_uses.pop_back();
    }
    m_uses.push_front(key);
    m_pages.emplace(key, Entry{std::move(data), m_uses.begin()});
}

void PageCache::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pages.clear();
    m_uses.clear();
}

void PageCache::SetCapacity(size_t pages)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_capacity = pages < 16 ? 16 : pages;
}

size_t PageCache::Size()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pages.size();
}

void PageCache::Drop(uint32_t file, uint32_t page)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_pages.find(Key(file, page));
    if (it == m_pages.end())
        return;
    m_uses.erase(it->second.use);
    m_pages.erase(it);
}

void PageCache::DropFile(uint32_t file)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_uses.begin(); it != m_uses.end();) {
        if ((*it >> 32) == file) {
            m_pages.erase(*it);
            it = m_uses.erase(it);
        } else {
            ++it;
        }
    }
}
