// Durability and atomicity: a child process commits numbered transactions and is killed at
// random moments; after every kill the committed transactions are there, whole, and nothing
// of a later one; the indices agree with the tables. Also: failed and short writes of the log
// and of the table files, and deaths at each step of a commit.
//
// Also: transactions larger than the memory limit, which write their pages to the log ahead of
// their commit, committed, aborted, failing and killed.
//
// Short variant in every test run; TIDORA_CRASH_RUNS=<n> runs n kills (long variant).
#include "StoreTestSupport.h"

#include "FieldTypes.h"
#include "LocalTransManager.h"
#include "PlatformFile.h"
#include "Select.h"
#include "StoreFolder.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"
#include "TestProcess.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <mutex>
#include <set>
#include <thread>

namespace {

TableInfo::Definition LedgerTable()
{
    TableInfo::Definition d;
    d.table = 70;
    d.name = "Ledger";
    d.fields = {{1, FieldType::Long, 4, "Seq"},
                {2, FieldType::String, 40, "Payload"},
                {3, FieldType::Int, 2, "Bucket"},
                {4, FieldType::Memo, 12, "Note"}};
    d.primary = {1};
    d.secondary = {{3}};
    return d;
}

std::string NoteOf(long n)
{
    std::string s;
    size_t length = size_t(10 + (n * 37) % 2000);
    for (size_t i = 0; i < length; ++i)
        s += char('a' + (n + long(i)) % 26);
    return s;
}

const long ExtraBase = 1000000;
const int Extras = 40;

int Bucket(long seq)
{
    return int(seq % 13);
}

// The rows of the writer's transaction n: row n (with a memo every fifth), 40 extra rows
// every fourth, the row n - 6 (with its extras) deleted every sixth, and the totals.
int WriteRows(FileSet* fs, long n)
{
    auto put = [&](long seq, const std::string& payload, bool memo) -> int {
        Table* t = fs->GetTable(70, &seq);
        if (!t)
            return 1;
        (*t)(2) << payload;
        (*t)(3) << Bucket(seq);
        if (memo) {
            std::string note = NoteOf(seq);
            (*t)(4).setmemo(note.data(), long(note.size()));
        }
        int rc = t->save();
        fs->FreeTable(t);
        return rc;
    };
    auto drop = [&](long seq) -> int {
        Table* t = fs->GetTable(70, &seq);
        if (!t)
            return 1;
        t->makeempty();
        int rc = t->save();
        fs->FreeTable(t);
        return rc;
    };
    int rc = put(n, "txn " + std::to_string(n), n % 5 == 0);
    if (rc == 0 && n % 4 == 0)
        for (int k = 1; k <= Extras && rc == 0; ++k)
            rc = put(ExtraBase + n * 100 + k, "extra of " + std::to_string(n), false);
    if (rc == 0 && n % 6 == 0 && n > 6) {
        long gone = n - 6;
        rc = drop(gone);
        if (gone % 4 == 0)
            for (int k = 1; k <= Extras && rc == 0; ++k)
                rc = drop(ExtraBase + gone * 100 + k);
    }
    if (rc == 0) {
        Table* totals = fs->GetTable(71, "all");
        if (!totals)
            rc = 1;
        else {
            long sum = 0, count = 0;
            (*totals)(2) >> sum;
            (*totals)(3) >> count;
            (*totals)(2) << sum + n;
            (*totals)(3) << count + 1;
            rc = totals->save();
            fs->FreeTable(totals);
        }
    }
    return rc;
}

// The rows of the writer's transactions first to last, committed as one transaction.
int WriteTransactions(FileSet* fs, long first, long last)
{
    if (DataBase::beginsubtransaction(0) != 0)
        return 1;
    int rc = 0;
    for (long n = first; n <= last && rc == 0; ++n)
        rc = WriteRows(fs, n);
    if (rc) {
        DataBase::TM->abortsubtransaction();
        return rc;
    }
    return DataBase::endsubtransaction();
}

// One transaction of the writer.
int WriteTransaction(FileSet* fs, long n)
{
    return WriteTransactions(fs, n, n);
}

void DefineTables(FileSet* fs)
{
    ASSERT_NE(fs->DefineTable(LedgerTable()), nullptr) << TakeErrorText();
    TableInfo::Definition totals;
    totals.table = 71;
    totals.name = "Totals";
    totals.fields = {
        {1, FieldType::String, 10, "Name"}, {2, FieldType::Long, 4, "Sum"}, {3, FieldType::Long, 4, "Count"}};
    totals.primary = {1};
    ASSERT_NE(fs->DefineTable(totals), nullptr) << TakeErrorText();
}

long CommittedCount(FileSet* fs, long* sum = nullptr)
{
    Table* totals = fs->GetTable(71, "all");
    long count = 0, s = 0;
    if (totals) {
        (*totals)(2) >> s;
        (*totals)(3) >> count;
    }
    fs->FreeTable(totals);
    if (sum)
        *sum = s;
    return count;
}

// Everything the first m transactions leave, and nothing more. Returns "" or what is wrong.
std::string VerifyState(FileSet* fs, long m)
{
    long sum = 0;
    long count = CommittedCount(fs, &sum);
    if (count != m)
        return "totals say " + std::to_string(count) + " transactions, expected " + std::to_string(m);
    if (sum != m * (m + 1) / 2)
        return "sum " + std::to_string(sum) + " does not belong to " + std::to_string(m) + " transactions";
    std::set<long> want;
    for (long j = 1; j <= m; ++j) {
        bool deleted = j % 6 == 0 && j + 6 <= m;
        if (deleted)
            continue;
        want.insert(j);
        if (j % 4 == 0)
            for (int k = 1; k <= Extras; ++k)
                want.insert(ExtraBase + j * 100 + k);
    }
    Select* s = fs->SelectTables(70, static_cast<TBed*>(nullptr));
    if (!s)
        return "selection failed: " + TakeErrorText();
    std::set<long> have;
    std::string problem;
    for (long i = 0; i < s->GetCount() && problem.empty(); ++i) {
        Table* row = s->GetTable(i);
        long seq = 0, bucket = -1;
        std::string payload, note;
        (*row)(1) >> seq;
        (*row)(2) >> payload;
        (*row)(3) >> bucket;
        (*row)(4) >> note;
        fs->FreeTable(row);
        if (FileManager::HasError())
            problem = "row " + std::to_string(seq) + ": " + TakeErrorText();
        have.insert(seq);
        long owner = seq >= ExtraBase ? (seq - ExtraBase) / 100 : seq;
        std::string expected = seq >= ExtraBase ? "extra of " + std::to_string(owner) : "txn " + std::to_string(seq);
        if (payload != expected || bucket != Bucket(seq))
            problem = "row " + std::to_string(seq) + " is not whole";
        if (seq < ExtraBase && seq % 5 == 0 && note != NoteOf(seq))
            problem = "the note of row " + std::to_string(seq) + " is not whole";
    }
    delete s;
    if (!problem.empty())
        return problem;
    if (have != want)
        return "rows differ: " + std::to_string(have.size()) + " rows, expected " + std::to_string(want.size());
    // The secondary index finds exactly the rows of a bucket.
    for (int b = 0; b < 13; b += 4) {
        TBed cond(3, TBed::Equal, b);
        Select* sel = fs->SelectTables(70, &cond);
        long expected = 0;
        for (long seq : want)
            if (Bucket(seq) == b)
                ++expected;
        long got = sel ? sel->GetCount() : -1;
        delete sel;
        if (got != expected)
            return "bucket " + std::to_string(b) + " has " + std::to_string(got) + " rows, expected " +
                   std::to_string(expected);
    }
    auto* tm = static_cast<LocalTransManager*>(DataBase::TM);
    std::string why;
    if (tm->CheckTable(fs->GetTableInfo(70), why) != 0)
        return "ledger indices: " + why + " " + TakeErrorText();
    if (tm->CheckTable(fs->GetTableInfo(71), why) != 0)
        return "totals indices: " + why + " " + TakeErrorText();
    return "";
}

// A kill can cut even one write short (the system checks for it between the pages it
// copies), so the report's last line may be a fragment of a number: it counts only when its
// line end is there.
std::vector<long> ReadReport(const std::string& path)
{
    std::vector<long> numbers;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof())
            break;   // no line end: torn
        if (!line.empty())
            numbers.push_back(std::atol(line.c_str()));
    }
    return numbers;
}

