// The Outlook synchronisation against our Outlook stand-in (native automation shell), with
// mixed calendar entries (60% appointments, 20% events, 20% tasks), for some rounds, each on
// a fresh data folder and store:
//   (4) the calendar engine's own flushed saves of the entries (how they are made),
//   (1) the first run (every entry goes to Outlook),
//   (2) a second run without changes (it only detects),
//   (3) the stand-in's raw enumeration of the same items through the same automation
//       interface: every property a transfer reads, and the user properties, no logic.
// Goals: (2) at most 10% of (1); (1) - (4) at most 5 x (3).
// TIDORA_BENCH_COUNT (default 10000) and TIDORA_BENCH_ROUNDS (default 5) change the size.
// In the Windows build (outlook_sync_com_bench, run under Wine) the same rounds go through COM
// to the stand-in's in-process server, registered with regsvr32 as the client reaches Outlook.
// That server stays loaded with its store once a process has used it, so there every round
// runs in a process of its own (the program started again with --round), which prints its four
// figures for the first one to collect.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "BenchFigures.h"
#include "KalDataFolder.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OutlookAutomation.h"
#include "OutlookScripts.h"
#include "OutlookStore.h"
#include "OutlookSync.h"
#ifdef _WIN32
#include "ComAutomation.h"
#include "OutlookStandInServer_win32.h"
#endif

namespace {

// How the synchronisation reaches the stand-in: its native automation shell, or COM.
std::shared_ptr<AutomationProvider> Provider()
{
#ifdef _WIN32
    return CreateComAutomationProvider();
#else
    return outlook::CreateOutlookAutomationProvider();
#endif
}

int Env(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

const char* const kEnumerate = R"(call initcom
outlook:=createinstance("Outlook.Application")
namespace:=invoke(outlook,"GetNameSpace","MAPI")
f:=invoke(namespace,"GetDefaultFolder",9)
folder:=1
while folder<=2
  items:=propget(f,"Items")
  itemcount:=propget(items,"Count")
  index:=1
  while index<=itemcount
    object:=invoke(items,"Item",index)
    if folder=1 then
      isrecurring:=propget(object,"IsRecurring")
      start:=propget(object,"Start")
      ende:=propget(object,"End")
      duration:=propget(object,"Duration")
      alldayevent:=propget(object,"AllDayEvent")
      location:=propget(object,"Location")
      organizer:=propget(object,"Organizer")
      resource:=propget(object,"Resources")
      reminderminutes:=propget(object,"ReminderMinutesBeforeStart")
      responserequested:=propget(object,"ResponseRequested")
      responsestatus:=propget(object,"ResponseStatus")
    else
      complete:=propget(object,"Complete")
      start:=propget(object,"StartDate")
      ende:=propget(object,"DueDate")
      remindertime:=propget(object,"ReminderTime")
      responsestatus:=propget(object,"ResponseState")
      importance:=propget(object,"Importance")
    endif
    entryid:=propget(object,"EntryId")
    subject:=propget(object,"Subject")
    body:=propget(object,"Body")
    reminderset:=propget(object,"ReminderSet")
    lastmodified:=propget(object,"LastModificationTime")
    recurrencestate:=propget(object,"RecurrenceState")
    ups:=propget(object,"UserProperties")
    up:=invoke(ups,"Item",1)
    name:=propget(up,"Name")
    value:=propget(up,"Value")
    index:=index+1
  endwhile
  f:=invoke(namespace,"GetDefaultFolder",13)
  folder:=folder+1
endwhile
call closecom
quit
)";

}   // namespace

namespace {

// The four timings of one round, in seconds: saves, first run, second run, enumeration.
struct RoundFigures {
    double saves = 0, first = 0, second = 0, enumerate = 0;
};

// A fresh data folder and store, the entries saved, two runs and the enumeration. 0 or the
// step that failed.
int RunRound(int count, RoundFigures& out)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tidora_outlook_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    KalDataFolder data;
    if (!data.Open(dir.string()).empty())
        return 1;
    const std::string store = (dir / "outlook.txt").string();
#ifdef _WIN32
    // The server finds its store through the variable (read when it is loaded).
    SetEnvironmentVariableA("TIDORA_OUTLOOK_STORE", store.c_str());
#else
    std::string error;
    if (outlook::OutlookStore::Instance().Open(store, error) != 0)
        return 1;
#endif
    OmbraKalender& kal = data.Engine();
    const XDatum day(1, 1, 2025);

