#pragma once
// IServer: the worker's HTTP and HTTPS server engine.
//
// It listens on a plain port, a TLS port or both, runs one thread per accepted connection up
// to the maximum number of clients, reads requests in a keep-alive loop with fixed limits
// (RequestParser) and hands each complete request to HandleRequest, which serves ".add" urls
// through HandleDynamicRequest and everything else from the content folder: static files as
// they are, templates (".xtm") with the text of ReplaceTag behind every tag marker
// "<!--@@name@@-->". It keeps the sessions of its clients and writes every connection event
// through LogError and LogInfo. It knows nothing of calendars: the worker's web server derives
// from it and replaces the request, tag and log operations.
//
// The owner sets the public fields between construction and Start. A derived class calls
// Stop() first thing in its destructor, so that no connection thread runs one of its
// operations while it is being destroyed.
//
// Content folder. A file url may hold only the blank, "!", "(", ")", "+", "-", ".", "/",
// digits, letters, "\", "_" and the bytes 0xC0 to 0xFF, and no "..". In addition the engine
// refuses (403) a path part that ends in a point or a blank or that is a device name of
// Windows (CON, PRN, AUX, NUL, COM1..9, LPT1..9, with or without an ending), and, where links
// exist, a file whose real place lies outside the content folder. A ".xtm" ending is found in
// any case, so a template is never sent as its source.
//
// Sessions. Cookies are sent as "Set-Cookie: TidoraSession=<number>X<key>; path=/; HttpOnly;
// SameSite=Lax" (and "; Secure" over TLS); a login action calls RenewSession so that the
// logged-in session has a number and key that nobody saw before the login.
#include "CheckedMutex.h"
#include "IServerRequest.h"
#include "IServerSession.h"
#include "OutputBuffer.h"
#include "SysSslSocket.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class IServer;

// The socket of one connection (and of a listener): a SysSslSocket with the TLS flag that
// knows its server.
class IServerConnection : public SysSslSocket {
public:
    IServerConnection(IServer* server, int tls);
    ~IServerConnection() override;

    SysSocket* CreateNew() override;
    int ShallCancel() override;
    void LogMessage(int level, const char* text) override;

    IServer* GetServer() const { return m_server; }

private:
    IServer* m_server;
};

class IServer {
public:
    IServer();

    // Slots 0 to 2: a result of 0 closes the connection; any other value tells that the answer
    // is complete and the connection goes on.
    virtual int HandleRequest(IServerConnection* connection, IServerRequest* request);
    virtual int HandleDynamicRequest(IServerConnection* connection, IServerRequest* request);
    // Appends the tag's text to `output` and returns 1; or sends a whole answer itself and
    // returns 0, which ends the page without a further answer.
    virtual int ReplaceTag(const char* tag, IServerConnection* connection, IServerRequest* request,
                           OutputBuffer* output);
    virtual ~IServer();
    virtual void Start();
    virtual void Stop();
    virtual void LogError(int level, const char* text);
    virtual void LogInfo(int level, const char* text);

    // Answers a handler sends. Each returns 1 when the answer went out, 0 when writing failed.
    // A redirect location that holds a control character (CR and LF among them), that names
    // a scheme or another host ("http:", "//host", "\\host"), that begins with a blank, or
    // that is longer than 2000 bytes is not sent: the client is sent to "/" instead and the
    // refusal is logged.
    int SendRedirect(IServerConnection* connection, IServerRequest* request, const char* location);
    int SendForbidden(IServerConnection* connection, IServerRequest* request);
    int SendNotFound(IServerConnection* connection, IServerRequest* request);
    // 503 with "Connection: close" (HTTP/1.1): the server cannot serve the request now.
    int SendServiceUnavailable(IServerConnection* connection, IServerRequest* request);
    static bool IsSafeRedirect(const char* location);