// The fragment a killed writer may have left goes before the next writer appends, so that no
// line of the next one joins it.
void CutTornReport(const std::string& path)
{
    std::vector<char> bytes = ReadAll(path);
    size_t keep = bytes.size();
    while (keep > 0 && bytes[keep - 1] != '\n')
        --keep;
    if (keep != bytes.size()) {
        std::error_code error;
        std::filesystem::resize_file(path, keep, error);
        if (error)
            std::_Exit(4);
    }
}

// The child: writes transactions until it is killed (or a count is reached), reporting each
// one after its commit; batch transactions go into one commit.
void RunWriterChild(const std::string& folder, long limit, int faultStep, long batch)
{
    ChildDatabase child(folder);
    FileSet* fs = child.fs;
    DefineTables(fs);
    long n = CommittedCount(fs) + 1;
    std::string report = FileManager::JoinPath(folder, "report.txt");
    CutTornReport(report);
    if (faultStep)
        StoreFolder::SetFaultInjection(faultStep);
    if (long memory = std::atol(EnvOr("TIDORA_STORE_TXMEMORY", "0").c_str()); memory > 0)
        StoreFolder::SetTransactionMemory(size_t(memory));
    for (long done = 0; limit == 0 || done < limit; ++done, n += batch) {
        if (WriteTransactions(fs, n, n + batch - 1) != 0)
            std::_Exit(3);
        // One unbuffered write for the commit's lines (a buffered report of a large batch takes
        // several); a kill may still cut it short, see CutTornReport.
        std::string lines;
        for (long k = n; k < n + batch; ++k)
            lines += std::to_string(k) + "\n";
        FILE* f = std::fopen(report.c_str(), "ab");
        if (!f)
            std::_Exit(4);
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::fwrite(lines.data(), 1, lines.size(), f);
        std::fclose(f);
    }
    std::_Exit(0);
}

