// Several threads and several processes on one data folder: counters and transfers between
// accounts under the writer lock, readers that must never see half a transfer, the waits
// that GetWaitingTrans reports, deadlocks found at once, and waits cancelled from outside.
#include "StoreTestSupport.h"

#include "FieldTypes.h"
#include "LocalTransManager.h"
#include "Select.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"
#include "TestProcess.h"
#include "PlatformFile.h"
#include "StoreFolder.h"
#include "Transaction.h"
#include "TransManager.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const long Accounts = 20;
const long StartBalance = 1000;

long ReadLong(FileSet* fs, long table, const void* key, long field)
{
    Table* t = fs->GetTable(table, key);
    long v = 0;
    if (t)
        (*t)(field) >> v;
    fs->FreeTable(t);
    return v;
}

int WriteLong(FileSet* fs, long table, const void* key, long field, long value)
{
    Table* t = fs->GetTable(table, key);
    if (!t)
        return 1;
    (*t)(field) << value;
    int rc = t->save();
    fs->FreeTable(t);
    return rc;
}

// One unit of work: the shared counter and one transfer, in one changing sub-transaction.
// Returns 0, or nonzero when the transaction failed (it left nothing then).
int Work(FileSet* fs, std::mt19937& random)
{
    long a = long(random() % Accounts) + 1;
    long b = long(random() % (Accounts - 1)) + 1;
    if (b >= a)
        ++b;
    long amount = long(random() % 50) + 1;
    DataBase::beginsubtransaction(0);
    int rc = WriteLong(fs, 14, "hits", 2, ReadLong(fs, 14, "hits", 2) + 1);
    if (rc == 0)
        rc = WriteLong(fs, 50, &a, 2, ReadLong(fs, 50, &a, 2) - amount);
    if (rc == 0)
        rc = WriteLong(fs, 50, &b, 2, ReadLong(fs, 50, &b, 2) + amount);
    if (rc) {
        DataBase::TM->abortsubtransaction();
        FileManager::ClearError();
        return rc;
    }
    return DataBase::endsubtransaction();
}

// The sum of all balances as one reading sub-transaction sees it.
long Total(FileSet* fs)
{
    DataBase::beginsubtransaction(1);
    long total = 0;
    for (long id = 1; id <= Accounts; ++id)
        total += ReadLong(fs, 50, &id, 2);
    DataBase::endsubtransaction();
    return total;
}

void RunWorkerChild(const std::string& folder, int iterations, unsigned seed)
{
    ChildDatabase child(folder);
    FileSet* fs = child.fs;
    std::mt19937 random(seed);
    for (int i = 0; i < iterations;)
        if (Work(fs, random) == 0)
            ++i;
    if (Total(fs) != Accounts * StartBalance)
        std::_Exit(6);
    std::_Exit(0);
}

// The slow committer: its force of the log announces itself with a marker file and then
// takes seconds, so that another process meets its commit in the log but not yet in the files.
std::string g_forceMarker;

int AnnouncedSlowForce(const std::string& path)
{
    if (path.size() >= 9 && path.compare(path.size() - 9, 9, "dblog.log") == 0 && !g_forceMarker.empty()) {
        if (FILE* f = std::fopen(g_forceMarker.c_str(), "w"))
            std::fclose(f);
        g_forceMarker.clear();
        SleepMs(3000);
    }
    return 0;
}

void RunSlowCommitChild(const std::string& folder)
{
    ChildDatabase child(folder);
    FileSet* fs = child.fs;
    g_forceMarker = FileManager::JoinPath(folder, "forcing.txt");
    PlatformFile::SetSyncFault(AnnouncedSlowForce);
    std::_Exit(WriteLong(fs, 14, "hits", 2, 12345) == 0 ? 0 : 3);
}

TEST(StoreConcurrencyChild, Main)
{
    std::string role = EnvOr("TIDORA_STORE_CHILD");
    if (role == "worker")
        RunWorkerChild(EnvOr("TIDORA_STORE_DIR"), std::atoi(EnvOr("TIDORA_STORE_ITER", "10").c_str()),
                       unsigned(std::atoi(EnvOr("TIDORA_STORE_SEED", "1").c_str())));
    if (role == "slowcommit")
        RunSlowCommitChild(EnvOr("TIDORA_STORE_DIR"));
    GTEST_SKIP() << "runs only as a child of the concurrency test";
}

