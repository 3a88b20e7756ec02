#include "Crc32.h"

#include <cstring>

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

} // namespace

uint32_t Crc32(const void* data, size_t n, uint32_t crc)
{
    const Tables& tb = T();
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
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
