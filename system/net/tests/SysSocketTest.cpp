// Plain TCP sockets over real loopback connections.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A listening socket on a free loopback port.
struct Listener {
    RecordingSocket socket{0};
    int port = 0;
    Listener()
    {
        // Port 0 lets the system pick a free port, and its number is known only once listening has
        // begun. ASSERT_EQ returns from its function, which a constructor does not allow, hence
        // EXPECT.
        EXPECT_EQ(socket.ListenTo(0, "127.0.0.1"), SysSocket::Ok);
        port = socket.GetLocalPort();
        EXPECT_GT(port, 0);
        EXPECT_EQ(socket.GetStatus(), SysSocket::StatusListening);
    }
    // Returns the accepted call, owned by the caller, or null after 20 fruitless rounds or an
    // error other than a time-out or "nothing yet". Tests check for null before using it.
    std::unique_ptr<SysSocket> Accept()
    {
        SysSocket* call = nullptr;
        for (int i = 0; i < 20 && !call; ++i) {
            int rc = socket.ReceiveCall(call);
            if (rc != SysSocket::Ok && rc != SysSocket::ErrTimeout && rc != SysSocket::ErrNothingYet)
                break;
        }
        return std::unique_ptr<SysSocket>(call);
    }
};

// Reads until at least the wanted number of bytes has come, or until the first read that is not
// Ok. A short result therefore means a time-out or a close, and the result can be longer than
// wanted. The time-out holds for each read, not for the whole.
std::string ReadAll(SysSocket& s, size_t want, int timeout = 5)
{
    std::string text;
    char buffer[4096];
    while (text.size() < want) {
        int got = 0;
        if (s.Read(buffer, sizeof buffer, &got, timeout) != SysSocket::Ok)
            break;
        text.append(buffer, size_t(got));
    }
    return text;
}

TEST(SysSocket, ConnectsWritesAndReadsBothWaysOverLoopback)
{
    Listener listener;
    SysSocket client;
    ASSERT_EQ(client.ConnectTo("127.0.0.1", listener.port, 5), SysSocket::Ok);
    EXPECT_EQ(client.GetStatus(), SysSocket::StatusConnected);
    EXPECT_STREQ(client.GetPeerAddress(), "127.0.0.1");
    EXPECT_EQ(client.GetPeerPort(), listener.port);

    // The counter belongs to the class, so only its difference counts. It is taken before Accept
    // because the connection waits in the listener's queue until ReceiveCall builds a socket for
    // it.
    int before = RecordingSocket::createdCalls.load();
    auto server = listener.Accept();
    ASSERT_TRUE(server);
    // The accepted call is made by the listening socket's CreateNew, so it has our class.
    EXPECT_EQ(RecordingSocket::createdCalls.load(), before + 1);
    EXPECT_NE(dynamic_cast<RecordingSocket*>(server.get()), nullptr);
    EXPECT_STREQ(server->GetPeerAddress(), "127.0.0.1");
    EXPECT_GT(server->GetPeerPort(), 0);

    // Letters repeating every 26 bytes make a lost or swapped block visible: 4096 leaves a
    // remainder of 14 when divided by 26, so the pattern after a missing buffer would be shifted.
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    // The write needs its own thread. With more bytes than the system's socket buffers may hold,
    // it can finish only while this thread reads at the other end.
    std::thread writer([&] { EXPECT_EQ(client.Write(big.data(), int(big.size())), SysSocket::Ok); });
    EXPECT_EQ(ReadAll(*server, big.size()), big);
    writer.join();

    ASSERT_EQ(server->Write("pong", 4), SysSocket::Ok);
    EXPECT_EQ(ReadAll(client, 4), "pong");
}

TEST(SysSocket, ReadResultsForTimeoutAndPeerClose)
{
    Listener listener;
    SysSocket client;
    ASSERT_EQ(client.ConnectTo("localhost", listener.port, 5), SysSocket::Ok);
    auto server = listener.Accept();
    ASSERT_TRUE(server);

    char buffer[16];
    // Starts at -1 so that the later check for 0 proves Read set it on a time-out.
    int got = -1;
    auto start = Clock::now();
    EXPECT_EQ(server->Read(buffer, sizeof buffer, &got, 1), SysSocket::ErrTimeout);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(waited, 900);
    EXPECT_LT(waited, 3000);
    EXPECT_EQ(got, 0);
    // A time-out of 0 only looks.
    EXPECT_EQ(server->Read(buffer, sizeof buffer, &got, 0), SysSocket::ErrTimeout);

    client.Hangup(1);
    EXPECT_EQ(server->Read(buffer, sizeof buffer, &got, 5), SysSocket::ErrClosed);
}

