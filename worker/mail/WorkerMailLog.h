#pragma once
// WorkerMailLog: where the worker's POP3 and SMTP clients write their texts: the worker's log
// writer (WriteLog with level and event-log flag). A protocol text of level 1, 2 or 4 is
// written at that level with the event-log flag set, one of level 8 as information without
// it; a socket text goes at its level (8 as information) without the flag. The first of the
// bits 1, 2, 4, 8 set in a level decides.
//
// WorkerPop3Client and WorkerSmtpClient are the clients with this routing; the worker context
// sets their masks from its POP3 (SMTP) log mask and its socket detail mask.
#include "Pop3Client.h"
#include "SmtpClient.h"

#include <functional>

using MailLogSink = std::function<void(int level, const char* text, int toEventLog)>;

void RouteMailLogLine(const MailLogSink& sink, bool fromSocket, int level, const char* text);

// A client whose texts go to the worker's log.
template <class Client>
class WorkerMailClient : public Client {
public:
    explicit WorkerMailClient(MailLogSink sink) : m_sink(std::move(sink)) {}
    void WriteLine(bool fromSocket, int level, const char* text) override
    {
        RouteMailLogLine(m_sink, fromSocket, level, text);
    }

private:
    MailLogSink m_sink;
};

using WorkerPop3Client = WorkerMailClient<Pop3Client>;
using WorkerSmtpClient = WorkerMailClient<SmtpClient>;
