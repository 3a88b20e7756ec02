#include "BlockReserve.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "PlatformMemory.h"

namespace BlockReserve {

namespace {

// Lives as long as the process: its thread may still wait on it while static objects go.
struct Reserve {
    std::mutex lock;
    std::condition_variable wanted;
    std::vector<void*> ready;   // touched blocks
    size_t preparing = 0;       // blocks the thread is to add
    bool started = false;
    bool failed = false;   // no thread to be had: blocks are taken fresh

    void Run()
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            wanted.wait(guard, [this] { return preparing > 0; });
            guard.unlock();
            void* block = PlatformMemory::AllocateBlock();
            if (block)
                PlatformMemory::TouchBlock(block);
            guard.lock();
            --preparing;
            if (block)
                ready.push_back(block);
        }
    }
};

Reserve& TheReserve()
{
    static Reserve* reserve = new Reserve;
    return *reserve;
}

}   // namespace

void* Take()
{
    Reserve& r = TheReserve();
    void* block = nullptr;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (!r.ready.empty()) {
            block = r.ready.back();
            r.ready.pop_back();
        }
        if (!r.failed && !r.started) {
            try {
                std::thread(&Reserve::Run, &r).detach();
                r.started = true;
            } catch (const std::exception&) {
                r.failed = true;
            }
        }
        if (r.started && r.ready.size() + r.preparing < Stock) {
            r.preparing = Stock - r.ready.size();
            r.wanted.notify_one();
        }
    }
    return block ? block : PlatformMemory::AllocateBlock();
}

}   // namespace BlockReserve