class StoreConcurrencyTest : public StoreFixture {
protected:
    void Prepare()
    {
        ASSERT_NE(fs->DefineTable(CounterTable()), nullptr) << TakeErrorText();
        ASSERT_NE(fs->DefineTable(AccountTable()), nullptr) << TakeErrorText();
        DataBase::beginsubtransaction(0);
        for (long id = 1; id <= Accounts; ++id)
            ASSERT_EQ(WriteLong(fs, 50, &id, 2, StartBalance), 0);
        ASSERT_EQ(WriteLong(fs, 14, "hits", 2, 0), 0);
        ASSERT_EQ(DataBase::endsubtransaction(), 0);
    }
};

TEST_F(StoreConcurrencyTest, ThreadsAndProcessesLoseNoUpdateAndReadersSeeWholeTransfers)
{
    Prepare();
#ifdef _WIN32
    const int threads = 3, processes = 1, iterations = 15;
#else
    const int threads = 4, processes = 2, iterations = 40;
#endif
    int iters = std::atoi(EnvOr("TIDORA_CONCURRENCY_ITER", std::to_string(iterations)).c_str());
    std::vector<TestProcess> children;
    for (int p = 0; p < processes; ++p)
        children.push_back(
            TestProcess::Start("StoreConcurrencyChild.Main", {{"TIDORA_STORE_CHILD", "worker"},
                                                              {"TIDORA_STORE_DIR", dir},
                                                              {"TIDORA_STORE_ITER", std::to_string(iters)},
                                                              {"TIDORA_STORE_SEED", std::to_string(100 + p)}}));
    std::atomic<int> failures{0}, retries{0}, reads{0}, badReads{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            DataBase::ThreadStart();
            std::mt19937 random(unsigned(t + 1));
            for (int i = 0; i < iters;) {
                if (Work(fs, random) == 0)
                    ++i;
                else if (++retries > 1000)
                    break;
            }
            DataBase::ThreadEnd();
        });
    std::thread reader([&] {
        DataBase::ThreadStart();
        while (writing) {
            long total = Total(fs);
            ++reads;
            if (total != Accounts * StartBalance)
                ++badReads;
        }
        DataBase::ThreadEnd();
    });
    for (auto& w : workers)
        w.join();
    for (auto& c : children)
        if (c.Wait() != 0)
            ++failures;
    writing = false;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(badReads, 0) << "of " << reads << " reads";
    EXPECT_EQ(ReadLong(fs, 14, "hits", 2), long(threads + processes) * iters);
    EXPECT_EQ(Total(fs), Accounts * StartBalance);
    std::string why;
    auto* tm = static_cast<LocalTransManager*>(DataBase::TM);
    EXPECT_EQ(tm->CheckTable(fs->GetTableInfo(50), why), 0) << why;
    std::printf("concurrency test: %d threads and %d processes, %d units each, %d retries, %d consistent reads\n",
                threads, processes, iters, int(retries), int(reads));
}

TEST_F(StoreConcurrencyTest, WaitsAreReportedDeadlocksRefusedAndWaitsCancelled)
{
    Prepare();
    TransManager* tm = DataBase::TM;
    long file = fs->GetTableInfo(50)->GetDataFileNumber();
    // Transaction A of one thread holds the writer lock; B of another thread waits for it.
    Transaction* a = DataBase::begintransaction(0, 100, 0);
    tm->makecurrent(a);
    ASSERT_EQ(tm->lockrecord(30, int32_t(file), 0), 0);
    // A second transaction of the same thread would wait for ever: refused at once.
    Transaction* same = DataBase::begintransaction(0, 100, 0);
    tm->makecurrent(same);
    EXPECT_EQ(tm->lockrecord(30, int32_t(file), 0), FileManagerError::Deadlock);
    TakeErrorText();
    tm->makecurrent(a);
    Transaction* b = DataBase::begintransaction(0, 100, 0);
    std::atomic<int> result{-1};
    std::thread other([&] {
        DataBase::ThreadStart();
        tm->makecurrent(b);
        result = tm->lockrecord(30, int32_t(file), 1);
        tm->makecurrent(nullptr);
        DataBase::ThreadEnd();
    });
    long waits = 0;
    for (int i = 0; i < 200 && waits == 0; ++i) {
        SleepMs(5);
        waits = DataBase::GetWaitingTrans(b->id);
    }
    EXPECT_EQ(waits, a->id);
    EXPECT_EQ(DataBase::GetWaitingTrans(a->id), 0);
    // Cancelled from outside (as the database server does for a client that it drops).
    tm->releasewaiting(b->id);
    other.join();
    EXPECT_EQ(result, FileManagerError::Cancelled);
    EXPECT_EQ(DataBase::endtransaction(b), 0);
    EXPECT_EQ(DataBase::endtransaction(same), 0);
    // When A ends, another transaction gets the lock.
    EXPECT_EQ(DataBase::endtransaction(a), 0);
    tm->makecurrent(nullptr);
    Transaction* c = DataBase::begintransaction(0, 100, 0);
    std::thread third([&] {
        DataBase::ThreadStart();
        tm->makecurrent(c);
        result = tm->lockrecord(30, int32_t(file), 2);
        tm->makecurrent(nullptr);
        DataBase::ThreadEnd();
    });
    third.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(DataBase::endtransaction(c), 0);
}

