/*
 * Answers HTTP requests over plain and TLS sockets. A listener thread for each kind takes calls
 * and gives an accepted one a thread of its own, which parses and serves requests until the
 * connection ends. A request goes through the url checks to a file, a template whose markers are
 * replaced, or an error page. The threads share the session list, guarded by m_lock, the
 * connection count and the stop flag. They are detached, so Stop waits for the running flags and
 * the count to fall, and a thread must lower its own as its last access to the server.
 */
#include "IServer.h"

#include "ContentPath.h"
#include "HttpText.h"
#include "LogLevel.h"
#include "RequestParser.h"
#include "SecureRandom.h"
#include "TemplateMarkerScanner.h"

#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

const char BadRequestPage[] = "<head><title>Bad request</title></head><body><h1>Bad request</h1></body>";
const char NotImplementedPage[] = "<head><title>Not implemented</title></head><body><h1>Not implemented</h1></body>";
const char ForbiddenPage[] =
    "<head><title>Forbidden character in URL</title></head><body><h1>Forbidden character in URL</h1></body>";
const char NotFoundPage[] = "<head><title>Not found</title></head><body><h1>Not found</h1></body>";
const char UnavailablePage[] = "<head><title>Service unavailable</title></head><body><h1>Service unavailable</h1>"
                               "<p>The server is busy. Please try again.</p></body>";
const char ContinueAnswer[] = "HTTP/1.1 100 Continue\r\nContent-Length:0\r\n\r\n";

// Bytes of a file answer gathered before one Write: the header and the first part of the file
// leave together, and a file of this size or less goes out with a single Write.
constexpr size_t SendBlock = 32768;
// Blocks in which files are read.
constexpr size_t ReadBlock = 3000;

// The ending decides, without regard to case. A url ending in ".html" fails the ".htm" test,
// because its last four characters are "html", and so has a test of its own.
const char* ContentTypeFor(const std::string& url)
{
    if (url.size() >= 4) {
        if (EndsWithNoCase(url, ".txt"))
            return "text/plain";
        if (EndsWithNoCase(url, ".gif"))
            return "image/gif";
        if (EndsWithNoCase(url, ".jpg"))
            return "image/jpeg";
        if (EndsWithNoCase(url, ".htm") || EndsWithNoCase(url, ".xtm"))
            return "text/html";
        if (url.size() >= 5 && EndsWithNoCase(url, ".html"))
            return "text/html";
    }
    return "application/octect-stream";
}

std::string Format(const char* format, ...)
{
    char small[1024];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so the second pass needs its own copy, taken before the
    // first one runs.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    // vsnprintf returns the full length without the closing zero: 1023 characters fit into small,
    // while 1024 do not and are formatted again into a string of the right size.
    if (size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else {
        // One byte more for the zero that vsnprintf writes; the resize below takes it off again.
        out.resize(size_t(n) + 1);
        std::vsnprintf(&out[0], out.size(), format, copy);
        out.resize(size_t(n));
    }
    va_end(copy);
    return out;
}

// Lets a FilePtr close its file on every way out, the early returns included.
struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for reading; null for a missing file, a folder or a device.
FilePtr OpenRegularFile(const std::string& path, long long* size)
{
    // The file is opened first and the open handle is asked for its kind and size, so the file
    // tested is the one that is read even if the path changes meanwhile. On failure *size is left
    // untouched.
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(file.get()), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return nullptr;
#else
    struct stat st;
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
#endif
    *size = (long long)st.st_size;
    return file;
}

// Logs every line of a request head at level 8 ("received line").
class LineLogger : public RequestParser::LineObserver {
public:
    // Both pointers are borrowed. ServeConnection keeps the logger on its stack for as long as it
    // feeds the parser.
    LineLogger(IServer* server, IServerConnection* connection) : m_server(server), m_connection(connection) {}
    void OnLine(const std::string& line) override
    {
        std::string text = Format("%s:%d: received line: %s", m_connection->GetPeerAddress(),
                                  m_connection->GetPeerPort(), line.c_str());
        m_server->LogError(LogLevel::LogDetail, text.c_str());
    }

private:
    IServer* m_server;
    IServerConnection* m_connection;
};

// The two numbers of a session cookie value, as the cookie rules read them; (0, 0) for a
// value that cannot be one (sessions never have number 0).
void ReadCookieNumbers(const std::string& value, long long* first, long long* second)
{
    *first = *second = 0;
    // "12X345" gives 12 and 345. Without an "X" the second number stays 0, which GetSession
    // refuses.
    size_t x = value.find('X');
    auto readNumber = [](const std::string& text, size_t from, size_t to, long long* out) {
        long long v = 0;
        bool negative = false;
        for (size_t i = from; i < to; ++i) {
            char c = text[i];
            if (c == '-') {
                negative = true;
            } else if (c >= '0' && c <= '9') {
                // Tested before the multiplication: up to this limit v * 10 + 9 still fits into a
                // long long, above it one more digit might overflow.
                if (v > (LLONG_MAX - 9) / 10) {
                    *out = 0;
                    return false;
                }
                v = v * 10 + (c - '0');
            } else {
                *out = 0;
                return false;
            }
        }
        *out = negative ? -v : v;
        return true;
    };
    if (!readNumber(value, 0, x == std::string::npos ? value.size() : x, first))
        return;
    if (x != std::string::npos)
        readNumber(value, x + 1, value.size(), second);
}

// NewSessionLocked writes the cookie line with this prefix, and EndSession and RenewSession search
// for it to take the line out again, so all three must use the same text.
const char SessionCookiePrefix[] = "Set-Cookie: TidoraSession=";

}   // namespace

