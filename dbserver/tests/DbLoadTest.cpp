// Load: the default maximum of 1000 clients connected at once, each running transfers between
// accounts, and one more connection that is closed at once. Nothing committed is lost and the
// balances add up. TIDORA_LOAD_CLIENTS and TIDORA_LOAD_ROUNDS change the size (longer runs by
// hand).
#include "DbTestSupport.h"

#include "Table.h"
#include "TableZugriff.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace Req;

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

class DbLoadTest : public DbServerFixture {
protected:
    long Value(long id)
    {
        Table* t = fs->GetTable(50, &id);
        long b = -999;
        if (t && !t->isnew())
            (*t)(2) >> b;
        fs->FreeTable(t);
        return b;
    }
};

constexpr int kAccounts = 10;
constexpr int32_t kStart = 100000;
constexpr int32_t kCounter = 99;   // counts the committed transfers

// One transfer in the client's transaction `number`: 1 from account `from` to `to`, and the
// counter up by one. 0 when it committed.
int Transfer(ProtocolClient& c, int32_t number, int32_t from, int32_t to)
{
    auto readRow = [&](int32_t id, int32_t& recno, int32_t& balance) {
        if (!c.Send(GetTable(30, 50, 0, number, Key(id))))
            return false;
        std::vector<uint8_t> head = c.Receive(12, 120);
        if (head.size() != 12)
            return false;
        DbProtocol::Reader r(head.data());
        int32_t found = r.i32();
        recno = r.i32();
        if (found == 0)
            return false;
        std::vector<uint8_t> row = c.Receive(10, 120);
        if (row.size() != 10)
            return false;
        balance = DbProtocol::Reader(row.data() + 4).i32();
        return found == 1;
    };
    auto save = [&](int32_t recno, int32_t id, int32_t balance) {
        if (!c.Send(SaveTable(30, 50, 0, recno, 0, 0, 0, number, Account(id, balance, 1))))
            return false;
        std::vector<uint8_t> a = c.Receive(4, 120);
        return a.size() == 4 && DbProtocol::Reader(a.data()).i32() >= 0;
    };
    if (!c.Send(Begin(0, number)))
        return -1;
    int32_t r1, b1, r2, b2, r3, b3;
    bool ok = readRow(from, r1, b1) && readRow(to, r2, b2) && readRow(kCounter, r3, b3) && save(r1, from, b1 - 1) &&
              save(r2, to, b2 + 1) && save(r3, kCounter, b3 + 1);
    if (!ok && !c.Send(Abort(number)))
        return -1;
    if (!c.Send(End(number, 1)))
        return -1;
    std::vector<uint8_t> end = c.Receive(2, 120);
    if (end.size() != 2)
        return -1;
    return ok && DbProtocol::Reader(end.data()).i16() == 0 ? 0 : 1;
}

TEST_F(DbLoadTest, MaximumClientsRunTransfersAndOneMoreIsRefused)
{
#ifdef _WIN32
    // Under Wine every client thread is costly: the short variant has 100 clients there; the
    // full 1000 by hand (TIDORA_LOAD_CLIENTS=1000).
    const int clients = EnvInt("TIDORA_LOAD_CLIENTS", 100);
#else
    const int clients = EnvInt("TIDORA_LOAD_CLIENTS", 1000);
#endif
    const int rounds = EnvInt("TIDORA_LOAD_ROUNDS", 1);
    const int workers = 50;
    StartServer([&](RecordingServer& s) {
        s.maxClients = clients;
        s.logMask = 3;
    });
    ASSERT_NE(port, 0);
    {
        DataBase::beginsubtransaction(0);
        for (long id = 0; id < kAccounts; ++id) {
            Table* t = fs->GetTable(50, &id);
            (*t)(2) << long(kStart);
            (*t)(3) << 1;
            ASSERT_EQ(t->save(), 0);
            fs->FreeTable(t);
        }
        long id = kCounter;
        Table* t = fs->GetTable(50, &id);
        (*t)(2) << 0L;
        ASSERT_EQ(t->save(), 0);
        fs->FreeTable(t);
        ASSERT_EQ(DataBase::endsubtransaction(), 0);
    }

    // Every client connects and is served (a version round trip) before the work begins.
    std::vector<std::unique_ptr<ProtocolClient>> all(static_cast<size_t>(clients));
    for (auto& c : all) {
        c = std::make_unique<ProtocolClient>();
        ASSERT_EQ(c->Connect(port), 0);
        ASSERT_TRUE(c->Send(Version()));
    }
    for (auto& c : all)
        ASSERT_EQ(c->Receive(1, 60), std::vector<uint8_t>{1});
    EXPECT_EQ(server->GetSessionCount(), clients);
    ProtocolClient extra;
    ASSERT_EQ(extra.Connect(port), 0);
    EXPECT_TRUE(extra.Closed(10));

    std::atomic<int> committed{0}, failed{0}, broken{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (int round = 0; round < rounds; ++round)
                for (int i = w; i < clients; i += workers) {
                    int rc = Transfer(*all[size_t(i)], 1 + round, i % kAccounts, (i + 1 + round) % kAccounts);
                    (rc == 0 ? committed : rc > 0 ? failed : broken)++;
                }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(committed.load(), 0);
    for (auto& c : all)
        ASSERT_TRUE(c->Send(Quit()));
    all.clear();

    long total = 0;
    for (long id = 0; id < kAccounts; ++id)
        total += Value(id);
    EXPECT_EQ(total, long(kAccounts) * kStart);
    EXPECT_EQ(Value(kCounter), committed.load());
    EXPECT_EQ(committed.load() + failed.load(), clients * rounds);
}

}   // namespace
