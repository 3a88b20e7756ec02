/*
 * Converts field values between their bytes in a record, a typed FieldValue and text, and turns
 * index keys into bytes that compare in value order. Transform is the widest path: it checks both
 * ends, gets a FieldValue from Decode or from a memo's text, and hands it to Encode or copies it
 * into the caller's memo buffer. Encode brings the value into an integer or a real before storing
 * it, using the Parse functions for text. Nothing is kept between calls. The int results of the
 * encoders and parsers tell whether a value was cut or unreadable, while Encode and Transform also
 * use -1 for a refusal.
 */
#include "FieldTypes.h"

#include "XDatum.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace FieldType {
// Only STRING depends on declaredLength. An unknown type gives -1, so a caller must check the type
// first or test the result before using it as a size.
int StorageSize(int type, int declaredLength)
{
    switch (type) {
    case String: return declaredLength;
    case Char: return 1;
    case Int: return 2;
    case Float: return 4;
    case Date16: return 2;
    case Date32: return 4;
    case Time16: return 2;
    case Long: return 4;
    case Double: return 8;
    case Calc:
    case Memo:
    case Text: return 12;
    default: return -1;
    }
}
}   // namespace FieldType

namespace FieldCodec {

namespace {

// Line ends are removed only at the back, so a text that begins with a newline keeps it.
std::string TrimBlanks(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

// Integer from text: optional blanks and sign, digits; 0 and unreadable when no digit.
bool ParseInteger(const std::string& text, int64_t& value)
{
    std::string t = TrimBlanks(text);
    if (t.empty()) {
        value = 0;
        return true;
    }
    const char* p = t.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old error would make a
    // good number look unreadable. On overflow the value is the nearest int64 limit and the result
    // is false.
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) {
        // Perhaps a real number ("12.5").
        double d = 0;
        std::string r = t;
        for (char& c : r)
            if (c == ',')
                c = '.';
        d = std::strtod(r.c_str(), &end);
        if (end == r.c_str()) {
            value = 0;
            return false;
        }
        value = int64_t(d);
        return *end == 0;
    }
    value = v;
    if (*end == '.' || *end == ',') {
        // "12.0" reads as 12; "12.5" as 12 and cut.
        const char* q = end + 1;
        bool zeros = true;
        while (*q >= '0' && *q <= '9') {
            if (*q != '0')
                zeros = false;
            ++q;
        }
        return zeros && *q == 0 && errno == 0;
    }
    // Trailing characters make the result false, but the number read so far stays in value:
    // "12abc" gives 12 and false.
    return *end == 0 && errno == 0;
}

// Accepts a comma or a point as the decimal mark, so "3,25" reads as 3.25. There is no grouping of
// thousands: "1.234,5" becomes "1.234.5", which gives 1.234 and false. Empty text counts as a
// readable 0.
bool ParseReal(const std::string& text, double& value)
{
    std::string t = TrimBlanks(text);
    if (t.empty()) {
        value = 0;
        return true;
    }
    for (char& c : t)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    if (end == t.c_str()) {
        value = 0;
        return false;
    }
    // strtod also accepts "inf" and "nan" and returns infinity on overflow, as for "1e999"; these
    // become 0 and false, so no such value reaches a field from text.
    if (!std::isfinite(value)) {
        value = 0;
        return false;
    }
    return *end == 0;
}

// The digits are significant digits, not decimals. A FLOAT holding 0.1 is about 0.100000001490116
// as a double; with 7 digits it prints as "0.1" again. Large values switch to exponent form, for
// example "1e+20".
std::string RealText(double v, int digits)
{
    if (!std::isfinite(v))
        return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// Cuts toward zero, so 12.7 gives 12 and -12.7 gives -12, both with cut set. cut is only ever set
// here, not cleared, so the caller must start it at 0.
int64_t RealToInteger(double d, int& cut)
{
    if (!std::isfinite(d)) {
        cut = 1;
        return 0;
    }
    double t = std::trunc(d);
    if (t != d)
        cut = 1;
    // The bound lies a little below the int64 limit of about 9.223e18, because converting a double
    // outside the integer's range is undefined in C++. Values from 9.2e18 upward are therefore
    // stored as the limit itself.
    if (t >= 9.2e18) {
        cut = 1;
        return std::numeric_limits<int64_t>::max();
    }
    if (t <= -9.2e18) {
        cut = 1;
        return std::numeric_limits<int64_t>::min();
    }
    return int64_t(t);
}

}   // namespace

std::string DateText(uint32_t day)
{
    if (day == 0)
        return "";
    int d, m, y;
    XDatum::SplitValue(day, &d, &m, &y);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
}

// day is set to 0 before anything is read, so each failure leaves "no date" behind. Empty text
// also gives 0 but counts as readable.
int ParseDate(const std::string& text, uint32_t& day)
{
    std::string t = TrimBlanks(text);
    day = 0;
    if (t.empty())
        return 0;
    int a = 0, b = 0, c = 0;
    char s1 = 0, s2 = 0;
    int n = 0;
    // %n doesn't count as a conversion, hence the 5; it gives the number of characters used, and
    // comparing that with the size refuses trailing text. The separator alone decides the order of
    // day, month and year, so both must be the same: "5.3-2024" is refused.
    if (std::sscanf(t.c_str(), "%d%c%d%c%d%n", &a, &s1, &b, &s2, &c, &n) != 5 || size_t(n) != t.size() || s1 != s2)
        return 1;
    int d, m, y;
    if (s1 == '.') {
        d = a;
        m = b;
        y = c;
    } else if (s1 == '-') {
        y = a;
        m = b;
        d = c;
    } else if (s1 == '/') {
        m = a;
        d = b;
        y = c;
    } else {
        return 1;
    }
    // Two-digit years are split at 50: 49 becomes 2049 and 50 becomes 1950. This must come before
    // the range check, which refuses years below 1900.
    if (y >= 0 && y < 100)
        y += y < 50 ? 2000 : 1900;
    // The month is checked before GetDaysOfMonth is called, so that call only sees months 1 to 12
    // and years 1900 to 9999.
    if (m < 1 || m > 12 || y < 1900 || y > 9999 || d < 1 || d > XDatum::GetDaysOfMonth(m, y))
        return 1;
    XDatum x(d, m, y);
    day = x.GetValue();
    return 0;
}

// The stored number is one more than the minutes since midnight, which keeps 0 free for "no time":
// 1 prints as "00:00" and 1441 as "24:00".
std::string TimeText(uint32_t minutesPlusOne)
{
    if (minutesPlusOne == 0)
        return "";
    uint32_t m = minutesPlusOne - 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u:%02u", unsigned(m / 60), unsigned(m % 60));
    return buf;
}

// The field has no room for seconds: "07:30:15" stores 7 * 60 + 30 + 1 = 451, the same as "07:30",
// and returns 1 because something was lost. An unreadable text also returns 1 but leaves 0.
int ParseTime(const std::string& text, uint32_t& minutesPlusOne)
{
    std::string t = TrimBlanks(text);
    minutesPlusOne = 0;
    if (t.empty())
        return 0;
    int h = 0, m = 0, s = 0, n = 0;
    // The form with seconds is tried first. For "7:30" it stops after two numbers and the shorter
    // form takes over; in both, %n must reach the end of the text, so "7:30x" fails.
    if (std::sscanf(t.c_str(), "%d:%d:%d%n", &h, &m, &s, &n) == 3 && size_t(n) == t.size()) {
    } else if (std::sscanf(t.c_str(), "%d:%d%n", &h, &m, &n) == 2 && size_t(n) == t.size()) {
        s = 0;
    } else {
        return 1;
    }
    // Hour 24 is allowed only as 24:00:00, the end of the day, which gives the highest stored
    // value, 1441.
    if (h < 0 || m < 0 || m > 59 || s < 0 || s > 59 || h > 24 || (h == 24 && (m != 0 || s != 0)))
        return 1;
    minutesPlusOne = uint32_t(h * 60 + m + 1);
    return s != 0 ? 1 : 0;
}

// src must hold the full width of the type; only STRING is bounded by length. The numbers are
// copied with memcpy because a field may start at an odd address in the record. Memo types fall
// through to a value of kind None.
FieldValue Decode(int type, const void* src, long length)
{
    FieldValue v;
    const uint8_t* p = static_cast<const uint8_t*>(src);
    switch (type) {
    case FieldType::String: {
        long n = 0;
        while (n < length && p[n] != 0)
            ++n;
        v.kind = FieldValue::Text;
        v.s.assign(reinterpret_cast<const char*>(p), size_t(n));
        break;
    }
    case FieldType::Char:
        v.kind = FieldValue::Integer;
        v.i = p[0];
        break;
    case FieldType::Int: {
        int16_t x;
        std::memcpy(&x, p, 2);
        v.kind = FieldValue::Integer;
        v.i = x;
        break;
    }
    case FieldType::Long: {
        int32_t x;
        std::memcpy(&x, p, 4);
        v.kind = FieldValue::Integer;
        v.i = x;
        break;
    }
    // Read as unsigned, unlike INT, so day numbers above 32767 don't turn negative.
    case FieldType::Date16:
    case FieldType::Time16: {
        uint16_t x;
        std::memcpy(&x, p, 2);
        v.kind = FieldValue::Integer;
        v.i = x;
        break;
    }
    case FieldType::Date32: {
        uint32_t x;
        std::memcpy(&x, p, 4);
        v.kind = FieldValue::Integer;
        v.i = x;
        break;
    }
    case FieldType::Float: {
        float x;
        std::memcpy(&x, p, 4);
        v.kind = FieldValue::Real;
        v.d = double(x);
        break;
    }
    case FieldType::Double: {
        double x;
        std::memcpy(&x, p, 8);
        v.kind = FieldValue::Real;
        v.d = x;
        break;
    }
    default: break;
    }
    return v;
}

// The type matters only for integers that are dates or times and for the number of digits of a
// real. The same integer 451 gives "07:30" for TIME and "451" for LONG.
std::string ToText(int type, const FieldValue& value)
{
    switch (value.kind) {
    case FieldValue::None: return "";
    case FieldValue::Text: return value.s;
    case FieldValue::Integer:
        if (type == FieldType::Date16 || type == FieldType::Date32)
            return DateText(uint32_t(value.i));
        if (type == FieldType::Time16)
            return TimeText(uint32_t(value.i));
        return std::to_string(value.i);
    case FieldValue::Real: return RealText(value.d, type == FieldType::Float ? 7 : 15);
    }
    return "";
}


// The kind of the value and the type of the field are independent, so the value is first brought
// into i or d and then stored. A value of kind None stores 0, or an empty text in a STRING. Memo
// types return -1 without touching dst.
int Encode(const FieldValue& value, int type, void* dst, long length)
{
    uint8_t* p = static_cast<uint8_t*>(dst);
    int cut = 0;
    // Bring the value into the kind the field takes.
    int64_t i = 0;
    double d = 0;
    if (type == FieldType::String) {
        if (value.kind == FieldValue::Text)
            return EncodeText(value.s.data(), value.s.size(), p, length);
        // The value doesn't tell which field it came from, so a date arrives here as a bare day
        // number and is written as such. Transform makes the date's text itself before it calls
        // Encode.
        const std::string s = ToText(FieldType::Long, value);
        return EncodeText(s.data(), s.size(), p, length);
    }
    if (type == FieldType::Float || type == FieldType::Double) {
        if (value.kind == FieldValue::Integer)
            d = double(value.i);
        else if (value.kind == FieldValue::Real)
            d = value.d;
        else if (value.kind == FieldValue::Text)
            cut |= ParseReal(value.s, d) ? 0 : 1;
    } else {
        if (value.kind == FieldValue::Integer)
            i = value.i;
        else if (value.kind == FieldValue::Real)
            i = RealToInteger(value.d, cut);
        else if (value.kind == FieldValue::Text) {
            if (type == FieldType::Date16 || type == FieldType::Date32) {
                uint32_t day;
                cut |= ParseDate(value.s, day);
                i = day;
            } else if (type == FieldType::Time16) {
                uint32_t t;
                cut |= ParseTime(value.s, t);
                i = t;
            } else {
                cut |= ParseInteger(value.s, i) ? 0 : 1;
            }
        }
    }
    switch (type) {
    case FieldType::Char:
    case FieldType::Int:
    case FieldType::Date16:
    case FieldType::Time16:
    case FieldType::Long:
    // Limits the value to the field's range and sets cut when it had to: 300 into a CHAR stores
    // 255, and -5 into a DATE stores 0, which means no date.
    case FieldType::Date32: StoreIntegerField(i, type, p, cut); break;
    case FieldType::Float: {
        float x = float(d);
        // A double beyond the range of a single would become infinity; the largest finite single
        // with the same sign is stored instead. The mere loss of digits isn't reported as a cut.
        if (!std::isfinite(x) && std::isfinite(d)) {
            x = d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
            cut = 1;
        }
        std::memcpy(p, &x, 4);
        break;
    }
    case FieldType::Double: std::memcpy(p, &d, 8); break;
    default: return -1;
    }
    return cut;
}

// A text that fills the field exactly has no 0 byte after it, so readers must stop at the field's
// length, as Decode does. The rest is zeroed so that no bytes of an older, longer value remain.
int EncodeText(const char* text, size_t n, void* dst, long length)
{
    const size_t room = length > 0 ? size_t(length) : 0;
    const size_t take = n < room ? n : room;
    uint8_t* p = static_cast<uint8_t*>(dst);
    std::memcpy(p, text, take);
    std::memset(p + take, 0, room - take);
    return n > room ? 1 : 0;
}

int EncodeIntegerOther(int64_t value, int type, void* dst, long length)
{
    FieldValue v;
    v.kind = FieldValue::Integer;
    v.i = value;
    return Encode(v, type, dst, length);
}

int Transform(short srcType, const void* src, long srcLen, short dstType, void* dst, long dstLen)
{
    if (!src || !dst || !FieldType::IsValid(srcType) || !FieldType::IsValid(dstType) || srcLen < 0 || dstLen < 0)
        return -1;
    FieldValue v;
    if (FieldType::IsMemo(srcType)) {
        const MemoValue* m = static_cast<const MemoValue*>(src);
        v.kind = FieldValue::Text;
        // The length is tested first, so the marker isn't read from a shorter source. Without a
        // marker of -1 the source is taken as plain text up to its first 0 byte or srcLen.
        if (srcLen >= long(sizeof(MemoValue)) && m->marker == -1) {
            if (m->data && m->length > 0)
                v.s.assign(m->data, size_t(m->length));
        } else {
            const char* t = static_cast<const char*>(src);
            long n = 0;
            while (n < srcLen && t[n] != 0)
                ++n;
            v.s.assign(t, size_t(n));
        }
    } else {
        int need = FieldType::StorageSize(srcType, int(srcLen));
        if (srcType != FieldType::String && srcLen < need)
            return -1;
        v = Decode(srcType, src, srcLen);
    }
    if (FieldType::IsMemo(dstType)) {
        MemoValue* m = static_cast<MemoValue*>(dst);
        if (dstLen < long(sizeof(MemoValue)) || m->marker != -1 || (!m->data && m->length > 0))
            return -1;
        std::string s = v.kind == FieldValue::Text ? v.s : ToText(srcType, v);
        int cut = 0;
        size_t n = s.size();
        if (long(n) > long(m->length)) {
            n = size_t(m->length);
            cut = 1;
        }
        if (n)
            std::memcpy(const_cast<char*>(m->data), s.data(), n);
        // length is the room on entry and the bytes written on return, so a caller that uses the
        // same MemoValue again must set it anew. No 0 byte is added.
        m->length = int32_t(n);
        return cut;
    }
    // The text must be made with the source type, as only that tells a date or time from a plain
    // number. Encode alone would write a date's day number.
    if (dstType == FieldType::String && v.kind != FieldValue::Text) {
        FieldValue t;
        t.kind = FieldValue::Text;
        t.s = ToText(srcType, v);
        return Encode(t, dstType, dst, dstLen);
    }
    int need = FieldType::StorageSize(dstType, int(dstLen));
    if (dstType != FieldType::String && dstLen < need)
        return -1;
    // Between dates of the two widths, and from a date or time to text, the value is the day
    // number or the time; numbers of other kinds carry over as numbers.
    return Encode(v, dstType, dst, dstLen);
}

// src holds the field little-endian as in the record, and dst needs the same number of bytes. Keys
// must go through here both when stored and when searched for, otherwise memcmp compares different
// forms.
void NormalizeKey(int type, int length, const uint8_t* src, uint8_t* dst)
{
    switch (type) {
    case FieldType::String: {
        int n = 0;
        while (n < length && src[n] != 0)
            ++n;
        std::memcpy(dst, src, size_t(n));
        // Bytes after the first 0 aren't part of the text; zeroing them makes equal texts give
        // equal keys.
        std::memset(dst + n, 0, size_t(length - n));
        break;
    }
    case FieldType::Char: dst[0] = src[0]; break;
    case FieldType::Int: {
        // Flipping the sign bit moves negative numbers below positive ones, and the high byte goes
        // first for memcmp: -1 becomes 7F FF, 0 becomes 80 00 and 1 becomes 80 01.
        uint16_t x = uint16_t(src[0] | (src[1] << 8)) ^ 0x8000u;
        dst[0] = uint8_t(x >> 8);
        dst[1] = uint8_t(x);
        break;
    }
    case FieldType::Date16:
    case FieldType::Time16:
        dst[0] = src[1];
        dst[1] = src[0];
        break;
    case FieldType::Long:
    case FieldType::Date32: {
        uint32_t x = uint32_t(src[0]) | (uint32_t(src[1]) << 8) | (uint32_t(src[2]) << 16) | (uint32_t(src[3]) << 24);
        if (type == FieldType::Long)
            x ^= 0x80000000u;
        dst[0] = uint8_t(x >> 24);
        dst[1] = uint8_t(x >> 16);
        dst[2] = uint8_t(x >> 8);
        dst[3] = uint8_t(x);
        break;
    }
    case FieldType::Float: {
        float f;
        std::memcpy(&f, src, 4);
        // Looks idle but matters: -0 compares equal to 0, and the assignment replaces it with +0,
        // so both get the same key.
        if (f == 0.0f)
            f = 0.0f;
        uint32_t x;
        std::memcpy(&x, &f, 4);
        // The bits of positive singles already grow with the value, so setting the top bit puts
        // them above the negatives. Negative ones grow the wrong way and are inverted: -2 gives
        // 3FFFFFFF, -1 gives 407FFFFF, 0 gives 80000000 and 1 gives BF800000.
        x = (x & 0x80000000u) ? ~x : (x | 0x80000000u);
        for (int k = 0; k < 4; ++k)
            dst[k] = uint8_t(x >> (24 - 8 * k));
        break;
    }
    case FieldType::Double: {
        double f;
        std::memcpy(&f, src, 8);
        if (f == 0.0)
            f = 0.0;
        uint64_t x;
        std::memcpy(&x, &f, 8);
        x = (x & 0x8000000000000000ull) ? ~x : (x | 0x8000000000000000ull);
        for (int k = 0; k < 8; ++k)
            dst[k] = uint8_t(x >> (56 - 8 * k));
        break;
    }
    default: std::memcpy(dst, src, size_t(length)); break;
    }
}

}   // namespace FieldCodec
