// The database server over loopback, in one process (the server on its own database, the
// clients on raw sockets as any program's network mode speaks the protocol):
//   a  round trip of `getrecord` (14 bytes out, 19 back: a 10-byte record with its header
//      byte), interleaved with a plain TCP echo of the same sizes served the same way (a
//      thread per connection, blocking reads, TCP_NODELAY on both ends). Goal: the command
//      at most 1.3x the echo (medians of the single round trips).
//   b  committed transactions per second through the server with 1, 10 and 100 clients, each
//      on its own connection and its own row (begintransaction, gettable, savetable,
//      endtransaction with the answer), beside the same transaction run locally on the store
//      with 1 and 10 threads, and the disk's own rate of forced writes (write + fdatasync of
//      a small block in the data folder, 1 and 10 writers) for the ceiling of the commits.
//      Goals: 10 clients at least 2.5x one, 100 at least 10; 10 local threads at least 3x one.
// Every side runs once a round, in turn, for TIDORA_DBBENCH_ROUNDS rounds (default 5) of
// TIDORA_DBBENCH_SECONDS each (default 3); printed are min / median / max of each side and of
// each ratio taken round by round, with the machine's load average. TIDORA_DBBENCH_DIR names
// the data folder's parent (default: the temporary folder).
#include "BenchDataFolder.h"
#include "BenchFigures.h"
#include "DataBase.h"
#include "DbProtocol.h"
#include "DbServer.h"
#include "FieldTypes.h"
#include "FileSet.h"
#include "Table.h"
#include "TableInfo.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using DbProtocol::Reader;
using DbProtocol::Writer;

constexpr int kFileSet = 30;
constexpr long kTable = 50;
constexpr size_t kRequest = 14;   // getrecord: command byte and 13 bytes of parameters
constexpr size_t kAnswer = 19;    // i32 length, i32 wait flag, header byte + 10-byte record
constexpr int32_t kLocalIdBase = 100000;

double Seconds()
{
    const char* v = std::getenv("TIDORA_DBBENCH_SECONDS");
    double s = v ? std::atof(v) : 0;
    return s > 0 ? s : 3.0;
}

std::string LoadAverage()
{
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3)
        return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", l[0], l[1], l[2]);
    return text;
}

// ------------------------------------------------------------------------------------------
// A blocking loopback connection, the same for the echo and for the server.

class Conn {
public:
    explicit Conn(int fd = -1) : m_fd(fd) { NoDelay(); }
    ~Conn()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    bool Connect(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
        NoDelay();
        return true;
    }
    bool Send(const void* data, size_t n)
    {
        const char* p = static_cast<const char*>(data);
        while (n) {
            ssize_t w = ::send(m_fd, p, n, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            p += w;
            n -= size_t(w);
        }
        return true;
    }
    bool Send(const Bytes& b) { return Send(b.data(), b.size()); }
    bool Receive(void* data, size_t n)
    {
        char* p = static_cast<char*>(data);
        while (n) {
            ssize_t r = ::recv(m_fd, p, n, 0);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }
    int fd() const { return m_fd; }

private:
    void NoDelay()
    {
        int one = 1;
        if (m_fd >= 0)
            setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    int m_fd;
};

// The echo: reads a request of kRequest bytes, answers kAnswer bytes; a thread per connection.
class EchoServer {
public:
    EchoServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 64) != 0)
            std::abort();
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] {
            for (;;) {
                int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd < 0)
                    return;
                m_clients.emplace_back([fd] {
                    Conn c(fd);
                    uint8_t in[kRequest];
                    uint8_t out[kAnswer] = {11, 0, 0, 0};
                    while (c.Receive(in, sizeof in) && c.Send(out, sizeof out)) {}
                });
            }
        });
    }
    ~EchoServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_acceptor.join();
        for (auto& t : m_clients)
            t.join();   // their clients have closed by now
    }
    int port = 0;

private:
    int m_listen = -1;
    std::thread m_acceptor;
    std::vector<std::thread> m_clients;
};

// ------------------------------------------------------------------------------------------
// The database with its server, for the whole run.

class Quiet : public DbServer {
public:
    void LogMessage(int level, const char* text) override
    {
        if (level & 1)
            std::fprintf(stderr, "server: %s\n", text);
    }
};

struct Env {
    std::unique_ptr<BenchDataFolder> data;
    std::string dir;
    FileSet* fs = nullptr;
    std::unique_ptr<Quiet> server;
    int32_t file = 0;
    int port = 0;

