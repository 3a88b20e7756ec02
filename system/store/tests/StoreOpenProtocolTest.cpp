// Several processes open one data folder at the same moment: each moves amounts between
// accounts and appends a journal row in each transaction, and writes down every commit that
// returned. Some are killed at random moments (while they open the folder and replay its log
// too), the others end normally. Then a fresh process checks that every commit written down is
// there, the sum of the amounts holds, no transaction is there by half, every index agrees with
// its table, and the folder takes new commits.
//
// Short variant in every test run; TIDORA_OPEN_ROUNDS=<n> runs n rounds (long variant),
// TIDORA_OPEN_SEED=<n> another sequence of rounds.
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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace {

const long Accounts = 16;
const long StartBalance = 1000;
const long AccountTableNo = 50;
const long JournalTableNo = 60;
// Journal ids are proc * SeqsPerProcess + seq: room for 200,000 processes (a long run) of at most
// 10,000 transactions each.
const long SeqsPerProcess = 10000;

TableInfo::Definition JournalTable()
{
    TableInfo::Definition d;
    d.table = JournalTableNo;
    d.name = "Journal";
    d.fields = {{1, FieldType::Long, 4, "Id"},     {2, FieldType::Long, 4, "Proc"}, {3, FieldType::Long, 4, "Seq"},
                {4, FieldType::Long, 4, "From"},   {5, FieldType::Long, 4, "To"},   {6, FieldType::Long, 4, "Amount"},
                {7, FieldType::String, 40, "Note"}};
    d.primary = {1};
    d.secondary = {{2, 3}, {4}};
    return d;
}

long ReadBalance(FileSet* fs, long account)
{
    Table* t = fs->GetTable(AccountTableNo, &account);
    long v = 0;
    if (t)
        (*t)(2) >> v;
    fs->FreeTable(t);
    return v;
}

int WriteBalance(FileSet* fs, long account, long balance)
{
    Table* t = fs->GetTable(AccountTableNo, &account);
    if (!t)
        return 1;
    (*t)(2) << balance;
    (*t)(3) << int(account % 4);
    int rc = t->save();
    fs->FreeTable(t);
    return rc;
}

// One transfer with its journal row, in one changing sub-transaction: 0, or nonzero when it
// failed (and left nothing).
int Transfer(FileSet* fs, long proc, long seq, long from, long to, long amount)
{
    if (DataBase::beginsubtransaction(0) != 0)
        return 1;
    int rc = WriteBalance(fs, from, ReadBalance(fs, from) - amount);
    if (rc == 0)
        rc = WriteBalance(fs, to, ReadBalance(fs, to) + amount);
    if (rc == 0) {
        long id = proc * SeqsPerProcess + seq;
        Table* j = fs->GetTable(JournalTableNo, &id);
        if (!j) {
            rc = 1;
        } else {
            (*j)(2) << proc;
            (*j)(3) << seq;
            (*j)(4) << from;
            (*j)(5) << to;
            (*j)(6) << amount;
            (*j)(7) << ("transfer " + std::to_string(seq) + " of " + std::to_string(proc));
            rc = j->save();
            fs->FreeTable(j);
        }
    }
    if (rc) {
        DataBase::TM->abortsubtransaction();
        FileManager::ClearError();
        return rc;
    }
    rc = DataBase::endsubtransaction();
    FileManager::ClearError();
    return rc;
}

std::string ReportPath(const std::string& folder, long proc)
{
    return FileManager::JoinPath(folder, "report" + std::to_string(proc) + ".txt");
}

// The commits a process wrote down; a last line cut by a kill does not count.
std::vector<long> ReadReport(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::vector<long> numbers;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        numbers.push_back(std::atol(text.substr(at, nl - at).c_str()));
    return numbers;
}

void WriteDown(const std::string& path, long seq)
{
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        std::_Exit(4);
    std::fprintf(f, "%ld\n", seq);
    std::fclose(f);
}

void AwaitFile(const std::string& path)
{
    while (!PlatformFile::Exists(path))
        SleepMs(1);
}

// A slow replay: the forcing of the first table file announces itself with a marker file and
// then takes a while, so that other processes come while this one replays.
std::string g_replayMarker;

int AnnouncedSlowTableForce(const std::string& path)
{
    if (!g_replayMarker.empty() && path.find("dblog.log") == std::string::npos) {
        if (FILE* f = std::fopen(g_replayMarker.c_str(), "w"))
            std::fclose(f);
        g_replayMarker.clear();
        SleepMs(std::atoi(EnvOr("TIDORA_OPEN_REPLAY_PAUSE", "1500").c_str()));
    }
    return 0;
}

// The child: waits at the barrier, opens the folder and makes transactions (a number of them,
// then it ends normally through the database's shutdown; 0: until it is killed).
void RunMoverChild()
{
    const std::string folder = EnvOr("TIDORA_STORE_DIR");
    const long proc = std::atol(EnvOr("TIDORA_OPEN_PROC").c_str());
    const long count = std::atol(EnvOr("TIDORA_OPEN_COUNT", "0").c_str());
    const int fault = std::atoi(EnvOr("TIDORA_STORE_FAULT", "0").c_str());
    // A small log limit: checkpoints (a new generation while others work) come often.
    const long checkpointAt = std::atol(EnvOr("TIDORA_OPEN_CHECKPOINT", "0").c_str());
    if (checkpointAt > 0)
        StoreFolder::SetCheckpointLimit(uint64_t(checkpointAt));
    std::string barrier = EnvOr("TIDORA_OPEN_BARRIER");
    if (!barrier.empty())
        AwaitFile(barrier);
    // A fault of the opening itself (a replay that dies).
    if (int early = std::atoi(EnvOr("TIDORA_OPEN_FAULT", "0").c_str()))
        StoreFolder::SetFaultInjection(early);
    g_replayMarker = EnvOr("TIDORA_OPEN_REPLAY_MARKER");
    if (!g_replayMarker.empty())
        PlatformFile::SetSyncFault(AnnouncedSlowTableForce);
    std::mt19937 random(unsigned(proc * 7919));
    {
        ChildDatabase child(folder);
        // The first reading transaction opens the folder (a first opener replays its log).
        ReadBalance(child.fs, 1);
        g_replayMarker.clear();
        PlatformFile::SetSyncFault(nullptr);
        if (fault)
            StoreFolder::SetFaultInjection(fault);
        // Warm: every page of both tables in this process's cache; then wait before changing.
        const std::string warm = EnvOr("TIDORA_OPEN_WARM");
        if (!warm.empty()) {
            for (long a = 1; a <= Accounts; ++a)
                ReadBalance(child.fs, a);
            delete child.fs->SelectTables(JournalTableNo, static_cast<TBed*>(nullptr));
            std::fclose(std::fopen(warm.c_str(), "w"));
            AwaitFile(EnvOr("TIDORA_OPEN_HOLD"));
        }
        const std::string report = ReportPath(folder, proc);
        for (long seq = 1; count == 0 || seq <= count;) {
            long from = long(random() % Accounts) + 1;
            long to = long(random() % (Accounts - 1)) + 1;
            if (to >= from)
                ++to;
            long amount = long(random() % 90) + 1;
            // A failed transaction (a lock wait that timed out) is tried again under its number.
            if (Transfer(child.fs, proc, seq, from, to, amount) == 0)
                WriteDown(report, seq++);
        }
    }
    std::_Exit(0);
}

TEST(StoreOpenChild, Main)
{
    if (EnvOr("TIDORA_STORE_CHILD") != "mover")
        GTEST_SKIP() << "runs only as a child of the open-protocol tests";
    RunMoverChild();
    std::_Exit(5);
}

class StoreOpenProtocolTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_NE(fs->DefineTable(AccountTable(AccountTableNo)), nullptr) << TakeErrorText();
        ASSERT_NE(fs->DefineTable(JournalTable()), nullptr) << TakeErrorText();
        ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
        for (long a = 1; a <= Accounts; ++a)
            ASSERT_EQ(WriteBalance(fs, a, StartBalance), 0) << TakeErrorText();
        ASSERT_EQ(DataBase::endsubtransaction(), 0) << TakeErrorText();
        Stop();
    }

    TestProcess StartMover(long proc, long count, const std::string& barrier,
                           const std::map<std::string, std::string>& more = {})
    {
        std::map<std::string, std::string> env = {{"TIDORA_STORE_CHILD", "mover"},
                                                  {"TIDORA_STORE_DIR", dir},
                                                  {"TIDORA_OPEN_PROC", std::to_string(proc)},
                                                  {"TIDORA_OPEN_COUNT", std::to_string(count)},
                                                  {"TIDORA_OPEN_BARRIER", barrier}};
        for (const auto& m : more)
            env[m.first] = m.second;
        procs.push_back(proc);
        return TestProcess::Start("StoreOpenChild.Main", env);
    }

    // Opens the folder as a fresh process would and checks everything; "" or what is wrong.
    std::string Check(const std::string& context)
    {
        Start();
        if (!fs)
            return context + ": the folder does not open: " + TakeErrorText();
        std::string problem = CheckOpen();
        if (problem.empty())
            problem = TakesNewCommits();
        Stop();
        if (!problem.empty()) {
            // Kept for a look at the files and the log (the fixture removes the folder).
            std::error_code ec;
            std::filesystem::copy(dir, dir + ".failed", std::filesystem::copy_options::recursive, ec);
            problem += " (the folder is kept as " + dir + ".failed)";
        }
        return problem.empty() ? "" : context + ": " + problem;
    }

    std::string CheckOpen()
    {
        // The journal: per process its numbers 1..m without a gap, every number written down
        // among them, and at most the one in flight beyond.
        Select* s = fs->SelectTables(JournalTableNo, static_cast<TBed*>(nullptr));
        if (!s)
            return "journal selection failed: " + TakeErrorText();
        std::map<long, std::vector<long>> seqs;
        std::map<long, long> expected;
        for (long a = 1; a <= Accounts; ++a)
            expected[a] = StartBalance;
        std::string problem;
        for (long i = 0; i < s->GetCount() && problem.empty(); ++i) {
            Table* row = s->GetTable(i);
            long id = 0, proc = 0, seq = 0, from = 0, to = 0, amount = 0;
            std::string note;
            (*row)(1) >> id;
            (*row)(2) >> proc;
            (*row)(3) >> seq;
            (*row)(4) >> from;
            (*row)(5) >> to;
            (*row)(6) >> amount;
            (*row)(7) >> note;
            fs->FreeTable(row);
            if (FileManager::HasError())
                problem = "journal row " + std::to_string(id) + ": " + TakeErrorText();
            else if (id != proc * SeqsPerProcess + seq ||
                     note != "transfer " + std::to_string(seq) + " of " + std::to_string(proc) || from < 1 ||
                     from > Accounts || to < 1 || to > Accounts)
                problem = "journal row " + std::to_string(id) + " is not whole";
            seqs[proc].push_back(seq);
            expected[from] -= amount;
            expected[to] += amount;
        }
        delete s;
        if (!problem.empty())
            return problem;
        for (long proc : procs) {
            std::vector<long>& have = seqs[proc];
            std::sort(have.begin(), have.end());
            for (size_t i = 0; i < have.size(); ++i)
                if (have[i] != long(i) + 1)
                    return "process " + std::to_string(proc) + " has a gap before its commit " +
                           std::to_string(have[i]);
            if (proc == 0) {
                if (long(have.size()) != ownSeq)
                    return "the checks' own commits: " + std::to_string(have.size()) + " of " + std::to_string(ownSeq);
                continue;
            }
            std::vector<long> reported = ReadReport(ReportPath(dir, proc));
            long last = reported.empty() ? 0 : reported.back();
            long found = long(have.size());
            if (found < last)
                return "process " + std::to_string(proc) + " wrote down " + std::to_string(last) + " commits, " +
                       std::to_string(found) + " are there";
            if (found > last + 1)
                return "process " + std::to_string(proc) + " has " + std::to_string(found) + " commits, wrote down " +
                       std::to_string(last);
        }
        // The balances: each the start plus what the journal moved, so the sum holds and no
        // transfer is there without its journal row or the other way round.
        long total = 0;
        for (long a = 1; a <= Accounts; ++a) {
            long balance = ReadBalance(fs, a);
            total += balance;
            if (balance != expected[a])
                return "account " + std::to_string(a) + " holds " + std::to_string(balance) + ", the journal says " +
                       std::to_string(expected[a]);
        }
        if (total != Accounts * StartBalance)
            return "the sum is " + std::to_string(total);
        auto* tm = static_cast<LocalTransManager*>(DataBase::TM);
        std::string why;
        for (long table : {AccountTableNo, JournalTableNo})
            if (tm->CheckTable(fs->GetTableInfo(table), why) != 0)
                return "the indices of table " + std::to_string(table) + ": " + why + " " + TakeErrorText();
        return "";
    }

    std::string TakesNewCommits()
    {
        long before1 = ReadBalance(fs, 1), before2 = ReadBalance(fs, 2);
        if (Transfer(fs, 0, ++ownSeq, 1, 2, 5) != 0)
            return "the folder takes no new commit: " + TakeErrorText();
        if (ReadBalance(fs, 1) != before1 - 5 || ReadBalance(fs, 2) != before2 + 5)
            return "a new commit does not read back";
        return "";
    }

    std::vector<long> procs = {0};
    long ownSeq = 0;
};