    // Sessions (every operation takes the server lock).
    IServerSession* GetSession(IServerConnection* connection, IServerRequest* request);
    void ReleaseSession(IServerSession* session);
    void DeleteSession(IServerConnection* connection, IServerRequest* request);
    // Ends a session the caller got from GetSession and gives its reference back: nobody
    // finds it any more, a cookie this request would send for it is not sent, and it is
    // deleted (with its values) when the last request holding it gives it back.
    void EndSession(IServerRequest* request, IServerSession* session);
    void ExpireSessions();
    SessionValue* GetSessionValue(IServerSession* session, const char* name);
    void SetSessionValue(IServerSession* session, const char* name, SessionValue* value);
    // Gives the caller's session a new number and key: a new session takes over every value
    // of `session` and the caller's reference, `session` leaves the list (and is deleted once
    // no request holds it), and the answer carries the new cookie instead of one queued for
    // the old session. Returns the new session with one reference for the caller.
    IServerSession* RenewSession(IServerConnection* connection, IServerRequest* request, IServerSession* session);
    int GetSessionCount();

    // The server lock: guards the connection count, the sessions and their values, and what
    // a derived server keeps beside them (the calendar pool). It may be taken again by the
    // thread that holds it.
    CheckedRecursiveMutex& ServerLock() { return m_lock; }

    // The port a listener is bound to once it listens (tls 0 plain, 1 TLS), else 0.
    int GetListeningPort(int tls) const { return tls ? m_boundTlsPort.load() : m_boundPort.load(); }
    int GetConnectionCount() const { return m_connectionCount.load(); }
    int IsStopping() const { return m_stop.load(); }

    // Fields the owner sets before Start.
    int informationMask = 0;
    int errorMask = 3;
    int port = 80;
    int maxClients = 1000;
    int receiveTimeout = 120;                           // seconds
    int sessionTimeout = 15;                            // minutes, capped at 35000
    std::string contentFolder = "C:\\iservercontent";   // at most 499 characters are used
    std::string listenAddress;                          // empty: every address
    int tlsPort = 443;
    int tlsMode = 0;   // 0 plain only, 1 TLS only, 2 both
    std::string certificateName;
    int minEncryptionStrength = 128;
    int minKeyExchange = 1024;

protected:
    // Writes "%s:%d: " with the peer's address and port and the text to LogError, when the
    // level is in the error mask.
    void LogConnection(int level, IServerConnection* connection, const char* format, ...);
    // Sends the 400 or 501 answer of the engine.
    int SendEngineError(IServerConnection* connection, int status, bool http11);

private:
    friend class IServerConnection;

    void ListenerThread(int tls);
    void ConnectionThread(IServerConnection* connection);
    void ServeConnection(IServerConnection* connection);
    int ServeStaticFile(IServerConnection* connection, IServerRequest* request, const std::string& path,
                        const char* contentType);
    int ServeTemplate(IServerConnection* connection, IServerRequest* request, const std::string& path);
    int SendFileHeader(IServerConnection* connection, IServerRequest* request, const char* contentType,
                       long long length, std::string* into);
    int SendErrorPage(IServerConnection* connection, IServerRequest* request, const char* status, const char* page);
    IServerSession* NewSessionLocked(IServerConnection* connection, IServerRequest* request);
    void DeleteSessionLocked(IServerSession* session);
    std::string CanonicalContentFolder();

    std::atomic<int> m_stop{0};
    std::atomic<int> m_connectionCount{0};
    CheckedRecursiveMutex m_lock;
    int m_nextSessionNumber = 1;
    std::list<std::unique_ptr<IServerSession>> m_sessions;
    std::atomic<int> m_plainRunning{0};
    std::atomic<int> m_tlsRunning{0};
    std::atomic<int> m_boundPort{0};
    std::atomic<int> m_boundTlsPort{0};

    std::mutex m_folderLock;
    std::string m_folderSource;
    std::string m_folderCanonical;
};