TEST(StoreChild, Main)
{
    std::string role = EnvOr("TIDORA_STORE_CHILD");
    if (role.empty())
        GTEST_SKIP() << "runs only as a child of the crash and concurrency tests";
    std::string folder = EnvOr("TIDORA_STORE_DIR");
    if (role == "writer")
        RunWriterChild(folder, std::atol(EnvOr("TIDORA_STORE_LIMIT", "0").c_str()),
                       std::atoi(EnvOr("TIDORA_STORE_FAULT", "0").c_str()),
                       std::max(1L, std::atol(EnvOr("TIDORA_STORE_BATCH", "1").c_str())));
    std::_Exit(5);
}

class StoreCrashTest : public StoreFixture {
protected:
    long known = 0;   // transactions found by the last verification
    // batch: transactions per commit of the writer.
    std::string Verify(const std::string& context, long batch = 1)
    {
        std::vector<long> reported = ReadReport(FileManager::JoinPath(dir, "report.txt"));
        long maxReported = reported.empty() ? 0 : reported.back();
        // A transaction that committed just before a kill was never reported: the next writer
        // goes on after it, so the report may skip a number, never go back.
        for (size_t i = 1; i < reported.size(); ++i)
            if (reported[i] <= reported[i - 1])
                return context + ": the report goes back (line " + std::to_string(i + 1) + ": " +
                       std::to_string(reported[i]) + " after " + std::to_string(reported[i - 1]) + ")";
        long m = CommittedCount(fs);
        // Every reported transaction is there, and every one found before; beyond them at most
        // the one that was in flight when the writer died.
        long before = std::max(maxReported, known);
        if (m < before || m > before + batch)
            return context + ": " + std::to_string(m) + " transactions in the store, " + std::to_string(maxReported) +
                   " reported, " + std::to_string(known) + " found before";
        known = m;
        std::string problem = VerifyState(fs, m);
        return problem.empty() ? "" : context + ": " + problem;
    }
};

