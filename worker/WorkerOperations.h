#pragma once
// The seams of the worker where the mail, reminder and web features plug in.
//
// The worker's cycle (WorkerContext) owns one object of each kind below, made by the
// factories of WorkerExtensions at the context's start. A program sets the factories once,
// before its first cycle (TidoraWorker's main does it); a factory left empty means the feature
// is not built in: a worker configured for it then logs one warning at start, and nothing
// pretends to run (the reminder time in "TDWAlarmPlatz" stays where it was, so a later worker
// with the feature catches up from there).
//
// Threads: the mail operations and the reminder handler run on the cycle's thread only (the
// tick's); the web server's additions run on its request threads.
#include "OmbraKalender.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class WorkerContext;
class KalWebServer;
class XDateTime;

// The mail operations of a mail run (the tick decides when, WorkerTick.h). Each reads what it
// needs (servers, accounts, lists, flags) from the context's settings and logs its own
// problems. Results: 1 done, 0 failed (the tick logs that the run will be tried again).
class WorkerMailOperations {
public:
    virtual ~WorkerMailOperations() = default;
    // Mail mode 0 (Simple MAPI, between the exchanger's own logon and logoff).
    virtual int ImportMapi() = 0;   // object mails and IP-address mails, as the settings say
    virtual int ExportMapi() = 0;   // the outbox
    virtual int SendIpMapi(const std::vector<std::string>& addresses) = 0;
    // Mail mode 1 (the worker's own POP3 and SMTP clients).
    virtual int ImportPop3() = 0;
    virtual int ExportSmtp() = 0;
    virtual int SendIpSmtp(const std::vector<std::string>& addresses) = 0;
    // Logs in to the POP3 server (port 110) and out again, so that the SMTP server that asks
    // for it accepts the following sending.
    virtual void Pop3Login() = 0;
    // Ends a POP3 connection that is still open.
    virtual void Pop3Quit() = 0;
};

// The handling of due reminders (the reminder dialog, the sound, the script of a note, the
// reminder mails).
class WorkerReminderHandler {
public:
    virtual ~WorkerReminderHandler() = default;
    // The due pass over the day's list: every reminder due by `now` that is not yet handled
    // (due before `handledUpTo`), and that belongs to a calendar of "TDWAlarmForKals", is
    // handled once. Problems of one reminder are logged and never fail the tick.
    virtual void DuePass(KalReminderList& dayList, const XDateTime& handledUpTo, const XDateTime& now) = 0;
};

struct WorkerExtensions {
    std::function<std::unique_ptr<WorkerMailOperations>(WorkerContext&)> makeMailOperations;
    std::function<std::unique_ptr<WorkerReminderHandler>(WorkerContext&)> makeReminderHandler;
    // Called on a new web server before it starts: the dispatcher of ".add" urls and the page
    // generators plug in here (KalWebServer::SetDynamicHandler, KalWebServer::tags).
    std::function<void(WorkerContext&, KalWebServer&)> setUpWebServer;

    // The extensions of this process (empty until a program sets them).
    static WorkerExtensions& Current();
};
