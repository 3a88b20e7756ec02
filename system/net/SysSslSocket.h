#pragma once
// SysSslSocket: a SysSocket that speaks TLS (OpenSSL on every platform) when it is made with
// the TLS flag 1, and plain TCP with 0.
//
// Server side: the listening socket takes the certificate name, the minimum cipher strength
// and the minimum key-exchange size before ListenTo; every call it accepts uses them. The
// handshake of an accepted call runs in its first Read or Write (on the connection's own
// thread), so a slow peer never holds up the listener. A peer that sends plain HTTP to the
// TLS port gets a short plain "400 Bad Request" answer and the connection ends (result 12).
//
// Client side: ConnectTo runs the handshake at once. With the certificate check on (the
// default) the server's chain must lead to a trusted root (the system's roots, plus the
// trust file when one is set) and its certificate must name the host that was dialled;
// a failed check gives 11, any other handshake failure 12.
//
// Certificates. The certificate name is either the path of a PEM file that holds the
// certificate (with its chain) and the private key, or the name of an entry of the
// certificate store: a folder of such PEM files named "<name>.pem". The store folder is
// "certs" below the current folder unless SetCertificateStore or the environment variable
// TIDORA_CERTSTORE names another. ImportCertificate puts a PKCS#12 file (".pfx", ".p12")
// into the store and returns the entry's name.
//
// Strength. The protocol is TLS 1.2 or later. Ciphers weaker than the minimum encryption
// strength (bits of the symmetric cipher) are not offered or accepted. The minimum
// key-exchange size (bits of an RSA or DH key, 1024 by default) sets how strong keys and
// groups must be: up to 1024 bits the floor is 80-bit security (1024-bit RSA), up to 2048
// bits 112-bit security, up to 3072 bits 128-bit, up to 7680 bits 192-bit, above that 256-bit.
#include "SysSocket.h"

#include <memory>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

class SysSslSocket : public SysSocket {
public:
    explicit SysSslSocket(int tls);
    ~SysSslSocket() override;

    SysSocket* CreateNew() override;

    int ListenTo(int port, const char* address) override;
    int ReceiveCall(SysSocket*& call) override;
    int ConnectTo(const char* host, int port, int timeoutSeconds) override;
    int Read(void* buffer, int size, int* received, int timeoutSeconds) override;
    int Write(const void* data, int length) override;
    int Hangup(int orderly) override;

    // Turns a connected plain client connection into TLS (a mail protocol's STLS or STARTTLS):
    // the handshake and the certificate check of ConnectTo, for the host name given. The
    // results of ConnectTo; on a failure the connection is closed. 1 when the connection is
    // not connected or speaks TLS already.
    int StartTls(const char* host, int timeoutSeconds);

    int IsTls() const { return m_tls; }

    // Settings, read by ListenTo (server) and ConnectTo (client).
    void SetCertificateName(const char* name);
    const char* GetCertificateName() const { return m_certificateName; }
    void SetCertificateCheck(int check) { m_certificateCheck = check; }
    int GetCertificateCheck() const { return m_certificateCheck; }
    void SetMinEncryptionStrength(int bits) { m_minEncryptionStrength = bits; }
    int GetMinEncryptionStrength() const { return m_minEncryptionStrength; }
    void SetMinKeyExchange(int bits) { m_minKeyExchange = bits; }
    int GetMinKeyExchange() const { return m_minKeyExchange; }
    // A PEM file of further trusted root certificates for the certificate check.
    void SetTrustFile(const char* path) { m_trustFile = path ? path : ""; }

    // Imports a PKCS#12 file into the certificate store: 0 and the entry's name (at most
    // nameSize - 1 characters), or 13 when the file cannot be read or the password is wrong.
    int ImportCertificate(const char* file, const char* password, char* name, int nameSize);

    static void SetCertificateStore(const char* folder);
    static std::string GetCertificateStore();
    // The store entry's file for a certificate name, or the name itself when it is a file.
    static std::string CertificateFile(const char* name);

    // After the handshake: the negotiated protocol and cipher (empty before).
    std::string GetProtocolName() const;
    std::string GetCipherName() const;
    int GetCipherBits() const;

protected:
    void AttachAccepted(intptr_t handle, const char* peerAddress, int peerPort) override;

private:
    int MakeServerContext();
    int MakeClientContext(const char* host);
    int Handshake(long long deadlineMs);
    void FreeTls();
    void AnswerPlainRequest();

    int m_tls;
    int m_tlsAtConnect;   // the flag of the constructor: ConnectTo speaks TLS from the start
    char m_certificateName[100] = {};
    int m_certificateCheck = 1;
    int m_minEncryptionStrength = 128;
    int m_minKeyExchange = 1024;
    std::string m_trustFile;

    std::shared_ptr<ssl_ctx_st> m_context;
    ssl_st* m_ssl = nullptr;
    bool m_server = false;
    bool m_handshakeDone = false;
};
