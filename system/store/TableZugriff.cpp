/*
 * Converts between C++ values and one field of a row, in whatever type the field is stored. Reads
 * go through Text or Integer, or decode the record bytes directly; writes go through SetText or
 * SetInteger, or encode directly. Memo fields take a separate path throughout: their value comes
 * from the row's GetMemo and SetMemo as text, not from the record bytes at the field's offset.
 * Access starts with Check, so an unusable row or position reads as 0 or empty and writes nothing.
 */
#include "TableZugriff.h"

#include "FieldTypes.h"
#include "FileManager.h"
#include "String.h"
#include "Table.h"
#include "TableInfo.h"
#include "XDatum.h"
#include "XTime.h"

#include <cstring>

// Rejects a null row and positions outside the table's fields, among them the -1 that FindField
// gives for an unknown id. The terminator entry is excluded as well.
bool TableZugriff::Check() const
{
    return m_row && m_position >= 0 && m_position < m_row->GetTableInfo()->GetFieldCount();
}

int TableZugriff::IsValid() const
{
    return Check() ? 1 : 0;
}

int TableZugriff::GetType() const
{
    return Check() ? m_row->GetTableInfo()->GetField(m_position).type : 0;
}

int TableZugriff::GetLength() const
{
    return Check() ? m_row->GetTableInfo()->GetField(m_position).length : 0;
}

// A memo value is copied by its length, so 0 bytes inside it survive. A memo that cannot be read
// gives an empty text, the same as an empty memo.
std::string TableZugriff::Text()
{
    if (!Check())
        return "";
    const TableInfo::Field& f = m_row->GetTableInfo()->GetField(m_position);
    if (FieldType::IsMemo(f.type)) {
        const char* data;
        long length;
        if (m_row->GetMemo(m_position, data, length) != 0)
            return "";
        return std::string(data, size_t(length));
    }
    return FieldCodec::ToText(f.type, FieldCodec::Decode(f.type, m_row->GetRecord() + f.offset, f.length));
}

// For a memo field the row's error code is passed on; for the others the codec converts the text
// to the field's type and the result is 0.
int TableZugriff::SetText(const std::string& text)
{
    if (!Check())
        return FileManagerError::InvalidArgument;
    const TableInfo::Field& f = m_row->GetTableInfo()->GetField(m_position);
    if (FieldType::IsMemo(f.type))
        return m_row->SetMemo(m_position, text.data(), long(text.size()));
    FieldValue v;
    v.kind = FieldValue::Text;
    v.s = text;
    FieldCodec::Encode(v, f.type, m_row->GetRecord() + f.offset, f.length);
    return 0;
}

// Integers are returned as they are, without a detour. Text, memo values included, is converted to
// a double first and then cut toward zero, so "12.7" gives 12 and whole numbers in text are exact
// up to 2 to the power of 53.
int64_t TableZugriff::Integer()
{
    if (!Check())
        return 0;
    const TableInfo::Field& f = m_row->GetTableInfo()->GetField(m_position);
    FieldValue v;
    if (FieldType::IsMemo(f.type)) {
        v.kind = FieldValue::Text;
        v.s = Text();
    } else {
        v = FieldCodec::Decode(f.type, m_row->GetRecord() + f.offset, f.length);
    }
    uint8_t tmp[8] = {};
    int64_t x;
    // Through a LONG-sized integer of 64 bits: a real is cut toward zero, a text is read.
    if (v.kind == FieldValue::Integer)
        return v.i;
    if (v.kind == FieldValue::Real)
        return int64_t(v.d);
    FieldCodec::Encode(v, FieldType::Double, tmp, 8);
    double d;
    std::memcpy(&d, tmp, 8);
    x = int64_t(d);
    return x;
}

int TableZugriff::SetInteger(int64_t value)
{
    if (!Check())
        return FileManagerError::InvalidArgument;
    const TableInfo::Field& f = m_row->GetTableInfo()->GetField(m_position);
    // A memo field holds text, so the number is stored as its decimal digits.
    if (FieldType::IsMemo(f.type)) {
        std::string s = std::to_string(value);
        return m_row->SetMemo(m_position, s.data(), long(s.size()));
    }
    FieldCodec::EncodeInteger(value, f.type, m_row->GetRecord() + f.offset, f.length);
    return 0;
}

