// The worker's web server: the calendar pool (size, lowest free slot first, engines made on
// first use and kept, many threads at once, failures), the routing of its log lines into the
// worker's log, and requests over a real socket that answer 503 when no engine can be had.
#include "FileManager.h"
#include "KalWebServer.h"
#include "LogWriter.h"
#include "SysSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tests drive KalPool on its own with a factory that returns bare engines, then KalWebServer
// by direct log calls, and last over loopback sockets. LooseEngine builds an engine with a null
// FileSet and then takes the error kept by FileManager, so nothing of it is left for later calls.
// PoolServer cuts the pool down to one slot, which lets a single slow request make it busy.
// LogFolder is declared before the server in each test, because the server keeps a pointer to its
// log and has to be destroyed first.
std::unique_ptr<OmbraKalender> LooseEngine()
{
    auto engine = std::make_unique<OmbraKalender>(static_cast<FileSet*>(nullptr));
    FileManager::TakeError();
    return engine;
}

TEST(KalPoolTest, SizeIsATwentiethOfTheClientsAtLeastOne)
{
    // The size is clients / 20 in whole numbers: 1000 gives 50 and 39 gives 1, while 1 and 0 would
    // give 0 and are raised to 1.
    const std::pair<int, int> cases[] = {{1000, 50}, {200, 10}, {40, 2}, {39, 1}, {1, 1}, {0, 1}};
    for (auto [clients, slots] : cases) {
        CheckedRecursiveMutex lock;
        KalPool pool(lock, LooseEngine);
        // The pool has no slots until the first Acquire, which brings the number of clients along.
        EXPECT_EQ(pool.Size(), 0);
        int slot = pool.Acquire(clients, 0);
        EXPECT_EQ(slot, 0);
        EXPECT_EQ(pool.Size(), slots) << clients;
        pool.Release(slot);
        // For 1000 clients this asks with 3000, which would mean 150 slots if the size were worked
        // out again. Where the pool has one slot, the call relies on the Release above, as a wait
        // of 0 leaves no time for one.
        EXPECT_EQ(pool.Acquire(clients * 3, 0), 0) << "the size stays as first made";
        EXPECT_EQ(pool.Size(), slots);
    }
}

TEST(KalPoolTest, LowestFreeSlotFirstAndEnginesKept)
{
    CheckedRecursiveMutex lock;
    int made = 0;
    KalPool pool(lock, [&] {
        ++made;
        return LooseEngine();
    });
    // 60 clients give 3 slots, so these three calls lend the whole pool. The declarators run from
    // left to right, which is why a, b and c can be compared with 0, 1 and 2.
    int a = pool.Acquire(60, 0), b = pool.Acquire(60, 0), c = pool.Acquire(60, 0);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
    OmbraKalender* second = pool.Engine(1);
    pool.Release(1);
    EXPECT_EQ(pool.Acquire(60, 0), 1);
    EXPECT_EQ(pool.Engine(1), second) << "the same engine, not a new one";
    // Four slots were lent but three engines made: the fourth Acquire got the engine that slot 1
    // already had.
    EXPECT_EQ(made, 3);
    // Every slot lent: -1 (busy) after the wait.
    KalPool::Failure why = KalPool::Failure::None;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pool.Acquire(60, 250, &why), -1);
    EXPECT_EQ(why, KalPool::Failure::Busy);
    // The lower bound shows that Acquire used up its wait before it reported Busy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // A slot given back while another thread waits is lent to it within a poll.
    std::thread giver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pool.Release(2);
    });
    start = std::chrono::steady_clock::now();
    // The 5 s are a ceiling; the call should return soon after the giver's Release at 150 ms.
    EXPECT_EQ(pool.Acquire(60, 5000), 2);
    // 150 ms until the Release, one poll interval until the waiting thread notices it, and 200 ms
    // of slack for scheduling.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150 + KalPool::PollMs + 200));
    giver.join();
}

TEST(KalPoolTest, FailedCreationLeavesTheSlotForAnotherTry)
{
    CheckedRecursiveMutex lock;
    int calls = 0;
    KalPool pool(lock, [&]() -> std::unique_ptr<OmbraKalender> {
        // The first call fails and later ones succeed. With 20 clients there is one slot, so the
        // second Acquire can succeed only if the failed one gave that slot back.
        if (++calls == 1)
            return nullptr;
        return LooseEngine();
    });
    KalPool::Failure why = KalPool::Failure::None;
    EXPECT_EQ(pool.Acquire(20, 1000, &why), -1);
    // A factory that returns null is reported as NoEngine, apart from Busy, although the caller
    // allowed a wait of 1000 ms.
    EXPECT_EQ(why, KalPool::Failure::NoEngine);
    EXPECT_EQ(pool.Acquire(20, 0, &why), 0) << "the slot is free again";
    // The variable still held NoEngine from the call before, so a successful Acquire has to
    // overwrite it.
    EXPECT_EQ(why, KalPool::Failure::None);
    EXPECT_NE(pool.Engine(0), nullptr);
    // The factory ran twice, but the attempt that returned null does not count as an engine.
    EXPECT_EQ(pool.EnginesMade(), 1);
}

