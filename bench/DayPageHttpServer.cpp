// day_page_http_server: the worker's web server with the browser interface (the login, date,
// settings, search and edit actions and the page generators) on a fresh data folder holding
// the benchmark's busy day today (DayPageBenchData.h): three calendars, twenty appointments,
// tasks and events. The login "admin" with the password "bench" may use the browser. For
// bench/day_page_wrk.sh, which logs in and measures the day page with the session's cookie.
//
//   day_page_http_server <content folder> [--max-clients N] [--seconds S]
//
// Listens on 127.0.0.1 on a free port, printed as "plain port N" once it listens; runs until
// it is ended (SIGINT, SIGTERM) or S seconds have passed. No log lines per request.
#include "AddDispatcher.h"
#include "BenchDataFolder.h"
#include "BrowserActions.h"
#include "DayPageBenchData.h"
#include "EditActions.h"
#include "KalPassword.h"
#include "KalWebServer.h"
#include "OmbraLogin.h"
#include "ToolOptions.h"
#include "WebGenerators.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

std::atomic<int> g_end{0};

void OnSignal(int)
{
    g_end = 1;
}

const char Usage[] = "usage: day_page_http_server <content folder> [--max-clients N] [--seconds S]\n";

}   // namespace

int main(int argc, char** argv)
{
    ToolOptions args(argc, argv, {{"--max-clients", true}, {"--seconds", true}});
    if (!args.Ok() || args.Operands().size() != 1)
        return args.UsageExit(Usage);
    long maxClients = 1000, seconds = 0;
    for (auto [option, value] : {std::pair{"--max-clients", &maxClients}, std::pair{"--seconds", &seconds}}) {
        const char* text = args.Value(option);
        if (text && !ToolOptions::ParseNumber(text, *value)) {
            std::fprintf(stderr, "day_page_http_server: %s wants a number, not \"%s\"\n", option, text);
            return 2;
        }
    }
    BenchDataFolder data("tidora_day_page_http");
    KalPassword::SetIterations(1000);
    FileSet* fs = DataBase::GetFileset(30);
    int32_t admin = 0, first = 0;
    if (OmbraKalender::CreateDatabase(fs, "admin", "bench", "Main", &admin, &first) != 0)
        return 1;
    {
        OmbraLogin login(fs, admin);
        login.SetRechte(login.GetRechte() | KalLoginRechtWeb);
        if (login.Save(fs) != 0)
            return 1;
        OmbraKalender engine(fs);
        OmbraLogin self(fs, admin);
        engine.SetAktLogin(&self);
        XDatum today;
        today.SetLocal();
        MakeBenchDay(engine, first, today);
    }

    KalWebServer server(nullptr, 0);
    server.port = 0;
    server.tlsPort = 0;
    server.listenAddress = "127.0.0.1";
    server.contentFolder = args.Operands()[0];
    server.maxClients = int(maxClients);
    server.errorMask = 3;
    server.SetKalenderFactory([fs] { return std::make_unique<OmbraKalender>(fs); });
    AddDispatcher& dispatcher = AddDispatcher::InstallInto(server);
    InstallBrowserActions(dispatcher, server);
    InstallEditActions(dispatcher, server);
    InstallWebTags(server);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    server.Start();
    bool shown = false;
    auto start = std::chrono::steady_clock::now();
    while (!g_end.load()) {
        if (!shown && server.GetListeningPort(0)) {
            std::printf("plain port %d\n", server.GetListeningPort(0));
            std::fflush(stdout);
            shown = true;
        }
        if (seconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(seconds))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.Stop();
    std::printf("stopped\n");
    return 0;
}
