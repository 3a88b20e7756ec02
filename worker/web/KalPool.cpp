/*
 * Lends calendar engines to request threads by slot number. Acquire marks a free slot as taken
 * under the shared lock, makes a lacking engine after letting the lock go, and returns the index.
 * Engine turns that index into a pointer. Release sets the free flag again without taking the
 * lock, which is why the flags are atomic. A successful Acquire needs a matching Release, or the
 * slot stays lent.
 */
#include "KalPool.h"

#include <atomic>
#include <chrono>
#include <thread>

KalPool::KalPool(CheckedRecursiveMutex& serverLock, Factory factory) : m_lock(serverLock), m_factory(std::move(factory))
{
}

KalPool::~KalPool() = default;

void KalPool::SetFactory(Factory factory)
{
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    m_factory = std::move(factory);
}

int KalPool::Acquire(int maxClients, int waitLimitMs, Failure* failure)
{
    if (failure)
        *failure = Failure::None;
    // A negative limit counts as 0. The slots are scanned before the deadline is tested, so even
    // then one try is made.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitLimitMs < 0 ? 0 : waitLimitMs);
    int slot = -1;
    std::unique_lock<CheckedRecursiveMutex> lock(m_lock);
    // A size of 0 means not built yet. SizeFor gives at least 1, so the arrays are never resized
    // under a lent slot.
    if (m_size == 0) {
        m_size = SizeFor(maxClients);
        m_engines.resize(size_t(m_size));
        m_free.reset(new std::atomic<unsigned char>[size_t(m_size)]);
        for (int i = 0; i < m_size; ++i)
            m_free[size_t(i)] = 1;
    }
    for (;;) {
        for (int i = 0; i < m_size; ++i)
            if (m_free[size_t(i)].load()) {
                slot = i;
                break;
            }
        if (slot >= 0)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            if (failure)
                *failure = Failure::Busy;
            return -1;
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
        lock.lock();
    }
    m_free[size_t(slot)] = 0;
    bool needsEngine = !m_engines[size_t(slot)];
    // The factory is copied under the lock because SetFactory may replace m_factory while the
    // engine is being made without it.
    Factory factory = needsEngine ? m_factory : Factory();
    lock.unlock();

    if (needsEngine) {
        std::unique_ptr<OmbraKalender> engine = factory ? factory() : nullptr;
        if (!engine) {
            m_free[size_t(slot)] = 1;
            if (failure)
                *failure = Failure::NoEngine;
            return -1;
        }
        // The slot is lent to this thread: nobody else touches its engine pointer.
        std::lock_guard<CheckedRecursiveMutex> relock(m_lock);
        m_engines[size_t(slot)] = std::move(engine);
        ++m_made;
    }
    return slot;
}

void KalPool::Release(int slot)
{
    if (slot >= 0 && slot < m_size)
        m_free[size_t(slot)] = 1;
}

OmbraKalender* KalPool::Engine(int slot)
{
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    return slot >= 0 && slot < m_size ? m_engines[size_t(slot)].get() : nullptr;
}

int KalPool::Size()
{
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    return m_size;
}

int KalPool::EnginesMade()
{
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    return m_made;
}
