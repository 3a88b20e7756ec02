#include "Crc32.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TIDORA_CRC_FOLDING 1
#endif

namespace {

// Slicing by 16: t[s][i] is the CRC of byte i followed by s zero bytes.
struct Tables {
    uint32_t t[16][256];
    Tables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 16; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const Tables& T()
{
    static const Tables tables;
    return tables;
}

#ifdef TIDORA_CRC_FOLDING
// Carry-less multiplication folds 64 bytes at a time into four 128-bit remainders, then
// into one, then reduces it to the 32-bit CRC (Barrett reduction). The constants are powers
// of x modulo the polynomial, bit-reflected: x^(4*128+32) and x^(4*128-32) for folding by 64
// bytes, x^(128+32) and x^(128-32) for folding by 16, x^64 for the last 64 bits, and the
// polynomial with its Barrett quotient. c is the running register (not inverted); n is a
// multiple of 16, at least 64.
#define TIDORA_FOLDING_TARGET __attribute__((target("pclmul,sse2")))

TIDORA_FOLDING_TARGET inline __m128i Load(const unsigned char* q)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x folded forward by k's distance onto next.
TIDORA_FOLDING_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

TIDORA_FOLDING_TARGET uint32_t FoldCrc(uint32_t c, const unsigned char* p, size_t n)
{
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int(c)));
    __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
    p += 64;
    n -= 64;
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    while (n >= 64) {
        x1 = Fold(x1, k1k2, Load(p));
        x2 = Fold(x2, k1k2, Load(p + 16));
        x3 = Fold(x3, k1k2, Load(p + 32));
        x4 = Fold(x4, k1k2, Load(p + 48));
        p += 64;
        n -= 64;
    }
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (n >= 16) {
        x1 = Fold(x1, k3k4, Load(p));
        p += 16;
        n -= 16;
    }
    // 128 bits to 64 (adding 32 zero bits), then to the 32 bits before the reduction.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x1, 0x01), _mm_srli_si128(x1, 8));
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), _mm_srli_si128(x1, 4));
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    return uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x1, t), 4)));
}

bool CanFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return can;
}
#endif

}   // namespace

uint32_t Crc32(const void* data, size_t n, uint32_t crc)
{
    const Tables& tb = T();
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
#ifdef TIDORA_CRC_FOLDING
    if (n >= 64 && CanFold()) {
        const size_t whole = n & ~size_t(15);
        c = FoldCrc(c, p, whole);
        p += whole;
        n -= whole;
    }
#endif
    while (n >= 16) {
        uint32_t a, b, x, y;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + 4, 4);
        std::memcpy(&x, p + 8, 4);
        std::memcpy(&y, p + 12, 4);
        a ^= c;   // little-endian hosts only (both builds are)
        c = tb.t[15][a & 0xFF] ^ tb.t[14][(a >> 8) & 0xFF] ^ tb.t[13][(a >> 16) & 0xFF] ^ tb.t[12][a >> 24] ^
            tb.t[11][b & 0xFF] ^ tb.t[10][(b >> 8) & 0xFF] ^ tb.t[9][(b >> 16) & 0xFF] ^ tb.t[8][b >> 24] ^
            tb.t[7][x & 0xFF] ^ tb.t[6][(x >> 8) & 0xFF] ^ tb.t[5][(x >> 16) & 0xFF] ^ tb.t[4][x >> 24] ^
            tb.t[3][y & 0xFF] ^ tb.t[2][(y >> 8) & 0xFF] ^ tb.t[1][(y >> 16) & 0xFF] ^ tb.t[0][y >> 24];
        p += 16;
        n -= 16;
    }
    while (n >= 8) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + 4, 4);
        a ^= c;   // little-endian hosts only (both builds are)
        c = tb.t[7][a & 0xFF] ^ tb.t[6][(a >> 8) & 0xFF] ^ tb.t[5][(a >> 16) & 0xFF] ^ tb.t[4][a >> 24] ^
            tb.t[3][b & 0xFF] ^ tb.t[2][(b >> 8) & 0xFF] ^ tb.t[1][(b >> 16) & 0xFF] ^ tb.t[0][b >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) {
        c = tb.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}
