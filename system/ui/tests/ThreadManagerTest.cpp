#include "ThreadManager.h"

#include "FileManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
struct Shared {
    std::atomic<int> ran{0};
    std::atomic<ThreadCommunication*> seen{nullptr};
    std::atomic<int> release{0};   // 1: the thread releases its side itself
    std::atomic<int> hold{0};      // the thread waits while this is set
};

void Worker(void* argument)
{
    auto* s = static_cast<Shared*>(argument);
    s->seen = ThreadManager::GetParentThread();
    while (s->hold.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s->ran = 1;
    if (s->release)
        ThreadManager::ReleaseCommunication(ThreadManager::GetParentThread());
    ThreadManager::EndThread();
}
}   // namespace

TEST(ThreadManager, RunsTheProcedureAndSharesTheRecord)
{
    ThreadManager manager;
    // Both sides release, in both orders, and a thread that forgets its release is covered.
    for (int variant = 0; variant < 3; ++variant) {
        Shared s;
        s.release = variant != 2;
        s.hold = 1;
        ThreadCommunication* c = ThreadManager::BeginThread(Worker, &s);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(ThreadManager::GetParentThread(), nullptr);   // not a started thread
        EXPECT_EQ(ThreadManager::HasEnded(c), 0);
        if (variant == 0) {
            ThreadManager::ReleaseCommunication(c);   // starter first
            ThreadManager::ReleaseCommunication(c);   // a second release of the same side is ignored
        }
        s.hold = 0;
        ASSERT_EQ(ThreadManager::WaitForThreads(5000), 0);
        EXPECT_EQ(s.ran.load(), 1);
        EXPECT_EQ(s.seen.load(), c);
        if (variant != 0) {
            EXPECT_EQ(ThreadManager::HasEnded(c), 1);
            ThreadManager::ReleaseCommunication(c);
        }
    }
    EXPECT_EQ(ThreadManager::RunningThreads(), 0);
}

TEST(ThreadManager, MissingProcedureFailsWithAnError)
{
    FileManager::ClearError();
    EXPECT_EQ(ThreadManager::BeginThread(nullptr, nullptr), nullptr);
    EXPECT_TRUE(FileManager::HasError());
    FileManager::ClearError();
    ThreadManager::ReleaseCommunication(nullptr);
    ThreadManager::EndThread();   // outside a started thread: nothing happens
}

TEST(ThreadManager, DestructorWaitsForRunningThreads)
{
    Shared s;
    s.hold = 1;
    {
        ThreadManager manager(5000);
        ThreadCommunication* c = ThreadManager::BeginThread(Worker, &s);
        ASSERT_NE(c, nullptr);
        ThreadManager::ReleaseCommunication(c);
        std::thread releaser([&s] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            s.hold = 0;
        });
        releaser.detach();
    }
    EXPECT_EQ(s.ran.load(), 1);
}
