// The character set of imported text (see TextCharset.h).
#include "TextCharset.h"

#include <cstdint>

#include "ContentLine.h"

namespace {

// The Windows-1252 bytes 0x80 to 0x9F by their Unicode characters; 0 where the code page
// holds none.
const uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ToWindows1252(uint32_t code)
{
    // These codes equal their Windows-1252 bytes. Codes 0x80 to 0x9F do not, and as the table
    // lacks them too, they end as "?".
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    // The index is the offset from byte 0x80: 0x201C stands at index 19 and gives 0x93.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == code)
            return static_cast<char>(0x80 + i);
    return '?';
}

// The length of the well-formed sequence at p (at most `left` bytes) with its character, or 0.
size_t Sequence(const unsigned char* p, size_t left, uint32_t* code)
{
    unsigned char c = p[0];
    if (c < 0x80) {
        *code = c;
        return 1;
    }
    size_t n;
    uint32_t value;
    uint32_t least;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are continuation bytes, so
    // neither may lead a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        value = c & 0x1F;
        least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        value = c & 0x0F;
        least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        value = c & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before any byte beyond it is read.
    if (left < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
        value = (value << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone cannot exclude these: E0 80 AF passes the loop but yields 0x2F, below
    // the 0x800 that three bytes require.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return n;
}

}   // namespace

int IsUtf8WithNonAscii(const char* bytes, size_t length)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    int nonAscii = 0;
    size_t i = 0;
    while (i < length) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        uint32_t code = 0;
        size_t n = Sequence(p + i, length - i, &code);
        if (n == 0)
            return 0;
        nonAscii = 1;
        i += n;
    }
    return nonAscii;
}

int DecideUtf8(const char* charset, const char* bytes, size_t length)
{
    // An empty CHARSET counts as none, so the bytes decide.
    if (charset && *charset) {
        size_t n = 0;
        while (charset[n])
            ++n;
        if (!EqualsNoCase(charset, n, "UTF-8") && !EqualsNoCase(charset, n, "UTF8"))
            return 0;
    }
    // Pure ASCII gives 0 even under a UTF-8 CHARSET; nothing is lost, since its bytes are the same
    // in both sets.
    return IsUtf8WithNonAscii(bytes, length);
}

size_t Utf8ToWindows1252(char* bytes, size_t length)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(bytes);
    size_t in = 0;
    size_t out = 0;
    while (in < length) {
        uint32_t code = 0;
        size_t n = Sequence(p + in, length - in, &code);
        if (n == 0) {
            // Not UTF-8 after all: the byte is kept as it stands.
            p[out++] = p[in++];
            continue;
        }
        // Writing in place works because each step reads at least one byte and writes exactly one,
        // so out never overtakes in. No terminator is written; the caller must use the returned
        // length.
        p[out++] = static_cast<unsigned char>(ToWindows1252(code));
        in += n;
    }
    return out;
}
