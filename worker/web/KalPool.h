#pragma once
// KalPool: the calendar engines that the web server lends to its request threads.
//
// Size: the maximum number of clients divided by 20, at least 1 (1000 clients: 50 engines,
// 200: 10, 39: 1), fixed by the first Acquire for the pool's life. Slots are lent lowest free
// first; an engine is made the first time its slot is lent (outside the server lock: making
// one opens the calendar data) and is then kept and reused.
//
// Acquire when every slot is lent polls every 100 ms under the server lock, at most
// waitLimitMs long; it then answers -1 (Busy) and the caller answers 503. When an engine
// cannot be made, the slot is free again (a later request tries anew) and Acquire answers -1
// (NoEngine). A lent slot's engine belongs to its thread until Release.
//
// The pool's arrays and flags change under the server lock (the IServer's, handed in); the
// destructor deletes every engine, so its owner stops every request thread first.
#include "CheckedMutex.h"
#include "OmbraKalender.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class KalPool {
public:
    using Factory = std::function<std::unique_ptr<OmbraKalender>()>;
    enum class Failure { None, Busy, NoEngine };

    static constexpr int PollMs = 100;

    KalPool(CheckedRecursiveMutex& serverLock, Factory factory);
    ~KalPool();
    KalPool(const KalPool&) = delete;
    KalPool& operator=(const KalPool&) = delete;

    static int SizeFor(int maxClients) { return maxClients / 20 > 1 ? maxClients / 20 : 1; }

    // How engines are made from now on (engines made before stay).
    void SetFactory(Factory factory);

    // A lent slot, or -1 with the reason in `failure` (when given).
    int Acquire(int maxClients, int waitLimitMs, Failure* failure = nullptr);
    void Release(int slot);
    // The engine of a lent slot.
    OmbraKalender* Engine(int slot);

    // 0 until the first Acquire.
    int Size();
    // Engines made so far (successfully).
    int EnginesMade();

private:
    CheckedRecursiveMutex& m_lock;
    Factory m_factory;
    std::vector<std::unique_ptr<OmbraKalender>> m_engines;
    std::unique_ptr<std::atomic<unsigned char>[]> m_free;
    int m_size = 0;
    int m_made = 0;
};
