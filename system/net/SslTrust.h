#pragma once
// SslTrust: the platform's trusted root certificates for a TLS client context
// (SslTrustPosix.cpp: OpenSSL's default locations; SslTrustWin32.cpp: the Windows "ROOT"
// certificate store as well).
struct ssl_ctx_st;

namespace SslTrust {
void AddSystemRoots(ssl_ctx_st* context);
}
