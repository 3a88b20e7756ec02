// The Palm conduit on a handheld of 10,000 Datebook and 2,000 ToDo records and a calendar of the
// same size (10,000 appointments, a tenth of them weekly series, and 2,000 tasks), each round on
// fresh calendar data and a fresh handheld (the Sync Manager stand-in over a folder):
//   map   every record read from the stand-in and mapped to a new calendar object (the
//         conduit's unavoidable work: no lookups, links, fingerprints or saves)
//   slow  the first HotSync: every record read, matched, stored with its link and fingerprint,
//         and every desktop object sent to the handheld
//   fast  the next HotSync with nothing changed on either side
// Goals: fast <= 10% of slow; slow's rate (records per second) >= 25% of map's.
// PALM_BENCH_ROUNDS (default 5) and PALM_BENCH_SCALE (default 1.0: the sizes above) adjust it.
#include "ConduitSession.h"
#include "ConduitSettings.h"
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "KalPassword.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"
#include "PalmDatebookRecord.h"
#include "PalmDevice.h"
#include "PalmStandIn.h"
#include "PalmSyncApi.h"
#include "PalmToDoRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Sizes {
    int datebook = 10000;
    int todo = 2000;
};

// Ends the process at once. std::exit runs no destructors of local objects and the folder removal
// at the end of main is not reached, so a failed run leaves its data until the next run clears it.
void Fail(const char* what)
{
    std::fprintf(stderr, "palm_conduit_bench: %s\n", what);
    std::exit(1);
}

// Saves the desktop side in subtransactions of up to 2000 objects: the inner loop advances i, and
// the outer one only opens and commits the batches. With the default 12,000 objects that makes six
// commits. Indexes below n.datebook become appointments, the rest tasks.
void FillCalendar(OmbraKalender& k, int32_t kal, const Sizes& n)
{
    const XDatum first(1, 1, 2026);
    for (int i = 0; i < n.datebook + n.todo;) {
        if (DataBase::beginsubtransaction(0) != 0)
            Fail("transaction");
        for (int end = std::min(n.datebook + n.todo, i + 2000); i < end; ++i) {
            std::unique_ptr<OmbraObject> o;
            // Integer division spreads the objects over 730 days in index order. At the default
            // sizes the appointments take day offsets 0 to 608 (9999 * 730 / 12000) and the tasks
            // 608 to 729.
            XDatum day = first + (i * 730 / (n.datebook + n.todo));
            if (i >= n.datebook) {
                auto t = k.CreateAufgabe();
                t->SetVon(XDatum());
                t->SetBis(day);
                t->SetText(("Task " + std::to_string(i)).c_str());
                // Each branch hands its object to the base pointer, so the calendar assignment and
                // the save below are written once for all three kinds.
                o = std::move(t);
            } else if (i % 10 == 0) {
                auto t = k.CreateTerminW();
                t->SetTypW(2);
                t->SetParamW(0, 1);
                t->SetParamW(1, 1 << (i % 5));
                t->SetBeginW(day);
                t->SetMaxZahlW(12);
                t->SetVon(XTime(8, 0));
                t->SetBis(XTime(9, 0));
                t->SetText(("Weekly " + std::to_string(i)).c_str());
                o = std::move(t);
            } else {
                auto t = k.CreateTermin();
                t->SetDatum(day);
                // One-hour appointments, starting between 9:00 and 16:00 depending on i % 8.
                t->SetVon(XTime(9 + i % 8, 0));
                t->SetBis(XTime(10 + i % 8, 0));
                t->SetText(("Desk appointment " + std::to_string(i)).c_str());
                t->SetNotiz("Agenda:\r\n1. figures\r\n2. plans");
                o = std::move(t);
            }
            // The list is emptied before the id is added, so the object ends up in this calendar
            // alone, whatever ids it was created with.
            o->GetIdList().ClearList();
            o->GetIdList().AddId(kal);
            if (k.SaveObject(o.get()) != 0)
                Fail("save");
        }
        if (DataBase::endsubtransaction() != 0)
            Fail("commit");
    }
}