    Env()
    {
        BenchDataOptions options;
        options.cacheBytes = 0;
        options.transactionMode = 1;
        options.parentVariable = "TIDORA_DBBENCH_DIR";
        data = std::make_unique<BenchDataFolder>("tidora_dbbench", options);
        dir = data->DataPath();
        DataBase::SetLockTimeout(10000);
        if (!(fs = DataBase::GetFileset(kFileSet)))
            Fail("cannot start the database");
        TableInfo::Definition d;
        d.table = kTable;
        d.name = "Accounts";
        d.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::Long, 4, "Balance"}, {3, FieldType::Int, 2, "Group"}};
        d.primary = {1};
        d.secondary = {{3}};
        if (!fs->DefineTable(d))
            Fail("cannot define the table");
        // Rows 0..99 for the server's clients (row 0 is record 0, read by the round trips),
        // kLocalIdBase.. for the local threads.
        DataBase::beginsubtransaction(0);
        for (long id = 0; id < 100; ++id)
            Put(id, 0);
        for (long id = kLocalIdBase; id < kLocalIdBase + 10; ++id)
            Put(id, 0);
        if (DataBase::endsubtransaction() != 0)
            Fail("cannot store the rows");
        file = DataBase::TM->registerfile(kFileSet, kTable, 0, 0, 10);
        if (file <= 0)
            Fail("cannot register the table file");

        server = std::make_unique<Quiet>();
        server->port = 0;
        server->maxClients = 1000;
        server->Start();
        for (int i = 0; i < 1000 && !server->GetListeningPort(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        port = server->GetListeningPort();
        if (!port)
            Fail("the server does not listen");
    }
    ~Env()
    {
        server.reset();
        fs = nullptr;
        data.reset();
    }
    void Put(long id, long balance)
    {
        Table* t = fs->GetTable(kTable, &id);
        (*t)(2) << balance;
        (*t)(3) << 1;
        if (t->save() != 0)
            Fail("cannot save a row");
        fs->FreeTable(t);
    }
    static void Fail(const char* what)
    {
        std::fprintf(stderr, "DbServerBench: %s\n", what);
        std::exit(1);
    }
};

Env* g_env = nullptr;

// ------------------------------------------------------------------------------------------
// a  Round trips

Bytes GetRecordRequest(int32_t number)
{
    Bytes b;
    Writer(b).u8(DbProtocol::GetRecord).u8(kFileSet).i32(g_env->file).i32(number).i32(0);
    return b;
}

struct RoundTrips {
    double echoUs = 0, getRecordUs = 0;   // medians of the single round trips
};

