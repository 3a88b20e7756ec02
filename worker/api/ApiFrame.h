#pragma once
// ApiFrame: what every client-interface handler takes and gives back, in this order: the
// session (with its "TDWTidoraSession" value when a login is needed), the thread's database
// registration, a pooled calendar engine. Whatever is still held is given back in reverse
// order when the frame ends, on every path. The answers give the engine and the registration
// back before they write, so a slow client never holds an engine. An answer goes out as its
// head and then its body; a body of at most SingleWriteLimit bytes is sent together with the
// head in one write.
#include "ApiAnswers.h"
#include "ApiProtocol.h"
#include "ApiSessionValue.h"
#include "KalWebServer.h"

class ApiFrame {
public:
    static constexpr size_t SingleWriteLimit = 16384;

    ApiFrame(KalWebServer& server, IServerConnection* connection, IServerRequest* request);
    ~ApiFrame();
    ApiFrame(const ApiFrame&) = delete;
    ApiFrame& operator=(const ApiFrame&) = delete;

    // The session and its login value. false after the 403 answer (the handler returns 1).
    bool RequireLogin();
    ApiSessionValue& Login() { return *m_value; }
    int Version() const { return m_value ? m_value->streamVersion : 1; }

    // Registers the thread and lends an engine. false after the 503 answer (the handler
    // returns 0: the connection closes).
    bool TakeEngine();
    OmbraKalender& Engine() { return *m_engine; }
    // Makes the session's login the engine's current login.
    void SetLogin();
    void GiveBackEngine();

    // A calendar of this installation (no server name) by its exact name or by its id; null
    // when there is none.
    OmbraBenutzer* KalByName(const char* name);
    OmbraBenutzer* KalById(int32_t id);

    // Request parameters: present; present with a value; its value (null without).
    bool Has(const char* name) const;
    bool HasValue(const char* name) const;
    const char* Value(const char* name) const;
    const unsigned char* Body() const;
    int32_t BodyLength() const;

    // Answers; each returns the handler's result.
    int PlainNotFound();                                                                // 0
    int Forbidden();                                                                    // 1
    int Send(const std::string& head, const void* body = nullptr, size_t length = 0);   // 1
    int Send200(const void* body, size_t length) { return Send(ApiHead200(long(length), Extra()), body, length); }
    const std::string& Extra() const { return m_request->extraHeaders; }
    IServerRequest& Request() { return *m_request; }
    IServerConnection& Connection() { return *m_connection; }
    KalWebServer& Server() { return m_server; }
    IServerSession* Session() { return m_session; }

private:
    KalWebServer& m_server;
    IServerConnection* m_connection;
    IServerRequest* m_request;
    IServerSession* m_session = nullptr;
    ApiSessionValue* m_value = nullptr;
    bool m_threadStarted = false;
    int m_slot = -1;
    OmbraKalender* m_engine = nullptr;
};
