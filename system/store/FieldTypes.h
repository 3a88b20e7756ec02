#pragma once
// The field types of the framework's tables and how their values are held in a record.
//
//   code  name     bytes in the record
//   90    STRING   the field's length: 8-bit text, padded with 0 bytes (no terminator needed)
//   91    CHAR     1: unsigned number 0..255
//   92    INT      2: signed 16-bit number
//   93    FLOAT    4: IEEE single
//   94    DATE     2: day number (XDatum value) in 16 bits (0 = no date)
//   95    DATE     4: day number (XDatum value) in 32 bits (0 = no date)
//   96    TIME     2: minutes since midnight plus one (0 = no time, 1441 = 24:00)
//   97    LONG     4: signed 32-bit number
//   98    DOUBLE   8: IEEE double
//   99    CALC     12: value of any length, held like a memo
//   100   MEMO     12: value of any length
//   101   TEXT     12: value of any length
//
// A value of any length lives in continuation records of the table file; its 12 bytes in the
// record are the first continuation record's number (-1: none), the CRC-32 of the value and
// the value's length.
//
// Text forms (ms_transform to and from type 90): numbers in decimal ("-12", "3.25"); dates
// "DD.MM.YYYY" (also read: "YYYY-MM-DD", "M/D/YYYY"); times "HH:MM" (also read: "HH:MM:SS");
// no date and no time are the empty text.
#include <cstdint>
#include <cstring>
#include <string>

namespace FieldType {
enum : short {
    String = 90,
    Char = 91,
    Int = 92,
    Float = 93,
    Date16 = 94,
    Date32 = 95,
    Time16 = 96,
    Long = 97,
    Double = 98,
    Calc = 99,
    Memo = 100,
    Text = 101,
};

inline bool IsValid(int type)
{
    return type >= String && type <= Text;
}
inline bool IsMemo(int type)
{
    return type >= Calc && type <= Text;
}
inline bool IsNumeric(int type)
{
    return IsValid(type) && type != String && !IsMemo(type);
}
// Bytes of a field of the type in the record; for STRING the given length.
int StorageSize(int type, int declaredLength);
}   // namespace FieldType

// A value of any length handed to or from DataBase::ms_transform: marker -1, the bytes and
// their length. As a destination, data points to a buffer of length bytes and length
// becomes the number of bytes written.
struct MemoValue {
    int32_t marker = -1;
    const char* data = nullptr;
    int32_t length = 0;
};

// What the conversions and conditions work with.
struct FieldValue {
    enum Kind { None, Integer, Real, Text } kind = None;
    int64_t i = 0;
    double d = 0;
    std::string s;
};

namespace FieldCodec {
// The value of a field as stored (memo fields: their text must be given by the caller).
FieldValue Decode(int type, const void* src, long length);
// Stores a value into a field; 0, or 1 when it had to be cut, rounded or was not readable
// (the field then holds the nearest value, or 0).
int Encode(const FieldValue& value, int type, void* dst, long length);
// The integer kinds of fields: stores i (limited to the field's range; cut set when it had to
// be). false for the other kinds.
inline bool StoreIntegerField(int64_t i, int type, uint8_t* p, int& cut)
{
    auto clamp = [&cut](int64_t v, int64_t lo, int64_t hi) {
        if (v < lo || v > hi) {
            cut = 1;
            return v < lo ? lo : hi;
        }
        return v;
    };
    switch (type) {
    case FieldType::Char: p[0] = uint8_t(clamp(i, 0, 255)); return true;
    case FieldType::Int: {
        const int16_t x = int16_t(clamp(i, -32768, 32767));
        std::memcpy(p, &x, 2);
        return true;
    }
    case FieldType::Date16:
    case FieldType::Time16: {
        const uint16_t x = uint16_t(clamp(i, 0, type == FieldType::Time16 ? 1441 : 65535));
        std::memcpy(p, &x, 2);
        return true;
    }
    case FieldType::Long: {
        const int32_t x = int32_t(clamp(i, INT32_MIN, INT32_MAX));
        std::memcpy(p, &x, 4);
        return true;
    }
    case FieldType::Date32: {
        const uint32_t x = uint32_t(clamp(i, 0, UINT32_MAX));
        std::memcpy(p, &x, 4);
        return true;
    }
    default: return false;
    }
}
// EncodeInteger for the other kinds of fields, through Encode.
int EncodeIntegerOther(int64_t value, int type, void* dst, long length);
// As Encode for an integer value, without a FieldValue for the integer kinds of fields (inline:
// a row of the calendar is filled with dozens of them).
inline int EncodeInteger(int64_t value, int type, void* dst, long length)
{
    int cut = 0;
    if (StoreIntegerField(value, type, static_cast<uint8_t*>(dst), cut))
        return cut;
    return EncodeIntegerOther(value, type, dst, length);
}
// As Encode for a text into a STRING field of that length: its bytes, cut to the field or
// padded with zeros; 1 when it was cut.
int EncodeText(const char* text, size_t n, void* dst, long length);
// The text form of a field value of the type.
std::string ToText(int type, const FieldValue& value);
// DataBase::ms_transform: 0 done, 1 done but cut or unreadable, -1 refused.
int Transform(short srcType, const void* src, long srcLen, short dstType, void* dst, long dstLen);

// Dates and times in their text forms.
std::string DateText(uint32_t day);
int ParseDate(const std::string& text, uint32_t& day);   // 0, or 1 when unreadable
std::string TimeText(uint32_t minutesPlusOne);
int ParseTime(const std::string& text, uint32_t& minutesPlusOne);

// An index key field turned into bytes that sort with memcmp in the field's order.
void NormalizeKey(int type, int length, const uint8_t* src, uint8_t* dst);
}   // namespace FieldCodec
