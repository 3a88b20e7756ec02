#pragma once
// Starting this test program again as a child process (with an environment that tells it
// what to do), killing it hard, and waiting for it. Used by the crash and concurrency tests.
#include <map>
#include <string>

class TestProcess {
public:
    // Starts this program with only the named test and the given extra environment.
    static TestProcess Start(const std::string& testFilter, const std::map<std::string, std::string>& env);
    bool Started() const { return m_started; }
    // Ends the child at once (SIGKILL; TerminateProcess on Windows).
    void Kill();
    // Waits for the end; the exit code (-1 when killed or not started).
    int Wait();
    // Nonzero while it runs.
    int Running();

private:
    bool m_started = false;
    long long m_pid = 0;
    void* m_handle = nullptr;
};

// Sleeps the given milliseconds.
void SleepMs(int ms);
// An environment variable, "" when unset.
std::string EnvOr(const char* name, const std::string& fallback = std::string());