TEST(KalPoolTest, AThousandThreadsAreAllServedByNoMoreEnginesThanSlots)
{
    CheckedRecursiveMutex lock;
    std::atomic<int> made{0};
    KalPool pool(lock, [&] {
        ++made;
        return LooseEngine();
    });
    std::atomic<int> served{0}, inUse{0}, mostInUse{0};
    std::mutex ownersLock;
    // One counter for each of the 1000 / 20 = 50 slots, guarded by ownersLock together with
    // sharedSlot.
    std::vector<int> owners(50, 0);
    bool sharedSlot = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < 1000; ++i)
        threads.emplace_back([&] {
            int slot = pool.Acquire(1000, 60000);
            // A thread that gets no slot leaves without counting itself, which shows up below as
            // fewer than 1000 served.
            if (slot < 0)
                return;
            {
                std::lock_guard<std::mutex> g(ownersLock);
                // The old count is tested: anything but 0 means that another thread still holds
                // this slot.
                if (owners[size_t(slot)]++ != 0)
                    sharedSlot = true;
            }
            int now = ++inUse;
            // Raises the maximum to `now` without a lock. When the exchange fails, m receives the
            // current value and the test is repeated: with now = 7, m = 5 and another thread
            // storing 8 in between, m becomes 8 and the loop ends.
            for (int m = mostInUse; now > m && !mostInUse.compare_exchange_weak(m, now);) {}
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            --inUse;
            {
                // The count goes down before the Release. In the other order the next thread could
                // get the slot while the count is still 1 and report a shared slot.
                std::lock_guard<std::mutex> g(ownersLock);
                --owners[size_t(slot)];
            }
            pool.Release(slot);
            ++served;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(served, 1000);
    EXPECT_EQ(pool.Size(), 50);
    // Fewer than 50 engines are fine too: slots come back quickly and the lowest free one is lent
    // first.
    EXPECT_LE(made, 50);
    EXPECT_LE(mostInUse, 50);
    EXPECT_FALSE(sharedSlot) << "a slot was lent to two threads at once";
}

// A log folder of the test's own, read back line by line.
class LogFolder {
public:
    LogFolder()
    {
        path = std::filesystem::temp_directory_path() /
               ("tidora-kalweb-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(path);
        log.folder = path.string();
        log.fileMask = 7;
        log.eventMask = 7;
        // The sink captures `this` and takes the lock, since lines may also come from the server's
        // threads.
        log.SetEventSink([this](int level, const std::string& text) {
            std::lock_guard<std::mutex> g(lock);
            events.push_back(std::to_string(level) + " " + text);
        });
    }
    ~LogFolder()
    {
        log.Close();
        std::error_code ec;
        // The overload with an error code does not throw, which matters in a destructor.
        std::filesystem::remove_all(path, ec);
    }
    // The lines of the file, each as "<letter> <text>".
    std::vector<std::string> Lines()
    {
        log.Close();
        std::vector<std::string> lines;
        std::ifstream in(path / "TDWLog0.Log", std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // The search starts at position 20, behind the head of the line, and the character
            // before ": " is the level's letter. A line ending in ") E: error line" becomes "E
            // error line"; a line without such a colon is left out.
            size_t colon = line.find(": ", 20);
            if (colon != std::string::npos && colon >= 1)
                lines.push_back(line.substr(colon - 1, 1) + " " + line.substr(colon + 2));
        }
        return lines;
    }
    std::filesystem::path path;
    LogWriter log{"TDWLog"};
    std::mutex lock;
    std::vector<std::string> events;
};

TEST(KalWebServerTest, LogLinesReachTheWorkersLogAtTheirLevels)
{
    LogFolder folder;
    {
        KalWebServer server(&folder.log, 0);
        server.errorMask = 15;
        server.informationMask = 15;
        server.LogError(1, "error line");
        server.LogError(2, "warning line");
        server.LogError(4, "information line");
        server.LogError(8, "detail line");
        // 12 is 8 + 4. The lowest set bit, 4, decides, so the line is an "I" line in the file and
        // a level 4 event.
        server.LogError(12, "lowest bit decides");
        server.LogInfo(1, "socket error");
        server.LogInfo(8, "socket detail");
        // Mask 3 holds bits 1 and 2, so the error line of level 4 is dropped; mask 0 drops the
        // information line of level 1.
        server.errorMask = 3;
        server.informationMask = 0;
        server.LogError(4, "dropped by the error mask");
        server.LogInfo(1, "dropped by the information mask");
    }
    EXPECT_EQ(folder.Lines(),
              (std::vector<std::string>{"E error line", "W warning line", "I information line", "I detail line",
                                        "I lowest bit decides", "E socket error", "I socket detail"}));
    // The detail line and both LogInfo lines are in the file but not here.
    EXPECT_EQ(folder.events, (std::vector<std::string>{"1 error line", "2 warning line", "4 information line",
                                                       "4 lowest bit decides"}));
}

// A server whose "/kal.add" works with a pooled engine for `holdMs`.
class PoolServer : public KalWebServer {
public:
    explicit PoolServer(LogWriter* log) : KalWebServer(log, 0)
    {
        // With port 0 the system picks a free port, which the tests then ask for with
        // GetListeningPort.
        port = 0;
        listenAddress = "127.0.0.1";
        maxClients = 20;   // one slot
        SetDynamicHandler([this](IServerConnection* c, IServerRequest* r) {
            // The handler sees the path with a backslash, although the client sends "/kal.add".
            // NotHandled leaves other urls to the base class, which answers 404.
            if (r->url != "\\kal.add")
                return NotHandled;
            return WithKalender(c, r, [&](OmbraKalender&) {
                // The sleep runs while the slot is lent, so holdMs sets how long other requests
                // find the pool busy.
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
                c->Write(answer, int(sizeof answer - 1));
                return 1;
            });
        });
    }
    // The handler uses holdMs through `this`, so the server has to stop before the members of this
    // class are gone.
    ~PoolServer() override { Stop(); }
    int holdMs = 0;
};

// One request on a new connection; the status of the answer (0 when none came).
int Status(int port, const char* url, std::string* all = nullptr)
{
    SysSocket s;
    if (s.ConnectTo("127.0.0.1", port, 10) != 0)
        return 0;
    std::string request = std::string("GET ") + url + " HTTP/1.1\r\n\r\n";
    s.Write(request.data(), int(request.size()));
    std::string got;
    char buffer[2048];
    int n = 0;
    // Reads up to the end of the header or until a read fails; the status needs no body.
    while (got.find("\r\n\r\n") == std::string::npos && s.Read(buffer, sizeof buffer, &n, 20) == 0)
        got.append(buffer, size_t(n));
    if (all)
        *all = got;
    // The status follows the nine characters of "HTTP/1.1 ", so "HTTP/1.1 503" gives 503.
    return got.size() > 12 ? std::atoi(got.c_str() + 9) : 0;
}

TEST(KalWebServerTest, RequestsWithoutAnEngineAreAnsweredWith503WithinTheBound)
{
    LogFolder folder;
    PoolServer server(&folder.log);
    server.errorMask = 3;
    bool failNext = true;
    server.SetKalenderFactory([&]() -> std::unique_ptr<OmbraKalender> {
        if (failNext) {
            failNext = false;
            return nullptr;
        }
        return LooseEngine();
    });
    server.poolWaitLimitMs = 400;
    server.Start();
    // The port stays 0 until the listener is up; this waits up to 2 s for it.
    for (int i = 0; i < 200 && !server.GetListeningPort(0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int port = server.GetListeningPort(0);
    ASSERT_NE(port, 0);

    std::string answer;
    EXPECT_EQ(Status(port, "/kal.add", &answer), 503) << "the engine could not be made";
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    EXPECT_EQ(Status(port, "/kal.add"), 200) << "the next request makes the engine";
    EXPECT_EQ(Status(port, "/other.add"), 404) << "urls the handler does not take: the base answer";

    // The one engine is held for 2 s: a second request waits 400 ms, then gets 503.
    server.holdMs = 2000;
    std::thread holder([&] { EXPECT_EQ(Status(port, "/kal.add"), 200); });
    // Gives the holder time to get the slot. About 1.7 s of its hold then remain, so the second
    // request reaches its limit of 400 ms first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Status(port, "/kal.add"), 503);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(400));
    // The bound lies below those 1.7 s, so the 503 cannot have come from waiting for the holder to
    // finish.
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    holder.join();
    auto lines = folder.Lines();
    int noEngine = 0, busy = 0;
    for (const std::string& l : lines) {
        // rfind with position 0 tests whether the line starts with the text; each match adds 1.
        noEngine += l.rfind("E A calendar engine could not be made", 0) == 0;
        busy += l.rfind("W Every calendar engine stayed busy", 0) == 0;
    }
    EXPECT_EQ(noEngine, 1);
    EXPECT_EQ(busy, 1);
}

TEST(KalWebServerTest, DeletingTheServerWaitsForARequestThatHoldsAnEngine)
{
    LogFolder folder;
    auto server = std::make_unique<PoolServer>(&folder.log);
    server->SetKalenderFactory(LooseEngine);
    server->holdMs = 800;
    server->Start();
    for (int i = 0; i < 200 && !server->GetListeningPort(0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int port = server->GetListeningPort(0);
    std::atomic<int> status{-1};
    std::thread client([&] { status = Status(port, "/kal.add"); });
    // The pool gets its size with the first Acquire, so a size above 0 means that the request has
    // reached the pool.
    for (int i = 0; i < 200 && server->Pool().Size() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = std::chrono::steady_clock::now();
    server.reset();   // stops, waits for the request, then deletes the engine
    // Part of the 800 ms hold may be over before the clock starts, so the bound is well below it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    client.join();
}

}   // namespace
