#pragma once
// SecureRandom: bytes from the cryptographic random generator (OpenSSL's, seeded by the
// operating system), for session keys and other values that must not be guessed.
#include <cstddef>
#include <cstdint>

namespace SecureRandom {
// Fills the buffer; 0 on success, -1 when the generator failed (the buffer is then zeroed).
int Fill(void* buffer, size_t size);
// A random number from 0 to 2^63 - 1; `ok` (when given) tells whether the generator worked.
int64_t NonNegative63(bool* ok = nullptr);
}   // namespace SecureRandom
