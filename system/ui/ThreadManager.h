#pragma once
// ThreadManager: starts the threads of a program and lets the starter and the thread share a
// small communication record. Portable (std::thread).
//
// BeginThread runs proc(argument) on a new thread and answers the thread's communication
// record; the starter and the thread each release it once (ReleaseCommunication; the thread
// finds its record with GetParentThread). While the other side still holds the record a second
// release by the same side is ignored; a thread that ends without releasing its side is
// released for it, so the record is freed exactly once, when both sides are done with it (the
// record must not be used after that). EndThread marks the calling thread as ended; the thread procedure returns right
// after it (a C++ thread cannot be stopped from inside without unwinding).
//
// One ThreadManager object is built by a program that starts threads; its destructor waits for
// the threads still running (at most the given time, then they are left to end on their own).
// The static operations work with or without that object.

class ThreadCommunication;

class ThreadManager {
public:
    using ThreadProc = void (*)(void*);

    explicit ThreadManager(int waitAtEndMs = 30000);
    ~ThreadManager();
    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // Null when the thread could not be started (the framework error slot then holds why).
    static ThreadCommunication* BeginThread(ThreadProc proc, void* argument);
    static void ReleaseCommunication(ThreadCommunication* communication);
    // The calling thread's record when it was started by BeginThread, else null.
    static ThreadCommunication* GetParentThread();
    static void EndThread();

    // Whether the thread of a record (not yet released by the caller) has ended.
    static int HasEnded(ThreadCommunication* communication);
    // Threads started by BeginThread that are still running.
    static int RunningThreads();
    // Waits until no started thread runs; 0 when none runs, -1 after the time ran out.
    static int WaitForThreads(int milliseconds);

private:
    int m_waitAtEndMs;
};
