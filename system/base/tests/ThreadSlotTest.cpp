// Per-thread objects that end with their thread.
#include "ThreadSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Atomic, because the counted objects are made and destroyed in several threads at once.
std::atomic<int> g_made{0};
std::atomic<int> g_ended{0};

struct Counted {
    Counted() { ++g_made; }
    ~Counted() { ++g_ended; }
    int value = 0;
};

ThreadSlot<Counted>& Slot()
{
    // A function-local static is created once, at the first call, even if several threads arrive
    // together.
    static ThreadSlot<Counted> slot;
    return slot;
}

// Its destructor uses another slot after that slot's object may already be gone.
struct UsesOtherSlotAtEnd {
    // If this thread's Counted is already gone, Get has to supply another during thread exit, and
    // that one must be destroyed too.
    ~UsesOtherSlotAtEnd() { Slot().Get().value = 1; }
};

TEST(ThreadSlotTest, EachThreadHasItsOwnObjectAndItEndsWithTheThread)
{
    g_made = 0;
    g_ended = 0;
    std::vector<std::thread> threads;
    std::atomic<int> distinct{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i, &distinct] {
            Counted& c = Slot().Get();
            c.value = i;
            std::this_thread::yield();
            if (&Slot().Get() == &c && c.value == i)
                ++distinct;
        });
    for (auto& t : threads)
        t.join();
    // The counters are read only after all joins, when the objects of the threads must have ended.
    EXPECT_EQ(distinct.load(), 8);
    EXPECT_EQ(g_made.load(), 8);
    EXPECT_EQ(g_ended.load(), 8);
}

TEST(ThreadSlotTest, ADestructorMayUseAnotherSlotAndNothingIsLeft)
{
    static ThreadSlot<UsesOtherSlotAtEnd> other;
    g_made = 0;
    g_ended = 0;
    for (int round = 0; round < 50; ++round) {
        std::thread t([] {
            Slot().Get();
            other.Get();
        });
        t.join();
    }
    // The total may exceed one object per round because of re-creation, so the test demands equal
    // counts and a minimum of 50.
    EXPECT_EQ(g_made.load(), g_ended.load());
    EXPECT_GE(g_made.load(), 50);
}

}   // namespace
