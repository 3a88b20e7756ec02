#pragma once
// Small helpers for the socket tests: test data paths and a socket class that records its
// log lines and can be told to cancel.
#include "SysSslSocket.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

inline std::string TestDataPath(const std::string& relative)
{
    std::string root = TIDORA_TESTDATA;
#ifdef _WIN32
    // Under Wine the Linux root is drive Z:.
    if (!root.empty() && root[0] == '/')
        root = "Z:" + root;
#endif
    return root + "/" + relative;
}

// A socket of the test's own class, as a program derives one: its calls are made by
// CreateNew, it can be cancelled, and it keeps what it logs.
class RecordingSocket : public SysSslSocket {
public:
    explicit RecordingSocket(int tls, std::atomic<int>* cancel = nullptr) : SysSslSocket(tls), m_cancel(cancel) {}

    SysSocket* CreateNew() override
    {
        ++createdCalls;
        auto* s = new RecordingSocket(IsTls(), m_cancel);
        return s;
    }
    int ShallCancel() override { return m_cancel ? m_cancel->load() : 0; }
    void LogMessage(int level, const char* text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        lines.push_back(std::to_string(level) + " " + text);
    }
    // Every line logged so far, one per line: shown when a test fails.
    std::string LogText()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::string text;
        for (const auto& l : lines)
            text += l + "\n";
        return text;
    }
    bool Logged(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    static inline std::atomic<int> createdCalls{0};
    std::vector<std::string> lines;

private:
    std::atomic<int>* m_cancel;
    std::mutex m_lock;
};
