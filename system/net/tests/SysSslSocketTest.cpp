// TLS sockets with the test certificates of testdata/net over real loopback connections.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

// A TLS listener on a free loopback port that serves one call on a thread of its own: it
// answers every read with the same bytes back, until the peer goes.
class EchoServer {
public:
    // Certificate and minimum strengths must be set before ListenTo, which is where the tests
    // expect a bad one to be refused. The thread starts only after a successful ListenTo;
    // otherwise firstReadResult is never set, so tests check listenResult before waiting on it.
    explicit EchoServer(const std::string& certificate, int minStrength = 128, int minKeyExchange = 1024)
        : m_listener(1)
    {
        m_listener.SetCertificateName(certificate.c_str());
        m_listener.SetMinEncryptionStrength(minStrength);
        m_listener.SetMinKeyExchange(minKeyExchange);
        listenResult = m_listener.ListenTo(0, "127.0.0.1");
        port = m_listener.GetLocalPort();
        if (listenResult == SysSocket::Ok)
            m_thread = std::thread([this] { Serve(); });
    }
    // The flag ends only the wait for a call. A running conversation ends when the peer closes or
    // a read times out after 5 seconds, so tests declare the client after the server and it is
    // destroyed first.
    ~EchoServer()
    {
        m_stop = 1;
        if (m_thread.joinable())
            m_thread.join();
    }
    int listenResult = -1;
    int port = 0;
    // Set once by Serve, with the first read's result or -1 if no call came. The names below are
    // written before it is set, so a test may read them after the future's get.
    std::promise<int> firstReadResult;
    std::string protocol, cipher;

private:
    void Serve()
    {
        SysSocket* call = nullptr;
        while (!m_stop && !call) {
            int rc = m_listener.ReceiveCall(call);
            if (rc != SysSocket::Ok && rc != SysSocket::ErrTimeout && rc != SysSocket::ErrNothingYet)
                break;
        }
        std::unique_ptr<SysSocket> owned(call);
        if (!call) {
            firstReadResult.set_value(-1);
            return;
        }
        char buffer[4096];
        bool first = true;
        for (;;) {
            int got = 0;
            int rc = call->Read(buffer, sizeof buffer, &got, 5);
            // The handshake's outcome shows in the first read, where the tests expect ErrSecurity
            // for a refused client. The names are taken only then, when the handshake is over.
            if (first) {
                auto* tls = dynamic_cast<SysSslSocket*>(call);
                protocol = tls->GetProtocolName();
                cipher = tls->GetCipherName();
                firstReadResult.set_value(rc);
                first = false;
            }
            if (rc != SysSocket::Ok || call->Write(buffer, got) != SysSocket::Ok)
                break;
        }
        call->Hangup(1);
    }

    RecordingSocket m_listener;
    std::atomic<int> m_stop{0};
    std::thread m_thread;
};

// Sends the text and collects the echo. Failures come back as marker texts, so the caller's
// comparison shows which half broke.
std::string Exchange(SysSocket& s, const std::string& text)
{
    if (s.Write(text.data(), int(text.size())) != SysSocket::Ok)
        return "<write failed>";
    std::string back;
    char buffer[4096];
    while (back.size() < text.size()) {
        int got = 0;
        if (s.Read(buffer, sizeof buffer, &got, 5) != SysSocket::Ok)
            return "<read failed>";
        back.append(buffer, size_t(got));
    }
    return back;
}

TEST(SysSslSocket, VerifiedConnectionCarriesDataBothWays)
{
    EchoServer server(TestDataPath("net/server.pem"));
    ASSERT_EQ(server.listenResult, SysSocket::Ok);

    RecordingSocket client(1);
    EXPECT_EQ(client.GetCertificateCheck(), 1);   // checking is the default
    client.SetTrustFile(TestDataPath("net/ca.pem").c_str());
    ASSERT_EQ(client.ConnectTo("localhost", server.port, 5), SysSocket::Ok);
    EXPECT_GE(client.GetCipherBits(), 128);
    // At most 16384 bytes of data fit one TLS record, so 100000 bytes need at least 7 and test
    // that reads put the records together again.
    std::string big(100000, 'q');
    EXPECT_EQ(Exchange(client, big), big);
    client.Hangup(1);
    EXPECT_EQ(server.firstReadResult.get_future().get(), SysSocket::Ok);
    // The dot lets TLSv1.2 and TLSv1.3 match but not "TLSv1", OpenSSL's name for TLS 1.0. The get
    // above has made the string ready to read.
    EXPECT_NE(server.protocol.find("TLSv1."), std::string::npos);
}

