// The engine over TLS, and under load: as many kept-alive connections as the default maximum.
#include "EngineFixture.h"

#include <cstdlib>
#include <memory>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace webtest {
namespace {

class TlsEngine : public EngineTest {
    void Configure(TestServer& s) override
    {
        s.tlsMode = 2;
        s.certificateName = TestDataPath("net/server.pem");
    }
};

TEST_F(TlsEngine, BothPortsServeTheSameAnswers)
{
    int tlsPort = server->GetListeningPort(1);
    ASSERT_GT(tlsPort, 0);
    EXPECT_TRUE(server->WaitForLog("Ssl Server running"));
    RawClient secure(tlsPort, 1);
    ASSERT_TRUE(secure.connected);
    RawClient plain(port);
    for (const char* request :
         {"GET /hello.txt HTTP/1.1\r\n\r\n", "GET /tpl.xtm HTTP/1.1\r\n\r\n", "GET /echo.add?a=1 HTTP/1.1\r\n\r\n"}) {
        secure.Send(request);
        plain.Send(request);
        Answer overTls = secure.Read();
        EXPECT_EQ(overTls.raw, plain.Read().raw) << request;
        EXPECT_EQ(overTls.status, 200);
    }
    // Sessions made over TLS get a Secure cookie.
    secure.Send("GET /count.add HTTP/1.1\r\n\r\n");
    EXPECT_NE(secure.Read().Header("Set-Cookie").find("; Secure"), std::string::npos);
    // A 2 MB body over TLS.
    secure.Send("PUT /echo.add HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n" + std::string(2000000, 'T'));
    EXPECT_NE(secure.Read(30).body.find("bodyLength=2000000"), std::string::npos);
}

TEST_F(TlsEngine, PlainRequestToTheTlsPortFailsCleanly)
{
    RawClient wrong(server->GetListeningPort(1), 0);
    ASSERT_TRUE(wrong.connected);
    wrong.Send("GET /hello.txt HTTP/1.1\r\n\r\n");
    Answer a = wrong.Read();
    EXPECT_EQ(a.status, 400);
    EXPECT_TRUE(wrong.ClosedByServer(5));
    EXPECT_TRUE(server->WaitForLog("socket error 12"));
    // The server goes on serving both ports.
    RawClient secure(server->GetListeningPort(1), 1);
    secure.Send("GET /hello.txt HTTP/1.1\r\n\r\n");
    EXPECT_EQ(secure.Read().body, "hello\r\n");
}

class TlsWithoutCertificate : public EngineTest {
    void Configure(TestServer& s) override
    {
        s.tlsMode = 2;
        s.certificateName = "no such certificate";
        waitForTls = false;
    }
};

TEST_F(TlsWithoutCertificate, OnlyTheTlsListenerStops)
{
    EXPECT_TRUE(server->WaitForLog("Can't listen on our portnumber, server stopped"));
    EXPECT_EQ(Ask("GET /hello.txt HTTP/1.1\r\n\r\n").body, "hello\r\n");
}

#ifndef _WIN32
// curl from the system checks our certificate against the test root.
std::string RunCurl(const std::string& arguments)
{
    std::string command = "curl -s -S --max-time 10 " + arguments + " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

TEST_F(TlsEngine, CurlVerifiesTheCertificate)
{
    if (std::system("curl --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is not installed";
    std::string tls = std::to_string(server->GetListeningPort(1));
    EXPECT_EQ(RunCurl("--cacert " + TestDataPath("net/ca.pem") + " https://localhost:" + tls + "/hello.txt"),
              "hello\r\n");
    EXPECT_EQ(RunCurl("--cacert " + TestDataPath("net/ca.pem") + " https://127.0.0.1:" + tls + "/tpl.xtm"),
              "<p><!--@@Upperabc@@-->ABC</p>");
    // Without the test root curl refuses the certificate.
    std::string refused = RunCurl("https://localhost:" + tls + "/hello.txt");
    EXPECT_NE(refused.find("certificate"), std::string::npos) << refused;
    // Plain HTTP to the TLS port gets the plain refusal.
    std::string plain = RunCurl("-i http://127.0.0.1:" + tls + "/hello.txt");
    EXPECT_EQ(plain.rfind("HTTP/1.1 400 Bad Request", 0), 0u) << plain;
}
#endif

// Raises the limit of open files far enough for both ends of every connection.
bool EnoughFiles(int needed)
{
#ifndef _WIN32
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= rlim_t(needed))
        return true;
    limit.rlim_cur =
        limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= rlim_t(needed) ? rlim_t(needed) : limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= rlim_t(needed);
#else
    (void)needed;
    return true;
#endif
}

class Load : public EngineTest {
    void Configure(TestServer& s) override
    {
        s.errorMask = 3;   // no per-connection lines under load
        // Opening a thousand connections one after the other takes minutes under Wine on a
        // small machine: the first ones must not reach the idle time-out meanwhile.
        s.receiveTimeout = 1800;
        EXPECT_EQ(s.maxClients, 1000);
    }
};

TEST_F(Load, DefaultMaximumOfKeptAliveConnectionsAndOneMoreClosedAtOnce)
{
    const int clients = server->maxClients;
    if (!EnoughFiles(2 * clients + 200))
        GTEST_SKIP() << "this machine does not allow " << 2 * clients + 200 << " open files";
    const bool longRun = std::getenv("TIDORA_LOAD_LONG") != nullptr;
#ifdef _WIN32
    const int rounds = longRun ? 20 : 1;   // every call goes through the emulation's server
#else
    const int rounds = longRun ? 50 : 2;
#endif

    std::vector<std::unique_ptr<RawClient>> connections;
    connections.reserve(size_t(clients));
    for (int i = 0; i < clients; ++i) {
        connections.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(connections.back()->connected) << i;
        connections.back()->Send("GET /echo.add?n=" + std::to_string(i) + " HTTP/1.1\r\n\r\n");
    }
    for (int i = 0; i < clients; ++i) {
        Answer a = connections[size_t(i)]->Read(60);
        ASSERT_EQ(a.status, 200) << i;
        ASSERT_NE(a.body.find("param[n]=" + std::to_string(i) + "\n"), std::string::npos);
    }
    // Every connection is now held by its own thread.
    for (int i = 0; i < 200 && server->GetConnectionCount() < clients; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server->GetConnectionCount(), clients);

    // One more: accepted by the socket layer and closed at once, without an answer.
    RawClient extra(port);
    ASSERT_TRUE(extra.connected);
    extra.Send("GET /echo.add HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(extra.ClosedByServer(10));

    // The kept-alive connections go on serving: static files, templates, the handler.
    const char* urls[] = {"/hello.txt", "/tpl.xtm", "/echo.add?again=1"};
    auto start = std::chrono::steady_clock::now();
    long long answers = 0;
    for (int round = 0; round < rounds; ++round) {
        const char* url = urls[round % 3];
        for (auto& c : connections)
            c->Send(std::string("GET ") + url + " HTTP/1.1\r\n\r\n");
        for (auto& c : connections) {
            Answer a = c->Read(60);
            ASSERT_EQ(a.status, 200) << url;
            ++answers;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("load: %d connections, %lld kept-alive answers in %.2f s (%.0f answers/s)\n", clients, answers, seconds,
                answers / (seconds > 0 ? seconds : 1));

    connections.clear();
    for (int i = 0; i < 500 && server->GetConnectionCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server->GetConnectionCount(), 0);
}

}   // namespace
}   // namespace webtest