TableZugriff& TableZugriff::operator>>(long& value)
{
    value = long(Integer());
    return *this;
}
TableZugriff& TableZugriff::operator>>(int& value)
{
    value = int(Integer());
    return *this;
}
TableZugriff& TableZugriff::operator>>(short& value)
{
    value = short(Integer());
    return *this;
}
// The narrower readers cut the 64-bit value without a range test: 300 arrives here as 44.
TableZugriff& TableZugriff::operator>>(unsigned char& value)
{
    value = static_cast<unsigned char>(Integer());
    return *this;
}

// value is set to 0 first, so an unusable field leaves a defined result; the float reader relies
// on that. Integers and reals are taken directly, and text is converted by encoding it as a
// double.
TableZugriff& TableZugriff::operator>>(double& value)
{
    value = 0;
    if (!Check())
        return *this;
    const TableInfo::Field& f = m_row->GetTableInfo()->GetField(m_position);
    FieldValue v = FieldType::IsMemo(f.type) ? FieldValue{FieldValue::Text, 0, 0, Text()}
                                             : FieldCodec::Decode(f.type, m_row->GetRecord() + f.offset, f.length);
    if (v.kind == FieldValue::Integer)
        value = double(v.i);
    else if (v.kind == FieldValue::Real)
        value = v.d;
    else {
        uint8_t tmp[8];
        FieldCodec::Encode(v, FieldType::Double, tmp, 8);
        std::memcpy(&value, tmp, 8);
    }
    return *this;
}

TableZugriff& TableZugriff::operator>>(float& value)
{
    double d;
    *this >> d;
    value = float(d);
    return *this;
}

// The length is passed to Set as a short, so text is cut to 32767 bytes to keep it from
// overflowing.
TableZugriff& TableZugriff::operator>>(String& value)
{
    std::string t = Text();
    if (t.size() > 32767)
        t.resize(32767);
    if (t.empty())
        value.Clear();
    else
        value.Set(t.c_str(), short(t.size()));
    return *this;
}

TableZugriff& TableZugriff::operator>>(std::string& value)
{
    value = Text();
    return *this;
}

TableZugriff& TableZugriff::operator>>(XDatum& value)
{
    value.SetValue(0);
    if (!Check())
        return *this;
    const TableInfo::Field& f = m_row->GetTableInfo()->GetField(m_position);
    if (f.type == FieldType::String || FieldType::IsMemo(f.type)) {
        uint32_t day = 0;
        FieldCodec::ParseDate(Text(), day);
        value.SetValue(day);
    } else {
        // Day numbers are unsigned, so a negative field value becomes 0 instead of wrapping to a
        // huge day.
        int64_t v = Integer();
        value.SetValue(v < 0 ? 0 : uint32_t(v));
    }
    return *this;
}

TableZugriff& TableZugriff::operator>>(XTime& value)
{
    value.SetValue(0);
    if (!Check())
        return *this;
    const TableInfo::Field& f = m_row->GetTableInfo()->GetField(m_position);
    // The stored minute counts from 1, which leaves 0 for no time: 1 is 00:00, and 511 gives 510 /
    // 60 = 8 and 510 % 60 = 30, so 08:30. Text is parsed to the same count.
    if (f.type == FieldType::Time16) {
        int64_t m = Integer();
        if (m > 0)
            value.Set(int((m - 1) / 60), int((m - 1) % 60));
    } else if (f.type == FieldType::String || FieldType::IsMemo(f.type)) {
        uint32_t m = 0;
        FieldCodec::ParseTime(Text(), m);
        if (m > 0)
            value.Set(int((m - 1) / 60), int((m - 1) % 60));
    } else {
        value.SetValue(int32_t(Integer()));
    }
    return *this;
}

