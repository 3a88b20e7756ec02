// The client's import in batches of transactions (KalBatchedImport) on a real file set: an
// error half-way keeps every object stored before it, a program killed half-way keeps exactly
// the committed batches, a save that fails inside a batch costs only its own object, and a
// batch boundary anywhere (between a series and its exception, after every object) stores what
// one transaction stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <ctime>
#include <string>
#include <vector>

#include "DataBase.h"
#include "KalBatchedImport.h"
#include "KalDataFolder.h"
#include "KalImportTexts.h"
#include "KalImportVCal.h"
#include "KalPassword.h"
#include "KalenderStoreImport.h"
#include "OmbraTermin.h"
#include "TestProcess.h"
#include "TimeZoneScope.h"
#include "TransManager.h"

namespace {

namespace fs = std::filesystem;

std::string Calendar(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + body + "END:VCALENDAR\r\n";
}

std::string Uid(int i)
{
    return "ev-" + std::to_string(i) + "@batch.example";
}

// Event i on a day of its own; a recurring one every week.
std::string Event(int i, const std::string& extra = std::string())
{
    const int day = 1 + i % 28;
    const std::string date = "202403" + std::string(day < 10 ? "0" : "") + std::to_string(day);
    return "BEGIN:VEVENT\r\nUID:" + Uid(i) + "\r\nDTSTART:" + date + "T100000\r\nDTEND:" + date +
           "T110000\r\nSUMMARY:Event " + std::to_string(i) + "\r\n" + extra + "END:VEVENT\r\n";
}

std::string Events(int from, int to)
{
    std::string s;
    for (int i = from; i < to; ++i)
        s += Event(i);
    return s;
}

// A component that ends the file import: an event without a UID.
const std::string kBroken = "BEGIN:VEVENT\r\nDTSTART:20240301T100000\r\nSUMMARY:No UID\r\nEND:VEVENT\r\n";

std::string FreshFolder()
{
    static std::atomic<int> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path dir = fs::temp_directory_path() /
                         ("tidora_kalbatch_" + std::to_string(now % 1000000007) + "_" + std::to_string(counter++));
    fs::remove_all(dir);
    return dir.string();
}

// The adapter with a save that fails after it has written its object (as a store failure in
// the middle of the object's rows would), for every object of the summary "Broken".
class FailingEngine : public RecordingKalenderEngine {
public:
    using RecordingKalenderEngine::RecordingKalenderEngine;
    int saves = 0;
    int dieAtSave = 0;   // the child of the kill test ends the program at this save
    int SaveObject(KalObjectType kind, OmbraObject& object) override
    {
        if (dieAtSave && ++saves == dieAtSave)
            std::_Exit(7);
        const int result = RecordingKalenderEngine::SaveObject(kind, object);
        if (object.GetKalObjectType() == KalObjectTermin &&
            std::string(static_cast<OmbraTermin&>(object).GetText().GetS()) == "Broken")
            return 0;
        return result;
    }
};

class KalBatchedImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        Open(FreshFolder());
    }
    void TearDown() override
    {
        engine.reset();
        data.Close();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
        for (const std::string& dir : dirs) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
    void Open(const std::string& dir)
    {
        engine.reset();
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
            dirs.push_back(dir);
        ASSERT_EQ(data.Open(dir), "");
        engine = std::make_unique<FailingEngine>(data.Engine());
    }

    // Imports the text in batches of batchObjects; the result text.
    std::string Import(const std::string& text, size_t batchObjects, int readAhead = 0,
                       std::chrono::milliseconds batchTime = std::chrono::hours(1))
    {
        KalBatchedImport reader(*engine, data.Engine(), data.ImportKal());
        reader.batchObjects = batchObjects;
        reader.batchTime = batchTime;
        reader.readAheadMinBytes = readAhead ? 0 : ~uint64_t(0);
        String result = reader.ImportData(text.data(), text.size());
        warnings = reader.warnings.GetS();
        committed = reader.batchesCommitted;
        repeated = reader.batchesRepeated;
        return result.GetS();
    }

    // Which of the events 0 .. n-1 are stored.
    std::vector<int> Stored(int n)
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            KalObjectType kind = KalObjectTermin;
            if (engine->GetObjectByExtRef(Uid(i).c_str(), 1, kind))
                out.push_back(i);
        }
        return out;
    }

    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> v;
        for (int i = from; i < to; ++i)
            v.push_back(i);
        return v;
    }

    KalDataFolder data;
    std::unique_ptr<FailingEngine> engine;
    std::vector<std::string> dirs;
    std::string warnings;
    size_t committed = 0;
    size_t repeated = 0;
};