// ---------------------------------------------------------------------------------------
// IServerConnection

IServerConnection::IServerConnection(IServer* server, int tls) : SysSslSocket(tls), m_server(server) {}

IServerConnection::~IServerConnection() = default;

// The new socket has the same server and TLS mode. ListenerThread casts accepted sockets to
// IServerConnection and so relies on their having this type.
SysSocket* IServerConnection::CreateNew()
{
    return new IServerConnection(m_server, IsTls());
}

// Gives the socket class the same stop flag that the loops of the server test.
int IServerConnection::ShallCancel()
{
    return m_server->m_stop.load();
}

// The level is compared as a whole with the four known ones, so other values are dropped even when
// they share a bit with informationMask.
void IServerConnection::LogMessage(int level, const char* text)
{
    if ((level == LogLevel::LogError || level == LogLevel::LogWarning || level == LogLevel::LogInformation ||
         level == LogLevel::LogDetail) &&
        (level & m_server->informationMask))
        m_server->LogInfo(level, text);
}

// ---------------------------------------------------------------------------------------
// Construction, start and stop

IServer::IServer() = default;

IServer::~IServer()
{
    // Comes first: when Stop returns, the listeners and connections are done, and none of their
    // threads can still use the sessions cleared below.
    Stop();
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    m_sessions.clear();
}

void IServer::Start()
{
    if (m_stop.load())
        return;   // a stopped server is not started again
    auto launch = [this](std::atomic<int>& running, int tls) {
        // Set before the thread exists, so a Stop that follows at once already waits for this
        // listener.
        running = 1;
        try {
            std::thread(&IServer::ListenerThread, this, tls).detach();
        } catch (...) {
            // Without this, Stop would wait for a listener that never ran.
            running = 0;
            LogError(LogLevel::LogError, "Can't start the listener thread, server stopped");
        }
    };
    // tlsMode 0 starts the plain listener, 1 the TLS one and 2 both. A listener that is already
    // running is not started twice.
    if (!m_plainRunning.load() && (tlsMode == 0 || tlsMode == 2))
        launch(m_plainRunning, 0);
    if (!m_tlsRunning.load() && (tlsMode == 1 || tlsMode == 2))
        launch(m_tlsRunning, 1);
}

