#pragma once
// KalWebServer: the worker's web server, an IServer that knows calendars.
//
// - ".add" urls go to the dynamic handler (the dispatcher of the client interface and of the
//   browser's form actions plugs in with SetDynamicHandler); without one, or for an url the
//   handler does not take, the engine's base answer (404).
// - Template tags go to `tags` (the page generators add their keywords there); a tag no
//   generator takes gets the engine's "<b>Replacetag not known!</b>".
// - Log lines go to the worker's log writer (LogWriter): LogError takes a line whose level is
//   in the error mask, LogInfo one in the information mask; the lowest of the bits 1, 2, 4, 8
//   of the level decides:
//       bit   LogError writes               LogInfo writes
//       1     error, also to the event log  error, file only
//       2     warning, also to event log    warning, file only
//       4     information, also event log   information, file only
//       8     information, file only        information, file only
//   ("also to the event log": the writer's own event-log mask still decides).
// - Calendar engines for request threads come from the pool (KalPool.h): AcquireKalender and
//   ReleaseKalender, or WithKalender, which also registers the thread with the database and
//   answers 503 when no engine can be had within poolWaitLimitMs.
//
// Destruction: the server is stopped first (every listener and connection thread has ended),
// then the pooled engines are deleted, then the engine's sessions.
#include "IServer.h"
#include "KalPool.h"
#include "TagDispatcher.h"

#include <functional>
#include <memory>
#include <string>

class LogWriter;

class KalWebServer : public IServer {
public:
    using DynamicHandler = std::function<int(IServerConnection* connection, IServerRequest* request)>;
    // A dynamic handler answers -1 for an url it does not take (the base answer follows).
    static constexpr int NotHandled = -1;

    // The log writer (may be null: lines are dropped) outlives the server.
    KalWebServer(LogWriter* log, int serviceFlag);
    ~KalWebServer() override;

    int HandleDynamicRequest(IServerConnection* connection, IServerRequest* request) override;
    int ReplaceTag(const char* tag, IServerConnection* connection, IServerRequest* request,
                   OutputBuffer* output) override;
    void LogError(int level, const char* text) override;
    void LogInfo(int level, const char* text) override;

    void SetDynamicHandler(DynamicHandler handler) { m_dynamic = std::move(handler); }
    // How engines are made (file set 30 of the started database unless a test says otherwise).
    void SetKalenderFactory(KalPool::Factory factory);

    // A lent pool slot, or -1 when no engine can be had (see KalPool.h; the reason is logged).
    int AcquireKalender();
    void ReleaseKalender(int slot);
    OmbraKalender* GetKalender(int slot) { return m_pool.Engine(slot); }
    // Registers the thread with the database, lends an engine, runs the work with it and gives
    // both back; the work's result is the answer. Without an engine: 503 and 0 (the
    // connection closes).
    int WithKalender(IServerConnection* connection, IServerRequest* request,
                     const std::function<int(OmbraKalender& engine)>& work);
    KalPool& Pool() { return m_pool; }

    int GetServiceFlag() const { return m_serviceFlag; }

    TagDispatcher tags;
    // The page the "no longer logged in" notices of the page generators link to.
    std::string loginPage = "/logintidora.htm";
    // The longest a request waits for a free engine.
    int poolWaitLimitMs = 30000;

private:
    void Write(int level, const char* text, bool eventLog);

    LogWriter* m_log;
    int m_serviceFlag;
    DynamicHandler m_dynamic;
    KalPool m_pool;
};