// A file that ends in an error keeps every object stored before the error, whether the error
// comes in the first batch, right behind a batch boundary, in the middle of a batch or after
// the last component; and nothing after it. Read on one thread and read ahead.
TEST_F(KalBatchedImportTest, AnErrorHalfWayKeepsWhatWasStoredBeforeIt)
{
    struct Case {
        const char* name;
        int before;       // events before the error
        bool endOfFile;   // the error is the file's missing end, else a component in error
        size_t batches;   // batches committed (of 4 components each, the last one ended by the error)
    };
    for (int readAhead = 0; readAhead < 2; ++readAhead) {
        for (const Case& c : {Case{"first component", 0, false, 0}, Case{"in the first batch", 2, false, 1},
                              Case{"behind a boundary", 8, false, 2}, Case{"in the middle of a batch", 10, false, 3},
                              Case{"the file's end missing", 11, true, 3}}) {
            SCOPED_TRACE(std::string(c.name) + (readAhead ? ", read ahead" : ""));
            Open(FreshFolder());
            std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + Events(0, c.before);
            text += c.endOfFile ? std::string() : kBroken + Events(c.before, 20) + "END:VCALENDAR\r\n";
            const std::string result = Import(text, 4, readAhead);
            EXPECT_NE(result, "");
            EXPECT_EQ(result.find(KalTextBatchNotStored), std::string::npos) << result;
            EXPECT_EQ(Stored(20), Range(0, c.before));
            EXPECT_EQ(committed, c.batches);
        }
    }
}

// A program that dies in the middle of an import leaves exactly the batches it committed: the
// child imports 30 events in batches of 4 and ends itself at the 15th save.
TEST_F(KalBatchedImportTest, AProgramKilledHalfWayKeepsExactlyTheCommittedBatches)
{
    const std::string dir = dirs.back();
    engine.reset();
    data.Close();
    TestProcess child =
        TestProcess::Start("KalBatchedImportChild.Main", {{"TIDORA_IMPORT_CHILD", "die"}, {"TIDORA_IMPORT_DIR", dir}});
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 7);
    Open(dir);
    EXPECT_EQ(Stored(30), Range(0, 12));
}

// A save that fails inside a batch after it wrote its rows: the batch is dropped and stored
// again without that object; the objects before and after it in the file are stored, the
// failed one is not, and it gets the reader's warning.
TEST_F(KalBatchedImportTest, ASaveFailingInsideABatchCostsOnlyItsObject)
{
    std::string body = Events(0, 6);
    body += "BEGIN:VEVENT\r\nUID:broken@batch.example\r\nDTSTART:20240320T100000\r\nDTEND:20240320T110000\r\n"
            "SUMMARY:Broken\r\nEND:VEVENT\r\n";
    // Event 1 again (a change of an object of this batch) and a new series behind the failure.
    body += Event(1, "SEQUENCE:3\r\n") + Events(6, 9);
    ASSERT_EQ(Import(Calendar(body), 100), "");
    EXPECT_NE(warnings.find(KalTextObjectNotSaved), std::string::npos) << warnings;
    EXPECT_EQ(repeated, 1u);
    EXPECT_EQ(committed, 1u);
    EXPECT_EQ(Stored(9), Range(0, 9));
    KalObjectType kind = KalObjectTermin;
    EXPECT_FALSE(engine->GetObjectByExtRef("broken@batch.example", 1, kind));
    std::unique_ptr<OmbraObject> again = engine->GetObjectByExtRef(Uid(1).c_str(), 1, kind);
    ASSERT_TRUE(again);
    OmbraObject::ExternalRef ref;
    ASSERT_EQ(again->GetExternalRef(Uid(1).c_str(), 1, ref), 1);
    EXPECT_EQ(ref.SeqNo, 3);
}

// The store described with the engine's stamps of the import's own time taken out (a new
// object without a last-modified stamp gets the time of its save).
std::string WithoutSaveTimes(const std::string& text)
{
    static const std::regex stamp("modified [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}");
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    std::string out;
    std::sregex_iterator end;
    size_t at = 0;
    for (std::sregex_iterator m(text.begin(), text.end(), stamp); m != end; ++m) {
        out += text.substr(at, m->position() - at);
        out += m->str().substr(9, 10) == today ? std::string("modified (at the save)") : m->str();
        at = m->position() + m->length();
    }
    return out + text.substr(at);
}