// size includes the final 0: with size 5, "Berlin" becomes "Berl". Cutting is not reported. For an
// unusable field the buffer still gets an empty string, along with the error code.
int TableZugriff::get(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return FileManagerError::InvalidArgument;
    std::string t = Text();
    size_t n = t.size() < size_t(size - 1) ? t.size() : size_t(size - 1);
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return Check() ? 0 : FileManagerError::InvalidArgument;
}

TableZugriff& TableZugriff::operator>>(char* buffer)
{
    if (!buffer)
        return *this;
    // The limit is the field's stored length, for numbers too: a field of 4 bytes yields at most 4
    // characters. An unusable field has length 0, so just the final 0 is written.
    int size = GetLength() + 1;
    if (Check() && FieldType::IsMemo(GetType()))
        size = 1;   // a memo value has no bound: use get() or a String
    get(buffer, size < 1 ? 1 : size);
    return *this;
}

// The << operators drop the code that SetInteger, SetText or SetMemo returns; for a memo field,
// setmemo gives it to the caller.
TableZugriff& TableZugriff::operator<<(long value)
{
    SetInteger(value);
    return *this;
}
TableZugriff& TableZugriff::operator<<(int value)
{
    SetInteger(value);
    return *this;
}
TableZugriff& TableZugriff::operator<<(short value)
{
    SetInteger(value);
    return *this;
}

TableZugriff& TableZugriff::operator<<(double value)
{
    if (!Check())
        return *this;
    const TableInfo::Field& f = m_row->GetTableInfo()->GetField(m_position);
    FieldValue v;
    v.kind = FieldValue::Real;
    v.d = value;
    if (FieldType::IsMemo(f.type)) {
        std::string s = FieldCodec::ToText(FieldType::Double, v);
        m_row->SetMemo(m_position, s.data(), long(s.size()));
    } else {
        FieldCodec::Encode(v, f.type, m_row->GetRecord() + f.offset, f.length);
    }
    return *this;
}

TableZugriff& TableZugriff::operator<<(const char* value)
{
    SetText(value ? value : "");
    return *this;
}

// Takes the length from the String instead of looking for a final 0.
TableZugriff& TableZugriff::operator<<(const String& value)
{
    SetText(std::string(value.GetS(), size_t(value.Length())));
    return *this;
}

TableZugriff& TableZugriff::operator<<(const std::string& value)
{
    SetText(value);
    return *this;
}

TableZugriff& TableZugriff::operator<<(const XDatum& value)
{
    if (!Check())
        return *this;
    int type = GetType();
    if (type == FieldType::String || FieldType::IsMemo(type))
        SetText(FieldCodec::DateText(value.GetValue()));
    else
        SetInteger(value.GetValue());
    return *this;
}

TableZugriff& TableZugriff::operator<<(const XTime& value)
{
    if (!Check())
        return *this;
    int type = GetType();
    int32_t raw = value.GetValue();
    // raw counts milliseconds from 1, with 0 or less for no time. 08:30:15 is 30615001: 30615000 /
    // 60000 is 510, plus 1 gives 511, the count that >> turns back into 08:30.
    uint32_t minutes = raw <= 0 ? 0 : uint32_t((raw - 1) / 60000 + 1);
    if (type == FieldType::Time16)
        SetInteger(minutes);
    else if (type == FieldType::String || FieldType::IsMemo(type))
        SetText(FieldCodec::TimeText(minutes));
    else
        SetInteger(raw);
    return *this;
}

int TableZugriff::setmemo(const char* data, long length)
{
    if (!Check() || !FieldType::IsMemo(GetType())) {
        FileManager::SetError(FileManagerError::InvalidArgument, "setmemo on a field that is no memo field");
        return FileManagerError::InvalidArgument;
    }
    return m_row->SetMemo(m_position, data, length);
}

// data and length get usable empty values before the checks, so they are defined even when the
// field is refused. The pointer comes from the row; Text copies from it and does not free it.
int TableZugriff::getmemo(const char*& data, long& length)
{
    data = "";
    length = 0;
    if (!Check() || !FieldType::IsMemo(GetType())) {
        FileManager::SetError(FileManagerError::InvalidArgument, "getmemo on a field that is no memo field");
        return FileManagerError::InvalidArgument;
    }
    return m_row->GetMemo(m_position, data, length);
}