TEST_F(StoreConcurrencyTest, WritersGetTheLockInTheOrderTheyAskedAndACancelledOneLeavesTheQueue)
{
    Prepare();
    TransManager* tm = DataBase::TM;
    long file = fs->GetTableInfo(50)->GetDataFileNumber();
    Transaction* holder = DataBase::begintransaction(0, 100, 0);
    tm->makecurrent(holder);
    ASSERT_EQ(tm->lockrecord(30, int32_t(file), 0), 0);

    constexpr int Waiters = 5;
    constexpr int Cancelled = 2;
    std::mutex orderLock;
    std::vector<int> order;
    std::vector<Transaction*> waiting(Waiters);
    std::atomic<int> results[Waiters];
    for (auto& r : results)
        r = -1;
    std::vector<std::thread> threads;
    for (int i = 0; i < Waiters; ++i) {
        waiting[i] = DataBase::begintransaction(0, 100, 0);
        threads.emplace_back([&, i] {
            DataBase::ThreadStart();
            tm->makecurrent(waiting[i]);
            results[i] = tm->lockrecord(30, int32_t(file), i + 1);
            if (results[i] == 0) {
                std::lock_guard<std::mutex> lock(orderLock);
                order.push_back(i);
            }
            DataBase::endtransaction(waiting[i]);
            tm->makecurrent(nullptr);
            DataBase::ThreadEnd();
        });
        // The next one asks only after this one waits.
        for (int t = 0; t < 400 && DataBase::GetWaitingTrans(waiting[i]->id) == 0; ++t)
            SleepMs(5);
        ASSERT_EQ(DataBase::GetWaitingTrans(waiting[i]->id), holder->id);
    }
    tm->releasewaiting(waiting[Cancelled]->id);
    for (int t = 0; t < 400 && results[Cancelled] == -1; ++t)
        SleepMs(5);
    EXPECT_EQ(results[Cancelled], FileManagerError::Cancelled);
    EXPECT_EQ(DataBase::endtransaction(holder), 0);
    tm->makecurrent(nullptr);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4}));
}

TEST_F(StoreConcurrencyTest, ReadOnlyTransactionLearnsThatACommitWaitsForIt)
{
    Prepare();
    TransManager* tm = DataBase::TM;
    Transaction* reader = DataBase::begintransaction(0, 100, 0);
    tm->settransreadonly(reader);
    tm->makecurrent(reader);
    long id = 1;
    EXPECT_EQ(ReadLong(fs, 50, &id, 2), StartBalance);
    EXPECT_EQ(tm->checkreadonly(reader), 0);
    tm->makecurrent(nullptr);
    std::atomic<bool> committed{false};
    std::thread writer([&] {
        DataBase::ThreadStart();
        long one = 1;
        EXPECT_EQ(WriteLong(fs, 50, &one, 2, 5), 0);
        committed = true;
        DataBase::ThreadEnd();
    });
    for (int i = 0; i < 200 && !tm->checkreadonly(reader); ++i)
        SleepMs(5);
    EXPECT_EQ(tm->checkreadonly(reader), 1);
    EXPECT_FALSE(committed);   // the reader still sees the old value, the commit waits
    tm->makecurrent(reader);
    EXPECT_EQ(ReadLong(fs, 50, &id, 2), StartBalance);
    tm->makecurrent(nullptr);
    EXPECT_EQ(DataBase::endtransaction(reader), 0);
    writer.join();
    EXPECT_TRUE(committed);
    EXPECT_EQ(ReadLong(fs, 50, &id, 2), 5);
}

