/*
 * Runs procedures on detached threads and keeps two kinds of state: a process-wide count of
 * running threads behind one mutex, and a reference-counted record per thread. BeginThread counts
 * the thread and creates its record before the thread can run, then hands the record to both
 * sides. The worker marks the end, gives back its references and at last lowers the count, which
 * wakes WaitForThreads.
 */
#include "ThreadManager.h"

#include "FileManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

class ThreadCommunication {
public:
    // Goes from 0 to 1 once, so a repeated release by one side cannot take a second reference.
    std::atomic<int> starterReleased{0};
    std::atomic<int> threadReleased{0};
    // the starter's side, the thread's side, and the running thread itself
    std::atomic<int> references{3};
    std::atomic<int> ended{0};
};

namespace {
std::mutex g_mutex;
std::condition_variable g_changed;
int g_running = 0;
// Tells ReleaseCommunication which side is calling: the started thread finds its own record here,
// other threads find null or a different one.
thread_local ThreadCommunication* t_own = nullptr;

void Drop(ThreadCommunication* c)
{
    if (c->references.fetch_sub(1) == 1)
        delete c;
}

void ThreadSideRelease(ThreadCommunication* c)
{
    int expected = 0;
    if (c->threadReleased.compare_exchange_strong(expected, 1))
        Drop(c);
}
}   // namespace

ThreadManager::ThreadManager(int waitAtEndMs) : m_waitAtEndMs(waitAtEndMs < 0 ? 0 : waitAtEndMs) {}

ThreadManager::~ThreadManager()
{
    WaitForThreads(m_waitAtEndMs);
}

ThreadCommunication* ThreadManager::BeginThread(ThreadProc proc, void* argument)
{
    if (!proc) {
        FileManager::SetError(1, "BeginThread: no thread procedure");
        return nullptr;
    }
    auto* c = new ThreadCommunication();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_running;
    }
    try {
        std::thread worker([c, proc, argument]() {
            t_own = c;
            proc(argument);
            c->ended.store(1);
            t_own = nullptr;
            ThreadSideRelease(c);
            // The third reference keeps the record valid for ended.store even if the procedure and
            // the starter both released it earlier.
            Drop(c);
            std::lock_guard<std::mutex> lock(g_mutex);
            --g_running;
            g_changed.notify_all();
        });
        worker.detach();
    } catch (const std::system_error& e) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            // No worker exists to lower the count, so it is taken back here; otherwise
            // WaitForThreads would run into its timeout.
            --g_running;
        }
        delete c;
        FileManager::SetError(1, std::string("BeginThread: ") + e.what());
        return nullptr;
    }
    return c;
}

void ThreadManager::ReleaseCommunication(ThreadCommunication* c)
{
    if (!c)
        return;
    if (c == t_own) {
        ThreadSideRelease(c);
        return;
    }
    int expected = 0;
    if (c->starterReleased.compare_exchange_strong(expected, 1))
        Drop(c);
}

ThreadCommunication* ThreadManager::GetParentThread()
{
    return t_own;
}

void ThreadManager::EndThread()
{
    if (t_own)
        t_own->ended.store(1);
}

int ThreadManager::HasEnded(ThreadCommunication* c)
{
    return c && c->ended.load() ? 1 : 0;
}

int ThreadManager::RunningThreads()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_running;
}

int ThreadManager::WaitForThreads(int milliseconds)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    bool done = g_changed.wait_for(lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                                   [] { return g_running == 0; });
    return done ? 0 : -1;
}