TEST_F(StoreCrashTest, KilledWriterLosesNothingItReportedAndLeavesNoHalfTransaction)
{
#ifdef _WIN32
    // A program starts slowly under Wine: fewer runs, later kills.
    const int defaultRuns = 2;
    const int minDelay = 900, spread = 600;
#else
    const int defaultRuns = 20;
    const int minDelay = 30, spread = 170;
#endif
    int runs = std::atoi(EnvOr("TIDORA_CRASH_RUNS", std::to_string(defaultRuns)).c_str());
    DefineTables(fs);
    Stop();
    std::mt19937 random(unsigned(std::atoi(EnvOr("TIDORA_CRASH_SEED", "4711").c_str())));
    int killedInside = 0;
    for (int run = 0; run < runs; ++run) {
        TestProcess child =
            TestProcess::Start("StoreChild.Main", {{"TIDORA_STORE_CHILD", "writer"}, {"TIDORA_STORE_DIR", dir}});
        ASSERT_TRUE(child.Started());
        // Start-up takes a while; then transactions follow every few milliseconds.
        SleepMs(int(random() % spread) + minDelay);
        bool alive = child.Running();
        child.Kill();
        child.Wait();
        if (alive)
            ++killedInside;
        Start();
        std::string problem = Verify("run " + std::to_string(run));
        ASSERT_EQ(problem, "");
        Stop();
    }
    std::vector<long> reported = ReadReport(FileManager::JoinPath(dir, "report.txt"));
    std::printf("crash test: %d kills, %zu transactions reported committed, all present and whole\n", runs,
                reported.size());
    EXPECT_GT(killedInside, runs / 2);
    Start();
}

TEST_F(StoreCrashTest, DeathAtEachStepOfACommitKeepsTheTransactionWholeOrAbsent)
{
    DefineTables(fs);
    ASSERT_EQ(WriteTransaction(fs, 1), 0);
    {
        FILE* f = std::fopen(FileManager::JoinPath(dir, "report.txt").c_str(), "a");
        std::fprintf(f, "1\n");
        std::fclose(f);
    }
    Stop();
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        TestProcess child = TestProcess::Start("StoreChild.Main", {{"TIDORA_STORE_CHILD", "writer"},
                                                                   {"TIDORA_STORE_DIR", dir},
                                                                   {"TIDORA_STORE_FAULT", std::to_string(step)}});
        ASSERT_TRUE(child.Started());
        EXPECT_EQ(child.Wait(), 77);
        Start();
        // The log was forced before each of these steps: the transaction counts, whole.
        long m = CommittedCount(fs);
        EXPECT_EQ(m, step + 1);
        EXPECT_EQ(VerifyState(fs, m), "");
        FILE* f = std::fopen(FileManager::JoinPath(dir, "report.txt").c_str(), "a");
        std::fprintf(f, "%ld\n", m);
        std::fclose(f);
        Stop();
    }
    Start();
}

// A large commit writes the pages new to its files straight into them before its log record.
// A death right after that leaves the transaction absent and those bytes beyond the files' ends;
// the commits that follow, small and large, write over them and come back whole.
TEST_F(StoreCrashTest, DeathAfterALargeCommitWroteItsNewPagesLeavesItAbsentAndTheFilesUsable)
{
    DefineTables(fs);
    ASSERT_EQ(WriteTransaction(fs, 1), 0);
    Stop();
    TestProcess child = TestProcess::Start("StoreChild.Main", {{"TIDORA_STORE_CHILD", "writer"},
                                                               {"TIDORA_STORE_DIR", dir},
                                                               {"TIDORA_STORE_FAULT", "4"},
                                                               {"TIDORA_STORE_BATCH", "2000"}});
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 77);
    Start();
    EXPECT_EQ(CommittedCount(fs), 1);
    EXPECT_EQ(VerifyState(fs, 1), "");
    long m = 1;
    for (long n = m + 1; n <= m + 40; ++n)
        ASSERT_EQ(WriteTransaction(fs, n), 0) << TakeErrorText();
    m += 40;
    ASSERT_EQ(WriteTransactions(fs, m + 1, m + 2000), 0) << TakeErrorText();
    m += 2000;
    Restart();
    EXPECT_EQ(VerifyState(fs, m), "");
}