// Builds the handheld's records in memory and writes them to the folder with the one Save at the
// end. The folder must exist already; main creates it.
void FillHandheld(const std::string& folder, const Sizes& n)
{
    PalmDevice device(folder);
    device.userId = 0xbe4c;
    device.userName = "Bench";
    auto& datebook = device.databases["DatebookDB"];
    auto& todo = device.databases["ToDoDB"];
    const XDatum first(1, 1, 2026);
    for (int i = 0; i < n.datebook; ++i) {
        PalmDatebookRecord r;
        // Each database is spread over the full 730 days on its own count, so Datebook record i
        // does not fall on the same day as desktop appointment i: record 5000 is at offset 365,
        // appointment 5000 at 304.
        r.date = first + (i * 730 / n.datebook);
        r.start = XTime(7 + i % 10, 30);
        r.end = XTime(8 + i % 10, 0);
        r.description = "Palm entry " + std::to_string(i);
        // Notes, alarms and repeats follow different divisors, so the records carry them in
        // varying combinations: record 0 has all three, record 12 a note and an alarm, record 10
        // only the repeat.
        if (i % 3 == 0)
            r.note = "Bring the\nnotes";
        if (i % 4 == 0)
            r.alarm = {true, 0, 15};
        if (i % 10 == 0) {
            r.repeat.present = true;
            r.repeat.type = PalmDatebookRecord::Weekly;
            r.repeat.frequency = 1;
            r.repeat.repeatOn = uint8_t(1 << (1 + i % 5));
            // The repeat ends 84 days, or twelve weeks, after the record's date.
            r.repeat.endDate = r.date + 84;
        }
        PalmRawRecord d;
        if (r.Pack(d) != PalmPackOk)
            Fail("pack");
        // Only the recordSize bytes that Pack filled are copied, into a vector of their own, so d
        // can go out of scope with each pass.
        datebook.Add(std::vector<uint8_t>(d.data, d.data + d.recordSize), PalmRecModified);
    }
    for (int i = 0; i < n.todo; ++i) {
        PalmToDoRecord r;
        r.dueDate = first + (i * 730 / n.todo);
        r.priority = uint8_t(1 + i % 5);
        r.description = "Palm task " + std::to_string(i);
        PalmRawRecord d;
        if (r.Pack(d) != PalmPackOk)
            Fail("pack");
        todo.Add(std::vector<uint8_t>(d.data, d.data + d.recordSize), PalmRecModified);
    }
    if (device.Save() != 0)
        Fail("handheld");
}

// Reads every record of both databases and maps each to a new object.
size_t ReadAndMap(OmbraKalender& k, int32_t kal)
{
    PalmConduitHandle conduit = 0;
    if (SyncRegisterConduit(&conduit) != 0)
        Fail("register");
    // One buffer serves every read, so a record has to be unpacked before the next read overwrites
    // it.
    std::vector<uint8_t> buffer(PalmMaxRecordSize);
    size_t mapped = 0;
    for (const char* name : {"DatebookDB", "ToDoDB"}) {
        PalmDbHandle db = 0;
        if (SyncOpenDB(name, 0, &db, 0xD0) != 0)
            Fail("open");
        const bool todo = std::string(name) == "ToDoDB";
        for (uint16_t i = 0;; ++i) {
            PalmRawRecord r;
            r.dbHandle = db;
            r.recordIndex = i;
            r.data = buffer.data();
            r.bufferSize = uint32_t(buffer.size());
            // Any nonzero result counts as the end of the database. A read that fails early
            // therefore shows up only as a short total, which main compares with the expected
            // number of records.
            if (SyncReadRecordByIndex(&r) != 0)
                break;
            if (todo) {
                PalmToDoRecord rec;
                if (rec.Unpack(r.data, r.recordSize) != 0)
                    Fail("unpack");
                // The new object is dropped at the end of the block without a save, so mapping
                // leaves the calendar data as it was.
                auto task = k.CreateAufgabe();
                rec.ToAufgabe(*task, kal);
            } else {
                PalmDatebookRecord rec;
                if (rec.Unpack(r.data, r.recordSize, false) != 0)
                    Fail("unpack");
                std::unique_ptr<OmbraObject> made;
                int kind = 0;
                if (!rec.ToObject(nullptr, 0, made, kind, k, kal))
                    Fail("map");
            }
            ++mapped;
        }
        SyncCloseDB(db);
    }
    SyncUnRegisterConduit(conduit);
    return mapped;
}

// One entry per round in each vector, in seconds.
struct Figures {
    std::vector<double> map, slow, fast;
};

// Takes the vector by value, so sorting leaves the caller's rounds in order. v must not be empty;
// with an even number of rounds the upper of the two middle values is taken. The rate counts the
// handheld's records only, not the desktop objects a slow HotSync also sends.
void Print(const char* name, std::vector<double> v, double records)
{
    std::sort(v.begin(), v.end());
    const double median = v[v.size() / 2];
    std::printf("%-5s %9.3f s median (min %.3f, max %.3f)   %9.0f records/s median\n", name, median, v.front(),
                v.back(), records / median);
}

// Picks the same element as Print, so the shares in main agree with the printed medians.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}   // namespace

