#pragma once
// Clients that keep their log lines for the tests, and a fixed sending time.
#include "Pop3Client.h"
#include "SmtpClient.h"
#include "WorkerMailLog.h"
#include "XDateTime.h"

#include <string>

// A client that keeps every text it logs (all levels), one line each.
template <class Client>
class Recording : public Client {
public:
    Recording() { this->protocolLogMask = 15; }
    void WriteLine(bool fromSocket, int level, const char* text) override
    {
        (void)fromSocket;
        (void)level;
        log += text;
        log += '\n';
    }
    std::string log;
};

using RecordingPop3Client = Recording<Pop3Client>;

// The SMTP client with a fixed time of sending as well.
class RecordingSmtpClient : public Recording<SmtpClient> {
public:
    XDateTime fixedTime = XDateTime(5, 1, 2026, 9, 3, 7);
    int fixedZone = 60;

protected:
    void CurrentTime(XDateTime& local, int& zoneMinutes) override
    {
        local = fixedTime;
        zoneMinutes = fixedZone;
    }
};

// The lines an exchanger or a reminder logs: "<level>E <text>" (event log) or "<level>  <text>".
struct LogLines {
    std::string text;
    MailLogSink Sink()
    {
        return [this](int level, const char* line, int toEventLog) {
            text += std::to_string(level) + (toEventLog ? "E " : "  ") + line + "\n";
        };
    }
};

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