// Bytes beyond a file's end (what such a death leaves) never show through in the rows and
// index entries that later commits put there, whether a commit logs its new pages or writes
// them straight into the files. The rows end in zeros, where such a byte would show.
TEST_F(StoreCrashTest, BytesBeyondTheFilesEndsDoNotShowThroughInLaterRows)
{
    ASSERT_NE(fs->DefineTable(AccountTable()), nullptr) << TakeErrorText();
    auto balanceOf = [](long id) { return id % 7 == 0 ? id : 0L; };
    auto write = [&](long first, long last) {
        if (DataBase::beginsubtransaction(0) != 0)
            return 1;
        int rc = 0;
        for (long id = first; id <= last && rc == 0; ++id) {
            Table* t = fs->GetTable(50, &id);
            if (!t) {
                rc = 1;
                break;
            }
            (*t)(2) << balanceOf(id);
            (*t)(3) << 0;
            rc = t->save();
            fs->FreeTable(t);
        }
        if (rc) {
            DataBase::TM->abortsubtransaction();
            return rc;
        }
        return DataBase::endsubtransaction();
    };
    auto check = [&](long rows) -> std::string {
        Select* all = fs->SelectTables(50, static_cast<TBed*>(nullptr));
        if (!all)
            return "selection failed: " + TakeErrorText();
        std::string problem;
        if (all->GetCount() != rows)
            problem = std::to_string(all->GetCount()) + " rows, expected " + std::to_string(rows);
        for (long i = 0; i < all->GetCount() && problem.empty(); ++i) {
            Table* row = all->GetTable(i);
            long id = 0, balance = -1, group = -1;
            (*row)(1) >> id;
            (*row)(2) >> balance;
            (*row)(3) >> group;
            fs->FreeTable(row);
            if (balance != balanceOf(id) || group != 0)
                problem = "row " + std::to_string(id) + " reads balance " + std::to_string(balance) + ", group " +
                          std::to_string(group);
        }
        delete all;
        TBed inGroup(3, TBed::Equal, 0);
        Select* zero = fs->SelectTables(50, &inGroup);
        if (problem.empty() && (!zero || zero->GetCount() != rows))
            problem = "the group index finds " + std::to_string(zero ? zero->GetCount() : -1) + " rows";
        delete zero;
        return problem;
    };
    ASSERT_EQ(write(1, 1000), 0);   // a few pages, so that the header's page is not next to the end's
    Stop();
    for (const char* name : {"t00050v0.dat", "t00050v0.ix1", "t00050v0.ix2"}) {
        const std::string path = FileManager::JoinPath(FileManager::JoinPath(dir, "fs030"), name);
        FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_NE(f, nullptr) << path;
        const std::vector<unsigned char> junk(size_t(4) << 20, 0xAB);
        ASSERT_EQ(std::fwrite(junk.data(), 1, junk.size(), f), junk.size());
        std::fclose(f);
    }
    Start();
    long rows = 1000;
    for (int k = 0; k < 30; ++k, rows += 10)
        ASSERT_EQ(write(rows + 1, rows + 10), 0) << TakeErrorText();
    ASSERT_EQ(write(rows + 1, rows + 120000), 0) << TakeErrorText();   // over a megabyte of new pages
    rows += 120000;
    EXPECT_EQ(check(rows), "");
    Restart();
    EXPECT_EQ(check(rows), "");
}

// Write faults for the test below: which file, from which offset, what happens.
std::atomic<int> g_faultMode{0};    // 0 none, 1 fail, 2 short (half)
std::atomic<int> g_faultCount{0};   // how many more writes are hit
std::string g_faultSuffix;

