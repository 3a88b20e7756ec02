/*
 * Runs the test program again as a child with CreateProcess and follows it by its process handle.
 * The handle stays open from Start until Wait closes it, so Kill and Running can use it in
 * between.
 */
#include "TestProcess.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <windows.h>

TestProcess TestProcess::Start(const std::string& testFilter, const std::map<std::string, std::string>& env)
{
    TestProcess p;
    char self[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    // A result as large as the buffer means that the path was cut off.
    if (n == 0 || n >= sizeof self)
        return p;
    // The child inherits this process's environment, so the variables are set here for the call
    // and removed right after it, also when the call failed.
    for (const auto& e : env)
        SetEnvironmentVariableA(e.first.c_str(), e.second.c_str());
    // The quotes keep a program path with spaces together as one argument.
    std::string cmd = "\"" + std::string(self) + "\" --gtest_filter=" + testFilter + " --gtest_brief=1";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    BOOL ok = CreateProcessA(self, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    for (const auto& e : env)
        SetEnvironmentVariableA(e.first.c_str(), nullptr);
    if (!ok)
        return p;
    CloseHandle(pi.hThread);
    p.m_started = true;
    p.m_handle = pi.hProcess;
    p.m_pid = pi.dwProcessId;
    return p;
}

void TestProcess::Kill()
{
    // The exit code 9 marks a killed child: Wait turns it into -1, so both places must use the
    // same number.
    if (m_started)
        TerminateProcess(static_cast<HANDLE>(m_handle), 9);
}

int TestProcess::Wait()
{
    if (!m_started)
        return -1;
    WaitForSingleObject(static_cast<HANDLE>(m_handle), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(static_cast<HANDLE>(m_handle), &code);
    CloseHandle(static_cast<HANDLE>(m_handle));
    m_started = false;
    return code == 9 ? -1 : int(code);
}

int TestProcess::Running()
{
    if (!m_started)
        return 0;
    // A timeout of zero only looks. The handle and m_started stay as they are, so Wait can still
    // fetch the exit code.
    return WaitForSingleObject(static_cast<HANDLE>(m_handle), 0) == WAIT_TIMEOUT ? 1 : 0;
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