TEST_F(StoreOpenProtocolTest, ProcessesOpeningTogetherKilledOrEndingLoseNoReportedCommit)
{
#ifdef _WIN32
    // A program starts slowly under Wine: fewer rounds and processes, later kills.
    const int defaultRounds = 2, mostProcesses = 4, killSpread = 1500, killBase = 300;
    const long mostTransactions = 20;
#else
    const int defaultRounds = 12, mostProcesses = 8, killSpread = 250, killBase = 0;
    const long mostTransactions = 40;
#endif
    const int rounds = std::atoi(EnvOr("TIDORA_OPEN_ROUNDS", std::to_string(defaultRounds)).c_str());
    std::mt19937 random(unsigned(std::atoi(EnvOr("TIDORA_OPEN_SEED", "1871").c_str())));
    long nextProc = 1;
    int killed = 0, ended = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string barrier = FileManager::JoinPath(dir, "go" + std::to_string(round));
        const int count = 2 + int(random() % (mostProcesses - 1));
        struct Child {
            TestProcess process;
            bool kill;
            int killAtMs;
        };
        std::vector<Child> children;
        for (int p = 0; p < count; ++p) {
            // About half are killed: at once (while opening or replaying) or after a while.
            bool kill = random() % 2 == 0;
            long transactions = kill ? 0 : long(random() % mostTransactions) + 1;
            int at = killBase + int(random() % killSpread);
            std::string checkpointAt = std::to_string(8192 + random() % 65536);
            children.push_back(
                {StartMover(nextProc++, transactions, barrier, {{"TIDORA_OPEN_CHECKPOINT", checkpointAt}}), kill, at});
            ASSERT_TRUE(children.back().process.Started());
        }
        SleepMs(killBase / 2 + 5);
        std::fclose(std::fopen(barrier.c_str(), "w"));
        for (int ms = 0; ms <= killBase + killSpread; ms += 2) {
            for (Child& c : children)
                if (c.kill && c.killAtMs <= ms && c.process.Running()) {
                    c.process.Kill();
                    c.kill = false;
                    ++killed;
                }
            SleepMs(2);
        }
        for (Child& c : children) {
            int code = c.process.Wait();
            if (code == 0)
                ++ended;
            else
                ASSERT_EQ(code, -1) << "a child of round " << round << " failed";
        }
        std::string problem = Check("round " + std::to_string(round));
        ASSERT_EQ(problem, "");
    }
    std::printf("open protocol: %d rounds, %d processes killed, %d ended normally, every reported commit present\n",
                rounds, killed, ended);
}

