/*
 * Roots come from OpenSSL's default paths, which SSL_CERT_FILE and SSL_CERT_DIR can override.
 */
#include "SslTrust.h"

#include <openssl/ssl.h>

namespace SslTrust {

void AddSystemRoots(ssl_ctx_st* context)
{
    SSL_CTX_set_default_verify_paths(context);
}

}   // namespace SslTrust
