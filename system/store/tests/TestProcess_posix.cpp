/*
 * Runs the test program again as a child through fork and exec, and follows it by its process id.
 * m_started means that the child has not been reaped yet, so Wait or Running must collect its
 * status once.
 */
#include "TestProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

TestProcess TestProcess::Start(const std::string& testFilter, const std::map<std::string, std::string>& env)
{
    TestProcess p;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return p;
    // readlink adds no terminating zero, hence the byte kept free above.
    self[n] = 0;
    pid_t pid = fork();
    if (pid < 0)
        return p;
    if (pid == 0) {
        // Set after the fork, so the parent's own environment stays unchanged.
        for (const auto& e : env)
            setenv(e.first.c_str(), e.second.c_str(), 1);
        std::string filter = "--gtest_filter=" + testFilter;
        execl(self, self, filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit skips the exit handlers and stream buffers copied
        // from the parent; Wait then answers 127.
        _exit(127);
    }
    p.m_started = true;
    p.m_pid = pid;
    return p;
}

void TestProcess::Kill()
{
    if (m_started)
        kill(pid_t(m_pid), SIGKILL);
}

int TestProcess::Wait()
{
    if (!m_started)
        return -1;
    int status = 0;
    while (waitpid(pid_t(m_pid), &status, 0) < 0) {}
    m_started = false;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

int TestProcess::Running()
{
    if (!m_started)
        return 0;
    int status = 0;
    pid_t r = waitpid(pid_t(m_pid), &status, WNOHANG);
    if (r == 0)
        return 1;
    // The child is reaped now and its id may be given to another process, so Kill must no longer
    // use it. A later Wait answers -1.
    m_started = false;
    return 0;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : fallback;
}