// Whether the peer has gone: never while it is there (data waiting or not, nothing taken),
// always once it has closed or reset the connection.
TEST(SysSocket, IsPeerGoneTellsAClosedConnectionAndTakesNothing)
{
    for (bool reset : {false, true}) {
        Listener listener;
        auto client = std::make_unique<SysSocket>();
        ASSERT_EQ(client->ConnectTo("127.0.0.1", listener.port, 5), SysSocket::Ok);
        auto server = listener.Accept();
        ASSERT_TRUE(server);
        EXPECT_EQ(server->IsPeerGone(), 0);
        ASSERT_EQ(client->Write("left", 4), SysSocket::Ok);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(server->IsPeerGone(), 0);
        EXPECT_EQ(ReadAll(*server, 4), "left");
        if (reset) {
            // Closing with this unread resets the connection.
            ASSERT_EQ(server->Write("unread", 6), SysSocket::Ok);
            // The bytes must have reached the client before it closes, otherwise nothing unread
            // lies there to cause the reset.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        client->Hangup(0);
        client.reset();
        int gone = 0;
        // The close takes a moment to reach the server, so ask again every 10 ms, for about 2
        // seconds at most.
        for (int i = 0; i < 200 && !(gone = server->IsPeerGone()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(gone, 1) << (reset ? "reset" : "closed");
    }
    SysSocket never;
    EXPECT_EQ(never.IsPeerGone(), 0);
}

TEST(SysSocket, ShallCancelBreaksOffReadsAndAccepts)
{
    // Declared before the sockets that are given its address, so it is destroyed after them.
    std::atomic<int> cancel{0};
    RecordingSocket listener(0, &cancel);
    ASSERT_EQ(listener.ListenTo(0, "127.0.0.1"), SysSocket::Ok);
    int port = listener.GetLocalPort();

    SysSocket client;
    ASSERT_EQ(client.ConnectTo("127.0.0.1", port, 5), SysSocket::Ok);
    SysSocket* call = nullptr;
    ASSERT_EQ(listener.ReceiveCall(call), SysSocket::Ok);
    std::unique_ptr<SysSocket> server(call);

    // Sets the flag while the read below is already waiting. With a 60 second time-out there, an
    // ErrNothingYet within 2 seconds shows that the flag ended the wait.
    std::thread trigger([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = 1;
    });
    char buffer[16];
    int got = 0;
    auto start = Clock::now();
    // The accepted call inherits the cancel flag through CreateNew.
    EXPECT_EQ(server->Read(buffer, sizeof buffer, &got, 60), SysSocket::ErrNothingYet);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(waited, 2000);
    trigger.join();

    SysSocket* none = nullptr;
    EXPECT_EQ(listener.ReceiveCall(none), SysSocket::ErrNothingYet);
    EXPECT_EQ(none, nullptr);
}

TEST(SysSocket, BlockingTransfersCarryDataAndAnInterruptEndsAWaitingReadButNotTheAnswer)
{
    Listener listener;
    SysSocket client;
    ASSERT_EQ(client.ConnectTo("127.0.0.1", listener.port, 5), SysSocket::Ok);
    std::unique_ptr<SysSocket> served = listener.Accept();
    ASSERT_TRUE(served);
    if (served->UseBlockingTransfers() != SysSocket::Ok)
        GTEST_SKIP() << "this platform keeps its sockets non-blocking";
    ASSERT_EQ(client.Write("ping", 4), SysSocket::Ok);
    EXPECT_EQ(ReadAll(*served, 4), "ping");
    // A read that waits in the system is ended from another thread; what is then written still
    // reaches the peer.
    auto started = Clock::now();
    std::thread interrupter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        served->Interrupt();
    });
    char buffer[16];
    int got = 0;
    // To the reader the interrupt looks like a close. The 30 second time-out is far above the 5
    // seconds allowed below, so a read that merely ran out of time would fail the test.
    EXPECT_EQ(served->Read(buffer, sizeof buffer, &got, 30), SysSocket::ErrClosed);
    interrupter.join();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
    // Only reading was ended; the sending direction has to keep working so that an answer can
    // still go out.
    EXPECT_EQ(served->Write("pong", 4), SysSocket::Ok);
    EXPECT_EQ(ReadAll(client, 4), "pong");
}

TEST(SysSocket, ReceiveCallReturnsTimeoutWhenNobodyCalls)
{
    Listener listener;
    SysSocket* call = nullptr;
    auto start = Clock::now();
    // ReceiveCall takes no time-out of its own; the wait is the class's AcceptWaitMs, which the
    // bounds below measure with some slack.
    EXPECT_EQ(listener.socket.ReceiveCall(call), SysSocket::ErrTimeout);
    EXPECT_EQ(call, nullptr);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(waited, SysSocket::AcceptWaitMs - 100);
    EXPECT_LT(waited, SysSocket::AcceptWaitMs + 1500);
}

TEST(SysSocket, FailuresHaveTheirResults)
{
    Listener listener;
    // The port is taken.
    RecordingSocket second(0);
    EXPECT_EQ(second.ListenTo(listener.port, "127.0.0.1"), SysSocket::ErrListen);
    EXPECT_TRUE(second.Logged("cannot listen"));
    // 70000 is above 65535, the highest TCP port, and must be refused instead of being cut down to
    // 16 bits, which would give port 4464.
    EXPECT_EQ(second.ListenTo(70000, nullptr), SysSocket::ErrListen);

    // Nobody listens on a port that was just closed.
    int closedPort;
    {
        Listener gone;
        closedPort = gone.port;
    }
    SysSocket client;
    EXPECT_EQ(client.ConnectTo("127.0.0.1", closedPort, 5), SysSocket::ErrConnect);
    // The top-level name "invalid" is reserved and does not resolve, so the result does not depend
    // on real hosts.
    EXPECT_EQ(client.ConnectTo("no-such-host.invalid", 80, 5), SysSocket::ErrHostNotFound);
    EXPECT_EQ(client.ConnectTo("", 80, 5), SysSocket::ErrNoConnection);

    // Calls on an unconnected socket.
    char buffer[4];
    int got = 0;
    // The same client is used after three failed connects, which also shows that a failure leaves
    // it unconnected.
    EXPECT_EQ(client.Read(buffer, sizeof buffer, &got, 1), SysSocket::ErrNoConnection);
    EXPECT_EQ(client.Write("x", 1), SysSocket::ErrNoConnection);
    SysSocket* call = nullptr;
    EXPECT_EQ(client.ReceiveCall(call), SysSocket::ErrNoConnection);
    EXPECT_EQ(client.Hangup(0), SysSocket::Ok);
}

TEST(SysSocket, WriteToAPeerThatWentAwayFails)
{
    Listener listener;
    SysSocket client;
    ASSERT_EQ(client.ConnectTo("127.0.0.1", listener.port, 5), SysSocket::Ok);
    {
        auto server = listener.Accept();
        ASSERT_TRUE(server);
        server->Hangup(0);
    }
    std::string block(65536, 'z');
    int rc = SysSocket::Ok;
    // The first writes can succeed, because the system takes the bytes before the peer's reset
    // comes back. Up to 200 blocks of 65536 bytes, about 13 MB, are offered until one fails.
    for (int i = 0; i < 200 && rc == SysSocket::Ok; ++i)
        rc = client.Write(block.data(), int(block.size()));
    EXPECT_EQ(rc, SysSocket::ErrSend);
}

// A server's usual end of a call: the answer, then an orderly hangup that waits for the
// peer's close while the peer reads the answer and closes. The peer's close may come at any
// moment of that wait (a wait that watched the error set too brought the wineserver down
// here now and then); every round must deliver the whole answer and end within the
// hangup's own limit.
TEST(SysSocket, OrderlyHangupEndsWhileThePeerClosesAndLosesNothing)
{
    Listener listener;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        SysSocket client;
        ASSERT_EQ(client.ConnectTo("127.0.0.1", listener.port, 5), SysSocket::Ok);
        auto server = listener.Accept();
        ASSERT_TRUE(server);
        const std::string answer = "answer " + std::to_string(round) + std::string(size_t(round * 37), 'a');
        // Written by the serving thread and read here only after the join, so it needs no atomic.
        long long tookMs = 0;
        std::thread serving([&] {
            EXPECT_EQ(server->Write(answer.data(), int(answer.size())), SysSocket::Ok);
            auto start = Clock::now();
            server->Hangup(1);
            tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        });
        // Asking for one byte more than the answer makes ReadAll go on to the close, and would
        // also show an extra byte.
        EXPECT_EQ(ReadAll(client, answer.size() + 1), answer);   // everything, then the close
        // The client must close before the join, since the server's hangup is waiting for exactly
        // that.
        client.Hangup(0);
        serving.join();
        EXPECT_LT(tookMs, 3000);
    }
}

TEST(SysSocket, HostNameAndOwnAddresses)
{
    SysSocket s;
    char name[200];
    ASSERT_EQ(s.GetHostName(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);

    std::unique_ptr<char[]> list;
    int n = s.GetOwnIps(list, 0);
    ASSERT_GE(n, 0);
    for (int i = 0; i < n; ++i) {
        // The list is one block of fixed-width entries, each a zero-terminated text; entry 2
        // starts at 2 * OwnIpEntrySize.
        const char* entry = list.get() + i * SysSocket::OwnIpEntrySize;
        EXPECT_GT(std::strlen(entry), 0u);
        EXPECT_LT(std::strlen(entry), size_t(SysSocket::OwnIpEntrySize));
        EXPECT_STRNE(entry, "127.0.0.1");
    }
    std::unique_ptr<char[]> publicOnly;
    EXPECT_LE(s.GetOwnIps(publicOnly, 1), n);
}

}   // namespace
