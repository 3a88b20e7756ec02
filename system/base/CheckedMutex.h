#pragma once
// CheckedMutex: a mutex that knows which thread holds it in debug builds, so that a function
// whose name ends in "Locked" (its caller holds the lock) can check that it is so:
//
//     void StoreFolder::HandOverWriteLocked()
//     {
//         AssertHeld(m_lock);
//         ...
//
// Lock it with std::unique_lock<CheckedMutex> or std::lock_guard<CheckedMutex> and wait on a
// CheckedCondition. CheckedRecursiveMutex is the same for a lock that its holder may take
// again (std::recursive_mutex). In release builds (NDEBUG) they are std::mutex and
// std::condition_variable and AssertHeld does nothing, so that the check costs nothing where it
// is not made; the sanitizer build is a debug build and makes it in every test run.
#include <cassert>
#include <condition_variable>
#include <mutex>

#ifdef NDEBUG

using CheckedMutex = std::mutex;
using CheckedRecursiveMutex = std::recursive_mutex;
using CheckedCondition = std::condition_variable;
inline void AssertHeld(const std::mutex&) {}
inline void AssertHeld(const std::recursive_mutex&) {}

#else

#include <atomic>
#include <thread>

class CheckedMutex {
public:
    void lock()
    {
        m_mutex.lock();
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock()
    {
        if (!m_mutex.try_lock())
            return false;
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock()
    {
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }
    // Whether the calling thread holds the lock (exact for the calling thread: no other thread
    // can set the owner to it).
    bool HeldByThisThread() const { return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
};

class CheckedRecursiveMutex {
public:
    void lock()
    {
        m_mutex.lock();
        Taken();
    }
    bool try_lock()
    {
        if (!m_mutex.try_lock())
            return false;
        Taken();
        return true;
    }
    void unlock()
    {
        // Only the holder changes the depth, so it needs no atomic.
        if (--m_depth == 0)
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }
    bool HeldByThisThread() const { return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    void Taken()
    {
        if (m_depth++ == 0)
            m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    std::recursive_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;
};

using CheckedCondition = std::condition_variable_any;

inline void AssertHeld(const CheckedMutex& m)
{
    assert(m.HeldByThisThread() && "the caller must hold this lock");
    (void)m;
}

inline void AssertHeld(const CheckedRecursiveMutex& m)
{
    assert(m.HeldByThisThread() && "the caller must hold this lock");
    (void)m;
}

#endif