TEST_F(StoreOpenProtocolTest, AProcessOpeningWhileAnotherReplaysWaitsForTheReplayAndLosesNothing)
{
    // A writer dies after its commit is safe in the log, before the files have it: the next
    // first opener has a replay to do.
    auto leaveAReplay = [&](long proc) {
        TestProcess dying = StartMover(proc, 0, "", {{"TIDORA_STORE_FAULT", "1"}});
        ASSERT_TRUE(dying.Started());
        ASSERT_EQ(dying.Wait(), 77);
    };
    // Then one process replays slowly while another opens the folder and commits; the replaying
    // one ends normally in the first case and is killed during its replay in the second.
    for (bool killReplayer : {false, true}) {
        leaveAReplay(killReplayer ? 11 : 1);
        const std::string marker = FileManager::JoinPath(dir, killReplayer ? "replaying2" : "replaying1");
        TestProcess replayer = StartMover(killReplayer ? 12 : 2, 10, "", {{"TIDORA_OPEN_REPLAY_MARKER", marker}});
        ASSERT_TRUE(replayer.Started());
        AwaitFile(marker);
        TestProcess other = StartMover(killReplayer ? 13 : 3, 10, "");
        ASSERT_TRUE(other.Started());
        SleepMs(300);
        if (killReplayer)
            replayer.Kill();
        EXPECT_EQ(replayer.Wait(), killReplayer ? -1 : 0);
        EXPECT_EQ(other.Wait(), 0);
        std::string problem = Check(killReplayer ? "replayer killed" : "replayer ended");
        ASSERT_EQ(problem, "");
    }
}