// Forces of the log as the sync hook sees them; each one slowed down so that the commits of
// other threads come while it lasts, and one of them failing when asked.
std::atomic<int> g_logForces{0};
std::atomic<int> g_failForce{0};   // the force with this number fails (0: none)

bool IsLog(const std::string& path)
{
    return path.size() >= 9 && path.compare(path.size() - 9, 9, "dblog.log") == 0;
}

int SlowLogForces(const std::string& path)
{
    if (!IsLog(path))
        return 0;
    int n = ++g_logForces;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return n == g_failForce ? 1 : 0;
}

struct SyncHookGuard {
    explicit SyncHookGuard(PlatformFile::SyncFault hook) { PlatformFile::SetSyncFault(hook); }
    ~SyncHookGuard() { PlatformFile::SetSyncFault(nullptr); }
};

// Each thread counts in a row of its own; after every commit that answered 0 a new reading
// transaction must see it. Returns the commits that answered 0; counts those that did not.
int CountInOwnRow(FileSet* fs, int thread, int wanted, int maxTries, std::atomic<int>& staleReads,
                  std::atomic<int>& failedCommits)
{
    std::string key = "t" + std::to_string(thread);
    int committed = 0;
    for (int tries = 0; committed < wanted && tries < maxTries; ++tries) {
        DataBase::beginsubtransaction(0);
        // A read that fails (the store refuses work until a replay) must not count as 0.
        Table* row = fs->GetTable(14, key.c_str());
        long before = 0;
        if (row)
            (*row)(2) >> before;
        fs->FreeTable(row);
        int rc = row ? WriteLong(fs, 14, key.c_str(), 2, before + 1) : 1;
        if (rc) {
            DataBase::TM->abortsubtransaction();
            FileManager::ClearError();
            continue;
        }
        if (DataBase::endsubtransaction() != 0) {
            ++failedCommits;
            FileManager::ClearError();
            continue;
        }
        ++committed;
        DataBase::beginsubtransaction(1);
        if (ReadLong(fs, 14, key.c_str(), 2) != before + 1)
            ++staleReads;
        DataBase::endsubtransaction();
        FileManager::ClearError();
    }
    return committed;
}

TEST_F(StoreConcurrencyTest, CommitsOfSeveralThreadsShareOneForceOfTheLogAndAreReadBackAtOnce)
{
    Prepare();
    const int threads = 6, each = 15;
    g_logForces = 0;
    g_failForce = 0;
    std::atomic<int> staleReads{0}, committed{0}, failed{0};
    {
        SyncHookGuard hook(SlowLogForces);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                DataBase::ThreadStart();
                committed += CountInOwnRow(fs, t, each, 10 * each, staleReads, failed);
                DataBase::ThreadEnd();
            });
        for (auto& w : workers)
            w.join();
    }
    EXPECT_EQ(committed, threads * each);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(staleReads, 0);
    // At least one force made several commits durable at once.
    EXPECT_LT(g_logForces, threads * each);
    std::printf("group commit: %d commits of %d threads with %d forces of the log\n", int(committed), threads,
                int(g_logForces));
    Restart();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(ReadLong(fs, 14, ("t" + std::to_string(t)).c_str(), 2), each) << "thread " << t;
}

TEST_F(StoreConcurrencyTest, AFailedForceLosesNoCommitThatAnsweredZeroAndKeepsNoneThatFailed)
{
    Prepare();
    const int threads = 4, each = 12;
    g_logForces = 0;
    g_failForce = 5;
    std::atomic<int> staleReads{0}, failed{0};
    std::vector<int> committed(threads, 0);
    {
        SyncHookGuard hook(SlowLogForces);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                DataBase::ThreadStart();
                committed[size_t(t)] = CountInOwnRow(fs, t, each, 10 * each, staleReads, failed);
                DataBase::ThreadEnd();
            });
        for (auto& w : workers)
            w.join();
    }
    EXPECT_GE(g_logForces, 5);
    EXPECT_GE(failed, 1);
    EXPECT_EQ(staleReads, 0);
    // In this process (after the replay that the failure asks for) and after a restart, every
    // row holds exactly the commits that answered 0.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in the process" : "after a restart");
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(ReadLong(fs, 14, ("t" + std::to_string(t)).c_str(), 2), committed[size_t(t)]) << "thread " << t;
        TakeErrorText();
        Restart();
    }
    std::string why;
    auto* tm = static_cast<LocalTransManager*>(DataBase::TM);
    EXPECT_EQ(tm->CheckTable(fs->GetTableInfo(14), why), 0) << why;
}

