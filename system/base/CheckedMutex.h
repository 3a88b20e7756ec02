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
// CheckedCondition. In release builds (NDEBUG) they are std::mutex and
// std::condition_variable and AssertHeld does nothing, so that the check costs nothing where it
// is not made; the sanitizer build is a debug build and makes it in every test run.
#include <cassert>
#include <condition_variable>
#include <mutex>

#ifdef NDEBUG

using CheckedMutex = std::mutex;
using CheckedCondition = std::condition_variable;
inline void AssertHeld(const std::mutex&) {}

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

using CheckedCondition = std::condition_variable_any;

inline void AssertHeld(const CheckedMutex& m)
{
    assert(m.HeldByThisThread() && "the caller must hold this lock");
    (void)m;
}

#endif