TEST_F(StoreOpenProtocolTest, ClosingAnotherOpeningOfTheLogKeepsThisProcesssLocks)
{
    // This process reads in a transaction of its own; meanwhile something of it opens the log
    // and closes it again (a tool that looks at the folder's files). Its reader lock must stay:
    // another process's commit waits until the reading transaction ends.
    Start();
    ASSERT_EQ(DataBase::beginsubtransaction(1), 0);
    long before = ReadBalance(fs, 1) + ReadBalance(fs, 2);
    {
        PlatformFile other;
        ASSERT_EQ(other.Open(FileManager::JoinPath(dir, "dblog.log"), PlatformFile::ReadOnly), 0);
        char head[8];
        EXPECT_EQ(other.ReadAt(0, head, sizeof head), int64_t(sizeof head));
    }
    TestProcess writer = StartMover(21, 3, "");
    ASSERT_TRUE(writer.Started());
    SleepMs(
#ifdef _WIN32
        2500
#else
        600
#endif
    );
    EXPECT_TRUE(writer.Running()) << "another process committed under a reading transaction";
    EXPECT_TRUE(ReadReport(ReportPath(dir, 21)).empty());
    EXPECT_EQ(ReadBalance(fs, 1) + ReadBalance(fs, 2), before);
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    EXPECT_EQ(writer.Wait(), 0);
    Stop();
    ASSERT_EQ(Check("after the reader"), "");
}