TEST(SysSslSocket, CertificateCheckRefusesUntrustedAndWrongNames)
{
    struct Case {
        const char* certificate;
        const char* host;
        bool trustTestCa;
        int check;
        int expected;
    };
    const Case cases[] = {
        {"net/server.pem", "127.0.0.1", false, 1, SysSocket::ErrCertificate},      // unknown root
        {"net/selfsigned.pem", "localhost", true, 1, SysSocket::ErrCertificate},   // self-signed
        {"net/other.pem", "localhost", true, 1, SysSocket::ErrCertificate},        // another name
        {"net/other.pem", "127.0.0.1", true, 1, SysSocket::ErrCertificate},        // not this address
        {"net/selfsigned.pem", "localhost", false, 0, SysSocket::Ok},              // check off
    };
    for (const Case& c : cases) {
        EchoServer server(TestDataPath(c.certificate));
        ASSERT_EQ(server.listenResult, SysSocket::Ok);
        RecordingSocket client(1);
        client.SetCertificateCheck(c.check);
        if (c.trustTestCa)
            client.SetTrustFile(TestDataPath("net/ca.pem").c_str());
        int rc = client.ConnectTo(c.host, server.port, 5);
        EXPECT_EQ(rc, c.expected) << c.certificate << " " << c.host << "\n" << client.LogText();
        if (rc == SysSocket::ErrCertificate) {
            EXPECT_TRUE(client.Logged("certificate not accepted"));
        }
        // A finished connect on the client's side does not yet show that the server accepted it
        // too, so data must make the round trip.
        if (rc == SysSocket::Ok) {
            EXPECT_EQ(Exchange(client, "hello"), "hello");
        }
    }
}

TEST(SysSslSocket, PlainRequestToTheTlsPortGetsAPlainAnswerAndEnds)
{
    EchoServer server(TestDataPath("net/server.pem"));
    ASSERT_EQ(server.listenResult, SysSocket::Ok);
    SysSocket plain;
    ASSERT_EQ(plain.ConnectTo("127.0.0.1", server.port, 5), SysSocket::Ok);
    const char request[] = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    ASSERT_EQ(plain.Write(request, int(sizeof request - 1)), SysSocket::Ok);
    std::string answer;
    char buffer[1024];
    int got = 0;
    while (plain.Read(buffer, sizeof buffer, &got, 5) == SysSocket::Ok)
        answer.append(buffer, size_t(got));
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    EXPECT_EQ(server.firstReadResult.get_future().get(), SysSocket::ErrSecurity);
}

TEST(SysSslSocket, TlsClientAgainstAPlainServerFailsCleanly)
{
    RecordingSocket listener(0);
    ASSERT_EQ(listener.ListenTo(0, "127.0.0.1"), SysSocket::Ok);
    std::thread server([&] {
        SysSocket* call = nullptr;
        listener.ReceiveCall(call);
        std::unique_ptr<SysSocket> owned(call);
        if (call) {
            const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
            char buffer[1024];
            int got = 0;
            // Takes the client's handshake bytes, whose content does not matter. Leaving them
            // unread could turn the hangup into a reset that loses the answer.
            call->Read(buffer, sizeof buffer, &got, 5);
            call->Write(answer, int(sizeof answer - 1));
            call->Hangup(1);
        }
    });
    RecordingSocket client(1);
    client.SetCertificateCheck(0);
    int rc = client.ConnectTo("127.0.0.1", listener.GetLocalPort(), 5);
    // Which one comes depends on whether the client first trips over the answer that is not TLS or
    // sees the connection end.
    EXPECT_TRUE(rc == SysSocket::ErrSecurity || rc == SysSocket::ErrClosed) << rc;
    // The TCP connection itself had been made, so this shows that a failed handshake undoes it.
    EXPECT_EQ(client.GetStatus(), SysSocket::StatusNone);
    server.join();
}

TEST(SysSslSocket, OwnCertificateProblemsStopTheListener)
{
    RecordingSocket none(1);
    // A TLS listener without a certificate name must fail here and not at its first call.
    EXPECT_EQ(none.ListenTo(0, "127.0.0.1"), SysSocket::ErrOwnCertificate);
    EXPECT_EQ(none.GetStatus(), SysSocket::StatusNone);

    RecordingSocket missing(1);
    missing.SetCertificateName("no such certificate");
    EXPECT_EQ(missing.ListenTo(0, "127.0.0.1"), SysSocket::ErrOwnCertificate);

    // A 1024-bit key passes the default key-exchange minimum and fails a 2048-bit one.
    EchoServer weakAllowed(TestDataPath("net/weak1024.pem"), 128, 1024);
    EXPECT_EQ(weakAllowed.listenResult, SysSocket::Ok);
    EchoServer weakRefused(TestDataPath("net/weak1024.pem"), 128, 2048);
    // A key that is too small counts as a problem of the certificate, while the unreachable cipher
    // strength below gives ErrSecurity.
    EXPECT_EQ(weakRefused.listenResult, SysSocket::ErrOwnCertificate);

    // No cipher is that strong.
    EchoServer impossible(TestDataPath("net/server.pem"), 512, 1024);
    EXPECT_EQ(impossible.listenResult, SysSocket::ErrSecurity);
}

