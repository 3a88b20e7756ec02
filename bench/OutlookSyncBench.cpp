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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFigures.h"
#include "KalDataFolder.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OutlookAutomation.h"
#include "OutlookScripts.h"
#include "OutlookStore.h"
#include "OutlookSync.h"

namespace {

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

} // namespace

int main()
{
    const int count = Env("TIDORA_BENCH_COUNT", 10000);
    const int rounds = Env("TIDORA_BENCH_ROUNDS", 5);
    BenchFigures saves, first, second, enumerate;
    for (int round = 0; round < rounds; ++round) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("tidora_outlook_bench_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        KalDataFolder data;
        if (!data.Open(dir.string()).empty())
            return 1;
        std::string error;
        if (outlook::OutlookStore::Instance().Open((dir / "outlook.txt").string(), error) != 0)
            return 1;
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
        saves.Add(BenchSeconds(t));

        for (BenchFigures* figures : {&first, &second}) {
            OutlookSync sync(&kal, data.ImportKal(), outlook::CreateOutlookAutomationProvider());
            sync.Options().kalId = data.ImportKal();
            sync.SetRefPrefix(OutlookSync::RefPrefix(0));
            t = BenchClock::now();
            if (sync.Run().Length() != 0)
                return 2;
            figures->Add(BenchSeconds(t));
        }
        if (outlook::OutlookStore::Instance().Count(outlook::CalendarFolder) +
                outlook::OutlookStore::Instance().Count(outlook::TasksFolder) != size_t(count))
            return 3;

        OutlookSync host(nullptr, 0, outlook::CreateOutlookAutomationProvider());
        t = BenchClock::now();
        host.RunScript(kEnumerate);
        enumerate.Add(BenchSeconds(t));
        int32_t index = 0;
        if (host.GetLong("index", index) != 0)
            return 4;

        outlook::OutlookStore::Instance().Open("", error);
        data.Close();
        std::filesystem::remove_all(dir);
    }
    auto line = [](const char* what, const BenchFigures& f) {
        std::printf("%-44s median %8.3f s  (min %.3f, max %.3f)\n", what, f.Median(), f.Min(), f.Max());
    };
    std::printf("%d mixed entries, %d rounds\n", count, rounds);
    line("(1) first run", first);
    line("(2) second run, no changes", second);
    line("(3) raw enumeration through automation", enumerate);
    line("(4) the engine's flushed saves", saves);
    std::printf("(2)/(1) = %.3f (goal at most 0.10); ((1)-(4))/(3) = %.2f (goal at most 5)\n",
                second.Median() / first.Median(), (first.Median() - saves.Median()) / enumerate.Median());
    return 0;
}