// One round: `seconds` of getrecord round trips, each right after an echo round trip of the
// same bytes, so that both see the same moment of the machine.
bool MeasureRoundTrips(double seconds, RoundTrips& out)
{
    EchoServer echo;
    Conn e, d;
    if (!e.Connect(echo.port) || !d.Connect(g_env->port))
        return false;
    const int32_t number = 1;
    Bytes begin;
    Writer(begin).u8(DbProtocol::BeginTransaction).u8(1).i32(number);
    Bytes request = GetRecordRequest(number);
    if (request.size() != kRequest || !d.Send(begin))
        return false;
    uint8_t answer[kAnswer];
    // The answer's shape once: length 11 (header byte + record).
    if (!d.Send(request) || !d.Receive(answer, sizeof answer) || Reader(answer).i32() != 11)
        return false;
    BenchFigures echoUs, dbUs;
    const auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        auto t0 = Clock::now();
        if (!e.Send(request) || !e.Receive(answer, sizeof answer))
            return false;
        auto t1 = Clock::now();
        if (!d.Send(request) || !d.Receive(answer, sizeof answer))
            return false;
        auto t2 = Clock::now();
        echoUs.Add(std::chrono::duration<double, std::micro>(t1 - t0).count());
        dbUs.Add(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    Bytes end;
    Writer(end).u8(DbProtocol::EndTransaction).i32(number).i32(0);
    Bytes quit{uint8_t(DbProtocol::Quit)};
    d.Send(end);
    d.Send(quit);
    out.echoUs = echoUs.Median();
    out.getRecordUs = dbUs.Median();
    return true;
}

// ------------------------------------------------------------------------------------------
// b  Committed transactions

// One transaction on the client's own row: balance + 1. 0 when it committed.
int ServerTransaction(Conn& c, int32_t number, int32_t id)
{
    Bytes out;
    Writer(out).u8(DbProtocol::BeginTransaction).u8(0).i32(number);
    Writer(out).u8(DbProtocol::GetTable).u8(kFileSet).i32(kTable).i32(0).i32(number).i32(id);
    if (!c.Send(out))
        return -1;
    uint8_t head[12];
    if (!c.Receive(head, sizeof head))
        return -1;
    Reader r(head);
    int32_t found = r.i32();
    int32_t recno = r.i32();
    if (found != 1)
        return -1;
    uint8_t row[10];
    if (!c.Receive(row, sizeof row))
        return -1;
    int32_t balance = Reader(row + 4).i32();
    out.clear();
    Writer(out)
        .u8(DbProtocol::SaveTable)
        .u8(kFileSet)
        .i32(kTable)
        .i32(0)
        .i32(recno)
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(number)
        .i32(10)
        .i32(id)
        .i32(balance + 1)
        .i16(1);
    Writer(out).u8(DbProtocol::EndTransaction).i32(number).i32(1);
    if (!c.Send(out))
        return -1;
    uint8_t answer[6];
    if (!c.Receive(answer, sizeof answer))
        return -1;
    Reader a(answer);
    int32_t saved = a.i32();
    int16_t result = a.i16();
    return saved >= 0 && result == 0 ? 0 : 1;
}

// Transactions committed per second through the server by `clients` connections at once
// (each on its own row) for `seconds`; -1 when a connection broke or a commit failed.
double ServerCommitRate(int clients, double seconds)
{
    std::vector<std::unique_ptr<Conn>> conns;
    for (int i = 0; i < clients; ++i) {
        conns.push_back(std::make_unique<Conn>());
        if (!conns.back()->Connect(g_env->port))
            return -1;
    }
    std::atomic<bool> go{false}, stop{false};
    std::atomic<long> committed{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            int32_t number = 1;
            long mine = 0, bad = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                int rc = ServerTransaction(*conns[size_t(i)], number++, i);
                if (rc == 0)
                    ++mine;
                else if (++bad, rc < 0)
                    break;
            }
            committed += mine;
            failed += bad;
        });
    auto t0 = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    Bytes quit{uint8_t(DbProtocol::Quit)};
    for (auto& c : conns)
        c->Send(quit);
    return failed.load() ? -1 : double(committed.load()) / s;
}

// The same transaction on the store itself.
int LocalTransaction(long id)
{
    if (DataBase::beginsubtransaction(0) != 0)
        return -1;
    Table* t = g_env->fs->GetTable(kTable, &id);
    long balance = 0;
    int rc = 1;
    if (t && !t->isnew()) {
        (*t)(2) >> balance;
        (*t)(2) << balance + 1;
        rc = t->save() == 0 ? 0 : 1;
    }
    if (t)
        g_env->fs->FreeTable(t);
    if (DataBase::endsubtransaction() != 0)
        return 1;
    return rc;
}

// Transactions committed per second by `threadsWanted` threads on the store itself (each on
// its own row) for `seconds`; -1 when a commit failed.
double LocalCommitRate(int threadsWanted, double seconds)
{
    std::atomic<bool> go{false}, stop{false};
    std::atomic<long> committed{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadsWanted; ++i)
        threads.emplace_back([&, i] {
            DataBase::ThreadStart();
            while (!go.load())
                std::this_thread::yield();
            long mine = 0, bad = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                if (LocalTransaction(kLocalIdBase + i) == 0)
                    ++mine;
                else
                    ++bad;
            }
            committed += mine;
            failed += bad;
            DataBase::ThreadEnd();
        });
    auto t0 = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return failed.load() ? -1 : double(committed.load()) / s;
}

// The disk's rate of forced writes: 512 bytes written and fdatasync'ed in a loop, by 1 thread
// and by 10 threads (each on its own file), in the data folder.
// Forced writes per second by `writers` threads (each on its own file in the data folder);
// -1 when the probe file cannot be written.
double DiskSyncRate(int writers, double seconds)
{
    std::atomic<long> total{0};
    std::atomic<bool> broken{false};
    std::vector<std::thread> threads;
    auto t0 = Clock::now();
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            std::string path = g_env->dir + "/sync" + std::to_string(w) + ".probe";
            int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
            if (fd < 0) {
                broken = true;
                return;
            }
            char block[512];
            std::memset(block, 'x', sizeof block);
            long n = 0;
            while (std::chrono::duration<double>(Clock::now() - t0).count() < seconds) {
                if (::pwrite(fd, block, sizeof block, off_t(n % 64) * 512) != ssize_t(sizeof block) ||
                    ::fdatasync(fd) != 0) {
                    broken = true;
                    break;
                }
                ++n;
            }
            total += n;
            ::close(fd);
            ::unlink(path.c_str());
        });
    for (auto& t : threads)
        t.join();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return broken ? -1 : double(total.load()) / s;
}

