/*
 * Runs the engine on a loopback port inside the test process and talks to it through real sockets.
 * A test sets options on the server, calls StartAndWait, then connects clients to the ports that
 * GetListeningPort reports. Requests reach the test handlers or tag functions on the engine's
 * side, and the client cuts the returned bytes into answers by Content-Length. The server's log is
 * shared between the engine and the test, so it is read and written under one lock. Small helpers
 * supply test data and temporary files.
 */
#pragma once
// Shared pieces of the engine tests: a server with a few handlers and tags, a content folder
// made for the test, and a raw HTTP client over a real loopback socket.
#include "HttpText.h"
#include "IServer.h"
#include "SysSslSocket.h"
#include "TagDispatcher.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webtest {

inline std::string TestDataPath(const std::string& relative)
{
    std::string root = TIDORA_TESTDATA;
#ifdef _WIN32
    // An absolute Unix path such as /src/data becomes Z:/src/data, because Wine shows the Unix
    // root as drive Z.
    if (!root.empty() && root[0] == '/')
        root = "Z:" + root;
#endif
    return root + "/" + relative;
}

inline std::string ReadFile(const std::string& path)
{
    // Binary mode keeps \r\n as it is, so contents can be compared byte for byte. A file that
    // can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A folder of its own below the temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        // The clock value alone could repeat for two folders made in the same tick; the counter
        // keeps them apart within the process.
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("tidora-web-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                std::to_string(++counter));
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        // With an error code, remove_all reports failure instead of throwing, which would end the
        // program from a destructor. A folder that can't be removed stays behind.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// The engine with a test's handlers: ".add" urls answer with a dump of the request (method,
// url, parameters, body), tags come from a dispatcher, and log lines are kept.
class TestServer : public IServer {
public:
    struct Counter : SessionValue {
        int value = 0;
    };

    TestServer()
    {
        // LogError keeps a line when its level shares a bit with this mask: level 4 passes 15 but
        // not 3. Tests may change the masks before starting.
        errorMask = 15;
        informationMask = 0;
        // Port 0 lets the system choose a free port, so the real number has to come from
        // GetListeningPort after the start.
        port = 0;
        tlsPort = 0;
        listenAddress = "127.0.0.1";
        tags.Add("Upper", [](const char* tag, IServerConnection*, IServerRequest*, OutputBuffer* out) {
            // Skips the five letters of "Upper"; the rest of the tag is the argument, so
            // "Upperabc" puts out "ABC". Only a to z are changed.
            std::string text = tag + 5;
            for (char& c : text)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            out->Append(text.data(), text.size());
            return 1;
        });
        tags.Add("Param", [](const char* tag, IServerConnection*, IServerRequest* request, OutputBuffer* out) {
            const RequestField* f = FindParameter(request->parameters, tag + 5, 0);
            // A missing parameter and one without a value both show as "(none)".
            std::string text = f && f->hasValue ? HtmlAttributeText(f->value.c_str()) : "(none)";
            out->Append(text.data(), text.size());
            return 1;
        });
        tags.Add("Redirect", [this](const char*, IServerConnection* c, IServerRequest* r, OutputBuffer*) {
            SendRedirect(c, r, "/elsewhere.htm");
            return 0;
        });
    }
    // Stops here and not later, because the engine calls the overrides below, which use tags and
    // the log; both are gone once this destructor has finished.
    ~TestServer() override { Stop(); }

    int HandleDynamicRequest(IServerConnection* connection, IServerRequest* request) override
    {
        // The url is compared with a backslash: a request for /echo.add arrives here as \echo.add,
        // with the query already split off into parameters.
        if (EqualsNoCase(request->url.c_str(), "\\echo.add")) {
            std::string body = "method=" + request->method + "\nurl=" + request->url + "\n";
            for (const RequestField& p : request->parameters)
                body += "param[" + p.name + "]" + (p.hasValue ? "=" + p.value : std::string(" (no value)")) + "\n";
            body += "bodyLength=" + std::to_string(request->bodyLength) + "\n";
            // Larger bodies are reported by length only, so a 2000000 byte upload gets a short
            // answer.
            if (request->bodyLength > 0 && request->bodyLength < 1000)
                body += "body=" + std::string(request->Body(), size_t(request->bodyLength)) + "\n";
            // extraHeaders goes in front of the blank line, so each header in it has to bring its
            // own \r\n.
            std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                                 request->extraHeaders + "\r\n" + body;
            connection->Write(answer.data(), int(answer.size()));
            return 1;
        }
        if (EqualsNoCase(request->url.c_str(), "\\slow.add")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nslow";
            connection->Write(answer, int(sizeof answer - 1));
            return 1;
        }
        if (EqualsNoCase(request->url.c_str(), "\\count.add") || EqualsNoCase(request->url.c_str(), "\\login.add")) {
            // A session value that counts the requests of its session; "login" renews the session.
            IServerSession* session = GetSession(connection, request);
            // The renewed session replaces the pointer, and everything after this, including the
            // release, must use the new one.
            if (EqualsNoCase(request->url.c_str(), "\\login.add"))
                session = RenewSession(connection, request, session);
            // The cast holds because "count" is only ever set a few lines below, and always to a
            // Counter.
            auto* counter = static_cast<Counter*>(GetSessionValue(session, "count"));
            if (!counter) {
                counter = new Counter();
                SetSessionValue(session, "count", counter);
            }
            // The number is copied while the session is still held; the counter isn't touched
            // after ReleaseSession.
            int n = ++counter->value;
            ReleaseSession(session);
            std::string body = "count=" + std::to_string(n);
            std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                                 request->extraHeaders + "\r\n" + body;
            connection->Write(answer.data(), int(answer.size()));
            return 1;
        }
        if (EqualsNoCase(request->url.c_str(), "\\redirect.add")) {
            const RequestField* to = FindParameter(request->parameters, "to", 0);
            // Without a usable "to" the redirect is asked for with an empty target.
            return SendRedirect(connection, request, to && to->hasValue ? to->value.c_str() : "");
        }
        return IServer::HandleDynamicRequest(connection, request);
    }

    int ReplaceTag(const char* tag, IServerConnection* connection, IServerRequest* request,
                   OutputBuffer* output) override
    {
        // The lambda names IServer:: explicitly, since a plain ReplaceTag call would be virtual
        // and come straight back here.
        return tags.Dispatch(tag, connection, request, output,
                             [this](const char* t, IServerConnection* c, IServerRequest* r, OutputBuffer* o) {
                                 return IServer::ReplaceTag(t, c, r, o);
                             });
    }

    void LogError(int level, const char* text) override
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        if (level & errorMask)
            m_log.push_back(std::to_string(level) + " " + text);
    }
    void LogInfo(int level, const char* text) override
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        if (level & informationMask)
            m_log.push_back("info " + std::to_string(level) + " " + text);
    }

    // Waits until a log line holds the text; true when it came within the time.
    bool WaitForLog(const std::string& part, int milliseconds = 5000)
    {
        // Each pass searches the whole log, so an older matching line succeeds at once; call
        // ClearLog first to wait for a new one. The log is checked at least once, even with a time
        // of 0.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do {
            {
                // The lock ends with this block, before the sleep, so that the engine can add
                // lines meanwhile.
                std::lock_guard<std::mutex> lock(m_logLock);
                for (const auto& l : m_log)
                    if (l.find(part) != std::string::npos)
                        return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    std::vector<std::string> Log()
    {
        // Returns a copy, which the test can walk through while the engine goes on logging.
        std::lock_guard<std::mutex> lock(m_logLock);
        return m_log;
    }
    void ClearLog()
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        m_log.clear();
    }

    // Starts and waits until the listeners listen; the ports are then known.
    bool StartAndWait(bool waitForTls = true)
    {
        Start();
        // 500 rounds of 10 ms give the listeners about five seconds.
        for (int i = 0; i < 500; ++i) {
            // Mode 1 doesn't wait for the plain port, mode 0 doesn't wait for the TLS port, and
            // mode 2 waits for both. Pass waitForTls as false when the TLS listener is expected to
            // fail, or the wait runs out.
            bool plain = tlsMode == 1 || GetListeningPort(0) != 0;
            bool tls = tlsMode == 0 || !waitForTls || GetListeningPort(1) != 0;
            if (plain && tls)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TagDispatcher tags;

private:
    std::mutex m_logLock;
    std::vector<std::string> m_log;
};

// One HTTP answer as read from the wire.
struct Answer {
    std::string raw;   // head and body, byte for byte
    int status = 0;
    // Status line and headers, each with its \r\n, without the blank line.
    std::string head;
    std::string body;
    // Finds the first header of that name, ignoring case, and returns its value without leading
    // spaces, or an empty string. The search starts after the first \r\n and so skips the status
    // line.
    std::string Header(const char* name) const
    {
        size_t pos = 0;
        while ((pos = head.find("\r\n", pos)) != std::string::npos) {
            pos += 2;
            size_t colon = head.find(':', pos);
            size_t end = head.find("\r\n", pos);
            // The colon may belong to a later line; then this line has none and is passed over.
            // pos has already moved on, so the loop can't hang.
            if (colon == std::string::npos || end == std::string::npos || colon > end)
                continue;
            if (EqualsNoCase(head.substr(pos, colon - pos).c_str(), name)) {
                size_t v = colon + 1;
                while (v < end && head[v] == ' ')
                    ++v;
                return head.substr(v, end - v);
            }
        }
        return std::string();
    }
};

// A client connection that sends raw bytes and reads answers by their Content-Length.
class RawClient {
public:
    explicit RawClient(int port, int tls = 0) : m_socket(tls)
    {
        if (tls) {
            // The trust file has to be set before ConnectTo, where the connection is made.
            m_socket.SetTrustFile(TestDataPath("net/ca.pem").c_str());
        }
        connected = m_socket.ConnectTo("127.0.0.1", port, 10) == 0;
    }
    bool Send(const std::string& bytes) { return m_socket.Write(bytes.data(), int(bytes.size())) == 0; }

    // Reads one answer; status 0 when the connection ended before a whole head came.
    Answer Read(int timeoutSeconds = 10, bool headOnly = false)
    {
        // Bytes beyond this answer stay in m_pending for the next call, so several answers can
        // follow each other on one connection.
        Answer a;
        size_t headEnd;
        while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill(timeoutSeconds))
                return a;
        }
        // For "HTTP/1.1 200 OK", "Content-Length: 4" and the body "slow", headEnd is 34, the head
        // takes 36 bytes and the body starts at 38. The last \r\n is kept because Header needs it
        // to find the end of the last line.
        a.head = m_pending.substr(0, headEnd + 2);
        size_t bodyStart = headEnd + 4;
        // The status code follows the nine characters of "HTTP/1.1 ".
        a.status = std::atoi(a.head.c_str() + 9);
        // Without a Content-Length the body counts as empty and its bytes stay pending; ReadToEnd
        // can fetch them. headOnly is for answers that announce a length but send no body.
        size_t length = headOnly ? 0 : size_t(std::atol(a.Header("Content-Length").c_str()));
        while (m_pending.size() < bodyStart + length) {
            // If the connection ends early, the answer keeps its status and the part of the body
            // that came.
            if (!Fill(timeoutSeconds))
                break;
        }
        size_t available = m_pending.size() - bodyStart;
        a.body = m_pending.substr(bodyStart, length < available ? length : available);
        a.raw = m_pending.substr(0, bodyStart + a.body.size());
        m_pending.erase(0, bodyStart + a.body.size());
        return a;
    }
    // True when the server closes the connection (nothing more comes) within the time.
    bool ClosedByServer(int timeoutSeconds = 10)
    {
        // Unread bytes mean an answer is still waiting, so the socket isn't even asked.
        if (!m_pending.empty())
            return false;
        char buffer[256];
        int got = 0;
        int rc = m_socket.Read(buffer, sizeof buffer, &got, timeoutSeconds);
        // Data instead of a close gives false, but is kept for the next Read.
        if (rc == 0)
            m_pending.append(buffer, size_t(got));
        return rc == SysSocket::ErrClosed || rc == SysSocket::ErrReceive;
    }
    // Everything until the server closes (or the time runs out).
    std::string ReadToEnd(int timeoutSeconds = 10)
    {
        while (Fill(timeoutSeconds)) {}
        std::string all = m_pending;
        m_pending.clear();
        return all;
    }
    SysSslSocket& Socket() { return m_socket; }
    bool connected = false;

private:
    // Does one socket read and appends what came; on failure m_pending is unchanged. The time-out
    // applies to each call, so an answer in many pieces may take longer in total.
    bool Fill(int timeoutSeconds)
    {
        char buffer[8192];
        int got = 0;
        if (m_socket.Read(buffer, sizeof buffer, &got, timeoutSeconds) != 0)
            return false;
        m_pending.append(buffer, size_t(got));
        return true;
    }
    SysSslSocket m_socket;
    std::string m_pending;
};

}   // namespace webtest
