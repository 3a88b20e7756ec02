// The debug build's lock checks: a "...Locked" function's AssertHeld passes exactly while the
// calling thread holds the lock, for a plain and a recursive lock (taken again by its holder).
#include "CheckedMutex.h"

#include <gtest/gtest.h>

#include <thread>

#ifndef NDEBUG

namespace {
template <class Mutex>
bool HeldElsewhere(const Mutex& m)
{
    bool held = true;
    std::thread([&] { held = m.HeldByThisThread(); }).join();
    return held;
}
}   // namespace

TEST(CheckedMutex, HeldOnlyByTheThreadThatLockedIt)
{
    CheckedMutex m;
    EXPECT_FALSE(m.HeldByThisThread());
    {
        std::lock_guard<CheckedMutex> lock(m);
        EXPECT_TRUE(m.HeldByThisThread());
        EXPECT_FALSE(HeldElsewhere(m));
        AssertHeld(m);
    }
    EXPECT_FALSE(m.HeldByThisThread());
    EXPECT_DEATH(AssertHeld(m), "must hold this lock");
}

TEST(CheckedMutex, ARecursiveLockStaysHeldUntilItsLastUnlock)
{
    CheckedRecursiveMutex m;
    EXPECT_FALSE(m.HeldByThisThread());
    {
        std::lock_guard<CheckedRecursiveMutex> outer(m);
        {
            std::unique_lock<CheckedRecursiveMutex> inner(m);
            EXPECT_TRUE(m.HeldByThisThread());
        }
        // The inner unlock leaves the outer hold.
        EXPECT_TRUE(m.HeldByThisThread());
        EXPECT_FALSE(HeldElsewhere(m));
        AssertHeld(m);
    }
    EXPECT_FALSE(m.HeldByThisThread());
    ASSERT_TRUE(m.try_lock());
    EXPECT_TRUE(m.HeldByThisThread());
    m.unlock();
    EXPECT_FALSE(m.HeldByThisThread());
    EXPECT_DEATH(AssertHeld(m), "must hold this lock");
}

#endif