TEST_F(StoreOpenProtocolTest, AReplayThatDiesBeforeItsControlBlockLeavesNoStaleCacheBehind)
{
    // A process with every page in its cache waits; a commit is safe in the log but not in the
    // files (its writer died); the next process replays it into the files and dies before the
    // control block of the new generation. The waiting process must not work on its cache.
    const std::string warm = FileManager::JoinPath(dir, "warm"), go = FileManager::JoinPath(dir, "go");
    TestProcess holder = StartMover(31, 3, "", {{"TIDORA_OPEN_WARM", warm}, {"TIDORA_OPEN_HOLD", go}});
    ASSERT_TRUE(holder.Started());
    AwaitFile(warm);
    TestProcess dying = StartMover(32, 0, "", {{"TIDORA_STORE_FAULT", "1"}});
    ASSERT_TRUE(dying.Started());
    ASSERT_EQ(dying.Wait(), 77);
    TestProcess replayer = StartMover(33, 1, "", {{"TIDORA_OPEN_FAULT", "5"}});
    ASSERT_TRUE(replayer.Started());
    ASSERT_EQ(replayer.Wait(), 77);
    std::fclose(std::fopen(go.c_str(), "w"));
    EXPECT_EQ(holder.Wait(), 0);
    ASSERT_EQ(Check("after the dead replay"), "");
}

}   // namespace