TEST_F(StoreConcurrencyTest, AReaderOfAnotherProcessDoesNotWaitForACommitOnItsWayIntoTheFiles)
{
    Prepare();
    EXPECT_EQ(ReadLong(fs, 14, "hits", 2), 0);
    std::string marker = FileManager::JoinPath(dir, "forcing.txt");
    TestProcess child = TestProcess::Start("StoreConcurrencyChild.Main",
                                           {{"TIDORA_STORE_CHILD", "slowcommit"}, {"TIDORA_STORE_DIR", dir}});
    ASSERT_TRUE(child.Started());
    for (int i = 0; i < 4000 && !PlatformFile::Exists(marker) && child.Running(); ++i)
        SleepMs(5);
    ASSERT_TRUE(PlatformFile::Exists(marker)) << "the child never forced its log";
    // The child's records lie after the log end while it forces the log: not a dead committer,
    // so this reader neither replays nor waits for the child's writer lock. It sees the files
    // as they are, and the child is still in its force when the read is done.
    EXPECT_EQ(ReadLong(fs, 14, "hits", 2), 0) << TakeErrorText();
    EXPECT_TRUE(child.Running());
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(ReadLong(fs, 14, "hits", 2), 12345) << TakeErrorText();
}

}   // namespace

// A thread that holds the writer lock asks for table descriptions while another thread of the
// process waits for that lock inside a reading of the descriptions (a reload in a changing
// transaction, a new table's definition, a reload for a table it does not know yet): the
// holder gets its answer at once, and the waiter gets the lock and finishes once the holder
// ends. Before, the waiter kept the file set's own lock while it waited, the holder waited for
// that, and both stood until the waiter's lock timeout.
TEST_F(StoreConcurrencyTest, TableInfoForTheWriterLockHolderDoesNotWaitForASchemaReloadThatWaitsForIt)
{
    Prepare();
    TransManager* tm = DataBase::TM;
    const int timeoutMs = 3000;
    struct TimeoutScope {
        int previous = StoreFolder::GetLockTimeout();
        explicit TimeoutScope(int ms) { DataBase::SetLockTimeout(ms); }
        ~TimeoutScope() { DataBase::SetLockTimeout(previous); }
    } timeout(timeoutMs);
    struct Case {
        const char* what;
        bool inTransaction;   // the waiter works in a changing transaction of its own
        std::function<int(FileSet*)> wait;
    };
    const Case cases[] = {
        {"reload of the schema in a changing transaction", true, [](FileSet* f) { return f->ReloadSchema(); }},
        {"definition of a new table", false,
         [](FileSet* f) {
             return f->DefineTable(CounterTable(61)) ? 0 : FileManager::ep ? FileManager::ep->GetCode() : -2;
         }},
        {"table info of an unknown table in a changing transaction", true,
         [](FileSet* f) {
             int rc = f->GetTableInfo(4242) ? -1 : FileManager::ep ? FileManager::ep->GetCode() : -2;
             return rc == FileManagerError::NoSuchTable ? 0 : rc;
         }},
    };
    long file = fs->GetTableInfo(50)->GetDataFileNumber();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transaction* holder = DataBase::begintransaction(0, 100, 0);
        tm->makecurrent(holder);
        ASSERT_EQ(tm->lockrecord(30, int32_t(file), 0), 0) << TakeErrorText();
        std::atomic<int> result{-100};
        std::atomic<int32_t> waiterId{0};
        std::thread waiter([&] {
            DataBase::ThreadStart();
            Transaction* own = nullptr;
            if (c.inTransaction) {
                own = DataBase::begintransaction(0, 100, 0);
                waiterId = own->id;
                tm->makecurrent(own);
            }
            int rc = c.wait(fs);
            if (own) {
                tm->makecurrent(nullptr);
                int e = DataBase::endtransaction(own);
                if (rc == 0)
                    rc = e;
            }
            FileManager::ClearError();
            result = rc;
            DataBase::ThreadEnd();
        });
        // The waiter stands in the queue for the writer lock (a definition waits in a
        // transaction of its own, found among those made after the holder's).
        bool waiting = false;
        for (int i = 0; i < 400 && !waiting; ++i) {
            SleepMs(5);
            if (c.inTransaction) {
                waiting = waiterId != 0 && DataBase::GetWaitingTrans(waiterId) == holder->id;
            } else {
                for (int32_t id = holder->id + 1; id < holder->id + 200 && !waiting; ++id)
                    waiting = DataBase::GetWaitingTrans(id) == holder->id;
            }
        }
        EXPECT_TRUE(waiting);
        auto begun = std::chrono::steady_clock::now();
        TableInfo* info = fs->GetTableInfo(50);
        TableInfo* versioned = fs->GetTableInfoV(14, 0);
        auto tookMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count();
        EXPECT_NE(info, nullptr);
        EXPECT_NE(versioned, nullptr);
        EXPECT_LT(tookMs, timeoutMs / 3) << "the holder waited for the waiter";
        EXPECT_EQ(result, -100) << "the waiter ended while the holder kept the lock";
        tm->makecurrent(nullptr);
        EXPECT_EQ(DataBase::endtransaction(holder), 0);
        waiter.join();
        EXPECT_EQ(result, 0) << "the waiter did not finish after the holder ended";
    }
    EXPECT_NE(fs->GetTableInfo(61), nullptr) << TakeErrorText();
}