int FaultHook(const std::string& path, uint64_t offset, size_t& n)
{
    if (g_faultMode == 0 || g_faultCount <= 0)
        return 0;
    if (path.size() < g_faultSuffix.size() ||
        path.compare(path.size() - g_faultSuffix.size(), g_faultSuffix.size(), g_faultSuffix) != 0)
        return 0;
    if (g_faultSuffix == "dblog.log" && offset < 4096)
        return 0;
    --g_faultCount;
    if (g_faultMode == 1)
        return 1;
    n /= 2;
    return 0;
}

TEST_F(StoreCrashTest, FailedAndShortWritesNeverLoseOrInventACommit)
{
    DefineTables(fs);
    ASSERT_EQ(WriteTransaction(fs, 1), 0);
    PlatformFile::SetWriteFault(FaultHook);
    struct Case {
        const char* name;
        const char* file;
        int mode;
        int count;
        bool commits;     // does the transaction count in the end
        bool reportsOk;   // does endsubtransaction answer 0
    } cases[] = {
        {"log write fails", "dblog.log", 1, 1, false, false},
        {"log write is short", "dblog.log", 2, 1, false, false},
        {"table file write fails once", "t00070v0.dat", 1, 1, true, true},
        {"table file write is short once", "t00070v0.dat", 2, 1, true, true},
        {"index write fails for a while", "t00070v0.ix2", 1, 3, true, true},
        {"table file write fails for a while", "t00070v0.dat", 1, 3, true, true},
    };
    long m = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_faultSuffix = c.file;
        g_faultCount = c.count;
        g_faultMode = c.mode;
        int rc = WriteTransaction(fs, m + 1);
        g_faultMode = 0;
        EXPECT_EQ(rc == 0, c.reportsOk) << TakeErrorText();
        FileManager::ClearError();
        if (c.commits)
            ++m;
        // In this process at once (unless the files could not be written even by the replay:
        // then the folder refuses work until the program starts again), and after a restart.
        if (c.reportsOk && c.count == 1) {
            EXPECT_EQ(VerifyState(fs, m), "");
        }
        Restart();
        EXPECT_EQ(VerifyState(fs, m), "");
    }
    PlatformFile::SetWriteFault(nullptr);
    // And the store goes on.
    ASSERT_EQ(WriteTransaction(fs, m + 1), 0);
    Restart();
    EXPECT_EQ(VerifyState(fs, m + 1), "");
}

// The threads that wrote into the table files (not the log), for the test below.
std::mutex g_writersLock;
std::set<std::thread::id> g_writers;

int RecordingFaultHook(const std::string& path, uint64_t offset, size_t& n)
{
    if (path.find("dblog.log") == std::string::npos) {
        std::lock_guard<std::mutex> lock(g_writersLock);
        g_writers.insert(std::this_thread::get_id());
    }
    return FaultHook(path, offset, n);
}

// A commit of several megabytes writes its files on more than one thread at once. It arrives
// whole, also when a write into one of its files fails on the way (the log holds the commit,
// and the replay at the next start brings it into the files).
TEST_F(StoreCrashTest, ALargeCommitWritesItsFilesAtOnceAndLosesNothingToAFailedWrite)
{
    DefineTables(fs);
    PlatformFile::SetWriteFault(RecordingFaultHook);
    struct Case {
        const char* name;
        const char* failing;   // a file whose first writes fail, or ""
        int failures;
    } cases[] = {
        {"every write succeeds", "", 0},
        {"a write into the secondary index fails", "t00070v0.ix2", 1},
        {"a write into the table file fails", "t00070v0.dat", 1},
        // The first write puts the pages new to the file straight into it; when it fails they go
        // into the log, and the second failure hits their way from there into the file.
        {"two writes into the table file fail", "t00070v0.dat", 2},
    };
    const long perCommit = 6000;   // about 5.5 MB of changed pages
    long m = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_writers.clear();
        g_faultSuffix = c.failing;
        g_faultCount = c.failures;
        g_faultMode = 1;
        EXPECT_EQ(WriteTransactions(fs, m + 1, m + perCommit), 0) << TakeErrorText();
        g_faultMode = 0;
        FileManager::ClearError();
        m += perCommit;
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(g_writers.size(), 1u);
        }
        Restart();
        EXPECT_EQ(VerifyState(fs, m), "");
    }
    PlatformFile::SetWriteFault(nullptr);
}

