// The server's behaviour around the commands: clients that vanish, protocol errors and the
// bounds on what the wire may ask for, who may connect and administer, the client limit,
// shutdown, and what the statistics list.
#include "DbTestSupport.h"

#include "Ausdruck.h"
#include "CompileSymbolList.h"
#include "DbStatsClient.h"
#include "Table.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <chrono>
#include <thread>

namespace {

using namespace Req;

// Drives a server running in the test's own process over loopback with hand-built protocol
// requests, and checks its answers, its log lines and the rows left in the database. Several
// requests have no answer of their own, so the tests send a version request after them: its single
// byte 1 shows that the session is alive, has worked through the earlier requests and is still in
// step with the byte stream. Waiting for that byte also fixes the order between clients whose
// sessions run in parallel.
class DbServerTest : public DbServerFixture {
protected:
    // The prefix of a connection's log lines. It holds the client's local port, which tells
    // connections from the same address apart.
    std::string Peer(ProtocolClient& c) { return "127.0.0.1:" + std::to_string(c.LocalPort()) + ": "; }
    // Supplies the file number that the record requests carry, such as GetRecord and SetChanged.
    int32_t File() { return DataBase::TM->registerfile(30, 50, 0, 0, 10); }
    // Reads column 2 of a row in table 50 directly from the database, not through the server. The
    // result -999 means that no such row is stored; the tests save no such value, so it cannot be
    // mistaken for data.
    long Balance(long id)
    {
        Table* t = fs->GetTable(50, &id);
        long b = -999;
        if (t && !t->isnew())
            (*t)(2) >> b;
        fs->FreeTable(t);
        return b;
    }
};

TEST_F(DbServerTest, VanishedClientHasItsTransactionsAbortedAndLocksReleased)
{
    StartServer();
    ProtocolClient a;
    ASSERT_EQ(a.Connect(port), 0);
    ASSERT_TRUE(a.Send(Begin(0, 1)));
    ASSERT_TRUE(a.Send(SaveTable(30, 50, 0, -1, 0, 0, 0, 1, Account(1, 10, 1))));
    ASSERT_EQ(a.Receive(4), I32(0));   // stored in the open transaction: the writer lock is held
    ASSERT_TRUE(a.Send(Abort(1)));     // the entry stays until its end ...
    ASSERT_TRUE(a.Send(Begin(0, 2)));
    // This save succeeds because the abort of transaction 1 gave the writer lock back, and it
    // leaves the lock held again when the client vanishes.
    ASSERT_TRUE(a.Send(SaveTable(30, 50, 0, -1, 0, 0, 0, 2, Account(2, 20, 1))));
    ASSERT_EQ(a.Receive(4), I32(0));
    {
        DbStatsClient stats;
        ASSERT_EQ(stats.Connect("127.0.0.1", port), 0);
        std::vector<DbClientStat> clients;
        std::vector<DbTransactionStat> transactions;
        ASSERT_EQ(stats.Refresh(clients, transactions), 0);
        // Client a and the statistics connection itself.
        ASSERT_EQ(clients.size(), 2u);
        EXPECT_EQ(clients[0].openTransactions, 2);   // ... so it is still listed
        ASSERT_EQ(transactions.size(), 2u);
        EXPECT_EQ(transactions[0].lastCommand, "aborttransaction");
    }
    a.Close();   // vanishes without quit

    ProtocolClient b;
    ASSERT_EQ(b.Connect(port), 0);
    // The save below needs the writer lock that client a held. The limit of three seconds fails
    // the test if the lock is freed late, for instance after a long wait.
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(b.Send(Begin(0, 1)));
    ASSERT_TRUE(b.Send(SaveTable(30, 50, 0, -1, 0, 0, 0, 1, Account(3, 30, 1))));
    ASSERT_EQ(b.Receive(4), I32(0));
    // With 1 as second argument the end is answered by a 16-bit result; with 0, as used further
    // down, no answer comes.
    ASSERT_TRUE(b.Send(End(1, 1)));
    EXPECT_EQ(b.Receive(2), I16(0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(Balance(1), -999);
    EXPECT_EQ(Balance(2), -999);
    EXPECT_EQ(Balance(3), 30);
}

TEST_F(DbServerTest, ProtocolErrorsEndTheSessionWithTheirLine)
{
    StartServer([](RecordingServer& s) { s.logMask = 7; });
    const int32_t file = File();
    // Written byte by byte because the request has to lie: its last two numbers are the order
    // count and the condition length, and here the count claims 2147483647 entries while none
    // follow. The next request claims a condition of -5 bytes instead.
    std::vector<uint8_t> hugeSelect;
    DbProtocol::Writer(hugeSelect).u8(16).u8(30).i32(50).i32(0).i16(0).i16(0).i32(0x7fffffff).i32(0);
    std::vector<uint8_t> hugeCondition;
    DbProtocol::Writer(hugeCondition).u8(16).u8(30).i32(50).i32(0).i16(0).i16(0).i32(0).i32(-5);
    struct Case {
        const char* name;
        // Sent in order on one connection. Requests before the last one set up what the faulty one
        // needs, such as an open transaction, so that the intended check is the one that fails.
        std::vector<std::vector<uint8_t>> requests;
        const char* line;
    } cases[] = {
        {"command byte 28", {{28}}, "invalid command  => aborting client"},
        {"command byte 255", {{255}}, "invalid command  => aborting client"},
        {"unknown transaction", {GetRecord(30, file, 77, 0)}, "invalid transaction => aborting client"},
        {"lockprim: second number unknown",
         {Begin(0, 1), LockPrim(30, 50, 0, 1, 2, Key(1))},
         "invalid transaction => aborting client"},
        {"endtransaction of an unknown number", {End(5, 1)}, "invalid transaction => aborting client"},
        {"setchanged of the wrong size",
         {Begin(0, 1), SetChanged(30, file, 1, 0, std::vector<uint8_t>(5, 0))},
         "invalid size in setchanged => aborting client"},
        {"setchanged of a size that would not fit anywhere",
         {Begin(0, 1), SetChanged(30, file, 1, 0, {}, 0x7fffffff)},
         "invalid size in setchanged => aborting client"},
        {"readvinfo count", {ReadInfo(13, 30, 999)}, "verzahl not ok => aborting client"},
        {"readiinfo count", {ReadInfo(14, 30, -1)}, "idxzahl not ok => aborting client"},
        {"readrinfo of a file set count", {ReadInfo(15, 30, 0x40000000)}, "reczahl not ok => aborting client"},
        {"field count", {TableList(false, 30, 50, 0, 4)}, "fieldcount not ok => aborting client"},
        {"names of an unknown table", {TableList(true, 30, 77, 0, 3)}, "fieldcount not ok => aborting client"},
        {"savetable length",
         {Begin(0, 1), SaveTable(30, 50, 0, -1, 0, 0, 0, 1, {}, 0x10000000)},
         "invalid rec_len => aborting client"},
        {"deltable key length",
         {Begin(0, 1), DelTable(30, 50, 0, 1, Key(1), 400)},
         "invalid primsize => aborting client"},
        {"gettable of an unknown table",
         {Begin(0, 1), GetTable(30, 99, 0, 1, Key(1))},
         "invalid table => aborting client"},
        {"select order count", {hugeSelect}, "invalid length in select => aborting client"},
        {"select condition length", {hugeCondition}, "invalid length in select => aborting client"},
        {"backuprecord size",
         {BackupRecord(30, file, 0, 0x7fffffff)},
         "invalid size in backuprecord => aborting client"},
        {"params cut off", {{9, 30, 1}}, "socket error reading params for lockrecord => aborting client"},
        {"too many transactions", std::vector<std::vector<uint8_t>>(1001, Begin(1, 1)),
         "too many open transactions => aborting client"},
    };
    // A protocol error ends its session, so each case needs a connection of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolClient client;
        ASSERT_EQ(client.Connect(port), 0);
        const std::string peer = Peer(client);   // before a hang-up forgets the port
        for (const auto& r : c.requests)
            ASSERT_TRUE(client.Send(r));
        // The three bytes are a valid beginning of lockrecord, so the server waits for the
        // remaining parameters. Its read fails when the client hangs up; in the other cases the
        // server closes the connection by itself.
        if (std::string(c.name) == "params cut off")
            client.socket.Hangup(1);
        else
            EXPECT_TRUE(client.Closed());
        // The line comes from the server's side of the connection, so the test waits for it
        // instead of expecting it at once.
        EXPECT_TRUE(server->WaitLogged(peer + c.line));
    }
    // A file set list read afterwards still works: nothing was allocated from the bad counts.
    ProtocolClient ok;
    ASSERT_EQ(ok.Connect(port), 0);
    // With the true count the answer holds 6 bytes for each entry, so 3 entries would give 18
    // bytes.
    ASSERT_TRUE(ok.Send(ReadInfo(13, 30, fs->verzahl)));
    EXPECT_EQ(ok.Receive(size_t(fs->verzahl) * 6).size(), size_t(fs->verzahl) * 6);
}

TEST_F(DbServerTest, FailedWriteIsNeverReportedAsCommitted)
{
    StartServer();
    const int32_t file = File();
    ProtocolClient c;
    ASSERT_EQ(c.Connect(port), 0);
    ASSERT_TRUE(c.Send(Begin(0, 1)));
    // A good write comes first, so that the transaction holds something that a wrong commit would
    // make visible.
    ASSERT_TRUE(c.Send(SaveTable(30, 50, 0, -1, 0, 0, 0, 1, Account(1, 10, 1))));
    ASSERT_EQ(c.Receive(4), I32(0));
    // A record that does not exist: the bytes are consumed, the next command is read right.
    std::vector<uint8_t> record = Join({{0}, Account(9, 9, 9)});
    // Record 500 does not exist, but the request itself is well formed. The failure is not
    // answered here; it has to be remembered until the transaction ends.
    ASSERT_TRUE(c.Send(SetChanged(30, file, 1, 500, record)));
    ASSERT_TRUE(c.Send(Version()));
    ASSERT_EQ(c.Receive(1), std::vector<uint8_t>{1});
    ASSERT_TRUE(c.Send(End(1, 1)));
    std::vector<uint8_t> result = c.Receive(2);
    // The length is checked first, because a missing or short answer would also differ from a
    // 16-bit zero and let the next check pass.
    ASSERT_EQ(result.size(), 2u);
    EXPECT_NE(result, I16(0)) << "the transaction lost a write and must not commit";
    // The good write is gone together with the failed one.
    EXPECT_EQ(Balance(1), -999);
}

TEST_F(DbServerTest, ExpressionsFromClientsRunRestricted)
{
    StartServer();
    // The rows are saved directly through the database, inside a transaction of the test's own.
    // They get the values 100, 200 and 300, so the condition >= 200 finds two.
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    for (long id = 1; id <= 3; ++id) {
        Table* t = fs->GetTable(50, &id);
        (*t)(2) << id * 100;
        ASSERT_EQ(t->save(), 0);
        fs->FreeTable(t);
    }
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    struct Case {
        const char* name;
        // A factory, so that each expression is built when its case runs and is then owned by the
        // loop.
        std::function<Ausdruck*()> make;
        int32_t rows;   // -1: refused (stream size 0)
    } cases[] = {
        {"#2 >= 200", [] { return new AusdruckOperator(OP_GE, new AusdruckNumId(2), new AusdruckLong(200)); }, 2},
        {"readfile(\"x\") = \"\"",
         [] {
             std::vector<std::unique_ptr<Ausdruck>> args;
             args.push_back(std::make_unique<AusdruckString>("secret.txt"));
             return new AusdruckOperator(OP_EQ, new AusdruckFunction("readfile", std::move(args)),
                                         new AusdruckString(""));
         },
         -1},
        {"run(\"cmd\")",
         [] {
             std::vector<std::unique_ptr<Ausdruck>> args;
             args.push_back(std::make_unique<AusdruckString>("cmd"));
             return new AusdruckFunction("run", std::move(args));
         },
         -1},
    };
    ProtocolClient c;
    ASSERT_EQ(c.Connect(port), 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<Ausdruck> e(k.make());
        std::vector<uint8_t> bytes;
        CompileSymbolList symbols;
        // Compiling fills the code bytes and the symbol list, and the request has to carry both.
        ASSERT_EQ(e->Compile(bytes, symbols), 0);
        ASSERT_TRUE(c.Send(SelectAus(30, 50, 0, 0, 0, {}, bytes, symbols.WriteToMem())));
        // Two 32-bit numbers precede the result; the first is the size of the stream that follows.
        std::vector<uint8_t> head = c.Receive(8);
        ASSERT_EQ(head.size(), 8u);
        int32_t size = DbProtocol::Reader(head.data()).i32();
        if (k.rows < 0) {
            EXPECT_EQ(size, 0);
        } else {
            // A stream takes 12 bytes plus 4 for each row: two rows make 20.
            ASSERT_EQ(size, 12 + 4 * k.rows);
            // The stream has to be read completely, or its rest would be taken for the head of the
            // next case's answer.
            EXPECT_EQ(c.Receive(size_t(size)).size(), size_t(size));
        }
    }
    // Damaged bytes are refused too, and the session goes on.
    ASSERT_TRUE(c.Send(SelectAus(30, 50, 0, 0, 0, {}, {1, 99, 99}, {0, 0})));
    EXPECT_EQ(c.Receive(8), Join({I32(0), I32(0)}));
    ASSERT_TRUE(c.Send(Version()));
    EXPECT_EQ(c.Receive(1), std::vector<uint8_t>{1});
}

TEST_F(DbServerTest, OnlyAllowedAddressesConnectAndOnlyAdministratorsAdminister)
{
    // The loopback client may connect but is not on the administration list, so both
    // administration requests below must end their sender's session.
    StartServer([](RecordingServer& s) {
        s.logMask = 7;
        s.adminClients.Parse("10.1.1.1");
    });
    ProtocolClient c;
    ASSERT_EQ(c.Connect(port), 0);
    ASSERT_TRUE(c.Send(Statistics()));
    EXPECT_TRUE(c.Closed());
    EXPECT_TRUE(server->WaitLogged(Peer(c) + "statistics refused (not an administration address) => aborting client"));
    ProtocolClient victim, d;
    ASSERT_EQ(victim.Connect(port), 0);
    ASSERT_EQ(d.Connect(port), 0);
    ASSERT_TRUE(d.Send(AbortClient(2)));
    EXPECT_TRUE(d.Closed());
    EXPECT_TRUE(server->WaitLogged(Peer(d) + "abortclient refused (not an administration address) => aborting client"));
    // The other session still answers, so the refused request did not reach it.
    ASSERT_TRUE(victim.Send(Version()));
    EXPECT_EQ(victim.Receive(1), std::vector<uint8_t>{1});
    StopServer();

    StartServer([](RecordingServer& s) {
        s.logMask = 7;
        s.allowedClients.Parse("10.0.0.0/8, 192.168.0.0/16");
    });
    ProtocolClient refused;
    ASSERT_EQ(refused.Connect(port), 0);   // the socket layer accepts; the server closes
    EXPECT_TRUE(refused.Closed());
    EXPECT_TRUE(server->WaitLogged(Peer(refused) + "address not allowed => connection closed"));
    // Checked after the refusal line has arrived: the connection was turned away without being
    // logged as a call.
    EXPECT_FALSE(server->Logged(Peer(refused) + "incoming call"));
}

TEST_F(DbServerTest, ConnectionBeyondTheMaximumIsClosedAtOnce)
{
    StartServer([](RecordingServer& s) { s.maxClients = 2; });
    ProtocolClient one, two, three, four;
    ASSERT_EQ(one.Connect(port), 0);
    ASSERT_EQ(two.Connect(port), 0);
    // The answers prove that both sessions are running and counted before the third client
    // connects.
    ASSERT_TRUE(one.Send(Version()));
    ASSERT_TRUE(two.Send(Version()));
    ASSERT_EQ(one.Receive(1).size(), 1u);
    ASSERT_EQ(two.Receive(1).size(), 1u);
    ASSERT_EQ(three.Connect(port), 0);
    EXPECT_TRUE(three.Closed(5));
    ASSERT_TRUE(one.Send(Quit()));
    EXPECT_TRUE(one.Closed());
    // The session may still be counted for a moment after its socket has closed. Without this wait
    // of up to two seconds the fourth client could be turned away as well.
    for (int i = 0; i < 200 && server->GetClientCount() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(four.Connect(port), 0);
    ASSERT_TRUE(four.Send(Version()));
    EXPECT_EQ(four.Receive(1), std::vector<uint8_t>{1});
}

TEST_F(DbServerTest, StopEndsIdleClientsAndWaitsForThem)
{
    StartServer();
    ProtocolClient c;
    ASSERT_EQ(c.Connect(port), 0);
    ASSERT_TRUE(c.Send(Version()));
    ASSERT_EQ(c.Receive(1).size(), 1u);
    // Taken while the connection is open, because the local port is not available after a hang-up.
    std::string peer = Peer(c);
    auto started = std::chrono::steady_clock::now();
    server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    // Checked without waiting, as are the log lines below: Stop must not return before the
    // sessions have ended.
    EXPECT_EQ(server->GetClientCount(), 0);
    EXPECT_TRUE(server->Logged(peer + "server shutdown"));
    EXPECT_TRUE(server->Logged("Server stopped"));
    EXPECT_TRUE(c.Closed());
}

TEST_F(DbServerTest, PortInUseStopsTheListenerWithItsLine)
{
    StartServer();
    int used = port;
    RecordingServer second;
    second.port = used;
    second.Start();
    // The failure to listen is looked for in the log, and stopping such a server must still
    // return.
    EXPECT_TRUE(second.WaitLogged("Can't listen on our portnumber, server stopped"));
    second.Stop();
    EXPECT_FALSE(second.Logged("Server running"));
}

TEST_F(DbServerTest, ClientIdsRiseAndStatisticsListClientsAndTheirTransactions)
{
    StartServer();
    // Ids are taken when a client's thread starts: the first is served before the second
    // connects, so that their ids are 1 and 2.
    ProtocolClient first, second;
    ASSERT_EQ(first.Connect(port), 0);
    ASSERT_TRUE(first.Send(Version()));
    ASSERT_EQ(first.Receive(1).size(), 1u);
    ASSERT_EQ(second.Connect(port), 0);
    ASSERT_TRUE(first.Send(Begin(1, 11)));
    ASSERT_TRUE(first.Send(Begin(1, 12)));
    ASSERT_TRUE(first.Send(ReadOnly(12)));
    ASSERT_TRUE(second.Send(Begin(1, 21)));
    // Brings both sessions to a known state: their transactions are open, and the last command
    // listed for the first client is "version".
    ASSERT_TRUE(first.Send(Version()));
    ASSERT_TRUE(second.Send(Version()));
    ASSERT_EQ(first.Receive(1).size(), 1u);
    ASSERT_EQ(second.Receive(1).size(), 1u);

    DbStatsClient stats;
    ASSERT_EQ(stats.Connect("127.0.0.1", port), 0);
    std::vector<DbClientStat> clients;
    std::vector<DbTransactionStat> transactions;
    ASSERT_EQ(stats.Refresh(clients, transactions), 0);
    ASSERT_EQ(clients.size(), 3u);
    EXPECT_EQ(clients[0].clientId, 1);
    EXPECT_EQ(clients[1].clientId, 2);
    EXPECT_EQ(clients[2].clientId, 3);
    EXPECT_EQ(clients[0].lastCommand, "version");
    EXPECT_EQ(clients[2].lastCommand, "Statistics");
    EXPECT_EQ(clients[0].Columns()[1], "127.0.0.1");
    // Each transaction row is inserted at its index within its own client: the second
    // client's transaction comes first, then the first client's two.
    ASSERT_EQ(transactions.size(), 3u);
    // Client 1 puts 11 at index 0 and 12 at index 1; client 2 then puts 21 at index 0, which moves
    // the others down to 1 and 2.
    EXPECT_EQ(transactions[0].number, 21);
    EXPECT_EQ(transactions[1].number, 11);
    EXPECT_EQ(transactions[2].number, 12);
    EXPECT_EQ(transactions[2].Columns()[3], "Yes");
    EXPECT_EQ(transactions[1].Columns()[3], "No");
    EXPECT_EQ(transactions[0].Columns()[0], "2");

    // Disconnecting a client: its session ends; the statistics window's own id ends its own.
    ASSERT_EQ(stats.Disconnect(2), 0);
    EXPECT_TRUE(second.Closed());
    ASSERT_EQ(stats.Refresh(clients, transactions), 0);
    EXPECT_EQ(clients.size(), 2u);
    // Ending its own session is still reported as a success; the loss shows at the next refresh.
    ASSERT_EQ(stats.Disconnect(3), 0);
    EXPECT_NE(stats.Refresh(clients, transactions), 0);
    stats.Close();

    // Without open transactions the answer is 4 + 628 per client.
    ASSERT_TRUE(first.Send(End(11, 0)));
    ASSERT_TRUE(first.Send(End(12, 0)));
    ASSERT_TRUE(first.Send(Version()));
    ASSERT_EQ(first.Receive(1).size(), 1u);
    ProtocolClient raw;
    ASSERT_EQ(raw.Connect(port), 0);
    ASSERT_TRUE(raw.Send(Statistics()));
    // A count of 4 bytes and two records of 628 make 1260 bytes: the first client and this raw
    // connection.
    std::vector<uint8_t> answer = raw.Receive(4 + 2 * 628);
    ASSERT_EQ(answer.size(), 4u + 2 * 628);
    EXPECT_EQ(DbProtocol::Reader(answer.data()).i32(), 2);
    EXPECT_TRUE(raw.Silent());
    // Ids keep rising for the life of the server object.
    EXPECT_EQ(DbClientStat::Read(answer.data() + 4 + 628).clientId, 4);
}

TEST_F(DbServerTest, AbortClientWithAnUnknownIdChangesNothing)
{
    StartServer();
    ProtocolClient c;
    ASSERT_EQ(c.Connect(port), 0);
    // No answer comes for this request, so the next byte received must belong to the version
    // request.
    ASSERT_TRUE(c.Send(AbortClient(4711)));
    ASSERT_TRUE(c.Send(Version()));
    EXPECT_EQ(c.Receive(1), std::vector<uint8_t>{1});
}

TEST_F(DbServerTest, AbortClientEndsAWaitingClient)
{
    StartServer();
    ProtocolClient holder, waiter, admin;
    ASSERT_EQ(holder.Connect(port), 0);   // client 1, served before the waiter connects
    ASSERT_TRUE(holder.Send(Version()));
    ASSERT_EQ(holder.Receive(1).size(), 1u);
    ASSERT_EQ(waiter.Connect(port), 0);   // client 2
    ASSERT_TRUE(holder.Send(Begin(0, 1)));
    ASSERT_TRUE(holder.Send(SaveTable(30, 50, 0, -1, 0, 0, 0, 1, Account(1, 1, 1))));
    // This answer shows that the lock is held before the waiter asks for it.
    ASSERT_EQ(holder.Receive(4), I32(0));
    // The waiter needs the writer lock that the holder keeps.
    ASSERT_TRUE(waiter.Send(Begin(0, 1)));
    ASSERT_TRUE(waiter.Send(SaveTable(30, 50, 0, -1, 0, 0, 0, 1, Account(2, 2, 1))));
    // Gives the waiter's request time to reach the lock, so that the abort meets a session that is
    // waiting and not one that is idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(admin.Connect(port), 0);
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(admin.Send(AbortClient(2)));
    // The wait is cancelled: the waiter gets its answer (a failure, as the negative code of
    // the cancelled wait), then the session ends.
    std::vector<uint8_t> answer = waiter.Receive(4, 5);
    EXPECT_EQ(answer, I32(-FileManagerError::Cancelled));
    EXPECT_TRUE(waiter.Closed(5));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    // The abort must leave the holder alone: its transaction still commits, and just its row is
    // stored.
    ASSERT_TRUE(holder.Send(End(1, 1)));
    EXPECT_EQ(holder.Receive(2), I16(0));
    EXPECT_EQ(Balance(1), 1);
    EXPECT_EQ(Balance(2), -999);
}

}   // namespace
