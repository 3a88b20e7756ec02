/*
 * Runs TLS through OpenSSL on top of the TCP connection of SysSocket. ListenTo or StartTls builds
 * an SSL_CTX from the settings held at that moment, and a connection gets its own SSL object on
 * it. ReceiveCall merely prepares an accepted call, whose handshake runs in its first Read or
 * Write, while ConnectTo and StartTls finish theirs before they return. The I/O loops try OpenSSL
 * first and call WaitReady when it wants the socket. Server certificates come from PEM files,
 * named by path or by entry in a store folder whose setting the whole process shares;
 * ImportCertificate adds entries.
 */
#include "SysSslSocket.h"

#include "SocketOs.h"
#include "SslTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

// The store folder is one setting for the process, not per socket, so both accessors take this
// lock and the getter hands out a copy.
std::mutex g_storeLock;
std::string g_store;
bool g_storeSet = false;

// Empties the calling thread's OpenSSL error queue, oldest first, into one line joined with "; ".
// A second call right after it gives "no details", so a code that is needed for a decision must be
// peeked at before this runs.
std::string OpenSslErrors()
{
    std::string text;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text.empty() ? std::string("no details") : text;
}

// Folds A-Z in the text but not in the ending, so the ending must be given in lower case:
// "Site.PEM" matches ".pem", while an ending of ".PEM" would match nothing.
bool EndsWithNoCase(const std::string& text, const char* ending)
{
    size_t n = std::strlen(ending);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char a = text[text.size() - n + i], b = ending[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// A store entry's name as a file name: letters, digits, blank, '.', '-', '_' stay.
std::string EntryName(const char* name)
{
    // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. "../a b." turns into
    // "_._a b": the leading dot and the slash are replaced, the final dot is trimmed. Applying the
    // function to its own result changes nothing, so a name from ImportCertificate leads back to
    // the same entry.
    std::string out;
    // The limit of 90 lets an entry name fit whole into the 100 bytes of m_certificateName.
    for (const char* p = name; *p && out.size() < 90; ++p) {
        unsigned char c = (unsigned char)*p;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '-' || c == '_' || (c == '.' && !out.empty());
        out += keep ? char(c) : '_';
    }
    // A name made of blanks alone ends up empty here, which the callers take as no usable name.
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

// The OpenSSL security level whose key-size demand is the smallest one that meets the
// minimum key-exchange size in bits.
int SecurityLevelFor(int minKeyExchange)
{
    // The bounds are inclusive: 2048 gives level 2, 2049 gives level 3. Zero and negative sizes
    // end at level 1.
    if (minKeyExchange <= 1024)
        return 1;
    if (minKeyExchange <= 2048)
        return 2;
    if (minKeyExchange <= 3072)
        return 3;
    if (minKeyExchange <= 7680)
        return 4;
    return 5;
}

// Restricts the context's ciphers to those of at least `minBits`; false when none is left.
bool ApplyCipherStrength(SSL_CTX* ctx, int minBits)
{
    // This first list is the pool to choose from. The loop below reads it back and keeps the names
    // that are strong enough. The call governs TLS 1.2 and older; TLS 1.3 suites have a separate
    // list and a separate setter.
    if (SSL_CTX_set_cipher_list(ctx, "DEFAULT:!aNULL:!eNULL:!EXPORT:!RC4:!DES:!MD5") != 1)
        return false;
    std::string list12;
    STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(ctx);
    for (int i = 0; ciphers && i < sk_SSL_CIPHER_num(ciphers); ++i) {
        const SSL_CIPHER* c = sk_SSL_CIPHER_value(ciphers, i);
        const char* name = SSL_CIPHER_get_name(c);
        if (std::strncmp(name, "TLS_", 4) == 0)
            continue;   // TLS 1.3 suites are chosen below
        if (SSL_CIPHER_get_bits(c, nullptr) < minBits)
            continue;
        if (!list12.empty())
            list12 += ':';
        list12 += name;
    }
    struct Suite {
        const char* name;
        int bits;
    };
    // Strongest first, because the joined list is also the order of preference. A minimum of 128
    // keeps the three suites, 192 keeps the two with 256 bits, and 257 keeps none.
    static const Suite suites13[] = {
        {"TLS_AES_256_GCM_SHA384", 256}, {"TLS_CHACHA20_POLY1305_SHA256", 256}, {"TLS_AES_128_GCM_SHA256", 128}};
    std::string list13;
    for (const Suite& s : suites13) {
        if (s.bits < minBits)
            continue;
        if (!list13.empty())
            list13 += ':';
        list13 += s.name;
    }
    if (list12.empty() && list13.empty())
        return false;
    // With no TLS 1.2 cipher left, the broad pool set at the top is still in the context, so the
    // version floor is what keeps it from being used. The ceiling further down does the same for
    // the default TLS 1.3 suites.
    if (list12.empty()) {
        // Only TLS 1.3 can meet the demand.
        SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
    } else if (SSL_CTX_set_cipher_list(ctx, list12.c_str()) != 1) {
        return false;
    }
    if (list13.empty())
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    else if (SSL_CTX_set_ciphersuites(ctx, list13.c_str()) != 1)
        return false;
    return true;
}

// Makes the context common to both roles. The caller owns the result; on null, the reason is in
// *error and nothing is left to free.
SSL_CTX* NewContext(bool server, int minStrength, int minKeyExchange, std::string* error)
{
    SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    if (!ctx) {
        *error = OpenSslErrors();
        return nullptr;
    }
    // Must come before ApplyCipherStrength, which may raise this floor to TLS 1.3; set afterwards,
    // it would lower the floor again.
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // OpenSSL checks a certificate against the level when it is loaded, so the level has to be in
    // place before MakeServerContext loads one.
    SSL_CTX_set_security_level(ctx, SecurityLevelFor(minKeyExchange));
    // With SSL_OP_IGNORE_UNEXPECTED_EOF, a peer that drops the connection without a close_notify
    // looks like an orderly end, so Read reports ErrClosed for it. The server picks the cipher by
    // its own order of preference.
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF |
                                 (server ? SSL_OP_CIPHER_SERVER_PREFERENCE : 0));
    SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
    if (!ApplyCipherStrength(ctx, minStrength)) {
        *error = "no cipher of at least " + std::to_string(minStrength) + " bits";
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

}   // namespace

SysSslSocket::SysSslSocket(int tls) : m_tls(tls ? 1 : 0), m_tlsAtConnect(m_tls) {}

SysSslSocket::~SysSslSocket()
{
    FreeTls();
}

SysSocket* SysSslSocket::CreateNew()
{
    return new SysSslSocket(m_tls);
}

// Drops the SSL object but keeps m_context. SSL_set_fd does not hand over ownership of the socket,
// so the handle stays open for SysSocket to close. Calling this twice does no harm.
void SysSslSocket::FreeTls()
{
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    m_handshakeDone = false;
}

void SysSslSocket::SetCertificateName(const char* name)
{
    // Null clears the name; a name longer than 99 characters is cut.
    std::snprintf(m_certificateName, sizeof m_certificateName, "%s", name ? name : "");
}

void SysSslSocket::SetCertificateStore(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_storeLock);
    g_store = folder ? folder : "";
    g_storeSet = true;
}

std::string SysSslSocket::GetCertificateStore()
{
    std::lock_guard<std::mutex> lock(g_storeLock);
    // The order is the folder set by SetCertificateStore, then the environment variable, then
    // "certs". Setting null or an empty folder therefore goes back to the environment variable.
    if (g_storeSet && !g_store.empty())
        return g_store;
    const char* env = std::getenv("TIDORA_CERTSTORE");
    if (env && *env)
        return env;
    return "certs";
}

std::string SysSslSocket::CertificateFile(const char* name)
{
    if (!name || !*name)
        return std::string();
    std::error_code ec;
    std::string text(name);
    // A name counts as a path when it has one of the two endings and the file exists. Otherwise it
    // is an entry name, ending included: a missing "my.pem" leads to "certs/my.pem.pem" in the
    // default store.
    if ((EndsWithNoCase(text, ".pem") || EndsWithNoCase(text, ".crt")) &&
        std::filesystem::is_regular_file(std::filesystem::path(text), ec))
        return text;
    std::string entry = EntryName(name);
    if (entry.empty())
        return std::string();
    return (std::filesystem::path(GetCertificateStore()) / (entry + ".pem")).string();
}

int SysSslSocket::MakeServerContext()
{
    std::string error;
    SSL_CTX* ctx = NewContext(true, m_minEncryptionStrength, m_minKeyExchange, &error);
    if (!ctx) {
        Log(1, "TLS set-up failed: %s", error.c_str());
        return ErrSecurity;
    }
    // Owns ctx from here on, so the early returns below free it. m_context is set at the very end
    // and thus holds a complete context or none.
    std::shared_ptr<ssl_ctx_st> holder(ctx, SSL_CTX_free);
    std::string file = CertificateFile(m_certificateName);
    if (file.empty()) {
        Log(1, "no server certificate named");
        return ErrOwnCertificate;
    }
    ERR_clear_error();
    // The file must start with the server's own certificate, followed by its chain;
    // ImportCertificate writes that order.
    if (SSL_CTX_use_certificate_chain_file(ctx, file.c_str()) != 1) {
        Log(1, "cannot load the certificate \"%s\" from %s: %s", m_certificateName, file.c_str(),
            OpenSslErrors().c_str());
        return ErrOwnCertificate;
    }
    if (SSL_CTX_use_PrivateKey_file(ctx, file.c_str(), SSL_FILETYPE_PEM) != 1) {
        // Drops the errors of the first attempt, so that a failure is logged with those of the
        // separate key file alone.
        ERR_clear_error();
        // CertificateFile returns paths ending in ".pem" or ".crt", so cutting four characters
        // removes the ending: "site.crt" gives "site.key".
        std::string keyFile = file.substr(0, file.size() - 4) + ".key";
        if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            Log(1, "cannot load the private key of \"%s\": %s", m_certificateName, OpenSslErrors().c_str());
            return ErrOwnCertificate;
        }
    }
    if (SSL_CTX_check_private_key(ctx) != 1) {
        Log(1, "the private key does not match the certificate \"%s\"", m_certificateName);
        return ErrOwnCertificate;
    }
    static const unsigned char sessionContext[] = "TidoraServer";
    // The id is the 12 letters without the closing null. OpenSSL resumes a session only under the
    // id it was made with.
    SSL_CTX_set_session_id_context(ctx, sessionContext, sizeof sessionContext - 1);
    m_context = std::move(holder);
    return Ok;
}

// Builds the context for a client. The host plays no part here; StartTls sets the expected name on
// the SSL object.
int SysSslSocket::MakeClientContext(const char* host)
{
    std::string error;
    SSL_CTX* ctx = NewContext(false, m_minEncryptionStrength, m_minKeyExchange, &error);
    if (!ctx) {
        Log(1, "TLS set-up failed: %s", error.c_str());
        return ErrSecurity;
    }
    std::shared_ptr<ssl_ctx_st> holder(ctx, SSL_CTX_free);
    if (m_certificateCheck) {
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        SslTrust::AddSystemRoots(ctx);
        // An unreadable trust file is logged but does not fail the connection: the check then goes
        // on with the system roots.
        if (!m_trustFile.empty() && SSL_CTX_load_verify_locations(ctx, m_trustFile.c_str(), nullptr) != 1) {
            Log(2, "cannot read the trust file %s: %s", m_trustFile.c_str(), OpenSslErrors().c_str());
        }
    } else {
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    }
    m_context = std::move(holder);
    (void)host;
    return Ok;
}

int SysSslSocket::ListenTo(int port, const char* address)
{
    FreeTls();
    // The context is rebuilt on each call, so changed settings take effect here. It is made before
    // the port is opened, so a bad certificate fails without listening. Calls accepted earlier
    // keep the old context through their own reference.
    m_context.reset();
    if (m_tls) {
        int rc = MakeServerContext();
        if (rc != Ok)
            return rc;
    }
    return SysSocket::ListenTo(port, address);
}

// Lets SysSocket accept the call, then gives it this listener's context and a fresh SSL object. No
// handshake takes place here.
int SysSslSocket::ReceiveCall(SysSocket*& call)
{
    int rc = SysSocket::ReceiveCall(call);
    if (rc != Ok || !m_tls)
        return rc;
    // The cast fails when the accepted object is of a class without TLS. The call is then deleted
    // and the caller gets null with ErrNothingYet, so one failed call does not end the listening.
    auto* tlsCall = dynamic_cast<SysSslSocket*>(call);
    if (!tlsCall || !m_context) {
        Log(1, "the call from %s:%d cannot speak TLS", call->GetPeerAddress(), call->GetPeerPort());
        delete call;
        call = nullptr;
        return ErrNothingYet;
    }
    tlsCall->m_tls = 1;
    // Shares ownership, so the call may outlive the listener or a later ListenTo.
    tlsCall->m_context = m_context;
    tlsCall->m_server = true;
    tlsCall->m_ssl = SSL_new(m_context.get());
    if (!tlsCall->m_ssl || SSL_set_fd(tlsCall->m_ssl, int(tlsCall->m_handle)) != 1) {
        Log(1, "TLS set-up for the call from %s:%d failed: %s", call->GetPeerAddress(), call->GetPeerPort(),
            OpenSslErrors().c_str());
        delete call;
        call = nullptr;
        return ErrNothingYet;
    }
    SSL_set_accept_state(tlsCall->m_ssl);
    return Ok;
}

// Frees the SSL object of an earlier connection before the new handle is taken over, since it is
// bound to the old one.
void SysSslSocket::AttachAccepted(intptr_t handle, const char* peerAddress, int peerPort)
{
    FreeTls();
    SysSocket::AttachAccepted(handle, peerAddress, peerPort);
}

int SysSslSocket::ConnectTo(const char* host, int port, int timeoutSeconds)
{
    FreeTls();
    m_context.reset();
    // The TCP connection is made with m_tls at 0; StartTls sets it to 1 again. When the connection
    // fails, the flag of the constructor is restored below.
    m_server = false;
    // A connection that StartTls turned into TLS begins plain again.
    m_tls = 0;
    int rc = SysSocket::ConnectTo(host, port, timeoutSeconds);
    if (rc != Ok || !m_tlsAtConnect) {
        m_tls = m_tlsAtConnect;
        return rc;
    }
    // The handshake gets the full timeout anew, on top of the time the TCP connection took.
    return StartTls(host, timeoutSeconds);
}

int SysSslSocket::StartTls(const char* host, int timeoutSeconds)
{
    if (m_status != StatusConnected || m_ssl || !host)
        return ErrNoConnection;
    // Stays 1 even when the handshake fails. Read and Write then return ErrNoConnection for lack
    // of an SSL object and do not fall back to plain text.
    m_tls = 1;
    m_server = false;
    int rc = MakeClientContext(host);
    if (rc == Ok) {
        m_ssl = SSL_new(m_context.get());
        if (!m_ssl || SSL_set_fd(m_ssl, int(m_handle)) != 1) {
            Log(1, "TLS set-up failed: %s", OpenSslErrors().c_str());
            rc = ErrSecurity;
        }
    }
    if (rc == Ok) {
        SSL_set_connect_state(m_ssl);
        // Name the host for the server (SNI) unless it is an address, and check that the
        // certificate names what was dialled.
        bool isAddress = std::strchr(host, ':') != nullptr || std::strspn(host, "0123456789.") == std::strlen(host);
        if (!isAddress)
            SSL_set_tlsext_host_name(m_ssl, host);
        if (m_certificateCheck) {
            X509_VERIFY_PARAM* param = SSL_get0_param(m_ssl);
            if (isAddress)
                X509_VERIFY_PARAM_set1_ip_asc(param, host);
            else
                X509_VERIFY_PARAM_set1_host(param, host, 0);
        }
        // Zero or a negative timeout means 30 seconds. The cast comes before the multiplication,
        // so large timeouts do not overflow an int.
        long long deadline = NowMs() + (long long)(timeoutSeconds > 0 ? timeoutSeconds : 30) * 1000;
        rc = Handshake(deadline);
        // ErrNothingYet would suggest trying again, but the connection is closed just below, so
        // the caller gets ErrConnect.
        if (rc == ErrNothingYet)
            rc = ErrConnect;
    }
    if (rc != Ok) {
        // The SSL object goes first, then the base class closes the socket; no close_notify is
        // sent for a failed handshake.
        FreeTls();
        SysSocket::Hangup(0);
    }
    return rc;
}

void SysSslSocket::AnswerPlainRequest()
{
    static const char page[] = "<head><title>Bad request</title></head><body><h1>Bad request</h1>"
                               "This port speaks HTTPS only.</body>";
    char answer[400];
    // The page is 100 bytes and the header 93, so 193 of the 400 bytes are used. snprintf returns
    // the length it needed, even when it cut the text, so a longer page must still fit the buffer.
    int n = std::snprintf(answer, sizeof answer,
                          "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: %d\r\n"
                          "Connection: close\r\n\r\n%s",
                          int(sizeof page - 1), page);
    // Sent past the SSL object, because the peer speaks no TLS.
    RawWrite(answer, n);
}

// Drives the handshake for both roles until it succeeds, fails or WaitReady gives up; the result
// of WaitReady is passed on unchanged. Needs m_ssl with its accept or connect state set.
int SysSslSocket::Handshake(long long deadlineMs)
{
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, so leftovers of an earlier call
        // would turn a simple "want read" into a failure.
        ERR_clear_error();
        int r = SSL_do_handshake(m_ssl);
        if (r == 1) {
            m_handshakeDone = true;
            Log(8, "TLS with %s:%d: %s, %s", m_peerAddress, m_peerPort, SSL_get_version(m_ssl),
                SSL_get_cipher_name(m_ssl));
            return Ok;
        }
        int e = SSL_get_error(m_ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            int wait = WaitReady(e == SSL_ERROR_WANT_WRITE, deadlineMs);
            if (wait != Ok)
                return wait;
            continue;
        }
        // Peeked at, not taken, since the tests below need the code and the final log line needs
        // the whole queue.
        unsigned long first = ERR_peek_error();
        long verify = SSL_get_verify_result(m_ssl);
        // Comes before the general cases because a refused certificate also shows up as an
        // ordinary SSL error; the verify result tells them apart.
        if (!m_server && m_certificateCheck && verify != X509_V_OK) {
            Log(2, "TLS with %s:%d: certificate not accepted: %s", m_peerAddress, m_peerPort,
                X509_verify_cert_error_string(verify));
            ERR_clear_error();
            return ErrCertificate;
        }
        if (m_server && ERR_GET_LIB(first) == ERR_LIB_SSL && ERR_GET_REASON(first) == SSL_R_HTTP_REQUEST) {
            ERR_clear_error();
            Log(2, "plain HTTP request from %s:%d on the TLS port", m_peerAddress, m_peerPort);
            AnswerPlainRequest();
            return ErrSecurity;
        }
        // An empty queue means that OpenSSL itself has nothing to report: the transport ended.
        if (e == SSL_ERROR_SYSCALL && first == 0) {
            Log(2, "TLS handshake with %s:%d: the peer closed the connection", m_peerAddress, m_peerPort);
            return ErrClosed;
        }
        Log(2, "TLS handshake with %s:%d failed: %s", m_peerAddress, m_peerPort, OpenSslErrors().c_str());
        return ErrSecurity;
    }
}