int main()
{
    // Five is also the minimum: a setting of 3, or text that atoi reads as 0, still gives five
    // rounds.
    const int rounds = std::max(5, std::getenv("PALM_BENCH_ROUNDS") ? std::atoi(std::getenv("PALM_BENCH_ROUNDS")) : 5);
    const double scale = std::getenv("PALM_BENCH_SCALE") ? std::atof(std::getenv("PALM_BENCH_SCALE")) : 1.0;
    Sizes n;
    // The product is cut to a whole number: a scale of 0.5 gives 5000 and 1000 records.
    n.datebook = std::max(10, int(n.datebook * scale));
    n.todo = std::max(2, int(n.todo * scale));
    const double records = n.datebook + n.todo;

    const std::string root = (std::filesystem::temp_directory_path() / "tidora_palm_bench").string();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/data");
    FileManager fm;
    FileManager::enterpfad(0, (root + "/data").c_str());
    FileManager::enterpfad(1, (root + "/data").c_str());
    MemVerwalt mv(2000000, 4000000, 8000000);
    DataBase db;
    DataBase::SetCacheSize(256L << 20);
    if (DataBase::InitTM(1, 1) != 0)
        Fail("database");
    // Set before the first CreateDatabase and Login, so it is in place for the passwords of all
    // rounds.
    KalPassword::SetIterations(1000);

    std::printf("Palm conduit: %d Datebook and %d ToDo records against %d appointments and %d tasks, %d rounds\n",
                n.datebook, n.todo, n.datebook, n.todo, rounds);
    Figures f;
    for (int round = 0; round < rounds; ++round) {
        // A file set number of its own for each round, starting at 31, gives every round an empty
        // calendar to fill.
        FileSet* fs = DataBase::GetFileset(31 + round);
        int32_t kal = 0;
        if (!fs || OmbraKalender::CreateDatabase(fs, "admin", "bench-pw", "Main", nullptr, &kal) != 0)
            Fail("calendar data");
        OmbraKalender k(fs);
        // Login reports success with 1, unlike the calls around it, which return 0.
        if (k.Login("admin", "bench-pw") != 1)
            Fail("login");
        FillCalendar(k, kal, n);
        // The calendar, user and password are stored under the same 0 that RunConduitSession is
        // given below, and before either session runs.
        ConduitSettings::StoreCalendar(k, 0, kal);
        ConduitSettings::StoreUser(k, 0, "admin");
        ConduitSettings::StorePassword(k, 0, "bench-pw");
        // Two handhelds of the same records: one to map, one to synchronise.
        const std::string handheld = root + "/handheld" + std::to_string(round);
        const std::string mapped = handheld + "-map";
        std::filesystem::create_directories(handheld);
        FillHandheld(handheld, n);
        // Copied after FillHandheld has saved, and before any HotSync, so the mapping reads the
        // original records even in rounds where the HotSyncs come first.
        std::filesystem::copy(handheld, mapped, std::filesystem::copy_options::recursive);

        // The two sides alternate: map first in even rounds, the HotSyncs first in odd ones.
        auto map = [&] {
            // Opening the device stays outside the timing, here and in sync.
            if (PalmStandInOpenDevice(mapped.c_str()) != 0)
                Fail("stand-in");
            auto t0 = Clock::now();
            if (ReadAndMap(k, kal) != size_t(records))
                Fail("records");
            f.map.push_back(Seconds(t0));
        };
        // The order is fixed: the fast HotSync needs the slow one before it on the same calendar
        // and handheld, otherwise it would not find both sides unchanged.
        auto sync = [&] {
            if (PalmStandInOpenDevice(handheld.c_str()) != 0)
                Fail("stand-in");
            PalmSyncProperties slow;
            slow.syncType = PalmSyncSlow;
            auto t0 = Clock::now();
            if (RunConduitSession(k, 0, &slow) != ConduitOk)
                Fail("slow HotSync");
            f.slow.push_back(Seconds(t0));
            PalmSyncProperties fast;
            fast.syncType = PalmSyncFast;
            // Restarted so that the fast figure leaves out the slow session.
            t0 = Clock::now();
            if (RunConduitSession(k, 0, &fast) != ConduitOk)
                Fail("fast HotSync");
            f.fast.push_back(Seconds(t0));
        };
        if (round % 2 == 0) {
            map();
            sync();
        } else {
            sync();
            map();
        }
        PalmStandInCloseDevice();
        std::printf("round %d: map %.3f s, slow %.3f s, fast %.3f s\n", round + 1, f.map.back(), f.slow.back(),
                    f.fast.back());
        // Flushed so that each round's line appears at once even when the output goes to a pipe or
        // file.
        std::fflush(stdout);
    }
    std::printf("\n");
    Print("map", f.map, records);
    Print("slow", f.slow, records);
    Print("fast", f.fast, records);
    const double fastShare = Median(f.fast) / Median(f.slow);
    // Both rates cover the same number of records, so (records / slow) / (records / map) shrinks
    // to map / slow: 1 s for map and 4 s for slow give 25%, just meeting the goal.
    const double rateShare = Median(f.map) / Median(f.slow);
    std::printf("\nfast / slow: %.1f%% (goal <= 10%%)\n", 100 * fastShare);
    std::printf("slow rate / map rate: %.1f%% (goal >= 25%%)\n", 100 * rateShare);
    std::filesystem::remove_all(root);
    // The goals are only printed; missing one does not change the exit code.
    return 0;
}
