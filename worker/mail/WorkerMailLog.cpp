// WorkerMailLog: the clients' texts into the worker's log (see WorkerMailLog.h).
#include "WorkerMailLog.h"

void RouteMailLogLine(const MailLogSink& sink, bool fromSocket, int level, const char* text)
{
    if (!sink)
        return;
    int logLevel;
    if (level & 1)
        logLevel = 1;
    else if (level & 2)
        logLevel = 2;
    else if (level & 4)
        logLevel = 4;
    else if (level & 8)
        logLevel = 4;
    else
        return;
    const bool eventLog = !fromSocket && (level & 7) != 0;
    sink(logLevel, text, eventLog ? 1 : 0);
}