// Returns as soon as some data is there, which may be less than size. The deadline covers a
// pending handshake and the wait for data together.
int SysSslSocket::Read(void* buffer, int size, int* received, int timeoutSeconds)
{
    if (!m_tls)
        return SysSocket::Read(buffer, size, received, timeoutSeconds);
    if (received)
        *received = 0;
    if (!buffer || size <= 0 || !received || m_status != StatusConnected || !m_ssl)
        return ErrNoConnection;
    long long deadline = DeadlineFor(timeoutSeconds);
    if (!m_handshakeDone) {
        int rc = Handshake(deadline);
        if (rc != Ok)
            return rc;
    }
    for (;;) {
        ERR_clear_error();
        size_t n = 0;
        // Tried before waiting: decrypted bytes may already sit inside OpenSSL while the socket
        // has nothing to read, and a wait would then hang on data that has arrived.
        int r = SSL_read_ex(m_ssl, buffer, size_t(size), &n);
        if (r == 1) {
            *received = int(n);
            return Ok;
        }
        int e = SSL_get_error(m_ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            // A read may have to write first, for example to answer a TLS key update, so the
            // direction comes from OpenSSL.
            int wait = WaitReady(e == SSL_ERROR_WANT_WRITE, deadline);
            if (wait != Ok)
                return wait;
            continue;
        }
        if (e == SSL_ERROR_ZERO_RETURN)
            return ErrClosed;
        if (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
            return ErrReceive;
        Log(2, "TLS read from %s:%d failed: %s", m_peerAddress, m_peerPort, OpenSslErrors().c_str());
        return ErrReceive;
    }
}

int SysSslSocket::Write(const void* data, int length)
{
    if (!m_tls)
        return SysSocket::Write(data, length);
    if (m_status != StatusConnected || !m_ssl)
        return ErrNoConnection;
    if (length <= 0)
        return Ok;
    if (!data)
        return ErrNoConnection;
    // Limits the time without progress, not the whole transfer: it is renewed after each
    // successful write. A handshake still pending must finish within one such span.
    long long stall = NowMs() + (long long)WriteStallSeconds * 1000;
    if (!m_handshakeDone) {
        int rc = Handshake(stall);
        if (rc != Ok)
            return rc == ErrNothingYet || rc == ErrTimeout ? ErrSend : rc;
    }
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ERR_clear_error();
        size_t n = 0;
        int r = SSL_write_ex(m_ssl, p, size_t(length), &n);
        if (r == 1) {
            p += n;
            length -= int(n);
            stall = NowMs() + (long long)WriteStallSeconds * 1000;
            continue;
        }
        int e = SSL_get_error(m_ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            if (WaitReady(e == SSL_ERROR_WANT_WRITE, stall) != Ok)
                return ErrSend;
            // The retry passes the same pointer and length, as OpenSSL demands after a "want"
            // result; p and length change on success alone.
            continue;
        }
        Log(8, "TLS write to %s:%d failed: %s", m_peerAddress, m_peerPort, OpenSslErrors().c_str());
        return ErrSend;
    }
    return Ok;
}

