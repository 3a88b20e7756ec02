// String: the 8-bit text of the framework (see String.h).
#include "String.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr int kMaxLength = 32767;         // the length is a signed 16-bit value
constexpr int kDefaultSetLimit = 10000;   // Set without a limit reads at most this many characters

// The zero fill supplies the terminator and the zeros behind the text that the class relies on.
// Failure comes back as null instead of an exception, so callers can return -1 with the string
// untouched.
char* AllocZeroed(int bytes)
{
    char* p = new (std::nothrow) char[bytes];
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

// Tells whether p points into buf[0 .. size). The std::less forms order pointers into unrelated
// objects reliably, which the built-in operators do not promise.
bool Overlaps(const char* buf, int size, const char* p)
{
    return buf && p && std::less_equal<const char*>()(buf, p) && std::less<const char*>()(p, buf + size);
}

// The DOS code page into UTF-16 for the bytes 0x80 to 0xFF.
const char16_t kDosHighToUnicode[128] = {
    // 0x80
    0x20AC,
    0x00FC,
    0x0020,
    0x0020,
    0x00E4,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x00C4,
    0x0020,
    // 0x90
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x00F6,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x00D6,
    0x00DC,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    // 0xA0
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x250C,
    0x2510,
    0x00BD,
    0x00BC,
    0x0020,
    0x00AB,
    0x00BB,
    // 0xB0: shades and box drawing as in code page 437
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    // 0xC0
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    // 0xD0
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // 0xE0
    0x0020,
    0x00DF,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    0x0020,
    // 0xF0
    0x0020,
    0x00B1,
    0x2265,
    0x2264,
    0x0020,
    0x00A7,
    0x00F7,
    0x0020,
    0x0020,
    0x0095,
    0x00B7,
    0x0020,
    0x0020,
    0x00B2,
    0x0020,
    0x0020,
};

#ifndef _WIN32
// Windows-1252 bytes 0x80 to 0x9F as UTF-16. The five bytes that the code page leaves
// undefined carry the C1 control of the same number, as the Windows conversion does.
const char16_t kCp1252Range80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// One UTF-16 code point into Windows-1252; '?' when the code page has no such character.
char UnicodeToCp1252(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    // The index is the low part of the byte: 0x20AC stands at index 0 and gives 0x80. The C1
    // entries in the table let 0x81 map back to itself rather than to '?'.
    for (int i = 0; i < 32; ++i)
        if (kCp1252Range80[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}
#endif

// Reads blanks, an optional sign and blanks after it. Returns the index of what follows.
int ReadSignPrefix(const char* s, int len, bool* negative)
{
    // For "-  5" this sets *negative and returns 3, the index of the digit. Only one sign is
    // taken; a second one is left for the caller, which then finds no digit.
    int i = 0;
    *negative = false;
    while (i < len && s[i] == ' ')
        ++i;
    if (i < len && (s[i] == '-' || s[i] == '+')) {
        *negative = s[i] == '-';
        ++i;
        while (i < len && s[i] == ' ')
            ++i;
    }
    return i;
}

// The decimal digits at s[i..len) as a magnitude, saturated at `limit`.
uint64_t ReadDigits(const char* s, int i, int len, uint64_t limit)
{
    uint64_t v = 0;
    for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
        unsigned d = static_cast<unsigned>(s[i] - '0');
        // Tests v * 10 + d > limit without computing the product, which could overflow. With the
        // limit 9223372036854775807 and v = 922337203685477580, a 7 still fits while an 8
        // saturates. A saturated v passes the test again at each further digit and so stays at the
        // limit.
        if (v > (limit - d) / 10)
            v = limit;
        else
            v = v * 10 + d;
    }
    return v;
}

}   // namespace

const char String::Empty[1] = {0};

String::String() = default;

// The members already hold their defaults (no buffer, length 0), which Splice needs since it
// deletes the old buffer. A failed Assign therefore leaves a valid empty string.
String::String(const String& other)
{
    Assign(other);
}

String::String(String&& other) noexcept : m_buf(other.m_buf), m_len(other.m_len), m_size(other.m_size)
{
    // The buffer now belongs to this object; without the reset both destructors would delete it.
    other.m_buf = nullptr;
    other.m_len = 0;
    other.m_size = 0;
}

String::String(const char* text, short n)
{
    Set(text, n);
}

String::String(unsigned resourceId, void* module)
{
#ifdef _WIN32
    wchar_t wide[999];
    int n = LoadStringW(static_cast<HINSTANCE>(module), resourceId, wide, 999);
    if (n > 0) {
        wide[n < 999 ? n : 998] = 0;
        FromUnicode(reinterpret_cast<const char16_t*>(wide));
    }
#else
    (void)resourceId;
    (void)module;
#endif
}

String::~String()
{
    delete[] m_buf;
}

String& String::operator=(const String& other)
{
    Assign(other);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    // Moving a string onto itself must do nothing: the code below would delete the buffer and then
    // clear the members.
    if (this != &other) {
        delete[] m_buf;
        m_buf = other.m_buf;
        m_len = other.m_len;
        m_size = other.m_size;
        other.m_buf = nullptr;
        other.m_len = 0;
        other.m_size = 0;
    }
    return *this;
}

String& String::operator=(const char* text)
{
    Set(text, 0);
    return *this;
}

int String::Assign(const String& other)
{
    if (this == &other)
        return 0;
    // Replacing the whole text through Splice reuses a buffer that is large enough and keeps the
    // old text on failure.
    return Splice(0, m_len, other.m_buf, other.m_len, 1);
}

int String::Set(const char* text, short n)
{
    int limit = n <= 0 ? kDefaultSetLimit : n;
    int len = 0;
    // The limit is tested before the character is read, so an array of n characters without a
    // terminator is fine. The text may also lie in this string's own buffer, because Splice
    // handles such a source.
    if (text)
        while (len < limit && text[len] != 0)
            ++len;
    return Splice(0, m_len, text, len, 1);
}

const char* String::GetS() const
{
    return m_buf ? m_buf : Empty;
}

char String::operator[](short position) const
{
    if (position < 0 || position >= m_len)
        return 0;
    return m_buf[position];
}

int String::operator==(const String& other) const
{
    if (m_len != other.m_len)
        return 0;
    // Two empty strings are equal whether or not they have a buffer; the length test keeps memcmp
    // away from a null pointer.
    return m_len == 0 || std::memcmp(m_buf, other.m_buf, m_len) == 0 ? 1 : 0;
}

// Also used by Splice after growing in place. Then nothing is zeroed, as the bytes behind the
// longer text are 0 already. With length 0 and no buffer the memset is skipped, so Clear works on
// a string that never had one.
void String::SetEnd(int newLength)
{
    if (newLength < m_len)
        std::memset(m_buf + newLength, 0, m_len - newLength);
    m_len = static_cast<short>(newLength);
}

// The one place where text is inserted, replaced or removed; the public editing methods check
// their arguments and end here. On "abcdef", position 1, removeCount 2 and "XY" twice give
// insertLen 4, newLen 8 and tail 3, hence "aXYXYdef". Each failure returns before the old text is
// touched.
int String::Splice(int position, int removeCount, const char* src, int srcLen, int times)
{
    if (!src || srcLen < 0)
        srcLen = 0;
    if (times < 0)
        times = 0;
    int64_t insertLen = int64_t(srcLen) * times;
    int64_t newLen = int64_t(m_len) - removeCount + insertLen;
    if (newLen > kMaxLength)
        return -1;
    if (newLen == 0 && !m_buf)
        return 0;   // an empty text needs no buffer

    const int tail = m_len - position - removeCount;   // characters behind the replaced part
    // The extra byte is the terminator. A string without a buffer has m_size 0 and so takes this
    // branch, which means the in-place part below can rely on m_buf.
    if (newLen + 1 > m_size) {
        // A new buffer; the source (perhaps part of the old one) is read before the old one goes.
        int want = static_cast<int>(newLen) + 1;
        // Doubling keeps repeated appends from reallocating each time. A first text of 5
        // characters gets 6 bytes; one more character needs 7 and gets 12. The cap of 32768 is the
        // longest text plus its terminator.
        int grown = m_size * 2 > kMaxLength + 1 ? kMaxLength + 1 : m_size * 2;
        int size = want > grown ? want : grown;
        char* nb = AllocZeroed(size);
        if (!nb)
            return -1;
        if (position > 0)
            std::memcpy(nb, m_buf, position);
        for (int i = 0; i < times && srcLen > 0; ++i)
            std::memcpy(nb + position + int64_t(i) * srcLen, src, srcLen);
        if (tail > 0)
            std::memcpy(nb + position + insertLen, m_buf + position + removeCount, tail);
        delete[] m_buf;
        m_buf = nb;
        m_size = size;
        m_len = static_cast<short>(newLen);
        return 0;
    }

    // In place. A source inside this buffer is copied away first, since moving the tail
    // may overwrite it.
    char* copy = nullptr;
    if (insertLen > 0 && Overlaps(m_buf, m_size, src)) {
        copy = new (std::nothrow) char[srcLen];
        if (!copy)
            return -1;
        std::memcpy(copy, src, srcLen);
        src = copy;
    }
    // The tail must move before the copies are written, or they would overwrite it. Its old and
    // new place can overlap, hence memmove.
    if (tail > 0)
        std::memmove(m_buf + position + insertLen, m_buf + position + removeCount, tail);
    for (int i = 0; i < times && srcLen > 0; ++i)
        std::memcpy(m_buf + position + int64_t(i) * srcLen, src, srcLen);
    delete[] copy;
    // m_len must still be the old length here, since SetEnd uses it to find the leftovers.
    // Removing 2 characters at 1 from "abcdef" leaves "adefef" after the move, and SetEnd(4)
    // zeroes the last two.
    SetEnd(static_cast<int>(newLen));
    return 0;
}

int String::Add(const String& other, short n)
{
    if (n <= 0)
        return -1;
    // Appending is an insertion at the end that removes nothing. When other is this string, Splice
    // reads the characters before it frees or changes the buffer.
    return Splice(m_len, 0, other.m_buf, other.m_len, n);
}

int String::Add(const char* text, short n)
{
    if (n <= 0 || !text)
        return -1;
    size_t len = std::strlen(text);
    // Checked as size_t before the cast to int, so that an overlong text cannot turn into a wrong
    // or negative length.
    if (len > size_t(kMaxLength))
        return -1;
    return Splice(m_len, 0, text, static_cast<int>(len), n);
}

int String::Add(char c)
{
    // Passes the address and a length of 1 instead of a terminated text, which is why a 0 byte is
    // appended like any other character.
    return Splice(m_len, 0, &c, 1, 1);
}

int String::Ins(const String& other, short position, short n)
{
    if (n <= 0 || position < 0 || position > m_len)
        return -1;
    return Splice(position, 0, other.m_buf, other.m_len, n);
}

int String::Ins(const char* text, short position, short n)
{
    if (n <= 0 || !text || position < 0 || position > m_len)
        return -1;
    size_t len = std::strlen(text);
    if (len > size_t(kMaxLength))
        return -1;
    return Splice(position, 0, text, static_cast<int>(len), n);
}

int String::Ovr(const String& other, short position, short n)
{
    if (n <= 0 || position < 0)
        return -1;
    // As many characters are removed as inserted, so the length stays the same and the buffer
    // never has to grow. On "abcdef", "xy" twice at position 1 has count 4 and gives "axyxyf"; at
    // position 3 it would end at 7 and fails.
    int64_t count = int64_t(other.m_len) * n;
    if (position + count > m_len)
        return -1;
    return Splice(position, static_cast<int>(count), other.m_buf, other.m_len, n);
}

int String::Ovr(const char* text, short position, short n)
{
    if (n <= 0 || !text || position < 0)
        return -1;
    size_t len = std::strlen(text);
    if (len > size_t(kMaxLength))
        return -1;
    int64_t count = int64_t(len) * n;
    if (position + count > m_len)
        return -1;
    return Splice(position, static_cast<int>(count), text, static_cast<int>(len), n);
}

int String::Del(short position, short n)
{
    if (position < 0 || position > m_len || n < 0)
        return -1;
    // Clipped by comparing with what remains, so a large n simply means "to the end".
    int count = n > m_len - position ? m_len - position : n;
    if (count == 0)
        return 0;
    return Splice(position, count, nullptr, 0, 0);
}

int String::Get(String& destination, short position, short n) const
{
    if (position < 0 || position > m_len) {
        destination.Clear();
        return -1;
    }
    int count = n < 0 ? 0 : (n > m_len - position ? m_len - position : n);
    if (&destination == this) {
        // Keep [position, position + count): cut the end, then the front.
        destination.SetEnd(position + count);
        return destination.Splice(0, position, nullptr, 0, 0);
    }
    return destination.Splice(0, destination.m_len, m_buf ? m_buf + position : nullptr, count, 1);
}

int String::Out(char* buffer, short n) const
{
    if (!buffer)
        return -1;
    if (n <= 0) {
        if (m_len > 0)
            std::memcpy(buffer, m_buf, m_len);
        buffer[m_len] = 0;
        return 0;
    }
    int count = m_len < n ? m_len : n;
    if (count > 0)
        std::memcpy(buffer, m_buf, count);
    // Everything behind the copied characters is cleared, not just one byte. "abcde" with n = 3
    // writes "abc" without a terminator and returns -1; with n = 8 three zeros follow the text.
    std::memset(buffer + count, 0, n - count);
    return m_len > n ? -1 : 0;
}

short String::In(const char* text, short start) const
{
    if (!text)
        return -1;
    size_t len = std::strlen(text);
    // Past this test m_len is at least 1, so the loop may read m_buf. A start too near the end for
    // the text to fit makes the loop run zero times.
    if (len == 0 || len > size_t(m_len))
        return -1;
    if (start < 0)
        start = 0;
    for (int i = start; i + int(len) <= m_len; ++i)
        if (m_buf[i] == text[0] && std::memcmp(m_buf + i, text, len) == 0)
            return static_cast<short>(i);
    return -1;
}

short String::In(const String& other, short start) const
{
    int len = other.m_len;
    if (len == 0 || len > m_len)
        return -1;
    if (start < 0)
        start = 0;
    // Comparing the first byte spares most memcmp calls. Both lengths come from the objects, so 0
    // bytes within either text take part in the match.
    for (int i = start; i + len <= m_len; ++i)
        if (m_buf[i] == other.m_buf[0] && std::memcmp(m_buf + i, other.m_buf, len) == 0)
            return static_cast<short>(i);
    return -1;
}

void String::TrimRight()
{
    int len = m_len;
    while (len > 0 && (m_buf[len - 1] == ' ' || m_buf[len - 1] == 0))
        --len;
    SetEnd(len);
}

void String::TrimLeft()
{
    int skip = 0;
    // Unlike TrimRight this stops at a 0 byte, which counts as text here.
    while (skip < m_len && m_buf[skip] == ' ')
        ++skip;
    if (skip > 0)
        Splice(0, skip, nullptr, 0, 0);   // shrinking never allocates
}

void String::Clear()
{
    SetEnd(0);
}

int String::SetLength(short n)
{
    if (n < 0)
        return -1;
    if (n <= m_len) {
        SetEnd(n);
        return 0;
    }
    // One blank is spliced in n - m_len times: "ab" set to length 5 gains three. If that needs a
    // larger buffer and none can be had, the text keeps its length.
    return Splice(m_len, 0, " ", 1, n - m_len);
}

int String::Abbreviate(short n)
{
    TrimRight();
    // "abcdefgh" with n = 5 is cut to "abc" and becomes "abc..", exactly n characters. For n of 2
    // or less the text is only trimmed and may stay longer than n.
    if (m_len > n && n > 2) {
        SetEnd(n - 2);
        return Splice(m_len, 0, "..", 2, 1);   // fits the old buffer: never allocates
    }
    return 0;
}

int String::Resize(short n)
{
    if (n < 0)
        return -1;
    // The buffer is replaced even when the old one is large enough, so this can also give memory
    // back, which Splice does not do. The new buffer is obtained first, so a failure loses
    // nothing.
    char* nb = AllocZeroed(n + 1);
    if (!nb)
        return -1;
    int keep = m_len < n ? m_len : n;
    if (keep > 0)
        std::memcpy(nb, m_buf, keep);
    delete[] m_buf;
    m_buf = nb;
    m_size = n + 1;
    m_len = static_cast<short>(keep);
    return 0;
}

int String::Blanks()
{
    TrimRight();
    TrimLeft();
    return 0;
}

int32_t String::ZLWrite() const
{
    // Clamps twice: ZLLWrite limits to 64 bits, then this limits to 32. "3000000000" gives
    // 2147483647 instead of wrapping to a negative number.
    int64_t v = ZLLWrite();
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

int64_t String::ZLLWrite() const
{
    if (m_len == 0)
        return 0;
    bool negative = false;
    int i = ReadSignPrefix(m_buf, m_len, &negative);
    // The smallest value has a magnitude one larger than the largest value, so the limit depends
    // on the sign.
    uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t v = ReadDigits(m_buf, i, m_len, limit);
    // The magnitude 9223372036854775808 does not fit int64_t, so it is returned as INT64_MIN
    // directly and not negated after a cast.
    if (negative)
        return v == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(v);
    return static_cast<int64_t>(v);
}

double String::ZWrite() const
{
    if (m_len == 0)
        return 0.0;
    bool negative = false;
    // from_chars skips no blanks and accepts no '+', so the prefix is read here and the sign
    // applied at the end.
    int i = ReadSignPrefix(m_buf, m_len, &negative);
    if (i >= m_len || !((m_buf[i] >= '0' && m_buf[i] <= '9') || m_buf[i] == '.'))
        return 0.0;   // no number (from_chars would also take "inf" and "nan")
    double v = 0.0;
    auto res = std::from_chars(m_buf + i, m_buf + m_len, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves v unchanged here: take the direction from the exponent sign.
        const char* e = m_buf + i;
        while (e < res.ptr && *e != 'e' && *e != 'E')
            ++e;
        bool tiny = e + 1 < res.ptr && e[1] == '-';
        v = tiny ? 0.0 : HUGE_VAL;
    } else if (res.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -v : v;
}

namespace {

// Builds the zero-terminated number text into `out` with blanks after a leading minus sign
// (or at the front) up to the width.
int BuildPadded(String& out, const char* text, int len, short width)
{
    // The padding is counted on the whole text including its sign: "-5" with width 4 has len 2 and
    // pad 2, giving "-", two blanks and "5". A text as long as the width or longer is never cut.
    bool negative = len > 0 && text[0] == '-';
    int pad = width > len ? width - len : 0;
    out.Clear();
    if (negative && out.Add('-') != 0)
        return -1;
    if (pad > 0 && out.Add(" ", static_cast<short>(pad)) != 0)
        return -1;
    return out.Add(text + (negative ? 1 : 0));
}

// Decimal text of a sign and a magnitude.
int FormatInteger(String& out, bool negative, unsigned long long magnitude, short width)
{
    // Room for the longest case: a sign, the 20 digits of the largest 64-bit value and the
    // terminator.
    char buf[32];
    int len = std::snprintf(buf, sizeof buf, "%s%llu", negative ? "-" : "", magnitude);
    if (len <= 0)
        return -1;
    return BuildPadded(out, buf, len, width);
}

unsigned long long Magnitude(long long value)
{
    // Subtracting in unsigned arithmetic also works for the smallest long long, whose plain
    // negation would overflow.
    return value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
}

int FormatFloating(String& out, double value, short digits, short width)
{
    if (!std::isfinite(value))
        return -1;
    if (digits < 0)
        digits = 0;
    if (digits > 100)
        return -1;
    char buf[512];   // 309 integer digits + point + 100 digits + sign
    // The number is printed without a sign from buf + 1, leaving a '-' ready in front. Starting at
    // buf or at buf + 1 then picks the form: -1.5 with 2 digits uses "-1.50" and len + 1 = 5.
    buf[0] = '-';
    int len = std::snprintf(buf + 1, sizeof buf - 1, "%.*f", int(digits), std::fabs(value));
    // snprintf returns the length it would have needed, so this also rejects a text that was cut
    // off.
    if (len <= 0 || len >= int(sizeof buf) - 1)
        return -1;
    // Decided on the value before rounding: -0.001 with 2 digits gives "-0.00", while a negative
    // zero gets no sign.
    if (value < 0)
        return BuildPadded(out, buf, len + 1, width);
    return BuildPadded(out, buf + 1, len, width);
}

}   // namespace

int String::ZSet(long value, short ignored, short width)
{
    return ZSet(static_cast<long long>(value), ignored, width);
}

int String::ZAdd(long value, short ignored, short width)
{
    return ZAdd(static_cast<long long>(value), ignored, width);
}

int String::ZSet(long long value, short ignored, short width)
{
    // Formatting goes into a local string first, so an error while building the number leaves this
    // string as it was. The other ZSet and ZAdd bodies that format do the same.
    String text;
    if (FormatInteger(text, value < 0, Magnitude(value), width) != 0)
        return -1;
    return Assign(text);
}

int String::ZAdd(long long value, short ignored, short width)
{
    String text;
    if (FormatInteger(text, value < 0, Magnitude(value), width) != 0)
        return -1;
    return Add(text);
}

int String::ZSet(unsigned long value, short ignored, short width)
{
    // Goes to the unsigned form, not the signed one, so that values in the upper half of the range
    // are not printed as negative.
    return ZSet(static_cast<unsigned long long>(value), ignored, width);
}

int String::ZAdd(unsigned long value, short ignored, short width)
{
    return ZAdd(static_cast<unsigned long long>(value), ignored, width);
}

int String::ZSet(unsigned long long value, short ignored, short width)
{
    String text;
    if (FormatInteger(text, false, value, width) != 0)
        return -1;
    return Assign(text);
}

int String::ZAdd(unsigned long long value, short ignored, short width)
{
    String text;
    if (FormatInteger(text, false, value, width) != 0)
        return -1;
    return Add(text);
}

int String::ZSet(double value, short digits, short width)
{
    String text;
    if (FormatFloating(text, value, digits, width) != 0)
        return -1;
    return Assign(text);
}

int String::ZAdd(double value, short digits, short width)
{
    String text;
    if (FormatFloating(text, value, digits, width) != 0)
        return -1;
    return Add(text);
}

void String::ToWindows()
{
    for (int i = 0; i < m_len; ++i) {
        // A plain char may be signed, and a negative value would match none of the case labels
        // from 0x81 up.
        unsigned char c = static_cast<unsigned char>(m_buf[i]);
        unsigned char to = c;
        // Bytes not listed pass unchanged. The text must really be in DOS form: in Windows text
        // 0xE1 is an a with acute accent and would become a sharp s here.
        switch (c) {
        case 0x15: to = 0xA7; break;   // section sign
        case 0xF5: to = 0xA7; break;   // section sign
        case 0x81: to = 0xFC; break;   // u with diaeresis
        case 0x84: to = 0xE4; break;   // a with diaeresis
        case 0x8E: to = 0xC4; break;   // A with diaeresis
        case 0x94: to = 0xF6; break;   // o with diaeresis
        case 0x99: to = 0xD6; break;   // O with diaeresis
        case 0x9A: to = 0xDC; break;   // U with diaeresis
        case 0xE1: to = 0xDF; break;   // sharp s
        default: break;
        }
        m_buf[i] = static_cast<char>(to);
    }
}

void String::FromWindows()
{
    for (int i = 0; i < m_len; ++i) {
        unsigned char c = static_cast<unsigned char>(m_buf[i]);
        unsigned char to = c;
        switch (c) {
        case 0xC4: to = 0x8E; break;
        case 0xD6: to = 0x99; break;
        case 0xDC: to = 0x9A; break;
        case 0xDF: to = 0xE1; break;
        case 0xE4: to = 0x84; break;
        case 0xF6: to = 0x94; break;
        case 0xFC: to = 0x81; break;
        default: break;   // the section sign stays: it has no single DOS form here
        }
        m_buf[i] = static_cast<char>(to);
    }
}

void String::ToUnicode(char16_t* destination) const
{
    if (!destination)
        return;
    for (int i = 0; i < m_len; ++i) {
        // The unsigned value gives a table index of 0 to 127. Bytes for which the table holds
        // 0x0020 come out as blanks, so one unit is written per character and positions stay the
        // same.
        unsigned char c = static_cast<unsigned char>(m_buf[i]);
        if (c >= 0x80)
            destination[i] = kDosHighToUnicode[c - 0x80];
        else if (c == 0x15)
            destination[i] = 0x00A7;
        else
            destination[i] = c;
    }
    destination[m_len] = 0;
}

int String::FromUnicode(const char16_t* text)
{
    if (!text)
        return -1;
    size_t count = 0;
    while (text[count] != 0)
        ++count;
    if (count == 0) {
        Clear();
        return 0;
    }
#ifdef _WIN32
    // WideCharToMultiByte takes its count as an int, so larger counts are refused before the casts
    // below.
    if (count > size_t(INT32_MAX / 2))
        return -1;
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text);
    // The first call, without a buffer, only reports the bytes needed; the second one converts.
    int needed = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
    if (needed <= 0 || needed > kMaxLength)
        return -1;
    // With an explicit count the conversion writes no terminator; the extra zeroed byte provides
    // it.
    char* nb = AllocZeroed(needed + 1);
    if (!nb)
        return -1;
    int written = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(count), nb, needed, nullptr, nullptr);
    if (written <= 0) {
        delete[] nb;
        return -1;
    }
    // The old buffer is given up only now that the conversion has succeeded, so the failures above
    // leave the string unchanged.
    delete[] m_buf;
    m_buf = nb;
    m_size = needed + 1;
    m_len = static_cast<short>(written);
    return 0;
#else
    // One byte per code point; a surrogate pair is one character and gives one '?'.
    size_t out = 0;
    // This count sizes the buffer, so it must pair surrogates exactly as the loop below does.
    // Reading text[i + 1] stays within the text: behind the last unit it meets the terminating 0,
    // which is no low surrogate.
    for (size_t i = 0; i < count; ++i, ++out)
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
    if (out > size_t(kMaxLength))
        return -1;
    char* nb = AllocZeroed(static_cast<int>(out) + 1);
    if (!nb)
        return -1;
    size_t o = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            nb[o++] = '?';
            continue;
        }
        // A surrogate without its partner arrives here too and becomes '?'. "A", a pair and "B"
        // thus give the three bytes "A?B".
        nb[o++] = UnicodeToCp1252(cp);
    }
    delete[] m_buf;
    m_buf = nb;
    m_size = static_cast<int>(out) + 1;
    m_len = static_cast<short>(out);
    return 0;
#endif
}
