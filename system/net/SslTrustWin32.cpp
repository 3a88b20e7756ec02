// The Windows "ROOT" certificate store as trusted roots of a TLS client.
#include "SslTrust.h"

#include <windows.h>
#include <wincrypt.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace SslTrust {

void AddSystemRoots(ssl_ctx_st* context)
{
    SSL_CTX_set_default_verify_paths(context);
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    HCERTSTORE system = CertOpenSystemStoreA(0, "ROOT");
    if (!system)
        return;
    PCCERT_CONTEXT cert = nullptr;
    // Each call frees the context passed in, so the loop releases none itself.
    while ((cert = CertEnumCertificatesInStore(system, cert)) != nullptr) {
        // d2i_X509 moves the pointer it is given, hence a copy; an entry it cannot parse is
        // skipped.
        const unsigned char* bytes = cert->pbCertEncoded;
        X509* x = d2i_X509(nullptr, &bytes, long(cert->cbCertEncoded));
        if (x) {
            X509_STORE_add_cert(store, x);
            // The store holds its own reference; this drops ours.
            X509_free(x);
        }
    }
    CertCloseStore(system, 0);
}

}   // namespace SslTrust
