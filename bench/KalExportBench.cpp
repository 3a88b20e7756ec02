// iCalendar export throughput: 100,000 calendar objects (appointments, some recurring, all-day
// events and tasks, with notes, reminders and texts that need escaping) written by
// KalExportVCal into memory and into a file, beside the iCalendar library serialising the same
// events from its component tree (built once, outside the timing). At the end the rates are
// printed side by side with their ratio to the library's.
#include <benchmark/benchmark.h>

#include "BenchRateReporter.h"

#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KalExportVCal.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"

namespace {

// Serves one fixed, deterministic set of objects to three timed passes, so their rates differ by
// the serialiser and not by the input. Objects() builds the set on first use and keeps it for the
// whole run. The two writer passes feed it through WriteAll, while LibraryCalendar translates it
// by hand into a component tree, so a change to the generated data usually needs a matching change
// there. Each pass hands the bytes of a single iteration to Report, and main reads the resulting
// rates back from the reporter by benchmark name.
constexpr size_t ObjectCount = 100000;
constexpr int32_t Kal = 7;

// Varies the note by index: every third one gets a line with two non-ASCII bytes, every fifth an
// unbroken run of 300 characters without a line end. Note 15 has both, note 1 neither.
std::string NoteOf(size_t i)
{
    std::string note = "Agenda for meeting " + std::to_string(i) + ":\r\n";
    note += "1. Review of last week's figures, comments; questions\r\n";
    // The literal is split after \xFC because a hex escape takes in all hex digits that follow,
    // and the "be" of the next word would become part of it.
    if (i % 3 == 0)
        note += "2. Budget \xFC"
                "bersicht \x80 planning for the next quarter, with the whole team present\r\n";
    if (i % 5 == 0)
        note += std::string(300, 'x');
    return note;
}

// Days stop at 28, so the date is valid in every month. The month advances every 28 objects and
// the year every 336 (28 * 12), and the dates repeat after four years. For example, i = 365 gives
// day 2, month 2, year 2027.
XDatum DayOf(size_t i)
{
    return XDatum(1 + int(i % 28), 1 + int((i / 28) % 12), 2026 + int((i / 336) % 4));
}

const std::vector<std::unique_ptr<OmbraObject>>& Objects()
{
    // The static's initialiser runs once, on the first call; later calls only return the
    // reference, which stays valid until the program ends.
    static const std::vector<std::unique_ptr<OmbraObject>> objects = [] {
        std::vector<std::unique_ptr<OmbraObject>> v;
        v.reserve(ObjectCount);
        for (size_t i = 0; i < ObjectCount; ++i) {
            const std::string text =
                "Object " + std::to_string(i) + ", project meeting; room " + std::to_string(i % 40);
            std::unique_ptr<OmbraObject> o;
            // The last digit of the index picks the kind: 50,000 single appointments, 10,000
            // recurring ones, 20,000 events and 20,000 tasks.
            switch (i % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4: {
                auto t = std::make_unique<OmbraTermin>();
                t->SetDatum(DayOf(i));
                // Both hours use the same i % 9, so an appointment lasts 90 minutes and stays
                // within its day: from 8:00-9:30 up to 16:00-17:30.
                t->SetVon(XTime(8 + int(i % 9), 0));
                t->SetBis(XTime(9 + int(i % 9), 30));
                t->SetText(String(text.c_str()));
                o = std::move(t);
                break;
            }
            case 5: {
                auto t = std::make_unique<OmbraTerminW>();
                t->SetVon(XTime(9, 0));
                t->SetBis(XTime(9, 30));
                t->SetText(String(text.c_str()));
                // LibraryCalendar states this series as a literal RRULE (weekly on MO, WE, FR, 20
                // times), so these parameters and that string must change together.
                t->SetTypW(2);
                t->SetParamW(0, 1);
                t->SetParamW(1, 1 | 4 | 16);
                t->SetBeginW(DayOf(i));
                t->SetMaxZahlW(20);
                o = std::move(t);
                break;
            }
            case 6:
            case 7: {
                auto e = std::make_unique<OmbraEreignis>();
                e->SetVon(DayOf(i));
                e->SetBis(DayOf(i) + 2);
                e->SetText(String(text.c_str()));
                o = std::move(e);
                break;
            }
            default: {
                auto a = std::make_unique<OmbraAufgabe>();
                a->SetVon(DayOf(i));
                a->SetBis(DayOf(i) + 5);
                // Only indexes ending in 8 or 9 arrive here, so the priority is 8 or 9 and never
                // 0.
                a->SetPrioritaet(int(i % 10));
                a->SetText(String(text.c_str()));
                o = std::move(a);
                break;
            }
            }
            // Ids run from 1 to 100,000, so none is 0 and none repeats.
            o->SetId(int32_t(i + 1), 0);
            o->GetIdList().AddId(Kal);
            o->SetSeqNoChange(int32_t(i % 7));
            o->SetLastModified(XDatum(1, 12, 2026), XTime(10, 0));
            o->SetNotiz(NoteOf(i).c_str());
            // Even indexes get a reminder. Recurring appointments have indexes ending in 5, so
            // none of them has one.
            if (i % 2 == 0) {
                OmbraErinnerung& r = o->GetErinnerung();
                r.SetValid(1);
                r.SetParam(15);
                r.SetMode(0);
            }
            v.push_back(std::move(o));
        }
        return v;
    }();
    return objects;
}

// Held in a static so that the timed loops don't construct the string for each object. The
// library's UIDs contain this text and the 7 of Kal as literals.
const String& UniqueId()
{
    static const String id("8F3A21C7");
    return id;
}

// Returns ObjectCount on success and 0 at the first object that fails, so callers compare with
// ObjectCount. The writer must already be open, and closing it is left to the caller.
size_t WriteAll(KalExportVCal& w)
{
    for (const auto& o : Objects())
        if (!w.WriteObject(*o, Kal, UniqueId(), 0))
            return 0;
    return Objects().size();
}

void Report(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ObjectCount));
}

