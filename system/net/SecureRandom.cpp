/*
 * Fills buffers from OpenSSL's generator in pieces and derives a non-negative number from the same
 * path.
 */
#include "SecureRandom.h"

#include <openssl/rand.h>

#include <cstring>

namespace SecureRandom {

int Fill(void* buffer, size_t size)
{
    if (size == 0)
        return 0;
    if (!buffer)
        return -1;
    size_t done = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (done < size) {
        size_t n = size - done;
        // RAND_bytes takes an int length, so larger requests are split into pieces of at most 1
        // MiB.
        if (n > 1 << 20)
            n = 1 << 20;
        if (RAND_bytes(p + done, int(n)) != 1) {
            std::memset(buffer, 0, size);
            return -1;
        }
        done += n;
    }
    return 0;
}

int64_t NonNegative63(bool* ok)
{
    uint64_t value = 0;
    int rc = Fill(&value, sizeof value);
    if (ok)
        *ok = rc == 0;
    // Dropping one bit keeps the sign bit clear. After a failure the zeroed value gives 0, which
    // only `ok` tells from a real 0.
    return int64_t(value >> 1);
}

}   // namespace SecureRandom
