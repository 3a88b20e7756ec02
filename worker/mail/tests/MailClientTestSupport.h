#pragma once
// Clients that keep their log lines for the tests, and a fixed sending time.
#include "Pop3Client.h"
#include "SmtpClient.h"
#include "XDateTime.h"

#include <string>

class RecordingPop3Client : public Pop3Client {
public:
    RecordingPop3Client() { protocolLogMask = 15; }
    void WriteLine(bool fromSocket, int level, const char* text) override
    {
        (void)fromSocket;
        (void)level;
        log += text;
        log += '\n';
    }
    std::string log;
};

class RecordingSmtpClient : public SmtpClient {
public:
    RecordingSmtpClient() { protocolLogMask = 15; }
    void WriteLine(bool fromSocket, int level, const char* text) override
    {
        (void)fromSocket;
        (void)level;
        log += text;
        log += '\n';
    }
    std::string log;
    XDateTime fixedTime = XDateTime(5, 1, 2026, 9, 3, 7);
    int fixedZone = 60;

protected:
    void CurrentTime(XDateTime& local, int& zoneMinutes) override
    {
        local = fixedTime;
        zoneMinutes = fixedZone;
    }
};

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