int SysSslSocket::Hangup(int orderly)
{
    // A close_notify makes sense only after a finished handshake on a live connection. It has to
    // go out before FreeTls drops the SSL object and the base class closes the socket.
    if (m_ssl && m_handshakeDone && orderly && m_status == StatusConnected) {
        ERR_clear_error();
        SSL_shutdown(m_ssl);   // sends our close_notify; the peer's is not waited for
    }
    FreeTls();
    return SysSocket::Hangup(orderly);
}

std::string SysSslSocket::GetProtocolName() const
{
    // An accepted call has an SSL object before its handshake has run, so both conditions are
    // needed. After Hangup the name is empty again.
    return (m_ssl && m_handshakeDone) ? SSL_get_version(m_ssl) : "";
}

std::string SysSslSocket::GetCipherName() const
{
    return (m_ssl && m_handshakeDone) ? SSL_get_cipher_name(m_ssl) : "";
}

int SysSslSocket::GetCipherBits() const
{
    if (!m_ssl || !m_handshakeDone)
        return 0;
    return SSL_CIPHER_get_bits(SSL_get_current_cipher(m_ssl), nullptr);
}

// Reads key, certificate and chain from the file and writes them as one PEM entry. An entry of the
// same name is replaced. A name buffer of 91 bytes holds the longest entry name.
int SysSslSocket::ImportCertificate(const char* file, const char* password, char* name, int nameSize)
{
    if (name && nameSize > 0)
        name[0] = 0;
    if (!file || !*file || !name || nameSize <= 1)
        return ErrOwnCertificate;
    ERR_clear_error();
    BIO* in = BIO_new_file(file, "rb");
    if (!in) {
        Log(1, "cannot open the certificate file %s", file);
        return ErrOwnCertificate;
    }
    PKCS12* p12 = d2i_PKCS12_bio(in, nullptr);
    BIO_free(in);
    if (!p12) {
        Log(1, "%s is not a PKCS#12 file: %s", file, OpenSslErrors().c_str());
        return ErrOwnCertificate;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    int parsed = PKCS12_parse(p12, password ? password : "", &key, &cert, &chain);
    if (parsed != 1) {
        // Files written by older programs use ciphers of the legacy provider.
        struct ProviderUnload {
            void operator()(OSSL_PROVIDER* p) const { OSSL_PROVIDER_unload(p); }
        };
        static std::unique_ptr<OSSL_PROVIDER, ProviderUnload> legacy;
        static std::once_flag legacyOnce;
        // Tried once per process, after a first failed parse, which may also be due to a wrong
        // password. The last argument keeps the default provider available next to the legacy one.
        std::call_once(legacyOnce, [] { legacy.reset(OSSL_PROVIDER_try_load(nullptr, "legacy", 1)); });
        ERR_clear_error();
        parsed = PKCS12_parse(p12, password ? password : "", &key, &cert, &chain);
    }
    PKCS12_free(p12);
    int result = ErrOwnCertificate;
    if (parsed != 1 || !key || !cert) {
        Log(1, "cannot read the certificate file %s (wrong password?): %s", file, OpenSslErrors().c_str());
    } else {
        std::string entry;
        int aliasLength = 0;
        const unsigned char* alias = X509_alias_get0(cert, &aliasLength);
        // The friendly name stored in the file comes first, then the common name of the subject,
        // then "certificate". "Web Server (2)" becomes "Web Server _2_".
        if (alias && aliasLength > 0)
            entry = EntryName(std::string(reinterpret_cast<const char*>(alias), size_t(aliasLength)).c_str());
        if (entry.empty()) {
            char cn[256] = {};
            X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
            entry = EntryName(cn);
        }
        if (entry.empty())
            entry = "certificate";
        std::error_code ec;
        std::filesystem::path folder(GetCertificateStore());
        std::filesystem::create_directories(folder, ec);
        std::filesystem::path target = folder / (entry + ".pem");
        // Written under a second name and renamed when complete, so a failed import leaves an
        // existing entry as it was.
        std::filesystem::path temporary = folder / (entry + ".pem.new");
        BIO* out = BIO_new_file(temporary.string().c_str(), "wb");
        bool written = out != nullptr;
        if (out) {
            // Restricts the file to its owner before the private key is written into it.
            std::filesystem::permissions(temporary,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::replace, ec);
            written = PEM_write_bio_X509(out, cert) == 1;
            for (int i = 0; written && chain && i < sk_X509_num(chain); ++i)
                written = PEM_write_bio_X509(out, sk_X509_value(chain, i)) == 1;
            // Written without a cipher, so that MakeServerContext can load the key without asking
            // for a password.
            written = written && PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
            // Closes the file before the rename; Windows does not rename a file that is open this
            // way.
            BIO_free(out);
        }
        if (written) {
            std::filesystem::rename(temporary, target, ec);
            written = !ec;
        }
        if (!written) {
            std::filesystem::remove(temporary, ec);
            Log(1, "cannot write the certificate store entry %s", target.string().c_str());
        } else {
            std::snprintf(name, size_t(nameSize), "%s", entry.c_str());
            Log(4, "certificate \"%s\" imported from %s", entry.c_str(), file);
            result = Ok;
        }
    }
    // Reached on success and failure alike; these calls accept null for parts that were not read.
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(chain, X509_free);
    return result;
}