// Threads that define one table version at once, with two layouts: one definition wins, the
// other is refused, and the rows describe the winner (in this program and after a restart).
TEST_F(StoreConcurrencyTest, DefinitionsOfOneVersionAtOnceLeaveOneLayoutWholeAndRefuseTheOther)
{
    for (long table = 80; table < 88; ++table) {
        SCOPED_TRACE("table " + std::to_string(table));
        TableInfo::Definition narrow = CounterTable(table);
        TableInfo::Definition wide = narrow;
        wide.fields.push_back({3, FieldType::Double, 8, "Extra"});
        std::atomic<int> ready{0};
        TableInfo* got[2] = {nullptr, nullptr};
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                DataBase::ThreadStart();
                ++ready;
                while (ready < 2)
                    std::this_thread::yield();
                got[i] = fs->DefineTable(i == 0 ? narrow : wide);
                FileManager::ClearError();
                DataBase::ThreadEnd();
            });
        for (auto& t : threads)
            t.join();
        ASSERT_TRUE((got[0] != nullptr) != (got[1] != nullptr)) << "one definition, not both or none";
        const int fields = got[0] ? 2 : 3;
        EXPECT_EQ(fs->GetTableInfo(table)->GetFieldCount(), fields);
        ASSERT_EQ(fs->ReloadSchema(), 0);
        EXPECT_EQ(fs->GetTableInfo(table)->GetFieldCount(), fields);
        Restart();
        TableInfo* read = fs->GetTableInfo(table);
        ASSERT_NE(read, nullptr) << TakeErrorText();
        EXPECT_EQ(read->GetFieldCount(), fields);
        EXPECT_TRUE(read->SameLayout(got[0] ? narrow : wide));
    }
}

// A definition that cannot read or write all of its rows (the field dictionary's index is
// damaged) is refused and leaves no row of it behind: no directory entry names a version that
// is described in part.
TEST_F(StoreConcurrencyTest, ADefinitionThatFailsLeavesNoRowOfIt)
{
    Prepare();
    // The log holds no page of the files any more: the damage stays.
    ASSERT_EQ(fs->GetFolder()->CheckpointNow(), 0) << TakeErrorText();
    Stop();
    const std::string index = dir + "/fs030/t99999v0.ix1";
    std::vector<char> bytes = ReadAll(index);
    ASSERT_GE(bytes.size(), size_t(2 * 4096));
    bytes[4096] = 7;   // page 1, the root: neither a leaf nor an inner page
    {
        FILE* f = std::fopen(index.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    Start();
    EXPECT_EQ(fs->DefineTable(CounterTable(63)), nullptr);
    FileManager::ClearError();
    Restart();
    long key = 63;
    Table* row = fs->GetTable(99996, static_cast<const void*>(&key));
    ASSERT_NE(row, nullptr) << TakeErrorText();
    EXPECT_TRUE(row->isnew()) << "the table directory names a table whose definition failed";
    fs->FreeTable(row);
    Select* versions = fs->SelectTables(99997, static_cast<TBed*>(nullptr));
    ASSERT_NE(versions, nullptr);
    for (long i = 0; i < versions->GetCount(); ++i) {
        Table* v = versions->GetTable(i);
        long table = 0;
        (*v)(0) >> table;
        EXPECT_NE(table, 63) << "a version row of the failed definition stayed";
        fs->FreeTable(v);
    }
    delete versions;
    FileManager::ClearError();
}