// A batch boundary between a series and its exception, after every object, and none at all
// store the same objects with the same warnings as the reader in one transaction; the corpus
// files besides.
TEST_F(KalBatchedImportTest, BatchBoundariesStoreWhatOneTransactionStores)
{
    TimeZoneScope utc("UTC0");
    std::vector<std::string> texts;
    texts.push_back(Calendar(Events(0, 3) + Event(3, "RRULE:FREQ=WEEKLY;COUNT=4\r\n") +
                             "BEGIN:VEVENT\r\nUID:" + Uid(3) +
                             "\r\nRECURRENCE-ID:20240311T100000\r\n"
                             "DTSTART:20240311T120000\r\nDTEND:20240311T130000\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n" +
                             Event(4, "RRULE:FREQ=DAILY;COUNT=2\r\n") + Event(0, "SEQUENCE:2\r\n")));
    const fs::path corpus = fs::path(TIDORA_TESTDATA) / "ical";
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".ics" || ext == ".vcs")) {
            std::ifstream in(entry.path(), std::ios::binary);
            texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    ASSERT_GE(texts.size(), 10u);
    for (size_t t = 0; t < texts.size(); ++t) {
        SCOPED_TRACE("text " + std::to_string(t));
        Open(FreshFolder());
        data.Engine().LockTables(0);
        KalImportVCal one(engine.get(), data.ImportKal());
        const std::string wantResult = one.ImportData(texts[t].data(), texts[t].size()).GetS();
        data.Engine().UnLockTables();
        const std::string wantWarnings = one.warnings.GetS();
        const std::string want = WithoutSaveTimes(DescribeKalenderStore(*engine));
        // The series text with every kind of boundary; the corpus files with one after every object.
        const std::vector<size_t> sizes = t == 0 ? std::vector<size_t>{1, 2, 1000} : std::vector<size_t>{1};
        for (size_t size : sizes) {
            SCOPED_TRACE("batches of " + std::to_string(size));
            Open(FreshFolder());
            EXPECT_EQ(Import(texts[t], size), wantResult);
            EXPECT_EQ(warnings, wantWarnings);
            EXPECT_EQ(WithoutSaveTimes(DescribeKalenderStore(*engine)), want);
        }
    }
}

// The time ends a batch as the count does: with no time allowed, every component is a batch.
TEST_F(KalBatchedImportTest, TheTimeEndsABatch)
{
    ASSERT_EQ(Import(Calendar(Events(0, 5)), 1000, 0, std::chrono::milliseconds(0)), "");
    EXPECT_EQ(committed, 5u);
    ASSERT_EQ(Import(Calendar(Events(5, 10)), 1000), "");
    EXPECT_EQ(committed, 1u);
    EXPECT_EQ(Stored(10), Range(0, 10));
}

// Inside a sub-transaction of the caller no batch is opened: the objects join the caller's
// transaction, and the caller's abort drops them all.
TEST_F(KalBatchedImportTest, InsideTheCallersTransactionTheCallerDecides)
{
    ASSERT_EQ(data.Engine().LockTables(0), 0);
    ASSERT_EQ(Import(Calendar(Events(0, 5)), 2), "");
    EXPECT_EQ(committed, 0u);
    DataBase::TM->abortsubtransaction();
    data.Engine().UnLockTables();
    EXPECT_TRUE(Stored(5).empty());
}

}   // namespace

// The child of the kill test: imports 30 events in batches of 4 and ends itself at a save.
TEST(KalBatchedImportChild, Main)
{
    if (EnvOr("TIDORA_IMPORT_CHILD").empty())
        GTEST_SKIP() << "runs only as a child of the kill test";
    KalPassword::SetIterations(1000);
    KalDataFolder data;
    if (data.Open(EnvOr("TIDORA_IMPORT_DIR")) != "")
        std::_Exit(3);
    FailingEngine engine(data.Engine());
    engine.dieAtSave = 15;
    KalBatchedImport reader(engine, data.Engine(), data.ImportKal());
    reader.batchObjects = 4;
    reader.batchTime = std::chrono::hours(1);
    const std::string text = Calendar(Events(0, 30));
    reader.ImportData(text.data(), text.size());
    std::_Exit(4);
}