// A client of its own that offers only 128-bit ciphers, whatever the socket would offer.
int HandshakeWith128BitCiphersOnly(int port)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    // OpenSSL keeps the TLS 1.3 suites and the older ciphers in separate lists. Both must be
    // narrowed, or a 256-bit cipher could still be agreed through the other one.
    SSL_CTX_set_ciphersuites(ctx, "TLS_AES_128_GCM_SHA256");
    SSL_CTX_set_cipher_list(ctx, "ECDHE-RSA-AES128-GCM-SHA256");
    RecordingSocket raw(0);
    // 1 means the handshake finished, 0 that it was refused or broke off, and -1 that there was no
    // connection or no end within 50 rounds.
    int result = -1;
    if (raw.ConnectTo("127.0.0.1", port, 5) == SysSocket::Ok) {
        // Blocking handshake on a duplicate of the loopback connection is not portable;
        // use a memory pair instead: drive the handshake through the socket by hand.
        SSL* ssl = SSL_new(ctx);
        BIO* internal = nullptr;
        BIO* network = nullptr;
        BIO_new_bio_pair(&internal, 0, &network, 0);
        // The SSL object now owns the internal end, and SSL_free releases it; the network end
        // remains ours to free.
        SSL_set_bio(ssl, internal, internal);
        SSL_set_connect_state(ssl);
        for (int round = 0; round < 50; ++round) {
            int r = SSL_do_handshake(ssl);
            char buffer[16384];
            int pending;
            // Sent before the result is looked at, because the call that finishes the handshake
            // also leaves the client's last message in the pair, and the server needs it.
            while ((pending = BIO_read(network, buffer, sizeof buffer)) > 0)
                raw.Write(buffer, pending);
            if (r == 1) {
                result = 1;
                break;
            }
            int e = SSL_get_error(ssl, r);
            if (e != SSL_ERROR_WANT_READ) {
                result = 0;
                break;
            }
            int got = 0;
            if (raw.Read(buffer, sizeof buffer, &got, 5) != SysSocket::Ok) {
                result = 0;
                break;
            }
            BIO_write(network, buffer, got);
        }
        SSL_free(ssl);
        BIO_free(network);
    }
    SSL_CTX_free(ctx);
    return result;
}

TEST(SysSslSocket, MinimumCipherStrengthIsEnforcedByTheServer)
{
    {
        EchoServer server(TestDataPath("net/server.pem"), 128);
        ASSERT_EQ(server.listenResult, SysSocket::Ok);
        EXPECT_EQ(HandshakeWith128BitCiphersOnly(server.port), 1);
    }
    {
        // The server picks the cipher, and with none of 256 bits on offer it breaks off before the
        // client can finish.
        EchoServer server(TestDataPath("net/server.pem"), 256);
        ASSERT_EQ(server.listenResult, SysSocket::Ok);
        EXPECT_EQ(HandshakeWith128BitCiphersOnly(server.port), 0);
        EXPECT_EQ(server.firstReadResult.get_future().get(), SysSocket::ErrSecurity);
    }
}

TEST(SysSslSocket, ImportedCertificateIsFoundByItsName)
{
    // The clock value gives each run a directory of its own, so a certificate imported earlier
    // cannot be found by mistake.
    auto store = std::filesystem::temp_directory_path() /
                 ("tidora-certstore-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    SysSslSocket::SetCertificateStore(store.string().c_str());

    RecordingSocket importer(1);
    char name[200];
    EXPECT_EQ(importer.ImportCertificate(TestDataPath("net/server.p12").c_str(), "wrong", name, sizeof name),
              SysSocket::ErrOwnCertificate);
    EXPECT_EQ(importer.ImportCertificate(TestDataPath("net/no-such.p12").c_str(), "secret", name, sizeof name),
              SysSocket::ErrOwnCertificate);
    ASSERT_EQ(importer.ImportCertificate(TestDataPath("net/server.p12").c_str(), "secret", name, sizeof name),
              SysSocket::Ok);
    EXPECT_STREQ(name, "Tidora Test Server");
    EXPECT_TRUE(std::filesystem::exists(store / "Tidora Test Server.pem"));

    // Here the argument is the bare name and no path, so it must be found through the store set
    // above.
    EchoServer server(name);
    ASSERT_EQ(server.listenResult, SysSocket::Ok);
    RecordingSocket client(1);
    client.SetTrustFile(TestDataPath("net/ca.pem").c_str());
    ASSERT_EQ(client.ConnectTo("localhost", server.port, 5), SysSocket::Ok);
    EXPECT_EQ(Exchange(client, "imported"), "imported");

    // The store is set for the whole class, so later tests must not be left pointing at the
    // directory removed next.
    SysSslSocket::SetCertificateStore(nullptr);
    // With an error code remove_all reports a failure there instead of throwing, so a leftover
    // file does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(store, ec);
}

}   // namespace
