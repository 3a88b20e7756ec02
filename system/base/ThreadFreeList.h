#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "ThreadSlot.h"

// Objects a thread gave back, kept for the same thread's next ones: code that makes and drops
// many objects of one kind (rows, content lines, scratch space) reuses their buffers instead of
// allocating them anew. At most `most` objects are kept per thread; the list of a thread goes
// with the thread (ThreadSlot). What an object must look like when taken again is the caller's
// business (reset it before Give or after Take).
template <class T>
class ThreadFreeList {
public:
    explicit ThreadFreeList(size_t most) : m_most(most) {}
    ThreadFreeList(const ThreadFreeList&) = delete;
    ThreadFreeList& operator=(const ThreadFreeList&) = delete;

    // An object this thread gave back, or null.
    std::unique_ptr<T> Take()
    {
        std::vector<std::unique_ptr<T>>& kept = m_kept.Get();
        if (kept.empty())
            return nullptr;
        std::unique_ptr<T> object = std::move(kept.back());
        kept.pop_back();
        return object;
    }
    // Whether Give would keep an object now.
    bool HasRoom() { return m_kept.Get().size() < m_most; }
    // Keeps the object for Take, or deletes it when the thread keeps `most` already.
    void Give(std::unique_ptr<T> object)
    {
        std::vector<std::unique_ptr<T>>& kept = m_kept.Get();
        if (object && kept.size() < m_most)
            kept.push_back(std::move(object));
    }

private:
    ThreadSlot<std::vector<std::unique_ptr<T>>> m_kept;
    const size_t m_most;
};