// Blocks until both listeners and the last connection are gone, looking every 100 ms. The flag is
// set inside the loop, so stopping a server with nothing running leaves it clear, and Start still
// works afterwards. A connection thread must not call this: it would wait for its own count to
// fall.
void IServer::Stop()
{
    while (m_plainRunning.load() || m_tlsRunning.load() || m_connectionCount.load() > 0) {
        m_stop = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void IServer::LogError(int level, const char* text)
{
    if (level & errorMask) {
        // Text and line end go out with one fwrite, so lines of several threads do not mix.
        std::string line = std::string(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

void IServer::LogInfo(int level, const char* text)
{
    if (level & informationMask) {
        std::string line = std::string(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

void IServer::LogConnection(int level, IServerConnection* connection, const char* format, ...)
{
    // Tested before the formatting, which is then spared for levels that are switched off. The
    // filter is errorMask, also for the information lines.
    if (!(level & errorMask))
        return;
    char text[3000];
    // n is the length of the address prefix; the message is written right behind it and cut where
    // the 3000 bytes end.
    int n = std::snprintf(text, sizeof text, "%s:%d: ", connection->GetPeerAddress(), connection->GetPeerPort());
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + n, sizeof text - size_t(n), format, args);
    va_end(args);
    LogError(level, text);
}

// ---------------------------------------------------------------------------------------
// Listener and connection threads

void IServer::ListenerThread(int tls)
{
    std::atomic<int>& running = tls ? m_tlsRunning : m_plainRunning;
    std::atomic<int>& bound = tls ? m_boundTlsPort : m_boundPort;
    {
        // The inner block destroys the listener, which points to the server, before the running
        // flag falls and lets Stop return.
        auto listener = std::make_unique<IServerConnection>(this, tls);
        listener->SetCertificateName(certificateName.c_str());
        listener->SetMinEncryptionStrength(minEncryptionStrength);
        listener->SetMinKeyExchange(minKeyExchange);
        int listenPort = tls ? tlsPort : port;
        if (listener->ListenTo(listenPort, listenAddress.empty() ? nullptr : listenAddress.c_str()) != 0) {
            LogError(LogLevel::LogError, "Can't listen on our portnumber, server stopped");
        } else {
            // The port the socket itself reports is published, not the configured one.
            bound = listener->GetLocalPort();
            LogError(LogLevel::LogInformation, tls ? "Ssl Server running" : "Server running");
            while (!m_stop.load()) {
                SysSocket* call = nullptr;
                int rc = listener->ReceiveCall(call);
                if (rc == 0) {
                    auto* connection = static_cast<IServerConnection*>(call);
                    bool serve = false;
                    {
                        // Test and increment form one step under the lock, since the plain and the
                        // TLS listener count the same connections. With one place left, both could
                        // otherwise see it free and take it.
                        std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
                        if (m_connectionCount.load() < maxClients) {
                            ++m_connectionCount;
                            serve = true;
                        }
                    }
                    if (!serve) {
                        delete connection;   // beyond the maximum: closed at once, no answer
                    } else {
                        try {
                            // The connection is counted before its thread starts, so Stop cannot
                            // overlook it. If the thread cannot be had, the connection is deleted
                            // and the count taken back here, as ConnectionThread will not do it.
                            std::thread(&IServer::ConnectionThread, this, connection).detach();
                        } catch (...) {
                            delete connection;
                            --m_connectionCount;
                            LogError(LogLevel::LogError, "Can't start a connection thread");
                        }
                    }
                } else if (rc != SysSocket::ErrTimeout && rc != SysSocket::ErrNothingYet) {
                    // Other results end this listener only; the other listener and the open
                    // connections go on.
                    LogError(LogLevel::LogError, "Can't receive call, server stopped");
                    break;
                }
                // Reached after a call as well as after a timeout, so idle sessions are removed
                // even while nobody connects. The timeout also brings the loop back to its test of
                // m_stop.
                ExpireSessions();
            }
            LogError(LogLevel::LogInformation, tls ? "Ssl Server stopped" : "Server stopped");
        }
    }
    bound = 0;
    running = 0;   // the last touch of the server: Stop may return from here on
}

void IServer::ConnectionThread(IServerConnection* connection)
{
    ServeConnection(connection);
    // The connection points to the server and must be gone before the count falls, because Stop
    // may then return.
    delete connection;
    --m_connectionCount;   // the last touch of the server
}

// For requests the parser refused, where no usable IServerRequest exists; the caller passes the
// protocol version instead. A status other than 501 is sent as 400. Returns 1 when the answer was
// written, else 0.
int IServer::SendEngineError(IServerConnection* connection, int status, bool http11)
{
    const char* page = status == 501 ? NotImplementedPage : BadRequestPage;
    const char* line = status == 501 ? "HTTP/1.1 501 Not Implemented" : "HTTP/1.1 400 Bad Request";
    std::string answer = Format("%s\r\nContent-Type: text/html\r\nContent-Length: %d\r\n%s\r\n%s", line,
                                int(std::strlen(page)), http11 ? "Connection: close\r\n" : "", page);
    return connection->Write(answer.data(), int(answer.size())) == 0 ? 1 : 0;
}

// Carries one connection from its first byte to Hangup: read, feed the parser, act on its outcome,
// answer a complete request and start again while the connection stays open. Handling runs in this
// thread, so requests are answered one after the other in the order they came.
void IServer::ServeConnection(IServerConnection* connection)
{
    LogConnection(LogLevel::LogInformation, connection, "incoming call");
    connection->ZeroSendPuffer();
    char buffer[2000];
    // The bytes from pos to have are read but not yet parsed. If one Read brings 1000 bytes with
    // requests of 400 and 600, the first ends at pos 400, and the next pass feeds the other 600
    // without reading again.
    size_t have = 0, pos = 0;
    RequestParser parser;
    LineLogger lineLogger(this, connection);
    if (errorMask & LogLevel::LogDetail)
        parser.SetLineObserver(&lineLogger);
    int timeout = receiveTimeout;
    bool needInput = true;
    for (;;) {
        if (m_stop.load()) {
            LogConnection(LogLevel::LogInformation, connection, "server shutdown");
            break;
        }
        if (needInput && pos >= have) {
            int got = 0;
            int rc = connection->Read(buffer, sizeof buffer, &got, timeout);
            // Nothing has arrived yet and this is no error; the loop goes back to its stop test
            // and reads again.
            if (rc == SysSocket::ErrNothingYet)
                continue;
            if (rc == SysSocket::ErrTimeout) {
                LogConnection(LogLevel::LogInformation, connection, "no activity, timeout");
                break;
            }
            if (rc == SysSocket::ErrClosed) {
                LogConnection(LogLevel::LogInformation, connection, "disconnect from other side");
                break;
            }
            if (rc != 0) {
                LogConnection(LogLevel::LogInformation, connection, "socket error %d", rc);
                break;
            }
            have = size_t(got);
            pos = 0;
        }
        size_t used = 0;
        RequestParser::Outcome outcome = parser.Feed(buffer + pos, have - pos, &used);
        pos += used;
        // After SendContinue this is false, so the parser is fed again at once, even with no bytes
        // left, before the loop waits for the socket.
        needInput = outcome == RequestParser::NeedMore;
        if (outcome == RequestParser::NeedMore)
            continue;
        if (outcome == RequestParser::SendContinue) {
            if (connection->Write(ContinueAnswer, int(sizeof ContinueAnswer - 1)) != 0) {
                LogConnection(LogLevel::LogInformation, connection, "error sending response => disconnect");
                break;
            }
            continue;
        }
        // A new object for each request, so fields and extraHeaders of one answer do not reach the
        // next.
        IServerRequest request;
        if (outcome == RequestParser::Complete) {
            // The handler may change the timeout in the request; the value is taken back below and
            // holds for the next reads of this connection.
            request.receiveTimeout = timeout;
            request.tls = connection->IsTls() != 0;
            // Finish can still turn Complete into Refused, so the refusal test must come after it.
            outcome = parser.Finish(&request);
        }
        if (outcome == RequestParser::Refused) {
            LogConnection(LogLevel::LogInformation, connection, "%s", parser.RefusalText().c_str());
            SendEngineError(connection, parser.RefusalStatus(), parser.IsHttp11());
            break;
        }
        // 0 means that the connection shall end, whether an answer was sent or not; other values
        // leave the decision to the tests below.
        if (HandleRequest(connection, &request) == 0) {
            connection->Hangup(1);
            return;
        }
        timeout = request.receiveTimeout;
        const RequestField* connectionField = FindParameter(request.headers, "Connection", 0);
        // A request that is not HTTP/1.1 gets one answer and the connection closes. With HTTP/1.1
        // it stays open unless the first Connection header lists "close" among its items.
        if (!request.IsHttp11() || (connectionField && MatchToken(connectionField->value.c_str(), "close"))) {
            LogConnection(LogLevel::LogInformation, connection, "closing connection");
            break;
        }
        needInput = true;
    }
    connection->Hangup(1);
}

// ---------------------------------------------------------------------------------------
// Request handling, static files and templates

int IServer::HandleRequest(IServerConnection* connection, IServerRequest* request)
{
    const std::string& url = request->url;
    // These urls branch off before the character and name checks below, so a handler that makes a
    // file path from one has to run the ContentPath checks itself. A url of just ".add" is too
    // short to count.
    if (url.size() > 4 && EndsWithNoCase(url, ".add"))
        return HandleDynamicRequest(connection, request);
    if (request->method == "PUT") {
        SendForbidden(connection, request);
        LogConnection(LogLevel::LogInformation, connection, "method PUT only allowed for .add requests");
        return 0;
    }
    const char* contentType = ContentTypeFor(url);
    if (!ContentPath::IsAllowedUrl(url)) {
        SendForbidden(connection, request);
        // The url is left out of this message because it can hold control characters here; the
        // later messages print it after the byte check has passed.
        LogConnection(LogLevel::LogInformation, connection, "invalid chars in URL");
        return 0;
    }
    if (ContentPath::HasRefusedPart(url)) {
        SendForbidden(connection, request);
        LogConnection(LogLevel::LogInformation, connection, "refused name in URL %s", url.c_str());
        return 0;
    }
    std::string path = ContentPath::FilePath(contentFolder, url);
    // IsInside is also false when the file does not exist, because realpath fails then. Opening
    // the path tells the cases apart: a missing file gets 404, one that exists but leads elsewhere
    // through a link gets 403.
    if (!ContentPath::IsInside(CanonicalContentFolder(), path)) {
        long long size = 0;
        if (!OpenRegularFile(path, &size)) {
            SendNotFound(connection, request);
            LogConnection(LogLevel::LogInformation, connection, "Not found URL %s", url.c_str());
        } else {
            SendForbidden(connection, request);
            LogConnection(LogLevel::LogInformation, connection, "URL %s leads outside the content folder", url.c_str());
        }
        return 0;
    }
    if (url.size() >= 4 && EndsWithNoCase(url, ".xtm"))
        return ServeTemplate(connection, request, path);
    return ServeStaticFile(connection, request, path, contentType);
}

// This version knows no .add page: it answers 404 and returns 0, which makes ServeConnection
// close. A handler that wants the connection kept returns another value.
int IServer::HandleDynamicRequest(IServerConnection* connection, IServerRequest* request)
{
    SendNotFound(connection, request);
    LogConnection(LogLevel::LogInformation, connection, "Not found URL %s", request->url.c_str());
    return 0;
}

// Called by ServeTemplate for a marker name; the replacement is appended to output. Returning 1
// lets the scan go on, while 0 ends the template without the page being sent.
int IServer::ReplaceTag(const char*, IServerConnection*, IServerRequest*, OutputBuffer* output)
{
    output->Append("<b>Replacetag not known!</b>");
    return 1;
}

std::string IServer::CanonicalContentFolder()
{
    std::lock_guard<std::mutex> lock(m_folderLock);
    // The resolved folder is kept until contentFolder changes. An empty result is not kept, so a
    // folder that is created later is found on the next request. The copy returned stays valid
    // after the lock is released.
    if (m_folderSource != contentFolder || m_folderCanonical.empty()) {
        m_folderSource = contentFolder;
        m_folderCanonical = ContentPath::CanonicalFolder(contentFolder);
    }
    return m_folderCanonical;
}

// Writes nothing to the socket; the header is put into *into so that the caller can send it
// together with the body. extraHeaders must consist of whole lines that end in CR LF, since the
// empty line behind them closes the header.
int IServer::SendFileHeader(IServerConnection*, IServerRequest* request, const char* contentType, long long length,
                            std::string* into)
{
    *into = Format("HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %lld\r\nCache-Control: no-cache\r\n%s\r\n",
                   contentType, length, request->extraHeaders.c_str());
    return 1;
}

int IServer::ServeStaticFile(IServerConnection* connection, IServerRequest* request, const std::string& path,
                             const char* contentType)
{
    long long size = 0;
    FilePtr file = OpenRegularFile(path, &size);
    if (!file) {
        SendNotFound(connection, request);
        LogConnection(LogLevel::LogInformation, connection, "Not found URL %s", request->url.c_str());
        return 0;
    }
    bool head = EqualsNoCase(request->method.c_str(), "HEAD");
    std::string out;
    SendFileHeader(connection, request, contentType, head ? 0 : size, &out);
    if (head) {
        if (connection->Write(out.data(), int(out.size())) != 0) {
            LogConnection(LogLevel::LogInformation, connection, "Error writing header => disconnect");
            return 0;
        }
    } else {
        // The header and the first part of the file leave with one Write; the rest follows
        // in blocks, each filled from the file in reads of ReadBlock bytes.
        long long left = size;
        bool first = true;
        // With 70000 bytes the first Write carries the header and 32768 bytes, the second 32768
        // and the third 4464. No more than size bytes are read, so the body keeps to the announced
        // Content-Length even if the file grows meanwhile.
        for (;;) {
            size_t start = first ? out.size() : 0;
            if (!first)
                out.clear();
            size_t room = size_t(left < (long long)SendBlock ? left : (long long)SendBlock);
            out.resize(start + room);
            size_t filled = start;
            while (filled < out.size()) {
                size_t want = out.size() - filled;
                if (want > ReadBlock)
                    want = ReadBlock;
                size_t got = std::fread(&out[filled], 1, want, file.get());
                if (got == 0)
                    break;
                filled += got;
            }
            // Counts what was really read, so after a short read the next pass asks for the rest.
            left -= (long long)(filled - start);
            if (filled > 0 && connection->Write(out.data(), int(filled)) != 0) {
                LogConnection(LogLevel::LogInformation, connection,
                              first ? "Error writing header => disconnect" : "Error writing body => disconnect");
                return 0;
            }
            // Tested before the read error: an empty file has nothing left after its header, reads
            // no bytes and is still a complete answer.
            if (left <= 0)
                break;
            if (filled == start) {
                // The file ended or failed before its size: the answer cannot be completed.
                LogConnection(LogLevel::LogInformation, connection, "File read error => disconnect");
                return 0;
            }
            first = false;
        }
    }
    LogConnection(LogLevel::LogInformation, connection, "sent URL %s in type %s with %lld bytes", request->url.c_str(),
                  contentType, size);
    return 1;
}

int IServer::ServeTemplate(IServerConnection* connection, IServerRequest* request, const std::string& path)
{
    long long size = 0;
    FilePtr file = OpenRegularFile(path, &size);
    if (!file) {
        SendNotFound(connection, request);
        LogConnection(LogLevel::LogInformation, connection, "Not found URL %s", request->url.c_str());
        return 0;
    }
    // The whole page is built before a header is sent, because its length goes into Content-Length
    // and because a tag that opens a session may still add a cookie line to extraHeaders.
    OutputBuffer output;
    // Lives outside the read loop, which cuts the file every 3000 bytes without regard to where a
    // marker begins or ends.
    TemplateMarkerScanner scanner;
    char block[ReadBlock];
    bool ended = false;
    for (;;) {
        size_t got = std::fread(block, 1, sizeof block, file.get());
        if (got == 0) {
            if (std::ferror(file.get())) {
                LogConnection(LogLevel::LogInformation, connection, "File read error => disconnect");
                return 0;
            }
            break;
        }
        // Plain text goes straight to output; for a marker, ReplaceTag appends its own text, so
        // both land in the order of the file.
        bool goOn = scanner.Scan(
            block, got, [&](const char* bytes, size_t count) { output.Append(bytes, count); },
            [&](const std::string& name) { return ReplaceTag(name.c_str(), connection, request, &output) != 0; });
        if (!goOn) {
            ended = true;
            break;
        }
    }
    // ReplaceTag returned 0: the text gathered so far is dropped and the connection ends. If the
    // browser is to get an answer in this case, ReplaceTag must have sent it.
    if (ended)
        return 0;
    bool head = EqualsNoCase(request->method.c_str(), "HEAD");
    std::string out;
    SendFileHeader(connection, request, "text/html", head ? 0 : (long long)output.Length(), &out);
    // A page of up to 32768 bytes is joined to its header and leaves with one Write; a larger one
    // is written separately and so not copied again.
    if (!head && output.Length() <= SendBlock) {
        out.append(output.Data() ? output.Data() : "", output.Length());
        if (connection->Write(out.data(), int(out.size())) != 0) {
            LogConnection(LogLevel::LogInformation, connection, "Error writing header => disconnect");
            return 0;
        }
        return 1;
    }
    if (connection->Write(out.data(), int(out.size())) != 0) {
        LogConnection(LogLevel::LogInformation, connection, "Error writing header => disconnect");
        return 0;
    }
    if (!head && connection->Write(output.Data(), int(output.Length())) != 0) {
        LogConnection(LogLevel::LogInformation, connection, "Error writing body => disconnect");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Answers

int IServer::SendErrorPage(IServerConnection* connection, IServerRequest* request, const char* status, const char* page)
{
    // status holds the number and its reason, such as "404 Not Found". "Connection: close" is true
    // because HandleRequest returns 0 after these pages; a client without HTTP/1.1 is not told, as
    // its connection closes after one answer anyway.
    std::string answer = Format("HTTP/1.1 %s\r\nContent-Type: text/html\r\nContent-Length: %d\r\n%s%s\r\n%s", status,
                                int(std::strlen(page)), request->IsHttp11() ? "Connection: close\r\n" : "",
                                request->extraHeaders.c_str(), page);
    return connection->Write(answer.data(), int(answer.size())) == 0 ? 1 : 0;
}

int IServer::SendForbidden(IServerConnection* connection, IServerRequest* request)
{
    return SendErrorPage(connection, request, "403 Forbidden", ForbiddenPage);
}

int IServer::SendNotFound(IServerConnection* connection, IServerRequest* request)
{
    return SendErrorPage(connection, request, "404 Not Found", NotFoundPage);
}

int IServer::SendServiceUnavailable(IServerConnection* connection, IServerRequest* request)
{
    return SendErrorPage(connection, request, "503 Service Unavailable", UnavailablePage);
}

bool IServer::IsSafeRedirect(const char* location)
{
    if (!location)
        return false;
    size_t n = std::strlen(location);
    if (n == 0 || n > 2000 || location[0] == ' ')
        return false;
    // A CR or LF would end the Location line and start a header line of its own.
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)location[i];
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    // Browsers read "//name" and also "/\name" as another host. The text has at least one
    // character here, so location[1] is at worst the closing zero.
    if (slash(location[0]) && slash(location[1]))
        return false;
    // Only a colon before the first "/", "\", "?" or "#" can end a scheme: "javascript:x" is
    // refused, while "/a:b" and "page.add?t=10:30" pass.
    for (size_t i = 0; i < n; ++i) {
        char c = location[i];
        if (c == '/' || c == '\\' || c == '?' || c == '#')
            break;
        if (c == ':')
            return false;   // a scheme: another site, or script
    }
    return true;
}

int IServer::SendRedirect(IServerConnection* connection, IServerRequest* request, const char* location)
{
    if (!IsSafeRedirect(location)) {
        // The browser still gets a redirect, only to the start page; a null location ends up here
        // too.
        LogConnection(LogLevel::LogWarning, connection, "unsafe redirect location refused, sent to /");
        location = "/";
    }
    // The location is escaped for the link in the page, but goes unchanged into the Location
    // header, where the test above has already ruled out control characters.
    std::string page =
        "<HTML><HEAD><TITLE>302 Found</TITLE></HEAD><BODY><H1>Found</H1>The document has moved <A HREF=\"" +
        HtmlAttributeText(location) + "\">here</A>.<P></BODY></HTML>";
    std::string answer =
        Format("HTTP/1.1 302 Found\r\nContent-Type: text/html\r\nContent-Length: %d\r\nLocation: %s\r\n%s\r\n",
               int(page.size()), location, request->extraHeaders.c_str());
    answer += page;
    if (connection->Write(answer.data(), int(answer.size())) != 0) {
        LogConnection(LogLevel::LogInformation, connection, "Error writing redirect => disconnect");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Sessions

IServerSession* IServer::NewSessionLocked(IServerConnection* connection, IServerRequest* request)
{
    // The caller must hold m_lock. The session starts with one reference, which belongs to the
    // caller and is given back through ReleaseSession, EndSession or RenewSession.
    AssertHeld(m_lock);
    auto session = std::make_unique<IServerSession>();
    session->m_references = 1;
    session->m_number = m_nextSessionNumber;
    // Behind INT_MAX the count goes on with 1, because GetSession takes number 0 for an unusable
    // cookie.
    m_nextSessionNumber = m_nextSessionNumber == INT_MAX ? 1 : m_nextSessionNumber + 1;
    bool ok = false;
    int64_t key = 0;
    // 0 is refused as a key by GetSession, so up to four draws are made to get another value.
    for (int attempt = 0; attempt < 4 && key == 0; ++attempt)
        key = SecureRandom::NonNegative63(&ok);
    if (!ok || key == 0) {
        // The generator failed: a key nobody can predict cannot be had; take the clock's
        // finest count and log the failure, the session still works.
        key = (int64_t)(std::chrono::high_resolution_clock::now().time_since_epoch().count() & LLONG_MAX) | 1;
        LogError(LogLevel::LogError, "session key: the random generator failed");
    }
    session->m_key = key;
    std::snprintf(session->m_clientAddress, sizeof session->m_clientAddress, "%s", connection->GetPeerAddress());
    session->m_created = session->m_lastUsed = IServerSession::Clock::now();
    session->m_server = this;
    session->m_secure = request->tls;
    // The cookie is only queued here, as in "Set-Cookie: TidoraSession=7X4711; path=/; ...". It
    // leaves with the answer that prints extraHeaders, so a session has to be fetched before that
    // header is built.
    request->extraHeaders += Format("%s%dX%lld; path=/; HttpOnly; SameSite=Lax%s\r\n", SessionCookiePrefix,
                                    session->m_number, (long long)session->m_key, request->tls ? "; Secure" : "");
    // m_sessions owns the session from here on. The list holds pointers, so the raw one stays
    // valid while other sessions come and go.
    IServerSession* raw = session.get();
    m_sessions.push_back(std::move(session));
    return raw;
}

// Returns the session named by the cookie or a new one, so never null. The caller gets one
// reference and must give it back, or the session can never expire.
IServerSession* IServer::GetSession(IServerConnection* connection, IServerRequest* request)
{
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    const RequestField* cookie = FindParameter(request->headers, "Cookie", 0);
    if (cookie) {
        const std::string& text = cookie->value;
        size_t i = 0, n = text.size();
        while (i < n) {
            while (i < n && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i >= n)
                break;
            std::string name;
            if (text[i] == '"') {
                ++i;
                while (i < n && text[i] != '"')
                    name += text[i++];
                if (i < n)
                    ++i;
            } else {
                while (i < n && text[i] != '=' && text[i] != ';')
                    name += text[i++];
            }
            // A name without "=" is no cookie. Stepping over the character that stopped it, such
            // as ";", keeps the loop moving.
            if (i >= n || text[i] != '=') {
                if (i < n)
                    ++i;
                continue;
            }
            ++i;
            while (i < n && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            std::string value;
            if (i < n && text[i] == '"') {
                ++i;
                while (i < n && text[i] != '"')
                    value += text[i++];
                if (i < n)
                    ++i;
            } else {
                while (i < n && text[i] != '=' && text[i] != ';')
                    value += text[i++];
            }
            if (i < n)
                ++i;
            // A number of up to 10 digits, the "X" and a key of up to 19 make 30 characters, so a
            // real value stays below 50. A cookie that fails is skipped, and a later one of the
            // same name may still match.
            if (name != "TidoraSession" || value.size() >= 50)
                continue;
            long long number = 0, key = 0;
            ReadCookieNumbers(value, &number, &key);
            if (number == 0 || key == 0)
                continue;
            for (auto& s : m_sessions) {
                // Number, key and client address must all agree, so a browser whose address
                // changes gets a new session. Sessions that were ended or renewed are not listed
                // and no longer match.
                if (s->m_listed && s->m_number == number && s->m_key == key &&
                    std::strcmp(s->m_clientAddress, connection->GetPeerAddress()) == 0) {
                    // Taken under the same lock as the search, so ExpireSessions cannot remove the
                    // session in between.
                    ++s->m_references;
                    s->m_lastUsed = IServerSession::Clock::now();
                    return s.get();
                }
            }
        }
    }
    return NewSessionLocked(connection, request);
}

// The caller must hold m_lock. Erasing destroys the session with its values, so the pointer is
// dead afterwards; a pointer not in the list is ignored.
void IServer::DeleteSessionLocked(IServerSession* session)
{
    AssertHeld(m_lock);
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if (it->get() == session) {
            m_sessions.erase(it);
            return;
        }
    }
}

void IServer::ReleaseSession(IServerSession* session)
{
    if (!session)
        return;
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    // With the last reference gone, no request can hold a replaced value any longer, so the
    // retired ones are freed. A listed session stays for the next request until it expires; an
    // unlisted one is deleted now.
    if (--session->m_references <= 0) {
        session->m_references = 0;
        session->m_retired.clear();
        if (!session->m_listed)
            DeleteSessionLocked(session);
    }
}

void IServer::DeleteSession(IServerConnection* connection, IServerRequest* request)
{
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    // GetSession takes m_lock again, which the recursive mutex allows, and adds a reference. The
    // session is erased only if that reference was its sole one, so a request still working with
    // it keeps a valid pointer.
    IServerSession* session = GetSession(connection, request);
    if (--session->m_references <= 0)
        DeleteSessionLocked(session);
}

void IServer::EndSession(IServerRequest* request, IServerSession* session)
{
    if (!session)
        return;
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    std::string& headers = request->extraHeaders;
    size_t at;
    // Repeated because one request may have queued several such lines; the 2 takes the CR LF along
    // with the line.
    while ((at = headers.find(SessionCookiePrefix)) != std::string::npos) {
        size_t end = headers.find("\r\n", at);
        headers.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    // From here on GetSession does not find the session, but other requests that hold it can
    // finish. The release below gives back the caller's reference, so the caller must not use the
    // pointer afterwards.
    session->m_listed = false;
    ReleaseSession(session);
}

void IServer::ExpireSessions()
{
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    // Caps the setting itself: 35000 minutes are 2,100,000,000 ms, about 24 days.
    if (sessionTimeout > 35000)
        sessionTimeout = 35000;
    auto cutoff = IServerSession::Clock::now() - std::chrono::milliseconds((long long)sessionTimeout * 60000);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        IServerSession* s = it->get();
        // A session in use is kept however old it is. Unlisted ones are left alone too, since the
        // release of their last reference deletes them.
        if (s->m_listed && s->m_references == 0 && s->m_lastUsed < cutoff)
            it = m_sessions.erase(it);
        else
            ++it;
    }
}

// The session keeps ownership. The pointer may be used while the caller holds its reference, but
// not after the caller itself has replaced the value, which can free the old one at once.
SessionValue* IServer::GetSessionValue(IServerSession* session, const char* name)
{
    if (!session || !name)
        return nullptr;
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    for (auto& e : session->m_values)
        if (e.name == name)
            return e.value.get();
    return nullptr;
}

void IServer::SetSessionValue(IServerSession* session, const char* name, SessionValue* value)
{
    // Ownership passes at once, so the value is freed even when session or name is null.
    std::unique_ptr<SessionValue> owned(value);
    if (!session || !name)
        return;
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    for (auto& e : session->m_values) {
        if (e.name == name) {
            std::unique_ptr<SessionValue> old = std::move(e.value);
            e.value = std::move(owned);
            // More than one reference means that another request may still use a pointer from
            // GetSessionValue. The old value then waits in m_retired until the last reference is
            // released; otherwise it is freed at the end of this block.
            if (old && session->m_references > 1)
                session->m_retired.push_back(std::move(old));
            return;
        }
    }
    session->m_values.push_back(IServerSession::Entry{name, std::move(owned)});
}

IServerSession* IServer::RenewSession(IServerConnection* connection, IServerRequest* request, IServerSession* session)
{
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    // A cookie queued for the old session by this request is not sent any more.
    std::string& headers = request->extraHeaders;
    size_t at;
    while ((at = headers.find(SessionCookiePrefix)) != std::string::npos) {
        size_t end = headers.find("\r\n", at);
        headers.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    // Must follow the loop above, because it queues the new cookie under the same prefix and the
    // loop would remove it.
    IServerSession* fresh = NewSessionLocked(connection, request);
    if (session) {
        // The value objects change owner but not address, so pointers already fetched stay valid
        // while the new session keeps them. Other requests that hold the old session find it
        // without values.
        fresh->m_values = std::move(session->m_values);
        session->m_values.clear();
        session->m_listed = false;
        // The caller's reference to the old session ends here, and the one to the new session
        // replaces it. If other requests still hold the old one, their last release deletes it.
        if (--session->m_references <= 0)
            DeleteSessionLocked(session);
    }
    return fresh;
}

// Counts the sessions a cookie can still reach; ended ones that wait for their last release are in
// the list but left out.
int IServer::GetSessionCount()
{
    std::lock_guard<CheckedRecursiveMutex> lock(m_lock);
    int n = 0;
    for (auto& s : m_sessions)
        if (s->m_listed)
            ++n;
    return n;
}
