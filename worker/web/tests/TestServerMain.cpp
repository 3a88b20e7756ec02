// iserver_testserver: the HTTP engine on its own, serving a content folder with a few template
// tags, so that the engine can be tried with a browser, curl, wrk or the benchmark before the
// worker exists.
//
//   iserver_testserver <content folder> [--port N] [--tls-port N --cert NAME] [--tls-mode 0|1|2]
//                      [--address A] [--max-clients N] [--timeout S] [--log MASK] [--seconds S]
//
// The server listens on 127.0.0.1 unless --address names another address (0.0.0.0: every one).
// Port 0 takes a free port; the ports are printed as "plain port N" and "tls port N" once
// the listeners listen. Without --seconds the server runs until it is ended (Ctrl-C).
//
// Tags: "CurrentDate" (today, month/day/year), "Time" (now, 12-hour clock), "Visits" (a counter
// kept in the session), "Param<name>" (a request parameter, escaped), "Escape<text>" (the text
// after the keyword, escaped). The url "/visit.add?JumpTo=<url>" counts a visit and redirects
// (without a JumpTo, to "/NoUrlGivenForJumpTo.htm" of the content folder).
#include "HtmlHelpers.h"
#include "HttpText.h"
#include "IServer.h"
#include "TagDispatcher.h"
#include "ToolOptions.h"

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
            const char* to =
                jump && jump->hasValue && !jump->value.empty() ? jump->value.c_str() : "/NoUrlGivenForJumpTo.htm";
            return SendRedirect(connection, request, to);
        }
        return IServer::HandleDynamicRequest(connection, request);
    }

    int ReplaceTag(const char* tag, IServerConnection* c, IServerRequest* r, OutputBuffer* out) override
    {
        return m_tags.Dispatch(tag, c, r, out,
                               [this](const char* t, IServerConnection* cc, IServerRequest* rr, OutputBuffer* o) {
                                   return IServer::ReplaceTag(t, cc, rr, o);
                               });
    }

private:
    TagDispatcher m_tags;
};

const char Usage[] = "usage: iserver_testserver <content folder> [--port N] [--tls-port N] [--cert NAME]\n"
                     "       [--tls-mode 0|1|2] [--address A] [--max-clients N] [--timeout S] [--log MASK]\n"
                     "       [--seconds S]\n";

}   // namespace

int main(int argc, char** argv)
{
    ToolOptions args(argc, argv,
                     {{"--port", true},
                      {"--tls-port", true},
                      {"--cert", true},
                      {"--tls-mode", true},
                      {"--address", true},
                      {"--max-clients", true},
                      {"--timeout", true},
                      {"--log", true},
                      {"--seconds", true}});
    if (!args.Ok() || args.Operands().size() != 1)
        return args.UsageExit(Usage);
    DemoServer server;
    server.contentFolder = args.Operands()[0];
    server.listenAddress = "127.0.0.1";
    if (const char* address = args.Value("--address"))
        server.listenAddress = address;
    if (const char* cert = args.Value("--cert"))
        server.certificateName = cert;
    long port = 8080, tlsPort = server.tlsPort, tlsMode = server.tlsMode, maxClients = server.maxClients;
    long timeout = server.receiveTimeout, errorMask = 3, seconds = 0;
    const struct {
        const char* option;
        long* value;
    } numbers[] = {
        {"--port", &port},       {"--tls-port", &tlsPort}, {"--tls-mode", &tlsMode}, {"--max-clients", &maxClients},
        {"--timeout", &timeout}, {"--log", &errorMask},    {"--seconds", &seconds}};
    for (const auto& number : numbers) {
        const char* text = args.Value(number.option);
        if (text && !ToolOptions::ParseNumber(text, *number.value)) {
            std::fprintf(stderr, "iserver_testserver: %s wants a number, not \"%s\"\n", number.option, text);
            return 2;
        }
    }
    server.port = int(port);
    server.tlsPort = int(tlsPort);
    server.tlsMode = int(tlsMode);
    server.maxClients = int(maxClients);
    server.receiveTimeout = int(timeout);
    server.errorMask = int(errorMask);
    const bool tlsModeGiven = args.Has("--tls-mode");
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
