// iserver_testserver: the HTTP engine on its own, serving a content folder with a few template
// tags, so that the engine can be tried with a browser, curl, wrk or the benchmark before the
// worker exists.
//
//   iserver_testserver <content folder> [--port N] [--tls-port N --cert NAME] [--tls-mode 0|1|2]
//                      [--address A] [--max-clients N] [--timeout S] [--log MASK] [--seconds S]
//
// Port 0 takes a free port; the ports are printed as "plain port N" and "tls port N" once
// the listeners listen. Without --seconds the server runs until it is ended (Ctrl-C).
//
// Tags: "CurrentDate" (today, month/day/year), "Time" (now, 12-hour clock), "Visits" (a counter
// kept in the session), "Param<name>" (a request parameter, escaped), "Escape<text>" (the text
// after the keyword, escaped). The url "/visit.add?JumpTo=<url>" counts a visit and redirects.
#include "HtmlHelpers.h"
#include "HttpText.h"
#include "IServer.h"
#include "TagDispatcher.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_end{0};

void OnSignal(int)
{
    g_end = 1;
}

struct Visits : SessionValue {
    int count = 0;
};

class DemoServer : public IServer {
public:
    DemoServer()
    {
        m_tags.Add("CurrentDate", [](const char*, IServerConnection*, IServerRequest*, OutputBuffer* out) {
            XDatum today;
            today.SetLocal();
            String text = HtmlDate(today);
            out->Append(text.GetS(), size_t(text.Length()));
            return 1;
        });
        m_tags.Add("Time", [](const char*, IServerConnection*, IServerRequest*, OutputBuffer* out) {
            XTime now;
            now.SetCurrent();
            String text = HtmlTime(now);
            out->Append(text.GetS(), size_t(text.Length()));
            return 1;
        });
        m_tags.Add("Visits", [this](const char*, IServerConnection* c, IServerRequest* r, OutputBuffer* out) {
            IServerSession* session = GetSession(c, r);
            auto* visits = static_cast<Visits*>(GetSessionValue(session, "Visits"));
            std::string text = std::to_string(visits ? visits->count : 0);
            ReleaseSession(session);
            out->Append(text.data(), text.size());
            return 1;
        });
        m_tags.Add("Param", [](const char* tag, IServerConnection*, IServerRequest* r, OutputBuffer* out) {
            const RequestField* f = FindParameter(r->parameters, tag + 5, 0);
            std::string text;
            if (f && f->hasValue)
                HtmlEscapeAppend(text, f->value.data(), f->value.size(), false);
            out->Append(text.data(), text.size());
            return 1;
        });
        m_tags.Add("Escape", [](const char* tag, IServerConnection*, IServerRequest*, OutputBuffer* out) {
            std::string text;
            HtmlEscapeAppend(text, tag + 6, std::strlen(tag + 6), false);
            out->Append(text.data(), text.size());
            return 1;
        });
    }
    ~DemoServer() override { Stop(); }

    int HandleDynamicRequest(IServerConnection* connection, IServerRequest* request) override
    {
        if (EqualsNoCase(request->url.c_str(), "\\visit.add")) {
            IServerSession* session = GetSession(connection, request);
            auto* visits = static_cast<Visits*>(GetSessionValue(session, "Visits"));
            if (!visits) {
                visits = new Visits();
                SetSessionValue(session, "Visits", visits);
            }
            ++visits->count;
            ReleaseSession(session);
            const RequestField* jump = FindParameter(request->parameters, "JumpTo", 0);
            const char* to = jump && jump->hasValue && !jump->value.empty() ? jump->value.c_str()
                                                                             : "/NoJumpTarget.htm";
            return SendRedirect(connection, request, to);
        }
        return IServer::HandleDynamicRequest(connection, request);
    }

    int ReplaceTag(const char* tag, IServerConnection* c, IServerRequest* r, OutputBuffer* out) override
    {
        return m_tags.Dispatch(tag, c, r, out, [this](const char* t, IServerConnection* cc, IServerRequest* rr,
                                                      OutputBuffer* o) { return IServer::ReplaceTag(t, cc, rr, o); });
    }

private:
    TagDispatcher m_tags;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: iserver_testserver <content folder> [--port N] [--tls-port N] [--cert NAME]\n"
                 "       [--tls-mode 0|1|2] [--address A] [--max-clients N] [--timeout S] [--log MASK]\n"
                 "       [--seconds S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    DemoServer server;
    server.contentFolder = argv[1];
    server.port = 8080;
    server.errorMask = 3;
    int seconds = 0;
    bool tlsModeGiven = false;
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (option == "--port")
            server.port = std::atoi(value);
        else if (option == "--tls-port")
            server.tlsPort = std::atoi(value);
        else if (option == "--cert")
            server.certificateName = value;
        else if (option == "--tls-mode") {
            server.tlsMode = std::atoi(value);
            tlsModeGiven = true;
        } else if (option == "--address")
            server.listenAddress = value;
        else if (option == "--max-clients")
            server.maxClients = std::atoi(value);
        else if (option == "--timeout")
            server.receiveTimeout = std::atoi(value);
        else if (option == "--log")
            server.errorMask = std::atoi(value);
        else if (option == "--seconds")
            seconds = std::atoi(value);
        else
            return Usage();
    }
    if (!tlsModeGiven && !server.certificateName.empty())
        server.tlsMode = 2;

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    server.Start();
    bool plainWanted = server.tlsMode == 0 || server.tlsMode == 2;
    bool tlsWanted = server.tlsMode == 1 || server.tlsMode == 2;
    bool plainShown = false, tlsShown = false;
    auto start = std::chrono::steady_clock::now();
    while (!g_end.load()) {
        if (plainWanted && !plainShown && server.GetListeningPort(0)) {
            std::printf("plain port %d\n", server.GetListeningPort(0));
            std::fflush(stdout);
            plainShown = true;
        }
        if (tlsWanted && !tlsShown && server.GetListeningPort(1)) {
            std::printf("tls port %d\n", server.GetListeningPort(1));
            std::fflush(stdout);
            tlsShown = true;
        }
        if (seconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(seconds))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.Stop();
    std::printf("stopped\n");
    return 0;
}