// The memory limit of a transaction for the tests below: small, so that a batch of a few hundred
// of the writer's transactions goes beyond it several times.
constexpr size_t SmallTransactionMemory = size_t(256) << 10;

class SmallTransactionMemoryScope {
public:
    SmallTransactionMemoryScope() : m_before(StoreFolder::TransactionMemory())
    {
        StoreFolder::SetTransactionMemory(SmallTransactionMemory);
    }
    ~SmallTransactionMemoryScope() { StoreFolder::SetTransactionMemory(m_before); }

private:
    size_t m_before;
};

// A transaction far beyond the memory limit: it reads its own rows back (from the log, where its
// pages went), others see nothing of it until it commits, an abort leaves nothing, and a commit
// holds every row, also after a restart; the small commits that follow write over what an
// aborted one left in the log.
TEST_F(StoreCrashTest, ATransactionBeyondTheMemoryLimitReadsItsOwnRowsCommitsAndAborts)
{
    DefineTables(fs);
    ASSERT_EQ(WriteTransaction(fs, 1), 0);
    SmallTransactionMemoryScope limit;
    const long last = 900;
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "abort");
        const uint64_t spilledBefore = StoreFolder::SpilledPages();
        ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
        for (long n = 2; n <= last; ++n)
            ASSERT_EQ(WriteRows(fs, n), 0) << n << ": " << TakeErrorText();
        EXPECT_GT(StoreFolder::SpilledPages(), spilledBefore + 200);
        // Its own rows, early ones among them (their pages lie in the log by now).
        EXPECT_EQ(CommittedCount(fs), last);
        for (long seq : {2L, 5L, 8L, ExtraBase + 8 * 100 + 7, 451L}) {
            Table* row = fs->GetTable(70, &seq);
            ASSERT_NE(row, nullptr);
            std::string payload;
            (*row)(2) >> payload;
            EXPECT_EQ(payload.empty(), false) << seq;
            if (seq == 5) {
                std::string note;
                (*row)(4) >> note;
                EXPECT_EQ(note, NoteOf(5));
            }
            fs->FreeTable(row);
        }
        // A reader of another thread sees the committed state only.
        long seen = -1;
        std::thread reader([&] {
            DataBase::ThreadStart();
            seen = CommittedCount(fs);
            DataBase::ThreadEnd();
        });
        reader.join();
        EXPECT_EQ(seen, 1);
        if (commit) {
            ASSERT_EQ(DataBase::endsubtransaction(), 0) << TakeErrorText();
        } else {
            DataBase::TM->abortsubtransaction();
        }
        const long m = commit ? last : 1;
        EXPECT_EQ(VerifyState(fs, m), "");
        // Small commits after it, then a restart (with a replay of the whole log).
        ASSERT_EQ(WriteTransaction(fs, m + 1), 0) << TakeErrorText();
        ASSERT_EQ(WriteTransaction(fs, m + 2), 0) << TakeErrorText();
        Restart();
        EXPECT_EQ(VerifyState(fs, m + 2), "");
        if (!commit) {
            // Back to the start for the committing round.
            Stop();
            RemoveFolder(dir);
            Start();
            DefineTables(fs);
            ASSERT_EQ(WriteTransaction(fs, 1), 0);
        }
    }
}

// A failed write of the log while a transaction spills leaves its pages in memory: the
// transaction goes on and commits whole.
TEST_F(StoreCrashTest, AFailedSpillKeepsThePagesAndTheTransactionCommits)
{
    DefineTables(fs);
    ASSERT_EQ(WriteTransaction(fs, 1), 0);
    SmallTransactionMemoryScope limit;
    PlatformFile::SetWriteFault(FaultHook);
    g_faultSuffix = "dblog.log";
    g_faultCount = 2;
    g_faultMode = 1;
    const uint64_t spilledBefore = StoreFolder::SpilledPages();
    EXPECT_EQ(WriteTransactions(fs, 2, 600), 0) << TakeErrorText();
    g_faultMode = 0;
    PlatformFile::SetWriteFault(nullptr);
    EXPECT_GT(StoreFolder::SpilledPages(), spilledBefore);   // later spills went through
    EXPECT_EQ(VerifyState(fs, 600), "");
    Restart();
    EXPECT_EQ(VerifyState(fs, 600), "");
}

