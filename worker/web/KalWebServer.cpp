/*
 * Joins the general web server to the calendar side of the worker. Dynamic requests and template
 * tags go to plugged-in handlers first and to the base class when none takes them. Log lines pass
 * a mask in LogError or LogInfo and then meet in Write. WithKalender ties thread registration,
 * engine loan and 503 answer together around one piece of work.
 */
#include "KalWebServer.h"

#include "DataBase.h"
#include "LogWriter.h"

namespace {

constexpr int kCalendarFileSet = 30;

// The level a server line is written with: the lowest of the bits 1, 2, 4, 8 that is set;
// detail (8) is written as information. 0 for none of them.
int WrittenLevel(int level)
{
    // The tests run from the most serious bit down, so a combined level such as 10 (2 + 8) is
    // written as a warning.
    if (level & LogLevel::LogError)
        return LogLevel::LogError;
    if (level & LogLevel::LogWarning)
        return LogLevel::LogWarning;
    if (level & (LogLevel::LogInformation | LogLevel::LogDetail))
        return LogLevel::LogInformation;
    return 0;
}

}   // namespace

// The base class is built before the members, so its lock can be handed to the pool here. The
// factory runs when a slot is first lent, not during construction.
KalWebServer::KalWebServer(LogWriter* log, int serviceFlag)
    : m_log(log), m_serviceFlag(serviceFlag),
      m_pool(ServerLock(), [] { return std::make_unique<OmbraKalender>(kCalendarFileSet); })
{
}

// The pool is destroyed after this body but before the base class, so the stop has to happen here
// and not in the base destructor.
KalWebServer::~KalWebServer()
{
    // No request thread may still use an engine or call an operation of this class.
    Stop();
}

void KalWebServer::SetKalenderFactory(KalPool::Factory factory)
{
    m_pool.SetFactory(std::move(factory));
}

int KalWebServer::HandleDynamicRequest(IServerConnection* connection, IServerRequest* request)
{
    if (m_dynamic) {
        int result = m_dynamic(connection, request);
        if (result != NotHandled)
            return result;
    }
    return IServer::HandleDynamicRequest(connection, request);
}

int KalWebServer::ReplaceTag(const char* tag, IServerConnection* connection, IServerRequest* request,
                             OutputBuffer* output)
{
    // The fallback names IServer::ReplaceTag explicitly; a plain virtual call would come back to
    // this method and never end.
    return tags.Dispatch(tag, connection, request, output,
                         [this](const char* t, IServerConnection* c, IServerRequest* r, OutputBuffer* o) {
                             return IServer::ReplaceTag(t, c, r, o);
                         });
}

void KalWebServer::Write(int level, const char* text, bool eventLog)
{
    // A level with none of the four bits gives 0 and its line is dropped, even when the mask let
    // it through.
    int written = WrittenLevel(level);
    if (written && m_log)
        m_log->WriteLog(written, text, eventLog ? ToEventLog : FileOnly);
}

void KalWebServer::LogError(int level, const char* text)
{
    if (level & errorMask)
        Write(level, text, (level & (LogLevel::LogError | LogLevel::LogWarning | LogLevel::LogInformation)) != 0);
}

void KalWebServer::LogInfo(int level, const char* text)
{
    if (level & informationMask)
        Write(level, text, false);
}

int KalWebServer::AcquireKalender()
{
    KalPool::Failure failure = KalPool::Failure::None;
    int slot = m_pool.Acquire(maxClients, poolWaitLimitMs, &failure);
    if (failure == KalPool::Failure::Busy)
        LogError(LogLevel::LogWarning,
                 ("Every calendar engine stayed busy for " + std::to_string(poolWaitLimitMs / 1000) +
                  " s; the request was answered with 503")
                     .c_str());
    else if (failure == KalPool::Failure::NoEngine)
        LogError(LogLevel::LogError, "A calendar engine could not be made; the request was answered with 503");
    return slot;
}

void KalWebServer::ReleaseKalender(int slot)
{
    m_pool.Release(slot);
}

int KalWebServer::WithKalender(IServerConnection* connection, IServerRequest* request,
                               const std::function<int(OmbraKalender& engine)>& work)
{
    // Registration precedes the loan because Acquire may make an engine on this thread, which
    // opens the calendar data.
    DataBase::ThreadStart();
    int slot = AcquireKalender();
    int result = 0;
    if (slot < 0) {
        SendServiceUnavailable(connection, request);
    } else {
        // Acquire returns a slot only once its engine exists, so the pointer is not null here.
        result = work(*GetKalender(slot));
        ReleaseKalender(slot);
    }
    DataBase::ThreadEnd();
    return result;
}