    BenchClock::time_point t = BenchClock::now();
    for (int i = 0; i < count; ++i) {
        std::string text = "Entry " + std::to_string(i);
        int family = i % 5;
        if (family < 3) {
            auto o = kal.CreateTermin();
            o->SetText(String(text.c_str()));
            o->SetDatum(day + i % 365);
            o->SetVon(XTime(8 + i % 9, 0));
            o->SetBis(XTime(9 + i % 9, 0));
            kal.SaveObject(o.get());
        } else if (family == 3) {
            auto o = kal.CreateEreignis();
            o->SetText(String(text.c_str()));
            o->SetVon(day + i % 365);
            o->SetBis(day + i % 365 + 1);
            kal.SaveObject(o.get());
        } else {
            auto o = kal.CreateAufgabe();
            o->SetText(String(text.c_str()));
            o->SetVon(day + i % 365);
            o->SetBis(day + i % 365 + 3);
            kal.SaveObject(o.get());
        }
    }
    out.saves = BenchSeconds(t);

    for (double* figure : {&out.first, &out.second}) {
        OutlookSync sync(&kal, data.ImportKal(), Provider());
        sync.Options().kalId = data.ImportKal();
        sync.SetRefPrefix(OutlookSync::RefPrefix(0));
        t = BenchClock::now();
        if (sync.Run().Length() != 0)
            return 2;
        *figure = BenchSeconds(t);
    }

    OutlookSync host(nullptr, 0, Provider());
    t = BenchClock::now();
    host.RunScript(kEnumerate);
    out.enumerate = BenchSeconds(t);
    int32_t index = 0;
    if (host.GetLong("index", index) != 0)
        return 4;

#ifdef _WIN32
    // What the server stored, read from its file (it keeps the file open and its journal
    // flushed record by record).
    std::string error;
    outlook::OutlookStore& own = outlook::OutlookStore::Instance();
    if (own.Open(store, error) != 0)
        return 3;
#else
    outlook::OutlookStore& own = outlook::OutlookStore::Instance();
#endif
    const size_t stored = own.Count(outlook::CalendarFolder) + own.Count(outlook::TasksFolder);
    own.Open("", error);
    if (stored != size_t(count))
        return 3;
    data.Close();
    std::error_code ec;   // under COM the server, still loaded, keeps its store open
    std::filesystem::remove_all(dir, ec);
    return 0;
}

#ifdef _WIN32
// One round in a process of its own: its figures, read from the line it prints.
int RunRoundApart(int count, RoundFigures& out)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return 5;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string command = std::string("\"") + self + "\" --round " + std::to_string(count);
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return 5;
    }
    std::string text;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(readEnd);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (code != 0)
        return int(code);
    return std::sscanf(text.c_str(), "round %lf %lf %lf %lf", &out.saves, &out.first, &out.second, &out.enumerate) == 4
               ? 0
               : 6;
}

#endif

}   // namespace

int main(int argc, char** argv)
{
    const int count = Env("TIDORA_BENCH_COUNT", 10000);
    const int rounds = Env("TIDORA_BENCH_ROUNDS", 5);
#ifdef _WIN32
    if (argc == 3 && std::strcmp(argv[1], "--round") == 0) {
        RoundFigures f;
        int rc = RunRound(std::atoi(argv[2]), f);
        if (rc == 0)
            std::printf("round %.6f %.6f %.6f %.6f\n", f.saves, f.first, f.second, f.enumerate);
        return rc;
    }
    if (!RegisterStandInServer()) {
        std::fprintf(stderr, "the stand-in's server could not be registered\n");
        return 1;
    }
#else
    (void)argc;
    (void)argv;
#endif
    BenchFigures saves, first, second, enumerate;
    for (int round = 0; round < rounds; ++round) {
        RoundFigures f;
#ifdef _WIN32
        int rc = RunRoundApart(count, f);
#else
        int rc = RunRound(count, f);
#endif
        if (rc != 0) {
            std::fprintf(stderr, "round %d failed at step %d\n", round + 1, rc);
            return rc;
        }
        saves.Add(f.saves);
        first.Add(f.first);
        second.Add(f.second);
        enumerate.Add(f.enumerate);
    }
    auto line = [](const char* what, const BenchFigures& f) {
        std::printf("%-44s median %8.3f s  (min %.3f, max %.3f)\n", what, f.Median(), f.Min(), f.Max());
    };
    std::printf("%d mixed entries, %d rounds%s\n", count, rounds,
#ifdef _WIN32
                ", through COM"
#else
                ""
#endif
    );
    line("(1) first run", first);
    line("(2) second run, no changes", second);
    line("(3) raw enumeration through automation", enumerate);
    line("(4) the engine's flushed saves", saves);
    std::printf("(2)/(1) = %.3f (goal at most 0.10); ((1)-(4))/(3) = %.2f (goal at most 5)\n",
                second.Median() / first.Median(), (first.Median() - saves.Median()) / enumerate.Median());
    return 0;
}