void BM_Writer(benchmark::State& state)
{
    // Builds the objects before the loop starts the timer; otherwise the first iteration would
    // include their construction.
    Objects();
    size_t bytes = 0;
    for (auto _ : state) {
        KalExportVCal w;
        w.OpenMemory(KalExportVCal::ICalendar20);
        // The text is read only after CloseFile has succeeded. On a failure the function returns
        // without Report, so no rate is set from a partial text.
        if (WriteAll(w) != ObjectCount || !w.CloseFile()) {
            state.SkipWithError("the writer failed");
            return;
        }
        bytes = w.GetMemoryText().size();
        benchmark::DoNotOptimize(w.GetMemoryText().data());
    }
    Report(state, bytes);
}

void BM_WriterFile(benchmark::State& state)
{
    Objects();
    const std::string path = (std::filesystem::temp_directory_path() / "kalexport-bench.ics").string();
    size_t bytes = 0;
    for (auto _ : state) {
        KalExportVCal w;
        if (!w.OpenFile(path.c_str(), KalExportVCal::ICalendar20) || WriteAll(w) != ObjectCount || !w.CloseFile()) {
            state.SkipWithError(w.GetErrorText().c_str());
            return;
        }
    }
    // Read once, from the file the last iteration left, and therefore before the remove; Report
    // multiplies it by the iterations.
    bytes = size_t(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    Report(state, bytes);
}

// ---- The same events as the library's component tree -------------------------------------

icaltimetype DateOf(XDatum d)
{
    icaltimetype t = icaltime_null_date();
    t.year = d.GetYear();
    t.month = d.GetMonth();
    t.day = d.GetDay();
    t.is_date = 1;
    return t;
}

// No time zone is set, so the library writes a local time with neither a Z nor a TZID.
icaltimetype DateTimeOf(XDatum d, XTime time)
{
    icaltimetype t = icaltime_null_time();
    t.year = d.GetYear();
    t.month = d.GetMonth();
    t.day = d.GetDay();
    t.hour = time.GetHour();
    t.minute = time.GetMinute();
    t.second = time.GetSecond();
    t.is_date = 0;
    return t;
}

// The caller owns the returned tree. Adding a property or component hands it to its parent, so one
// icalcomponent_free on the calendar releases everything.
icalcomponent* LibraryCalendar()
{
    icalcomponent* cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//Tidora//Tidora Calendar//EN"));
    icaltimetype stamp = icaltime_from_string("20261217T060000Z");
    icaltimetype modified = icaltime_from_string("20261201T090000Z");
    for (const auto& o : Objects()) {
        const KalObjectType kind = o->GetKalObjectType();
        icalcomponent* c = kind == KalObjectAufgabe ? icalcomponent_new_vtodo() : icalcomponent_new_vevent();
        std::string uid = "T" + std::to_string(o->GetId()) + "K7P8F3A21C7@tidora.object";
        icalcomponent_add_property(c, icalproperty_new_uid(uid.c_str()));
        icalcomponent_add_property(c, icalproperty_new_dtstamp(stamp));
        icalcomponent_add_property(c, icalproperty_new_sequence(o->GetSeqNoChange()));
        icalcomponent_add_property(c, icalproperty_new_lastmodified(modified));
        String text;
        if (kind == KalObjectTermin || kind == KalObjectTerminW) {
            const auto& t = static_cast<const OmbraTermin&>(*o);
            // A recurring appointment takes its day from the series' begin, because Objects() sets
            // no SetDatum for it.
            XDatum day = kind == KalObjectTerminW ? static_cast<const OmbraTerminW&>(t).GetBeginW() : t.GetDatum();
            icalcomponent_add_property(c, icalproperty_new_dtstart(DateTimeOf(day, t.GetVon())));
            icalcomponent_add_property(c, icalproperty_new_dtend(DateTimeOf(day, t.GetBis())));
            if (kind == KalObjectTerminW)
                icalcomponent_add_property(c,
                                           icalproperty_new_from_string("RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=20"));
            text = t.GetText();
        } else if (kind == KalObjectEreignis) {
            const auto& e = static_cast<const OmbraEreignis&>(*o);
            icalcomponent_add_property(c, icalproperty_new_dtstart(DateOf(e.GetVon())));
            // DTEND is exclusive for all-day events, while GetBis() is the last day: an event from
            // the 1st to the 3rd ends on the 4th here.
            icalcomponent_add_property(c, icalproperty_new_dtend(DateOf(e.GetBis() + 1)));
            text = e.GetText();
        } else {
            const auto& a = static_cast<const OmbraAufgabe&>(*o);
            icalcomponent_add_property(c, icalproperty_new_dtstart(DateOf(a.GetVon())));
            icalcomponent_add_property(c, icalproperty_new_due(DateOf(a.GetBis())));
            // iCalendar counts 1 as the highest priority, so the scale is turned round: 9 becomes
            // 1 and 8 becomes 2.
            if (a.GetPrioritaet() > 0)
                icalcomponent_add_property(c, icalproperty_new_priority(10 - a.GetPrioritaet()));
            text = a.GetText();
        }
        // The library takes UTF-8; the texts here are ASCII but for the note's two characters.
        icalcomponent_add_property(c, icalproperty_new_summary(text.GetS()));
        std::string note = o->GetNotiz();
        // The bytes put in contain neither \xFC nor \x80, so the scan can walk on through them
        // without replacing anything twice.
        for (size_t k = 0; k < note.size(); ++k) {
            if (note[k] == '\xFC')
                note.replace(k, 1, "\xC3\xBC");
            else if (note[k] == '\x80')
                note.replace(k, 1, "\xE2\x82\xAC");
        }
        icalcomponent_add_property(c, icalproperty_new_description(note.c_str()));
        icalcomponent_add_property(c, icalproperty_new_class(ICAL_CLASS_PUBLIC));
        icalproperty* type = icalproperty_new_x("0");
        icalproperty_set_x_name(type, "X-TIDORATYPE");
        icalcomponent_add_property(c, type);
        icalproperty* ask = icalproperty_new_x("0");
        icalproperty_set_x_name(ask, "X-TIDORAASK");
        icalcomponent_add_property(c, ask);
        if (o->GetErinnerung().GetValid()) {
            icalcomponent* alarm = icalcomponent_new_valarm();
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            // The trigger is in seconds, negative for before the start: the 15 set in Objects()
            // becomes -900.
            struct icaltriggertype trigger = icaltriggertype_from_int(-15 * 60);
            icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
            icalcomponent_add_property(alarm, icalproperty_new_description(text.GetS()));
            icalcomponent_add_component(c, alarm);
        }
        icalcomponent_add_component(cal, c);
    }
    return cal;
}

void BM_Library(benchmark::State& state)
{
    icalcomponent* cal = LibraryCalendar();
    size_t bytes = 0;
    for (auto _ : state) {
        // The _r variant returns a buffer the caller must free, so each iteration's time includes
        // the allocation, the strlen and the free.
        char* text = icalcomponent_as_ical_string_r(cal);
        bytes = std::strlen(text);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
    icalcomponent_free(cal);
    Report(state, bytes);
}

// main looks the results up under these names, so a renamed benchmark would drop out of the table.
BENCHMARK(BM_Writer)->Name("writer")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_WriterFile)->Name("writer-file")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Library)->Name("library")->Unit(benchmark::kMillisecond)->MinTime(3.0);

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("%zu objects\n", ObjectCount);
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto library = reporter.rates.find("library");
    std::printf("\n%-12s %12s %10s %12s\n", "", "objects/s", "MB/s", "x library");
    for (const char* name : {"writer", "writer-file", "library"}) {
        const auto it = reporter.rates.find(name);
        if (it == reporter.rates.end())
            continue;
        // The first rate is bytes per second and the second objects per second, so the ratio
        // compares bytes: 200 MB/s beside the library's 100 MB/s prints 2.00. It is 0 if the
        // library's benchmark did not run, for instance because of a filter.
        const double ratio = library != reporter.rates.end() ? it->second.first / library->second.first : 0.0;
        std::printf("%-12s %12.0f %10.1f %12.2f\n", name, it->second.second, it->second.first / 1e6, ratio);
    }
    benchmark::Shutdown();
    return 0;
}