// One figure per round; printed as min / median / max.
struct Series {
    explicit Series(std::string n) : name(std::move(n)) {}
    std::string name;
    BenchFigures values;
};

void Print(const Series& s, const char* unit)
{
    std::printf("  %-46s %10.2f %10.2f %10.2f %s\n", s.name.c_str(), s.values.Min(), s.values.Median(), s.values.Max(),
                unit);
}

// The ratio a / b of each round, with its goal.
void PrintRatio(const char* name, const Series& a, const Series& b, const char* goal, bool atLeast, double target)
{
    BenchFigures r;
    for (size_t i = 0; i < a.values.seconds.size() && i < b.values.seconds.size(); ++i)
        r.Add(b.values.seconds[i] > 0 ? a.values.seconds[i] / b.values.seconds[i] : 0);
    const bool met = atLeast ? r.Median() >= target : r.Median() <= target;
    std::printf("  %-46s %10.2f %10.2f %10.2f x  (goal %s: %s)\n", name, r.Min(), r.Median(), r.Max(), goal,
                met ? "met" : "NOT met");
}

}   // namespace

int main()
{
    const char* roundsText = std::getenv("TIDORA_DBBENCH_ROUNDS");
    const int rounds = std::max(1, std::atoi(roundsText ? roundsText : "5"));
    const double seconds = Seconds();
    std::string loadBefore = LoadAverage();
    Env env;
    g_env = &env;
    Series echo{"a  echo round trip, median (us)"}, getRecord{"a  getrecord round trip, median (us)"};
    Series disk1{"b  disk: write + fdatasync, 1 writer"}, disk10{"b  disk: write + fdatasync, 10 writers"};
    Series local1{"b  commits on the store, 1 thread"}, local10{"b  commits on the store, 10 threads"};
    Series server1{"b  commits through the server, 1 client"}, server10{"b  commits through the server, 10 clients"},
        server100{"b  commits through the server, 100 clients"};
    // Every side once a round, in turn, so that each round sees every side at one moment of the
    // machine.
    for (int round = 1; round <= rounds; ++round) {
        RoundTrips trips;
        if (!MeasureRoundTrips(seconds, trips)) {
            std::fprintf(stderr, "DbServerBench: the round trips broke\n");
            return 1;
        }
        echo.values.Add(trips.echoUs);
        getRecord.values.Add(trips.getRecordUs);
        const std::pair<Series*, double> runs[] = {
            {&disk1, DiskSyncRate(1, seconds)},           {&local1, LocalCommitRate(1, seconds)},
            {&server1, ServerCommitRate(1, seconds)},     {&disk10, DiskSyncRate(10, seconds)},
            {&local10, LocalCommitRate(10, seconds)},     {&server10, ServerCommitRate(10, seconds)},
            {&server100, ServerCommitRate(100, seconds)},
        };
        for (const auto& run : runs) {
            if (run.second < 0) {
                std::fprintf(stderr, "DbServerBench: %s failed\n", run.first->name.c_str());
                return 1;
            }
            run.first->values.Add(run.second);
        }
        std::fprintf(stderr, "round %d of %d done\n", round, rounds);
    }
    std::string loadAfter = LoadAverage();
    std::printf("\nDatabase server over loopback (data folder %s, %u hardware threads), %d rounds of %.1f s a side\n",
                env.dir.c_str(), std::thread::hardware_concurrency(), rounds, seconds);
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), loadAfter.c_str());
    std::printf("  %-46s %10s %10s %10s\n", "", "min", "median", "max");
    Print(echo, "us");
    Print(getRecord, "us");
    PrintRatio("a  getrecord / echo", getRecord, echo, "at most 1.3", false, 1.3);
    for (const Series* s : {&disk1, &disk10, &local1, &local10, &server1, &server10, &server100})
        Print(*s, "1/s");
    PrintRatio("b  server: 10 clients / 1 client", server10, server1, "at least 2.5", true, 2.5);
    PrintRatio("b  server: 100 clients / 10 clients", server100, server10, "at least 1", true, 1.0);
    PrintRatio("b  store: 10 threads / 1 thread", local10, local1, "at least 3", true, 3.0);
    g_env = nullptr;
    return 0;
}