// A death right after a spill (its records in the log, no commit record) leaves the transaction
// absent; the process that opens the folder next replays nothing of it, and long and short
// commits follow.
TEST_F(StoreCrashTest, DeathAfterASpillLeavesTheTransactionAbsent)
{
    DefineTables(fs);
    ASSERT_EQ(WriteTransaction(fs, 1), 0);
    Stop();
    TestProcess child =
        TestProcess::Start("StoreChild.Main", {{"TIDORA_STORE_CHILD", "writer"},
                                               {"TIDORA_STORE_DIR", dir},
                                               {"TIDORA_STORE_FAULT", "6"},
                                               {"TIDORA_STORE_BATCH", "600"},
                                               {"TIDORA_STORE_TXMEMORY", std::to_string(SmallTransactionMemory)}});
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 77);
    Start();
    EXPECT_EQ(VerifyState(fs, 1), "");
    SmallTransactionMemoryScope limit;
    ASSERT_EQ(WriteTransaction(fs, 2), 0) << TakeErrorText();
    ASSERT_EQ(WriteTransactions(fs, 3, 700), 0) << TakeErrorText();
    Restart();
    EXPECT_EQ(VerifyState(fs, 700), "");
}

// Writers whose transactions spill, killed at random moments (while they spill, commit or put a
// commit into the files): every reported transaction is there, whole, none half.
TEST_F(StoreCrashTest, KilledLongTransactionsThatSpillLoseNothingReportedAndNoneIsHalf)
{
#ifdef _WIN32
    const int defaultRuns = 2;
    const int minDelay = 1200, spread = 1500;
#else
    const int defaultRuns = 8;
    const int minDelay = 60, spread = 500;
#endif
    int runs = std::atoi(EnvOr("TIDORA_CRASH_RUNS", std::to_string(defaultRuns)).c_str());
    // A slower build (the sanitizers' takes about a second a batch) needs later kills for them
    // to meet commits: TIDORA_CRASH_DELAY_SCALE=<factor>.
    const int scale = std::max(1, std::atoi(EnvOr("TIDORA_CRASH_DELAY_SCALE", "1").c_str()));
    DefineTables(fs);
    Stop();
    std::mt19937 random(unsigned(std::atoi(EnvOr("TIDORA_CRASH_SEED", "4711").c_str())));
    const long batch = 1500;   // about 1.4 MB of changed pages a commit
    for (int run = 0; run < runs; ++run) {
        if (known > 40000) {
            // The totals' sum (a LONG) would overflow soon: a fresh folder.
            RemoveFolder(dir);
            Start();
            DefineTables(fs);
            Stop();
            known = 0;
        }
        TestProcess child =
            TestProcess::Start("StoreChild.Main", {{"TIDORA_STORE_CHILD", "writer"},
                                                   {"TIDORA_STORE_DIR", dir},
                                                   {"TIDORA_STORE_BATCH", std::to_string(batch)},
                                                   {"TIDORA_STORE_TXMEMORY", std::to_string(SmallTransactionMemory)}});
        ASSERT_TRUE(child.Started());
        SleepMs((int(random() % spread) + minDelay) * scale);
        child.Kill();
        child.Wait();
        Start();
        // A batch counts whole or not at all: the count is a multiple of the batch.
        std::string problem = Verify("run " + std::to_string(run), batch);
        ASSERT_EQ(problem, "");
        EXPECT_EQ(known % batch, 0) << "a batch came back in part";
        Stop();
    }
    std::printf("spill crash test: %d kills, every reported batch present and whole\n", runs);
    Start();
}

}   // namespace
